// The files behind the host-name cache: the cluster's hosts file with its
// host-name ranges, the DNS cache file ".hosts.dnscache" and the
// registered-hosts cache file "reghostscache".  Everything here runs under
// the host-name layer's lock unless stated otherwise.
#pragma once

#include <netdb.h>
#include <sys/socket.h>

#include <ctime>

#include "baselib/hostnames/host_cache.h"

// ---- Host-name ranges ----

// 1 when the text is a valid range expression (prefix[fields]), else 0.
int checkRangeSyntax(const char *text);
// 0 for a number, 1 for a single letter, -1 for anything else.
int chkRangeField(const char *field);
// The next name of the range after cur (empty cur: the first) written into
// cur (at least NS_MAX_NAME + 1 bytes); cur, or null when there is none.  An
// expression that is not a range is a plain name: it is its only name.
char *nextAlphaNumericRange(char *cur, const char *expr);
// How many names a walk of nextAlphaNumericRange over the expression gives
// at most: the values its fields hold (1 for a plain name, 0 for none).  A
// field that steps back into an earlier one (node[3-5,1-2]) would make the
// walk cycle; walks stop after this many names.
long long rangeNameCount_(const char *expr);
// 1 when the host is one of the expression's names, else 0.
int matchHostRange_(const char *host, const char *expr);
// Appends within size: 0 when all fitted, -1 when cut or already full.
int strAppendBounded_(char *buf, int size, const char *text);
// The next token of *cursor (advanced) in a shared static buffer, or null.
char *nextToken_(const char **cursor, const char *separators);

// ---- Hosts file ----

// Loads the hosts file into the name cache with source 1, once.
void makeNameCacheFromZQVHostFile();
// Loads a hosts-style file with the source; 0, or -1 (null path, no file).
int makeNameCacheFromFile(const char *path, int source);
// The address list from the hosts file lines naming the host (caller frees
// with ns_freeAddrinfo_), or null.
addrinfo *getAiFromZQVHostFileByName(const char *name);
// 0 with the host name of the address from the hosts file, else -1.
int getNiFromZQVHostFileBySockaddr(const sockaddr *addr, char *buf, int size);
// Appends the element to the entry's list (taking it over).
void insertCacheEntry(nameEnt *ent, addrinfo *element, const char *official);

// ---- DNS cache file ----

void loadZQVDnsCacheFile();
// Writes the DNS cache file when the interval (seconds; null: 86400) passed.
void checkDNSCacheFlush(const char *interval);
// Writes the DNS cache file; 0, or -1.
int flushHostDNSNameCacheToFile();
// The DNS cache file's path in buf (cut to size); buf.
char *getDnsCacheFilePath_(char *buf, int size);
void removeDnsCacheFile_();
// Drops everything loaded and re-initialises the caches.
void ns_resetCache_();
void setLastFlushTime_(std::time_t t);
std::time_t getLastFlushTime_();

// ---- Registered-hosts cache file ----

// The file's path (static), or null when neither switch is on.
const char *getRegHostsCacheFilePath();
void ns_setRegHostsCacheName_(const char *name);
// 1 when the file changed since its last load and was reloaded, else 0.
int setLastModifiedTime4RegHostsCache(const char *path);
// Reads the file into the registered-hosts table.  The file is trusted only
// when owned by root or the cluster administrator and not writable by group
// or others; otherwise it is logged and ignored.
void loadRegHostsCacheFile(const char *path);
// 1 same mapping exists, 0 stored, -1 an existing tagged mapping wins.
int addRegHostsCacheEntry_(const char *name, const char *addr, const char *tag);
int dumpRegHostsCacheFile();
int existInRegHostsCahe(const char *name);
// A one-element list (caller frees with ns_freeAddrinfo_), or null.
addrinfo *getAddrFromRegHostsCacheFilebyName(const char *name);
int getNiFromRegHostsCacheFileBySockaddr(const sockaddr *addr, char *buf, int size);
void initRegHostsCache_();
// Besides root, the user ID trusted to own the registered-hosts file (the
// cluster administrator); -1 (the default) trusts root alone.
void ns_setRegHostsCacheOwner_(long uid);
// The registered-hosts table (for the reports and tests).
hTab *regHostsTable_();
