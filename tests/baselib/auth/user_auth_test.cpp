// Filling a request's authentication record: kinds by ZQV_AUTH, the external
// program's data, and the user lookups that stop the fill.
#include "baselib/auth/user_auth.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/baselib/auth/auth_test_util.h"
#include "winlib/qwz_errno.h"

namespace {

using authtest::ProgramTest;

// A record whose fields show which ones a call wrote.
zqvAuth untouched() {
    zqvAuth a{};
    a.uid = -77;
    a.gid = -77;
    a.kind = static_cast<zqvAuthKind>(-77);
    return a;
}

class UserAuth : public ProgramTest {};

TEST_F(UserAuth, KindFollowsTheSettingAndOnlyXidentRunsTheProgram) {
    // The program leaves a mark, so a run that should not happen shows.
    script("xident", "touch \"$ZQV_SERVERDIR/ran\"; echo data");
    struct Case {
        const char *setting;  // null: unset
        int kind;
    } cases[] = {
        {nullptr, 0},  {"ident", 1},  {"IDENT", 0}, {"Ident", 0}, {"XIDENT", 0},
        {"Xident", 0}, {"none", 5},   {"NONE", 5},  {"nOnE", 5},  {"kerberos", 0},
        {"", 0},       {"ident ", 0}, {"none ", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "(unset)");
        if (c.setting)
            setenv("ZQV_AUTH", c.setting, 1);
        else
            unsetenv("ZQV_AUTH");
        EXPECT_EQ(authKindOf(c.setting), c.kind);
        zqvAuth a = untouched();
        ASSERT_EQ(getAuth(&a, "master", nullptr), 0);
        EXPECT_EQ(a.kind, c.kind);
        EXPECT_EQ(a.uid, 1001);
        EXPECT_EQ(a.gid, 0);
        EXPECT_STREQ(a.username, "alice");
        EXPECT_EQ(a.data, nullptr);
        EXPECT_FALSE(exists("ran"));
    }
}

TEST_F(UserAuth, XidentOutputBecomesTheDataWithATerminator) {
    script("xident", "printf 'abc\\n'");
    setenv("ZQV_AUTH", "xident", 1);
    zqvAuth a = untouched();
    ASSERT_EQ(getAuth(&a, "master", nullptr), 0);
    EXPECT_EQ(a.kind, ZQV_AUTH_XIDENT);
    ASSERT_EQ(a.len, 4);
    ASSERT_NE(a.data, nullptr);
    EXPECT_EQ(std::memcmp(a.data, "abc\n", 5), 0);  // the NUL is there, not counted
    EXPECT_EQ(a.uid, 1001);
    EXPECT_EQ(a.gid, 0);
    free(a.data);
}

TEST_F(UserAuth, XidentFailuresLeaveKindThreeAndNoData) {
    setenv("ZQV_AUTH", "xident", 1);
    struct Case {
        const char *what;
        const char *body;  // null: no program installed
    } cases[] = {
        {"prints nothing", "exit 0"},
        {"missing", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(dir + "/xident");
        if (c.body)
            script("xident", c.body);
        zqvAuth a = untouched();
        qwzerrno = 0;
        EXPECT_EQ(getAuth(&a, "master", nullptr), -1);
        EXPECT_EQ(qwzerrno, QWZE_EXTERNAL_AUTH);
        EXPECT_EQ(a.kind, ZQV_AUTH_XIDENT);
        EXPECT_EQ(a.uid, 1001);
        EXPECT_STREQ(a.username, "alice");
        EXPECT_EQ(a.data, nullptr);
    }
}

TEST_F(UserAuth, NoSchedulerNameStopsBeforeGroupAndKind) {
    authtest::currentUser = nullptr;
    setenv("ZQV_AUTH", "none", 1);
    zqvAuth a = untouched();
    EXPECT_EQ(getAuth(&a, "master", nullptr), -1);
    EXPECT_EQ(qwzerrno, QWZE_BADUSER);
    EXPECT_EQ(a.gid, -77);
    EXPECT_EQ(a.kind, -77);
}

TEST_F(UserAuth, ByNameUsesTheCallersNameAndItsId) {
    setenv("ZQV_AUTH", "xident", 1);
    script("xident", "printf '%s' \"$1:$2\"");
    zqvAuth a = untouched();
    std::strcpy(a.username, "bob");
    ASSERT_EQ(getAuthByName_(&a, "hostB", nullptr), 0);
    EXPECT_EQ(a.uid, 1002);
    EXPECT_STREQ(a.username, "bob");  // the caller's name is kept
    EXPECT_EQ(a.gid, 0);
    ASSERT_NE(a.data, nullptr);
    EXPECT_EQ(std::string(a.data, a.len), "-c:hostB");
    free(a.data);

    zqvAuth b = untouched();
    std::strcpy(b.username, "nobody");
    qwzerrno = 0;
    EXPECT_EQ(getAuthByName_(&b, "hostB", nullptr), -1);
    EXPECT_EQ(qwzerrno, QWZE_BADUSER);  // the identity operations' number
    EXPECT_EQ(b.uid, -77);
    EXPECT_EQ(b.kind, -77);
}

TEST_F(UserAuth, SettingIsReadAsItStands) {
    unsetenv("ZQV_AUTH");
    EXPECT_EQ(getAuthSetting_(), nullptr);
    setenv("ZQV_AUTH", "Ident", 1);
    ASSERT_NE(getAuthSetting_(), nullptr);
    EXPECT_STREQ(getAuthSetting_(), "Ident");
}

}  // namespace
