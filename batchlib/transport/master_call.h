// Requests to the master batch daemon: the choice of cluster and job broker,
// the busy-reply retries with their growing pause, and one call with its
// connection-level retries, proxies and port choice.
//
// The caller's header record holds the request's opcode on entry and the
// reply header on return (its opcode is the reply code, also left in
// zjqerrno).  Single-threaded; the retry counters live for one call.
#pragma once

#include <cstddef>

#include "baselib/xdr/header.h"
#include "batchlib/transport/server_conn.h"

// Reply codes of a master that is too busy to answer now.
constexpr int QHB_BUSY_JOB_QUERY = 230;  // "System concurrent job query exceeded..."
constexpr int QHB_BUSY_QUERY = 628;      // "System concurrent query exceeded..."

// 1 when busy replies to the opcode are retried (and the query port and
// proxies may apply).
int isRetryableOpcode(int opcode);
// 1 when the opcode always goes to the query port.
int isQueryPortOpcode(int opcode);

struct zqvAuth;

// Encodes a request to the master into a buffer of its own: the header (the
// opcode and flags the caller set) and the body through bodyFunc, with the
// caller's authentication, which is released either way.  size bounds the
// encoded length.  Returns the buffer (the caller frees it) with the length
// in *reqLen, or null with zjqerrno set: noMemError when no buffer can be
// had (errno tells why), ZJQE_XDR when the request does not encode.
char *encodeMasterRequest_(ZQVHeader *hdr, void *body, ZQVBodyFunc bodyFunc, zqvAuth *auth,
                           std::size_t size, int noMemError, int *reqLen);

// Sends the encoded request (header and body, reqLen bytes) to the master of
// the cluster (null: the local one, or the job broker when configured) and
// reads the reply.  Busy replies of retryable opcodes are retried after
// step x k seconds until ZJQ_NTRIES is used up.  With connectedSock the
// open connection of a successful exchange is left there.  Returns the
// reply body length (0 or more) or -1; *replyBody is the caller's to free.
int callmaster(const char *clusterName, char *req, int reqLen, char **replyBody,
               ZQVHeader *replyHdr, int *connectedSock, int extraFlag, lenData *extra);

// One call with its own connection-level retries; arguments as callmaster.
int callqhb(const char *clusterName, char *req, int reqLen, char **replyBody, ZQVHeader *replyHdr,
            int *connectedSock, int extraFlag, lenData *extra);

// The pause function of the retries, replaceable so that tests need not wait
// the real seconds; returns the previous one.  The default sleeps.
using retrySleepFn = void (*)(int seconds);
retrySleepFn setRetrySleep_(retrySleepFn fn);
// Sleeps through the installed pause function.
void retrySleep_(int seconds);
