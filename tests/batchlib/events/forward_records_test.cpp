// Tests of the job forwarding and acceptance records.
#include "batchlib/events/forward_records.h"

#include <gtest/gtest.h>

#include <string>

#include "batchlib/events/event_write.h"
#include "tests/batchlib/events/record_lines.h"

using evrec_test::familyLineOf;
using evrec_test::familyReadEveryCut;
using evrec_test::familyReadLine;

namespace {

// Host lists are written joined while alive.
class ShortHosts {
  public:
    ShortHosts() : saved_(eventLogOptions) { setEventWriteOptions(EVENT_LOG_SHORT_HOSTS); }
    ~ShortHosts() { eventLogOptions = saved_; }

  private:
    int saved_;
};

}  // namespace

TEST(ForwardRecords, JoinedHostsReadBackExpanded) {
    ShortHosts joined;
    char a[] = "a", b[] = "b", c[] = "c", cl[] = "cl2", src[] = "cl1";
    char *hosts[] = {a, b, a, a, c, a};
    logRec rec{};
    rec.type = 22;
    rec.eventTime = 8;
    jobForwardLog &f = rec.body.jobForward;
    f = {42, cl, 6, hosts, 3, 1, src, 77, 0, nullptr, 12};
    const std::string line = familyLineOf(rec);
    // effectiveResReq NULL is written as "".
    EXPECT_EQ(
        line,
        "\"JOB_FORWARD\" \"10.108\" 8 42 3 \"cl2\" \"4*a\" \"b\" \"c\" 3 1 \"cl1\" 77 0 \"\" 12\n");

    familyReadLine r(line);
    ASSERT_EQ(r.rc, 0) << r.msg;
    const jobForwardLog &g = r.rec.body.jobForward;
    ASSERT_EQ(g.numReserHosts, 6);
    const char *expect[] = {"a", "a", "a", "a", "b", "c"};
    for (int i = 0; i < 6; ++i) EXPECT_STREQ(g.reserHosts[i], expect[i]);
    EXPECT_STREQ(g.cluster, "cl2");
    EXPECT_EQ(g.idx, 3);
    EXPECT_EQ(g.jobRmtAttr, 1);
    EXPECT_STREQ(g.srcCluster, "cl1");
    EXPECT_EQ(g.srcJobId, 77);
    EXPECT_STREQ(g.effectiveResReq, "");
    EXPECT_EQ(g.ineligiblePendingTime, 12);

    // At 5.1 the joined entries stay as written.
    familyReadLine v51("\"JOB_FORWARD\" \"5.1\" 8 42 3 \"cl2\" \"4*a\" \"b\" \"c\" 3 1");
    ASSERT_EQ(v51.rc, 0) << v51.msg;
    ASSERT_EQ(v51.rec.body.jobForward.numReserHosts, 3);
    EXPECT_STREQ(v51.rec.body.jobForward.reserHosts[0], "4*a");
    familyReadEveryCut(line);
}

TEST(ForwardRecords, ForwardGates) {
    struct {
        const char *line;
        int rmtAttr;
        int pend;
        const char *req;
    } cases[] = {
        {"\"JOB_FORWARD\" \"4.2\" 8 42 0 \"c\" 3 9", 0, 0, ""},
        {"\"JOB_FORWARD\" \"5\" 8 42 0 \"c\" 3 9", 9, 0, ""},
        {"\"JOB_FORWARD\" \"10\" 8 42 0 \"c\" 3 9 \"s\" 1 2 \"rq\" 5", 9, 0, "rq"},
        {"\"JOB_FORWARD\" \"10.1\" 8 42 -2 \"c\" 3 9 \"s\" 1 2 \"rq\" 5", 9, 5, "rq"},
    };
    for (const auto &c : cases) {
        familyReadLine r(c.line);
        ASSERT_EQ(r.rc, 0) << c.line << " -> " << r.msg;
        EXPECT_EQ(r.rec.body.jobForward.numReserHosts, 0);
        EXPECT_EQ(r.rec.body.jobForward.reserHosts, nullptr);
        EXPECT_EQ(r.rec.body.jobForward.jobRmtAttr, c.rmtAttr) << c.line;
        EXPECT_EQ(r.rec.body.jobForward.ineligiblePendingTime, c.pend) << c.line;
        EXPECT_STREQ(r.rec.body.jobForward.effectiveResReq, c.req) << c.line;
        EXPECT_STREQ(r.rec.body.jobForward.srcCluster, c.rmtAttr && c.req[0] ? "s" : "");
    }
}

