// The option parser of vqshow and the product banner.
#pragma once

#include "cmd/vqshow/run_options.h"

// The product banner: the older one when legacy naming is configured.
const char *productBanner();

// Parses the command line into opts: the option words, modes, filters
// (pointing into argv), flags, -N factor, -o format and the job-ID
// arguments.  Removes the multi-character options it
// consumes from argv, lowering *argc.  Answers -h/-help and -V itself;
// every usage error or conflict ends the process (255 after its message,
// 0 for -V and successful help).
void do_options(int *argc, char **argv, RunOptions &opts);
