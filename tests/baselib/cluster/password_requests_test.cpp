// Password requests to the load-information daemons of the master candidate
// hosts, against test daemons that stand for the hosts h1, h2 and h3 and
// for the local host myhost, and the session password prompt.
#include "baselib/cluster/password_requests.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "baselib/cluster/hxd_request.h"
#include "baselib/conf/params.h"
#include "tests/baselib/auth/auth_test_util.h"
#include "tests/baselib/cluster/hxd_info_fixture.h"
#include "tests/fakes/log_capture.h"
#include "winlib/password_cipher.h"
#include "winlib/user_map.h"

namespace {

using fakes::FakeHxd;
using fakes::HxdPasswdSeen;
using fakes::HxdRule;

// Test keys of this file only.
const char *const pwrqTestKeys =
    "passwordDesKey=FEDCBA9876543210\n"
    "passwordAesKey=101112131415161718191a1b1c1d1e1f\n"
    "passwordAesIv=1f1e1d1c1b1a19181716151413121110\n";

// A plain name is the account of the domain CORP; "nobody" has no account.
int pwrqOSUserName(const char *name, char *account, int accountLen, char *domain, int domainLen) {
    if (std::strcmp(name, "nobody") == 0)
        return QWZE_BADUSER;
    std::snprintf(account, static_cast<size_t>(accountLen), "%s", name);
    std::snprintf(domain, static_cast<size_t>(domainLen), "%s", "CORP");
    return 0;
}

int pauses = 0;
int lastPauseMs = -1;
void countPause(int ms) {
    ++pauses;
    lastPauseMs = ms;
}

std::string des(const char *plain) {
    char *t = desEncryptPassword(plain);
    std::string s = t != nullptr ? t : "<null>";
    std::free(t);
    return s;
}

constexpr int SERVER = 0x1;

class PasswordRequestsTest : public infofix::InfoTest {
  protected:
    void SetUp() override {
        InfoTest::SetUp();
        for (const char *h : {"h1", "h2", "h3"}) {
            auto d =
                std::make_unique<FakeHxd>(hxd->port(), 30000, fake::forward()[h].addrs[0].c_str());
            ASSERT_TRUE(d->ok()) << h;
            daemons[h] = std::move(d);
        }
        daemons["myhost"] = nullptr;  // the test daemon of the fixture
        // Every host of the cluster's reply is a server with a memory figure
        // unless a test says otherwise.
        info.hosts.clear();
        for (const char *h : {"h1", "h2", "h3"}) host(h, SERVER, 512);
        hostTweak = [this](shortHInfo &r) { r.limit2 = maxMem[r.hostName]; };
        hxd->setHandler(HXD_GET_HOSTINFO, [this](const fakes::HxdSeen &req, std::string &body) {
            decisionReq dr{};
            if (infofix::decode(req.body, &dr, xdr_decisionReq)) {
                hostQueries.push_back(dr.resReq != nullptr ? dr.resReq : "");
                hostQueryOptions.push_back(dr.options);
            }
            infofix::release(&dr, xdr_decisionReq);
            body = hostReply(req);
            return 1;
        });
        setParam(BP_ZQV_HXD_API_NTRIES, "1");

        savedOps = *idOpsRecord();
        idOps *ops = idOpsRecord();
        ops->initialized = 1;
        ops->failed = 0;
        ops->getZQVUser_ = authtest::fakeGetZQVUser;
        ops->getOSUserName_ = pwrqOSUserName;
        ops->getOSUid_ = authtest::fakeGetOSUid;
        authtest::currentUser = "alice";

        keyDir = dir_ + "/secure";
        ASSERT_EQ(mkdir(keyDir.c_str(), 0700), 0);
        const std::string keys = keyDir + "/" + PASSWORD_KEY_FILE;
        std::ofstream(keys) << pwrqTestKeys;
        ASSERT_EQ(chmod(keys.c_str(), 0600), 0);
        savedOwner = ntSetPasswordKeyOwner(geteuid());
        ntSetIdentityParam("ZQV_SECUREDIR", keyDir.c_str());

        forgetMasterCandHosts_();
        setPasswdPause_(countPause);
        pauses = 0;
        setParam(BP_ZQV_GETPASSWD_RETRY_COUNT, nullptr);
        setParam(BP_ZQV_WINDOWS_HOST_TYPES, nullptr);
    }

