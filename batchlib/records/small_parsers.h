// Small parsers of limit texts, job-group path checks, trimming and
// unquoting, paired Unix|Windows paths, memory-limit scaling, and the display
// forms of CPU frequencies and memory amounts.  No state; single-threaded.
#pragma once

#include <cstdint>

// An integer setting that was not given.
constexpr int INT_UNSET = static_cast<int>(0x80000001);

// Entries of a resource-limit array.
constexpr int RLIMIT_ARRAY_LEN = 12;

// ---- Parsers (the input is never changed) ----

// "[hours:]minutes" as minutes.  0 for null; -1 for a part that is not a
// whole non-negative 32-bit number; -2 for a total of 0 or less; -3 when the
// total in seconds would not fit in an int.
int parseHourMinute(const char *text);
// minutes * 60; 0 for a negative value, INT_MAX when it would not fit.
int minutesToSeconds(int minutes);
// The number of "N%" when lower < N < upper, else INT_MAX.
int parsePercent(const char *text, int upper, int lower);
// atoi of a whole 32-bit number, else INT_UNSET.
int parseIntOrUnset(const char *text);
// "first[:second]", each strictly between 0 and INT_MAX; an absent part is
// INT_MAX (both for null or "").  0, or -1 for a bad part or null outputs.
int parseIntPair(const char *text, int *first, int *second);
// atoi of the text after the first "options=", else 0.
int getOptionsValue(const char *text);
// atoi of the text after the first occurrence of key, else 0.
int getIntAfterKey(const char *text, const char *key);

// ---- Checks ----

// 1 for "/" or "/a/b" (no blank, no "//", no trailing '/'), else 0.
int isValidJobGroupPath(const char *text);
// 0 when every '*' is followed by the end, '/' or '*'; else -1.
int checkGroupWildcard(const char *text);
// 1 for a text beginning with %C, %H, %P, %U or %JG, else 0.
int isSubstPattern(const char *text);
// 1 when a - b (single precision) is strictly within 0.0001 of 0.
int floatEqual(float a, float b);
// 1 when every size entry (positions 1-5 and 8) is 0 or less or below 2^21
// (2^53 for the 64-bit form), so that scaling by 1024 cannot overflow.
int isMemRLimitInRange(const int *limits);
int isMemRLimit64InRange(const std::int64_t *limits);
// Positive size entries divided by 1024 (direction non-zero) or multiplied
// by 1024 (direction 0).
void scaleMemRLimits(int *limits, int direction);
void scaleMemRLimits64(std::int64_t *limits, int direction);

// ---- Trimming and unquoting ----

// Removes leading and trailing white space in place.
void trimSpaces(char *text);
// *result = a new copy (caller frees) with surrounding white space and one
// leading and one trailing double quote removed.  Null or "" leaves *result.
void stripQuotesDup(const char *text, char **result);

// ---- Paired paths "unix|windows" (cut in place where they say so) ----

// The Unix part (the text cut at '|'), or without '|' the text when it is an
// absolute path or a substitution pattern, else null.
char *unixPartOfPair(char *text);
// The Windows part (after '|'), or without '|' the text when it begins with a
// backslash, a drive letter or is a substitution pattern, else null.
char *windowsPartOfPair(char *text);
// The text cut at '|' with the white space before it removed.
char *partBeforeBar(char *text);
// The part after '|' without leading white space, else the text.
char *partAfterBar(char *text);
// Direction 1: '/' to '\'; else '\' to '/'.  At most 4096 characters.
void convertSlashes(char *text, int direction);

// ---- Display forms ----

// A new string (caller frees): KHz text as "%.2f KHz/MHz/GHz/THz"; "" for 0
// and "0.00 GHz" for null.  Null when memory runs out.
char *cpuFreqToStr(const char *text);
// The amount scaled from the configured unit for limits with its unit
// letter, or the amount itself in 'K' when no unit is configured.
void convertMemUnit(std::int64_t amount, float *value, char *unit);
