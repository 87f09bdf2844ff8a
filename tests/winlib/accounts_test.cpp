// The account database stand-in: identifiers, lookups by name and identifier,
// the computer name and token users.
#include "winlib/accounts.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <thread>

#include "tests/winlib/accounts_fake.h"

using namespace win;

namespace {

struct SidLookup {
    bool ok;
    std::string name, domain;
    SID_NAME_USE use;
    DWORD error;
};

SidLookup lookupSid(const SID &sid, const char *system = nullptr) {
    char name[64], domain[64];
    DWORD nl = sizeof name, dl = sizeof domain;
    SID_NAME_USE use = SidTypeUnknown;
    if (!LookupAccountSid(system, &sid, name, &nl, domain, &dl, &use))
        return {false, {}, {}, use, GetLastError()};
    return {true, name, domain, use, 0};
}

}  // namespace

TEST(Sid, NumericIdsAreTheLastSubAuthority) {
    SID u, g, admins, dom;
    userSid(1001, &u);
    localDomainSid(&dom);
    EXPECT_EQ(u.SubAuthorityCount, dom.SubAuthorityCount + 1);
    EXPECT_EQ(u.SubAuthority[u.SubAuthorityCount - 1], 1001u);
    EXPECT_EQ(sidText(&u).rfind("S-1-5-21-", 0), 0u);
    EXPECT_EQ(sidText(&u).substr(sidText(&u).size() - 5), "-1001");
    EXPECT_EQ(GetLengthSid(&u), 8u + 4u * 5u);

    std::uint32_t id = 0;
    EXPECT_TRUE(uidFromSid(&u, &id));
    EXPECT_EQ(id, 1001u);
    EXPECT_FALSE(gidFromSid(&u, &id));

    groupSid(50, &g);
    EXPECT_EQ(sidText(&g), "S-1-22-2-50");
    EXPECT_TRUE(gidFromSid(&g, &id));
    EXPECT_EQ(id, 50u);
    EXPECT_FALSE(uidFromSid(&g, &id));

    adminsAliasSid(&admins);
    EXPECT_EQ(sidText(&admins), "S-1-5-32-544");
    EXPECT_TRUE(uidFromSid(&admins, &id));
    EXPECT_EQ(id, 0u);
    EXPECT_FALSE(uidFromSid(&dom, &id)) << "the domain itself is no user";

    SID copy;
    EXPECT_FALSE(CopySid(8, &copy, &u));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    ASSERT_TRUE(CopySid(sizeof copy, &copy, &u));
    EXPECT_TRUE(EqualSid(&copy, &u));
    EXPECT_FALSE(EqualSid(&copy, &g));
}

