// Host-list and name-list strings: the short form (each host once with its
// slot count), the long form (one name per slot), condensing name arrays into
// name/count lists, and small host-name and word helpers.
#pragma once

// Distinct names (owned) with counts.  The routines that return one own it:
// each call frees that routine's previous result.
struct nameCountList {
    int count;
    char **names;
    int *counts;
};

// Forms of the short host list.
constexpr int NAMELIST_FORM_COUNT_STAR = 1;  // "4*hostA hostB"
constexpr int NAMELIST_FORM_MCPU = 4;        // "hostA 4 hostB 2"

// Longest host name inside a list text.
constexpr int NAMELIST_MAX_NAME = 2047;

// The short form into the routine's static list (valid until its next call):
// with form 4 words alternate name and count, else each word is count*name
// or a bare name.  Entries keep their order and are not merged.  Null for an
// empty text, a form-4 name without its count, or no memory.
nameCountList *zjq_parseShortStr(const char *text, int form);
// The long form: each run of equal consecutive words is one entry with the
// run's length.  The empty list for a text of blanks; null for a null or
// empty text or no memory.
nameCountList *zjq_parseLongStr(const char *text);
// The list as text in a static heap string (valid until the next call):
// form 1 "%d*%s ", form 4 "%s %d ", else each name once per count, all
// followed by a blank.  Null for a null list or no memory.
char *zjq_printNameList(const nameCountList *list, int form);
// Distinct names of an array with their number of occurrences, in the order
// of first appearance; null names skipped.  The empty list for n <= 0, null
// for a null array with n > 0 or no memory.  Each routine owns its static
// result; the two differ only in that.
nameCountList *zjq_compressStrList(char **names, int n);
nameCountList *zjq_compressStrList2(char **names, int n);
// Splits "count*name": the name after the last '*' in a static buffer
// (valid until the next call) and the count written just before that '*'
// (1 without '*', for an empty name, or, with a message, for a count that is
// missing or not positive).  Null for null arguments.
char *zjq_splitName(const char *entry, int *count);

// A new string (caller frees) with the official form of a host name, a
// "@cluster" suffix kept; "lost_and_found" is copied unchanged.  When the
// lookup fails: a copy of a name with a cluster suffix, else null.  Null with
// zjqerrno 55 when memory runs out.
char *generateHostOfficialName(const char *name);
// strcmp of a and b, where a without '@' is compared with b's part before
// its '@'.
int compareHostAtCluster(const char *a, const char *b);
// 1 when the text begins with "nqs://".
int isNqsDest(const char *text);
// Writes "nqs://host:queue" for "queue@host" into buf.  0, or -1 (nothing
// written) when buf is too small or the text holds no '@'.
int nqsDestFromQueueHost(const char *text, char *buf, int size);
// Number of blank-separated words; -1 for null or no memory.
int countWords(const char *text);
// Replaces *result (freed first) by the distinct words of the text in the
// order of first appearance, joined by blanks; a bracketed group is one word
// without its inner white space.  0; -1 for no word (*result "") or null
// arguments; -2 when memory runs out (zjqerrno 55).
int uniqueWords(const char *text, char **result);
