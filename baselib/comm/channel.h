// The channel table: numbered slots holding a socket (or a file handle), its
// kind and connection state and, in queued mode, its send and receive
// queues; the calls that create, connect, exchange over and close channels.
//
// Callers keep channel numbers, never sockets.  The table and its counters
// are used by one thread at a time, without locks.  Failures set qwzerrno or
// chanErrno as each call says; socket errors stay in errno as Winsock codes.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>

struct chanBuf;
struct ZQVHeader;

// Channel kinds.
constexpr int CH_TYPE_UDP = 0;
constexpr int CH_TYPE_TCP = 1;
constexpr int CH_TYPE_FILE = 2;
constexpr int CH_TYPE_LISTEN = 3;

// Channel states.
enum chanState {
    CH_FREE = 0,
    CH_OPEN = 1,
    CH_CONNECTING = 2,
    CH_CONNECTED = 3,
    CH_LISTENING = 4,
    CH_HELD = 5
};

// Flag bits of a slot.
constexpr std::uint32_t CH_FLAG_IPV6 = 0x1;     // datagram server socket is IPv6
constexpr std::uint32_t CH_FLAG_INVALID = 0x2;  // handle invalid: not closed on free

// Values of chanErrno.
enum chanErrnoValue {
    CHANE_NOERR = 0,
    CHANE_CONNECTING = 2,  // no handle, or connect in progress
    CHANE_CONNECT = 3,     // connection could not be opened
    CHANE_NOPEER = 4,      // no peer address
    CHANE_NOSLOT = 5,      // no free slot
    CHANE_MERGE = 6,       // out of memory merging buffers
    CHANE_BADCHAN = 8,     // channel number outside the table
    CHANE_BADHANDLE = 9,   // the slot has no handle
    CHANE_NOMESSAGE = 10,  // no complete message waits
};

// Values of a slot's chanerr.
constexpr int CHERR_WRITE = 2;
constexpr int CHERR_HEADER = 7;
constexpr int CHERR_CLOSED = 11;
constexpr int CHERR_NOMEM = 23;

// Option bits of the creating calls.
constexpr int CHAN_OPT_PRIVPORT = 0x1;
constexpr int CHAN_OPT_NOQUEUE = 0x4;
constexpr int CHAN_OPT_NONBLOCK = 0x10;
constexpr int CHAN_OPT_REUSEADDR = 0x40;

// One slot of the table.
struct channel {
    std::int64_t handle;  // -1 when the slot is free
    std::int32_t type;
    std::int32_t state;
    std::int32_t prestate;
    std::int32_t chanerr;
    chanBuf *send;  // null in blocking mode
    chanBuf *recv;  // null in blocking mode
    std::int32_t revents2;
    std::uint32_t flag;
};

// The last channel error.
extern int chanErrno;

// ---- Table and slots ----

// Makes the table once (size from the descriptor limit, at most 65535); 0,
// or -1 when it cannot be allocated.
int chanTableInit_();
// Grows the table to a raised descriptor limit; 0 or -1.
int chanTableGrow_();
// The first free slot (reset), or -1 when the table is full.
int chanAllocSlot_();
int chanTableSize_();
// The high-water mark of slots used so far.
int chanGetIndex_();
// 0 with *table the table (valid until chanTableGrow_), -1 before init.
int chanGetTable_(channel **table);
// The slot of a channel number inside the table (free when never used), or
// null outside it or before init; valid until chanTableGrow_.
channel *chanSlot_(int chfd);
// The slot's handle; -1 with qwzerrno 82 outside the table.
std::int64_t chanGetSocket_(int chfd);
// 0 when free, held or with a handle; -1 with chanErrno 9 (in use without a
// handle) or qwzerrno 83 (outside the table).
int chanCheckHandle_(int chfd);
void chanHold_(int chfd);
void chanUnhold_(int chfd);
void chanSetUdpPortRange_(int on);
int chanGetUdpPortRange_();
// 1 when the text is a usable port range (low >= 1024, high >= low).
int checkPortRange_(const char *text);

// ---- Creating channels ----

// Client sockets (state 1); options CHAN_OPT_PRIVPORT asks for a privileged
// source port.  The channel, or -1 with qwzerrno 81 or 7.
int chanClientSock(int family, int type, int options);
int chanClientSocketExt_(int family, int type, int protocol, int options);
// Listening channels (state 4): -1 (no slot or socket), -2 (bind), -3
// (listen).
int chanServSocket_(int type, int port, int backlog, int options);
int chanServSocketExt_(int type, int port, int backlog, int options);
// Accepts on a listening channel; a new queued channel (state 3), or -1.
// peer needs room for 128 bytes.
int chanAccept_(int chfd, sockaddr *peer);
int chanAcceptExt_(int chfd, sockaddr *peer);
// Wraps a connected stream socket (state 3); options CHAN_OPT_NONBLOCK and
// CHAN_OPT_NOQUEUE.  The channel or -1 (qwzerrno 81, 7 or 23).
int chanAdoptStream_(int sock, int options);
int chanAdoptStream2_(int sock, int options);
// Wraps a listening or bound datagram socket (state 4), or -1.
int chanAdoptListener_(int sock, int type, int ipv6);

