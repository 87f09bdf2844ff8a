// Maintenance and reports of the host-name cache, and the small services the
// layer is built from.
#include "baselib/hostnames/host_cache_report.h"

#include <arpa/inet.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "baselib/hostnames/host_cache_files.h"
#include "baselib/hostnames/sock_addr.h"
#include "baselib/runtime/log_class.h"
#include "winlib/nt_log.h"

namespace {

// Keeps the shared name cache up to date, turns it into text, and supplies helpers for address
// lists, growing strings and thread slots. The state sits in the structure returned by
// hostLayer_(): nameCache maps a short host name to a cacheEnt, whose nameEnt array holds one
// address list per stored name. Refreshes go through the ns_getAddrinfoBy...Ex_ lookups, while the
// report functions walk nameCache directly and test cacheInit before touching it. A report for one
// host first shortens the name with keyOf, and ALL_HOSTS selects a walk over the whole table.
// Address lists returned to callers are theirs to release with ns_freeAddrinfo_.
constexpr const char *ALL_HOSTS = "ALL_HOSTS";
constexpr const char *CACHE_HEADER = "KEY HOSTNAME OFFICIALNAME IP\n";

// Holds the layer lock for the lifetime of a local variable, so each early return releases it.
// Copying is deleted because a second destructor would unlock once too often.
struct HostCacheReportLayerGuard {
    HostCacheReportLayerGuard() { ns_lock_(); }
    ~HostCacheReportLayerGuard() { ns_unlock_(); }
    HostCacheReportLayerGuard(const HostCacheReportLayerGuard &) = delete;
    HostCacheReportLayerGuard &operator=(const HostCacheReportLayerGuard &) = delete;
};

// Lookups by a caller's name need this step, since nameCache is keyed by the short form. The
// buffer has room for NS_MAX_NAME characters and the terminator.
std::string keyOf(const char *name) {
    char shortName[NS_MAX_NAME + 1];
    ns_shortName_(name, shortName, sizeof shortName);
    return shortName;
}

// The fallback covers both a null address and a failed conversion, so callers can print the result
// without a check. The text is copied into the returned string before buf goes out of scope.
std::string addrTextOr(const sockaddr *addr, bool withPort, const char *fallback) {
    char buf[128];
    if (addr != nullptr && sockaddr_ntop(addr, buf, sizeof buf, withPort ? 1 : 0) != nullptr)
        return buf;
    return fallback;
}

// The local time as "%b %d %H:%M:%S %Y"; false when it cannot be formatted.
bool timeText(std::time_t t, char *buf, std::size_t size, const char *fn) {
    std::tm tmv;
    if (localtime_r(&t, &tmv) == nullptr) {
        ns_logf_(LOG_ERR, "%s: localtime() failed.", fn);
        return false;
    }
    // strftime returns 0 when the text doesn't fit, and the buffer content is then unspecified, so
    // it must not be used.
    if (std::strftime(buf, size, "%b %d %H:%M:%S %Y", &tmv) == 0) {
        ns_logf_(LOG_ERR, "%s: strftime() failed.", fn);
        return false;
    }
    return true;
}

// The log record of the first entry with addresses and a name, or empty.
std::string hostRecord(const cacheEnt *ce, const char *key, bool *memFailed) {
    *memFailed = false;
    // Entries without a list or canonical name are passed over, and the first usable one ends the
    // search. A key with three usable entries therefore gives one record, whereas
    // getOneHostCacheStr_ writes a line for each.
    for (int i = 0; i < ce->count; i++) {
        const nameEnt *ne = ce->array[i];
        if (ne == nullptr || ne->ai == nullptr || ne->ai->ai_canonname == nullptr)
            continue;
        const addrinfo *ai = ne->ai;
        std::string ip = "Unknown";
        // Other address families stay "Unknown"; the record is still produced.
        if (ai->ai_addr != nullptr &&
            (ai->ai_addr->sa_family == AF_INET || ai->ai_addr->sa_family == AF_INET6))
            ip = addrTextOr(ai->ai_addr, false, "Unknown");
        char when[64];
        std::tm tmv;
        // A time that can't be broken down is shown as its raw number, and one that can't be
        // formatted as "0", so a bad time never costs the record.
        if (localtime_r(&ne->storedTime, &tmv) == nullptr)
            std::snprintf(when, sizeof when, "%ld", static_cast<long>(ne->storedTime));
        else if (std::strftime(when, sizeof when, "%b %d %H:%M:%S %Y", &tmv) == 0)
            std::snprintf(when, sizeof when, "0");
        std::size_t size = 64;
        // calloc makes this an empty terminated string, which stringCat needs because it finds the
        // end with strlen.
        char *text = static_cast<char *>(std::calloc(1, size));
        if (text == nullptr) {
            *memFailed = true;
            return "";
        }
        const char *pieces[] = {"Key:", key,        " Host name:",   ai->ai_canonname,
                                " IP:", ip.c_str(), " Update time:", when};
        for (const char *p : pieces) {
            text = stringCat(text, p, static_cast<int>(std::strlen(p)), &size);
            // stringCat has already freed the text when it returns null, so freeing it here would
            // be a double free.
            if (text == nullptr) {
                *memFailed = true;
                return "";
            }
        }
        std::string out = text;
        std::free(text);
        return out;
    }
    return "";
}

}  // namespace

