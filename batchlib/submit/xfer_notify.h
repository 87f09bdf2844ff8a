// The arguments of -f (one file-transfer specification, appended to the
// request's xf array) and -notify (the job events to notify about).
#pragma once

#include "batchlib/records/submit_job_req.h"

// Room of the working texts of one -f specification.
constexpr int XF_SPEC_MAX = 8703;  // characters of a specification
constexpr int XF_OP_MAX = 511;     // of the operator text
constexpr int XF_PART_MAX = 4095;  // of the local and of the remote part

// Entries the array starts with and grows by.
constexpr int XF_ARRAY_STEP = 10;

// Appends the entry of "local op [remote]" to req->xf (the module's array).
// 0, or -1 after the message went into *msgBuf (when given) or to standard
// error.
int parseXF(submitJobReq *req, const char *spec, char **msgBuf);
// The events of the text ("start", "exit", "done", "suspend", any case),
// each once, lower case, in the order given, joined by one blank (heap; the
// caller frees it); null for another word, no word or no memory.
char *checkNotificationStatus(const char *text);
