// The message layer of the remote-execution client: reference codes, sending
// a request and accepting a call-back connection, reading replies and
// acknowledgements, the reply-code table and the waiters of asynchronous
// replies.
//
// The reference-code counter and the current code are unguarded process
// state; the waiter list takes its own lock.
#pragma once

#include <sys/time.h>

#include <cstdint>

#include "baselib/runtime/ts_list.h"
#include "baselib/xdr/header.h"

struct zqvAuth;

// Request and reply codes of the message layer.
constexpr int VXD_REQ_CONNECT = 1;
constexpr int VXD_TASK_DATA = 11;

// ---- Reference codes ----

// Takes the next reference code (0 .. 65534, then 10, 11, ...), makes it the
// current one and the pending code of the socket's host when the socket has
// one (a socket of -1: no host).
int vxdNewRefCode(int sock);
// The current reference code and its setter.
int vxdCurrentRefCode();
void vxdSetCurrentRefCode(int code);
// Test seam: the value the counter gives next.
void vxdSetRefCounter_(int next);

// ---- Sending and receiving ----

// Sends a request with a new reference code.  With a listening socket
// (*listenSock), waits until it is readable (time-out null: no limit), accepts
// the call-back and puts the accepted socket in *listenSock after closing the
// listener.  0; -1 with qwzerrno 1, 2, 8, 12 or 71.
int vxdSendRequest(int sock, int opcode, void *body, char *buf, int bufSize, ZQVBodyFunc bodyFunc,
                   int *listenSock, timeval *timeout, zqvAuth *auth);
// Encodes header (current reference code; length for a bodiless header),
// authentication data and body into buf and sends them with sendFunc.  0; -1
// encode failure (qwzerrno 1); -2 short send (qwzerrno 2).
int vxdEncodeSend(int sock, int opcode, int length, void *body, char *buf, int bufSize,
                  ZQVBodyFunc bodyFunc, ZQVWriteFunc sendFunc, zqvAuth *auth);
// Reads a header through readFunc and, when it announces a body and body is
// given, the body into buf (bufSize bytes) decoded with bodyFunc.  0 or the
// negative result of the header or body read.
int vxdRecvReply(int sock, char *buf, int bufSize, ZQVHeader *hdr, void *body, ZQVBodyFunc bodyFunc,
                 ZQVReadFunc readFunc);

// Reads headers until the reply with the reference code arrives: task data
// on the way is queued for its task, replies of other requests go to their
// waiters.  0 with *hdr the reply header; negative on failure.
int expectReturnCode_(int sock, int refCode, ZQVHeader *hdr);
// Reads the acknowledgement of the socket's pending request.  0 when it says
// success, else -1 with qwzerrno the mapped reply code.
int ackReturnCode_(int sock);
// The header version of the last acknowledgement read (0 before any).
int vxdLastAckVersion();

// Sets qwzerrno from a reply code through the reply-code table and returns it
// (0 = success).
int vxdReplyToErrno(int replyCode);

// Exact read of n bytes from a socket in the read-function form.
int vxdReadExact_(std::intptr_t sock, char *buf, int n);
// Exact write of n bytes to a socket in the write-function form.
int vxdWriteExact_(std::intptr_t sock, const char *buf, int n);

// Ends a connection that can no longer be read in step (a body above
// QWZ_MAX_MSG_BODY, a failed header): shuts the socket down, drops its host's
// connection and marks its tasks lost.  The descriptor is left for the
// caller to close.
void vxdDropSock_(int sock);

// ---- Waiters of asynchronous replies ----

struct vxdWaiter;
using vxdDecodeFn = int (*)(vxdWaiter *waiter);
using vxdDoneFn = int (*)(vxdWaiter *waiter, void *user);

struct vxdWaiter {
    std::int32_t taskId;
    std::int32_t refCode;  // of the request
    std::int32_t sock;
    std::int32_t replyCode;  // the reply header's opcode, set on arrival
    std::uint32_t received;  // set on arrival
    void *result;            // owned by the caller
    char *body;              // owned by the waiter until decoded
    std::int32_t bodyLen;
    vxdDecodeFn decode;  // optional
    vxdDoneFn done;      // optional
    void *user;
    tsListEntry *entry;  // the waiter's entry in the waiter list while linked
};

// The waiter list, made by vxdClientInit (null before).
extern tsList *vxdWaiterList;
// Makes the waiter list when there is none; 0, or -1 with qwzerrno 23.
int vxdInitWaiters_();

// Creates a waiter for the request just sent and appends it to the waiter
// list; null with qwzerrno 23.
vxdWaiter *vxdNewWaiter(int taskId, int refCode, int sock, void *result, vxdDecodeFn decode,
                        vxdDoneFn done, void *user);
// 0 when the reply is already in; otherwise reads until it arrives and
// dispatches it: the result of the waiter's routines, negative on failure.
int vxdWaitWaiter(vxdWaiter *waiter);
// Unlinks the waiter when still linked and frees it with its body.
void vxdFreeWaiter(vxdWaiter *waiter);
// Delivers a reply header (its body still on the socket) to the waiter of its
// reference code: reads the body, runs decode and done.  Their result; -1
// with qwzerrno 33 (no waiter), 2 (short read or a body above
// QWZ_MAX_MSG_BODY; the connection is then dropped) or 23.
int vxdDispatchReply(int sock, ZQVHeader *hdr);
