// Host lists with exclusions: a list such as "all ~hostA ~groupB" turned
// into the explicit list of the hosts that remain, and the test whether a
// member list excludes a name.
#pragma once

// One candidate host: text holds the name and, when a preference was given,
// the preference right behind the name's terminating NUL; preference points
// at it, or is null.  text is owned by the cell.
struct hostCell {
    char *text;
    char *preference;
};

// Resolves the "~" exclusions of a host list.  withPreferences is 1 for
// queue host lists (a name may carry '+' and a number).  textAsWritten (may
// be null) is the caller's copy of the list; an exclusion that names nothing
// is removed from it.  With a result of 0 or more, *result is a new host
// list the caller frees: the remaining hosts, or the list's own words when
// nothing was excluded.  Returns the number of hosts removed, -1 when memory
// runs out, -2 for a syntax fault, -3 when every host would be excluded.
int resolveBatchNegHosts(const char *text, char **result, int withPreferences,
                         char **textAsWritten);

// Fills cell with copies of name and preference (may be null).  The cell's
// size (name length plus 1, or plus the preference's length plus 2), or 0
// when memory runs out (qwzerrno 23).
int fillCell(hostCell *cell, const char *name, const char *preference);

// Appends one cell per host of the host table (of the cluster's host list
// when the table is empty) with that preference to *cells, growing it, and
// adds each cell's size to *size and 1 to *count.  1, or 0 when memory runs
// out (the cells appended so far stay).
int addAllHostCells(int *size, int *count, hostCell **cells, const char *preference);

// 1 when a "~" word of memberText that is not a host-name pattern excludes
// name (the same host, or a host group or partition holding it), else 0.
int isExcludedByList(const char *memberText, const char *name);
