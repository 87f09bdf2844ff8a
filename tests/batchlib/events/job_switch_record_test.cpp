// Tests of the job switch, array-element switch and move records.
#include "batchlib/events/job_switch_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/batchlib/events/record_lines.h"
#include "tests/fakes/log_capture.h"
#include "winlib/user_map.h"

using evrec_test::familyLineOf;
using evrec_test::familyReadEveryCut;
using evrec_test::familyReadLine;

namespace {

// Builds the name from the ID, so 501 gives "user501". A test can thus tell a looked-up name from
// one read out of the line.
int jswTestUidOk(int uid, char *name, int len) {
    std::snprintf(name, static_cast<std::size_t>(len), "user%d", uid);
    return 0;
}
// Fails without touching the name buffer.
int jswTestUidFails(int, char *, int) {
    return -1;
}

// Installs a user-ID lookup for the test and puts the process's back after.
class JobSwitchRecords : public ::testing::Test {
  protected:
    void SetUp() override {
        // Copies the whole record before anything is replaced, so TearDown can put back the flags
        // as well as the function, even when a test has called useLookup again.
        saved_ = *idOpsRecord();
        useLookup(jswTestUidOk);
    }
    void TearDown() override { *idOpsRecord() = saved_; }
    static void useLookup(GetZQVUserByUidFn fn) {
        idOps *ops = idOpsRecord();
        // The function is set by hand, so the flags are set with it to say that the lookup is
        // there and has not failed.
        ops->initialized = 1;
        ops->failed = 0;
        ops->getZQVUserByUid_ = fn;
    }

  private:
    idOps saved_{};
};

// One remote result: ID 5 succeeded, ID 6 failed with reason 7. A record writes it as "c1" "r1" 1
// 5 1 6 7, each list led by its count and the reason following the failed ID.
char jswCluster[] = "c1";
char jswCtrlId[] = "r1";
std::int64_t jswSucc[] = {5};
std::int64_t jswFail[] = {6};
std::int32_t jswReason[] = {7};

// The result is returned by value but points at the arrays above, which last for the whole run.
// Nobody may free them.
rmtJobCtrlRec jswOneResult() {
    return rmtJobCtrlRec{jswCluster, jswCtrlId, 1, jswSucc, 1, jswFail, jswReason};
}

}  // namespace

// Writes one record of each of the three kinds, compares the exact text, then reads each line and
// writes it again. The second writing must give the same line, so a field lost or put in the wrong
// place by the reader shows up.
TEST_F(JobSwitchRecords, GoldenLinesReadBack) {
    rmtJobCtrlRec res = jswOneResult();
    // The three records share these arrays. They are stored by column but written by range: 1 to
    // 10 step 1 and 20 to 30 step 2 become "2 1 10 1 20 30 2".
    int start[] = {1, 20}, end[] = {10, 30}, step[] = {1, 2};
    char src[] = "srcC", dst[] = "dstC";

    logRec sw{};
    sw.type = 4;
    sw.eventTime = 9;
    jobSwitchLog &s = sw.body.jobSwitch;
    s.userId = 501;
    s.jobId = 42;
    std::strcpy(s.queue, "night");
    s.idx = 3;
    std::strcpy(s.userName, "alice");
    s.srcCluster = src;
    // Too large for 32 bits, so the line shows whether the full 64-bit ID is kept.
    s.srcJobId = 7000000000LL;
    s.dstCluster = dst;
    s.dstJobId = 8;
    s.rmtJobCtrlStage = 2;
    s.numRmtCtrlResult = 1;
    s.rmtCtrlResult = &res;
    s.indexRangeList = {2, start, end, step};
    const std::string swLine = familyLineOf(sw);
    EXPECT_EQ(swLine,
              "\"JOB_SWITCH\" \"10.108\" 9 501 42 \"night\" 3 \"alice\" \"srcC\" 7000000000 "
              "\"dstC\" 8 2 1 \"c1\" \"r1\" 1 5 1 6 7 2 1 10 1 20 30 2\n");

    // This record has no idx, and its ranges come before the clusters, the other way round from
    // JOB_SWITCH. The cluster job IDs and the result count are left at zero and still written.
    logRec s2{};
    s2.type = 72;
    s2.eventTime = 9;
    jobSwitch2Log &t = s2.body.jobSwitch2;
    t.userId = 501;
    t.jobId = 42;
    std::strcpy(t.queue, "night");
    std::strcpy(t.userName, "alice");
    t.indexRangeCnt = 2;
    t.indexRangeStart = start;
    t.indexRangeEnd = end;
    t.indexRangeStep = step;
    t.srcCluster = src;
    t.dstCluster = dst;
    t.rmtJobCtrlStage = 1;
    const std::string s2Line = familyLineOf(s2);
    EXPECT_EQ(s2Line,
              "\"JOB_SWITCH2\" \"10.108\" 9 501 42 \"night\" \"alice\" 2 1 10 1 20 30 2 "
              "\"srcC\" 0 \"dstC\" 0 1 0\n");

    logRec mv{};
    mv.type = 5;
    mv.eventTime = 9;
    jobMoveLog &m = mv.body.jobMove;
    m.userId = 501;
    m.jobId = 42;
    m.position = 2;
    m.base = 1;
    m.idx = 4;
    std::strcpy(m.userName, "alice");
    m.rmtJobCtrlStage = 3;
    m.numRmtCtrlResult = 1;
    m.rmtCtrlResult = &res;
    // A count of 1 uses the first element of each shared array, giving "1 1 10 1" in the line.
    m.indexRangeList = {1, start, end, step};
    // This value closes the line. The 0 before it is the count of the second result list, which is
    // empty here.
    m.ext101Value = 11;
    const std::string mvLine = familyLineOf(mv);
    // idx goes with the first four numbers; the reader takes it on its own.
    EXPECT_EQ(mvLine,
              "\"JOB_MOVE\" \"10.108\" 9 501 42 2 1 4 \"alice\" 3 1 \"c1\" \"r1\" 1 5 1 6 7 1 1 "
              "10 1 0 11\n");

    familyReadLine a(swLine);
    ASSERT_EQ(a.rc, 0) << a.msg;
    EXPECT_EQ(familyLineOf(a.rec), swLine);
    familyReadLine b(s2Line);
    ASSERT_EQ(b.rc, 0) << b.msg;
    EXPECT_EQ(familyLineOf(b.rec), s2Line);
    familyReadLine c(mvLine);
    ASSERT_EQ(c.rc, 0) << c.msg;
    EXPECT_EQ(c.rec.body.jobMove.idx, 4);
    EXPECT_EQ(familyLineOf(c.rec), mvLine);
    for (const std::string &line : {swLine, s2Line, mvLine}) familyReadEveryCut(line);
}

