// The authentication record of batch requests as the master daemon decodes
// it: the plain identity of queries, the external program's data when the
// cluster asks for it, the texts the program is given, preset texts, and the
// failures.
#include "batchlib/transport/request_auth.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "baselib/auth/xident.h"
#include "tests/baselib/auth/auth_test_util.h"
#include "tests/fakes/qhb_test_fixture.h"

namespace {

class RequestAuthTest : public QhbTest {
  protected:
    void SetUp() override {
        QhbTest::SetUp();
        ASSERT_EQ(initNtLib_(), 0);
        idOps *ops = idOpsRecord();
        ops->initialized = 1;
        ops->failed = 0;
        ops->getZQVUser_ = authtest::fakeGetZQVUser;
        ops->getZQVUserByUid_ = authtest::fakeGetZQVUserByUid;
        ops->getOSUid_ = authtest::fakeGetOSUid;
        authtest::currentUser = "alice";
    }

    // An executable script named xident in ZQV_SERVERDIR.
    void xident(const std::string &body) const {
        const std::string path = dir_ + "/xident";
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        chmod(path.c_str(), 0755);
    }

    // Sends a query whose record authForQuery_ filled; what the daemon saw.
    fakes::QhbSeen sendQuery() {
        zqvAuth auth{};
        EXPECT_EQ(authForQuery_(&auth), 0) << zjqerrno;
        std::vector<char> req = qhbtest::encodeRequest(2, &auth);
        std::free(auth.data);
        char *body = nullptr;
        ZQVHeader reply{};
        EXPECT_EQ(callmaster(nullptr, req.data(), static_cast<int>(req.size()), &body, &reply,
                             nullptr, 0, nullptr),
                  0);
        std::free(body);
        const std::vector<fakes::QhbSeen> seen = qhb->requests();
        EXPECT_FALSE(seen.empty());
        return seen.empty() ? fakes::QhbSeen{} : seen.back();
    }

