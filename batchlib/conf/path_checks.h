// Checks and helpers for values that name paths, commands, environment
// settings or word lists.
//
// A two-part path value is a UNIX path, a "|" and a Windows path.  Paths of
// 4095 characters or more are refused.
#pragma once

// A count and an array of user IDs, as setParamUidList takes them.
struct uidListRec {
    int count;
    int *uids;
};

// The library's user-ID list (its length is not kept), or null.
extern int *paramUidList;

// A spool-style path: "/...", "\\\\server...", "D:...", a substitution
// pattern, or UNIX|Windows.  0 accepted (an empty value too), -1 refused.
// Leading white space of a single path is removed in place.
int checkSpoolDir(char *path);

// 1 when the accepted value names an existing directory (one trailing
// separator removed in place; a "\\\\server\\share" root tested with a
// trailing "/"), else 0.
int checkDirExists(char *dir);

// A job working or output directory: any single path, or UNIX|Windows with
// an absolute UNIX part.  0 accepted, -1 refused; name is for debug lines.
int checkJobCwdDir(char *path, const char *name);

// A new trimmed copy of a command without the one pair of double quotes
// that encloses it whole; null for a null command or no memory.
char *stripCommandQuotes(const char *command);

// Removes leading and trailing white space in place (the base library's, of
// baselib/rexec/file_copy.h).
void trimBlanksInPlace(char *text);

// Checks an ENV_VARS value ("name='value',..." in double quotes): 0 with
// *rebuilt the accepted pairs (null when none), or -1; the reserved names
// are left out with a warning.  zjqerrno 98 for every finding.
int checkEnvVars(char *value, const char *profile, char **rebuilt);

// One name='value' pair: 0 accepted (or empty), -1 refused (logged,
// zjqerrno 98), -2 a reserved name.  The reserved names are compared whole
// and without case.
int checkEnvPair(const char *pair, const char *profile);

// The words of a text without repeats (compared with case), first-seen
// order, in *words (a new array of new words): their number, 0 for no
// words (*words untouched), -1 with zjqerrno 55.
int uniqueWordList(const char *text, char ***words);

// Replaces paramUidList with a copy of the record's IDs (null for a null
// record or a count of 0).  0, or -1 when memory runs out.
int setParamUidList(const uidListRec *rec);
