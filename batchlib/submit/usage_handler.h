// The usage texts of the submission commands.
#pragma once

// Prints the usage of the submission command that the options word selects
// (restart, modify or submit) to standard error and ends the process; with
// a message buffer it prints nothing and returns.
void prtSubmitUsage(int options, char *msgBuf);
