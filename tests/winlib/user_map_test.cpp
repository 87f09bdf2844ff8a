// User mapping: the default identity operations over the account database,
// the user-domain helpers, and the checks on the identity plug-in.
#include "winlib/user_map.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/winlib/accounts_fake.h"
#include "winlib/identity.h"
#include "winlib/nt_log.h"
#include "winlib/qwz_errno.h"

using namespace win;

namespace {

// Holds the format strings passed to the log writer, in arrival order. Both fixtures clear it in
// SetUp, so a test finds only lines logged since it began.
std::vector<std::string> userMapLogged;
// Keeps the unexpanded format and drops the other arguments, so tests match a message by its exact
// format text and do not depend on the paths or owner names that would be filled in.
void userMapRecordLog(int, const char *fmt, va_list) {
    userMapLogged.push_back(fmt);
}
bool userMapWasLogged(const std::string &fmt) {
    for (const auto &s : userMapLogged)
        if (s == fmt)
            return true;
    return false;
}

// Settings that stay in force across tests, so SetUp clears each of them. A name missing here
// would let one test's value leak into the next.
const char *const paramNames[] = {"ZQV_SERVERDIR", "ZQV_USER_DOMAIN", "ZQV_WIN_USE_THREAD_TOKEN",
                                  "ZQV_GETPWNAM_RETRY", "ZJQ_UPPERCASE_DOMAIN_NAME"};

// A clean configuration and environment, the fake accounts with alice as the
// process's user, and captured log lines.
class Mapping : public ::testing::Test {
  protected:
    // Parameters, environment variables, the keep-domain flag, the log writer and qwzerrno are all
    // process-wide, so a new fixture object alone would not reset them.
    void SetUp() override {
        for (const char *n : paramNames) ntSetIdentityParam(n, nullptr);
        unsetenv("ZQV_EXECUTE_DOMAIN");
        unsetenv("ZQV_ACCOUNT_MAP");
        setKeepDomain4BaseCmd(0);
        userMapLogged.clear();
        ntSetLogWriter(userMapRecordLog);
        qwzerrno = 0;
    }
    // The flag goes back to 0 here as well as in SetUp because the KeepDomain test has no fixture
    // and expects 0 as the old value. Parameters and environment variables may stay behind; the
    // next SetUp clears them.
    void TearDown() override {
        ntSetLogWriter(nullptr);
        setKeepDomain4BaseCmd(0);
    }
    // Returns the name and leaves the call's return code in rc, so a test can check both. The
    // buffer starts as "unset", so a call that writes nothing is recognisable.
    std::string user() {
        char name[80] = "unset";
        rc = getZQVUser_(name, sizeof name);
        return name;
    }
    // As a member it is constructed before SetUp runs, so the accounts are in place for the whole
    // test. 1001 is the uid of alice.
    fake_accounts::Installed db{1001};
    int rc = 0;
};

}  // namespace

TEST(IdentityParams, OnlyKnownNamesAndCopiedValues) {
    std::string v = "CORP";
    EXPECT_EQ(ntSetIdentityParam("ZQV_USER_DOMAIN", v.c_str()), 0);
    // Overwrites the caller's string after the call. Reading back "CORP" shows that the setting
    // holds its own copy and not the pointer it was given.
    v = "changed";
    EXPECT_STREQ(ntIdentityParam("ZQV_USER_DOMAIN"), "CORP");
    EXPECT_EQ(ntSetIdentityParam("ZQV_USER_DOMAIN", nullptr), 0);
    EXPECT_EQ(ntIdentityParam("ZQV_USER_DOMAIN"), nullptr);
    // Unknown and null names both give -1, while a null value for a known name is accepted and
    // unsets it.
    EXPECT_EQ(ntSetIdentityParam("ZQV_NOT_A_SETTING", "x"), -1);
    EXPECT_EQ(ntSetIdentityParam(nullptr, "x"), -1);
}

