// The single-letter option scanner of the command-line programs.
#pragma once

namespace nt {

// Copies of the scanner's state, refreshed at every return of getopt.  The
// scanner never reads them back: setting optind or opterr neither moves nor
// silences the scan.  Callers step optind themselves over the operands.
extern int optind;    // index of the next argument (initially 1)
extern int opterr;    // error-message switch (initially 1)
extern int optopt;    // the last option letter
extern char *optarg;  // the last option's argument, or null

// Scans argv for the letters of optstring: a letter followed by ':' takes an
// argument (the rest of the word or the next word), by "::" an optional one
// (the rest of the word only).  Returns the letter, '?' for a letter not in
// optstring or a missing argument (after a message on standard error), or
// -1 when the options end: at the first word not beginning with '-', after
// a word beginning with "--" (consumed), and at a lone '-' (left in place).
// optarg points into argv.  The state lives for the process: one scan per
// process.
int getopt(int argc, char *const argv[], const char *optstring);

}  // namespace nt

// Steps the scan back over the last option's argument so that the next
// getopt call reads it again; returns that argument (may be null).
char *ungetOptArg();
