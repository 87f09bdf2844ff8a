// Select emulation: a Winsock-style select that registered signal handlers
// can interrupt through per-thread wake-up socket pairs, and the older variant
// that also watches a Windows handle (the console input) through a watcher
// thread.
#pragma once

#include <sys/time.h>

#include <cstdint>

#include "winlib/win_handles.h"

namespace win {

using SOCKET = int;

// A Winsock descriptor set: a count followed by the sockets.
constexpr unsigned WSA_FD_SETSIZE = 2048;
struct fd_set {
    std::uint32_t fd_count;
    SOCKET fd_array[WSA_FD_SETSIZE];
};

// Set helpers in the manner of the Winsock FD_ macros.
void fdZero(fd_set *set);
// Adds the socket unless it is there already or the set is full.
void fdSet(SOCKET s, fd_set *set);
// Removes the socket; the later entries move down by one.
void fdClr(SOCKET s, fd_set *set);
int fdIsSet(SOCKET s, const fd_set *set);

// Winsock select over poll: on return each given set holds only its ready
// sockets.  The count is ignored.  The number of ready sockets, 0 on time-out
// (a null time-out waits without limit), -1 with the Winsock error set
// (WSAEINVAL when no set holds a socket, WSAENOTSOCK for a closed descriptor).
int select(int count, fd_set *readSet, fd_set *writeSet, fd_set *exceptSet, const timeval *timeout);

}  // namespace win

// qwzerrno values of the select emulation.
enum NtSelectErrno {
    QWZE_SEL_WAKEUP = 1000,   // interrupted by a wake-up
    QWZE_SEL_RECV = 1001,     // reading the wake-up socket failed
    QWZE_SEL_SEND = 1002,     // sending a wake-up failed
    QWZE_SEL_PAIR = 1003,     // a wake-up pair cannot be made
    QWZE_SEL_FULL = 1004,     // the handler table is full
    QWZE_SEL_SELECT = 1005,   // select failed
    QWZE_SEL_NOSOCK = 1006,   // no wake-up socket for this thread or no set for it
    QWZE_SEL_HANDLER = 1007,  // a handler asked the waiting call to stop
};

// Size of a wake-up message: the signal number as decimal text and a NUL.
constexpr int NT_SELECT_MSG_SIZE = 6;
// Number of handler registrations.
constexpr int NT_SELECT_MAX_HANDLERS = 10;

// A handler gets the signal number; it returns 0 to go on, non-zero to make
// the waiting call fail.
using NtSelectHandler = int (*)(int sig);

// Registers a handler (in registration order); the first registration makes
// the global wake-up pair and switches the wake-up feature on for good.
// 1 on success, 0 with qwzerrno 1004 (table full) or 1003 (no global pair).
// Register before other threads start waiting: the table is read unlocked.
int ntSelectAddHandler(int sig, NtSelectHandler handler);

// Sends the wake-up message of sig to every thread's pair, or to the global
// pair when no thread has one.  1 when every send succeeded, else 0 with
// qwzerrno 1002 and errno the Winsock error.
int ntSelectWakeup(int sig);

// select with wake-ups: with the feature on, the thread's wake-up socket is
// added to the first given set; when it becomes readable the pending messages
// run their handlers in this thread and the call returns the count of the
// other ready sockets with errno WSAEINTR and qwzerrno 1000.  -1 on failure
// with errno set (qwzerrno 1001, 1005, 1006 or 1007).
int ntSelect(int count, win::fd_set *readSet, win::fd_set *writeSet, win::fd_set *exceptSet,
             const timeval *timeout);

// The calling thread's pair {write end, read end}, made on first use; owned
// by the table, valid until a purge finds the thread ended.  Null with
// qwzerrno 98 or 1003.
win::SOCKET *ntSelectGetThreadPair();

// Closes and drops the pairs of threads that have ended.
void ntSelectHTabCleanup();

// Drains the global pair's read end and runs the handlers.  0 with *status -1
// and qwzerrno 1007 when a handler asks to stop; else 1 with *status the
// Winsock error that ended the reading (-1 and qwzerrno 1001 when that error
// is not WSAEWOULDBLOCK).
int ntSelectDrainGlobal(int *status);

// Closes both sockets of the global pair.
void ntSelectCloseGlobalPair();
// Closes the three events of the watcher.
void ntSelectCloseWatchEvents();
// Closes the global pair, ends the watcher thread and closes its events.
void ntSelectShutdown();
// For the watcher thread: marks it dead and wakes the waiters; returns the
// code, with which the watcher routine then returns and so ends its thread.
int ntSelectThreadExit(int code);

// The handle set of ntSelectHandles: a count followed by handles; only the
// first handle is tested for readiness.  The wait limit of 64 objects
// includes the watcher's own event.
constexpr unsigned NT_HANDLE_SET_SIZE = win::MAXIMUM_WAIT_OBJECTS - 1;
struct ntHandleSet {
    std::uint32_t count;
    win::HANDLE handles[NT_HANDLE_SET_SIZE];
};

// ntSelect plus the first handle of the set: the ready count, plus 1 when
// that handle is ready; -1 on failure (the watcher is shut down then).  One
// calling thread at a time.
int ntSelectHandles(int count, ntHandleSet *handleSet, win::fd_set *readSet, win::fd_set *writeSet,
                    win::fd_set *exceptSet, const timeval *timeout);

// 1 when the console input holds a key press with a character, else 0.
int isRealKeyEvent(win::HANDLE console);
