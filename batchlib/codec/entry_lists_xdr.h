// List entries of string lists and pairs (strListEnt and the bodies built on
// it), the five-text counter entry and the name/float entry with the lists
// that carry them, and the named-set entries.  The key/value counter entry is
// kvCounterEnt of list_entries_xdr.h.
#pragma once

#include <rpc/xdr.h>

#include "baselib/cluster/hxd_request.h"
#include "baselib/xdr/header.h"

// A (string, float) pair.
struct strFloatPair {
    char *name;  // owned
    float value;
};

// Wire order: the three texts, the three ints, then each list as its count
// and its members.
struct strListEnt {
    char *text1;  // owned
    char *text2;
    char *text3;
    int value1;
    int value2;
    int value3;
    int numList1;
    char **list1;  // owned
    int numList2;
    char **list2;
    int numList3;
    char **list3;
    int numFloatPairs;
    strFloatPair *floatPairs;  // owned
    int numStrPairs;
    strPair *strPairs;  // owned (name, value)
};

// A string list, then the entries, each length-prefixed.
struct strListEntList {
    int numNames;
    char **names;  // owned
    int numEnts;
    strListEnt *ents;  // owned
};

struct strListEntListPair {
    strListEntList *first;  // owned
    strListEntList *second;
};

// Five texts, two counters and value1 (also sent as two low-first pairs,
// (counter1, counter2) and (counter2, value1), after the other fields and
// read back only when flags has mask 0x1), two string lists and six ints.
struct fiveStrCountEnt {
    char *text1;  // owned
    char *text2;
    char *text3;
    char *text4;
    char *text5;
    int counter1;
    int counter2;
    int value1;
    int numList1;
    char **list1;  // owned
    int value2;
    int flags;
    int numList2;
    char **list2;  // owned
    int value3;
    int value4;
    int value5;
    int value6;
    int value7;
    int value8;
};

struct nameFloatsEnt {
    char *name;  // owned
    int value;
    float float1;
    float float2;
    float float3;
    float float4;
};

struct fiveStrCountList {
    int count;
    fiveStrCountEnt *ents;  // owned, each length-prefixed
};

struct nameFloatsList {
    int count;
    nameFloatsEnt *ents;  // owned, each length-prefixed
};

// A member of a named set: two strings and items of at most 64 bytes.
struct nameSetMember {
    char *name;  // owned
    char *text;  // owned
    int numItems;
    char **items;  // owned
};

struct nameSetEnt {
    char *name;  // owned
    int numMembers;
    nameSetMember *members;  // owned, each length-prefixed
};

// Codecs, (stream, record, header) -> 1/0.  Strings are required.  A decoder
// refuses a negative count or one the bytes left cannot hold before
// allocating and after a failure releases what it took, except where
// stated.  Free releases everything and clears.
bool_t xdr_strListEnt(XDR *xdrs, strListEnt *ent, ZQVHeader *hdr);
bool_t xdr_strListEntList(XDR *xdrs, strListEntList *rec, ZQVHeader *hdr);
// Decode allocates both lists.
bool_t xdr_strListEntListPair(XDR *xdrs, strListEntListPair *rec, ZQVHeader *hdr);
// The encoder sets mask 0x1 in the caller's flags before sending them.
bool_t xdr_fiveStrCountEnt(XDR *xdrs, fiveStrCountEnt *ent, ZQVHeader *hdr);
bool_t xdr_nameFloatsEnt(XDR *xdrs, nameFloatsEnt *ent, ZQVHeader *hdr);
bool_t xdr_fiveStrCountList(XDR *xdrs, fiveStrCountList *list, ZQVHeader *hdr);
bool_t xdr_nameFloatsList(XDR *xdrs, nameFloatsList *list, ZQVHeader *hdr);
// A member that fails leaves numMembers at the members completed before it
// (for the caller's free); an array that cannot be allocated sets qwzerrno 23.
bool_t xdr_nameSetEnt(XDR *xdrs, nameSetEnt *ent, ZQVHeader *hdr);
// A failed decode leaves no items; a longer item fails the decode.
bool_t xdr_nameSetMember(XDR *xdrs, nameSetMember *member, ZQVHeader *hdr);

// Upper bounds of the encoded records.
int xdrsize_strListEnt(const strListEnt *ent);
int xdrsize_strListEntList(const strListEntList *rec);
int xdrsize_strListEntListPair(const strListEntListPair *rec);
int xdrsize_fiveStrCountEnt(const fiveStrCountEnt *ent);
int xdrsize_nameFloatsEnt(const nameFloatsEnt *ent);
int xdrsize_fiveStrCountList(const fiveStrCountList *list);
int xdrsize_nameFloatsList(const nameFloatsList *list);
