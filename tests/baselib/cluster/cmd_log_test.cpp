// Tests of the command logging start-up and the debug overrides.
#include "baselib/cluster/cmd_log.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "baselib/cluster/hxd_request.h"
#include "baselib/comm/channel.h"
#include "baselib/conf/env_query.h"
#include "baselib/conf/params.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/log_files.h"
#include "tests/baselib/cluster/hxd_call_fixture.h"
#include "tests/baselib/conf/env_test_util.h"
#include "winlib/posix.h"
#include "winlib/qwz_errno.h"

namespace {

using CmdLogTest = EnvTest;

TEST_F(CmdLogTest, WithoutCommandLogDirectoryTheLogIsStandardError) {
    useFixture("plain");
    ASSERT_EQ(_qwz_initdebug("/usr/bin/qwzhosts"), 0) << qwzerrno;
    EXPECT_EQ(getLogState(), 2);
    testing::internal::CaptureStderr();
    logMessage(LOG_ERR, "probe line %d", 7);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("probe line 7"), std::string::npos) << err;
    EXPECT_STREQ(logProgName, "qwzhosts");
}

TEST_F(CmdLogTest, CommandMaskWinsOverTheLogMask) {
    useFixture("plain");
    setenv("ZQV_CMD_LOG_MASK", "LOG_DEBUG", 1);
    setenv("ZQV_LOG_MASK", "LOG_ERR", 1);
    ASSERT_EQ(_qwz_initdebug(nullptr), 0);
    EXPECT_EQ(logMask, 255u);
    unsetenv("ZQV_CMD_LOG_MASK");
    ASSERT_EQ(_qwz_initdebug(nullptr), 0);
    EXPECT_EQ(logMask, 15u);
}

TEST_F(CmdLogTest, CommandLogDirectoryAndClassesAreTaken) {
    useFixture("plain");
    setenv("VIRTUAL_HOSTNAME", "testhost", 1);
    setenv("ZQV_CMD_LOGDIR", dir.path().c_str(), 1);
    setenv("ZQV_DEBUG_CMD", "LC_COMM LC_TRACE", 1);
    ASSERT_EQ(_qwz_initdebug("C:\\zqv\\bin\\qwzload"), 0);
    EXPECT_EQ(getLogState(), 1);
    EXPECT_EQ(std::string(getMainLogPath()).rfind(dir.path(), 0), 0u) << getMainLogPath();
    EXPECT_EQ(logClassMask, LC_COMM | LC_TRACE);
}

TEST_F(CmdLogTest, MissingConfigurationFileIsReportedOnTheConsole) {
    setenv("ZQV_ENVDIR", (dir.path() + "/none").c_str(), 1);
    std::string err;
    int rc = runInChild([]() { return _qwz_initdebug("qwzcmd") == -1 ? 0 : 1; }, &err);
    EXPECT_EQ(rc, 0);
    EXPECT_NE(err.find("_qwz_initdebug: initenv_:fopen("), std::string::npos) << err;
    EXPECT_NE(err.find("zqv.conf) failed"), std::string::npos) << err;
}

TEST_F(CmdLogTest, RemoteExecutionCommandsAreMarked) {
    struct Case {
        const char *path;
        const char *auth;
        int want;
    } cases[] = {
        {"/opt/zqv/bin/qwzadmin", "eauth", 1},
        {"/opt/zqv/bin/qwzrun", "eauth", 0},
        {"/opt/zqv/bin/qwzrun", nullptr, 1},
        {"C:\\zqv\\bin\\qhop", nullptr, 1},
        {"qwzmakerm", nullptr, 1},
        {"/opt/zqv/bin/vqshow", nullptr, 0},
        {nullptr, nullptr, 0},
    };
    useFixture("plain");
    for (const Case &c : cases) {
        if (c.auth != nullptr)
            setenv("ZQV_AUTH", c.auth, 1);
        else
            unsetenv("ZQV_AUTH");
        int rc = runInChild([&]() { return _qwz_initdebug(c.path) == 0 ? rexecCmdFlag : 9; });
        EXPECT_EQ(rc, c.want) << (c.path ? c.path : "null") << " auth " << (c.auth ? c.auth : "-");
    }
}

