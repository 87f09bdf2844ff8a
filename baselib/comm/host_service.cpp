// The older host-name service: slot cache, hosts-file readers with their hash
// cache, the filtered resolver and the small services built on them.
#include "baselib/comm/host_service.h"

#include <arpa/inet.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/conf/conf_line.h"
#include "baselib/conf/invoke_cmd.h"
#include "baselib/conf/params.h"
#include "baselib/hostnames/addr_pattern.h"
#include "baselib/hostnames/addr_range.h"
#include "baselib/hostnames/host_cache.h"
#include "baselib/hostnames/host_cache_files.h"
#include "baselib/hostnames/host_entry.h"
#include "baselib/hostnames/resolver.h"
#include "baselib/runtime/hash_table.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "winlib/qwz_errno.h"

namespace {

constexpr int NAME_BUF = 128;
constexpr int MAX_FILTERED_ALIASES = 35;
constexpr int MAX_FILE_ALIASES = 510;
constexpr int HASH_GROW = 64;
constexpr std::size_t PATH_MAX_LEN = 1024;

struct ServiceState {
    hostNSCacheEnt *cache = nullptr;
    int longTtl = HOST_NS_LONG_TTL;
    int shortTtl = HOST_NS_LONG_TTL;
    bool dhcp = false;
    std::int64_t lastRefresh = 0;
    hostNSStatusHook hook = nullptr;
    hTab hashTab{};
    hashCacheEnt **hashEntries = nullptr;
    int hashCount = 0;
    int hashCap = 0;
    bool hashBuilt = false;
    int filterCount = 0;
    char **filterWords = nullptr;
    std::string localName;
    bool haveLocalName = false;
    std::string virtualName;
};

ServiceState &st() {
    static ServiceState s;
    return s;
}

std::int64_t now() {
    return static_cast<std::int64_t>(resolverOps().now());
}

std::string dotted(const void *addr) {
    char buf[INET_ADDRSTRLEN] = "";
    if (addr != nullptr)
        inet_ntop(AF_INET, addr, buf, sizeof buf);
    return buf;
}

bool hnameServerDisabled(int options) {
    return (options & HNS_HOSTS_FILE_ONLY) != 0 || std::getenv("DISABLE_HNAME_SERVER") != nullptr;
}

const char *param(int row) {
    return baseParams[row].value;
}

bool envLoaded() {
    return isEnvInitialised() || initenv_(nullptr, nullptr) == 0;
}

// The directory of the hosts file and its parameter's name.
const char *hostsDir(const char **paramName) {
    const char *dir = nullptr;
    if (isZanEnabled() && param(BP_ZAN_CONFDIR) != nullptr) {
        dir = param(BP_ZAN_CONFDIR);
        *paramName = "ZAN_CONFDIR";
    } else {
        dir = param(BP_ZQV_CONFDIR);
        *paramName = "ZQV_CONFDIR";
    }
    return dir;
}

bool hostsPath(std::string *out) {
    const char *name;
    const char *dir = hostsDir(&name);
    if (dir == nullptr)
        return false;
    *out = std::string(dir) + "/hosts";
    return out->size() <= PATH_MAX_LEN;
}

// Splits at blanks and tabs (and the carriage return of a Windows line end).
std::vector<std::string> words(const char *line) {
    std::vector<std::string> out;
    const char *p = line;
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (*p != '\0') {
        while (blank(*p)) ++p;
        const char *s = p;
        while (*p != '\0' && !blank(*p)) ++p;
        if (p > s)
            out.emplace_back(s, static_cast<std::size_t>(p - s));
    }
    return out;
}

std::string lowerText(const char *text) {
    std::string s(text);
    for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// ---- owned null-terminated lists ----

void freeList(char **list) {
    if (list == nullptr)
        return;
    for (char **p = list; *p != nullptr; ++p) std::free(*p);
    std::free(list);
}

int listLen(char *const *list) {
    int n = 0;
    if (list != nullptr)
        while (list[n] != nullptr) ++n;
    return n;
}

// A copy of the first count items, each itemLen bytes (0: texts).
char **copyList(char *const *src, int count, int itemLen) {
    auto **out =
        static_cast<char **>(std::calloc(static_cast<std::size_t>(count) + 1, sizeof(char *)));
    if (out == nullptr)
        return nullptr;
    for (int i = 0; i < count; ++i) {
        if (itemLen == 0) {
            out[i] = strdup(src[i]);
        } else {
            out[i] = static_cast<char *>(std::malloc(static_cast<std::size_t>(itemLen)));
            if (out[i] != nullptr)
                std::memcpy(out[i], src[i], static_cast<std::size_t>(itemLen));
        }
        if (out[i] == nullptr) {
            freeList(out);
            return nullptr;
        }
    }
    return out;
}

// Appends an owned item; false when memory runs out (the item is freed).
bool appendItem(char ***list, char *item) {
    int n = listLen(*list);
    auto **grown = static_cast<char **>(
        std::realloc(*list, (static_cast<std::size_t>(n) + 2) * sizeof(char *)));
    if (grown == nullptr) {
        std::free(item);
        return false;
    }
    grown[n] = item;
    grown[n + 1] = nullptr;
    *list = grown;
    return true;
}

// ---- slots ----

void releaseSlot(hostNSCacheEnt *slot) {
    std::free(slot->h_name);
    freeList(slot->h_aliases);
    freeList(slot->h_addr_list);
    *slot = hostNSCacheEnt{};
}

// Moves the contents of from into slot (releasing what slot held).
void moveSlot(hostNSCacheEnt *slot, hostNSCacheEnt *from) {
    if (slot == from)
        return;
    releaseSlot(slot);
    *slot = *from;
    *from = hostNSCacheEnt{};
}

int hookStatus(const char *name) {
    if (st().hook == nullptr)
        return 0;
    int s = st().hook(name, -1, 0);
    return s == -1 ? 0 : s;
}

// Fills the slot from a host entry under its unified name; 0 or -1.
int fillSlot(hostNSCacheEnt *slot, const hostent *h) {
    char *unified = unifyHostNSOfficialName_(h->h_name != nullptr ? h->h_name : "");
    if (unified == nullptr)
        return -1;
    int status = slot->h_name != nullptr && std::strcmp(slot->h_name, unified) == 0
                     ? slot->status
                     : hookStatus(unified);
    int length = h->h_length > 0 ? h->h_length : 4;
    char **aliases = copyList(h->h_aliases, listLen(h->h_aliases), 0);
    char **addrs =
        aliases == nullptr ? nullptr : copyList(h->h_addr_list, listLen(h->h_addr_list), length);
    if (addrs == nullptr) {
        freeList(aliases);
        std::free(unified);
        qwzerrno = QWZE_MALLOC;
        return -1;
    }
    releaseSlot(slot);
    slot->h_name = unified;
    slot->h_aliases = aliases;
    slot->h_addrtype = static_cast<std::int16_t>(h->h_addrtype);
    slot->h_length = static_cast<std::int16_t>(length);
    slot->h_addr_list = addrs;
    slot->status = status;
    slot->loaded = slot->used = now();
    return 0;
}

// A slot for a DHCP client: a name, no aliases and no addresses.
bool makeDhcpSlot(hostNSCacheEnt *slot, char *unified, int status) {
    auto **aliases = static_cast<char **>(std::calloc(1, sizeof(char *)));
    auto **addrs = static_cast<char **>(std::calloc(1, sizeof(char *)));
    if (aliases == nullptr || addrs == nullptr) {
        std::free(aliases);
        std::free(addrs);
        std::free(unified);
        qwzerrno = QWZE_MALLOC;
        return false;
    }
    releaseSlot(slot);
    slot->h_name = unified;
    slot->h_aliases = aliases;
    slot->h_addr_list = addrs;
    slot->h_addrtype = AF_INET;
    slot->h_length = 4;
    slot->status = status;
    slot->loaded = slot->used = now();
    return true;
}

struct SearchResult {
    hostNSCacheEnt *hit = nullptr;
    hostNSCacheEnt *store = nullptr;  // where a miss is stored
};

template <typename Match>
SearchResult searchCache(Match match) {
    SearchResult r;
    hostNSCacheEnt *freeSlot = nullptr;
    hostNSCacheEnt *oldest = nullptr;
    for (int i = 0; i < HOST_NS_CACHE_SIZE; ++i) {
        hostNSCacheEnt *s = &st().cache[i];
        if (s->h_name == nullptr) {
            if (freeSlot == nullptr)
                freeSlot = s;
            continue;
        }
        if (match(s)) {
            r.hit = s;
            return r;
        }
        if (oldest == nullptr || s->used < oldest->used)
            oldest = s;
    }
    r.store = freeSlot != nullptr ? freeSlot : oldest;
    if (r.store == nullptr)
        r.store = &st().cache[0];
    return r;
}

SearchResult searchByName(const char *name) {
    return searchCache([name](const hostNSCacheEnt *s) {
        if (equalHostName_(s->h_name, name))
            return true;
        for (char **a = s->h_aliases; a != nullptr && *a != nullptr; ++a)
            if (equalHostName_(*a, name) || matchHostRange_(name, *a))
                return true;
        return false;
    });
}

SearchResult searchByAddr(const in_addr *addr) {
    return searchCache([addr](const hostNSCacheEnt *s) {
        int len = s->h_length > 0 && s->h_length <= 4 ? s->h_length : 4;
        for (char **a = s->h_addr_list; a != nullptr && *a != nullptr; ++a)
            if (std::memcmp(*a, addr, static_cast<std::size_t>(len)) == 0)
                return true;
        return false;
    });
}

void logExit(const char *fn, const hostNSCacheEnt *s) {
    if (!logClassOn(LC_TRACE))
        return;
    int level = std::strcmp(fn, "getHostNSEntByName") == 0 ? LOG_DEBUG3 : LOG_DEBUG2;
    if (s == nullptr)
        logMessage(level, "%s: Exit this routine, hostNSCacheEntP = NULL", fn);
    else if (s->h_addr_list != nullptr && s->h_addr_list[0] != nullptr)
        logMessage(level, "%s: Exit this routine, official = %s, addr = %s", fn,
                   s->h_name != nullptr ? s->h_name : "", dotted(s->h_addr_list[0]).c_str());
    else
        logMessage(level, "%s: Exit this routine, official = %s, addr = NULL", fn,
                   s->h_name != nullptr ? s->h_name : "");
}

bool hasAddr(const hostNSCacheEnt *s) {
    return s != nullptr && s->h_addr_list != nullptr && s->h_addr_list[0] != nullptr;
}

// ---- static host entries of the readers ----

// A static entry from a hosts-file line: second word as name, the rest as
// aliases, the one address.
hostent *entryFromLine(StaticEntry &e, const std::vector<std::string> &w, in_addr_t addr) {
    e.name = w[1].substr(0, NAME_BUF - 1);
    e.aliases.assign(w.begin() + 2, w.end());
    e.addrs.assign(1, addrBytes(addr));
    return e.publish();
}

// Reads the hosts file line by line, each cut at a newline or "#" and split
// into words; visit(words) returns true to stop.
template <typename Visit>
bool scanHostsFile(const char *fn, Visit visit) {
    std::string path;
    if (!hostsPath(&path))
        return false;
    FILE *fp = std::fopen(path.c_str(), "r");
    if (fp == nullptr) {
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG, "%s: failed to open %s", fn, path.c_str());
        return false;
    }
    char *line = nullptr;
    std::size_t cap = 0;
    while (getline(&line, &cap, fp) != -1) {
        line[std::strcspn(line, "\r\n#")] = '\0';
        std::vector<std::string> w = words(line);
        if (w.size() < 2)
            continue;
        if (visit(w))
            break;
    }
    std::free(line);
    std::fclose(fp);
    return true;
}

// ---- hash cache ----

void releaseHashCache() {
    ServiceState &s = st();
    for (int i = 0; i < s.hashCount; ++i) {
        hashCacheEnt *e = s.hashEntries[i];
        std::free(e->h_name);
        freeList(e->h_aliases);
        freeList(e->h_addr_list);
        std::free(e);
    }
    std::free(s.hashEntries);
    s.hashEntries = nullptr;
    s.hashCount = s.hashCap = 0;
    if (s.hashTab.buckets != nullptr)
        h_releaseTabWith_(&s.hashTab, H_KEEP_DATA);
    s.hashTab = hTab{};
}

// Adds an address to the entry by the filter's preference (appended without
// a filter; not added without a preference).  False when memory runs out.
bool addHashAddr(hashCacheEnt *e, in_addr_t a) {
    for (char **p = e->h_addr_list; p != nullptr && *p != nullptr; ++p)
        if (std::memcmp(*p, &a, 4) == 0)
            return true;
    int pref = 0;
    if (st().filterCount > 0) {
        pref = matchAddrWithZqvHostNetFilter(dotted(&a).c_str());
        if (pref < 0)
            return true;
    }
    auto *item = static_cast<char *>(std::malloc(4));
    if (item == nullptr)
        return false;
    std::memcpy(item, &a, 4);
    if (!appendItem(&e->h_addr_list, item))
        return false;
    if (st().filterCount > 0) {
        // Move the new address before the first one of a worse preference.
        int n = listLen(e->h_addr_list);
        for (int i = n - 1; i > 0; --i) {
            int prev = matchAddrWithZqvHostNetFilter(dotted(e->h_addr_list[i - 1]).c_str());
            if (prev <= pref)
                break;
            std::swap(e->h_addr_list[i - 1], e->h_addr_list[i]);
        }
    }
    return true;
}

// Adds the alias word's names that are not yet keys; false on no memory.
bool addHashAliases(hashCacheEnt *e, const std::string &word) {
    char cur[NS_MAX_NAME + 1] = "";
    // A range that steps back would cycle: at most as many names as it holds.
    for (long long left = rangeNameCount_(word.c_str());
         left > 0 && nextAlphaNumericRange(cur, word.c_str()) != nullptr; left--) {
        std::string key = lowerText(cur);
        int isNew = 0;
        if (h_getEnt_(&st().hashTab, key.c_str()) != nullptr) {
            if (logClassOn(LC_TRACE))
                logMessage(LOG_DEBUG, "%s: Host alias %s has duplicate definition", "mkHashCache()",
                           cur);
            continue;
        }
        char *copy = strdup(cur);
        if (copy == nullptr || !appendItem(&e->h_aliases, copy))
            return false;
        hEnt *ent = h_addEnt_(&st().hashTab, key.c_str(), &isNew);
        if (ent == nullptr)
            return false;
        ent->data = e;
    }
    return true;
}

bool addHashLine(const std::vector<std::string> &w, const char *dirParam) {
    in_addr_t a = inet_addr(w[0].c_str());
    if (a == INADDR_NONE)
        return true;
    std::size_t aliasEnd = w.size();
    if (aliasEnd > 2 + static_cast<std::size_t>(MAX_FILE_ALIASES)) {
        aliasEnd = 2 + MAX_FILE_ALIASES;
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG, "%s: some aliases have been ignore from reading $%s/hosts",
                       "mkHashCache()", dirParam);
    }
    std::string officialKey = lowerText(w[1].c_str());
    ServiceState &s = st();
    hEnt *known = h_getEnt_(&s.hashTab, officialKey.c_str());
    hashCacheEnt *e;
    if (known != nullptr) {
        e = static_cast<hashCacheEnt *>(known->data);
        if (!addHashAddr(e, a))
            return false;
        for (std::size_t i = 2; i < aliasEnd; ++i)
            if (!addHashAliases(e, w[i]))
                return false;
        return true;
    }
    if (s.hashCount == s.hashCap) {
        auto **grown = static_cast<hashCacheEnt **>(
            std::realloc(s.hashEntries,
                         static_cast<std::size_t>(s.hashCap + HASH_GROW) * sizeof(hashCacheEnt *)));
        if (grown == nullptr)
            return false;
        s.hashEntries = grown;
        s.hashCap += HASH_GROW;
    }
    e = static_cast<hashCacheEnt *>(std::calloc(1, sizeof(hashCacheEnt)));
    if (e == nullptr)
        return false;
    s.hashEntries[s.hashCount++] = e;
    e->h_addrtype = AF_INET;
    e->h_length = 4;
    e->h_name = strdup(w[1].c_str());
    e->h_aliases = static_cast<char **>(std::calloc(1, sizeof(char *)));
    e->h_addr_list = static_cast<char **>(std::calloc(1, sizeof(char *)));
    if (e->h_name == nullptr || e->h_aliases == nullptr || e->h_addr_list == nullptr)
        return false;
    int isNew = 0;
    hEnt *ent = h_addEnt_(&s.hashTab, officialKey.c_str(), &isNew);
    if (ent == nullptr)
        return false;
    ent->data = e;
    for (std::size_t i = 2; i < aliasEnd; ++i)
        if (!addHashAliases(e, w[i]))
            return false;
    if (!addHashAddr(e, a))
        return false;
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG, "%s: host %s addr %s added to hashCache", "mkHashCache()",
                   w[1].c_str(), w[0].c_str());
    return true;
}

