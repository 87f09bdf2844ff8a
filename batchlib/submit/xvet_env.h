// The modified-environment file of the external submission check, and the
// snapshot of the process environment that submissions work from.
#pragma once

#include <cstdio>

#include "baselib/runtime/hash_table.h"
#include "baselib/runtime/linked_list.h"
#include "batchlib/records/submit_job_req.h"

// Reads and removes the environment file of this process and sets its
// variables.  With vars, a new list "xvet envs" of xvetEnvVarEnt entries
// (one per line set, in file order) is stored there, also when there is no
// file.  With req, the values of the names that carry a job attribute are
// also stored in the request's extension list.
void xvetModifyEnv(linkedList **vars, submitJobReq *req);
// Applies the lines of an open environment file as xvetModifyEnv does.
void xvetApplyEnvLines(FILE *fp, linkedList *vars, submitJobReq *req);
// Reads the variable names of the environment file into xvetSavedEnv; the
// file stays.  0, or -1 (zjqerrno 55 when memory runs out).
int saveXvetEnvContent();
// Reads the names of an open environment file into xvetSavedEnv.
int saveXvetEnvNames(FILE *fp);
// Fills the table (50 buckets) with the process environment: a copy of the
// value of each name, the first one of a repeated name.  0, or -1 for a
// null table or (zjqerrno 55) when memory runs out.
int saveProcessEnvVars(hTab *table);
