// vqshow's help table, printed with prtCmdHelp.
#pragma once

#include "batchlib/client/cmd_help.h"

extern const cmdHelpEnt vqshowHelpTable[];
