// Whether a pack submission is under way: the submission calls, the external
// check and the option parser treat the jobs of a pack file differently.
#pragma once

// 1 while a pack submission prepares its jobs, else 0.  Process-wide, without
// a lock: one submission runs at a time in a process.
extern int packMode;

// The pack file that the option -pack named (a pointer into the parsed
// argument vector), or null.  Read by the submitting command.
extern char *packFileName;

// The lines of the pack file, set by the submitting command before a pack
// submission and only read by it.  packLineNumbers holds each line's number
// in the file and ends with a 0; packLineErrors holds per line the text of
// the error that kept it from becoming a request, or null when it became
// the next request of the list.  Both null: no line numbers are printed and
// no unparsed lines are reported.
extern int *packLineNumbers;
extern char **packLineErrors;
