// The arguments of -f (one file-transfer specification, appended to the
// request's xf array) and -notify (the job events to notify about).
#pragma once

#include "batchlib/records/submit_job_req.h"

// Entries the array starts with and grows by.
constexpr int XF_ARRAY_STEP = 10;

// Appends the entry of "local op [remote]" to req->xf, which points at the
// module's array: allocated on first use, and afresh for every request of a
// pack file (the old one then stays with the request that holds it); it
// grows by XF_ARRAY_STEP entries.  The texts are sized from the
// specification, whatever its length.  0, or -1 after the message went into
// *msgBuf (SUB_OPT_MSG_SIZE bytes, when msgBuf and *msgBuf are given) or to
// standard error.
int parseXF(submitJobReq *req, const char *spec, char **msgBuf);
// The events of the text ("start", "exit", "done", "suspend", any case),
// each once, lower case, in the order given, joined by one blank (heap; the
// caller frees it); null for another word, no word or no memory.
char *checkNotificationStatus(const char *text);
