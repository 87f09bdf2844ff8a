// Host names given by users: condensed host-name expressions reported through
// the batch error number, user host files, host-name files, slot sums and the
// sort order of host names with a cluster suffix.
#pragma once

#include "batchlib/records/id_lists.h"

// The number of names an expression yields, as countCondensedHosts_ returns
// it (-1 with *error set for a bad expression).
int countCondensedHosts(const char *expr, int *error);

// The checked list of checkCondensedHosts_ (splitCondensedHosts) or the
// expanded list of expandCondensedHosts_ (expandCondensedHosts); *count is
// the number of names in the list on entry and on return; a *count of 0
// starts a new list.  The caller frees the names and the array.  Null with
// *error copied into zjqerrno.
char **splitCondensedHosts(const char *expr, int *count, int limit, int *error);
char **expandCondensedHosts(const char *expr, int *count, int limit, int *error);

// Expands the expression into the caller's *list (*count names in it) within
// limit.  0, or -1 with *error copied into zjqerrno.
int expandCondensedHostsMax(const char *expr, int *count, int limit, int *error, char ***list);

// Reads a user host file: one host per line with an optional positive slot
// count (1 when absent), blank lines and '#' lines skipped; consecutive
// lines of the same host add up into one entry.  On success *list is a new
// list that the caller frees with freeAllocHostInfo and the total number of
// slots is returned.  -1 with zjqerrno 35 (no path), 653 (file not
// accessible), 54 (other open failure), 55 (no memory) or 654 (bad format;
// *lineNum, when given, holds the failing line, -1 when no line was at
// fault).  *list is untouched on failure.
int readHostFile(const char *path, allocHostInfo **list, int *lineNum);

// The sum of the list's slot counts; -1 for null.
int sumAllocSlots(const allocHostInfo *list);

// Reads the first word of each line of a file of host names.  On success
// *names is a new array of new strings (the caller frees each and the
// array) and the number of names is returned.  -1 with zjqerrno 35 (null
// argument), 54 (cannot open), 55 (no memory) or 52 (no name in the file).
int readHostNameFile(char ***names, const char *path);

// qsort order of host names (a and b point to char pointers): plain names
// in byte order first, then names of the form name@cluster ordered by their
// cluster part and then by the whole name.
int compareHostNames(const void *a, const void *b);
