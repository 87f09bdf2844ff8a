// Host-attribute requests to the master batch daemon: creating and deleting
// attributes (opcode 233) and showing them (opcode 234), the client-side
// checks of a request with the message they leave for the user, and the
// texts made from the daemon's refusals.
//
// The checks write one message into a buffer of ATTR_MSG_BUF_SIZE bytes;
// they keep no state.
#pragma once

#include "batchlib/codec/descriptor_records_xdr.h"
#include "batchlib/codec/host_attr_free.h"

constexpr int ZJQ_HOST_ATTR_REQ = 233;
constexpr int ZJQ_HOST_ATTR_INFO_REQ = 234;

// Size of the message buffer the checks and the refusal texts write into.
constexpr int ATTR_MSG_BUF_SIZE = 4096;

// Actions of a request.
constexpr int ATTR_ACTION_CREATE = 0;
constexpr int ATTR_ACTION_DELETE = 1;
constexpr int ATTR_ACTION_SHOW = 2;

// Error numbers the checks set.
constexpr int ZJQE_ATTR_BAD_HOST = 238;  // "Bad host name"
constexpr int ZJQE_ATTR_BAD_NAME = 850;  // "The attribute name is not valid"

// Longest host name plus one, and the limits of attribute names and
// descriptions (a name or description must be shorter).
constexpr int ATTR_HOST_NAME_LIMIT = 1025;
constexpr int ATTR_NAME_LIMIT = 40;
constexpr int ATTR_DESC_LIMIT = 512;

// Creates or deletes attributes.  A buffer held in *msgBuf is freed and a
// new zeroed one of ATTR_MSG_BUF_SIZE bytes stored there (the caller frees
// it).  The request is checked (its host and attribute lists may be
// normalised in place) and sent.  0; -1 with zjqerrno set (35 null argument,
// 55, 61, the check's or the call's error, the daemon's reply code), or 0
// when only the message in the buffer explains the failure.  The daemon's
// refusals that name an attribute or host leave their text in the buffer.
int zjq_hostattr(attrInfoReq *req, char **msgBuf);

// Shows attributes: the request is sent unchecked; on 0 *reply holds a new
// reply the caller releases with freeAttrInfoReplyRec_.  A reply held in
// *reply is freed first.  -1 with zjqerrno 35, 55, 61, the call's error or
// the daemon's reply code.
int zjq_hostattrinfo(attrInfoReq *req, attrInfoReply **reply);

// The four checks below, in order.  0; -1 with zjqerrno 35 for a null
// argument, else as the failing check left it.
int validateAttrInfoReq(attrInfoReq *req, char *msgBuf);
// Writes the request to the log at LOG_DEBUG.
void dumpAttrInfoReq(attrInfoReq *req);

// The options each action allows: hosts and attribute names for create and
// delete, no user for them, no description for delete and show.  An action
// outside 0 to 2 is zjqerrno 35; the other failures only write a message.
int checkAttrActionOptions(attrInfoReq *req, char *msgBuf);
// The host list through checkHostName_; "all" stands for every host only
// when deleting.
int validateHostsField(attrInfoReq *req, char *msgBuf);
// The attribute names through checkAttrName_.
int validateAttrsField(attrInfoReq *req, char *msgBuf);
// A description (null passes) is trimmed in place and must be shorter than
// ATTR_DESC_LIMIT characters; a longer one only writes a message.
int validateDescField(char *desc, char *msgBuf);

// One host name, trimmed in place: letters, digits, ".", "_" and "-", and
// bracketed groups such as node[1-4,7:9].  -1 with zjqerrno 238 (35 for a
// null argument).
int checkHostName_(char *name, char *msgBuf);
// One attribute name after leading blanks: begins with a letter, holds
// letters, digits and "=", "-", "_", ".", is shorter than ATTR_NAME_LIMIT
// and no reserved word.  -1 with zjqerrno 850 (35 for a null argument).
int checkAttrName_(char *name, char *msgBuf);

// Checks each name of a heap list with check and, when names repeat (or
// one is empty), or "all" (allowed only with allowAll) stands among others,
// replaces the list: the single name "all", else the distinct names in the
// order of the hash table that found the repeats.  0 for an empty list; -1
// for the checker's failure, a null name or no name left (35), or no memory
// (55).
using attrNameCheckFn = int (*)(char *name, char *msgBuf);
int checkNameList_(char ***names, int *count, char *msgBuf, attrNameCheckFn check, int allowAll);

// "create", "delete", "show", or "unknown".
const char *attrActionName_(int action);

// 1 when zjqerrno is a reply code whose body names what the daemon refused.
int attrReplyHasErrBody_();
// Writes the text of the refusal in zjqerrno for the action into msgBuf,
// only when the reply names everything the text needs.
void attrReplyErrText_(int action, attrErrReply *reply, char *msgBuf);
