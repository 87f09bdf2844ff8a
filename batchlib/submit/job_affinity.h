// The job-affinity requirement of -jobaff: host attributes the execution host
// should or must (not) have, or a job on whose host or compute unit the job
// should or must (not) run.  A parser that checks the text and can build a
// record, a writer of such records back to text, and their release routines.
#pragma once

#include <cstdint>

// Types of a requirement (the index of its keyword).
constexpr int JOBAFF_ATTRIBUTE = 0;
constexpr int JOBAFF_SAMEHOST = 1;
constexpr int JOBAFF_SAMECU = 2;

// Kinds of an entry, from the character before its name or keyword.
constexpr int JOBAFF_PREFERRED = 1;      // no character
constexpr int JOBAFF_MANDATORY = 2;      // "#"
constexpr int JOBAFF_PREFERRED_NOT = 4;  // "!"
constexpr int JOBAFF_MANDATORY_NOT = 8;  // "~"

// Parser flags.
constexpr int JOBAFF_STRICT = 1;  // parentheses checked, repeated names refused
constexpr int JOBAFF_RECORD = 2;  // hand the record back

// Result codes of the parser.
constexpr int JOBAFF_OK = 0;
constexpr int JOBAFF_SYNTAX = -1;
constexpr int JOBAFF_NO_MEM = -5;
constexpr int JOBAFF_BAD_FIRST = -10;

// Size of the message buffer.
constexpr int JOBAFF_MSG_SIZE = 81920;

// One entry per distinct attribute name.
struct jobAffAttrList {
    int count;
    char **names;
    int *kinds;
};

// The job of a samehost or samecu requirement.
struct jobAffSameJob {
    std::int64_t jobId;
    int kind;
};

// A requirement: its type and the type's data (jobAffAttrList or
// jobAffSameJob).
struct jobAffReq {
    int type;
    void *data;
};

// Checks the text (not changed).  With JOBAFF_RECORD the record goes to *rec
// (one it held is freed first); otherwise it is built and freed.  0, or a
// negative result code with the message in jobAffErrorText().
int parseJobAffReq(const char *text, jobAffReq **rec, int flags);
// The last message.
char *jobAffErrorText();
// Formats a message into the buffer (cleared first); the formatted length.
int jobAffSetError(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// The entries of the selected kinds as text (heap; the caller frees it):
// bit 1 the mandatory ones (kinds 2, 8), bit 2 the preferred ones (1, 4).
// Null when none is selected, for an unknown type or without memory.
char *dumpJobAffReq(const jobAffReq *rec, int selection);
// Frees the record with its data; null is ignored.
void freeJobAffReqRec(jobAffReq *rec);
// Frees every name, both arrays and the list; null is ignored.
void freeJobAffAttrList(jobAffAttrList *list);
// Overwrites leading white space with terminators and steps *text over it,
// cuts trailing white space.  0, or -1 when nothing is left.
int jobAffSkipSpaces(char **text);