TEST(ComputerName, UpperCaseShortHostNameWithinFifteen) {
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    std::string expect(host, strcspn(host, "."));
    expect = expect.substr(0, 15);
    for (char &c : expect) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    char buf[16];
    DWORD len = sizeof buf;
    ASSERT_TRUE(GetComputerName(buf, &len));
    EXPECT_EQ(buf, expect);
    EXPECT_EQ(len, expect.size());

    len = static_cast<DWORD>(expect.size());  // no room for the NUL
    EXPECT_FALSE(GetComputerName(buf, &len));
    EXPECT_EQ(GetLastError(), ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(len, expect.size() + 1);
}

TEST(LookupAccountName, ResolvesUsersGroupsDomainsAndWellKnownNames) {
    fake_accounts::Installed db;
    const std::string host = fake_accounts::computer();
    SID alice, staff, admins, dom, everyone, system;
    userSid(1001, &alice);
    groupSid(50, &staff);
    adminsAliasSid(&admins);
    localDomainSid(&dom);
    everyoneSid(&everyone);
    localSystemSid(&system);
    struct Case {
        std::string account;
        const SID *sid;  // null: not found
        std::string domain;
        SID_NAME_USE use;
    } cases[] = {
        {"alice", &alice, host, SidTypeUser},
        {host + "\\alice", &alice, host, SidTypeUser},
        {"staff", &staff, host, SidTypeGroup},
        {host, &dom, host, SidTypeDomain},
        {"BUILTIN\\Administrateur", &admins, "BUILTIN", SidTypeAlias},
        {"Everyone", &everyone, "", SidTypeWellKnownGroup},
        {"NT AUTHORITY\\SYSTEM", &system, "NT AUTHORITY", SidTypeWellKnownGroup},
        {"carol", nullptr, "", SidTypeUnknown},
        {"CORP\\alice", nullptr, "", SidTypeUnknown},
        {"BUILTIN\\alice", nullptr, "", SidTypeUnknown},
    };
    for (const auto &c : cases) {
        SID sid;
        char domain[64];
        DWORD sl = sizeof sid, dl = sizeof domain;
        SID_NAME_USE use = SidTypeUnknown;
        BOOL ok = LookupAccountName(nullptr, c.account.c_str(), &sid, &sl, domain, &dl, &use);
        if (c.sid == nullptr) {
            EXPECT_FALSE(ok) << c.account;
            EXPECT_EQ(GetLastError(), ERROR_NONE_MAPPED) << c.account;
            continue;
        }
        ASSERT_TRUE(ok) << c.account;
        EXPECT_TRUE(EqualSid(&sid, c.sid)) << c.account << " " << sidText(&sid);
        EXPECT_EQ(sl, GetLengthSid(c.sid));
        EXPECT_EQ(domain, c.domain) << c.account;
        EXPECT_EQ(use, c.use) << c.account;
    }
}

TEST(LookupAccountName, SizeQueryThenFill) {
    fake_accounts::Installed db;
    const std::string host = fake_accounts::computer();
    DWORD sl = 0, dl = 0;
    SID_NAME_USE use;
    EXPECT_FALSE(LookupAccountName(nullptr, "bob", nullptr, &sl, nullptr, &dl, &use));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(sl, 8u + 4u * 5u);
    EXPECT_EQ(dl, host.size() + 1);
    SID sid;
    std::vector<char> domain(dl);
    ASSERT_TRUE(LookupAccountName(nullptr, "bob", &sid, &sl, domain.data(), &dl, &use));
    EXPECT_EQ(sid.SubAuthority[sid.SubAuthorityCount - 1], 1002u);
    EXPECT_EQ(dl, host.size());
}

TEST(LookupAccountSid, NamesEveryKindAndRefusesUnknownsAndRemoteSystems) {
    fake_accounts::Installed db;
    const std::string host = fake_accounts::computer();
    SID sid;
    struct Case {
        const char *what;
        void (*make)(SID *);
        bool ok;
        std::string name, domain;
        SID_NAME_USE use;
    } cases[] = {
        {"user", [](SID *s) { userSid(1002, s); }, true, "bob", host, SidTypeUser},
        {"group", [](SID *s) { groupSid(0, s); }, true, "wheel", host, SidTypeGroup},
        {"admins", adminsAliasSid, true, "Administrateur", "BUILTIN", SidTypeAlias},
        {"domain", localDomainSid, true, host, host, SidTypeDomain},
        {"everyone", everyoneSid, true, "Everyone", "", SidTypeWellKnownGroup},
        {"system", localSystemSid, true, "SYSTEM", "NT AUTHORITY", SidTypeWellKnownGroup},
        {"deleted user", [](SID *s) { userSid(4242, s); }, false, "", "", SidTypeUnknown},
        {"deleted group", [](SID *s) { groupSid(4242, s); }, false, "", "", SidTypeUnknown},
    };
    for (const auto &c : cases) {
        c.make(&sid);
        SidLookup r = lookupSid(sid);
        EXPECT_EQ(r.ok, c.ok) << c.what;
        if (!c.ok) {
            EXPECT_EQ(r.error, ERROR_NONE_MAPPED) << c.what;
            continue;
        }
        EXPECT_EQ(r.name, c.name) << c.what;
        EXPECT_EQ(r.domain, c.domain) << c.what;
        EXPECT_EQ(r.use, c.use) << c.what;
    }

    userSid(1001, &sid);
    EXPECT_TRUE(lookupSid(sid, ("\\\\" + host).c_str()).ok);
    SidLookup remote = lookupSid(sid, "OTHERHOST");
    EXPECT_FALSE(remote.ok);
    EXPECT_EQ(remote.error, RPC_S_SERVER_UNAVAILABLE);

    // Too small a buffer reports the capacities needed.
    char name[3], domain[64];
    DWORD nl = sizeof name, dl = sizeof domain;
    SID_NAME_USE use;
    EXPECT_FALSE(LookupAccountSid(nullptr, &sid, name, &nl, domain, &dl, &use));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(nl, 6u);
    EXPECT_EQ(dl, host.size() + 1);
}

TEST(LookupAccountSid, LinuxDatabaseByDefault) {
    // uid 0 exists on every Linux system.
    SID sid;
    userSid(0, &sid);
    SidLookup r = lookupSid(sid);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.name, "root");
    adminsAliasSid(&sid);
    r = lookupSid(sid);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.name, "root");
    EXPECT_EQ(r.domain, "BUILTIN");
}

