// The -script and -env query of vqshow: the script or the environment of one job.
#pragma once

#include "cmd/vqshow/run_options.h"

namespace qpath {

// -script or -env of one job: prints it and returns 0, or ends the process
// with 255 after a message that starts with cmdName.
int scriptEnvPath(const RunOptions &opts, const char *cmdName);

}  // namespace qpath
