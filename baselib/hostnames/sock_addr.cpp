// Family-neutral IPv4 and IPv6 socket addresses.
#include "baselib/hostnames/sock_addr.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "baselib/hostnames/host_cache.h"
#include "baselib/hostnames/resolver.h"
#include "winlib/win_error.h"

namespace {

// Tests, converts, compares and prints IPv4 and IPv6 socket addresses, with the family field
// deciding how a record is read. Texts come in through textToSockAddr_ and go out through
// sockAddrToText_; the other text routines build on these two. The dual-stack switch below steers
// sockaddr_pton, getAddrinfo_ and isIPv6Available_, which keep to IPv4 while it is off, so it has
// to be set before they are called. Availability answers are kept here once known, and two static
// records hold the results of the mapped-form conversions.
int dualStack = 0;
// -1 means not yet known, so the next availability call probes again; 0 and 1 are final for the
// life of the process.
int ipv4Available = -1;
int ipv6Available = -1;
sockaddr_in6 mappedStatic;
sockaddr_storage unmappedStatic;

const unsigned char *v6Bytes(const sockaddr *addr) {
    return reinterpret_cast<const sockaddr_in6 *>(addr)->sin6_addr.s6_addr;
}

const unsigned char *v4Bytes(const sockaddr *addr) {
    return reinterpret_cast<const unsigned char *>(
        &reinterpret_cast<const sockaddr_in *>(addr)->sin_addr.s_addr);
}

// The mapped form is ten zero bytes, then ff ff, then the IPv4 address, as in ::ffff:10.0.0.1.
bool isMappedBytes(const unsigned char *a) {
    for (int i = 0; i < 10; i++)
        if (a[i] != 0)
            return false;
    return a[10] == 0xff && a[11] == 0xff;
}

int signOfBytes(const unsigned char *a, const unsigned char *b, int n) {
    int c = std::memcmp(a, b, n);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Closes a probe socket without disturbing the error the caller reads.
void closeKeepingError(int fd) {
    int saved = errno;
    close(fd);
    errno = saved;
}

}  // namespace

int getSockAddrLen_(const sockaddr *addr) {
    if (addr == nullptr)
        return -1;
    if (addr->sa_family == AF_INET)
        return sizeof(sockaddr_in);
    if (addr->sa_family == AF_INET6)
        return sizeof(sockaddr_in6);
    return -1;
}

// The value is the raw field, not a readable number: port 80 comes back as 20480 on a
// little-endian machine until ntohs is applied.
int getSockAddrPort_(const sockaddr *addr) {
    if (addr == nullptr)
        return -1;
    if (addr->sa_family == AF_INET)
        return reinterpret_cast<const sockaddr_in *>(addr)->sin_port;
    if (addr->sa_family == AF_INET6)
        return reinterpret_cast<const sockaddr_in6 *>(addr)->sin6_port;
    return -1;
}

int setSockAddrPort_(sockaddr *addr, int port) {
    if (addr == nullptr || port < 0)
        return -1;
    if (addr->sa_family == AF_INET)
        reinterpret_cast<sockaddr_in *>(addr)->sin_port = static_cast<in_port_t>(port);
    else if (addr->sa_family == AF_INET6)
        reinterpret_cast<sockaddr_in6 *>(addr)->sin6_port = static_cast<in_port_t>(port);
    else
        return -1;
    return 0;
}

int isSockAddrType_(const sockaddr *addr, int kind) {
    if (addr == nullptr)
        return 0;
    if (addr->sa_family == AF_INET) {
        std::uint32_t v = ntohl(reinterpret_cast<const sockaddr_in *>(addr)->sin_addr.s_addr);
        if (kind == SOCKADDR_LOOPBACK)
            return v == INADDR_LOOPBACK ? 1 : 0;
        if (kind == SOCKADDR_ANY)
            return v == INADDR_ANY ? 1 : 0;
        return 0;
    }
    if (addr->sa_family == AF_INET6) {
        const unsigned char *a = v6Bytes(addr);
        if (kind == SOCKADDR_LOOPBACK)
            return isLoopback6_(a) || (isV4MappedAddr_(a) && a[12] == 127 && a[13] == 0 &&
                                       a[14] == 0 && a[15] == 1)
                       ? 1
                       : 0;
        if (kind == SOCKADDR_ANY)
            return isUnspecified6_(a);
    }
    return 0;
}

int setSockAddrType_(sockaddr *addr, int kind) {
    if (addr == nullptr || (kind != SOCKADDR_LOOPBACK && kind != SOCKADDR_ANY))
        return -1;
    if (addr->sa_family == AF_INET) {
        // The INADDR constants are in host order, hence htonl before the value is stored.
        reinterpret_cast<sockaddr_in *>(addr)->sin_addr.s_addr =
            htonl(kind == SOCKADDR_LOOPBACK ? INADDR_LOOPBACK : INADDR_ANY);
        return 0;
    }
    if (addr->sa_family == AF_INET6) {
        reinterpret_cast<sockaddr_in6 *>(addr)->sin6_addr =
            kind == SOCKADDR_LOOPBACK ? in6addr_loopback : in6addr_any;
        return 0;
    }
    return -1;
}

// A result of -1 means either "less" or "not comparable", so a caller that needs to tell them
// apart must check the families first.
int compareSockAddr_(const sockaddr *a, const sockaddr *b) {
    if (a == nullptr || b == nullptr || a->sa_family != b->sa_family)
        return -1;
    if (a->sa_family == AF_INET)
        return signOfBytes(v4Bytes(a), v4Bytes(b), 4);
    if (a->sa_family == AF_INET6)
        return signOfBytes(v6Bytes(a), v6Bytes(b), 16);
    return -1;
}

int compareSockAddrMapped_(const sockaddr *a, const sockaddr *b) {
    if (a == nullptr || b == nullptr)
        return -1;
    sockaddr_storage ta, tb;
    if (a->sa_family == AF_INET6 && b->sa_family == AF_INET && isMappedBytes(v6Bytes(a))) {
        // fromV4Mapped_ answers with its shared static record, so the result is copied into a
        // local one before it is compared. Two IPv6 sides skip both branches and are compared on
        // all 16 bytes.
        std::memcpy(&ta, fromV4Mapped_(a), sizeof(sockaddr_in));
        a = reinterpret_cast<const sockaddr *>(&ta);
    } else if (b->sa_family == AF_INET6 && a->sa_family == AF_INET && isMappedBytes(v6Bytes(b))) {
        std::memcpy(&tb, fromV4Mapped_(b), sizeof(sockaddr_in));
        b = reinterpret_cast<const sockaddr *>(&tb);
    }
    return compareSockAddr_(a, b);
}

int compareSockAddrPort_(const sockaddr *a, const sockaddr *b) {
    if (a == nullptr || b == nullptr || a->sa_family != b->sa_family ||
        (a->sa_family != AF_INET && a->sa_family != AF_INET6))
        return -1;
    // The ports are tested for equality alone, so their network order does not matter here and the
    // result gives no ordering.
    return getSockAddrPort_(a) == getSockAddrPort_(b) ? 0 : 1;
}

char *sockAddrToText_(int family, const sockaddr *addr, char *buf, int size) {
    if (addr == nullptr || buf == nullptr || size <= 0 || addr->sa_family != family)
        return nullptr;
    // Large enough for the longest text inet_ntop makes, so a small caller buffer is detected
    // below and is left untouched.
    char work[65];
    const void *src = nullptr;
    if (family == AF_INET)
        src = &reinterpret_cast<const sockaddr_in *>(addr)->sin_addr;
    else if (family == AF_INET6)
        src = &reinterpret_cast<const sockaddr_in6 *>(addr)->sin6_addr;
    else
        return nullptr;
    if (inet_ntop(family, src, work, sizeof work) == nullptr)
        return nullptr;
    if (std::strlen(work) >= static_cast<std::size_t>(size))
        return nullptr;
    std::strcpy(buf, work);
    return buf;
}

char *sockaddr_ntop(const sockaddr *addr, char *buf, int size, int withPort) {
    if (addr == nullptr || buf == nullptr || size <= 0)
        return nullptr;
    if (addr->sa_family != AF_INET && addr->sa_family != AF_INET6)
        return nullptr;
    if (sockAddrToText_(addr->sa_family, addr, buf, size) == nullptr)
        return nullptr;
    int port = getSockAddrPort_(addr);
    // The port is still in network order here, which is enough to tell zero from non-zero; it is
    // converted only for printing.
    if (withPort == 1 && port > 0) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ":%d", ntohs(static_cast<in_port_t>(port)));
        if (std::strlen(buf) + std::strlen(suffix) < static_cast<std::size_t>(size))
            std::strcat(buf, suffix);
    }
    return buf;
}

