// Network requirement of a job: "type=sn_all:protocol=mpi,abc(2):mode=US:
// usage=dedicated:instance=2" parsed into a record and written back, and the
// per-host network allocations copied and freed.
#pragma once

#include <cstddef>

// Option bits of networkReq.
constexpr int NET_OPT_SN_ALL = 0x1;   // clear: sn_single
constexpr int NET_OPT_MODE_US = 0x2;  // clear: IP
constexpr int NET_OPT_SHARED = 0x4;   // clear: dedicated
constexpr int NET_OPT_NO_TYPE = 0x8;  // IP mode without a type

// Size of networkReqToStr's static text.
constexpr int NETWORK_REQ_STR_LEN = 512;

struct networkReq {
    int options;
    int instance;       // -1: the job has no network requirement
    int protocolCount;  // total protocol instances
    char *protocols;    // normalised protocol list, owned
};

struct networkAlloc {
    char *name;  // owned
    int num;
};

// Parses the text into the record (any protocols it held are not freed).
// 0, or a batch error number (not stored in zjqerrno): 35 null argument,
// 55 no memory, 584-593 or 613 a bad item.  On failure the record keeps the
// items before the bad one, with its protocol list freed.
int parseNetworkReq(const char *text, networkReq *req);
// Parses a protocol list "mpi,abc(2)" into a new normalised text (caller
// frees) and the total count.  0, or 35, 55, 586, 591, 613.
int parseNetworkProtocols(const char *text, char **list, int *count);
// The record as text in a static buffer overwritten by the next call; ""
// for null or instance -1.
const char *networkReqToStr(const networkReq *req);
// The same text in the caller's buffer of size bytes (cut to fit), which it
// returns; safe on any thread.
char *networkReqFormat(const networkReq *req, char *text, std::size_t size);
// Frees the protocol list.
void freeNetworkReq(networkReq *req);
// Copies every field and duplicates the list (null becomes "").  0, or -1
// for a null argument or no memory.
int copyNetworkReq(networkReq *target, const networkReq *source);
// A new array of copies (caller frees with freeNetworkAlloc); null for a
// count below 1, a null array, or no memory.
networkAlloc *copyNetworkAlloc(int count, const networkAlloc *elements);
// Frees every name and the array.
void freeNetworkAlloc(int count, networkAlloc *elements);
// Frees every name and leaves the array; returns the count.
int freeNetworkAllocNames(int count, networkAlloc *elements);
