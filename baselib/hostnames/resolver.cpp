// The system resolver behind one replaceable table of calls.
#include "baselib/hostnames/resolver.h"

#include <netinet/in.h>
#include <unistd.h>

#include "baselib/hostnames/host_entry.h"

namespace {

// Routes the system's name lookups through a table of function pointers and builds static IPv4
// host entries on top of it. The thin wrappers here fill systemOps; current is the table in use,
// which resolverOps hands out and setResolverOps overwrites without a lock. The two lookup
// routines at the end go through resolverOps at each call, so a replaced table takes effect at
// once. An address list obtained from the table is given back through the table's freeaddrinfo.
int sysGetaddrinfo(const char *node, const char *service, const addrinfo *hints, addrinfo **res) {
    return ::getaddrinfo(node, service, hints, res);
}

void sysFreeaddrinfo(addrinfo *res) {
    if (res != nullptr)
        ::freeaddrinfo(res);
}

int sysGetnameinfo(const sockaddr *addr, socklen_t len, char *host, socklen_t hostLen, char *serv,
                   socklen_t servLen, int flags) {
    return ::getnameinfo(addr, len, host, hostLen, serv, servLen, flags);
}

hostent *sysGethostbyaddr(const void *addr, socklen_t len, int type) {
    return ::gethostbyaddr(addr, len, type);
}

int sysGethostname(char *name, std::size_t len) {
    return ::gethostname(name, len);
}

std::time_t sysNow() {
    return std::time(nullptr);
}

const ResolverOps systemOps = {sysGetaddrinfo,   sysFreeaddrinfo, sysGetnameinfo,
                               sysGethostbyaddr, sysGethostname,  sysNow};

ResolverOps current = systemOps;

}  // namespace

const ResolverOps &resolverOps() {
    return current;
}

// The caller's *ops may go away afterwards, but the functions it points to must stay callable
// while the table is in use.
void setResolverOps(const ResolverOps *ops) {
    current = ops != nullptr ? *ops : systemOps;
}

const ResolverOps &systemResolverOps() {
    return systemOps;
}

// ---- The system resolver's IPv4 entries ----

hostent *sysGethostbyname_(const char *name) {
    static StaticEntry result;
    if (name == nullptr) {
        h_errno = NO_RECOVERY;
        return nullptr;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_CANONNAME;
    addrinfo *res = nullptr;
    int rc = resolverOps().getaddrinfo(name, nullptr, &hints, &res);
    // A zero result with no list counts as a failure too and takes the default branch, which
    // reports HOST_NOT_FOUND; unlisted error codes report NO_RECOVERY.
    if (rc != 0 || res == nullptr) {
        switch (rc) {
            case EAI_NONAME:
                h_errno = HOST_NOT_FOUND;
                break;
            case EAI_AGAIN:
                h_errno = TRY_AGAIN;
                break;
#ifdef EAI_NODATA
            case EAI_NODATA:
                h_errno = NO_DATA;
                break;
#endif
            default:
                h_errno = rc == 0 ? HOST_NOT_FOUND : NO_RECOVERY;
                break;
        }
        return nullptr;
    }
    // With AI_CANONNAME the canonical name sits on the first list entry; without one the asked
    // name stands in.
    result.name = res->ai_canonname != nullptr ? res->ai_canonname : name;
    result.aliases.clear();
    result.addrs.clear();
    for (addrinfo *ai = res; ai != nullptr; ai = ai->ai_next) {
        if (ai->ai_family != AF_INET || ai->ai_addr == nullptr)
            continue;
        auto b = addrBytes(reinterpret_cast<const sockaddr_in *>(ai->ai_addr)->sin_addr.s_addr);
        bool dup = false;
        for (auto &x : result.addrs) dup = dup || x == b;
        if (!dup)
            result.addrs.push_back(b);
    }
    resolverOps().freeaddrinfo(res);
    if (result.addrs.empty()) {
        h_errno = NO_DATA;
        return nullptr;
    }
    return result.publish();
}

hostent *sysGethostbyaddr_(const in_addr *addr) {
    if (addr == nullptr)
        return nullptr;
    return resolverOps().gethostbyaddr(addr, 4, AF_INET);
}
