// The keyword vocabulary of the newer batch parameters: one row per keyword
// with its member, value type, parse rule and default, and the conversion of
// a record into the keyword/value list a sender writes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "baselib/conf/pkvps.h"
#include "batchlib/codec/batch_param_xdr.h"

// Number of keywords.
constexpr int BATCH_PARAM_KEY_COUNT = 170;

// Storage of a keyword member.
enum batchParamKind { PK_INT, PK_INT64, PK_FLOAT, PK_TEXT, PK_INT_LIST };

// How a received value text becomes the member's value.
enum batchParamRule {
    PR_INTEGER,       // atoi
    PR_TRUNCATED,     // atof, truncated toward zero
    PR_FLOAT,         // atof as a float
    PR_SCAN64,        // "%lld"; nothing converted keeps the default
    PR_SCAN_INT,      // "%d"; nothing converted keeps the default
    PR_INT_OR_UNSET,  // whole 32-bit integer, else -2147483647
    PR_TEXT,          // a copy ("" for no value)
    PR_INT_LIST,      // blank-separated integers
};

// The default initParamInfoDefaults stores.
struct batchParamDefault {
    bool keep;            // no default: the member keeps what it holds
    std::int64_t number;  // integer members
    float real;           // float members
    const char *text;     // text members: copied when not null, else null
};

struct batchParamKey {
    const char *keyword;
    std::size_t offset;  // of the member in batchParamRec (the array for a list)
    batchParamKind kind;
    batchParamRule rule;
    batchParamDefault dflt;
};

// The row of keyword (exact, case-sensitive), or null.
const batchParamKey *findBatchParamKey(const char *keyword);
// Row i (0 .. BATCH_PARAM_KEY_COUNT - 1) in member order, or null.
const batchParamKey *batchParamKeyAt(int i);
// The keyword at position i of the list a sender writes, or null.
const char *batchParamListKeyword(int i);

// Fills list (cleared first) with the 170 keywords in list order and the
// value texts of rec's members; list->text is the ctime text of now.  The
// caller owns the list (freePKVPs).  1; 0 with zjqerrno 35 for a null
// argument (list untouched), 55 when memory runs out (the entries
// released; a list whose entry array could not be had keeps its time stamp,
// which the caller releases with freePKVPs).
int convertParamInfoToPKVPs(const batchParamRec *rec, PKVPs *list);

// Allocation used for the entries and texts of the list; tests replace it
// to fail chosen allocations.  Null restores malloc; returns the previous.
using batchParamAllocFn = void *(*)(std::size_t size);
batchParamAllocFn setBatchParamAlloc_(batchParamAllocFn fn);
