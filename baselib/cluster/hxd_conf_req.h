// Request 19 of the load-daemon protocol: the configuration text of the
// master's zqv.conf or zan.conf, and the client call that carries it.
#pragma once

#include <cstdint>

struct ZQVHeader;

// One record for both directions of request 19.
struct confEnvFetch {
    char fileName[257];     // "zqv.conf" or "zan.conf", set by the caller
    char *content;          // the file's text (owned after decoding); null when absent
    std::int32_t numTexts;  // further texts; -1 below protocol version 18
    char **texts;           // numTexts owned texts (owned after decoding)
};

// The XDR routine of a request or reply: stream, record, header.
using hxdXdrProc = int (*)(void *xdrs, void *record, ZQVHeader *header);

// Encodes, decodes or frees a confEnvFetch as the stream's operation says.
int xdr_confEnvFetch(void *xdrs, void *record, ZQVHeader *header);

// Option bit of callHxd_: a stream connection instead of a datagram.
constexpr int HXD_CALL_TCP = 4;

// Sends a request to the load daemon of host (null: the master) and decodes
// its reply.  0 when a reply was received and decoded, else non-zero with
// qwzerrno set.
int callHxd_(int request, void *requestRec, hxdXdrProc requestProc, void *replyRec,
             hxdXdrProc replyProc, const char *host, int options, ZQVHeader *replyHeader);

// Frees the texts of a decoded record and clears them.
void freeConfEnvFetch(confEnvFetch *rec);
