// Tests of the thread layer: locks, threads, events, slots, one-time guard
// and condition variables.
#include "baselib/runtime/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using clk = std::chrono::steady_clock;

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Waits until pred holds or the time is up; the result of pred.
template <class Pred>
bool waitFor(Pred pred, int ms = 5000) {
    // The steady clock keeps the limit right even if the system time is changed meanwhile.
    auto end = clk::now() + std::chrono::milliseconds(ms);
    while (!pred() && clk::now() < end) {
        sleepMs(1);
    }
    // Asks once more, so that a condition that came true at the very end still counts. pred is
    // therefore called again after it has held and must not have side effects.
    return pred();
}

// Each enter needs its own leave: after two enters and one leave the other thread must still be
// kept out.
TEST(ThreadLock, RecursiveAndExclusive) {
    critSec lock;
    ASSERT_EQ(initCritSec(&lock), 0);
    EXPECT_EQ(enterCritSec(&lock), 0);
    EXPECT_EQ(enterCritSec(&lock), 0);  // the owner may enter again
    std::atomic<bool> entered{false};
    std::thread other([&] {
        enterCritSec(&lock);
        entered = true;
        leaveCritSec(&lock);
    });
    leaveCritSec(&lock);
    // Gives the other thread time to reach the lock. A slow machine can only make this check
    // weaker, not make it fail wrongly.
    sleepMs(50);
    EXPECT_FALSE(entered);  // still held once
    leaveCritSec(&lock);
    // The other thread must be done with the lock before it is deleted.
    other.join();
    EXPECT_TRUE(entered);
    EXPECT_EQ(deleteCritSec_(&lock), 0);

    critSec once;
    EXPECT_EQ(initCritSecOnce_(&once), 0);
    deleteCritSec_(&once);
}

TEST(ThreadLock, StaticInitRunsOnceUnderRace) {
    // Flag and lock are static, so they start zeroed and the lambda can use them without a
    // capture. All eight threads must see 1, whichever of them does the work.
    static int flag = 0;
    static critSec lock;
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([] { EXPECT_EQ(lockStaticInit_(&flag, &lock), 1); });
    }
    for (auto &t : threads) {
        t.join();
    }
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(enterCritSec(&lock), 0);
    EXPECT_EQ(enterCritSec(&lock), 0);  // initialised as a recursive lock
    leaveCritSec(&lock);
    leaveCritSec(&lock);
}

// The argument carries a small number in the pointer itself, so nothing has to be allocated or
// kept alive for the thread.
unsigned returnArg(void *arg) {
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(arg));
}
// The thread ends inside the call, so no return statement follows; the code reaches threadJoin_ as
// a returned value would.
unsigned exitEarly(void *) {
    threadExit_(42);
}

TEST(Threads, CreateJoinDetachAndExitCodes) {
    // One variable serves all the threads here, which works because each is joined or detached
    // before the next create overwrites the handle.
    threadHandle h = nullptr;
    ASSERT_EQ(threadCreate_(&h, returnArg, reinterpret_cast<void *>(7)), 0);
    ASSERT_NE(h, nullptr);
    unsigned code = 0;
    EXPECT_EQ(threadJoin_(h, &code), 0);
    EXPECT_EQ(code, 7u);

    ASSERT_EQ(threadCreate_(&h, exitEarly, nullptr), 0);
    EXPECT_EQ(threadJoin_(h, &code), 0);
    EXPECT_EQ(code, 42u);

    ASSERT_EQ(threadCreate_(&h, returnArg, nullptr), 0);
    EXPECT_EQ(threadJoin_(h, nullptr), 0);  // no code asked

    // Static because the detached thread could still be running after the test has given up
    // waiting; a local variable would be gone by then.
    static std::atomic<bool> ran{false};
    ASSERT_EQ(threadCreate_(
                  &h,
                  [](void *) -> unsigned {
                      ran = true;
                      return 0;
                  },
                  nullptr),
              0);
    EXPECT_EQ(threadDetach_(h), 0);
    // A detached thread cannot be joined, so its run is seen through the flag.
    EXPECT_TRUE(waitFor([] { return ran.load(); }));

    unsigned long mine = threadSelf_();
    unsigned long theirs = 0;
    // The temporary thread is joined at once, so the plain variable is written before it is read.
    // The calling thread is still alive, so the two numbers cannot be the same one reused.
    std::thread([&] { theirs = threadSelf_(); }).join();
    EXPECT_NE(mine, theirs);
    EXPECT_EQ(mine, threadSelf_());
}

