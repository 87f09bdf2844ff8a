// The log call, its token expansion and the line writer.
#include "baselib/runtime/log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "baselib/runtime/errors.h"
#include "tests/baselib/runtime/log_fixture.h"
#include "winlib/win_error.h"

namespace {

TEST(ExpandErrFormatTest, FirstTokenReplaced) {
    struct Case {
        const char *fmt;
        int err;
        std::uint32_t winErr;
        int libErr;
        const char *expected;
    };
    const Case cases[] = {
        {"call failed: %M", 0, 0, 12, "call failed: Communication time out"},
        {"%m.", 110061, 0, 0, "Connection refused."},
        {"open: %m", ENOENT, 0, 0, "open: No such file or directory"},
        {"x %m y", 99999, 0, 0, "x error 99999 y"},
        {"send: %N", 0, 10060, 0, "send: Connection timed out"},
        {"send: %k", 0, 10054, 0, "send: Connection reset by peer"},
        // %M wins over %m; the later token is left to printf.
        {"%m then %M", ENOENT, 0, 3, "%m then Bad arguments"},
        // %N is looked for before %k, both before %m.
        {"%k %m %N", ENOENT, 10061, 0, "%k %m Connection refused"},
    };
    char dst[EXPAND_FMT_MAX];
    for (const auto &c : cases) {
        qwzerrno = c.libErr;
        win::SetLastError(0);
        EXPECT_STREQ(expandErrFormat(c.err, c.winErr, c.fmt, dst), c.expected) << c.fmt;
    }
    const char *plain = "no token %s %d";
    EXPECT_EQ(expandErrFormat(0, 0, plain, dst), plain);
}

TEST(ExpandErrFormatTest, InsertedTextPrintsAsItStands) {
    // A '%' in an inserted text must not become a conversion.
    qwzerrno = 7;
    win::SetLastError(10047);
    char dst[EXPAND_FMT_MAX];
    const char *fmt = expandErrFormat(0, 0, "%s: %M", dst);
    char out[256];
    snprintf(out, sizeof out, fmt, "f");
    EXPECT_STREQ(out, "f: A socket operation has failed: winsock error 10047");
}

class LineWriterTest : public LogDirTest {
  protected:
    void SetUp() override {
        LogDirTest::SetUp();
        resetLogRepeat();
        file = path("lines.txt");
        fp = fopen(file.c_str(), "w");
        ASSERT_NE(fp, nullptr);
    }
    void TearDown() override {
        if (fp != nullptr)
            fclose(fp);
        LogDirTest::TearDown();
    }
    time_t write(int level, const char *fmt, ...) {
        va_list ap;
        va_start(ap, fmt);
        time_t t = writeLogLine(level, fp, fmt, ap);
        va_end(ap);
        return t;
    }
    std::string file;
    FILE *fp = nullptr;
};

TEST_F(LineWriterTest, RepeatsAreCountedThenReported) {
    for (int i = 0; i < 5; ++i) write(LOG_INFO, "job %d started", 7);
    write(LOG_ERR, "job %d failed", 7);
    fflush(fp);
    auto lines = readLines(file);
    ASSERT_EQ(lines.size(), 3u);
    std::string prefix = linePrefixPattern();
    EXPECT_TRUE(matchesWhole(lines[0], std::string(prefix + "6 3\\.4\\.0 job 7 started")))
        << lines[0];
    EXPECT_TRUE(
        matchesWhole(lines[1], std::string(prefix + "Last message repeated 4 time\\(s\\)\\.")))
        << lines[1];
    EXPECT_TRUE(matchesWhole(lines[2], std::string(prefix + "3 3\\.4\\.0 job 7 failed")))
        << lines[2];
}

TEST_F(LineWriterTest, ResultAndNoLevelForm) {
    time_t first = write(LOG_INFO, "a");
    EXPECT_GE(first, time(nullptr) - 1);
    // A suppressed repeat answers the seconds since the written line.
    EXPECT_LE(write(LOG_INFO, "a"), 1);
    writeLogLinef(fp, "plain %s", "line");
    fflush(fp);
    auto lines = readLines(file);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(matchesWhole(lines[2], std::string(linePrefixPattern() + "3\\.4\\.0 plain line")))
        << lines[2];
}

TEST_F(LineWriterTest, LongMessageIsCut) {
    std::string big(20000, 'x');
    write(LOG_INFO, "%s", big.c_str());
    fflush(fp);
    auto lines = readLines(file);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size(), 16383u);
}

