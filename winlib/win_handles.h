// Kernel-object handles of the platform layer.
//
// This system was written against Win32 handles: processes,
// threads, events, mutexes, pipes, files and sockets that a program waits on,
// duplicates and closes.  On Linux each handle is a small record whose waitable
// kinds carry a file descriptor that becomes readable when the object is
// signalled (an eventfd for events and threads, a pidfd for processes), so
// that waiting on many handles is one poll().
#pragma once

#include <pthread.h>

#include <cstdint>

namespace win {

using DWORD = std::uint32_t;
using BOOL = int;

struct Handle;
using HANDLE = Handle *;

inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_ABANDONED_0 = 0x80;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;
constexpr DWORD STILL_ACTIVE = 259;
constexpr DWORD WAIT_IO_COMPLETION = 192;

enum class HandleKind { File, Socket, Pipe, Process, Thread, Event, Mutex, Job };

// Wraps a descriptor the caller opened; the handle owns it from then on.
HANDLE handleFromFd(int fd, HandleKind kind);
// The descriptor behind a file, socket or pipe handle; -1 for other kinds.
int handleFd(HANDLE h);
HandleKind handleKind(HANDLE h);

// Events: auto-reset unless manualReset.  A named event is shared by every
// CreateEvent call in the process that gives the same name.
HANDLE CreateEvent(BOOL manualReset, BOOL initialState, const char *name);
HANDLE OpenEvent(const char *name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// Processes: a handle for a child started by this process (by pid).
HANDLE processHandleFromPid(int pid);
int processId(HANDLE process);
// Job objects are process groups: a handle naming the group pgid (nothing is
// checked), and the group a job handle names (-1 for other handles).
HANDLE jobHandleForGroup(int pgid);
int jobGroupId(HANDLE job);
// Makes later processHandleFromPid calls watch the child through a waiting
// thread, as on kernels without pidfds (used by tests of that path).
void useProcessWaiterThreads(BOOL on);
BOOL GetExitCodeProcess(HANDLE process, DWORD *code);
BOOL TerminateProcess(HANDLE process, DWORD exitCode);

// Priority classes of processes and priorities of threads.
constexpr DWORD IDLE_PRIORITY_CLASS = 0x40;
constexpr DWORD BELOW_NORMAL_PRIORITY_CLASS = 0x4000;
constexpr DWORD NORMAL_PRIORITY_CLASS = 0x20;
constexpr DWORD ABOVE_NORMAL_PRIORITY_CLASS = 0x8000;
constexpr DWORD HIGH_PRIORITY_CLASS = 0x80;
constexpr DWORD REALTIME_PRIORITY_CLASS = 0x100;
constexpr int THREAD_PRIORITY_IDLE = -15;
constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;

// Threads: started through CreateThread, signalled when the routine returns.
using ThreadRoutine = DWORD (*)(void *arg);
HANDLE CreateThread(unsigned stackSize, ThreadRoutine routine, void *arg, DWORD *threadId);
BOOL GetExitCodeThread(HANDLE thread, DWORD *code);
DWORD GetCurrentThreadId();
// The id of a thread started by CreateThread; 0 for other handles.
DWORD GetThreadId(HANDLE thread);
DWORD GetCurrentProcessId();

// Waiting: WAIT_OBJECT_0 + index, WAIT_TIMEOUT or WAIT_FAILED.  At most
// MAXIMUM_WAIT_OBJECTS handles, as on the platform.
DWORD WaitForSingleObject(HANDLE h, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE *handles, BOOL waitAll, DWORD milliseconds);

// Alertable waits: in a thread started by CreateThread they also end, with
// WAIT_IO_COMPLETION, when a procedure queued to the thread has run.
DWORD WaitForSingleObjectEx(HANDLE h, DWORD milliseconds, BOOL alertable);
DWORD WaitForMultipleObjectsEx(DWORD count, const HANDLE *handles, BOOL waitAll, DWORD milliseconds,
                               BOOL alertable);

// Queues routine(data) to a thread started by CreateThread; it runs in that
// thread during its next alertable wait.  0 on failure.
using ApcRoutine = void (*)(std::uintptr_t data);
DWORD QueueUserAPC(ApcRoutine routine, HANDLE thread, std::uintptr_t data);

// Process usage once the child has ended and its exit code was read: user and
// system seconds and the largest resident size in bytes.  0 when unknown.
BOOL getProcessUsage(HANDLE process, double *utime, double *stime, std::uint64_t *maxRss);

// Whether children inherit the descriptor of a file, socket or pipe handle
// (events, threads and processes are never inherited).  0 on failure.
BOOL setHandleInherit(HANDLE h, BOOL inherit);

// Another handle to the same object; the two are closed separately.
BOOL DuplicateHandle(HANDLE source, HANDLE *target);
BOOL CloseHandle(HANDLE h);

// Critical sections: recursive locks the caller owns.
struct CRITICAL_SECTION {
    pthread_mutex_t mutex;
};
void InitializeCriticalSection(CRITICAL_SECTION *cs);
void EnterCriticalSection(CRITICAL_SECTION *cs);
void LeaveCriticalSection(CRITICAL_SECTION *cs);
void DeleteCriticalSection(CRITICAL_SECTION *cs);

}  // namespace win
