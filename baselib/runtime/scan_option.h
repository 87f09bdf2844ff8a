// The scanner of multi-character command-line options.
#pragma once

// Room that a caller's message buffer must give scanOption's reports.
constexpr int QWZ_SCAN_MSG_SIZE = 1024;

// Scans the word at nt::optind (winlib/getopt.h; the caller sets it, 1 for a
// new vector) against optionList, a text of entries each ending in '|' (no
// argument) or ':' (one argument), tried in order: an entry equal to the
// option, or one the option begins with (the argument then joined to it).
// Returns the entry's name (static text, overwritten by the next call) with
// nt::optarg set for an argument; null when the options end (no word left, a
// word without '-', or "--", which is consumed); ":" after an error, whose
// report goes into *msgBuf (QWZ_SCAN_MSG_SIZE bytes) when msgBuf and *msgBuf
// are set, else to standard error.
const char *scanOption(int argc, char **argv, const char *optionList, char **msgBuf);
