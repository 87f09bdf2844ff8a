// Job control thread: runs a program and its descendants as one job.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "baselib/proc/proc_start.h"
#include "winlib/win_handles.h"

// Job states.
constexpr int JOB_STATE_NONE = 0;
constexpr int JOB_STATE_RUNNING = 1;
constexpr int JOB_STATE_STOPPED = 2;
constexpr int JOB_STATE_KILLED = 3;
constexpr int JOB_STATE_FINISHED = 4;

// The job of this process (one at a time), cleared by procInit_.
struct jobStateRec {
    std::uint32_t jobNum;   // the starter's process id
    std::uint32_t rootPid;  // root process of the job
    int state;
    std::uint32_t exitCode;  // of the root process
    double utime;            // accumulated seconds of ended processes
    double stime;
};
extern jobStateRec jobState_;

// Clears the job state.
void jobStateClear_();

// What procStart_ hands to the job control thread, and its answer.  Both
// hold a reference; the last to let go (jobRecordRelease_) frees it, so that
// a start that timed out leaves the thread a valid record.
struct jobRecord {
    std::atomic<int> refs{2};
    std::uint32_t jobNum = 0;
    win::HANDLE token = nullptr;
    char user1[512] = "";
    char user2[512] = "";
    std::string cmdLine;
    std::vector<std::string> args;  // the program and its arguments
    std::vector<std::string> env;   // empty: the caller's environment
    int inherit = 1;
    std::uint32_t creationFlags = 0;
    procStartupInfo startup{};
    std::string cwd;
    // Answer.
    win::HANDLE hProcess = nullptr;
    win::HANDLE hThread = nullptr;
    std::uint32_t pid = 0;
    std::uint32_t tid = 0;
    int error = 0;
};

// Drops one reference to the record.
void jobRecordRelease_(jobRecord *rec);

// The job control thread routine; its argument is a jobRecord.
win::DWORD jobCntlThrd(void *record);
