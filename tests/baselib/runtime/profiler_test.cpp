// Tests of the function profiler and the timing bracket.
#include "baselib/runtime/profiler.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"

namespace {

std::vector<std::pair<int, std::string>> outLines;

void captureOutput(int level, const char *fmt, ...) {
    char buf[8192];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof(buf), fmt, ap);
    va_end(ap);
    outLines.emplace_back(level, buf);
}

std::vector<std::string> linesStarting(const std::string &prefix) {
    std::vector<std::string> out;
    for (auto &[level, text] : outLines) {
        if (text.rfind(prefix, 0) == 0) {
            out.push_back(text);
        }
    }
    return out;
}

// Log lines of the test go to standard error, every level on.
class ProfilerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        savedState = logState;
        savedMask = logMask;
        logState = 2;
        logMask = 0xffffffffu;
        outLines.clear();
    }
    void TearDown() override {
        logState = savedState;
        logMask = savedMask;
        timeLevel = 0;
    }
    // Switches the profiler on with output captured and every path written.
    void switchOn(int timeLevelSetting) {
        profSettings s{};
        s.flags = PROF_ON | PROF_TIME_LEVEL | PROF_THRESHOLD | PROF_OUTPUT | PROF_LOG_LEVEL;
        s.timeLevel = timeLevelSetting;
        s.threshold = 0.0f;
        s.logLevel = LOG_NOTICE;
        s.output = captureOutput;
        testing::internal::CaptureStderr();
        ASSERT_EQ(funcProfile_init(&s), 0);
        initLog = testing::internal::GetCapturedStderr();
    }
    int savedState = 0;
    std::uint32_t savedMask = 0;
    std::string initLog;
};

TEST(ProfilerParse, SettingTexts) {
    struct Case {
        const char *text;
        int rc;
        std::uint32_t flags;
        const char *error;
    } cases[] = {
        {"n", 0, 0, nullptr},
        {"N", 0, 0, nullptr},
        {"y", 0, PROF_ON, nullptr},
        {"INTERVAL[60] LOG_LEVEL[LOG_DEBUG]", 0, PROF_ON | PROF_INTERVAL | PROF_LOG_LEVEL, nullptr},
        {"time_level[2] threshold[0.5]", 0, PROF_ON | PROF_TIME_LEVEL | PROF_THRESHOLD, nullptr},
        {"TIME_LEVEL[0]", -1, 0, "TIME_LEVEL must be an integer greater than 0"},
        {"TIME_LEVEL[x]", -1, 0, "TIME_LEVEL must be an integer greater than 0"},
        {"INTERVAL[-5]", -1, 0, "INTERVAL must be an integer (seconds) greater than 0"},
        {"THRESHOLD[1]", -1, 0, "THRESHOLD must be a number less than 1.0, and no less than 0.0"},
        {"THRESHOLD[-0.1]", -1, 0,
         "THRESHOLD must be a number less than 1.0, and no less than 0.0"},
        {"LOG_LEVEL[LOUD]", -1, 0, "unknown value for LOG_LEVEL"},
        {"COLOUR[red]", -1, 0, "cannot parse this expression"},
        {"INTERVAL[60] TIME_LEVEL", -1, 0, "cannot parse this expression"},
    };
    for (const Case &c : cases) {
        profSettings s{};
        s.flags = 0xdead;  // cleared first
        const char *err = nullptr;
        EXPECT_EQ(funcProfile_parse(c.text, &s, &err), c.rc) << c.text;
        EXPECT_EQ(s.flags, c.flags) << c.text;
        if (c.error != nullptr) {
            EXPECT_STREQ(err, c.error) << c.text;
        }
    }
    profSettings s{};
    const char *err = nullptr;
    ASSERT_EQ(funcProfile_parse("INTERVAL[60] LOG_LEVEL[LOG_DEBUG] THRESHOLD[0.25]", &s, &err), 0);
    EXPECT_EQ(s.interval, 60);
    EXPECT_EQ(s.logLevel, LOG_DEBUG);
    EXPECT_FLOAT_EQ(s.threshold, 0.25f);
}

