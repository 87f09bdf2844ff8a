// One request/reply exchange with a batch daemon over TCP: connect, the
// handshake, send, read the reply; the reader of the follow-on packets of a
// job query on a kept connection and the reader of a reply from a socket.
//
// Connections are channel numbers of baselib/comm/channel.h (-1 for none).
// Ports are in network byte order.  Single-threaded.
#pragma once

#include <cstdint>

#include "baselib/xdr/header.h"

// Option bits of callserver.
constexpr int CALL_SERVER_NO_WAIT_REPLY = 0x1;    // nothing is read after sending
constexpr int CALL_SERVER_USE_SOCKET = 0x2;       // use *connectedSock instead of connecting
constexpr int CALL_SERVER_NO_HANDSHAKE = 0x4;     // no handshake
constexpr int CALL_SERVER_ENQUEUE_ONLY = 0x8;     // queue the request on the channel
constexpr int CALL_SERVER_NONBLOCK = 0x40;        // connect without waiting
constexpr int CALL_SERVER_NONBLOCK2 = 0x80;       // the same
constexpr int CALL_SERVER_NO_SEND = 0x800;        // only wait for and read a reply
constexpr int CALL_SERVER_KEEP_ON_FAIL = 0x1000;  // keep the connection after a failed exchange
constexpr int CALL_SERVER_PROXY_CODES = 0x2000;   // reply codes 63, 64, 67 go into zjqerrno

// The handshake: a header-only request 1024, accepted with reply 1023.
constexpr int QHB_HANDSHAKE_REQ = 1024;
constexpr int QHB_HANDSHAKE_OK = 1023;

// The largest reply body getServerMsg accepts.
constexpr int SERVER_MSG_MAX = 16777216;

// An extra block sent after a request as a 4-byte big-endian length and the
// bytes.
struct lenData {
    int len;
    char *data;
};

// The idle bound in milliseconds of every receive of a reply that a call
// asked to wait `seconds` for: that value when above 0, else the base
// library's receive time-out (sockRecvTimeout_).  No reply is waited for
// without end: a peer silent for that long ends the call with the time-out.
int replyWaitMs(int seconds);

// A channel connected to host:port within timeout seconds (negative: a
// non-blocking connect is started), or -1 with zjqerrno 23 (host unknown),
// 53, 64 (timed out) or 65 (refused).  A failed connect refreshes the
// host's cache entry and tries a changed address once.
int serv_connect(const char *host, std::uint16_t port, int timeout);

// The handshake on a channel (nothing when doIt is 0); 0, or -1 with
// zjqerrno 61, 53 or the daemon's reply code.
int handShake_(int chfd, int doIt, int timeout);

// Decodes the request header at the start of an encoded request (header and
// body, reqLen bytes); false when it cannot be read.  The calls to the
// daemons decode it once and pass it along.
bool peekReqHeader_(char *req, int reqLen, ZQVHeader *hdr);

// One exchange with the daemon at host:port.  The reply header lands in
// *replyHdr (its opcode is the reply code) and the body in *replyBody,
// which the caller frees (null for an empty body).  With connectedSock the
// open connection is handed back there on success; without it the
// connection is closed.  extra is sent after the request when extraFlag is
// not 0.  Returns the body length (0 when no reply is expected), -1 when
// the exchange failed after a handshake, -2 when the connection could not
// be set up or an exchange without handshake failed.
int callserver(const char *host, std::uint16_t port, char *req, int reqLen, char **replyBody,
               ZQVHeader *replyHdr, int connTimeoutSec, int recvTimeoutSec, int *connectedSock,
               int extraFlag, lenData *extra, int options);

// Reads the next packet of a kept query connection: the body into *body
// (caller frees) and the header into *hdr.  Returns the header's flag word
// without its two top bits; -1 with zjqerrno 67 (no connection), 53 (read
// failed) or 47 (the end packet, after which the channel is closed).
int readNextPacket(char **body, int timeoutSec, ZQVHeader *hdr, int chfd);
// readNextPacket with the body left in storage of the connection, so that
// a listing's packets allocate nothing: *body stays valid until the next
// read of the connection or its close, and the caller does not free it.
int readNextPacketKept(char **body, int timeoutSec, ZQVHeader *hdr, int chfd);
// Closes a kept connection.
void closeServerConn(int chfd);

// Reads one reply from a plain socket: the header into *hdr and the body
// into *body (caller frees; untouched for a length of 0 or less).  The whole
// reply, header and body, is read within the batch receive time-out, or the
// base one (sockRecvTimeout_) when none is set.  Returns the body length, or
// -1 after closing the socket with zjqerrno 54 (a receive failed: qwzerrno 12
// when the time-out passed, 2 with errno 10054 when the peer closed), 61, 60
// (body above SERVER_MSG_MAX) or 55.
int getServerMsg(int sock, ZQVHeader *hdr, char **body);