TEST(DebugTexts, ClassMaskNamesInTheirOrder) {
    struct Case {
        std::int32_t mask;
        const char *want;
    } cases[] = {
        {0x8, "LC_COMM "},
        {0x4000, "LC_TPQ LC_MEMORY "},
        {0x5, "LC_SCHED LC_TRACE "},
        {0x10000000, "LC_DLOG LC_ADVRSV "},
        {0x2000000, ""},
        {0, ""},
        {-1, "old"},
    };
    for (const Case &c : cases) {
        char *text = strdup("old");
        logClassMaskToText(c.mask, &text);
        EXPECT_STREQ(text, c.want) << std::hex << c.mask;
        std::free(text);
    }
}

TEST(DebugTexts, LevelNamesAndNumbers) {
    const char *names[] = {"LOG_DEBUG", "LOG_DEBUG1", "LOG_DEBUG2", "LOG_DEBUG3"};
    for (int level = -1; level <= 4; ++level) {
        char *text = strdup("old");
        setDebugLevelName(level, &text);
        EXPECT_STREQ(text, level >= 0 && level <= 3 ? names[level] : "old") << level;
        std::free(text);
    }
    char *text = nullptr;
    EXPECT_STREQ(setLevelNumberText(3, &text), "3");
    EXPECT_STREQ(setLevelNumberText(6, &text), "3");
    EXPECT_STREQ(setLevelNumberText(0, &text), "3");
    std::free(text);
}

TEST(DebugTexts, RemoveCharsAndJoinArgv) {
    char *kept = removeChars("a,b; c", ",; ");
    EXPECT_STREQ(kept, "abc");
    std::free(kept);
    EXPECT_EQ(removeChars(",;,", ",;"), nullptr);
    char *argv[] = {const_cast<char *>("vqshow"), nullptr, const_cast<char *>("-u"),
                    const_cast<char *>("all")};
    EXPECT_STREQ(joinArgv(4, argv), "vqshow -u all");
    std::string longArg(200, 'x');
    char *longArgv[] = {longArg.data()};
    EXPECT_EQ(std::strlen(joinArgv(1, longArgv)), 127u);
}

TEST(DebugTexts, HostNameByteSum) {
    setenv("VIRTUAL_HOSTNAME", "ab", 1);
    EXPECT_EQ(hostNameByteSum(), static_cast<std::uint8_t>('a' + 'b'));
    setenv("VIRTUAL_HOSTNAME", "zz", 1);
    EXPECT_EQ(hostNameByteSum(), static_cast<std::uint8_t>('a' + 'b')) << "cached";
}

class DynDbgTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char *n : {"DYN_DBG_LOGCLASS", "DYN_DBG_LOGCLASSARRAY", "DYN_DBG_LOGLEVEL",
                              "DYN_DBG_LOGFILENAME", "DYN_DBG_LOGDIR"})
            unsetenv(n);
        setenv("VIRTUAL_HOSTNAME", "testhost", 1);
    }
    TempDir dir;
};

TEST_F(DynDbgTest, OverridesNameDirectoryClassesAndLevel) {
    struct Case {
        const char *prog;
        const char *wantName;
    } cases[] = {{"qhubd", "mylogc"}, {"vxd", "mylog"}};
    for (const Case &c : cases) {
        setenv("DYN_DBG_LOGFILENAME", "mylog", 1);
        setenv("DYN_DBG_LOGDIR", dir.path().c_str(), 1);
        setenv("DYN_DBG_LOGCLASS", "8", 1);
        setenv("DYN_DBG_LOGLEVEL", "2", 1);
        char *mask = strdup("LOG_WARNING");
        openDynDbgLog(c.prog, "/not/used", 0, &mask);
        EXPECT_STREQ(logProgName, c.wantName);
        EXPECT_STREQ(mask, "LOG_DEBUG2");
        EXPECT_EQ(logClassMask, LC_COMM);
        EXPECT_EQ(std::string(getMainLogPath()).rfind(dir.path(), 0), 0u) << getMainLogPath();
        std::free(mask);
    }
    setenv("DYN_DBG_LOGCLASSARRAY", "LC_EXEC", 1);
    openDynDbgLog("qhubd", nullptr, 1, nullptr);
    EXPECT_EQ(logClassMask, LC_EXEC) << "the class list replaces the number";
    clearDynDbgEnv();
    for (const char *n : {"DYN_DBG_LOGCLASS", "DYN_DBG_LOGFILENAME", "DYN_DBG_LOGDIR"})
        EXPECT_STREQ(std::getenv(n), "") << n;
}

