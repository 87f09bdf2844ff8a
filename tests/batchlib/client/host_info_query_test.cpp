// Host and remote-cluster information queries against the test master
// daemon: the names and options a request carries, names refused before
// anything is sent, the master's bad-name replies, and the remote-cluster
// replies plain and extended.
#include "batchlib/client/host_info_query.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "baselib/hostnames/host_cache.h"
#include "batchlib/records/process_switches.h"
#include "tests/batchlib/client/sent_info_req.h"
#include "tests/batchlib/codec/codec_fixture.h"
#include "tests/batchlib/codec/info_samples.h"
#include "tests/fakes/qhb_test_fixture.h"

namespace {

constexpr int HOST_REQ = 5;
constexpr int RMB_REQ = 24;

// The names, options and resource requirement of a recorded host request.

// A reply of count copies of the sample host, with the header bits its
// encoder set.
fakes::QhbPacket hostReply(int code, int count) {
    SampleHost sample;
    std::vector<hostInfoEnt> ents(static_cast<size_t>(count), sample.ent);
    sample.reply.numHosts = count;
    sample.reply.hosts = ents.data();
    ZQVHeader after{};
    bool ok = false;
    Bytes b = encodeRec(xdr_hostInfoEntReply, &sample.reply, 34, &ok, &after);
    EXPECT_TRUE(ok);
    fakes::QhbPacket p;
    p.code = code;
    p.body.assign(b.begin(), b.end());
    p.reserved0 = after.reserved0;
    return p;
}

}  // namespace

class HostInfoQueryTest : public QhbTest {};

TEST_F(HostInfoQueryTest, NamesAndOptionsOfTheRequest) {
    char range[] = "h[1-3]", resReq[] = "mem>100";
    char *rangeNames[] = {range};
    qhb->script(HOST_REQ,
                {fakes::replyPackets({hostReply(0, 2)}), fakes::replyPackets({hostReply(0, 1)})});
    int count = 1;
    hostInfoEnt *hosts = zjq_hostinfo(rangeNames, &count, nullptr, 0);
    ASSERT_NE(hosts, nullptr) << zjqerrno;
    EXPECT_EQ(count, 2);
    EXPECT_STREQ(hosts[1].host, "hostA");
    EXPECT_EQ(hosts[1].numNetwork, 1);

    // No names and a resource requirement: the local host travels as the
    // extra name.
    count = 0;
    hosts = zjq_hostinfo(nullptr, &count, resReq, 0);
    ASSERT_NE(hosts, nullptr) << zjqerrno;
    EXPECT_EQ(count, 1);

    const std::vector<fakes::QhbSeen> seen = qhb->requests();
    ASSERT_EQ(seen.size(), 2u);
    SentInfoReq first = decodeSentInfoReq(seen[0]);
    EXPECT_EQ(first.names, (std::vector<std::string>{"h1", "h2", "h3"}));
    EXPECT_EQ(first.options, 0);
    EXPECT_EQ(first.resReq, "");
    SentInfoReq second = decodeSentInfoReq(seen[1]);
    EXPECT_EQ(second.options, HOST_QUERY_LOCAL_NAME | HOST_QUERY_RES_REQ);
    ASSERT_EQ(second.names.size(), 1u);
    EXPECT_EQ(second.names[0], qwz_getmyhostname2());
    EXPECT_EQ(second.resReq, "mem>100");
}