    void TearDown() override {
        setPasswdPause_(nullptr);
        forgetMasterCandHosts_();
        setParam(BP_ZQV_GETPASSWD_RETRY_COUNT, nullptr);
        setParam(BP_ZQV_WINDOWS_HOST_TYPES, nullptr);
        ntSetIdentityParam("ZQV_SECUREDIR", nullptr);
        ntSetPasswordKeyOwner(savedOwner);
        *idOpsRecord() = savedOps;
        daemons.clear();
        InfoTest::TearDown();
    }

    // A host of the cluster's host reply.
    void host(const std::string &name, int flags, int mem) {
        infofix::HostRow row;
        row.name = name;
        row.flags = flags;
        row.window = "-";
        row.addr = name == "myhost" ? "127.0.0.1" : fake::forward()[name].addrs[0];
        info.hosts.push_back(row);
        maxMem[name] = mem;
    }

    FakeHxd &daemon(const std::string &name) { return name == "myhost" ? *hxd : *daemons.at(name); }

    // The password requests each host's daemon received, as "h3:27".
    std::vector<std::string> asked() {
        std::vector<std::string> out;
        for (auto &[name, d] : daemons)
            for (const HxdPasswdSeen &s : daemon(name).passwdRequests())
                out.push_back(name + ":" + std::to_string(s.opcode));
        return out;
    }
    int askedCount(const std::string &name, int opcode) { return daemon(name).count(opcode); }
    // The count once it has reached at least want (the daemons take the
    // datagrams on threads of their own, which a loaded machine can delay
    // past the client's short time-outs), waiting at most five seconds.
    int askedCountAtLeast(const std::string &name, int opcode, int want) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        int n = askedCount(name, opcode);
        while (n < want && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            n = askedCount(name, opcode);
        }
        return n;
    }

    std::map<std::string, std::unique_ptr<FakeHxd>> daemons;
    std::map<std::string, int> maxMem;
    std::vector<std::string> hostQueries;
    std::vector<int> hostQueryOptions;
    std::string keyDir;
    uid_t savedOwner = 0;
    idOps savedOps{};
};