// ---- Refresh, set, update, delete ----

addrinfo *ns_refreshEntryByName_(const char *name) {
    HostCacheReportLayerGuard guard;
    if (name == nullptr || *name == '\0')
        return nullptr;
    return ns_getAddrinfoByNameEx_(name, NS_OPT_REFRESH);
}

// Only IPv4 and IPv6 addresses reach the lookup; a null address or another family gives null.
addrinfo *ns_refreshEntryBySockaddr_(const sockaddr *addr) {
    HostCacheReportLayerGuard guard;
    if (addr == nullptr || (addr->sa_family != AF_INET && addr->sa_family != AF_INET6))
        return nullptr;
    return ns_getAddrinfoBySockaddrEx_(addr, NS_OPT_REFRESH);
}

// Takes no lock of its own around the loop: the lock is taken and released for each name inside
// ns_refreshEntryByName_. A null array does nothing, and a name that fails doesn't stop the rest.
void ns_addHostCacheEntrys(char **names, int count) {
    for (int i = 0; names != nullptr && i < count; i++) {
        if (names[i] == nullptr)
            continue;
        addrinfo *ai = ns_refreshEntryByName_(names[i]);
        if (ai == nullptr)
            continue;
        if (ns_logOn_(LC_TRACE))
            ns_logf_(LOG_DEBUG, "%s: refresh host %s from DNS successfully.",
                     "ns_addHostCacheEntrys", names[i]);
        // Only the refresh of the cache is wanted here, so the returned list is released at once.
        ns_freeAddrinfo_(ai);
    }
}

// Works only with dhcpEnv set and a filled cache. The layer lock is held for the whole walk,
// including the status callbacks.
void ns_updateCache() {
    HostCacheReportLayerGuard guard;
    if (ns_logOn_(LC_TRACE))
        ns_logf_(LOG_DEBUG, "%s: entering...", "ns_updateCache");
    hostLayerState &L = hostLayer_();
    initializeHostCache();
    if (!L.dhcpEnv || h_tabEmpty_(&L.nameCache))
        return;
    // A call without a host comes first; -1, which is also the answer when no callback is
    // installed, ends the update before any entry is changed.
    if (ns_callStatus_(nullptr, 86400) == -1)
        return;
    std::time_t now = ns_now_();
    hWalk walk;
    for (hEnt *e = h_iterFirst_(&L.nameCache, &walk); e != nullptr; e = h_iterNext_(&walk)) {
        auto *ce = static_cast<cacheEnt *>(e->data);
        for (int i = 0; ce != nullptr && i < ce->count; i++) {
            nameEnt *ne = ce->array[i];
            // Entries whose status is younger than positiveTtl are left alone. With a positiveTtl
            // of 600, a status 500 seconds old is kept and one 600 seconds old is asked for again.
            if (ne == nullptr || ne->ai == nullptr || ne->ai->ai_canonname == nullptr ||
                now - ne->statusTime < L.positiveTtl)
                continue;
            ne->status = ns_callStatus_(ne->ai->ai_canonname, L.positiveTtl);
            // Set whatever the callback answered, so the entry isn't asked for again until another
            // positiveTtl has passed.
            ne->statusTime = now;
        }
    }
}

// Works on a copy whose canonical name is replaced by the unified one, so the caller's list stays
// unchanged. Null is returned for a null list or an empty canonical name.
addrinfo *ns_setHostEntry_(const addrinfo *list) {
    // Declared outside the locked block because the final lookup needs the name after the block
    // has ended and its guard has released the lock.
    std::string official;
    {
        HostCacheReportLayerGuard guard;
        if (ns_logOn_(LC_TRACE))
            ns_logf_(LOG_DEBUG, "%s: entering...", "ns_setHostEntry_");
        if (list == nullptr || list->ai_canonname == nullptr || list->ai_canonname[0] == '\0')
            return nullptr;
        char *u = unifyOfficialName(list->ai_canonname);
        if (u == nullptr)
            return nullptr;
        official = u;
        std::free(u);
        initializeHostCache();
        int failed = 0;
        addrinfo *copy = dupAddrinfo(list, &failed);
        if (copy == nullptr)
            return nullptr;
        std::free(copy->ai_canonname);
        copy->ai_canonname = strdup(official.c_str());
        putAiInNameCache(official.c_str(), copy, nullptr, 0, NS_SRC_RESOLVER);
        ns_freeAddrinfo_(copy);
    }
    // The result comes from an ordinary lookup under the unified name, not from the copy made
    // above, which is already freed.
    return ns_getAddrinfoByNameEx_(official.c_str(), 0);
}

