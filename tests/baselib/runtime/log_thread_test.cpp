// The asynchronous log thread: queues, batches, drops and close.
#include "baselib/runtime/log_thread.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>

#include "baselib/runtime/log.h"
#include "baselib/runtime/log_files.h"
#include "tests/baselib/runtime/log_fixture.h"

namespace {

TEST(LogFifoTest, PushPopAppendAndBadArguments) {
    logFifo *a = fifoCreate();
    logFifo *b = fifoCreate();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    int items[4] = {1, 2, 3, 4};
    EXPECT_EQ(fifoIsEmpty(a), 1);
    EXPECT_EQ(fifoPop(a), nullptr);
    EXPECT_EQ(fifoPush(a, &items[0]), 0);
    EXPECT_EQ(fifoPush(a, &items[1]), 0);
    EXPECT_EQ(fifoIsEmpty(a), 0);
    EXPECT_EQ(fifoAppendAll(a, b), 0);
    EXPECT_EQ(fifoPush(b, &items[2]), 0);
    EXPECT_EQ(fifoPush(b, &items[3]), 0);
    EXPECT_EQ(fifoAppendAll(a, b), 1);
    EXPECT_EQ(fifoIsEmpty(b), 1);
    for (int &item : items) EXPECT_EQ(fifoPop(a), &item);
    EXPECT_EQ(fifoIsEmpty(a), 1);
    // The emptied queue takes items again.
    EXPECT_EQ(fifoPush(a, &items[0]), 0);
    EXPECT_EQ(fifoPop(a), &items[0]);
    EXPECT_EQ(fifoPush(nullptr, &items[0]), -1);
    EXPECT_EQ(fifoAppendAll(nullptr, a), -1);
    EXPECT_EQ(fifoAppendAll(a, nullptr), -1);
    EXPECT_EQ(fifoIsEmpty(nullptr), -1);
    EXPECT_EQ(fifoPop(nullptr), nullptr);
    fifoDestroy(a);
    fifoDestroy(b);
    fifoDestroy(nullptr);
}

TEST(LogThreadSettingsTest, ValuesDefaultsAndWarnings) {
    struct Case {
        const char *thread, *size, *discard;
        int threadFlag, queueSize, discardFlag;
        int warnings;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, 1, 10000, 1, 0},
        {"n", "500", "N", 0, 500, 0, 0},
        {"Y", "100", "y", 1, 100, 1, 0},
        {"yes", "500000", "no", 1, 500000, 1, 2},
        {"y", "99", "y", 1, 10000, 1, 1},
        {"y", "500001", "y", 1, 10000, 1, 1},
        {"y", "12a", "y", 1, 10000, 1, 1},
        {"y", "", "y", 1, 10000, 1, 1},
        {"y", "-200", "y", 1, 10000, 1, 1},
    };
    logMask = 31;
    logState = 2;
    for (const auto &c : cases) {
        int threadFlag = -1, queueSize = -1, discardFlag = -1;
        resetLogRepeat();  // the same warning again is a new line here
        testing::internal::CaptureStderr();
        parseLogThreadSettings(c.thread, c.size, c.discard, &threadFlag, &queueSize, &discardFlag);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(threadFlag, c.threadFlag);
        EXPECT_EQ(queueSize, c.queueSize) << (c.size ? c.size : "null");
        EXPECT_EQ(discardFlag, c.discardFlag);
        int warnings = 0;
        for (size_t pos = 0; (pos = err.find("Invalid ZQV_", pos)) != std::string::npos; ++pos)
            ++warnings;
        EXPECT_EQ(warnings, c.warnings) << err;
        if (c.size != nullptr && c.queueSize == 10000) {
            EXPECT_NE(err.find("Invalid ZQV_LOG_QUEUE_SIZE value defined in the zqv.conf file, "
                               "system will default to 10000."),
                      std::string::npos)
                << err;
        }
    }
}

