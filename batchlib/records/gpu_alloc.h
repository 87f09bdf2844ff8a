// GPU allocation records of jobs and hosts: who owns what, reference counts
// of GPU records shared by several tasks, and their free, copy, merge and
// lookup routines, with the host and job name tables (the dumps are with
// the GPU texts).
//
// Free routines return at once for null, free a member only when it is set,
// and set each freed pointer to null and each emptied count to 0; they
// release the members of the record they are given, not the record itself.
// A gpuData may be pointed at from several gdata slots of one host; its ref
// counts those slots and its members are freed by the last release.
#pragma once

#include <cstdint>

#include "baselib/runtime/hash_table.h"
#include "baselib/runtime/str_util.h"

// Allocation flag bits that keep an allocation from being written as text.
constexpr std::int32_t GPU_ALLOC_NO_TEXT_MASK = 0x1 | 0x2;

// NVLink connectivity: bit i (bit i % 32 of mask[i / 32]) set means the GPU
// is linked to GPU i of its host.
struct nvlink {
    std::int32_t ngpus;    // valid bits
    std::int32_t num_seg;  // words in mask
    std::int32_t *mask;    // owned
};

// Static data of one GPU.
struct gpuBasicData {
    char *model;          // owned
    std::int32_t mtotal;  // MB
    std::int32_t major_factor;
    std::int32_t minor_factor;
    std::int32_t avail_mem;  // KB
    std::int32_t rsv_mem;    // KB
    char *socketid;          // owned
    nvlink nvbits;
    std::int32_t gFlag;
};

// Jobs on one multi-instance slice of a GPU.
struct gpuMigJobInfo {
    std::int32_t giIdSize;
    std::int32_t ciIdSize;
    std::int32_t migMem;
    std::int32_t numRUN;
    std::int64_t *runJobIDs;  // owned
    std::int32_t numSUSP;
    std::int64_t *suspJobIDs;  // owned
    std::int32_t numPEND;
    std::int64_t *pendJobIDs;  // owned
};

// Live data of one GPU.
struct gpuExtData {
    std::int32_t jexcl;
    std::int32_t mode;
    std::int32_t temp;
    std::int32_t ecc;
    std::int32_t pstate;
    float ut;
    float mut;
    char status[21];   // up to 20 characters and the terminator
    char error[1025];  // up to 1024 characters and the terminator
    std::int32_t numRUN;
    std::int64_t *runJobIDs;  // owned
    std::int32_t numSUSP;
    std::int64_t *suspJobIDs;  // owned
    std::int32_t numPEND;
    std::int64_t *pendJobIDs;  // owned
    std::int32_t numMigs;
    gpuMigJobInfo *migJobInfo;  // owned, numMigs elements
};

// One GPU of a host.
struct gpuData {
    std::int32_t id;      // index on the host
    gpuBasicData *bdata;  // owned, or null
    gpuExtData *edata;    // owned, or null
    std::int32_t numkvs;
    keyVal *kvs;       // owned
    std::int32_t ref;  // gdata slots pointing here (0 or less: unshared)
};

// One multi-instance slice given to a task.
struct gpuMigAlloc {
    std::int32_t gpuId;
    std::int32_t allocType;
    std::int32_t giIdSize;
    std::int32_t ciIdSize;
    std::int32_t giStaticId;
    std::int32_t ciStaticId;
    std::int32_t migMem;
    gpuBasicData *bdata;  // owned by the task, or null
};

// One task's GPUs on a host.
struct gpuJobTaskData {
    std::int32_t taskid;
    std::int32_t ngpus;
    gpuData **gdata;  // owned array; the records may be shared
    std::int32_t numkvs;
    keyVal *kvs;
    std::int32_t numMigs;
    gpuMigAlloc *migs;  // owned
};

// One host's part of an allocation.
struct gpuJobHostData {
    char *hostname;  // owned; first member, so the host table can key on it
    std::int32_t flag;
    std::int32_t ngpus;   // distinct GPUs of the host
    std::int32_t memrsv;  // KB
    std::int32_t num_task;
    gpuJobTaskData *tdata;  // owned
    std::int32_t numkvs;
    keyVal *kvs;
};

// A job's GPU allocation.
struct gpuAlloc {
    std::int32_t allocFlags;
    std::int32_t num_hosts;
    gpuJobHostData *hData;  // owned
    std::int32_t numkvs;
    keyVal *kvs;
};

// The GPU data of a host record.
struct gpuHostData {
    std::int32_t ngpus;
    std::int32_t avail_shared_ngpus;
    std::int32_t avail_excl_ngpus;
    std::int32_t alloc_jsexcl_ngpus;
    gpuData **gdata;  // owned, ngpus slots (tail slots may be null)
    std::int32_t numkvs;
    keyVal *kvs;
};

