// Small services: exit-status texts, the environment setter, reference codes,
// port ranges and broker settings.
#include "baselib/runtime/misc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "winlib/qwz_errno.h"

namespace {

TEST(ExitStatus, Texts) {
    const struct {
        int status;
        const char *text;
    } cases[] = {
        {0, "Exited with code 0"},
        {3 << 8, "Exited with code 3"},
        {9, "Terminated by signal 9"},
        {0x8b, "Terminated by signal 11"},
        {(19 << 8) | 127, "Stopped by signal 19"},
        {(1 << 8) | 0x85, "Core dump"},
        {(1 << 8) | 5, "Invalid status 261"},
    };
    for (const auto &c : cases) {
        EXPECT_STREQ(exitStatusText(c.status), c.text) << c.status;
    }
}

TEST(SmallTexts, IsNotNoAndDirName) {
    EXPECT_EQ(isNotNo("no"), 0);
    EXPECT_EQ(isNotNo("NO"), 0);
    EXPECT_EQ(isNotNo(nullptr), 1);
    EXPECT_EQ(isNotNo("yes"), 1);
    EXPECT_EQ(isNotNo("non"), 1);

    EXPECT_STREQ(getDirName("/a/b/c"), "/a/b");
    EXPECT_STREQ(getDirName("c:\\dir\\file"), "c:\\dir");
    EXPECT_STREQ(getDirName("a\\b/c"), "a\\b");
    EXPECT_STREQ(getDirName("a/b\\c"), "a/b");
    EXPECT_EQ(getDirName("/file"), nullptr);
    EXPECT_EQ(getDirName("file"), nullptr);
    EXPECT_EQ(getDirName(nullptr), nullptr);
    std::string deep = std::string(5000, 'd') + "/f";
    EXPECT_EQ(getDirName(deep.c_str()), nullptr);
}

TEST(Environment, PutEnvVarReplacesItsString) {
    EXPECT_EQ(putEnvVar("QWZ_TEST_VAR", "one"), 0);
    const char *first = getenv("QWZ_TEST_VAR");
    EXPECT_STREQ(first, "one");
    EXPECT_EQ(putEnvVar("QWZ_TEST_VAR", "two"), 0);
    EXPECT_STREQ(getenv("QWZ_TEST_VAR"), "two");
    EXPECT_EQ(putEnvVar("QWZ_TEST_VAR", nullptr), 0);
    EXPECT_STREQ(getenv("QWZ_TEST_VAR"), "");
    // A name that is a prefix of another keeps its own slot.
    EXPECT_EQ(putEnvVar("QWZ_TEST", "p"), 0);
    EXPECT_STREQ(getenv("QWZ_TEST_VAR"), "");
    EXPECT_STREQ(getenv("QWZ_TEST"), "p");
    EXPECT_EQ(putEnvVar("", "x"), 0);
    EXPECT_EQ(putEnvVar(nullptr, "x"), 0);
    EXPECT_EQ(putEnvString("QWZ_TEST=q"), 0);
    EXPECT_STREQ(getenv("QWZ_TEST"), "q");
    EXPECT_EQ(putEnvString("novalue"), -1);
}

// Runs body in a fresh copy of the test program, so that process-wide state
// (the environment table, the reference-code counter) starts as it does in a
// new process whatever ran before.
template <typename F>
void inFreshProcess(F body) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            body();
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}

TEST(Environment, ManyNamesBeyondTheTable) {
    inFreshProcess([] {
        for (int i = 0; i < 1100; i++) {
            std::string name = "QWZ_MANY_" + std::to_string(i);
            ASSERT_EQ(putEnvVar(name.c_str(), "v"), 0);
        }
        // Names beyond the 1024 slots still reach the environment.
        EXPECT_STREQ(getenv("QWZ_MANY_1099"), "v");
        EXPECT_EQ(putEnvVar("QWZ_MANY_5", "w"), 0);
        EXPECT_STREQ(getenv("QWZ_MANY_5"), "w");
    });
}