// Serves a cached slot: an expired one (or any, with HNS_RELOAD) is handed to
// reload first, unless HNS_NO_LOAD; then the slot is marked used.
template <typename Reload>
hostNSCacheEnt *serveCached(const char *fn, hostNSCacheEnt *slot, int options, Reload reload) {
    ServiceState &s = st();
    if ((options & HNS_NO_LOAD) == 0) {
        int ttl = (slot->status & 0x9) != 0 ? s.longTtl : s.shortTtl;
        bool expired = (options & HNS_RELOAD) != 0 ||
                       (now() - slot->loaded > ttl && (!s.dhcp || (options & HNS_HONOUR_TTL)));
        if (expired) {
            reload(slot);
            logExit(fn, slot);
            return slot;
        }
    }
    slot->used = now();
    logExit(fn, slot);
    return slot;
}

// Fills the free slot store from a fresh load (or leaves it empty with
// HNS_NO_LOAD); nullptr when the load fails.
template <typename Load>
hostNSCacheEnt *storeFresh(const char *fn, hostNSCacheEnt *store, int options, Load load) {
    hostNSCacheEnt fresh{};
    if ((options & HNS_NO_LOAD) != 0 || load(&fresh) == 0) {
        moveSlot(store, &fresh);
        if ((options & HNS_NO_LOAD) != 0)
            store->used = now();
        logExit(fn, store);
        return store;
    }
    return nullptr;
}

}  // namespace

