// Switching the calling thread to a scheduler user: the kept token and the
// last user, where the stored password comes from, the logon type, profiles,
// logon tokens for users, the other threads and the children started while
// switched, and the time of the last reboot.
//
// Changing credentials needs user ID 0: the tests skip otherwise.  Every
// test gives the thread its own credentials back.
#include "baselib/cluster/identity_change.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "baselib/cluster/password_requests.h"
#include "baselib/conf/params.h"
#include "baselib/proc/job_control.h"
#include "baselib/proc/nt_lib.h"
#include "baselib/proc/proc_start.h"
#include "baselib/proc/proc_table.h"
#include "baselib/runtime/log_class.h"
#include "tests/baselib/cluster/hxd_info_fixture.h"
#include "tests/fakes/log_capture.h"
#include "tests/winlib/pam_fixture.h"
#include "winlib/accounts.h"
#include "winlib/identity_switch.h"
#include "winlib/pam_logon.h"
#include "winlib/password_cipher.h"
#include "winlib/password_store.h"
#include "winlib/qwz_errno.h"
#include "winlib/user_map.h"

namespace {

// The unprivileged account the switches take on.
constexpr const char *kUser = "nobody";
constexpr const char *kStorePw = "from the store";
constexpr const char *kDaemonPw = "from a daemon";

// Test keys of this file only.
const char *const idchKeyFile =
    "passwordDesKey=0123456789ABCDEF\n"
    "passwordAesKey=000102030405060708090a0b0c0d0e0f\n"
    "passwordAesIv=0f0e0d0c0b0a09080706050403020100\n";

// What the logon seam saw, and what it answers.
struct LogonSeen {
    std::string account;
    std::string password;
    int type;
};
std::vector<LogonSeen> logons;
int logonAnswer = 0;
int recordLogon(const char *account, const char *, const char *password, int type) {
    logons.push_back({account, password, type});
    return logonAnswer;
}

unsigned versionMajor = 10, versionMinor = 0;
int testVersion(unsigned *major, unsigned *minor) {
    *major = versionMajor;
    *minor = versionMinor;
    return 0;
}

uid_t effectiveUid() {
    uid_t r, e, s;
    getresuid(&r, &e, &s);
    return e;
}

uid_t uidOf(const char *name) {
    const passwd *pw = getpwnam(name);
    return pw != nullptr ? pw->pw_uid : static_cast<uid_t>(-1);
}

// The load-information fixture: its test daemon answers for the local host
// "myhost"; "h1" resolves to an address where no daemon listens.
class IdentityChange : public infofix::InfoTest {
  protected:
    void SetUp() override {
        if (geteuid() != 0)
            GTEST_SKIP() << "switching identities needs user ID 0";
        InfoTest::SetUp();
        started_ = true;
        for (const char *n : {"QWZ_LOGON_SVC", "ZQV_SERVICEISADMIN"}) unsetenv(n);
        setParam(BP_ZQV_HXD_API_NTRIES, "1");
        setParam(BP_ZQV_GETPASSWD_RETRY_COUNT, "0");
        setParam(BP_ZQV_PASSWD_DIR, dir_.c_str());

        std::ofstream(dir_ + "/" + PASSWORD_KEY_FILE) << idchKeyFile;
        ASSERT_EQ(chmod((dir_ + "/" + PASSWORD_KEY_FILE).c_str(), 0600), 0);
        savedKeyOwner_ = ntSetPasswordKeyOwner(geteuid());
        ntSetIdentityParam("ZQV_SECUREDIR", dir_.c_str());
        ntSetIdentityParam("ZQV_USER_DOMAIN", ".");
        writeStore({{kUser, encrypt(kStorePw)}});
        forgetMasterCandHosts_();

        logons.clear();
        logonAnswer = 0;
        savedLogon_ = setLogonUserFunc_(recordLogon);
        versionMajor = 10;
        versionMinor = 0;
        savedVersion_ = setSystemVersionFunc_(testVersion);
        savedClasses_ = logClassMask;
    }

