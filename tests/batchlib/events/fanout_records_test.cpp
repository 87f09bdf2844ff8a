// Tests of the migration time-out (MIG_TIMEOUT) and fan-out information
// (JOB_FANOUT_INFO) records.
#include "batchlib/events/fanout_records.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/batchlib/events/record_lines.h"
#include "tests/fakes/log_capture.h"

using evrec_test::familyLineOf;
using evrec_test::familyReadEveryCut;
using evrec_test::familyReadLine;

namespace {

char *fanTestDup(const char *text) {
    char *copy = static_cast<char *>(std::malloc(std::strlen(text) + 1));
    std::strcpy(copy, text);
    return copy;
}

// A host specification as the reading serialiser leaves it: every member on
// the heap.
fanoutHostSpec *fanTestHostSpec() {
    auto *spec = static_cast<fanoutHostSpec *>(std::calloc(1, sizeof(fanoutHostSpec)));
    spec->hostName = fanTestDup("hostA");
    spec->numTaskAffSpecs = 2;
    spec->taskAffSpecs = static_cast<taskAffSpec *>(std::calloc(2, sizeof(taskAffSpec)));
    spec->taskAffSpecs[0].numCpuIds = 2;
    spec->taskAffSpecs[0].cpuIds = static_cast<std::uint16_t *>(std::calloc(2, 2));
    spec->numKeyVals = 1;
    spec->keyVals = static_cast<keyVal *>(std::calloc(1, sizeof(keyVal)));
    spec->keyVals[0].key = fanTestDup("k");
    spec->keyVals[0].value = fanTestDup("");
    return spec;
}

bool fanTestLogged(const std::string &text) {
    for (const auto &[level, line] : LogCapture::lines())
        if (level == LOG_ERR && line.find(text) == 0)
            return true;
    return false;
}

}  // namespace

TEST(FanoutRecords, MigTimeoutLines) {
    logRec rec{};
    rec.type = 79;
    rec.eventTime = 9;
    rec.body.migTimeout = {42, 3};
    const std::string line = familyLineOf(rec);
    EXPECT_EQ(line, "\"MIG_TIMEOUT\" \"10.108\" 9 42 3\n");
    familyReadLine r(line);
    ASSERT_EQ(r.rc, 0) << r.msg;
    EXPECT_EQ(r.rec.body.migTimeout.jobId, 42);
    EXPECT_EQ(r.rec.body.migTimeout.idx, 3);
    familyReadEveryCut(line);

    struct {
        const char *line;
        const char *msg;
    } bad[] = {
        {"\"MIG_TIMEOUT\" \"10.108\" 9 42", "MIG_TIMEOUT 9 offset[26:2]: jodId idx"},
        {"\"MIG_TIMEOUT\" \"10.108\" 9 x 3", "MIG_TIMEOUT 9 offset[26:1]: jodId idx"},
    };
    for (const auto &c : bad) {
        familyReadLine b(c.line);
        EXPECT_EQ(b.err, ZJQE_EVENT_FORMAT) << c.line;
        EXPECT_EQ(b.msg, c.msg);
    }
    evrec_test::limitedSink sink{{}, 4};
    FILE *fp = evrec_test::openLimitedSink(&sink);
    EXPECT_EQ(writeMigTimeout(fp, &rec.body.migTimeout), ZJQE_SYS_CALL);
    std::fclose(fp);
}

