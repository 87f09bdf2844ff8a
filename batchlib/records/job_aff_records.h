// Records of the job-affinity requirement that the submission checks keep in
// hash tables, their release routines, and two small helpers of the same
// family: a record of three texts and a number, and the widening of an int
// to the 64-bit value a table entry stores.
#pragma once

#include <cstdint>

#include "baselib/runtime/hash_table.h"

// A name with a hash table of its own (heap-allocated).
struct jobAffNamedTab {
    char *name;
    hTab *tab;
};

// A term of a requirement: its attributes in a hash table (heap-allocated)
// whose entries' data are heap jobAffNamedTab records.
struct jobAffTerm {
    int count;
    hTab *attrs;
};

// Releases the record's table (entries and buckets, keeping their data),
// frees the table and the name.  Null is ignored.
void freeJobAffReq(jobAffNamedTab *rec);
// Releases the term's attribute table with its entries' data (each through
// freeJobAffReq, then freed), frees the table and sets the count to 0.
void clearJobAffAttrList(jobAffTerm *term);

// The single-record forms: release the record's content, free the record
// and clear the pointer (a null address or pointer is ignored).
void freeNamedTabRec(jobAffNamedTab **rec);
void freeJobAffTermRec_(jobAffTerm **term);

// A text, a number and two further texts.
struct strRec3 {
    char *text1;
    int value;
    char *text2;
    char *text3;
};

// Frees the three texts and zeroes the number.  Null is ignored.
void freeStrRec3_(strRec3 *rec);
// Releases a heap record's content, frees it and clears the pointer.
void freeStrRec3Ptr_(strRec3 **rec);

// The value widened to 64 bits.
std::int64_t intToLong(int value);
