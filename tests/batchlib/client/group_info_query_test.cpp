// Host and user group queries against the test master daemon: argument
// checks, the names, options and header flag of the request, the cluster
// target, the accepted reply codes and the text-prefixed form.
#include "batchlib/client/group_info_query.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "batchlib/codec/group_info_xdr.h"
#include "tests/batchlib/client/sent_info_req.h"
#include "tests/batchlib/codec/codec_fixture.h"
#include "tests/fakes/cluster_names.h"
#include "tests/fakes/qhb_test_fixture.h"

namespace {

constexpr int GROUP_REQ = 7;
constexpr unsigned GRP_HDR_USER_FLAG = 0x1;  // request header flag of a user-group query

std::string groupsBody(const char *name) {
    char members[] = "hostA hostB";
    groupInfoRec g{const_cast<char *>(name), members, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0};
    groupInfoReply reply{1, &g};
    Bytes b = encodeRec(xdr_groupInfoReply, &reply, 34);
    return std::string(b.begin(), b.end());
}

std::string textBody(char *text) {
    char name[] = "cu1", members[] = "hostA";
    groupInfoRec g{name, members, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0};
    groupInfoReply groups{1, &g};
    groupInfoStrReply rec{&groups, text};
    Bytes b = encodeRec(xdr_groupInfoStrReply, &rec, 34);
    return std::string(b.begin(), b.end());
}

}  // namespace

class GroupInfoQueryTest : public QhbTest {
  protected:
    void TearDown() override {
        unsetenv("ZJQ_VQPOOLS_ALLREMOTE_EXPAND");
        QhbTest::TearDown();
    }
};

