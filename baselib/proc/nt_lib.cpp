// Process-layer start-up, threads, handle inheritance and locks.
#include "baselib/proc/nt_lib.h"

#include "winlib/qwz_errno.h"

long qwzClockTicks_ = -1;

void initMutex_(win::CRITICAL_SECTION *lock) {
    win::InitializeCriticalSection(lock);
}

void lockMutex_(win::CRITICAL_SECTION *lock) {
    win::EnterCriticalSection(lock);
}

void unlockMutex_(win::CRITICAL_SECTION *lock) {
    win::LeaveCriticalSection(lock);
}

// Completed with the process manager.
int initNtLib_() {
    return 0;
}

int thrdStart_(thrdRoutine_t, void *, void *, const threadAttr *, threadRec *) {
    qwzerrno = QWZE_THRD_SYS;
    return -1;
}
