// Portable thread layer over POSIX threads: recursive mutexes, threads,
// auto-reset events, thread-specific keys, one-time guards and conditions.
#include "baselib/runtime/thread.h"

#include <sched.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <initializer_list>
#include <new>

struct threadCtl {
    pthread_t tid;
};

struct eventRec {
    pthread_mutex_t mutex;
    pthread_cond_t cond;
    bool signalled;
};

namespace {

// Start pack handed to the new thread; the thread frees it.
struct threadStart {
    threadRoutine routine;
    void *arg;
};

void *threadTrampoline(void *p) {
    threadStart start = *static_cast<threadStart *>(p);
    delete static_cast<threadStart *>(p);
    unsigned code = start.routine(start.arg);
    return reinterpret_cast<void *>(static_cast<std::uintptr_t>(code));
}

std::int32_t atomicExchange(std::int32_t *word, std::int32_t value) {
    return __atomic_exchange_n(word, value, __ATOMIC_ACQ_REL);
}

bool loadDone(const unsigned char *done) {
    return __atomic_load_n(done, __ATOMIC_ACQUIRE) != 0;
}

void sleepMs(long ms) {
    struct timespec ts = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

// Readiness of the thread package, with its own one-time guard.
onceRecord readyOnce{};
int threadsReady = 0;

// The guard lock of lockStaticInit_, created once.
std::int32_t guardStarted = 0;
int guardReady = 0;
critSec guardLock;

// Absolute CLOCK_MONOTONIC deadline the given milliseconds from now.
struct timespec deadlineAfter(std::int64_t ms) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::int64_t ns = now.tv_nsec + (ms % 1000) * 1000000LL;
    now.tv_sec += static_cast<time_t>(ms / 1000 + ns / 1000000000LL);
    now.tv_nsec = static_cast<long>(ns % 1000000000LL);
    return now;
}

// Longest wait treated as finite; longer waits (condWait_) have no limit.
constexpr std::int64_t kMaxFiniteWaitMs = 365LL * 24 * 3600 * 1000;

// Waits on the semaphore until the deadline (or forever); true when a count
// was taken, false when the deadline passed.
bool semWaitUntil(sem_t *sem, const struct timespec *deadline) {
    for (;;) {
        int rc = deadline ? sem_clockwait(sem, CLOCK_MONOTONIC, deadline) : sem_wait(sem);
        if (rc == 0) {
            return true;
        }
        if (errno != EINTR) {
            return false;
        }
    }
}

}  // namespace

int initCritSec(critSec *lock) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    int rc = pthread_mutex_init(&lock->mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    return rc;
}

int initLock_(critSec *lock) {
    return initCritSec(lock);
}

void markThreadsReady_(onceRecord *) {
    __atomic_store_n(&threadsReady, 1, __ATOMIC_RELEASE);
}

int initCritSecOnce_(critSec *lock) {
    runOnce(&readyOnce, markThreadsReady_);
    if (!__atomic_load_n(&threadsReady, __ATOMIC_ACQUIRE)) {
        return THREAD_ERR_NOT_READY;
    }
    return initCritSec(lock);
}

int enterCritSec(critSec *lock) {
    return pthread_mutex_lock(&lock->mutex);
}

int leaveCritSec(critSec *lock) {
    return pthread_mutex_unlock(&lock->mutex);
}

int deleteCritSec_(critSec *lock) {
    return pthread_mutex_destroy(&lock->mutex);
}

int lockStaticInit_(int *initialised, critSec *lock) {
    if (__atomic_load_n(initialised, __ATOMIC_ACQUIRE)) {
        return 1;
    }
    if (atomicExchange(&guardStarted, 1) == 0) {
        initCritSec(&guardLock);
        __atomic_store_n(&guardReady, 1, __ATOMIC_RELEASE);
    } else {
        while (!__atomic_load_n(&guardReady, __ATOMIC_ACQUIRE)) {
            sched_yield();
        }
    }
    enterCritSec(&guardLock);
    if (!__atomic_load_n(initialised, __ATOMIC_ACQUIRE)) {
        initCritSec(lock);
        __atomic_store_n(initialised, 1, __ATOMIC_RELEASE);
    }
    leaveCritSec(&guardLock);
    return 1;
}

