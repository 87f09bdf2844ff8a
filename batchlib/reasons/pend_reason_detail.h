// The detailed pending-reason text of a job at detail levels 0 to 3, built
// from the detailed pending-reason information that a newer master sends.
#pragma once

#include <cstdint>

#include "baselib/conf/shared_file.h"
#include "baselib/runtime/hash_table.h"
#include "batchlib/reasons/pend_reason_text.h"
#include "batchlib/records/job_info.h"
#include "batchlib/records/job_query_head.h"
#include "batchlib/records/pend_reasons.h"

// The detailed texts cached in all jobs' information stay below this many
// bytes; pendReasonCacheTotal is the running total, which opening a job query
// or asking for the pending summary resets to 0.
constexpr std::int64_t PEND_REASON_CACHE_LIMIT = 104857600;
extern std::int64_t pendReasonCacheTotal;

// The load-index names of the detailed and record texts, fetched once per
// process by the first job that needs them (library storage, or null).
extern loadIndexLog *pendReasonLoadIndex;

// Sizes of the reason message buffer.
constexpr int REASON_MSG_MIN = 4096;      // message text without host names
constexpr int REASON_OBJECTS_MAX = 4096;  // objects text
constexpr int REASON_HOST_NAME_ROOM = 64;

// Flags of the reason message buffer.
constexpr int RMB_CAND_TABLE = 0x1;     // candidate table in use
constexpr int RMB_NONCAND_TABLE = 0x2;  // non-candidate table in use
constexpr int RMB_ONLY_CAND_TITLE = 0x4;
constexpr int RMB_NO_NONCAND = 0x8;

// A group of hosts sharing one reason line.
struct hostGroupRecord {
    int numHosts;
    char *line;  // owned
};

// The working storage of one detailed-text entry point, reused across calls.
// All texts are malloc'd and owned by the buffer.
struct reasonMsgBuffer {
    int hostNamesMode;  // host groups written as names instead of counts
    int hostCapacity;   // entry count the host-list text and marks are sized for
    char *hostList;     // host names of a group joined by ", "
    int hostListSize;   // bytes of hostList
    int size;           // bytes of msg
    char *msg;          // the message text
    char *objects;      // objects text of the line being built (REASON_OBJECTS_MAX)
    int flags;          // RMB_*
    hTab candTab;       // reason line -> hostGroupRecord of candidate hosts
    hTab nonCandTab;    // the same for non-candidate hosts
    int *consumed;      // per entry: 1 when written as part of an earlier group
    // Records of each table in the order they were made, so that groups with
    // equal host counts keep the order of their first entries.
    hostGroupRecord **candOrder;
    int numCandOrder;
    hostGroupRecord **nonCandOrder;
    int numNonCandOrder;
};

// The pending-reason text of a job at detail level 0 to 3 (clusterIdx as in
// the job record).  Level 0, no head, or a job without detailed information
// gives the classic text of its reason words.  A job's first detailed text
// is cached in its information and returned for every later call, whatever
// the level.  The text belongs to the library (the job's cache or a static
// buffer reused by the next call); empty for bad arguments or failures.
const char *zjq_pendreason_ex(int level, jobInfoRec *job, const jobInfoHead *head, int clusterIdx);
// The same with its own buffer; info (or null) is handed to initLoadIndex
// when the load-index names are still to be fetched.
const char *zjq_pendreason_ex_qhb(int level, jobInfoRec *job, const jobInfoHead *head,
                                  int clusterIdx, qwzInfo *info);

// Prepares buf for a detailed text of info at a level: texts cleared, marks
// sized and zeroed, host tables emptied or made, flags chosen.  0, or -1
// (zjqerrno 55 when memory runs out, the buffer's texts then freed).
int allocMemForReasonMsg(int level, const jobInfoHead *head, const pendingReasonInfo *info,
                         reasonMsgBuffer *buf);
// Makes room for n more bytes and a terminator in the message text.  0, or
// -1 (zjqerrno 55).
int ensureEnoughMemForReasonMsg(int n, reasonMsgBuffer *buf);
// Appends the text of a reason (custom and resource messages first) and
// sets the objects text to "Resource: <name>" where the resource counts.
int getReasonMsg(int reason, const char *rsrcName, reasonMsgBuffer *buf);
// Appends the entry's objects (and host when the entries carry it) as
// " (<objects>)".  0 or -1.
int getObjectsInfo(const jobInfoHead *head, const pendingReasonInfo *info,
                   const reasonRefEntry *ent, reasonMsgBuffer *buf);
// Appends the host group of entry i (its later entries of the same reason,
// resource and objects are marked consumed) and, at levels 2 and 3, moves the
// line into the candidate or non-candidate table.  0 or -1.
int getHostListInfo(const jobInfoHead *head, const pendingReasonInfo *info, int i,
                    reasonMsgBuffer *buf);
// 1 when both entries have the same object string numbers in the same
// order, 0 otherwise, -1 for a null entry.
int hasSameSchedObj(const reasonRefEntry *a, const reasonRefEntry *b);
// Writes the candidate and non-candidate sections from the tables.  0 or -1.
int puthostReasonsIntoMsg(const pendingReasonInfo *info, reasonMsgBuffer *buf);
// Writes the title of an empty candidate section.  0 or -1.
int onlyPutCandidateTitleMsg(const pendingReasonInfo *info, reasonMsgBuffer *buf);
// qsort order of host groups (a and b point to hostGroupRecord pointers):
// the larger host count first; 0 for a null argument.
int compareHostReason(const void *a, const void *b);

// Frees a host-group record and its line; the free hook of the host tables.
void freeHostGroupRecord(void *record);