    void TearDown() override {
        if (!started_)
            return;
        EXPECT_EQ(revertToSelf_(), 1);
        EXPECT_EQ(effectiveUid(), 0u);
        closeLogonToken_(hCurrentUserToken_);
        hCurrentUserToken_ = nullptr;
        lastUser[0] = '\0';
        setLogonTypeHint(0);
        setLogonSessionId(0);
        userProfileFlag_ = 3;
        logClassMask = savedClasses_;
        setLogonUserFunc_(savedLogon_);
        setSystemVersionFunc_(savedVersion_);
        for (int row : {BP_ZQV_PASSWD_DIR, BP_ZQV_LOAD_USER_PROFILE, BP_ZQV_GETPASSWD_RETRY_COUNT})
            setParam(row, nullptr);
        forgetMasterCandHosts_();
        ntSetIdentityParam("ZQV_SECUREDIR", nullptr);
        ntSetIdentityParam("ZQV_USER_DOMAIN", nullptr);
        ntSetPasswordKeyOwner(savedKeyOwner_);
        for (const char *n : {"QWZ_LOGON_SVC", "ZQV_SERVICEISADMIN"}) unsetenv(n);
        InfoTest::TearDown();
    }

    static std::string encrypt(const char *plain) {
        char *text = desEncryptPassword(plain);
        std::string s = text != nullptr ? text : "";
        std::free(text);
        return s;
    }

    // The password store file, one record per (user, text).
    void writeStore(const std::vector<std::pair<std::string, std::string>> &rows) {
        std::ofstream out(dir_ + "/" + PASSWD_STORE_FILE, std::ios::binary | std::ios::trunc);
        for (const auto &[user, text] : rows) {
            userPasswdRec rec{};
            std::snprintf(rec.user, sizeof rec.user, "%s", user.c_str());
            std::memcpy(rec.passwd, text.data(), std::min(text.size(), sizeof rec.passwd));
            out.write(reinterpret_cast<const char *>(&rec), sizeof rec);
        }
    }

    // The master list row names host, and the test daemon holds the user's
    // password text (none when empty).
    void useDaemons(int listRow, const char *host, const std::string &text,
                    const char *user = kUser) {
        setParam(listRow, host);
        forgetMasterCandHosts_();
        resetHxdCallState_();
        char account[64];
        formatAccountName(user, account, sizeof account);
        if (!text.empty())
            hxd->setPassword(account, text);
    }