// The local domain is dropped from the name only if "." is one of the listed user domains and the
// keep-domain flag is off. "CORP ." lists two domains, one of them ".", so the result is "alice";
// "CORP" alone does not cover the local domain, so it stays ".\alice".
TEST_F(Mapping, CurrentUserNameFollowsDomainSettings) {
    struct Case {
        const char *userDomain;  // null: unset
        int keepDomain;
        // Both "LOWERCASE" and "lower" fold the account name to lower case; "upper" leaves it as
        // stored.
        const char *accountMap;
        // 1003 is an account stored as "Alice", with a capital, which makes the effect of the
        // account map visible.
        long uid;
        std::string expect;
    } cases[] = {
        {nullptr, 0, nullptr, 1001, ".\\alice"}, {".", 0, nullptr, 1001, "alice"},
        {"CORP .", 0, nullptr, 1001, "alice"},   {"CORP", 0, nullptr, 1001, ".\\alice"},
        {".", 1, nullptr, 1001, ".\\alice"},     {".", 0, "LOWERCASE", 1003, "alice"},
        {".", 0, "upper", 1003, "Alice"},        {nullptr, 0, "lower", 1003, ".\\alice"},
    };
    for (const auto &c : cases) {
        ntSetIdentityParam("ZQV_USER_DOMAIN", c.userDomain);
        setKeepDomain4BaseCmd(c.keepDomain);
        if (c.accountMap != nullptr)
            setenv("ZQV_ACCOUNT_MAP", c.accountMap, 1);
        else
            unsetenv("ZQV_ACCOUNT_MAP");
        // The lookup starts from the process token, so each row puts its uid into a SID and
        // installs that as the token's user.
        SID sid;
        userSid(static_cast<std::uint32_t>(c.uid), &sid);
        setProcessTokenUser(&sid);
        // Cleared before each call, so the "." checked below must come from this lookup and not
        // from the row before.
        unsetenv("ZQV_EXECUTE_DOMAIN");
        EXPECT_EQ(user(), c.expect)
            << (c.userDomain ? c.userDomain : "(unset)") << " uid " << c.uid;
        EXPECT_EQ(rc, 0);
        // A successful lookup also publishes the domain, even in rows where the name comes back
        // bare. getOSUserName_ reads the same variable when it has to find the domain of a bare
        // name.
        ASSERT_NE(std::getenv("ZQV_EXECUTE_DOMAIN"), nullptr);
        EXPECT_STREQ(std::getenv("ZQV_EXECUTE_DOMAIN"), ".");
    }
}

// ".\alice" has 7 characters and needs 8 bytes with its terminator, so 8 fits and 7 is refused
// with -1 instead of giving a cut name. The array is larger than both, so only the length passed
// in decides.
TEST_F(Mapping, ResultCapacityIncludesTheTerminator) {
    char name[16];
    EXPECT_EQ(getZQVUser_(name, 8), 0);
    EXPECT_STREQ(name, ".\\alice");
    EXPECT_EQ(getZQVUser_(name, 7), -1);
    EXPECT_EQ(qwzerrno, QWZE_BAD_ARGS);
}

// If the process runs as LocalSystem, the user of the thread token is reported instead, unless
// ZQV_WIN_USE_THREAD_TOKEN is "n". Unset counts as yes. With no thread token the result is the
// system account itself, under its own domain and not ".".
TEST_F(Mapping, LocalSystemUsesTheImpersonatedThreadUser) {
    SID system, bob;
    localSystemSid(&system);
    userSid(1002, &bob);
    setProcessTokenUser(&system);
    struct Case {
        const char *useThreadToken;
        bool impersonating;
        std::string expect;
    } cases[] = {
        {nullptr, true, ".\\bob"},
        {"y", true, ".\\bob"},
        {"Y", true, ".\\bob"},
        {"n", true, "NT AUTHORITY\\SYSTEM"},
        {nullptr, false, "NT AUTHORITY\\SYSTEM"},
    };
    for (const auto &c : cases) {
        ntSetIdentityParam("ZQV_WIN_USE_THREAD_TOKEN", c.useThreadToken);
        // A null SID takes the thread token away again; otherwise the last row would still see bob
        // from the rows before it.
        setThreadTokenUser(c.impersonating ? &bob : nullptr);
        EXPECT_EQ(user(), c.expect) << (c.useThreadToken ? c.useThreadToken : "(unset)");
    }
    // An ordinary process user ignores the thread's token.
    SID alice;
    userSid(1001, &alice);
    setProcessTokenUser(&alice);
    // The last row left ZQV_WIN_USE_THREAD_TOKEN unset, which allows the thread token. So it is
    // the process user, not the setting, that keeps bob out here.
    setThreadTokenUser(&bob);
    EXPECT_EQ(user(), ".\\alice");
}

