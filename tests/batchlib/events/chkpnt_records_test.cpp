// Tests of the checkpoint (CHKPNT) and migration (MIG) records.
#include "batchlib/events/chkpnt_records.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/batchlib/events/record_lines.h"
#include "tests/batchlib/events/uid_lookup.h"
#include "tests/fakes/log_capture.h"

using evrec_test::familyLineOf;
using evrec_test::familyReadEveryCut;
using evrec_test::familyReadLine;
using evrec_test::uidLookup;

namespace {

char ckpTestSrc[] = "srcC";
char ckpTestDst[] = "dstC";
char ckpTestEmpty[] = "";
char ckpTestAction[] = "REQUEUE";
char ckpTestHostA[] = "hostA";
char ckpTestHostB[] = "hostB";

}  // namespace

TEST(ChkpntRecords, GoldenLinesReadBack) {
    logRec ck{};
    ck.type = 12;
    ck.eventTime = 9;
    chkpntLog &c = ck.body.chkpnt;
    c.jobId = 42;
    c.period = 600;
    c.pid = 77;
    c.ok = 1;
    c.flags = 2;
    c.idx = 3;
    c.srcCluster = ckpTestSrc;
    c.srcJobId = 7000000000LL;
    c.dstCluster = ckpTestDst;
    c.dstJobId = 8;
    const std::string ckLine = familyLineOf(ck);
    EXPECT_EQ(ckLine, "\"CHKPNT\" \"10.108\" 9 42 600 77 1 2 3 \"srcC\" 7000000000 \"dstC\" 8\n");

    char *hosts[] = {ckpTestHostA, ckpTestHostA, ckpTestHostB};
    logRec mg{};
    mg.type = 13;
    mg.eventTime = 9;
    migLog &m = mg.body.mig;
    m.jobId = 42;
    m.numAskedHosts = 3;
    m.askedHosts = hosts;
    m.userId = 501;
    m.idx = 3;
    std::strcpy(m.userName, "alice");
    m.srcCluster = ckpTestSrc;
    m.srcJobId = 7000000000LL;
    m.dstCluster = ckpTestDst;
    m.dstJobId = 8;
    m.sig1Flags = 1;
    m.acAction = 4;
    m.acActionStr = ckpTestAction;
    // The hosts are never joined, whatever the write options; sig1Flags and
    // acAction go before the cluster fields.
    const int savedOptions = eventLogOptions;
    setEventWriteOptions(EVENT_LOG_SHORT_HOSTS);
    const std::string mgLine = familyLineOf(mg);
    eventLogOptions = savedOptions;
    EXPECT_EQ(
        mgLine,
        "\"MIG\" \"10.108\" 9 42 3 \"hostA\" \"hostA\" \"hostB\" 501 3 \"alice\" 1 4 \"srcC\" "
        "7000000000 \"dstC\" 8 \"REQUEUE\"\n");

    familyReadLine a(ckLine);
    ASSERT_EQ(a.rc, 0) << a.msg;
    EXPECT_EQ(a.rec.body.chkpnt.period, 600);
    EXPECT_EQ(a.rec.body.chkpnt.dstJobId, 8);
    EXPECT_EQ(familyLineOf(a.rec), ckLine);

    familyReadLine b(mgLine);
    ASSERT_EQ(b.rc, 0) << b.msg;
    const migLog &g = b.rec.body.mig;
    ASSERT_EQ(g.numAskedHosts, 3);
    EXPECT_STREQ(g.askedHosts[2], "hostB");
    EXPECT_STREQ(g.userName, "alice");
    EXPECT_EQ(g.sig1Flags, 1);
    EXPECT_EQ(g.acAction, 4);
    EXPECT_STREQ(g.acActionStr, "REQUEUE");
    EXPECT_EQ(familyLineOf(b.rec), mgLine);

    for (const std::string &line : {ckLine, mgLine}) familyReadEveryCut(line);
}

