// Password logons through PAM, against service files of a test folder.
#include "winlib/pam_logon.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/winlib/pam_fixture.h"
#include "winlib/nt_log.h"

namespace {

std::vector<std::string> pamLines;

void pamCaptureLine(int level, const char *fmt, va_list ap) {
    char buf[1024];
    vsnprintf(buf, sizeof buf, fmt, ap);
    pamLines.push_back(std::to_string(level) + " " + buf);
}

class PamLogon : public ::testing::Test {
  protected:
    void SetUp() override {
        pamLines.clear();
        saved_ = ntSetLogWriter(pamCaptureLine);
    }
    void TearDown() override { ntSetLogWriter(saved_); }

    PamFolder pam_;
    NtLogWriter saved_ = nullptr;
};

TEST_F(PamLogon, ServiceDecides) {
    const struct {
        const char *service;
        const char *password;
        int result;
    } cases[] = {
        {"permit", "any", NT_LOGON_OK},
        {"permit", "", NT_LOGON_OK},
        {"deny", "any", NT_LOGON_FAILURE},
        // Both steps count: an account refused after a good authentication.
        {"noaccount", "any", NT_LOGON_FAILURE},
        // The conversation hands the password to the module that asks.
        {"secret", "s3cret", NT_LOGON_OK},
        {"secret", "s3cret ", NT_LOGON_FAILURE},
        {"secret", "wrong", NT_LOGON_FAILURE},
        // A service without a file is "other"'s.
        {"absent", "any", NT_LOGON_FAILURE},
        // A service name is a file of the folder, never a path.
        {"../permit", "any", NT_LOGON_FAILURE},
    };
    for (const auto &c : cases) {
        PamFolder::use(c.service);
        EXPECT_EQ(ntPamLogon("alice", c.password), c.result) << c.service << " " << c.password;
    }
}

TEST_F(PamLogon, BadArgumentsAskNothing) {
    // Under a permissive service only the arguments can refuse.
    PamFolder::use("permit");
    EXPECT_EQ(ntPamLogon(nullptr, "pw"), NT_LOGON_BAD_ARGS);
    EXPECT_EQ(ntPamLogon("", "pw"), NT_LOGON_BAD_ARGS);
    EXPECT_EQ(ntPamLogon("alice", nullptr), NT_LOGON_BAD_ARGS);
    EXPECT_TRUE(pamLines.empty());
}

TEST_F(PamLogon, ServiceSettingAndDefault) {
    EXPECT_STREQ(ntPamService(), "zqv");
    PamFolder::use("");
    EXPECT_STREQ(ntPamService(), "zqv");
    // The default service is a file of the folder like any other.
    pam_.write("zqv", "auth required pam_deny.so\naccount required pam_permit.so\n");
    EXPECT_EQ(ntPamLogon("alice", "pw"), NT_LOGON_FAILURE);
    pam_.write("zqv", "auth required pam_permit.so\naccount required pam_permit.so\n");
    EXPECT_EQ(ntPamLogon("alice", "pw"), NT_LOGON_OK);
    PamFolder::use("deny");
    EXPECT_STREQ(ntPamService(), "deny");
    EXPECT_EQ(ntPamLogon("alice", "pw"), NT_LOGON_FAILURE);
}

TEST_F(PamLogon, RefusalIsLoggedWithoutThePassword) {
    PamFolder::use("secret");
    ASSERT_EQ(ntPamLogon("alice", "hunter2", "isPasswdValid"), NT_LOGON_FAILURE);
    ASSERT_EQ(pamLines.size(), 1u);
    EXPECT_EQ(pamLines[0].rfind("4 isPasswdValid: Failed to logon user alice. ", 0), 0u)
        << pamLines[0];
    EXPECT_EQ(pamLines[0].find("hunter2"), std::string::npos);
    pamLines.clear();
    EXPECT_EQ(ntPamLogon("alice", "s3cret", "isPasswdValid"), NT_LOGON_OK);
    EXPECT_TRUE(pamLines.empty());
}

}  // namespace