// 4242 makes a well-formed SID that no fake account has. The failure is QWZE_MISC_SYS, which sets
// it apart from the QWZE_BAD_ARGS of a buffer that is too short.
TEST_F(Mapping, CurrentUserUnknownToTheDatabaseFails) {
    SID ghost;
    userSid(4242, &ghost);
    setProcessTokenUser(&ghost);
    user();
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(qwzerrno, QWZE_MISC_SYS);
}

// A name with a domain is only split: "CORP\bob" succeeds although GetSIDUser finds no bob in
// CORP. A bare name takes ZQV_EXECUTE_DOMAIN if that is one of the user domains, and otherwise the
// first user domain that has the account. With "CORP:." bob therefore lands in ".", but in CORP
// once the variable says CORP. "OTHER" is not in the list "CORP", so it is passed over, and the
// search then fails.
TEST_F(Mapping, AccountOfASchedulerName) {
    struct Case {
        const char *userDomain;
        const char *executeDomain;
        // An empty half, as in "\alice" or "CORP\", is a bad user. Forty x's need 41 bytes with
        // the terminator, one more than the account buffer below has, and that is reported as a
        // bad argument instead.
        std::string name;
        // The expected qwzerrno, not the return value, which is -1 for every failure.
        int rc;
        std::string account, domain;
    } cases[] = {
        {nullptr, nullptr, ".\\alice", 0, "alice", "."},
        {nullptr, nullptr, "CORP\\bob", 0, "bob", "CORP"},
        {nullptr, nullptr, "alice", QWZE_BADUSER, "", ""},
        {".", ".", "alice", 0, "alice", "."},
        {".", nullptr, "alice", 0, "alice", "."},
        {"CORP:.", nullptr, "bob", 0, "bob", "."},
        {"CORP:.", "CORP", "bob", 0, "bob", "CORP"},
        {"CORP", "OTHER", "bob", QWZE_BADUSER, "", ""},
        {".", nullptr, "carol", QWZE_BADUSER, "", ""},
        {nullptr, nullptr, "\\alice", QWZE_BADUSER, "", ""},
        {nullptr, nullptr, "CORP\\", QWZE_BADUSER, "", ""},
        {nullptr, nullptr, "CORP\\" + std::string(40, 'x'), QWZE_BAD_ARGS, "", ""},
    };
    for (const auto &c : cases) {
        ntSetIdentityParam("ZQV_USER_DOMAIN", c.userDomain);
        if (c.executeDomain != nullptr)
            setenv("ZQV_EXECUTE_DOMAIN", c.executeDomain, 1);
        else
            unsetenv("ZQV_EXECUTE_DOMAIN");
        char account[40] = "", domain[40] = "";
        qwzerrno = 0;
        int r = getOSUserName_(c.name.c_str(), account, sizeof account, domain, sizeof domain);
        // After a failure only the return value and the error code are checked; what the buffers
        // then hold is left open.
        if (c.rc != 0) {
            EXPECT_EQ(r, -1) << c.name;
            EXPECT_EQ(qwzerrno, c.rc) << c.name;
            continue;
        }
        ASSERT_EQ(r, 0) << c.name << " " << qwzerrno;
        EXPECT_EQ(account, c.account) << c.name;
        EXPECT_EQ(domain, c.domain) << c.name;
    }
}

