// Tests of the job force record (JOB_FORCE).
#include "batchlib/events/force_record.h"

#include <gtest/gtest.h>

#include <cstdio>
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

char frcTestHostA[] = "hostA";
char frcTestHostB[] = "hostB";
char frcTestText[] = "go now";
char frcTestCluster[] = "c1";
char frcTestCtrlId[] = "r1";
std::int64_t frcTestSucc[] = {5};
std::int64_t frcTestFail[] = {6};
std::int32_t frcTestReason[] = {7};

// A force record of job 42 on hostA, hostA, hostB with one remote result.
struct frcTestRecord {
    char *hosts[3] = {frcTestHostA, frcTestHostA, frcTestHostB};
    rmtJobCtrlRec res{frcTestCluster, frcTestCtrlId, 1, frcTestSucc, 1, frcTestFail, frcTestReason};
    logRec rec{};
    frcTestRecord() {
        rec.type = 42;
        rec.eventTime = 9;
        jobForceLog &f = rec.body.jobForce;
        f.userId = 501;
        f.numExecHosts = 3;
        f.execHosts = hosts;
        f.jobId = 42;
        f.idx = 3;
        f.options = 1;
        std::strcpy(f.userName, "alice");
        f.forceText = frcTestText;
        f.rmtJobCtrlStage = 2;
        f.numRmtCtrl = 1;
        f.rmtCtrlList = &res;
    }
};

}  // namespace

TEST(ForceRecord, GoldenLinesReadBack) {
    frcTestRecord full;
    const std::string line = familyLineOf(full.rec);
    EXPECT_EQ(
        line,
        "\"JOB_FORCE\" \"10.108\" 9 42 501 3 1 3 \"hostA\" \"hostA\" \"hostB\" \"alice\" \"go "
        "now\" 2 1 \"c1\" \"r1\" 1 5 1 6 7\n");
    // With joining on, repeated hosts go as one entry and read back whole.
    const int savedOptions = eventLogOptions;
    setEventWriteOptions(EVENT_LOG_SHORT_HOSTS);
    const std::string joined = familyLineOf(full.rec);
    eventLogOptions = savedOptions;
    EXPECT_EQ(
        joined,
        "\"JOB_FORCE\" \"10.108\" 9 42 501 3 1 2 \"2*hostA\" \"hostB\" \"alice\" \"go now\" 2 "
        "1 \"c1\" \"r1\" 1 5 1 6 7\n");

    for (const std::string &text : {line, joined}) {
        familyReadLine r(text);
        ASSERT_EQ(r.rc, 0) << r.msg;
        const jobForceLog &f = r.rec.body.jobForce;
        EXPECT_EQ(f.jobId, 42);
        EXPECT_EQ(f.userId, 501);
        EXPECT_EQ(f.idx, 3);
        EXPECT_EQ(f.options, 1);
        ASSERT_EQ(f.numExecHosts, 3);
        EXPECT_STREQ(f.execHosts[1], "hostA");
        EXPECT_STREQ(f.execHosts[2], "hostB");
        EXPECT_STREQ(f.userName, "alice");
        EXPECT_STREQ(f.forceText, "go now");
        EXPECT_EQ(f.rmtJobCtrlStage, 2);
        ASSERT_EQ(f.numRmtCtrl, 1);
        EXPECT_EQ(f.rmtCtrlList[0].succJobIdArray[0], 5);
        EXPECT_EQ(familyLineOf(r.rec), line);
        familyReadEveryCut(text);
    }
}

