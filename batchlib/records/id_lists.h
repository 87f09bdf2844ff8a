// Job IDs, sorted circular id lists, id/value lists, key/value arrays,
// integer-array helpers, hash-table wrappers and allocated-host lists.
//
// Every call is single-threaded and keeps no state, except the static texts of
// jobIdToStr and llongToStr.
#pragma once

#include <cstdint>

#include "baselib/runtime/hash_table.h"
#include "baselib/runtime/str_util.h"

// ---- Job IDs ----
//
// A job ID is one signed 64-bit value: the job number in bits 0-31, the
// array index in bits 32-62 (0 for a job that is not an array element).
// Packing sign-extends the 32-bit number before the index is or-ed in, so
// number -1 with index 0 packs to -1 (and any negative number leaves the
// index bits set).  Unpacking gives the low 32 bits as the number and bits
// 32-62 as the index, except that -1 gives index 0.  Every pack and split of
// a job ID in the libraries goes through the calls below.  Inline: records
// and rows pack and split an ID each.

inline void packJobId64(std::int64_t *jobId, int jobNumber, int index) {
    if (jobId == nullptr)
        return;
    const std::uint64_t high = static_cast<std::uint64_t>(static_cast<std::uint32_t>(index)) << 32;
    *jobId = static_cast<std::int64_t>(
        high | static_cast<std::uint64_t>(static_cast<std::int64_t>(jobNumber)));
}
// The job number: the low 32 bits of the ID.
inline int jobIdNumber(std::int64_t jobId) {
    return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(jobId)));
}
// Bits 32-62 of the value, with no exception for -1 (for a text read as a
// 64-bit number whose index is asked for).
inline int jobIdIndexBits(std::int64_t jobId) {
    return static_cast<int>((static_cast<std::uint64_t>(jobId) >> 32) & 0x7fffffffu);
}
// Splits an ID into number and index; either out pointer may be null.
inline void unpackJobId64(std::int64_t jobId, int *jobNumber, int *index) {
    if (jobNumber != nullptr)
        *jobNumber = jobIdNumber(jobId);
    if (index != nullptr)
        *index = jobId == -1 ? 0 : jobIdIndexBits(jobId);
}

// Size a caller's buffer needs for jobIdToStrBuf and llongToStrBuf.
constexpr int JOBID_STR_LEN = 32;

// "%d" of the job number, or "%d[%d]" with the index when it is not 0.  The
// static text is overwritten by the next call; the Buf form writes into buf
// (JOBID_STR_LEN bytes) and returns it.
char *jobIdToStr(std::int64_t jobId);
char *jobIdToStrBuf(std::int64_t jobId, char *buf);
// The decimal text of a 64-bit value, static or into buf (JOBID_STR_LEN bytes).
char *llongToStr(std::int64_t value);
char *llongToStrBuf(std::int64_t value, char *buf);

// ---- Sorted circular id lists ----

// A ring through a head node whose id is the sort order (non-zero ascending,
// zero descending).  An empty list is a head linked to itself.
struct idListNode {
    int id;
    idListNode *next;
    idListNode *prev;
};

// A new empty list; null when memory runs out.  Freed with freeIdList.
idListNode *newIdList(int ascending);
// Inserts the id in order; an id already there is left alone.  0, or -1 when
// memory runs out.
int insertIdList(idListNode *head, int id);
// The node after `node` (start with the head) with its id through *id; null
// after the last node.
idListNode *nextIdList(idListNode *head, idListNode *node, int *id);
// Frees every node and the head.  Null is ignored.
void freeIdList(idListNode *head);
// -1 for an empty list, else 0 with the smallest or largest id.
int getIdListMin(idListNode *head, int *id);
int getIdListMax(idListNode *head, int *id);
// Number of nodes after the head.
int countIdList(idListNode *head);

// ---- id/value lists ----

// Parallel arrays: pair i is ids[i] with values[i] (owned).  Each id occurs
// once.  Owners keep a pointer to the list, null when it holds no pair.
struct idValueList {
    int count;
    unsigned int *ids;
    char **values;
};

// The id holding "Y" when a submission's memory limit is a hard limit.
constexpr unsigned int IDV_HARD_MEM_LIMIT = 1090;

