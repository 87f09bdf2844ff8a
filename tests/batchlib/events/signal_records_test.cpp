// Tests of the signal request (JOB_SIGNAL) and signal action (JOB_SIGACT)
// records.
#include "batchlib/events/signal_records.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/batchlib/events/record_lines.h"
#include "tests/batchlib/events/uid_lookup.h"
#include "tests/fakes/log_capture.h"

using evrec_test::familyLineOf;
using evrec_test::familyReadEveryCut;
using evrec_test::familyReadLine;
using evrec_test::uidLookup;

namespace {

char sigTestSymbol[] = "SIGTERM";
char sigTestSrc[] = "srcC";
char sigTestDst[] = "dstC";
char sigTestK1[] = "k1", sigTestV1[] = "v1", sigTestK2[] = "k2", sigTestEmpty[] = "";
char sigTestCluster[] = "c1";
char sigTestCtrlId[] = "r1";
std::int64_t sigTestSucc[] = {5};
std::int64_t sigTestFail[] = {6};
std::int32_t sigTestReason[] = {7};

// The body a writer makes of a record, without the head.
template <class Rec, class Writer>
std::string sigBodyOf(const Rec &rec, Writer write, int *rc) {
    char *buf = nullptr;
    std::size_t len = 0;
    FILE *fp = open_memstream(&buf, &len);
    *rc = write(fp, &rec);
    std::fclose(fp);
    std::string out(buf, len);
    std::free(buf);
    return out;
}

// The 1-based position of the first character of needle in line.
int sigPosOf(const std::string &line, const std::string &needle) {
    return static_cast<int>(line.find(needle)) + 1;
}

}  // namespace

TEST(SignalRecords, GoldenLinesReadBack) {
    uidLookup lookup;
    int start[] = {1, 20}, end[] = {10, 30}, step[] = {1, 2};
    keyVal pairs[] = {{sigTestK1, sigTestV1}, {sigTestK2, sigTestEmpty}};

    logRec sg{};
    sg.type = 18;
    sg.eventTime = 9;
    signalLog &s = sg.body.signal;
    s.userId = 501;
    s.jobId = 42;
    s.signalSymbol = sigTestSymbol;
    s.runCount = 2;
    s.idx = 3;
    std::strcpy(s.userName, "alice");
    s.srcCluster = sigTestSrc;
    s.srcJobId = 7000000000LL;
    s.dstCluster = sigTestDst;
    s.dstJobId = 8;
    s.indexRangeList = {2, start, end, step};
    s.jStatus = 64;
    s.numkvs = 2;
    s.kvs = pairs;
    // The line carries jobId before userId; an empty value is an empty
    // quoted string.
    const std::string sgLine = familyLineOf(sg);
    EXPECT_EQ(sgLine,
              "\"JOB_SIGNAL\" \"10.108\" 9 42 501 2 \"SIGTERM\" 3 \"alice\" \"srcC\" 7000000000 "
              "\"dstC\" 8 2 1 10 1 20 30 2 64 2 \"k1\" \"v1\" \"k2\" \"\"\n");

    rmtJobCtrlRec res{sigTestCluster, sigTestCtrlId, 1, sigTestSucc, 1, sigTestFail, sigTestReason};
    logRec sa{};
    sa.type = 32;
    sa.eventTime = 9;
    jobSigactLog &a = sa.body.jobSigact;
    a.jobId = 42;
    a.period = (1LL << 32) + 3600;  // only the low 32 bits go on the line
    a.pid = 77;
    a.jStatus = 4;
    a.reasons = 16;
    a.flags = 1;
    a.signalSymbol = sigTestSymbol;
    a.actStatus = 0;
    a.idx = 3;
    a.rmtJobCtrlStage = 2;
    a.numRmtCtrlResult = 1;
    a.rmtCtrlResult = &res;
    const std::string saLine = familyLineOf(sa);
    EXPECT_EQ(saLine,
              "\"JOB_SIGACT\" \"10.108\" 9 42 3600 77 4 16 1 0 \"SIGTERM\" 3 2 1 \"c1\" \"r1\" 1 5 "
              "1 6 7\n");

    familyReadLine r(sgLine);
    ASSERT_EQ(r.rc, 0) << r.msg;
    const signalLog &g = r.rec.body.signal;
    EXPECT_EQ(g.userId, 501);
    EXPECT_EQ(g.jobId, 42);
    EXPECT_STREQ(g.signalSymbol, "SIGTERM");
    EXPECT_EQ(g.runCount, 2);
    EXPECT_STREQ(g.userName, "alice");
    EXPECT_EQ(g.srcJobId, 7000000000LL);
    ASSERT_EQ(g.indexRangeList.indexRangeCnt, 2);
    EXPECT_EQ(g.indexRangeList.indexRangeEnd[1], 30);
    EXPECT_EQ(g.jStatus, 64);
    ASSERT_EQ(g.numkvs, 2);
    EXPECT_STREQ(g.kvs[1].key, "k2");
    ASSERT_NE(g.kvs[1].value, nullptr);
    EXPECT_STREQ(g.kvs[1].value, "");
    EXPECT_EQ(familyLineOf(r.rec), sgLine);

    familyReadLine t(saLine);
    ASSERT_EQ(t.rc, 0) << t.msg;
    const jobSigactLog &b = t.rec.body.jobSigact;
    EXPECT_EQ(b.period, 3600);
    EXPECT_EQ(b.actStatus, 0);
    EXPECT_STREQ(b.signalSymbol, "SIGTERM");
    ASSERT_EQ(b.numRmtCtrlResult, 1);
    EXPECT_STREQ(b.rmtCtrlResult[0].rmtCluster, "c1");
    EXPECT_EQ(b.rmtCtrlResult[0].failReason[0], 7);
    EXPECT_EQ(familyLineOf(t.rec), saLine);
    EXPECT_TRUE(uidLookup::asked().empty());

    for (const std::string &line : {sgLine, saLine}) familyReadEveryCut(line);
}

