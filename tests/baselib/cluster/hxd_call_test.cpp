// The load-information call layer against the test daemon: reply codes,
// headers, vendor mode, send-only calls, silence, streams and settings.
#include "baselib/cluster/hxd_call.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "baselib/cluster/hxd_request.h"
#include "baselib/hostnames/sock_addr.h"
#include "baselib/runtime/errors.h"
#include "baselib/xdr/xdr_blocks.h"
#include "baselib/xdr/zan_header.h"
#include "tests/baselib/cluster/hxd_call_fixture.h"

namespace {

// The cluster-name reply decoded into a 40-byte buffer.
struct nameReply {
    char buf[40] = "";
    stringBuf sb{buf, 39};
};
bool_t xdrName(XDR *x, void *rec, ZQVHeader *) {
    return xdr_stringBuf(x, &static_cast<nameReply *>(rec)->sb);
}

int askName(nameReply *r, const char *host = nullptr, int options = HXD_OPT_PRIMARY,
            ZQVHeader *hdr = nullptr) {
    return callHxd_(HXD_GET_CLUSNAME, nullptr, nullptr, r, xdrName, host, options, hdr);
}

}  // namespace

TEST(HxdReplyCodes, FailingCodesMapToBaseErrors) {
    const struct {
        int code;
        int err;
    } rows[] = {{2, 4},      {3, 21},   {8, 4},      {26, 101}, {27, 10027},
                {36, 10036}, {48, 150}, {49, 10049}, {50, 151}, {51, 10051}};
    for (const auto &r : rows) {
        setHxdErrno_(r.code);
        EXPECT_EQ(qwzerrno, r.err) << "reply code " << r.code;
    }
}

TEST_F(HxdTest, ReplyCode49FromDaemonGivesError10049) {
    fakes::HxdRule rule;
    rule.replyCode = 49;
    hxd->setRule(HXD_GET_CLUSNAME, rule);
    nameReply r;
    EXPECT_EQ(askName(&r), -1);
    EXPECT_EQ(qwzerrno, 10049);
}

TEST_F(HxdTest, RequestHeaderAndReplyHeaderArea) {
    hxd->setClusterName("alpha");
    nameReply r;
    ZQVHeader rh{};
    ASSERT_EQ(askName(&r, nullptr, HXD_OPT_PRIMARY, &rh), 0) << qwzerrno;
    EXPECT_STREQ(r.buf, "alpha");
    EXPECT_EQ(rh.opcode, 1);
    auto seen = hxd->requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].opcode, HXD_GET_CLUSNAME);
    EXPECT_EQ(seen[0].version, 34);
    EXPECT_EQ(seen[0].reserved1 & 1u, 0u);
    EXPECT_EQ(rh.refcode, seen[0].refcode);
    // The reply came in the header form of the local checking mode.
    EXPECT_EQ(static_cast<int>(seen[0].raw.size()), getHdrSize_());
}

TEST_F(HxdTest, VendorFlagOnlyOnListedRequests) {
    setenv("ZQV_ISV_MODE", "vend", 1);
    nameReply r;
    ASSERT_EQ(askName(&r), 0) << qwzerrno;
    ASSERT_EQ(callHxd_(HXD_CLUSTER_NAMES, nullptr, nullptr, nullptr, nullptr, nullptr,
                       HXD_OPT_PRIMARY, nullptr),
              0);
    auto seen = hxd->requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].reserved1 & 1u, 1u);  // request 4 is in the vendor set
    EXPECT_EQ(seen[1].reserved1 & 1u, 0u);  // request 12 is not
}

TEST_F(HxdTest, VendorModeDemandRepeatsTheCallOnce) {
    hxd->setIsvMode("vend");
    hxd->setClusterName("beta");
    fakes::HxdRule once;
    once.replyCode = 27;
    once.times = 1;
    hxd->setRule(HXD_CLUSTER_NAMES, once);
    EXPECT_EQ(callHxd_(HXD_CLUSTER_NAMES, nullptr, nullptr, nullptr, nullptr, nullptr,
                       HXD_OPT_PRIMARY, nullptr),
              0)
        << qwzerrno;
    EXPECT_EQ(hxd->count(HXD_GET_ISVMODE), 1);
    EXPECT_EQ(hxd->count(HXD_CLUSTER_NAMES), 2);
    EXPECT_STREQ(getISVMode_(), "vend");
}

