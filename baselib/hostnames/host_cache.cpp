// The process-wide host-name layer: settings, caches, unification and the
// lookups by name and by address.
#include "baselib/hostnames/host_cache.h"

#include <arpa/inet.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "baselib/hostnames/addr_pattern.h"
#include "baselib/hostnames/host_cache_files.h"
#include "baselib/hostnames/host_cache_report.h"
#include "baselib/hostnames/resolver.h"
#include "baselib/hostnames/sock_addr.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/log_files.h"
#include "winlib/nt_log.h"
#include "winlib/win_error.h"

namespace {

// Answers host-name and address lookups from caches, host files and the system resolver. A lookup
// by name unifies the name, then getAi tries the registry hosts cache file (with floating hosts),
// the name cache, the hosts file and the resolver, and stores what the resolver or registry file
// gave. A lookup by address gets a name from getNi and then runs the lookup by name to reach the
// canonical one. Settings, tables and name overrides share this object; the lookups hold the
// recursive lock while they use it. Lists handed out are copies, which the caller releases with
// ns_freeAddrinfo_.
hostLayerState layer;
// The layer's one lock; public calls nest, so it is recursive.
std::recursive_mutex layerLock;

// Key of the per-thread last error. It may be used only while errorSlotReady is 1; otherwise
// processLastError takes its place.
pthread_key_t errorSlot;
std::once_flag errorSlotOnce;
int errorSlotReady = 0;
std::atomic<int> processLastError{0};

// Result buffer of addrCacheKey_, overwritten by its next call. getNi and putNameInAddrCache
// therefore copy the key into a string before they go on.
char addrKeyBuf[128];

// A literal, so the pointer that ns_configure_ puts in configError stays valid without anyone
// owning it.
constexpr const char *FILTER_ERROR = "ZAN_PREFERRED_IP_MASK is malformed/not valid";

// Holds the layer's lock for a scope.
struct LayerGuard {
    LayerGuard() { ns_lock_(); }
    ~LayerGuard() { ns_unlock_(); }
    // A copied guard would unlock twice for one lock.
    LayerGuard(const LayerGuard &) = delete;
    LayerGuard &operator=(const LayerGuard &) = delete;
};

// Frees the old string before it duplicates the new one, so text must not point into the string
// the slot holds. A null text, or a failed copy, leaves the slot null.
void replaceText(char **slot, const char *text) {
    std::free(*slot);
    *slot = text != nullptr ? strdup(text) : nullptr;
}

// Looks at the first letter alone: "yes", "Y" and "yellow" give 1, while null, "", "1" and "true"
// give 0.
int yesSetting(const char *text) {
    return text != nullptr && (text[0] == 'y' || text[0] == 'Y') ? 1 : 0;
}

// A decimal, non-negative lifetime with at least one digit; else the old one.
int readLifetime(const char *text, int def, int old) {
    // An unset value takes the default, but an unusable one keeps the lifetime already in force:
    // with an old value of 300, null gives def, while "abc", "" and "-5" give 300.
    if (text == nullptr)
        return def;
    char *end = nullptr;
    // strtol reports overflow through errno and leaves errno alone on success, so an older ERANGE
    // has to be cleared first.
    errno = 0;
    long v = std::strtol(text, &end, 10);
    // The upper bound keeps the cast to int exact where long is wider. Text after the digits is
    // accepted: "3600s" gives 3600.
    if (end == text || v < 0 || errno == ERANGE || v > 2147483647L)
        return old;
    return static_cast<int>(v);
}

// Truncates to size - 1 characters and terminates the result: "host1" into 4 bytes becomes "hos".
// With a size of 0 or less the buffer stays untouched.
void copyBounded(char *buf, int size, const char *text) {
    if (size <= 0)
        return;
    std::snprintf(buf, static_cast<std::size_t>(size), "%s", text);
}

// Passing null for a %s argument is undefined, so log calls route names that may be null through
// here.
const char *strNull(const char *s) {
    return s != nullptr ? s : "NULL";
}

// Both the getter and the setter of the last error call this, so the slot works even before
// ns_initTls_ has run. If the key can't be allocated, errorSlotReady stays 0 for good, as
// call_once doesn't run the step again.
void initErrorSlot() {
    std::call_once(errorSlotOnce, [] { errorSlotReady = tlsAlloc_(&errorSlot) == 0; });
}

// The system resolver path: lookup, copy, preference and unification.
addrinfo *_getAddrinfoByName_(const char *name) {
    if (ns_logOn_(LC_TRACE))
        ns_logf_(LOG_DEBUG, "%s: entering...for %s", "_getAddrinfoByName_", strNull(name));
    ns_setLastError_(0);
    if (name == nullptr || *name == '\0')
        return nullptr;
    addrinfo *sys = nullptr;
    // AI_CANONNAME asks for the canonical name, which is the host name that most callers want.
    // SOCK_STREAM keeps the resolver from listing an address once per socket type.
    int rc = getAddrinfo_(name, -1, AI_CANONNAME, getDualStack_() ? AF_UNSPEC : AF_INET,
                          SOCK_STREAM, &sys);
    if (rc != 0 || sys == nullptr) {
        // A return code of 0 with no list is recorded as EAI_NONAME; otherwise the caller would
        // see null together with last error 0.
        ns_setLastError_(rc != 0 ? rc : EAI_NONAME);
        if (sys != nullptr)
            resolverOps().freeaddrinfo(sys);
        return nullptr;
    }
    int failed = 0;
    // The system's list must go back to the resolver's own freeaddrinfo, while ns_freeAddrinfo_
    // releases elements, addresses and names one by one with free. The copy gives callers a list
    // of the second kind.
    addrinfo *copy = dupAddrinfo(sys, &failed);
    resolverOps().freeaddrinfo(sys);
    if (copy == nullptr)
        return nullptr;
    // Ordering can change the head of the list, so the canonical name is examined afterwards, on
    // the element that callers will see first.
    ns_orderAddrinfo_(&copy);
    if (copy->ai_canonname != nullptr) {
        // If unifying fails for lack of memory, the resolver's spelling stays in place.
        char *u = unifyOfficialName(copy->ai_canonname);
        if (u != nullptr) {
            std::free(copy->ai_canonname);
            copy->ai_canonname = u;
        }
    } else {
        // A head without a canonical name gets the unified form of the name asked for, because
        // callers such as ns_getHostNameByName_ treat a missing canonical name as a failed lookup.
        copy->ai_canonname = unifyOfficialName(name);
    }
    return copy;
}

std::string addrText(const sockaddr *addr, bool withPort) {
    char buf[128];
    if (sockaddr_ntop(addr, buf, sizeof buf, withPort ? 1 : 0) == nullptr)
        return "<unknown>";
    return buf;
}

// Unified host name from the caches or the files for an address; 0 or -1.
int getNi(const sockaddr *addr, char *buf, int size, int options);

// The name lookup behind the caches, for a unified name.
addrinfo *getAi(const char *uname, int options) {
    loadZQVDnsCacheFile();
    char shortName[NS_MAX_NAME + 1];
    // The name table is keyed by the part before the first dot, so "web.a.com" and "web.b.com"
    // share one entry. The entry's array tells them apart by equalHostName_.
    ns_shortName_(uname, shortName, sizeof shortName);
    const bool refresh = (options & NS_OPT_REFRESH) != 0;
    const std::time_t now = ns_now_();

    // Tries the short name first and the full one second. The comparison avoids asking twice when
    // the name has no domain part.
    auto fromRegFile = [&]() -> addrinfo * {
        if (ns_logOn_(LC_EXEC | LC_TRACE))
            ns_logf_(LOG_DEBUG2, "%s: Checking hostcache FILE for addr of: key=%s, hname=%s",
                     "getAi", shortName, uname);
        setLastModifiedTime4RegHostsCache(getRegHostsCacheFilePath());
        addrinfo *r = getAddrFromRegHostsCacheFilebyName(shortName);
        if (r == nullptr && std::strcmp(shortName, uname) != 0)
            r = getAddrFromRegHostsCacheFilebyName(uname);
        return r;
    };

    // With floating hosts the file is asked before the cache, and an answer from it returns at
    // once without being stored.
    if (layer.floatHosts) {
        if (addrinfo *r = fromRegFile())
            return r;
    }

    hEnt *ent = nullptr;
    int isNew = 0;
    bool toRegFile = false;
    if (layer.cacheInit) {
        // Adds the entry before it is known whether there will be an answer. From here on, a path
        // that stores nothing must remove the entry again if this call created it.
        ent = hostCacheAddEnt_(&layer.nameCache, shortName, &isNew);
        if (ent == nullptr)
            ns_logf_(LOG_ERR, "%s: h_addEnt_() failed", "getAi");
    }
    if (ent != nullptr && !isNew && ent->data != nullptr) {
        auto *ce = static_cast<cacheEnt *>(ent->data);
        addrinfo *answer = nullptr;
        bool answered = false;
        // Entries to drop are only marked during the scan and removed after it, so indexes stay
        // stable while the loop runs.
        std::vector<bool> discard(static_cast<std::size_t>(ce->count), false);
        for (int i = 0; i < ce->count && !answered && !toRegFile; i++) {
            nameEnt *ne = ce->array[i];
            if (ne == nullptr || !equalHostName_(ne->name, uname))
                continue;
            // A changed registry hosts cache file makes an answer taken from it stale. toRegFile
            // ends the scan and also bypasses the hosts file below.
            if (layer.floatHosts && ne->source == NS_SRC_REG_HOSTS &&
                setLastModifiedTime4RegHostsCache(getRegHostsCacheFilePath())) {
                toRegFile = true;
                break;
            }
            int ptl = layer.positiveTtl, ntl = layer.negativeTtl;
            // Zero lifetimes make the age tests below fail, since an age of 0 or more is not less
            // than 0. In a DHCP environment this forces a new lookup for failures and registry
            // answers with this status.
            if (layer.dhcpEnv && (ne->status & 2) && !(ne->status & 8))
                ptl = ntl = 0;
            // Hosts-file answers hold even when a refresh is asked for. Resolver answers are held
            // back by a refresh, and registry answers by a refresh or by age: with a lifetime of
            // 86400, one stored 86399 seconds ago still counts and one stored 86400 seconds ago
            // does not.
            if (ne->ai != nullptr &&
                (ne->source == NS_SRC_HOSTS_FILE || (ne->source == NS_SRC_RESOLVER && !refresh) ||
                 (ne->source == NS_SRC_REG_HOSTS && !refresh && now - ne->storedTime < ptl))) {
                // Restores the error recorded with the entry, so ns_getLastError_ reports the same
                // for a cached answer as for the lookup that filled it.
                ns_setLastError_(ne->errorCode);
                int failed = 0;
                answer = dupAddrinfo(ne->ai, &failed);
                if (answer != nullptr) {
                    answered = true;
                    break;
                }
                ns_logf_(LOG_ERR, "%s: dupAddrinfo() failed", "getAi");
                // Without memory for the copy this entry can't answer; the scan goes on and may
                // end in a new lookup.
                continue;
            }
            // A remembered failure: answered is set while answer stays null, so the caller gets
            // null without another lookup. With a lifetime of 60, a failure stored at second 100
            // answers up to second 159.
            if (ne->ai == nullptr && !refresh && now - ne->storedTime < ntl) {
                ns_setLastError_(ne->errorCode);
                answered = true;
                break;
            }
            // Dropping the old resolver answer matters for a refresh: putAiInNameCache would
            // otherwise find it and carry its canonical names over into the new list.
            if (refresh && ne->source == NS_SRC_RESOLVER && ne->ai != nullptr)
                discard[static_cast<std::size_t>(i)] = true;
        }
        // Drop discarded entries, moving the last pointer into each hole.
        for (int i = ce->count - 1; i >= 0; i--) {
            if (!discard[static_cast<std::size_t>(i)])
                continue;
            freeNameEnt_(ce->array[i]);
            // The walk goes downwards, so the pointer moved into the hole has already been
            // checked. With three entries and 0 and 2 marked, i = 2 shrinks the count to 2, then i
            // = 0 receives entry 1 and the count becomes 1.
            ce->array[i] = ce->array[ce->count - 1];
            ce->count--;
        }
        // An entry without names loses its record altogether, so the code below and later calls
        // see it as empty through its null data.
        if (ce->count == 0) {
            freeCacheEnt_(ce);
            ent->data = nullptr;
        }
        if (answered)
            return answer;
    }

    addrinfo *result = nullptr;
    int source = NS_SRC_RESOLVER;
    bool done = false;
    // With cacheDisable on, the hosts file is read directly for this call and its answer is
    // returned without being cached.
    if (!toRegFile && layer.cacheDisable) {
        result = getAiFromZQVHostFileByName(uname);
        if (result != nullptr) {
            ns_orderAddrinfo_(&result);
            if (result->ai_canonname != nullptr) {
                char *u = unifyOfficialName(result->ai_canonname);
                if (u != nullptr) {
                    std::free(result->ai_canonname);
                    result->ai_canonname = u;
                }
            }
            // Returned uncached: forget a table entry made only for it.
            if (ent != nullptr && isNew && ent->data == nullptr)
                h_removeEnt_(&layer.nameCache, ent);
            return result;
        }
    }
    if (layer.floatHosts) {
        result = fromRegFile();
        if (result != nullptr) {
            source = NS_SRC_REG_HOSTS;
            done = true;
        }
    }
    if (!done) {
        result = _getAddrinfoByName_(uname);
        source = NS_SRC_RESOLVER;
        if (result == nullptr && ns_logOn_(LC_COMM))
            ns_logf_(LOG_DEBUG, "%s: failed to get address for host %s, %s", "getAi", uname,
                     gai_strerror(ns_getLastError_()));
    }

    // Nothing is stored when there is no entry, no positive lifetime, or a failure without a
    // negative lifetime. With lifetimes 0 and 60 even failures stay uncached, because the first
    // test covers both cases.
    if (layer.positiveTtl <= 0 || (result == nullptr && layer.negativeTtl <= 0) || ent == nullptr) {
        if (ent != nullptr && isNew && ent->data == nullptr)
            h_removeEnt_(&layer.nameCache, ent);
        return result;
    }
    // The cache takes its own copy, so result still belongs to the caller afterwards.
    putAiInNameCache(uname, result, ent, isNew, source);
    // Feeds the reverse direction too: the first address of the list is remembered with the
    // canonical name. Further addresses in the list are not entered.
    if (result != nullptr && result->ai_addr != nullptr)
        putNameInAddrCache(result->ai_addr, result->ai_canonname, source);
    return result;
}

// With floating hosts, the registry hosts cache file answers first.
bool getNiFromFloatHosts(const sockaddr *addr, char *buf, int size) {
    setLastModifiedTime4RegHostsCache(getRegHostsCacheFilePath());
    char name[NS_MAX_NAME + 1];
    if (getNiFromRegHostsCacheFileBySockaddr(addr, name, sizeof name) != 0)
        return false;
    // Without memory for the unified form, the name is returned as the file spells it. Freeing a
    // null u is harmless.
    char *u = unifyOfficialName(name);
    copyBounded(buf, size, u != nullptr ? u : name);
    std::free(u);
    return true;
}

// What the address cache says before any lookup.
struct getNiCached {
    bool skipToMiss = false;  // the registry hosts cache file changed
    // Set when zero lifetimes forced a new lookup although the record holds a name; getNi returns
    // dhcpFallback if that lookup fails.
    bool haveDhcpFallback = false;
    std::string dhcpFallback;
};

// Looks the address up in its cache entry: 0 with the name in buf or -1
// when a live entry answers, 1 when the lookup goes on.
int getNiFromCache(const hEnt *ent, std::time_t now, char *buf, int size, getNiCached &c) {
    auto *ae = static_cast<addrEnt *>(ent->data);
    // getNiStore records a failed lookup as an empty name, while putNameInAddrCache can leave a
    // null one. Both count as a remembered failure.
    bool negative = ae->name == nullptr || ae->name[0] == '\0';
    // Remembered failures are given up as well when the file changes, since the changed file may
    // now list the address. Records from other sources with a name are unaffected.
    if ((layer.regHostCache || layer.floatHosts) && (negative || ae->source == NS_SRC_REG_HOSTS) &&
        setLastModifiedTime4RegHostsCache(getRegHostsCacheFilePath())) {
        c.skipToMiss = true;
        return 1;
    }
    int ptl = layer.positiveTtl, ntl = layer.negativeTtl;
    // With status bits 1 and 8 both clear, the record can't answer by itself in a DHCP
    // environment. Its name is kept aside, so that a failing lookup still has something to return.
    if (layer.dhcpEnv && !(ae->status & 1) && !(ae->status & 8)) {
        ptl = ntl = 0;
        if (!negative) {
            copyBounded(buf, size, ae->name);
            c.dhcpFallback = ae->name;
            c.haveDhcpFallback = true;
        }
    }
    // The age must be strictly below the lifetime, so a lifetime of 0 rejects even a record stored
    // in the same second.
    if (!negative && now - ae->storedTime < ptl) {
        ns_setLastError_(ae->errorCode);
        copyBounded(buf, size, ae->name);
        return 0;
    }
    if (negative && now - ae->storedTime < ntl) {
        ns_setLastError_(ae->errorCode);
        return -1;
    }
    return 1;
}

// Finds the name of the address: the hosts file (unless skipped), the
// registry hosts cache with floating hosts, the resolver (again with the
// IPv4 form of a mapped address), and the registry hosts cache after a
// resolver failure. 0 with the name and its source, or -1.
int getNiLookup(const sockaddr *addr, socklen_t len, bool skipHostsFile, char *name, int nameSize,
                int *source) {
    if (!skipHostsFile && getNiFromZQVHostFileBySockaddr(addr, name, nameSize) == 0) {
        *source = NS_SRC_HOSTS_FILE;
        return 0;
    }
    if (layer.floatHosts && getNiFromRegHostsCacheFileBySockaddr(addr, name, nameSize) == 0) {
        *source = NS_SRC_REG_HOSTS;
        return 0;
    }
    // NI_NAMEREQD makes an address without a name fail; otherwise getnameinfo would return the
    // numeric text, which would then be cached as a host name.
    int rc = nb_getnameinfo(addr, len, name, nameSize, NI_NAMEREQD);
    if (rc != 0 && addr->sa_family == AF_INET6 &&
        isV4MappedAddr_(reinterpret_cast<const sockaddr_in6 *>(addr)->sin6_addr.s6_addr)) {
        const sockaddr *v4 = fromV4Mapped_(addr);
        rc = nb_getnameinfo(v4, sizeof(sockaddr_in), name, nameSize, NI_NAMEREQD);
    }
    if (rc == 0) {
        *source = NS_SRC_RESOLVER;
        return 0;
    }
    // rc now holds the code of the last try, so for a mapped address the failure of the IPv4 form
    // replaces that of the IPv6 form.
    ns_setLastError_(rc);
    // regHostCache consults the file as a last resort, whereas floatHosts asked it before the
    // resolver.
    if (layer.regHostCache && getNiFromRegHostsCacheFileBySockaddr(addr, name, nameSize) == 0) {
        *source = NS_SRC_REG_HOSTS;
        return 0;
    }
    return -1;
}

// Stores the answer (a name, or "" for a failure) in the address cache
// entry, creating its record when it has none.
void getNiStore(hEnt *ent, const char *found, int source, std::time_t now) {
    auto *ae = static_cast<addrEnt *>(ent->data);
    if (ae == nullptr) {
        ae = static_cast<addrEnt *>(std::calloc(1, sizeof(addrEnt)));
        if (ae == nullptr) {
            ns_logf_(LOG_ERR, "%s: %s() failed, %s", "getNi", "calloc", std::strerror(errno));
            // An entry without a record would be of no use, so it is removed. The caller must not
            // touch ent after this call.
            h_removeEnt_(&layer.addrCache, ent);
            return;
        }
        ae->source = source;
        ent->data = ae;
    }
    // The old name is freed before found is read, so found must not point into the record. getNi
    // passes a string of its own.
    std::free(ae->name);
    std::string stored =
        found != nullptr ? std::string(found).substr(0, NS_MAX_NAME) : std::string();
    ae->name = strdup(stored.c_str());
    ae->errorCode = ns_getLastError_();
    ae->storedTime = now;
    // A result of -1 is stored as status 0 with time 0. In a DHCP environment such a record has
    // bits 1 and 8 clear, so getNiFromCache gives it zero lifetimes and the address is looked up
    // again on the next call.
    int st = ns_callStatus_(ae->name, layer.positiveTtl);
    ae->status = st == -1 ? 0 : st;
    ae->statusTime = st == -1 ? 0 : ae->storedTime;
}

// True when the cached answer for uname already holds the address.
bool nameCacheHoldsAddr(const char *uname, const sockaddr *addr) {
    // Compares addresses as well as names, because one short name can cover several hosts and each
    // cached answer can list several addresses.
    char shortName[NS_MAX_NAME + 1];
    ns_shortName_(uname, shortName, sizeof shortName);
    hEnt *e = layer.cacheInit ? h_getEnt_(&layer.nameCache, shortName) : nullptr;
    const auto *ce = e != nullptr ? static_cast<const cacheEnt *>(e->data) : nullptr;
    for (int i = 0; ce != nullptr && i < ce->count; i++) {
        const nameEnt *ne = ce->array[i];
        if (ne == nullptr || !equalHostName_(ne->name, uname))
            continue;
        for (const addrinfo *ai = ne->ai; ai != nullptr; ai = ai->ai_next)
            if (ai->ai_addr != nullptr && compareSockAddrMapped_(ai->ai_addr, addr) == 0)
                return true;
    }
    return false;
}

// Remembers the forward answer too: one element with this address under
// the name uname.  A host whose cached answer already holds the address
// keeps that answer, which may list further addresses the one element
// would drop.
void getNiRememberForward(const sockaddr *addr, socklen_t len, const char *uname, int source) {
    // Relies on getNi calling this only when positiveTtl is above 0. Otherwise putAiInNameCache
    // would return early and leave an empty entry in the table.
    if (nameCacheHoldsAddr(uname, addr))
        return;
    auto *ai = static_cast<addrinfo *>(std::calloc(1, sizeof(addrinfo)));
    // sockaddr_storage has room for either family, so the copy of len bytes below fits for IPv4
    // and IPv6 alike.
    auto *sa = static_cast<sockaddr *>(std::calloc(1, sizeof(sockaddr_storage)));
    char *canon = strdup(uname);
    // The three blocks are not linked yet, so a failure of one has to release all of them; free
    // accepts the null ones.
    if (ai == nullptr || sa == nullptr || canon == nullptr) {
        ns_logf_(LOG_ERR, "%s: %s() failed, %s", "getNi", canon == nullptr ? "strdup" : "calloc",
                 std::strerror(errno));
        std::free(ai);
        std::free(sa);
        std::free(canon);
        return;
    }
    std::memcpy(sa, addr, len);
    // The caller's port belongs to its connection rather than to the host, so it is cleared before
    // the address is cached.
    setSockAddrPort_(sa, 0);
    ai->ai_family = addr->sa_family;
    ai->ai_socktype = SOCK_STREAM;
    ai->ai_addrlen = len;
    ai->ai_addr = sa;
    // From here the element owns both the address and the name, and ns_freeAddrinfo_ releases all
    // three at the end. The cache keeps its own copy.
    ai->ai_canonname = canon;
    char shortName[NS_MAX_NAME + 1];
    ns_shortName_(uname, shortName, sizeof shortName);
    int isNewName = 0;
    hEnt *nent = hostCacheAddEnt_(&layer.nameCache, shortName, &isNewName);
    if (nent == nullptr)
        ns_logf_(LOG_ERR, "%s: h_addEnt_() failed", "getNi");
    else
        putAiInNameCache(uname, ai, nent, isNewName, source);
    ns_freeAddrinfo_(ai);
}

// Runs in steps: floating hosts, the cached record, getNiLookup, then storing. Each success leaves
// a name in buf. A stored success also feeds the name cache, which lets the name lookup that
// follows in ns_getHostNameBySockaddrEx_ find a forward answer.
int getNi(const sockaddr *addr, char *buf, int size, int options) {
    const char *keyText = addrCacheKey_(addr);
    // An empty key means a null address or a family other than IPv4 and IPv6; nothing can be
    // cached or looked up for it.
    if (*keyText == '\0')
        return -1;
    std::string key = keyText;
    const bool refresh = (options & NS_OPT_REFRESH) != 0;
    const std::time_t now = ns_now_();
    const socklen_t len = static_cast<socklen_t>(getSockAddrLen_(addr));

    if (layer.floatHosts && getNiFromFloatHosts(addr, buf, size))
        return 0;

    hEnt *ent = nullptr;
    int isNew = 0;
    getNiCached cached;
    if (layer.cacheInit) {
        ent = hostCacheAddEnt_(&layer.addrCache, key.c_str(), &isNew, HOST_ADDR_CACHE_BUCKETS);
        if (ent == nullptr)
            ns_logf_(LOG_ERR, "%s: h_addEnt_() failed", "getNi");
    }
    // A refresh passes over the record entirely, so no DHCP fallback name is collected in that
    // case either.
    if (ent != nullptr && !isNew && ent->data != nullptr && !refresh) {
        const int rc = getNiFromCache(ent, now, buf, size, cached);
        if (rc != 1)
            return rc;
    }

    char name[NS_MAX_NAME + 1] = "";
    int source = NS_SRC_RESOLVER;
    const int found = getNiLookup(addr, len, cached.skipToMiss, name, sizeof name, &source);
    // Success with the older name. The record is left as it was, so the next call tries the lookup
    // again.
    if (found != 0 && cached.haveDhcpFallback) {
        if (ns_logOn_(LC_COMM))
            ns_logf_(LOG_DEBUG,
                     "%s: getnameinfo() failed for address <%s>, using cached entry for DHCP "
                     "enviroment",
                     "getNi", addrText(addr, false).c_str());
        copyBounded(buf, size, cached.dhcpFallback.c_str());
        return 0;
    }
    char *unified = nullptr;
    if (found != 0) {
        // With failures not being cached, an older record for the address goes too, so it can't
        // answer later.
        if (layer.negativeTtl <= 0) {
            if (ent != nullptr)
                h_removeEnt_(&layer.addrCache, ent);
            return -1;
        }
    } else {
        unified = unifyOfficialName(name);
        copyBounded(buf, size, unified != nullptr ? unified : name);
        // A hosts-file name with cacheDisable on is not cached, and neither is any name without a
        // positive lifetime. The removal takes an older record along only in the second case; in
        // the first it drops just the empty entry made by this call.
        if ((source == NS_SRC_HOSTS_FILE && layer.cacheDisable) || layer.positiveTtl <= 0) {
            if (ent != nullptr && (layer.positiveTtl <= 0 || (isNew && ent->data == nullptr)))
                h_removeEnt_(&layer.addrCache, ent);
            std::free(unified);
            return 0;
        }
    }
    const char *uname = unified != nullptr ? unified : name;
    if (ent != nullptr)
        getNiStore(ent, found == 0 ? uname : nullptr, source, now);
    if (found == 0)
        getNiRememberForward(addr, len, uname, source);
    std::free(unified);
    return found == 0 ? 0 : -1;
}

}  // namespace