int threadCreate_(threadHandle *handle, threadRoutine routine, void *arg) {
    *handle = nullptr;
    auto *rec = new (std::nothrow) threadCtl;
    auto *start = new (std::nothrow) threadStart{routine, arg};
    if (rec == nullptr || start == nullptr) {
        delete rec;
        delete start;
        return ENOMEM;
    }
    int rc = pthread_create(&rec->tid, nullptr, threadTrampoline, start);
    if (rc != 0) {
        delete rec;
        delete start;
        return rc;
    }
    *handle = rec;
    return 0;
}

void threadExit_(unsigned exitCode) {
    pthread_exit(reinterpret_cast<void *>(static_cast<std::uintptr_t>(exitCode)));
}

int threadJoin_(threadHandle handle, unsigned *code) {
    void *result = nullptr;
    pthread_join(handle->tid, &result);
    if (code != nullptr) {
        *code = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(result));
    }
    delete handle;
    return 0;
}

int threadDetach_(threadHandle handle) {
    int rc = pthread_detach(handle->tid);
    delete handle;
    return rc;
}

unsigned long threadSelf_() {
    return static_cast<unsigned long>(gettid());
}

int eventCreate_(eventHandle *event) {
    *event = nullptr;
    auto *ev = new (std::nothrow) eventRec;
    if (ev == nullptr) {
        return -1;
    }
    ev->signalled = false;
    if (pthread_mutex_init(&ev->mutex, nullptr) != 0) {
        delete ev;
        return -1;
    }
    if (pthread_cond_init(&ev->cond, nullptr) != 0) {
        pthread_mutex_destroy(&ev->mutex);
        delete ev;
        return -1;
    }
    *event = ev;
    return 0;
}

int eventSet_(eventHandle event) {
    pthread_mutex_lock(&event->mutex);
    event->signalled = true;
    pthread_cond_signal(&event->cond);
    pthread_mutex_unlock(&event->mutex);
    return 0;
}

int eventWait_(eventHandle event) {
    pthread_mutex_lock(&event->mutex);
    while (!event->signalled) {
        pthread_cond_wait(&event->cond, &event->mutex);
    }
    event->signalled = false;  // auto-reset: one set releases one wait
    pthread_mutex_unlock(&event->mutex);
    return 0;
}

int eventDestroy_(eventHandle *event) {
    if (event != nullptr && *event != nullptr) {
        pthread_cond_destroy(&(*event)->cond);
        pthread_mutex_destroy(&(*event)->mutex);
        delete *event;
        *event = nullptr;
    }
    return 0;
}

int tlsKeyCreate_(tlsKey *key, void (*)(void *)) {
    pthread_key_t k;
    int rc = pthread_key_create(&k, nullptr);
    if (rc != 0) {
        return rc;
    }
    *key = static_cast<tlsKey>(k);
    return 0;
}

int tlsSet_(tlsKey key, void *value) {
    return pthread_setspecific(key, value);
}

void *tlsGet_(const tlsKey *key) {
    if (key == nullptr) {
        return nullptr;
    }
    return pthread_getspecific(*key);
}

int tlsKeyDelete_(tlsKey key) {
    return pthread_key_delete(key);
}

int runOnce(onceRecord *once, void (*routine)(onceRecord *)) {
    if (once == nullptr || loadDone(&once->done)) {
        return 0;
    }
    if (atomicExchange(&once->started, 1) == 1) {
        // Another thread runs the routine: wait until it has finished.
        while (!loadDone(&once->done)) {
            sleepMs(10);
        }
        return 0;
    }
    if (routine != nullptr) {
        routine(once);
    }
    __atomic_store_n(&once->done, 1, __ATOMIC_RELEASE);
    return 0;
}

