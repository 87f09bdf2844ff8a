// The fan-out record's text form: a body written by hand read and written
// back byte for byte, the edge cases of its numbers and strings, the texts it
// refuses and the writes that fail.
#include "batchlib/rexec/fanout_record.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/fakes/log_capture.h"
#include "winlib/qwz_errno.h"

namespace {

// Host "hostA", job 42[3], the number 7, the further numbers 1 2 3; a task
// bound local-only to node 0 with 2 x 1 threads on CPUs 4 5 6, a task without
// CPUs, and the pairs KEY1=v1 and k= (empty value: its length alone).
const char kGolden[] =
    " 42 3 7 1 2 3 5 \"hostA\" 2 1 0 2 1 3 4 5 6 0 0 1 1 0 2 4 \"KEY1\" 2 \"v1\" 1 \"k\" 0 ";

// Reads text into rec (released by the caller with freeFanoutRecord).
int fanTextRead(const std::string &text, jobFanoutLog *rec) {
    std::string copy = text;
    fanoutStreamMode = FANOUT_STREAM_READ;
    return handleFanoutFileStream(copy.data(), rec);
}

// The text the writer makes of rec; rc receives its result.
std::string fanTextWrite(jobFanoutLog *rec, int *rc) {
    char *buf = nullptr;
    std::size_t len = 0;
    FILE *fp = open_memstream(&buf, &len);
    fanoutStreamMode = FANOUT_STREAM_WRITE;
    *rc = handleFanoutFileStream(fp, rec);
    std::fclose(fp);
    std::string out(buf, len);
    std::free(buf);
    return out;
}

bool fanTextLogged(const char *text) {
    for (const auto &[level, line] : LogCapture::lines())
        if (level == LOG_ERR && line.find(text) == 0)
            return true;
    return false;
}

}  // namespace

TEST(FanoutText, GoldenBodyReadsAndWritesBackByteForByte) {
    jobFanoutLog rec{};
    ASSERT_EQ(fanTextRead(kGolden, &rec), 0);
    EXPECT_EQ(rec.jobId, (std::int64_t{3} << 32) | 42);
    EXPECT_EQ(rec.number, 7);
    EXPECT_EQ(rec.further[0], 1);
    EXPECT_EQ(rec.further[1], 2);
    EXPECT_EQ(rec.further[2], 3);
    const fanoutHostSpec *h = rec.hostSpec;
    ASSERT_NE(h, nullptr);
    EXPECT_STREQ(h->hostName, "hostA");
    ASSERT_EQ(h->numTaskAffSpecs, 2);
    const taskAffSpec &t = h->taskAffSpecs[0];
    EXPECT_EQ(t.memPolicy, 1);
    EXPECT_EQ(t.memNode, 0);
    EXPECT_EQ(t.threadFactor1, 2);
    EXPECT_EQ(t.threadFactor2, 1);
    ASSERT_EQ(t.numCpuIds, 3);
    EXPECT_EQ(t.cpuIds[0], 4);
    EXPECT_EQ(t.cpuIds[2], 6);
    EXPECT_EQ(h->taskAffSpecs[1].numCpuIds, 0);
    EXPECT_EQ(h->taskAffSpecs[1].cpuIds, nullptr);
    ASSERT_EQ(h->numKeyVals, 2);
    EXPECT_STREQ(h->keyVals[0].key, "KEY1");
    EXPECT_STREQ(h->keyVals[0].value, "v1");
    EXPECT_STREQ(h->keyVals[1].key, "k");
    ASSERT_NE(h->keyVals[1].value, nullptr);
    EXPECT_STREQ(h->keyVals[1].value, "");

    int rc = -2;
    EXPECT_EQ(fanTextWrite(&rec, &rc), kGolden);
    EXPECT_EQ(rc, 0);
    freeFanoutRecord(&rec);
    EXPECT_EQ(rec.hostSpec, nullptr);
}

