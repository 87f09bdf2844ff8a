// Portable thread layer of the base library: recursive locks, threads, auto-reset
// events, thread-local slots, one-time initialisation and condition variables.
//
// Results are 0 on success and a system error code otherwise, unless a call says
// differently.  Every object lives until its owner destroys it.
#pragma once

#include <pthread.h>
#include <semaphore.h>

#include <cstdint>

#include "winlib/win_handles.h"

// Error codes of this layer that callers compare against.
constexpr int THREAD_ERR_NOT_READY = 22;  // the thread package is not ready
constexpr int THREAD_ERR_TIMEDOUT = 138;  // a condition wait timed out

// A recursive lock: the owning thread may enter it again.  It is the platform
// layer's critical section, so either set of calls may be used on it.
using critSec = win::CRITICAL_SECTION;

// One started thread; closed by threadJoin_ or threadDetach_, never both.
struct threadCtl;
using threadHandle = threadCtl *;
using threadRoutine = unsigned (*)(void *arg);

// An auto-reset event: a set wakes one waiter, or the next one to wait.
struct eventRec;
using eventHandle = eventRec *;

// A thread-local slot index.
using tlsKey = std::uint32_t;

// One-time guard; zero-initialised at rest.
struct onceRecord {
    std::int32_t started;
    unsigned char done;
};

// Condition variable built from a semaphore, an internal lock and counters.
struct condVar {
    sem_t *semaphore;         // count 0 at start
    critSec lock;             // guards the counters
    std::uint32_t waiters;    // threads inside a wait
    std::uint32_t toRelease;  // waiters that may still leave
    std::int32_t generation;  // raised by every signal or broadcast that wakes someone
};

// Locks.  initCritSec and initLock_ initialise a lock; 0.
int initCritSec(critSec *lock);
int initLock_(critSec *lock);
// Marks the thread package ready; run once through initCritSecOnce_.
void markThreadsReady_(onceRecord *once);
// Runs the readiness step once, then initialises the lock; 0, or 22 when the
// package is not ready.
int initCritSecOnce_(critSec *lock);
int enterCritSec(critSec *lock);
int leaveCritSec(critSec *lock);
int deleteCritSec_(critSec *lock);
// Initialises *lock on first use and sets *initialised, under a process-wide
// guard lock, so that racing threads initialise it exactly once; always 1.
int lockStaticInit_(int *initialised, critSec *lock);

// Threads.  threadCreate_ stores the new handle in *handle (null on failure).
int threadCreate_(threadHandle *handle, threadRoutine routine, void *arg);
// Ends the calling thread with the exit code (a thread made by threadCreate_).
[[noreturn]] void threadExit_(unsigned exitCode);
// Waits for the thread, stores its exit code when code is not null, closes the
// handle; 0.
int threadJoin_(threadHandle handle, unsigned *code);
// Closes the handle; the thread runs on.  The system call's result.
int threadDetach_(threadHandle handle);
// The calling thread's ID.
unsigned long threadSelf_();

// Events.  eventCreate_ gives 0, or -1 with *event null.
int eventCreate_(eventHandle *event);
int eventSet_(eventHandle event);
// Waits without limit until the event is set, and resets it; 0.
int eventWait_(eventHandle event);
// Closes a non-null *event and clears it; 0.
int eventDestroy_(eventHandle *event);

// Thread-local slots.  The destructor is not used (the values are the
// callers' to free).
int tlsKeyCreate_(tlsKey *key, void (*destructor)(void *));
int tlsSet_(tlsKey key, void *value);
// The calling thread's value of the slot; null for a null key.
void *tlsGet_(const tlsKey *key);
int tlsKeyDelete_(tlsKey key);

// Runs routine(once) exactly once per record; a thread that comes while the
// routine runs returns only after it has finished.  A null record does nothing.
int runOnce(onceRecord *once, void (*routine)(onceRecord *));

// Condition variables.  A waiter holds the caller's lock when it calls a wait
// and holds it again when the wait returns.
int condInit_(condVar *cond);
int condDestroy_(condVar *cond);
// 0 when woken, 138 after the seconds passed without a wake-up.
int condTimedWait_(condVar *cond, critSec *callerLock, int seconds);
int condWait_(condVar *cond, critSec *callerLock);
// Wakes one waiter, if any; 0.  A signal with no waiter is lost.
int condSignal_(condVar *cond);
// Wakes every thread waiting at this moment; 0.
int condBroadcast_(condVar *cond);

// Builds the set of signals a library thread blocks (14, 2, 4, 8, 19, 18, 17);
// nothing is applied.  0.
int threadSigSetup_(void *ignored);