// ---- State, lock, log ----

hostLayerState &hostLayer_() {
    return layer;
}

// The same thread may lock repeatedly, but each lock needs its own unlock before other threads get
// in. LayerGuard pairs them for a scope.
void ns_lock_() {
    layerLock.lock();
}

void ns_unlock_() {
    layerLock.unlock();
}

// Ages and stored times both come from this clock, so the lifetime comparisons stay consistent
// with each other.
std::time_t ns_now_() {
    return resolverOps().now();
}

// One matching bit is enough: LC_EXEC | LC_TRACE is on when either class is set in the mask.
int ns_logOn_(std::uint32_t bits) {
    return (static_cast<std::uint32_t>(layer.logClassMask) & bits) != 0 ? 1 : 0;
}

// Applies no class mask itself, so callers test ns_logOn_ first for debug lines, while error lines
// go out whatever the mask. A message longer than 4095 characters is cut. Without a callback
// nothing is formatted.
void ns_logf_(int level, const char *fmt, ...) {
    if (layer.logCallback == nullptr)
        return;
    char text[4096];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    ns_log_(level, text);
}

// Copies up to the first dot: "web1.example.com" gives "web1". A null name or one that starts with
// a dot gives "". The result is limited by the buffer and by NS_MAX_NAME, whichever is smaller.
void ns_shortName_(const char *name, char *out, int size) {
    if (size <= 0)
        return;
    std::size_t n = 0;
    const std::size_t cap = std::min<std::size_t>(static_cast<std::size_t>(size) - 1, NS_MAX_NAME);
    while (name != nullptr && name[n] != '\0' && name[n] != '.' && n < cap) {
        out[n] = name[n];
        n++;
    }
    out[n] = '\0';
}