TEST_F(HxdTest, VendorModeDemandOnTheRepeatFails) {
    hxd->setIsvMode("vend");
    fakes::HxdRule always;
    always.replyCode = 27;
    hxd->setRule(HXD_CLUSTER_NAMES, always);
    EXPECT_EQ(callHxd_(HXD_CLUSTER_NAMES, nullptr, nullptr, nullptr, nullptr, nullptr,
                       HXD_OPT_PRIMARY, nullptr),
              -1);
    EXPECT_EQ(qwzerrno, 10027);
    EXPECT_EQ(hxd->count(HXD_GET_ISVMODE), 1);
    EXPECT_EQ(hxd->count(HXD_CLUSTER_NAMES), 2);
}

TEST_F(HxdTest, EmptyVendorModeIsNotKept) {
    hxd->setIsvMode("");
    EXPECT_EQ(qwz_getisvmode(), nullptr);
    EXPECT_EQ(getISVMode_(), nullptr);
}

TEST_F(HxdTest, SendOnlyCallLeavesReplyAlone) {
    nameReply r;
    std::strcpy(r.buf, "untouched");
    ZQVHeader rh{};
    rh.opcode = 77;
    EXPECT_EQ(askName(&r, nullptr, HXD_OPT_PRIMARY | HXD_OPT_NO_REPLY, &rh), 0);
    EXPECT_STREQ(r.buf, "untouched");
    EXPECT_EQ(rh.opcode, 77);
}

TEST_F(HxdTest, SilentDaemonIsDown) {
    // Nothing answers, so a shorter second changes only how long it takes.
    setHxdSecondMs_(50);
    fakes::HxdRule silent;
    silent.silent = true;
    hxd->setRule(HXD_GET_CLUSNAME, silent);
    nameReply r;
    EXPECT_EQ(askName(&r), -1);
    EXPECT_EQ(qwzerrno, QWZE_HXD_DOWN);
    EXPECT_STREQ(getLibErrMsg(), "HXD is down; try later");
    // The primary socket is tried twice before giving up.
    EXPECT_EQ(hxd->count(HXD_GET_CLUSNAME), 2);
}

TEST_F(HxdTest, WaitsAreCountedInTheSecondsOfTheCallLayer) {
    fakes::HxdRule silent;
    silent.silent = true;
    hxd->setRule(HXD_GET_CLUSNAME, silent);
    setParam(BP_ZQV_API_RECVTIMEOUT, "3");
    EXPECT_EQ(hxdWaitMs_(3), 3000);
    EXPECT_EQ(setHxdSecondMs_(40), 1000);
    EXPECT_EQ(hxdWaitMs_(3), 120);
    // Two receive time-outs of three such seconds before the daemon is
    // given up, and far less than one real time-out.
    nameReply r;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(askName(&r), -1);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0)
            .count();
    EXPECT_EQ(qwzerrno, QWZE_HXD_DOWN);
    EXPECT_GE(ms, 2 * 120);
    EXPECT_LT(ms, 3000);
    // A value that is no duration restores the real second.
    EXPECT_EQ(setHxdSecondMs_(0), 40);
    EXPECT_EQ(hxdWaitMs_(1), 1000);
}

TEST_F(HxdTest, StreamCallGoesToNamedHostWhenConfigured) {
    setParam(BP_ZQV_CALL_HXD_WITH_TCP, "y");
    hxd->setClusterName("gamma");
    nameReply r;
    std::string host = "127.0.0.1:" + std::to_string(hxd->port());
    ASSERT_EQ(askName(&r, host.c_str(), 0), 0) << qwzerrno;
    EXPECT_STREQ(r.buf, "gamma");
    auto seen = hxd->requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].stream);
}

