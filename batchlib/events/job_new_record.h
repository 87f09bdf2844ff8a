// The body of JOB_NEW and JOB_MODIFY event records: a job's whole
// submission, its reader, writer and release.
#pragma once

#include <cstdint>
#include <cstdio>

#include "batchlib/records/id_lists.h"
#include "batchlib/records/job_info.h"
#include "batchlib/records/submit_job_req.h"

struct evBodyReader;
struct evBodyWriter;
struct evScratch;
struct logRec;

// One data-staging input file of a job record.
using stinFileEntry = stinFile;

// The network requirement of a parallel job.
struct logNetworkReq {
    std::int32_t options;
    std::int32_t nInstance;
    std::int32_t nProtocol;
    char *protocols;  // none in records older than 9.11
};

// Extension IDs of submitExt that complete fixed fields.
constexpr unsigned int JOBLOG_EXT_PROJECT_NAME = 1062;  // project name over 59 characters
constexpr unsigned int JOBLOG_EXT_RLIMITS64 = 1086;     // the twelve limits in 64 bits

constexpr int JOBLOG_RLIMIT_COUNT = 12;
constexpr int JOBLOG_RLIMIT_THREAD = 11;

struct jobNewLog {
    std::int32_t jobId;
    std::int32_t userId;
    char userName[60];
    std::int32_t options;
    std::int32_t options2;
    std::int32_t numProcessors;
    std::int64_t subTime;
    std::int64_t beginTime;
    std::int64_t termTime;
    std::int32_t sigValue;
    std::int32_t chkpntPeriod;
    std::int32_t restartPid;
    std::int32_t rLimits[JOBLOG_RLIMIT_COUNT];
    char hostSpec[64];
    float hostFactor;
    std::int32_t umask;
    char queue[60];
    char *resReq;
    char fromHost[64];
    char *cwd;
    char *chkpntDir;
    char *inFile;
    char *outFile;
    char *errFile;
    char *inFileSpool;
    char *commandSpool;
    char *jobSpoolDir;
    char *subHomeDir;
    char *jobFile;
    std::int32_t numAskedHosts;
    char **askedHosts;
    char *dependCond;
    char *timeEvent;
    char *jobName;
    char *command;
    std::int32_t nxf;
    xfRequest *xf;
    char *preExecCmd;
    char *mailUser;
    char *projectName;
    std::int32_t qwioPort;
    std::int32_t maxNumProcessors;
    char *schedHostType;
    char *loginShell;
    char *userGroup;
    char *exceptList;
    std::int32_t idx;
    std::int32_t userPriority;
    char *rsvId;
    char *jobGroup;
    char *extsched;
    std::int32_t warningTimePeriod;
    char *warningAction;
    char *sla;
    std::int32_t SLArunLimit;
    char *licenseProject;
    std::int32_t options3;
    char *app;
    char *postExecCmd;
    std::int32_t runtimeEstimation;
    char *requeueEValues;
    std::int32_t initChkpntPeriod;
    std::int32_t migThreshold;
    char *notifyCmd;
    char *jobDescription;
    idValueList *submitExt;
    char *srcCluster;
    std::int64_t srcJobId;
    char *dstCluster;
    std::int64_t dstJobId;
    std::int32_t options4;
    std::int32_t numAskedClusters;
    char **askedClusters;
    char *flow_id;
    char *subcwd;
    char *outdir;
    char *vyqTmpls;
    char *vyqVmActions;
    logNetworkReq network;
    char *allocHostfilePath;
    allocHostInfo *allocHosts;
    std::int32_t nStinFile;
    stinFileEntry *stinFile;
    char *dataGrp;
    std::int64_t rLimits64[JOBLOG_RLIMIT_COUNT];
    char **excludeUsrGroups;
    std::int32_t numExcludeUsrGroups;
};

// Reads the body of a JOB_NEW or JOB_MODIFY line (the text after the head)
// into a cleared record, by the gates of curEventVersion.  0, 46 (diagnostic
// in eventErrMsg) or 55; what was read stays for freeJobNewLog.
int readJobNew(char *cursor, jobNewLog *rec);

// Writes the body in the newest layout and the line end; 0 or 54.  Removes
// the newlines of the fields that cannot carry them from the record itself.
int writeJobNewLog(FILE *fp, jobNewLog *rec);

// Releases every heap member and clears its pointer and count; a missing or
// already released record is left as it is.
void freeJobNewLog(jobNewLog *rec);

