// The system resolver behind one replaceable table of calls, so tests can
// count and fake its answers.
#pragma once

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>
#include <ctime>

// The calls the host-name layers make of the system.  Every member is set.
struct ResolverOps {
    int (*getaddrinfo)(const char *node, const char *service, const addrinfo *hints,
                       addrinfo **res);
    // Frees a list that this table's getaddrinfo returned.
    void (*freeaddrinfo)(addrinfo *res);
    int (*getnameinfo)(const sockaddr *addr, socklen_t len, char *host, socklen_t hostLen,
                       char *serv, socklen_t servLen, int flags);
    // The system's host-by-address lookup; its entry belongs to the system.
    hostent *(*gethostbyaddr)(const void *addr, socklen_t len, int type);
    int (*gethostname)(char *name, std::size_t len);
    // Seconds since the epoch; the cache's clock.
    std::time_t (*now)();
};

// The table in use (the system's unless replaced).  Valid until the next
// setResolverOps.
const ResolverOps &resolverOps();

// Replaces the table with a copy of *ops; null restores the system's calls.
void setResolverOps(const ResolverOps *ops);

// The system's own table.
const ResolverOps &systemResolverOps();

// The system resolver's IPv4 host entry (static, overwritten by the next
// call of the same routine), or null with h_errno set.
hostent *sysGethostbyname_(const char *name);
hostent *sysGethostbyaddr_(const in_addr *addr);
