// The job file: the shell script that the execution side runs for a job,
// built on the submitting host and sent inside the request.  A header with
// the account map and the protocol version, one exported line per variable
// of the job's environment, the user's command between marker lines with the
// exit-status handling, and the external check's output as edata.
#pragma once

#include "batchlib/codec/submit_xdr.h"
#include "batchlib/records/submit_job_req.h"
#include "batchlib/submit/xvet_check.h"

// Extension ids the job file reads or fills.
constexpr unsigned JF_EXT_COMMAND = 1077;
constexpr unsigned JF_EXT_CONTAINER_IMAGE = 1083;
constexpr unsigned JF_EXT_IMAGE_AFFINITY = 1091;
constexpr unsigned JF_EXT_JOBAFF_REQ = 1104;
constexpr unsigned JF_EXT_GPU_VENDOR = 1111;

// Builds the job file text of the request into *out (data: one heap buffer;
// len: the text, its terminating zero and the edata bytes).  The account map
// text, when there is one, is written and freed.  0, or -1 with zjqerrno 55
// (nothing left allocated).
int createJobInfoFile(submitJobReq *req, subReqBytes *out);
// Writes the line of one NAME=value variable at *used of the text (capacity
// *capacity), growing it; a variable that stays behind is skipped.  0, or
// -1 with zjqerrno 55 (the whole text freed).
int addEnvToJobInfoFile(submitJobReq *req, subReqBytes *out, const char *variable, int *used,
                        int *capacity);
// Writes the edata lines at the end of the text (which must have room for
// them and the edata) and sets out->len.
void appendEData(subReqBytes *out, const eData *edata);

// 1 when a variable text NAME=value stays out of the job file of the request.
int isJobFileExcludedVar(const submitJobReq *req, const char *variable);