// Replaces the whole address list of the first entry whose name equals the given one with a single
// address. The canonical name survives the change; further addresses of the old list don't.
int ns_updAddrInfoByName(const char *name, const sockaddr *addr) {
    if (name == nullptr || addr == nullptr)
        return -1;
    hostLayerState &L = hostLayer_();
    hEnt *e = L.cacheInit ? h_getEnt_(&L.nameCache, keyOf(name).c_str()) : nullptr;
    auto *ce = e != nullptr ? static_cast<cacheEnt *>(e->data) : nullptr;
    for (int i = 0; ce != nullptr && i < ce->count; i++) {
        // Several names can share one short key, so the entry's own name is compared as well.
        nameEnt *ne = ce->array[i];
        if (ne == nullptr || ne->ai == nullptr || !equalHostName_(ne->name, name))
            continue;
        // Only the first address of the list is compared. When it matches, nothing is touched and
        // any further addresses stay.
        if (ne->ai->ai_addr != nullptr && compareSockAddrMapped_(ne->ai->ai_addr, addr) == 0)
            return 0;
        char *canon = ne->ai->ai_canonname;
        // Detaching the name keeps ns_freeAddrinfo_ from releasing it with the old list; it moves
        // to the new element below, or is freed on the error path.
        ne->ai->ai_canonname = nullptr;
        ns_freeAddrinfo_(ne->ai);
        ne->ai = nullptr;
        int len = getSockAddrLen_(addr);
        // The buffer has the size of sockaddr_storage, not just of this address. A length of 0 or
        // less leaves sa null and takes the same path as a failed allocation.
        auto *sa =
            len > 0 ? static_cast<sockaddr *>(std::calloc(1, sizeof(sockaddr_storage))) : nullptr;
        auto *ai =
            sa != nullptr ? static_cast<addrinfo *>(std::calloc(1, sizeof(addrinfo))) : nullptr;
        if (ai == nullptr) {
            if (ns_logOn_(LC_TRACE))
                ns_logf_(LOG_DEBUG, "%s: Fail to allocate memory and the location is %d",
                         "ns_updAddrInfoByName", sa == nullptr ? 1 : 2);
            std::free(sa);
            std::free(canon);
            return -1;
        }
        std::memcpy(sa, addr, static_cast<std::size_t>(len));
        // The cached address carries no port, whatever port the caller's address had.
        setSockAddrPort_(sa, 0);
        ai->ai_family = addr->sa_family;
        ai->ai_socktype = SOCK_STREAM;
        ai->ai_addrlen = static_cast<socklen_t>(len);
        ai->ai_addr = sa;
        ai->ai_canonname = canon;
        ne->ai = ai;
        return 1;
    }
    return -1;
}

// Unlike the reports, this looks the key up as given and doesn't shorten it. A null key, an unset
// cache or an unknown key changes nothing beyond a trace message.
void ns_deleteEntryByName_(const char *key) {
    HostCacheReportLayerGuard guard;
    if (ns_logOn_(LC_TRACE))
        ns_logf_(LOG_DEBUG, "%s: entering...for host %s", "ns_deleteEntryByName_",
                 key != nullptr ? key : "NULL");
    hostLayerState &L = hostLayer_();
    hEnt *e = key != nullptr && L.cacheInit ? h_getEnt_(&L.nameCache, key) : nullptr;
    if (e == nullptr) {
        if (ns_logOn_(LC_TRACE))
            ns_logf_(LOG_DEBUG, "%s: entry for host %s doesn't exist in cache",
                     "ns_deleteEntryByName_", key != nullptr ? key : "NULL");
        return;
    }
    // The data goes first and the table entry second, using the removal that leaves data alone, so
    // the cacheEnt is freed exactly once. Both steps happen under the lock, so e->data must not be
    // read between them.
    freeCacheEnt_(static_cast<cacheEnt *>(e->data));
    h_removeEntKeepData_(&L.nameCache, e);
}

