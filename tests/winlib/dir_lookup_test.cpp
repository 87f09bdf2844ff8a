// The directory lookups: groups from a replaceable group source, home
// directories through their one-day cache, the administrators of the host,
// the password check by PAM logon and the account calls Linux does not do.
#include "winlib/dir_lookup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "tests/winlib/accounts_fake.h"
#include "tests/winlib/pam_fixture.h"
#include "winlib/nt_log.h"
#include "winlib/qwz_errno.h"
#include "winlib/user_map.h"

namespace {

int sourceCalls = 0;

bool twoGroups(const char *name, unsigned *gid, std::vector<std::string> *members) {
    sourceCalls++;
    if (std::strcmp(name, "eng") == 0) {
        *gid = 70;
        *members = {"alice", "bob", "CORP\\carol"};
        return true;
    }
    if (std::strcmp(name, "ops") == 0) {
        *gid = 71;
        return true;
    }
    if (std::strcmp(name, "big") == 0) {
        *gid = 72;
        for (int i = 0; i < 40; i++) members->push_back("u" + std::to_string(i));
        return true;
    }
    // The group the fake account database treats as the administrators.
    if (std::strcmp(name, "Administrateur") == 0) {
        *gid = 0;
        *members = {"bob"};
        return true;
    }
    return false;
}

std::vector<std::string> memberList(const struct group *g) {
    std::vector<std::string> out;
    for (char **m = g->gr_mem; m != nullptr && *m != nullptr; m++) out.emplace_back(*m);
    return out;
}

std::vector<std::string> logLines;

void dirCaptureLine(int level, const char *fmt, va_list ap) {
    char buf[1024];
    vsnprintf(buf, sizeof buf, fmt, ap);
    logLines.push_back(std::to_string(level) + " " + buf);
}

TEST(GroupLookup, LinuxDatabaseByDefault) {
    struct group *root = getgrnamRetry("root");
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->gr_name, "root");
    EXPECT_EQ(root->gr_gid, 0u);
    ASSERT_NE(root->gr_mem, nullptr);
    for (const std::string &m : memberList(root)) EXPECT_EQ(m.rfind(".\\", 0), 0u) << m;
    EXPECT_EQ(getgrnamRetry("no-such-group-zqv"), nullptr);
    EXPECT_EQ(getgrnamRetry(""), nullptr);
    EXPECT_EQ(getgrnamRetry(nullptr), nullptr);
}

class GroupSource : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = setGroupLookupSource(twoGroups);
        sourceCalls = 0;
    }
    void TearDown() override {
        EXPECT_EQ(setGroupLookupSource(saved_), twoGroups);
        ntSetIdentityParam("ZQV_USER_DOMAIN", nullptr);
    }
    GroupLookupSource saved_ = nullptr;
};