TEST(Sockets, ReservesFifteenForAnOutOfRangeCount) {
    if (geteuid() != 0)
        GTEST_SKIP() << "privileged ports need root";
    for (int num : {0, 300}) {
        int rc = runInChild([num]() { return opensocks_(num); });
        EXPECT_EQ(rc, 15) << num;
    }
    int rc = runInChild([]() {
        int n = opensocks_(2);
        rexecCmdFlag = 1;
        return n == 2 && isLibSocket(20) && isLibSocket(21) && !isLibSocket(22) ? 0 : 1;
    });
    EXPECT_EQ(rc, 0);
}

using LibSocketTest = HxdTest;

int slotSocket(int slot) {
    int chan = hxdSlots_[slot].chan;
    return chan >= 0 ? static_cast<int>(chanGetSocket_(chan)) : -1;
}

TEST_F(LibSocketTest, LoadClientChannelsAreOursWhileOpen) {
    hxd->setMaster("localhost", hxd->port());
    // A kept stream call opens a datagram channel (to learn the master) and
    // the stream channel.
    ASSERT_EQ(callHxdByTcp_(HXD_CLUSTER_NAMES, nullptr, nullptr, nullptr, nullptr, nullptr,
                            HXD_OPT_KEEP_CONN, nullptr),
              0)
        << qwzerrno;
    const int stream = slotSocket(HXD_SLOT_TCP);
    int dgram = -1;
    for (int slot : {HXD_SLOT_PRIMARY, HXD_SLOT_MASTER, HXD_SLOT_UNBOUND})
        if (slotSocket(slot) >= 0)
            dgram = slotSocket(slot);
    ASSERT_GE(stream, 0);
    ASSERT_GE(dgram, 0);
    EXPECT_EQ(isLibSocket(dgram), 1);
    EXPECT_EQ(isLibSocket(stream), 1);

    const int other = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(other, 0);
    EXPECT_EQ(isLibSocket(other), 0);
    EXPECT_EQ(isLibSocket(-1), 0);
    close(other);

    closeHxdChan_(HXD_SLOT_TCP);
    EXPECT_EQ(isLibSocket(stream), 0);
    EXPECT_EQ(isLibSocket(dgram), 1);
    chanCloseAll_();
    EXPECT_EQ(isLibSocket(dgram), 0);
    // A socket that takes a closed channel's number is not the library's.
    const int reused = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(reused, 0);
    EXPECT_EQ(isLibSocket(reused), 0) << reused;
    close(reused);
}

TEST(Identity, SwitchAppliesOnlyTheKnownCalls) {
    EXPECT_EQ(zqvSetXUid(0, 5, 5, 0, reinterpret_cast<setUidFnPtr>(&nt::setuid)), 0);
    EXPECT_EQ(zqvSetXUid(0, 5, 5, 0, reinterpret_cast<setUidFnPtr>(&nt::setreuid)), 0);
    EXPECT_EQ(zqvSetXUid(0, 5, 5, 0, reinterpret_cast<setUidFnPtr>(&std::abort)), 0);
}

std::vector<std::pair<int, std::string>> &sysLines() {
    static std::vector<std::pair<int, std::string>> lines;
    return lines;
}

TEST(ExecLog, GoesToTheSystemLogOnlyWithMlsLog) {
    setSysLogSink([](int level, const char *text) { sysLines().emplace_back(level, text); });
    setBaseParam("ZQV_MLS_LOG", "n");
    zqvExecLog("ls");
    EXPECT_TRUE(sysLines().empty());
    setBaseParam("ZQV_MLS_LOG", "yes");
    zqvExecLog("ls -l");
    setSysLogSink(nullptr);
    ASSERT_EQ(sysLines().size(), 1u);
    EXPECT_EQ(sysLines()[0].first, LOG_INFO);
    EXPECT_EQ(sysLines()[0].second.rfind("zqvExecLog: user - ", 0), 0u) << sysLines()[0].second;
    EXPECT_NE(sysLines()[0].second.find(" cmd - 'ls -l'"), std::string::npos);
}

}  // namespace
