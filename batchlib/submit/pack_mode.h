// Whether a pack submission is under way: the submission calls, the external
// check and the option parser treat the jobs of a pack file differently.
#pragma once

// 1 while a pack submission prepares its jobs, else 0.  Process-wide, without
// a lock: one submission runs at a time in a process.
extern int packMode;

// The pack file that the option -pack named (a pointer into the parsed
// argument vector), or null.  Read by the submitting command.
extern char *packFileName;