// Sets up a table on its first use, so buckets has an effect only then. isNew may be null, as
// putNameInAddrCache does for the old-name table.
hEnt *hostCacheAddEnt_(hTab *tab, const char *key, int *isNew, int buckets) {
    if (!h_tabReady_(tab))
        h_initTab(tab, buckets);
    return h_addEnt_(tab, key, isNew);
}

// Raises the flag that turns the caches on; the tables themselves come into being on the first
// hostCacheAddEnt_. While the flag is 0, the put functions return without storing.
void initializeHostCache() {
    if (layer.cacheInit)
        return;
    if (ns_logOn_(LC_TRACE))
        ns_logf_(LOG_DEBUG,
                 "%s: hostCacheDisable = <%d> dhcpEnv =<%d> hostCachePttl = <%d> hostCacheNttl = "
                 "<%d>",
                 "initializeHostCache", layer.cacheDisable, layer.dhcpEnv, layer.positiveTtl,
                 layer.negativeTtl);
    layer.cacheInit = 1;
}

// ---- Configuration ----

void ns_configure_(const hostCacheSettings *s) {
    LayerGuard guard;
    if (s == nullptr)
        return;
    replaceText(&layer.hostsDir, s->hostsDir);
    // Unset lifetimes become one day for answers and one minute for failures. Malformed ones keep
    // the value from the previous configuration.
    layer.positiveTtl = readLifetime(s->positiveTtl, 86400, layer.positiveTtl);
    layer.negativeTtl = readLifetime(s->negativeTtl, 60, layer.negativeTtl);
    layer.cacheDisable = yesSetting(s->cacheDisable);
    layer.dhcpEnv = yesSetting(s->dhcpEnv);
    layer.preferIPv6 = yesSetting(s->dualStackPreferIpv6);
    layer.regHostCache = yesSetting(s->regHostCache);
    layer.floatHosts = yesSetting(s->floatHosts);
    ns_setStripDomain_(s->stripDomain);
    replaceText(&layer.hostNetFilter, s->hostNetFilter);
    // Cleared on each configuration, so an error from an earlier filter doesn't outlive a valid
    // one. A rejected filter is dropped, and ns_orderAddrinfo_ then orders by family alone.
    layer.configError = nullptr;
    if (layer.hostNetFilter != nullptr && !ns_checkAddrPatterns_(layer.hostNetFilter)) {
        layer.configError = FILTER_ERROR;
        replaceText(&layer.hostNetFilter, nullptr);
    }
    layer.logCallback = s->logCallback;
    layer.logClassMask = s->logClassMask;
    replaceText(&layer.shareDir, s->shareDir);
    layer.confFromHxd = s->confFromHxd;
    replaceText(&layer.tempDir, s->tempDir);
    // The steps from here on run after the settings above have been stored, so they work with the
    // new directories and switches.
    initRegHostsCache_();
    if (s->dnsCache)
        layer.dnsCacheOff = 0;
    makeNameCacheFromZQVHostFile();
    loadZQVDnsCacheFile();
    ns_initTls_();
}

