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

TEST(QndStatusRecords, AsyncStatusAndStartAccept) {
    logRec q{};
    q.type = 80;
    q.eventTime = 9;
    qndAsyncStatusReqLog &s = q.body.qndAsyncStatusReq;
    s.jobId = 42;
    s.newStatus = 4;
    s.exitInfo = 5;
    s.maxMem = 7;
    s.reqType = 2;
    s.timestamp = 100;
    s.seqno = 3;
    s.extra1 = 8;
    s.extra2 = 9;
    const std::string runLine = familyLineOf(q);
    // Running: maxMem follows exitInfo; the memory group ends with a blank.
    EXPECT_NE(runLine.find(" 0 0 0 0 0 0 5 7 0 0  \"\" \"\" 2 100 3 8 9\n"), std::string::npos)
        << runLine;
    s.newStatus = 0x40;
    char none[64] = "";
    hostRusage unnamed{};
    unnamed.hostName = none;
    s.numhRusage = 1;
    s.hRusage = &unnamed;
    const std::string doneLine = familyLineOf(q);
    EXPECT_NE(doneLine.find(" 5 0 7 0 0  \"\""), std::string::npos) << doneLine;

    familyReadLine r(runLine);
    ASSERT_EQ(r.rc, 0) << r.msg;
    EXPECT_EQ(r.rec.body.qndAsyncStatusReq.extra2, 9);
    EXPECT_EQ(r.rec.body.qndAsyncStatusReq.seqno, 3);
    EXPECT_EQ(familyLineOf(r.rec), runLine);
    familyReadLine d(doneLine);
    ASSERT_EQ(d.rc, 0) << d.msg;
    EXPECT_EQ(d.rec.body.qndAsyncStatusReq.numhRusage, 0);

    // Before 10.1 the line has no extra fields.
    std::string old = runLine;
    old.replace(old.find("10.108"), 6, "9.1");
    old.erase(old.rfind(" 8 9"));
    familyReadLine o(old);
    ASSERT_EQ(o.rc, 0) << o.msg;
    EXPECT_EQ(o.rec.body.qndAsyncStatusReq.extra1, 0);

    // A host name of 64 characters is refused.
    std::string longHost = doneLine;
    longHost.replace(longHost.find(" 5 0 7"), 6, " 5 1 " + std::string(64, 'h') + " 1 2 3 4 7");
    familyReadLine l(longHost);
    EXPECT_EQ(l.err, ZJQE_EVENT_FORMAT);

    familyReadLine rep("\"QND_ASYNC_JOB_STATUS_REPLY\" \"10.1\" 9 42 1 2 3 4");
    ASSERT_EQ(rep.rc, 0) << rep.msg;
    EXPECT_EQ(rep.rec.body.qndAsyncStatusReply.replycode, 4);
    EXPECT_EQ(familyLineOf(rep.rec), "\"QND_ASYNC_JOB_STATUS_REPLY\" \"10.108\" 9 42 1 2 3 4\n");
    familyReadLine repShort("\"QND_ASYNC_JOB_STATUS_REPLY\" \"10.1\" 9 42 1 2 3");
    EXPECT_NE(repShort.msg.find("First 5 fields: jobId idx reqType seqno replycode"),
              std::string::npos);

    familyReadLine acc("\"QND_JOB_START_ACCEPT\" \"10.1\" 9 42 100 101 3");
    ASSERT_EQ(acc.rc, 0) << acc.msg;
    EXPECT_EQ(acc.rec.body.qndJobStartAccept.idx, 3);
    EXPECT_EQ(acc.rec.body.qndJobStartAccept.extra1, 0);
    EXPECT_EQ(acc.rec.body.qndJobStartAccept.extra2, 0);
    familyReadLine acc2("\"QND_JOB_START_ACCEPT\" \"10.1\" 9 42 100 101 3 5 6");
    ASSERT_EQ(acc2.rc, 0) << acc2.msg;
    EXPECT_EQ(acc2.rec.body.qndJobStartAccept.extra2, 6);
    EXPECT_EQ(familyLineOf(acc2.rec), "\"QND_JOB_START_ACCEPT\" \"10.108\" 9 42 100 101 3 5 6\n");
    for (const std::string &line :
         {runLine, doneLine, familyLineOf(acc2.rec), familyLineOf(rep.rec)})
        familyReadEveryCut(line);
}
