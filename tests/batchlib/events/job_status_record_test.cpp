// Tests of the job status record.
#include "batchlib/events/job_status_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/batchlib/events/record_lines.h"

using evrec_test::familyLineOf;
using evrec_test::familyReadEveryCut;
using evrec_test::familyReadLine;

namespace {

// A finished job's record with two hosts and, when gpus, two GPU entries on
// the heap (the writer releases them).
struct jstTestRecord {
    // The braces zero the whole record, so fields the constructor leaves alone, such as exitInfo
    // and the job IDs of the clusters, show as 0 in the written line.
    logRec rec{};
    // The record holds plain pointers into these members, so an object must stay where it was
    // built: a copy's pointers would still lead to the arrays of the first one.
    char host1[64] = "hostA";
    char host2[64] = "hostB";
    hostRusage hosts[2]{};
    char src[1] = "", dst[1] = "";

    explicit jstTestRecord(bool gpus) {
        rec.type = 3;
        rec.eventTime = 9;
        jobStatusLog &s = rec.body.jobStatus;
        s.jobId = 42;
        s.jStatus = 0x40;
        s.cpuTime = 1.5f;
        s.endTime = 100;
        s.exitStatus = 0;
        s.idx = 2;
        hosts[0].hostName = host1;
        hosts[0].mem = 10;
        hosts[0].swap = 20;
        hosts[0].utime = 30;
        hosts[0].stime = 40;
        // Host 2 gets a name and nothing else; its usage stays zero and is written as "hostB 0 0 0
        // 0 0", the last 0 being its pair count.
        hosts[1].hostName = host2;
        s.numhRusage = 2;
        s.hRusage = hosts;
        s.maxMem = 7;
        s.avgMem = 6;
        s.srcCluster = src;
        s.dstCluster = dst;
        s.nextStatusNo = 5;
        s.ineligiblePendingTime = 3;
        if (gpus) {
            s.numGPURusages = 2;
            // calloc leaves what is not set below at zero, so the second entry has no pairs and a
            // null pair array. The first entry names a host of the record, the second, hostZ,
            // names none; the read-back test needs one of each.
            s.GPURusages = static_cast<GPURusage *>(std::calloc(2, sizeof(GPURusage)));
            s.GPURusages[0].hostname = strdup("hostB");
            s.GPURusages[0].numkvs = 1;
            s.GPURusages[0].kvs = static_cast<keyVal *>(std::calloc(1, sizeof(keyVal)));
            s.GPURusages[0].kvs[0] = {strdup("gpu_ut"), strdup("55")};
            s.GPURusages[1].hostname = strdup("hostZ");
        }
    }
    // After a successful write the list is already null and its count 0. After a failed one the
    // entries are still here and are released now, so the counts must again match the arrays by
    // this point.
    ~jstTestRecord() {
        jobStatusLog &s = rec.body.jobStatus;
        int n = s.numGPURusages;
        freeGRusageArray(&s.GPURusages, &n);
    }
};

}  // namespace