void ns_initTls_() {
    initErrorSlot();
}

void ns_setDebugFlags_(int mask) {
    layer.logClassMask = mask;
}

int ns_getDebugFlags_() {
    return layer.logClassMask;
}

void ns_setLogCallback_(nsLogCallback callback) {
    layer.logCallback = callback;
}

void ns_setStatusCallback_(nsStatusCallback callback) {
    layer.hostStatusCallback = callback;
}

// Packs a colon-separated list into length-prefixed suffixes ended by a 0 byte: "a.com:b.org"
// becomes 5 "a.com" 5 "b.org" 0. Takes no lock itself; ns_configure_ and ns_setStripDomainList_
// hold it. Returns 0 only when memory runs out, and then no suffix is stripped.
int ns_setStripDomain_(const char *list) {
    std::free(layer.stripList);
    layer.stripList = nullptr;
    // The original text is kept beside the packed form because the log line in
    // ns_getAddrinfoByNameEx_ prints it.
    replaceText(&layer.stripText, list);
    if (list == nullptr)
        return 1;
    std::string packed;
    const char *p = list;
    while (*p != '\0') {
        while (*p == ':') p++;
        const char *start = p;
        while (*p != '\0' && *p != ':') p++;
        std::size_t n = static_cast<std::size_t>(p - start);
        // Arises when colons end the list, as in "a.com:"; a 0 length byte here would read as the
        // end of the packed list.
        if (n == 0)
            continue;
        if (n > 127) {
            // One length byte holds at most 127; a longer suffix is left out.
            ns_logf_(LOG_ERR, "%s: strip domain entry longer than 127 characters ignored: %.*s",
                     "ns_setStripDomain_", static_cast<int>(n), start);
            continue;
        }
        packed.push_back(static_cast<char>(n));
        packed.append(start, n);
    }
    auto *out = static_cast<unsigned char *>(std::malloc(packed.size() + 1));
    if (out == nullptr)
        return 0;
    std::memcpy(out, packed.data(), packed.size());
    out[packed.size()] = 0;
    layer.stripList = out;
    return 1;
}