    bool started_ = false;
    uid_t savedKeyOwner_ = 0;
    LogonUserFunc savedLogon_ = nullptr;
    SystemVersionFunc savedVersion_ = nullptr;
    std::uint32_t savedClasses_ = 0;
};

TEST_F(IdentityChange, SecondSwitchToTheSameUserOnlyImpersonatesAgain) {
    ASSERT_EQ(procChangeUser_(kUser), 0);
    ASSERT_EQ(logons.size(), 1u);
    EXPECT_EQ(logons[0].password, kStorePw);
    EXPECT_EQ(logons[0].type, LOGON32_LOGON_BATCH);
    EXPECT_STREQ(lastUser, kUser);
    ASSERT_NE(hCurrentUserToken_, nullptr);
    logonToken *first = hCurrentUserToken_;
    EXPECT_EQ(effectiveUid(), uidOf(kUser));
    win::SID sid, want;
    ASSERT_TRUE(win::threadTokenUser(&sid));
    win::userSid(uidOf(kUser), &want);
    EXPECT_TRUE(win::EqualSid(&sid, &want));

    // Back to itself, then the same user and the kept token's own name.
    for (const char *name : {kUser, "_lastuser_"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(revertToSelf_(), 1);
        EXPECT_EQ(effectiveUid(), 0u);
        EXPECT_FALSE(win::threadTokenUser(&sid));
        EXPECT_EQ(procChangeUser_(name), 0);
        EXPECT_EQ(effectiveUid(), uidOf(kUser));
        EXPECT_EQ(hCurrentUserToken_, first);
    }
    EXPECT_EQ(logons.size(), 1u);
    // Switching while switched goes straight to another user (the store is
    // closed to the switched thread; the daemons answer it).
    useDaemons(BP_ZQV_MASTER_LIST, "myhost", encrypt("other"), "daemon");
    EXPECT_EQ(procChangeUser_("daemon"), 0);
    EXPECT_EQ(effectiveUid(), uidOf("daemon"));
    EXPECT_STREQ(lastUser, "daemon");
    EXPECT_EQ(logons.size(), 2u);
}

TEST_F(IdentityChange, LastUserWithoutKeptTokenChangesNothing) {
    std::snprintf(lastUser, sizeof lastUser, "%s", "earlier");
    EXPECT_EQ(procChangeUser_("_lastuser_"), 0);
    EXPECT_TRUE(logons.empty());
    EXPECT_EQ(effectiveUid(), 0u);
    EXPECT_EQ(hCurrentUserToken_, nullptr);
    EXPECT_STREQ(lastUser, "earlier");
    win::SID sid;
    EXPECT_FALSE(win::threadTokenUser(&sid));
}

TEST_F(IdentityChange, PasswordComesFromTheStoreWithoutMasterListsElseFromTheDaemons) {
    struct Case {
        int listRow;  // -1: neither list
        const char *password;
        bool fromDaemon;  // the daemon was asked (request 27)
    } cases[] = {
        {-1, kStorePw, false},
        {BP_ZQV_MASTER_LIST, kDaemonPw, true},
        {BP_ZAN_MASTER_LIST, kDaemonPw, true},
    };
    int fetched = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.listRow);
        logons.clear();
        if (c.listRow >= 0)
            useDaemons(c.listRow, "myhost", encrypt(kDaemonPw));
        ASSERT_EQ(procChangeUser_(kUser), 0);
        ASSERT_EQ(logons.size(), 1u);
        EXPECT_EQ(logons[0].password, c.password);
        EXPECT_EQ(hxd->count(27) > fetched, c.fromDaemon);
        fetched = hxd->count(27);
        // The next case logs on afresh.
        ASSERT_EQ(revertToSelf_(), 1);
        lastUser[0] = '\0';
        setParam(BP_ZQV_MASTER_LIST, nullptr);
        setParam(BP_ZAN_MASTER_LIST, nullptr);
    }
}