// The uid is the last sub-authority of the account's SID. Unlike getOSUserName_, this call needs
// the account to resolve, so "CORP\alice" is refused here although a qualified name can be split
// without a lookup.
TEST_F(Mapping, NumericIdIsTheRelativeIdentifier) {
    struct Case {
        const char *userDomain;
        const char *name;
        int rc, uid;
    } cases[] = {
        {nullptr, ".\\alice", 0, 1001},          {".", "bob", 0, 1002},
        {nullptr, ".\\carol", QWZE_BADUSER, -1}, {nullptr, "CORP\\alice", QWZE_BADUSER, -1},
        {nullptr, "alice", QWZE_BADUSER, -1},
    };
    for (const auto &c : cases) {
        ntSetIdentityParam("ZQV_USER_DOMAIN", c.userDomain);
        // 12345 is neither a uid used here nor -1, so the check below proves that the call wrote
        // the result: the id on success, -1 on failure.
        int uid = 12345;
        qwzerrno = 0;
        int r = getOSUid_(c.name, &uid);
        EXPECT_EQ(r, c.rc == 0 ? 0 : -1) << c.name;
        // In the successful rows this expects the 0 set above, so success must not leave an error
        // code behind.
        EXPECT_EQ(qwzerrno, c.rc) << c.name;
        EXPECT_EQ(uid, c.uid) << c.name;
    }
}

// The user domains are tried from left to right, separated by a space or a colon. For "CORP ." and
// 1001, CORP gives nothing and "." then yields alice. If no domain answers, or none is set, the
// call ends with QWZE_BAD_ARGS, where the lookups by name give QWZE_BADUSER.
TEST_F(Mapping, NameOfANumericIdSearchesTheDomainsInOrder) {
    struct Case {
        const char *userDomain;
        int uid;
        int rc;
        std::string expect;
    } cases[] = {
        {"CORP .", 1001, 0, "alice"},      {"CORP:.", 1002, 0, "bob"},
        {"CORP", 1001, QWZE_BAD_ARGS, ""}, {nullptr, 1001, QWZE_BAD_ARGS, ""},
        {".", 4242, QWZE_BAD_ARGS, ""},
    };
    for (const auto &c : cases) {
        ntSetIdentityParam("ZQV_USER_DOMAIN", c.userDomain);
        char name[60] = "";
        qwzerrno = 0;
        int r = getZQVUserByUid_(c.uid, name, sizeof name);
        EXPECT_EQ(r, c.rc == 0 ? 0 : -1) << c.uid;
        EXPECT_EQ(qwzerrno, c.rc);
        if (c.rc == 0) {
            EXPECT_EQ(name, c.expect);
        }
    }
    // With the keep-domain flag the local domain shows as ".".
    ntSetIdentityParam("ZQV_USER_DOMAIN", ".");
    setKeepDomain4BaseCmd(1);
    char name[60];
    ASSERT_EQ(getZQVUserByUid_(1001, name, sizeof name), 0);
    EXPECT_STREQ(name, ".\\alice");
}

// The name is put together without looking up the account: bob is not found in CORP, yet these
// rows succeed. A domain that matches a user domain, whatever its case, is dropped; any other is
// put in front as given. ZJQ_UPPERCASE_DOMAIN_NAME raises only the domain, so "corp" and "bob"
// become "CORP\bob".
TEST_F(Mapping, NameOfAnAccountInADomain) {
    struct Case {
        const char *userDomain, *upper;
        const char *account, *domain;
        int rc;
        std::string expect;
    } cases[] = {
        {"corp", nullptr, "bob", "CORP", 0, "bob"},
        {nullptr, nullptr, "bob", "corp", 0, "corp\\bob"},
        {nullptr, "y", "bob", "corp", 0, "CORP\\bob"},
        {nullptr, "YES", "bob", "corp", 0, "CORP\\bob"},
        {nullptr, "no", "bob", "corp", 0, "corp\\bob"},
        {nullptr, nullptr, "bob", nullptr, QWZE_BAD_ARGS, ""},
    };
    for (const auto &c : cases) {
        ntSetIdentityParam("ZQV_USER_DOMAIN", c.userDomain);
        ntSetIdentityParam("ZJQ_UPPERCASE_DOMAIN_NAME", c.upper);
        // Starts empty because the failing row expects an empty name as well.
        char name[40] = "";
        qwzerrno = 0;
        int r = getZQVUserByName_(c.account, c.domain, name, sizeof name);
        EXPECT_EQ(r, c.rc == 0 ? 0 : -1);
        EXPECT_EQ(qwzerrno, c.rc);
        EXPECT_EQ(name, c.expect);
    }
}

