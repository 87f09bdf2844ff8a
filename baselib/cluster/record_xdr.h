// Smaller XDR records of the load-information protocol: the element codecs of
// host-load entries, placement entries and load vectors, the integer-list
// reply, counted string and integer lists, and the size estimates of the
// request buffers.
//
// Every codec encodes, decodes (allocating) or frees as the stream's
// operation says and returns TRUE or FALSE.  Counts read from the wire are
// checked against the bytes left before anything is allocated; a failed
// decode leaves nothing allocated in the record.
#pragma once

#include <rpc/xdr.h>

#include "baselib/xdr/xdr_blocks.h"

// ---- Helpers shared by the load-information record codecs ----

// A string into a fixed field of fieldSize bytes: it travels with a limit of
// fieldSize bytes, but a decoded string must leave room for the terminator
// (fieldSize or more bytes fail).  Encoding sends the field up to its first
// NUL within fieldSize bytes.  Free does nothing.
bool_t xdrFixedStr_(XDR *xdrs, char *field, int fieldSize);

// Checks a count read from the wire: not negative and count elements of at
// least minWireBytes each still fit in the stream.
bool_t xdrCountOk_(XDR *xdrs, int count, unsigned minWireBytes);

// ---- Integer-list reply (request 42) ----

struct intListEnt {
    int tag1;
    int tag2;
    int valueCount;
    int *values;  // owned, valueCount ints
};

struct intListReply {
    int count;
    intListEnt *entries;  // owned array of count entries
};

// count, then per entry tag1, tag2, valueCount and the values.  Free mode
// releases every values array and the entry array and zeroes the count.
bool_t xdr_intListEntries(XDR *xdrs, intListReply *reply, ZQVHeader *hdr);

// ---- Host-load entry (element of the load-information reply) ----

constexpr int HOST_NAME_FIELD = 64;

struct hostLoadEnt {
    char hostName[HOST_NAME_FIELD];
    int *status;  // nIdx / 32 + 2 words on the wire, one spare in memory
    float *li;    // nIdx load values
};

// Status words that travel for nIdx load indices.
int hostLoadStatusWords(int nIdx);

// Host name, nIdx / 32 + 2 status ints, nIdx floats.  On decode a null
// status or li array is allocated (status with its spare word); a non-null
// one must hold what nIdx needs.  Free mode releases both arrays.
bool_t xdr_hostLoadEnt(XDR *xdrs, hostLoadEnt *ent, ZQVHeader *hdr, int nIdx);

// ---- Placement entry ----

struct placeEnt {
    char hostName[HOST_NAME_FIELD];
    int numTask;
};

// Host name (at most 63 characters in memory) and number of tasks.
bool_t xdr_placeEnt(XDR *xdrs, placeEnt *ent, ZQVHeader *hdr);

// ---- Load vectors ----

constexpr int LOAD_VECTOR_LEN = 30;

struct loadVectors {
    int int1;
    int int2;
    float vector1[LOAD_VECTOR_LEN];
    float vector2[LOAD_VECTOR_LEN];
};

// Two ints, then 30 floats, then 30 floats.
bool_t xdr_loadVectors(XDR *xdrs, loadVectors *lv, ZQVHeader *hdr);

// ---- Counted lists ----

struct taggedStrList {
    int count;
    char **strings;  // owned array of count owned strings
    int tag;
};

// count, tag, count strings.
bool_t xdr_taggedStrList(XDR *xdrs, taggedStrList *list, ZQVHeader *hdr);

struct codedStrPairList {
    int code1;
    int code2;
    char *name;  // owned
    int count;
    char **names;   // owned array of count owned strings
    char **values;  // owned array of count owned strings
};

// code1, code2 (enums), name, count, then per pair its name and value.
bool_t xdr_codedStrPairList(XDR *xdrs, codedStrPairList *list, ZQVHeader *hdr);

struct intPairList {
    int first;
    int second;
    int count;
    int *values;  // owned, count ints
};

// first, second, count, count ints.
bool_t xdr_intPairList(XDR *xdrs, intPairList *list, ZQVHeader *hdr);

// ---- Size estimates (bytes) ----

// Padded size of a text: its length plus 1 rounded down to a multiple of 4,
// plus 8; 8 for none.
int xdrsize_paddedStr(const char *text);

// Load-adjust request: string size of the requirement, plus 4, plus 68 per
// placement entry.
int xdrsize_loadAdjReq(const char *resReq, int numEntries);

// A string list: 8 plus the padded size of each string.
int xdrsize_strList(char *const *strings, int count);

// A key/value pair: the padded sizes of key and value.
int xdrsize_keyValue(const char *key, const char *value);

// A key/value array: 0 for no array or no pairs, else 4 plus the string
// sizes of every key and value.
int xdrsize_keyValueArray(char *const *keys, char *const *values, int count);

// 284 plus 8 per item.
int xdrsize_itemEstimate(int items);

// 310 plus 4 a plus 8 b plus the padded sizes of both texts.
int xdrsize_textsEstimate(const char *text1, const char *text2, int a, int b);

// Size of a 32-bit value: 4.
int xdrsize_int32();
