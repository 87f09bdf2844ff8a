// A job's GPU allocation as the five allocation strings (GPU_ALLOC,
// GPU_MODELS, GPU_FACTORS, GPU_SOCKETS, GPU_NVLINK), the one-line
// "JOB_GPU_ALLOC" message that carries them, and their place in the job's
// per-host GPU usage records.
#pragma once

#include <cstdint>

#include "batchlib/records/gpu_alloc.h"

struct jobInfoRec;

constexpr int GPU_ALLOC_SLOTS = 5;
enum GpuAllocSlot {
    GPU_SLOT_ALLOC = 0,
    GPU_SLOT_MODELS = 1,
    GPU_SLOT_FACTORS = 2,
    GPU_SLOT_SOCKETS = 3,
    GPU_SLOT_NVLINK = 4,
};

// Mode of generateGPUPersistAllocString that writes GPU_ALLOC only.
constexpr int GPU_PERSIST_IDS_ONLY = 1;

// The key name of a slot ("GPU_ALLOC" ...), or null out of range.
const char *gpuAllocSlotName(int slot);

// *slots = five null slots (caller frees with freeGpuAllocStrings).  0 or -1.
int allocGpuAllocStrings(char ***slots, const char *caller);
// Frees each slot and the array; *slots becomes null.  0.
int freeGpuAllocStrings(char ***slots);
void dumpGpuAllocStrings(char **slots);

// One writer table of a value string: value text -> GPUs per host position.
struct gpuAllocValueTab;

// Writes the strings of the allocation into new slots at *slots (mode 1:
// GPU_ALLOC only).  GPU IDs at or above a host's HOST_NVIDIA_CNT are written
// lowered by it; the allocation itself is not changed.  0; -1 for null or an
// allocation flagged as not writable; another negative value on failure
// (*slots then null).
int generateGPUPersistAllocString(char ***slots, const gpuAlloc *alloc, int mode,
                                  const char *cluster);
// Appends the value segments of one table to *slot (wrapping 1: with value
// text and braces, 2: host references only).  0 or -1.
int generateGPUAllocStringFromTab(char **slot, const gpuAllocValueTab *table, int wrapping);
// Records one GPU at host position pos under its four value texts; tables
// holds four tables (models, factors, sockets, NVLink) and the table of GPUs
// already recorded.  0 or -1 (a GPU without basic data).
int saveGPUAllocTmpInfo(gpuAllocValueTab **tables, int numHosts, int hostGpus, int pos,
                        const gpuData *gpu);
// *text = a new "0"/"1" text of nvbits.ngpus characters (caller frees), or
// null when there are no bits.  0 or -1.
int encodeNvlinkStringForGPU(const nvlink *nv, char **text);
// Appends len bytes of piece to a heap text of capacity *size, growing it.
// 0 or -1.
int addGPUPersistAllocString(char **text, int *size, const char *piece, int len,
                             const char *caller);

// One segment of a split string: the text before the opening character (null
// when there is none) and the text after it; both owned.
struct gpuAllocSegment {
    char *prefix;
    char *content;
};
// Splits text (cut in place) by kind: 1 "{}", 2 "[]", 3 ":,".  *segs is a new
// array the caller frees with freeGPUAllocSegments.  0 or -1.
int parseGPUAllocSegment(char *text, int kind, gpuAllocSegment **segs, int *count);
void freeGPUAllocSegments(gpuAllocSegment *segs, int count);

// Reads the strings into an empty allocation (host filter or null).  0; -1 for
// null arguments; another negative value on failure, after which the
// allocation record itself has been freed.
int parseGPUPersistAllocString(char **slots, gpuAlloc *alloc, const char *hostFilter);
// Readers of the five strings; table maps "ID@pos" to the GPU records.
int decodeGPUAllocString(const char *text, gpuAlloc *alloc, const char *hostFilter,
                         int *filteredPos, hTab *table);
int decodeGPUModelString(const char *text, int pos, hTab *table);
int decodeGPUFactorString(const char *text, int pos, hTab *table);
int decodeGPUSocketString(const char *text, int pos, hTab *table);
int decodeGPUNVLinkString(const char *text, int pos, hTab *table);
// Reads "%d#%s" into *id and *nvinfo (a new text, "" without "#").  0 or -1.
int parseGPUNvlinkString(const char *item, int *id, char **nvinfo);
// The record of GPU id at host position pos, shared between the slots that
// name it (ref counted), or null without memory.
gpuData *addGPU2JobAlloc(int pos, int id, hTab *table);

// The message of the slots (caller frees), or null.
char *encodeGPULogMessage(char **slots);
// *slots = new slots from the message.  0, or -1 (slots freed).
int decodeGPULogMessage(char ***slots, const char *message);
// The message of the whole allocation (caller frees), or null.  *slots is
// used for the strings and freed again.
char *convertGPUAlloc2Msg(char ***slots, const gpuAlloc *alloc, const char *jobIdText,
                          const char *cluster);

// Stores the message and the compact text of the allocation as pairs of the
// first usage record, creating it for host when there is none.  Both texts
// are written from one copy with lowered IDs; the allocation is unchanged.
// 0, or -1.
int fillGPUAllocForPersistence(const char *host, int *count, gpuRusage **records,
                               const gpuAlloc *alloc, const char *jobIdText);
// Restores the job's allocation from the record's pairs: 0, -1 when the
// message cannot be read, -2 when neither pair is there.
int parsePersistenceLogToGPUAlloc(const gpuRusage *record, jobInfoRec *job);
// Replaces the job's allocation by the message's.  0 (also for null) or -1.
int fillJobGpuAllocFromEventMsg(const char *message, jobInfoRec *job);
