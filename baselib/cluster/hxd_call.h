// The load-information daemon call layer: one entry for every request to the
// daemon, its settings (port, family, time-outs, attempts), vendor mode and
// the administration commands' stream call.
//
// State is process-wide, single-threaded and never freed.  The settings are
// read when first needed; the port, family, slots and time-outs are fixed by
// the first call.
#pragma once

#include <rpc/xdr.h>

#include <cstdint>

#include "baselib/xdr/header.h"

// Option bits of a call.
constexpr int HXD_OPT_NO_REPLY = 0x1;       // send only (datagram)
constexpr int HXD_OPT_PRIMARY = 0x2;        // local daemon when no candidates are configured
constexpr int HXD_OPT_TCP = 0x4;            // stream exchange
constexpr int HXD_OPT_KEEP_CONN = 0x8;      // keep the stream connection open
constexpr int HXD_OPT_HOST_PRIMARY = 0x10;  // a named host through the primary socket

// Size of the receive buffer of one call.
constexpr int HXD_RECV_BUF_SIZE = 0x80000;

// The size routine of a request record: its encoded body size.
using hxdSizeFunc = int (*)(void *record);

// Process-wide state shared by the call layer and its exchanges.
struct hxdCallState {
    int family;       // 2, 23, or -1 until initialised
    int connTimeout;  // seconds
    int recvTimeout;  // seconds
    int firstCall;    // set until the first call has initialised
    int retryNum;     // -1 until computed
    int tcpCallInProgress;
    int hdrFlag;
    int localSearch;
    int forceSearch;
    int searchOrder;
};
extern hxdCallState hxdState_;

// The milliseconds of one second of the call layer's waits (its time-outs
// and the pause between attempts): 1000 unless a test shortens them.
// Returns the previous value.
int setHxdSecondMs_(int ms);
// Seconds of waiting as milliseconds, by that measure.
int hxdWaitMs_(int seconds);

// Sends request reqCode with the record (may be null, then no body) encoded by
// reqProc, and decodes the reply body into replyRec with replyProc (either
// null: nothing decoded).  sizeFunc, when given, sizes the send buffer.  host
// null: the master.  On success with replyHdr, the reply header is copied
// there.  0, or -1 with qwzerrno set (not for the two buffer allocations).
// What replyProc allocates belongs to the caller.
int callHxdVarXdrSize_(int reqCode, void *reqRec, ZQVBodyFunc reqProc, hxdSizeFunc sizeFunc,
                       void *replyRec, ZQVBodyFunc replyProc, const char *host, int options,
                       ZQVHeader *replyHdr);
// callHxdVarXdrSize_ without size routine.
int callHxd_(int reqCode, void *reqRec, ZQVBodyFunc reqProc, void *replyRec, ZQVBodyFunc replyProc,
             const char *host, int options, ZQVHeader *replyHdr);
// The same with HXD_OPT_TCP added.
int callHxdByTcp_(int reqCode, void *reqRec, ZQVBodyFunc reqProc, void *replyRec,
                  ZQVBodyFunc replyProc, const char *host, int options, ZQVHeader *replyHdr);

// Sends request 10 with no body to the named host's daemon; as callHxd_.
int notifyHxdHost_(const char *host);

// Sends an encoded request (header included) of reqLen bytes to the daemon of
// host over a new stream connection and reads the reply.  The reply body
// length, with *replyBody a buffer the caller frees (null for none), or -1.
int cmdCallHXD_(const char *host, char *request, int reqLen, char **replyBody, ZQVHeader *replyHdr);

// Port, family and slots; 0 or -1 (qwzerrno 26 when no port is known).
int initHxdPort_();
// 2 (IPv4), 23 (IPv6) or -1.
int getHxdFamily_();
// The number of attempts of one call (1 to 65535), computed once.
int getRetryNum();
// The stream port in network order, or -1 (qwzerrno 26).
int getHxdTcpPort_();

// Sets qwzerrno from a failing reply code.
void setHxdErrno_(int replyCode);

// Vendor mode.  setISVMode puts ZQV_ISV_MODE into the environment: 1, or 0
// when that fails.  getISVMode_ is the text, null when unset or empty.
int setISVMode(const char *mode);
const char *getISVMode_();
// 1 when vendor mode is set and the code is one of 1, 2, 4, 5, 6, 8, 15, 16.
int isISVModeRequest_(int reqCode);
// Asks the daemon (request 18) for its vendor mode: the text (library-owned,
// valid until the next call), or null.
const char *qwz_getisvmode();

// Process-wide switches.
void setHxdHdrFlag_(int value);
void setHxdLocalSearch_(int value);
int getHxdLocalSearch_();
void setHxdForceSearch_(int value);
int getHxdForceSearch_();
void setHxdSearchOrder_(int value);
int getHxdSearchOrder_();

// A datagram channel of the layer's family, connected to addr when given;
// the channel or -1.
int openHxdDgramChan_(const sockaddr *addr);
// One datagram within the receive time-out; 0 or -1.
int recvHxdDgram_(int chan, char *buf, int size);
// The address text in a static 256-byte buffer (empty on failure).
const char *hxdAddrText_(const sockaddr *addr);
// 1 the first time a name is met (and records it), 0 afterwards; 1 for null.
int firstRefreshOfHost_(const char *host);

// Values of the settings used by the layer (after twin agreement where the
// setting has a twin); null when unset.
const char *hxdParam_(int row);
// 1 when ZQV_CALL_HXD_WITH_TCP is "y" in any letter case.
int hxdTcpConfigured_();

// Forgets every piece of process state (for tests that run several set-ups
// in one process); closes open channels.  The library never calls it.
void resetHxdCallState_();