// The domain part counts only if it equals a whole entry of the user domains, ignoring case. "co"
// therefore does not match "corp\bob", and a name without a match comes back unchanged.
TEST_F(Mapping, DomainHelpers) {
    struct Case {
        const char *userDomain;
        const char *name;
        const char *stripped;
        int hasDomain;
    } cases[] = {
        {"corp", "CORP\\bob", "bob", 1}, {nullptr, "CORP\\bob", "CORP\\bob", 0},
        {"corp:.", ".\\bob", "bob", 1},  {"corp", "OTHER\\bob", "OTHER\\bob", 0},
        {"corp", "bob", "bob", 0},       {"co", "corp\\bob", "corp\\bob", 0},
    };
    for (const auto &c : cases) {
        ntSetIdentityParam("ZQV_USER_DOMAIN", c.userDomain);
        const char *s = stripUserDomain(c.name);
        EXPECT_STREQ(s, c.stripped) << c.name;
        // The result points into the argument and is not a copy, so it must not be freed and lasts
        // only as long as the name does. For "CORP\bob" it points at the "b" after the backslash.
        EXPECT_TRUE(s >= c.name && s < c.name + std::strlen(c.name)) << "points into the name";
        EXPECT_EQ(hasUserDomainPart(c.name), c.hasDomain) << c.name;
    }
    // Only the first 79 characters count when looking for the domain part.
    ntSetIdentityParam("ZQV_USER_DOMAIN", std::string(79, 'd').c_str());
    // With 79 letters the backslash is the 80th character and goes unseen, so the answer is 0
    // although the domain is configured. With 78 letters it is the 79th character and is still
    // found.
    EXPECT_EQ(hasUserDomainPart((std::string(79, 'd') + "\\bob").c_str()), 0);
    ntSetIdentityParam("ZQV_USER_DOMAIN", std::string(78, 'd').c_str());
    EXPECT_EQ(hasUserDomainPart((std::string(78, 'd') + "\\bob").c_str()), 1);
}

TEST_F(Mapping, FindUserDomainAndIdentifiers) {
    ntSetIdentityParam("ZQV_USER_DOMAIN", "CORP .");
    // CORP has no bob, so the search moves on to ".". The string returned belongs to the caller,
    // who releases it with free.
    char *d = findUserDomain("bob");
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d, ".");
    std::free(d);
    EXPECT_EQ(findUserDomain("carol"), nullptr);
    EXPECT_EQ(findUserDomain(std::string(80, 'b').c_str()), nullptr);

    SID sid;
    // "." stands for the local domain, so the SID must equal the one from localDomainSid. This
    // function and getAccountSid return the error code itself, not -1.
    EXPECT_EQ(getDomainSid(".", &sid), 0);
    SID local;
    localDomainSid(&local);
    EXPECT_TRUE(EqualSid(&sid, &local));
    // "alice" does resolve, but to the wrong kind of account, hence a different code from "CORP",
    // which does not resolve at all.
    EXPECT_EQ(getDomainSid("alice", &sid), QWZE_INTERNAL) << "a user is no domain";
    EXPECT_EQ(getDomainSid("CORP", &sid), QWZE_MISC_SYS);
    EXPECT_EQ(getAccountSid("alice", &sid), 0);
    EXPECT_EQ(sid.SubAuthority[sid.SubAuthorityCount - 1], 1001u);

    // Returns an allocated SID that the caller frees, or null with the reason in qwzerrno.
    SID *u = GetSIDUser("bob", ".");
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->SubAuthority[u->SubAuthorityCount - 1], 1002u);
    std::free(u);
    EXPECT_EQ(GetSIDUser("bob", "CORP"), nullptr);
    EXPECT_EQ(qwzerrno, QWZE_MISC_SYS);
}

