// The selective query of vqshow: only the fields the output needs, for the built-in lists and the
// custom columns.
#pragma once

#include "cmd/vqshow/run_options.h"

namespace qpath {

struct RunCounters;

// The selective path: only the fields the output needs; returns the exit
// status of the closing stretch or ends the process.  The path sets the
// query slots of printers, the run's printer record.
int selectivePath(const RunOptions &opts, RunCounters &run, PrinterState &printers);

}  // namespace qpath
