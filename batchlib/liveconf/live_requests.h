// Live change requests to the master batch daemon: one (request 136) or a
// list (request 137), checked locally first, and the reply text that comes
// back, compacted.
//
// The reply text is a LIVE_MSG_TEXT_SIZE-byte heap text of messages joined
// by "; " (at most 4095 characters); the caller frees it.  Calls come from
// one thread at a time.
#pragma once

#include "baselib/conf/section.h"
#include "batchlib/codec/live_conf_xdr.h"
#include "batchlib/records/live_msg.h"

// Request codes.
constexpr int LIC_REQ_LIVE_CONF = 136;
constexpr int LIC_REQ_LIVE_CONF_LIST = 137;

// Reply codes that carry a reply text.
constexpr int LIC_REPLY_PARTIAL = 430;     // "vqlive request partially succeeded"
constexpr int LIC_REPLY_REJECTED = 431;    // "vqlive request rejected"
constexpr int LIC_REPLY_QUIET = 432;       // (no text)
constexpr int LIC_REPLY_RESTARTING = 453;  // "qhubd is restarting. ..."
constexpr int LIC_REPLY_NO_SLA = 220;      // "Service class does not exist"
constexpr int LIC_REPLY_SLA_FIRST = 815;   // service class and pool errors
constexpr int LIC_REPLY_SLA_LAST = 828;

// Checks and sends one request.  -1 on failure, 0 on success, else the
// number of messages in the reply text; zjqerrno tells the outcome.  The
// request's action is changed while checking and put back.  *replyText
// receives a new reply text (null for a disable request).
int zjq_sendLiveConfReq(liveConfReq *req, char **replyText);
// The same for a list, checked request by request up to the first refusal,
// then sent whole; -1 at once when list or replyText is null.
int zjq_sendLiveConfReqList(liveConfReqList *list, char **replyText);

// Merges the messages of the reply text that differ in one placeholder
// only, drops repeated ones, and rewrites the text in place (never longer).
void LiC_compactReplyText(char **replyText);

// Frees the key table after a request and settles zjqerrno: a request that
// went through with messages becomes 430 (partial), one whose table held no
// value 431 (rejected).
void LiC_settleKeyTable(sectKey *keyTable, char **replyText);

// 0 when the result mode is 1; else 2 when zjqerrno is 430 or the reply
// text is not empty; else 1.
int LiC_requestOutcome(char **replyText);