// The setter returns the previous value on success, so a result of 1 is the old flag and not an
// error. The first call expects 0, so the flag must be off beforehand, and the last calls leave it
// off again.
TEST(KeepDomain, OnlyZeroOrOneIsAccepted) {
    EXPECT_EQ(setKeepDomain4BaseCmd(1), 0);
    EXPECT_EQ(setKeepDomain4BaseCmd(2), QWZE_BAD_ARGS);
    EXPECT_EQ(setKeepDomain4BaseCmd(-1), QWZE_BAD_ARGS);
    EXPECT_EQ(setKeepDomain4BaseCmd(0), 1) << "the refused values left the flag alone";
    EXPECT_EQ(setKeepDomain4BaseCmd(0), 0);
}

// ---- The identity plug-in ------------------------------------------------

namespace {

// A small C library with the five operations, each giving an answer that is easy to recognise, so
// a test can tell that a call reached the plug-in. When the text does not fit, put returns 3,
// whereas a default operation fails with -1. WITHOUT_UID leaves out getOSUid_ to make an
// incomplete library.
const char pluginSource[] = R"(
#include <string.h>
static int put(const char *s, char *out, int len) {
    if ((int)strlen(s) + 1 > len) return 3;
    strcpy(out, s);
    return 0;
}
int getZQVUser_(char *name, int len) { return put("plugged", name, len); }
int getZQVUserByName_(const char *a, const char *d, char *name, int len) {
    (void)d; return put(a, name, len);
}
int getZQVUserByUid_(int uid, char *name, int len) { (void)uid; return put("byuid", name, len); }
int getOSUserName_(const char *n, char *a, int al, char *d, int dl) {
    return put(n, a, al) || put("PLUG", d, dl) ? 3 : 0;
}
#ifndef WITHOUT_UID
int getOSUid_(const char *n, int *uid) { (void)n; *uid = 77; return 0; }
#endif
)";

// A private folder holding the plug-in, named as the server directory.
class Plugin : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the chosen name into this array, so it must be writable. The folder it
        // makes has mode 0700, which meets the rule that neither group nor others may write to it.
        char tmpl[] = "/tmp/h3idlibXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        // initIdLib looks for this exact file name below ZQV_SERVERDIR, so a test controls what is
        // found just by what it puts at this path.
        lib = dir + "/" + idLibName;
        ntSetIdentityParam("ZQV_SERVERDIR", dir.c_str());
        userMapLogged.clear();
        ntSetLogWriter(userMapRecordLog);
    }
    void TearDown() override {
        ntSetLogWriter(nullptr);
        ntSetIdentityParam("ZQV_SERVERDIR", nullptr);
        std::filesystem::remove_all(dir);
    }
    // Builds the plug-in; false when no compiler is at hand.
    bool build(bool withUid) {
        // The source sits beside the library only while it is compiled and is removed again,
        // whether or not that worked.
        std::string src = dir + "/plugin.c";
        std::ofstream(src) << pluginSource;
        std::string cmd = "cc -shared -fPIC -o '" + lib + "' '" + src + "'" +
                          (withUid ? "" : " -DWITHOUT_UID") + " 2>/dev/null";
        bool ok = std::system(cmd.c_str()) == 0;
        std::filesystem::remove(src);
        // The mode is set outright because the umask could leave the group with write permission,
        // which would get the library refused.
        if (ok)
            chmod(lib.c_str(), 0755);
        return ok;
    }
    std::string dir, lib;
};

}  // namespace