TEST(Tokens, ProcessUserIsTheEffectiveUserAndImpersonationIsPerThread) {
    SID sid, expect;
    processTokenUser(&sid);
    userSid(static_cast<std::uint32_t>(geteuid()), &expect);
    EXPECT_TRUE(EqualSid(&sid, &expect));

    EXPECT_FALSE(threadTokenUser(&sid));
    EXPECT_EQ(GetLastError(), ERROR_NO_TOKEN);

    SID bob;
    userSid(1002, &bob);
    setThreadTokenUser(&bob);
    ASSERT_TRUE(threadTokenUser(&sid));
    EXPECT_TRUE(EqualSid(&sid, &bob));
    bool otherThreadHasToken = true;
    std::thread([&] {
        SID s;
        otherThreadHasToken = threadTokenUser(&s) != 0;
    }).join();
    EXPECT_FALSE(otherThreadHasToken);
    setThreadTokenUser(nullptr);
    EXPECT_FALSE(threadTokenUser(&sid));

    SID system;
    localSystemSid(&system);
    setProcessTokenUser(&system);
    processTokenUser(&sid);
    EXPECT_TRUE(EqualSid(&sid, &system));
    setProcessTokenUser(nullptr);
    processTokenUser(&sid);
    EXPECT_TRUE(EqualSid(&sid, &expect));
}

// The Linux database keeps the last user found by ID and by name: the same
// key again is answered without a read, any other key reads, and nothing is
// reused after forgetKeptAccounts (a change of identity).
TEST(LinuxUserDatabase, KeepsTheLastUserOfEachKeyUntilForgotten) {
    forgetKeptAccounts();
    SID root;
    userSid(0, &root);
    auto readsFor = [](auto &&ask) {
        const unsigned before = userDatabaseReads();
        ask();
        return userDatabaseReads() - before;
    };
    auto byId = [&] {
        SidLookup r = lookupSid(root);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.name, "root");
    };
    auto byName = [] {
        SID sid, want;
        DWORD sl = sizeof sid;
        char dom[64];
        DWORD dl = sizeof dom;
        SID_NAME_USE use;
        ASSERT_TRUE(LookupAccountName(nullptr, "root", &sid, &sl, dom, &dl, &use));
        userSid(0, &want);
        EXPECT_TRUE(EqualSid(&sid, &want));
    };
    // An ID that no account has: never kept, read each time, and it leaves
    // the kept user in place.
    SID none;
    userSid(3999999989u, &none);
    auto unknown = [&] { EXPECT_FALSE(lookupSid(none).ok); };

    EXPECT_EQ(readsFor(byId), 1u);
    EXPECT_EQ(readsFor(byId), 0u);
    EXPECT_EQ(readsFor(byName), 1u) << "a name is a key of its own";
    EXPECT_EQ(readsFor(byName), 0u);
    EXPECT_EQ(readsFor(unknown), 1u);
    EXPECT_EQ(readsFor(unknown), 1u);
    EXPECT_EQ(readsFor(byId), 0u);

    forgetKeptAccounts();
    EXPECT_EQ(readsFor(byId), 1u);
    EXPECT_EQ(readsFor(byName), 1u);
    EXPECT_EQ(readsFor(byId), 0u);
}

TEST(LinuxUserDatabase, AnotherUserIsReadAndThenKept) {
    passwd *pw = getpwnam("daemon");
    if (pw == nullptr || pw->pw_uid == 0)
        GTEST_SKIP() << "no daemon account";
    forgetKeptAccounts();
    SID root, other;
    userSid(0, &root);
    userSid(pw->pw_uid, &other);
    const unsigned start = userDatabaseReads();
    EXPECT_EQ(lookupSid(root).name, "root");
    EXPECT_EQ(lookupSid(other).name, "daemon");
    EXPECT_EQ(lookupSid(other).name, "daemon");
    EXPECT_EQ(lookupSid(root).name, "root");
    EXPECT_EQ(userDatabaseReads() - start, 3u) << "the last user found is the one kept";
}