TEST_F(PasswordRequestsTest, WithoutMasterListNothingIsAsked) {
    EXPECT_EQ(checkPassword("alice", "text"), 0);
    qwzerrno = 0;
    EXPECT_EQ(getPassword("alice"), nullptr);
    EXPECT_EQ(updatePassword("alice", "new", "old"), -1);
    EXPECT_EQ(qwzerrno, QWZE_BAD_ENV);
    qwzerrno = 0;
    EXPECT_EQ(removePassword("alice"), -1);
    EXPECT_EQ(qwzerrno, 0);
    int count = 7;
    EXPECT_EQ(getMasterCandHosts(&count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(asked().empty());
    EXPECT_TRUE(hostQueries.empty());
}

TEST_F(PasswordRequestsTest, CandidatesComeFromTheDecidingList) {
    struct Case {
        const char *zqv;
        const char *zan;
        std::vector<std::string> hosts;
    };
    const Case cases[] = {
        {"h1", nullptr, {"h1"}},
        {nullptr, " h2   h3 ", {"h2", "h3"}},
        {"h1", "h2 h3", {"h2", "h3"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.zqv ? c.zqv : "-") + "/" + (c.zan ? c.zan : "-"));
        setParam(BP_ZQV_MASTER_LIST, c.zqv);
        setParam(BP_ZAN_MASTER_LIST, c.zan);
        forgetMasterCandHosts_();
        int count = 0;
        char **list = getMasterCandHosts(&count);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(std::vector<std::string>(list, list + count), c.hosts);
        EXPECT_EQ(list[count], nullptr);
    }
    // The list is kept: a later change of the setting is not seen.
    setParam(BP_ZAN_MASTER_LIST, "h1");
    int count = 0;
    char **list = getMasterCandHosts(&count);
    EXPECT_EQ(std::vector<std::string>(list, list + count), (std::vector<std::string>{"h2", "h3"}));

    // getPassword asks the ZAN candidates, the last first.
    daemon("h1").setPassword("CORP\\alice", "from h1");
    daemon("h3").setPassword("CORP\\alice", "from h3");
    char *text = getPassword("alice");
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "from h3");
    std::free(text);
    EXPECT_EQ(asked(), std::vector<std::string>{"h3:27"});
}

TEST_F(PasswordRequestsTest, GetPasswordTakesTheFirstAnswer) {
    setParam(BP_ZQV_MASTER_LIST, "h1 h2 h3");
    HxdRule fail;
    fail.replyCode = 6;
    daemon("h3").setRule(HXD_PASSWD_FETCH, fail);
    const std::string full(64, 'p');
    daemon("h2").setPassword("CORP\\alice", full);
    daemon("h1").setPassword("CORP\\alice", "from h1");
    char *text = getPassword("alice");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), full);
    EXPECT_EQ(text[64], '\0');
    std::free(text);
    EXPECT_EQ(askedCount("h3", HXD_PASSWD_FETCH), 1);
    EXPECT_EQ(askedCount("h1", HXD_PASSWD_FETCH), 0);
    // The request carries the account form and two empty blocks.
    const auto seen = daemon("h2").passwdRequests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].user, "CORP\\alice");
    EXPECT_EQ(seen[0].block1, "");
    EXPECT_EQ(seen[0].block2, "");
}

TEST_F(PasswordRequestsTest, UnknownUserStopsGetPasswordAtOnce) {
    setParam(BP_ZQV_MASTER_LIST, "h1 h2 h3");
    daemon("h2").setPassword("CORP\\alice", "stored");
    // h3 has no entry for the user: it answers 119.
    EXPECT_EQ(getPassword("alice"), nullptr);
    EXPECT_EQ(qwzerrno, QWZE_NO_USER_PASSWD);
    EXPECT_EQ(asked(), std::vector<std::string>{"h3:27"});
    EXPECT_EQ(pauses, 0);
}