// A missing library is no error: the table counts as initialized, not failed, and points at the
// default functions. The table is local, so the one behind the global identity calls is not used.
TEST_F(Plugin, AbsentLibraryLeavesTheDefaults) {
    idOps ops{};
    EXPECT_EQ(initIdLib(&ops), 0);
    EXPECT_EQ(ops.initialized, 1);
    EXPECT_EQ(ops.failed, 0);
    EXPECT_EQ(ops.handle, nullptr);
    EXPECT_EQ(ops.getZQVUser_, &defGetZQVUser);
    EXPECT_EQ(ops.getOSUid_, &defGetOSUid);

    ntSetIdentityParam("ZQV_SERVERDIR", nullptr);
    // A second, zeroed table, because the first is already marked as initialized.
    idOps none{};
    EXPECT_EQ(initIdLib(&none), 0);
    EXPECT_EQ(none.getOSUserName_, &defGetOSUserName);
}

// The file is owned by root and has an acceptable mode, so it gets past those checks and fails
// only on loading. That is treated like a missing library, not like a refused one: failed stays 0
// and the defaults remain.
TEST_F(Plugin, NotALoadableLibraryLeavesTheDefaults) {
    if (geteuid() != 0)
        GTEST_SKIP() << "a trusted library must be owned by root";
    std::ofstream(lib) << "not a shared object";
    chmod(lib.c_str(), 0644);
    idOps ops{};
    EXPECT_EQ(initIdLib(&ops), 0);
    EXPECT_EQ(ops.failed, 0);
    EXPECT_EQ(ops.getZQVUser_, &defGetZQVUser);
}

TEST_F(Plugin, TrustedLibraryReplacesTheOperations) {
    if (geteuid() != 0)
        GTEST_SKIP() << "a trusted library must be owned by root";
    if (!build(true))
        GTEST_SKIP() << "no C compiler to build the plug-in";
    idOps ops{};
    ASSERT_EQ(initIdLib(&ops), 0);
    ASSERT_NE(ops.handle, nullptr);
    char name[40];
    ASSERT_EQ(ops.getZQVUser_(name, sizeof name), 0);
    EXPECT_STREQ(name, "plugged");
    int uid = 0;
    EXPECT_EQ(ops.getOSUid_("x", &uid), 0);
    EXPECT_EQ(uid, 77);
    // "plugged" needs 8 bytes, so the plug-in answers 3. That value arrives unchanged, without
    // being turned into -1.
    EXPECT_EQ(ops.getZQVUser_(name, 4), 3);
}

// Each row starts from a library that would be accepted and spoils one thing, so the logged
// message shows which check refused it.
TEST_F(Plugin, UntrustedLibrariesAreRefused) {
    if (geteuid() != 0)
        GTEST_SKIP() << "the cases need files owned by root and by another user";
    struct Case {
        const char *what;
        // Gets both paths because the last two rows alter the folder. The modes differ from the
        // accepted ones by a write bit: 0757 and 0703 give it to others, 0775 and 0770 to the
        // group. The message says "others" in either case.
        void (*damage)(const std::string &lib, const std::string &dir);
        const char *message;
    } cases[] = {
        {"owned by an ordinary user",
         [](const std::string &l, const std::string &) {
             ASSERT_EQ(chown(l.c_str(), 65534, 0), 0);
         },
         "%s: Library %s is owned by %s, it must be owned by admin."},
        {"writable by others",
         [](const std::string &l, const std::string &) { chmod(l.c_str(), 0757); },
         "%s: WARNING: others has write permission to Library %s."},
        {"writable by its group",
         [](const std::string &l, const std::string &) { chmod(l.c_str(), 0775); },
         "%s: WARNING: others has write permission to Library %s."},
        {"folder writable by others",
         [](const std::string &, const std::string &d) { chmod(d.c_str(), 0703); },
         "%s: WARNING: others has write permission to folder %s of Library %s."},
        {"folder writable by its group",
         [](const std::string &, const std::string &d) { chmod(d.c_str(), 0770); },
         "%s: WARNING: others has write permission to folder %s of Library %s."},
    };
    if (!build(true))
        GTEST_SKIP() << "no C compiler to build the plug-in";
    for (const auto &c : cases) {
        // Puts owner and modes back first, so that the damage of the row before cannot cause this
        // refusal.
        ASSERT_EQ(chown(lib.c_str(), 0, 0), 0);
        chmod(lib.c_str(), 0755);
        chmod(dir.c_str(), 0700);
        c.damage(lib, dir);
        // Several rows expect the same message, so a line left from the row before would make this
        // one pass wrongly.
        userMapLogged.clear();
        idOps ops{};
        EXPECT_EQ(initIdLib(&ops), -1) << c.what;
        EXPECT_EQ(ops.failed, 1) << c.what;
        EXPECT_EQ(ops.handle, nullptr) << c.what;
        // After a refusal the entries are null, not the defaults, so a refused plug-in is never
        // quietly replaced by the built-in functions.
        EXPECT_EQ(ops.getZQVUser_, nullptr) << c.what;
        EXPECT_TRUE(userMapWasLogged(c.message)) << c.what;
    }
    chmod(dir.c_str(), 0700);
}

