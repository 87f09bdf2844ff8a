// The external submission check around a submission: the preparation of its
// delta files, the run of the master check program, the changes it writes
// back to the request and the environment, and the after-submission check.
// The submission driver calls these seams; the check programs themselves are
// run by the code that completes them.
#pragma once

#include "baselib/runtime/linked_list.h"
#include "batchlib/records/submit_job_req.h"

// The external check's output that the job file carries as its edata.
struct xvetEData {
    int len;
    char *data;
};

// One variable name of an environment list that freeXvetEnvContent clears.
struct xvetEnvVarEnt {
    listEntry link;
    char *name;  // owned
};

// The library's external-check output record.
xvetEData *getXvetEData();

// Set when the preparation put ZJQ_SUB_MODIFY_FILE and ZJQ_SUB_MODIFY_ENVFILE
// into the environment; the driver clears and restores them.
extern int xvetModifyFileSet;
extern int xvetModifyEnvFileSet;

// The saved external-check environment (null-terminated texts, owned), or null.
extern char **xvetSavedEnv;

// Completed later: sets up the delta files of the check; 0 (none here).
int makeCleanToRunXvet();
// Completed later: 1 when a check program is to run (post 1: the after-submission one); 0.
int isXvetRequired(int post);
// Completed later: runs the master check program for the request; 0 (no program).
int runBatchXvet(xvetEData *out, submitJobReq *req);
// Completed later: applies the parameter changes the check wrote; 0 (none).
int xvetModifyJobOption(submitJobReq *req, int flags);
// Completed later: saves the check's environment for the environment option; 0.
int saveXvetEnvContent();
// Completed later: applies the environment changes the check wrote; 0 (none).
int xvetModifyEnv(linkedList *vars);
// Completed later: prepares the after-submission check with the outcome; 0.
int makeCleanToRunXpostvet(const char *jobIdText, const char *queue);
// Completed later: runs the after-submission check; 0 (no program).
int runXpostvet();
