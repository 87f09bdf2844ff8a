// The -script and -env query of vqshow: the script or the environment of one job.
#pragma once

namespace qpath {

// -script or -env of one job: prints it and returns 0, or ends the process
// with 255 after a message.
int scriptEnvPath();

}  // namespace qpath