TEST_F(PasswordRequestsTest, RetryCountBoundsThePassesAfterTimeOuts) {
    setParam(BP_ZQV_MASTER_LIST, "h1 h2");
    HxdRule silent;
    silent.silent = true;
    for (const char *h : {"h1", "h2"}) daemon(h).setRule(HXD_PASSWD_FETCH, silent);
    // Only datagram calls to the candidates wait here: their time-outs are
    // shortened.
    setHxdSecondMs_(20);
    // The call layer asks a host once more the first time a call to it
    // fails; a first call meets both hosts.
    setParam(BP_ZQV_GETPASSWD_RETRY_COUNT, "0");
    EXPECT_EQ(getPassword("alice"), nullptr);
    // Its datagrams are all taken before the counting starts.
    for (const char *h : {"h1", "h2"}) {
        int last = -1;
        for (int i = 0; i < 100 && askedCount(h, HXD_PASSWD_FETCH) != last; ++i) {
            last = askedCount(h, HXD_PASSWD_FETCH);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    struct Case {
        const char *value;  // null: unset
        int retries;
        bool warned;
    };
    const Case cases[] = {
        {nullptr, 5, false}, {"0", 0, false},  {"2", 2, false},
        {"-1", 5, true},     {"abc", 5, true}, {"3x", 5, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        setParam(BP_ZQV_GETPASSWD_RETRY_COUNT, c.value);
        const int before1 = askedCount("h1", HXD_PASSWD_FETCH);
        const int before2 = askedCount("h2", HXD_PASSWD_FETCH);
        pauses = 0;
        LogCapture log;
        EXPECT_EQ(getPassword("alice"), nullptr);
        EXPECT_EQ(qwzerrno, QWZE_TIME_OUT);
        EXPECT_EQ(pauses, c.retries);
        EXPECT_EQ(askedCountAtLeast("h1", HXD_PASSWD_FETCH, before1 + c.retries + 1) - before1,
                  c.retries + 1);
        EXPECT_EQ(askedCountAtLeast("h2", HXD_PASSWD_FETCH, before2 + c.retries + 1) - before2,
                  c.retries + 1);
        EXPECT_EQ(LogCapture::saw("getPassword: Invalid ZQV_GETPASSWD_RETRY_COUNT value <" +
                                  std::string(c.value ? c.value : "") +
                                  ">,require a non-negative integer."),
                  c.warned);
    }
    // Another failure than a time-out makes no further pass.
    setHxdSecondMs_(1000);
    HxdRule fail;
    fail.replyCode = 6;
    for (const char *h : {"h1", "h2"}) daemon(h).setRule(HXD_PASSWD_FETCH, fail);
    pauses = 0;
    EXPECT_EQ(getPassword("alice"), nullptr);
    EXPECT_EQ(pauses, 0);
}

TEST_F(PasswordRequestsTest, RandomPauseStaysWithinASecond) {
    for (int i = 0; i < 20; ++i) {
        lastPauseMs = -1;
        randomPause();
        EXPECT_GE(lastPauseMs, 0);
        EXPECT_LE(lastPauseMs, 1000);
    }
}

TEST_F(PasswordRequestsTest, CheckAsksWindowsServerHosts) {
    setParam(BP_ZQV_MASTER_LIST, "h1");
    struct Case {
        const char *types;  // null: unset
        const char *resReq;
    };
    const Case cases[] = {
        {nullptr, "type==NTX86||type==NTX64||type==NTIA64||type==local"},
        {"", "type==NTX86||type==NTX64||type==NTIA64||type==local"},
        {"NTX64", "type==NTX64||type==local"},
        {" W2K  NTX64 ", "type==W2K||type==NTX64||type==local"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.types ? c.types : "unset");
        setParam(BP_ZQV_WINDOWS_HOST_TYPES, c.types);
        hostQueries.clear();
        checkPassword("alice", "t");
        ASSERT_EQ(hostQueries.size(), 1u);
        EXPECT_EQ(hostQueries[0], c.resReq);
    }
    // A requirement that names an unknown value gives 129.
    HxdRule unknown;
    unknown.replyCode = 18;
    hxd->setRule(HXD_GET_HOSTINFO, unknown);
    EXPECT_EQ(checkPassword("alice", "t"), QWZE_BAD_HOST_TYPE);
    EXPECT_EQ(qwzerrno, QWZE_BAD_HOST_TYPE);
}

TEST_F(PasswordRequestsTest, CheckPasswordAnswers) {
    setParam(BP_ZQV_MASTER_LIST, "h1");
    const std::string good = des("right");
    struct Case {
        const char *what;
        // Hosts of the reply: name, flags, memory figure.
        std::vector<std::tuple<std::string, int, int>> hosts;
        std::vector<std::string> knowing;  // daemons with the stored text
        std::vector<std::string> failing;  // daemons answering another error
        std::vector<std::string> silent;
        const char *text;
        int rc;
        std::vector<std::string> asked;
    };
    const Case cases[] = {
        {"the local server first",
         {{"h1", SERVER, 512}, {"myhost", SERVER, 0}},
         {"myhost", "h1"},
         {},
         {},
         "right",
         0,
         {"myhost:28"}},
        {"the local server refuses",
         {{"h1", SERVER, 512}, {"myhost", SERVER, 512}},
         {"myhost", "h1"},
         {},
         {},
         "wrong",
         QWZE_BAD_PASSWD,
         {"myhost:28"}},
        {"the local server fails: the others from the last",
         {{"h1", SERVER, 512}, {"h2", SERVER, 512}, {"h3", SERVER, 512}, {"myhost", SERVER, 0}},
         {"h2", "h1"},
         {"myhost", "h3"},
         {},
         "right",
         0,
         {"h2:28", "h3:28", "myhost:28"}},
        {"a refusal ends the check",
         {{"h1", SERVER, 512}, {"h2", SERVER, 512}},
         {"h1"},
         {},
         {},
         "right",
         QWZE_NO_USER_PASSWD,
         {"h2:28"}},
        {"no eligible host: one pass, nobody asked",
         {{"h1", 0, 512}, {"h2", SERVER, 0}, {"myhost", 0, 512}},
         {"h1", "h2", "myhost"},
         {},
         {},
         "right",
         QWZE_NO_HOST,
         {}},
        {"other errors: one pass",
         {{"h1", SERVER, 512}, {"h2", SERVER, 512}},
         {},
         {"h1", "h2"},
         {},
         "right",
         QWZE_BAD_ARGS,
         {"h1:28", "h2:28"}},
        {"time-outs: seven passes",
         {{"h1", SERVER, 512}},
         {},
         {},
         {"h1"},
         "right",
         QWZE_TIME_OUT,
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        info.hosts.clear();
        for (const auto &[name, flags, mem] : c.hosts) host(name, flags, mem);
        // Fresh daemon state for every case.
        for (auto &[name, d] : daemons)
            if (d != nullptr) {
                d.reset();
                d = std::make_unique<FakeHxd>(hxd->port(), 30000,
                                              fake::forward()[name].addrs[0].c_str());
                ASSERT_TRUE(d->ok());
            }
        hxd->setRule(HXD_PASSWD_CHECK, HxdRule{});
        hxd->setPassword("CORP\\alice", "");
        for (const std::string &n : c.knowing) daemon(n).setPassword("CORP\\alice", good);
        HxdRule fail;
        fail.replyCode = 6;
        for (const std::string &n : c.failing) daemon(n).setRule(HXD_PASSWD_CHECK, fail);
        HxdRule silent;
        silent.silent = true;
        for (const std::string &n : c.silent) daemon(n).setRule(HXD_PASSWD_CHECK, silent);
        setHxdSecondMs_(c.silent.empty() ? 1000 : 600);
        const std::string text = des(c.text);
        // The call layer asks a host once more the first time a call to it
        // times out: a first fetch meets the silent host.
        if (!c.silent.empty()) {
            HxdRule silentFetch;
            silentFetch.silent = true;
            daemon(c.silent[0]).setRule(HXD_PASSWD_FETCH, silentFetch);
            setParam(BP_ZQV_GETPASSWD_RETRY_COUNT, "0");
            EXPECT_EQ(getPassword("alice"), nullptr);
        }
        const int silentBefore = c.silent.empty() ? 0 : daemon(c.silent[0]).count(HXD_PASSWD_CHECK);
        const int before = hxd->count(HXD_PASSWD_CHECK);
        EXPECT_EQ(checkPassword("alice", text.c_str()), c.rc);
        if (c.rc != 0) {
            EXPECT_EQ(qwzerrno, c.rc);
        }
        std::vector<std::string> seen;
        for (auto &[name, d] : daemons) {
            const int n = name == "myhost" ? hxd->count(HXD_PASSWD_CHECK) - before
                                           : d->count(HXD_PASSWD_CHECK);
            if (n > 0 && c.silent.empty())
                seen.push_back(name + ":28");
        }
        if (c.silent.empty()) {
            EXPECT_EQ(seen, c.asked);
        } else {
            EXPECT_EQ(daemon(c.silent[0]).count(HXD_PASSWD_CHECK) - silentBefore, 7);
        }
    }
    // The request carries the account form and the text in both blocks.
    setHxdSecondMs_(1000);
    daemon("h1").setRule(HXD_PASSWD_CHECK, HxdRule{});
    daemon("h1").setPassword("CORP\\alice", des("right"));
    EXPECT_EQ(checkPassword("alice", des("right").c_str()), 0);
    const auto seen = daemon("h1").passwdRequests();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0].user, "CORP\\alice");
    EXPECT_EQ(seen[0].block1, des("right"));
    EXPECT_EQ(seen[0].block2, des("right"));
}

TEST_F(PasswordRequestsTest, UpdatePassesOverServersWithoutMemory) {
    setParam(BP_ZQV_MASTER_LIST, "h1 h2 h3");
    info.hosts.clear();
    host("h1", SERVER, 512);
    host("h2", SERVER, 512);
    host("h3", SERVER, 0);
    ASSERT_EQ(updatePassword("alice", "newtext", "oldtext"), 0);
    EXPECT_EQ(asked(), std::vector<std::string>{"h2:31"});
    EXPECT_EQ(daemon("h2").password("CORP\\alice"), "newtext");
    const auto seen = daemon("h2").passwdRequests();
    EXPECT_EQ(seen[0].block1, "newtext");
    EXPECT_EQ(seen[0].block2, "oldtext");
    ASSERT_FALSE(hostQueries.empty());
    EXPECT_EQ(hostQueries.back(), "-:server");
    EXPECT_EQ(hostQueryOptions.back(), 32);

    // Every candidate fails: the last request's error.
    HxdRule fail;
    fail.replyCode = 6;
    for (const char *h : {"h1", "h2"}) daemon(h).setRule(HXD_PASSWD_UPDATE, fail);
    EXPECT_EQ(updatePassword("alice", "n", "o"), QWZE_BAD_ARGS);
    EXPECT_EQ(askedCount("h1", HXD_PASSWD_UPDATE), 1);

    // Every candidate passed over: -1.
    info.hosts.clear();
    for (const char *h : {"h1", "h2", "h3"}) host(h, SERVER, 0);
    EXPECT_EQ(updatePassword("alice", "n", "o"), -1);
    EXPECT_EQ(askedCount("h1", HXD_PASSWD_UPDATE), 1);
}

TEST_F(PasswordRequestsTest, RemoveSendsTheCallersAuthentication) {
    setParam(BP_ZQV_MASTER_LIST, "h1 h2 h3");
    daemon("h2").setPassword("CORP\\bob", "x");
    HxdRule fail;
    fail.replyCode = 6;
    daemon("h3").setRule(HXD_PASSWD_REMOVE, fail);
    EXPECT_EQ(removePassword("bob"), 0);
    EXPECT_EQ(daemon("h2").password("CORP\\bob"), "");
    const auto seen = daemon("h2").passwdRequests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].user, "CORP\\bob");
    EXPECT_EQ(seen[0].authUser, "alice");
    EXPECT_EQ(askedCount("h1", HXD_PASSWD_REMOVE), 0);

    // A user that a daemon does not know ends the search.
    daemon("h3").setRule(HXD_PASSWD_REMOVE, HxdRule{});
    EXPECT_EQ(removePassword("bob"), -1);
    EXPECT_EQ(askedCount("h2", HXD_PASSWD_REMOVE), 1);
    EXPECT_EQ(askedCount("h1", HXD_PASSWD_REMOVE), 0);
}

