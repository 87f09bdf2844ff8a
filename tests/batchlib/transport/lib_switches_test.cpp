// The time hook, the default callbacks and the small library services.
#include "batchlib/transport/lib_switches.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "baselib/auth/krb_ticket.h"
#include "baselib/comm/fixed_io.h"
#include "baselib/conf/resources.h"
#include "baselib/conf/shared_file.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/text.h"
#include "baselib/xdr/auth_xdr.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/log_capture.h"
#include "winlib/identity.h"
#include "winlib/qwz_errno.h"

namespace {

std::int64_t fixedHook(void *a, void *, void *, void *d) {
    return a == d ? 42 : -1;
}

TEST(TimeHook, DefaultAndInstalled) {
    std::int64_t before = static_cast<std::int64_t>(std::time(nullptr));
    std::int64_t now = callTimeHook(nullptr, nullptr, nullptr, nullptr);
    EXPECT_GE(now, before);
    EXPECT_LE(now, before + 5);
    std::int64_t stored = 0;
    EXPECT_EQ(currentTimeSeconds(&stored), stored);
    EXPECT_GE(stored, before);

    int token = 0;
    setTimeHook(fixedHook);
    EXPECT_EQ(callTimeHook(&token, nullptr, nullptr, &token), 42);
    EXPECT_EQ(callTimeHook(&token, nullptr, nullptr, nullptr), -1);
    setTimeHook(nullptr);
    EXPECT_GE(callTimeHook(nullptr, nullptr, nullptr, nullptr), before);
}

TEST(Callbacks, DefaultsAndPause) {
    noOpCallback(nullptr);
    EXPECT_EQ(alwaysOne(nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(returnZeroA(nullptr, 1, 2, nullptr), 0);
    EXPECT_EQ(returnZeroB(nullptr, 1, 2, nullptr), 0);
    EXPECT_EQ(returnZeroC(1, nullptr, nullptr, nullptr), 0);
    // The pause is the millisecond sleep, here recorded instead of slept.
    static std::vector<int> pauses;
    EXPECT_EQ(setSwitchPause_([](int ms) { pauses.push_back(ms); }), &sleepMs_);
    pauseIfSet(0);
    EXPECT_TRUE(pauses.empty());
    pauseIfSet(1);
    pauseIfSet(-3);
    EXPECT_EQ(pauses, (std::vector<int>{1001, 1001}));
    setSwitchPause_(nullptr);
}

TEST(AuthBit, NonInteractive) {
    LogCapture capture;
    std::uint32_t saved = logClassMask;
    zqvAuth auth{};
    auth.options = 0x1;
    logClassMask = LC_AUTH;
    setAuthNonInteractBit(&auth);
    logClassMask = saved;
    EXPECT_EQ(auth.options, 0x5);
    EXPECT_TRUE(LogCapture::saw(
        "setAuthNonInteractBit: Set zqvAuth Non-Interactive bit. New options field value = 5"));
    setAuthNonInteractBit(nullptr);
}

TEST(TimeText, OwnBufferSurvivesGetTimeText) {
    time_t t1 = 0;
    time_t t2 = 86400 * 400;
    const char *mine = timeStyleText(t1, 5);
    std::string expected = getTimeText(0, 5, &t1);
    getTimeText(0, 5, &t2);
    EXPECT_EQ(std::string(mine), expected);
    EXPECT_EQ(timeStyleText(t2, 5), mine);  // the same buffer, overwritten
    EXPECT_NE(std::string(mine), expected);
}

TEST(BuiltInResources, AppendsSlotsAndMaxslots) {
    qwzInfo info{};
    info.resTable = static_cast<resourceEntry *>(std::calloc(5, sizeof(resourceEntry)));
    info.nRes = 5;
    std::snprintf(info.resTable[4].name, sizeof info.resTable[4].name, "mem");
    addBatchBuiltInResource(&info);
    ASSERT_EQ(info.nRes, 7);
    EXPECT_STREQ(info.resTable[4].name, "mem");
    const resourceEntry &slots = info.resTable[5];
    const resourceEntry &maxslots = info.resTable[6];
    EXPECT_STREQ(slots.name, "slots");
    EXPECT_STREQ(slots.description, "Unused slots of host(batch built-in resource)");
    EXPECT_EQ(slots.valueType, 1);
    EXPECT_EQ(slots.orderType, 1);
    EXPECT_EQ(slots.flags, 7);
    EXPECT_EQ(slots.interval, 0);
    EXPECT_STREQ(maxslots.name, "maxslots");
    EXPECT_STREQ(maxslots.description, "Maximum slots of host(batch built-in resource)");
    EXPECT_EQ(maxslots.flags, 261);
    // Zero padding to the fixed widths.
    for (std::size_t i = std::strlen(maxslots.name); i < sizeof maxslots.name; i++) {
        EXPECT_EQ(maxslots.name[i], '\0');
    }
    std::free(info.resTable);
    addBatchBuiltInResource(nullptr);
}

// A private directory with a file credential cache that names a principal
// and holds no tickets, which is all the user lookup reads.
class KrbCacheTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/c3bkrbXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        const char *old = getenv("KRB5CCNAME");
        if (old != nullptr) {
            savedCache = old;
            hadCache = true;
        }
    }
    void TearDown() override {
        if (hadCache) {
            setenv("KRB5CCNAME", savedCache.c_str(), 1);
        } else {
            unsetenv("KRB5CCNAME");
        }
        std::filesystem::remove_all(dir);
    }
    static void put32(std::string &out, std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            out += static_cast<char>((v >> shift) & 0xff);
        }
    }
    void writeCache(const std::string &user) {
        std::string bytes("\x05\x04\x00\x00", 4);  // version 4, no header tags
        put32(bytes, 1);                           // principal name type
        put32(bytes, 1);                           // one component
        std::string realm = "EXAMPLE.TEST";
        put32(bytes, static_cast<std::uint32_t>(realm.size()));
        bytes += realm;
        put32(bytes, static_cast<std::uint32_t>(user.size()));
        bytes += user;
        std::ofstream(dir + "/cc", std::ios::binary) << bytes;
        setenv("KRB5CCNAME", ("FILE:" + dir + "/cc").c_str(), 1);
    }
    // The libraries are unloaded again: a new load reports "loaded now".
    static void expectUnloaded() {
        int rc = krb5Init(nullptr, 0);
        if (rc >= 0) {
            EXPECT_EQ(rc, 0);
            krb5Unload_();
        }
    }
    static bool krbPresent() {
        int rc = krb5Init(nullptr, 0);
        krb5Unload_();
        return rc >= 0;
    }
    std::string dir;
    std::string savedCache;
    bool hadCache = false;
};