int ns_setStripDomainList_(const char *list) {
    LayerGuard guard;
    return ns_setStripDomain_(list);
}

// Returns a copy that the caller frees, or null when no list is set or memory runs out.
unsigned char *ns_getStripDomain_() {
    LayerGuard guard;
    if (layer.stripList == nullptr)
        return nullptr;
    // Jumps from length byte to length byte to find the end. For 5 "a.com" 5 "b.org" 0, n goes 0,
    // 6, 12, and 13 bytes are copied, the closing 0 included.
    std::size_t n = 0;
    while (layer.stripList[n] != 0) n += 1 + layer.stripList[n];
    auto *copy = static_cast<unsigned char *>(std::malloc(n + 1));
    if (copy != nullptr)
        std::memcpy(copy, layer.stripList, n + 1);
    return copy;
}

// The name takes effect only while the switch is on and the name isn't empty. A pointer that
// qwz_getmyhostname2 returned for the previous override is invalid after this call.
void ns_setMyHostName_(int on, const char *name) {
    LayerGuard guard;
    layer.myHostNameOverride = on ? 1 : 0;
    replaceText(&layer.myHostNameOverrideName, name);
}

void ns_setNoLookup_() {
    layer.noLookup = 1;
}

int ns_isNoLookup_() {
    return layer.noLookup;
}

int ns_isDhcpEnv_() {
    LayerGuard guard;
    initializeHostCache();
    return layer.dhcpEnv;
}

const char *ns_getConfigError_() {
    return layer.configError;
}

// Gives the calling thread's own code. Without a thread slot it gives the last code set by any
// thread.
int ns_getLastError_() {
    initErrorSlot();
    return errorSlotReady ? tlsGetInt_(errorSlot) : processLastError.load();
}

void ns_setLastError_(int code) {
    initErrorSlot();
    processLastError.store(code);
    if (errorSlotReady)
        tlsSetInt_(errorSlot, code);
}

void ns_setDnsCacheFileUse_(int on) {
    layer.dnsCacheFileUse = on ? 1 : 0;
}

int ns_getDnsCacheFileUse_() {
    return layer.dnsCacheFileUse;
}

// ---- Names ----

