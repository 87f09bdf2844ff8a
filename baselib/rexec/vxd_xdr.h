// The bodies of the requests to the remote-execution daemon and the other
// remote-execution records, with their XDR routines and size estimates.
//
// Every routine takes the stream first and returns TRUE or FALSE; the
// stream's operation selects encode, decode or free.  A decoder allocates
// what the record points at; the same routine on a free stream releases it
// and clears the pointers.  Counts read from the wire are checked against
// the bytes left before anything is allocated.
#pragma once

#include <rpc/xdr.h>

#include <cstdint>
#include <ctime>

#include "baselib/rexec/rlimit_codec.h"
#include "baselib/runtime/job_rusage.h"
#include "baselib/runtime/zqv_rusage.h"
#include "baselib/xdr/auth_xdr.h"
#include "baselib/xdr/header.h"
#include "baselib/xdr/xdr_blocks.h"

// Request codes (the connect request and task data are the message layer's).
constexpr int VXD_TASK_START = 3;
constexpr int VXD_SETENV = 4;
constexpr int VXD_TERMINAL = 5;
constexpr int VXD_SIGNAL = 6;
constexpr int VXD_CHDIR = 8;
constexpr int VXD_REQ9 = 9;
constexpr int VXD_RUSAGE = 10;
constexpr int VXD_SETENV_ASYNC = 14;
constexpr int VXD_TERMINAL_ASYNC = 15;
constexpr int VXD_TASK_START_EXT = 104;
constexpr int VXD_REQ106 = 106;

// ---- Request 1: connect ----

struct vxdConnectReq {
    afstokens tokens;      // AFS token block
    countedBytes eexec;    // the master external check program's output (version 3 on)
    std::int32_t options;  // connect options (version 19 on)
};
// After the authentication data, which the message encoder lays down.  An
// older peer's decode leaves the block empty and the options 0.
bool_t xdr_vxdConnectReq(XDR *xdrs, vxdConnectReq *req, ZQVHeader *hdr);

// ---- Requests 3 and 104: start a task ----

constexpr int VXD_NLIMITS = 12;
constexpr int VXD_MAX_CWD = 1024;

struct vxdTaskReq {
    std::uint16_t port;     // the I/O program's listening port, network order
    std::int32_t rtaskId;   // task ID
    std::int32_t umask;     // the process's file-creation mask
    std::int32_t reserved;  // sent as 0
    std::int32_t options;   // the options of qwz_rexecv
    char cwd[VXD_MAX_CWD + 1];
    std::int32_t argc;
    char **argv;  // argc texts; a decode allocates argc + 1 entries, null-terminated
    vxdRlimit64 rlimits[VXD_NLIMITS];
};
// Port, task ID, mask, the reserved word, options, working directory,
// arguments, then the limit count (12) and 12 limits, each an element of four
// words (rlimitEncode64_).  A decode takes a larger limit count as 12 and
// leaves limits it does not receive unlimited.
bool_t xdr_vxdTaskReq(XDR *xdrs, vxdTaskReq *req, ZQVHeader *hdr);

// Sets the 12 limits of a task request to unlimited; 0, or -1 with qwzerrno 63.
int vxdAllUnlimited(vxdTaskReq *req);

// ---- Requests 4 and 14: the remote environment ----

struct vxdEnv {
    std::int32_t count;
    char **env;  // "name=value" texts; a decode allocates count + 1 entries, null-terminated
};
// The count, then each entry.  On encode an entry beginning "DISPLAY=" is
// sent as fixDisplayEnv rewrites it.
bool_t xdr_vxdEnv(XDR *xdrs, vxdEnv *env, ZQVHeader *hdr);

// ---- Requests 5 and 15: terminal settings ----

// Sizes of the local terminal-mode record and of its tables.
constexpr int VXD_TERM_NCC = 20;          // local control-character positions
constexpr int VXD_TERM_PORTABLE_CC = 18;  // control characters on the wire
constexpr int VXD_TERM_IFLAG_BITS = 13;
constexpr int VXD_TERM_CFLAG_BITS = 30;
constexpr int VXD_TERM_OFLAG_BITS = 12;
constexpr int VXD_TERM_LFLAG_BITS = 10;

