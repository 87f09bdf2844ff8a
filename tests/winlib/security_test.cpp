// File security descriptors: owner, group and access entries from the file's
// ownership and mode bits, the Administrators name, and descriptors applied
// back to files.
#include "winlib/security.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/winlib/accounts_fake.h"
#include "winlib/nt_log.h"

using namespace win;

namespace {

std::vector<std::string> logged;
void recordLog(int, const char *fmt, va_list) {
    logged.push_back(fmt);
}

bool wasLogged(const std::string &fmt) {
    for (const auto &s : logged)
        if (s == fmt)
            return true;
    return false;
}

struct SdInfoDeleter {
    void operator()(securityDescriptorInfo *p) const { freeSecurityDescriptorInfo(p); }
};
using SdInfo = std::unique_ptr<securityDescriptorInfo, SdInfoDeleter>;

class FileSecurity : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/h3secXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        file = dir + "/f";
        std::ofstream(file) << "x";
        logged.clear();
        ntSetLogWriter(recordLog);
    }
    void TearDown() override {
        ntSetLogWriter(nullptr);
        std::filesystem::remove_all(dir);
    }
    SdInfo info() {
        return SdInfo(getQWZSecurityDescriptor(nullptr, file.c_str(), SD_OBJECT_FILE));
    }
    std::string dir, file;
};

mode_t modeOf(const std::string &path) {
    struct stat st;
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

}  // namespace

TEST_F(FileSecurity, EntriesFollowTheModeBits) {
    fake_accounts::Installed db;
    struct Expect {
        std::string name;
        DWORD mask;
    };
    struct Case {
        mode_t mode;
        std::vector<Expect> aces;
    } cases[] = {
        {0000, {}},
        {0600, {{"Administrateur", FILE_GENERIC_READ | FILE_GENERIC_WRITE}}},
        {0640,
         {{"Administrateur", FILE_GENERIC_READ | FILE_GENERIC_WRITE},
          {"wheel", FILE_GENERIC_READ}}},
        {0705,
         {{"Administrateur", FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE},
          {"Everyone", FILE_GENERIC_READ | FILE_GENERIC_EXECUTE}}},
        {0022, {{"wheel", FILE_GENERIC_WRITE}, {"Everyone", FILE_GENERIC_WRITE}}},
    };
    if (geteuid() != 0)
        GTEST_SKIP() << "needs a file owned by uid 0 and gid 0";
    ASSERT_EQ(chown(file.c_str(), 0, 0), 0);
    for (const auto &c : cases) {
        ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
        SdInfo sd = info();
        ASSERT_TRUE(sd) << std::oct << c.mode;
        EXPECT_STREQ(sd->owner, "Administrateur");
        EXPECT_STREQ(sd->group, "wheel");
        ASSERT_EQ(sd->numAces, static_cast<int>(c.aces.size())) << std::oct << c.mode;
        EXPECT_EQ(sd->aces == nullptr, c.aces.empty());
        for (size_t i = 0; i < c.aces.size(); i++) {
            EXPECT_EQ(sd->aces[i].name, c.aces[i].name) << std::oct << c.mode;
            EXPECT_EQ(sd->aces[i].mask, c.aces[i].mask) << std::oct << c.mode;
            EXPECT_EQ(sd->aces[i].header.AceType, ACCESS_ALLOWED_ACE_TYPE);
        }
    }
}

TEST_F(FileSecurity, OwnerOfAnOrdinaryUserAndTheLocalisedAdminName) {
    fake_accounts::Installed db;
    char admin[40];
    ASSERT_NE(getAdminGroupName(admin), 0);
    EXPECT_STREQ(admin, "Administrateur");
    if (geteuid() != 0)
        GTEST_SKIP() << "chown needs root";
    ASSERT_EQ(chown(file.c_str(), 1001, 50), 0);
    SdInfo sd = info();
    ASSERT_TRUE(sd);
    EXPECT_STREQ(sd->owner, "alice");
    EXPECT_STREQ(sd->group, "staff");

    // An owner the account database does not know: no partly filled record.
    ASSERT_EQ(chown(file.c_str(), 4242, 50), 0);
    EXPECT_FALSE(info());
    EXPECT_TRUE(wasLogged("LookupAccountSid error: %N."));
}

TEST_F(FileSecurity, RealAccountDatabase) {
    char admin[40];
    ASSERT_NE(getAdminGroupName(admin), 0);
    EXPECT_STREQ(admin, "root");
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    SdInfo sd = info();
    ASSERT_TRUE(sd);
    if (st.st_uid == 0) {
        EXPECT_STREQ(sd->owner, admin);
    }
}

