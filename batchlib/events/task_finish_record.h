// The task finish record (TASK_FINISH): the leading fields of a job finish
// body and the task's identity, options and exit reason.
//
// Body as written, each field behind one blank:
//   jobId userId options numProcessors submitTime beginTime termTime
//   startTime "userName" "queue" "resReq" "dependCond" "preExecCmd"
//   "fromHost" "cwd" "inFile" "outFile" "errFile" "jobFile" askedHosts
//   (count and names) execHosts (host list) jStatus hostFactor(%3.1f)
//   "jobName" "command" zqvRusage(19) "mailUser" "projectName" exitStatus
//   maxNumProcessors "loginShell" "timeEvent" idx maxRMem maxRSwap
//   "inFileSpool" "commandSpool" "rsvId" "sla" exceptMask "additionalInfo"
//   exitInfo "warningAction" warningTimePeriod "chargedSAAP"
//   "licenseProject" "app" taskId taskIdx "taskName" taskOptions
//   taskExitReason
#pragma once

#include <cstdint>
#include <cstdio>

#include "batchlib/events/job_finish_record.h"

struct logRec;

struct taskFinishLog {
    ::jobFinishLog jobFinishLog;  // only the leading fields are filled
    std::int32_t taskId;
    std::int32_t taskIdx;
    char *taskName;  // none before version 7
    std::int32_t taskOptions;
    std::int32_t taskExitReason;
};

// Reads the body after the head into a cleared record by the gates of
// curEventVersion; endTime is eventTime.  0, 46 (diagnostic in eventErrMsg),
// 55, or the result of the host list expansion.  What was read stays for
// the release.
int readTaskFinish(char *cursor, taskFinishLog *rec, std::int64_t eventTime);
// Writes every field and the line end: 0 or 54.
int writeTaskFinish(FILE *fp, const taskFinishLog *rec);
// Releases the embedded record's members and taskName.
void freeTaskFinishLog(taskFinishLog *rec);
void freeTaskFinishLogRec(logRec *rec);
