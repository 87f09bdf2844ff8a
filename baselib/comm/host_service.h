// The older host-name service: a fixed cache of 6000 host entries with
// lifetimes and a DHCP mode, the cluster's hosts file with a hash cache of its
// names, the system resolver as a fallback, the host network filter
// preference, and the small services built on them (peer address texts,
// ports from "host:port" texts, domain cutting).
//
// State is process-wide and unlocked, and results live in static areas or
// in cache slots that later lookups reuse: single-threaded callers only.
#pragma once

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>

// One cache slot; a free slot has no name.  Every text, list and address is
// owned by the slot.
struct hostNSCacheEnt {
    char *h_name;             // official name, unified
    char **h_aliases;         // null-terminated
    std::int16_t h_addrtype;  // AF_INET
    std::int16_t h_length;    // 4
    char **h_addr_list;       // null-terminated 4-byte addresses (network order)
    std::int64_t loaded;      // when the entry was filled
    std::int64_t used;        // when the entry was last returned
    std::int32_t status;      // status word (bits 0 and 3: long lifetime; bit 1: DHCP client)
};

// A hosts-file hash cache entry: the first fields of a slot.
struct hashCacheEnt {
    char *h_name;
    char **h_aliases;
    std::int16_t h_addrtype;
    std::int16_t h_length;
    char **h_addr_list;
};

constexpr int HOST_NS_CACHE_SIZE = 6000;
constexpr int HOST_NS_LONG_TTL = 86400;

// Lookup option bits.
constexpr int HNS_HOSTS_FILE_ONLY = 1;  // no system resolver
constexpr int HNS_HONOUR_TTL = 2;       // lifetimes also in DHCP mode
constexpr int HNS_RELOAD = 4;           // reload now
constexpr int HNS_NO_LOAD = 8;          // only find, or reserve a slot

// Status hook: (name or null, lifetime, slot count) gives a status word or -1.
using hostNSStatusHook = int (*)(const char *name, int lifetime, int count);

// Installs the status hook (null: none).  Nothing in the libraries does.
void setHostNSStatusHook_(hostNSStatusHook hook);
// Replaces the host network filter words with copies of words[0..count-1]
// (count 0: none); 0, or -1 with qwzerrno 23.  Nothing in the libraries
// does; with no words every address has preference 0.
int setHostNSNetFilter_(int count, const char *const *words);

// 0 once the slots exist, -1 with qwzerrno 23 when they cannot be made.
int initHostNSCache();
// The slot of the name or address (owned by the cache, valid until a later
// lookup reuses it), or null with qwzerrno set.
hostNSCacheEnt *getHostNSEntByName(const char *name, int options);
hostNSCacheEnt *getHostNSEntByAddr(const in_addr *addr, int options);
// Fill the slot from the hosts file or the resolver; 0, or -1 with
// qwzerrno 46 (or 23).
int loadHostEntByName(const char *name, int options, hostNSCacheEnt *slot);
int loadHostEntByAddr(const in_addr *addr, int options, hostNSCacheEnt *slot);
// Stores a copy of the entry under its unified name; the slot or null.
hostNSCacheEnt *setHostEntry_(const hostent *entry);

// The slot when it has an address, or null (qwzerrno 46 for names of 128
// characters or more).
hostNSCacheEnt *Gethostbyname_ex_(const char *name, int options);
hostNSCacheEnt *Gethostbyname_(const char *name);
// The slot of the 4-byte address, or null; len and type are not used.
hostNSCacheEnt *Gethostbyaddr_(const void *addr, int len, int type);
// 1 when the name resolves, else 0.
int isValidHost_(const char *name);
// The official name (the slot's text), or null.
const char *getHostOfficialByName_(const char *name);
const char *getHostOfficialByAddr_(const in_addr *addr);
hostNSCacheEnt *getHostEntryByName_(const char *name);
hostNSCacheEnt *getHostEntryByAddr_(const in_addr *addr);
// The first 4-byte address of the host (the slot's), or null.
const char *getHostFirstAddr_(const char *name);
// The same, looked up again now.
const char *refreshHostAddr_(const char *name);
const char *refreshHostName_(const in_addr *addr);
// The local host's official name (VIRTUAL_HOSTNAME when set), or null.
const char *getMyOfficialHostName_();
// The slot of the address with its name replaced by the host name, and
// ":port" appended when the port (the service entry's, else the address's)
// is not defaultPort (network order).  Null when the address is unknown.
hostNSCacheEnt *getHostPortNameByAddr_(const sockaddr_in *addr, const servent *service,
                                       int defaultPort);
// The port after the first colon of "host:port" plus the service id (0 to
// 3; another id logs and adds nothing); -1 without a colon or a port.
int Getportbyhost_(const char *text, int serviceId);
// Cuts the name at its first dot.
void cutDomain_(char *name);
// "address:port" of an IPv4 socket address in a static buffer overwritten
// by the next call; "" for null.
const char *sockAddrText_(const sockaddr_in *addr);
// A malloc'd unified copy of the name (caller frees), or null with
// qwzerrno 23.
char *unifyHostNSOfficialName_(const char *name);

// Builds the hosts-file hash cache once.
void mkHashCache();
// The hash cache entry of the name (owned by the cache), or null.
hashCacheEnt *gethashCacheEnt(const char *name);
// A host entry from the hosts file (static, overwritten by the next call),
// or null.
hostent *my_gethostbyname(const char *name);
hostent *my_gethostbyaddr(const in_addr *addr);
// The resolver's entry for the name with the preferred address first, or a
// static copy holding only the best filtered address; null when none.
hostent *filteredGetHostByName(const char *name);
// The preference (0 best) of the address text by the host network filter,
// or -1.
int matchAddrWithZqvHostNetFilter(const char *addr);
// Refreshes the slots' status words from the hook (DHCP mode, once a day).
void refreshHostNSStatus_();
int isHostNSDhcp_();
int getHostNSCount_();
