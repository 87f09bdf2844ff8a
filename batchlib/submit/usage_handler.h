// The usage texts of the submission commands, and their registration as the
// printer of the "ZJQ_BAD_VQPOSTARGS" handler that zjq_init installs.
#pragma once

// Prints the usage of the submission command that the options word selects
// (restart, modify or submit) to standard error and ends the process; with
// a message buffer it prints nothing and returns.
void prtSubmitUsage(int options, char *msgBuf);

// Makes prtSubmitUsage the usage printer of the exception handler; the
// submission calls run it before their option parser can raise.
void registerSubmitUsage();
