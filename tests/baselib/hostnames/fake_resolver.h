// A fake system resolver for the host-name layer tests: canned forward and
// reverse answers, call counters and a settable clock; plus a log capture and
// a reset of the layer between tests of one process.
#pragma once

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "baselib/hostnames/host_cache.h"
#include "baselib/hostnames/host_cache_report.h"
#include "baselib/hostnames/resolver.h"
#include "baselib/hostnames/sock_addr.h"

namespace fake {

// The canonical name goes on the first node of the result only, and each address text becomes one
// node in the order given. An entry with no addresses is a success with a null list.
struct Answer {
    std::string canon;
    std::vector<std::string> addrs;  // IPv4 texts
};

// Tests fill the table through the returned reference. As the function is inline, its static map
// is one object for the whole program, and install() empties it between tests.
inline std::map<std::string, Answer> &forward() {
    static std::map<std::string, Answer> m;
    return m;
}
// The key is the text that sockaddr_ntop writes for an address, because getnameinfo below searches
// with that text.
inline std::map<std::string, std::string> &reverse() {
    static std::map<std::string, std::string> m;
    return m;
}
// Tests compare this with 0 to show that an answer came from a file or from memory and not from
// the resolver.
inline int &forwardCalls() {
    static int n = 0;
    return n;
}
inline int &reverseCalls() {
    static int n = 0;
    return n;
}
// now() returns this value, so a test lets time pass by adding to it, as in clock() += 50, instead
// of waiting.
inline std::time_t &clock() {
    static std::time_t t = 1700000000;
    return t;
}
inline std::vector<std::string> &logLines() {
    static std::vector<std::string> v;
    return v;
}

// A numeric host is answered as itself (not counted); names from the table.
inline int getaddrinfo(const char *node, const char *, const addrinfo *, addrinfo **res) {
    *res = nullptr;
    sockaddr_storage numeric{};
    auto *n4 = reinterpret_cast<sockaddr_in *>(&numeric);
    auto *n6 = reinterpret_cast<sockaddr_in6 *>(&numeric);
    if (node != nullptr && (inet_pton(AF_INET, node, &n4->sin_addr) == 1 ||
                            inet_pton(AF_INET6, node, &n6->sin6_addr) == 1)) {
        // The condition above does not tell which of its two parses succeeded, so the IPv4 one is
        // run again to choose the family and the address length.
        bool is4 = inet_pton(AF_INET, node, &n4->sin_addr) == 1;
        numeric.ss_family = is4 ? AF_INET : AF_INET6;
        // calloc leaves ai_next and ai_canonname null, so a numeric answer is a single node
        // without a canonical name.
        auto *ai = static_cast<addrinfo *>(std::calloc(1, sizeof(addrinfo)));
        ai->ai_family = numeric.ss_family;
        ai->ai_socktype = SOCK_STREAM;
        ai->ai_addrlen = is4 ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
        ai->ai_addr = static_cast<sockaddr *>(std::calloc(1, sizeof(sockaddr_storage)));
        std::memcpy(ai->ai_addr, &numeric, ai->ai_addrlen);
        *res = ai;
        return 0;
    }
    // Counted before the search, so a name missing from the table raises the counter as well.
    forwardCalls()++;
    auto it = node != nullptr ? forward().find(node) : forward().end();
    if (it == forward().end())
        return EAI_NONAME;
    addrinfo *tail = nullptr;
    for (const std::string &a : it->second.addrs) {
        auto *ai = static_cast<addrinfo *>(std::calloc(1, sizeof(addrinfo)));
        auto *sin = static_cast<sockaddr_in *>(std::calloc(1, sizeof(sockaddr_in)));
        sin->sin_family = AF_INET;
        inet_pton(AF_INET, a.c_str(), &sin->sin_addr);
        ai->ai_family = AF_INET;
        ai->ai_socktype = SOCK_STREAM;
        ai->ai_addrlen = sizeof(sockaddr_in);
        ai->ai_addr = reinterpret_cast<sockaddr *>(sin);
        // As with the system call, only the head carries the canonical name. *res is set once, and
        // later nodes are hung on the tail, which keeps the order of the addresses.
        if (tail == nullptr) {
            ai->ai_canonname = strdup(it->second.canon.c_str());
            *res = ai;
        } else {
            tail->ai_next = ai;
        }
        tail = ai;
    }
    return 0;
}

// Pairs with the fake getaddrinfo, which allocates node, address and name one by one with calloc
// and strdup. The next pointer is read before its node is freed, and a null list does nothing.
inline void freeaddrinfo(addrinfo *res) {
    while (res != nullptr) {
        addrinfo *next = res->ai_next;
        std::free(res->ai_addr);
        std::free(res->ai_canonname);
        std::free(res);
        res = next;
    }
}

// Failures are counted too, as the counter goes up first. An address that cannot be turned into
// text gives EAI_FAIL and one missing from the table gives EAI_NONAME. A name too long for the
// buffer is cut by snprintf and still reported as success.
inline int getnameinfo(const sockaddr *addr, socklen_t, char *host, socklen_t hostLen, char *,
                       socklen_t, int) {
    reverseCalls()++;
    char text[64];
    if (sockaddr_ntop(addr, text, sizeof text, 0) == nullptr)
        return EAI_FAIL;
    auto it = reverse().find(text);
    if (it == reverse().end())
        return EAI_NONAME;
    std::snprintf(host, hostLen, "%s", it->second.c_str());
    return 0;
}

// Answers null on each call, so that reverse() stays the one source of names for addresses.
inline hostent *gethostbyaddr(const void *, socklen_t, int) {
    return nullptr;
}

inline int gethostname(char *name, std::size_t len) {
    std::snprintf(name, len, "%s", "myhost");
    return 0;
}

inline std::time_t now() {
    return clock();
}

inline void logCapture(int level, const char *text) {
    logLines().push_back(std::to_string(level) + " " + text);
}

// Searches for a substring in each captured line, where the level number and a space stand before
// the text.
inline bool logged(const std::string &part) {
    for (const std::string &l : logLines())
        if (l.find(part) != std::string::npos)
            return true;
    return false;
}

inline void freeAddrEnt(void *d) {
    auto *ae = static_cast<addrEnt *>(d);
    std::free(ae->name);
    std::free(ae);
}

// Empties the layer and installs the fake resolver.
inline void install() {
    hostLayerState &L = hostLayer_();
    // The tables are released only if an earlier test had the layer set them up. The entries of
    // nameCache and addrCache own further memory, so each of these tables is released with a
    // function that knows its entry type.
    if (L.cacheInit) {
        h_releaseTabWith_(&L.nameCache, [](void *d) { freeCacheEnt_(static_cast<cacheEnt *>(d)); });
        h_releaseTabWith_(&L.addrCache, freeAddrEnt);
        h_releaseTab_(&L.oldNameCache);
    }
    for (char **p : {&L.hostsDir, &L.stripText, &L.hostNetFilter, &L.shareDir, &L.tempDir,
                     &L.myHostNameOverrideName})
        std::free(*p);
    std::free(L.stripList);
    // This has to follow the frees, because it overwrites the pointers they need. It also drops
    // the freed pointers, so the next install() does not free them a second time.
    L = hostLayerState{};
    forward().clear();
    reverse().clear();
    forwardCalls() = 0;
    reverseCalls() = 0;
    clock() = 1700000000;
    logLines().clear();
    // Static, so that the address given to setResolverOps stays valid after install() returns. The
    // initialisers are matched by position and must keep the member order of ResolverOps.
    static const ResolverOps ops = {getaddrinfo,   freeaddrinfo, getnameinfo,
                                    gethostbyaddr, gethostname,  now};
    setResolverOps(&ops);
    setDualStack_(0);
}

// Settings with the fixture hosts directory and the strip domain dept.site.
inline hostCacheSettings settings(const char *hostsDir, bool cacheOn) {
    // Members not set here start as zero or null, and a test adds its own before calling
    // ns_configure_. The hosts directory is passed on as a pointer, so the caller's string has to
    // live at least until then.
    hostCacheSettings s{};
    s.hostsDir = hostsDir;
    s.cacheDisable = cacheOn ? "n" : "y";
    s.stripDomain = "dept.site";
    s.logCallback = logCapture;
    return s;
}

// The official name of a lookup, or "(null)".
inline std::string official(const char *name) {
    // The name belongs to the list, so it is copied into a string before the list is freed.
    addrinfo *ai = ns_getAddrinfoByName_(name);
    std::string out = ai != nullptr && ai->ai_canonname != nullptr ? ai->ai_canonname : "(null)";
    ns_freeAddrinfo_(ai);
    return out;
}

// The first address of a lookup as text, or "(null)".
inline std::string firstAddr(const char *name) {
    addrinfo *ai = ns_getAddrinfoByName_(name);
    // The preset text is what remains when the lookup gives no result or no address.
    char text[64] = "(null)";
    if (ai != nullptr && ai->ai_addr != nullptr)
        sockaddr_ntop(ai->ai_addr, text, sizeof text, 0);
    ns_freeAddrinfo_(ai);
    return text;
}

// The port is given in host order and stored in network order. Everything else in the storage is
// zero, and it is large enough for either family.
inline sockaddr_storage v4(const char *text, int port = 0) {
    sockaddr_storage s{};
    auto *sin = reinterpret_cast<sockaddr_in *>(&s);
    sin->sin_family = AF_INET;
    inet_pton(AF_INET, text, &sin->sin_addr);
    sin->sin_port = htons(static_cast<uint16_t>(port));
    return s;
}

inline sockaddr_storage v6(const char *text, int port = 0) {
    sockaddr_storage s{};
    auto *sin = reinterpret_cast<sockaddr_in6 *>(&s);
    sin->sin6_family = AF_INET6;
    inet_pton(AF_INET6, text, &sin->sin6_addr);
    sin->sin6_port = htons(static_cast<uint16_t>(port));
    return s;
}

// Gives a view into the storage and not a copy, so the storage must live as long as the pointer is
// used.
inline const sockaddr *sa(const sockaddr_storage &s) {
    return reinterpret_cast<const sockaddr *>(&s);
}

// A private directory removed at the end of the test.
struct TempDir {
    std::string path;
    TempDir() {
        // mkdtemp replaces the six X characters in place, so the template has to be a writable
        // array. The result is then copied into path.
        char tmpl[] = "/tmp/hostcache.XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::string file(const std::string &name) const { return path + "/" + name; }
    void write(const std::string &name, const std::string &text, mode_t mode = 0644) const {
        FILE *fp = std::fopen(file(name).c_str(), "w");
        std::fputs(text.c_str(), fp);
        std::fclose(fp);
        // The mode that fopen gives a new file depends on the umask, so it is set again here to
        // get exact bits such as 0666 or 0620.
        chmod(file(name).c_str(), mode);
    }
};

}  // namespace fake
