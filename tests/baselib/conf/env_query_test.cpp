// Tests of the configuration queries and setters.
#include "baselib/conf/env_query.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/conf/params.h"
#include "tests/baselib/conf/env_test_util.h"
#include "winlib/qwz_errno.h"

namespace {

using EnvQueryTest = EnvTest;

// Cached answers are computed once per process: each case runs in a child.
TEST_F(EnvQueryTest, NonPrivilegedPortsOnlyNGivesPrivileged) {
    struct Case {
        const char *ports;
        const char *wem;
        int want;
    } cases[] = {
        {nullptr, nullptr, 1}, {"y", nullptr, 1},     {"N", nullptr, 0},
        {"n", nullptr, 0},     {"maybe", nullptr, 1}, {"N", "Y", 1},
    };
    for (const Case &c : cases) {
        int rc = runInChild([&]() {
            setBaseParam("ZQV_NON_PRIVILEGED_PORTS", c.ports);
            setBaseParam("ZAN_SIMPLIFIED_WEM", c.wem);
            int first = nonPrivilegedPorts();
            setBaseParam("ZQV_NON_PRIVILEGED_PORTS", "N");
            return first == nonPrivilegedPorts() ? first : 9;  // cached
        });
        EXPECT_EQ(rc, c.want) << (c.ports ? c.ports : "unset") << " " << (c.wem ? c.wem : "");
    }
}

TEST_F(EnvQueryTest, TempDirNeedsAnExistingDirectory) {
    std::string file = dir.write("plainfile", "x");
    struct Case {
        std::string configured;
        std::string want;
    } cases[] = {
        {dir.path(), dir.path()},
        {file, "/sys-tmp"},
        {dir.path() + "/absent", "/sys-tmp"},
    };
    for (const Case &c : cases) {
        std::string got;
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        int rc = runInChild([&]() {
            setenv("TMPDIR", "/sys-tmp", 1);
            setBaseParam("ZQV_TMPDIR", c.configured.c_str());
            const char *t = getTempDir();
            setBaseParam("ZQV_TMPDIR", "/elsewhere");
            if (std::strcmp(t, getTempDir()) != 0)
                return 2;
            return write(fds[1], t, std::strlen(t)) > 0 ? 0 : 1;
        });
        close(fds[1]);
        char buf[256] = {};
        ssize_t n = read(fds[0], buf, sizeof buf - 1);
        close(fds[0]);
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0), c.want) << c.configured;
    }
}

TEST(EnvQuery, VyqTimeoutNeedsAWholeNonNegativeNumber) {
    struct Case {
        const char *value;
        int want;
    } cases[] = {{nullptr, 5}, {"", 5}, {"12", 12}, {"0", 0}, {"-3", 5}, {"abc", 5}, {"7s", 5}};
    for (const Case &c : cases) {
        setBaseParam("ZQV_VYQ_TIMEOUT", c.value);
        EXPECT_EQ(getVyqTimeout(), c.want) << (c.value ? c.value : "unset");
    }
}

TEST(EnvQuery, ZanNcpusPredefinedLooksForTheSetWords) {
    struct Case {
        const char *value;
        int want;
    } cases[] = {
        {nullptr, 0}, {"", 0}, {"mem setNprocs", 1}, {"SETNCORES", 1}, {"setnprocsx", 0},
    };
    for (const Case &c : cases) {
        setBaseParam("ZAN_PREDEFINED_RESOURCES", c.value);
        EXPECT_EQ(isZanNcpusPredefined(), c.want) << (c.value ? c.value : "unset");
    }
    // A word past the examined 1022 characters is not seen.
    std::string tail = std::string(1030, 'a') + " setnprocs";
    setBaseParam("ZAN_PREDEFINED_RESOURCES", tail.c_str());
    EXPECT_EQ(isZanNcpusPredefined(), 0);
}