// Checks the exact text of a record, then that reading this text gives the values back. After the
// time 9 come job 42, status 0x40 as 64, two zeros, the CPU time with four decimals, end time 100,
// ru 0, exit status 0, idx 2, exitInfo 0 and the host count 2.
TEST(JobStatusRecord, GoldenLinesReadBack) {
    jstTestRecord t(true);
    const std::string line = familyLineOf(t.rec);
    // Host usage in the order mem, swap, utime, stime; the GPU entries go.
    EXPECT_EQ(
        line,
        "\"JOB_STATUS\" \"10.108\" 9 42 64 0 0 1.5000 100 0 0 2 0 2 hostA 10 20 30 40 0 "
        "hostB 0 0 0 0 0 7 6 \"\" 0 \"\" 0 0 5 3 0 2 \"hostB\" 1 \"gpu_ut\" \"55\" \"hostZ\" 0\n");
    // The cleared count and pointer keep the destructor from releasing the same entries a second
    // time.
    EXPECT_EQ(t.rec.body.jobStatus.numGPURusages, 0);
    EXPECT_EQ(t.rec.body.jobStatus.GPURusages, nullptr);

    familyReadLine r(line);
    ASSERT_EQ(r.rc, 0) << r.msg;
    const jobStatusLog &s = r.rec.body.jobStatus;
    ASSERT_EQ(s.numhRusage, 2);
    EXPECT_STREQ(s.hRusage[0].hostName, "hostA");
    EXPECT_EQ(s.hRusage[0].mem, 10);
    EXPECT_EQ(s.hRusage[0].stime, 40);
    EXPECT_EQ(s.hRusage[0].params.count, 0);
    // The GPU entry of the second host is merged into its pairs.
    ASSERT_EQ(s.hRusage[1].params.count, 1);
    // The pair changes its key on the way: "gpu_ut" with 55 in the GPU entry becomes
    // HOST_GPU_USAGE with 55 on hostB.
    EXPECT_STREQ(s.hRusage[1].params.entries[0].key, "HOST_GPU_USAGE");
    EXPECT_STREQ(s.hRusage[1].params.entries[0].value, "55");
    // Merging does not take the entry out of the list, so the count is still 2.
    ASSERT_EQ(s.numGPURusages, 2);
    EXPECT_STREQ(s.GPURusages[1].hostname, "hostZ");  // kept, merged nowhere
    EXPECT_EQ(s.maxMem, 7);
    EXPECT_EQ(s.ineligiblePendingTime, 3);
    familyReadEveryCut(line);

    // A running job: no host usage, memory figures or ineligible time.
    jstTestRecord run(false);
    // The constructor still filled in two hosts and an ineligible time of 3. With status 4 the
    // writer leaves them out, which the checks for hostA and for -1 below rely on.
    run.rec.body.jobStatus.jStatus = 4;
    // A ru of 1 announces the usage fields that follow it in the line; with 0 there are none.
    run.rec.body.jobStatus.ru = 1;
    run.rec.body.jobStatus.zqvRusage.utime = 2;
    const std::string runLine = familyLineOf(run.rec);
    EXPECT_EQ(runLine.find("hostA"), std::string::npos) << runLine;
    familyReadLine rr(runLine);
    ASSERT_EQ(rr.rc, 0) << rr.msg << runLine;
    EXPECT_EQ(rr.rec.body.jobStatus.numhRusage, 0);
    // -1 stands for a value the line does not carry, so it differs from a real time of 0.
    EXPECT_EQ(rr.rec.body.jobStatus.ineligiblePendingTime, -1);
    EXPECT_EQ(rr.rec.body.jobStatus.nextStatusNo, 5);
    // Writing the record that was read must give the same text, which also covers the fields not
    // compared one by one.
    EXPECT_EQ(familyLineOf(rr.rec), runLine);
    familyReadEveryCut(runLine);
}

