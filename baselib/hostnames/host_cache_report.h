// Maintenance and reports of the host-name cache: refreshes, explicit sets,
// updates and deletions, names with ports, the cache as text, in the log or
// in a file, and the small services the layer is built from (address-list
// copies, thread slots, log and status forwarders).
#pragma once

#include <netdb.h>
#include <pthread.h>
#include <sys/socket.h>

#include <cstddef>

#include "baselib/hostnames/host_cache.h"

// Refreshed address list of the host (caller frees), or null.
addrinfo *ns_refreshEntryByName_(const char *name);
addrinfo *ns_refreshEntryBySockaddr_(const sockaddr *addr);
// Refreshes each non-null name.
void ns_addHostCacheEntrys(char **names, int count);
// Refreshes status words in a DHCP environment.
void ns_updateCache();
// Stores the list as a resolver answer under its first canonical name and
// returns the cache's copy (caller frees), or null.
addrinfo *ns_setHostEntry_(const addrinfo *list);
// 1 replaced, 0 already that address, -1 not cached or failure.
int ns_updAddrInfoByName(const char *name, const sockaddr *addr);
// Removes the name cache key (a short, unified name) with all its entries.
void ns_deleteEntryByName_(const char *key);
// The host's list with the canonical name replaced by name or name:port
// (caller frees), or null.  portRecord: its first 16-bit field is the port
// in host order; defaultPort is in network order.
addrinfo *ns_gethostbyport_(const sockaddr *addr, const void *portRecord, int defaultPort);
// Allocates *out (caller frees) with the cache text of the host or of
// "ALL_HOSTS"; its length, or -1.
int ns_getHostCacheStr(const char *name, char **out);
int getAllHostCacheStr_(char **text, int *size, int *length);
int getOneHostCacheStr_(char **text, int *size, int *length, const cacheEnt *ce, const char *key);
// Logs the cache record of one host or all ("ALL_HOSTS"); an empty path
// logs, otherwise the file is appended to.  0 or -1.
int ns_logHostCache(const char *name, const char *path);
int logAllHostCache(const char *path);
int logOneHostCache(const cacheEnt *ce, const char *key, const char *path, int titleKind);
// Appends len bytes of add to the malloc'd text, growing it; the text or null
// (the text is then freed).
char *stringCat(char *text, const char *add, int len, std::size_t *size);
void dumpAddrinfo(const addrinfo *list, const char *caller, int level, const char *text);
void ns_logIPv6Options();
// A full copy (ns_freeAddrinfo_) or null; *failed 1 when memory ran out.
addrinfo *dupAddrinfo(const addrinfo *list, int *failed);
addrinfo *makeAiStructWithoutAddr(const char *name);
// Copies the address's previous name; 1, or -1 without an address key.
int getOldNameByAddr_(const sockaddr *addr, char *buf, int size);
void freeCacheEnt_(cacheEnt *ce);
void freeNameEnt_(nameEnt *ne);

// Thread slots: 0 or the system error.
int tlsAlloc_(pthread_key_t *slot);
void tlsFreeValue_(pthread_key_t slot);
int tlsFree_(pthread_key_t slot);
int tlsGetInt_(pthread_key_t slot);
// 0, -1 when memory runs out, or the system error.
int tlsSetInt_(pthread_key_t slot, int value);

void ns_log_(int level, const char *text);
int ns_callStatus_(const char *host, int ttl);
int ns_getaddrinfo_(const char *host, int port, int flags, int family, int socktype,
                    addrinfo **out);
int ns_getnameinfo_(const sockaddr *addr, socklen_t len, char *host, int hostLen, int flags);
int charInSet_(char c, const char *set);