// ---- hooks ----

void setHostNSStatusHook_(hostNSStatusHook hook) {
    st().hook = hook;
}

int setHostNSNetFilter_(int count, const char *const *wordsIn) {
    ServiceState &s = st();
    char **copy = nullptr;
    if (count > 0) {
        copy = static_cast<char **>(std::calloc(static_cast<std::size_t>(count), sizeof(char *)));
        if (copy == nullptr) {
            qwzerrno = QWZE_MALLOC;
            return -1;
        }
        for (int i = 0; i < count; ++i) {
            if (wordsIn[i] == nullptr)
                continue;
            copy[i] = strdup(wordsIn[i]);
            if (copy[i] == nullptr) {
                for (int j = 0; j < i; ++j) std::free(copy[j]);
                std::free(copy);
                qwzerrno = QWZE_MALLOC;
                return -1;
            }
        }
    }
    for (int i = 0; i < s.filterCount; ++i) std::free(s.filterWords[i]);
    std::free(s.filterWords);
    s.filterWords = copy;
    s.filterCount = count > 0 ? count : 0;
    return 0;
}

// ---- the slot cache ----

int initHostNSCache() {
    ServiceState &s = st();
    if (s.cache != nullptr)
        return 0;
    s.longTtl = HOST_NS_LONG_TTL;
    if (param(BP_ZQV_DHCP_ENV) != nullptr) {
        s.shortTtl = 0;
        s.dhcp = true;
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG, "%s: Enable DHCP support", "initHostNSCache");
    } else {
        s.shortTtl = HOST_NS_LONG_TTL;
        s.dhcp = false;
    }
    s.cache =
        static_cast<hostNSCacheEnt *>(std::calloc(HOST_NS_CACHE_SIZE, sizeof(hostNSCacheEnt)));
    if (s.cache == nullptr) {
        qwzerrno = QWZE_MALLOC;
        return -1;
    }
    return 0;
}

