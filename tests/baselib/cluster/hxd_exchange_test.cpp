// Datagram and stream exchanges against the test daemon: wrong-master
// redirection and its limits, replies from other senders, the server-host
// list, and the cluster-name and master-name calls.
#include "baselib/cluster/hxd_exchange.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>

#include "baselib/comm/sock_addr.h"
#include "baselib/xdr/xdr_blocks.h"
#include "tests/baselib/cluster/hxd_call_fixture.h"

namespace {

int slotPort(int slot) {
    return ntohs(static_cast<uint16_t>(
        getSockAddrPort_(reinterpret_cast<sockaddr *>(&hxdSlots_[slot].addr))));
}

int askClusterNames() {
    return callHxd_(HXD_CLUSTER_NAMES, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
}

}  // namespace

TEST_F(HxdTest, SameMasterNamedTwiceEndsTheExchange) {
    fakes::HxdRule rule;
    rule.wrongMasters = {"localhost"};
    rule.wrongMasterPort = 4321;
    hxd->setRule(HXD_CLUSTER_NAMES, rule);
    EXPECT_EQ(askClusterNames(), -1);
    EXPECT_EQ(qwzerrno, QWZE_TIME_OUT);
    EXPECT_EQ(hxd->count(HXD_CLUSTER_NAMES), 2);
    // The master slot kept its port; the stream slot took the identity's.
    EXPECT_EQ(slotPort(HXD_SLOT_MASTER), hxd->port());
    EXPECT_EQ(slotPort(HXD_SLOT_TCP), 4321);
    EXPECT_STREQ(getHxdMasterIdentity_()->hostName, "localhost");
}

TEST_F(HxdTest, DaemonsNamingEachOtherDoNotLoop) {
    fakes::HxdRule rule;
    rule.wrongMasters = {"localhost", "127.0.0.1"};
    hxd->setRule(HXD_CLUSTER_NAMES, rule);
    EXPECT_EQ(askClusterNames(), -1);
    EXPECT_EQ(qwzerrno, QWZE_TIME_OUT);
    EXPECT_EQ(hxd->count(HXD_CLUSTER_NAMES), HXD_MAX_REDIRECTS + 1);
}

TEST_F(HxdTest, WrongMasterThenAnswer) {
    fakes::HxdRule once;
    once.wrongMasters = {"localhost"};
    once.times = 1;
    hxd->setRule(HXD_CLUSTER_NAMES, once);
    EXPECT_EQ(askClusterNames(), 0) << qwzerrno;
    EXPECT_EQ(hxd->count(HXD_CLUSTER_NAMES), 2);
    // The master channel stays open for the next call.
    EXPECT_GE(hxdSlots_[HXD_SLOT_MASTER].chan, 0);
}

TEST_F(HxdTest, ReplyFromAnotherSenderIsIgnored) {
    hxd->setClusterName("real");
    fakes::HxdRule rule;
    rule.decoyFirst = true;
    hxd->setRule(HXD_GET_CLUSNAME, rule);
    const char *name = qwz_getclustername();
    ASSERT_NE(name, nullptr) << qwzerrno;
    EXPECT_STREQ(name, "real");
}

TEST_F(HxdTest, ReplyCodesThatSteerTheExchange) {
    const struct {
        int code;
        int err;
    } rows[] = {{8, QWZE_MASTR_UNKNW}, {26, 101}};
    for (const auto &r : rows) {
        fakes::HxdRule rule;
        rule.replyCode = r.code;
        hxd->setRule(HXD_CLUSTER_NAMES, rule);
        EXPECT_EQ(askClusterNames(), -1);
        EXPECT_EQ(qwzerrno, r.err) << "reply code " << r.code;
    }
}

TEST_F(HxdTest, ServerHostsAfterOneThatDoesNotKnowTheMaster) {
    fakes::FakeHxd second;
    ASSERT_TRUE(second.ok());
    fakes::HxdRule unknown;
    unknown.replyCode = 8;
    hxd->setRule(HXD_CLUSTER_NAMES, unknown);
    std::string list =
        "127.0.0.1:" + std::to_string(hxd->port()) + " 127.0.0.1:" + std::to_string(second.port());
    setParam(BP_ZQV_SERVER_HOSTS, list.c_str());
    setHxdSearchOrder_(1);  // the list first, not the local host
    EXPECT_EQ(askClusterNames(), 0) << qwzerrno;
    EXPECT_EQ(hxd->count(HXD_CLUSTER_NAMES), 1);
    EXPECT_EQ(second.count(HXD_CLUSTER_NAMES), 1);
}

TEST_F(HxdTest, ClusterNameIsAskedUntilKnown) {
    hxd->setClusterName("clus1");
    fakes::HxdRule failOnce;
    failOnce.replyCode = 7;
    failOnce.times = 1;
    hxd->setRule(HXD_GET_CLUSNAME, failOnce);
    EXPECT_EQ(qwz_getclustername(), nullptr);
    EXPECT_EQ(qwzerrno, QWZE_PROTOC_HXD);
    ASSERT_NE(qwz_getclustername(), nullptr);
    ASSERT_NE(qwz_getclustername(), nullptr);
    EXPECT_STREQ(qwz_getclustername(), "clus1");
    EXPECT_EQ(hxd->count(HXD_GET_CLUSNAME), 2);
}

TEST_F(HxdTest, ClusterNameMustFitWithItsTerminator) {
    hxd->setClusterName(std::string(40, 'c'));
    EXPECT_EQ(qwz_getclustername(), nullptr);
    EXPECT_EQ(qwzerrno, QWZE_BAD_XDR);
    hxd->setClusterName(std::string(39, 'c'));
    ASSERT_NE(qwz_getclustername(), nullptr);
    EXPECT_EQ(std::string(qwz_getclustername()), std::string(39, 'c'));
}

TEST_F(HxdTest, MasterNameIsAskedEveryTimeAndMovesTheSlots) {
    hxd->setMaster("localhost", 4321);
    const char *m = hxdMasterName_();
    ASSERT_NE(m, nullptr) << qwzerrno;
    EXPECT_STREQ(m, "localhost");
    ASSERT_NE(hxdMasterName_(), nullptr);
    EXPECT_EQ(hxd->count(HXD_GET_MASTINFO), 2);
    EXPECT_EQ(slotPort(HXD_SLOT_MASTER), hxd->port());
    EXPECT_EQ(slotPort(HXD_SLOT_TCP), 4321);
}

TEST_F(HxdTest, UnknownMasterNameFails) {
    hxd->setMaster("no-such-host.invalid", 4321);
    EXPECT_EQ(hxdMasterName_(), nullptr);
}

TEST_F(HxdTest, StreamCallFindsTheMasterByDatagram) {
    // Without ZQV_CALL_HXD_WITH_TCP the stream call asks the master's
    // identity by datagram and connects to the identity's port.
    hxd->setMaster("localhost", hxd->port());
    hxd->setClusterName("streamed");
    char buf[40] = "";
    stringBuf sb{buf, 39};
    auto proc = reinterpret_cast<ZQVBodyFunc>(
        +[](XDR *x, stringBuf *s, ZQVHeader *) { return xdr_stringBuf(x, s); });
    ASSERT_EQ(
        callHxdByTcp_(HXD_GET_CLUSNAME, nullptr, nullptr, &sb, proc, "ignored-host", 0, nullptr), 0)
        << qwzerrno;
    EXPECT_STREQ(buf, "streamed");
    auto seen = hxd->requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[0].stream);
    EXPECT_EQ(seen[0].opcode, HXD_GET_MASTINFO);
    EXPECT_TRUE(seen[1].stream);
    // Without option 8 the stream channel is closed after the reply.
    EXPECT_LT(hxdSlots_[HXD_SLOT_TCP].chan, 0);
}

TEST_F(HxdTest, StreamWrongMasterNamingTheCurrentMasterFails) {
    hxd->setMaster("localhost", hxd->port());
    fakes::HxdRule rule;
    rule.wrongMasters = {"localhost"};
    hxd->setRule(HXD_CLUSTER_NAMES, rule);
    EXPECT_EQ(
        callHxdByTcp_(HXD_CLUSTER_NAMES, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr),
        -1);
    EXPECT_EQ(qwzerrno, QWZE_TIME_OUT);
    EXPECT_EQ(hxd->count(HXD_CLUSTER_NAMES), 1);
    EXPECT_LT(hxdSlots_[HXD_SLOT_TCP].chan, 0);
}
