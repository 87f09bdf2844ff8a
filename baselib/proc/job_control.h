// Job control thread: runs a program and its descendants as one job.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "baselib/proc/proc_start.h"
#include "winlib/identity_switch.h"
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
    char user1[512];  // the two users allowed to act through the job pipe
    char user2[512];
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
    logonToken *token = nullptr;  // start as this user; null: as this process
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
//
// On Linux the job monitor runs in its debug mode (the process-watch driver
// never exists here).  The root starts as the leader of a new process group
// and this process becomes a child subreaper, so that the group's orphans
// stay its children; processes that start and end are found by waiting for
// the group (-pgid only: other children keep their own waiters) and by a
// scan of /proc for new members, threads from /proc/PID/task.  Stop and
// continue send SIGSTOP and SIGCONT to the group, a signal is the POSIX
// signal of the process layer's number sent to the group, and a kill ends
// the group's processes (status 0x1000007).
win::DWORD jobCntlThrd(void *record);

// One job event: kind 2 thread created, 3 process created, 4 thread ended,
// 5 process ended (with its exit code and times).
struct jobEvent {
    int kind;
    std::uint32_t pid;
    std::uint32_t tid;  // -1 (all bits) for none
    std::uint32_t exitCode;
    double utime;
    double stime;
};

// 1 for kernel mode, 0 for debug mode (ZQV_USE_QTRK, decided once).
int useQtrk_();
// Fetches one job event within the time-out: 1, or 0 (none, or a request
// waits on the job pipe).
int waitForQTRKEvent_(jobEvent *ev, win::DWORD timeoutMs);
// Handles job events for up to the time-out; *finished becomes 1 when the
// last process of the job has ended.
void debugSleep(win::DWORD timeoutMs, int *finished);

int jobThrdCrtEvt(const jobEvent *ev, int stopped);
int jobProcCrtEvt(const jobEvent *ev, int stopped);
int jobThrdExtEvt(const jobEvent *ev, int stopped);
int jobProcExtEvt(const jobEvent *ev, int stopped);
// The periodic check for exits the events missed.
void jobProcessChk(int *finished);

int jobCntlStop();
int jobCntlCont();
// 1 the job ended by itself during the grace steps, 2 killed, -1.
int jobCntlKill(int graceMs);
int jobCntlKillExcept(int pid);
int jobCntlSig(int sig);

std::uint32_t getJobRootPid_();
// "CommandLine: <path of the executable>" into out (at most 260 characters
// of path); nothing when the process cannot be read.  out holds 300 bytes.
void getProcCommandLine(std::uint32_t pid, char *out);
void logWinErrorText(const char *call);
void setJobObjChildBreak(const char *prefix);

// The process-layer signal's name ("SIGINT"), or null outside 1..19.
const char *jobSignalName_(int sig);
// The POSIX signal of a process-layer signal number, or 0.
int jobPosixSignal_(int sig);

// The job's listed processes and its number of listed threads.
std::vector<std::uint32_t> jobListedPids_();
int jobListedThreads_();

// For tests: the most entries either list may hold (0: no limit); more
// counts as a list that cannot grow.
void jobSetListLimit_(std::size_t limit);
