// Address patterns (address/prefix-length words) and the host network
// filter: validation, parsing, prefix matching, preferring a matching address
// in address lists and host entries, and ordering lists by address family.
//
// A pattern text is words separated by single blanks, each an address, "/"
// and a decimal prefix length of 0 to 32 (empty counts as 0).  Words longer
// than 65 characters that a blank follows are read as empty, which ends a
// walk.  Nothing here logs or locks: the host-name layer calls it under its
// own lock.
#pragma once

#include <netdb.h>
#include <sys/socket.h>

// One parsed pattern: the address (family and address in the layout of the
// socket-address storage) and its prefix length.
struct addrPattern {
    sockaddr_storage addr;
    unsigned char prefixLen;
};

// A parsed pattern list; free with freeAddrPatternList_.
struct addrPatternList {
    int count;
    addrPattern *patterns;
};

// Size of a word buffer of the pattern walks (65 characters and the end).
constexpr int ADDR_PATTERN_WORD = 66;

// 0 when every word is a valid IPv4 pattern with four dotted parts (null:
// 0), else -1.
int checkAddrPatternList_(const char *text);
// 0 with *out a new list of the valid IPv4 words (caller frees with
// freeAddrPatternList_); a null text gives 0 and leaves *out alone.  -1 for
// a null out pointer, or when memory runs out (then *out holds an empty list
// when one could be made).
int parseAddrPatternList_(const char *text, addrPatternList **out);
// Frees the array and the list; 0, or -1 for null.
int freeAddrPatternList_(addrPatternList *list);
// 0 with the IPv4 address and prefix length of the word in *pattern, else -1.
int parseAddrPattern_(const char *word, addrPattern *pattern);
// 0 with the prefix length in *out and the word cut at its slash; -1 for no
// slash, a prefix that is not all digits or one outside 0..32.
int splitPrefixLength_(char *word, unsigned char *out);
// 1 when every character is a decimal digit (also for ""), else 0.
int isAllDigits_(const char *text);
// 0 when the text has at least four non-empty parts between dots, else -1.
int hasFourDottedParts_(const char *text);
// Copies the first blank-separated word into buf (empty when it does not
// fit in size-1 characters) and returns the text after the blank; after
// the last word (cut to size-1) null.
const char *nextPatternWord_(const char *text, char *buf, int size);

// 1 when the first n bits of the two addresses are equal (IPv4 in network
// order; n = 0 matches all).
int ipv4PrefixMatch_(in_addr_t a, in_addr_t b, int n);
int ipv6PrefixMatch_(const in6_addr *a, const in6_addr *b, int n);
// 1 when both elements have the same family and match under the prefix.
int addrinfoPrefixMatch_(const addrinfo *a, const addrinfo *b, int n);

// Moves the first element, in list order, that a pattern matches to the
// head of *list.  1 when one matched, else 0 (list unchanged).
int preferAddrinfoByText_(addrinfo **list, const char *text);
// The same with a parsed list: 1 matched, 2 no match in a one-element list,
// 0 no match otherwise (and for an empty list), 3 for no pattern list.
int preferAddrinfo_(addrinfo **list, const addrPatternList *patterns);
// Swaps the first matching IPv4 address of the entry with its first one: 1
// matched, 2 no match with one address, 0 no match with several (or none),
// 3 for no pattern text or list.
int preferHostentAddrByText_(hostent *entry, const char *text);
int preferHostentAddr_(hostent *entry, const addrPatternList *patterns);
// Reorders *list: the preferred family first (by which families the host
// can use and the prefer-IPv6 switch), then the other, then the rest, each
// group in its old order; the first canonical name moves to the new head.
void orderByPreferredFamily_(addrinfo **list, int preferIPv6);
// Makes the element the head of *list (nothing when it is not in it).
void moveAddrinfoToFront_(addrinfo *element, addrinfo **list);

// The system's host entry for the name or address with the preferred
// address first; null when the host is unknown.  The entry belongs to the
// lookup and is overwritten by the next one.
hostent *getHostByNameText_(const char *name, const char *text);
hostent *getHostByNameList_(const char *name, const addrPatternList *patterns);
hostent *getHostByAddrText_(const void *addr, int len, int type, const char *text);
hostent *getHostByAddrList_(const void *addr, int len, int type, const addrPatternList *patterns);

// Copies the system's host entry for the name into *record and buf (size
// bytes), which hold everything it points to.  0 with *result = record and
// *error 0; -1 with the lookup's error (11001 host not found, 11002 try
// again, 11003, 11004 no data) for an unknown host, or 11003 for a missing
// argument or a buffer that is too small.
int getHostByNameCopy_(const char *name, hostent *record, char *buf, int size, hostent **result,
                       int *error);
int getHostByNameCopyText_(const char *name, hostent *record, char *buf, int size, hostent **result,
                           int *error, const char *text);
int getHostByNameCopyList_(const char *name, hostent *record, char *buf, int size, hostent **result,
                           int *error, const addrPatternList *patterns);
// Deep copy of src into *record with its texts, arrays and addresses in buf;
// 0, or -1 when it does not fit.
int copyHostent_(hostent *record, char *buf, int size, const hostent *src);
// Copies the text and its end into pos; the position after it with
// *remaining reduced, or null (nothing changed) when it does not fit.
char *copyIntoBuffer_(char *pos, const char *text, int *remaining);

// Resolves with the resolver table, then prefers by the patterns and orders
// by family; 0, or the resolver's error.  The caller frees *res with
// resolverOps().freeaddrinfo.
int getAddrinfoText_(const char *node, const char *service, const addrinfo *hints, addrinfo **res,
                     const char *text, int preferIPv6);
int getAddrinfoList_(const char *node, const char *service, const addrinfo *hints, addrinfo **res,
                     const addrPatternList *patterns, int preferIPv6);