class LogThreadTest : public LogDirTest {
  protected:
    void SetUp() override {
        LogDirTest::SetUp();
        openMainLog("/bin/qwzd", dir.c_str(), 0, "LOG_DEBUG3");
        ASSERT_EQ(getLogState(), 1);
        logFile = mainLogPath;
    }
    void TearDown() override {
        closeLogThread();
        LogDirTest::TearDown();
    }
    // Waits up to ten seconds for the log file to hold the text.
    bool waitFor(const std::string &text) {
        for (int i = 0; i < 200; ++i) {
            if (readFile(logFile).find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    static int count(const std::string &text, const std::string &what) {
        int n = 0;
        for (size_t pos = 0; (pos = text.find(what, pos)) != std::string::npos; pos += what.size())
            ++n;
        return n;
    }
    std::string logFile;
};

struct QueueCounts {
    int main, priority, batch, dropped;
};

QueueCounts counts() {
    QueueCounts c{};
    getLogQueueCounts(&c.main, &c.priority, &c.batch, &c.dropped);
    return c;
}

TEST_F(LogThreadTest, PriorityLinesQueueAtOnceAndOthersBatch) {
    ASSERT_EQ(logThreadInit(100, 1), 0);
    EXPECT_EQ(getLogThreadState(), 0);
    holdLogThread(1);
    logMessage(LOG_INFO, "info 0");
    EXPECT_EQ(getLogThreadState(), 1);
    logMessage(LOG_DEBUG, "debug 0");
    QueueCounts c = counts();
    EXPECT_EQ(c.main, 0);
    EXPECT_EQ(c.batch, 2);
    // A priority line is queued at once, behind the pending batch.
    logMessage(LOG_ERR, "error 0");
    c = counts();
    EXPECT_EQ(c.main, 2);
    EXPECT_EQ(c.batch, 0);
    for (int i = 1; i < 99; ++i) logMessage(LOG_WARNING, "warning %d", i);
    c = counts();
    EXPECT_EQ(c.main, 100);
    EXPECT_EQ(c.priority, 0);
    // The main queue is full: a priority line goes to the second queue.
    logMessage(LOG_ERR, "error over");
    c = counts();
    EXPECT_EQ(c.main, 100);
    EXPECT_EQ(c.priority, 1);
    EXPECT_EQ(c.dropped, 0);
    holdLogThread(0);
    ASSERT_TRUE(waitFor("error over"));
    std::string text = readFile(logFile);
    EXPECT_LT(text.find("info 0"), text.find("error 0"));
    EXPECT_LT(text.find("error 0"), text.find("warning 98"));
    EXPECT_LT(text.find("warning 98"), text.find("error over"));
    std::string line(linePrefixPattern() + "3 3\\.4\\.0 error 0\n");
    EXPECT_TRUE(containsMatch(text, line)) << text;
    EXPECT_NE(text.find("The log thread is started.\n"), std::string::npos);
    // A full main queue without drops is reported.
    EXPECT_NE(text.find(" 4 3.4.0 The logging queue is full.\n"), std::string::npos) << text;
}

TEST_F(LogThreadTest, OverflowIsDroppedAndReported) {
    ASSERT_EQ(logThreadInit(100, 1), 0);
    holdLogThread(1);
    for (int i = 0; i < 100; ++i) logMessage(LOG_ERR, "error %d", i);
    // Low-priority lines fill batches; a full batch finds no room and its
    // lines are dropped.
    for (int i = 0; i < 200; ++i)
        logMessage(LOG_INFO, "info line %03d padded to make the batch fill up soon", i);
    QueueCounts c = counts();
    EXPECT_EQ(c.main, 100);
    EXPECT_GT(c.dropped, 0);
    EXPECT_GT(c.batch, 0);
    logMessage(LOG_ERR, "kept");
    EXPECT_EQ(counts().priority, 1);
    int dropped = counts().dropped;
    holdLogThread(0);
    ASSERT_TRUE(waitFor("as the queue is full"));
    std::string text = readFile(logFile);
    std::string report(
        linePrefixPattern() + "4 3\\.4\\.0 Total " + std::to_string(dropped) +
        " messages was dropt from \\[[A-Z][a-z]{2} [ 0-9][0-9] [0-9:]{8} [0-9]{4}\\] "
        "to \\[[A-Z][a-z]{2} [ 0-9][0-9] [0-9:]{8} [0-9]{4}\\] as the queue is "
        "full\\.\n");
    EXPECT_TRUE(containsMatch(text, report)) << text;
    EXPECT_NE(text.find(" 3 3.4.0 kept\n"), std::string::npos);
    EXPECT_EQ(text.find("The logging queue is full"), std::string::npos);
}

TEST_F(LogThreadTest, DroppedPriorityLinesAreCountedByLevel) {
    ASSERT_EQ(logThreadInit(100, 1), 0);
    holdLogThread(1);
    for (int i = 0; i < 100 + 10000; ++i) logMessage(LOG_ERR, "fill %d", i);
    EXPECT_EQ(counts().priority, 10000);
    logMessage(LOG_ERR, "lost err");
    logMessage(LOG_WARNING, "lost warning 1");
    logMessage(LOG_WARNING, "lost warning 2");
    EXPECT_EQ(counts().dropped, 3);
    holdLogThread(0);
    ASSERT_TRUE(waitFor("as the queue is full"));
    std::string text = readFile(logFile);
    EXPECT_NE(text.find(" messages was dropt from ["), std::string::npos);
    EXPECT_NE(text.find("] as the queue is full, include LOG_ERR:1  LOG_WARNING:2 .\n"),
              std::string::npos)
        << text.substr(text.find("Total"), 200);
    EXPECT_NE(text.find("Total 3 messages"), std::string::npos);
    EXPECT_EQ(text.find("lost "), std::string::npos);
    EXPECT_NE(text.find(" fill 10099\n"), std::string::npos);
}

TEST_F(LogThreadTest, WithoutDiscardNothingIsDropped) {
    ASSERT_EQ(logThreadInit(100, 0), 0);
    holdLogThread(1);
    for (int i = 0; i < 250; ++i) logMessage(LOG_ERR, "line %d", i);
    QueueCounts c = counts();
    EXPECT_EQ(c.main, 250);
    EXPECT_EQ(c.priority, 0);
    EXPECT_EQ(c.dropped, 0);
    holdLogThread(0);
    ASSERT_TRUE(waitFor(" line 249\n"));
}

// The quiet spell runs on a clock the test sets; the log thread's readings
// of it are counted, so the test knows when the thread has looked.
std::atomic<time_t> quietTestNow{0};
std::atomic<int> quietThreadReads{0};
std::thread::id quietTestCaller;
time_t quietTestClock() {
    if (std::this_thread::get_id() != quietTestCaller)
        ++quietThreadReads;
    return quietTestNow;
}

// Wakes the log thread (releasing the hold does) until done() holds; false
// after about ten seconds.
template <typename Done>
bool nudgeLogThreadUntil(Done done) {
    for (int i = 0; i < 10000 && !done(); ++i) {
        holdLogThread(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

TEST_F(LogThreadTest, LoneDebugLineWaitsForAQuietSpell) {
    quietTestCaller = std::this_thread::get_id();
    quietTestNow = 1000;
    setLogThreadClock(quietTestClock);
    ASSERT_EQ(logThreadInit(1000, 1), 0);
    logMessage(LOG_DEBUG, "lonely");
    EXPECT_EQ(counts().batch, 1);
    // Two seconds on, the spell is not over: the thread looks at the batch
    // in two passes of its loop and leaves it (the second pass starts after
    // whatever the first wrote).
    quietTestNow = 1002;
    const int reads = quietThreadReads;
    EXPECT_TRUE(nudgeLogThreadUntil([&] { return quietThreadReads >= reads + 2; }));
    EXPECT_EQ(counts().batch, 1);
    EXPECT_EQ(readFile(logFile).find("lonely"), std::string::npos);
    // More than two seconds: the batch is written.
    quietTestNow = 1003;
    EXPECT_TRUE(nudgeLogThreadUntil(
        [&] { return readFile(logFile).find(" 7 3.4.0 lonely\n") != std::string::npos; }));
    setLogThreadClock(nullptr);
}

TEST_F(LogThreadTest, LongLowLinesSpreadOverBatchesOrStandAlone) {
    ASSERT_EQ(logThreadInit(1000, 1), 0);
    holdLogThread(1);
    std::string part(1500, 'p');
    for (int i = 0; i < 3; ++i) logMessage(LOG_INFO, "%d %s", i, part.c_str());
    QueueCounts c = counts();
    EXPECT_EQ(c.main, 1);  // the first two lines, as one batch
    EXPECT_EQ(c.batch, 1);
    // A line longer than a batch goes alone, behind the pending batch.
    std::string big(5000, 'b');
    logMessage(LOG_INFO, "%s", big.c_str());
    c = counts();
    EXPECT_EQ(c.main, 3);
    EXPECT_EQ(c.batch, 0);
    holdLogThread(0);
    closeLogThread();
    std::string text = readFile(logFile);
    EXPECT_NE(text.find(big), std::string::npos);
    EXPECT_NE(text.find("2 " + part), std::string::npos);
}

TEST_F(LogThreadTest, RepeatsPerThreadAndReportInOneText) {
    ASSERT_EQ(logThreadInit(1000, 1), 0);
    holdLogThread(1);
    for (int i = 0; i < 3; ++i) logMessage(LOG_ERR, "same");
    std::thread other([] { logMessage(LOG_ERR, "same"); });
    other.join();
    logMessage(LOG_ERR, "different");
    EXPECT_EQ(counts().main, 3);
    holdLogThread(0);
    closeLogThread();
    std::string text = readFile(logFile);
    EXPECT_EQ(count(text, " 3 3.4.0 same\n"), 2);
    std::string pair(linePrefixPattern() + "3 3\\.4\\.0 Last message repeated 2 time\\(s\\)\\.\n" +
                     linePrefixPattern() + "3 3\\.4\\.0 different\n");
    EXPECT_TRUE(containsMatch(text, pair)) << text;
}

TEST_F(LogThreadTest, CloseWritesEveryQueuedLine) {
    ASSERT_EQ(logThreadInit(100, 1), 0);
    holdLogThread(1);
    for (int i = 0; i < 100; ++i) logMessage(LOG_ERR, "main %d", i);
    logMessage(LOG_CRIT, "on the priority queue");
    logMessage(LOG_DEBUG, "in the batch");
    QueueCounts c = counts();
    EXPECT_EQ(c.priority, 1);
    EXPECT_EQ(c.batch, 1);
    closeLogThread();
    EXPECT_EQ(getLogThreadState(), 3);
    std::string text = readFile(logFile);
    EXPECT_NE(text.find(" main 99\n"), std::string::npos);
    EXPECT_NE(text.find(" 2 3.4.0 on the priority queue\n"), std::string::npos);
    EXPECT_NE(text.find(" 7 3.4.0 in the batch\n"), std::string::npos);
    // The close is written directly, and so is everything after it.
    EXPECT_NE(text.find(" 5 3.4.0 closeLogThread: the log thread is closed.\n"), std::string::npos);
    logMessage(LOG_ERR, "after close");
    text = readFile(logFile);
    std::string direct(linePrefixPattern() + "3 3\\.4\\.0 after close\n");
    EXPECT_TRUE(containsMatch(text, direct));
}

TEST_F(LogThreadTest, CloseBeforeAnyMessageChangesNothing) {
    ASSERT_EQ(logThreadInit(1000, 1), 0);
    closeLogThread();
    EXPECT_EQ(getLogThreadState(), 0);
    logMessage(LOG_ERR, "queued");
    EXPECT_EQ(getLogThreadState(), 1);
    closeLogThread();
    EXPECT_NE(readFile(logFile).find(" 3 3.4.0 queued\n"), std::string::npos);
}

TEST_F(LogThreadTest, InitAgainKeepsTheRunningThreadAndRestartsAClosedOne) {
    ASSERT_EQ(logThreadInit(1000, 1), 0);
    logMessage(LOG_ERR, "first");
    EXPECT_EQ(getLogThreadState(), 1);
    ASSERT_EQ(logThreadInit(1000, 1), 0);
    EXPECT_EQ(getLogThreadState(), 1);
    closeLogThread();
    EXPECT_EQ(getLogThreadState(), 3);
    ASSERT_EQ(logThreadInit(1000, 1), 0);
    EXPECT_EQ(getLogThreadState(), 0);
    logMessage(LOG_ERR, "second");
    EXPECT_EQ(getLogThreadState(), 1);
    closeLogThread();
    std::string text = readFile(logFile);
    EXPECT_EQ(count(text, "The log thread is started."), 2);
    EXPECT_EQ(count(text, " 3 3.4.0 first\n"), 1);
    EXPECT_EQ(count(text, " 3 3.4.0 second\n"), 1);
}

TEST_F(LogThreadTest, DisabledModeAndConsoleWriteDirectly) {
    disableLogThread();
    EXPECT_EQ(logThreadInit(1000, 1), -1);
    EXPECT_EQ(isLogThreadOn(), 0);
    logMessage(LOG_ERR, "direct");
    EXPECT_EQ(getLogThreadState(), 0);
    EXPECT_NE(readFile(logFile).find(" 3 3.4.0 direct\n"), std::string::npos);
}

TEST_F(LogThreadTest, QueueSizeAndSettingsCopies) {
    setLogQueueSize(200);  // ignored while the mode is off
    ASSERT_EQ(logThreadInit(100, 1), 0);
    setLogQueueSize(99);
    setLogQueueSize(150);
    holdLogThread(1);
    for (int i = 0; i < 151; ++i) logMessage(LOG_ERR, "n %d", i);
    EXPECT_EQ(counts().main, 150);
    EXPECT_EQ(counts().priority, 1);
    char buf[1024];
    getLogThreadPath(buf, sizeof buf);
    EXPECT_EQ(std::string(buf), logFile);
    getLogThreadIdent(buf, sizeof buf);
    EXPECT_STREQ(buf, "qwzd");
    getLogThreadDir(buf, sizeof buf);
    EXPECT_EQ(std::string(buf), dir);
    setLogRotation(3, 4);
    int size = 0, n = 0;
    getLogThreadRotation(&size, &n);
    EXPECT_EQ(size, 3);
    EXPECT_EQ(n, 4);
    holdLogThread(0);
}

TEST_F(LogThreadTest, UnopenableFileSendsLinesToSystemLogWithTheirLevels) {
    ASSERT_EQ(logThreadInit(1000, 1), 0);
    setLogThreadPath(path("no/such/dir/file").c_str());
    logMessage(LOG_ERR, "to system log");
    logMessage(LOG_DEBUG2, "deep line");
    closeLogThread();
    bool err = false, deep = false;
    for (const auto &[level, text] : sysLogLines()) {
        if (text.ends_with(" to system log"))
            err = level == LOG_ERR;
        if (text.ends_with(" deep line"))
            deep = level == LOG_DEBUG;
    }
    EXPECT_TRUE(err);
    EXPECT_TRUE(deep);
}

// The two waiting helpers call until the first non-zero answer: pollUntil
// sleeps between the calls, repeatUntil runs the action before each test.
TEST(LogThreadHelpersTest, PollAndRepeatStopAtTheFirstNonZero) {
    struct Calls {
        int count = 0;
        int doneAt = 0;
        std::string order;
    };
    auto countUntil = [](void *p) {
        auto *c = static_cast<Calls *>(p);
        c->order += 't';
        return ++c->count >= c->doneAt ? 1 : 0;
    };
    auto act = [](void *p) { static_cast<Calls *>(p)->order += 'a'; };
    struct PollCase {
        int doneAt;
        int ms;
        int calls;
        long minMs;  // the sleeps between the calls
    };
    for (const PollCase &c : {PollCase{1, 50, 1, 0}, PollCase{3, 2, 3, 4}, PollCase{4, 0, 4, 0}}) {
        SCOPED_TRACE(c.doneAt);
        Calls calls;
        calls.doneAt = c.doneAt;
        const auto start = std::chrono::steady_clock::now();
        pollUntil(countUntil, &calls, c.ms);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
        EXPECT_EQ(calls.count, c.calls);
        EXPECT_GE(took.count(), c.minMs);
        EXPECT_LT(took.count(), 50);  // no sleep after the last call
    }
    for (const auto &[doneAt, order] :
         {std::pair<int, const char *>{1, "at"}, std::pair<int, const char *>{3, "atatat"}}) {
        Calls calls;
        calls.doneAt = doneAt;
        repeatUntil(act, &calls, countUntil, &calls);
        EXPECT_EQ(calls.order, order);
    }
}

}  // namespace
