// Submission from a request that the caller gets back unchanged: the front
// saves the request, gives it private copies of every string and list,
// submits the copy through the retry front and puts the caller's request
// back.  Around the submission it marks the request (id 1076), refuses a
// comma in the select section (ZJQ_VQPOST_REJECT_COMMA) and carries the
// user's groups (ZQV_UGROUP_TRANSFER).
#pragma once

#include <cstdint>

#include "batchlib/codec/submit_xdr.h"
#include "batchlib/records/submit_job_req.h"
#include "winlib/win_handles.h"

// Extension ids set here.
constexpr unsigned SUB_EXT_SAVED_REQ = 1076;
constexpr unsigned SUB_EXT_USER_GROUPS = 1044;
constexpr unsigned SUB_EXT_ADDITIONAL = 1004;
// options4: the user's groups travel with the request.
constexpr std::uint32_t ZQV_SUB4_UGROUP_TRANSFER = 0x20000000;

// Submits the request; afterwards it holds the caller's own members again,
// with id 1076 "Y" added.  The result of zjq_submit_withretry, or -1 (or the
// requirement split's result) on the early failures.
std::int64_t zjq_submitSavedReq(submitJobReq *req, submitJobReply *reply);
// Saves the request into *saved and replaces its strings and lists by
// private copies.  0; -1 for a null argument or after a failed allocation
// (the request is then as it was).
int saveAndChangeJobSubReq(submitJobReq *req, submitJobReq *saved);
// Frees every copy saveAndChangeJobSubReq made and clears those members.
void releaseReqCopies(submitJobReq *req);
// With both present: frees the copies and copies the saved request back.
void putBackSavedReq(submitJobReq *req, submitJobReq *saved);
// Replaces the additional parameter text that the external check receives
// (subAdditionalMethods, which -a also sets) with a copy of text; the copy
// (null when memory runs out).
char *setSubAdditional(const char *text);
// Sets id 1004 of the request's extension list to text.
void setSubAdditionalExt(submitJobReq *req, const char *text);
// The console control handler of an accepted interactive submission: 1 for
// the Ctrl+C (0) and Ctrl+Break (1) events, 0 for the others.
win::BOOL ignoreConsoleBreak(win::DWORD event);
