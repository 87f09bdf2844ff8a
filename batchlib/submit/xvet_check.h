// The external submission check around a submission: the variables and
// delta files of the exchange with the master check program, its run before
// and after the submission, and the tests whether a run is needed at all.
#pragma once

#include <cstdio>
#include <string>

#include "baselib/auth/ext_prog.h"
#include "baselib/runtime/linked_list.h"
#include "batchlib/records/submit_job_req.h"

// The batch error number of a job that the master check program refused
// ("Request aborted by xvet").
constexpr int ZJQE_SUB_XVET_ABORT = 120;
// The exit code by which the master check program refuses a job.
constexpr int XVET_ABORT_VALUE = 97;

// One variable name of an environment list that freeXvetEnvContent clears.
struct xvetEnvVarEnt {
    listEntry link;
    char *name;  // owned
};

// The library's external-check output record, which the job file carries.
eData *getXvetEData();

// Set when makeCleanToRunXvet put ZJQ_SUB_MODIFY_FILE and
// ZJQ_SUB_MODIFY_ENVFILE into the environment; the driver clears them.
extern int xvetModifyFileSet;
extern int xvetModifyEnvFileSet;

// The variable names of the environment file saved for the environment
// option (null-terminated copies), or null.
extern char **xvetSavedEnv;

// Writes the parameter file of the request, runs the master check program
// and acts on its result.  mode 0: the check and the after-submission run;
// mode 2: the job-switch check.  0 when the job may go on (also without a
// master program); -1 with zjqerrno 54 when the parameter file cannot be
// created, or 120 when the master refused the job.  out gets the master's
// output (the caller frees out->text).
int runBatchXvet(eData *out, submitJobReq *req, int mode);

// Removes stale delta files and names them to the programs.
void makeCleanToRunXvet();
// Clears the delta-file variables and describes the outcome of the
// submission to the after-submission run.
void makeCleanToRunXpostvet(const char *jobIdText, const char *queue);
// The after-submission run.  0, or -1 for a null request or a failed run.
int runXpostvet(submitJobReq *req);

// 1 when a run is needed (post 1: the after-submission run); may store the
// distinct names of ZJQ_XVET_METHOD under extension id 1060.
int isXvetRequired(submitJobReq *req, int post);
// 1 when the check program (post 0) or the after-submission program (post 1)
// is in ZQV_SERVERDIR.
int xvetProgramExists(int post);
// Splits text at blanks (changing it) and appends each word not seen before,
// followed by one blank, to out.
void appendUniqueWords(char *text, std::string *out);
// 1 when one of the first count words equals word, else 0.
int isWordInList(char **words, int count, const char *word);

// The path of a delta file of this process: the modified parameters (env 0)
// or the modified environment (env 1).
std::string xvetDeltaFilePath(int env);
// Opens a delta file for reading without following a symbolic link.  Null
// when it does not exist or cannot be read, and also, logged at LOG_WARNING
// by func, when it is no regular file owned by the current user or group or
// others may write it: such a file is not applied.
FILE *openXvetDeltaFile(const std::string &path, const char *func);

// Whether a file of that name exists in ZQV_SERVERDIR (its Linux form: a
// name ending in ".exe" is looked for without it).
bool xvetServerFileExists(const char *name);