TEST(SignalRecords, SignalVersionGates) {
    uidLookup lookup;
    const std::string clusters = " \"srcC\" 5 \"dstC\" 6";
    struct {
        std::string line;
        int idx;
        const char *user;
        const char *src;
        std::int64_t dstJobId;
        int ranges;
        int jStatus;
        int numkvs;
    } cases[] = {
        // idx from above 3; the user name from above 4, else looked up.
        {"\"JOB_SIGNAL\" \"3\" 9 42 501 2 \"SIGTERM\" 3", 0, "user501", "", 0, 0, 0, 0},
        {"\"JOB_SIGNAL\" \"3.1\" 9 42 501 2 \"SIGTERM\" 3", 3, "user501", "", 0, 0, 0, 0},
        {"\"JOB_SIGNAL\" \"4.1\" 9 42 501 2 \"SIGTERM\" 3 \"bob\"", 3, "bob", "", 0, 0, 0, 0},
        // The cluster fields from 9.1; 9.09 has none even when they follow.
        {"\"JOB_SIGNAL\" \"9.09\" 9 42 501 2 \"SIGTERM\" 3 \"bob\"" + clusters, 3, "bob", "", 0, 0,
         0, 0},
        {"\"JOB_SIGNAL\" \"9.1\" 9 42 501 2 \"SIGTERM\" 3 \"bob\"" + clusters, 3, "bob", "srcC", 6,
         0, 0, 0},
        // 10.1 may end after jStatus.
        {"\"JOB_SIGNAL\" \"10.1\" 9 42 501 2 \"SIGTERM\" 3 \"bob\"" + clusters + " 1 1 9 2 64", 3,
         "bob", "srcC", 6, 1, 64, 0},
        {"\"JOB_SIGNAL\" \"10.1\" 9 42 501 2 \"SIGTERM\" 3 \"bob\"" + clusters +
             " 0 64 1 \"k\" \"v\"",
         3, "bob", "srcC", 6, 0, 64, 1},
        {"\"JOB_SIGNAL\" \"10.108\" 9 42 501 2 \"SIGTERM\" 3 \"bob\"" + clusters + " 0 64 0", 3,
         "bob", "srcC", 6, 0, 64, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        familyReadLine r(c.line);
        ASSERT_EQ(r.rc, 0) << r.msg;
        const signalLog &s = r.rec.body.signal;
        EXPECT_EQ(s.idx, c.idx);
        EXPECT_STREQ(s.userName, c.user);
        ASSERT_NE(s.srcCluster, nullptr);
        EXPECT_STREQ(s.srcCluster, c.src);
        ASSERT_NE(s.dstCluster, nullptr);
        EXPECT_EQ(s.dstJobId, c.dstJobId);
        EXPECT_EQ(s.indexRangeList.indexRangeCnt, c.ranges);
        EXPECT_EQ(s.jStatus, c.jStatus);
        EXPECT_EQ(s.numkvs, c.numkvs);
        EXPECT_EQ(s.kvs != nullptr, c.numkvs > 0);
    }
}

TEST(SignalRecords, OldLinesNameTheUser) {
    {
        // User -1 is "unknown" without a lookup.
        uidLookup lookup(true);
        familyReadLine r("\"JOB_SIGNAL\" \"4\" 9 42 -1 2 \"SIGTERM\" 3");
        ASSERT_EQ(r.rc, 0) << r.msg;
        EXPECT_STREQ(r.rec.body.signal.userName, "unknown");
        EXPECT_TRUE(uidLookup::asked().empty());
    }
    {
        uidLookup lookup(true);
        LogCapture log;
        familyReadLine r("\"JOB_SIGNAL\" \"4\" 9 42 501 2 \"SIGTERM\" 3");
        EXPECT_EQ(r.err, ZJQE_QWZ_LIB);
        EXPECT_EQ(uidLookup::asked(), std::vector<int>{501});
        bool found = false;
        for (const auto &[level, text] : LogCapture::lines())
            found = found || (level == LOG_ERR &&
                              text.find("readJobSignal: getZQVUserByUid_() failed.") == 0);
        EXPECT_TRUE(found);
    }
}

TEST(SignalRecords, SignalFailuresNameTheirFields) {
    uidLookup lookup;
    const std::string u59(59, 'u'), u60(60, 'u');
    const std::string at91 = "\"JOB_SIGNAL\" \"9.1\" 9 42 501 2 \"SIGTERM\" 3 ";
    const std::string late = "\"JOB_SIGNAL\" \"10.108\" 9 42 501 2 \"S\" 3 \"bob\" \"\" 0 \"\" 0";
    const std::string longName = at91 + "\"" + u60 + "\" \"\" 0 \"\" 0";
    struct {
        std::string line;
        std::string msg;
    } cases[] = {
        {"\"JOB_SIGNAL\" \"9.1\" 9 42 501 x",
         "offset[22:3]: First 3 fields: jobId userId runCount"},
        {"\"JOB_SIGNAL\" \"9.1\" 9 42 501 2", "offset[29:1]: signalSymbol"},
        {"\"JOB_SIGNAL\" \"9.1\" 9 42 501 2 \"S\" x", "offset[34:1]: idx"},
        // A bad name is reported at the character after the blank behind it.
        {longName, "offset[" + std::to_string(sigPosOf(longName, u60) + 62) + ":1]: userName"},
        {at91 + "\"\" \"\" 0 \"\" 0", "userName"},
        {at91 + "\"bob\" \"\" x", "srcJobId"},
        {late + " 0 x", "jStatus"},
        {late + " 0 64", "numkvs"},
        {late + " 0 64 x", "numkvs"},
        {late + " 0 64 2 \"k\" \"v\" \"k2\"", "signalLog kvs value"},
        {late + " 0 64 9 \"k\" \"v\"", "signalLog kvs key"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        familyReadLine r(c.line);
        EXPECT_EQ(r.err, ZJQE_EVENT_FORMAT);
        EXPECT_NE(r.msg.find(c.msg), std::string::npos) << r.msg;
    }
    {
        // 59 characters are a name; a failed numkvs leaves no pairs.
        familyReadLine ok(at91 + "\"" + u59 + "\" \"\" 0 \"\" 0");
        ASSERT_EQ(ok.rc, 0) << ok.msg;
        EXPECT_EQ(std::strlen(ok.rec.body.signal.userName), 59u);
        familyReadLine bad(late + " 0 64 x");
        EXPECT_EQ(bad.rec.body.signal.numkvs, 0);
        EXPECT_EQ(bad.rec.body.signal.kvs, nullptr);
        // A pair array keeps its count with the unread pairs empty.
        familyReadLine part(late + " 0 64 2 \"k\" \"v\" \"k2\"");
        ASSERT_EQ(part.rec.body.signal.numkvs, 2);
        EXPECT_STREQ(part.rec.body.signal.kvs[1].key, "k2");
        EXPECT_EQ(part.rec.body.signal.kvs[1].value, nullptr);
    }
}

TEST(SignalRecords, SigactVersionsAndFailures) {
    const std::string head = "\"JOB_SIGACT\" \"%s\" 9 42 3600 77 4 16 1 0 \"SIGSTOP\" 3";
    const auto at = [&](const char *v, const std::string &rest) {
        char buf[128];
        std::snprintf(buf, sizeof buf, head.c_str(), v);
        return std::string(buf) + rest;
    };
    struct {
        std::string line;
        int idx;
        int stage;
        int count;
    } cases[] = {
        {at("3", " 5"), 0, -1, 0},
        {at("8", " 2 1 \"c1\" \"r1\" 0 0"), 3, -1, 0},
        {at("9.1", " 2 0"), 3, 2, 0},
        {at("9.1", " 2 1 \"c1\" \"r1\" 0 0"), 3, 2, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        familyReadLine r(c.line);
        ASSERT_EQ(r.rc, 0) << r.msg;
        const jobSigactLog &a = r.rec.body.jobSigact;
        EXPECT_EQ(a.idx, c.idx);
        EXPECT_EQ(a.rmtJobCtrlStage, c.stage);
        EXPECT_EQ(a.numRmtCtrlResult, c.count);
        EXPECT_EQ(a.rmtCtrlResult != nullptr, c.count > 0);
        EXPECT_EQ(a.period, 3600);
    }
    struct {
        std::string line;
        std::string msg;
    } bad[] = {
        {"\"JOB_SIGACT\" \"9.1\" 9 42 3600 77 x",
         "offset[22:4]: First 7 fields: jobId period pid jStatus reasons flags actStatus"},
        {at("9.1", ""), "rmtJobCtrlStage"},
        {at("9.1", " 2"), "numRmtCtrlResult"},
        {at("9.1", " 2 2 \"c1\" \"r1\" 0 0"), "rmtCluster"},
        {at("9.1", " 2 1 \"c1\" \"r1\" x"), "numSuccJobId"},
        {at("9.1", " 2 99999 \"c1\" \"r1\" 0 0"), "numRmtCtrlResult"},
    };
    for (const auto &c : bad) {
        SCOPED_TRACE(c.line);
        familyReadLine r(c.line);
        EXPECT_EQ(r.err, ZJQE_EVENT_FORMAT);
        EXPECT_NE(r.msg.find(c.msg), std::string::npos) << r.msg;
    }
}

TEST(SignalRecords, WritersReportFailedWrites) {
    keyVal pair{sigTestK1, sigTestV1};
    signalLog s{};
    s.signalSymbol = sigTestSymbol;
    s.srcCluster = sigTestEmpty;
    s.dstCluster = sigTestEmpty;
    std::strcpy(s.userName, "bob");
    int rc = -1;
    // No pairs and no ranges: their counts alone.
    EXPECT_EQ(sigBodyOf(s, writeJobSignal, &rc),
              " 0 0 0 \"SIGTERM\" 0 \"bob\" \"\" 0 \"\" 0 0 0 0\n");
    EXPECT_EQ(rc, 0);
    s.numkvs = 1;
    s.kvs = &pair;
    const std::string body = sigBodyOf(s, writeJobSignal, &rc);
    ASSERT_EQ(rc, 0);

    // A write that fails anywhere, the line end alone included, is 54.
    for (std::size_t limit : {std::size_t{0}, std::size_t{5}, body.size() - 1}) {
        evrec_test::limitedSink sink{{}, limit};
        FILE *fp = evrec_test::openLimitedSink(&sink);
        EXPECT_EQ(writeJobSignal(fp, &s), ZJQE_SYS_CALL) << limit;
        std::fclose(fp);
    }
    // An absent string cannot be written.
    signalLog noSymbol = s;
    noSymbol.signalSymbol = nullptr;
    sigBodyOf(noSymbol, writeJobSignal, &rc);
    EXPECT_EQ(rc, ZJQE_SYS_CALL);
    signalLog noValue = s;
    keyVal half{sigTestK1, nullptr};
    noValue.kvs = &half;
    sigBodyOf(noValue, writeJobSignal, &rc);
    EXPECT_EQ(rc, ZJQE_SYS_CALL);

    jobSigactLog a{};
    a.signalSymbol = sigTestSymbol;
    a.numRmtCtrlResult = 1;  // an announced result that is not there
    sigBodyOf(a, writeJobSigact, &rc);
    EXPECT_EQ(rc, ZJQE_SYS_CALL);
    a.numRmtCtrlResult = 0;
    const std::string actBody = sigBodyOf(a, writeJobSigact, &rc);
    EXPECT_EQ(actBody, " 0 0 0 0 0 0 0 \"SIGTERM\" 0 0 0\n");
    evrec_test::limitedSink sink{{}, actBody.size() - 1};
    FILE *fp = evrec_test::openLimitedSink(&sink);
    EXPECT_EQ(writeJobSigact(fp, &a), ZJQE_SYS_CALL);
    std::fclose(fp);
}