hostNSCacheEnt *getHostNSEntByName(const char *name, int options) {
    static const char fn[] = "getHostNSEntByName";
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG3, "%s: Enter this routine, hostName = %s, options = %d", fn,
                   name != nullptr ? name : "(null)", options);
    if (name == nullptr) {
        qwzerrno = QWZE_BAD_ARGS;
        logMessage(LOG_ERR, "%s Exiting: hostName == NULL, %M", fn);
        return nullptr;
    }
    if (initHostNSCache() != 0) {
        logMessage(LOG_ERR, "%s: %s() failed. %M.", fn, "initHostNSCache");
        return nullptr;
    }
    ServiceState &s = st();
    SearchResult r = searchByName(name);
    if (r.hit != nullptr)
        return serveCached(fn, r.hit, options, [&](hostNSCacheEnt *slot) {
            if (loadHostEntByName(name, options, slot) == 0)
                slot->used = now();
        });
    if (hostNSCacheEnt *stored = storeFresh(fn, r.store, options, [&](hostNSCacheEnt *fresh) {
            return loadHostEntByName(name, options, fresh);
        }))
        return stored;
    if (qwzerrno == QWZE_BAD_HOST && s.dhcp) {
        char *unified = unifyHostNSOfficialName_(name);
        if (unified != nullptr) {
            int status = s.hook != nullptr ? s.hook(unified, -1, 0) : -1;
            if (status != -1 && (status & 0x2) != 0 && (status & 0x8) == 0) {
                if (makeDhcpSlot(r.store, unified, status)) {
                    logExit(fn, r.store);
                    return r.store;
                }
            } else {
                std::free(unified);
            }
        }
    }
    logExit(fn, nullptr);
    return nullptr;
}

hostNSCacheEnt *getHostNSEntByAddr(const in_addr *addr, int options) {
    static const char fn[] = "getHostNSEntByAddr";
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG2, "%s: Enter this routine, hostAddr = %s, options = %d", fn,
                   dotted(addr).c_str(), options);
    if (addr == nullptr) {
        qwzerrno = QWZE_BAD_ARGS;
        logMessage(LOG_ERR, "Exiting %s: hostAddr == NULL, %M", fn);
        return nullptr;
    }
    if (initHostNSCache() != 0) {
        logMessage(LOG_ERR, "%s: %s() failed. %M.", fn, "initHostNSCache");
        return nullptr;
    }
    SearchResult r = searchByAddr(addr);
    if (r.hit != nullptr)
        return serveCached(fn, r.hit, options, [&](hostNSCacheEnt *slot) {
            if (loadHostEntByAddr(addr, options, slot) == 0)
                slot->used = now();
            else
                logMessage(LOG_WARNING,
                           "%s: failed to update expired cache for host <%s>.  Keeping old "
                           "cache entry.",
                           fn, dotted(addr).c_str());
        });
    if (hostNSCacheEnt *stored = storeFresh(fn, r.store, options, [&](hostNSCacheEnt *fresh) {
            return loadHostEntByAddr(addr, options, fresh);
        }))
        return stored;
    logExit(fn, nullptr);
    return nullptr;
}

