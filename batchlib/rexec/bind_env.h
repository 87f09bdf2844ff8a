// CPU, memory and GPU binding environments: the placement that task affinity
// specifications and a job's key/value list carry, turned into the
// environment variables that tasks read before they start.
#pragma once

#include <cstdint>

#include "batchlib/rexec/fanout_record.h"

constexpr int AFF_BIND_CPU_WORDS = 128;  // CPUs 0 to 4095
constexpr int AFF_BIND_MEM_WORDS = 64;   // memory nodes 0 to 2047

// The CPUs and memory nodes of a set of specifications: CPU n in bit n mod
// 32 of word n / 32, the same for nodes.
struct affBindMask {
    std::int32_t valid;  // 1 when a specification had CPUs
    std::uint32_t cpuBits[AFF_BIND_CPU_WORDS];
    std::uint32_t memBits[AFF_BIND_MEM_WORDS];
    std::int32_t memPolicy;  // the largest policy of the affinity entries that bind memory
};

// A host and its specifications, as hostHasAffBind asks.
struct hostAffBind {
    char *hostName;
    std::int32_t numTaskAffSpecs;
    taskAffSpec *taskAffSpecs;
};

// The numbers of the set bits, ascending, joined by commas ("0,1,32"): a new
// text the caller frees.  Null for a missing array, a count below 1, no bit
// set, or when the buffer cannot grow (logged).
char *getAffBindList(const std::uint32_t *words, int count);

// Rebuilds the process-wide mask from count specifications: the CPU ids
// below 4096 of those with CPUs, and for those that bind memory the node
// (below 2048) and the policy.  The mask, or null when none had a CPU.
affBindMask *buildAffBindMask(int count, const taskAffSpec *specs);

// Per task that has CPUs, in order, RM_CPUTASK1, RM_CPUTASK2 ... with its
// CPU list; RM_MEM_AFFINITY "yes" or "no" when a task binds memory;
// OMP_NUM_THREADS (the first task's thread count, when 2 or more) and
// ZJQ_OMP_NUM_THREADS=Y unless OMP_NUM_THREADS is already set.  The third
// argument is not used.  0, or -1 when memory ran out (nothing set then).
int setTaskCpuBindEnv(int numTasks, const taskAffSpec *specs, void *unused);

// ZJQ_BIND_CPU_LIST with all CPUs of the job and, when memory is bound,
// ZJQ_BIND_MEM_LIST and ZJQ_BIND_MEM_POLICY ("localonly" or "localprefer").
// The process-wide copy of the job's mask, or null when no specification has
// a CPU or memory ran out (nothing set then).
affBindMask *setJobBindEnv(int count, const taskAffSpec *specs);

// 1 when the record's host is hostName (equalHostName_) and its
// specifications give a valid mask, else 0.
int hostHasAffBind(const hostAffBind *host, const char *hostName);

// The mask's CPU list, and its memory-node list when it binds memory (else
// null): new texts the caller frees.  0, or -1 for a missing argument or
// when memory ran out (both null then).
int getAffBindLists(const affBindMask *mask, char **cpuList, char **memList);

// The GPU variables of the tasks from the record's key/value list: a
// "TASK_MIG_MAPS" value through setGPUEnvFromMigMap (0), else the last
// "NGPUS_NEW_TASK_LIST" through setGPUEnvFromAlloc with the vendor of
// "JOB_GPU_VENDOR".  -1 for a missing record or without a task list.
int setGPUEnv4Tasks(const fanoutInfo *info);
// The same from "NGPUS_NEW_TASK_LIST_ORIG", without MIG maps.
int setGPUEnv4OrigTasks(const fanoutInfo *info);

// From a task list "[[1:0,1][2:2,3]]": per entry "suffix:devices" the
// device variables of the vendor with the suffix appended (vendor 1:
// ROCR_VISIBLE_DEVICES, HIP_VISIBLE_DEVICES and GPU_DEVICE_ORDINAL; any
// other: CUDA_VISIBLE_DEVICES).  An entry without a suffix or ':' sets
// nothing; an empty device list sets the variables empty.  0, or -1 for a
// missing text, one without '[', or when a variable cannot be set.
int setGPUEnvFromAlloc(const char *taskList, int vendor);

// From a map "1:GPU-a;2:GPU-b;": CUDA_VISIBLE_DEVICES<suffix> per pair;
// a last pair without its ';' is not set.
void setGPUEnvFromMigMap(const char *map);

// Binding the process itself has no effect on this platform: logs and
// returns 0.
int setCPUAffinity();

// Test seam: the routine that sets each variable (putEnvVar when null).
using bindEnvPutProc = int (*)(const char *name, const char *value);
void bindEnvSetPutHook(bindEnvPutProc proc);
