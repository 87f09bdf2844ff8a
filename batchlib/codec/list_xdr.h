// Small list messages of the batch protocol and the key/value pair that is
// the element of every key/value list of the batch messages.
#pragma once

#include <rpc/xdr.h>

#include <cstdint>
#include <ctime>

#include "baselib/runtime/str_util.h"
#include "baselib/xdr/header.h"
#include "baselib/xdr/xdr_engine.h"

struct timedEnt {
    char *text1;
    char *text2;
    char *text3;
    char *text4;
    int value1;
    int value2;
    int value3;
    int value4;
    time_t time1;
    time_t time2;
};

struct timedEntList {
    int value;
    int numEntries;
    timedEnt *entries;
};

struct jobStampEnt {
    char *text1;
    int value1;
    int value2;
    char *text2;
    char *text3;
    int value3;
    time_t time1;
    std::int64_t jobId;
    time_t time2;
};

struct jobStampList {
    int value;
    int numEntries;
    jobStampEnt *entries;
};

struct intList {
    int numValues;
    int *values;
};

struct namedTextList {
    int value;
    char *name;
    int numTexts;
    char **texts;
};

struct textWithList {
    char *text;
    int numTexts;
    char **texts;
};

struct twoIntTwoTextRec {
    char *text1;
    char *text2;
    int value1;
    int value2;
};

// Every text is owned by its record; decode allocates, free releases.
bool_t xdr_timedEntList(XDR *xdrs, timedEntList *list, ZQVHeader *hdr);
bool_t xdr_timedEnt(XDR *xdrs, timedEnt *ent, ZQVHeader *hdr);
bool_t xdr_jobStampList(XDR *xdrs, jobStampList *list, ZQVHeader *hdr);
bool_t xdr_jobStampEnt(XDR *xdrs, jobStampEnt *ent, ZQVHeader *hdr);
bool_t xdr_intList(XDR *xdrs, intList *list, ZQVHeader *hdr);
// 8 per value + 4; 0 for none.
int xdrsize_intList(const intList *list);
bool_t xdr_oneString(XDR *xdrs, char **text, ZQVHeader *hdr);
bool_t xdr_namedTextList(XDR *xdrs, namedTextList *list, ZQVHeader *hdr);
bool_t xdr_textWithList(XDR *xdrs, textWithList *rec, ZQVHeader *hdr);
bool_t xdr_twoIntTwoTextRec(XDR *xdrs, twoIntTwoTextRec *rec, ZQVHeader *hdr);

// One pair (the base library's keyVal: key, value), both required strings.
// A failed decode leaves both texts null; free releases and clears both.
bool_t xdr_keyVal(XDR *xdrs, keyVal *pair, ZQVHeader *hdr);
// cost(key) + cost(value), a text costing 8 for null, else
// ((length + 1) & ~3) + 8.  The pair must be present.
int xdrsize_keyVal(const keyVal *pair);

// The pair for the descriptor engine: key [0] and val [1], both strings.
extern const STRUCTINFO keyValInfo[];
