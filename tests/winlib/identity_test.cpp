// The getpwnam family, its retries and the per-process user cache, and
// getuid, over the default identity operations.
#include "winlib/identity.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/winlib/accounts_fake.h"
#include "winlib/qwz_errno.h"
#include "winlib/user_map.h"

namespace {

// Moves only when a test adds to it, which makes the age of a cache entry exact to the second.
std::time_t fakeNow = 1000000;
std::time_t fakeClock() {
    return fakeNow;
}

// The pauses the retries asked for, in milliseconds.
std::vector<int> pauses;
// Records the pause instead of sleeping, so the retry test runs without the real delays.
void recordPause(int ms) {
    pauses.push_back(ms);
}

// Gives each test a fake account database and a known domain and temporary directory. The settings
// and the environment are shared by the process, so SetUp sets what the tests rely on and TearDown
// clears it again.
class Identity : public ::testing::Test {
  protected:
    void SetUp() override {
        ntSetIdentityParam("ZQV_USER_DOMAIN", ".");
        unsetenv("ZQV_EXECUTE_DOMAIN");
        setenv("TMPDIR", "/var/tmp", 1);
        qwzerrno = 0;
    }
    void TearDown() override {
        ntSetIdentityParam("ZQV_USER_DOMAIN", nullptr);
        ntSetIdentityParam("ZQV_GETPWNAM_RETRY", nullptr);
        // A null clock takes the fake one out, so later tests do not get its frozen time.
        ntSetIdentityClock(nullptr);
        unsetenv("TMPDIR");
    }
    // As a member it is in place before SetUp runs and stays until after TearDown. The number is
    // the ID that nt::getuid gives at first.
    fake_accounts::Installed db{1001};
};

}  // namespace

// A name may carry the local domain, so ".\bob" is found and stored as plain "bob", while
// "CORP\alice" is not found although alice exists.
TEST_F(Identity, GetpwnamFillsTheStaticRecord) {
    struct Case {
        const char *name;
        bool found;
        const char *account;
        int uid;
    } cases[] = {
        {"alice", true, "alice", 1001},
        {".\\bob", true, "bob", 1002},
        {"carol", false, nullptr, 0},
        {"CORP\\alice", false, nullptr, 0},
    };
    for (const auto &c : cases) {
        nt::passwd *pw = nt::getpwnam(c.name);
        ASSERT_EQ(pw != nullptr, c.found) << c.name;
        if (!c.found)
            continue;
        EXPECT_STREQ(pw->pw_name, c.account);
        EXPECT_EQ(pw->pw_uid, c.uid);
        EXPECT_EQ(pw->pw_gid, 0);
        EXPECT_STREQ(pw->pw_dir, "/var/tmp");
        EXPECT_EQ(pw->pw_passwd, nullptr);
        EXPECT_EQ(pw->pw_shell, nullptr);
        // Both functions fill the same record, so a caller must use or copy the result before the
        // next lookup.
        EXPECT_EQ(pw, getpwzqvuser_(c.name)) << "one static record";
    }
}

// The longest directory that fits has 1023 characters. With 1024 the lookup fails as a whole
// rather than giving a cut path, and with no TMPDIR the directory is "/tmp".
TEST_F(Identity, TemporaryDirectoryThatDoesNotFitGivesNull) {
    setenv("TMPDIR", std::string(1024, 't').c_str(), 1);
    EXPECT_EQ(getpwzqvuser_("alice"), nullptr);
    setenv("TMPDIR", std::string(1023, 't').c_str(), 1);
    EXPECT_NE(getpwzqvuser_("alice"), nullptr);
    unsetenv("TMPDIR");
    nt::passwd *pw = getpwzqvuser_("alice");
    ASSERT_NE(pw, nullptr);
    EXPECT_STREQ(pw->pw_dir, "/tmp");
}

// The answer follows the process token's user at each call, so a change of token shows at once. A
// user without an account gives -1.
TEST_F(Identity, GetuidIsTheCurrentUsersNumericId) {
    EXPECT_EQ(nt::getuid(), 1001);
    win::SID sid;
    win::userSid(1002, &sid);
    win::setProcessTokenUser(&sid);
    EXPECT_EQ(nt::getuid(), 1002);
    win::userSid(4242, &sid);  // no such account
    win::setProcessTokenUser(&sid);
    EXPECT_EQ(nt::getuid(), -1);
}

TEST_F(Identity, RetryFormsLookTwiceAndReportBadUser) {
    EXPECT_NE(getpwnamRetry("alice"), nullptr);
    fake_accounts::userLookups.clear();
    EXPECT_EQ(getpwnamRetry("carol"), nullptr);
    EXPECT_EQ(qwzerrno, QWZE_BADUSER);
    // One lookup may ask the database more than once for a name, so the test checks for an even
    // count rather than for exactly 2.
    int twice = fake_accounts::lookupsOf("carol");
    EXPECT_GT(twice, 0);
    EXPECT_EQ(twice % 2, 0);

    fake_accounts::userLookups.clear();
    EXPECT_EQ(getpwnamTwice("carol"), nullptr);
    // Both forms must cost the same number of questions for a missing user.
    EXPECT_EQ(fake_accounts::lookupsOf("carol"), twice);
}