char *unifyOfficialName(const char *name) {
    // The result is a new string that the caller frees; null comes back for a null name or when
    // memory runs out.
    if (name == nullptr)
        return nullptr;
    char *u = strdup(name);
    if (u == nullptr) {
        ns_logf_(LOG_ERR, "%s: %s() failed, %s", "unifyOfficialName", "strdup",
                 std::strerror(errno));
        return nullptr;
    }
    std::size_t len = std::strlen(u);
    // Steps over one length byte and its suffix at a time. Only the first suffix that matches is
    // removed, so the order of the list decides.
    for (const unsigned char *p = layer.stripList; p != nullptr && *p != 0; p += 1 + *p) {
        std::size_t n = *p;
        // A suffix as long as the name is passed over, so a host called exactly "example.com"
        // keeps its name when that suffix is listed.
        if (n >= len)
            continue;
        if (strncasecmp(u + len - n, reinterpret_cast<const char *>(p + 1), n) != 0)
            continue;
        // "Web1.Example.com" has 16 characters and the suffix "example.com" 11, so cut is 5. The
        // dot at index 4 goes as well, which leaves "Web1" and, after lower-casing, "web1".
        std::size_t cut = len - n;
        if (cut > 0 && u[cut - 1] == '.')
            cut--;
        u[cut] = '\0';
        break;
    }
    // tolower is undefined for negative values, so bytes above 127 must pass through unsigned
    // char.
    for (char *c = u; *c != '\0'; c++)
        *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    return u;
}

// Lets a short name match its qualified form, ignoring case: "web1" equals "WEB1.a.com", while
// "web1" and "web10" differ at the character after the common part. "web1.a.com" and "web1.b.com"
// differ, yet both equal "web1", so among cached names the first match in the array wins.
int equalHostName_(const char *a, const char *b) {
    if (a == nullptr || b == nullptr)
        return 0;
    std::size_t la = std::strlen(a), lb = std::strlen(b);
    std::size_t n = la < lb ? la : lb;
    if (strncasecmp(a, b, n) != 0)
        return 0;
    return (a[n] == '\0' || a[n] == '.') && (b[n] == '\0' || b[n] == '.') ? 1 : 0;
}

int isSameHost_(const char *a, const char *b) {
    if (a == nullptr || b == nullptr)
        return 0;
    // Identical texts need no lookup and are equal even for an unknown host. Otherwise the
    // official names decide, and a failed lookup of either counts as different.
    if (std::strcmp(a, b) == 0)
        return 1;
    char oa[1025], ob[1025];
    if (ns_getHostNameByName_(a, oa, sizeof oa) == nullptr ||
        ns_getHostNameByName_(b, ob, sizeof ob) == nullptr)
        return 0;
    return std::strcmp(oa, ob) == 0 ? 1 : 0;
}

// Tests for ::ffff:a.b.c.d, which is ten zero bytes, two 0xff bytes and the IPv4 address in bytes
// 12 to 15.
bool isV4MappedAddr_(const unsigned char *a) {
    if (a == nullptr)
        return false;
    for (int i = 0; i < 10; i++)
        if (a[i] != 0)
            return false;
    return a[10] == 0xff && a[11] == 0xff;
}

// The port isn't part of the key, so connections from one host share a record. Null and other
// families give "".
const char *addrCacheKey_(const sockaddr *addr) {
    addrKeyBuf[0] = '\0';
    if (addr == nullptr)
        return addrKeyBuf;
    if (addr->sa_family == AF_INET) {
        std::uint32_t v = reinterpret_cast<const sockaddr_in *>(addr)->sin_addr.s_addr;
        std::snprintf(addrKeyBuf, sizeof addrKeyBuf, "_ADDR_=%u", v);
    } else if (addr->sa_family == AF_INET6) {
        const unsigned char *a = reinterpret_cast<const sockaddr_in6 *>(addr)->sin6_addr.s6_addr;
        int first = isV4MappedAddr_(a) ? 12 : 0;
        int n = std::snprintf(addrKeyBuf, sizeof addrKeyBuf, "_ADDR_=%u", a[first]);
        for (int i = first + 1; i < 16; i++)
            n += std::snprintf(addrKeyBuf + n, sizeof addrKeyBuf - static_cast<std::size_t>(n),
                               " %u", a[i]);
    }
    return addrKeyBuf;
}

// ---- Storing ----

void putAiInNameCache(const char *name, const addrinfo *ai, hEnt *ent, int isNew, int source) {
    // Stores a copy of ai, or a failure when ai is null. A caller that passes ent must pass the
    // entry for the short form of this name, with isNew as it came from adding it.
    if (name == nullptr || !layer.cacheInit)
        return;
    if ((ai != nullptr ? layer.positiveTtl : layer.negativeTtl) <= 0)
        return;
    if (ent == nullptr) {
        char shortName[NS_MAX_NAME + 1];
        ns_shortName_(name, shortName, sizeof shortName);
        ent = hostCacheAddEnt_(&layer.nameCache, shortName, &isNew);
        if (ent == nullptr) {
            ns_logf_(LOG_ERR, "%s: h_addEnt_() failed", "putAiInNameCache");
            return;
        }
    }
    // A null list is a valid input that stands for a failure, so a separate flag tells it from a
    // copy that could not be made.
    int failed = 0;
    addrinfo *copy = dupAddrinfo(ai, &failed);
    if (failed) {
        if (isNew || ent->data == nullptr)
            h_removeEnt_(&layer.nameCache, ent);
        ns_logf_(LOG_ERR, "%s: dupAddrinfo() failed", "putAiInNameCache");
        return;
    }
    auto *ce = static_cast<cacheEnt *>(ent->data);
    if (ce == nullptr) {
        ce = static_cast<cacheEnt *>(std::calloc(1, sizeof(cacheEnt)));
        if (ce == nullptr) {
            ns_logf_(LOG_ERR, "%s: %s() failed, %s.", "putAiInNameCache", "calloc",
                     std::strerror(errno));
            ns_freeAddrinfo_(copy);
            h_removeEnt_(&layer.nameCache, ent);
            return;
        }
        ent->data = ce;
    }
    nameEnt *ne = nullptr;
    // The entry may hold other hosts with the same short name; the matching one is updated, and a
    // new element is appended if there is none.
    for (int i = 0; i < ce->count; i++) {
        if (ce->array[i] == nullptr) {
            if (ns_logOn_(LC_COMM))
                ns_logf_(LOG_DEBUG, "%s: hname = <%s>, data->array[%d] is NULL", "putAiInNameCache",
                         name, i);
            continue;
        }
        if (equalHostName_(ce->array[i]->name, name)) {
            ne = ce->array[i];
            break;
        }
    }
    if (ne == nullptr) {
        ne = static_cast<nameEnt *>(std::calloc(1, sizeof(nameEnt)));
        // The result goes to a separate variable because a failed realloc leaves the old array
        // valid; ce->array must keep pointing to it.
        auto **grown = ne == nullptr ? nullptr
                                     : static_cast<nameEnt **>(std::realloc(
                                           ce->array, sizeof(nameEnt *) * (ce->count + 1)));
        if (ne == nullptr || grown == nullptr) {
            if (ne == nullptr)
                ns_logf_(LOG_ERR, "%s: %s() failed, %s", "putAiInNameCache", "calloc",
                         std::strerror(errno));
            else
                ns_logf_(LOG_ERR, "%s: %s() failed, %s.", "putAiInNameCache", "realloc",
                         std::strerror(errno));
            std::free(ne);
            ns_freeAddrinfo_(copy);
            if (ns_logOn_(LC_COMM))
                ns_logf_(LOG_DEBUG, "%s: Failed to add host %s in namecache", "putAiInNameCache",
                         name);
            return;
        }
        ce->array = grown;
        ce->array[ce->count++] = ne;
        ne->name = strndup(name, NS_MAX_NAME);
        ne->ai = copy;
        ne->source = source;
        if (ns_logOn_(LC_COMM))
            ns_logf_(LOG_DEBUG, "%s: host %s is added to namecache", "putAiInNameCache", name);
    } else if (ne->source != NS_SRC_RESOLVER) {
        // An element that came from a file keeps its addresses, and the new copy is released.
        ns_freeAddrinfo_(copy);
    } else {
        addrinfo *o = ne->ai;
        // Pairs old and new elements by position and keeps the old canonical names, so a host
        // doesn't change its official name while its entry is updated. The names are duplicated
        // because the old list is freed right after.
        for (addrinfo *n = copy; n != nullptr && o != nullptr; n = n->ai_next, o = o->ai_next) {
            if (o->ai_canonname == nullptr)
                continue;
            char *keep = strdup(o->ai_canonname);
            if (keep != nullptr) {
                std::free(n->ai_canonname);
                n->ai_canonname = keep;
            }
        }
        ns_freeAddrinfo_(ne->ai);
        ne->ai = copy;
    }
    ne->errorCode = ns_getLastError_();
    ne->storedTime = ns_now_();
    int st = ns_callStatus_(name, layer.positiveTtl);
    ne->status = st == -1 ? 0 : st;
    ne->statusTime = st == -1 ? 0 : ne->storedTime;
    // A failure with status bit 2 set and bit 8 clear is held as an element made from the name
    // instead of null. Readers of cached lists therefore have to allow for a null ai_addr.
    if (ne->ai == nullptr && (ne->status & 2) && !(ne->status & 8)) {
        ne->ai = makeAiStructWithoutAddr(name);
        ne->storedTime = 0;
    }
    if (ns_logOn_(LC_COMM)) {
        ns_logf_(LOG_DEBUG, "Address added to namecache for host %s:  from %d", name, ne->source);
        dumpAddrinfo(ne->ai, "putAiInNameCache", LOG_DEBUG, nullptr);
    }
}

