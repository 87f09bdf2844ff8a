// Parameter collection: name and value pairs of the parameters in force,
// stamped with the time they were collected, indexed, printed and sorted.
#pragma once

#include <cstdint>

#include "baselib/conf/params.h"

struct hTab;

// One pair; flags bit 0: value present, bit 1: extra present.
struct PKVP {
    std::int32_t flags;
    char *key;
    char *value;
    char *extra;
};

// A pair list; text is the creation time in ctime form (newline included).
struct PKVPs {
    std::int32_t count;
    char *text;
    PKVP *entries;
};

// Fills *out with one pair per set row of list (may be null), then of
// baseParams.  The pairs own copies of the names and values, so freePKVPs
// releases the result.  0, or -1 with qwzerrno 3 or 23.
int collect_conf_params(PKVPs *out, const confParamEnt *list);
// Frees every entry's texts, the text and the entry array; count becomes 0.
void freePKVPs(PKVPs *pairs);
// Indexes the pairs by key into tab (277 buckets); a repeated key keeps the
// first pair.  The table refers to the pairs.  0, or -1 with qwzerrno 3.
int indexPKVPs(PKVPs *pairs, hTab *tab);
// Removes the named keys from tab (the pairs stay); with check set, nothing
// is removed when ZQV_ENABLE_ZAN is N.  0, or -1 with qwzerrno 3.
int removePKVPKeys(const char *const *names, hTab *tab, int check);
// Prints "\t%s = %s\n" for the named keys found (or every key).  0, or -1.
int printPKVPs(hTab *tab, const char *const *names);
// A new array (caller frees it) of the table's pairs sorted by key, with
// *count; null with qwzerrno 3 or 98.
PKVP **sortPKVPs(hTab *tab, int *count);
void printPKVPArray(PKVP **pairs, int count);
// -1, 0 or 1 by the byte order of the keys.
int comparePKVPKeys(const void *a, const void *b);
