// Host-name ranges: condensed host expressions such as host[1-10,15].
#pragma once

// Expands a condensed host expression (host[1-10,15]) into single names,
// appending to the list built since *count was last 0; null with *error set
// when the expression is invalid or more than limit names would result.
char **expandCondensedHosts_(const char *expr, int *count, int limit, int *error);
