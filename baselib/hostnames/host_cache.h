// The process-wide host-name layer (the ns_ calls): settings, the name and
// address caches, name unification and comparison, lookups by name and by
// address, and the local host's own name.
//
// Lookups answer from the registered-hosts file (floating hosts), the
// in-memory caches, the cluster's hosts file and the system resolver, in that
// order.  Every address list handed to a caller is the caller's own copy,
// freed with ns_freeAddrinfo_.  A failed lookup leaves its reason in the
// calling thread's last lookup error (ns_getLastError_), never in qwzerrno.
// All state is guarded by one process-wide recursive lock (ns_lock_).
#pragma once

#include <netdb.h>
#include <sys/socket.h>

#include <cstdint>
#include <ctime>

#include "baselib/runtime/hash_table.h"

// Log callback of the layer: a level and a finished text.
using nsLogCallback = void (*)(int level, const char *text);
// Host status callback: a host name (null: a probe) and the positive
// lifetime; a status word, or -1 for none.
using nsStatusCallback = int (*)(const char *host, int positiveTtl);

// The configuration record of ns_configure_; texts are copied.
struct hostCacheSettings {
    const char *hostsDir;             // directory of the hosts file (and DNS cache file)
    const char *positiveTtl;          // seconds, decimal
    const char *negativeTtl;          // seconds, decimal
    const char *cacheDisable;         // y...: the hosts file is read at each lookup
    const char *dhcpEnv;              // y...: DHCP environment
    const char *stripDomain;          // colon-separated suffixes
    const char *dualStackPreferIpv6;  // y...: IPv6 first
    const char *hostNetFilter;        // preferred-address patterns
    nsLogCallback logCallback;        // receives every message; null: nothing is logged
    int logClassMask;                 // LC_ bits
    const char *shareDir;             // ZJQ_SHAREDIR
    const char *regHostCache;         // y...: registered-hosts file used
    const char *floatHosts;           // y...: floating hosts (registered file first)
    int confFromHxd;                  // configuration came from the load daemon
    const char *tempDir;              // DNS cache file directory when confFromHxd
    int dnsCache;                     // non-zero: the DNS cache is on
};

// Sources of an answer.
constexpr int NS_SRC_RESOLVER = 0;
constexpr int NS_SRC_HOSTS_FILE = 1;
constexpr int NS_SRC_REG_HOSTS = 2;

// Lookup option: ask the resolver again even for a young resolver entry.
constexpr int NS_OPT_REFRESH = 1;

// Longest name the caches keep.
constexpr int NS_MAX_NAME = 1024;

// One cached answer for one full name.  An empty list is a negative entry.
struct nameEnt {
    char *name;              // at most NS_MAX_NAME characters
    std::time_t storedTime;  // seconds since the epoch
    std::time_t statusTime;
    addrinfo *ai;  // the layer's own list (ns_freeAddrinfo_)
    int status;
    int errorCode;
    int source;
};

// All full names that share one short name.
struct cacheEnt {
    int count;
    nameEnt **array;
};

// The host name of one address; an empty name is a negative entry.
struct addrEnt {
    std::time_t storedTime;
    std::time_t statusTime;
    char *name;
    int status;
    int errorCode;
    int source;
};

// ---- Configuration ----

// Starts the socket layer and applies the settings (null: only the start);
// loads the hosts file and the DNS cache file when their conditions hold.
void ns_configure_(const hostCacheSettings *settings);
// Allocates the thread-local error slot once.
void ns_initTls_();
void ns_setDebugFlags_(int mask);
// The mask last given to ns_setDebugFlags_ (or the settings).
int ns_getDebugFlags_();
void ns_setLogCallback_(nsLogCallback callback);
void ns_setStatusCallback_(nsStatusCallback callback);
// Replaces the packed strip-domain list; 1, or 0 when memory runs out.
// Entries longer than 127 characters are left out (and logged).
int ns_setStripDomainList_(const char *list);
int ns_setStripDomain_(const char *list);
// A malloc'd copy of the packed list (length byte, characters, ..., 0), or
// null when none is set.  The caller frees it.
unsigned char *ns_getStripDomain_();
// Local host name override: with the switch on and a name set, it is the
// local name.
void ns_setMyHostName_(int on, const char *name);
void ns_setNoLookup_();
int ns_isNoLookup_();
int ns_isDhcpEnv_();
// The configuration error text (static), or null.
const char *ns_getConfigError_();
// The calling thread's last lookup error (0 when none).
int ns_getLastError_();
// Sets the calling thread's last lookup error (and the process-wide copy).
void ns_setLastError_(int code);

// ---- Lookups ----

