// A connected pair of loopback stream sockets, the platform's socketpair.
#pragma once

#include <sys/socket.h>

namespace nt {

// Builds a connected pair of loopback TCP sockets: pair[0] is the accepted
// connection, pair[1] the connecting socket.  Only type 1 (stream) is served;
// the domain and protocol are ignored.  Only the connection that pair[1]
// itself made is accepted; any other peer reaching the listener first is
// refused.  Returns 0, or -1 (the Winsock error is set).  The caller closes
// both sockets.
int socketpair(int domain, int type, int protocol, int pair[2]);

}  // namespace nt

// Test hook: called once the listener is bound and listening, before the pair
// connects, with the listener's address.  Null removes it.
using SocketPairListenHook = void (*)(const sockaddr *addr, socklen_t len, void *arg);
void setSocketPairListenHook(SocketPairListenHook hook, void *arg);
