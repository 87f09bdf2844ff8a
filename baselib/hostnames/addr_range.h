// Address-range patterns: blank-separated lists such as "10.1.*.* fe80::0-ff",
// their validation and the test whether an address text matches a list.
//
// A pattern is IPv4 (up to 4 decimal fields split at "."), IPv4-mapped
// ("::ffff:" and an IPv4 pattern), IPv6 (up to 8 hexadecimal fields split at
// ":", "::" once) or one field.  A field is "*", N, N-M, N-* or *-M.  Only the
// first 2047 characters of a list are read.  The expansion buffer is static:
// callers use these routines from one thread.
#pragma once

// Field kinds.
constexpr int ADDR_FIELD_DEC = 1;
constexpr int ADDR_FIELD_HEX = 2;

// 1 when every pattern of the list is valid (also for null or a list without
// patterns); 0 with a log line otherwise.
int validateAddrRange(const char *list);

// 1 when a pattern of the list matches the address text, else 0; 1 for a
// null list, 0 for an empty list or a null or empty address.
int matchAddrRange(const char *list, const char *addr);

// 1 when the field is valid for the kind (ADDR_FIELD_DEC: 0..255,
// ADDR_FIELD_HEX: 0..ffff), else 0 (0 for another kind).
int checkRangeField_(const char *field, int kind);

// 1 when the address field's value lies in the pattern field's range, read
// in base 10 (ADDR_FIELD_DEC) or 16 (ADDR_FIELD_HEX); else 0.
int compareAddrValues(const char *patternField, const char *addrField, int kind);

// The IPv6 text with "::" expanded to eight groups, in a static 2048-byte
// buffer that the next call overwrites; the text itself is cut at its "::".
// Null for null.
char *expandIPv6Text_(char *text);

// 1 for "::ffff:" (any case) followed by a dotted text that is not itself
// mapped, else 0.  The text is lower-cased in place.
int isV4MappedText_(char *text);

// 1 when the text holds "." and is not IPv4-mapped, else 0.
int isIPv4RangeText_(const char *text);

// 1 when the text holds ":" and no ".", else 0.
int isIPv6RangeText_(const char *text);

// 1 when a pattern of the list could apply to the family (AF_INET: one that
// holds "." or no ":"; AF_INET6: one without "."), else 0 (0 for an empty
// list or another family).
int hasFamilyRange_(const char *list, int family);