// A name the load-information daemon knows as a cluster asks that cluster's
// master (found through the cluster's record) for all its hosts.
TEST_F(HostInfoQueryTest, AClusterNameAsksThatClustersMaster) {
    hxd->serveRemoteCluster("c1", "localhost");
    char hostA[] = "hostA", c1[] = "c1";
    char *names[] = {hostA, c1};
    qhb->script(HOST_REQ, {fakes::replyPackets({hostReply(0, 2)})});
    int count = 2;
    ASSERT_NE(zjq_hostinfo(names, &count, nullptr, 0), nullptr) << zjqerrno;
    EXPECT_EQ(count, 2);
    EXPECT_EQ(clusterRecordsAsked(*hxd), (std::vector<std::string>{"c1"}));
    const std::vector<fakes::QhbSeen> seen = qhb->requests();
    ASSERT_EQ(seen.size(), 1u);
    SentInfoReq sent = decodeSentInfoReq(seen[0]);
    ASSERT_TRUE(sent.ok);
    EXPECT_TRUE(sent.names.empty());
    EXPECT_EQ(sent.options, 0);
}

// A master's reply of many hosts with more than 32 load indices (two mark
// words a host), as the synthetic-host handler of the test master makes it.
TEST_F(HostInfoQueryTest, ManyHostsWithTwoMarkWords) {
    qhb->setHandler(HOST_REQ, fakes::syntheticHostsHandler(300, 40));
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        int count = 0;
        hostInfoEnt *hosts = zjq_hostinfo(nullptr, &count, nullptr, 0);
        ASSERT_NE(hosts, nullptr) << zjqerrno;
        ASSERT_EQ(count, 300);
        const hostInfoEnt &last = hosts[299];
        EXPECT_STREQ(last.host, "host0000299");
        EXPECT_EQ(last.numLoadIndices, 40);
        EXPECT_EQ(last.busySched[1], 0x5);
        EXPECT_EQ(last.busyStop[1], 0x3);
        EXPECT_EQ(last.loadSched[39], 39.5f);
        EXPECT_EQ(last.figureB[39], 78.0f);
        EXPECT_EQ(last.figure1, 99);
    }
}

// Bit 0 of the reply header's reserved0 sets the process-wide master-reply
// flag; a later reply without it leaves the flag set.
TEST_F(HostInfoQueryTest, ReplyHeaderBitSetsTheMasterReplyFlag) {
    setMasterReplyFlag(0);
    const fakes::QhbPacket plain = hostReply(0, 1);
    fakes::QhbPacket flagged = plain;
    flagged.reserved0 = static_cast<std::uint16_t>(flagged.reserved0 | 0x1);
    qhb->script(HOST_REQ, {fakes::replyPackets({plain}), fakes::replyPackets({flagged}),
                           fakes::replyPackets({plain})});
    for (int want : {0, 1, 1}) {
        int count = 0;
        ASSERT_NE(zjq_hostinfo(nullptr, &count, nullptr, 0), nullptr) << zjqerrno;
        EXPECT_EQ(count, 1);
        EXPECT_EQ(getMasterReplyFlag(), want);
    }
    setMasterReplyFlag(0);
}

TEST_F(HostInfoQueryTest, BadNamesAreRefusedBeforeSending) {
    std::string longName(63, 'h');
    char ok[] = "hostA", words[] = "h[1-2] x";
    struct Case {
        const char *what;
        std::vector<char *> names;
        int count;
    } cases[] = {
        {"a 63-character name", {ok, longName.data()}, 1},  // the count holds its index
        {"two words in one argument", {words}, -1},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        int count = static_cast<int>(c.names.size());
        testing::internal::CaptureStderr();
        EXPECT_EQ(zjq_hostinfo(c.names.data(), &count, nullptr, 0), nullptr);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(zjqerrno, ZJQE_BAD_HOST);
        EXPECT_EQ(count, c.count);
    }
    EXPECT_TRUE(qhb->requests().empty());
    int negative = -1;
    EXPECT_EQ(zjq_hostinfo(nullptr, &negative, nullptr, 0), nullptr);
    EXPECT_EQ(zjqerrno, ZJQE_BAD_ARG);
}