TEST(PasswordFetchReply, CountedBytesBecomeATerminatedText) {
    struct Case {
        const char *what;
        std::string wire;
        bool ok;
        std::string text;
    };
    const std::string count64("\0\0\0\x40", 4), count65("\0\0\0\x41", 4), count66("\0\0\0\x42", 4);
    const Case cases[] = {
        {"three bytes", std::string("\0\0\0\x03xyz\0", 8), true, "xyz"},
        {"none", std::string("\0\0\0\0", 4), true, ""},
        {"64 bytes", count64 + std::string(64, 'p'), true, std::string(64, 'p')},
        // The last of 65 bytes gives way to the terminator.
        {"65 bytes", count65 + std::string(65, 'p') + std::string(3, '\0'), true,
         std::string(64, 'p')},
        {"66 bytes", count66 + std::string(68, 'p'), false, ""},
        {"cut short",
         std::string("\0\0\0\x05"
                     "ab",
                     6),
         false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        passwdFetchReply reply;
        std::memset(&reply, 'z', sizeof reply);
        std::string wire = c.wire;
        XDR x;
        xdrmem_create(&x, wire.data(), static_cast<u_int>(wire.size()), XDR_DECODE);
        EXPECT_EQ(xdr_passwdFetchReply(&x, &reply, nullptr) != 0, c.ok);
        xdr_destroy(&x);
        if (c.ok) {
            EXPECT_EQ(std::string(reply.text), c.text);
        }
    }
}

TEST(PasswordAccountName, DomainAndAccountOrTheNameItself) {
    idOps saved = *idOpsRecord();
    idOpsRecord()->initialized = 1;
    idOpsRecord()->failed = 0;
    idOpsRecord()->getOSUserName_ = pwrqOSUserName;
    struct Case {
        const char *user;
        std::size_t size;
        const char *form;
    };
    const Case cases[] = {
        {"alice", 64, "CORP\\alice"}, {"DEV\\bob", 64, "DEV\\bob"}, {".\\carol", 64, ".\\carol"},
        {"nobody", 64, "nobody"},     {"alice", 6, "CORP\\"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.user);
        char buf[64];
        formatAccountName(c.user, buf, c.size);
        EXPECT_STREQ(buf, c.form);
    }
    *idOpsRecord() = saved;
}

// What the prompt did in a child process fed with input on standard input.
struct PromptRun {
    int rc = -1;
    std::string buf;
    std::string out;
    std::string err;
};

class SessionPromptTest : public PasswordRequestsTest {
  protected:
    void SetUp() override {
        PasswordRequestsTest::SetUp();
        setParam(BP_ZQV_MASTER_LIST, "h1");
        info.hosts.clear();
        host("h1", SERVER, 512);
    }

    // Runs the prompt with the input on standard input and standard output
    // and error sent to files.
    PromptRun prompt(const std::string &input, bool withEnvDir = true, int size = 64) {
        PromptRun run;
        const std::string in = dir_ + "/in", out = dir_ + "/out", err = dir_ + "/err";
        std::ofstream(in) << input;
        // The configuration layer keeps the first zqv.conf it found: the
        // configuration is written there.
        const std::filesystem::path conf = getZqvConfPath(nullptr);
        const bool made = !std::filesystem::exists(conf.parent_path());
        std::filesystem::create_directories(conf.parent_path());
        std::ofstream(conf) << "ZQV_CONFDIR=/c\nZQV_SERVERDIR=/s\nZQV_ENABLE_ZAN=N\n";
        if (!withEnvDir)
            unsetenv("ZQV_ENVDIR");

        std::fflush(stdout);
        std::fflush(stderr);
        const int savedOut = dup(1), savedErr = dup(2);
        EXPECT_NE(std::freopen(in.c_str(), "r", stdin), nullptr);
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(o, 1);
        dup2(e, 2);
        std::vector<char> buf(static_cast<size_t>(size), 'x');
        run.rc = promptSessionPassword(buf.data(), size);
        std::fflush(stdout);
        std::fflush(stderr);
        dup2(savedOut, 1);
        dup2(savedErr, 2);
        for (int fd : {savedOut, savedErr, o, e}) close(fd);
        EXPECT_NE(std::freopen("/dev/null", "r", stdin), nullptr);

        setenv("ZQV_ENVDIR", dir_.c_str(), 1);
        if (made)
            std::filesystem::remove_all(conf.parent_path());
        run.buf.assign(buf.data(), strnlen(buf.data(), buf.size()));
        run.out = authtest::readFile(out);
        run.err = authtest::readFile(err);
        return run;
    }
};

const std::string typeIn = "\nType in your password to display the job's session:\n";
const char *const tryAgain =
    "\nZQV cannot authenticate your password. Try typing your password again.\n";

TEST_F(SessionPromptTest, StoredPasswordStillValidIsUsed) {
    daemon("h1").setPassword("CORP\\alice", des("kept pw"));
    PromptRun r = prompt("");
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.buf, "kept pw");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
}

