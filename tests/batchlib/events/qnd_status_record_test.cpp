// Tests of the per-host daemon's status records.
#include "batchlib/events/qnd_status_record.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/batchlib/events/record_lines.h"

using evrec_test::familyLineOf;
using evrec_test::familyReadEveryCut;
using evrec_test::familyReadLine;

TEST(QndStatusRecords, GoldenLinesReadBack) {
    char a[64] = "hostA", b[64] = "", c[64] = "hostC";
    hostRusage hosts[3]{};
    hosts[0].hostName = a;
    hosts[0].mem = 30;
    hosts[0].swap = 40;
    hosts[0].utime = 10;
    hosts[0].stime = 20;
    hosts[1].hostName = b;
    hosts[2].hostName = c;

    logRec q{};
    q.type = 34;
    q.eventTime = 9;
    qndJobStatusLog &s = q.body.qndJobStatus;
    s.jobId = 42;
    s.jStatus = 0x40;
    s.sigValue = 15;
    s.numhRusage = 3;
    s.hRusage = hosts;
    s.ext913First = 1;
    s.ext101Int2 = -1;
    const std::string qLine = familyLineOf(q);
    // Times before memory; the unnamed host is left out of the count.
    EXPECT_EQ(qLine,
              "\"QND_JOB_STATUS\" \"10.108\" 9 42 64 0 0 0 0 0 0 0 0 0 0 15 0 2 hostA 10 20 "
              "30 40 hostC 0 0 0 0 1 0 0 0 0 0 -1 0\n");
    s.jStatus = 4;
    s.numhRusage = 2;
    const std::string runLine = familyLineOf(q);
    EXPECT_EQ(runLine,
              "\"QND_JOB_STATUS\" \"10.108\" 9 42 4 0 0 0 0 0 0 0 0 0 0 15 0 2 1 0 0 0 0 "
              "0 -1 0\n");

    logRec u{};
    u.type = 50;
    u.eventTime = 9;
    unreportedStatusLog &t = u.body.unreportedStatus;
    t.jobId = 42;
    t.newStatus = 0x20;
    char cwd[] = "/w", home[] = "/h", user[] = "bob";
    t.execCwd = cwd;
    t.execHome = home;
    t.execUsername = user;
    t.exitInfo = 5;
    char k1[] = "k", v1[] = "v";
    PKVP pair{0, k1, v1, nullptr};
    hosts[0].params = {1, nullptr, &pair};
    t.numhRusage = 1;
    t.hRusage = hosts;
    t.maxMem = 7;
    const std::string uLine = familyLineOf(u);
    EXPECT_NE(uLine.find(" 0 0 0 0 0 0 5 1 hostA 10 20 30 40 1 \"k\" \"v\" 7 0 \"\"\n"),
              std::string::npos)
        << uLine;

    familyReadLine r(qLine);
    ASSERT_EQ(r.rc, 0) << r.msg;
    ASSERT_EQ(r.rec.body.qndJobStatus.numhRusage, 2);
    const hostRusage &h = r.rec.body.qndJobStatus.hRusage[0];
    EXPECT_EQ(h.utime, 10);
    EXPECT_EQ(h.stime, 20);
    EXPECT_EQ(h.mem, 30);
    EXPECT_EQ(h.swap, 40);
    EXPECT_EQ(familyLineOf(r.rec), qLine);
    familyReadLine ru(uLine);
    ASSERT_EQ(ru.rc, 0) << ru.msg;
    ASSERT_EQ(ru.rec.body.unreportedStatus.numhRusage, 1);
    EXPECT_STREQ(ru.rec.body.unreportedStatus.hRusage[0].params.entries[0].value, "v");
    EXPECT_EQ(familyLineOf(ru.rec), uLine);
    for (const std::string &line : {qLine, runLine, uLine}) familyReadEveryCut(line);
}