TEST_F(IdentityChange, SwitchFailingBeforeTheLogonKeepsTheKeptToken) {
    // A kept token of an earlier switch.
    ASSERT_EQ(procChangeUser_(kUser), 0);
    ASSERT_EQ(revertToSelf_(), 1);
    logonToken *kept = hCurrentUserToken_;
    ASSERT_NE(kept, nullptr);
    logons.clear();
    struct Case {
        const char *what;
        const char *user;
        std::vector<std::pair<std::string, std::string>> store;
        int result;
        const char *logged;
    } cases[] = {
        {"no store entry", "daemon", {}, QWZE_NO_PASSWD, "Unable to get passwd entry"},
        {"text that does not decrypt",
         "daemon",
         {{"daemon", "abc"}},
         QWZE_NO_PASSWD,
         "Unable to decrypt passwd"},
        {"no account", "no-such-user-zqvt", {}, QWZE_BADUSER, "getOSUserName_"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        writeStore(c.store);
        LogCapture log;
        EXPECT_EQ(procChangeUser_(c.user), c.result);
        EXPECT_TRUE(LogCapture::saw(c.logged));
        EXPECT_EQ(hCurrentUserToken_, kept);
        EXPECT_STREQ(lastUser, kUser);
        EXPECT_EQ(effectiveUid(), 0u);
    }
    EXPECT_TRUE(logons.empty());
}

// A user the daemons do not know (119) reads as no password; a daemon that
// does not answer leaves its own error.  The store is not asked when a
// master list is set.  (One case a test: the call layer keeps state.)
TEST_F(IdentityChange, UserUnknownToTheDaemonsHasNoPassword) {
    useDaemons(BP_ZQV_MASTER_LIST, "myhost", "");
    LogCapture log;
    EXPECT_EQ(procChangeUser_(kUser), QWZE_NO_PASSWD);
    EXPECT_TRUE(LogCapture::saw("Unable to get passwd entry for user <nobody>"));
    EXPECT_TRUE(logons.empty());
    EXPECT_EQ(hCurrentUserToken_, nullptr);
}

TEST_F(IdentityChange, SilentDaemonGivesItsError) {
    useDaemons(BP_ZQV_MASTER_LIST, "h1", "");
    LogCapture log;
    EXPECT_EQ(procChangeUser_(kUser), QWZE_TIME_OUT);
    EXPECT_TRUE(LogCapture::saw("Unable to get passwd entry for user <nobody>"));
    EXPECT_TRUE(logons.empty());
    EXPECT_EQ(hCurrentUserToken_, nullptr);
}

TEST_F(IdentityChange, RefusedLogonLeavesNoKeptToken) {
    ASSERT_EQ(procChangeUser_(kUser), 0);
    ASSERT_EQ(revertToSelf_(), 1);
    logonAnswer = 1326;
    writeStore({{"daemon", encrypt("other")}});
    LogCapture log;
    EXPECT_EQ(procChangeUser_("daemon"), QWZE_LOGON_FAIL);
    EXPECT_TRUE(LogCapture::saw("LogonUser(daemon,"));
    EXPECT_EQ(hCurrentUserToken_, nullptr);
    EXPECT_STREQ(lastUser, kUser);  // the earlier name stays
    EXPECT_EQ(effectiveUid(), 0u);
    // With no token kept, "_lastuser_" changes nothing.
    EXPECT_EQ(procChangeUser_("_lastuser_"), 0);
    EXPECT_EQ(effectiveUid(), 0u);
}

TEST_F(IdentityChange, PamDecidesTheLogonWithTheStoredPassword) {
    // The real logon: PAM under a test folder of services.
    setLogonUserFunc_(nullptr);
    PamFolder pam;
    struct Case {
        const char *service;
        const char *stored;
        int result;
    } cases[] = {
        {"permit", kStorePw, 0},
        {"deny", kStorePw, QWZE_LOGON_FAIL},
        {"noaccount", kStorePw, QWZE_LOGON_FAIL},
        {"secret", "s3cret", 0},  // the decrypted password reaches PAM
        {"secret", "s3cret ", QWZE_LOGON_FAIL},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.service) + " with '" + c.stored + "'");
        PamFolder::use(c.service);
        writeStore({{kUser, encrypt(c.stored)}});
        EXPECT_EQ(procChangeUser_(kUser), c.result);
        EXPECT_EQ(hCurrentUserToken_ != nullptr, c.result == 0);
        EXPECT_EQ(effectiveUid(), c.result == 0 ? uidOf(kUser) : 0u);
        ASSERT_EQ(revertToSelf_(), 1);
        lastUser[0] = '\0';
    }
}