TEST(Events, AutoResetSetWaitDestroy) {
    eventHandle ev = nullptr;
    ASSERT_EQ(eventCreate_(&ev), 0);
    ASSERT_NE(ev, nullptr);
    EXPECT_EQ(eventSet_(ev), 0);
    // This wait also uses up the set, so the waiter below starts with an event that is not set and
    // woken stays 0.
    EXPECT_EQ(eventWait_(ev), 0);  // a set before the wait is kept

    std::atomic<int> woken{0};
    std::thread waiter([&] {
        eventWait_(ev);
        woken += 1;
        eventWait_(ev);  // reset by the first wake-up: needs a second set
        woken += 1;
    });
    sleepMs(30);
    EXPECT_EQ(woken, 0);
    eventSet_(ev);
    EXPECT_TRUE(waitFor([&] { return woken == 1; }));
    // Leaves time for a second wake-up that must not come: one set lets just one wait pass.
    sleepMs(30);
    EXPECT_EQ(woken, 1);
    eventSet_(ev);
    // The waiter uses the handle until it ends, so it is joined before the event is destroyed.
    waiter.join();
    EXPECT_EQ(woken, 2);

    // Destroying takes the address of the handle and sets it to null, which is what makes the
    // second call harmless.
    EXPECT_EQ(eventDestroy_(&ev), 0);
    EXPECT_EQ(ev, nullptr);
    EXPECT_EQ(eventDestroy_(&ev), 0);  // already destroyed: nothing
}

// Reading takes the address of the key, while setting and deleting take the key itself. A null
// address reads as an empty slot.
TEST(ThreadLocal, SlotsAreThreadOwn) {
    EXPECT_EQ(tlsGet_(nullptr), nullptr);
    tlsKey key;
    ASSERT_EQ(tlsKeyCreate_(&key, nullptr), 0);
    EXPECT_EQ(tlsGet_(&key), nullptr);
    int mine = 1, theirs = 2;
    EXPECT_EQ(tlsSet_(key, &mine), 0);
    // Starts as a non-null value, so that finding null later proves the new thread really read its
    // own empty slot.
    void *seenThere = &mine;
    void *afterSet = nullptr;
    std::thread([&] {
        seenThere = tlsGet_(&key);
        tlsSet_(key, &theirs);
        afterSet = tlsGet_(&key);
    }).join();
    EXPECT_EQ(seenThere, nullptr);
    EXPECT_EQ(afterSet, &theirs);
    EXPECT_EQ(tlsGet_(&key), &mine);
    EXPECT_EQ(tlsKeyDelete_(key), 0);
}

std::atomic<int> onceRuns{0};
std::atomic<bool> onceFinished{false};
// The pause keeps the routine running while the other callers arrive, and the flag is set last, so
// a caller that returned too soon would still find it false.
void slowOnce(onceRecord *) {
    onceRuns += 1;
    sleepMs(100);
    onceFinished = true;
}

// Two promises are checked: the routine runs once, and the callers that did not run it return only
// after it has finished.
TEST(RunOnce, ConcurrentCallersRunRoutineOnceAndWaitForIt) {
    static onceRecord once{};
    std::atomic<int> returnedEarly{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            runOnce(&once, slowOnce);
            if (!onceFinished) {
                returnedEarly += 1;
            }
        });
    }
    for (auto &t : threads) {
        t.join();
    }
    EXPECT_EQ(onceRuns, 1);
    EXPECT_EQ(returnedEarly, 0);
    EXPECT_EQ(once.done, 1);
    // A later call finds the record done and leaves the counter at 1.
    runOnce(&once, slowOnce);
    EXPECT_EQ(onceRuns, 1);
    EXPECT_EQ(runOnce(nullptr, slowOnce), 0);
    onceRecord noRoutine{};
    // A missing routine still marks the record as done, so a later call with a real routine on
    // this record would be too late.
    runOnce(&noRoutine, nullptr);
    EXPECT_EQ(noRoutine.done, 1);
}

// A condition with its monitor lock and a count of woken waiters.
class CondTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(initCritSec(&lock), 0);
        ASSERT_EQ(condInit_(&cond), 0);
    }
    // Each test joins its waiters first, so nobody is using the condition or the lock at this
    // point.
    void TearDown() override {
        condDestroy_(&cond);
        deleteCritSec_(&lock);
    }
    // Starts a waiter that records its result; waits until it is inside the wait.
    std::thread startWaiter(int seconds, std::atomic<int> *result) {
        // The count is taken before the thread starts, so its growth shows that the new waiter is
        // registered. A signal sent after startWaiter returns can then no longer be missed.
        std::uint32_t before = waiters();
        std::thread t([this, seconds, result] {
            enterCritSec(&lock);
            int rc = condTimedWait_(&cond, &lock, seconds);
            leaveCritSec(&lock);
            *result = rc;
        });
        EXPECT_TRUE(waitFor([&] { return waiters() > before; }));
        return t;
    }
    // The count changes under the condition's own lock, not the monitor lock of the fixture, so it
    // is read under that one.
    std::uint32_t waiters() {
        enterCritSec(&cond.lock);
        std::uint32_t n = cond.waiters;
        leaveCritSec(&cond.lock);
        return n;
    }
    critSec lock;
    condVar cond;
};

