// The job finish record (JOB_FINISH): the job as it was submitted and what
// happened to it, the record that accounting reads.  Its reader, writer and
// release.
//
// Body as written (newest layout), each field behind one blank:
//   jobId userId options numProcessors submitTime beginTime termTime
//   startTime "userName" "queue" "resReq" "dependCond" "preExecCmd"
//   "fromHost" "cwd" "inFile" "outFile" "errFile" "jobFile" askedHosts
//   (count and names) execHosts (host list) jStatus hostFactor(%3.1f)
//   "jobName" "command" zqvRusage(19) "mailUser" "projectName" exitStatus
//   maxNumProcessors "loginShell" "timeEvent" idx maxRMem maxRSwap
//   "inFileSpool" "commandSpool" "rsvId" "sla" exceptMask "additionalInfo"
//   exitInfo "warningAction" warningTimePeriod "chargedSAAP"
//   "licenseProject" "app" "postExecCmd" runtimeEstimation "jgroup"
//   "requeueEValues" options2 "notifyCmd" lastResizeTime "longRsvId"
//   "jobDescription" submitExt {id "value"} numhRusage {host mem swap utime
//   stime 0} runLimit options3 avgMem "effectiveResReq" "srcCluster"
//   srcJobId "dstCluster" dstJobId forwardTime "flow_id" acJobWaitTime
//   totalProvisionTime "outdir" runTime "subcwd" num_network {"networkID"
//   num_window} "affinity" serial_job_energy cpi gips gbs gflops allocSlots
//   (host list) ineligiblePendingTime ranges {start end step} requeueTime
//   numGPURusages {"hostname" numkvs {"key" "value"}} numStorageInfo
//   {"text"} numkvs {"key" "value"}
#pragma once

#include <cstdint>
#include <cstdio>

#include "baselib/runtime/str_util.h"
#include "baselib/runtime/zqv_rusage.h"
#include "batchlib/events/job_start_record.h"
#include "batchlib/events/job_status_record.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/index_range.h"

struct affinityJobData;
struct evBodyReader;
struct evBodyWriter;
struct logRec;

// A reservation ID of this many characters or more is written in the long
// field of the line, the short one holding "".
constexpr std::size_t JOB_FINISH_LONG_RSV_ID = 120;

struct jobFinishLog {
    std::int32_t jobId;
    std::int32_t userId;
    char userName[60];  // 1 to 59 characters
    std::int32_t options;
    std::int32_t numProcessors;
    std::int32_t jStatus;     // 0x20 EXIT, 0x40 DONE
    std::int64_t submitTime;  // 32 bits on the line
    std::int64_t beginTime;   // likewise
    std::int64_t termTime;    // likewise
    std::int64_t startTime;   // likewise
    std::int64_t endTime;     // the event time of the head, not on the body
    char queue[60];           // 1 to 59 characters
    char *resReq;
    char fromHost[64];  // 1 to 63 characters
    char *cwd;
    char *inFile;
    char *outFile;
    char *errFile;
    char *inFileSpool;
    char *commandSpool;
    char *jobFile;
    std::int32_t numAskedHosts;
    char **askedHosts;
    float hostFactor;
    std::int32_t numExHosts;
    char **execHosts;  // expanded
    float cpuTime;     // utime plus stime, never negative
    char *jobName;
    char *command;
    ::zqvRusage zqvRusage;
    char *dependCond;
    char *timeEvent;
    char *preExecCmd;
    char *mailUser;
    char *projectName;
    std::int32_t exitStatus;
    std::int32_t maxNumProcessors;
    char *loginShell;
    std::int32_t idx;
    std::int32_t maxRMem;
    std::int32_t maxRSwap;
    char *rsvId;
    char *sla;
    std::int32_t exceptMask;
    char *additionalInfo;
    std::int32_t exitInfo;
    std::int32_t warningTimePeriod;  // -1 when absent
    char *warningAction;
    char *chargedSAAP;
    char *licenseProject;
    char *app;
    char *postExecCmd;
    std::int32_t runtimeEstimation;  // -1 when absent
    char *jgroup;
    std::int32_t options2;
    char *requeueEValues;
    char *notifyCmd;
    std::int64_t lastResizeTime;  // 32 bits on the line
    char *jobDescription;
    idValueList *submitExt;  // none without pairs
    std::int32_t numhRusage;
    hostRusage *hRusage;
    std::int32_t avgMem;
    char *effectiveResReq;
    char *srcCluster;
    std::int64_t srcJobId;
    char *dstCluster;
    std::int64_t dstJobId;
    std::int64_t forwardTime;  // 32 bits on the line
    std::int32_t runLimit;
    std::int32_t options3;
    char *flow_id;
    std::int32_t acJobWaitTime;
    std::int32_t totalProvisionTime;
    char *outdir;
    std::int32_t runTime;
    char *subcwd;
    std::int32_t num_network;
    jobNetworkEnt *networks;
    affinityJobData *affinity;  // none for no allocation
    double serial_job_energy;
    double cpi;
    double gips;
    double gbs;
    double gflops;
    char **allocSlots;  // expanded
    std::int32_t numAllocSlots;
    std::int32_t ineligiblePendingTime;
    ::indexRangeList index;    // three arrays
    std::int64_t requeueTime;  // 32 bits on the line
    std::int32_t numGPURusages;
    GPURusage *GPURusages;
    std::int32_t numStorageInfo;
    char **storageInfo;  // a slot of an empty text is none
    kvsList kvs;
};

// Reads the body after the head into a cleared record by the gates of
// curEventVersion; endTime is eventTime.  0, 46 (diagnostic in eventErrMsg),
// 55, or the result of the host list expansion (35 for a negative count).
// What was read stays in the record for freeJobFinishLog.  A host usage
// name of 64 characters or more is refused (46).
int readJobFinish(char *cursor, jobFinishLog *rec, std::int64_t eventTime);
// Writes the body and the line end: 0, 54 for a failed write, a missing
// string or an affinity allocation that gives no text, 55 when memory runs
// out while the "instanceIds" value is rewritten.
int writeJobFinish(FILE *fp, const jobFinishLog *rec);
// Releases every owned member and clears its pointer and count; nothing for
// null.
void freeJobFinishLog(jobFinishLog *rec);

// ---- Pieces the task finish record shares ----
// Reads the leading fields (jobId to app) on rd; queueMayBeEmpty accepts an
// empty queue name.  0, 46, 55 or the host list expansion's result.
int readJobFinishLead(evBodyReader &rd, jobFinishLog *rec, std::int64_t eventTime,
                      bool queueMayBeEmpty);
// Reads a counted list of quoted names: the count with countDiag, then the
// names, element i named "<field>[i]" in the diagnostics.  A count of 0 or
// less stays as read with no array; after a failure *count is the number of
// names stored.
int readJobFinishNames(evBodyReader &rd, const char *countDiag, const char *field,
                       std::int32_t *count, char ***list);
// Writes the leading fields; finishForm cuts projectName to 59 characters
// and writes a reservation ID of JOB_FINISH_LONG_RSV_ID characters or more
// as "" (the job finish record's rules), else both go whole.  0 or 54.
int writeJobFinishLead(evBodyWriter &w, const jobFinishLog *rec, bool finishForm);

// The release of the release table (types 10 and 59 share the embedded
// record; the task finish release adds its own name).
void freeJobFinishLogRec(logRec *rec);