int textToSockAddr_(int family, const char *text, sockaddr_storage *out) {
    if (text == nullptr || out == nullptr) {
        errno = win::WSAEINVAL;
        return -1;
    }
    if (family != AF_INET && family != AF_INET6) {
        errno = win::WSAEAFNOSUPPORT;
        return -1;
    }
    // Parsing goes into a zeroed temporary, so *out stays unchanged on failure and has port 0 on
    // success.
    sockaddr_storage tmp{};
    void *dst = family == AF_INET
                    ? static_cast<void *>(&reinterpret_cast<sockaddr_in *>(&tmp)->sin_addr)
                    : static_cast<void *>(&reinterpret_cast<sockaddr_in6 *>(&tmp)->sin6_addr);
    // inet_pton gives 1 only for a well-formed address; a bad text gives 0 and sets no errno, so
    // it is set here.
    if (inet_pton(family, text, dst) != 1) {
        errno = win::WSAEINVAL;
        return -1;
    }
    tmp.ss_family = static_cast<sa_family_t>(family);
    *out = tmp;
    return 1;
}

int isIPv4Text_(const char *text) {
    sockaddr_storage s;
    // textToSockAddr_ sets errno for a text that does not parse. A plain yes-or-no test must not
    // leave that behind, so the old value is put back.
    int saved = errno;
    int ok = text != nullptr && textToSockAddr_(AF_INET, text, &s) == 1;
    errno = saved;
    return ok ? 1 : 0;
}