int condInit_(condVar *cond) {
    cond->semaphore = new (std::nothrow) sem_t;
    if (cond->semaphore == nullptr) {
        return ENOMEM;
    }
    if (sem_init(cond->semaphore, 0, 0) != 0) {
        int rc = errno;
        delete cond->semaphore;
        cond->semaphore = nullptr;
        return rc;
    }
    int rc = initCritSec(&cond->lock);
    if (rc != 0) {
        sem_destroy(cond->semaphore);
        delete cond->semaphore;
        cond->semaphore = nullptr;
        return rc;
    }
    cond->waiters = 0;
    cond->toRelease = 0;
    cond->generation = 0;
    return 0;
}

int condDestroy_(condVar *cond) {
    if (cond->semaphore != nullptr) {
        sem_destroy(cond->semaphore);
        delete cond->semaphore;
        cond->semaphore = nullptr;
    }
    deleteCritSec_(&cond->lock);
    return 0;
}

int condTimedWait_(condVar *cond, critSec *callerLock, int seconds) {
    enterCritSec(&cond->lock);
    cond->waiters += 1;
    std::int32_t myGeneration = cond->generation;
    leaveCritSec(&cond->lock);
    leaveCritSec(callerLock);

    // One deadline for the whole wait, so that wake-ups meant for earlier
    // waiters do not stretch it.
    std::int64_t ms = static_cast<std::int64_t>(seconds < 0 ? 0 : seconds) * 1000;
    struct timespec deadline = deadlineAfter(ms);
    const struct timespec *until = ms > kMaxFiniteWaitMs ? nullptr : &deadline;

    for (;;) {
        bool woken = semWaitUntil(cond->semaphore, until);
        enterCritSec(&cond->lock);
        if (cond->toRelease > 0 && cond->generation != myGeneration) {
            // A release that came as the wait timed out still counts: its
            // semaphore count, left behind, is absorbed by a later wait.
            cond->toRelease -= 1;
            cond->waiters -= 1;
            leaveCritSec(&cond->lock);
            enterCritSec(callerLock);
            return 0;
        }
        if (cond->toRelease > 0 && woken) {
            // The wake-up was meant for an earlier waiter: hand it back.
            leaveCritSec(&cond->lock);
            sem_post(cond->semaphore);
            sched_yield();
            continue;
        }
        if (cond->toRelease == 0 && !woken) {
            cond->waiters -= 1;
            leaveCritSec(&cond->lock);
            enterCritSec(callerLock);
            return THREAD_ERR_TIMEDOUT;
        }
        leaveCritSec(&cond->lock);
    }
}

int condWait_(condVar *cond, critSec *callerLock) {
    return condTimedWait_(cond, callerLock, 0x7fffffff);
}

int condSignal_(condVar *cond) {
    bool release = false;
    enterCritSec(&cond->lock);
    if (cond->toRelease < cond->waiters) {
        cond->generation += 1;
        cond->toRelease += 1;
        release = true;
    }
    leaveCritSec(&cond->lock);
    if (release) {
        sem_post(cond->semaphore);
    }
    return 0;
}

int condBroadcast_(condVar *cond) {
    std::uint32_t n = 0;
    enterCritSec(&cond->lock);
    if (cond->toRelease < cond->waiters) {
        cond->generation += 1;
        n = cond->waiters - cond->toRelease;
        cond->toRelease = cond->waiters;
    }
    leaveCritSec(&cond->lock);
    for (std::uint32_t i = 0; i < n; ++i) {
        sem_post(cond->semaphore);
    }
    return 0;
}

int threadSigSetup_(void *) {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {14, 2, 4, 8, 19, 18, 17}) {
        sigaddset(&set, sig);
    }
    return 0;
}