// Adds the port to the name only when it differs from the default. With a default of 1414 in
// network order, a host h1 on port 1414 becomes "h1" and on port 1500 becomes "h1:1500".
addrinfo *ns_gethostbyport_(const sockaddr *addr, const void *portRecord, int defaultPort) {
    addrinfo *ai = ns_getAddrinfoBySockaddrEx_(addr, 0);
    if (ai == nullptr) {
        ns_logf_(LOG_ERR, "%s: ns_getAddrinfoBySockaddr_() failed, for address %s",
                 "ns_gethostbyport_", addrTextOr(addr, true, "<unknown>").c_str());
        return nullptr;
    }
    char host[64] = "";
    if (ai->ai_canonname != nullptr) {
        // The name is cut at its first colon, so "h1:1414" gives "h1" and a port isn't appended
        // twice. Names longer than 63 characters are shortened to fit the buffer.
        std::size_t n = std::strcspn(ai->ai_canonname, ":");
        if (n > sizeof host - 1)
            n = sizeof host - 1;
        std::memcpy(host, ai->ai_canonname, n);
        host[n] = '\0';
    }
    // -1 means that no port is appended; 0 is a real value and would be written as ":0".
    int port = -1;
    if (portRecord == nullptr) {
        // The address's port and defaultPort are both in network order, so they are compared as
        // they are and converted only for the text.
        int own = getSockAddrPort_(addr);
        if (own != defaultPort)
            port = ntohs(static_cast<in_port_t>(own));
    } else {
        std::uint16_t p;
        // Copying the bytes avoids any demand on the alignment of portRecord. This value is in
        // host order already, so here the default is the one converted.
        std::memcpy(&p, portRecord, sizeof p);
        if (p != ntohs(static_cast<in_port_t>(defaultPort)))
            port = p;
    }
    std::string text = host;
    if (port >= 0)
        text += ":" + std::to_string(port);
    char *copy = strdup(text.c_str());
    if (copy == nullptr) {
        ns_freeAddrinfo_(ai);
        return nullptr;
    }
    // The old name is released only once its replacement exists; the failure path above frees the
    // list with its old name intact.
    std::free(ai->ai_canonname);
    ai->ai_canonname = copy;
    return ai;
}

// ---- Cache text ----

int getOneHostCacheStr_(char **text, int *size, int *length, const cacheEnt *ce, const char *key) {
    const char *fn = "getOneHostCacheStr_";
    if (text == nullptr || *text == nullptr || size == nullptr || length == nullptr ||
        ce == nullptr || key == nullptr) {
        ns_logf_(LOG_ERR, "%s: input parameters null.", fn);
        return -1;
    }
    for (int i = 0; i < ce->count; i++) {
        const nameEnt *ne = ce->array[i];
        if (ne == nullptr) {
            if (ns_logOn_(LC_TRACE))
                ns_logf_(LOG_DEBUG, "%s: nameEnt empty for key <%s>", fn, key);
            continue;
        }
        if (ne->ai == nullptr || ne->ai->ai_canonname == nullptr) {
            if (ns_logOn_(LC_TRACE))
                ns_logf_(LOG_DEBUG, "%s: nameEnt->ai/nameEnt->ai->ai_canonname empty for key <%s>",
                         fn, key);
            continue;
        }
        std::string line = std::string(key) + " " + ne->name + " " + ne->ai->ai_canonname;
        char ip[128];
        if (ne->ai->ai_addr != nullptr &&
            sockAddrToText_(ne->ai->ai_addr->sa_family, ne->ai->ai_addr, ip, sizeof ip) !=
                nullptr) {
            line += std::string(" ") + ip + "\n";
        } else {
            line += " Unknown\n";
            if (ns_logOn_(LC_TRACE))
                ns_logf_(LOG_DEBUG,
                         "%s: The ip cached in nameCache is NULL for key <%s>, set it unknown.", fn,
                         key);
        }
        // The extra byte is for the terminator, which *length doesn't count. The size grows in
        // steps of 512: from 1024, a need of 1100 gives 1536.
        int need = *length + static_cast<int>(line.size()) + 1;
        int newSize = *size;
        while (newSize < need) newSize += 512;
        if (newSize != *size) {
            char *grown =
                static_cast<char *>(std::realloc(*text, static_cast<std::size_t>(newSize)));
            // The old block is still valid and still belongs to the caller, since *text is only
            // changed after a successful realloc.
            if (grown == nullptr) {
                ns_logf_(LOG_ERR, "%s: realloc memory failed.", fn);
                return -1;
            }
            *text = grown;
            *size = newSize;
        }
        // The terminator is copied too, so the text is a complete string after each line, and the
        // next line overwrites it.
        std::memcpy(*text + *length, line.c_str(), line.size() + 1);
        *length += static_cast<int>(line.size());
    }
    return 0;
}