TEST_F(IdentityChange, LogonTypeFromTheHintAndQwzLogonSvc) {
    struct Case {
        const char *svc;  // null: unset
        unsigned major, minor;
        int hint;
        int type;
    } cases[] = {
        {nullptr, 6, 1, 0, LOGON32_LOGON_BATCH},
        {"nt6.1 nt6.2", 6, 1, 0, LOGON32_LOGON_SERVICE},
        {"nt6.1 nt6.2", 10, 0, 0, LOGON32_LOGON_BATCH},
        {"NT10.0", 10, 0, 0, LOGON32_LOGON_SERVICE},
        {nullptr, 10, 0, LOGON32_LOGON_INTERACTIVE, LOGON32_LOGON_INTERACTIVE},
        {"nt10.0", 10, 0, LOGON32_LOGON_INTERACTIVE, LOGON32_LOGON_SERVICE},
        // Only the first 127 characters are searched.
        {"                                                                "
         "                                                              nt6.1",
         6, 1, 0, LOGON32_LOGON_BATCH},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.svc ? c.svc : "<unset>") + " on " + std::to_string(c.major) +
                     "." + std::to_string(c.minor));
        if (c.svc)
            setenv("QWZ_LOGON_SVC", c.svc, 1);
        else
            unsetenv("QWZ_LOGON_SVC");
        versionMajor = c.major;
        versionMinor = c.minor;
        setLogonTypeHint(c.hint);
        logons.clear();
        LogCapture log;
        ASSERT_EQ(procChangeUser_(kUser), 0);
        ASSERT_EQ(logons.size(), 1u);
        EXPECT_EQ(logons[0].type, c.type);
        EXPECT_EQ(LogCapture::saw("Logon as service, QWZ_LOGON_SVC="),
                  c.type == LOGON32_LOGON_SERVICE);
        ASSERT_EQ(revertToSelf_(), 1);
        lastUser[0] = '\0';
    }
}

TEST_F(IdentityChange, NoProfileIsLoaded) {
    logClassMask |= LC_EXEC;
    struct Case {
        const char *load;   // ZQV_LOAD_USER_PROFILE
        const char *admin;  // ZQV_SERVICEISADMIN; null: unset
        bool wanted;
    } cases[] = {
        {"local", nullptr, false}, {"local", "no", false},  {"LOCAL", "Yes", true},
        {"roaming", "yes", true},  {"never", "yes", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.load) + "/" + (c.admin ? c.admin : "<unset>"));
        setParam(BP_ZQV_LOAD_USER_PROFILE, c.load);
        if (c.admin)
            setenv("ZQV_SERVICEISADMIN", c.admin, 1);
        else
            unsetenv("ZQV_SERVICEISADMIN");
        LogCapture log;
        ASSERT_EQ(procChangeUser_(kUser), 0);
        EXPECT_EQ(LogCapture::saw("Will not load profile"), !c.wanted);
        EXPECT_EQ(hProfileInfo_, nullptr);
        EXPECT_EQ(userProfileFlag_, 3);
        ASSERT_EQ(revertToSelf_(), 1);
        lastUser[0] = '\0';
    }
}

TEST_F(IdentityChange, TokenForUserUsesTheHintAndBatchForNone) {
    struct Case {
        int hint;
        int type;
        int hintAfter;
    } cases[] = {
        {0, LOGON32_LOGON_BATCH, LOGON32_LOGON_BATCH},
        {LOGON32_LOGON_INTERACTIVE, LOGON32_LOGON_INTERACTIVE, LOGON32_LOGON_INTERACTIVE},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.hint);
        setLogonTypeHint(c.hint);
        logons.clear();
        logonToken **holder = getTokenForUser_(kUser);
        ASSERT_NE(holder, nullptr);
        ASSERT_NE(*holder, nullptr);
        EXPECT_EQ((*holder)->uid, uidOf(kUser));
        closeLogonToken_(*holder);
        std::free(holder);
        ASSERT_EQ(logons.size(), 1u);
        EXPECT_EQ(logons[0].type, c.type);
        EXPECT_EQ(logons[0].password, kStorePw);
        EXPECT_EQ(getLogonTypeHint_(), c.hintAfter);
    }
    // Neither the kept token nor the thread changes; failures give null.
    EXPECT_EQ(hCurrentUserToken_, nullptr);
    EXPECT_EQ(effectiveUid(), 0u);
    logonAnswer = 1326;
    EXPECT_EQ(getTokenForUser_(kUser), nullptr);
    logonAnswer = 0;
    writeStore({});
    EXPECT_EQ(getTokenForUser_(kUser), nullptr);
    EXPECT_EQ(getTokenForUser_("no-such-user-zqvt"), nullptr);
}

