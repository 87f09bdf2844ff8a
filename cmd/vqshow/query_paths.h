// The entry of vqshow's query paths (script or environment, summaries, the
// selective and the classic job query, each in a file of its own) and the
// check of the fields the master supports.
#pragma once

#include "cmd/vqshow/run_options.h"

// Runs the query that opts asks for and prints its results; returns the
// command's exit status (0, or 255 for -1) or ends the process with it.
// opts is the one record main owns: the choice of the query path settles
// its last changes here, before the path reads it.
int runJobQueries(int argc, char **argv, RunOptions &opts);

// 1 when any of the count requested field identifiers is not below
// supported, else 0 (also when either count is not above 0 or fields is
// null).
int hasUnsupportedField(int count, const int *fields, int supported);