int loadHostEntByName(const char *name, int options, hostNSCacheEnt *slot) {
    static const char fn[] = "loadHostEntByName";
    if (name == nullptr || slot == nullptr) {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG3, "%s: Enter this routine, load hostent for host <%s>", fn, name);
    hostent *h = my_gethostbyname(name);
    if (h == nullptr && !hnameServerDisabled(options)) {
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG1, "%s: Calling getHostByNamer_(%s) ...", fn, name);
        h = filteredGetHostByName(name);
    }
    if (h == nullptr) {
        qwzerrno = QWZE_BAD_HOST;
        return -1;
    }
    return fillSlot(slot, h);
}

int loadHostEntByAddr(const in_addr *addr, int options, hostNSCacheEnt *slot) {
    static const char fn[] = "loadHostEntByAddr";
    if (addr == nullptr || slot == nullptr) {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    std::string text = dotted(addr);
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG, "%s: Enter this routine, load hostent for host <%s>", fn,
                   text.c_str());
    hostent *h = my_gethostbyaddr(addr);
    if (h == nullptr) {
        if (hnameServerDisabled(options)) {
            qwzerrno = QWZE_BAD_HOST;
            return -1;
        }
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG, "%s: Calling gethostbyaddr(%s) ...", fn, text.c_str());
        h = sysGethostbyaddr_(addr);
        if (h != nullptr)
            preferHostentAddrByText_(h, param(BP_ZQV_HOST_NET_FILTER));
    }
    if (h == nullptr) {
        qwzerrno = QWZE_BAD_HOST;
        return -1;
    }
    hostNSCacheEnt temp{};
    if (fillSlot(&temp, h) != 0)
        return -1;
    hostent *fwd = my_gethostbyname(temp.h_name);
    if (fwd == nullptr && !hnameServerDisabled(options)) {
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG, "%s: Calling filteredGetHostByname(%s) ...", fn, temp.h_name);
        fwd = filteredGetHostByName(temp.h_name);
    }
    if (fwd == nullptr) {
        releaseSlot(&temp);
        qwzerrno = QWZE_BAD_HOST;
        return -1;
    }
    // The slot takes the reverse answer first so that the status of a slot
    // of the same name carries over to the forward answer.
    moveSlot(slot, &temp);
    int n = listLen(fwd->h_addr_list);
    for (int i = 0; i < n; ++i)
        if (std::memcmp(fwd->h_addr_list[i], addr, 4) == 0)
            return fillSlot(slot, fwd);
    auto **addrs =
        static_cast<char **>(std::calloc(static_cast<std::size_t>(n) + 2, sizeof(char *)));
    if (addrs == nullptr)
        return fillSlot(slot, fwd);
    for (int i = 0; i < n; ++i) addrs[i] = fwd->h_addr_list[i];
    in_addr wanted = *addr;
    addrs[n] = reinterpret_cast<char *>(&wanted);
    hostent copy = *fwd;
    copy.h_addr_list = addrs;
    int rc = fillSlot(slot, &copy);
    std::free(addrs);
    return rc;
}

hostNSCacheEnt *setHostEntry_(const hostent *entry) {
    if (entry == nullptr || entry->h_name == nullptr) {
        qwzerrno = QWZE_BAD_ARGS;
        return nullptr;
    }
    hostNSCacheEnt *slot = getHostNSEntByName(entry->h_name, HNS_NO_LOAD);
    if (slot == nullptr) {
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG, "%s: getHostNSEntByName() failed for host: <%s>, %M",
                       "setHostEntry_", entry->h_name);
        return nullptr;
    }
    char *unified = unifyHostNSOfficialName_(entry->h_name);
    if (unified == nullptr)
        return nullptr;
    int status =
        slot->h_name != nullptr && std::strcmp(slot->h_name, unified) == 0 ? slot->status : 0;
    if (listLen(entry->h_addr_list) > 0) {
        hostent named = *entry;
        named.h_name = unified;
        hostNSCacheEnt fresh{};
        fresh.h_name = strdup(unified);  // so fillSlot keeps this status
        fresh.status = status;
        int rc = fresh.h_name != nullptr ? fillSlot(&fresh, &named) : -1;
        std::free(unified);
        if (rc != 0) {
            releaseSlot(&fresh);
            qwzerrno = QWZE_MALLOC;
            return nullptr;
        }
        moveSlot(slot, &fresh);
        return slot;
    }
    if (!makeDhcpSlot(slot, unified, status))
        return nullptr;
    return slot;
}

// ---- public wrappers ----

hostNSCacheEnt *Gethostbyname_ex_(const char *name, int options) {
    static const char fn[] = "Gethostbyname_ex_";
    if (name == nullptr) {
        qwzerrno = QWZE_BAD_ARGS;
        return nullptr;
    }
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG, "%s: Entering, for host :<%s>", fn, name);
    if (strnlen(name, NAME_BUF) >= static_cast<std::size_t>(NAME_BUF)) {
        qwzerrno = QWZE_BAD_HOST;
        return nullptr;
    }
    std::string lower = lowerText(name);
    hostNSCacheEnt *s = getHostNSEntByName(lower.c_str(), options | HNS_HONOUR_TTL);
    if (s != nullptr) {
        if (hasAddr(s)) {
            if (logClassOn(LC_TRACE))
                logMessage(LOG_DEBUG,
                           "%s: Exiting this routine, find a cached entry for host: <%s>", fn,
                           name);
            return s;
        }
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG, "%s: host <%s> is a DHCP client without addr", fn, name);
        return nullptr;
    }
    if (qwzerrno == QWZE_MALLOC)
        logMessage(LOG_ERR, "%s: getHostNSEntByName() failed for host: <%s>, %M", fn, name);
    else if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG, "%s: getHostNSEntByName() failed for host: <%s>, %M", fn, name);
    return nullptr;
}

