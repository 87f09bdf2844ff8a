// Job-ID records and job-keyed entry lists: a job ID with two ints, a bare
// job ID element, job-ID lists with texts or one int per job, and a body of
// two job-keyed entry lists.  Every job ID travels as two ints, the job
// number first, then the array index.
#pragma once

#include <rpc/xdr.h>

#include <cstdint>

#include "baselib/xdr/header.h"

struct jobIdIntPair {
    std::int64_t jobId;
    int value1;
    int value2;
};

struct jobIdElem {
    std::int64_t jobId;
};

// Wire order: listValue1, numJobs, listValue2, the IDs, the four texts.
struct jobIdListRec {
    int listValue1;
    int listValue2;
    int numJobs;
    std::int64_t *jobIds;  // owned
    char *listText1;       // owned, required
    char *listText2;
    char *listText3;
    char *listText4;
};

// Wire order: listValue1, numJobs, the IDs, then one value per job.
struct jobIdIntList {
    int listValue1;
    int numJobs;
    std::int64_t *jobIds;  // owned
    int *jobValues;        // owned
};

struct jobStrIntEnt {
    std::int64_t jobId;
    char *entText;  // owned, required
    int entValue;
};

// Wire order: jobId, entText, entValue1, entValue2, entValue4, entValue3,
// entText2, jobId2.
struct jobPairEnt {
    std::int64_t jobId;
    char *entText;  // owned, required
    int entValue1;
    int entValue2;
    int entValue3;
    char *entText2;  // owned, required
    int entValue4;
    std::int64_t jobId2;
};

// Wire order: listValue1, numEnts1, the first entries (length-prefixed),
// listValue2, numEnts2, the second entries (length-prefixed).
struct jobEntLists {
    int listValue1;
    int numEnts1;
    jobStrIntEnt *ents1;  // owned
    int listValue2;
    int numEnts2;
    jobPairEnt *ents2;  // owned
};

// Codecs, (stream, record, header) -> 1/0.  A decoder refuses a negative
// count or one the bytes left cannot hold before allocating, and after a
// failure releases what it took (pointers cleared, counts 0).  An array that
// cannot be allocated sets zjqerrno 55.
bool_t xdr_jobIdIntPair(XDR *xdrs, jobIdIntPair *rec, ZQVHeader *hdr);
// 0 for a null record or header, before the stream is touched.
bool_t xdr_jobIdElem(XDR *xdrs, jobIdElem *rec, ZQVHeader *hdr);
// Free releases the IDs and the texts and zeroes listValue1 and numJobs.
bool_t xdr_jobIdListRec(XDR *xdrs, jobIdListRec *rec, ZQVHeader *hdr);
// Free zeroes listValue1 and releases both arrays.
bool_t xdr_jobIdIntList(XDR *xdrs, jobIdIntList *rec, ZQVHeader *hdr);
// A numEnts1 of 0 is refused in both directions (zjqerrno 61); a numEnts2 of
// 0 ends the record.
bool_t xdr_jobEntLists(XDR *xdrs, jobEntLists *rec, ZQVHeader *hdr);
bool_t xdr_jobStrIntEnt(XDR *xdrs, jobStrIntEnt *ent, ZQVHeader *hdr);
bool_t xdr_jobPairEnt(XDR *xdrs, jobPairEnt *ent, ZQVHeader *hdr);

// Upper bounds of the encoded records.
int xdrsize_jobIdListRec(const jobIdListRec *rec);
int xdrsize_jobIdIntList(const jobIdIntList *rec);
int xdrsize_jobEntLists(const jobEntLists *rec);