// The host's address list (a copy the caller frees with ns_freeAddrinfo_),
// or null.  Options: NS_OPT_REFRESH.
addrinfo *ns_getAddrinfoByNameEx_(const char *name, int options);
addrinfo *ns_getAddrinfoByName_(const char *name);
// The official name in buf (cut to size-1), or null.
char *ns_getHostNameByName_(const char *name, char *buf, int size);
// The official name from the hosts file or the resolver, bypassing the
// caches and the registered-hosts file; buf or null.
char *ns_getHostNameByNameNoCache_(const char *name, char *buf, int size);
// 1 when the host is found, else 0.
int ns_isKnownHost_(const char *name);
// The official name of the address's host in buf, or null.
char *ns_getHostNameBySockaddrEx_(const sockaddr *addr, char *buf, int size, int options);
char *ns_getHostNameBySockaddr_(const sockaddr *addr, char *buf, int size);
// The address list of the address's host (caller frees), or null.
addrinfo *ns_getAddrinfoBySockaddrEx_(const sockaddr *addr, int options);
addrinfo *ns_getAddrinfoBySockaddr_(const sockaddr *addr);
// Frees a list of this layer: each element's address, name and the element.
void ns_freeAddrinfo_(addrinfo *list);
// The local host's official name (static text, or VIRTUAL_HOSTNAME), or null.
const char *qwz_getmyhostname2();

// ---- Names ----

// 1 when the names denote the same host by text, else 0 (0 for null).
int equalHostName_(const char *a, const char *b);
// 1 when equal, or when their official names are equal; else 0.
int isSameHost_(const char *a, const char *b);
// A malloc'd copy with the strip-domain suffix removed, lower-cased; null
// when memory runs out.  The caller frees it.
char *unifyOfficialName(const char *name);

// ---- Lock, DNS cache file use, addresses ----

void ns_lock_();
void ns_unlock_();
void ns_setDnsCacheFileUse_(int on);
int ns_getDnsCacheFileUse_();
// True when the 16 address bytes are an IPv4-mapped IPv6 address.
bool isV4MappedAddr_(const unsigned char *addr);
// The address key text of an address (static; empty for another family).
const char *addrCacheKey_(const sockaddr *addr);

// ---- Layer state shared with the cache files and the reports ----

struct hostLayerState {
    char *hostsDir = nullptr;
    int positiveTtl = 86400;
    int negativeTtl = 60;
    int cacheDisable = 0;
    int dhcpEnv = 0;
    unsigned char *stripList = nullptr;  // packed
    char *stripText = nullptr;           // as configured
    int preferIPv6 = 0;
    char *hostNetFilter = nullptr;
    const char *configError = nullptr;
    nsLogCallback logCallback = nullptr;
    int logClassMask = 0;
    char *shareDir = nullptr;
    int regHostCache = 0;
    int floatHosts = 0;
    int confFromHxd = 0;
    char *tempDir = nullptr;
    int dnsCacheOff = 1;
    int dnsCacheFileUse = 0;
    int dnsCacheLoaded = 0;
    std::time_t lastFlush = 0;
    int hostsFileLoaded = 0;
    nsStatusCallback hostStatusCallback = nullptr;
    int noLookup = 0;
    int cacheInit = 0;
    char myHostName[1025] = "";
    int myHostNameOverride = 0;
    char *myHostNameOverrideName = nullptr;
    hTab nameCache{};
    hTab addrCache{};
    hTab oldNameCache{};
};

hostLayerState &hostLayer_();
// Turns the three caches on when not done yet; always succeeds.  Each cache
// gets its buckets at its first entry (hostCacheAddEnt_), so a command that
// looks up a name or two does not clear arrays of them at start.
void initializeHostCache();
// The name cache's buckets: its walks (the reports, the DNS cache file) give
// the order of these.  The address caches are only looked up, never walked:
// they start small and grow with their entries.
constexpr int HOST_CACHE_BUCKETS = 5120;
constexpr int HOST_ADDR_CACHE_BUCKETS = 0;
// h_addEnt_ on one of the caches, making its buckets (at least the given
// number) first when it has none.
hEnt *hostCacheAddEnt_(hTab *tab, const char *key, int *isNew, int buckets = HOST_CACHE_BUCKETS);
// Now, by the layer's clock.
std::time_t ns_now_();
// printf-like message to the log callback (nothing without one).
void ns_logf_(int level, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
// 1 when any of the LC_ bits is on in the layer's mask.
int ns_logOn_(std::uint32_t bits);
// The short name: up to the first dot, at most NS_MAX_NAME characters.
void ns_shortName_(const char *name, char *out, int size);
// Stores a name answer (list or null) with its source; ent is the table
// entry of the short name when known (isNew says whether it was just added).
void putAiInNameCache(const char *name, const addrinfo *ai, hEnt *ent, int isNew, int source);
// Records the address's host name (null: negative) with its source.
void putNameInAddrCache(const sockaddr *addr, const char *name, int source);
// The preferred-address filter and the dual-stack ordering of a list.
void ns_orderAddrinfo_(addrinfo **list);
// 1 when the host network filter text is a valid pattern list, else 0.
int ns_checkAddrPatterns_(const char *text);
// Preferred-address filter (patterns text or null) and family ordering.
void ns_preferAddrinfo_(addrinfo **list, const char *patterns, int preferIPv6);
// The layer's resolver lookup of a name (null on failure, with the thread's
// last lookup error set).
addrinfo *ns_resolveName_(const char *name);
// The system's reverse lookup: 0, or the resolver's error code.
int nb_getnameinfo(const sockaddr *addr, socklen_t len, char *host, int hostLen, int flags);