TEST_F(HxdTest, RefusedStreamConnectionMeansMasterDown) {
    setParam(BP_ZQV_CALL_HXD_WITH_TCP, "y");
    std::string host = "127.0.0.1:" + std::to_string(closedPort());
    nameReply r;
    EXPECT_EQ(askName(&r, host.c_str(), 0), -1);
    EXPECT_EQ(qwzerrno, QWZE_HXD_DOWN);
    EXPECT_STREQ(getLibErrMsg(), "Master HXD is down; try later");
}

TEST_F(HxdTest, AdministrationStreamCall) {
    hxd->setClusterName("delta");
    char buf[128];
    XDR x;
    xdrmem_create(&x, buf, sizeof buf, XDR_ENCODE);
    ZQVHeader h;
    initZANHeader(&h);
    h.opcode = HXD_GET_CLUSNAME;
    h.refcode = 7;
    ASSERT_TRUE(xdr_encodeMsg_ZAN(&x, nullptr, &h, nullptr, 0, nullptr));
    int len = static_cast<int>(xdr_getpos(&x));
    xdr_destroy(&x);
    char *body = nullptr;
    ZQVHeader rh{};
    int n = cmdCallHXD_("127.0.0.1", buf, len, &body, &rh);
    ASSERT_EQ(n, 12) << qwzerrno;  // length word and "delta" padded to 8
    EXPECT_EQ(rh.opcode, 1);
    EXPECT_EQ(std::string(body + 4, 5), "delta");
    std::free(body);

    // Failures: an unknown host, a refused connection, no port.
    const struct {
        const char *what;
        const char *host;
        int port;
        int err;
    } fails[] = {
        {"unknown host", "no-such-host.invalid", hxd->port(), QWZE_BAD_HOST},
        {"refused", "127.0.0.1", closedPort(), QWZE_HXD_DOWN},
        {"port 0", "127.0.0.1", 65536, QWZE_HXD_NREG},
    };
    for (const auto &f : fails) {
        SCOPED_TRACE(f.what);
        setPort(f.port);
        body = buf;
        EXPECT_EQ(cmdCallHXD_(f.host, buf, len, &body, &rh), -1);
        EXPECT_EQ(qwzerrno, f.err);
        EXPECT_EQ(body, nullptr);
    }
}

TEST_F(HxdTest, AttemptCountSetting) {
    const struct {
        const char *text;
        int tries;
    } rows[] = {{nullptr, 1}, {"0", 1}, {"65536", 1}, {"abc", 1}, {"3", 3}, {"65535", 65535}};
    for (const auto &r : rows) {
        resetHxdCallState_();
        setParam(BP_ZQV_HXD_API_NTRIES, r.text);
        EXPECT_EQ(getRetryNum(), r.tries) << (r.text ? r.text : "unset");
    }
}

TEST_F(HxdTest, PortSettingIsCutTo16Bits) {
    setPort(65536);
    EXPECT_EQ(initHxdPort_(), -1);
    EXPECT_EQ(qwzerrno, QWZE_HXD_NREG);
    setPort(70000);
    ASSERT_EQ(initHxdPort_(), 0);
    for (int slot : {HXD_SLOT_PRIMARY, HXD_SLOT_MASTER, HXD_SLOT_UNBOUND})
        EXPECT_EQ(ntohs(static_cast<uint16_t>(
                      getSockAddrPort_(reinterpret_cast<sockaddr *>(&hxdSlots_[slot].addr)))),
                  4464);
}

TEST_F(HxdTest, ReceiveTimeOutIsReadAtFirstCallOnly) {
    setParam(BP_ZQV_API_RECVTIMEOUT, "0");
    nameReply r;
    ASSERT_EQ(askName(&r), 0);
    EXPECT_EQ(hxdState_.recvTimeout, 20);
    setParam(BP_ZQV_API_RECVTIMEOUT, "3");
    ASSERT_EQ(askName(&r), 0);
    EXPECT_EQ(hxdState_.recvTimeout, 20);
}
