// Host-name ranges: condensed host expressions such as hostA[1-10,15]x, their
// validation, counting and expansion into single host names.
//
// Every failure sets qwzerrno (139 to 148, or 98 when memory runs out) and
// stores the matching batch error number in the caller's error out-argument.
// Result lists are malloc'ed arrays of malloc'ed names; the caller owns every
// list it received and frees the names and the array.  Not reentrant: the
// expansion calls keep module-static lists.
#pragma once

// Batch error numbers of the condensed-expression failures.  The batch
// library's error table owns these numbers and their texts; they are named
// here so that the base library can report them.
constexpr int ZJQE_RANGE_OPEN_BRACKET = 341;     // base 139
constexpr int ZJQE_RANGE_END_INDEX = 342;        // base 140
constexpr int ZJQE_RANGE_COMMA = 343;            // base 141
constexpr int ZJQE_RANGE_CONDENSED = 344;        // base 142
constexpr int ZJQE_RANGE_START_GT_END = 345;     // base 143
constexpr int ZJQE_RANGE_TOO_MANY_DIGITS = 346;  // base 144
constexpr int ZJQE_RANGE_END_DIGITS = 347;       // base 145
constexpr int ZJQE_RANGE_END_PREFIX = 348;       // base 146
constexpr int ZJQE_RANGE_NOT_INDEX = 349;        // base 147
constexpr int ZJQE_MAX_ASKED_HOSTS = 375;        // base 148
constexpr int ZJQE_RANGE_NO_MEM = 55;            // base 98

// The limit callers pass when they accept any number of names.
constexpr int CONDENSED_NO_LIMIT = 2147483647;

// Character classes of the validator.
enum condensedCharClassNum {
    CC_COMMA = 0,
    CC_DASH = 1,
    CC_OPEN = 2,
    CC_CLOSE = 3,
    CC_DIGIT = 4,
    CC_OTHER = 5,
    CC_END = 6,
    CC_COLON = 7,
};

// The validator class of a character (0 is the end of the text).
int condensedCharClass_(int c);

// The batch error number matching a base error number of this module (139 to
// 148 and 98); 0 for any other number.
int condensedBatchErrno_(int baseErr);

// The number of names the expression yields (1 for a plain name), or -1 with
// qwzerrno and *error set.  Validates one bracket group only: a second group
// is an error (142).
int countCondensedHosts_(const char *expr, int *error);

// Returns str grown by text (a new string when str is null).  When memory
// runs out qwzerrno is 98 and str is returned unchanged.  text null: str.
char *appendStr_(char *str, const char *text);

// Expands one bracket group into a module-static list, started afresh when
// *count is 0, and returns it with *count updated.  An expression without
// "[" or "]" is added as one copy.  When memory runs out every name of the
// list and the list are freed, *count is 0, qwzerrno 98 and null returned.
char **expandCondensedGroup_(const char *expr, int *count);

// The same into the caller's list (*list may be null, *count its names).
// Returns *list, or null after freeing the whole list when memory runs out.
char **expandCondensedInto_(const char *expr, int *count, char ***list);

// The engine of the expansion calls: validates, counts (adding every group's
// names to *total), checks limit against *total plus *count, and appends to
// *list / *listCount the expanded names, or with keep set the expression
// itself with its last group left unexpanded.  Handles any number of groups.
// Returns *list with *count set to *listCount, or null after freeing the
// whole list (*listCount and *count 0) with the errors set.
char **condensed_parser(const char *expr, int *count, int limit, int *error, int *total,
                        char ***list, int *listCount, int keep);

// Validates and counts like expandCondensedHosts_, but its module-static
// list receives the expression itself (leading groups expanded, the last
// group kept).  A *count of 0 starts a new list.  Returns the list or null.
char **checkCondensedHosts_(const char *expr, int *count, int limit, int *error);

// Expands a condensed host expression into single names, appending to the
// module-static list built since *count was last 0 (*count is the number of
// names in it on entry and on return).  Null with the list freed, *count 0
// and *error set when the expression is invalid, memory runs out, or more
// than limit names would be in the list.
char **expandCondensedHosts_(const char *expr, int *count, int limit, int *error);

// Expands a one-group expression into the caller's list (*count names in it
// on entry and on return) when the names fit within limit together with
// those already there.  0, or -1 with the errors set; on the limit error
// *count is set to 0 and the list is left alone.
int expandCondensedHostsMax_(const char *expr, int *count, int limit, int *error, char ***list);
