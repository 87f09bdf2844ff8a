// Size estimates of batch messages that stand apart from any codec, and the
// process-wide version of the peer that encoders aim at.
#pragma once

#include <cstdint>

#include "baselib/xdr/header.h"

struct idValueList;
struct jRusageItem;
struct queueInfoReply;

// The protocol version of the daemon that receives the next encoded request;
// -1 (the default) or any value below 1 means not set, and encoders send
// their full current layout.  A value from 1 to 20 makes the submission
// encoder produce the older layout.
extern int peerProtocolVersion;
// Stores version in peerProtocolVersion; -1 restores the unset state.
void setXdrEncodePeerVersion(int version);
// The same, returning the version stored.
int setPeerProtocolVersion(std::int32_t version);

// The header of the peer whose request the reply being encoded answers; all
// zero at start.  Reply encoders that consult it (the resource-usage list)
// write the newer fields only for a peer it names as new enough.  Nothing in
// the client library fills it.
extern ZQVHeader replyPeerHeader;

// 0 for a null list; else per pair 4 plus the value's string estimate, the
// sum rounded down to a multiple of 4, plus 4 for the count.
int xdrsize_idValueList(const idValueList *list);
// Always 8: a job ID travels as two integers.
int xdrsize_jobId(const void *rec);
// String estimate of the host name + 96 + the parameter list's size rounded
// down to a multiple of 4 + 8.
int xdrsize_jRusageItem(const jRusageItem *item);
// For a record whose first member is a string: its estimate + 12 (A) or
// + 20 (B).
int xdrsize_namedRecA(const void *rec);
int xdrsize_namedRecB(const void *rec);
// At least the encoded length of a queue reply: a fixed share per entry
// and per load index, every text each entry sends, its share accounts, its
// APS factors, its keyword/value list, the IMPT_TASKBKLG pair and its queue
// key/value list.  0 for a null reply; capped at INT_MAX.
int xdrsize_queueInfoReply(const queueInfoReply *reply);
