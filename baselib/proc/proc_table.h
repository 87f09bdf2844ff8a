// Process table, process manager thread and child-exit signal handlers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "baselib/runtime/zqv_rusage.h"
#include "winlib/win_handles.h"

// One slot of the process table; also the process record procStart_ fills.
struct procTabEnt {
    std::uint32_t tid;       // id of the child's first thread
    win::HANDLE hThread;     // handle of that thread
    std::uint32_t pid;       // process id
    win::HANDLE hProcess;    // process handle
    std::uint32_t jobNum;    // job number; 0 for a plain process
    win::HANDLE hJobThread;  // job control thread; null for a plain process
    std::uint32_t flags;     // state in bits 0-1, PROC_JOB for a job
};

// Slot states and the job mark of procTabEnt.flags.
constexpr std::uint32_t PROC_STATE_MASK = 0x3;
constexpr std::uint32_t PROC_FREE = 0;
constexpr std::uint32_t PROC_RUNNING = 1;
constexpr std::uint32_t PROC_ENDED = 2;
constexpr std::uint32_t PROC_JOB = 0x4;

// The status word of a process ended by a kill of the process layer.
constexpr int PROC_KILLED_STATUS = 0x1000007;

// Options of procWaitChld_.
constexpr int PROC_WNOHANG = 0x1;
constexpr int PROC_WJOB = 0x10000000;

// Reasons procWaitChld_ leaves in the status word when it returns -1.
constexpr int PROC_WAIT_NOCHILD = 1;
constexpr int PROC_WAIT_NOTYET = 2;
constexpr int PROC_WAIT_SYSFAIL = 86;

// The process layer's child-exit signal.
constexpr int PROC_SIGCHLD = 14;

// A signal handler; PROC_SIG_DFL (nothing called) and PROC_SIG_IGN (ignore)
// are the two special entries.  procSignal_ returns PROC_SIG_ERR when it
// cannot make the process control pipe.
using procSigHandler = void (*)(int sig);
inline procSigHandler const PROC_SIG_DFL = nullptr;
inline procSigHandler const PROC_SIG_IGN =
    reinterpret_cast<procSigHandler>(static_cast<std::intptr_t>(-1));
inline procSigHandler const PROC_SIG_ERR = PROC_SIG_IGN;

// The event set when a job's control thread has started the job (or failed).
extern win::HANDLE jobCreatedEvent_;

// Clears all process and job state and starts the manager thread.  0, 23
// when the table cannot be allocated, 48 when the manager does not report.
int procInit_(void *arg);

// Adds a started process or job (start flag 0x4) to the table; the table
// owns the record's handles from then on.  Dropped when the table cannot grow.
void procRegister_(const procTabEnt *ent, std::uint32_t startFlags);

// Registers a running process not started here.  0, or the Windows error
// code when it cannot be opened.
int procAdoptPid_(int pid);
// Registers a running process with its handle (owned by the table); 0.
int procAdoptHandle_(int pid, win::HANDLE process);

// Installs a handler for signal 1..31 and returns the previous one; signal
// 14 is the child-exit signal.  0 for other numbers.
procSigHandler procSignal_(int sig, procSigHandler handler);

// Collects an ended child: pid (or job number with PROC_WJOB, or 0 for any
// child).  The child's pid, 0 for a job, or -1 with the reason in *status.
int procWaitChld_(int pid, int *status, zqvRusage *ru, int options);

// The two users allowed to make requests that act on the process control
// pipe, copied into u1 and u2 (size bytes each; empty before the pipe exists).
void procCntlPipeUsers_(char *u1, char *u2, std::size_t size);

// The handler installed for signal 1..31 (PROC_SIG_DFL for other numbers).
procSigHandler procSigHandlerOf_(int sig);

// Status word and usage of an ended process; 0 or -1 (status 86).
int getExitProcInfo(win::HANDLE process, int *status, zqvRusage *ru);

// The manager thread routine.
win::DWORD manProcThrd(void *arg);

// The allocator of the table and the wait array (realloc; a null pointer
// allocates).  Tests replace it to make allocations fail.
using procAllocFn = void *(*)(void *ptr, std::size_t size);
extern procAllocFn procTableAlloc_;

// For tests: the table's used and allocated slots and the manager's used and
// allocated wait entries.
void procTableStats_(int *numProc, int *maxProc, int *numEvent, int *maxEvent);
