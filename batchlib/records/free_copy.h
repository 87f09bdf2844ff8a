// Free and copy routines of the records that batch replies and requests
// hand across the library boundary.
//
// Free routines release a record's members, set every pointer they free to
// null and every count they empty to 0, so a second call does nothing; the
// record itself stays with the caller unless a routine says otherwise.
// Copy routines duplicate strings so that a null string becomes "" in the
// copy; everything they return is heap memory the caller frees with the
// matching free routine (or free() for plain arrays).
#pragma once

#include <cstdint>

#include "baselib/conf/pkvps.h"
#include "baselib/runtime/str_util.h"
#include "baselib/xdr/rusage_xdr.h"
#include "batchlib/records/job_info.h"
#include "batchlib/records/rmt_job_ctrl.h"
#include "batchlib/records/submit_job_req.h"

// ---- Free routines ----

// Every string member of a submission part, its host, cluster and excluded
// group lists, its file-transfer entries and its extension list.
void freeJobInfoSubmitPart(submitJobReq *submit);

// The process and process-group arrays of a running usage; both counts 0.
void freeJRusageArrays(jRusage *ru);

// The key/value usage pairs of a running usage; count 0.  Null is ignored.
void freeJRusagePairs(jRusage *ru);

// The leading string of a sub-record, set to null.
void freeStrField(char **field);

// The cluster name, control ID, both job-ID arrays and the failure
// reasons; both counts 0.
void freeRmtJobCtrl(rmtJobCtrlRec *rec);

// The cluster name, control ID, every range entry of both lists (its
// arrays released, its base job number and range count set to 0), both
// entry arrays and the failure reasons; both counts 0.
void freeRmtJobCtrlRange(rmtJobCtrlRangeRec *rec);

// ---- Records that carry texts and lists only; each free routine releases
//      what the record owns ----

// Fifteen texts and a key/value list held by pointer.
struct strKvsRecord {
    std::int32_t kind;
    char *text[15];
    kvsList *kvs;
};

// A count, a text, a counted text list and a further text.
struct strListRecord {
    std::int32_t numItems;
    char *name;
    char **items;
    char *text;
};

// Two counted text lists and a text.
struct twoStrListRecord {
    std::int32_t numFirst;
    char **first;
    std::int32_t numSecond;
    char **second;
    char *text;
};

// A text, a counted text list, and named groups each with its own counted
// text list (groupLists[i] holds groupCounts[i] texts of groupNames[i]).
struct strListGroups {
    char *name;
    std::int32_t numItems;
    char **items;
    std::int32_t numGroups;
    char **groupNames;
    char ***groupLists;
    std::int32_t *groupCounts;
};

// Seven texts among numbers.
struct sevenStrRecord {
    std::int32_t kind;
    char *text[7];
    std::int64_t value;
};

// Two texts among numbers.
struct strPairRecord {
    std::int32_t kind;
    char *first;
    char *second;
    std::int64_t value;
};

// One entry of a list led by a text.
struct strLedEntry {
    char *name;
    std::int64_t value;
};

// A text, a counted text list and four counted arrays of text-led entries.
struct fourListRecord {
    char *name;
    std::int32_t numItems;
    char **items;
    std::int32_t numEntries[4];
    strLedEntry *entries[4];
};

// The texts; the list's pairs, pair array and the list record.
void freeStrKvsRecord(strKvsRecord *rec);
// Both texts and the list; count 0.
void freeStrListRecord(strListRecord *rec);
// Both lists and the text; both counts 0.
void freeTwoStrListRecord(twoStrListRecord *rec);
// The text, the first list, each group's list with its texts, the list and
// count arrays, the group names; counts 0.
void freeStrListGroups(strListGroups *rec);
// The seven texts.
void freeSevenStrRecord(sevenStrRecord *rec);
// The two texts; returns rec.
strPairRecord *freeStrPairRecord(strPairRecord *rec);
// The text, the list, each entry's text and each entry array; counts 0.
void freeFourListRecord(fourListRecord *rec);

// ---- Copies of arrays; each returns null for a count of 0 or less, a null
//      source or no memory ----

float *dupFloatArray(int count, const float *array);
std::int32_t *dupIntArray(int count, const std::int32_t *array);
// Each string duplicated (null gives ""); freed with freeStrArray.
char **dupStrArray(int count, char *const *array);
// The {string, string, int} file-transfer entries, both strings duplicated.
xfRequest *dupStrStrIntArray(int count, const xfRequest *array);
// A new pointer array, each message newly allocated with its two strings.
extMsgEnt **dupExternalMsgArray(int count, extMsgEnt *const *array);
pidInfoEnt *dupPidInfoArray(int count, const pidInfoEnt *array);
// Each resource name duplicated and each amount array copied.
rsvResEnt *dupRsvResourceArray(int count, const rsvResEnt *array);

// ---- Copies of records ----

// Into a zero-filled dst: memory, swap, times, the process records, the
// process groups and the thread count; the later members stay 0.  Null
// arguments do nothing.
void copyJRusage(jRusage *dst, const jRusage *src);

// Refreshes dst from src: memory, swap, times, thread count and power; the
// process and process-group arrays are replaced by copies when src has
// entries and emptied when it has none; the key/value pairs are replaced by
// copies when src has some and kept when it has none.  Stops where a copy
// cannot be allocated (dst keeps what it held there).
void updateJRusage(jRusage *dst, const jRusage *src);

// Adds to dst the process groups and processes of src it lacks (in src
// order) and src's memory, swap, times and thread count.  0, or -1 when an
// array cannot grow (dst keeps what was merged before).
int mergeJUsage(jRusage *dst, const jRusage *src);

// A list with copies of every pair; {0, null} for an empty source or when
// memory runs out.  Freed with kvsFree.
kvsList copyKvsList(const kvsList *src);

// Into a zero-filled dst: every string duplicated (null gives ""), except
// that vyqTmpls and vyqVmActions stay null when null and outdir and
// hostFile are not copied (the job record holds its own); the name lists,
// file-transfer entries and extension list duplicated; limits and numbers
// as they stand.  0, or -1 for a null argument or when a duplicate could
// not be made (the partial copy is left for freeJobInfoSubmitPart).
int copyJobInfoSubmitPart(submitJobReq *dst, const submitJobReq *src);

// *dst = a new array of count entries, each copied with its three strings
// duplicated; null for a count of 0 or less or when memory runs out.
void copyStinFile(stinFile **dst, const stinFile *src, int count);

// The same copy; returns the count, 0 for a count of 0 (dst untouched), -1
// for null arguments, a negative count or no memory.
int dupStinFileArray(stinFile **dst, const stinFile *src, int count);

// Fills dst (its previous members are not released) with the flat form of
// src: every index from start to end by step of each range, packed with its
// base job number, in entry and range order.  A list that yields no ID is
// null with count 0; failed IDs get a zeroed reason array.  0, or -1 for
// null arguments, a range whose step is 0 or less, or no memory (dst is
// then released).
int expandRmtJobCtrlRange(rmtJobCtrlRec *dst, const rmtJobCtrlRangeRec *src);

// ---- Reservation extension lists ----

// Releases dst's entries and text, labels dst with the current time as a
// ctime text without its line end, and copies every entry of src with its
// key, value and extra duplicated (null stays null) and its flags left 0.
// 1, or 0 for a null argument or when memory runs out (dst is then left
// empty, count 0).
int copyRsvExtInfo(PKVPs *dst, const PKVPs *src);
