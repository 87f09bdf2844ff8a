// The query paths of vqshow: script or environment, summaries, the
// selective and the classic job query, and the closing stretch.
#pragma once

// Runs the query that the run state asks for and prints its results;
// returns the command's exit status.
int runJobQueries(int argc, char **argv);
