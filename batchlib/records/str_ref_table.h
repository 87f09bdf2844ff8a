// Lookup tables built from a job-query reply head while the query lasts:
// the shared-string tables, the reason-message and resource-message tables
// and the host-group table, plus copies of pending-reason records for the
// read's cache.
#pragma once

#include "baselib/runtime/hash_table.h"
#include "batchlib/records/job_query_head.h"
#include "batchlib/records/pend_reasons.h"

class PoolTextArena;

// The shared-string tables: top table keyed by table number ("%d"), whose
// data are per-table tables keyed by string number; the strings belong to
// the head.
extern int numStrRefTabs;
extern hTab *strRefTabs;  // numStrRefTabs per-table tables
extern hTab strRefTopTab;

// Reason number -> message text of the head; resource name -> message text.
extern hTab reasonMsgTab;
extern hTab rsrcMsgTab;

// Host name -> owned copy of its condensed group's name.
extern hTab hostGroupTab;
extern int hostGroupTabActive;

// Builds the shared-string tables from the head.  0, or -1 for a null head,
// a head without string tables, or no memory.  Duplicates are logged at
// debug level and the first one kept.
int buildStrRefTab(const jobInfoHead *head);
// Releases the shared-string tables (the strings stay with the head); their
// count becomes 0.
void freeStrRefTabs();
// The string of a table's string number, or null.
const char *getStrFromStringTable(int tableId, int stringId);

// Frees each entry's string and the entry array of one table of a head.
void freeStrRefTable(StrRefTable *table);

// Fills the reason-message (resource-message) table from the head.  0 when
// done or when the head has no messages; -1 for a null head or no memory
// (zjqerrno 55).
int buildReasonMsgTab(const jobInfoHead *head);
int buildRsrcMsgTab(const jobInfoHead *head);
// Releases both message tables (the texts stay with the head).
void freeMsgTabs();

// Deep copy of src into dst (both non-null).  0; -1 with dst released
// through freeReasonInfoCopy (also for a null argument).
int copyReasonInfo(pendingReasonInfo *dst, const pendingReasonInfo *src);
// Frees each entry's ids, the entries, the cached text and the record.
void freeReasonInfoCopy(pendingReasonInfo *info);

// Fills the host-group table from the groups of a head reply with host
// groups, indexes it for the lookups of replaceHostsByGroups and marks it
// active; nothing for a missing cell or group list.
void buildHostGroupTab(const jobInfoHeadGrpReply *cell);
// Releases the host-group table and its group-name copies.
void freeHostGroupTab();
// Replaces, in place, every host name that belongs to a condensed host
// group by a new copy of the group's name (the old string is freed).  Once
// the table is built it is only read: lists of different records may be
// replaced on several threads at once (while no thread builds or frees the
// table).
void replaceHostsByGroups(int count, char **hosts, const jobInfoHeadGrpReply *cell);
// The same for hosts that may be texts of a reader's record-text arena
// (null: none are, or the caller has a scope of it open): a scope of it is
// open while a replaced name is given back.
void replaceHostsByGroups(int count, char **hosts, const jobInfoHeadGrpReply *cell,
                          PoolTextArena *arena);