TEST_F(CondTest, TimedWaitTimesOutHoldingLock) {
    enterCritSec(&lock);
    auto start = clk::now();
    EXPECT_EQ(condTimedWait_(&cond, &lock, 1), THREAD_ERR_TIMEDOUT);
    auto elapsed = clk::now() - start;
    // The lower bound is a little under the full second to allow for clock rounding, the upper one
    // is wide enough for a busy machine.
    EXPECT_GE(elapsed, std::chrono::milliseconds(950));
    EXPECT_LT(elapsed, std::chrono::seconds(3));
    // Held again: another thread cannot take it now.
    std::atomic<bool> got{false};
    std::thread other([&] {
        enterCritSec(&lock);
        got = true;
        leaveCritSec(&lock);
    });
    sleepMs(30);
    EXPECT_FALSE(got);
    leaveCritSec(&lock);
    other.join();
    // A waiter that times out takes itself off the count; otherwise a later signal could be spent
    // on a thread that has gone.
    EXPECT_EQ(cond.waiters, 0u);
}

TEST_F(CondTest, SignalWakesOneAndIsLostWithoutWaiter) {
    EXPECT_EQ(condSignal_(&cond), 0);  // nobody waits: lost
    std::atomic<int> r1{-1};
    // Starts after the signal, so it must run into its limit of one second: a signal is not
    // stored, unlike the set of an event.
    std::thread late = startWaiter(1, &r1);
    late.join();
    EXPECT_EQ(r1, THREAD_ERR_TIMEDOUT);

    // The value -1 means still waiting. The long limit of 10 seconds keeps a timeout from being
    // mixed up with a wake-up.
    std::atomic<int> a{-1}, b{-1};
    std::thread ta = startWaiter(10, &a);
    std::thread tb = startWaiter(10, &b);
    condSignal_(&cond);
    EXPECT_TRUE(waitFor([&] { return a == 0 || b == 0; }));
    sleepMs(50);
    EXPECT_EQ((a == 0) + (b == 0), 1);  // exactly one woke
    // The second signal releases the thread that is left, so both joins can return.
    condSignal_(&cond);
    ta.join();
    tb.join();
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
}

TEST_F(CondTest, BroadcastWakesCurrentWaitersOnly) {
    std::atomic<int> r[3] = {-1, -1, -1};
    std::vector<std::thread> ts;
    // Each start returns only once its waiter is registered, so all three are waiting when the
    // broadcast comes.
    for (auto &x : r) {
        ts.push_back(startWaiter(10, &x));
    }
    EXPECT_EQ(condBroadcast_(&cond), 0);
    for (auto &t : ts) {
        t.join();
    }
    for (auto &x : r) {
        EXPECT_EQ(x, 0);
    }
    std::atomic<int> after{-1};
    std::thread t = startWaiter(1, &after);  // starts after the broadcast
    t.join();
    EXPECT_EQ(after, THREAD_ERR_TIMEDOUT);
}

TEST_F(CondTest, WaitWithoutLimitWakesOnSignal) {
    std::atomic<int> rc{-1};
    // startWaiter uses the timed wait, so its steps are repeated here for the wait without a
    // limit.
    std::uint32_t before = waiters();
    std::thread t([&] {
        enterCritSec(&lock);
        rc = condWait_(&cond, &lock);
        leaveCritSec(&lock);
    });
    ASSERT_TRUE(waitFor([&] { return waiters() > before; }));
    condSignal_(&cond);
    t.join();
    EXPECT_EQ(rc, 0);
}

TEST(ThreadSignals, SetupAppliesNothing) {
    sigset_t before, after;
    // With a null set the call changes nothing and only reads the current mask; the first argument
    // is then ignored.
    pthread_sigmask(SIG_BLOCK, nullptr, &before);
    EXPECT_EQ(threadSigSetup_(nullptr), 0);
    pthread_sigmask(SIG_BLOCK, nullptr, &after);
    EXPECT_EQ(sigismember(&before, 14), sigismember(&after, 14));
}

}  // namespace
