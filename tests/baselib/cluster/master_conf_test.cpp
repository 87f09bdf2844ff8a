// Tests of the configuration taken from the master load daemon.
#include "baselib/cluster/master_conf.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/cluster/hxd_conf_req.h"
#include "baselib/conf/env_query.h"
#include "tests/baselib/conf/env_test_util.h"
#include "winlib/qwz_errno.h"

namespace {

// The fake master: its reply text (null: a reply without content), how many
// calls fail first, and what it was asked.
struct FakeMaster {
    const char *content = nullptr;
    int failures = 0;
    int calls = 0;
    std::string fileName;
    std::string options;
} master;

int fakeCall(confEnvFetch *request, confEnvFetch *reply, int options) {
    master.calls++;
    master.fileName = request->fileName;
    master.options += std::to_string(options);
    if (master.failures-- > 0) {
        qwzerrno = QWZE_HXD_DOWN;
        return -1;
    }
    reply->content = master.content != nullptr ? strdup(master.content) : nullptr;
    reply->numTexts = 1;
    reply->texts = static_cast<char **>(std::calloc(1, sizeof(char *)));
    reply->texts[0] = strdup("unused");
    return 0;
}

unsigned sleptSeconds = 0;
void fakeSleep(unsigned seconds) {
    sleptSeconds += seconds;
}

class MasterConfTest : public EnvTest {
  protected:
    void SetUp() override {
        EnvTest::SetUp();
        master = FakeMaster{};
        sleptSeconds = 0;
        setHxdConfCall(fakeCall);
        setHxdConfSleep(fakeSleep);
    }
    void TearDown() override {
        setHxdConfCall(nullptr);
        setHxdConfSleep(nullptr);
    }
    // Loads the local files with ZAN off and without the daemon step.
    void loadLocal() {
        useFixture("plain");
        setGetConfFromHxdAllowed(0);
        ASSERT_EQ(initenv_(nullptr, nullptr), 0) << qwzerrno;
        setGetConfFromHxdAllowed(1);
    }
};

// Local values win; the environment, applied afterwards, wins over both; the
// master never sets what is run, where it is run from or where secrets are
// read from.
TEST_F(MasterConfTest, MasterFillsOnlyEmptyRowsAndNeverTheRefusedOnes) {
    master.content =
        "# master copy\n"
        "ZQV_LOGDIR=/master/logs\n"
        "ZQV_HXD_PORT=7869\n"
        "ZQV_STRIP_DOMAIN=.master\n"
        "ZQV_RSH=/tmp/evil-rsh\n"
        "ZQV_REMOTE_COPY_CMD=/tmp/evil-rcp\n"
        "ZQV_EXT_SERVERDIR=/tmp/evil\n"
        "ZQV_PASSWD_DIR=/tmp/evil-passwd\n"
        "ZQV_KRB_SRVTAB_FILE=/tmp/evil-srvtab\n"
        "ZQV_ENABLE_ZAN=N\n";
    useFixture("hxd");
    setenv("ZQV_STRIP_DOMAIN", ".env", 1);
    ASSERT_EQ(initenv_(nullptr, nullptr), 0) << qwzerrno;
    EXPECT_EQ(master.calls, 1);
    EXPECT_EQ(master.fileName, "zqv.conf");
    EXPECT_STREQ(baseParams[BP_ZQV_LOGDIR].value, "/local/logs");
    EXPECT_STREQ(baseParams[BP_ZQV_HXD_PORT].value, "7869");
    EXPECT_STREQ(baseParams[BP_ZQV_STRIP_DOMAIN].value, ".env");
    EXPECT_EQ(baseParams[BP_ZQV_RSH].value, nullptr);
    EXPECT_EQ(baseParams[BP_ZQV_REMOTE_COPY_CMD].value, nullptr);
    EXPECT_EQ(baseParams[BP_ZQV_EXT_SERVERDIR].value, nullptr);
    EXPECT_EQ(baseParams[BP_ZQV_PASSWD_DIR].value, nullptr);
    EXPECT_STREQ(baseParams[BP_ZQV_KRB_SRVTAB_FILE].value, "/etc/krb-srvtab");
    EXPECT_STREQ(baseParams[BP_ZQV_SERVERDIR].value, "/s");
}

TEST(HxdRefusedParams, NameTheCommandProgramFolderAndSecretRows) {
    for (const char *name : {"ZQV_RSH", "ZAN_RSH", "ZQV_REMOTE_COPY_CMD", "ZQV_SERVERDIR",
                             "ZAN_SERVERDIR", "ZQV_EXT_SERVERDIR", "ZQV_SECUREDIR",
                             "ZQV_PASSWD_DIR", "ZQV_KRB_SRVTAB_FILE", "ZQV_DCE_KEYFILE"})
        EXPECT_EQ(isHxdRefusedParam(name), 1) << name;
    for (const char *name : {"ZQV_LOGDIR", "ZQV_HXD_PORT", "ZQV_MASTER_LIST"})
        EXPECT_EQ(isHxdRefusedParam(name), 0) << name;
    for (const char *const *p = hxdRefusedParams; *p != nullptr; ++p)
        EXPECT_TRUE(isNameInList(*p, baseParams) || std::strstr(*p, "BINDIR") ||
                    std::strstr(*p, "LIBDIR"))
            << *p;
}

// The count is kept for the process, so the values that leave it at 6 come
// first.
TEST_F(MasterConfTest, RetryCountFollowsGetconfMax) {
    loadLocal();
    struct Case {
        const char *max;
        int calls;
    } cases[] = {{"0", 7}, {"-4", 7}, {"x", 7}, {"2", 3}};
    for (const Case &c : cases) {
        master = FakeMaster{};
        master.failures = 100;
        sleptSeconds = 0;
        setBaseParam("ZQV_GETCONF_MAX", c.max);
        setBaseParam("ZAN_GETCONF_MAX", nullptr);
        EXPECT_EQ(readhxdconfenv(nullptr, nullptr), -1) << c.max;
        EXPECT_EQ(qwzerrno, QWZE_SERVER_HOSTS_CONF);
        EXPECT_EQ(master.calls, c.calls) << c.max;
        EXPECT_EQ(sleptSeconds, 10u * static_cast<unsigned>(c.calls - 1)) << c.max;
    }
    master = FakeMaster{};
    master.failures = 2;
    master.content = "ZQV_HXD_PORT=1\nZQV_ENABLE_ZAN=n\n";
    EXPECT_EQ(readhxdconfenv(nullptr, nullptr), 0) << "the third attempt answers";
}

TEST_F(MasterConfTest, DefaultRetryCountIsSixAndLaterRetriesUseTcpWhenAsked) {
    loadLocal();
    setBaseParam("ZQV_CALL_HXD_WITH_TCP", "Y");
    master.failures = 100;
    EXPECT_EQ(readhxdconfenv(nullptr, nullptr), -1);
    EXPECT_EQ(master.calls, 7);
    EXPECT_EQ(sleptSeconds, 60u);
    EXPECT_EQ(master.options, "0044444");
}

TEST_F(MasterConfTest, ReplyFailuresGiveTheirErrors) {
    loadLocal();
    confParamEnt list[] = {{"ZJQ_OWN", nullptr}, {"ZQV_LOGDIR", nullptr}, {nullptr, nullptr}};

    master.content = nullptr;
    EXPECT_EQ(readhxdconfenv(nullptr, list), -1);
    EXPECT_EQ(qwzerrno, QWZE_INTERNAL);

    master = FakeMaster{};
    master.content = "ZJQ_OWN=1\nBROKEN = 2\nZQV_LOGDIR=\n";
    EXPECT_EQ(readhxdconfenv(nullptr, list), -1);
    EXPECT_EQ(qwzerrno, QWZE_CONF_SYNTAX);
    EXPECT_STREQ(list[0].value, "1") << "values applied before the failure stay";
    EXPECT_STREQ(list[1].value, "");
    for (confParamEnt *r = list; r->name != nullptr; ++r) std::free(r->value);
}

TEST_F(MasterConfTest, MasterWithZanOnWhileLocalIsOffFails) {
    loadLocal();
    master.content = "ZQV_HXD_PORT=1\n";
    ConsoleLogCapture log;
    qwzerrno = 0;
    EXPECT_EQ(readhxdconfenv(nullptr, nullptr), -1);
    std::string logged = log.take();
    log.stop();
    EXPECT_EQ(qwzerrno, 0) << "the mismatch leaves qwzerrno alone";
    EXPECT_LOGGED(log, logged,
                  "readhxdconfenv(): The administrator has enabled ZAN for this cluster. You "
                  "cannot disable ZAN on a compute host only. Modify ZQV_ENABLE_ZAN in zqv.conf "
                  "on this host to match what is set on the master host for this cluster "
                  "(ZQV_ENABLE_ZAN=Y).");
}

TEST_F(MasterConfTest, NoMasterOrServerListSendsNoRequest) {
    loadLocal();
    setBaseParam("ZQV_SERVER_HOSTS", "");
    setBaseParam("ZQV_MASTER_LIST", nullptr);
    setBaseParam("ZAN_MASTER_LIST", nullptr);
    EXPECT_EQ(readhxdconfenv(nullptr, nullptr), -1);
    EXPECT_EQ(qwzerrno, QWZE_SERVER_HOSTS_CONF);
    EXPECT_EQ(master.calls, 0);
}

}  // namespace
