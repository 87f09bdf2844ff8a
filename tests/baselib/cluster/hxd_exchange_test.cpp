// Datagram and stream exchanges against the test daemon: wrong-master
// redirection and its limits, replies from other senders, the server-host
// list, the cluster-name and master-name calls, kept-open streams, the
// master search over streams, connect retries and checked header forms.
#include "baselib/cluster/hxd_exchange.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "baselib/cluster/cluster_info.h"
#include "baselib/hostnames/sock_addr.h"
#include "baselib/xdr/header.h"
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

TEST_F(HxdTest, ReplyFromAnotherSenderOrToAnEarlierRequestIsIgnored) {
    hxd->setClusterName("real");
    for (bool stale : {false, true}) {
        SCOPED_TRACE(stale ? "earlier reference code" : "another sender");
        resetHxdCallState_();
        fakes::HxdRule rule;
        rule.decoyFirst = !stale;
        rule.staleFirst = stale;
        hxd->setRule(HXD_GET_CLUSNAME, rule);
        const char *name = qwz_getclustername();
        ASSERT_NE(name, nullptr) << qwzerrno;
        EXPECT_STREQ(name, "real");
    }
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

// After every candidate failed with "master unknown", the server hosts are
// asked once more, send first and answer after: "not ready" moves on to the
// next host, a wrong-master answer ends the call.  Load requests get no
// such second round.
TEST_F(HxdTest, ServerHostFallbackAfterTheCandidateSearch) {
    // Answers the codes in turn, the last one for ever.
    auto codes = [](std::vector<int> seq) -> fakes::HxdHandler {
        auto n = std::make_shared<size_t>(0);
        return [seq, n](const fakes::HxdSeen &, std::string &) {
            return seq[std::min((*n)++, seq.size() - 1)];
        };
    };
    fakes::FakeHxd b, c;
    ASSERT_TRUE(b.ok() && c.ok());
    std::string list = "127.0.0.1:" + std::to_string(hxd->port()) +
                       " 127.0.0.1:" + std::to_string(b.port()) +
                       " 127.0.0.1:" + std::to_string(c.port());
    for (int code : {HXD_CLUSTER_NAMES, HXD_LOAD_REQ}) {
        SCOPED_TRACE(code);
        resetHxdCallState_();
        hxd->setHandler(code, codes({HXDE_MASTER_UNKNOWN, HXDE_CONF_NOT_READY}));
        b.setHandler(code, codes({HXDE_MASTER_UNKNOWN, HXDE_WRONG_MASTER}));
        c.setHandler(code, codes({HXDE_MASTER_UNKNOWN, HXDE_OK}));
        setParam(BP_ZQV_SERVER_HOSTS, list.c_str());
        setHxdSearchOrder_(1);
        EXPECT_EQ(callHxd_(code, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr), -1);
        EXPECT_EQ(qwzerrno, QWZE_MASTR_UNKNW);
        int rounds = code == HXD_LOAD_REQ ? 1 : 2;
        EXPECT_EQ(hxd->count(code), rounds);
        EXPECT_EQ(b.count(code), rounds);
        EXPECT_EQ(c.count(code), 1);
    }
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

// The local-search switch makes the master-name call search the candidates
// again instead of asking the master channel it already has open, and the
// force-search switch is cleared after the call.
TEST_F(HxdTest, LocalSearchMakesTheMasterNameCallSearchAgain) {
    fakes::FakeHxd listed;
    ASSERT_TRUE(listed.ok());
    hxd->setMaster("localhost", hxd->port());
    listed.setMaster("localhost", hxd->port());
    fakes::HxdRule redirect;  // the first answer sends the caller to the master
    redirect.wrongMasters = {"localhost"};
    redirect.times = 1;
    listed.setRule(HXD_GET_MASTINFO, redirect);
    std::string list = "127.0.0.1:" + std::to_string(listed.port());
    setParam(BP_ZQV_MASTER_LIST, list.c_str());
    setHxdSearchOrder_(1);
    for (int call = 0; call < 2; ++call) ASSERT_NE(qwz_getmastername(), nullptr) << qwzerrno;
    EXPECT_EQ(listed.count(HXD_GET_MASTINFO), 1);
    EXPECT_EQ(hxd->count(HXD_GET_MASTINFO), 2);  // the open master channel
    setHxdLocalSearch_(1);
    ASSERT_NE(qwz_getmastername(), nullptr) << qwzerrno;
    setHxdLocalSearch_(0);
    EXPECT_GE(listed.count(HXD_GET_MASTINFO), 2);
    EXPECT_EQ(hxd->count(HXD_GET_MASTINFO), 2);
    EXPECT_EQ(getHxdForceSearch_(), 0);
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

namespace {

// A master identity reply body for a handler of the test daemon.
std::string identityBody(const char *host, int port) {
    masterIdentityRec id{};
    std::strncpy(id.hostName, host, sizeof id.hostName - 1);
    id.addr = htonl(INADDR_LOOPBACK);
    id.portno = htons(static_cast<uint16_t>(port));
    char buf[256];
    XDR x;
    xdrmem_create(&x, buf, sizeof buf, XDR_ENCODE);
    ZQVHeader h{};
    bool ok = xdr_masterIdentityRec(&x, &id, &h);
    std::string out(buf, ok ? xdr_getpos(&x) : 0);
    xdr_destroy(&x);
    return out;
}

int streamClusterNames(int options) {
    return callHxdByTcp_(HXD_CLUSTER_NAMES, nullptr, nullptr, nullptr, nullptr, nullptr, options,
                         nullptr);
}

int countStream(const std::vector<fakes::HxdSeen> &seen, int opcode, bool stream) {
    int n = 0;
    for (const auto &s : seen) n += (s.opcode == opcode && s.stream == stream) ? 1 : 0;
    return n;
}

}  // namespace

TEST_F(HxdTest, KeepOpenStreamServesSeveralCallsOnOneConnection) {
    hxd->setMaster("localhost", hxd->port());
    ASSERT_EQ(streamClusterNames(HXD_OPT_KEEP_CONN), 0) << qwzerrno;
    EXPECT_GE(hxdSlots_[HXD_SLOT_TCP].chan, 0);
    ASSERT_EQ(streamClusterNames(HXD_OPT_KEEP_CONN), 0) << qwzerrno;
    EXPECT_EQ(hxd->connections(), 1);
    // A call without the option still uses the open stream, then closes it.
    ASSERT_EQ(streamClusterNames(0), 0) << qwzerrno;
    EXPECT_EQ(hxd->connections(), 1);
    EXPECT_LT(hxdSlots_[HXD_SLOT_TCP].chan, 0);
    ASSERT_EQ(streamClusterNames(0), 0) << qwzerrno;
    EXPECT_EQ(hxd->connections(), 2);
    auto seen = hxd->requests();
    EXPECT_EQ(countStream(seen, HXD_CLUSTER_NAMES, true), 4);
    // The master was asked once, by datagram, before the first stream call.
    EXPECT_EQ(countStream(seen, HXD_GET_MASTINFO, false), 1);
}

TEST_F(HxdTest, StreamConnectRefusedAsksTheMasterAgainOnce) {
    const struct {
        bool secondGood;
        int rc;
        int err;
    } rows[] = {{true, 0, 0}, {false, -1, QWZE_HXD_DOWN}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.secondGood ? "master moves to a live port" : "master stays unreachable");
        resetHxdCallState_();
        fakes::FakeHxd d;
        ASSERT_TRUE(d.ok());
        setPort(d.port());
        int dead = closedPort();
        int good = d.port();
        int calls = 0;
        d.setHandler(HXD_GET_MASTINFO, [&](const fakes::HxdSeen &, std::string &body) {
            body = identityBody("localhost", calls++ == 0 || !r.secondGood ? dead : good);
            return 1;
        });
        qwzerrno = 0;
        EXPECT_EQ(streamClusterNames(0), r.rc);
        if (r.rc < 0) {
            EXPECT_EQ(qwzerrno, r.err);
        }
        auto seen = d.requests();
        EXPECT_EQ(countStream(seen, HXD_GET_MASTINFO, false), 2);
        EXPECT_EQ(countStream(seen, HXD_CLUSTER_NAMES, true), r.rc == 0 ? 1 : 0);
    }
}

TEST_F(HxdTest, StreamsConfiguredFindTheMasterOverTheMasterList) {
    // The local daemon port is dead, so the local host and the first list
    // host refuse; the last list host answers the master request.
    int dead = closedPort();
    setPort(dead);
    setParam(BP_ZQV_CALL_HXD_WITH_TCP, "y");
    std::string list =
        "127.0.0.1:" + std::to_string(hxd->port()) + " localhost:" + std::to_string(closedPort());
    setParam(BP_ZQV_MASTER_LIST, list.c_str());
    hxd->setMaster("localhost", hxd->port());
    ASSERT_EQ(streamClusterNames(0), 0) << qwzerrno;
    auto seen = hxd->requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].stream);
    EXPECT_EQ(seen[0].opcode, HXD_GET_MASTINFO);
    EXPECT_TRUE(seen[1].stream);
    EXPECT_EQ(seen[1].opcode, HXD_CLUSTER_NAMES);
    EXPECT_EQ(hxd->connections(), 2);
    EXPECT_STREQ(getHxdMasterIdentity_()->hostName, "localhost");
    EXPECT_EQ(slotPort(HXD_SLOT_TCP), hxd->port());
    // The refusing candidate was looked up afresh once; the answering one
    // connected at the first try.
    EXPECT_EQ(firstRefreshOfHost_("localhost"), 0);
    EXPECT_EQ(firstRefreshOfHost_("127.0.0.1"), 1);
}