void putNameInAddrCache(const sockaddr *addr, const char *name, int source) {
    if (addr == nullptr || !layer.cacheInit)
        return;
    std::string key = addrCacheKey_(addr);
    if (key.empty())
        return;
    // A null name is the record of a failure and is subject to the negative lifetime.
    if ((name != nullptr ? layer.positiveTtl : layer.negativeTtl) <= 0)
        return;
    int isNew = 0;
    hEnt *ent = hostCacheAddEnt_(&layer.addrCache, key.c_str(), &isNew, HOST_ADDR_CACHE_BUCKETS);
    if (ent == nullptr) {
        ns_logf_(LOG_ERR, "%s: h_addEnt_() failed", "putNameInAddrCache");
        return;
    }
    auto *ae = static_cast<addrEnt *>(ent->data);
    if (ae != nullptr) {
        // Before a record is updated, its current name is saved under the same key in the old-name
        // table, replacing what was saved there before.
        hEnt *old =
            hostCacheAddEnt_(&layer.oldNameCache, key.c_str(), nullptr, HOST_ADDR_CACHE_BUCKETS);
        if (old != nullptr) {
            std::free(old->data);
            old->data = ae->name != nullptr ? strdup(ae->name) : nullptr;
        }
    } else {
        ae = static_cast<addrEnt *>(std::calloc(1, sizeof(addrEnt)));
        if (ae == nullptr) {
            ns_logf_(LOG_ERR, "%s: calloc failed", "putNameInAddrCache");
            h_removeEnt_(&layer.addrCache, ent);
            return;
        }
        ae->source = source;
        ent->data = ae;
    }
    // A null name leaves an existing name alone and updates just the error and the time. The old
    // name is freed before the copy, so name must not be the record's own string.
    if (name != nullptr) {
        std::free(ae->name);
        ae->name = strndup(name, NS_MAX_NAME);
    }
    ae->errorCode = ns_getLastError_();
    ae->storedTime = ns_now_();
}

void ns_orderAddrinfo_(addrinfo **list) {
    if (list == nullptr || *list == nullptr)
        return;
    ns_preferAddrinfo_(list, layer.hostNetFilter, layer.preferIPv6);
}

int ns_checkAddrPatterns_(const char *text) {
    return checkAddrPatternList_(text) == 0 ? 1 : 0;
}

// Takes the address of the list because ordering can change its head. The patterns are applied
// first, and the family preference then works on the order they left.
void ns_preferAddrinfo_(addrinfo **list, const char *patterns, int preferIPv6) {
    if (list == nullptr || *list == nullptr)
        return;
    if (patterns != nullptr)
        preferAddrinfoByText_(list, patterns);
    orderByPreferredFamily_(list, preferIPv6);
}

addrinfo *ns_resolveName_(const char *name) {
    return _getAddrinfoByName_(name);
}

int nb_getnameinfo(const sockaddr *addr, socklen_t len, char *host, int hostLen, int flags) {
    if (ns_logOn_(LC_TRACE))
        ns_logf_(LOG_DEBUG, "%s: Entering ... for %s", "nb_getnameinfo()",
                 addrText(addr, true).c_str());
    int rc = resolverOps().getnameinfo(addr, len, host, static_cast<socklen_t>(hostLen), nullptr, 0,
                                       flags);
    if (rc == 0)
        return 0;
    // The older call may still know an IPv4 address for which getnameinfo found no name. Other
    // errors and IPv6 addresses skip it.
    if (addr->sa_family == AF_INET && (rc == EAI_NODATA || rc == EAI_NONAME)) {
        const auto *v4 = reinterpret_cast<const sockaddr_in *>(addr);
        hostent *he = resolverOps().gethostbyaddr(&v4->sin_addr, sizeof v4->sin_addr, AF_INET);
        if (he != nullptr && he->h_name != nullptr) {
            // gethostbyaddr returns storage that a later call may overwrite, so the name is copied
            // out at once.
            copyBounded(host, hostLen, he->h_name);
            return 0;
        }
    }
    if (ns_logOn_(LC_TRACE))
        ns_logf_(LOG_DEBUG, "%s: gethostbyaddr() failed for <%s>, <errorcode =%d>",
                 "nb_getnameinfo", addrText(addr, false).c_str(), rc);
    // The code is the one from getnameinfo, even if gethostbyaddr was tried as well, so callers
    // can treat it as an EAI value.
    return rc;
}

// ---- Lookups ----

addrinfo *ns_getAddrinfoByNameEx_(const char *name, int options) {
    LayerGuard guard;
    if (ns_logOn_(LC_TRACE))
        ns_logf_(LOG_DEBUG, "%s: entering...for %s", "ns_getAddrinfoByNameEx_", strNull(name));
    // Clears the error of an earlier call, so an empty name returns null with last error 0.
    ns_setLastError_(0);
    if (name == nullptr || *name == '\0')
        return nullptr;
    initializeHostCache();
    // Unifying comes before the cache is touched, so spellings that differ in case or in a
    // stripped domain lead to the same entry.
    char *uname = unifyOfficialName(name);
    if (uname == nullptr)
        return nullptr;
    addrinfo *ai = getAi(uname, options);
    if (ns_logOn_(LC_COMM)) {
        ns_logf_(LOG_DEBUG, "Address returned for host %s  official %s   strip domain %s", name,
                 uname, strNull(layer.stripText));
        dumpAddrinfo(ai, "ns_getAddrinfoByNameEx_", LOG_DEBUG, nullptr);
    }
    std::free(uname);
    return ai;
}

addrinfo *ns_getAddrinfoByName_(const char *name) {
    return ns_getAddrinfoByNameEx_(name, 0);
}