// ---- Connecting ----

// Opens a non-blocking connection: the channel in state 3 (queued) or 2
// (connect in progress), or -1 with chanErrno 4, 5 or 3.  Address and port
// in network order.
int chanOpen(std::uint32_t addr, std::uint16_t port, int options);
int chanOpenExt_(const sockaddr *addr, std::uint16_t port, int options);
// Connects a channel in state 1: the channel when connected, 0 in progress,
// -1 on failure (chanErrno 3, qwzerrno 83).
int chanOpen2Ext_(int chfd, const sockaddr *peer, int ignored);
// Connects a channel in state 1 within timeoutMs (0: no limit): 0 (state 3)
// or -1 with qwzerrno 12 (time-out), 70 (refused or failed), 71 (wait
// failed) or 83 (bad state); the channel stays in state 1 on failure.
int chanConnect_(int chfd, const sockaddr_in *peer, int timeoutMs);
int chanConnectExt_(int chfd, const sockaddr *peer, int timeoutMs, int options);
// The wait of a connect with a time-out: until the socket is writable or
// timeoutMs pass, giving 1, 0 on the time-out or -1 with errno.  A poll
// unless a test puts its own in; null restores it.  Returns the previous one.
using chanConnectWaitFn = int (*)(int sock, int timeoutMs);
chanConnectWaitFn setChanConnectWait_(chanConnectWaitFn wait);

// ---- Datagrams ----

int chanSendDgram_(int chfd, const char *data, int len, const sockaddr_in *peer);
int chanSendDgramExt_(int chfd, const char *data, int len, const sockaddr *peer);
// timeoutMs negative: no wait; 0: no limit.  from needs room for 128 bytes
// in the Ext form.  0, or -1 with qwzerrno 83, 71, 12, 5 or 2.
int chanRcvDgram_(int chfd, char *buf, int size, sockaddr_in *from, int timeoutMs);
int chanRcvDgramExt_(int chfd, char *buf, int size, sockaddr *from, int timeoutMs);

// ---- Exchanges ----

// Sends the request (and its extra block behind request->forw) and reads the
// reply header into *hdr and the body into reply (data owned by the caller,
// null for length 0).  timeoutMs bounds the whole reply, header and body;
// below 1 it waits without limit.  0, or -1 with qwzerrno 12 (the time-out
// passed, also part-way through the reply), 2 (the peer closed part-way, or
// a receive failed), 71, 1, 23 or 84 (a body above 512 MB).
int chanRpc_(int chfd, chanBuf *request, chanBuf *reply, ZQVHeader *hdr, int timeoutMs);
// The reply read of chanRpc_ with the body left in storage of the channel
// (chanRecvKept_): reply->data (null for length 0) stays valid until the
// next read of the channel or its close, and the caller does not free it.
// The same time-outs and results as chanRpc_.
int chanReadKept_(int chfd, chanBuf *reply, ZQVHeader *hdr, int timeoutMs);
// Exact transfers on a stream channel: n, or -1.  The receive gathers short
// reads until n bytes are in; the peer closing ends it at once (qwzerrno 2,
// errno 10054).
int chanSendAll_(int chfd, const char *data, int n);
int chanRecvAll_(int chfd, char *buf, int n);
// Reads exactly n bytes within seconds on the channel made non-blocking: n,
// 0 on failure, -1 when the mode cannot be switched (qwzerrno 69).
int chanReadNonBlock_(int chfd, char *buf, int n, int seconds);

// ---- Closing ----

// Closes the channel and frees its queues; 0, or -1 (qwzerrno 83 outside the
// table, chanErrno 9 for a free slot).
int chanClose_(int chfd);
// Closes *chfd and sets it to -1; 0 for -1, -1 for a null pointer.
int chanCloseReset_(int *chfd);
void chanCloseAll_();
// Called by chanCloseAll_ once every channel is closed; the load-information
// client, above this folder, registers the reset of its cached channel numbers
// when the program starts.  Returns the previous listener.
using ChanCloseAllListener = void (*)();
ChanCloseAllListener setChanCloseAllListener(ChanCloseAllListener listener);
void chanCloseAllBut_(int keep);
// Frees, without closing, every channel whose handle is in the list.
void clean_illchannels(const std::int64_t *handles, int count, const char *caller);
