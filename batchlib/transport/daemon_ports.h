// Where batch requests go: the master, query, per-host daemon, global policy
// daemon, job broker and proxy ports, the proxy hosts, the handshake choice,
// the retry settings, the master host name with its optional plug-in, the
// CPU-factor wait, and the calls to the job broker, the global policy daemon
// and a host's batch daemon.
//
// Ports are in network byte order; the caches are process-wide, unguarded.
#pragma once

#include <cstdint>

#include "baselib/xdr/header.h"
#include "batchlib/transport/server_conn.h"

// The master port used when ZJQ_QHB_PORT is unset and ZJQ_DEBUG has a value.
constexpr int QHB_DEBUG_PORT = 40000;
// The retry step in seconds when ZJQ_QUERY_RETRY_INTERVAL_STEP is unset or bad.
constexpr int QHB_RETRY_STEP_DEFAULT = 1;
// ZJQ_NTRIES unset: no limit.
constexpr int ZJQ_NTRIES_UNLIMITED = 2147483647;
// The tries getCpuFactorWait makes while the load-information daemon is
// silent, each after connTimeout seconds.
constexpr int CPU_FACTOR_WAIT_TRIES = 30;
// The master-name plug-in and its entry point.
constexpr const char *MASTER_NAME_LIB = "libzjqmname.dll";
constexpr const char *MASTER_NAME_SYM = "zjq_get_master_name";

// The master port, or 0 with zjqerrno 56.  Cached once found.
std::uint16_t getQhbPort();
// ZJQ_QUERY_PORT when it is a whole number above 0, else the master port.
std::uint16_t getQueryPort();
// 1 when every retryable opcode uses the query port.
int queryEnhEnabled();
// The per-host batch daemon port, or 0 with zjqerrno 56.  Not cached.
std::uint16_t getQndPort();
// The global policy daemon port, or 0 (zjqerrno 56 for a whole number whose
// low 16 bits are 0).
std::uint16_t getQrdPort();
// The job broker port, or 0.
std::uint16_t getQdlPort();
// The job broker host: ZJQ_QDEALER_HOST, or the master when it is unset or
// "ZJQ_MASTER"; null when none is known.
const char *getQdlHost();
// The proxy port, or 0.
std::uint16_t getProxyPort();

// One proxy host.
struct proxyHostEnt {
    char *hostName;     // owned
    std::int32_t fail;  // 0, or -1 once the host failed in the current call
};
// The hosts of ZQV_PROXY_HOSTS that the load-information daemon knows, in
// the order of the words; null with *count 0 when none.  Freed with
// freeProxyHosts.
proxyHostEnt **getProxyHosts(int *count);
void freeProxyHosts(proxyHostEnt **hosts, int count);

// The callserver option word of an opcode: CALL_SERVER_NO_HANDSHAKE or 0.
int qhbCallOptions(int opcode);
// The busy-retry step in seconds.
int qhbRetrySleep();
// ZJQ_NTRIES from the process environment, read once; unset and (unlike the
// C library's reading) values of 0 or less give ZJQ_NTRIES_UNLIMITED.
int getNtries();
// 0 when ZJQ_API_VERBOSE is "n", else 1.
int isApiVerbose();

// The master host name, or null with zjqerrno 53.  With caching on, a
// library-owned copy kept until freeCachedMasterName; otherwise a text
// owned by the plug-in or the load-information client, valid until the
// next call.
const char *getMasterName();
// Switches caching on for good and returns getMasterName().
const char *getMasterNameCached();
// Drops the cached copy.
void freeCachedMasterName();

// The CPU factor of a host (kind 1) or host model (other kinds), waiting
// for a silent load-information daemon at most CPU_FACTOR_WAIT_TRIES times;
// a static float, or null with zjqerrno 53.
float *getCpuFactorWait(const char *name, int kind);

// The request to the job broker; callserver's result, or -1 when the broker
// host, port or request header cannot be had.
int callqdl(char *req, int reqLen, char **replyBody, ZQVHeader *replyHdr, int *connectedSock,
            int extraFlag, lenData *extra);
// The same with the request header already decoded (null: it could not be).
int callqdlWithHeader_(const ZQVHeader *reqHdr, char *req, int reqLen, char **replyBody,
                       ZQVHeader *replyHdr, int *connectedSock, int extraFlag, lenData *extra);
// The request to the global policy daemon with its retries; the last
// callserver result, or -1 (zjqerrno 607 for an unset, unknown or not ready
// cluster).
int callqrd(char *req, int reqLen, char **replyBody, ZQVHeader *replyHdr, int *connectedSock,
            int extraFlag, lenData *extra);
// The request to the batch daemon of a host, without handshake; callserver's
// result when it is 0 or more, else -1.
int cmdCallQND_(const char *host, char *req, int reqLen, char **replyBody, ZQVHeader *replyHdr,
                int *connectedSock);

// Forgets the port caches, ZJQ_NTRIES, the master-name cache and the plug-in
// state, as at process start (for tests; the library never calls it).
void resetDaemonPorts_();