TEST_F(GroupInfoQueryTest, BadArguments) {
    char *text = nullptr;
    for (int bad : {4097, -1}) {
        int count = bad;
        EXPECT_EQ(zjq_hostgroupinfo(nullptr, &count, 0), nullptr);
        EXPECT_EQ(zjqerrno, ZJQE_BAD_ARG);
    }
    int zero = 0;
    EXPECT_EQ(zjq_hostgroupinfo(nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(zjq_hostgroupinfo_ext(nullptr, &zero, GRP_QUERY_WITH_TEXT, nullptr), nullptr);
    EXPECT_EQ(zjqerrno, ZJQE_BAD_ARG);
    EXPECT_EQ(text, nullptr);
    EXPECT_TRUE(qhb->requests().empty());
}

TEST_F(GroupInfoQueryTest, RequestsByKindAndExpansionSetting) {
    char ug1[] = "ug1", ug2[] = "ug2";
    char *names[] = {ug1, ug2};
    qhb->script(GROUP_REQ,
                {fakes::replyWith(0, groupsBody("ug1")), fakes::replyWith(28, groupsBody("hg1")),
                 fakes::replyWith(0, groupsBody("hg2")), fakes::replyWith(0, groupsBody("hg3")),
                 fakes::replyWith(0, groupsBody("hg4"))});
    int count = 2;
    groupInfoRec *got = zjq_usergroupinfo(names, &count, 0);
    ASSERT_NE(got, nullptr) << zjqerrno;
    EXPECT_EQ(count, 1);
    EXPECT_STREQ(got[0].groupName, "ug1");

    // Code 28: the groups that exist come back, the code stays.
    count = 0;
    got = zjq_hostgroupinfo(nullptr, &count, 0);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(zjqerrno, 28);
    EXPECT_STREQ(got[0].groupName, "hg1");

    // The setting is read at each call: only a value beginning with "n", in
    // either case, drops the expansion of remote clusters' groups.
    const char *settings[] = {"N", "Y", "no"};
    for (const char *value : settings) {
        setenv("ZJQ_VQPOOLS_ALLREMOTE_EXPAND", value, 1);
        count = 0;
        ASSERT_NE(zjq_hostgroupinfo(nullptr, &count, 0), nullptr) << value;
    }

    const std::vector<fakes::QhbSeen> seen = qhb->requests();
    ASSERT_EQ(seen.size(), 5u);
    SentInfoReq user = decodeSentInfoReq(seen[0]);
    EXPECT_EQ(user.names, (std::vector<std::string>{"ug1", "ug2"}));
    EXPECT_EQ(user.options, GRP_QUERY_USER);
    EXPECT_EQ(user.hdrFlags & 0x1, 0x1u);
    SentInfoReq host = decodeSentInfoReq(seen[1]);
    EXPECT_TRUE(host.names.empty());
    EXPECT_EQ(host.options, GRP_QUERY_HOST | GRP_QUERY_ALL | GRP_QUERY_ALL_REMOTE);
    EXPECT_EQ(host.hdrFlags & 0x1, 0u);
    EXPECT_EQ(decodeSentInfoReq(seen[2]).options, GRP_QUERY_HOST | GRP_QUERY_ALL);
    EXPECT_EQ(decodeSentInfoReq(seen[3]).options,
              GRP_QUERY_HOST | GRP_QUERY_ALL | GRP_QUERY_ALL_REMOTE);
    EXPECT_EQ(decodeSentInfoReq(seen[4]).options, GRP_QUERY_HOST | GRP_QUERY_ALL);
}

// A known cluster among host group names asks that cluster's master for all
// its groups; user group names are all sent as they are, to the local master.
TEST_F(GroupInfoQueryTest, ClusterNamesOnlyTargetHostGroups) {
    hxd->serveRemoteCluster("c1", "localhost");
    char c1[] = "c1", hg1[] = "hg1";
    char *names[] = {c1, hg1};
    qhb->script(GROUP_REQ,
                {fakes::replyWith(0, groupsBody("hg")), fakes::replyWith(0, groupsBody("ug"))});
    int count = 2;
    ASSERT_NE(zjq_hostgroupinfo(names, &count, 0), nullptr) << zjqerrno;
    EXPECT_EQ(clusterRecordsAsked(*hxd), (std::vector<std::string>{"c1"}));
    count = 2;
    ASSERT_NE(zjq_usergroupinfo(names, &count, 0), nullptr) << zjqerrno;
    EXPECT_EQ(clusterRecordsAsked(*hxd).size(), 1u);  // no target cluster this time

    const std::vector<fakes::QhbSeen> seen = qhb->requests();
    ASSERT_EQ(seen.size(), 2u);
    SentInfoReq host = decodeSentInfoReq(seen[0]);
    ASSERT_TRUE(host.ok);
    EXPECT_TRUE(host.names.empty());
    EXPECT_EQ(host.options, GRP_QUERY_HOST | GRP_QUERY_ALL | GRP_QUERY_ALL_REMOTE);
    EXPECT_EQ(host.hdrFlags & GRP_HDR_USER_FLAG, 0u);
    SentInfoReq user = decodeSentInfoReq(seen[1]);
    ASSERT_TRUE(user.ok);
    EXPECT_EQ(user.names, (std::vector<std::string>{"c1", "hg1"}));
    EXPECT_EQ(user.options, GRP_QUERY_USER);
    EXPECT_EQ(user.hdrFlags & GRP_HDR_USER_FLAG, GRP_HDR_USER_FLAG);
}

// Two text-form calls in a row: the second releases the first's groups
// (the sanitizer reports them otherwise).
TEST_F(GroupInfoQueryTest, TextForm) {
    char hello[] = "hello", none[] = "";
    qhb->script(GROUP_REQ,
                {fakes::replyWith(0, textBody(hello)), fakes::replyWith(398, textBody(hello)),
                 fakes::replyWith(0, textBody(none))});
    for (int code : {0, 398}) {
        SCOPED_TRACE(code);
        int count = 0;
        char *text = nullptr;
        groupInfoRec *got = zjq_hostgroupinfo_ext(nullptr, &count, GRP_QUERY_WITH_TEXT, &text);
        ASSERT_NE(got, nullptr) << zjqerrno;
        EXPECT_EQ(count, 1);
        EXPECT_STREQ(got[0].groupName, "cu1");
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, "hello");
        free(text);
    }
    // An empty text: no groups, no text.
    int count = 0;
    char *text = nullptr;
    EXPECT_EQ(zjq_hostgroupinfo_ext(nullptr, &count, GRP_QUERY_WITH_TEXT, &text), nullptr);
    EXPECT_EQ(zjqerrno, 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(qhb->requests().size(), 3u);
    EXPECT_EQ(text, nullptr);
}

TEST(FreeGrpInfoReply, ReleasesOnce) {
    groupInfoReply reply{};
    std::string body = groupsBody("g");
    ASSERT_TRUE(decodeRec(xdr_groupInfoReply, &reply, Bytes(body.begin(), body.end()), 34));
    groupInfoStrReply withText{&reply, strdup("t")};
    freeGrpInfoStrReply(&withText);
    EXPECT_EQ(reply.groupEntries, nullptr);
    EXPECT_EQ(reply.numGroups, 0);
    EXPECT_EQ(withText.text, nullptr);
    freeGrpInfoStrReply(&withText);
    freeGrpInfoReply(nullptr);
}