TEST(JobStatusRecord, VersionsAndFailures) {
    // 63 characters is the longest host name the reader takes; with 64 the host entry is refused.
    const std::string h64(64, 'h'), h63(63, 'h');
    // Each version adds fields at the end: "2" stops after ru, "2.2" and "3" have the exit status,
    // "3.1" has idx, "9.1" has exitInfo and the clusters, and "10.1" has host usage and the next
    // status number. Fields a version lacks read as 0, but next as -1. In the failing rows the
    // four numbers are not compared.
    struct {
        std::string line;
        int err;
        int exitStatus, idx, exitInfo, next;
        const char *msg;
    } cases[] = {
        {"\"JOB_STATUS\" \"2\" 9 42 64 0 0 1.5 100 0", 0, 0, 0, 0, -1, ""},
        {"\"JOB_STATUS\" \"2.2\" 9 42 64 0 0 1.5 100 0 3", 0, 3, 0, 0, -1, ""},
        {"\"JOB_STATUS\" \"3\" 9 42 64 0 0 1.5 100 0 3", 0, 3, 0, 0, -1, ""},
        {"\"JOB_STATUS\" \"3.1\" 9 42 64 0 0 1.5 100 0 3 4", 0, 3, 4, 0, -1, ""},
        {"\"JOB_STATUS\" \"9.1\" 9 42 4 0 0 1.5 100 0 3 4 5 \"a\" 1 \"b\" 2 0", 0, 3, 4, 5, -1, ""},
        {"\"JOB_STATUS\" \"10.1\" 9 42 64 0 0 1.5 100 0 3 4 5 1 " + h63 +
             " 1 2 3 4 0 7 6 \"\" 0 \"\" 0 0 8 1 0 0",
         0, 3, 4, 5, 8, ""},
        {"\"JOB_STATUS\" \"10.1\" 9 42 64 0 0 1.5 100 0 3 4 5 1 " + h64 +
             " 1 2 3 4 0 7 6 \"\" 0 \"\" 0 0 8 1 0 0",
         ZJQE_EVENT_FORMAT, 0, 0, 0, 0, "host rusage"},
        {"\"JOB_STATUS\" \"10.1\" 9 42 64 0 0 1.5 100 0 3 4 5 1 h 1 2 3 4 3", ZJQE_EVENT_FORMAT, 0,
         0, 0, 0, "host rusage extend info"},
        {"\"JOB_STATUS\" \"10.1\" 9 42 64 0 0 1.5 100 0 3 4 5 1 h 1 2 3 4 2 k1 v1 k2 v2 7 x",
         ZJQE_EVENT_FORMAT, 0, 0, 0, 0, "2 Fields: maxMem avgMem"},
        {"\"JOB_STATUS\" \"10.1\" 9 42 64 0 0 1.5 100 1 2", ZJQE_EVENT_FORMAT, 0, 0, 0, 0,
         "zqvRusage 19 fields"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        familyReadLine r(c.line);
        EXPECT_EQ(r.err, c.err) << r.msg;
        // msg is looked for as a part of the reader's message; an empty one matches whatever the
        // message is.
        EXPECT_NE(r.msg.find(c.msg), std::string::npos) << r.msg;
        if (c.err != 0)
            continue;
        const jobStatusLog &s = r.rec.body.jobStatus;
        EXPECT_EQ(s.exitStatus, c.exitStatus);
        EXPECT_EQ(s.idx, c.idx);
        EXPECT_EQ(s.exitInfo, c.exitInfo);
        EXPECT_EQ(s.nextStatusNo, c.next);
        // Lines older than "9.1" hold no cluster name, yet the reader must leave a string here and
        // not null.
        ASSERT_NE(s.srcCluster, nullptr);
    }
    // Two pairs on a host entry are kept in order.
    familyReadLine two(
        "\"JOB_STATUS\" \"10.1\" 9 42 64 0 0 1.5 100 0 3 4 5 1 h 1 2 3 4 2 k1 v1 k2 v2 7 6 \"\" 0 "
        "\"\" 0 0 8 1 0 -1");
    ASSERT_EQ(two.rc, 0) << two.msg;
    ASSERT_EQ(two.rec.body.jobStatus.hRusage[0].params.count, 2);
    EXPECT_STREQ(two.rec.body.jobStatus.hRusage[0].params.entries[1].value, "v2");
    // The line ends in a GPU count of -1, which is read as no entries and not as an error.
    EXPECT_EQ(two.rec.body.jobStatus.numGPURusages, 0);
}

// A GPU entry list, or an entry's pair list, missing where its count says
// there is one fails the write with 54 and no line.
TEST(JobStatusRecord, MissingGpuEntriesFailTheWrite) {
    // The flag also chooses the record: without GPU entries for the missing list, with them for
    // the missing pairs.
    for (bool noPairs : {false, true}) {
        SCOPED_TRACE(noPairs ? "no pair array" : "no entry array");
        jstTestRecord t(noPairs);
        jobStatusLog &s = t.rec.body.jobStatus;
        // Taken before the record is changed: null in the first round, the real list in the
        // second.
        GPURusage *kept = s.GPURusages;
        if (noPairs) {
            std::free(s.GPURusages[1].hostname);
            s.GPURusages[1].hostname = strdup("hostY");
            // The pair array of this entry is null, so a count of 2 promises pairs that do not
            // exist.
            s.GPURusages[1].numkvs = 2;
        } else {
            s.numGPURusages = 2;
            s.GPURusages = nullptr;
        }
        int err = 0;
        EXPECT_EQ(familyLineOf(t.rec, &err), "");
        EXPECT_EQ(err, ZJQE_SYS_CALL);
        // A failed write leaves the entries with the record.
        EXPECT_EQ(s.GPURusages, kept);
        // Takes the false count back before the destructor hands the list and its count to
        // freeGRusageArray.
        if (noPairs)
            s.GPURusages[1].numkvs = 0;
        else
            s.numGPURusages = 0;
    }
}