TEST_F(ProfilerTest, OffUntilSwitchedOn) {
    EXPECT_EQ(funcProfile_isEnabled(), 0);
    EXPECT_EQ(funcProfile_isOn(0), 0);
    EXPECT_EQ(funcProfile_dump(), -1);
    EXPECT_EQ(funcProfile_reset(), -1);
    std::uint32_t site = 0;
    funcProfile_enter(&site);
    funcProfile_leave(&site, "f", 1, 1, 1);
    EXPECT_EQ(site, 0u);  // hooks do nothing while off

    testing::internal::CaptureStderr();
    EXPECT_EQ(funcProfile_init(nullptr), -1);
    profSettings off{};
    EXPECT_EQ(funcProfile_init(&off), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("funcProfile_init: function called with NULL input"), std::string::npos);
    EXPECT_NE(err.find("funcProfile_init: function profiler is not enabled"), std::string::npos);
    EXPECT_EQ(funcProfile_isEnabled(), 0);
}

TEST_F(ProfilerTest, LevelsBelowTimeLevelAndNoSwitchingOff) {
    switchOn(2);
    EXPECT_NE(initLog.find("funcProfile_init: function profiler initialized with TIME_LEVEL=<2>, "
                           "INTERVAL=<300>, THRESHOLD=<0.000000>, LOG_LEVEL=<LOG_NOTICE>"),
              std::string::npos)
        << initLog;
    struct Case {
        int level;
        int on;
    } cases[] = {{0, 1}, {1, 1}, {2, 0}, {3, 0}};
    for (const Case &c : cases) {
        EXPECT_EQ(funcProfile_isOn(c.level), c.on) << c.level;
    }
    profSettings off{};
    testing::internal::CaptureStderr();
    EXPECT_EQ(funcProfile_init(&off), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("You must restart the process to disable function profiling"),
              std::string::npos);
    EXPECT_EQ(funcProfile_isEnabled(), 1);

    profSettings bad{};
    bad.flags = PROF_ON | PROF_THRESHOLD;
    bad.threshold = 1.5f;
    EXPECT_EQ(funcProfile_init(&bad), -1);
    bad.flags = PROF_ON | PROF_TIME_LEVEL;
    bad.timeLevel = -1;
    EXPECT_EQ(funcProfile_init(&bad), -1);
    EXPECT_EQ(funcProfile_isOn(1), 1);  // settings kept
}

TEST_F(ProfilerTest, PathStatisticsAndNames) {
    switchOn(5);
    static std::uint32_t inner = 0, outer = 0;
    for (int ms : {5, 9, 7}) {
        funcProfile_enter(&inner);
        funcProfile_leave(&inner, "read conf#1", ms * 1000, 2000, 1000);
    }
    EXPECT_EQ(inner, 1u);  // named on first leave
    funcProfile_enter(&outer);
    funcProfile_enter(&inner);
    funcProfile_leave(&inner, "ignored: already named", 3000, 0, 0);
    funcProfile_leave(&outer, "outer", 4000, 0, 0);

    ASSERT_EQ(funcProfile_dump(), 0);
    auto profile = linesStarting("PROFILE ");
    ASSERT_EQ(profile.size(), 3u);
    for (auto &[level, text] : outLines) {
        EXPECT_EQ(level, LOG_NOTICE) << text;
    }
    auto find = [&](const std::string &tail) {
        for (auto &l : profile) {
            if (l.size() >= tail.size() &&
                l.compare(l.size() - tail.size(), tail.size(), tail) == 0) {
                return l;
            }
        }
        return std::string();
    };
    std::string flat = find(" 1 \"read_conf!1\"");
    ASSERT_FALSE(flat.empty());
    char name[64];
    int calls;
    long v[15];
    int depth;
    ASSERT_EQ(sscanf(flat.c_str(),
                     "PROFILE \"%63[^\"]\": %d %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld "
                     "%ld %ld %d",
                     name, &calls, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8],
                     &v[9], &v[10], &v[11], &v[12], &v[13], &v[14], &depth),
              18)
        << flat;
    EXPECT_STREQ(name, "read_conf!1");
    EXPECT_EQ(calls, 3);
    std::vector<long> times(v, v + 12);
    EXPECT_EQ(times, (std::vector<long>{5, 9, 7, 21, 2, 2, 2, 6, 1, 1, 1, 3}));
    EXPECT_LE(v[12], v[13]);  // period start and end
    EXPECT_EQ(depth, 1);

    std::string nested = find(" 2 \"outer#read_conf!1\"");
    EXPECT_EQ(nested.rfind("PROFILE \"read_conf!1\": 1 3 3 3 3 ", 0), 0u) << nested;
    std::string top = find(" 1 \"outer\"");
    EXPECT_EQ(top.rfind("PROFILE \"outer\": 1 4 4 4 4 ", 0), 0u) << top;

    auto overhead = linesStarting("funcProfile_dump: profiling overhead: count=10 ");
    EXPECT_EQ(overhead.size(), 1u);

    // The period was written: a second dump has nothing to tell.
    outLines.clear();
    ASSERT_EQ(funcProfile_dump(), 0);
    EXPECT_TRUE(linesStarting("PROFILE ").empty());
}