hostNSCacheEnt *Gethostbyname_(const char *name) {
    return Gethostbyname_ex_(name, 0);
}

hostNSCacheEnt *Gethostbyaddr_(const void *addr, int len, int type) {
    static const char fn[] = "Gethostbyaddr_";
    (void)type;
    if (addr == nullptr) {
        qwzerrno = QWZE_BAD_ARGS;
        return nullptr;
    }
    const auto *b = static_cast<const unsigned char *>(addr);
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG, "%s: %x %x %x %x len %d", fn, b[0], b[1], b[2], b[3], len);
    in_addr a;
    std::memcpy(&a, addr, 4);
    hostNSCacheEnt *s = getHostNSEntByAddr(&a, HNS_HONOUR_TTL);
    if (s == nullptr) {
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG, "%s: getHostNSEntByAddr() failed for host: <%s>, %M", fn,
                       dotted(&a).c_str());
        return nullptr;
    }
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG, "%s: Exiting this routine, cache for host: <%s>", fn,
                   s->h_name != nullptr ? s->h_name : "");
    return s;
}

int isValidHost_(const char *name) {
    if (getHostNSEntByName(name, 0) != nullptr)
        return 1;
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG, "%s failed for host <%s>: %M", "isValidHost_",
                   name != nullptr ? name : "");
    return 0;
}

const char *getHostOfficialByName_(const char *name) {
    hostNSCacheEnt *s = getHostNSEntByName(name, 0);
    if (s != nullptr)
        return s->h_name;
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG,
                   "%s:getHostNSEntByName() : Couldn't get the official name for <%s>. Maybe <%s> "
                   "is not a host: %M",
                   "getHostOfficialByName_", name != nullptr ? name : "",
                   name != nullptr ? name : "");
    return nullptr;
}

namespace {

hostNSCacheEnt *byAddr(const char *fn, const in_addr *addr, int options) {
    hostNSCacheEnt *s = getHostNSEntByAddr(addr, options);
    if (s == nullptr && logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG, "%s: getHostNSEntByAddr() failed for host <%s>: %M", fn,
                   dotted(addr).c_str());
    return s;
}

hostNSCacheEnt *byNameWithAddr(const char *fn, const char *name, int options) {
    hostNSCacheEnt *s = getHostNSEntByName(name, options);
    if (s == nullptr) {
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG, "%s: getHostNSEntByName() failed for host <%s>: %M", fn,
                       name != nullptr ? name : "");
        return nullptr;
    }
    if (!hasAddr(s)) {
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG, "%s: host <%s> is a DHCP client without addr", fn, name);
        return nullptr;
    }
    return s;
}

}  // namespace

const char *getHostOfficialByAddr_(const in_addr *addr) {
    hostNSCacheEnt *s = byAddr("getHostOfficialByAddr_", addr, HNS_HONOUR_TTL);
    return s != nullptr ? s->h_name : nullptr;
}

hostNSCacheEnt *getHostEntryByName_(const char *name) {
    return byNameWithAddr("getHostEntryByName_", name, HNS_HONOUR_TTL);
}

hostNSCacheEnt *getHostEntryByAddr_(const in_addr *addr) {
    return byAddr("getHostEntryByAddr_", addr, HNS_HONOUR_TTL);
}

const char *getHostFirstAddr_(const char *name) {
    hostNSCacheEnt *s = byNameWithAddr("getHostFirstAddr_", name, HNS_HONOUR_TTL);
    return s != nullptr ? s->h_addr_list[0] : nullptr;
}

const char *refreshHostAddr_(const char *name) {
    hostNSCacheEnt *s = byNameWithAddr("refreshHostAddr_", name, HNS_RELOAD);
    return s != nullptr ? s->h_addr_list[0] : nullptr;
}

const char *refreshHostName_(const in_addr *addr) {
    hostNSCacheEnt *s = byAddr("refreshHostName_", addr, HNS_RELOAD);
    return s != nullptr ? s->h_name : nullptr;
}

const char *getMyOfficialHostName_() {
    ServiceState &s = st();
    if (isVirtualClusterDaemon() && getVirtualHostName()[0] != '\0')
        return getVirtualHostName();
    const char *env = std::getenv("VIRTUAL_HOSTNAME");
    if (env != nullptr) {
        s.virtualName = env;
        return s.virtualName.c_str();
    }
    if (s.haveLocalName)
        return s.localName.c_str();
    char host[NAME_BUF] = "";
    if (resolverOps().gethostname(host, sizeof host - 1) != 0)
        return nullptr;
    host[sizeof host - 1] = '\0';
    hostNSCacheEnt *slot = getHostNSEntByName(host, 0);
    if (slot == nullptr || slot->h_name == nullptr) {
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG,
                       "%s:getHostNSEntByName() : Couldn't get the official name for <%s>. Maybe "
                       "<%s> is not a host: %M",
                       "getMyOfficialHostName_", host, host);
        s.haveLocalName = false;
        s.localName.clear();
        return nullptr;
    }
    s.localName = slot->h_name;
    s.haveLocalName = true;
    return s.localName.c_str();
}