struct vxdTermModes {
    std::uint32_t iflag;
    std::uint32_t cflag;
    std::uint32_t oflag;
    std::uint32_t lflag;
    std::int32_t background;  // 1 when the process is in a background process group
    unsigned char cc[VXD_TERM_NCC];
};

struct vxdTermReq {
    vxdTermModes modes;
    std::uint16_t rows;
    std::uint16_t cols;
    std::uint16_t xpixel;
    std::uint16_t ypixel;
};
// Encode: the four 16-bit values only (the mode part is not sent).  Decode:
// the mode part (xdr_vxdTermModes), then the four values.
bool_t xdr_vxdTermReq(XDR *xdrs, vxdTermReq *req, ZQVHeader *hdr);

// Decode: four mode words and a fifth word, then 18 control characters.
// Each portable bit of a mode word sets the local flag at the same index of
// that word's table; the characters go to their local positions and the
// other positions get 255.  Encode writes nothing and succeeds.
bool_t xdr_vxdTermModes(XDR *xdrs, vxdTermModes *modes, ZQVHeader *hdr);

// Decodes one word and sets in *local, for each of its n lowest bits, the
// local flag at that index of table.
bool_t vxdPortableBits(XDR *xdrs, std::uint32_t *local, const std::uint32_t *table, int n);

// ---- Request 6: signal ----

constexpr int VXD_ID_TASK = 1;      // the id is a remote task ID of this client
constexpr int VXD_ID_VERBATIM = 2;  // the id is passed as the caller gives it

struct vxdSigReq {
    std::int32_t id;
    std::int32_t idKind;  // VXD_ID_TASK or VXD_ID_VERBATIM
    std::int32_t sig;     // portable signal number
};
bool_t xdr_vxdSigReq(XDR *xdrs, vxdSigReq *req, ZQVHeader *hdr);

// ---- Request 8: working directory ----

constexpr int VXD_MAX_DIR = 256;

struct vxdDir {
    char *dir;  // at most 256 bytes
};
bool_t xdr_vxdDir(XDR *xdrs, vxdDir *req, ZQVHeader *hdr);

// ---- Request 9 and its reply ----

struct vxdIntPair {
    std::int32_t first;   // task ID
    std::int32_t second;  // value
};
bool_t xdr_vxdIntPair(XDR *xdrs, vxdIntPair *pair, ZQVHeader *hdr);

// ---- Request 10: resource usage ----

struct vxdUsageReq {
    std::int32_t id;
    std::int32_t idKind;  // VXD_ID_TASK or VXD_ID_VERBATIM
    std::int32_t options;
};
bool_t xdr_vxdUsageReq(XDR *xdrs, vxdUsageReq *req, ZQVHeader *hdr);

// The usage reply body: xdr_jRusage2, then, when the header's version is 34
// or more, the key/value extension through the registered routine (without
// one the extension is not read).
bool_t xdr_vxdUsageReply(XDR *xdrs, jRusage *usage, ZQVHeader *hdr);

// The key/value extension of a job usage record lives in the batch library,
// which registers its routine here when it starts.  Returns the previous one.
using vxdUsageKVPFunc = bool_t (*)(XDR *xdrs, jRusage *usage, ZQVHeader *hdr);
vxdUsageKVPFunc setVxdUsageKVPHook_(vxdUsageKVPFunc func);

// ---- Request 106 ----

// One length-prefixed string.
bool_t xdr_vxdString(XDR *xdrs, char **text, ZQVHeader *hdr);

// ---- Other records ----

struct vxdTriple {
    std::int32_t v[3];
};
struct vxdTripleList {
    std::int32_t count;
    vxdTriple *list;
};
bool_t xdr_vxdTripleList(XDR *xdrs, vxdTripleList *tl, ZQVHeader *hdr);

