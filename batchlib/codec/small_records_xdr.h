// Small records of strings, ints and times: string/int triples, times,
// counted string lists with a trailer or a flag word, named string lists,
// string lists with (string, int) pairs, named entry lists, typed strings,
// the optional-string and four-int records, and the job resize request of
// the descriptor engine.  The string pair is strPair (hxd_request.h), the
// int list intList (list_xdr.h) and the counted string list countedStrList
// (submit_reply_xdr.h).
#pragma once

#include <rpc/xdr.h>

#include <cstdint>
#include <ctime>

#include "baselib/xdr/header.h"
#include "baselib/xdr/xdr_engine.h"

struct intStrInt {
    int value1;
    char *text;  // owned, required
    int value2;
};

struct intTwoTimes {
    int value;
    time_t time1;
    time_t time2;
};

// A count, the strings and an optional trailing text ("" for none).
struct strListWithText {
    int count;
    char **texts;   // owned
    char *trailer;  // owned
};

// A flag word; the count and the strings travel only with mask 0x2.
struct flaggedStrList {
    int flags;
    int count;
    char **texts;  // owned
};

// Wire order: value, count, name, the strings.
struct namedStrList {
    int value;
    int count;
    char *name;    // owned
    char **texts;  // owned
};

// Wire order: count1, count2, the count1 strings, then count2 pairs of
// (string, int) kept in two parallel arrays.
struct strListAndPairs {
    int count1;
    int count2;
    char **texts;     // owned, count1
    char **pairStrs;  // owned, count2
    int *pairInts;    // owned, count2
};

struct nameListEnt {
    char *name;  // owned
    int count;
    char **texts;  // owned
    int value1;
    int value2;
    char *text;  // owned
};

struct nameListEntList {
    int value;
    int count;
    nameListEnt *ents;  // owned, each length-prefixed on the wire
};

struct typedStrEnt {
    int type;
    char *text;  // owned, required
};

struct typedStrList {
    char *text;  // owned, required
    int count;
    typedStrEnt *ents;  // owned, each length-prefixed on the wire
};

// Wire order: value, text, count, the strings, trailer.
struct intStrListRec {
    int value;
    char *text;  // owned, required
    int count;
    char **texts;   // owned
    char *trailer;  // owned, required
};

// Wire order: countA, countB, the A strings, the B strings, the B ints.
struct twoStrListsRec {
    int countA;
    int countB;
    char **textsA;  // owned
    char **textsB;  // owned
    int *valuesB;   // owned
};

// Wire order: the two ints, then the text ("" for none).
struct twoIntStrRec {
    char *text;  // owned
    int value1;
    int value2;
};

// A flag word; the text travels only when bit 0 is set.
struct optStrRec {
    int flags;
    char *text;  // owned, required when sent
};

struct fourIntRec {
    int value1;
    int value2;
    int value3;
    int value4;
};

// A job resize request, coded by the descriptor engine: jobId, options,
// min, max, notifyCmd.  The job ID is the whole 64-bit ID (job number and
// array index), two words on the wire, low first: the wire form of the
// engine's long, with a field type of this record's own that holds 64 bits.
struct resizeJobReq {
    std::int64_t jobId;
    int options;
    int min;
    int max;
    char *notifyCmd;  // owned
};
extern const STRUCTINFO resizeJobReqInfo[];

// Records of other codecs whose sizes alone are needed here: strings in
// the first, fifth and eighth, and in the first and seventh 8-byte slots.
struct threeStrRec {
    char *text1;
    long slot2;
    long slot3;
    long slot4;
    char *text2;
    long slot6;
    long slot7;
    char *text3;
};
struct twoStrRec {
    char *text1;
    long slot2;
    long slot3;
    long slot4;
    long slot5;
    long slot6;
    char *text2;
};

// Codecs, (stream, record, header) -> 1/0.  Strings are required unless
// stated.  A decoder refuses a negative count or one the bytes left cannot
// hold before allocating, and after a failure releases what it took
// (pointers cleared, counts 0).  An array that cannot be allocated sets
// zjqerrno 55 (qwzerrno 23 for intStrListRec and twoStrListsRec).
bool_t xdr_intStrInt(XDR *xdrs, intStrInt *rec, ZQVHeader *hdr);
// Times go through xdr_time_t: one word, capped at 2147483647.
bool_t xdr_intTwoTimes(XDR *xdrs, intTwoTimes *rec, ZQVHeader *hdr);
bool_t xdr_strListWithText(XDR *xdrs, strListWithText *rec, ZQVHeader *hdr);
bool_t xdr_flaggedStrList(XDR *xdrs, flaggedStrList *rec, ZQVHeader *hdr);
bool_t xdr_namedStrList(XDR *xdrs, namedStrList *rec, ZQVHeader *hdr);
bool_t xdr_strListAndPairs(XDR *xdrs, strListAndPairs *rec, ZQVHeader *hdr);
bool_t xdr_nameListEntList(XDR *xdrs, nameListEntList *rec, ZQVHeader *hdr);
bool_t xdr_nameListEnt(XDR *xdrs, nameListEnt *ent, ZQVHeader *hdr);
bool_t xdr_typedStrEnt(XDR *xdrs, typedStrEnt *ent, ZQVHeader *hdr);
bool_t xdr_typedStrList(XDR *xdrs, typedStrList *rec, ZQVHeader *hdr);
bool_t xdr_intStrListRec(XDR *xdrs, intStrListRec *rec, ZQVHeader *hdr);
bool_t xdr_twoStrListsRec(XDR *xdrs, twoStrListsRec *rec, ZQVHeader *hdr);
bool_t xdr_twoIntStrRec(XDR *xdrs, twoIntStrRec *rec, ZQVHeader *hdr);
bool_t xdr_optStrRec(XDR *xdrs, optStrRec *rec, ZQVHeader *hdr);
bool_t xdr_fourIntRec(XDR *xdrs, fourIntRec *rec, ZQVHeader *hdr);
bool_t xdr_resizeJobReq(XDR *xdrs, resizeJobReq *rec, ZQVHeader *hdr);

// Upper bounds of the encoded records; 0 for none where a record is needed.
int xdrsize_strListWithText(const strListWithText *rec);
int xdrsize_flaggedStrList(const flaggedStrList *rec);
int xdrsize_namedStrList(const namedStrList *rec);
int xdrsize_strListAndPairs(const strListAndPairs *rec);
int xdrsize_nameListEntList(const nameListEntList *rec);
int xdrsize_typedStrEnt(const typedStrEnt *ent);
int xdrsize_typedStrList(const typedStrList *rec);
int xdrsize_twoIntStrRec(const twoIntStrRec *rec);
int xdrsize_optStrRec(const optStrRec *rec);
int xdrsize_resizeJobReq(resizeJobReq *rec);
int xdrsize_threeStrRec(const threeStrRec *rec);
int xdrsize_twoStrRec(const twoStrRec *rec);
