// Smaller batch records other messages carry: remote-cluster entries, the
// external-scheduler job record, one requeue exit value, named lists, the
// one-int record, and size routines of records coded elsewhere.
#pragma once

#include <rpc/xdr.h>

#include <cstdint>
#include <ctime>

#include "baselib/xdr/header.h"
#include "baselib/xdr/rusage_xdr.h"
#include "batchlib/codec/job_usage_kv.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/rsv_records.h"

// One requeue exit value of a submission: three ints in wire order.
struct requeueExitValue {
    int value1;
    int value2;
    int value3;
};

// The three ints in order; a failure is logged.
bool_t xdr_requeueExitValue(XDR *xdrs, requeueExitValue *ent, ZQVHeader *hdr);

// An entry of the first list of a remote-cluster entry.
struct rmbCluInfoFirstEnt {
    char *text1;  // owned
    char *text2;  // owned
    int value1;
    int value2;
};

// An entry of the second list: two texts and, from version 27, key/value
// pairs.
struct rmbCluInfoSubEnt {
    char *text1;  // owned
    char *text2;  // owned
    int numKvs;
    keyVal *kvs;  // owned pairs
};

// One remote-cluster entry.
struct rmbCluInfoEnt {
    char *name;  // owned
    int numFirst;
    rmbCluInfoFirstEnt *first;  // owned array
    int numSecond;
    rmbCluInfoSubEnt *second;  // owned array
};

// Element codecs.  Free mode releases the texts of the entries; the arrays of
// rmbCluInfoEnt are released by freeRmbCluInfoEnt.  A sub-entry whose pairs
// fail to decode releases them and keeps its two texts for the free.
bool_t xdr_rmbCluInfoFirstEnt(XDR *xdrs, rmbCluInfoFirstEnt *ent, ZQVHeader *hdr);
bool_t xdr_rmbCluInfoSubEnt(XDR *xdrs, rmbCluInfoSubEnt *ent, ZQVHeader *hdr);
bool_t xdr_rmbCluInfoEnt(XDR *xdrs, rmbCluInfoEnt *ent, ZQVHeader *hdr);
// Two string estimates + 4, plus per pair its estimate + 4; 0 for null.
int xdrsize_rmbCluInfoSubEnt(const rmbCluInfoSubEnt *ent);
// Releases everything the entry owns, arrays included; null is ignored.
void freeRmbCluInfoEnt(rmbCluInfoEnt *ent);

// External-scheduler information of one job.
struct jobExtschInfo {
    std::int64_t jobId;
    int value1;
    time_t time1;
    jRusage runRusage;  // arrays owned
    int value2;         // from version 13
    jruKVPList kvs;     // the usage's key/value extension, from version 34
};

// Decode clears the record first.  Free releases the usage arrays and pairs.
bool_t xdr_jobExtschInfo(XDR *xdrs, jobExtschInfo *info, ZQVHeader *hdr);

// A list of external-scheduler job records.
struct jobExtschInfoReply {
    int count;
    jobExtschInfo **records;  // owned records and array
};
// Releases each record's usage arrays and pairs, the record, the array;
// count 0.
void freeJobExtschInfoReply(jobExtschInfoReply *reply);

// A named entry with a counted text list.
struct namedListEnt {
    char *name;  // owned
    int count;
    char **texts;  // owned texts, array owned by the list's owner
    char *text;    // owned
    int values[5];
};

struct namedList {
    int length;
    namedListEnt *entries;  // owned
};

struct namedListReply {
    int value;
    int count;
    namedList *list;  // owned, present when count > 0
};

bool_t xdr_namedListEnt(XDR *xdrs, namedListEnt *ent, ZQVHeader *hdr);
bool_t xdr_namedList(XDR *xdrs, namedList *list, ZQVHeader *hdr);
bool_t xdr_namedListReply(XDR *xdrs, namedListReply *reply, ZQVHeader *hdr);
// Releases everything the reply owns (lists, entries, text arrays).
void freeNamedListReply(namedListReply *reply);

// A single int behind a pointer; 0 for a null pointer.
bool_t xdr_intRec(XDR *xdrs, int *value);

// ---- Size routines ----

// The statistics of a usage item: four ints, two floats.
struct rsrcUsageStats {
    int stat1;
    int stat2;
    int stat3;
    int stat4;
    float stat5;
    float stat6;
};
// A named sub-item of a usage item.
struct rsrcUsageLeaf {
    char *name;  // owned
    rsrcUsageStats stats;
};
// A named usage item with its statistics and sub-items.
struct rsrcUsageItem {
    char *name;  // owned
    rsrcUsageStats stats;
    int numSubItems;
    rsrcUsageLeaf *subItems;  // owned
};
using nameStrListItem = rsrcUsageLeaf;
using nameStrListEnt = rsrcUsageItem;
// A (name, int) pair.
struct strIntPair {
    char *name;  // owned, required
    int value;
};
// A name and a counted list of (name, int) pairs.
struct namedStrIntList {
    char *name;  // owned
    int numPairs;
    strIntPair *pairs;  // owned
};
// Two texts and a counted list of named (name, int) lists.
struct twoStrNamedLists {
    char *text1;  // owned
    char *text2;  // owned
    int numLists;
    namedStrIntList *lists;  // owned
};
// A sub-entry of an entry-list entry, in memory order.  On the wire text3
// travels before type2.
struct entryListSubEnt {
    int value1;
    int value2;
    int value3;
    int type1;
    char *text1;
    char *text2;
    int type2;
    char *text3;
    char *text4;
};
using threeStrEnt = entryListSubEnt;

int xdrsize_nameStrListItem(const nameStrListItem *item);
int xdrsize_nameStrListEnt(const nameStrListEnt *ent);
int xdrsize_nestedNameList(const twoStrNamedLists *rec);
int xdrsize_submitReqStrList(const allocHostInfo *hosts);
int xdrsize_rsvPolicyInfoEnt(const rsvPolicyInfoEnt *ent);
int xdrsize_threeStrEnt(const threeStrEnt *ent);
int xdrsize_namedListEnt(const namedListEnt *ent);
int xdrsize_namedList(const namedList *list);
int xdrsize_namedListReply(const namedListReply *reply);
int xdrsize_intRec(const int *value);
