// The password change and resending through the password service's pipe,
// against a test password service, and the texts of the exchange's results.
#include "baselib/auth/password_service.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "baselib/conf/params.h"
#include "baselib/proc/nt_lib.h"
#include "tests/baselib/auth/auth_test_util.h"
#include "tests/fakes/password_service.h"
#include "winlib/password_cipher.h"
#include "winlib/password_pipe.h"
#include "winlib/user_map.h"

namespace {

using Service = fakes::FakePasswordService;

// Test keys of this file only.
const char *const pwsvTestKeys =
    "passwordDesKey=0123456789ABCDEF\n"
    "passwordAesKey=000102030405060708090a0b0c0d0e0f\n"
    "passwordAesIv=0f0e0d0c0b0a09080706050403020100\n";

// Accounts of the fake identity operations: a plain name is an account of
// the domain CORP, whose scheduler name is the account itself; "nobody" has
// no account and "ghost" no scheduler name.
int pwsvOSUserName(const char *name, char *account, int accountLen, char *domain, int domainLen) {
    if (std::strcmp(name, "nobody") == 0)
        return QWZE_BADUSER;
    std::snprintf(account, static_cast<size_t>(accountLen), "%s", name);
    std::snprintf(domain, static_cast<size_t>(domainLen), "%s", "CORP");
    return 0;
}
int pwsvZQVUserByName(const char *account, const char *, char *name, int len) {
    if (std::strcmp(account, "ghost") == 0)
        return QWZE_BADUSER;
    std::snprintf(name, static_cast<size_t>(len), "%s", account);
    return 0;
}

std::string des(const char *plain) {
    char *t = desEncryptPassword(plain);
    std::string s = t != nullptr ? t : "<null>";
    std::free(t);
    return s;
}

class PasswordServiceTest : public ::testing::Test {
  protected:
    // The configuration layer keeps the path of the first configuration it
    // read: every test of the program uses one folder.
    static void SetUpTestSuite() {
        char tmpl[] = "/tmp/pwsvXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(dir); }

    void SetUp() override {
        pipeDir = dir + "/pipe";
        ASSERT_EQ(mkdir(pipeDir.c_str(), 0700), 0);
        writeConf("");
        for (const char *n :
             {"ZAN_ENVDIR", "ZQV_CLUSTER_ID", "ZQV_SERVER_HOSTS", "ZQV_MASTER_LIST"})
            unsetenv(n);
        setenv("ZQV_ENVDIR", dir.c_str(), 1);
        setenv("ZQV_REGISTRY_DIR", (dir + "/registry").c_str(), 1);
        ASSERT_EQ(initNtLib_(), 0);
        ASSERT_EQ(initenv_(nullptr, nullptr), 0) << qwzerrno << " " << confFilePathBuf;
        setNamedPipeDir(pipeDir.c_str());

        const std::string keys = dir + "/" + PASSWORD_KEY_FILE;
        std::ofstream(keys) << pwsvTestKeys;
        ASSERT_EQ(chmod(keys.c_str(), 0600), 0);
        savedOwner = ntSetPasswordKeyOwner(geteuid());
        ntSetIdentityParam("ZQV_SECUREDIR", dir.c_str());

        savedOps = *idOpsRecord();
        idOps *ops = idOpsRecord();
        ops->initialized = 1;
        ops->failed = 0;
        ops->getZQVUser_ = authtest::fakeGetZQVUser;
        ops->getOSUserName_ = pwsvOSUserName;
        ops->getZQVUserByName_ = pwsvZQVUserByName;
        authtest::currentUser = "alice";
        setServerHosts(nullptr);
    }

    void TearDown() override {
        *idOpsRecord() = savedOps;
        authtest::currentUser = "alice";
        setServerHosts(nullptr);
        setNamedPipeDir(nullptr);
        ntSetIdentityParam("ZQV_SECUREDIR", nullptr);
        ntSetPasswordKeyOwner(savedOwner);
        std::filesystem::remove_all(pipeDir);
    }

    void writeConf(const std::string &extra) {
        std::ofstream(dir + "/zqv.conf") << "ZQV_CONFDIR=/c\nZQV_SERVERDIR=/s\nZQV_ENABLE_ZAN=N\n"
                                         << extra;
    }

    static void setServerHosts(const char *hosts) {
        std::free(baseParams[BP_ZQV_SERVER_HOSTS].value);
        baseParams[BP_ZQV_SERVER_HOSTS].value = hosts != nullptr ? strdup(hosts) : nullptr;
    }

    // A service of the local machine (host empty) or of a host.
    std::unique_ptr<Service> serve(const std::string &host, const std::string &name = "hxd") {
        auto s = std::make_unique<Service>(pipeDir, host, name);
        EXPECT_TRUE(s->ok());
        return s;
    }

    static inline std::string dir;
    std::string pipeDir;
    uid_t savedOwner = 0;
    idOps savedOps{};
    char err[256] = "";
};

TEST_F(PasswordServiceTest, RequestsGoToTheServiceOfTheClusterId) {
    struct Case {
        const char *conf;
        const char *service;
    };
    const Case cases[] = {
        {"ZQV_CLUSTER_ID=c1\n", "hxd-c1"},
        {"", "hxd"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.service);
        writeConf(c.conf);
        auto svc = serve("", c.service);
        svc->setReply(30, "4 31");
        ASSERT_EQ(changePassword(nullptr, "pw1", err, sizeof err), 0) << err;
        const std::string text = des("pw1");
        EXPECT_EQ(svc->requests(),
                  (std::vector<std::string>{"30 alice", "3 alice " + text + " " + text}));
        // resendPassword names the same service.
        svc->setReply(30, "4 8 " + text);
        ASSERT_EQ(resendPassword(nullptr, err, sizeof err), 0) << err;
        EXPECT_EQ(svc->requests().back(), "3 alice " + text + " " + text);
    }
}

TEST_F(PasswordServiceTest, ChangeSendsTheNewTextWithTheStoredOne) {
    const std::string oldText = des("old one");
    const std::string newText = des("new one");
    struct Case {
        const char *what;
        std::string lookupReply;
        int rc;
        std::vector<std::string> requests;
        const char *text;
    };
    const Case cases[] = {
        {"a stored text",
         "4 8 " + oldText,
         0,
         {"30 alice", "3 alice " + newText + " " + oldText},
         ""},
        {"no stored text: the new text twice",
         "4 31",
         0,
         {"30 alice", "3 alice " + newText + " " + newText},
         ""},
        {"the same password: nothing is sent",
         "4 8 " + newText,
         -1,
         {"30 alice"},
         "The new password is the same as old one."},
        {"a refused lookup", "4 6 user locked", -1, {"30 alice"}, "Error: user locked"},
        {"an unknown request", "4 7", -1, {"30 alice"}, "Unknown request."},
        {"no result reply", "3 8 x", -1, {"30 alice"}, "Protocol error with ZQV service."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto svc = serve("");
        svc->setReply(30, c.lookupReply);
        std::strcpy(err, "stale");
        EXPECT_EQ(changePassword(nullptr, "new one", err, sizeof err), c.rc);
        EXPECT_STREQ(err, c.text);
        EXPECT_EQ(svc->requests(), c.requests);
    }
}

TEST_F(PasswordServiceTest, RefusedSetRequestGivesItsText) {
    auto svc = serve("");
    svc->setReply(30, "4 31");
    svc->setReply(3, "4 6 ");
    EXPECT_EQ(changePassword(nullptr, "pw", err, sizeof err), -1);
    EXPECT_STREQ(err, "Failed with error 6.");
    EXPECT_EQ(svc->requests().size(), 2u);
    // A null buffer keeps the result.
    EXPECT_EQ(changePassword(nullptr, "pw", nullptr, 0), -1);
}

TEST_F(PasswordServiceTest, LookupFallsBackToTheServerHostsInOrder) {
    const std::string stored = des("kept");
    // Nothing serves the local machine or hostA.
    setServerHosts("hostA hostB hostC");
    auto b = serve("hostB");
    auto c = serve("hostC");
    b->setReply(30, "4 8 " + stored);
    ASSERT_EQ(changePassword(nullptr, "fresh", err, sizeof err), 0) << err;
    EXPECT_EQ(b->requests(),
              (std::vector<std::string>{"30 alice", "3 alice " + des("fresh") + " " + stored}));
    EXPECT_TRUE(c->requests().empty());

    // resendPassword sends the stored text back to the host that answered.
    ASSERT_EQ(resendPassword(nullptr, err, sizeof err), 0) << err;
    EXPECT_EQ(b->requests().back(), "3 alice " + stored + " " + stored);
}

TEST_F(PasswordServiceTest, LookupThatNobodyAnswersGivesTheLastFailure) {
    struct Case {
        const char *what;
        const char *servers;
        const char *text;
    };
    const Case cases[] = {
        {"no server hosts", nullptr, "Cannot connect to ZQV service."},
        {"the last host refuses", "hostA hostB", "Error: denied"},
    };
    auto b = serve("hostB");
    b->setReply(30, "4 6 denied");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        setServerHosts(c.servers);
        EXPECT_EQ(changePassword(nullptr, "pw", err, sizeof err), -1);
        EXPECT_STREQ(err, c.text);
        EXPECT_EQ(resendPassword(nullptr, err, sizeof err), -1);
        EXPECT_STREQ(err, c.text);
    }
}

TEST_F(PasswordServiceTest, ResendWithoutStoredTextSendsNothing) {
    auto svc = serve("");
    svc->setReply(30, "4 31");
    EXPECT_EQ(resendPassword(nullptr, err, sizeof err), -1);
    EXPECT_STREQ(err, "Unable to obtain password from ZQV database.");
    EXPECT_EQ(svc->requests(), std::vector<std::string>{"30 alice"});
}

TEST_F(PasswordServiceTest, SetRequestTooLongIsNotSent) {
    // The set request "user text text" of a 304-character stored text is
    // 1020 characters for a 410-character user name and 1021 for 411.
    const std::string stored(304, 'k');
    struct Case {
        std::size_t userLength;
        int rc;
        std::size_t requests;
        const char *text;
    };
    const Case cases[] = {
        {410, 0, 2, ""},
        {411, -1, 1, "Bad request parameter."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.userLength);
        const std::string user(c.userLength, 'u');
        authtest::currentUser = user.c_str();
        auto svc = serve("");
        svc->setReply(30, "4 8 " + stored);
        EXPECT_EQ(resendPassword(nullptr, err, sizeof err), c.rc);
        EXPECT_STREQ(err, c.text);
        EXPECT_EQ(svc->requests().size(), c.requests);
    }
}

TEST_F(PasswordServiceTest, UsersAndEnvironmentThatCannotBeHad) {
    auto svc = serve("");
    svc->setReply(30, "4 31");
    struct Case {
        const char *what;
        const char *user;     // null: the current user
        const char *current;  // the current user (null: none)
        const char *changeText;
        const char *resendText;
    };
    const char *invalid =
        "Invalid user name. The name should be domain_name\\user_name for a domain account, or "
        ".\\user_name for a local account.";
    const Case cases[] = {
        {"no account", "nobody", "alice", invalid, invalid},
        {"no scheduler name", "ghost", "alice", "Cannot form ZQV user name.",
         "Cannot form ZQV user name."},
        {"no current user", nullptr, nullptr, "Unabel to get current user name.",
         "Unable to get current user."},
        {"an empty current user", nullptr, "", "", "Unable to get current user."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        authtest::currentUser = c.current;
        const int changed = changePassword(c.user, "pw", err, sizeof err);
        EXPECT_STREQ(err, c.changeText);
        EXPECT_EQ(changed, c.changeText[0] != '\0' ? -1 : 0);
        EXPECT_EQ(resendPassword(c.user, err, sizeof err), -1);
        EXPECT_STREQ(err, c.resendText);
    }
    // A named user is sent by the scheduler name of its account.
    authtest::currentUser = "alice";
    ASSERT_EQ(changePassword("bob", "pw", err, sizeof err), 0) << err;
    EXPECT_EQ(svc->requests().back(), "3 bob " + des("pw") + " " + des("pw"));

    // A password the DES form refuses.
    EXPECT_EQ(changePassword(nullptr, "tab\there", err, sizeof err), -1);
    EXPECT_STREQ(err, "Failed to encrypt password.");

    unsetenv("ZQV_ENVDIR");
    EXPECT_EQ(loadClusterId(), -1);
    EXPECT_EQ(changePassword(nullptr, "pw", err, sizeof err), -1);
    EXPECT_STREQ(err, "Unable to obtain ZQV environment.");
    EXPECT_EQ(resendPassword(nullptr, err, sizeof err), -1);
    EXPECT_STREQ(err, "Unable to obtain ZQV environment.");
}

TEST(PasswordCurrentUser, FailsForBadBuffersAndLookups) {
    idOps saved = *idOpsRecord();
    idOpsRecord()->initialized = 1;
    idOpsRecord()->failed = 0;
    idOpsRecord()->getZQVUser_ = authtest::fakeGetZQVUser;
    char buf[16] = "stale";
    authtest::currentUser = "alice";
    EXPECT_EQ(currentZQVUser(buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "alice");
    EXPECT_EQ(currentZQVUser(nullptr, 16), -1);
    EXPECT_EQ(currentZQVUser(buf, 0), -1);
    authtest::currentUser = nullptr;
    std::strcpy(buf, "stale");
    EXPECT_EQ(currentZQVUser(buf, sizeof buf), -1);
    EXPECT_STREQ(buf, "");
    authtest::currentUser = "alice";
    *idOpsRecord() = saved;
}

TEST(PasswordServiceErrorText, EachResultHasItsText) {
    struct Case {
        int result;
        const char *reply;
        const char *text;
    };
    const Case cases[] = {
        {0, "4 8", ""},
        {31, "4 31", ""},
        {6, "4 6 account disabled", "Error: account disabled"},
        {6, "4 16 x", "Error: x"},  // the blank is looked for from the fourth character
        {6, "4 6 ", "Failed with error 6."},
        {6, "4 6", "Failed with error 6."},
        {6, nullptr, "Failed with error 6."},
        {7, "4 7", "Unknown request."},
        {9, nullptr, "Cannot connect to ZQV service."},
        {10, nullptr, "Failed in sending/receiving message."},
        {11, "junk", "Protocol error with ZQV service."},
        {12, nullptr, "Bad request parameter."},
        {5, "4 5", "Failed with error 5."},
        {-1, nullptr, "Failed with error -1."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.result);
        char buf[128] = "stale";
        passwdServiceErrorText(c.result, c.reply, buf, sizeof buf);
        EXPECT_STREQ(buf, c.text);
    }
    // The text is cut to the buffer; a null buffer is left alone.
    char small[8];
    passwdServiceErrorText(9, nullptr, small, sizeof small);
    EXPECT_STREQ(small, "Cannot ");
    passwdServiceErrorText(9, nullptr, nullptr, 16);
}

TEST(PasswordLookupReply, ThirdFieldOfAnAnswer) {
    struct Case {
        const char *reply;
        int rc;
        const char *text;
    };
    const Case cases[] = {
        {"4 8 abc", 0, "abc"},      {"4 8   abc def", 0, "abc"}, {"4 8", -1, ""},
        {"4 31 abc", -1, ""},       {"x 8 abc", -1, ""},         {"4 8 ", -1, ""},
        {"4 8 0123456789", -1, ""},  // longer than the room of 8 bytes
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply);
        char text[8] = "stale";
        EXPECT_EQ(parsePasswdLookupReply_(c.reply, text, sizeof text), c.rc);
        EXPECT_STREQ(text, c.text);
    }
}

}  // namespace
