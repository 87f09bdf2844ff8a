// The classic query of vqshow: whole job records for the long display, the lists, the key:value
// record and the group headers.
#pragma once

#include "cmd/vqshow/run_options.h"

namespace qpath {

struct ClassicRequest;
struct RunCounters;

// The classic path: whole job records; returns the exit status of the
// closing stretch or ends the process.  opts has the short-display bit
// off (the request was built with it).  The path sets the query slots of
// printers, the run's printer record.
int classicPath(const RunOptions &opts, RunCounters &run, ClassicRequest &classic,
                PrinterState &printers);

}  // namespace qpath