TEST(QndStatusRecords, QndJobStatusVersionsAndTail) {
    const std::string first12 = " 9 42 64 0 0 0 0 0 0 0 0 0 3";
    struct {
        std::string line;
        int err;
        int sig, exitInfo, first, int1, e1, e2, e3, hosts;
    } cases[] = {
        {"\"QND_JOB_STATUS\" \"5\"" + first12, 0, -65535, 0, 0, 0, 0, 0, 0, 0},
        {"\"QND_JOB_STATUS\" \"5.1\"" + first12 + " 15", 0, 15, 0, 0, 0, 0, 0, 0, 0},
        {"\"QND_JOB_STATUS\" \"6\"" + first12 + " 15", 0, 15, 0, 0, 0, 0, 0, 0, 0},
        {"\"QND_JOB_STATUS\" \"9.13\"" + first12 + " 15 2", 0, 15, 2, 0, 0, 0, 0, 0, 0},
        {"\"QND_JOB_STATUS\" \"9.13\"" + first12 + " 15 2 1 h 10 20 30 40 8 1 2 3", 0, 15, 2, 8, 0,
         0, 0, 0, 1},
        {"\"QND_JOB_STATUS\" \"10.1\"" + first12 + " 15 2 0 8 1 2 3 4 5", 0, 15, 2, 8, 1, 0, -1, 0,
         0},
        {"\"QND_JOB_STATUS\" \"10.1\"" + first12 + " 15 2 0 8 1 2 3 4 5 6", 0, 15, 2, 8, 1, 5, 6, 0,
         0},
        {"\"QND_JOB_STATUS\" \"10.1\"" + first12 + " 15 2 1 " + std::string(64, 'h') + " 1 2 3 4",
         ZJQE_EVENT_FORMAT, 0, 0, 0, 0, 0, 0, 0, 0},
        {"\"QND_JOB_STATUS\" \"5.1\" 9 42 64 0 0 0 0 0 0 0 0 0", ZJQE_EVENT_FORMAT, 0, 0, 0, 0, 0,
         0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        familyReadLine r(c.line);
        EXPECT_EQ(r.err, c.err) << r.msg;
        const qndJobStatusLog &s = r.rec.body.qndJobStatus;
        EXPECT_EQ(s.numhRusage, c.hosts);
        if (c.err != 0)
            continue;
        EXPECT_EQ(s.sigValue, c.sig);
        EXPECT_EQ(s.exitInfo, c.exitInfo);
        EXPECT_EQ(s.ext913First, c.first);
        EXPECT_EQ(s.ext913Int1, c.int1);
        EXPECT_EQ(s.ext101Int1, c.e1);
        EXPECT_EQ(s.ext101Int2, c.e2);
        EXPECT_EQ(s.ext101Int3, c.e3);
    }
}

TEST(QndStatusRecords, UnreportedVersionsAndFailures) {
    const std::string ru19 = " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0";
    const std::string head = " 9 42 1 2 3 64 0 0" + ru19 + " 500 0 \"/w\" \"/h\" \"bob\" 1 2 3 4 5";
    struct {
        std::string line;
        int err;
        int exitInfo;
        const char *msg;
    } cases[] = {
        {"\"QND_UNREPORTED_STATUS\" \"6\"" + head + " 1 2 3 4 0 0", 0, 0, ""},
        {"\"QND_UNREPORTED_STATUS\" \"6.01\"" + head + " 1 2 3 4 0 0 7", 0, 7, ""},
        {"\"QND_UNREPORTED_STATUS\" \"6.01\"" + head + " 1 2 3 4 2 0 1 2 3 4 5 6 7",
         ZJQE_EVENT_FORMAT, 0, "4 fields: runRusage.pidInfo[1]: pid ppid pgid jobid"},
        {"\"QND_UNREPORTED_STATUS\" \"6.01\"" + head + " 1 2 3", ZJQE_EVENT_FORMAT, 0,
         "6 fields: mem swap utime stimg npids npgids"},
        {"\"QND_UNREPORTED_STATUS\" \"9.1\"" + head + " 1 2 3 4 0 0 7 1 h 1 2 3 4 0 8 9",
         ZJQE_EVENT_FORMAT, 0, "outdir"},
        {"\"QND_UNREPORTED_STATUS\" \"9.1\"" + head + " 1 2 3 4 0 0 7 1 h 1 2 3 4 0 8",
         ZJQE_EVENT_FORMAT, 0, "2 fileds maxMem avgMem"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        familyReadLine r(c.line);
        EXPECT_EQ(r.err, c.err) << r.msg;
        EXPECT_NE(r.msg.find(c.msg), std::string::npos) << r.msg;
        if (c.err == 0) {
            EXPECT_EQ(r.rec.body.unreportedStatus.exitInfo, c.exitInfo);
            EXPECT_EQ(r.rec.body.unreportedStatus.runRusage.npids, 0);
        }
        familyReadEveryCut(c.line);
    }
}
