// The list replies whose elements are larger entry records (job references,
// multi-text entries, entries with sub-entries, nested entries, named
// key/value entries), their entry codecs, size routines and releases.
#pragma once

#include <rpc/xdr.h>

#include <cstdint>
#include <ctime>

#include "baselib/runtime/str_util.h"
#include "baselib/xdr/header.h"
#include "batchlib/codec/batch_structs_xdr.h"

// A job reference.  Texts travel as optional strings ("" for none), the
// list strings as required ones; the job IDs as two ints each.  Wire order:
// texts 1-2, values 1-2, type, texts 3-5, long 1, value 3, long 2, texts
// 6-12, numJobIds, numStrs, long 3, times 1-3, value 4, the job IDs, the
// strings.
struct jobRefEnt {
    char *text[12];
    int values[4];
    int type;
    long longs[3];
    time_t times[3];
    int numJobIds;
    std::int64_t *jobIds;
    int numStrs;
    char **strs;
};

struct jobRefListReply {
    int numEntries;
    jobRefEnt *entries;
    int tailValue;
};

// A multi-text entry.  Wire order: type, text 3, text 2, value 1, text 1,
// texts 4-7, value 2, the first string list and, from version 25, the
// second (an encoder always sends it).
struct multiStrEnt {
    char *text1;
    int value1;
    char *text2;
    char *text3;
    int numStrs1;
    char **strs1;
    int value2;
    int type;
    char *text4;
    char *text5;
    char *text6;
    char *text7;
    int numStrs2;
    char **strs2;
};

struct multiStrListReply {
    int numEntries;
    multiStrEnt *entries;
};

// An entry of the entry-list reply: three texts, two times, a type, a
// counted string list and length-prefixed sub-entries (entryListSubEnt).
struct entryListEnt {
    char *text[3];
    time_t times[2];
    int type;
    int numStrs;
    char **strs;
    int numSubEnts;
    entryListSubEnt *subEnts;
};

struct entryListReply {
    int numEntries;
    entryListEnt *entries;
    int numTexts;
    char **texts;
};

// A sub-entry of a nested entry: two texts and a text list.
struct nestedSubEnt {
    char *text1;
    char *text2;
    int numTexts;
    char **texts;
};

// A name and a counted list of sub-entries (written in place, one after the
// other).
struct nestedEnt {
    char *name;
    int numSubEntries;
    nestedSubEnt *subEntries;
};

struct nestedEntList {
    int numEntries;
    nestedEnt *entries;
    int value;
};

// A counter entry with key/value pairs: a name, a text, eight ints, the
// number of pairs, that many pairs as length-prefixed elements and, from
// version 30, five further ints.
struct namedKeyValEnt {
    char *name;
    char *text;
    int values[8];
    int numkvs;
    keyVal *kvs;
    int extValues[5];
};
using kvCounterEnt = namedKeyValEnt;

struct namedKeyValList {
    int numEntries;
    namedKeyValEnt *entries;
};

// Codecs, (stream, record, header) -> 1/0.  Texts are owned by their record:
// decode allocates, the free mode releases and clears.  A decoder bounds each
// count by the bytes left before allocating and refuses a negative one.
//
// The job-reference, multi-text, entry and sub-entry codecs fail at once for
// a null stream, record or header.  After a failed decode a job reference
// keeps what it decoded for freeJobRefEnt; a multi-text entry releases its
// string lists and an entry its string list and sub-entries, their other
// texts staying for the caller's release.
bool_t xdr_jobRefEnt(XDR *xdrs, jobRefEnt *ent, ZQVHeader *hdr);
bool_t xdr_multiStrEnt(XDR *xdrs, multiStrEnt *ent, ZQVHeader *hdr);
bool_t xdr_entryListSubEnt(XDR *xdrs, entryListSubEnt *ent, ZQVHeader *hdr);
// The sub-entry codec under the name of the record's size routine.
inline bool_t xdr_threeStrEnt(XDR *xdrs, threeStrEnt *ent, ZQVHeader *hdr) {
    return xdr_entryListSubEnt(xdrs, ent, hdr);
}
bool_t xdr_entryListEnt(XDR *xdrs, entryListEnt *ent, ZQVHeader *hdr);
// The other element codecs: every text a required string.  After a failed
// decode the record holds only what it decoded, released by the free mode
// (entryListReply, namedKeyValList and namedKeyValEnt release it themselves).
bool_t xdr_nestedEnt(XDR *xdrs, nestedEnt *ent, ZQVHeader *hdr);
bool_t xdr_namedKeyValEnt(XDR *xdrs, namedKeyValEnt *ent, ZQVHeader *hdr);
// The counter entry's codec and size under the entry's other name.
inline bool_t xdr_kvCounterEnt(XDR *xdrs, kvCounterEnt *ent, ZQVHeader *hdr) {
    return xdr_namedKeyValEnt(xdrs, ent, hdr);
}

// The free mode of the two replies below releases the entries' members but
// leaves the entry array with the caller (freeJobRefReply, freeMultiStrReply
// release it).
bool_t xdr_jobRefListReply(XDR *xdrs, jobRefListReply *reply, ZQVHeader *hdr);
bool_t xdr_multiStrListReply(XDR *xdrs, multiStrListReply *reply, ZQVHeader *hdr);
// A failed decode releases the whole reply; free mode releases the members
// of entries and texts, the arrays stay for freeEntryListReply.
bool_t xdr_entryListReply(XDR *xdrs, entryListReply *reply, ZQVHeader *hdr);
bool_t xdr_nestedEntList(XDR *xdrs, nestedEntList *list, ZQVHeader *hdr);
bool_t xdr_namedKeyValList(XDR *xdrs, namedKeyValList *list, ZQVHeader *hdr);

// Upper bounds of the encoded bodies (0 for no record).
int xdrsize_jobRefEnt(const jobRefEnt *ent);
int xdrsize_multiStrEnt(const multiStrEnt *ent);
int xdrsize_entryListEnt(const entryListEnt *ent);
int xdrsize_namedKeyValEnt(const namedKeyValEnt *ent);
inline int xdrsize_kvCounterEnt(const kvCounterEnt *ent) {
    return xdrsize_namedKeyValEnt(ent);
}
int xdrsize_jobRefListReply(const jobRefListReply *reply);
int xdrsize_multiStrListReply(const multiStrListReply *reply);
int xdrsize_entryListReply(const entryListReply *reply);
int xdrsize_namedKeyValList(const namedKeyValList *list);

// Releases of the members (never the record itself).  A null record is
// ignored; each pointer is cleared and each count zeroed, so a release may
// run twice or on a half-filled record.
void freeEntryListReply(entryListReply *reply);
void freeEntryListEnt(entryListEnt *ent);
void freeStrQuadEntry(threeStrEnt *ent);
void freeJobRefReply(jobRefListReply *reply);
void freeJobRefEnt(jobRefEnt *ent);
void freeMultiStrReply(multiStrListReply *reply);
void freeMultiStrEnt(multiStrEnt *ent);