// Returns 0 only if each table entry had data and was written. After a failure the text can still
// hold the lines of the entries that worked.
int getAllHostCacheStr_(char **text, int *size, int *length) {
    const char *fn = "getAllHostCacheStr_";
    if (text == nullptr || *text == nullptr || size == nullptr || length == nullptr)
        return -1;
    hostLayerState &L = hostLayer_();
    if (!L.cacheInit || h_tabEmpty_(&L.nameCache)) {
        ns_logf_(LOG_ERR, "%s: HTAB_NUM_ELEMENTS = 0. There is no entry in host cache.", fn);
        return -1;
    }
    int total = L.nameCache.count, found = 0, done = 0;
    if (ns_logOn_(LC_TRACE))
        ns_logf_(LOG_DEBUG, "%s: Total number of entries in host cache is %d", fn, total);
    hWalk walk;
    for (hEnt *e = h_iterFirst_(&L.nameCache, &walk); e != nullptr; e = h_iterNext_(&walk)) {
        if (e->data == nullptr)
            continue;
        found++;
        if (getOneHostCacheStr_(text, size, length, static_cast<cacheEnt *>(e->data), e->key) == 0)
            done++;
    }
    // found falls short of total when entries have no data, and done falls short when writing one
    // failed; the message below shows which it was.
    if (found == total && done == total) {
        if (ns_logOn_(LC_TRACE))
            ns_logf_(LOG_DEBUG, "%s: All host cache info logged", fn);
        return 0;
    }
    ns_logf_(LOG_ERR, "%s: Total %d entries, found %d, logged %d.", fn, total, found, done);
    return -1;
}

// Starts the text with the header line and appends the entries to it. *out is set only on success;
// every path returning -1 frees the text and leaves *out alone.
int ns_getHostCacheStr(const char *name, char **out) {
    const char *fn = "ns_getHostCacheStr";
    if (name == nullptr || *name == '\0' || out == nullptr) {
        ns_logf_(LOG_ERR, "%s: Failed due to host name or buf is empty.", fn);
        return -1;
    }
    int size = 1024;
    char *text = static_cast<char *>(std::malloc(static_cast<std::size_t>(size)));
    if (text == nullptr) {
        ns_logf_(LOG_ERR, "%s: malloc memory failed.", fn);
        return -1;
    }
    int length = std::snprintf(text, static_cast<std::size_t>(size), "%s", CACHE_HEADER);
    if (length < 0) {
        ns_logf_(LOG_ERR, "%s: sprintf failed.", fn);
        std::free(text);
        return -1;
    }
    hostLayerState &L = hostLayer_();
    if (std::strcmp(name, ALL_HOSTS) == 0) {
        // The result isn't passed on: with an empty cache the caller receives the header alone,
        // with length 29.
        getAllHostCacheStr_(&text, &size, &length);
    } else {
        std::string key = keyOf(name);
        hEnt *e = L.cacheInit ? h_getEnt_(&L.nameCache, key.c_str()) : nullptr;
        if (e == nullptr || e->data == nullptr) {
            ns_logf_(LOG_ERR, "%s: Cannot find <%s> in hosts cache inside ZQV daemons.", fn,
                     key.c_str());
            std::free(text);
            return -1;
        }
        getOneHostCacheStr_(&text, &size, &length, static_cast<cacheEnt *>(e->data), key.c_str());
    }
    *out = text;
    return length;
}

// ---- Cache in the log or a file ----

