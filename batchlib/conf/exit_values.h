// Requeue and success exit-value lists: the word splitter they share, the
// checker that validates a list and rewrites it in normal form, the builder
// of the requeue array that travels with a job, and the success checker.
//
// A requeue list holds numbers 0-255, "~n" (not on n, only beside "all"),
// "all", and an EXCLUDE( ... ) part of exclusive values.  The normal forms
// and the remembered values grow with the input, so a list of all 256
// values is accepted whole.
#pragma once

#include "batchlib/codec/batch_structs_xdr.h"

// Who gives the list to requeueEValuesCheck: the name argument is the
// queue, the application profile, or unused.
enum ExitValueCaller {
    EXIT_CALLER_QUEUE = 0,
    EXIT_CALLER_APP = 1,
    EXIT_CALLER_CMDLINE = 2,
    EXIT_CALLER_PARAMS = 3,
};

// Modes of buildRequeueExitValues: 2 stops at the first bad word, 3 marks
// every value exclusive, any other skips bad words and sets the warning.
constexpr int REQUEUE_BUILD_STRICT = 2;
constexpr int REQUEUE_BUILD_ALL_EXCLUSIVE = 3;
// First member of the element that ends a requeue array.
constexpr int REQUEUE_END_MARK = 255;
// Values of "all" and "~0" in the array.
constexpr int REQUEUE_ALL_VALUE = 2147483647;
constexpr int REQUEUE_NOT_ZERO_VALUE = 2147483646;

// The next blank-separated word in the word reader's buffer, or null.  A
// word is cut after its first '(' and before a ')' that is not its first
// character; the cursor is moved back so that the rest comes next.
char *getNextExitValueWord(char **cursor);

// Checks a requeue list.  0 when every word was accepted, else -1 with
// zjqerrno 98 (the findings logged, *normal the accepted words).  The
// command-line caller stops at the first finding: "word: " on standard
// error, zjqerrno 299-303 or 333, -1.  *normal is a new text or null.
int requeueEValuesCheck(char **normal, const char *text, const char *fileName, const char *name,
                        int lineNum, int caller);

// Builds the array of a checked list: {exclusive, value, 1} per value, then
// the end mark.  The number of elements with the mark, or -1 (zjqerrno 55,
// or in strict mode 299 or 300).  *values is a new array.
int buildRequeueExitValues(requeueExitValue **values, const char *text, int *warning, int mode);

// Checks a success list (caller 0 a queue, 1 an application profile): 0, or
// -1 with zjqerrno 98 after logging; *normal gets the accepted values, each
// followed by a blank (a single blank when none).
int successEValueCheck(char **normal, const char *text, const char *fileName, const char *name,
                       int lineNum, int caller);