TEST_F(JobSwitchRecords, SwitchVersionsAndLengths) {
    // The queue name may have at most 59 characters; the table tries 59 and 60.
    const std::string q59(59, 'q'), q60(60, 'q');
    // What a line holds depends on its version: "3" ends after the queue, "4" adds idx, "4.1" the
    // user name, "9.1" the clusters, the stage and the results, "10.1" the ranges. A missing user
    // name comes from the lookup, a missing stage reads as -1. Offsets in the messages count from
    // 1: with an empty queue the field after it starts at 32, with 60 characters at 92.
    struct {
        std::string line;
        int err;
        int idx;
        const char *user;
        int stage;
        int ranges;
        const char *msg;
    } cases[] = {
        {"\"JOB_SWITCH\" \"3\" 4 501 42 \"night\"", 0, 0, "user501", -1, 0, ""},
        {"\"JOB_SWITCH\" \"4\" 4 501 42 \"night\" 3", 0, 3, "user501", -1, 0, ""},
        {"\"JOB_SWITCH\" \"4.1\" 4 501 42 \"night\" 3 \"bob\"", 0, 3, "bob", -1, 0, ""},
        {"\"JOB_SWITCH\" \"9\" 4 501 42 \"night\" 3 \"bob\"", 0, 3, "bob", -1, 0, ""},
        {"\"JOB_SWITCH\" \"9.1\" 4 501 42 \"night\" 3 \"bob\" \"\" 0 \"\" 0 5 0", 0, 3, "bob", 5, 0,
         ""},
        {"\"JOB_SWITCH\" \"10.1\" 4 501 42 \"" + q59 +
             "\" 3 \"bob\" \"\" 0 \"\" 0 5 0 2 1 10 1 20 30 2",
         0, 3, "bob", 5, 2, ""},
        // A queue of the wrong length is reported after the blank that
        // follows it.
        {"\"JOB_SWITCH\" \"4.1\" 4 501 42 \"" + q60 + "\" 3 \"bob\"", ZJQE_EVENT_FORMAT, 0, "", 0,
         0, "JOB_SWITCH 4 offset[92:1]: queue"},
        {"\"JOB_SWITCH\" \"4.1\" 4 501 42 \"\" 3 \"bob\"", ZJQE_EVENT_FORMAT, 0, "", 0, 0,
         "JOB_SWITCH 4 offset[32:1]: queue"},
        {"\"JOB_SWITCH\" \"4.1\" 4 501 42 \"night\" 3 \"\" x", ZJQE_EVENT_FORMAT, 0, "", 0, 0,
         "JOB_SWITCH 4 offset[42:1]: userName"},
        {"\"JOB_SWITCH\" \"10.1\" 4 501 42 \"night\" 3 \"bob\" \"\" 0 \"\" 0 5 0 2 1 10 1 20 30",
         ZJQE_EVENT_FORMAT, 3, "bob", 5, 2, "1 indexRangeStart indexRangeEnd indexRangeStep"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        familyReadLine r(c.line);
        EXPECT_EQ(r.err, c.err) << r.msg;
        EXPECT_NE(r.msg.find(c.msg), std::string::npos) << r.msg;
        // The record of a refused line may be filled in part, so its fields are not compared.
        if (c.err != 0)
            continue;
        const jobSwitchLog &s = r.rec.body.jobSwitch;
        EXPECT_EQ(s.idx, c.idx);
        EXPECT_STREQ(s.userName, c.user);
        EXPECT_EQ(s.rmtJobCtrlStage, c.stage);
        ASSERT_EQ(s.indexRangeList.indexRangeCnt, c.ranges);
        ASSERT_NE(s.srcCluster, nullptr);
        // Holds for the old versions too: where the line has no cluster, the reader supplies an
        // empty string.
        EXPECT_STREQ(s.srcCluster, "");
        // The second elements exist only when two ranges were read.
        if (c.ranges == 2) {
            EXPECT_EQ(s.indexRangeList.indexRangeStart[0], 1);
            EXPECT_EQ(s.indexRangeList.indexRangeEnd[1], 30);
            EXPECT_EQ(s.indexRangeList.indexRangeStep[1], 2);
        }
    }
}

// Both lines are of versions that hold no user name, which forces the reader to ask the lookup.
// Its failure must fail the read and leave an error in the log that names the reader.
TEST_F(JobSwitchRecords, FailedUserLookupGives53) {
    // Replaces the working lookup that SetUp installed.
    useLookup(jswTestUidFails);
    struct {
        const char *line;
        const char *reader;
    } cases[] = {
        {"\"JOB_SWITCH\" \"3\" 4 501 42 \"night\"", "readJobSwitch"},
        {"\"JOB_MOVE\" \"4\" 4 501 42 1 0 3", "readJobMove"},
    };
    for (const auto &c : cases) {
        // Must exist before the line is read, or the message would be logged before the capture
        // starts.
        LogCapture log;
        familyReadLine r(c.line);
        EXPECT_EQ(r.rc, -1);
        EXPECT_EQ(r.err, ZJQE_QWZ_LIB) << c.line;
        bool found = false;
        for (const auto &[level, text] : LogCapture::lines())
            if (level == LOG_ERR && text.find(std::string(c.reader) +
                                              ": getZQVUserByUid_() failed.") != std::string::npos)
                found = true;
        EXPECT_TRUE(found) << c.line;
    }
}

// Unlike JOB_SWITCH, this record must name at least one range: a count of 0 is an error, a count
// of 1 is accepted in the last block.
TEST_F(JobSwitchRecords, Switch2RangesAndFailures) {
    const std::string u60(60, 'u');
    {
        familyReadLine r(
            "\"JOB_SWITCH2\" \"9.1\" 4 501 42 \"night\" \"bob\" 0 \"a\" 1 \"b\" 2 0 0");
        EXPECT_EQ(r.err, ZJQE_EVENT_FORMAT);
        // The count is reported where it begins, after the blank behind
        // the user name.
        EXPECT_EQ(r.msg, "JOB_SWITCH2 4 offset[44:2]: Fields: indexRangeCnt");
    }
    {
        // A bad second range: the list is emptied and the fields after it read.
        familyReadLine r(
            "\"JOB_SWITCH2\" \"9.0\" 4 501 42 \"night\" \"bob\" 2 1 10 1 \"a\" 1 \"b\" 2");
        EXPECT_EQ(r.err, ZJQE_EVENT_FORMAT);
        EXPECT_NE(r.msg.find("indexRangeStart[1] indexRangeEnd[1] indexRangeStep[1]"),
                  std::string::npos)
            << r.msg;
        // The record is looked at although the read failed, to see how far the reader went on
        // after the error.
        const jobSwitch2Log &t = r.rec.body.jobSwitch2;
        EXPECT_EQ(t.indexRangeCnt, 0);
        EXPECT_EQ(t.indexRangeStart, nullptr);
        ASSERT_NE(t.srcCluster, nullptr);
        EXPECT_STREQ(t.srcCluster, "a");
        EXPECT_EQ(t.srcJobId, 1);
        EXPECT_STREQ(t.dstCluster, "b");
        EXPECT_EQ(t.dstJobId, 2);
        // Version 9.0 has no stage, so it is -1 and not the result of the bad range.
        EXPECT_EQ(t.rmtJobCtrlStage, -1);
    }
    {
        familyReadLine r("\"JOB_SWITCH2\" \"9.1\" 4 501 42 \"night\" \"" + u60 +
                         "\" 1 1 2 1 \"a\" 1 \"b\" 2 0 0");
        EXPECT_EQ(r.err, ZJQE_EVENT_FORMAT);
        // The field after "bob" starts at 44 in the first block; a name 57 characters longer moves
        // it to 101.
        EXPECT_EQ(r.msg, "JOB_SWITCH2 4 offset[101:1]: userName");
    }
    {
        familyReadLine r(
            "\"JOB_SWITCH2\" \"9.1\" 4 501 42 \"night\" \"bob\" 1 1 2 1 \"a\" 1 \"b\" 2 4 0");
        ASSERT_EQ(r.rc, 0) << r.msg;
        EXPECT_EQ(r.rec.body.jobSwitch2.rmtJobCtrlStage, 4);
        EXPECT_EQ(r.rec.body.jobSwitch2.indexRangeCnt, 1);
    }
}

TEST_F(JobSwitchRecords, MoveVersions) {
    {
        // Version 3 ends after position and base, so idx is 0, the name comes from the lookup and
        // the stage is -1.
        familyReadLine r("\"JOB_MOVE\" \"3\" 4 501 42 2 1");
        ASSERT_EQ(r.rc, 0) << r.msg;
        EXPECT_EQ(r.rec.body.jobMove.idx, 0);
        EXPECT_STREQ(r.rec.body.jobMove.userName, "user501");
        EXPECT_EQ(r.rec.body.jobMove.rmtJobCtrlStage, -1);
    }
    {
        // An empty user name is reported after the blank that follows it.
        familyReadLine r("\"JOB_MOVE\" \"9.1\" 4 501 42 2 1 4 \"\" 3 1");
        EXPECT_EQ(r.err, ZJQE_EVENT_FORMAT);
        EXPECT_EQ(r.msg, "JOB_MOVE 4 offset[36:1]: userName");
    }
    {
        // 9.1: remote results, no ranges and no range results.
        familyReadLine r(
            "\"JOB_MOVE\" \"9.1\" 4 501 42 2 1 4 \"bob\" 3 1 \"c1\" \"r1\" 1 5 1 6 7 1 1 10 1");
        ASSERT_EQ(r.rc, 0) << r.msg;
        EXPECT_EQ(r.rec.body.jobMove.numRmtCtrlResult, 1);
        // The line goes on with "1 1 10 1", which would be one range in 10.1. In 9.1 it is left
        // unread and is no error.
        EXPECT_EQ(r.rec.body.jobMove.indexRangeList.indexRangeCnt, 0);
    }
    {
        // 10.1: one result, the ranges, one range result, in that order; no last value.
        familyReadLine r(
            "\"JOB_MOVE\" \"10.1\" 4 501 42 2 1 4 \"bob\" 3 1 \"c1\" \"r1\" 1 5 1 6 7 "
            "1 1 10 1 1 \"c2\" \"r2\" 1 9 1 3 1 1 0");
        ASSERT_EQ(r.rc, 0) << r.msg;
        const jobMoveLog &m = r.rec.body.jobMove;
        ASSERT_EQ(m.numRmtCtrlResult, 1);
        EXPECT_STREQ(m.rmtCtrlResult[0].rmtCluster, "c1");
        ASSERT_EQ(m.indexRangeList.indexRangeCnt, 1);
        EXPECT_EQ(m.indexRangeList.indexRangeEnd[0], 10);
        // The second list has the form of the first: ID 9 succeeded and ID 3 failed with reason 1.
        ASSERT_EQ(m.numRmtCtrlResult2, 1);
        EXPECT_STREQ(m.rmtCtrlResult2[0].rmtCluster, "c2");
        // A 1 follows the range result in the line, so 0 shows that it was not taken for this
        // value.
        EXPECT_EQ(m.ext101Value, 0);
        // The record is written anew, so this line is in the 10.108 form and, unlike the move line
        // of the golden test, has a filled second result list.
        familyReadEveryCut(familyLineOf(r.rec));
    }
}
