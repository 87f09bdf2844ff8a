// Family-neutral IPv4 and IPv6 socket addresses: kind tests, ports,
// comparisons, texts, IPv4-mapped forms, availability probes and the address
// lookup that follows the dual-stack switch.
//
// Addresses are the platform's socket-address records (sockaddr_in, 16 bytes,
// or sockaddr_in6, 28 bytes); ports and IPv4 addresses are in network order.
// The static records and cached answers here are process-wide and unlocked.
#pragma once

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>

// Kinds of setSockAddrType_ and isSockAddrType_.
constexpr int SOCKADDR_LOOPBACK = 1;
constexpr int SOCKADDR_ANY = 2;

// 16 for IPv4, 28 for IPv6, -1 otherwise (and for null).
int getSockAddrLen_(const sockaddr *addr);
// The port in network order; -1 for another family or null.
int getSockAddrPort_(const sockaddr *addr);
// Sets the port (network order); 0, or -1 for null, a negative port or
// another family.
int setSockAddrPort_(sockaddr *addr, int port);
// 1 when the address is of the kind (loopback or any-address), else 0.
int isSockAddrType_(const sockaddr *addr, int kind);
// Writes the loopback or any-address into the address part (the port stays);
// 0, or -1 for null, another family or another kind.
int setSockAddrType_(sockaddr *addr, int kind);
// 0 when equal (ports ignored); otherwise the sign of the first differing
// address byte; -1 for null, different families or another family.
int compareSockAddr_(const sockaddr *a, const sockaddr *b);
// As compareSockAddr_, after turning an IPv4-mapped side into IPv4 when the
// other side is IPv4.
int compareSockAddrMapped_(const sockaddr *a, const sockaddr *b);
// 0 equal ports, 1 different ports (same family); -1 otherwise.
int compareSockAddrPort_(const sockaddr *a, const sockaddr *b);

// The address text in buf (IPv6 without brackets); with withPort 1 and a
// port other than 0, ":port" is appended when it fits.  Null on failure.
char *sockaddr_ntop(const sockaddr *addr, char *buf, int size, int withPort);
// The address text of the family's address (no port, no brackets) in buf, or
// null when it cannot be made or does not fit.
char *sockAddrToText_(int family, const sockaddr *addr, char *buf, int size);
// Parses an IPv4 text, or an IPv6 text while dual stack is on, into *out
// with its family set; 0, or -1.
int sockaddr_pton(sockaddr_storage *out, const char *text);
// Parses a text of the family into *out; 1, or -1 with errno set to the
// socket error (10022 invalid argument, 10047 family not supported).
int textToSockAddr_(int family, const char *text, sockaddr_storage *out);
// 1 when the text is an address of that family, else 0 (also for null).
int isIPv4Text_(const char *text);
int isIPv6Text_(const char *text);

// 1 or 0 when known (cached), -1 while it cannot be determined.
int isIPv4Available_();
int isIPv6Available_();

// Resolves host (null: none) and port (negative: no service) with the flags
// and socket type; the family asked is `family` while dual stack is on, else
// IPv4.  The resolver's result code; *out is freed by the caller with
// resolverOps().freeaddrinfo.
int getAddrinfo_(const char *host, int port, int flags, int family, int socktype, addrinfo **out);

// The process-wide dual-stack switch (off at start).
void setDualStack_(int on);
int getDualStack_();

// IPv4-mapped IPv6 forms.  toV4Mapped_ fills *out: 0, or -1 for null or a
// non-IPv4 input.  The static forms return records that the next call of the
// same routine overwrites; null for an input of the wrong family.
int toV4Mapped_(const sockaddr *in, sockaddr_in6 *out);
const sockaddr *toV4MappedStatic_(const sockaddr *in);
const sockaddr *fromV4Mapped_(const sockaddr *in);
// The last four address bytes of an IPv6 address, most significant first; 0
// for another family.
std::uint32_t mappedIPv4Part_(const sockaddr *addr);

// 1 for a global IPv6 address (not unspecified, loopback, multicast, link or
// site local, mapped or compatible), else 0 (also for null and IPv4).
int isGlobalIPv6_(const sockaddr *addr);
// Class tests on the 16 address bytes of an IPv6 address.
int isUnspecified6_(const unsigned char *a);
int isLoopback6_(const unsigned char *a);
int isMulticast6_(const unsigned char *a);
int isLinkLocal6_(const unsigned char *a);
int isSiteLocal6_(const unsigned char *a);
int isV4Compat6_(const unsigned char *a);
