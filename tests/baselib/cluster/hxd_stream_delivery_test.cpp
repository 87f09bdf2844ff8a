// Stream replies of the test load-information daemon as a real network
// delivers them: a few bytes at a time, stalled part-way with the
// connection kept open, or closed part-way.  The call gathers the pieces,
// ends within the receive time-out (one second, on a standing clock where a
// stall is waited for) and stops at the first end of stream.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "baselib/xdr/header.h"
#include "tests/baselib/cluster/hxd_call_fixture.h"
#include "tests/fakes/recv_calls.h"
#include "tests/fakes/still_clock.h"

namespace {

struct StreamOutcome {
    int rc;
    int qwz;
    double seconds;
    int ends;  // receives of the caller that met the end of the stream
};

// A stream call whose reply body (the handler's) is ignored by the caller.
StreamOutcome streamCall() {
    StreamOutcome o{};
    const auto t0 = std::chrono::steady_clock::now();
    {
        fakes::RecvCalls counted;
        o.rc = callHxdByTcp_(HXD_CLUSTER_NAMES, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                             nullptr);
        o.ends = counted.ends();
    }
    o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    o.qwz = qwzerrno;
    return o;
}

// The daemon names itself the master and answers the stream request with a
// body larger than a bounded count of 7-byte receives could gather.
void bigReplies(fakes::FakeHxd &hxd) {
    hxd.setMaster("localhost", hxd.port());
    hxd.setHandler(HXD_CLUSTER_NAMES, [](const fakes::HxdSeen &, std::string &body) {
        body.assign(30000, 'x');
        return 1;
    });
}

TEST_F(HxdTest, StreamReplyInSevenBytePiecesIsGathered) {
    // The pieces take longer than the one second of the other cases.
    setParam(BP_ZQV_API_RECVTIMEOUT, "20");
    bigReplies(*hxd);
    fakes::HxdRule rule;
    rule.delivery = fakes::inPieces(7, 60);
    hxd->setRule(HXD_CLUSTER_NAMES, rule);
    const StreamOutcome o = streamCall();
    EXPECT_EQ(o.rc, 0) << "qwzerrno " << o.qwz;
    EXPECT_EQ(o.ends, 0);
}

TEST_F(HxdTest, StreamReplyStalledOrCut) {
    bigReplies(*hxd);
    const long long hdr = getHdrSize_();
    const struct {
        const char *name;
        fakes::Delivery how;
        int qwz;
        int ends;
        double within;
    } cases[] = {
        {"stall after the header", fakes::stallAfter(hdr), QWZE_TIME_OUT, 0, 2.0},
        {"stall inside the body", fakes::stallAfter(hdr + 100), QWZE_TIME_OUT, 0, 2.0},
        {"close after the header", fakes::closeAfter(hdr), QWZE_MSG_SYS, 1, 0.5},
    };
    // The receives run on a standing clock: a stall's time-out fires once the
    // daemon holds the connection, and the time waited is the time-outs that
    // fired, so a loaded machine neither stretches a stall nor turns a close
    // into a time-out.
    fakes::StillClock still;
    for (const auto &c : cases) {
        fakes::HxdRule rule;
        rule.delivery = c.how;
        hxd->setRule(HXD_CLUSTER_NAMES, rule);
        still.clear();
        const StreamOutcome o = streamCall();
        EXPECT_EQ(o.rc, -1) << c.name;
        EXPECT_EQ(o.qwz, c.qwz) << c.name;
        EXPECT_EQ(o.ends, c.ends) << c.name;
        EXPECT_LT(still.seconds(), c.within) << c.name;
    }
}

}  // namespace