TEST_F(SessionPromptTest, TypedPasswordIsCheckedAndStored) {
    struct Case {
        const char *what;
        std::string stored;  // empty: the user is not known
        std::string input;
        int rc;
        const char *buf;
        std::string out;
        std::string err;
    };
    const std::string saved = "Your password is saved in ZQV.\n";
    const Case cases[] = {
        {"no stored password", "", "typed pw\n", 0, "typed pw", typeIn + saved, ""},
        {"a stored password no longer valid", des("old pw"), "typed pw\n", 0, "typed pw",
         typeIn + saved, ""},
        {"the last line without newline", "", "typed pw", 0, "typed pw", typeIn + saved, ""},
        {"two wrong tries, then right", "", "bad1\nbad2\ntyped pw\n", 0, "typed pw", typeIn + saved,
         std::string(tryAgain) + tryAgain},
        {"three wrong tries", "", "bad1\nbad2\nbad3\ntyped pw\n", 1, "", typeIn,
         std::string(tryAgain) + tryAgain + tryAgain},
        {"too long", "", std::string(32, 'a') + "\n", 1, "",
         typeIn + "\nPassword is too long, maximum length is <31> characters.\n", ""},
        {"31 characters", "", std::string(31, 'a') + "\n", 1, "", typeIn,
         std::string(tryAgain) + tryAgain + tryAgain},
        {"not encryptable", "", "tab\there\n", 1, "", typeIn + "\nCannot encrypt password.\n", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The daemon accepts only the text of "typed pw" for the check.
        daemon("h1").setPassword("CORP\\alice", c.stored.empty() ? "" : c.stored);
        HxdRule unknown;
        unknown.replyCode = fakes::HXD_REPLY_NO_USER_PASSWD;
        unknown.times = 1;
        if (c.stored.empty())
            daemon("h1").setRule(HXD_PASSWD_FETCH, unknown);
        daemon("h1").setHandler(HXD_PASSWD_CHECK, [](const fakes::HxdSeen &req, std::string &) {
            passwdReq r{};
            bool ok = infofix::decode(req.body, &r, xdr_passwdReq);
            bool right = ok && std::string(reinterpret_cast<char *>(r.block1),
                                           strnlen(reinterpret_cast<char *>(r.block1), 64)) ==
                                   des("typed pw");
            infofix::release(&r, xdr_passwdReq);
            return right ? 1 : fakes::HXD_REPLY_BAD_PASSWD;
        });
        PromptRun r = prompt(c.input);
        EXPECT_EQ(r.rc, c.rc);
        EXPECT_EQ(r.buf, c.buf);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        if (c.rc == 0) {
            EXPECT_EQ(daemon("h1").password("CORP\\alice"), des("typed pw"));
        }
        daemon("h1").setRule(HXD_PASSWD_FETCH, HxdRule{});
    }
}

TEST_F(SessionPromptTest, FailuresBeforeThePrompt) {
    HxdRule fail;
    fail.replyCode = 6;
    daemon("h1").setRule(HXD_PASSWD_FETCH, fail);
    PromptRun r = prompt("pw\n");
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.err, "\nZQV failed to get the password.\n");
    EXPECT_EQ(r.out, "");

    r = prompt("pw\n", false);
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.err, "\nCannot determine the ZQV environment.\n");

    authtest::currentUser = "";
    r = prompt("pw\n");
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.err, "\nCannot determine your user name.\n");
}

}  // namespace
