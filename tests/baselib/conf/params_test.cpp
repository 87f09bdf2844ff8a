// Tests of the base parameter table and the environment loader.
#include "baselib/conf/params.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "baselib/conf/env_query.h"
#include "tests/baselib/conf/env_test_util.h"
#include "winlib/nt_params.h"
#include "winlib/pam_logon.h"
#include "winlib/posix.h"
#include "winlib/qwz_errno.h"
#include "winlib/user_map.h"

namespace {

const char *value(int row) {
    return baseParams[row].value;
}

std::string text(const char *v) {
    return v != nullptr ? v : "<unset>";
}

using ParamsTest = EnvTest;

TEST(BaseTable, HasTheRowsInTheirOrderEachOnce) {
    EXPECT_STREQ(baseParams[0].name, "ZQV_CONFDIR");
    EXPECT_STREQ(baseParams[BP_ZQV_LOGDIR].name, "ZQV_LOGDIR");
    EXPECT_STREQ(baseParams[BP_COUNT - 1].name, "ZQV_DAEMONS_RUN_AS_ADMIN");
    EXPECT_EQ(baseParams[BP_COUNT].name, nullptr);
    for (int i = 0; i < BP_COUNT; ++i) {
        EXPECT_EQ(baseParams[i].value, nullptr) << baseParams[i].name;
        for (int k = i + 1; k < BP_COUNT; ++k) EXPECT_STRNE(baseParams[i].name, baseParams[k].name);
    }
    EXPECT_EQ(sudoersParams[SUDOERS_PARAM_COUNT].name, nullptr);
    EXPECT_STREQ(sudoersParams[SP_ZQV_ZAN_ADMIN_PASSWD].name, "ZQV_ZAN_ADMIN_PASSWD");
}

TEST(ParseConfLine, SplitsKeyAndValueOrRefusesTheLine) {
    struct Case {
        const char *line;
        int rc;
        int err;
        const char *key;
        const char *value;
    } cases[] = {
        {"KEY=value", 0, 0, "KEY", "value"},
        {"KEY=", 0, 0, "KEY", ""},
        {"KEY=\"a b  c\"", 0, 0, "KEY", "a b c"},
        {"KEY=a=b", 0, 0, "KEY", "a=b"},
        {"KEY=value ", 0, 0, "KEY", "value"},
        {"X = 1", -1, QWZE_CONF_SYNTAX, nullptr, nullptr},
        {"X =1", -1, QWZE_CONF_SYNTAX, nullptr, nullptr},
        {"X= 1", -1, QWZE_CONF_SYNTAX, nullptr, nullptr},
        {"KEY=one two", -1, QWZE_CONF_SYNTAX, nullptr, nullptr},
        {"KEY=\"open quote", -1, QWZE_CONF_SYNTAX, nullptr, nullptr},
        {"KEY", -1, QWZE_CONF_SYNTAX, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        char *key = nullptr;
        char *val = nullptr;
        qwzerrno = 0;
        EXPECT_EQ(parseConfLine(c.line, &key, &val), c.rc) << c.line;
        if (c.rc == 0) {
            EXPECT_STREQ(key, c.key) << c.line;
            EXPECT_STREQ(val, c.value) << c.line;
        } else {
            EXPECT_EQ(qwzerrno, c.err) << c.line;
        }
    }
    std::string longLine = "KEY=" + std::string(4091, 'v');
    char *key;
    char *val;
    EXPECT_EQ(parseConfLine(longLine.c_str(), &key, &val), -1);
    EXPECT_EQ(qwzerrno, QWZE_BAD_ENV);
    longLine.pop_back();
    EXPECT_EQ(parseConfLine(longLine.c_str(), &key, &val), 0);
}

TEST_F(ParamsTest, FileReadSetsBothListsKeepsGoodLinesAndFailsOnABadOne) {
    std::string path = dir.write("zqv.conf",
                                 "SHARED=1\n"
                                 "ONLY_B=\"two words\"\n"
                                 "BAD = 2\n"
                                 "UNKNOWN=3\n"
                                 "ZAN_SKIPPED=4\n"
                                 "EMPTY=\n");
    confParamEnt a[] = {
        {"SHARED", nullptr}, {"ZAN_SKIPPED", nullptr}, {"EMPTY", nullptr}, {nullptr, nullptr}};
    confParamEnt b[] = {{"SHARED", nullptr}, {"ONLY_B", nullptr}, {nullptr, nullptr}};
    EXPECT_EQ(readfileconfenv(a, b, path.c_str(), "ZAN_"), -1);
    EXPECT_EQ(qwzerrno, QWZE_CONF_SYNTAX);
    EXPECT_STREQ(a[0].value, "1");
    EXPECT_STREQ(b[0].value, "1");
    EXPECT_STREQ(b[1].value, "two words");
    EXPECT_EQ(a[1].value, nullptr);
    EXPECT_STREQ(a[2].value, "");
    for (confParamEnt *list : {a, b})
        for (confParamEnt *r = list; r->name != nullptr; ++r) std::free(r->value);

    confParamEnt c[] = {{"SHARED", nullptr}, {nullptr, nullptr}};
    EXPECT_EQ(readfileconfenv(c, nullptr, (dir.path() + "/absent.conf").c_str(), nullptr), -1);
    EXPECT_EQ(qwzerrno, QWZE_ZQVCONF);
}

// The bad line fails the load with the syntax error; the good lines stay.
TEST_F(ParamsTest, BadLineFailsInitenvButKeepsTheGoodRows) {
    useFixture("badline");
    EXPECT_EQ(initenv_(nullptr, nullptr), -1);
    EXPECT_EQ(qwzerrno, QWZE_CONF_SYNTAX);
    EXPECT_STREQ(value(BP_ZQV_CONFDIR), "/c");
    EXPECT_STREQ(value(BP_ZQV_SERVERDIR), "/s");
    EXPECT_STREQ(value(BP_ZQV_ENABLE_ZAN), "N");
    EXPECT_STREQ(value(BP_ZQV_LOG_MASK), "LOG_DEBUG");
    EXPECT_EQ(isZanEnabled(), 0);
    EXPECT_EQ(isEnvInitialised(), 0);
}

TEST_F(ParamsTest, EnvironmentOverridesTheFileExceptForFileOnlyRows) {
    useFixture("plain");
    setenv("ZQV_LOGDIR", "/env/logs", 1);
    setenv("ZQV_UNIT_FOR_LIMITS", "GB", 1);
    setenv("ZAN_LOGDIR", "/env/zan", 1);
    setenv("ZQV_XIDENT_KEY", "from-env", 1);
    confParamEnt caller[] = {{"ZQV_LOGDIR", nullptr}, {"ZJQ_OWN", nullptr}, {nullptr, nullptr}};
    setenv("ZJQ_OWN", "mine", 1);
    ASSERT_EQ(initenv_(caller, nullptr), 0) << qwzerrno;
    EXPECT_EQ(qwzerrno, 0);
    EXPECT_STREQ(value(BP_ZQV_LOGDIR), "/env/logs");
    EXPECT_STREQ(caller[0].value, "/env/logs");
    EXPECT_STREQ(caller[1].value, "mine");
    EXPECT_STREQ(value(BP_ZQV_UNIT_FOR_LIMITS), "MB");
    EXPECT_EQ(text(value(BP_ZAN_LOGDIR)), "/env/logs")
        << "ZAN_ variables are ignored with ZAN off; the row follows its ZQV twin";
    EXPECT_EQ(sudoersParams[SP_ZQV_XIDENT_KEY].value, nullptr);
    // A ZAN_ name zqv.conf may not set is dropped, a kept one stays; with ZAN
    // off the ZQV twin then fills it.
    EXPECT_STREQ(value(BP_ZAN_HXD_PORT), "7869");
    EXPECT_STREQ(value(BP_ZAN_WORKDIR), "/w");
    // Defaults and quote replacement after loading.
    EXPECT_STREQ(value(BP_ZQV_KRB_SERVICE), "zqvd");
    EXPECT_STREQ(value(BP_ZQV_KRB_SRVTAB_FILE), "/etc/krb-srvtab");
    EXPECT_STREQ(value(BP_ZQV_SERVER_HOSTS), "hostA hostB");
    // The platform layer now reads the table.
    EXPECT_STREQ(ntGetParam("ZQV_CONFDIR"), "/c");
    EXPECT_STREQ(baseParamValue("ZQV_LOGDIR"), "/env/logs");
    for (confParamEnt *r = caller; r->name != nullptr; ++r) std::free(r->value);
}

// The PAM service of the password logon is no row of the base table but
// reaches the platform layer from the same files, the environment winning.
TEST_F(ParamsTest, PamServiceReachesThePlatformLayer) {
    const std::string conf = dir.path() + "/pam";
    std::filesystem::create_directories(conf);
    dir.write("pam/zqv.conf",
              "ZQV_CONFDIR=/c\nZQV_SERVERDIR=/s\nZQV_ENABLE_ZAN=N\nZQV_PAM_SERVICE=zqvlogon\n");
    setenv("ZQV_ENVDIR", conf.c_str(), 1);
    ASSERT_EQ(initenv_(nullptr, nullptr), 0) << qwzerrno;
    EXPECT_STREQ(ntIdentityParam("ZQV_PAM_SERVICE"), "zqvlogon");
    EXPECT_STREQ(ntPamService(), "zqvlogon");
}

// The start-up load reads zqv.conf once, for the table and the PAM service
// alike; a later read of the file reads it again and sees its change.
TEST_F(ParamsTest, StartUpReadsZqvConfOnce) {
    const std::string conf = dir.path() + "/once";
    std::filesystem::create_directories(conf);
    dir.write("once/zqv.conf",
              "ZQV_CONFDIR=/c\nZQV_SERVERDIR=/s\nZQV_ENABLE_ZAN=N\nZQV_PAM_SERVICE=first\n");
    setenv("ZQV_ENVDIR", conf.c_str(), 1);
    const unsigned before = confFileReadCount();
    ASSERT_EQ(initenv_(nullptr, nullptr), 0) << qwzerrno;
    EXPECT_EQ(confFileReadCount() - before, 1u);
    EXPECT_STREQ(value(BP_ZQV_CONFDIR), "/c");
    EXPECT_STREQ(ntPamService(), "first");

    dir.write("once/zqv.conf", "ZQV_CONFDIR=/c\nZQV_SERVERDIR=/s\nZJQ_OWN=second\n");
    confParamEnt own[] = {{"ZJQ_OWN", nullptr}, {nullptr, nullptr}};
    ASSERT_EQ(readfileconfenv(own, nullptr, (conf + "/zqv.conf").c_str(), nullptr), 0);
    EXPECT_EQ(confFileReadCount() - before, 2u);
    EXPECT_STREQ(own[0].value, "second");
    std::free(own[0].value);
}

TEST_F(ParamsTest, PamServiceOfTheEnvironmentWinsAndUnsetIsTheDefault) {
    useFixture("plain");
    setenv("ZQV_PAM_SERVICE", "fromenv", 1);
    ASSERT_EQ(initenv_(nullptr, nullptr), 0) << qwzerrno;
    EXPECT_STREQ(ntPamService(), "fromenv");
    ntSetIdentityParam("ZQV_PAM_SERVICE", nullptr);
    EXPECT_STREQ(ntPamService(), "zqv");
}

TEST_F(ParamsTest, LaterInitenvFillsOnlyAnEmptyCallerList) {
    useFixture("plain");
    ASSERT_EQ(initenv_(nullptr, nullptr), 0);
    setenv("ZQV_LOGDIR", "/later/env", 1);
    confParamEnt list[] = {
        {"ZQV_MASTER_LIST", nullptr}, {"ZQV_LOGDIR", nullptr}, {nullptr, nullptr}};
    EXPECT_EQ(initenv_(list, nullptr), 0);
    EXPECT_STREQ(list[0].value, "m1 m2") << "the caller's copy keeps the file's quotes removed";
    EXPECT_STREQ(list[1].value, "/later/env");
    EXPECT_STREQ(value(BP_ZQV_LOGDIR), "/file/logs") << "baseParams is not reloaded";
    EXPECT_EQ(initenv_(list, nullptr), -1);
    EXPECT_EQ(qwzerrno, QWZE_BAD_ARGS);
    EXPECT_EQ(initenv_(nullptr, nullptr), 0);
    for (confParamEnt *r = list; r->name != nullptr; ++r) std::free(r->value);
}

TEST_F(ParamsTest, MissingZanConfWhileZanIsOnFailsWith113) {
    useFixture("zan-missing");
    setenv("ZQV_ENABLE_ZAN", "N", 1);  // the environment does not stop the read
    EXPECT_EQ(initenv_(nullptr, nullptr), -1);
    EXPECT_EQ(qwzerrno, QWZE_ZANCONF);
    EXPECT_NE(std::strstr(confFilePathBuf, "zan.conf"), nullptr) << confFilePathBuf;
    EXPECT_EQ(isZanEnabled(), 1);
}

// Without SYSTEMROOT the system root is "/": a "c:\\" folder planted where the
// command runs is never read as configuration.
TEST_F(ParamsTest, PlantedWindowsRootInTheWorkingFolderIsNotRead) {
    std::filesystem::create_directories(dir.path() + "/c:\\");
    dir.write("c:\\/zan.conf", "ZAN_MASTER_LIST=planted\n");
    dir.write("c:\\/zqv.conf", "ZQV_MASTER_LIST=planted\n");
    unsetenv("SYSTEMROOT");
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    useFixture("zan-missing");
    const int rc = initenv_(nullptr, nullptr);
    const int err = qwzerrno;
    std::filesystem::current_path(before);
    EXPECT_STREQ(getSystemRoot(), "/");
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(err, QWZE_ZANCONF);
    EXPECT_EQ(confFilePathBuf[0], '/') << confFilePathBuf;
    for (int row : {BP_ZAN_MASTER_LIST, BP_ZQV_MASTER_LIST})
        EXPECT_TRUE(value(row) == nullptr || std::strcmp(value(row), "planted") != 0);
}

TEST_F(ParamsTest, ZanConfWinsForTwinsAndEachFileKeepsToItsOwnNames) {
    useFixture("zan");
    setenv("ZAN_ENVDIR", envFixture("zan").c_str(), 1);
    setenv("ZQV_MASTER_LIST", "envmaster", 1);
    ASSERT_EQ(initenv_(nullptr, nullptr), 0) << qwzerrno;
    EXPECT_EQ(isZanEnabled(), 1);
    EXPECT_STREQ(value(BP_ZAN_MASTER_LIST), "zanmaster");
    EXPECT_STREQ(value(BP_ZQV_MASTER_LIST), "zanmaster") << "synchronised after the environment";
    EXPECT_STREQ(value(BP_ZQV_SERVERDIR), "/s") << "a ZQV_ line of zan.conf is ignored";
    EXPECT_STREQ(value(BP_ZAN_CONFDIR), "/zc");
    EXPECT_STREQ(value(BP_ZAN_PREDEFINED_RESOURCES), "setnprocs");
    EXPECT_STREQ(value(BP_ZAN_LOGDIR), "/zqv/logs") << "an unset ZAN directory takes the ZQV one";
    EXPECT_STREQ(value(BP_ZQV_LOG_MASK), "") << "an empty ZAN mask fills an unset ZQV one";
}

TEST_F(ParamsTest, MissingMandatoryDirectoryFailsWith25) {
    std::string conf = dir.path() + "/conf";
    std::filesystem::create_directories(conf);
    dir.write("conf/zqv.conf", "ZQV_CONFDIR=/c\nZQV_ENABLE_ZAN=n\n");
    setenv("ZQV_ENVDIR", conf.c_str(), 1);
    EXPECT_EQ(initenv_(nullptr, nullptr), -1);
    EXPECT_EQ(qwzerrno, QWZE_BAD_ENV);
}

TEST_F(ParamsTest, RegistryOverridesTheFileAndTheEnvironmentOverridesBoth) {
    writeRegistry(
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\Halverd\\ZQV\tZQV_TMPDIR\tREG_SZ\t/reg/tmp\n"
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\Halverd\\ZQV\tZQV_LOGDIR\tREG_SZ\t/reg/logs\n"
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\Halverd\\ZQV\tZQV_CONFDIR\tREG_SZ\t\n"
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\Halverd\\ZQV\tZQV_SERVERDIR\tREG_SZ\t/reg/server\n"
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\Halverd\\ZQV\tZQV_MASTER_LIST\tREG_SZ\t/not/a/name\n");
    useFixture("plain");
    setenv("ZQV_SERVERDIR", "/env/server", 1);
    ASSERT_EQ(initenv_(nullptr, nullptr), 0) << qwzerrno;
    EXPECT_STREQ(value(BP_ZQV_LOGDIR), "/reg/logs");
    EXPECT_STREQ(value(BP_ZQV_TMPDIR), "/reg/tmp");
    EXPECT_STREQ(value(BP_ZQV_CONFDIR), "/c") << "an empty registry text does not override";
    EXPECT_STREQ(value(BP_ZQV_SERVERDIR), "/env/server");
    EXPECT_STREQ(value(BP_ZQV_MASTER_LIST), "m1 m2") << "only the override names are read";
}

TEST_F(ParamsTest, UseWinRegOfNKeepsTheRegistryFromTheLogDirectory) {
    writeRegistry("HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnwell\\ZQV\tZQV_LOGDIR\tREG_SZ\t/reg/logs\n");
    std::string conf = dir.path() + "/conf";
    std::filesystem::create_directories(conf);
    dir.write("conf/zqv.conf",
              "ZQV_CONFDIR=/c\nZQV_SERVERDIR=/s\nZQV_ENABLE_ZAN=N\nZQV_LOGDIR=/file\n"
              "ZQV_LOGDIR_USE_WIN_REG=n\n");
    setenv("ZQV_ENVDIR", conf.c_str(), 1);
    ASSERT_EQ(initenv_(nullptr, nullptr), 0);
    EXPECT_STREQ(value(BP_ZQV_LOGDIR), "/file");
}

TEST_F(ParamsTest, ReadConfEnvFillsTheCallerListOnly) {
    confParamEnt list[] = {
        {"ZJQ_SECURE_JOBINFO_USERS", nullptr}, {"ZQV_LOGDIR", nullptr}, {nullptr, nullptr}};
    std::string conf = dir.path() + "/conf";
    std::filesystem::create_directories(conf);
    dir.write("conf/zqv.conf",
              "ZQV_ENABLE_ZAN=N\nZJQ_SECURE_JOBINFO_USERS=\"u1 u2\"\nZQV_LOGDIR=/l\n");
    EXPECT_EQ(qwz_readconfenv(list, conf.c_str()), 0) << qwzerrno;
    EXPECT_STREQ(list[0].value, "u1 u2");
    EXPECT_STREQ(list[1].value, "/l");
    EXPECT_EQ(value(BP_ZQV_LOGDIR), nullptr);
    EXPECT_EQ(getReadConfEnvMode(), 0);
    for (confParamEnt *r = list; r->name != nullptr; ++r) std::free(r->value);
}

// A first attempt that set a value before failing makes the retry in /etc
// fail at once with error 3; the value read stays.
TEST_F(ParamsTest, ReadConfEnvRetryAfterAPartialReadFailsWithBadArgs) {
    confParamEnt list[] = {{"ZJQ_OWN", nullptr}, {nullptr, nullptr}};
    std::string conf = dir.path() + "/conf";
    std::filesystem::create_directories(conf);
    dir.write("conf/zqv.conf", "ZQV_ENABLE_ZAN=N\nZJQ_OWN=kept\nBROKEN LINE\n");
    EXPECT_EQ(qwz_readconfenv(list, conf.c_str()), -1);
    EXPECT_EQ(qwzerrno, QWZE_BAD_ARGS);
    EXPECT_STREQ(list[0].value, "kept");
    std::free(list[0].value);
}

TEST_F(ParamsTest, LegacyNamingFollowsTheCompatibilitySetting) {
    useFixture("plain");
    EXPECT_EQ(isLegacyNamingConfigured(), 1);
    useFixture("badline");
    EXPECT_EQ(isLegacyNamingConfigured(), 0);
}

TEST(SyncParamPair, SecondWinsElseFirstIsCopied) {
    struct Case {
        const char *first;
        const char *second;
        const char *wantFirst;
        const char *wantSecond;
    } cases[] = {
        {"a", "b", "b", "b"},
        {"a", nullptr, "a", "a"},
        {nullptr, "b", "b", "b"},
        {nullptr, nullptr, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        char *first = c.first ? strdup(c.first) : nullptr;
        char *second = c.second ? strdup(c.second) : nullptr;
        EXPECT_EQ(syncParamPair(&first, &second), 0);
        EXPECT_EQ(text(first), text(c.wantFirst));
        EXPECT_EQ(text(second), text(c.wantSecond));
        std::free(first);
        std::free(second);
    }
    char *slot = nullptr;
    EXPECT_EQ(syncParamPair(&slot, nullptr), -1);
}

TEST(SetParamValue, SetsEveryRowOfTheNameOrOnlyEmptyOnes) {
    confParamEnt list[] = {{"A", nullptr}, {"B", nullptr}, {"A", nullptr}, {nullptr, nullptr}};
    EXPECT_EQ(setParamValue("A", "1", list), 1);
    EXPECT_STREQ(list[0].value, "1");
    EXPECT_STREQ(list[2].value, "1");
    EXPECT_EQ(setParamValue("B", nullptr, list), 1);
    EXPECT_STREQ(list[1].value, "");
    EXPECT_EQ(setListValue("A", "2", list, 0), 1);
    EXPECT_STREQ(list[0].value, "1") << "a set row stops the scan";
    EXPECT_EQ(setListValue("A", "2", list, 1), 1);
    EXPECT_STREQ(list[2].value, "2");
    EXPECT_EQ(setParamValue(nullptr, "x", list), 1);
    for (confParamEnt *r = list; r->name != nullptr; ++r) std::free(r->value);
}

// ---- zqv.sudoers ----

class SudoersTest : public EnvTest {
  protected:
    void SetUp() override {
        EnvTest::SetUp();
        secure = dir.path() + "/secure";
        std::filesystem::create_directories(secure);
        path = dir.write("secure/zqv.sudoers",
                         "ZQV_XIDENT_KEY=s3cr3t-key\nZQV_ZAN_ADMIN_PASSWD=pa55\n"
                         "ZQV_STARTUP_USERS=admin\nZAN_STARTUP_PATH=/excluded\n");
        chmod(path.c_str(), 0600);
    }
    std::string secure;
    std::string path;
};

TEST_F(SudoersTest, FileOpenToOthersOrNotOwnedByRootIsRefused) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to own and give away the file";
    struct Case {
        mode_t mode;
        uid_t owner;
        int rc;
    } cases[] = {
        {0600, 0, 0}, {0640, 0, -1}, {0604, 0, -1}, {0620, 0, -1}, {0600, 65534, -1},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(chown(path.c_str(), c.owner, 0), 0);
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        confParamEnt list[] = {{"ZQV_XIDENT_KEY", nullptr}, {nullptr, nullptr}};
        qwzerrno = 0;
        EXPECT_EQ(readfileconfenv(list, nullptr, path.c_str(), "ZAN_"), c.rc)
            << std::oct << c.mode << " owner " << std::dec << c.owner;
        if (c.rc == 0) {
            EXPECT_STREQ(list[0].value, "s3cr3t-key");
        } else {
            EXPECT_EQ(qwzerrno, QWZE_SUDOERS_ROOT);
            EXPECT_EQ(list[0].value, nullptr);
        }
        std::free(list[0].value);
    }
    EXPECT_EQ(readfileconfenv(nullptr, nullptr, (secure + "/none/zqv.sudoers").c_str(), nullptr),
              -1);
    EXPECT_EQ(qwzerrno, QWZE_SUDOERS_CONF);
}

TEST_F(SudoersTest, InitenvLoadsTheSecretsWithoutLoggingThem) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs a root-owned file";
    std::string conf = dir.path() + "/conf";
    std::filesystem::create_directories(conf);
    dir.write("conf/zqv.conf",
              "ZQV_CONFDIR=/c\nZQV_SERVERDIR=/s\nZQV_ENABLE_ZAN=N\nZQV_SECUREDIR=" + secure + "\n");
    setenv("ZQV_ENVDIR", conf.c_str(), 1);
    ConsoleLogCapture log;
    ASSERT_EQ(initenv_(nullptr, nullptr), 0) << qwzerrno;
    std::string logged = log.take();
    log.stop();
    EXPECT_STREQ(sudoersParams[SP_ZQV_XIDENT_KEY].value, "s3cr3t-key");
    EXPECT_STREQ(sudoersParams[SP_ZQV_ZAN_ADMIN_PASSWD].value, "pa55");
    EXPECT_EQ(sudoersParams[SP_ZAN_STARTUP_PATH].value, nullptr);
    EXPECT_EQ(logged.find("s3cr3t"), std::string::npos);
    EXPECT_EQ(logged.find("pa55"), std::string::npos);
}

TEST_F(SudoersTest, ARefusedFileLeavesTheSecretsUnsetAndTheLoadWorking) {
    chmod(path.c_str(), 0644);
    std::string conf = dir.path() + "/conf";
    std::filesystem::create_directories(conf);
    dir.write("conf/zqv.conf",
              "ZQV_CONFDIR=/c\nZQV_SERVERDIR=/s\nZQV_ENABLE_ZAN=N\nZQV_SECUREDIR=" + secure + "\n");
    setenv("ZQV_ENVDIR", conf.c_str(), 1);
    EXPECT_EQ(initenv_(nullptr, nullptr), 0);
    EXPECT_EQ(sudoersParams[SP_ZQV_XIDENT_KEY].value, nullptr);
    EXPECT_EQ(sudoersParams[SP_ZQV_STARTUP_USERS].value, nullptr);
}

}  // namespace