TEST_F(FileSecurity, FailuresAreLoggedAndGiveNull) {
    std::string missing = dir + "/absent";
    EXPECT_EQ(getQWZSecurityDescriptor(nullptr, missing.c_str(), SD_OBJECT_FILE), nullptr);
    EXPECT_TRUE(wasLogged("The 1st query for SD failed, error %ld."));
    EXPECT_TRUE(wasLogged("getObjectSD failed: %N."));

    logged.clear();
    EXPECT_EQ(getObjectSD(file.c_str(), 7, OWNER_SECURITY_INFORMATION), nullptr);
    EXPECT_TRUE(wasLogged("The second argument is incorrect."));
    EXPECT_EQ(getObjectSD(file.c_str(), SD_OBJECT_SERVICE, OWNER_SECURITY_INFORMATION), nullptr);

    EXPECT_EQ(getQWZSecurityDescriptor("OTHERHOST", file.c_str(), SD_OBJECT_FILE), nullptr);
    freeSecurityDescriptorInfo(nullptr);
}

TEST_F(FileSecurity, ObjectDescriptorHoldsOnlyThePartsAskedFor) {
    std::unique_ptr<SECURITY_DESCRIPTOR, decltype(&std::free)> sd(
        getObjectSD(file.c_str(), SD_OBJECT_FILE, DACL_SECURITY_INFORMATION), &std::free);
    ASSERT_TRUE(sd);
    EXPECT_TRUE(sd->Control & SE_SELF_RELATIVE);
    EXPECT_EQ(sd->Owner, nullptr);
    EXPECT_EQ(sd->Group, nullptr);
    BOOL present = 0, defaulted = 0;
    ACL *acl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(sd.get(), &present, &acl, &defaulted));
    EXPECT_TRUE(present);
    ASSERT_NE(acl, nullptr);
}

TEST(SimpleDescriptors, GrantForms) {
    SID bob;
    userSid(1002, &bob);
    struct Case {
        int grant;
        const SID *account;
        bool present;
        int entries;
    } cases[] = {
        {0, nullptr, true, 0}, {0, &bob, true, 0}, {1, &bob, true, 1}, {1, nullptr, false, 0}};
    for (const auto &c : cases) {
        SECURITY_DESCRIPTOR *sd = initSD();
        ASSERT_NE(sd, nullptr);
        ASSERT_EQ(initSdAcl(sd, c.grant, c.account, GENERIC_READ | GENERIC_WRITE), 1);
        BOOL present = 0, defaulted = 1;
        ACL *acl = nullptr;
        ASSERT_TRUE(GetSecurityDescriptorDacl(sd, &present, &acl, &defaulted));
        EXPECT_EQ(present != 0, c.present) << c.grant;
        EXPECT_FALSE(defaulted);
        if (c.present) {
            ASSERT_NE(acl, nullptr);
            EXPECT_EQ(acl->AceCount, c.entries);
            EXPECT_EQ(acl->AclSize, 1024);
            if (c.entries == 1) {
                void *p = nullptr;
                ASSERT_TRUE(GetAce(acl, 0, &p));
                auto *ace = static_cast<ACCESS_ALLOWED_ACE *>(p);
                EXPECT_TRUE(EqualSid(&ace->Sid, &bob));
                EXPECT_EQ(ace->Mask, GENERIC_READ | GENERIC_WRITE);
                EXPECT_FALSE(GetAce(acl, 1, &p));
            }
        }
        EXPECT_EQ(freeSdAcl(sd), 1);
        std::free(sd);
    }
}