// The master names the offending host by its index; an index outside the
// names sent prints no name.
TEST_F(HostInfoQueryTest, MasterNamesABadHost) {
    char a[] = "hostA", b[] = "hostB";
    char *names[] = {a, b};
    struct Case {
        int index;
        bool named;
    } cases[] = {{1, true}, {7, false}, {-3, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        Bytes body = Wire().i(c.index);
        qhb->script(HOST_REQ,
                    {fakes::replyWith(ZJQE_BAD_HOST, std::string(body.begin(), body.end()))});
        int count = 2;
        testing::internal::CaptureStderr();
        EXPECT_EQ(zjq_hostinfo(names, &count, nullptr, 0), nullptr);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(zjqerrno, ZJQE_BAD_HOST);
        EXPECT_EQ(count, -1);
        EXPECT_EQ(err.find("hostB") != std::string::npos, c.named) << err;
    }
}

TEST_F(HostInfoQueryTest, RemoteClusters) {
    int count = 5;
    EXPECT_EQ(getRemoteClusterInfo(&count, nullptr, 1), nullptr);
    EXPECT_EQ(qwzerrno, 3);

    char a[] = "a", b[] = "b", c1[] = "c1", k[] = "k", v[] = "v", q[] = "q";
    keyVal kv{k, v};
    rmbCluInfoFirstEnt first{a, b, 1, 2};
    rmbCluInfoSubEnt sub{a, b, 1, &kv};
    rmbCluInfoEnt ent{c1, 1, &first, 1, &sub};
    strIntPair pair{q, 4};
    rmbCluInfoReplyExt reply{{1, &ent}, {9, 1, &pair, 0, nullptr}};
    Bytes ext = encodeRec(xdr_rmbCluInfoReplyExt, &reply, 34);
    Bytes plain = encodeRec(xdr_rmbCluInfoReply, &reply.reply, 34);
    qhb->script(RMB_REQ,
                {fakes::replyWith(5), fakes::replyWith(0, std::string(plain.begin(), plain.end())),
                 fakes::replyWith(0, std::string(ext.begin(), ext.end()))});
    count = 3;
    EXPECT_EQ(getRemoteClusterInfo(&count, nullptr, 0), nullptr);
    EXPECT_EQ(zjqerrno, 5);
    EXPECT_EQ(count, 0);

    rmbCluInfoEnt *ents = getRemoteClusterInfo(&count, nullptr, 0);
    ASSERT_NE(ents, nullptr) << zjqerrno;
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(ents[0].name, "c1");

    rmbCluInfoExtResult *got = getRemoteClusterInfoExtPlain(&count, nullptr, 0);
    ASSERT_NE(got, nullptr) << zjqerrno;
    EXPECT_EQ(count, 1);
    EXPECT_STREQ(got->clusters[0].second[0].kvs[0].key, "k");
    EXPECT_EQ(got->ext.extValue, 9);
    ASSERT_EQ(got->ext.numPairs1, 1);
    EXPECT_STREQ(got->ext.pairs1[0].name, "q");
    std::free(got);

    const std::vector<fakes::QhbSeen> seen = qhb->requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].hdr.opcode, RMB_REQ);
}

TEST(CopyHostInfo, OwnNameAndThresholds) {
    SampleHost sample;
    sample.ent.numLoadIndices = 2;
    hostInfoEnt copy{};
    ASSERT_EQ(copyHostInfo(&copy, &sample.ent, "other"), 0);
    EXPECT_STREQ(copy.host, "other");
    EXPECT_NE(copy.loadSched, sample.ent.loadSched);
    hostInfoEnt noIdx = sample.ent;
    noIdx.numLoadIndices = 0;
    hostInfoEnt second{};
    ASSERT_EQ(copyHostInfo(&second, &noIdx, nullptr), 0);
    EXPECT_STREQ(second.host, "hostA");
    EXPECT_EQ(second.loadSched, nullptr);
    std::free(copy.host);
    std::free(copy.loadSched);
    std::free(copy.loadStop);
    std::free(copy.textFigure);
    std::free(second.host);
    EXPECT_EQ(copyHostInfo(nullptr, &noIdx, nullptr), -1);
}