TEST(ForceRecord, VersionGates) {
    uidLookup lookup;
    const std::string tail = " \"bob\" \"t\" 2 1 \"c1\" \"r1\" 0 0";
    struct {
        std::string line;
        int hosts;
        const char *firstHost;
        const char *user;
        const char *text;  // null: absent
        int stage;
        int ctrl;
    } cases[] = {
        {"\"JOB_FORCE\" \"4\" 9 42 501 3 1 0", 0, nullptr, "user501", nullptr, -1, 0},
        {"\"JOB_FORCE\" \"4.2\" 9 42 501 3 1 0 \"bob\" \"t\"", 0, nullptr, "bob", nullptr, -1, 0},
        // Joined entries are expanded above 5.1 only.
        {"\"JOB_FORCE\" \"5.1\" 9 42 501 3 1 1 \"3*hostA\" \"bob\" \"t\"", 1, "3*hostA", "bob", "t",
         -1, 0},
        {"\"JOB_FORCE\" \"5.2\" 9 42 501 3 1 1 \"3*hostA\" \"bob\" \"t\"", 3, "hostA", "bob", "t",
         -1, 0},
        // 9 has no remote part even when numbers follow; 9.1 reads it.
        {"\"JOB_FORCE\" \"9\" 9 42 501 3 1 0" + tail, 0, nullptr, "bob", "t", -1, 0},
        {"\"JOB_FORCE\" \"9.1\" 9 42 501 3 1 0" + tail, 0, nullptr, "bob", "t", 2, 1},
        {"\"JOB_FORCE\" \"10.108\" 9 42 501 3 1 0 \"bob\" \"t\" 2 0", 0, nullptr, "bob", "t", 2, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        familyReadLine r(c.line);
        ASSERT_EQ(r.rc, 0) << r.msg;
        const jobForceLog &f = r.rec.body.jobForce;
        ASSERT_EQ(f.numExecHosts, c.hosts);
        if (c.firstHost) {
            EXPECT_STREQ(f.execHosts[0], c.firstHost);
            EXPECT_STREQ(f.execHosts[c.hosts - 1], c.firstHost);
        }
        EXPECT_STREQ(f.userName, c.user);
        if (c.text) {
            EXPECT_STREQ(f.forceText, c.text);
        } else {
            EXPECT_EQ(f.forceText, nullptr);
        }
        EXPECT_EQ(f.rmtJobCtrlStage, c.stage);
        EXPECT_EQ(f.numRmtCtrl, c.ctrl);
        EXPECT_EQ(f.rmtCtrlList != nullptr, c.ctrl > 0);
    }
    EXPECT_EQ(uidLookup::asked(), std::vector<int>{501});
}

TEST(ForceRecord, ForceTextLength) {
    const std::string head = "\"JOB_FORCE\" \"9.1\" 9 42 501 3 1 0 \"bob\" ";
    {
        familyReadLine r(head + "\"" + std::string(512, 't') + "\" 0 0");
        ASSERT_EQ(r.rc, 0) << r.msg;
        EXPECT_EQ(std::strlen(r.rec.body.jobForce.forceText), 512u);
    }
    // Too long or not closed: refused without a diagnostic of its own.
    for (const std::string &text :
         {"\"" + std::string(513, 't') + "\" 0 0", std::string("\"open")}) {
        familyReadLine r(head + text);
        EXPECT_EQ(r.err, ZJQE_EVENT_FORMAT);
        EXPECT_EQ(r.msg, "JOB_FORCE 9");
        EXPECT_EQ(r.rec.body.jobForce.forceText, nullptr);
    }
}

TEST(ForceRecord, FailuresNameTheirFields) {
    const std::string u60(60, 'u');
    const std::string at91 = "\"JOB_FORCE\" \"9.1\" 9 42 501 3 1 ";
    struct {
        std::string line;
        int err;
        std::string msg;
        int hosts;
    } cases[] = {
        {"\"JOB_FORCE\" \"9.1\" 9 42 501 3 x", ZJQE_EVENT_FORMAT,
         "offset[21:4]: First 5 fields: jobId userId idx options numExecHosts", 0},
        {at91 + "2 \"hA\" x", ZJQE_EVENT_FORMAT, "offset[38:1]: execHosts[1]", 1},
        {at91 + "2 \"hA\"", ZJQE_EVENT_FORMAT, "offset[37:1]: execHosts[1]", 1},
        {at91 + "99999 \"hA\"", ZJQE_EVENT_FORMAT, "execHosts[1]", 1},
        {at91 + "0 \"" + u60 + "\"", ZJQE_EVENT_FORMAT, "offset[34:1]: userName", 0},
        {at91 + "0 \"\" \"t\"", ZJQE_EVENT_FORMAT, "userName", 0},
        {at91 + "0 \"bob\" \"t\" x", ZJQE_EVENT_FORMAT, "rmtJobCtrlStage", 0},
        {at91 + "0 \"bob\" \"t\" 2 x", ZJQE_EVENT_FORMAT, "numRmtCtrl", 0},
        {at91 + "0 \"bob\" \"t\" 2 99999 \"c\"", ZJQE_EVENT_FORMAT, "numRmtCtrl", 0},
        {at91 + "0 \"bob\" \"t\" 2 1 \"c1\" \"r1\" 1 x", ZJQE_EVENT_FORMAT, "succJobIdArray[0]", 0},
        // A joined entry that would expand past every real list.
        {at91 + "1 \"2000000*h\" \"bob\" \"t\" 0 0", ZJQE_NO_MEM, "", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        familyReadLine r(c.line);
        EXPECT_EQ(r.err, c.err);
        EXPECT_NE(r.msg.find(c.msg), std::string::npos) << r.msg;
        EXPECT_EQ(r.rec.body.jobForce.numExecHosts, c.hosts);
    }
    {
        uidLookup failing(true);
        LogCapture log;
        familyReadLine r("\"JOB_FORCE\" \"4\" 9 42 501 3 1 0");
        EXPECT_EQ(r.err, ZJQE_QWZ_LIB);
        bool found = false;
        for (const auto &[level, text] : LogCapture::lines())
            found = found || (level == LOG_ERR &&
                              text.find("readJobForce: getZQVUserByUid_() failed.") == 0);
        EXPECT_TRUE(found);
    }
}

TEST(ForceRecord, WriterNeedsEveryField) {
    {
        // A record read from a line of 4.2 has no forceText: it cannot be
        // written.
        familyReadLine r("\"JOB_FORCE\" \"4.2\" 9 42 501 3 1 1 \"hA\" \"bob\"");
        ASSERT_EQ(r.rc, 0) << r.msg;
        int err = 0;
        EXPECT_EQ(familyLineOf(r.rec, &err), "");
        EXPECT_EQ(err, ZJQE_SYS_CALL);
    }
    frcTestRecord full;
    FILE *null = std::fopen("/dev/null", "w");
    jobForceLog noHosts = full.rec.body.jobForce;
    noHosts.execHosts = nullptr;
    EXPECT_EQ(writeJobForce(null, &noHosts), ZJQE_SYS_CALL);
    jobForceLog noCtrl = full.rec.body.jobForce;
    noCtrl.rmtCtrlList = nullptr;
    EXPECT_EQ(writeJobForce(null, &noCtrl), ZJQE_SYS_CALL);
    std::fclose(null);
    // A write that fails anywhere, the line end alone included, is 54.
    const std::string line = familyLineOf(full.rec);
    const std::size_t body = line.size() - line.find(" 42");
    for (std::size_t limit : {std::size_t{0}, std::size_t{12}, body - 1}) {
        evrec_test::limitedSink sink{{}, limit};
        FILE *fp = evrec_test::openLimitedSink(&sink);
        EXPECT_EQ(writeJobForce(fp, &full.rec.body.jobForce), ZJQE_SYS_CALL) << limit;
        std::fclose(fp);
    }
}