    bool programRan() const { return std::filesystem::exists(dir_ + "/ran"); }
};

TEST_F(RequestAuthTest, QueriesCarryThePlainIdentityByDefault) {
    xident("touch \"$ZQV_SERVERDIR/ran\"; printf 'abc\\n'");
    setBase(BP_ZQV_AUTH, "xident");
    for (const char *setting : {static_cast<const char *>(nullptr), "n", ""}) {
        SCOPED_TRACE(setting != nullptr ? setting : "unset");
        setBatch(BT_ZQV_AUTH_QUERY_COMMANDS, setting);
        const fakes::QhbSeen seen = sendQuery();
        ASSERT_TRUE(seen.authOk);
        EXPECT_EQ(seen.authKind, 0);
        EXPECT_EQ(seen.authLen, 0);
        EXPECT_EQ(seen.authData, "");
        EXPECT_EQ(seen.authUser, "alice");
        EXPECT_EQ(seen.authUid, 1001);
        EXPECT_EQ(seen.authGid, 0);
        EXPECT_FALSE(programRan());
    }
}

TEST_F(RequestAuthTest, QueriesCarryTheProgramsDataWhenAsked) {
    xident("printf 'abc\\n'");
    setBase(BP_ZQV_AUTH, "xident");
    for (const char *setting : {"y", "Y"}) {
        SCOPED_TRACE(setting);
        setBatch(BT_ZQV_AUTH_QUERY_COMMANDS, setting);
        const fakes::QhbSeen seen = sendQuery();
        ASSERT_TRUE(seen.authOk);
        EXPECT_EQ(seen.authKind, 3);
        EXPECT_EQ(seen.authLen, 4);
        EXPECT_EQ(seen.authData, "abc\n");
        EXPECT_EQ(seen.authUser, "alice");
    }
}

TEST_F(RequestAuthTest, ProgramIsToldTheReceivingDaemon) {
    setBase(BP_ZQV_AUTH, "xident");
    xident(
        "printf '%s|%s|%s|%s' \"$ZQV_XIDENT_CLIENT\" \"$ZQV_XIDENT_SERVER\" "
        "\"$ZQV_XIDENT_CLUSTERNAME\" \"$2\"");
    struct Case {
        const char *host;
        std::string data;
    };
    const Case cases[] = {
        {nullptr, "user|qhubd@fakeclus||localhost"},
        {"hostA", "user|qnoded|fakeclus|hostA"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.host != nullptr ? c.host : "master");
        zqvAuth auth{};
        char *item = nullptr;
        authTokenList tokens{5, &item};
        ASSERT_EQ(authTicketTokens_(&auth, &tokens, c.host, nullptr), 0) << zjqerrno;
        EXPECT_EQ(tokens.count, 0);
        EXPECT_EQ(tokens.items, nullptr);
        EXPECT_EQ(auth.kind, ZQV_AUTH_XIDENT);
        ASSERT_NE(auth.data, nullptr);
        EXPECT_EQ(std::string(auth.data, auth.len), c.data);
        std::free(auth.data);
    }
}

TEST_F(RequestAuthTest, FailingProgramLeavesNoData) {
    setBase(BP_ZQV_AUTH, "xident");
    for (const char *body : {"exit 1", "true"}) {
        SCOPED_TRACE(body);
        xident(body);
        zqvAuth auth{};
        EXPECT_EQ(authTicketTokens_(&auth, nullptr, nullptr, nullptr), -1);
        EXPECT_EQ(zjqerrno, ZJQE_QWZ_LIB);
        EXPECT_EQ(qwzerrno, QWZE_EXTERNAL_AUTH);
        EXPECT_EQ(auth.data, nullptr);
        EXPECT_EQ(auth.len, 0);
    }
}

TEST_F(RequestAuthTest, ByNameUsesTheCallersUser) {
    setBase(BP_ZQV_AUTH, "xident");
    xident("printf '%s' \"$ZQV_XIDENT_SERVER\"");
    zqvAuth auth{};
    std::strcpy(auth.username, "bob");
    ASSERT_EQ(authTicketTokensByName_(&auth, nullptr, nullptr), 0) << zjqerrno;
    EXPECT_EQ(auth.uid, 1002);
    EXPECT_EQ(std::string(auth.data, auth.len), "qhubd@fakeclus");
    std::free(auth.data);

    zqvAuth unknown{};
    std::strcpy(unknown.username, "nobody");
    EXPECT_EQ(authTicketTokensByName_(&unknown, nullptr, nullptr), -1);
    EXPECT_EQ(zjqerrno, ZJQE_QWZ_LIB);
}

TEST_F(RequestAuthTest, PlainIdentityFailures) {
    zjqerrno = 12345;
    EXPECT_EQ(authWithoutXident_(nullptr), -1);
    EXPECT_EQ(zjqerrno, 12345);

    authtest::currentUser = nullptr;
    zqvAuth auth{};
    EXPECT_EQ(authWithoutXident_(&auth), -1);
    EXPECT_EQ(zjqerrno, ZJQE_QWZ_LIB);
}

TEST_F(RequestAuthTest, UnknownMasterStopsTheFill) {
    setBase(BP_ZQV_AUTH, "xident");
    xident("touch \"$ZQV_SERVERDIR/ran\"; printf 'abc\\n'");
    fakes::HxdRule refuse;
    refuse.replyCode = 16;
    hxd->setRule(HXD_GET_MASTINFO, refuse);
    zqvAuth auth{};
    EXPECT_EQ(authTicketTokens_(&auth, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(zjqerrno, ZJQE_QWZ_LIB);
    EXPECT_EQ(auth.data, nullptr);
    EXPECT_FALSE(programRan());
}

// The preset text stays for the process: this test runs after the others
// that need the external program.
TEST_F(RequestAuthTest, PresetTextReplacesTheProgram) {
    setBase(BP_ZQV_AUTH, "xident");
    xident("touch \"$ZQV_SERVERDIR/ran\"; printf 'abc\\n'");
    setAuthData("abc");
    setAuthData(nullptr);  // keeps the text
    zqvAuth auth{};
    auth.uid = 42;
    auth.gid = 7;
    ASSERT_EQ(authTicketTokens_(&auth, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(auth.kind, ZQV_AUTH_PRESET);
    ASSERT_EQ(auth.len, 4);
    EXPECT_EQ(std::string(auth.data, 4), std::string("abc", 4));
    EXPECT_STREQ(auth.username, "alice");
    EXPECT_EQ(auth.uid, 42);
    EXPECT_EQ(auth.gid, 7);
    std::free(auth.data);
    EXPECT_FALSE(programRan());

    // Without a user name the preset text cannot be sent.
    authtest::currentUser = nullptr;
    zqvAuth none{};
    EXPECT_EQ(authTicketTokens_(&none, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(zjqerrno, ZJQE_INTERNAL);
    EXPECT_EQ(qwzerrno, QWZE_BADUSER);

    // By name: the caller's user name is kept and not looked up.
    zqvAuth named{};
    std::strcpy(named.username, "bob");
    ASSERT_EQ(authTicketTokensByName_(&named, nullptr, "hostA"), 0);
    EXPECT_STREQ(named.username, "bob");
    EXPECT_EQ(named.kind, ZQV_AUTH_PRESET);
    std::free(named.data);
}

}  // namespace
