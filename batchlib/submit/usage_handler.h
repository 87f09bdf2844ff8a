// The usage texts of the submission commands and their help table.  The
// option parser registers prtSubmitUsage as the printer of the
// "ZJQ_BAD_VQPOSTARGS" handler that zjq_init installs when the library
// starts.
#pragma once

#include "batchlib/client/cmd_help.h"

// Prints the usage of the submission command that the options word selects
// (restart, modify or submit) to standard error and ends the process at once
// with exit status -1 (255), no exit handlers run; with a message buffer it
// prints nothing and returns.
void prtSubmitUsage(int options, char *msgBuf);

// The help table of the submission command (vqpost), read by prtCmdHelp:
// record 0 the general text, then the category records and the option
// records, ended by a record whose option, categories and description are
// all null.
extern const cmdHelpEnt vqpostHelpTable[];
