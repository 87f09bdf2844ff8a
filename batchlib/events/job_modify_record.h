// The body of JOB_MODIFY2 event records: one modification of a job's
// submission, with the option words of what it sets and the delete words of
// what it resets, its reader, writer and release.
#pragma once

#include <cstdint>
#include <cstdio>

#include "batchlib/events/job_new_record.h"
#include "batchlib/records/rmt_job_ctrl.h"

struct logRec;

struct jobModLog {
    char *jobIdStr;
    std::int32_t options;
    std::int32_t options2;
    std::int32_t delOptions;
    std::int32_t delOptions2;
    std::int32_t userId;
    char *userName;
    std::int32_t submitTime;
    std::int32_t umask;
    std::int32_t numProcessors;
    std::int32_t beginTime;
    std::int32_t termTime;
    std::int32_t sigValue;
    std::int32_t restartPid;
    char *jobName;
    char *queue;
    std::int32_t numAskedHosts;
    char **askedHosts;
    char *resReq;
    std::int32_t rLimits[JOBLOG_RLIMIT_COUNT];
    char *hostSpec;
    char *dependCond;
    char *timeEvent;
    char *subHomeDir;
    char *inFile;
    char *outFile;
    char *errFile;
    char *command;
    char *inFileSpool;
    char *commandSpool;
    std::int32_t chkpntPeriod;
    char *chkpntDir;
    std::int32_t nxf;
    xfRequest *xf;
    char *jobFile;
    char *fromHost;
    char *cwd;
    char *preExecCmd;
    char *mailUser;
    char *projectName;
    std::int32_t qwioPort;
    std::int32_t maxNumProcessors;
    char *loginShell;
    char *schedHostType;
    char *userGroup;
    char *exceptList;
    std::int32_t userPriority;
    char *rsvId;
    char *extsched;
    std::int32_t warningTimePeriod;
    char *warningAction;
    char *jobGroup;
    char *sla;
    char *licenseProject;
    std::int32_t options3;
    std::int32_t delOptions3;
    char *app;
    char *spsString;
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
    std::int32_t delOptions4;
    std::int32_t numAskedClusters;
    char **askedClusters;
    std::int32_t rmtJobCtrlStage;
    std::int32_t numRmtCtrl;
    rmtJobCtrlRec *rmtCtrl;
    char *outdir;
    char *vyqTmpls;
    char *vyqVmActions;
    logNetworkReq network;
    char *allocHostfilePath;
    allocHostInfo *allocHosts;
    std::int32_t nStinFile;
    stinFileEntry *stinFile;
    char *dataGrp;
    std::int32_t numRmtCtrlResult2;
    rmtJobCtrlRangeRec *rmtCtrlResult2;
    std::int64_t rLimits64[JOBLOG_RLIMIT_COUNT];
    char **excludeUsrGroups;
    std::int32_t numExcludeUsrGroups;
};

// Reads the body of a JOB_MODIFY2 line into a cleared record, by the gates
// of curEventVersion and the option words.  0, 46 (diagnostic in
// eventErrMsg), 55, or the result of a remote job-control entry's reader;
// what was read stays for the record release.
int readJobMod(char *cursor, jobModLog *rec);

// Writes the body and the line end; 0, 54, or a sub-record writer's result.
// Sets the record's 32-bit limits from its 64-bit ones (-1 where one does not
// fit) and removes the newlines of dependCond, preExecCmd, postExecCmd and
// requeueEValues in the record.
int writeJobModLog(FILE *fp, jobModLog *rec);

// Releases every heap member and clears its pointer and count.
void freeJobModLog(jobModLog *rec);
// The release of JOB_MODIFY2 records in the release table.
void freeJobModLogRec(logRec *rec);