TEST_F(GroupSource, MembersAreWrittenWithTheGroupsDomain) {
    const std::string host = fake_accounts::computer();
    const struct {
        std::string name;
        const char *userDomains;  // ZQV_USER_DOMAIN, or null
        const char *gr_name;
        unsigned gid;
        std::vector<std::string> members;  // empty: the lookup fails
    } cases[] = {
        // A plain name the domains do not map is a group of this computer.
        {"eng", nullptr, "eng", 70, {".\\alice", ".\\bob", "CORP\\carol"}},
        {".\\eng", nullptr, "eng", 70, {".\\alice", ".\\bob", "CORP\\carol"}},
        {host + "\\eng", nullptr, "eng", 70, {host + "\\alice", host + "\\bob", "CORP\\carol"}},
        // A group of another domain has no directory to read here.
        {"CORP\\eng", nullptr, nullptr, 0, {}},
        {"missing", nullptr, nullptr, 0, {}},
    };
    for (const auto &c : cases) {
        ntSetIdentityParam("ZQV_USER_DOMAIN", c.userDomains);
        struct group *g = nt::getgrnam(c.name.c_str());
        if (c.gr_name == nullptr) {
            EXPECT_EQ(g, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(g, nullptr) << c.name;
        EXPECT_STREQ(g->gr_name, c.gr_name) << c.name;
        EXPECT_EQ(g->gr_gid, c.gid) << c.name;
        EXPECT_EQ(memberList(g), c.members) << c.name;
    }
}

TEST_F(GroupSource, RecordIsReusedAndGrows) {
    struct group *big = getgrnamRetry("big");
    ASSERT_NE(big, nullptr);
    const std::vector<std::string> got = memberList(big);
    ASSERT_EQ(got.size(), 40u);
    EXPECT_EQ(got.front(), ".\\u0");
    EXPECT_EQ(got.back(), ".\\u39");
    // The next lookup overwrites the record; a group without members has an
    // empty list.
    struct group *ops = getgrnamRetry("ops");
    EXPECT_EQ(ops, big);
    EXPECT_STREQ(ops->gr_name, "ops");
    ASSERT_NE(ops->gr_mem, nullptr);
    EXPECT_EQ(ops->gr_mem[0], nullptr);
    // A missing group is asked for twice; the last record stays.
    sourceCalls = 0;
    EXPECT_EQ(getgrnamRetry("nobody-here"), nullptr);
    EXPECT_EQ(sourceCalls, 2);
    EXPECT_STREQ(ops->gr_name, "ops");
}

TEST_F(GroupSource, PrintGroup) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    printGroup("eng");
    printGroup("missing");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Name: eng\nGID: 70\nMembers:\n[0] .\\alice\n[1] .\\bob\n[2] CORP\\carol\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error getting group missing\n");
}

// ---- Home directories ----------------------------------------------------

std::vector<std::string> homeAsked;

bool fakeHomes(const char *account, std::string *home) {
    homeAsked.emplace_back(account);
    if (std::strcmp(account, "alice") == 0) {
        *home = "/home/alice";
        return true;
    }
    if (std::strcmp(account, "bob") == 0) {
        *home = "";
        return true;
    }
    return false;
}

std::time_t homeNow = 1'000'000;
std::time_t homeClock() {
    return homeNow;
}

class HomeDir : public ::testing::Test {
  protected:
    void SetUp() override {
        ntSetIdentityParam("ZQV_USER_DOMAIN", ".");
        unsetenv("ZQV_EXECUTE_DOMAIN");
        unsetenv("SKIP_WIN_HOMEDIR");
        char tmpl[] = "/tmp/zqvhomeXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        tmp_ = tmpl;
        setenv("TMPDIR", tmp_.c_str(), 1);
        savedSource_ = setUserHomeSource(fakeHomes);
        savedClock_ = setDirLookupClock(homeClock);
        clearHomeDirCache();
        homeAsked.clear();
        qwzerrno = 0;
    }
    void TearDown() override {
        setUserHomeSource(savedSource_);
        setDirLookupClock(savedClock_);
        clearHomeDirCache();
        ntSetIdentityParam("ZQV_USER_DOMAIN", nullptr);
        unsetenv("SKIP_WIN_HOMEDIR");
        unsetenv("TMPDIR");
        rmdir(tmp_.c_str());
    }
    fake_accounts::Installed db{1002};
    std::string tmp_;
    UserHomeSource savedSource_ = nullptr;
    DirLookupClock savedClock_ = nullptr;
};

TEST_F(HomeDir, OneLookupADayPerUser) {
    char dir[512];
    ASSERT_EQ(getUserHomeDir("alice", dir, sizeof dir), 0);
    EXPECT_STREQ(dir, "/home/alice");
    homeNow += 86399;
    // Names are compared ignoring case; a short buffer gets the cut text.
    ASSERT_EQ(getUserHomeDir("ALICE", dir, 6), 0);
    EXPECT_STREQ(dir, "/home");
    EXPECT_EQ(homeAsked, std::vector<std::string>{"alice"});
    EXPECT_EQ(homeDirCacheSize(), 1);
    // A day later the entry is refreshed in place.
    homeNow += 1;
    ASSERT_EQ(getUserHomeDir("alice", dir, sizeof dir), 0);
    EXPECT_EQ(homeAsked.size(), 2u);
    EXPECT_EQ(homeDirCacheSize(), 1);
    // Failures are not kept.
    EXPECT_EQ(getUserHomeDir("Administrateur", dir, sizeof dir), -1);
    EXPECT_EQ(getUserHomeDir("Administrateur", dir, sizeof dir), -1);
    EXPECT_EQ(homeAsked.size(), 4u);
    EXPECT_EQ(getUserHomeDir("nosuchuser", dir, sizeof dir), -1);
    EXPECT_EQ(getUserHomeDir(nullptr, dir, sizeof dir), -1);
    EXPECT_EQ(homeAsked.size(), 4u);
    EXPECT_EQ(homeDirCacheSize(), 1);
}

TEST_F(HomeDir, SkipSettingStopsLookupsButNotTheCache) {
    char dir[512];
    ASSERT_EQ(getUserHomeDir("alice", dir, sizeof dir), 0);
    for (const char *v : {"YES", "y", "Yes"}) {
        setenv("SKIP_WIN_HOMEDIR", v, 1);
        EXPECT_EQ(getUserHomeDir("bob", dir, sizeof dir), -1) << v;
        EXPECT_EQ(getUserHomeDir("alice", dir, sizeof dir), 0) << v;
    }
    EXPECT_EQ(homeAsked, std::vector<std::string>{"alice"});
    // The record then carries the temporary folder.
    nt::passwd *pw = ntGetpwnamHome("bob");
    ASSERT_NE(pw, nullptr);
    EXPECT_STREQ(pw->pw_name, "bob");
    EXPECT_EQ(pw->pw_dir, tmp_);
    setenv("SKIP_WIN_HOMEDIR", "no", 1);
    EXPECT_EQ(getUserHomeDir("bob", dir, sizeof dir), 0);
    EXPECT_EQ(homeAsked.size(), 2u);
}

TEST_F(HomeDir, RecordWithHome) {
    const struct {
        const char *user;
        const char *dir;  // null: no record
    } cases[] = {
        {"alice", "/home/alice"},
        // An empty home directory, or none, gives the temporary folder.
        {"bob", nullptr},
        {"Administrateur", nullptr},
        {"nosuchuser", nullptr},
    };
    for (const auto &c : cases) {
        qwzerrno = 0;
        nt::passwd *pw = getpwnamWithHome(c.user);
        if (std::strcmp(c.user, "nosuchuser") == 0) {
            EXPECT_EQ(pw, nullptr);
            EXPECT_EQ(qwzerrno, QWZE_BADUSER);
            continue;
        }
        ASSERT_NE(pw, nullptr) << c.user;
        EXPECT_EQ(pw->pw_dir, std::string(c.dir != nullptr ? c.dir : tmp_.c_str())) << c.user;
        EXPECT_EQ(qwzerrno, 0) << c.user;
    }
}

TEST_F(HomeDir, ProfilePathIsNotKept) {
    char path[512];
    ASSERT_EQ(getUserProfilePath("alice", path, sizeof path), 0);
    EXPECT_STREQ(path, "/home/alice");
    ASSERT_EQ(getUserProfilePath("alice", path, 3), 0);
    EXPECT_STREQ(path, "/h");
    EXPECT_EQ(homeAsked.size(), 2u);
    EXPECT_EQ(homeDirCacheSize(), 0);
    // Not stopped by the skip setting, which belongs to the home directory.
    setenv("SKIP_WIN_HOMEDIR", "yes", 1);
    EXPECT_EQ(getUserProfilePath("alice", path, sizeof path), 0);
    EXPECT_EQ(getUserProfilePath("nosuchuser", path, sizeof path), -1);
    EXPECT_EQ(getUserProfilePath(nullptr, path, sizeof path), -1);
}

TEST_F(HomeDir, PrintUserHomeDir) {
    testing::internal::CaptureStdout();
    printUserHomeDir("alice");
    printUserHomeDir("nosuchuser");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Dir for alice: [0] /home/alice\nDir for nosuchuser: [-1] \n");
}

// ---- Administrators, logons and accounts ---------------------------------

class Accounts : public ::testing::Test {
  protected:
    void SetUp() override {
        ntSetIdentityParam("ZQV_USER_DOMAIN", ".");
        unsetenv("ZQV_EXECUTE_DOMAIN");
        savedGroups_ = setGroupLookupSource(twoGroups);
        logLines.clear();
        savedLog_ = ntSetLogWriter(dirCaptureLine);
    }
    void TearDown() override {
        setGroupLookupSource(savedGroups_);
        ntSetLogWriter(savedLog_);
        ntSetIdentityParam("ZQV_USER_DOMAIN", nullptr);
    }
    fake_accounts::Installed db{1001};
    GroupLookupSource savedGroups_ = nullptr;
    NtLogWriter savedLog_ = nullptr;
};

TEST_F(Accounts, AdministratorsOfTheLocalHost) {
    const std::string host = fake_accounts::computer();
    const std::string slashed = "\\\\" + host;
    const struct {
        const char *host;
        const char *user;
        int result;
    } cases[] = {
        {nullptr, "Administrateur", 1},  // uid 0
        {nullptr, "bob", 1},             // listed in the administrators' group
        {nullptr, "alice", 0},
        {host.c_str(), "bob", 1},
        {slashed.c_str(), "alice", 0},
        {"localhost", "bob", 1},
        {nullptr, "nosuchuser", -1},
        {nullptr, "CORP\\bob", -1},
        {nullptr, nullptr, -1},
        // Another host cannot be asked.
        {"otherhost", "Administrateur", -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isAdminOfHost(c.host, c.user), c.result)
            << (c.host ? c.host : "(local)") << " " << (c.user ? c.user : "(null)");
}

TEST(GroupMembership, ListedOrOwnGroup) {
    char alice[] = ".\\alice", bob[] = "bob";
    char *list[] = {alice, bob, nullptr};
    struct group g {};
    char name[] = "eng";
    g.gr_name = name;
    g.gr_gid = 12345;
    g.gr_mem = list;
    const struct {
        const char *member;
        int isMember;
    } cases[] = {{"alice", 1}, {"bob", 1}, {"carol", 0}, {"Alice", 0}, {"", 0}};
    for (const auto &c : cases) {
        int found = -1;
        EXPECT_EQ(isMemberOfGroup(&g, c.member, &found), 0) << c.member;
        EXPECT_EQ(found, c.isMember) << c.member;
        found = -1;
        EXPECT_EQ(isMemberOfMembers(list, c.member, &found), 0) << c.member;
        EXPECT_EQ(found, c.isMember) << c.member;
    }
    // The account's own group holds it without a listing: root's is gid 0.
    char *none[] = {nullptr};
    g.gr_gid = 0;
    g.gr_mem = none;
    int found = -1;
    EXPECT_EQ(isMemberOfGroup(&g, "root", &found), 0);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(isMemberOfGroup(nullptr, "root", &found), 87);
    EXPECT_EQ(isMemberOfMembers(nullptr, "root", &found), 87);
    EXPECT_EQ(isMemberOfGroup(&g, "root", nullptr), 87);
}

TEST_F(Accounts, PasswordCheckIsAPamLogon) {
    PamFolder pam;
    const struct {
        const char *service;
        const char *user;
        const char *password;
        int result;
    } cases[] = {
        {"permit", "alice", "pw", 0},
        {"deny", "alice", "pw", 1326},
        {"secret", "alice", "s3cret", 0},
        {"secret", "alice", "wrong", 1326},
        // Arguments and mapping are checked before PAM is asked.
        {"permit", "alice", nullptr, 87},
        {"permit", nullptr, "pw", 87},
        {"permit", "nosuchuser", "pw", 87},
        {"permit", "CORP\\alice", "pw", 87},
    };
    for (const auto &c : cases) {
        PamFolder::use(c.service);
        EXPECT_EQ(isPasswdValid(c.user, c.password), c.result)
            << c.service << " " << (c.user ? c.user : "(null)");
    }
    logLines.clear();
    PamFolder::use("permit");
    EXPECT_EQ(isPasswdValid("alice", nullptr), 87);
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_EQ(logLines[0].rfind("3 isPasswdValid: NULL parameters: user:<", 0), 0u) << logLines[0];
    // The logon-type setting has no PAM counterpart.
    setenv("ZJQ_LOGON_INTERACTIVE", "y", 1);
    PamFolder::use("deny");
    EXPECT_EQ(isPasswdValid("alice", "pw"), 1326);
    unsetenv("ZJQ_LOGON_INTERACTIVE");
}

TEST_F(Accounts, AccountCallsAreNotDone) {
    int count = 7;
    domainHostEnt *list = nullptr;
    EXPECT_EQ(domainHostEnum("CORP", &count, &list), 0);
    EXPECT_EQ(list, nullptr);
    EXPECT_NE(createLocalAcct("alice", "pw", "HOST"), 0);
    EXPECT_NE(removeLocalAcct("alice", "HOST"), 0);
    EXPECT_NE(chgUserPasswd("alice", "old", "new", "HOST"), 0);
    EXPECT_EQ(createLocalAcct("alice", "pw", "HOST"), NT_DIR_NOT_DONE);
    EXPECT_EQ(chgUserPasswd("alice", "old", "new", "HOST"), NT_DIR_NOT_DONE);
    // Each says so in the log, without the passwords.
    bool sawCreate = false, sawEnum = false;
    for (const std::string &l : logLines) {
        EXPECT_EQ(l.find("pw"), std::string::npos) << l;
        EXPECT_EQ(l.find("old"), std::string::npos) << l;
        sawCreate = sawCreate || l.rfind("3 createLocalAcct: ", 0) == 0;
        sawEnum = sawEnum || l.rfind("3 domainHostEnum: ", 0) == 0;
    }
    EXPECT_TRUE(sawCreate);
    EXPECT_TRUE(sawEnum);
}

}  // namespace
