// Logon tokens and thread impersonation, the profile flags and the session
// token.  Impersonation needs user ID 0: those tests skip otherwise, and each
// gives the thread its own credentials back.
#include "winlib/identity_switch.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "winlib/accounts.h"
#include "winlib/nt_params.h"

namespace {

// The defaulted comparison takes the groups element by element, so two snapshots match only if
// their groups are in the same order; threadCreds sorts them for that.
struct Creds {
    uid_t ruid, euid, suid;
    gid_t rgid, egid, sgid;
    std::vector<gid_t> groups;
    bool operator==(const Creds &) const = default;
};

Creds threadCreds() {
    Creds c{};
    getresuid(&c.ruid, &c.euid, &c.suid);
    getresgid(&c.rgid, &c.egid, &c.sgid);
    // A size of 0 asks only for the number of groups. The second call fills the vector and trims
    // it to the number really stored.
    c.groups.resize(getgroups(0, nullptr));
    c.groups.resize(getgroups(static_cast<int>(c.groups.size()), c.groups.data()));
    std::sort(c.groups.begin(), c.groups.end());
    return c;
}

// The value profileParam gives for the one name it knows; null stands for a setting that is unset.
const char *profileLoad = nullptr;
const char *profileParam(const char *name) {
    return std::strcmp(name, "ZQV_LOAD_USER_PROFILE") == 0 ? profileLoad : nullptr;
}

TEST(LogonToken, HoldsTheAccountsUserGroupAndGroups) {
    const passwd *pw = getpwnam("nobody");
    ASSERT_NE(pw, nullptr);
    // getpwnam returns static storage that a later lookup may overwrite, so the IDs are copied out
    // before the token is made.
    const uid_t uid = pw->pw_uid;
    const gid_t gid = pw->pw_gid;
    logonToken *token = newLogonToken_("nobody");
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(token->uid, uid);
    EXPECT_EQ(token->gid, gid);
    std::vector<gid_t> groups(token->groups, token->groups + token->groupCount);
    // The primary group has to be in the group list too, not just in the gid field.
    EXPECT_NE(std::find(groups.begin(), groups.end(), gid), groups.end());
    logonToken *copy = copyLogonToken_(token);
    ASSERT_NE(copy, nullptr);
    // The copy has a group array of its own, so both tokens can be closed, each by itself.
    EXPECT_NE(copy->groups, token->groups);
    EXPECT_EQ(std::vector<gid_t>(copy->groups, copy->groups + copy->groupCount), groups);
    closeLogonToken_(token);
    closeLogonToken_(copy);
    closeLogonToken_(nullptr);

    // Cleared first so that ENOENT can only come from the lookup of the unknown name.
    errno = 0;
    EXPECT_EQ(newLogonToken_("no-such-user-zqvt"), nullptr);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(newLogonToken_(""), nullptr);
    EXPECT_EQ(newLogonToken_(nullptr), nullptr);
}

// Takes a snapshot of the thread's credentials before each test and demands the same ones
// afterwards, so a test that leaves the thread impersonating doesn't affect the next.
class Impersonation : public ::testing::Test {
  protected:
    void SetUp() override {
        if (geteuid() != 0)
            GTEST_SKIP() << "impersonation needs user ID 0";
        own_ = threadCreds();
    }
    void TearDown() override {
        // TearDown runs even when SetUp skipped the test, and own_ was then never filled.
        if (IsSkipped())
            return;
        // A revert also succeeds when the thread is already itself, so test bodies are free to
        // revert on their own.
        EXPECT_EQ(revertToSelf_(), 1);
        EXPECT_EQ(threadCreds(), own_);
    }
    Creds own_;
};

// Goes from the thread's own user to nobody, then to daemon without a revert in between, and back.
// Each stop is checked through the system's IDs, through the token user of the win layer and
// through the token handed out for the thread.
TEST_F(Impersonation, ThreadTakesOnTheTokenAndRevertsToItsOwn) {
    logonToken *nobody = newLogonToken_("nobody");
    logonToken *daemon = newLogonToken_("daemon");
    ASSERT_NE(nobody, nullptr);
    ASSERT_NE(daemon, nullptr);
    EXPECT_EQ(revertToSelf_(), 1);  // impersonating nobody yet
    EXPECT_EQ(threadCreds(), own_);
    for (const logonToken *t : {nobody, daemon}) {
        SCOPED_TRACE(t->uid);
        // Straight from one user to the next: the real and saved IDs stay
        // the thread's own, so that it can come back.
        ASSERT_EQ(impersonateLoggedOnUser_(t), 1);
        const Creds now = threadCreds();
        EXPECT_EQ(now.euid, t->uid);
        EXPECT_EQ(now.egid, t->gid);
        EXPECT_EQ(now.ruid, own_.ruid);
        EXPECT_EQ(now.suid, own_.suid);
        std::vector<gid_t> want(t->groups, t->groups + t->groupCount);
        // threadCreds gives sorted groups, so the token's list must be sorted before the two are
        // compared.
        std::sort(want.begin(), want.end());
        EXPECT_EQ(now.groups, want);
        win::SID sid, expected;
        ASSERT_TRUE(win::threadTokenUser(&sid));
        win::userSid(t->uid, &expected);
        EXPECT_TRUE(win::EqualSid(&sid, &expected));
        // The caller gets a token that it has to close itself.
        logonToken *held = threadImpersonationToken_();
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(held->uid, t->uid);
        closeLogonToken_(held);
    }
    EXPECT_EQ(revertToSelf_(), 1);
    EXPECT_EQ(threadCreds(), own_);
    win::SID sid;
    // Without impersonation there is no thread token: the user query fails and the token query
    // gives null.
    EXPECT_FALSE(win::threadTokenUser(&sid));
    EXPECT_EQ(threadImpersonationToken_(), nullptr);
    closeLogonToken_(nobody);
    closeLogonToken_(daemon);
}

// A user kept by the account database is read again after a change of user.
TEST_F(Impersonation, ChangeOfUserDropsTheKeptAccounts) {
    logonToken *nobody = newLogonToken_("nobody");
    ASSERT_NE(nobody, nullptr);
    win::SID root;
    win::userSid(0, &root);
    // Gives the number of database reads one lookup caused. The two lengths are set anew for each
    // call because LookupAccountSid overwrites them with the lengths of the names.
    auto readsOfLookup = [&] {
        const unsigned before = win::userDatabaseReads();
        char name[64], domain[64];
        win::DWORD nl = sizeof name, dl = sizeof domain;
        win::SID_NAME_USE use;
        EXPECT_TRUE(win::LookupAccountSid(nullptr, &root, name, &nl, domain, &dl, &use));
        return win::userDatabaseReads() - before;
    };
    // Only makes sure the user is kept. Its count is ignored, since an earlier lookup in the
    // process may already have stored the user.
    readsOfLookup();
    EXPECT_EQ(readsOfLookup(), 0u);
    ASSERT_EQ(impersonateLoggedOnUser_(nobody), 1);
    // One read after the change of user, none for the repeat, and one again after the revert: both
    // directions drop what was kept.
    EXPECT_EQ(readsOfLookup(), 1u);
    EXPECT_EQ(readsOfLookup(), 0u);
    EXPECT_EQ(revertToSelf_(), 1);
    EXPECT_EQ(readsOfLookup(), 1u);
    closeLogonToken_(nobody);
}

TEST_F(Impersonation, RefusedCredentialsLeaveTheThreadAsItWas) {
    logonToken *token = newLogonToken_("nobody");
    ASSERT_NE(token, nullptr);
    // More groups than the system allows: the first step fails.
    std::vector<gid_t> many(static_cast<size_t>(sysconf(_SC_NGROUPS_MAX)) + 1, token->gid);
    // The token borrows the vector's storage for one call. Its own array and count go back before
    // closeLogonToken_, which must not be given memory owned by the vector.
    gid_t *saved = token->groups;
    const int savedCount = token->groupCount;
    token->groups = many.data();
    token->groupCount = static_cast<int>(many.size());
    EXPECT_EQ(impersonateLoggedOnUser_(token), 0);
    EXPECT_EQ(threadCreds(), own_);
    token->groups = saved;
    token->groupCount = savedCount;
    win::SID sid;
    // After the refusal neither the credentials nor the win layer's token user may show a trace of
    // the attempt.
    EXPECT_FALSE(win::threadTokenUser(&sid));
    EXPECT_EQ(impersonateLoggedOnUser_(nullptr), 0);
    closeLogonToken_(token);
}

// The flags change only if the profile setting is "roaming" and the service setting is "yes", both
// in any case of letters. An unset value on either side counts as a refusal.
TEST(ProfileFlags, ChangeOnlyForRoamingProfilesOfAnAdministratorService) {
    NtParamReader saved = ntSetParamReader(profileParam);
    struct Case {
        const char *load;   // null: unset
        const char *admin;  // null: unset
        bool changes;
    } cases[] = {
        {"roaming", "yes", true}, {"ROAMING", "Yes", true}, {"roaming", nullptr, false},
        {"roaming", "no", false}, {"local", "yes", false},  {nullptr, "yes", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.load ? c.load : "<unset>") + "/" +
                     (c.admin ? c.admin : "<unset>"));
        profileLoad = c.load;
        if (c.admin)
            setenv("ZQV_SERVICEISADMIN", c.admin, 1);
        else
            unsetenv("ZQV_SERVICEISADMIN");
        userProfileFlag_ = 3;
        // When changes are allowed, 3 with 12 added gives 15, and clearing 5 from that leaves 10.
        // Otherwise both calls leave the 3 as it is.
        setUserProfileFlag(4 | 8);
        EXPECT_EQ(userProfileFlag_, c.changes ? 15 : 3);
        clearUserProfileFlag(1 | 4);
        EXPECT_EQ(userProfileFlag_, c.changes ? 10 : 3);
    }
    userProfileFlag_ = 3;
    unsetenv("ZQV_SERVICEISADMIN");
    profileLoad = nullptr;
    // The reader, the flag and the environment belong to the whole process, so they are put back
    // for later tests.
    ntSetParamReader(saved);
}

// The call returns 0 and leaves no token, yet the session number is recorded. The kept token is
// gone after each pass, which is why the loop makes a new one every time.
TEST(SessionToken, ReplacesTheKeptTokenAndGivesNoCopyHere) {
    for (int session : {0, 3}) {
        SCOPED_TRACE(session);
        hCurrentUserToken_ = newLogonToken_("nobody");
        ASSERT_NE(hCurrentUserToken_, nullptr);
        EXPECT_EQ(prepareSessionToken(session), 0);
        EXPECT_EQ(hCurrentUserToken_, nullptr);
        EXPECT_EQ(getLogonSessionId_(), session);
    }
    // The session number outlives the test, so it goes back to 0.
    setLogonSessionId(0);
}

}  // namespace
