// Helpers of the Queue section's first keyword group that other blocks and
// readers share: the unit rewrite of size limits, the KEY[value] list
// splitter, USE_PAM_CREDS and REQUEUE_EXIT_VALUES.
#pragma once

struct kvsList;
struct queueInfoEnt;
struct sectKey;

// One row of a unit rewrite: the keyword and the unit (1 K .. 7 Z) its
// values are written in.
struct confLimitUnit {
    const char *keyword;
    int unit;
};

// Rewrites, last row first, the value of every row's keyword that the table
// holds: words with a unit suffix become whole numbers of the row's unit
// (rounded up); plain integers and unreadable words stay; blanks are kept.
void convCustomizedUnit4ConfLimit(sectKey *keys, const confLimitUnit *units, int count);

// Splits "KEY[value] KEY[value] ..." into *list (a new list of trimmed
// pairs, freed by the caller with kvsFree).  0, or -1 with *error one of the
// static texts "no section found", "mismatching brackets", "characters
// appear after the final ']'", "expression contains a section without a
// key", "function called with null input", "memory allocation failed".
int parseKeyBracketList(const char *text, kvsList *list, const char **error);

// USE_PAM_CREDS: y/yes mode 1 bits 0x1; n/no mode 0 bits 0; else the words
// limits (mode 1, bit 0x2) and session (bit 0x4), each once.  0, or -1 with
// mode -1 and bits 0.
int parsePamCreds(const char *value, int *mode, int *bits);

// Checks REQUEUE_EXIT_VALUES and stores the checked list in the queue.
// False only when the check failed outright.
bool parseRequeueExitValues(queueInfoEnt *q, const char *value, const char *fileName,
                            const int *lineNum);