TEST_F(IdentityChange, OtherThreadsStayThemselves) {
    std::promise<void> switched, checked;
    uid_t inThread = 0;
    bool threadSid = false;
    std::thread worker([&] {
        if (procChangeUser_(kUser) == 0)
            inThread = effectiveUid();
        win::SID sid;
        threadSid = win::threadTokenUser(&sid) != 0;
        switched.set_value();
        checked.get_future().wait();
        revertToSelf_();
    });
    switched.get_future().wait();
    // The switched thread runs as the user while this one is still root.
    EXPECT_EQ(inThread, uidOf(kUser));
    EXPECT_TRUE(threadSid);
    EXPECT_EQ(effectiveUid(), 0u);
    win::SID sid;
    EXPECT_FALSE(win::threadTokenUser(&sid));
    EXPECT_EQ(access("/root", W_OK), 0);
    std::thread other([&] { inThread = effectiveUid(); });
    other.join();
    EXPECT_EQ(inThread, 0u);
    checked.set_value();
    worker.join();
}

// Starts "sh -c script" with its output into a pipe, as a job or not; the
// output once the child has ended.
std::string runSwitched(const char *script, std::uint32_t flags) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return "<no pipe>";
    win::HANDLE writeEnd = win::handleFromFd(fds[1], win::HandleKind::Pipe);
    std::uint32_t mask = PROC_REDIR_STDOUT;
    procStartAttr attr{1, &mask, &writeEnd, -1, nullptr, nullptr, nullptr, nullptr};
    const char *argv[] = {"/bin/sh", "-c", script, nullptr};
    procTabEnt rec{};
    const int rc = procStart_(const_cast<char **>(argv), nullptr, flags, &attr, &rec);
    win::CloseHandle(writeEnd);
    std::string out;
    char buf[256];
    for (ssize_t n; rc == 0 && (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, n);
    close(fds[0]);
    if (rc != 0)
        return "<not started: " + std::to_string(rc) + ">";
    const bool job = (flags & PROC_START_JOB) != 0;
    const int id = static_cast<int>(job ? rec.jobNum : rec.pid);
    EXPECT_EQ(procWaitChld_(id, nullptr, nullptr, job ? PROC_WJOB : 0), job ? 0 : id);
    return out;
}

TEST_F(IdentityChange, ChildrenOfASwitchedThreadRunAsTheUser) {
    ASSERT_EQ(initNtLib_(), 0);
    ASSERT_EQ(procChangeUser_(kUser), 0);
    const std::string uid = std::to_string(uidOf(kUser));
    const std::string want = uid + " " + uid + " " + std::to_string(getpwnam(kUser)->pw_gid) + "\n";
    const char *script = "echo $(id -u) $(id -ru) $(id -g)";
    EXPECT_EQ(runSwitched(script, 0), want);
    EXPECT_NE(hCurrentUserToken_, nullptr);
    // A job takes the token over; its thread is one of this process, not
    // of the user.
    EXPECT_EQ(runSwitched(script, PROC_START_JOB), want);
    EXPECT_EQ(hCurrentUserToken_, nullptr);
    EXPECT_STREQ(jobState_.user1, "root");
    EXPECT_EQ(effectiveUid(), uidOf(kUser));  // the caller still acts as the user
}

TEST(BootTime, IsNowLessTheUptime) {
    double uptime = 0;
    std::ifstream("/proc/uptime") >> uptime;
    LogCapture log;
    std::int64_t boot = 0;
    EXPECT_EQ(getBootTime(&boot), 0);
    const double want = static_cast<double>(std::time(nullptr)) - uptime;
    EXPECT_NEAR(static_cast<double>(boot), want, 2.0);
    EXPECT_TRUE(LogCapture::saw("getBootTime: Last reboot on "));
}

}  // namespace