TEST(FanoutRecords, FanoutLinesReadAndWriteBack) {
    // The body is the serialiser's text: it starts with a blank, every value
    // is followed by one, and the writer ends the line.
    const std::string line =
        "\"JOB_FANOUT_INFO\" \"10.108\" 9 42 3 7 1 2 3 5 \"hostA\" 2 1 0 2 1 3 4 5 6 0 0 1 1 0 2 "
        "4 \"KEY1\" 2 \"v1\" 1 \"k\" 0 \n";
    familyReadLine r(line);
    ASSERT_EQ(r.rc, 0) << r.msg;
    EXPECT_EQ(fanoutStreamMode, FANOUT_STREAM_READ);
    const jobFanoutInfoLog &body = r.rec.body.jobFanoutInfo;
    EXPECT_EQ(body.jobId, (std::int64_t{3} << 32) | 42);
    ASSERT_NE(body.hostSpec, nullptr);
    EXPECT_STREQ(body.hostSpec->hostName, "hostA");
    ASSERT_EQ(body.hostSpec->numTaskAffSpecs, 2);
    EXPECT_EQ(body.hostSpec->taskAffSpecs[0].numCpuIds, 3);
    ASSERT_EQ(body.hostSpec->numKeyVals, 2);
    EXPECT_STREQ(body.hostSpec->keyVals[1].value, "");
    EXPECT_EQ(familyLineOf(r.rec), line);
    EXPECT_EQ(fanoutStreamMode, FANOUT_STREAM_WRITE);
    familyReadEveryCut(line);

    // Two records written one after the other stay on two lines and read
    // back as two records.
    logRec second{};
    second.type = 76;
    second.eventTime = 10;
    fanoutHostSpec spec{};
    char name[] = "h b";
    spec.hostName = name;
    second.body.jobFanoutInfo.jobId = -1;
    second.body.jobFanoutInfo.hostSpec = &spec;
    const std::string two = familyLineOf(r.rec) + familyLineOf(second);
    EXPECT_EQ(two.substr(line.size()),
              "\"JOB_FANOUT_INFO\" \"10.108\" 10 -1 0 0 0 0 0 3 \"h b\" 0 0 \n");
    const std::size_t cut = two.find('\n');
    ASSERT_EQ(cut + 1, line.size());
    familyReadLine again(two.substr(cut + 1));
    ASSERT_EQ(again.rc, 0) << again.msg;
    EXPECT_EQ(again.rec.body.jobFanoutInfo.jobId, -1);
    EXPECT_STREQ(again.rec.body.jobFanoutInfo.hostSpec->hostName, "h b");
}

TEST(FanoutRecords, FanoutFailuresAreReported) {
    // A text the serialiser cannot read gives a bad format with its own log
    // line and leaves no host specification; a body that cannot be written
    // (no host name, a full stream) fails the write.
    {
        LogCapture log;
        familyReadLine r("\"JOB_FANOUT_INFO\" \"10.108\" 9 42 0 1 0 0 0 50 \"hostA\" 0 0 ");
        EXPECT_EQ(r.err, ZJQE_EVENT_FORMAT);
        EXPECT_EQ(r.rec.body.jobFanoutInfo.hostSpec, nullptr);
        EXPECT_TRUE(fanTestLogged("handleFanoutFileStream: Error occurred when reading file"));
    }
    logRec rec{};
    rec.type = 76;
    rec.eventTime = 9;
    {
        LogCapture log;
        int err = 0;
        EXPECT_EQ(familyLineOf(rec, &err), "");
        EXPECT_EQ(err, ZJQE_SYS_CALL);
        EXPECT_TRUE(fanTestLogged("handleFanoutFileStream: Error occurred when writing file"));
    }
    fanoutHostSpec spec{};
    char name[] = "h";
    spec.hostName = name;
    rec.body.jobFanoutInfo.hostSpec = &spec;
    for (std::size_t limit : {4u, 23u}) {
        evrec_test::limitedSink sink{{}, limit};
        FILE *fp = evrec_test::openLimitedSink(&sink);
        EXPECT_EQ(writeJobFanoutInfo(fp, &rec.body.jobFanoutInfo), ZJQE_SYS_CALL) << limit;
        std::fclose(fp);
    }
}

TEST(FanoutRecords, ReleaseFreesTheHostSpecification) {
    // The record owns its host specification with every name, CPU list and
    // pair in it; a leak shows under the leak checker.
    logRec rec{};
    rec.type = 76;
    rec.body.jobFanoutInfo.hostSpec = fanTestHostSpec();
    freeLogRec(&rec);
    EXPECT_EQ(rec.body.jobFanoutInfo.hostSpec, nullptr);
    freeLogRec(&rec);

    jobFanoutLog direct{};
    direct.hostSpec = fanTestHostSpec();
    freeFanoutRecord(&direct);
    EXPECT_EQ(direct.hostSpec, nullptr);
    freeFanoutRecord(nullptr);
    freeFanoutHostSpecs(1, nullptr);
    freeKeyVals(1, nullptr);

    // MIG_TIMEOUT owns nothing.
    logRec mt{};
    mt.type = 79;
    mt.body.migTimeout = {42, 7};
    freeLogRec(&mt);
    EXPECT_EQ(mt.body.migTimeout.idx, 7);
}
