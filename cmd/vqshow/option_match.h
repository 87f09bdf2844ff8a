// Matchers that pull vqshow's multi-character options out of the argument
// vector before the single-letter scan.
#pragma once

// Each matcher examines argv[1] .. argv[*argc - 1] (argv[0] never), removes
// the words it consumes by shifting the later pointers (the null terminator
// included) down, and lowers *argc by the words removed.  Values point into
// the argument texts and are not copies, except those of handleMultiSectOpt.

// Removes every word equal to option.  1 when one was removed, 0 when none,
// -1 for a null option.
int handleMultiCharOptWithoutArg(int *argc, char **argv, const char *option);

// Consumes every word beginning with option: "-appX" gives the value "X",
// "-app X" the value "X" (whatever X begins with).  *value is the last
// occurrence's value, or null when there was none; 0.  -1 after a message
// when an occurrence is the last word and lacks its value.
int handleMultiCharOpt(int *argc, char **argv, char **value, const char *option);

// 1 when a word equal to option occurs (value null when it is the last word,
// else the value as handleMultiCharOpt gives it), 0 when none, -1 for a null
// option.
int handleMultiCharOptWithOptionalArg(int *argc, char **argv, char **value, const char *option);

// The first occurrence of option with the words after it up to the next word
// beginning with '-': *values is a null-terminated array of copies (the
// caller frees each copy and the array), or null when the option does not
// occur; 0.  -1 after a message on a missing value or when memory runs out.
int handleMultiSectOpt(int *argc, char **argv, char ***values, const char *option);