TEST_F(Identity, RetryPassesFollowTheSetting) {
    // One lookup of a missing user asks the database this many times.
    fake_accounts::userLookups.clear();
    // Measures the questions one lookup costs, so that the counts below can be turned into
    // lookups.
    getpwzqvuser_("carol");
    const int perLookup = fake_accounts::lookupsOf("carol");
    ASSERT_GT(perLookup, 0);

    // The count is read once per process: each case runs in a child.
    struct Case {
        const char *setting;
        // A setting of n means n repeats after the first pass, so "1" gives 2 passes. A negative
        // or non-numeric setting gives 4.
        int passes;
    } cases[] = {{"0", 1}, {"1", 2}, {"-2", 4}, {"two", 4}};
    // The child reports through its exit code: the number of lookups, or 100 if the result, the
    // error or the pauses are wrong. Each pass looks twice, so the setting "1" must give one pause
    // of 1000 ms and exit code 4.
    for (const auto &c : cases) {
        EXPECT_EXIT(
            {
                ntSetIdentityParam("ZQV_GETPWNAM_RETRY", c.setting);
                ntSetIdentityPause(recordPause);
                fake_accounts::userLookups.clear();
                nt::passwd *pw = getpwzqvuserRetry("carol", "test");
                // A second's pause between passes, none after the last.
                bool ok = pw == nullptr && qwzerrno == QWZE_BADUSER &&
                          pauses == std::vector<int>(c.passes - 1, 1000);
                std::exit(ok ? fake_accounts::lookupsOf("carol") / perLookup : 100);
            },
            ::testing::ExitedWithCode(2 * c.passes), "")
            << c.setting;
    }
    EXPECT_NE(getpwzqvuserRetry("bob", "test"), nullptr);
}

// The steps run on one clock and build on each other, so their order matters. Bob is stored at the
// start, still fresh after 86399 seconds, and asked for again one second later at 86400. A missing
// name follows the same pattern with 59 and 60 seconds.
TEST_F(Identity, CacheKeepsUsersADayAndMissingNamesAMinute) {
    ntSetIdentityClock(fakeClock);
    struct Step {
        const char *name;
        int advance;  // seconds before the call
        bool found;
        bool asks;  // whether the account database is asked
    } steps[] = {
        {"bob", 0, true, true},     {"bob", 86399, true, false},  // still fresh
        {"bob", 1, true, true},                                   // a day old: asked again
        {"carol", 0, false, true},  {"carol", 59, false, false},  // the mark holds for a minute
        {"carol", 1, false, true},                                // then it is asked again
        {"carol", 0, false, false},
    };
    for (const auto &s : steps) {
        fakeNow += s.advance;
        // Cleared before each step, because a missing name answered from the cache must set the
        // error again too.
        qwzerrno = 0;
        int before = fake_accounts::lookupsOf(s.name);
        nt::passwd *pw = getpwzqvuserEnh(s.name);
        EXPECT_EQ(pw != nullptr, s.found) << s.name << " +" << s.advance;
        if (pw != nullptr) {
            EXPECT_EQ(pw->pw_uid, 1002);
        } else {
            EXPECT_EQ(qwzerrno, QWZE_BADUSER);
        }
        // Only an increase is checked, since one lookup may ask the database several times.
        EXPECT_EQ(fake_accounts::lookupsOf(s.name) > before, s.asks) << s.name << " +" << s.advance;
    }

    // A cached record is a copy: later lookups do not change it.
    nt::passwd *cached = getpwzqvuserEnh("bob");
    ASSERT_NE(cached, nullptr);
    // This overwrites the static record with alice; the pointer from the cache must still show
    // bob.
    getpwzqvuser_("alice");
    EXPECT_STREQ(cached->pw_name, "bob");
    EXPECT_EQ(cached->pw_uid, 1002);
}

// Follows one entry through its states: filled from a record, filled again, then marked as
// missing. A null entry is refused with an error code.
TEST(UserCacheEntry, StoresCopiesAndTheMissingMark) {
    EXPECT_EQ(updateUserCacheEntry(nullptr, nullptr), QWZE_BAD_ARGS);
    char name[] = "dave", dir[] = "/tmp";
    nt::passwd rec{};
    rec.pw_name = name;
    rec.pw_dir = dir;
    rec.pw_uid = 7;
    userCacheEntry entry{0, nullptr};
    ASSERT_EQ(updateUserCacheEntry(&entry, &rec), 0);
    ASSERT_NE(entry.rec, nullptr);
    // A different address shows that the string was copied, so the entry doesn't depend on the
    // caller's buffers.
    EXPECT_NE(entry.rec->pw_name, name);
    EXPECT_STREQ(entry.rec->pw_name, "dave");
    EXPECT_STREQ(entry.rec->pw_dir, "/tmp");
    EXPECT_EQ(entry.rec->pw_uid, 7);
    EXPECT_GT(entry.stamp, 0);
    // The entry already holds a record here; a second update must replace its values.
    rec.pw_uid = 8;
    ASSERT_EQ(updateUserCacheEntry(&entry, &rec), 0);
    EXPECT_EQ(entry.rec->pw_uid, 8);
    // A null record is the mark for a name that does not exist, and storing it counts as success.
    ASSERT_EQ(updateUserCacheEntry(&entry, nullptr), 0);
    EXPECT_EQ(entry.rec, nullptr);
}
