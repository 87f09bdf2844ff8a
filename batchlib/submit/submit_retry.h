// Submission with retries: one job submitted with zjq_submit and, when that
// fails with an error type that ZJQ_VQPOST_ERR_RETRY lists (or an XDR
// failure while ZJQ_VQPOST_XDR_RETRY is set), submitted again after a pause
// of 3 seconds, a bounded number of times.  The error types are qwzerrno
// values; zjqerrno plays no part in the decision.
//
// A retry after the request reached the master but its reply was lost (a
// time-out, a failed receive) submits the job a second time: the master
// cannot tell the tries apart.
#pragma once

#include <cstdint>

#include "batchlib/codec/submit_xdr.h"
#include "batchlib/records/submit_job_req.h"

// The type-list value that stands for every error.
constexpr int RETRY_ERR_TYPE_ALL = 154;
// Bounds of the retry count.
constexpr int RETRY_CNT_DEFAULT = 5;
constexpr int RETRY_CNT_MAX = 50;

// Submits the request with zjq_submit (flags passed on unchanged), then
// retries as configured.  The result of the last try (its zjqerrno and
// qwzerrno stay set); -1 with zjqerrno 55 when the configuration could not be
// read after a failed first try.
std::int64_t zjq_submit_withretry(submitJobReq *req, submitJobReply *reply, int flags);

// Reads ZJQ_VQPOST_ERR_RETRY: the retry count (0 when the parameter is not
// set or names no valid type), and in *types a heap text of qwzerrno values
// separated by single blanks ("154" when ALL or 154 was given), which the
// caller frees; *types stays null when the parameter is not set.  -1 with
// zjqerrno 55 when memory runs out (*types null).
int getRetryTimesAndTypes(char **types);

// 1 when the type list holds value or 154; 0 for a null list, the value 0
// or a value not listed (logged).
int isRetryErrorType(const char *types, int value);

// "" for 0, BAD_XDR, MSG_SYS, TIMEOUT or INTERNAL for 1, 2, 12 and 83, else
// the number in a static buffer that the next call overwrites.
const char *getRetryErrTypeName(int value);

// 1 for BAD_XDR, MSG_SYS, TIMEOUT, INTERNAL, ALL or a decimal integer from 1
// to 154; 0 otherwise (and for null).
int isValidRetryErrType(const char *word);

// 1 unless ZQV_CACHE_MASTER_NAME is "N" (any case).
int cacheMasterNameEnabled();

// The call that makes one try, replaceable so that tests can script the
// failures of the tries; null restores zjq_submit.  Returns the previous one.
using submitTryFn = std::int64_t (*)(submitJobReq *req, submitJobReply *reply, int flags);
submitTryFn setSubmitTry_(submitTryFn fn);
