// Per-host usage records of jobs: release and debug dumps, the merge of two
// GPU usage texts of one host, the GPU error test, and small helpers (byte
// copies, dump times, CUDA_VISIBLE_DEVICES<n>, host names with a cluster).
#pragma once

#include <cstdint>
#include <ctime>

#include "baselib/xdr/rusage_xdr.h"
#include "batchlib/records/job_subrecords.h"

struct hostGpuInfo;
struct hostInfo;

// One per-host usage record of a job (host, mem, swap, utime, stime, pairs).
using hostRusageEnt = jRusageItem;

// Frees each record's host and pairs and the array; *array becomes null (the
// caller resets its count).  Nothing for count <= 0 or null.
void freeNamedPKVPsArray_(int count, hostRusageEnt **array);
void dumpHostRusage(int count, const hostRusageEnt *array, const char *caller);
void dumpHostRusage2(int level, int count, const hostRusageEnt *array, const char *caller);
void dumpJRusage(int level, const jRusage *ru, const char *prefix);

// Merges the usage text newUsage into the text at *current (freed and
// replaced when there is a result) and returns the text at *current: sums of
// time, energy and maximum memory with accumulate set, else the larger.
// Null for a null address.  Texts that do not follow the item format, or
// that hold "Detected", leave *current unchanged.
char *mergeGPUUsage(char **current, const char *newUsage, int accumulate);

// Stores a copy of the host name of every record whose HOST_GPU_USAGE
// reports "Detected" into names (room for namesSize; copies the caller
// frees) and the number stored at *found.  1 when any, else 0.
int isDetectGPUError(const hostRusageEnt *records, int count, char **names, int namesSize,
                     int *found);

// A new terminated copy of n bytes (caller frees), or null.
char *memToStr_(const char *bytes, int n);
// "%b-%d-%Y_%H:%M:%S" in one of three static buffers used in turn.
const char *timeToDumpStr(time_t t);
// Removes CUDA_VISIBLE_DEVICES1, 2, ... up to the first one not set.
void clearCudaVisibleDevicesN();
// Cuts each hostName at its first "@", and puts the "@" back.
void cutGpuInfoHostClusters(hostGpuInfo *info, int count);
void restoreGpuInfoHostClusters(hostGpuInfo *info, int count);
// Names without "@" first (strcmp), then by cluster, then by whole name.
int cmpHostClusterNames(const char *a, const char *b);
// qsort form for records that begin with their host name.
int cmpHostClusterNamesCb(const void *a, const void *b);
// 1 for a virtual-node host, else 0.
int isVirtualNodeHost(const hostInfo *host);