int logOneHostCache(const cacheEnt *ce, const char *key, const char *path, int titleKind) {
    const char *fn = "logOneHostCache";
    if (ce == nullptr || key == nullptr) {
        ns_logf_(LOG_ERR, "%s: cacheEnt/key null.", fn);
        return -1;
    }
    bool memFailed = false;
    std::string record = hostRecord(ce, key, &memFailed);
    if (memFailed) {
        ns_logf_(LOG_ERR, "%s: Failed in malloc.", fn);
        return -1;
    }
    if (record.empty())
        return -1;
    std::string title;
    if (titleKind == 1)
        title = std::string("Host cache information for host ") + key + ":";
    else if (titleKind == 2)
        title = "Host cache information for all hosts:";
    if (path == nullptr || *path == '\0') {
        if (!title.empty())
            ns_logf_(LOG_ERR, "%s", title.c_str());
        ns_logf_(LOG_ERR, "%s", record.c_str());
        return 0;
    }
    std::string titleLine;
    // The title line is built before the file is opened, so a time that can't be formatted leaves
    // the file untouched.
    if (!title.empty()) {
        char when[64];
        if (!timeText(ns_now_(), when, sizeof when, fn))
            return -1;
        titleLine = std::string("\n") + when + " " + title + "\n";
    }
    // Append mode keeps earlier reports. The file is opened and closed for each record, so
    // logAllHostCache opens it once per entry.
    FILE *fp = std::fopen(path, "a");
    if (fp == nullptr) {
        ns_logf_(LOG_ERR, "%s: fopen(%s) Error!", fn, path);
        return -1;
    }
    if (!titleLine.empty() &&
        std::fwrite(titleLine.data(), 1, titleLine.size(), fp) != titleLine.size()) {
        ns_logf_(LOG_ERR, "%s: fwrite(titleBuff) Error!", fn);
        std::fclose(fp);
        return -1;
    }
    record += "\n";
    if (std::fwrite(record.data(), 1, record.size(), fp) != record.size()) {
        ns_logf_(LOG_ERR, "%s: fwrite(hostCacheBuff) Error!", fn);
        std::fclose(fp);
        return -1;
    }
    std::fclose(fp);
    return 0;
}

// Hands each entry to logOneHostCache and returns 0 only if all of them were written; one failure
// doesn't stop the walk.
int logAllHostCache(const char *path) {
    const char *fn = "logAllHostCache";
    hostLayerState &L = hostLayer_();
    if (!L.cacheInit || h_tabEmpty_(&L.nameCache)) {
        ns_logf_(LOG_ERR, "%s: HTAB_NUM_ELEMENTS = 0. There is no entry in host cache.", fn);
        return -1;
    }
    int total = L.nameCache.count, found = 0, done = 0;
    if (ns_logOn_(LC_TRACE))
        ns_logf_(LOG_DEBUG, "%s: Total number of entries in host cache is %d", fn, total);
    hWalk walk;
    for (hEnt *e = h_iterFirst_(&L.nameCache, &walk); e != nullptr; e = h_iterNext_(&walk)) {
        if (e->data == nullptr)
            continue;
        found++;
        // The title is asked for until one entry has been written. If the first entry has no
        // usable record, the second one brings the title instead.
        if (logOneHostCache(static_cast<cacheEnt *>(e->data), e->key, path, done == 0 ? 2 : 0) == 0)
            done++;
    }
    if (found == total && done == total) {
        if (ns_logOn_(LC_TRACE))
            ns_logf_(LOG_DEBUG, "%s: All host cache info logged", fn);
        return 0;
    }
    ns_logf_(LOG_ERR, "%s: Total %d entries, found %d, logged %d.", fn, total, found, done);
    return -1;
}

int ns_logHostCache(const char *name, const char *path) {
    const char *fn = "ns_logHostCache";
    if (name == nullptr || *name == '\0') {
        ns_logf_(LOG_ERR, "%s: Failed due to host name is empty.", fn);
        return -1;
    }
    // Compared before the name is shortened, and case matters: "all_hosts" is looked up as a host.
    if (std::strcmp(name, ALL_HOSTS) == 0)
        return logAllHostCache(path);
    std::string key = keyOf(name);
    if (ns_logOn_(LC_TRACE))
        ns_logf_(LOG_DEBUG, "key=%s:", key.c_str());
    hostLayerState &L = hostLayer_();
    hEnt *e = L.cacheInit ? h_getEnt_(&L.nameCache, key.c_str()) : nullptr;
    if (e == nullptr || e->data == nullptr) {
        ns_logf_(LOG_ERR, "%s: h_getEnt_() failed. Host %s not found in cache.", fn, name);
        return -1;
    }
    return logOneHostCache(static_cast<cacheEnt *>(e->data), key.c_str(), path, 1);
}

// Owns text from the call on: it returns the possibly moved block or frees it and returns null.
// Callers must replace their pointer with the result.
char *stringCat(char *text, const char *add, int len, std::size_t *size) {
    const char *fn = "stringCat";
    if (text == nullptr) {
        ns_logf_(LOG_ERR, "%s: dest pointer is null.", fn);
        return nullptr;
    }
    if (add == nullptr || size == nullptr) {
        ns_logf_(LOG_ERR, "%s: src pointer is null.", fn);
        std::free(text);
        return nullptr;
    }
    // len is only an upper limit, since copying stops at a terminator in add; a negative len
    // appends nothing.
    std::size_t addLen = strnlen(add, len < 0 ? 0 : static_cast<std::size_t>(len));
    std::size_t cur = std::strlen(text);
    if (cur + addLen + 1 > *size) {
        // Grows by at least 64 bytes, or by the added length plus one if that is more. With size
        // 64 and 60 characters present, adding 10 gives 128, and adding 100 gives 165.
        std::size_t grow = addLen + 1 > 64 ? addLen + 1 : 64;
        char *grown = static_cast<char *>(std::realloc(text, *size + grow));
        if (grown == nullptr) {
            ns_logf_(LOG_ERR, "%s: realloc memory failed.", fn);
            std::free(text);
            return nullptr;
        }
        text = grown;
        *size += grow;
    }
    std::memcpy(text + cur, add, addLen);
    text[cur + addLen] = '\0';
    return text;
}