hostNSCacheEnt *getHostPortNameByAddr_(const sockaddr_in *addr, const servent *service,
                                       int defaultPort) {
    if (addr == nullptr) {
        qwzerrno = QWZE_BAD_ARGS;
        return nullptr;
    }
    hostNSCacheEnt *slot = Gethostbyaddr_(&addr->sin_addr, 4, AF_INET);
    if (slot == nullptr || slot->h_name == nullptr)
        return nullptr;
    // The host part, cut to 127 characters.
    std::string host(slot->h_name, std::strcspn(slot->h_name, ":"));
    if (host.size() > NAME_BUF - 1)
        host.resize(NAME_BUF - 1);
    std::string name = host;
    if (service != nullptr) {
        if (service->s_port != defaultPort)
            name += ":" + std::to_string(ntohs(static_cast<std::uint16_t>(service->s_port)));
    } else if (addr->sin_port != defaultPort) {
        name += ":" + std::to_string(ntohs(addr->sin_port));
    }
    char *copy = strdup(name.c_str());
    if (copy == nullptr) {
        qwzerrno = QWZE_MALLOC;
        return nullptr;
    }
    std::free(slot->h_name);
    slot->h_name = copy;
    return slot;
}

int Getportbyhost_(const char *text, int serviceId) {
    static char portText[64];
    if (text == nullptr)
        return -1;
    const char *colon = std::strchr(text, ':');
    if (colon == nullptr)
        return -1;
    std::size_t n = strnlen(colon + 1, sizeof portText - 1);
    std::memcpy(portText, colon + 1, n);
    portText[n] = '\0';
    if (portText[0] < '0' || portText[0] > '9')
        return -1;
    long v = 0;
    for (const char *p = portText; *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + (*p - '0');
        if (v > INT_MAX - 3)
            return -1;
    }
    if (serviceId >= 0 && serviceId <= 3)
        return static_cast<int>(v) + serviceId;
    logMessage(LOG_ERR, "%s: Invalid service ID %d", "Getportbyhost_()", serviceId);
    return static_cast<int>(v);
}

void cutDomain_(char *name) {
    if (name == nullptr)
        return;
    char *dot = std::strchr(name, '.');
    if (dot != nullptr)
        *dot = '\0';
}

const char *sockAddrText_(const sockaddr_in *addr) {
    static char buf[INET_ADDRSTRLEN + 8];
    buf[0] = '\0';
    if (addr == nullptr)
        return buf;
    std::snprintf(buf, sizeof buf, "%s:%d", dotted(&addr->sin_addr).c_str(), ntohs(addr->sin_port));
    return buf;
}

char *unifyHostNSOfficialName_(const char *name) {
    if (name == nullptr) {
        qwzerrno = QWZE_BAD_ARGS;
        return nullptr;
    }
    char *u = unifyOfficialName(name);
    if (u == nullptr) {
        qwzerrno = QWZE_MALLOC;
        logMessage(LOG_ERR, "%s: strdup for hname failed", "unifyOfficialName");
    }
    return u;
}

// ---- hosts file ----

void mkHashCache() {
    ServiceState &s = st();
    if (s.hashBuilt)
        return;
    s.hashBuilt = true;
    if (isZanEnabled())
        syncParamPair(&baseParams[BP_ZQV_HOST_CACHE_DISABLE].value,
                      &baseParams[BP_ZAN_HOST_CACHE_DISABLE].value);
    else
        syncParamPair(&baseParams[BP_ZAN_HOST_CACHE_DISABLE].value,
                      &baseParams[BP_ZQV_HOST_CACHE_DISABLE].value);
    if (param(BP_ZQV_HOST_CACHE_DISABLE) != nullptr)
        return;
    const char *dirParam;
    if (hostsDir(&dirParam) == nullptr)
        return;
    std::string path;
    if (!hostsPath(&path))
        return;
    struct stat sb;
    if (stat(path.c_str(), &sb) != 0) {
        if (errno != ENOENT)
            logMessage(LOG_ERR, "%s: %s() failed, %m.", "mkHashCache()", "stat");
        return;
    }
    FILE *fp = std::fopen(path.c_str(), "r");
    if (fp == nullptr)
        return;
    h_initTab(&s.hashTab, static_cast<int>(sb.st_size / 40));
    bool ok = s.hashTab.buckets != nullptr;
    char *line;
    while (ok && (line = getNextLine_(fp, 1)) != nullptr) {
        std::vector<std::string> w = words(line);
        if (w.size() >= 2)
            ok = addHashLine(w, dirParam);
    }
    std::fclose(fp);
    if (!ok) {
        qwzerrno = QWZE_MALLOC;
        releaseHashCache();
    }
}

hashCacheEnt *gethashCacheEnt(const char *name) {
    ServiceState &s = st();
    if (name == nullptr || s.hashTab.buckets == nullptr)
        return nullptr;
    hEnt *e = h_getEnt_(&s.hashTab, lowerText(name).c_str());
    if (e == nullptr)
        return nullptr;
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG, "%s: host %s is in hashCache", "gethashCacheEnt()", name);
    return static_cast<hashCacheEnt *>(e->data);
}