TEST(FanoutText, EdgeValuesSurviveTheRoundTrip) {
    // Each body read, checked, and written back unchanged.
    struct {
        const char *what;
        const char *text;
        std::int64_t jobId;
        const char *host;
        int cpuId;  // the first CPU id of the first task, or -1 for no task
    } cases[] = {
        {"job ID -1 travels as -1 0", " -1 0 0 0 0 0 1 \"h\" 0 0 ", -1, "h", -1},
        {"a quote and a blank in the host name", " 5 0 0 0 0 0 6 \"a \"b c\" 0 0 ", 5, "a \"b c",
         -1},
        {"an empty host name is its length alone", " 5 0 0 0 0 0 0 0 0 ", 5, "", -1},
        {"the largest CPU id", " 5 0 0 0 0 0 1 \"h\" 1 0 0 1 1 1 65535 0 ", 5, "h", 65535},
        {"the largest array index", " 1 2147483647 0 0 0 0 1 \"h\" 0 0 ",
         (std::int64_t{0x7fffffff} << 32) | 1, "h", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        jobFanoutLog rec{};
        ASSERT_EQ(fanTextRead(c.text, &rec), 0);
        EXPECT_EQ(rec.jobId, c.jobId);
        EXPECT_STREQ(rec.hostSpec->hostName, c.host);
        if (c.cpuId >= 0) {
            EXPECT_EQ(rec.hostSpec->taskAffSpecs[0].cpuIds[0], c.cpuId);
        }
        int rc = -2;
        EXPECT_EQ(fanTextWrite(&rec, &rc), c.text);
        EXPECT_EQ(rc, 0);
        freeFanoutRecord(&rec);
    }
}

TEST(FanoutText, NumbersAreStoredInTheirFieldsWidth) {
    // Blanks of any kind and any number separate the fields; a CPU id keeps
    // its low 16 bits and a count its low 32.
    jobFanoutLog rec{};
    ASSERT_EQ(fanTextRead("42\t0  1 0 0 0 1 \"h\" 1 0 0 1 1 1 65537 0", &rec), 0);
    EXPECT_EQ(rec.hostSpec->taskAffSpecs[0].cpuIds[0], 1);
    freeFanoutRecord(&rec);
    ASSERT_EQ(fanTextRead(" 42 0 4294967297 0 0 0 1 \"h\" 0 0 ", &rec), 0);
    EXPECT_EQ(rec.number, 1);
    freeFanoutRecord(&rec);
}

TEST(FanoutText, EveryCutOfTheGoldenBodyIsRefused) {
    // Only the trailing blank may go; every shorter text fails, releases
    // what it read and says so.
    const std::string golden = kGolden;
    for (std::size_t n = 0; n + 1 < golden.size(); ++n) {
        LogCapture log;
        jobFanoutLog rec{};
        EXPECT_EQ(fanTextRead(golden.substr(0, n), &rec), -1) << n;
        EXPECT_EQ(rec.hostSpec, nullptr);
        EXPECT_TRUE(fanTextLogged("handleFanoutFileStream: Error occurred when reading file"));
    }
    jobFanoutLog rec{};
    EXPECT_EQ(fanTextRead(golden.substr(0, golden.size() - 1), &rec), 0);
    freeFanoutRecord(&rec);

    LogCapture log;
    EXPECT_EQ(fanTextRead(" 42 3 7 1 2 ", &rec), -1);
    EXPECT_TRUE(fanTextLogged("_file_data: sscanf() failed, "));
}

TEST(FanoutText, DamagedBodiesAreRefused) {
    struct {
        const char *what;
        const char *text;
    } cases[] = {
        {"a string running past the end", " 42 0 1 0 0 0 50 \"hostA\" 0 0 "},
        {"a string whose closing quote is missing", " 42 0 1 0 0 0 5 \"hostA"},
        {"a negative string length", " 42 0 1 0 0 0 -1 \"h\" 0 0 "},
        {"a number without digits", " 42 x 1 0 0 0 1 \"h\" 0 0 "},
        {"a negative specification count", " 42 0 1 0 0 0 1 \"h\" -1 0 "},
        {"more specifications than the text holds", " 42 0 1 0 0 0 1 \"h\" 2147483647 0 "},
        {"more CPU ids than the text holds", " 42 0 1 0 0 0 1 \"h\" 1 0 0 1 1 99 1 2 0 "},
        {"more pairs than the text holds", " 42 0 1 0 0 0 1 \"h\" 0 9 1 \"k\" 1 \"v\" "},
        {"a CPU id without digits", " 42 0 1 0 0 0 1 \"h\" 2 0 0 1 1 2 1 - 0 0 1 1 0 0 "},
        {"a pair without its value", " 42 0 1 0 0 0 1 \"h\" 0 2 1 \"k\" 1 \"v\" 1 \"k\" "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        jobFanoutLog rec{};
        EXPECT_EQ(fanTextRead(c.text, &rec), -1);
        EXPECT_EQ(rec.hostSpec, nullptr);
    }
}

TEST(FanoutText, FailedWritesAndMissingParts) {
    // A host specification without a name, a list count without its list,
    // a negative count and a stream that refuses every byte all fail with
    // the writing message.
    fanoutHostSpec spec{};
    jobFanoutLog rec{};
    rec.hostSpec = &spec;
    int rc = 0;
    {
        LogCapture log;
        fanTextWrite(&rec, &rc);
        EXPECT_EQ(rc, -1);
        EXPECT_TRUE(fanTextLogged("handleFanoutFileStream: Error occurred when writing file"));
    }
    char name[] = "h";
    spec.hostName = name;
    spec.numTaskAffSpecs = 1;
    EXPECT_EQ((fanTextWrite(&rec, &rc), rc), -1);
    spec.numTaskAffSpecs = -1;
    EXPECT_EQ((fanTextWrite(&rec, &rc), rc), -1);
    spec.numTaskAffSpecs = 0;
    EXPECT_EQ(fanTextWrite(&rec, &rc), " 0 0 0 0 0 0 1 \"h\" 0 0 ");
    EXPECT_EQ(rc, 0);
    rec.hostSpec = nullptr;
    EXPECT_EQ((fanTextWrite(&rec, &rc), rc), -1);
    rec.hostSpec = &spec;

    FILE *full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    std::setvbuf(full, nullptr, _IONBF, 0);
    {
        LogCapture log;
        fanoutStreamMode = FANOUT_STREAM_WRITE;
        EXPECT_EQ(handleFanoutFileStream(full, &rec), -1);
        EXPECT_TRUE(fanTextLogged("_file_data: fprintf() failed."));
        EXPECT_TRUE(fanTextLogged("handleFanoutFileStream: Error occurred when writing file"));
    }
    std::fclose(full);

    // Missing arguments in either direction.
    qwzerrno = 0;
    EXPECT_EQ(handleFanoutFileStream(nullptr, &rec), -1);
    EXPECT_EQ(qwzerrno, QWZE_BAD_ARGS);
    fanoutStreamMode = FANOUT_STREAM_READ;
    char text[] = " 1 0 0 0 0 0 0 0 0 ";
    EXPECT_EQ(handleFanoutFileStream(text, nullptr), -1);
}

TEST(FanoutText, FreeRoutinesClearWhatTheyRelease) {
    fanoutInfo info{};
    info.numTaskAffSpecs = 1;
    info.taskAffSpecs = static_cast<taskAffSpec *>(std::calloc(1, sizeof(taskAffSpec)));
    info.taskAffSpecs[0].numCpuIds = 2;
    info.taskAffSpecs[0].cpuIds = static_cast<std::uint16_t *>(std::calloc(2, 2));
    info.numKeyVals = 1;
    info.keyVals = static_cast<keyVal *>(std::calloc(1, sizeof(keyVal)));
    info.keyVals[0].key = strdup("k");
    info.keyVals[0].value = strdup("v");
    freeFanoutInfo(&info);
    EXPECT_EQ(info.taskAffSpecs, nullptr);
    EXPECT_EQ(info.numTaskAffSpecs, 0);
    EXPECT_EQ(info.keyVals, nullptr);
    EXPECT_EQ(info.numKeyVals, 0);
    freeFanoutInfo(&info);
    freeFanoutInfo(nullptr);

    auto *hosts = static_cast<fanoutHostSpec *>(std::calloc(2, sizeof(fanoutHostSpec)));
    hosts[0].hostName = strdup("a");
    hosts[1].hostName = strdup("b");
    hosts[1].numKeyVals = 1;
    hosts[1].keyVals = static_cast<keyVal *>(std::calloc(1, sizeof(keyVal)));
    hosts[1].keyVals[0].key = strdup("k");
    freeFanoutHostSpecs(2, hosts);
    EXPECT_EQ(hosts[1].hostName, nullptr);
    EXPECT_EQ(hosts[1].keyVals, nullptr);
    hosts[0].hostName = strdup("c");
    freeFanoutHostSpecArray(2, hosts);
    freeFanoutHostSpecArray(0, nullptr);
}