// Writes one log line per list element, at the level given. Null strings and addresses that can't
// be converted are printed as empty, so a partly filled list can be dumped.
void dumpAddrinfo(const addrinfo *list, const char *caller, int level, const char *text) {
    const char *fn = caller != nullptr ? caller : "dumpAddrinfo";
    if (text != nullptr)
        ns_logf_(level, "%s: %s", fn, text);
    if (list == nullptr) {
        ns_logf_(level, "%s: struct addrinfo pointer is NULL", fn);
        return;
    }
    for (const addrinfo *ai = list; ai != nullptr; ai = ai->ai_next)
        ns_logf_(level,
                 "%s: ai_flags=<%d> ai_family=<%d> ai_socktype=<%d> ai_protocol=<%d> "
                 "ai_addrlen=<%d> ai_addr=<%s> ai_canonname=<%s>",
                 fn, ai->ai_flags, ai->ai_family, ai->ai_socktype, ai->ai_protocol,
                 static_cast<int>(ai->ai_addrlen), addrTextOr(ai->ai_addr, true, "").c_str(),
                 ai->ai_canonname != nullptr ? ai->ai_canonname : "");
}

void ns_logIPv6Options() {
    hostLayerState &L = hostLayer_();
    if (ns_logOn_(LC_TRACE))
        ns_logf_(LOG_DEBUG,
                 "%s: preferDualStack = <%d> hostCacheDisable = <%d> dhcpEnv =<%d> hostCachePttl "
                 "= <%d> hostCacheNttl = <%d>",
                 "ns_logIPv6Options", L.preferIPv6, L.cacheDisable, L.dhcpEnv, L.positiveTtl,
                 L.negativeTtl);
}

// ---- Address lists ----

addrinfo *dupAddrinfo(const addrinfo *list, int *failed) {
    const char *fn = "dupAddrinfo";
    int dummy = 0;
    int *flag = failed != nullptr ? failed : &dummy;
    *flag = 0;
    addrinfo *head = nullptr, *tail = nullptr;
    for (const addrinfo *ai = list; ai != nullptr; ai = ai->ai_next) {
        auto *el = static_cast<addrinfo *>(std::calloc(1, sizeof(addrinfo)));
        if (el == nullptr) {
            ns_logf_(LOG_ERR, "%s: %s() failed, %s.", fn, "calloc", std::strerror(errno));
            *flag = 1;
            ns_freeAddrinfo_(head);
            return nullptr;
        }
        el->ai_flags = ai->ai_flags;
        el->ai_family = ai->ai_family;
        el->ai_socktype = ai->ai_socktype;
        el->ai_protocol = ai->ai_protocol;
        el->ai_addrlen = ai->ai_addrlen;
        (tail == nullptr ? head : tail->ai_next) = el;
        tail = el;
        if (ai->ai_canonname != nullptr) {
            el->ai_canonname = strdup(ai->ai_canonname);
            if (el->ai_canonname == nullptr) {
                ns_logf_(LOG_ERR, "%s: strdup() failed, %s", fn, std::strerror(errno));
                *flag = 1;
                ns_freeAddrinfo_(head);
                return nullptr;
            }
        }
        if (ai->ai_addr != nullptr && ai->ai_addrlen > 0) {
            // At least a full sockaddr_storage is allocated, so a short IPv4 address still sits in
            // a buffer large enough for an IPv6 one. ai_addrlen keeps the source's length.
            std::size_t n = ai->ai_addrlen < sizeof(sockaddr_storage) ? sizeof(sockaddr_storage)
                                                                      : ai->ai_addrlen;
            el->ai_addr = static_cast<sockaddr *>(std::calloc(1, n));
            if (el->ai_addr == nullptr) {
                ns_logf_(LOG_ERR, "%s: %s() failed, %s", fn, "calloc", std::strerror(errno));
                *flag = 1;
                ns_freeAddrinfo_(head);
                return nullptr;
            }
            std::memcpy(el->ai_addr, ai->ai_addr, ai->ai_addrlen);
        }
    }
    return head;
}