TEST_F(HxdTest, StreamsConfiguredWithNoAnsweringCandidateFail) {
    setPort(closedPort());
    setParam(BP_ZQV_CALL_HXD_WITH_TCP, "y");
    std::string list = "localhost:" + std::to_string(closedPort());
    setParam(BP_ZQV_MASTER_LIST, list.c_str());
    EXPECT_EQ(streamClusterNames(0), -1);
    EXPECT_EQ(qwzerrno, QWZE_HXD_DOWN);
    EXPECT_TRUE(hxd->requests().empty());
}

TEST_F(HxdTest, CandidateSearchSendsTheRequestOnceToTheAnsweringDaemon) {
    hxd->setClusterName("searched");
    // The list is tried from its second word: first a silent port, then the
    // daemon.
    std::string list =
        "127.0.0.1:" + std::to_string(hxd->port()) + " 127.0.0.1:" + std::to_string(closedPort());
    setParam(BP_ZQV_MASTER_LIST, list.c_str());
    setHxdSearchOrder_(1);
    const char *name = qwz_getclustername();
    ASSERT_NE(name, nullptr) << qwzerrno;
    EXPECT_STREQ(name, "searched");
    EXPECT_EQ(hxd->count(HXD_GET_CLUSNAME), 1);
}

namespace {

// Replies in the header form of the local checking mode are accepted; one
// whose checksum word was damaged is refused, by datagram and by stream.
void checkHeaderForm(fakes::FakeHxd &hxd, int hdrSize) {
    hxd.setClusterName("checked");
    const char *name = qwz_getclustername();
    ASSERT_NE(name, nullptr) << qwzerrno;
    EXPECT_STREQ(name, "checked");
    EXPECT_EQ(getHdrSize_(), hdrSize);
    auto seen = hxd.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(static_cast<int>(seen[0].raw.size()), hdrSize);

    hxd.setMaster("localhost", hxd.port());
    ASSERT_EQ(streamClusterNames(0), 0) << qwzerrno;

    fakes::HxdRule bad;
    bad.badCheckSum = true;
    hxd.setRule(HXD_CLUSTER_NAMES, bad);
    for (int options : {0, HXD_OPT_TCP}) {
        SCOPED_TRACE(options == 0 ? "datagram" : "stream");
        qwzerrno = 0;
        EXPECT_EQ(callHxd_(HXD_CLUSTER_NAMES, nullptr, nullptr, nullptr, nullptr, nullptr, options,
                           nullptr),
                  -1);
        EXPECT_EQ(qwzerrno, QWZE_BAD_XDR);
    }
}

}  // namespace

TEST_F(HxdTest, StrictHeadersAreCheckedOnReplies) {
    setParam(BP_ZQV_STRICT_CHECKING, "y");
    checkHeaderForm(*hxd, ZQV_HDR_SIZE_STRICT);
}

TEST_F(HxdTest, EnhancedHeadersAreCheckedOnReplies) {
    setParam(BP_ZQV_STRICT_CHECKING, "enhanced");
    checkHeaderForm(*hxd, ZQV_HDR_SIZE_ENHANCED);
}