TEST(ForwardRecords, AcceptAndAcksRoundTrip) {
    const std::int64_t arrayJob = (std::int64_t{7} << 32) | 42;  // index 7 of job 42
    char cl[] = "cl2", src[] = "cl1", dst[] = "cl3";
    logRec acc{};
    acc.type = 23;
    acc.eventTime = 8;
    acc.body.jobAccept = {5, 3000000000LL, cl, 2, 1, dst, arrayJob};
    const std::string accLine = familyLineOf(acc);
    EXPECT_EQ(accLine,
              "\"JOB_ACCEPT\" \"10.108\" 8 5 3000000000 \"cl2\" 2 1 \"cl3\" 30064771114\n");
    logRec ack{};
    ack.type = 73;
    ack.eventTime = 8;
    ack.body.jobAcceptAck = {5, 2, 1, src, 11, dst, arrayJob};
    const std::string ackLine = familyLineOf(ack);
    EXPECT_EQ(ackLine, "\"JOB_ACCEPTACK\" \"10.108\" 8 5 2 1 \"cl1\" 11 \"cl3\" 30064771114\n");
    logRec st{};
    st.type = 24;
    st.eventTime = 8;
    st.body.statusAck = {5, 9, 2, src, 11, dst, 12};
    const std::string stLine = familyLineOf(st);
    EXPECT_EQ(stLine, "\"JOB_STAT_ACK\" \"10.108\" 8 5 9 2 \"cl1\" 11 \"cl3\" 12\n");

    familyReadLine a(accLine);
    ASSERT_EQ(a.rc, 0) << a.msg;
    EXPECT_EQ(a.rec.body.jobAccept.remoteJid, 3000000000LL);
    EXPECT_EQ(a.rec.body.jobAccept.dstJobId, arrayJob);
    EXPECT_STREQ(a.rec.body.jobAccept.dstCluster, "cl3");
    familyReadLine k(ackLine);
    ASSERT_EQ(k.rc, 0) << k.msg;
    EXPECT_EQ(k.rec.body.jobAcceptAck.dstJobId, arrayJob);
    EXPECT_EQ(k.rec.body.jobAcceptAck.srcJobId, 11);
    familyReadLine s(stLine);
    ASSERT_EQ(s.rc, 0) << s.msg;
    EXPECT_EQ(s.rec.body.statusAck.statusNum, 9);
    EXPECT_STREQ(s.rec.body.statusAck.dstCluster, "cl3");
    EXPECT_EQ(s.rec.body.statusAck.dstJobId, 12);
    for (const std::string &line : {accLine, ackLine, stLine}) familyReadEveryCut(line);
}

TEST(ForwardRecords, FailuresNameTheirFields) {
    struct {
        const char *line;
        const char *diag;
    } cases[] = {
        {"\"JOB_FORWARD\" \"10.108\" 8 42", ": First 2 fields: jobId numReserHosts"},
        {"\"JOB_FORWARD\" \"10.108\" 8 42 2 \"c\" \"a\"", ": reserHosts[1]"},
        {"\"JOB_FORWARD\" \"10.108\" 8 42 99999999 \"c\" \"a\"", ": reserHosts[1]"},
        {"\"JOB_FORWARD\" \"10.108\" 8 42 0 \"c\" 1 2 \"s\" 1", " dstJobId"},
        {"\"JOB_FORWARD\" \"10.108\" 8 42 0 \"c\" 1 2 \"s\" 1 2 \"r\"", " ineligiblePendingTime"},
        {"\"JOB_ACCEPT\" \"10.108\" 8 42", ": jobId remoteJid"},
        {"\"JOB_ACCEPT\" \"10.108\" 8 42 1 \"c\" 1 2 \"d\"", " dstJobId"},
        {"\"JOB_ACCEPTACK\" \"3\" 8 1 2 3 \"s\" 4 \"d\"", " dstJobId"},
        {"\"JOB_ACCEPTACK\" \"10.108\" 8 1 2 3 \"s\" 4 \"d\"", " dstJobId"},
        {"\"JOB_ACCEPTACK\" \"10.108\" 8 1 2", ": jobRmtAttr"},
        {"\"JOB_STAT_ACK\" \"9.1\" 8 1 2 3", ": srcCluster"},
        {"\"JOB_STAT_ACK\" \"9.1\" 8 1 2 3 \"s\" 4 \"d\"", " dstJobId"},
    };
    for (const auto &c : cases) {
        familyReadLine r(c.line);
        EXPECT_EQ(r.err, ZJQE_EVENT_FORMAT) << c.line;
        EXPECT_NE(r.msg.find(c.diag), std::string::npos) << c.line << " -> " << r.msg;
    }
    familyReadLine exact("\"JOB_ACCEPTACK\" \"10.108\" 8 1 2 3 \"s\" 4 \"d\"");
    EXPECT_EQ(exact.msg, "JOB_ACCEPTACK 8 offset[43:1] dstJobId");
    // A line of 9 carries none of the four cluster fields.
    familyReadLine v9("\"JOB_STAT_ACK\" \"9\" 8 1 2 3");
    ASSERT_EQ(v9.rc, 0) << v9.msg;
    EXPECT_STREQ(v9.rec.body.statusAck.srcCluster, "");
    // The hosts read before a failure are counted for the release.
    familyReadLine part("\"JOB_FORWARD\" \"10.108\" 8 42 3 \"c\" \"a\" \"b\"");
    EXPECT_EQ(part.rec.body.jobForward.numReserHosts, 2);
}
