// Process-layer start-up, threads, handle inheritance and locks.
#pragma once

#include <cstdint>
#include <cstdio>

#include "winlib/win_handles.h"

// What thrdStart_ fills: the new thread's handle and identifier.
struct threadRec {
    win::HANDLE handle;
    std::uint32_t threadId;
};

// Optional attributes of thrdStart_: a thread priority and a stack size in
// bytes (0 for the default).
struct threadAttr {
    std::int32_t priority;
    std::uint32_t stackSize;
};

// Thread routine of thrdStart_, thrdBegin_ and thrdBeginEx_.
using thrdRoutine_t = win::ThreadRoutine;

// The base library's clock-tick rate: -1 until initNtLib_ stores it.
extern long qwzClockTicks_;

// One-time start-up of the process layer (sockets, channel table, process
// manager).  0, or -1 with qwzerrno set; a call after success returns 0.
int initNtLib_();

// The channel table's start-up, which initNtLib_ runs before the process
// manager.  The communication folder, above this one, registers it when the
// program starts; a program without channels has none to run.  Returns the
// previous step.
using NtLibStartStep = int (*)();
NtLibStartStep setChannelTableStart(NtLibStartStep step);

// The platform's major and minor version; either output may be null.
// 0, or a Windows error code after logging.
int getVerInfo(unsigned *major, unsigned *minor);

// 1 on a workstation edition of version 6.0, else 0.
int isVistaWorkstation_();

// Starts routine(arg) in a new thread.  The third argument is ignored.
// Without attributes the thread starts at once with the default stack.
// 0, or -1 with qwzerrno 3 (no routine or record) or 85 (thread failed).
int thrdStart_(thrdRoutine_t routine, void *arg, void *ignored, const threadAttr *attr,
               threadRec *rec);

// Starts routine(arg) with the given stack size; the thread handle, or
// INVALID_HANDLE_VALUE when the thread cannot be made.  The caller closes it.
win::HANDLE thrdBegin_(thrdRoutine_t routine, unsigned stackSize, void *arg);

// As thrdBegin_ with the extra arguments of the platform call (security and
// creation flags are accepted and ignored); threadId may be null.
win::HANDLE thrdBeginEx_(void *security, unsigned stackSize, thrdRoutine_t routine, void *arg,
                         unsigned creationFlags, std::uint32_t *threadId);

// Waits for the thread to end and reads its exit code: the handle, or null
// with *code set to 86 (3 when the handle is null).
win::HANDLE waitThreadExit_(win::HANDLE thread, win::DWORD *code);

// Replace *handle by a duplicate that is not (or is) inherited by children
// and close the one replaced.  0, or -1 with qwzerrno 86.
int dupHandleNoInherit_(win::HANDLE *handle);
int dupHandleInherit_(win::HANDLE *handle);
int dupSocketInherit_(win::HANDLE *socket);

// Marks the handle as not inherited by children.  0, or -1 with qwzerrno 86.
int clearHandleInherit_(win::HANDLE *handle);

// 1 when the handle is a socket, 0 when it is not.
int isSocket_(win::HANDLE handle);

// The log writer's lock: a recursive critical section owned by the caller.
void initMutex_(win::CRITICAL_SECTION *lock);
void lockMutex_(win::CRITICAL_SECTION *lock);
void unlockMutex_(win::CRITICAL_SECTION *lock);

// Priority classes of processes (by id or handle) and priorities of threads,
// over the Linux nice values.  Each returns 0, or 86 without touching
// qwzerrno.  Raising a priority needs the privilege to lower nice values.
int getProcPriority_(int pid, win::DWORD *cls);
int setProcPriority_(int pid, win::DWORD cls);
int getProcHandlePriority_(win::HANDLE process, win::DWORD *cls);
int setProcHandlePriority_(win::HANDLE process, win::DWORD cls);
int getThrdPriority_(win::HANDLE thread, int *priority);
int setThrdPriority_(win::HANDLE thread, int priority);

// The desktop of remote execution, "ZQVVXDDESKTOP".  Desktops have no
// separate existence here: the name is what start-up records carry.
const char *getVxdDesktop();

// HOMEDRIVE followed by HOMEPATH in a static buffer (overwritten by the next
// call), or null when either is unset.
char *getWinHomeDir();

// The path with every '/' turned into '\' in a static buffer (at most 1023
// characters, overwritten by the next call).
char *toBackslashPath(const char *path);

// Turns '/' into '\' in place in the first 4096 bytes of text.
void slashToBackslash(char *text);

// 0 while the process exists and runs, else -1.
int isProcessAlive_(int pid);

// Runs the command and returns a read stream on its output (standard output
// and error), or null with qwzerrno 86 or 75.  One command at a time.
FILE *cmdPipeOpen_(const char *cmd);

// Closes the stream from cmdPipeOpen_ and returns the command's exit code as
// known now (259 while it still runs, -1 when it cannot be read).
int cmdPipeClose_(FILE *stream);

// Privileges of the process; this platform has none to enable.
int EnablePrivilege(const char *privilege);
int procEnablePriv_();

// Sets on a window station or desktop a descriptor whose access list is
// present and null (everyone has all access): 1, or 0 (logged).  This
// platform has no such objects: the descriptor cannot be set and the result
// is 0.
int setObjAllAccess(void *object);
// 1 when both the process's window station and the calling thread's desktop
// were opened to all, else 0 (here always 0: there are none).
int setStationDesktopAllAccess();