// A job's per-host GPU usage record; the allocation is kept in its pairs.
struct gpuRusage {
    char *hostname;  // owned
    std::int32_t numkvs;
    keyVal *kvs;  // owned
};

// ---- Release ----

void freeGpuAlloc(gpuAlloc *alloc);
void freeGpuJobHostData(gpuJobHostData *host);
void freeGpuJobTaskData(gpuJobTaskData *task);
// Drops one reference; the members go when ref falls to 0 or below.  The
// record itself is never freed here: its holder frees it when ref <= 0.
void releaseGpuData(gpuData *gpu);
void freeGpuBasicData(gpuBasicData *bdata);
// Frees the slice's bdata record (members and record).
void freeGpuMigAlloc(gpuMigAlloc *mig);
// Frees the job-ID arrays and zero-fills the element.
void freeGpuMigJobInfo(gpuMigJobInfo *info);
// Releases every GPU (freeing those no one else holds) and the pairs; 0.
int freeGpuHostData(gpuHostData *host);
// Frees every record's name and pairs, then the array; *array null, *count 0.
void freeGRusageArray(gpuRusage **array, int *count);

// Brackets every free or replacement of GPU data another reader may see.
void enterGpuDataSection();
void leaveGpuDataSection();

// ---- Copies (never shared: ref stays 0) ----

// Replaces dst's members by copies of src's (ref not copied).  0, or -1
// with dst released.
int copyGPUData(gpuData *dst, const gpuData *src);
// A new deep copy (free with freeGpuBasicData, then free), or null.
gpuBasicData *copyGpuBasicData(const gpuBasicData *src);
// dst (zeroed) gets copies of the name, counts, tasks and pairs; flag and
// slices are not copied.  0, or -1 with dst freed.
int copyGPUJobHostData(gpuJobHostData *dst, const gpuJobHostData *src);
// *dst (freed first when set) = a new copy of the host parts; allocFlags and
// the allocation's pairs are not copied.  0, or -1.
int copyGPUJobData(gpuAlloc **dst, const gpuAlloc *src);
// dst (zeroed) gets packed copies of src's GPUs.  0, or -1 leaving the partial
// copy for freeGpuHostData.
int copyGpuHostData(gpuHostData *dst, const gpuHostData *src);
int copyGpuMigJobInfo(gpuMigJobInfo *dst, const gpuMigJobInfo *src);

// ---- Reference counts ----

// Sets the ref of every GPU record of the allocation to the number of slots
// of one host that name its ID.  0, or -1 for null.
int mergeGpuData4Job(gpuAlloc *alloc, int unused);

// ---- Lookups ----

// The first host part whose name matches by equalHostName_, or null.
gpuJobHostData *findGpuJobHostData(gpuAlloc *alloc, const char *host);
// A new copy (caller frees) of the socket of the GPU (or slice, with
// mig set) whose ID is atoi(idText) in the first host part, or null.
char *getGpuSocketFromAlloc(const char *idText, const gpuAlloc *alloc, int mig);

// ---- Name tables (the caller creates and releases the tables) ----

// Maps the official name of the record's host (its first member) to the
// record; the table owns the cells, not the records.  0, or -1 (also when
// the host is there already).
int add2GPUHDataTab(void *record, hTab *table);
// The record stored for the host, or null.
void *getGPUHDataFromTab(const char *host, hTab *table);
// Adds the job-ID text as a key (present already is no error).  0 or -1.
int add2GPUJobTab(std::int64_t jobId, hTab *table);
int removeFromGPUJobTab(std::int64_t jobId, hTab *table);

// ---- Small helpers of the module ----

struct strPairEnt {
    char *first;
    char *second;
    std::int32_t word;
};

// Two texts and a word per entry (not the load-information daemon's
// strPairList of name/value pairs, which has a form of its own).
struct strPairWordList {
    std::int32_t count;
    strPairEnt *entries;
};

struct arrayHolder {
    void *array;
};

struct fourNum {
    std::int64_t first;
    std::int32_t second;
    std::int64_t third;
    std::int32_t fourth;
};

// Frees every entry's strings, the array and the list record.
void freeStrPairList(strPairWordList *list);
// Frees the array and the record.
void freeArrayHolder(arrayHolder *holder);
// A new "%lld:%d:%ld:%d" text (caller frees), or null.
char *fourNumToStr(const fourNum *rec);
// A new record (caller frees) from "a:b:c:d", or null.
fourNum *strToFourNum(const char *text);