TEST_F(FileSecurity, AppliedDescriptorsBecomeModeBits) {
    fake_accounts::Installed db;
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    SID owner, group, everyone, stranger;
    userSid(static_cast<std::uint32_t>(st.st_uid), &owner);
    groupSid(static_cast<std::uint32_t>(st.st_gid), &group);
    everyoneSid(&everyone);
    userSid(static_cast<std::uint32_t>(st.st_uid) + 7, &stranger);
    struct Entry {
        const SID *sid;
        DWORD mask;
    };
    struct Case {
        const char *what;
        int grant;  // 1 with entries, 0 for an empty list, -1 for no list
        std::vector<Entry> entries;
        int result;
        mode_t mode;
    } cases[] = {
        {"owner only", 1, {{&owner, GENERIC_READ | GENERIC_WRITE}}, 1, 0600},
        {"empty list", 0, {}, 1, 0000},
        {"no list", -1, {}, 1, 0777},
        {"owner, group and everyone",
         1,
         {{&owner, FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE},
          {&group, FILE_GENERIC_READ},
          {&everyone, FILE_GENERIC_EXECUTE}},
         1,
         0741},
        {"another account", 1, {{&stranger, GENERIC_READ}}, 0, 0741},
    };
    for (const auto &c : cases) {
        SECURITY_DESCRIPTOR *sd = initSD();
        ASSERT_NE(sd, nullptr);
        if (c.grant < 0) {
            ASSERT_EQ(initSdAcl(sd, 1, nullptr, 0), 1);
        } else {
            ASSERT_EQ(initSdAcl(sd, 0, nullptr, 0), 1);
            ACL *acl = sd->Dacl;
            for (const auto &e : c.entries)
                ASSERT_TRUE(AddAccessAllowedAce(acl, ACL_REVISION, e.mask, e.sid));
        }
        logged.clear();
        EXPECT_EQ(setObjectSD(file.c_str(), SD_OBJECT_FILE, DACL_SECURITY_INFORMATION, sd),
                  c.result)
            << c.what;
        EXPECT_EQ(modeOf(file), c.mode) << c.what;
        if (c.result == 0) {
            EXPECT_TRUE(wasLogged("Can not set security descriptor, error %ld."));
        }
        freeSdAcl(sd);
        std::free(sd);
    }
    EXPECT_EQ(setObjectSD(file.c_str(), 9, DACL_SECURITY_INFORMATION, nullptr), 0);
    EXPECT_TRUE(wasLogged("The type argument is incorrect."));
}

TEST_F(FileSecurity, AppliedOwnerChangesTheFileOwner) {
    fake_accounts::Installed db;
    if (geteuid() != 0)
        GTEST_SKIP() << "chown needs root";
    SID alice, staff;
    userSid(1001, &alice);
    groupSid(50, &staff);
    SECURITY_DESCRIPTOR *sd = initSD();
    ASSERT_NE(sd, nullptr);
    SetSecurityDescriptorOwner(sd, &alice, 0);
    SetSecurityDescriptorGroup(sd, &staff, 0);
    ASSERT_EQ(initSdAcl(sd, 1, &alice, GENERIC_READ | GENERIC_WRITE), 1);
    EXPECT_EQ(setObjectSD(file.c_str(), SD_OBJECT_FILE,
                          OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION |
                              DACL_SECURITY_INFORMATION,
                          sd),
              1);
    freeSdAcl(sd);
    std::free(sd);
    SdInfo info = this->info();
    ASSERT_TRUE(info);
    EXPECT_STREQ(info->owner, "alice");
    EXPECT_STREQ(info->group, "staff");
    ASSERT_EQ(info->numAces, 1);
    EXPECT_STREQ(info->aces[0].name, "alice");
    EXPECT_EQ(modeOf(file), 0600u);
}

// This platform has no window stations or desktops: none opens, the process
// has none, no descriptor can be set on one.  The routines that open them to
// every account log the failure and give their failed result.
TEST_F(FileSecurity, WindowStationsAndDesktopsCannotBeOpenedUp) {
    SetLastError(0);
    EXPECT_EQ(GetProcessWindowStation(), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    EXPECT_EQ(OpenWindowStation("WinSta0", 0, MAXIMUM_ALLOWED), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    EXPECT_EQ(OpenDesktop("Default", 0, 0, MAXIMUM_ALLOWED), nullptr);
    EXPECT_EQ(GetThreadDesktop(GetCurrentThreadId()), nullptr);

    int object = 0;
    EXPECT_EQ(setUserObjectAllAccess(&object), 0);
    EXPECT_TRUE(wasLogged("%s: SetUserObjectSecurity failed: %N"));

    struct Case {
        const char *value;  // ZQV_LOGON_DESKTOP, null: unset
        bool tried;         // the station is asked for
    };
    const char *saved = std::getenv("ZQV_LOGON_DESKTOP");
    const std::string keep = saved != nullptr ? saved : "";
    for (const Case &c : {Case{nullptr, false}, Case{"yes", true}, Case{"__zqv__", true}}) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "(unset)");
        logged.clear();
        if (c.value != nullptr)
            setenv("ZQV_LOGON_DESKTOP", c.value, 1);
        else
            unsetenv("ZQV_LOGON_DESKTOP");
        setWinStatDesktopAccess();
        EXPECT_EQ(wasLogged("%s: OpenWindowStation failed: %N"), c.tried);
        EXPECT_EQ(logged.size(), c.tried ? 1u : 0u);
    }
    if (saved != nullptr)
        setenv("ZQV_LOGON_DESKTOP", keep.c_str(), 1);
    else
        unsetenv("ZQV_LOGON_DESKTOP");
}
