// The packed job usage (a job's header, current and maximum usage, host
// usage items and key/value pairs), the job text request that shares its
// header, and four plain records of texts and ints.
#pragma once

#include <rpc/xdr.h>

#include <cstdint>

#include "baselib/xdr/header.h"
#include "baselib/xdr/rusage_xdr.h"
#include "batchlib/records/job_subrecords.h"

// The longest header text; a decode stores it in a block of one byte more.
constexpr unsigned JOB_USAGE_TEXT_MAX = 128;
// The longest name of intNameTextRec.
constexpr unsigned INT_NAME_TEXT_MAX = 64;

// The reserved keys that carry maximum amounts too large for 32 bits.
inline constexpr const char *MAX_JRU_MEM_KEY = "MAXJOBRUSAGE_MEM_KEY";
inline constexpr const char *MAX_JRU_SWAP_KEY = "MAXJOBRUSAGE_SWAP_KEY";

struct jobUsageHead {
    int value1;
    std::int64_t jobId;
    int value2;
    int value3;
    char *text1;  // owned
    char *text2;  // owned
};

struct jRusagePackUsage {
    jRusage *curUsage;  // owned
    jRusage *maxUsage;  // owned
    int numItems;
    jRusageItem *items;  // owned
    int usageValue;
};

struct jRusagePack {
    jobUsageHead *head;
    jRusagePackUsage *usage;  // owned; a decode allocates it
};

struct jobTextReq {
    jobUsageHead *head;
    char *text;  // owned
};

struct twoTextTwoIntRec {
    char *text1;  // owned
    char *text2;
    int value1;
    int value2;
};

struct intTextRec {
    int value;
    char *text;  // owned
};

struct intNameTextRec {
    int value;
    char *name;  // the codec's buffer, valid until its next decode
    char *text;  // owned
};

struct intTextListRec {
    int value;
    int numTexts;
    char **texts;  // owned
    char *text;    // owned
};

// Codecs, (stream, record, header) -> 1/0.  Texts are required strings; the
// header texts and the name are bounded by the limits above.  A decoder
// refuses a negative count or one the bytes left cannot hold before
// allocating.
//
// The packed usage sends only the items with a name other than "NULL" and a
// memory amount that is not negative.  A decoded maximum amount of a
// reserved key that does not fit 32 bits is stored as 2147483647.  Free
// releases the header texts, both usage records with their arrays and pairs,
// the items and the usage part.
bool_t xdr_jRusagePack(XDR *xdrs, jRusagePack *pack, ZQVHeader *hdr);
bool_t xdr_jobTextReq(XDR *xdrs, jobTextReq *req, ZQVHeader *hdr);
bool_t xdr_twoTextTwoIntRec(XDR *xdrs, twoTextTwoIntRec *rec, ZQVHeader *hdr);
bool_t xdr_intTextRec(XDR *xdrs, intTextRec *rec, ZQVHeader *hdr);
bool_t xdr_intNameTextRec(XDR *xdrs, intNameTextRec *rec, ZQVHeader *hdr);
bool_t xdr_intTextListRec(XDR *xdrs, intTextListRec *rec, ZQVHeader *hdr);

// Upper bounds of the encoded records; 0 for none.
int xdrsize_jobTextReq(const jobTextReq *req);
int xdrsize_twoTextTwoIntRec(const twoTextTwoIntRec *rec);
int xdrsize_intTextRec(const intTextRec *rec);
int xdrsize_intTextListRec(const intTextListRec *rec);
int xdrsize_intTextListMsg(const intTextListRec *rec);