hostent *my_gethostbyname(const char *name) {
    static const char fn[] = "my_gethostbyname()";
    static StaticEntry result;
    if (name == nullptr)
        return nullptr;
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG, "%s: Entering...for %s", fn, name);
    if (!envLoaded())
        return nullptr;
    mkHashCache();
    // An entry whose addresses the filter all refused answers nothing.
    if (hashCacheEnt *e = gethashCacheEnt(name); e != nullptr && listLen(e->h_addr_list) > 0) {
        result.name = e->h_name;
        result.aliases.clear();
        for (char **a = e->h_aliases; a != nullptr && *a != nullptr; ++a)
            result.aliases.emplace_back(*a);
        result.addrs.clear();
        for (char **a = e->h_addr_list; a != nullptr && *a != nullptr; ++a) {
            in_addr_t v;
            std::memcpy(&v, *a, 4);
            result.addrs.push_back(addrBytes(v));
        }
        return result.publish();
    }
    int best = -1;
    std::vector<std::string> bestLine;
    in_addr_t bestAddr = 0;
    bool opened = scanHostsFile(fn, [&](const std::vector<std::string> &w) {
        bool named = false;
        for (std::size_t i = 1; i < w.size() && !named; ++i)
            named = equalHostName_(w[i].c_str(), name) || matchHostRange_(name, w[i].c_str());
        if (!named)
            return false;
        in_addr_t a = inet_addr(w[0].c_str());
        if (a == INADDR_NONE)
            return false;
        int pref = matchAddrWithZqvHostNetFilter(w[0].c_str());
        if (pref < 0)
            return false;
        if (best < 0 || pref < best) {
            best = pref;
            bestLine = w;
            bestAddr = a;
        }
        return best == 0;
    });
    if (!opened)
        return nullptr;
    if (best < 0) {
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG, "%s: host <%s> not in hostfile", fn, name);
        return nullptr;
    }
    if ((logClassMask & (LC_TRACE | LC_COMM)) != 0)
        logMessage(LOG_DEBUG, "%s: set IP address %s for host %s to match ZQV_HOST_NET_FILTER", fn,
                   bestLine[0].c_str(), name);
    return entryFromLine(result, bestLine, bestAddr);
}

hostent *my_gethostbyaddr(const in_addr *addr) {
    static StaticEntry result;
    if (addr == nullptr || !envLoaded())
        return nullptr;
    hostent *found = nullptr;
    scanHostsFile("my_gethostbyaddr()", [&](const std::vector<std::string> &w) {
        in_addr_t a = inet_addr(w[0].c_str());
        if (a == INADDR_NONE || a != addr->s_addr)
            return false;
        found = entryFromLine(result, w, a);
        return true;
    });
    return found;
}

hostent *filteredGetHostByName(const char *name) {
    static const char fn[] = "filteredGetHostByName()";
    static StaticEntry result;
    if ((logClassMask & (LC_EXEC | LC_TRACE)) != 0)
        logMessage(LOG_DEBUG, "%s: Entering ... ", fn);
    hostent *h = sysGethostbyname_(name);
    if (h == nullptr)
        return nullptr;
    ServiceState &s = st();
    if (s.filterCount == 0) {
        preferHostentAddrByText_(h, param(BP_ZQV_HOST_NET_FILTER));
        return h;
    }
    int best = -1;
    in_addr_t bestAddr = 0;
    for (char **a = h->h_addr_list; a != nullptr && *a != nullptr; ++a) {
        char text[INET_ADDRSTRLEN];
        if (inet_ntop(AF_INET, *a, text, sizeof text) == nullptr) {
            logMessage(LOG_ERR, "%s: %s() failed.", fn, "inet_ntoa");
            return nullptr;
        }
        int pref = matchAddrWithZqvHostNetFilter(text);
        if (pref >= 0 && (best < 0 || pref < best)) {
            best = pref;
            std::memcpy(&bestAddr, *a, 4);
            if (best == 0)
                break;
        }
    }
    if (best < 0) {
        if ((logClassMask & LC_COMM) != 0)
            logMessage(LOG_DEBUG, "%s: host %s does not contain an IP to match ZQV_HOST_NET_FILTER",
                       fn, name);
        return nullptr;
    }
    result.name = std::string(h->h_name != nullptr ? h->h_name : "").substr(0, NAME_BUF - 1);
    result.aliases.clear();
    for (char **a = h->h_aliases;
         a != nullptr && *a != nullptr &&
         result.aliases.size() < static_cast<std::size_t>(MAX_FILTERED_ALIASES);
         ++a)
        result.aliases.push_back(std::string(*a).substr(0, NAME_BUF - 1));
    result.addrs.assign(1, addrBytes(bestAddr));
    if ((logClassMask & LC_COMM) != 0)
        logMessage(LOG_DEBUG, "%s: set IP address %s for host %s to match ZQV_HOST_NET_FILTER", fn,
                   dotted(&bestAddr).c_str(), name);
    return result.publish();
}

int matchAddrWithZqvHostNetFilter(const char *addr) {
    static const char fn[] = "matchAddrWithZqvHostNetFilter";
    if (!envLoaded())
        return -1;
    ServiceState &s = st();
    if (s.filterCount == 0)
        return 0;
    if (addr == nullptr || *addr == '\0')
        return -1;
    for (int i = 0; i < s.filterCount; ++i) {
        if (s.filterWords[i] == nullptr) {
            logMessage(LOG_DEBUG, "%s: ZQV_HOST_NET_FILTER[%d] is NULL", fn, i);
            continue;
        }
        if (matchAddrRange(s.filterWords[i], addr)) {
            if ((logClassMask & LC_COMM) != 0)
                logMessage(LOG_DEBUG, "%s: %s matched the filter %s, preferencial order is %d", fn,
                           addr, s.filterWords[i], i);
            return i;
        }
    }
    if ((logClassMask & LC_COMM) != 0)
        logMessage(LOG_DEBUG, "%s: Cannot find a match of %s in ZQV_HOST_NET_FILTER", fn, addr);
    return -1;
}

void refreshHostNSStatus_() {
    ServiceState &s = st();
    if (!s.dhcp || s.cache == nullptr || now() - s.lastRefresh < HOST_NS_LONG_TTL)
        return;
    if (s.hook == nullptr || s.hook(nullptr, HOST_NS_LONG_TTL, 0) == -1)
        return;
    for (int i = 0; i < HOST_NS_CACHE_SIZE; ++i)
        if (s.cache[i].h_name != nullptr)
            s.cache[i].status = s.hook(s.cache[i].h_name, HOST_NS_LONG_TTL, HOST_NS_CACHE_SIZE);
    s.lastRefresh = now();
}

int isHostNSDhcp_() {
    return st().dhcp ? 1 : 0;
}

int getHostNSCount_() {
    return 0;
}
