// Seams of the submission driver that the restart, spool, environment-option,
// task-list, response-measurement and interactive-job code fills in.
#pragma once

#include <cstdint>

#include "batchlib/records/submit_job_req.h"

struct submitReq;
struct zqvAuth;

// Completed later: a restart from a checkpoint log; -1 with zjqerrno 32 (no log read here).
std::int64_t subRestart(submitJobReq *req, submitReq *wire, submitJobReply *reply, zqvAuth *auth,
                        int mode, int flags);
// Completed later: builds the job-environment table of the environment option; 0 (none).
int processEnvVarRequest(submitJobReq *req);
// The job-environment table as NAME=value texts (null-terminated), or null
// when none was built; the job file then takes the process environment.
char **getJobEnvVars();
// Releases the job-environment table.
void releaseJobEnvTable();
// Completed later: copies a file into the job spool directory (kind 0 input,
// 1 command); a two-text array {host, spool path} the caller frees, or null
// with zjqerrno 53 (no spooling here).
char **copyFileToSpool(const char *file, int kind);
// Completed later: the host that holds a spooled file; null (none here).
const char *getSpoolHostBySpoolFile(const char *spoolFile);
// Completed later: removes a spooled file's directory on its host; -1 (none here).
int removeSpoolFile(const char *host, const char *spoolFile);
// Completed later: the resource requirement the task lists give a command
// into *resReq (heap); 0 when the command is not listed (always here).
int isEligibleRemoteTask(const char *command, char **resReq, int mode);
// Completed later: exports the ARM parent correlator of the request; nothing here.
void exportArmParentCorrelator(submitJobReq *req);
// Completed later: runs the after-submission check and the interactive I/O
// program for an accepted interactive or waiting job; -1 (no program here).
int runXpostvetAndStartQwio(submitJobReq *req, submitJobReply *reply, submitReq *wire, int sock,
                            std::int64_t jobId);