TEST(EnvQuery, SetAndGetBaseParam) {
    EXPECT_EQ(setBaseParam("ZQV_LOGDIR", "/logs"), 0);
    EXPECT_EQ(setBaseParam("NO_SUCH_ROW", "x"), -1);
    EXPECT_EQ(setBaseParam(nullptr, "x"), -1);
    char buf[8] = "junk";
    EXPECT_EQ(getBaseParam("ZQV_LOGDIR", buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "/logs");
    EXPECT_EQ(getBaseParam("ZQV_LOGDIR", buf, 5), 1);
    EXPECT_STREQ(buf, "") << "a value that does not fit leaves the buffer empty";
    EXPECT_EQ(setBaseParam("ZQV_LOGDIR", nullptr), 0);
    std::strcpy(buf, "junk");
    EXPECT_EQ(getBaseParam("ZQV_LOGDIR", buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(getBaseParam("NO_SUCH_ROW", buf, sizeof buf), 0);
    EXPECT_STREQ(setUserDomainParam("CORP"), "CORP");
    EXPECT_STREQ(setUserDomainParam(nullptr), "CORP");
}

TEST_F(EnvQueryTest, HxdPortTakesTheTwinsAgreedValue) {
    setBaseParam("ZQV_HXD_PORT", "7869");
    EXPECT_EQ(getHxdPort(), htons(7869)) << "ZAN off before loading: the ZQV side wins";
    EXPECT_STREQ(baseParams[BP_ZAN_HXD_PORT].value, "7869");
    setBaseParam("ZQV_HXD_PORT", "1");
    EXPECT_EQ(getHxdPort(), htons(7869)) << "cached";
}

TEST_F(EnvQueryTest, WithoutMasterListEveryHostIsACandidate) {
    setBaseParam("ZQV_DAEMONS_RUN_AS_ADMIN", "y");
    EXPECT_EQ(initMasterList(), 0);
    EXPECT_EQ(getMasterCandidateFlag(), 1);
    EXPECT_EQ(getMasterCandidateCount(), 0);
    EXPECT_EQ(isDaemonsRunAsAdmin(), isDaemonsRunAsAdminConfigured());
    EXPECT_EQ(isDaemonsRunAsAdmin(), 1);
}

TEST_F(EnvQueryTest, MasterListDropsLocalhostUnknownAndRepeatedNames) {
    char self[256] = {};
    ASSERT_EQ(gethostname(self, sizeof self - 1), 0);
    setenv("ZQV_ENABLE_ZAN", "N", 1);
    std::string list = std::string("localhost \"") + self + "\" no-such-host.invalid " + self;
    setBaseParam("ZQV_MASTER_LIST", list.c_str());
    unsetenv("VIRTUAL_HOSTNAME");
    EXPECT_EQ(initMasterList(), 0);
    EXPECT_EQ(qwzerrno, QWZE_HXD_IGNORE);
    ASSERT_EQ(getMasterCandidateCount(), 1);
    EXPECT_EQ(isMasterCandidate(getMasterCandidateName(0)), 1);
    EXPECT_EQ(getMasterCandidateName(1), nullptr);
    EXPECT_EQ(isMasterCandidate(nullptr), 0);
    EXPECT_EQ(isMasterCandidate("localhost"), 0);
    EXPECT_EQ(isFirstMasterCandidate("localhost"), 1);
    EXPECT_EQ(isFirstMasterCandidate(self), 0);
    char **names = nullptr;
    EXPECT_EQ(getMasterCandidates(&names), 1);
    EXPECT_EQ(freeMasterCandidate(0), 0);
    EXPECT_EQ(getMasterCandidateName(0), nullptr);
}

TEST_F(EnvQueryTest, MasterListOfUnknownNamesFailsWithNoHost) {
    setenv("ZQV_ENABLE_ZAN", "N", 1);
    setBaseParam("ZQV_MASTER_LIST", "localhost");
    EXPECT_EQ(initMasterList(), -1);
    EXPECT_EQ(qwzerrno, QWZE_NO_HOST);
}

TEST(EnvQuery, GetConfFromHxdNeedsHxdAndTheSwitch) {
    setenv("ZQV_ENABLE_ZAN", "N", 1);
    setBaseParam("ZQV_GET_CONF", "hxd");
    EXPECT_EQ(isGetConfFromHxd(), 1);
    setGetConfFromHxdAllowed(0);
    EXPECT_EQ(isGetConfFromHxd(), 0);
    setGetConfFromHxdAllowed(1);
    setBaseParam("ZQV_GET_CONF", "local");
    EXPECT_EQ(isGetConfFromHxd(), 0);
}

TEST(EnvQuery, Ipv6FlagFollowsTheFirstLetter) {
    setenv("ZQV_ENABLE_ZAN", "N", 1);
    for (const char *v : {"y", "Yes"}) {
        setBaseParam("ZQV_ENABLE_SUPPORT_IPV6", v);
        EXPECT_EQ(setIPv6Flag(), 1) << v;
        EXPECT_EQ(isIPv6Enabled(), 1);
    }
    setBaseParam("ZQV_ENABLE_SUPPORT_IPV6", "no");
    EXPECT_EQ(setIPv6Flag(), 0);
}

TEST(EnvQuery, ModesAndTags) {
    EXPECT_EQ(setSimpleNameMode(1), 1);
    EXPECT_EQ(setSimpleNameMode(7), 1);
    EXPECT_EQ(setSimpleNameMode(0), 0);
    setenv("ZQV_ENABLE_ZAN", "N", 1);
    setZanDaemonMode();
    EXPECT_EQ(isZanDaemonMode(), 0) << "only with ZAN enabled";
    clearZanDaemonMode();
    setBaseEnvTag(42);
    EXPECT_EQ(getBaseEnvTag(), 42);
    EXPECT_EQ(isVyqConfigured(), 0);
    setBaseParam("ZQV_VORTA_INSTALL_DIR", "/v");
    EXPECT_EQ(isVyqConfigured(), 1);
}

TEST(EnvQuery, BadHostNetFilterComponentsAreLogged) {
    ConsoleLogCapture log;
    logBadZqvHostNetFIlters(nullptr, "nothing yet");
    const char *parts[] = {"10.0.0.0/99", nullptr};
    setBadHostNetFilters(parts, 2);
    logBadZqvHostNetFIlters("caller", "bad filter");
    std::string logged = log.take();
    log.stop();
    EXPECT_EQ(logged.find("nothing yet"), std::string::npos);
    EXPECT_LOGGED(log, logged, "caller: bad filter");
    EXPECT_LOGGED(log, logged,
                  "caller: a component of ZQV_HOST_NET_FILTER has an incorrect format, "
                  "<10.0.0.0/99>");
    EXPECT_LOGGED(log, logged, "incorrect format, <NULL>");
}

}  // namespace