TEST_F(LineWriterTest, QueryLineHoldsOnlyTimeAndMessage) {
    auto query = [&](const char *fmt, ...) {
        va_list ap;
        va_start(ap, fmt);
        writeQueryLogLine(fp, fmt, ap);
        va_end(ap);
    };
    query("select %d", 1);
    query("select %d", 1);
    fflush(fp);
    auto lines = readLines(file);
    ASSERT_EQ(lines.size(), 2u);
    std::string form("[A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4} select 1 ");
    EXPECT_TRUE(matchesWhole(lines[0], form)) << lines[0];
    EXPECT_TRUE(matchesWhole(lines[1], form)) << lines[1];
}

class LogCallTest : public LogDirTest {
  protected:
    void SetUp() override {
        LogDirTest::SetUp();
        resetLogRepeat();
        logMask = 2047;
        logState = 1;
        snprintf(logIdent, sizeof logIdent, "test");
        snprintf(mainLogPath, sizeof mainLogPath, "%s", path("main.log").c_str());
        snprintf(perfLogPath, sizeof perfLogPath, "%s", path("perf.log").c_str());
        snprintf(queryLogPath, sizeof queryLogPath, "%s", path("query.log").c_str());
    }
};

TEST_F(LogCallTest, WritesLineAndKeepsCallersErrors) {
    errno = EACCES;
    win::SetLastError(5);
    logMessage(LOG_WARNING, "%s: open failed, %m", "fn");
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(win::GetLastError(), 5u);
    auto lines = readLines(path("main.log"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(matchesWhole(
        lines[0],
        std::string(linePrefixPattern() + "4 3\\.4\\.0 fn: open failed, Permission denied")))
        << lines[0];
    struct stat st;
    ASSERT_EQ(stat(path("main.log").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    // Every written message is also copied to the system log.
    ASSERT_EQ(sysLogLines().size(), 1u);
    EXPECT_EQ(sysLogLines()[0],
              std::make_pair(int{LOG_WARNING}, std::string("fn: open failed, Permission denied")));
}

TEST_F(LogCallTest, DisabledLevelWritesNothingAnywhere) {
    logMask = 31;
    logMessage(LOG_INFO, "quiet");
    logPerfMessage(LOG_DEBUG, "quiet");
    logQueryMessage(LOG_DEBUG, "quiet");
    logState = 2;
    testing::internal::CaptureStderr();
    logMessage(LOG_INFO, "quiet");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(std::filesystem::exists(path("main.log")));
    EXPECT_FALSE(std::filesystem::exists(path("perf.log")));
    EXPECT_FALSE(std::filesystem::exists(path("query.log")));
    EXPECT_TRUE(sysLogLines().empty());
}

TEST_F(LogCallTest, EmptyPathGoesToSystemLogCappedAtDebug) {
    mainLogPath[0] = '\0';
    logState = 0;
    logMessage(LOG_DEBUG3, "deep %d", 3);
    logMessage(LOG_ERR, "bad");
    ASSERT_EQ(sysLogLines().size(), 2u);
    EXPECT_EQ(sysLogLines()[0], std::make_pair(int{LOG_DEBUG}, std::string("deep 3")));
    EXPECT_EQ(sysLogLines()[1], std::make_pair(int{LOG_ERR}, std::string("bad")));
}

TEST_F(LogCallTest, SystemLogCopySkipsRepeatsUntilTheEleventh) {
    mainLogPath[0] = '\0';
    for (int i = 0; i < 12; ++i) logMessage(LOG_ERR, "same");
    logMessage(LOG_ERR, "other");
    ASSERT_EQ(sysLogLines().size(), 3u);
    EXPECT_EQ(sysLogLines()[1].second, "same");
    EXPECT_EQ(sysLogLines()[2].second, "other");
}

TEST_F(LogCallTest, UntrustedPathFallsBackToSystemLog) {
    struct Case {
        const char *name;
        void (*make)(const std::string &path, const std::string &dir);
    };
    const Case cases[] = {
        {"directory", [](const std::string &p, const std::string &) { mkdir(p.c_str(), 0755); }},
        {"second hard link",
         [](const std::string &p, const std::string &d) {
             std::string other = d + "/other";
             FILE *f = fopen(other.c_str(), "w");
             fclose(f);
             link(other.c_str(), p.c_str());
         }},
        {"symbolic link",
         [](const std::string &p, const std::string &d) {
             std::string target = d + "/target";
             FILE *f = fopen(target.c_str(), "w");
             fclose(f);
             symlink(target.c_str(), p.c_str());
         }},
    };
    for (const auto &c : cases) {
        std::string p = path(std::string("bad-") + c.name);
        c.make(p, dir);
        snprintf(mainLogPath, sizeof mainLogPath, "%s", p.c_str());
        logState = 1;
        sysLogLines().clear();
        logMessage(LOG_ERR, "to %s", c.name);
        EXPECT_EQ(logState, 0) << c.name;
        EXPECT_EQ(isSysLogOpen(), 0) << c.name;
        ASSERT_EQ(sysLogLines().size(), 1u) << c.name;
        EXPECT_EQ(sysLogLines()[0].second, std::string("to ") + c.name);
        if (std::filesystem::is_regular_file(std::filesystem::symlink_status(p))) {
            EXPECT_EQ(std::filesystem::file_size(p), 0u) << c.name;
        }
        EXPECT_EQ(readFile(dir + "/target"), "");
    }
    // The next good write brings the file state back.
    snprintf(mainLogPath, sizeof mainLogPath, "%s", path("main.log").c_str());
    logMessage(LOG_ERR, "back");
    EXPECT_EQ(logState, 1);
    EXPECT_EQ(readLines(path("main.log")).size(), 1u);
}

TEST_F(LogCallTest, ConsoleSendsOnlyMainLinesToStderr) {
    logState = 2;
    testing::internal::CaptureStderr();
    logMessage(LOG_NOTICE, "to console");
    logPerfMessage(LOG_NOTICE, "to perf");
    logQueryMessage(LOG_NOTICE, "to query");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(matchesWhole(err, std::string(linePrefixPattern() + "5 3\\.4\\.0 to console\n")))
        << err;
    EXPECT_FALSE(std::filesystem::exists(path("main.log")));
    auto perf = readLines(path("perf.log"));
    ASSERT_EQ(perf.size(), 1u);
    EXPECT_TRUE(matchesWhole(perf[0], std::string(linePrefixPattern() + "5 3\\.4\\.0 to perf")));
    auto query = readLines(path("query.log"));
    ASSERT_EQ(query.size(), 1u);
    EXPECT_TRUE(containsMatch(query[0], std::string(" [0-9]{4} to query $"))) << query[0];
}

TEST_F(LogCallTest, LibraryErrorThroughTheLogCall) {
    qwzerrno = 12;
    logMessage(LOG_ERR, "%s: call failed: %M", "fn");
    auto lines = readLines(path("main.log"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].ends_with("fn: call failed: Communication time out")) << lines[0];
}

TEST(LogTimeModeTest, ModeFollowsDebugBit) {
    logMask = 127;
    setLogTimeMode(1);
    EXPECT_EQ(getLogTimeMode(), 1);
    logMask = 255;
    setLogTimeMode(1);
    EXPECT_EQ(getLogTimeMode(), 2);
    EXPECT_TRUE(matchesWhole(logTimeText, std::string("<[A-Z][a-z]{2} .* [0-9]{4}>")));
    setLogTimeMode(0);
    EXPECT_EQ(getLogTimeMode(), 0);
}

}  // namespace
