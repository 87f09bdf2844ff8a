// Job requests and text records: a record of seven texts and eighteen ints,
// the job name list of one job (long names in a list of their own), texts in
// caller buffers or in the codec's buffers, texts with a text list, and the
// job change request that carries a whole submission request.
#pragma once

#include <rpc/xdr.h>

#include <cstdint>
#include <ctime>

#include "baselib/xdr/header.h"
#include "batchlib/codec/submit_xdr.h"

// Texts optional ("" for none).  Wire order: text1, text2, value1-5, value7,
// value6, value8-12, text3, value13, text4, value14, text5, value15-16,
// text6, value17-18 and, from version 27, text7.
struct textIntRec {
    char *text1;
    char *text2;
    int value1, value2, value3, value4, value5, value6, value7, value8, value9;
    char *text3;
    int value10, value11, value12, value13;
    char *text4;
    int value14;
    char *text5;
    int value15, value16;
    char *text6;
    int value17, value18;
    char *text7;
};

// Names of 63 characters or more travel apart, with their positions.
struct jobNameListReq {
    std::int64_t jobId;
    int value1;
    int numNames;
    char **names;
    int value2;
    char *text;
};

// The texts point to caller buffers with room for their maximum and a
// terminator: 64, 60, 512, 512, 60, 512, 512 characters.
struct fixedTextRec {
    char *text1;
    char *text2;
    time_t time1;
    char *text3;
    char *text4;
    char *text5;
    int value1;
    char *text6;
    char *text7;
};

// A decode points the texts at the codec's buffers (64, 60 and 64
// characters), valid until the next decode.
struct shortTextRec {
    int value1, value2, value3;
    char *text1;
    int value4;
    char *text2;
    char *text3;
};

// Wire order: value1, numTexts, value2, text1-3, the texts and, from version
// 5, value3 and value4.
struct textListRec {
    int value1, value2;
    char *text2;
    int numTexts;
    char **texts;
    char *text1;
    char *text3;
    int value3, value4;
};

struct jobChangeReq {
    std::int64_t jobId;
    char *jobText;
    int value1, value2, value3, value4;
    ::submitReq submitReq;
    int numJobIds;
    std::int64_t *jobIds;  // the caller's: free mode leaves it
};

// Codecs, (stream, record, header) -> 1/0.  No codec logs but through the
// string routines.  A decoder refuses a negative count or one the bytes left
// cannot hold before allocating.
bool_t xdr_textIntRec(XDR *xdrs, textIntRec *rec, ZQVHeader *hdr);
// Positions of the long names must rise strictly and stay below the number
// of names; a failed decode releases the names read.  Free mode releases
// nothing: a decoded record's names belong to the caller.
bool_t xdr_jobNameListReq(XDR *xdrs, jobNameListReq *req, ZQVHeader *hdr);
bool_t xdr_fixedTextRec(XDR *xdrs, fixedTextRec *rec, ZQVHeader *hdr);
bool_t xdr_shortTextRec(XDR *xdrs, shortTextRec *rec, ZQVHeader *hdr);
bool_t xdr_textListRec(XDR *xdrs, textListRec *rec, ZQVHeader *hdr);
bool_t xdr_jobChangeReq(XDR *xdrs, jobChangeReq *req, ZQVHeader *hdr);

// 72 + the string estimate of each text; 0 for none.
int xdrsize_textIntRec(const textIntRec *rec);