// Leaves all fields but the canonical name zero. A null name is allowed and gives an element
// without one.
addrinfo *makeAiStructWithoutAddr(const char *name) {
    auto *ai = static_cast<addrinfo *>(std::calloc(1, sizeof(addrinfo)));
    char *copy = name != nullptr ? strdup(name) : nullptr;
    // Both allocations are checked together, and free accepts null, so whichever one succeeded is
    // released.
    if (ai == nullptr || (name != nullptr && copy == nullptr)) {
        ns_logf_(LOG_ERR, "%s: %s() failed, %s", "makeAiStructWithoutAddr", "calloc",
                 std::strerror(errno));
        std::free(ai);
        std::free(copy);
        return nullptr;
    }
    ai->ai_canonname = copy;
    return ai;
}

// A return of 1 only says that the address has a key, not that a name was found. Without a stored
// name buf stays as it was, so callers should fill it beforehand; a longer name is cut to size.
int getOldNameByAddr_(const sockaddr *addr, char *buf, int size) {
    std::string key = addrCacheKey_(addr);
    if (key.empty())
        return -1;
    hostLayerState &L = hostLayer_();
    hEnt *e = L.cacheInit ? h_getEnt_(&L.oldNameCache, key.c_str()) : nullptr;
    if (e != nullptr && e->data != nullptr && buf != nullptr && size > 0)
        std::snprintf(buf, static_cast<std::size_t>(size), "%s", static_cast<char *>(e->data));
    return 1;
}

// The entry owns its address list and its name, so pointers to either are invalid afterwards.
void freeNameEnt_(nameEnt *ne) {
    if (ne == nullptr)
        return;
    ns_freeAddrinfo_(ne->ai);
    std::free(ne->name);
    std::free(ne);
}

void freeCacheEnt_(cacheEnt *ce) {
    if (ce == nullptr)
        return;
    // Empty slots in the array are allowed, as freeNameEnt_ ignores null.
    for (int i = 0; i < ce->count; i++) freeNameEnt_(ce->array[i]);
    std::free(ce->array);
    std::free(ce);
}

// ---- Thread slots ----

int tlsAlloc_(pthread_key_t *slot) {
    return pthread_key_create(slot, std::free);
}

void tlsFreeValue_(pthread_key_t slot) {
    void *old = pthread_getspecific(slot);
    if (old != nullptr) {
        // The slot is cleared before the value is freed, so the destructor at thread exit can't
        // free it a second time.
        pthread_setspecific(slot, nullptr);
        std::free(old);
    }
}

int tlsFree_(pthread_key_t slot) {
    // pthread_key_delete runs no destructors, so the calling thread's value has to be released
    // while the key still exists.
    tlsFreeValue_(slot);
    return pthread_key_delete(slot);
}

int tlsGetInt_(pthread_key_t slot) {
    const int *v = static_cast<const int *>(pthread_getspecific(slot));
    // A thread that has not stored a value reads 0, the same as one that stored 0.
    return v != nullptr ? *v : 0;
}

// Stores the number in a fresh block and frees the old one only after the slot points to the new
// one. If either step fails, the thread keeps its previous value.
int tlsSetInt_(pthread_key_t slot, int value) {
    int *v = static_cast<int *>(std::malloc(sizeof(int)));
    if (v == nullptr)
        return -1;
    *v = value;
    void *old = pthread_getspecific(slot);
    int rc = pthread_setspecific(slot, v);
    if (rc != 0) {
        std::free(v);
        return rc;
    }
    std::free(old);
    return 0;
}

// ---- Forwarders ----

void ns_log_(int level, const char *text) {
    nsLogCallback cb = hostLayer_().logCallback;
    if (cb != nullptr && text != nullptr && *text != '\0')
        cb(level, text);
}

// The -1 for a missing callback is what lets ns_updateCache stop early.
int ns_callStatus_(const char *host, int ttl) {
    nsStatusCallback cb = hostLayer_().hostStatusCallback;
    return cb != nullptr ? cb(host, ttl) : -1;
}

int ns_getaddrinfo_(const char *host, int port, int flags, int family, int socktype,
                    addrinfo **out) {
    return getAddrinfo_(host, port, flags, family, socktype, out);
}

int ns_getnameinfo_(const sockaddr *addr, socklen_t len, char *host, int hostLen, int flags) {
    return nb_getnameinfo(addr, len, host, hostLen, flags);
}

int charInSet_(char c, const char *set) {
    // strchr also finds the terminator of set, so without the test for '\0' that character would
    // count as a member of every set.
    return set != nullptr && c != '\0' && std::strchr(set, c) != nullptr ? 1 : 0;
}
