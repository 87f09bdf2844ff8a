// vqshow's help table, printed with prtCmdHelp, and the usage exit.
#pragma once

#include "batchlib/client/cmd_help.h"

extern const cmdHelpEnt vqshowHelpTable[];

// Prints the synopsis of vqshow's help table (or the help hint) on standard
// error and ends the process with -1.
[[noreturn]] void usageExit(const char *cmd);
