// The job slot summary (opcode 161), the job script or environment of one job
// (opcodes 163 and 164) and the pending-reason summary (opcode 226).
//
// The first two send the selection as 17 key/value pairs and read pairs back;
// the connection they use is closed before they return.  A master message
// that comes back as an "Error Message" pair is kept in zjqReplyErrMsg.
#pragma once

#include "baselib/conf/pkvps.h"
#include "batchlib/client/field_query.h"
#include "batchlib/codec/job_query_xdr.h"
#include "batchlib/codec/pend_reason_xdr.h"

// Slots of the jobs in each state; -1: the selection did not ask for it.
struct jobSlotSummary {
    int run;
    int ssusp;
    int ususp;
    int unknown;
    int pend;
    int fwdpend;
    int prov;
    int psusp;
};

// The script of a job (numLines 0, script set) or its environment (one line
// slot per reply pair, null for pairs that are not environment lines).
struct jobScriptEnvReply {
    int numLines;
    char **lines;  // owned
    char *script;  // owned
};

// Opcodes of the three requests.
constexpr int QHB_JOB_SLOT_SUMMARY = 161;
constexpr int QHB_JOB_SCRIPT = 163;
constexpr int QHB_JOB_ENV = 164;
constexpr int QHB_JOB_PEND_SUMMARY = 226;

// Number of pairs of a summary or script/environment request.
constexpr int JOB_SUM_REQ_PAIRS = 17;

// Bits of the condition's options2 that choose the script or the environment.
constexpr int JOB_SCRIPT_OPT2 = 0x20000;
constexpr int JOB_ENV_OPT2 = 0x40000;

// The value of the last "Error Message" reply pair (library-owned heap text;
// the previous one is freed when a new one arrives).  The caller may take
// it: free it and set the pointer to null.
extern char *zjqReplyErrMsg;

// The slot summary of the selection: a new record the caller frees with
// free(), or null with zjqerrno set (55 no memory, a checkJobQueryReq error,
// the master's or the transport's code).
jobSlotSummary *zjq_jobsummary(jobQueryCond *cond);

// The script (options2 bit 0x20000) or environment (0x40000) of the
// selected job: a new record (free with freeJobScriptEnvReply, then free()),
// or null when it cannot be allocated.  A failed exchange leaves zjqerrno set
// and returns the record empty.
jobScriptEnvReply *zjq_jobscriptenv(jobQueryCond *cond);

// Frees the lines, the line array and the script; the count becomes 0.  The
// record itself stays with the caller; null is ignored.
void freeJobScriptEnvReply(jobScriptEnvReply *reply);

// The pending-reason summary of the request: library-owned, valid until the
// next call; null with zjqerrno set.  Reply code 463 still gives a summary.
pendReasonSummary *zjq_jobpendingsummary(jobQueryReq *req);

// Frees every entry's message, the four lists and the record itself; only for
// summaries the caller owns, never the library's.
void freePendReasonSummary(pendReasonSummary *summary);

// ---- Helpers of the pair requests ----

// Fills the 17 pairs of list (already allocated, count 17) and its time text
// from the condition.  0, or -1 when memory runs out.
int buildJobSumRequest(PKVPs *list, const jobQueryCond *cond);
// Allocates count pairs and fills them with buildJobSumRequest; -1 when the
// allocation fails.  freePKVPs releases the list.
int allocJobSumRequest(PKVPs *list, int count, const jobQueryCond *cond);
// The job IDs joined by "," in jobIdToStr form; a new text, null for none.
char *jobIdListToStr(int count, const std::int64_t *jobIds);
// The names joined by "," (a null name adds only the comma); a new text, null
// for none.
char *joinNames(int count, char *const *names);
// The user value of a request: a new copy of user unless it is "all" (null),
// the caller's scheduler name when user is null (null when that fails).
char *queryUserName(const char *user);
// The counts of a reply's pairs; an "Error Message" pair sets zjqReplyErrMsg.
void decodeJobSlotSummary(const PKVPs *reply, jobSlotSummary *sum);
// Sets the counts the condition's state bits did not ask for to -1 (only
// when it names no job IDs).
void adjustJobSlotSummary(const jobQueryCond *cond, jobSlotSummary *sum);
// Fills an empty reply from the pairs.  0, or -1 with zjqerrno 55.
int decodeJobScriptEnv(const PKVPs *reply, jobScriptEnvReply *out);
