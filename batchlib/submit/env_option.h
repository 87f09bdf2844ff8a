// The environment option of a submission (-env): which variables of the
// submitting process the job takes.  processEnvVarRequest builds the
// job-environment table, which the job file text then exports instead of
// the whole process environment.
//
// The option is a comma-separated list (a comma inside single quotes does
// not separate) of: name (pass the variable with its current value),
// name=value (set it; single quotes around the value are removed), ~name
// (leave it out, only with "all"), and the reserved words "all" and "none"
// (any case), which stand alone.  Outside "all", the variables of the
// environment snapshot (what the user had when the submission began) are
// dropped again unless they were named, changed since, or are always kept.
//
// All of it is process-wide and unguarded: one submission at a time.
#pragma once

#include <cstddef>

#include "baselib/runtime/hash_table.h"

// Item operations.
constexpr int ENV_OP_PASS = 1;
constexpr int ENV_OP_LEAVE_OUT = 2;
constexpr int ENV_OP_SET = 4;
constexpr int ENV_OP_LEAVE_OUT_SET = 6;  // ~name=value, refused
// Mode bits of the reserved words.
constexpr int ENV_MODE_NONE = 0x1;
constexpr int ENV_MODE_ALL = 0x2;

struct envParamItem {
    int operation;
    int valid;    // 1 when the item takes part
    char *name;   // trimmed, into the set's text; null when empty
    char *value;  // trimmed, into the set's text; or null
};

struct envParamSet {
    char *text;  // the set's copy of the option text
    int mode;
    int count;
    envParamItem *items;
};

// The parameter set of the option being processed.
extern envParamSet envParams;
// The job-environment table: name to a heap copy of the value.
extern hTab jobEnvTable;

// The environment snapshot that the next processEnvVarRequest drops
// variables from (the caller's table, which loses those entries); null for
// none.  Returns the previous one.
hTab *setEnvSnapshot(hTab *snapshot);

// Builds the job-environment table from the option text.  0; -1 with
// zjqerrno 679 ("Invalid syntax for option -env") or 55, the table released.
int processEnvVarRequest(const char *text);
// Parses and validates the option text into envParams; 0, or -1 after a
// debug line with nothing left allocated.
int parseEnvParam(const char *text);
// Splits the copy (cut in place) into the set's items; 0 or -1.
int getAllEnvNameValue(char *text, envParamSet *set);
// One item from its text (cut in place); 0, or -1 for a missing or empty
// text or a null item.
int getItemInfo(char *text, envParamItem *item);
// Trims every text of the null-terminated array in place and moves the
// non-empty ones to the front (the array ends at the last of them); 0, or -1
// for a null array (*count 0).
int trimAllStrings(char **texts, int *count);
// The first character that is not white space, trailing white space cut in
// place; null for a null, empty or all-blank text.
char *trimEnvText(char *text);
// Checks the items, takes "all" and "none" into the mode and removes them;
// 0, or -1 after a debug line.
int checkEnvParamValidation(envParamSet *set);
// Applies the valid items of envParams to the job-environment table; 0 or -1.
int addValidEnvOptionToProcEnv();
// 1 for the variables every job keeps (any case), else 0.
int isKeptEnvVar(const char *name);
// Frees the set's text and items and clears it.
void freeEnvParamSet(envParamSet *set);

// The job-environment table as NAME=value texts (null-terminated, the
// library's until the next call or releaseJobEnvTable; empty when no table
// was built), or null with zjqerrno 55 when memory runs out.
char **getJobEnvVars();
// The allocator of those texts (malloc unless a test puts its own in; null
// restores it).  Returns the previous one.
using jobEnvAllocFn = void *(*)(std::size_t size);
jobEnvAllocFn setJobEnvAlloc_(jobEnvAllocFn fn);
// Releases the job-environment table and its texts.
void releaseJobEnvTable();
