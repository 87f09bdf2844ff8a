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

// A job reference: twelve texts, two ints, three times, a counted list of
// 64-bit job IDs and a counted text list, travelling in this order.
struct jobRefEnt {
    char *text[12];
    int values[2];
    time_t times[3];
    int numJobIds;
    std::int64_t *jobIds;
    int numTexts;
    char **texts;
};

struct jobRefListReply {
    int numEntries;
    jobRefEnt *entries;
    int tailValue;
};

// A multi-text entry: an enum, eight texts, two ints, a text list and, from
// version 25, a second text list.
struct multiStrEnt {
    int type;
    char *text[8];
    int values[2];
    int numTexts;
    char **texts;
    int numTexts2;
    char **texts2;
};

struct multiStrListReply {
    int numEntries;
    multiStrEnt *entries;
};

// An entry of the entry-list reply: three texts, two times, an int, a text
// list and length-prefixed sub-entries (five ints and four texts each).
struct entryListEnt {
    char *text[3];
    time_t times[2];
    int value;
    int numTexts;
    char **texts;
    int numSubEntries;
    threeStrEnt *subEntries;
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

// Two texts, nine ints (the last the number of pairs), that many pairs as
// length-prefixed elements and, from version 30, five further ints.
struct namedKeyValEnt {
    char *text1;
    char *text2;
    int values[8];
    int numPairs;
    keyVal *pairs;
    int extra[5];
};

struct namedKeyValList {
    int numEntries;
    namedKeyValEnt *entries;
};

// Codecs, (stream, record, header) -> 1/0.  Every text is a required string
// owned by its record: decode allocates, the free mode releases and clears.
// A decoder bounds each count by the bytes left before allocating.  After a
// failed decode the record holds only what it decoded, released by the free
// mode (entryListReply, namedKeyValList and namedKeyValEnt release it
// themselves).
bool_t xdr_jobRefEnt(XDR *xdrs, jobRefEnt *ent, ZQVHeader *hdr);
bool_t xdr_multiStrEnt(XDR *xdrs, multiStrEnt *ent, ZQVHeader *hdr);
bool_t xdr_threeStrEnt(XDR *xdrs, threeStrEnt *ent, ZQVHeader *hdr);
bool_t xdr_entryListEnt(XDR *xdrs, entryListEnt *ent, ZQVHeader *hdr);
bool_t xdr_nestedEnt(XDR *xdrs, nestedEnt *ent, ZQVHeader *hdr);
bool_t xdr_namedKeyValEnt(XDR *xdrs, namedKeyValEnt *ent, ZQVHeader *hdr);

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
