// The classic pending-reason text of a job's reason words and the wording of
// threshold, reservation and limit reasons from load-index names.
#pragma once

#include "baselib/conf/shared_file.h"
#include "batchlib/records/job_info.h"
#include "batchlib/records/job_query_head.h"
#include "batchlib/records/load_index.h"
#include "batchlib/records/pend_reasons.h"

// Size of the static text buffer the wording routines share.
constexpr int REASON_TEXT_MAX = 4096;

// The detailed pending-reason information of the job being rendered, set
// while a detailed text is built (null otherwise), and the position of the
// reason word being rendered.  While it is set, load-index names come from
// its entries' resource names.
extern const pendingReasonInfo *curPendReasonInfo;
extern int curPendReasonPos;

// The pending-reason text of numReasons reason words: one line per
// job-level reason and one per host-level reason gathering its hosts.  Host
// numbers refer to the head's own host names for a negative cluster number,
// else to that cluster's list; without a head the hosts are counted.  The
// words are not changed.  The text belongs to the library and stays valid
// until the next call; empty with zjqerrno 35 for no words, 55 for no memory.
const char *zjq_pendreason(int numReasons, const int *reasonWords, const jobInfoHead *head,
                           const loadIndexLog *ld, int clusterIdx);

// Wording of a reason of load index idx in a reason family (2001, 2301,
// 2601, 3201, 3501, 3801, 4101, 4401, 4751, 6000, 6400, 7101, 7700), with the
// site's custom message for the family first.  The result is the shared
// static buffer; empty when the family has no text for the index.
const char *getLoadIndexReasonText(int idx, int family, const loadIndexLog *ld);
// Wording of an external load index (from 11 on) into buf (REASON_TEXT_MAX
// bytes); returns buf, empty when the family has no text.
const char *getExtLoadIndexReasonText(char *buf, int idx, int family, const loadIndexLog *ld);
// Wording of a JOBS or FWD_TASKS limit reason, custom message first, in the
// shared static buffer; empty for other numbers.
const char *getJobsLimitReasonText(int reason);

// The load-index names of the cluster: the cluster's load indices (from
// info, or from qwz_info when info is null) followed by the job's further
// load-index names.  Computed by the first successful call and then returned
// unchanged for the life of the process (later jobs' names are not read).
// Without cluster information the 11 built-in names.  Library-owned; null
// with qwzerrno 23 when the names cannot be allocated.
loadIndexLog *initLoadIndex(const jobInfoRec *job, qwzInfo *info);
