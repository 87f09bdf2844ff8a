// Exit-value ranges: words "n", "n-m" and "~n-m" (exclude), the merge of
// overlapping ranges in a table, and the membership test of a range list.
#pragma once

#include "baselib/runtime/hash_table.h"

// One range {start, end}, the data of a range table's entry.
struct exitRange {
    int start;
    int end;
};

// Parses a range word: 0 with *exclude, *start and *end set, or -1 with
// *error (when error is not null) one of the reasons below.  The word is
// left as it was.
int parseExitRangeWord(char *word, int *exclude, int *start, int *end, const char **error);

// Merges the overlapping and touching ranges of a table in place; entries
// without data are removed.
void mergeExitRanges(hTab *tab);

// A new copy of a range (the copy hook of h_dupTab_), null for a null range
// or when memory runs out (logged).
void *myDupData(void *range);

// 1 when the value lies in an include range and in no exclude range of the
// text; 0 otherwise, and for a text with a bad word.
int isExitValueInRanges(const char *text, int value);