// ---- Shared with the JOB_MODIFY2 record ----

// The 32-bit copy of the 64-bit limits the lines carry: a value that does not
// fit in 32 bits is -1; with scale set, each positive memory limit (indexes
// 1 to 5 and 8) is multiplied by 1024 in 64 bits first.
void jobLogLimitCopy(const std::int64_t *limits64, bool scale, std::int32_t *out);
// The 64-bit limits after reading: the twelve numbers under the extension ID
// 1086 (as many as its text holds), the others -1, and then each -1 that has
// a 32-bit limit of 0 or more takes that limit.
void jobLogLimits64(const idValueList *ext, const std::int32_t *limits, std::int64_t *limits64);

// Reads the extension list of a job record line (its count, then each id
// and value; a later pair of one id replaces the earlier) into *ext; 0, 46
// for a bad field or 55.
int readJobLogExt(evBodyReader &rd, idValueList **ext);

// Reads the data-staging entries at *cursor (their count, at least 1, and
// the entries); 0, 46 or 55, *count lowered to the entries whose strings
// stay when an entry fails part-way.
int readStinFileEntries(char **cursor, evScratch *scratch, std::int32_t *count,
                        stinFileEntry **entries);
// Reads the allocated hosts at *cursor: their count and per host a quoted
// name and a slot count.  A count of 0 or less leaves *out none.  0, 46 or
// 55; after a bad name the list's count is the hosts read before it.
int readLogAllocHosts(char **cursor, evScratch *scratch, allocHostInfo **out);
// Writes the data-staging entries as the reader reads them: the count, then
// per entry its options, host, name, hash, size and the low 32 bits of its
// time.  A null array with a positive count fails the write.
void writeStinFileEntries(evBodyWriter &w, std::int32_t count, const stinFileEntry *entries);
// Frees the entries' strings and the array; *count becomes 0.
void freeStinFileEntries(std::int32_t *count, stinFileEntry **entries);

// ---- The submission part that JOB_NEW, JOB_MODIFY and JOB_MODIFY2 lines
//      share: Rec is jobNewLog or jobModLog, whose members of these fields
//      have the same names and types ----

// notifyCmd (from 7.04), jobDescription and the extension list (from 7.06).
template <class Rec>
int readJobLogNotifyAndExt(evBodyReader &rd, Rec *rec);
template <class Rec>
void writeJobLogNotifyAndExt(evBodyWriter &w, const Rec *rec);
// srcCluster, srcJobId, dstCluster and dstJobId (from 9.1).
template <class Rec>
int readJobLogClusterIds(evBodyReader &rd, Rec *rec);
template <class Rec>
void writeJobLogClusterIds(evBodyWriter &w, const Rec *rec);
// outdir, vyqTmpls and vyqVmActions (from 9.1), the network requirement
// (from 9.11), allocHostfilePath and the allocated hosts (from 9.13), the
// data-staging entries and dataGrp (from 9.13, each with its options4 bit).
// The writer writes a null allocHostfilePath as "" when nullPathEmpty is set;
// else a null path fails the write.
template <class Rec>
int readJobLogOutdirToDataGrp(evBodyReader &rd, Rec *rec);
template <class Rec>
void writeJobLogOutdirToDataGrp(evBodyWriter &w, const Rec *rec, bool nullPathEmpty);
// After the fields: the full project name and the 64-bit limits taken from
// the extension list.  0 or 55.
template <class Rec>
int applyJobLogExt(Rec *rec);
// The line's project name holds at most 59 characters: replaces *name by a
// copy of the whole name when the extension list holds one.  0 or 55.
int takeJobLogFullProjectName(const idValueList *ext, char **name);

// The count and the file-transfer entries; a null array with a positive
// count fails the write.
void writeJobLogXf(evBodyWriter &w, std::int32_t nxf, const xfRequest *xf);
// The project name cut to the 59 characters the line holds; null fails the
// write.
void writeJobLogProjectName(evBodyWriter &w, const char *name);
// Frees the names and the array; count 0.
void freeJobLogNames(std::int32_t &count, char **&names);
// Frees the file-transfer names and the array; nxf 0.
void freeJobLogXf(std::int32_t &nxf, xfRequest *&xf);

// The release of JOB_NEW and JOB_MODIFY records in the release table.
void freeJobNewLogRec(logRec *rec);