// The file belongs to whoever runs the test. Content that cannot be loaded would by itself give 0,
// as the test further up shows, so the -1 here comes from the ownership check, which is made
// before loading.
TEST_F(Plugin, OwnedByTheTesterIsRefused) {
    if (geteuid() == 0)
        GTEST_SKIP() << "covered with chown when running as root";
    std::ofstream(lib) << "x";
    chmod(lib.c_str(), 0755);
    idOps ops{};
    EXPECT_EQ(initIdLib(&ops), -1);
    EXPECT_TRUE(userMapWasLogged("%s: Library %s is owned by %s, it must be owned by admin."));
}

// One missing symbol refuses the whole library. The entry points that were found are not kept
// either, so the table never mixes plug-in and default functions.
TEST_F(Plugin, LibraryLackingAnEntryPointIsRefused) {
    if (geteuid() != 0)
        GTEST_SKIP() << "a trusted library must be owned by root";
    if (!build(false))
        GTEST_SKIP() << "no C compiler to build the plug-in";
    idOps ops{};
    EXPECT_EQ(initIdLib(&ops), -1);
    EXPECT_EQ(ops.failed, 1);
    EXPECT_EQ(ops.getZQVUser_, nullptr);
    EXPECT_TRUE(userMapWasLogged("%s: Error loading symbol %s from library %s: %k"));
}

TEST_F(Plugin, RefusedLibraryFailsEveryIdentityCall) {
    // Owned by another user (or by the tester when not root).
    std::ofstream(lib) << "x";
    if (geteuid() == 0) {
        ASSERT_EQ(chown(lib.c_str(), 65534, 0), 0);
    }
    char name[40], account[40], domain[40];
    int uid = 5;
    // These are the global functions, which use the table of the process and not a local one as in
    // the tests above.
    EXPECT_EQ(getZQVUser_(name, sizeof name), -1);
    EXPECT_EQ(qwzerrno, QWZE_INTERNAL);
    // Reset before each call, so that every function has to set the error itself.
    qwzerrno = 0;
    EXPECT_EQ(getZQVUserByName_("a", "b", name, sizeof name), -1);
    EXPECT_EQ(qwzerrno, QWZE_INTERNAL);
    qwzerrno = 0;
    EXPECT_EQ(getZQVUserByUid_(1, name, sizeof name), -1);
    EXPECT_EQ(qwzerrno, QWZE_INTERNAL);
    qwzerrno = 0;
    EXPECT_EQ(getOSUserName_("a", account, 40, domain, 40), -1);
    EXPECT_EQ(qwzerrno, QWZE_INTERNAL);
    qwzerrno = 0;
    EXPECT_EQ(getOSUid_("a", &uid), -1);
    EXPECT_EQ(qwzerrno, QWZE_INTERNAL);
    EXPECT_EQ(idLibReady(), 0);
    EXPECT_EQ(nt::getuid(), -1);

    // Removing the library later changes nothing for this process.
    std::filesystem::remove(lib);
    // A new check would find no library and fall back to the defaults, as in
    // AbsentLibraryLeavesTheDefaults. The call still fails, so the refusal is remembered and not
    // worked out again.
    EXPECT_EQ(getZQVUser_(name, sizeof name), -1);
}
