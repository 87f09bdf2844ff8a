// Small message bodies keyed by a job: a job ID alone, a list of job IDs,
// the external-message request and entry, a job with a 16-bit value and a
// short name, a job with counted strings and integers, and two lists of job
// records with string fields, with their size estimates.
//
// Each codec takes (stream, record, header) and returns 1 or 0; the
// stream's operation selects encode, decode (allocating) or free.  A "string"
// member must be present to encode; a "string or empty" member is sent as ""
// when null.  A failed decode releases what the codec allocated and clears
// the pointers, so the free mode afterwards is harmless.
#pragma once

#include <rpc/xdr.h>

#include <cstdint>
#include <ctime>

#include "baselib/xdr/header.h"

// The longest name of jobShortNameReq.
constexpr int JOB_SHORT_NAME_MAX = 64;

// A job ID alone; both halves travel at every version.
struct jobIdPair {
    std::int64_t jobId;
};

// A counted list of job IDs, each as two ints.
struct jobIdList {
    int count;
    std::int64_t *jobIds;  // owned, null for count 0
};

// A job, a 16-bit value and a name held in the record.
struct jobShortNameReq {
    std::int64_t jobId;
    std::uint16_t value;
    char name[JOB_SHORT_NAME_MAX + 1];
};

// A request about one of a job's external messages.  The message members
// have the names and meanings of the external-message event record.
struct jobExtMsgReq {
    int options;
    std::int64_t jobId;
    char *text1;  // leading text, owned
    int msgIdx;
    char *desc;  // owned
    int userId;
    std::int32_t dataSize;
    time_t postTime;
    char *userName;  // owned
    int value1;      // travel with options bit 0x200; -1 otherwise
    int value2;
};

// One of a job's external messages.
struct jobExtMsgEnt {
    std::int64_t jobId;
    int msgIdx;
    char *desc;  // owned
    int userId;
    std::int32_t dataSize;
    time_t postTime;
    int dataStatus;
    char *userName;  // owned
    int value1;      // travels when bit 0x1 of reserved0 is set
};

// A job, an int, count strings with count ints, and a trailing string.
struct jobStrIntListReq {
    std::int64_t jobId;
    int value1;
    int count;
    char **texts;  // owned texts and array, null for count 0
    int *values;   // owned, null for count 0
    char *text;    // owned
};

// A string or empty, an int, three strings or empty.
struct fourStrRec {
    char *text1;  // owned
    int value1;
    char *text2;  // owned
    char *text3;  // owned
    char *text4;  // owned
};

// A job, an int, four strings, a counted string list and a trailing string.
struct jobStrListRec {
    std::int64_t jobId;
    int value1;
    fourStrRec strs;
    int count;
    char **texts;  // owned texts and array
    char *text;    // owned
};

struct jobStrListList {
    int count;
    jobStrListRec *records;  // owned
};

// An int and a string or empty.
struct intStrPair {
    int value;
    char *text;  // owned
};

// A job and exactly three (int, string) pairs.
struct jobThreePairs {
    std::int64_t jobId;
    intStrPair pairs[3];
};

struct jobThreePairsList {
    int count;
    jobThreePairs *records;  // owned
};

// The IDs after the count, two ints each.  A negative count, or one the
// stream cannot hold, fails; a failed decode leaves count 0 and no array.
bool_t xdr_jobIdPair(XDR *xdrs, jobIdPair *rec, ZQVHeader *hdr);
bool_t xdr_jobIdList(XDR *xdrs, jobIdList *rec, ZQVHeader *hdr);
// Job number, value, name (at most 64 characters: a longer one, or one
// that fills the field without a terminator, fails to encode), then the
// array index, read from version 8 (index 0 from older peers).
bool_t xdr_jobShortNameReq(XDR *xdrs, jobShortNameReq *rec, ZQVHeader *hdr);
// Decode first releases the texts the record holds.  From a peer below
// version 9 userName is the name of userId (a failed lookup gives "");
// below version 8 the array index is 0.
bool_t xdr_jobExtMsgReq(XDR *xdrs, jobExtMsgReq *rec, ZQVHeader *hdr);
// As the request for the job and user; the further int travels when bit 0x1
// of hdr->reserved0 is set, which an encoder always sets.  From a peer below
// version 9 a failed user lookup fails the decode.
bool_t xdr_jobExtMsgEnt(XDR *xdrs, jobExtMsgEnt *rec, ZQVHeader *hdr);
// A count of 0 decodes with both arrays null.
bool_t xdr_jobStrIntListReq(XDR *xdrs, jobStrIntListReq *rec, ZQVHeader *hdr);
bool_t xdr_fourStrRec(XDR *xdrs, fourStrRec *rec, ZQVHeader *hdr);
// One string or empty as the body of a length-prefixed element.
bool_t xdr_strElement(XDR *xdrs, char **text, ZQVHeader *hdr);
// One string or empty as a trailing field.
bool_t xdr_strField(XDR *xdrs, char **text, ZQVHeader *hdr);
bool_t xdr_jobStrListRec(XDR *xdrs, jobStrListRec *rec, ZQVHeader *hdr);
bool_t xdr_jobStrListList(XDR *xdrs, jobStrListList *rec, ZQVHeader *hdr);
bool_t xdr_intStrPair(XDR *xdrs, intStrPair *rec, ZQVHeader *hdr);
bool_t xdr_jobThreePairs(XDR *xdrs, jobThreePairs *rec, ZQVHeader *hdr);
bool_t xdr_jobThreePairsList(XDR *xdrs, jobThreePairsList *rec, ZQVHeader *hdr);

// Upper bounds of the encoded lengths; 0 for a null record.
int xdrsize_jobIdList(const jobIdList *rec);
int xdrsize_jobStrIntListReq(const jobStrIntListReq *rec);
int xdrsize_fourStrRec(const fourStrRec *rec);
int xdrsize_strField(const char *text);
int xdrsize_strField2(const char *text);
int xdrsize_jobStrListRec(const jobStrListRec *rec);
int xdrsize_jobStrListList(const jobStrListList *rec);
int xdrsize_intStrPair(const intStrPair *rec);
int xdrsize_jobThreePairs(const jobThreePairs *rec);
int xdrsize_jobThreePairsList(const jobThreePairsList *rec);
