// Host information from the load-information daemon (request 6): the host
// records of a resource requirement or of a host list, the per-host type,
// model and CPU-factor look-ups, the CPU factor of a model (request 7), and
// the release of the cached host data.
//
// State is process-wide and single-threaded.  The hostInfo array is
// library-owned until the next successful call; its type, model and resource
// names point into the shared name storage (valid until the next reply to
// request 6, 9 or 24), its run-window texts and thresholds into the decoded
// reply (valid until the next request-6 reply).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "baselib/cluster/xtree_xdr.h"

// Option bits that qwz_gethostinfo acts on itself.
constexpr int HOSTINFO_OPT_LOCAL = 0x40000;         // ask the local host's daemon
constexpr int HOSTINFO_OPT_SKIP_UNKNOWN = 0x80000;  // leave out unknown names

// One host as qwz_gethostinfo returns it.
struct hostInfo {
    char hostName[64];
    char *hostType;   // "unknown" when the table does not hold the index
    char *hostModel;  // same
    float cpuFactor;  // 1.0 for an unknown model
    int limit1;
    int limit2;
    int limit3;
    int limit4;
    int limit5;
    int resCount;
    char **resList;  // owned array of borrowed names
    int resCount2;
    char **resList2;   // same, from the second bit array
    char *windowText;  // borrowed, "-" when none
    int loadIndexCount;
    float *loadThresholds;  // borrowed, loadIndexCount values
    std::uint8_t serverFlag;
    std::uint8_t flagBit1Clear;
    int hostInt1;
    int hostInt2;
    int hostInt3;
    int hostInt4;
    char addrText[65];
    int hostInt5;
    int hostInt6;
    int hostInt7;
    xtree_t *topology;  // owned copy, or null
    std::int64_t timeValue;
    int flagBit4;
};

// The hosts that satisfy resReq (null: none) among the listed names (listSize
// 0: every host), which may be condensed expressions, cluster names or
// host@cluster names.  Library-owned array; *count (when given) receives the
// number of records.  Null with qwzerrno set.
hostInfo *qwz_gethostinfo(const char *resReq, int *count, char **hostList, int listSize,
                          int options);

// The type or model name of a host (null: the local host) in a static
// 40-byte buffer that the next call of the same function overwrites, or null.
const char *qwz_gethosttype(const char *host);
const char *qwz_gethostmodel(const char *host);

// The CPU factor of a host (null: the local host) in a static float, or null.
float *qwz_gethostcpufactor(const char *host);

// Sets *factor to 0, then stores the host's CPU factor: 0, -1 when the local
// host name or the host information cannot be had, -2 when the name yields
// several hosts (*factor stays 0).
int getHostCpuFactor_(const char *host, float *factor);

// The CPU factor of a host model (request 7), or with null the local host's,
// in a static float; null on failure.
float *qwz_getmodelcpufactor(const char *model);

// Releases the current hostInfo array and the known-cluster list.  Returns 0.
int freeHostInfoCache_();

// The preferred hosts of a host query: the local host's name first, then
// each listed name expanded and resolved to its official name (host@cluster
// kept when the cluster is known, cluster names as they are).  With
// HOSTINFO_OPT_SKIP_UNKNOWN an unknown name is reported on standard error
// and left out.  0, or -1 with qwzerrno set.
int hostQueryNames_(char **hostList, int listSize, int options, std::vector<std::string> *names);

// 1 when exactly one of the master host and the local host is of the NT
// family; cached once known, 0 on failure.
int isMasterCrossPlatform();
