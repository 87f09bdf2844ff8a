// Client-side checks of a job's resource requirement text: whether it is
// well formed, and the largest memory and swap amounts its rusage sections
// reserve.  Purely textual; the section buffers are module-level, so the
// check is not reentrant.
#pragma once

#include <cstddef>

struct submitJobReq;

// The section slots of a split, in this order.
constexpr int RESREQ_NSECTIONS = 8;
enum resReqSection {
    RESREQ_SELECT = 0,
    RESREQ_ORDER,
    RESREQ_RUSAGE,
    RESREQ_FILTER,
    RESREQ_SPAN,
    RESREQ_SAME,
    RESREQ_CU,
    RESREQ_AFFINITY,
};

// Classifications of checkResReqStr_r.
constexpr int RESREQ_CLASS_UNBALANCED = -1;  // unequal numbers of "{" and "}"
constexpr int RESREQ_CLASS_SIMPLE = 0;
constexpr int RESREQ_CLASS_COMPOUND = 1;
constexpr int RESREQ_CLASS_ALTERNATIVE = 2;
constexpr int RESREQ_CLASS_SINGLE_BAR = 3;  // a "|" that is not part of "||"
constexpr int RESREQ_CLASS_SINGLE_AMP = 4;  // a "&" that is not part of "&&"

// Check options (checkResReq_r).
constexpr int RESREQ_CHK_SECTIONS_ONLY = 0x8;  // split only, no rusage check
constexpr int RESREQ_CHK_TERM = 0x10;          // a compound or alternative term: no "||" in rusage

// Parse flags (parseResReq_r).
constexpr int RESREQ_PARSE_RUSAGE = 0x4;
constexpr int RESREQ_PARSE_NEW_SPLITTER = 0x2000;
constexpr int RESREQ_PARSE_NO_ALTERNATIVES = 0x4000;

// Result codes inside the check.
constexpr int RESREQ_ERR_SYNTAX = -1;
constexpr int RESREQ_ERR_USAGE = -3;
constexpr int RESREQ_ERR_MEMORY = -5;

// The largest memory (maxVal[0]) and swap (maxVal[1]) amounts of the rusage
// sections of text; the caller presets both.  0 when the text passed the
// check, else -1.  Of req only options3 is read; text is not changed.
int getMaxValFromRusage_r(const char *text, const submitJobReq *req, float *maxVal);

// The classification of text (RESREQ_CLASS_*).
int checkResReqStr_r(const char *text);

// 1 when text holds a "||" between two brace groups at the top level.
int isAlternativeResReq_r(const char *text);

// Checks one simple requirement with either splitter.  0 or -1.
int checkResReq_r(const char *text, float *maxVal, int options);

// Splits and (with RESREQ_PARSE_RUSAGE) checks the rusage section.  0 or a
// negative code.
int parseResReq_r(const char *text, float *maxVal, int flags);

// The two splitters: sections[k] points into a module-level buffer valid
// until the next split.  0, -1 or -5.
int parseSection_new_r(const char *text, char **sections);
int fillSections_r(const char *text, char **sections);
int parseSection_r(const char *text, char **sections);

// The next piece of the split buffer at *pos.  Returns RESREQ_PIECE_END,
// RESREQ_PIECE_UNTERMINATED, RESREQ_PIECE_BARE (text up to *next, from *pos)
// or a section index (the section's text from *start, its "]" at *next).
constexpr int RESREQ_PIECE_END = -1;
constexpr int RESREQ_PIECE_UNTERMINATED = -2;
constexpr int RESREQ_PIECE_BARE = -3;
int getNextSection_r(char *pos, char **start, char **next);

// The rusage checks: one "||" alternative, one term of name=value pairs, a
// value or a list of values, a duration.
int parseUsage_r(const char *alternative, float *maxVal, int flags);
int parseUsageTerm_r(const char *term, float *maxVal);
int parseUsageValues_r(char **cursor, int *count, float **values);
int parseUsageDuration_r(char **cursor, int *count, float **values);

// Moves *text past leading white space and overwrites trailing white space
// with terminators.
void trimWsInPlace(char **text);

// malloc and calloc; the tag names the caller and is not used.
void *resReqMalloc_r(size_t size, const char *tag);
void *resReqCalloc_r(size_t count, size_t size, const char *tag);
