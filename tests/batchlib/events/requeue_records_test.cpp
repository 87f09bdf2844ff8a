// Tests of the requeue, clean and exception records.
#include "batchlib/events/requeue_records.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/batchlib/events/record_lines.h"

using evrec_test::familyLineOf;
using evrec_test::familyReadEveryCut;
using evrec_test::familyReadLine;

TEST(RequeueRecords, GoldenLinesReadBack) {
    logRec rq{};
    rq.type = 28;
    rq.eventTime = 4;
    rq.body.requeue = {42, 3, 16};
    const std::string rqLine = familyLineOf(rq);
    EXPECT_EQ(rqLine, "\"JOB_REQUEUE\" \"10.108\" 4 42 3 16\n");

    int start[] = {1, 10}, end[] = {5, 20}, step[] = {1, 2};
    logRec cl{};
    cl.type = 37;
    cl.eventTime = 4;
    cl.body.jobClean = {42, 0, {2, start, end, step}};
    const std::string clLine = familyLineOf(cl);
    EXPECT_EQ(clLine, "\"JOB_CLEAN\" \"10.108\" 4 42 0 2 1 5 1 10 20 2\n");
    cl.body.jobClean.ranges = {0, nullptr, nullptr, nullptr};
    const std::string clEmpty = familyLineOf(cl);
    EXPECT_EQ(clEmpty, "\"JOB_CLEAN\" \"10.108\" 4 42 0 0\n");

    logRec ex{};
    ex.type = 38;
    ex.eventTime = 4;
    ex.body.jobException = {42, 8, 16, 0x80000001LL, 7, 2};
    const std::string exLine = familyLineOf(ex);
    // The time above 2147483647 is written as its low 32 bits.
    EXPECT_EQ(exLine, "\"JOB_EXCEPTION\" \"10.108\" 4 42 8 16 -2147483647 7 2\n");

    familyReadLine r(rqLine);
    ASSERT_EQ(r.rc, 0) << r.msg;
    EXPECT_EQ(r.rec.body.requeue.jobId, 42);
    EXPECT_EQ(r.rec.body.requeue.idx, 3);
    EXPECT_EQ(r.rec.body.requeue.jobStatus, 16);
    familyReadLine c(clLine);
    ASSERT_EQ(c.rc, 0) << c.msg;
    const indexRangeList &l = c.rec.body.jobClean.ranges;
    ASSERT_EQ(l.indexRangeCnt, 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(l.indexRangeStart[i], start[i]);
        EXPECT_EQ(l.indexRangeEnd[i], end[i]);
        EXPECT_EQ(l.indexRangeStep[i], step[i]);
    }
    familyReadLine c0(clEmpty);
    ASSERT_EQ(c0.rc, 0) << c0.msg;
    EXPECT_EQ(c0.rec.body.jobClean.ranges.indexRangeCnt, 0);
    EXPECT_EQ(c0.rec.body.jobClean.ranges.indexRangeStart, nullptr);
    EXPECT_EQ(familyLineOf(c0.rec), clEmpty);
    familyReadLine e(exLine);
    ASSERT_EQ(e.rc, 0) << e.msg;
    EXPECT_EQ(e.rec.body.jobException.timeEvent, -2147483647LL);  // not the value written
    EXPECT_EQ(e.rec.body.jobException.exceptInfo, 7);
    EXPECT_EQ(e.rec.body.jobException.idx, 2);

    for (const std::string &line : {rqLine, clLine, clEmpty, exLine}) familyReadEveryCut(line);
}

TEST(RequeueRecords, VersionGates) {
    struct {
        const char *line;
        int err;
        int idx, jobStatus;
    } cases[] = {
        {"\"JOB_REQUEUE\" \"3\" 4 42", 0, 0, 0},
        {"\"JOB_REQUEUE\" \"9.12\" 4 42 3", 0, 3, 0},
        {"\"JOB_REQUEUE\" \"9.13\" 4 42 3 16", 0, 3, 16},
        {"\"JOB_REQUEUE\" \"9.13\" 4 42 3", ZJQE_EVENT_FORMAT, 3, 0},
        {"\"JOB_REQUEUE\" \"3.1\" 4 42", ZJQE_EVENT_FORMAT, 0, 0},
    };
    for (const auto &c : cases) {
        familyReadLine r(c.line);
        EXPECT_EQ(r.err, c.err) << c.line << " -> " << r.msg;
        EXPECT_EQ(r.rec.body.requeue.idx, c.idx) << c.line;
        EXPECT_EQ(r.rec.body.requeue.jobStatus, c.jobStatus) << c.line;
    }
    // Before 10.1 the ranges are not read.
    familyReadLine old("\"JOB_CLEAN\" \"10\" 4 42 1 2 1 5 1 10 20 2");
    ASSERT_EQ(old.rc, 0) << old.msg;
    EXPECT_EQ(old.rec.body.jobClean.idx, 1);
    EXPECT_EQ(old.rec.body.jobClean.ranges.indexRangeCnt, 0);
}

TEST(RequeueRecords, FailuresNameTheirFields) {
    struct {
        const char *line;
        const char *diag;
    } cases[] = {
        {"\"JOB_REQUEUE\" \"10.108\" 4 x", ": jobId"},
        {"\"JOB_REQUEUE\" \"10.108\" 4 42 x", ": idx"},
        {"\"JOB_REQUEUE\" \"10.108\" 4 42 3 x", ": jobStatus"},
        {"\"JOB_CLEAN\" \"10.108\" 4 42", ": jobId idx"},
        {"\"JOB_EXCEPTION\" \"10.108\" 4 1 2 3 4 5",
         ":6]: 6 fields: jobId execptMask actMask timeEvent exceptInfo idx"},
    };
    for (const auto &c : cases) {
        familyReadLine r(c.line);
        EXPECT_EQ(r.err, ZJQE_EVENT_FORMAT) << c.line;
        EXPECT_NE(r.msg.find(c.diag), std::string::npos) << c.line << " -> " << r.msg;
    }
    familyReadLine cut("\"JOB_CLEAN\" \"10.108\" 4 42 0 2 1 5 1 10");
    EXPECT_NE(cut.err, 0);
}