TEST_F(KrbCacheTest, NoLibrary) {
    const char *saved = krb5LibFiles_[KRB5_LIB_MAIN];
    krb5LibFiles_[KRB5_LIB_MAIN] = "libkrb5-absent.so.99";
    char user[64];
    zjqerrno = 0;
    EXPECT_EQ(krb5GetUserFromTicket(user, sizeof user), -1);
    EXPECT_EQ(zjqerrno, ZJQE_EXT_LIB);
    krb5LibFiles_[KRB5_LIB_MAIN] = saved;
}

TEST_F(KrbCacheTest, NoTicket) {
    if (!krbPresent()) {
        GTEST_SKIP() << "no Kerberos library on this host";
    }
    setenv("KRB5CCNAME", ("FILE:" + dir + "/missing").c_str(), 1);
    char user[64];
    zjqerrno = 0;
    qwzerrno = 0;
    EXPECT_EQ(krb5GetUserFromTicket(user, sizeof user), -1);
    EXPECT_EQ(zjqerrno, ZJQE_QWZ_LIB);
    EXPECT_EQ(qwzerrno, QWZE_EXTERNAL_AUTH);
    expectUnloaded();
}

TEST_F(KrbCacheTest, UnknownUserAndShortBuffer) {
    if (!krbPresent()) {
        GTEST_SKIP() << "no Kerberos library on this host";
    }
    char user[64];
    writeCache("nosuchuser_c3b");
    zjqerrno = 0;
    EXPECT_EQ(krb5GetUserFromTicket(user, sizeof user), -1);
    EXPECT_EQ(zjqerrno, ZJQE_PERMISSION);
    EXPECT_STREQ(user, "nosuchuser_c3b");  // the realm is cut off
    expectUnloaded();

    // A buffer too small for the name still holds a terminated text.
    char small[4];
    krb5GetUserFromTicket(small, sizeof small);
    EXPECT_EQ(std::strlen(small), 3u);
}

TEST_F(KrbCacheTest, KnownUser) {
    if (!krbPresent()) {
        GTEST_SKIP() << "no Kerberos library on this host";
    }
    char user[64];
    // The caller's account, when the platform layer knows it by that name.
    struct passwd *me = getpwuid(getuid());
    ASSERT_NE(me, nullptr);
    std::string name = me->pw_name;
    if (getpwnamRetry(name.c_str()) == nullptr) {
        GTEST_SKIP() << "the account layer does not know " << name;
    }
    writeCache(name);
    zjqerrno = 0;
    EXPECT_EQ(krb5GetUserFromTicket(user, sizeof user), 0);
    EXPECT_STREQ(user, name.c_str());
    expectUnloaded();
}

}  // namespace