int isIPv6Text_(const char *text) {
    sockaddr_storage s;
    int saved = errno;
    int ok = text != nullptr && textToSockAddr_(AF_INET6, text, &s) == 1;
    errno = saved;
    return ok ? 1 : 0;
}

int sockaddr_pton(sockaddr_storage *out, const char *text) {
    if (out == nullptr || text == nullptr)
        return -1;
    int family;
    // IPv4 is tried first. With dual stack off, a text such as "::1" is refused although it is a
    // valid address.
    if (isIPv4Text_(text))
        family = AF_INET;
    else if (dualStack && isIPv6Text_(text))
        family = AF_INET6;
    else
        return -1;
    if (textToSockAddr_(family, text, out) != 1)
        return -1;
    out->ss_family = static_cast<sa_family_t>(family);
    return 0;
}

int isIPv4Available_() {
    if (ipv4Available != -1)
        return ipv4Available;
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0) {
        closeKeepingError(fd);
        ipv4Available = 1;
    } else if (errno == EAFNOSUPPORT) {
        // Only a missing address family settles the answer as 0. Other failures, such as running
        // out of descriptors, may pass, so -1 is returned and nothing is cached.
        ipv4Available = 0;
    } else {
        return -1;
    }
    return ipv4Available;
}

int isIPv6Available_() {
    // This answer is not cached, so turning the switch on later still leads to a real probe.
    if (!dualStack)
        return 0;
    if (ipv6Available != -1)
        return ipv6Available;
    char host[1025] = "";
    // The last byte is held back and stays zero, so the name is terminated even if the system cuts
    // it off.
    if (resolverOps().gethostname(host, sizeof host - 1) != 0) {
        ipv6Available = 0;
        return 0;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET6;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *list = nullptr;
    if (resolverOps().getaddrinfo(host, nullptr, &hints, &list) != 0 || list == nullptr) {
        ipv6Available = 0;
        return 0;
    }
    for (addrinfo *ai = list; ai != nullptr; ai = ai->ai_next) {
        if (ai->ai_addr == nullptr || !isGlobalIPv6_(ai->ai_addr))
            continue;
        int fd = socket(ai->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            continue;
        // Binding succeeds only if the address belongs to this machine. No service was asked for,
        // so the port is 0 and the system picks a free one.
        int bound = bind(fd, ai->ai_addr, ai->ai_addrlen) == 0;
        closeKeepingError(fd);
        if (bound) {
            ipv6Available = 1;
            break;
        }
    }
    resolverOps().freeaddrinfo(list);
    // Addresses that could not be bound leave the cache at -1, so a later call probes again; a
    // failed lookup above was cached as 0.
    return ipv6Available == 1 ? 1 : -1;
}

int getAddrinfo_(const char *host, int port, int flags, int family, int socktype, addrinfo **out) {
    addrinfo hints{};
    hints.ai_flags = flags;
    hints.ai_socktype = socktype;
    hints.ai_family = dualStack ? family : AF_INET;
    // Must outlive the resolver call, which gets a pointer into it. Port 0 still passes a service,
    // "0"; a negative port passes none.
    std::string service;
    if (port >= 0)
        service = std::to_string(port);
    return resolverOps().getaddrinfo(host, port >= 0 ? service.c_str() : nullptr, &hints, out);
}

void setDualStack_(int on) {
    dualStack = on ? 1 : 0;
}

int getDualStack_() {
    return dualStack;
}

int toV4Mapped_(const sockaddr *in, sockaddr_in6 *out) {
    if (in == nullptr || out == nullptr || in->sa_family != AF_INET)
        return -1;
    const auto *v4 = reinterpret_cast<const sockaddr_in *>(in);
    std::memset(out, 0, sizeof *out);
    out->sin6_family = AF_INET6;
    out->sin6_addr.s6_addr[10] = 0xff;
    out->sin6_addr.s6_addr[11] = 0xff;
    std::memcpy(&out->sin6_addr.s6_addr[12], &v4->sin_addr.s_addr, 4);
    out->sin6_port = v4->sin_port;
    return 0;
}

const sockaddr *toV4MappedStatic_(const sockaddr *in) {
    if (toV4Mapped_(in, &mappedStatic) != 0)
        return nullptr;
    return reinterpret_cast<const sockaddr *>(&mappedStatic);
}

// Takes the last four bytes of any IPv6 address without testing for the mapped prefix;
// compareSockAddrMapped_ makes that test before it calls.
const sockaddr *fromV4Mapped_(const sockaddr *in) {
    if (in == nullptr || in->sa_family != AF_INET6)
        return nullptr;
    const auto *v6 = reinterpret_cast<const sockaddr_in6 *>(in);
    std::memset(&unmappedStatic, 0, sizeof unmappedStatic);
    auto *v4 = reinterpret_cast<sockaddr_in *>(&unmappedStatic);
    v4->sin_family = AF_INET;
    std::memcpy(&v4->sin_addr.s_addr, &v6->sin6_addr.s6_addr[12], 4);
    v4->sin_port = v6->sin6_port;
    return reinterpret_cast<const sockaddr *>(&unmappedStatic);
}

std::uint32_t mappedIPv4Part_(const sockaddr *addr) {
    if (addr == nullptr || addr->sa_family != AF_INET6)
        return 0;
    const unsigned char *a = v6Bytes(addr);
    return (std::uint32_t{a[12]} << 24) | (std::uint32_t{a[13]} << 16) |
           (std::uint32_t{a[14]} << 8) | a[15];
}

int isUnspecified6_(const unsigned char *a) {
    for (int i = 0; i < 16; i++)
        if (a[i] != 0)
            return 0;
    return 1;
}

int isLoopback6_(const unsigned char *a) {
    for (int i = 0; i < 15; i++)
        if (a[i] != 0)
            return 0;
    return a[15] == 1 ? 1 : 0;
}

int isMulticast6_(const unsigned char *a) {
    return a[0] == 0xff ? 1 : 0;
}

int isLinkLocal6_(const unsigned char *a) {
    // Covers fe80::/10: the top two bits of the second byte are 10, which is the range 0x80 to
    // 0xbf.
    return a[0] == 0xfe && a[1] >= 0x80 && a[1] <= 0xbf ? 1 : 0;
}

int isSiteLocal6_(const unsigned char *a) {
    return a[0] == 0xfe && a[1] >= 0xc0 ? 1 : 0;
}

int isV4Compat6_(const unsigned char *a) {
    for (int i = 0; i < 12; i++)
        if (a[i] != 0)
            return 0;
    return (a[12] != 0 || a[13] != 0 || a[15] >= 2) ? 1 : 0;
}

int isGlobalIPv6_(const sockaddr *addr) {
    if (addr == nullptr || addr->sa_family != AF_INET6)
        return 0;
    const unsigned char *a = v6Bytes(addr);
    if (isUnspecified6_(a) || isLoopback6_(a) || isMulticast6_(a))
        return 0;
    // One test covers link-local and site-local addresses, since their ranges meet at 0xc0 in the
    // second byte.
    if (a[0] == 0xfe && a[1] >= 0x80)
        return 0;
    if (isMappedBytes(a) || isV4Compat6_(a))
        return 0;
    return 1;
}
