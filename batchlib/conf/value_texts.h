// Small value-text helpers of the configuration readers that the submission
// client shares: the CPU frequency of a queue or job, blank trimming and the
// signed decimal test.
#pragma once

// Converts a CPU frequency text ("2.5", "800MHz", "100KHz"; a trailing GHz,
// MHz or KHz, written with that case, is the unit, GHz when none) into kHz.
// 0 with *khz set for 1 kHz to 1000 GHz; -1 with *khz 0 for a value of 0 or
// a text that is no number; -2 with *khz 0 outside that range.  A null text
// gives 0 kHz and 0.  When the working copy cannot be made: -1, *khz 0 and
// zjqerrno 55.
int parseCpuFrequency(const char *text, int *khz);

// A new copy (caller frees) without leading and trailing blanks (' ' only);
// null for a null text or when memory runs out.
char *dupTrimBlanks(const char *text);

// 1 when the text is digits where the first character that is not a digit
// may be '+', '-' or '.', and after a sign one further '.' may follow; 0
// for anything else, an empty or null text included.
int isSignedDecimalText(const char *text);
