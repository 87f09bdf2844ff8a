// Job objects and process facts.
//
// On Linux a job object is a process group: the job of a root process is the
// group whose id is that process's id.  Membership, the process list, thread
// counts, times and memory come from /proc; a process that leaves the group
// (a new group or session of its own) leaves the job, as a process allowed to
// break away from a job object does.
#pragma once

#include <cstddef>
#include <cstdint>

#include "winlib/win_handles.h"

// The usage record of a job object, the 19 words of the platform's usage
// record (laid out as the base library's jobObjectRusage, which this layer cannot
// see): user and kernel time as {seconds, microseconds}, the peak memory of
// the job in bytes (kept to 32 bits), the rest 0.
struct jobObjectRusage {
    std::int32_t ru_utime[2];
    std::int32_t ru_stime[2];
    std::int32_t ru_maxrss;
    std::int32_t ru_rest[14];
};

// What /proc tells of one process.
struct procFacts {
    int pid;
    int ppid;
    int pgid;
    double utime;  // seconds
    double stime;
    std::uint64_t rssBytes;   // resident set (the working set)
    std::uint64_t peakBytes;  // largest resident set
    std::uint64_t swapBytes;  // swapped out (the page-file use)
    int threads;
    char state;  // R, S, T, Z ...
};

// Fills *facts for a process; 0 when it cannot be read (gone).  A zombie's
// memory reads as 0.
int readProcFacts(int pid, procFacts *facts);

// "Global\ZQVJob%u" with the root process id, always terminated within size;
// the formatted length.
int makeJobObjectName(std::uint32_t pid, char *out, std::size_t size);

// The job of the root process pid, while a process of its group lives; null
// (with the last error set) otherwise.  Closed with CloseHandle.
win::HANDLE openJobObjectByPid(std::uint32_t pid);

// The job object's times and peak memory; 1, or 0 when its processes cannot
// be read.
int getJobObjectRusage(win::HANDLE job, jobObjectRusage *rused);

// 1 when the process belongs to the job, else 0.
int isProcessInJob_(win::HANDLE process, win::HANDLE job);
// The same for a process id.
int isPidInJob_(std::uint32_t pid, win::HANDLE job);

// Thread count of the process; 0 when it cannot be found.
int getNumThreads_(std::uint32_t pid);

// The job's process list: {assigned, number in list, then one id per 64-bit
// slot}.  Null on failure; the caller frees it.
struct jobPidList {
    std::uint32_t numAssigned;
    std::uint32_t numInList;
    std::uint64_t ids[1];
};
jobPidList *getJobObejctPidList_(win::HANDLE job);

// Acts on the job of the root process with a process-layer signal: 7 and 11
// end every process with 0x1000007, 15 resumes, 16 and 17 suspend, 0 only
// tests that the job exists; others are logged and not passed on.  0 or -1.
int killJobObject_(std::uint32_t pid, int sig);

// Suspends (1) or resumes (0) every process of the job; a process suspended
// n times continues at the n-th resume.  0, or -1 when the job's processes
// cannot be listed.
int controlJobObject_(win::HANDLE job, int suspend);

// The full path of a process's executable (at most 1024 bytes with its
// terminator): 1, or 0.
int getBinaryPathByPid(std::uint32_t pid, char *path);
int getBinaryPathByProcHandle(win::HANDLE process, char *path);