char *ns_getHostNameByName_(const char *name, char *buf, int size) {
    LayerGuard guard;
    if (ns_logOn_(LC_TRACE))
        ns_logf_(LOG_DEBUG, "%s: entering...for %s", "ns_getHostNameByName_", strNull(name));
    if (name == nullptr || *name == '\0' || buf == nullptr || size < 1)
        return nullptr;
    // With lookups turned off, the name is returned as given, neither lower-cased nor stripped,
    // and unknown hosts succeed too.
    if (layer.noLookup) {
        copyBounded(buf, size, name);
        return buf;
    }
    addrinfo *ai = ns_getAddrinfoByNameEx_(name, 0);
    if (ai == nullptr || ai->ai_canonname == nullptr) {
        ns_freeAddrinfo_(ai);
        return nullptr;
    }
    copyBounded(buf, size, ai->ai_canonname);
    ns_freeAddrinfo_(ai);
    return buf;
}

char *ns_getHostNameByNameNoCache_(const char *name, char *buf, int size) {
    LayerGuard guard;
    if (ns_logOn_(LC_TRACE))
        ns_logf_(LOG_DEBUG, "%s: entering...for %s", "ns_getHostNameByNameNoCache_", strNull(name));
    ns_setLastError_(0);
    if (name == nullptr || *name == '\0' || buf == nullptr || size < 1)
        return nullptr;
    char *uname = unifyOfficialName(name);
    if (uname == nullptr)
        return nullptr;
    // Goes straight to the hosts file and then to the resolver, without using getAi or the put
    // functions, so the answer is neither taken from nor added to their tables.
    addrinfo *ai = getAiFromZQVHostFileByName(uname);
    if (ai != nullptr) {
        // The file's answer still needs the ordering and unifying that _getAddrinfoByName_ applies
        // to a resolver answer itself.
        ns_orderAddrinfo_(&ai);
        if (ai->ai_canonname != nullptr) {
            char *u = unifyOfficialName(ai->ai_canonname);
            if (u != nullptr) {
                std::free(ai->ai_canonname);
                ai->ai_canonname = u;
            }
        }
    } else {
        ai = _getAddrinfoByName_(uname);
        if (ai == nullptr && ns_logOn_(LC_COMM))
            ns_logf_(LOG_DEBUG, "%s: failed to get address for host %s, %s",
                     "ns_getHostNameByNameNoCache_", uname, gai_strerror(ns_getLastError_()));
    }
    std::free(uname);
    if (ai == nullptr || ai->ai_canonname == nullptr) {
        ns_freeAddrinfo_(ai);
        return nullptr;
    }
    copyBounded(buf, size, ai->ai_canonname);
    ns_freeAddrinfo_(ai);
    return buf;
}

int ns_isKnownHost_(const char *name) {
    LayerGuard guard;
    addrinfo *ai = ns_getAddrinfoByNameEx_(name, 0);
    // Any list counts, even one whose element carries no address.
    int known = ai != nullptr ? 1 : 0;
    ns_freeAddrinfo_(ai);
    return known;
}

char *ns_getHostNameBySockaddrEx_(const sockaddr *addr, char *buf, int size, int options) {
    LayerGuard guard;
    if (ns_logOn_(LC_TRACE))
        ns_logf_(LOG_DEBUG, "%s: entering...for %s", "ns_getHostNameBySockaddrEx_",
                 addr != nullptr ? addrText(addr, true).c_str() : "<unknown>");
    ns_setLastError_(0);
    if (addr == nullptr || buf == nullptr || size < 1 ||
        (addr->sa_family != AF_INET && addr->sa_family != AF_INET6))
        return nullptr;
    initializeHostCache();
    // A loopback address would give a name such as "localhost", which means a different machine on
    // each host, so the local host's own name is returned.
    if (isSockAddrType_(addr, SOCKADDR_LOOPBACK)) {
        const char *me = qwz_getmyhostname2();
        if (me == nullptr)
            return nullptr;
        copyBounded(buf, size, me);
        return buf;
    }
    char name[NS_MAX_NAME + 1];
    // Two steps: the address gives a name, and a lookup of that name gives the canonical one. The
    // call fails if either step does, so an address whose name can't be looked up has no result.
    if (getNi(addr, name, sizeof name, options) != 0)
        return nullptr;
    addrinfo *ai = ns_getAddrinfoByNameEx_(name, options);
    if (ai == nullptr || ai->ai_canonname == nullptr) {
        ns_freeAddrinfo_(ai);
        return nullptr;
    }
    copyBounded(buf, size, ai->ai_canonname);
    ns_freeAddrinfo_(ai);
    return buf;
}

char *ns_getHostNameBySockaddr_(const sockaddr *addr, char *buf, int size) {
    return ns_getHostNameBySockaddrEx_(addr, buf, size, 0);
}

addrinfo *ns_getAddrinfoBySockaddrEx_(const sockaddr *addr, int options) {
    LayerGuard guard;
    char name[NS_MAX_NAME + 1];
    // The list returned is that of the host found for the address, so it can hold more addresses
    // than the one passed in.
    if (ns_getHostNameBySockaddrEx_(addr, name, sizeof name, options) == nullptr)
        return nullptr;
    return ns_getAddrinfoByNameEx_(name, options);
}

addrinfo *ns_getAddrinfoBySockaddr_(const sockaddr *addr) {
    return ns_getAddrinfoBySockaddrEx_(addr, 0);
}

// Frees each element, address and name as separate blocks, so a list straight from the system's
// getaddrinfo must not be passed. The next pointer is read before its element is freed.
void ns_freeAddrinfo_(addrinfo *list) {
    if (list == nullptr)
        return;
    LayerGuard guard;
    while (list != nullptr) {
        addrinfo *next = list->ai_next;
        std::free(list->ai_addr);
        std::free(list->ai_canonname);
        std::free(list);
        list = next;
    }
}

const char *qwz_getmyhostname2() {
    LayerGuard guard;
    if (ns_logOn_(LC_TRACE))
        ns_logf_(LOG_DEBUG, "%s: entering...", "qwz_getmyhostname2");
    // The override comes first, then the environment variable, which counts even when it is empty,
    // then the looked-up name. The pointer belongs to the layer or the environment, so the caller
    // must not free it.
    if (layer.myHostNameOverride && layer.myHostNameOverrideName != nullptr &&
        layer.myHostNameOverrideName[0] != '\0')
        return layer.myHostNameOverrideName;
    if (const char *virt = std::getenv("VIRTUAL_HOSTNAME"); virt != nullptr)
        return virt;
    // The official name is looked up once and kept. A failure leaves the field empty, so the next
    // call tries again.
    if (layer.myHostName[0] == '\0') {
        char host[1025] = "";
        // gethostname need not terminate a truncated name; passing one byte less than the zeroed
        // array's size leaves a final 0.
        if (resolverOps().gethostname(host, sizeof host - 1) != 0 || host[0] == '\0')
            return nullptr;
        char official[1025];
        if (ns_getHostNameByName_(host, official, sizeof official) == nullptr)
            return nullptr;
        copyBounded(layer.myHostName, sizeof layer.myHostName, official);
    }
    return layer.myHostName;
}

namespace {

// The runtime's log files carry this layer's local host name, and its log
// mask settings reach this layer's copy, from the start of the program on.
[[maybe_unused]] const bool runtimeHooksSet = [] {
    // Just the function pointers are handed over here. The state and the lock are defined earlier
    // in the same source file, so they are initialized before this runs.
    setLogHostNameReader(qwz_getmyhostname2);
    setLogMaskListener(ns_setDebugFlags_);
    return true;
}();

}  // namespace