TEST(ChkpntRecords, PeriodKeepsOnlyItsLow32Bits) {
    logRec ck{};
    ck.type = 12;
    chkpntLog &c = ck.body.chkpnt;
    c.period = 2147483648LL;  // above 2147483647
    c.srcCluster = ckpTestEmpty;
    c.dstCluster = ckpTestEmpty;
    const std::string line = familyLineOf(ck);
    EXPECT_NE(line.find(" 0 -2147483648 0 "), std::string::npos) << line;
    familyReadLine r(line);
    ASSERT_EQ(r.rc, 0) << r.msg;
    EXPECT_EQ(r.rec.body.chkpnt.period, -2147483648LL);
    EXPECT_NE(r.rec.body.chkpnt.period, c.period);
}

TEST(ChkpntRecords, CheckpointVersions) {
    struct {
        std::string line;
        int err;
        int idx;
        const char *src;
        std::int64_t srcJobId;
        std::int64_t dstJobId;
        const char *msg;
    } cases[] = {
        // 3 is complete after flags, whatever follows.
        {"\"CHKPNT\" \"3\" 9 42 600 77 1 2", 0, 0, "", 0, 0, ""},
        {"\"CHKPNT\" \"3\" 9 42 600 77 1 2 5 \"x\" 1 \"y\" 2", 0, 0, "", 0, 0, ""},
        {"\"CHKPNT\" \"3.1\" 9 42 600 77 1 2 5", 0, 5, "", 0, 0, ""},
        {"\"CHKPNT\" \"9.09\" 9 42 600 77 1 2 5 \"x\" 1 \"y\" 2", 0, 5, "", 0, 0, ""},
        {"\"CHKPNT\" \"9.1\" 9 42 600 77 1 2 5 \"x\" 1 \"y\" 2", 0, 5, "x", 1, 2, ""},
        // 9.1 must carry all ten fields.
        {"\"CHKPNT\" \"9.1\" 9 42 600 77 1 2 5 \"x\" 1 \"y\"", ZJQE_EVENT_FORMAT, 0, "", 0, 0,
         "dstJobId"},
        {"\"CHKPNT\" \"9.1\" 9 42 600 77 1 2 5 \"x\" 1", ZJQE_EVENT_FORMAT, 0, "", 0, 0,
         "dstCluster"},
        {"\"CHKPNT\" \"9.1\" 9 42 600 77 1 2 5 \"x\" z", ZJQE_EVENT_FORMAT, 0, "", 0, 0,
         "srcJobId"},
        {"\"CHKPNT\" \"9.1\" 9 42 600 77 1 2 5", ZJQE_EVENT_FORMAT, 0, "", 0, 0, "srcCluster"},
        {"\"CHKPNT\" \"9.1\" 9 42 600 77 1 2", ZJQE_EVENT_FORMAT, 0, "", 0, 0, "idx"},
        {"\"CHKPNT\" \"9.1\" 9 42 600 x", ZJQE_EVENT_FORMAT, 0, "", 0, 0,
         "offset[18:3]: First 5 fields: jobId period pid ok flags"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        familyReadLine r(c.line);
        EXPECT_EQ(r.err, c.err) << r.msg;
        EXPECT_NE(r.msg.find(c.msg), std::string::npos) << r.msg;
        if (c.err != 0)
            continue;
        const chkpntLog &k = r.rec.body.chkpnt;
        EXPECT_EQ(k.flags, 2);
        EXPECT_EQ(k.idx, c.idx);
        ASSERT_NE(k.srcCluster, nullptr);
        ASSERT_NE(k.dstCluster, nullptr);
        EXPECT_STREQ(k.srcCluster, c.src);
        EXPECT_EQ(k.srcJobId, c.srcJobId);
        EXPECT_EQ(k.dstJobId, c.dstJobId);
    }
}

TEST(ChkpntRecords, MigrationVersions) {
    uidLookup lookup;
    struct {
        std::string line;
        int userId;
        const char *user;
        int sig1Flags;
        int acAction;
        const char *src;
        const char *actionStr;
    } cases[] = {
        // 2.1 has no user ID: -1, and the name of -1 is looked up.
        {"\"MIG\" \"2.1\" 9 42 0 501", -1, "user-1", 0, -1, "", ""},
        {"\"MIG\" \"2.2\" 9 42 1 \"hA\" 501 3", 501, "user501", 0, -1, "", ""},
        {"\"MIG\" \"7.06\" 9 42 0 501 3 \"bob\" 1 4", 501, "bob", 0, -1, "", ""},
        {"\"MIG\" \"8\" 9 42 0 501 3 \"bob\" 1 4", 501, "bob", 1, 4, "", ""},
        {"\"MIG\" \"9.11\" 9 42 0 501 3 \"bob\" 1 4 \"s\" 1 \"d\" 2 \"ACT\"", 501, "bob", 1, 4, "s",
         ""},
        {"\"MIG\" \"9.12\" 9 42 0 501 3 \"bob\" 1 4 \"s\" 1 \"d\" 2 \"ACT\"", 501, "bob", 1, 4, "s",
         "ACT"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        familyReadLine r(c.line);
        ASSERT_EQ(r.rc, 0) << r.msg;
        const migLog &m = r.rec.body.mig;
        EXPECT_EQ(m.userId, c.userId);
        EXPECT_STREQ(m.userName, c.user);
        EXPECT_EQ(m.sig1Flags, c.sig1Flags);
        EXPECT_EQ(m.acAction, c.acAction);
        ASSERT_NE(m.srcCluster, nullptr);
        EXPECT_STREQ(m.srcCluster, c.src);
        ASSERT_NE(m.acActionStr, nullptr);
        EXPECT_STREQ(m.acActionStr, c.actionStr);
    }
    EXPECT_EQ(uidLookup::asked(), (std::vector<int>{-1, 501}));

    // No hosts: no host strings and no array.
    familyReadLine none("\"MIG\" \"2.2\" 9 42 0 501 3");
    ASSERT_EQ(none.rc, 0) << none.msg;
    EXPECT_EQ(none.rec.body.mig.numAskedHosts, 0);
    EXPECT_EQ(none.rec.body.mig.askedHosts, nullptr);
    // Joined entries stay as they stand.
    familyReadLine joined(
        "\"MIG\" \"10.108\" 9 42 1 \"2*hA\" 501 3 \"bob\" 0 0 \"\" 0 \"\" 0 \"\"");
    ASSERT_EQ(joined.rc, 0) << joined.msg;
    ASSERT_EQ(joined.rec.body.mig.numAskedHosts, 1);
    EXPECT_STREQ(joined.rec.body.mig.askedHosts[0], "2*hA");
}

TEST(ChkpntRecords, MigrationFailures) {
    uidLookup lookup;
    const std::string short2 = "\"MIG\" \"9.12\" 9 42 3 \"hA\" \"hB\"";
    const std::string u60(60, 'u');
    const std::string longName = "\"MIG\" \"9.12\" 9 42 0 501 3 \"" + u60 + "\" 1 4";
    const std::string at9 = "\"MIG\" \"9.12\" 9 42 0 501 3 \"bob\"";
    struct {
        std::string line;
        std::string msg;
        int hosts;
    } cases[] = {
        // Three announced, two there: index 2 where its reading began.
        {short2, "offset[" + std::to_string(short2.size() + 1) + ":1]: askedHosts[2]", 2},
        {"\"MIG\" \"9.12\" 9 42 3 \"hA\" x", "offset[25:1]: askedHosts[1]", 1},
        {"\"MIG\" \"9.12\" 9 42 99999 \"hA\"", "offset[29:1]: askedHosts[1]", 1},
        {"\"MIG\" \"9.12\" 9 x", "offset[16:1]: First 2 fields: jobId numAskedHosts", 0},
        {"\"MIG\" \"9.12\" 9 42 0 x", "offset[21:1]: userId", 0},
        {"\"MIG\" \"9.12\" 9 42 0 501 x", "idx", 0},
        {longName, "offset[" + std::to_string(longName.find(u60) + 63) + ":1]: userName", 0},
        {at9 + " x", "signal related 1 field: sig1Flags", 0},
        {at9 + " 1 x", "signal related 1 field: acAction", 0},
        {at9 + " 1 4 \"s\" 1 \"d\" 2", "acActionStr", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        familyReadLine r(c.line);
        EXPECT_EQ(r.err, ZJQE_EVENT_FORMAT);
        EXPECT_NE(r.msg.find(c.msg), std::string::npos) << r.msg;
        EXPECT_EQ(r.rec.body.mig.numAskedHosts, c.hosts);
        if (c.hosts > 0) {
            EXPECT_STREQ(r.rec.body.mig.askedHosts[c.hosts - 1], c.hosts == 2 ? "hB" : "hA");
        }
    }
    // A negative count cannot be allocated.
    familyReadLine neg("\"MIG\" \"9.12\" 9 42 -1 \"hA\"");
    EXPECT_EQ(neg.err, ZJQE_NO_MEM);
    EXPECT_EQ(neg.rec.body.mig.numAskedHosts, 0);
    {
        uidLookup failing(true);
        LogCapture log;
        familyReadLine r("\"MIG\" \"4\" 9 42 0 501 3");
        EXPECT_EQ(r.err, ZJQE_QWZ_LIB);
        bool found = false;
        for (const auto &[level, text] : LogCapture::lines())
            found = found ||
                    (level == LOG_ERR && text.find("readmig: getZQVUserByUid_() failed.") == 0);
        EXPECT_TRUE(found);
    }
}

TEST(ChkpntRecords, WritersReportFailedWrites) {
    chkpntLog c{};
    c.srcCluster = ckpTestEmpty;
    c.dstCluster = ckpTestEmpty;
    char *buf = nullptr;
    std::size_t len = 0;
    FILE *mem = open_memstream(&buf, &len);
    ASSERT_EQ(writeCheckpoint(mem, &c), 0);
    std::fclose(mem);
    const std::string body(buf, len);
    std::free(buf);
    EXPECT_EQ(body, " 0 0 0 0 0 0 \"\" 0 \"\" 0\n");
    for (std::size_t limit : {std::size_t{0}, body.size() - 1}) {
        evrec_test::limitedSink sink{{}, limit};
        FILE *fp = evrec_test::openLimitedSink(&sink);
        EXPECT_EQ(writeCheckpoint(fp, &c), ZJQE_SYS_CALL) << limit;
        std::fclose(fp);
    }
    chkpntLog noDst = c;
    noDst.dstCluster = nullptr;
    FILE *sinkFp = std::fopen("/dev/null", "w");
    EXPECT_EQ(writeCheckpoint(sinkFp, &noDst), ZJQE_SYS_CALL);

    migLog m{};
    m.srcCluster = m.dstCluster = m.acActionStr = ckpTestEmpty;
    EXPECT_EQ(writeMig(sinkFp, &m), 0);
    migLog noAction = m;
    noAction.acActionStr = nullptr;
    EXPECT_EQ(writeMig(sinkFp, &noAction), ZJQE_SYS_CALL);
    migLog noHosts = m;
    noHosts.numAskedHosts = 2;  // announced, absent
    EXPECT_EQ(writeMig(sinkFp, &noHosts), ZJQE_SYS_CALL);
    std::fclose(sinkFp);
    evrec_test::limitedSink sink{{}, 10};
    FILE *fp = evrec_test::openLimitedSink(&sink);
    EXPECT_EQ(writeMig(fp, &m), ZJQE_SYS_CALL);
    std::fclose(fp);
}

TEST(ChkpntRecords, MigReleaseKeepsToTheStoredHosts) {
    // A reader that failed at its first host leaves an array with no names.
    logRec rec{};
    rec.type = 13;
    migLog &m = rec.body.mig;
    m.askedHosts = static_cast<char **>(std::calloc(3, sizeof(char *)));
    m.numAskedHosts = 0;
    m.acActionStr = static_cast<char *>(std::malloc(1));
    m.acActionStr[0] = '\0';
    freeLogRec(&rec);
    EXPECT_EQ(m.askedHosts, nullptr);
    EXPECT_EQ(m.acActionStr, nullptr);
    freeLogRec(&rec);
    freeMigLog(nullptr);
}