constexpr int VXD_NAMED_NAME_MAX = 64;
constexpr int VXD_NAMED_TEXT_MAX = 512;

struct vxdNamedIdLists {
    char *name;  // at most 64 bytes
    std::int32_t value;
    char *text;  // at most 512 bytes
    std::int32_t count;
    std::int32_t *first;   // count entries
    std::int32_t *second;  // count entries
    time_t time;
    std::int32_t tail[3];
};
// Name, value, text, count, then count pairs of one-int elements (first[i],
// second[i]), the time and three ints.
bool_t xdr_vxdNamedIdLists(XDR *xdrs, vxdNamedIdLists *rec, ZQVHeader *hdr);
// 1640 plus 12 per list entry.
int xdrsize_vxdNamedIdLists(const vxdNamedIdLists *rec);

struct vxdUsageEnt {
    std::int32_t id;
    std::int32_t kind;
    jRusage usage;
};
struct vxdUsageList {
    std::int32_t count;
    vxdUsageEnt *list;
};
// The count, then each entry: two ints and an element holding xdr_jRusage2
// and, from header version 34, the key/value extension.
bool_t xdr_vxdUsageList(XDR *xdrs, vxdUsageList *ul, ZQVHeader *hdr);

struct vxdPair {
    std::int32_t v[2];
};
struct vxdPairList {
    std::int32_t count;
    vxdPair *list;
};
bool_t xdr_vxdPairList(XDR *xdrs, vxdPairList *pl, ZQVHeader *hdr);
// 4 plus 12 per entry.
int xdrsize_vxdPairList(const vxdPairList *pl);

struct vxdTimedRec {
    std::int32_t v[6];
    time_t time;
    char *text1;
    char *text2;
};
// v[0], v[3], v[2], v[4], v[5], v[0] again, v[1]; the time; the two texts.
bool_t xdr_vxdTimedRec(XDR *xdrs, vxdTimedRec *rec, ZQVHeader *hdr);

struct vxdFamilyRec {
    std::int32_t v[3];
};
// v[0]; from header version 5 v[1] and v[2] (an older peer's decode sets
// them to -1).
bool_t xdr_vxdFamilyRec(XDR *xdrs, vxdFamilyRec *rec, ZQVHeader *hdr);

struct vxdKeyVal {
    char *key;
    char *value;
};
struct vxdKeyValRec {
    std::int32_t v[3];
    std::int32_t count;
    vxdKeyVal *pairs;
};
struct vxdKeyValList {
    std::int32_t count;
    vxdKeyVal *pairs;
};
// Two strings; free releases both.
bool_t xdr_vxdKeyVal(XDR *xdrs, vxdKeyVal *kv, ZQVHeader *hdr);
// Three ints, the count, then each pair as an element.
bool_t xdr_vxdKeyValRec(XDR *xdrs, vxdKeyValRec *rec, ZQVHeader *hdr);
// The count, then each pair as an element.
bool_t xdr_vxdKeyValList(XDR *xdrs, vxdKeyValList *list, ZQVHeader *hdr);
// A pair: 8 plus each text's length plus 1 rounded down to a multiple of 4
// (8 for an absent text).
int xdrsize_vxdKeyVal(const vxdKeyVal *kv);
// 16 / 4, plus 4 and the pair's size per pair.
int xdrsize_vxdKeyValRec(const vxdKeyValRec *rec);
int xdrsize_vxdKeyValList(const vxdKeyValList *list);

struct vxdRusageRec {
    std::int32_t kind;
    std::int32_t value;  // kind 1 only
    nt::rusage ru;       // kind 1 only
};
// The kind; for kind 1 the value and an element holding the 19-value usage
// record, converted from and to the platform's record.
bool_t xdr_vxdRusageRec(XDR *xdrs, vxdRusageRec *rec, ZQVHeader *hdr);

// Moves the stream to offset bytes after the message header.
bool_t xdrSkipHeader(XDR *xdrs, int offset);
