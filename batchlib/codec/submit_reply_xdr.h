// Submission replies, pack and bulk submission messages, the job outcome
// entry and their size routines.
#pragma once

#include <rpc/xdr.h>

#include <cstdint>
#include <ctime>

#include "baselib/runtime/str_util.h"
#include "baselib/xdr/auth_xdr.h"
#include "baselib/xdr/header.h"
#include "batchlib/codec/submit_xdr.h"

// Capacity of the reply's queue name (the decoder's buffer holds 60 bytes).
constexpr int SUBREPLY_QUEUE_LEN = 59;

struct submitReplyRec {
    std::int64_t jobId;
    char *queue;  // after a decode: the codec's static buffer, valid until the next decode
    std::int32_t retryDelay;
    char *replyText;  // owned after a decode
};

// Encode sends at most the first 59 bytes of queue.  Decode allocates
// replyText (the caller frees it) and points queue at the static buffer.
// Free releases replyText only.
bool_t xdr_submitReplyRec(XDR *xdrs, submitReplyRec *reply, ZQVHeader *hdr);
int xdrsize_submitReplyRec(const submitReplyRec *reply);

struct packSubmitReq {
    std::int32_t count;
    submitReq **reqs;  // owned after a decode
};
// Decode allocates every request; free releases them and the array.
bool_t xdr_packSubmitReq(XDR *xdrs, packSubmitReq *pack, ZQVHeader *hdr);

struct packSubmitQhbReply {
    std::int32_t count;
    submitReplyRec *replies;  // owned, each queue an own copy after a decode
    std::int32_t *replyCodes;
};
bool_t xdr_packSubmitQhbReply(XDR *xdrs, packSubmitQhbReply *reply, ZQVHeader *hdr);
int xdrsize_packSubmitQhbReply(const packSubmitQhbReply *reply);

struct bulkSubReqEnt {
    zqvAuth auth;
    submitReq req;
};
struct bulkSubReq {
    std::int32_t count;
    bulkSubReqEnt *entries;  // owned after a decode
};
// Encode sets bit 0x100000 of each request's options3.  Decode reads the
// whole request into a new entry array; free releases it.
bool_t xdr_bulkSubReqEnt(XDR *xdrs, bulkSubReqEnt *ent, ZQVHeader *hdr);
bool_t xdr_bulkSubReq(XDR *xdrs, bulkSubReq *bulk, ZQVHeader *hdr);
// base: the submission client's base size of each request.
int xdrsize_bulkSubReqEnt(const bulkSubReqEnt *ent, int base);
int xdrsize_bulkSubReq(const bulkSubReq *bulk, const int *bases);

struct bulkSubReplyEnt {
    char *queue;  // owned
    std::int64_t jobId;
    char *replyText;  // owned
    std::int32_t retryDelay;
};
struct bulkSubReplyElem {
    ZQVHeader hdr;  // opcode: the job's reply code
    bulkSubReplyEnt ent;
};
struct bulkSubReply {
    std::int32_t count;
    bulkSubReplyElem *entries;  // owned
};
bool_t xdr_bulkSubReplyEnt(XDR *xdrs, bulkSubReplyEnt *ent, ZQVHeader *hdr);
bool_t xdr_bulkSubReplyElem(XDR *xdrs, bulkSubReplyElem *elem, ZQVHeader *hdr);
bool_t xdr_bulkSubReply(XDR *xdrs, bulkSubReply *reply, ZQVHeader *hdr);
int xdrsize_bulkSubReplyEnt(const bulkSubReplyEnt *ent);
int xdrsize_bulkSubReplyElem(const bulkSubReplyElem *elem);
int xdrsize_bulkSubReply(const bulkSubReply *reply);

struct jobOutcomeEnt {
    std::int32_t status;
    std::int64_t jobId;
    time_t eventTime;
    std::int32_t eventValue;
    std::int32_t extraValue;
    std::int32_t numKv;
    keyVal *kvs;  // owned
};
bool_t xdr_jobOutcomeEnt(XDR *xdrs, jobOutcomeEnt *ent, ZQVHeader *hdr);

// A count and an array of texts.
struct countedStrList {
    std::int32_t count;
    char **texts;
};
// Each text, the array; count 0.
void freeCountedStrList(countedStrList *list);
// The count and the required strings.  A decode refuses a negative count or
// one the bytes left cannot hold, and a failed one releases the list.
bool_t xdr_countedStrList(XDR *xdrs, countedStrList *list, ZQVHeader *hdr);
// (16 + the exact size of each text), rounded down to 4, + 4; 0 for none.
int xdrsize_countedStrList(const countedStrList *list);

// A text, an inline text and a second text.
struct strInlineRec {
    char *text1;
    char inlineText[64];
    char *text2;
};
// 16 + the three text sizes; 0 for none.
int xdrsize_strInlineRec(const strInlineRec *rec);