// Stores a copy of value ("" for null) under id: replaces in place when the id
// is there, else appends, creating the list when *list is null.  A null
// address is ignored; without memory the list is left as it was.
void addIdValuePair(idValueList **list, unsigned int id, const char *value);
// Removes the first pair with the id, moving the last pair into its place;
// a list left empty is freed and *list set to null.
void removeIdValuePair(idValueList **list, unsigned int id);
// The stored value of the id (not a copy), or null.
char *findIdValue(const idValueList *list, unsigned int id);
// Frees the list and sets *list to null.
void freeIdValueList(idValueList **list);
// A new list with copies of every pair in order; null for null (or when memory
// runs out).  Freed with freeIdValueList.
idValueList *copyIdValueList(const idValueList *list);
// "Y" or "N" under IDV_HARD_MEM_LIMIT; isHardMemLimit is 1 only for "Y".
void setHardMemLimit(idValueList **list);
void clearHardMemLimit(idValueList **list);
int isHardMemLimit(const idValueList *list);

// ---- Key/value arrays: keyVal entries, the count kept by the owner ----

// Appends copies of key and value.  0, or -1 for a null argument or no memory.
int appendKeyValue(keyVal **array, int *count, const char *key, const char *value);
// Replaces the value of the first entry with the key, or appends the pair.
// -1 for a null argument or a count of 0 or less, or when memory runs out
// (zjqerrno 55).
int mergeKeyValue(keyVal **array, int *count, const char *key, const char *value);
// Removes the entry with the key, keeping the order of the rest.  0 also when
// the key is absent; -1 for a null argument, an empty array, or no memory.
int removeKeyValue(keyVal **array, int *count, const char *key);
// Frees every key and value but not the array.  -1 for null or count <= 0.
int freeKeyValueArray(keyVal *array, int count);
// *value = the stored value of the first entry with the key (not a copy) or
// null.  -1 for a null argument or count <= 0.
int findKeyValue(keyVal *array, int count, const char *key, char **value);
// A new array of copies; null for null or when memory runs out.
keyVal *copyKeyValuePair(const keyVal *array, int count);
// Copies src into an empty destination (null array, count 0).  -1 when the
// destination holds entries, the source is empty, an entry lacks a key or a
// value, or memory runs out; the destination is then unchanged.
int dupKeyValueArray(keyVal **dst, int *dstCount, const keyVal *src, int srcCount);
// Empties the destination, then copies src into it with dupKeyValueArray;
// -1 (destination left empty) when src is empty.
int replaceKeyValueArray(keyVal **dst, int *dstCount, const keyVal *src, int srcCount);

// Job-control actions of setJobCtrlReasonKeys.
constexpr int JOBCTRL_ACT_KILL = 1;
constexpr int JOBCTRL_ACT_SUSPEND = 2;
constexpr int JOBCTRL_ACT_RESUME = 3;

// Makes the destination hold the action's reason and issuing-host keys
// exactly as the source does.  0, or -1 for a bad action, a null argument or
// an empty source.
int setJobCtrlReasonKeys(keyVal **dst, int *dstCount, const keyVal *src, int srcCount, int action);

// ---- Integer arrays ----

// Drops repeated values in place, keeping first occurrences in order; 1 when
// the array became shorter, else 0.
int uniqIntArray(int *array, int *length);
// 1 when there is no list (count < 1 or null), or low == high and that value
// is in the ascending array; else 0.
int isValueInSortedList(int low, int high, int count, const int *array);
// 1 when *a > *b, else 0.
int intGreaterCmp(const void *a, const void *b);

// ---- Hash-table wrappers; null table or key gives null, false or nothing ----

// Initialises the table with 50 buckets.
void initHashTab(hTab *table);
// The new entry of the key, or null when the key was already there.
hEnt *addNewHashEnt(hTab *table, const char *key);
hEnt *getHashEnt(hTab *table, const char *key);
// Removes the key's entry without freeing its data; false when absent.
bool removeHashEnt(hTab *table, const char *key);
// The same, keyed by the decimal text of a 64-bit number.
hEnt *addNewHashEntById(hTab *table, std::int64_t id);
hEnt *getHashEntById(hTab *table, std::int64_t id);
bool removeHashEntById(hTab *table, std::int64_t id);

// ---- Allocated hosts ----

// Host names (owned) with slot counts.  No hosts is a null pointer, never a
// record with count 0.
struct allocHostInfo {
    int count;
    char **allocHosts;
    int *numSlots;
};

// *dst = a new deep copy of src, or null when src has no host or memory runs
// out.  Nothing happens when either argument is null.  Freed with
// freeAllocHostInfo.
void copyAllocHostInfo(allocHostInfo **dst, const allocHostInfo *src);
// Frees the list and sets *list to null.
void freeAllocHostInfo(allocHostInfo **list);
