// The remote file service client: a server task per remote host (started
// through the remote-execution daemon as "_rf_Server_"), a cache of the
// connections to those servers, a table of the remote files opened through
// them, and the file requests 0 to 9 with their XDR bodies.
//
// State is process-wide and used from one thread at a time.
#pragma once

#include <rpc/xdr.h>

#include <cstdint>
#include <ctime>

#include "baselib/xdr/header.h"
#include "baselib/xdr/xdr_blocks.h"
#include "baselib/xdr/xdr_long_string.h"

// The name of the server task.
constexpr const char *RF_SERVER_TASK = "_rf_Server_";

// Request codes (the header's opcode).
enum rfRequestCode {
    RF_OPEN = 0,
    RF_READ = 1,
    RF_WRITE = 2,
    RF_CLOSE = 3,
    RF_STAT = 4,
    RF_QUERY_PATH = 5,
    RF_SEEK = 6,
    RF_FSTAT = 7,
    RF_REMOVE = 8,
    RF_END = 9,
};

// Long-string kinds of a long path: open, and every other request.
constexpr int RF_LONGSTR_OPEN = 21;
constexpr int RF_LONGSTR_PATH = 20;
// Paths of this length or longer travel in the long-string list.
constexpr int RF_PATH_FIELD = 256;

// An open flag of the library's own (no local runtime bit has its meaning):
// sent as the portable bit 0x800.  Kept clear of every O_ bit of the system.
constexpr int RF_O_PORTABLE_800 = 0x40000000;

// Portable open bits.
constexpr int RF_PO_WRONLY = 0x1;
constexpr int RF_PO_RDWR = 0x2;
constexpr int RF_PO_APPEND = 0x10;
constexpr int RF_PO_CREAT = 0x20;
constexpr int RF_PO_TRUNC = 0x40;
constexpr int RF_PO_EXCL = 0x80;
constexpr int RF_PO_800 = 0x800;

// Portable seek origins.
constexpr int RF_SEEK_START = 0;
constexpr int RF_SEEK_CURRENT = 2;
constexpr int RF_SEEK_END = 4;

// Local open flags to portable bits and back (unknown bits are dropped).
int rfOpenFlagsToPortable(int flags);
int rfPortableToOpenFlags(int portable);
// SEEK_SET, SEEK_CUR, SEEK_END to 0, 2, 4 (-1 for another value) and back
// (1 is also the start; -1 for another value).
int rfWhenceToPortable(int whence);
int rfPortableToWhence(int portable);

// A connection to one host's server.
struct rfConn {
    rfConn *next;  // newest first
    char *host;    // official name, owned
    int sock;
    std::int64_t lastUse;  // seconds
    std::int32_t openFiles;
};

// One entry of the remote descriptor table; the caller's descriptor is the
// entry's index.
struct rfDesc {
    rfConn *conn;  // null: free
    std::int32_t remoteFd;
};

// Initial size of the descriptor table and its growth step.
constexpr int RF_DESC_STEP = 64;

// The body of a file request: the fields each request sends (see the
// request's XDR routine).  path is borrowed while encoding; a decoder gives
// it a new text the caller frees together with the long-string list.
struct rfRequest {
    char *path;
    std::int32_t fd;
    std::int32_t flags;  // portable bits (open); byte count (read, write)
    std::int32_t mode;
    std::int32_t whence;  // portable (seek)
    std::int32_t offset;
    longStrList longStrs;
};

// Body codecs by request: open {path, flags, mode, list}; read and write {fd,
// count}; close and fstat {fd}; stat, path query and remove {path, list};
// seek {fd, whence, offset}; end of service none.  A path decoded from the
// long-string list replaces the empty path field.
bool_t xdr_rfOpenReq(XDR *xdrs, rfRequest *req, ZQVHeader *hdr);
bool_t xdr_rfCountReq(XDR *xdrs, rfRequest *req, ZQVHeader *hdr);
bool_t xdr_rfFdReq(XDR *xdrs, rfRequest *req, ZQVHeader *hdr);
bool_t xdr_rfPathReq(XDR *xdrs, rfRequest *req, ZQVHeader *hdr);
bool_t xdr_rfSeekReq(XDR *xdrs, rfRequest *req, ZQVHeader *hdr);
// The body codec of a request code in the body-routine form (body is an
// rfRequest), or null for one without a body.
ZQVBodyFunc rfRequestCodec(int opcode);
// Releases what a decode gave the request (path and list).
void rfFreeRequest(rfRequest *req);

// A reply text of requests 5 and 8: at most 64 bytes with its end.
constexpr int RF_TEXT_MAX = 64;
struct rfText {
    char text[RF_TEXT_MAX];
};
// Reply bodies in the body-routine form: body is an rfText and an ntStat.
bool_t xdr_rfText(XDR *xdrs, void *body, ZQVHeader *hdr);
bool_t xdr_rfStat(XDR *xdrs, void *body, ZQVHeader *hdr);

// ---- The client ----

// Opens path on host with local open flags (O_ bits and RF_O_PORTABLE_800);
// the local descriptor, or -1 with qwzerrno.
int qwz_ropen(const char *host, const char *path, int flags, int mode);
// Bytes read (0 at the end of the file), or -1.
int rfRead(int fd, char *buf, int len);
// Bytes written, or -1.
int qwz_rwrite(int fd, const char *data, int len);
int rfClose(int fd);
// The status of a file on the host (request 4); 0 with *st filled, or -1.
int qwz_rstat(const char *host, const char *path, ntStat *st);
// The server's text for a path (static, at most 64 bytes), or null.
const char *rfQueryPath(const char *host, const char *path);
// The new offset, or -1.  Whence is SEEK_SET, SEEK_CUR or SEEK_END.
int rfSeek(int fd, int offset, int whence);
int rfFstat(int fd, ntStat *st);
// Removes the path on the host (request 8); 0, or -1 with qwzerrno set.
int rfRemovePath(const char *host, const char *path);
// Ends the host's file service and closes its connection; 0, or -1.
int rfDisconnect(const char *host);
int rfDisconnectAlias(const char *host);
// Parameter 0: maximum connections (above 0); 2: server start options.  0,
// or -1 with qwzerrno 3.
constexpr int RF_PARAM_MAXCONN = 0;
constexpr int RF_PARAM_SERVER_OPTIONS = 2;
int rfSetParam(int param, int value);
// The connection to the host's server, made when there is none; null on
// failure with qwzerrno.
rfConn *rfConnect(const char *host);

// ---- Looking inside ----

// The connection list (newest first), the number of connections and the
// descriptor table's size.
rfConn *rfConnections();
int rfConnectionCount();
int rfDescTableSize();
// True when the socket belongs to a server connection.
bool rfIsServiceSocket(int sock);
// Test seam: the clock of the last-use times (seconds); null restores time().
void rfSetClock(std::int64_t (*clock)());
// Test seam: adds a connection to the host's server over an open socket (the
// socket then belongs to the cache); 0, or -1 with qwzerrno 46 or 23.
int rfAdoptConnection_(const char *host, int sock);
// Test seam: closes every connection without a request and forgets the
// table and the settings, as at process start.
void rfClientReset_();