TEST_F(ProfilerTest, TotalsBeyondThirtyTwoBitsStayExact) {
    switchOn(5);
    static std::uint32_t site = 0;
    for (int i = 0; i < 3; ++i) {  // three calls of about 33 minutes each
        funcProfile_enter(&site);
        funcProfile_leave(&site, "long wait", 2000000000, 0, 0);
    }
    ASSERT_EQ(funcProfile_dump(), 0);
    auto profile = linesStarting("PROFILE \"long_wait\": 3 2000000 2000000 2000000 6000000 ");
    EXPECT_EQ(profile.size(), 1u);
}

TEST_F(ProfilerTest, ResetForgetsThreads) {
    switchOn(5);
    static std::uint32_t site = 0;
    funcProfile_enter(&site);
    ASSERT_EQ(funcProfile_reset(), 0);
    funcProfile_leave(&site, "lost", 1000, 0, 0);  // no record any more: ignored
    ASSERT_EQ(funcProfile_dump(), 0);
    EXPECT_TRUE(linesStarting("PROFILE ").empty());
}

TEST_F(ProfilerTest, OtherProcessSeesProfilerOff) {
    switchOn(5);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::uint32_t site = 0;
        funcProfile_enter(&site);
        funcProfile_leave(&site, "child", 1, 1, 1);
        int ok = funcProfile_isOn(0) == 0 && funcProfile_isEnabled() == 0 && site == 0 &&
                 funcProfile_dump() == -1;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(funcProfile_isOn(0), 1);  // still on here
}

TEST_F(ProfilerTest, BracketLogsTimingLineAboveItsLevel) {
    struct Case {
        int timing;  // timeLevel in force
        int level;   // the call site's level
        bool logged;
    } cases[] = {{0, 0, false}, {1, 0, true}, {1, 1, false}, {3, 2, true}};
    for (const Case &c : cases) {
        timeLevel = c.timing;
        static std::uint32_t site = 0;
        testing::internal::CaptureStderr();
        int result = timedCall(c.level, &site, "getSpecJobIds", [] { return 41 + 1; });
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, 42);
        std::string want = "L" + std::to_string(c.level) + " getSpecJobIds rtime ";
        auto at = err.find(want);
        EXPECT_EQ(at != std::string::npos, c.logged) << c.timing << "/" << c.level << ": " << err;
        if (at != std::string::npos) {
            double r, u, s;
            EXPECT_EQ(sscanf(err.c_str() + at + want.size(), "%lf ms, utime %lf ms, stime %lf ms",
                             &r, &u, &s),
                      3)
                << err;
            EXPECT_GE(r, 0.0);
        }
    }
    int calls = 0;
    timeLevel = 1;
    static std::uint32_t voidSite = 0;
    testing::internal::CaptureStderr();
    timedCall(0, &voidSite, "do_options", [&] { ++calls; });
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(calls, 1);
    EXPECT_NE(err.find("L0 do_options rtime "), std::string::npos);
}

TEST_F(ProfilerTest, BracketFeedsProfilerWhenOnForLevel) {
    switchOn(1);
    timeLevel = 0;  // no timing lines, only the profiler
    static std::uint32_t site0 = 0, site1 = 0;
    testing::internal::CaptureStderr();
    timedCall(0, &site0, "callmaster", [] {});
    timedCall(1, &site1, "qwz_info", [] {});  // level 1 is not below TIME_LEVEL 1
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("rtime"), std::string::npos);
    ASSERT_EQ(funcProfile_dump(), 0);
    auto profile = linesStarting("PROFILE ");
    ASSERT_EQ(profile.size(), 1u);
    EXPECT_EQ(profile[0].rfind("PROFILE \"callmaster\": 1 ", 0), 0u) << profile[0];
    EXPECT_EQ(site1, 0u);
}

}  // namespace
