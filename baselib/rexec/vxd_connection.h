// Connections to the remote-execution daemon VXD: the client's start-up, the
// table of open connections (one TCP connection per remote host, found by the
// host's official name and by socket), opening an authenticated connection
// and dropping one.
//
// Process-global state used from one thread; nothing here takes a lock.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>

#include "baselib/conf/params.h"
#include "baselib/runtime/bitset.h"
#include "baselib/runtime/hash_table.h"

struct zqvAuth;

// Host names are handled in buffers of this size.
constexpr int VXD_HOST_BUF = 1025;
// At most this many connections per process (the listings' size).
constexpr int VXD_MAX_CONNECTIONS = 256;
// The port with ZQV_VXD_DEBUG set and no ZQV_VXD_PORT.
constexpr int VXD_DEBUG_PORT = 36002;
// Connect time-out without ZQV_VXD_TIMEOUT, in seconds.
constexpr int VXD_CONNECT_TIMEOUT = 120;

// Options of vxdClientInit: keep the effective identity.
constexpr int VXD_INIT_KEEP_EUID = 0x1;
// Options of vxdConnect: do not run the master external check program.
constexpr int VXD_CONN_NO_MXVET = 0x4;

// One slot of the connection table.
struct HostSock {
    std::int32_t sock;     // the connection to the host's VXD, -1 none
    std::int32_t auxSock;  // a second descriptor kept and listed with the slot, -1 none
    std::int32_t refCode;  // code of the last request sent whose acknowledgement is unread, -1 none
};

// One {socket, host} node of the socket list, newest first.  host is the key
// string of the table entry, not a copy.
struct vxdSockNode {
    std::int32_t sock;
    const char *host;
    vxdSockNode *next;
};

// One entry of vxdListConnections.
struct vxdConnInfo {
    const char *host;
    std::int32_t sock;
    std::int32_t auxSock;
};

// The connection table: official host name -> HostSock (owned by the entry).
extern hTab vxdHostTable;
// The socket list.
extern vxdSockNode *vxdSockList;
// Sockets whose connect acknowledgement has been read (bit = socket number).
// A request routine tests the bit before its first request on a connection;
// when it is clear it sets it and reads the acknowledgement (ackReturnCode_).
extern bitSet *vxdAckedSocks;

// The client state.
struct vxdClientState {
    sockaddr_storage vxdAddr;  // family from getHxdFamily_, port the VXD port
    int vxdPort;               // host order
    std::uint8_t privileged;   // the effective user was the superuser at start-up
    int nextReserved;          // index of the next reserved privileged socket to hand out
    int reservedCount;         // the sockets opensocks_ reserved
    int initialised;
};
extern vxdClientState vxdClient;

// The module's own parameters, filled by vxdClientInit.
enum vxdParamRow { VXD_ZJQ_KRB_TGT_FWD, VXD_ZJQ_KRB_LIB_PATH, VXD_PARAM_COUNT };
extern confParamEnt vxdParams[VXD_PARAM_COUNT + 1];

// Starts the client: privileged mode, the module parameters, the waiter list,
// the VXD port (ZQV_VXD_PORT unless 0, 36002 with ZQV_VXD_DEBUG, else the
// "vxd" tcp service), the connection table and the acknowledged set.  The
// number asked for (opensocks_'s result in privileged mode with ZQV_AUTH
// unset), or -1 with qwzerrno (23, 27 "Vxd is not a registered service").
int vxdClientInit(int numPrivSocks, int options);

// The socket of the host's connection, opened and sent the connect request
// (request 1, its acknowledgement left pending) when there is none.  -1 with
// qwzerrno 23, 40, 46 or 70 (also for the 257th connection).
int vxdConnect(const char *host, int options);
// vxdConnect(host, 0).
int vxdConnectDefault(const char *host);
// With the caller's authentication data (null: computed as vxdConnect does);
// the check program always runs and the options word is 0.
int vxdConnectWithAuth(const char *host, zqvAuth *auth);
// Computes the authentication data and the check program's output once per
// process and reuses them for every later connection.
int vxdConnectCachedAuth(const char *host);

// Removes the host's slot (the caller closed its socket before); the tasks on
// that socket become lost and its acknowledged bit is cleared.  Nothing for a
// host without a slot.
void vxdDropConnection(const char *host);

// Finds or adds the host's slot (a new one has all three fields -1); a
// socket other than -1 is stored and pushed on the socket list, a second
// descriptor other than -1 and a non-negative code are stored.  0, or -1
// with qwzerrno 23 when memory runs out (nothing half added).
int hostIndex_(const char *host, int sock, int auxSock, int refCode);
// The slot of the host's official name, or null.
HostSock *vxdFindHostSock(const char *host);
// 1 with socks[0] the socket and socks[1] the second descriptor when the
// host has a slot, else 0.
int vxdHostSock(const char *host, int socks[2]);
// 1 when the host has a slot with a socket, else 0.
int vxdIsConnected(const char *host);
// The slot's pending reference code, or -1.
int vxdPendingRefCode(const char *host);
// Sets the slot's pending reference code; the slot, or null.
HostSock *vxdSetPendingRefCode(const char *host, int refCode);
// 0 with the host name of the socket in hostBuf (VXD_HOST_BUF bytes); -1 with
// "ZQV_HOST_NULL" when the socket is not in the socket list.
int vxdSockToHost(int sock, char *hostBuf);
// Removes the host's slot and its socket-list node; the slot's socket, or -1
// when there is none.
int vxdRemoveHost(const char *host);
// The host names of every slot, null-terminated (static, overwritten by the
// next call).
char **vxdConnectedHosts();
// *list points at a static array of the slots; the number of entries.
int vxdListConnections(vxdConnInfo **list);
// Pushes a {socket, host} node at the head of the socket list; 0, or -1 with
// qwzerrno 23.  host must be a slot's key (the node does not copy it).
int vxdAddSockHost(const char *host, int sock);

// 1 when fd is one of the descriptors of a connection-table entry.
bool vxdIsTableSocket(int fd);

// Test seam: the effective user ID that decides the privileged mode
// (nt::geteuid unless a test puts its own in; null restores it).
using vxdEuidFn = unsigned (*)();
void setVxdEuidSource_(vxdEuidFn fn);
// Test seam: forgets the connection table, the socket list, the acknowledged
// set, the task table, the waiters and the cached authentication, as at
// process start (sockets are not closed).
void vxdClientReset_();
