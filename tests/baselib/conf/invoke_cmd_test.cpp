// Tests of the invoked command, the CPU-binding environment and the
// virtual-cluster start.
#include "baselib/conf/invoke_cmd.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/conf/params.h"
#include "baselib/conf/shared_file.h"
#include "tests/baselib/conf/env_test_util.h"
#include "winlib/qwz_errno.h"

namespace {

TEST(InvokeCmd, RecordsTheBaseNameAndAnswersOnlyCapitalV) {
    struct Case {
        const char *argv0;
        const char *second;
        const char *want;
    } cases[] = {
        {"/usr/local/bin/vqshow", "-v", "vqshow"},
        {"vqshow", nullptr, "vqshow"},
        {"C:\\zqv\\bin\\vqshow.exe", "-u", "C:\\zqv\\bin\\vqshow.exe"},
        {"bin/", nullptr, ""},
    };
    for (const Case &c : cases) {
        char *argv[] = {const_cast<char *>(c.argv0), const_cast<char *>(c.second), nullptr};
        initInvokeCmd(c.second != nullptr ? 2 : 1, argv, "BANNER\n");
        const char *got = std::getenv("ZQV_INVOKE_CMD");
        ASSERT_NE(got, nullptr);
        EXPECT_STREQ(got, c.want) << c.argv0;
    }
}

TEST(InvokeCmd, CapitalVPrintsTheBannerAndExitsWithZero) {
    std::string err;
    int rc = runInChild(
        []() {
            char *argv[] = {const_cast<char *>("/opt/bin/vqshow"), const_cast<char *>("-V"),
                            nullptr};
            initInvokeCmd(2, argv, "ZQV banner line\n");
            return 7;  // not reached when the option is answered
        },
        &err);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(err, "ZQV banner line\n");
}

cpuBindInfo *makeInfo(
    std::initializer_list<std::pair<std::pair<int, int>, std::vector<unsigned>>> rows) {
    auto *info = static_cast<cpuBindInfo *>(std::calloc(1, sizeof(cpuBindInfo)));
    info->count = static_cast<int>(rows.size());
    info->entries = static_cast<cpuBindEntry *>(std::calloc(rows.size(), sizeof(cpuBindEntry)));
    int i = 0;
    for (const auto &r : rows) {
        cpuBindEntry &e = info->entries[i++];
        e.kind = r.first.first;
        e.tag = r.first.second;
        e.numCpus = static_cast<int>(r.second.size());
        if (!r.second.empty()) {
            e.cpuIds = static_cast<std::uint32_t *>(std::calloc(r.second.size(), 4));
            for (size_t k = 0; k < r.second.size(); ++k) e.cpuIds[k] = r.second[k];
        }
    }
    return info;
}

TEST(CpuBind, PublishesTheIdsOfKnownThreadsAndLogsUnknownTags) {
    unsetenv("QHUBD_CONN");
    unsetenv("HXD_UDP");
    std::vector<unsigned> many(400, 123);  // far more than 511 characters
    cpuBindInfo *info =
        makeInfo({{{1, 2}, {0, 4, 5}}, {{2, 1}, {3}}, {{9, 0}, {1}}, {{3, 5}, many}, {{2, 6}, {}}});
    ConsoleLogCapture log;
    cpuBindInfo2Env(info);
    std::string logged = log.take();
    log.stop();
    EXPECT_STREQ(std::getenv("QHUBD_CONN"), "0 4 5");
    EXPECT_STREQ(std::getenv("QPLANNERD_OTHER"), "");
    EXPECT_STREQ(std::getenv("ZQV_INTELLIGENT_CPU_BIND_ENABLED"), "Y");
    std::string udp = std::getenv("HXD_UDP");
    EXPECT_LE(udp.size(), 511u);
    EXPECT_NE(udp.back(), ' ');
    EXPECT_EQ(udp.substr(0, 8), "123 123 ");
    EXPECT_LOGGED(log, logged, "cpuBindInfo2Env: Unknown thread/process tag <1>");
    freeCpuBindInfo(info);
}

// Every daemon thread of the three kinds publishes under its own variable.
TEST(CpuBind, EachKindAndTagHasItsVariable) {
    const struct {
        int kind, tag;
        const char *variable;
    } cases[] = {
        {1, 0, "QHUBD_MAIN"},
        {1, 1, "QHUBD_ESTDRV"},
        {1, 2, "QHUBD_CONN"},
        {1, 3, "QHUBD_LOG"},
        {1, 6, "QHUBD_OTHER"},
        {2, 0, "QPLANNERD_MAIN"},
        {2, 4, "QPLANNERD_ESTIMATOR"},
        {2, 6, "QPLANNERD_OTHER"},
        {3, 0, "HXD_MAIN"},
        {3, 5, "HXD_UDP"},
        {3, 6, "HXD_OTHER"},
    };
    for (const auto &c : cases) {
        unsetenv(c.variable);
        cpuBindInfo *info = makeInfo({{{c.kind, c.tag}, {7, 9}}});
        cpuBindInfo2Env(info);
        const char *value = std::getenv(c.variable);
        EXPECT_STREQ(value ? value : "(unset)", "7 9") << c.variable;
        freeCpuBindInfo(info);
    }
}

// The spawned daemons as the recorder saw them.
std::vector<std::vector<std::string>> &spawned() {
    static std::vector<std::vector<std::string>> calls;
    return calls;
}

void recordSpawn(const char *path, char **argv) {
    std::vector<std::string> call{path};
    for (char **a = argv; *a != nullptr; ++a) call.emplace_back(*a);
    spawned().push_back(call);
}

class VirtualClusterTest : public EnvTest {
  protected:
    void SetUp() override {
        EnvTest::SetUp();
        spawned().clear();
        setVirtualDaemonSpawner(recordSpawn);
        setenv("VIRTUAL_HOSTNAME", "vhost", 1);
        setenv("ZQV_LOGDIR", dir.path().c_str(), 1);
    }
    void TearDown() override { setVirtualDaemonSpawner(nullptr); }
    void load(const std::string &confDir) {
        useFixture("hostmap");
        setenv("ZQV_CONFDIR", confDir.c_str(), 1);
        ASSERT_EQ(initenv_(nullptr, nullptr), 0) << qwzerrno;
    }
};

TEST_F(VirtualClusterTest, StartsTheListedDaemonsTenPortsApart) {
    load(envFixture("hostmap"));
    char *args[] = {const_cast<char *>("qhubd"), const_cast<char *>("-2")};
    startVirtualClusterDaemons("qhubd", args, 2, 0);
    ASSERT_EQ(spawned().size(), 2u);
    std::vector<std::string> first{"/opt/zqv/bin/qhubd", "qhubd", "-2", "-m", "vhost:7879"};
    std::vector<std::string> second{"/opt/zqv/bin/qhubd", "qhubd", "-2", "-m", "vhost:7889"};
    EXPECT_EQ(spawned()[0], first);
    EXPECT_EQ(spawned()[1], second);
    EXPECT_EQ(isVirtualClusterDaemon(), 1);
    EXPECT_STREQ(getVirtualHostName(), "vhost:7869");
    startVirtualClusterDaemons("qhubd", args, 2, 2);
    EXPECT_EQ(spawned().size(), 2u) << "a virtual daemon starts nothing more";
}

TEST_F(VirtualClusterTest, HostWithoutCountOrWithoutHostmapStartsNothing) {
    std::string confDir = dir.path() + "/conf";
    std::filesystem::create_directories(confDir);
    dir.write("conf/hostmap", "vhost\n");
    load(confDir);
    ConsoleLogCapture log;
    startVirtualClusterDaemons("hxd", nullptr, 0, 2);
    std::string logged = log.take();
    log.stop();
    EXPECT_TRUE(spawned().empty());
    EXPECT_EQ(isVirtualClusterDaemon(), 0);
    EXPECT_LOGGED(log, logged,
                  "startVirtualClusterDaemons(): VIRTUAL Found myself in hostmap file but no "
                  "daemons to start up");
    std::filesystem::remove(confDir + "/hostmap");
    startVirtualClusterDaemons("hxd", nullptr, 0, 2);
    EXPECT_TRUE(spawned().empty());
}

TEST(ExecThrough, PassesPathAndVectorToTheFunction) {
    static std::string seen;
    char *argv[] = {const_cast<char *>("prog"), nullptr};
    int rc = execThrough("/bin/prog", argv, [](const char *path, char *const a[]) {
        seen = std::string(path) + " " + a[0];
        return 42;
    });
    EXPECT_EQ(rc, 42);
    EXPECT_EQ(seen, "/bin/prog prog");
}

TEST(MyClusterConf, UnreadableClusterFileGivesNullWithItsError) {
    setenv("VIRTUAL_HOSTNAME", "vhost", 1);
    qwzerrno = 0;
    EXPECT_EQ(getMyClusterConf("/nonexistent/zqv.cluster.none", &qwzInfoRec), nullptr);
    EXPECT_NE(qwzerrno, 0);
}

TEST(Display, LocalDisplaysGetTheHostName) {
    setenv("VIRTUAL_HOSTNAME", "hostx", 1);
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"DISPLAY=:0.0", "DISPLAY=hostx:0.0"},
        {"DISPLAY=unix:0", "DISPLAY=hostx:0"},
        {"DISPLAY=localhost:10.0", "DISPLAY=hostx:10.0"},
        {"DISPLAY=other:0", "DISPLAY=other:0"},
        {"DISPLAY=unix0", "DISPLAY=unix0"},
        {"TERM=xterm", "TERM=xterm"},
    };
    for (const auto &c : cases) {
        EXPECT_STREQ(fixDisplayEnv(c.in), c.out);
    }
    unsetenv("VIRTUAL_HOSTNAME");
}

TEST(InvokeCmd, RecordsBaseNameAndPrintsBanner) {
    char a0[] = "/opt/zqv/bin/vqshow";
    char a1[] = "-v";
    char *argv[] = {a0, a1, nullptr};
    initInvokeCmdV(2, argv);
    EXPECT_STREQ(getenv("ZQV_INVOKE_CMD"), "vqshow");
    char v[] = "-V";
    argv[1] = v;
    EXPECT_EXIT(initInvokeCmdV(2, argv), testing::ExitedWithCode(0), "ZQV");
}

}  // namespace