TEST(RefCodes, StartFromProcessIdAndWrap) {
    restartRefCodes(1637);
    EXPECT_EQ(getNextRefCode(), 32741);
    int last = 0;
    for (int i = 2; i <= 19; i++) last = getNextRefCode();
    EXPECT_EQ(last, 32759);
    EXPECT_EQ(getNextRefCode(), 1);
    EXPECT_EQ(getNextRefCode(), 2);
    restartRefCodes(1638);
    EXPECT_EQ(getNextRefCode(), 1);
    restartRefCodes(1);
    EXPECT_EQ(getNextRefCode(), 21);
}

TEST(RefCodes, FirstCodeOfThisProcess) {
    inFreshProcess([] {
        int code = getNextRefCode();
        EXPECT_EQ(code, static_cast<int>(getpid() % 1638) * 20 + 1);
    });
}

TEST(RefCodes, SequenceStamp) {
    std::uint32_t w = 0x1234;
    EXPECT_EQ(stampSeq_(&w), 32760);
    EXPECT_EQ(w, (1u << 16) | 0x1234);
    w = 0;
    EXPECT_EQ(stampSeq_(&w), 32760);
    EXPECT_EQ(w, 2u << 16);
    int wrapped = 0;
    for (int i = 0; i < 40000 && !wrapped; i++) wrapped = stampSeq_(&w) == 1;
    EXPECT_TRUE(wrapped);
    w = 0;
    stampSeq_(&w);
    EXPECT_EQ(w, 1u << 16);
}

TEST(ProcessState, RunModeAndTicks) {
    EXPECT_EQ(getProcRunMode(), 0);
    EXPECT_EQ(getUidInRunMode_(), 0);
    EXPECT_EQ(getRunUid(0, 0), 100);  // the effective ID of the platform layer
    errno = 42;
    setProcRunMode(1);
    getRunUid(0, 0);
    EXPECT_EQ(errno, 42);
    EXPECT_EQ(getProcRunMode(), 1);
    setProcRunMode(0);
    EXPECT_EQ(getClockTicks(), 1);
}

TEST(PortRange, Texts) {
    const struct {
        const char *text;
        int low, high;
    } cases[] = {
        {"2000-3000", 2000, 3000}, {"2000-70000", 2000, 0}, {"x-3000", 7, 7},     {"2000", 7, 7},
        {"2000-", 7, 7},           {"-3000", 7, 7},         {"20 00-3000", 7, 7},
    };
    for (const auto &c : cases) {
        std::uint16_t lo = 7, hi = 7;
        parsePortRange(c.text, &lo, &hi);
        EXPECT_EQ(lo, c.low) << c.text;
        EXPECT_EQ(hi, c.high) << c.text;
    }
    std::uint16_t lo = 7, hi = 7;
    std::string longText = "1-" + std::string(600, '0') + "5";
    parsePortRange(longText.c_str(), &lo, &hi);
    EXPECT_EQ(lo, 7);
    parsePortRange(nullptr, &lo, &hi);
}

TEST(Broker, HostListWins) {
    char list[] = "mq1 mq2";
    char def[] = "mqdef";
    char **hosts = nullptr;
    int n = 0, port = 0;
    ASSERT_EQ(get_broker_info(list, def, "999", &hosts, &n, &port), 0);
    ASSERT_EQ(n, 2);
    EXPECT_STREQ(hosts[1], "mq2");
    EXPECT_EQ(port, 1883);
    free(hosts);
    char blank[] = "   ";
    EXPECT_EQ(get_broker_info(blank, def, nullptr, &hosts, &n, &port), -1);
}

TEST(Broker, DefaultHostAndPort) {
    char def[] = "mqdef";
    char **hosts = nullptr;
    int n = 0, port = 0;
    ASSERT_EQ(get_broker_info(nullptr, def, "2000", &hosts, &n, &port), 0);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(hosts[0], def);  // not copied
    EXPECT_EQ(port, 2000);
    free(hosts);
    ASSERT_EQ(get_broker_info(nullptr, def, nullptr, &hosts, &n, &port), 0);
    EXPECT_EQ(port, 1883);
    free(hosts);
    for (const char *bad : {"80", "65536", "abc", ""}) {
        EXPECT_EQ(get_broker_info(nullptr, def, bad, &hosts, &n, &port), -1) << bad;
    }
    EXPECT_EQ(get_broker_info(nullptr, nullptr, nullptr, &hosts, &n, &port), -1);
}

}  // namespace
