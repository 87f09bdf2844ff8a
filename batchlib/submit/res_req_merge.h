// Merging of several -R resource requirement strings into one: the split of
// a requirement into its eight bracketed sections, the section-by-section
// merge, the rusage alternatives, the checks the option parser runs on every
// -R value, and small text helpers of the submission options.
//
// Process-wide state (unguarded, one parse at a time): the split buffer, the
// exclusion list of parseExclUserGroups and the library's rusage alternatives
// list resReqRusageAlts.
#pragma once

// The sections, in the order every section vector uses.
enum ResReqSection {
    RES_REQ_SELECT = 0,
    RES_REQ_ORDER = 1,
    RES_REQ_RUSAGE = 2,
    RES_REQ_FILTER = 3,
    RES_REQ_SPAN = 4,
    RES_REQ_SAME = 5,
    RES_REQ_CU = 6,
    RES_REQ_AFFINITY = 7,
};
constexpr int RES_REQ_NSECTIONS = 8;

// The keyword of a section index, or null outside 0..7.
const char *resReqSectionKeyword(int section);

// The rusage alternatives: an owned array of owned strings and its count.
struct rusageAltList {
    char **alts;
    int count;
};

// The library's list that the option parser hands to sortBySections.
extern rusageAltList resReqRusageAlts;

// Frees every alternative and the array, then leaves an array of one null
// pointer and a count of 0: the empty list a parse starts from.  0, or -1
// (zjqerrno 55) when that array cannot be allocated (the list is then empty
// with no array).
int resetRusageAltList(rusageAltList *list);
// Frees every alternative and the array; the list is left with no array.
void freeRusageAltList(rusageAltList *list);

// The merge state of one parse of options.
struct resReqMergeState {
    char *merged[RES_REQ_NSECTIONS];  // owned; null while no text was given
    int firstMerge[RES_REQ_NSECTIONS];
    int counts[RES_REQ_NSECTIONS];  // strings that carried the section
};

// The state of a new parse: texts null, first-merge flags -1, counts 0.
void initResReqMergeState(resReqMergeState *state);
// Frees the merged texts and clears them.
void freeResReqMergeState(resReqMergeState *state);

// Splits the requirement into sections (texts point into a buffer of this
// module that the next call reuses); counts of the sections written
// explicitly are increased.  0; -1 for no text or a section without its "]";
// -5 when the buffer cannot be allocated.
int splitReqSections(const char *resReq, char **sections, int *counts);
// Merges one requirement string into the merged vector.  0, or a negative
// value with zjqerrno set (35 missing arguments, 95 syntax, 55 memory); on a
// failure the merged vector is cleared.
int sortBySections(const char *resReq, char **merged, int *firstMerge, int *counts, char ***alts,
                   int *numAlts);
// The merged requirement " keyword[text] ..." (heap; the caller frees it), or
// null with zjqerrno 55.
char *mergeSections(char **merged, const int *counts);
// Combines one rusage text (cut up in place) into the alternatives.  0, or -1
// when memory runs out (the list is then as it was).
int mergeRusageAlternatives(char *rusage, char ***alts, int *numAlts);

// 1 when the text holds both "{" and "}", else 0.
int isCompoundResReq(const char *text);
// 1 when a "(" stands between the first "rusage" and the first "]" after it.
int isMultiPhaseRusage(char *text);
// 1 when the -R values are compatible, else 0 after the message went into
// errBuf (when given; at most RES_REQ_MSG_SIZE bytes) or to standard error.
constexpr int RES_REQ_MSG_SIZE = 256;
int checkMultiResReqCompat(int severalR, int compound, int multiPhase, char *errBuf);
// The argument trimmed in place; a new text: "type == any" for "-",
// "select[]" for an empty argument, else a copy.  Null when memory runs out.
char *replaceDashwithTypeEqualAny(char *resReq);
// 1 when "slots" stands in the text as a keyword, else 0.
int hasSlotsKeyword(const char *text);
// 1 when no '!' stands anywhere but at the start, else 0; *atStart (when
// given) is 1 when the text begins with '!' and passed.
int checkBangAtStart(const char *text, int *atStart);
// Removes leading and trailing white space in place.
void trimWhiteSpace(char *text);
// 1 for null, "" or white space only, else 0.
int isBlankStr(const char *text);
// owned and add joined by a blank (the owned string is freed and replaced);
// a copy of add when owned is null; owned unchanged when add is null or
// memory runs out.
char *catWithBlank(char *owned, const char *add);
// A copy without leading and trailing white space, or null for no text, a
// blank one, or no memory.
char *dupTrimWs(const char *text);
// The "~group" words of the value as names (at most 64 characters each) in
// an array of this module that the next call releases.  0, or -1 (zjqerrno
// 830 for a word without '~', qwzerrno 23 when memory runs out).
int parseExclUserGroups(const char *value, char ***groups, int *count);
