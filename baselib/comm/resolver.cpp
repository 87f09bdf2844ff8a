// The system resolver behind one replaceable table of calls.
#include "baselib/comm/resolver.h"

#include <unistd.h>

namespace {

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

void setResolverOps(const ResolverOps *ops) {
    current = ops != nullptr ? *ops : systemOps;
}

const ResolverOps &systemResolverOps() {
    return systemOps;
}
