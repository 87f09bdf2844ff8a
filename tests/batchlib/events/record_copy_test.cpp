// Deep copies of event records: every record of the fixtures that the copy
// admits is copied, its source released, and the copy written and read back
// whole; the types not copied leave the destination alone; the sub-record
// copies; the entries that hand out copies.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "baselib/runtime/str_util.h"
#include "baselib/runtime/ts_list.h"
#include "batchlib/events/event_codecs.h"
#include "batchlib/events/event_entries.h"
#include "batchlib/events/event_free.h"
#include "batchlib/events/event_head.h"
#include "batchlib/events/event_types.h"
#include "batchlib/events/index_ranges.h"
#include "batchlib/events/job_finish_record.h"
#include "batchlib/events/record_copy.h"
#include "batchlib/records/free_copy.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/batchlib/events/record_lines.h"

using evrec_test::familyLineOf;

namespace {

// The record lines of the event fixtures (comments and empty lines left out).
std::vector<std::string> rcpyFixtureLines() {
    std::vector<std::string> lines;
    for (const std::string &path : evrec_test::eventFixtureFiles()) {
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && line[0] != '#')
                lines.push_back(line);
    }
    return lines;
}

bool rcpyIsZero(const void *mem, std::size_t size) {
    const auto *bytes = static_cast<const unsigned char *>(mem);
    for (std::size_t i = 0; i < size; ++i)
        if (bytes[i] != 0)
            return false;
    return true;
}

// The admitted types: the job events and the load-index and group records.
bool rcpyAdmittedType(int type) {
    return isJobEventType(type) || type == 11 || type == 39 || type == 40 || type == 41 ||
           type == 45;
}

// The admitted types that have no body copy: the copy is their head.
const std::set<int> rcpyHeadOnlyTypes = {59, 68, 69, 70, 71, 74, 75, 76, 78, 79, 84};

// A record on the heap, released and freed when it goes, so that a release
// that forgets a member leaves it unreachable for the leak checker.
struct rcpyHeapRec {
    logRec *rec = static_cast<logRec *>(std::calloc(1, sizeof(logRec)));
    ~rcpyHeapRec() {
        freeLogRec(rec);
        std::free(rec);
    }
    rcpyHeapRec() = default;
    rcpyHeapRec(const rcpyHeapRec &) = delete;
    rcpyHeapRec &operator=(const rcpyHeapRec &) = delete;
};

}  // namespace

// Every admitted record of the fixtures: the copy is made, the source is
// released, and the copy writes the line the source wrote and reads back.
// ASan catches any member the two still share.
TEST(RecordCopy, EveryAdmittedFixtureRecordCopiesDeep) {
    std::set<int> copied;
    for (const std::string &line : rcpyFixtureLines()) {
        SCOPED_TRACE(line);
        std::string text = line;
        auto *src = static_cast<logRec *>(std::calloc(1, sizeof(logRec)));
        if (zjq_readeventrecord(text.data(), src) != 0) {
            freeLogRec(src);
            std::free(src);
            continue;
        }
        logRec dst{};
        const int rc = copyEventRecord(&dst, src);
        if (!rcpyAdmittedType(src->type)) {
            EXPECT_EQ(rc, -1);
            EXPECT_TRUE(rcpyIsZero(&dst, sizeof dst));
            freeLogRec(src);
            std::free(src);
            continue;
        }
        ASSERT_EQ(rc, 0);
        EXPECT_STREQ(dst.version, src->version);
        EXPECT_EQ(dst.type, src->type);
        EXPECT_EQ(dst.eventTime, src->eventTime);
        // The writers may change the record they write (the status writer
        // releases the GPU entries), so the source is written after the copy.
        const std::string want = familyLineOf(*src);
        // Scribble over the source's memory before it goes.
        freeLogRec(src);
        std::memset(src, 0x5a, sizeof *src);
        std::free(src);
        const std::string got = familyLineOf(dst);
        freeLogRec(&dst);
        freeLogRec(&dst);  // a second release does nothing
        // Types without a body copy keep a cleared body; the others write
        // the same line.
        if (rcpyHeadOnlyTypes.count(dst.type)) {
            EXPECT_TRUE(rcpyIsZero(&dst.body, sizeof dst.body));
        } else {
            EXPECT_EQ(got, want);
            evrec_test::familyReadLine back(got);
            EXPECT_EQ(back.rc, 0) << back.msg;
        }
        copied.insert(dst.type);
    }
    // The admitted types the fixtures hold, each copied at least once.
    for (int type : {1,  2,  3,  4,  5,  10, 11, 12, 13, 14, 16, 17, 18, 22, 23, 24, 25,
                     26, 27, 28, 29, 30, 32, 34, 35, 37, 38, 39, 40, 41, 42, 44, 45, 46,
                     47, 48, 59, 60, 61, 62, 63, 64, 65, 72, 73, 74, 75, 78, 79, 83, 84})
        EXPECT_EQ(copied.count(type), 1U) << type;
}

// A record the reader left part-way (every cut of every fixture line) copies
// and releases cleanly: what the copy reaches is what the source owns.
TEST(RecordCopy, RecordsReadInPartCopyAndRelease) {
    for (const std::string &line : rcpyFixtureLines()) {
        for (std::size_t n = 0; n <= line.size(); ++n) {
            std::string cut = line.substr(0, n);
            logRec src{};
            zjq_readeventrecord(cut.data(), &src);
            logRec dst{};
            const int rc = copyEventRecord(&dst, &src);
            EXPECT_TRUE(rc == 0 || rc == -1) << cut;
            freeLogRec(&src);
            familyLineOf(dst);
            freeLogRec(&dst);
        }
    }
}

TEST(RecordCopy, TypesNotCopiedLeaveTheDestinationAlone) {
    logRec src{};
    std::strcpy(src.version, "10.108");
    src.eventTime = 77;
    logRec dst{};
    EXPECT_EQ(copyEventRecord(nullptr, &src), -1);
    EXPECT_EQ(copyEventRecord(&dst, nullptr), -1);
    // QUEUE_CTRL, a calendar, a host record, a daemon status, unnamed codes
    // and codes out of the table.
    for (int type : {6, 7, 19, 43, 49, 50, 51, 53, 77, 80, 85, 88, 0, 31, -1, 89, 1000}) {
        SCOPED_TRACE(type);
        src.type = type;
        std::memset(&src.body, 0x11, sizeof src.body);
        EXPECT_EQ(copyEventRecord(&dst, &src), -1);
        EXPECT_TRUE(rcpyIsZero(&dst, sizeof dst));
    }
}

// The admitted types without a body copy give 0 with the head copied and
// the body left as it was.
TEST(RecordCopy, AdmittedTypesWithoutABodyCopyOnlyTheHead) {
    for (int type : rcpyHeadOnlyTypes) {
        SCOPED_TRACE(type);
        logRec src{};
        std::strcpy(src.version, "9.1");
        src.type = type;
        src.eventTime = 1234;
        std::memset(&src.body, 0x33, sizeof src.body);
        logRec dst{};
        ASSERT_EQ(copyEventRecord(&dst, &src), 0);
        EXPECT_STREQ(dst.version, "9.1");
        EXPECT_EQ(dst.type, type);
        EXPECT_EQ(dst.eventTime, 1234);
        EXPECT_TRUE(rcpyIsZero(&dst.body, sizeof dst.body));
    }
}

// A finished job's status: the usage figures, the host entries with their
// pairs, the ranges and the GPU entries, all the copy's own.
TEST(RecordCopy, JobStatusCopyHoldsEverything) {
    rcpyHeapRec src;
    logRec &s = *src.rec;
    s.type = 3;
    std::strcpy(s.version, "10.108");
    jobStatusLog &st = s.body.jobStatus;
    st.jobId = 42;
    st.jStatus = 0x40;
    st.ru = 1;
    double figures[19];
    for (int i = 0; i < 19; ++i) figures[i] = 1.5 + i;
    static_assert(sizeof figures == sizeof st.zqvRusage);
    std::memcpy(&st.zqvRusage, figures, sizeof figures);
    st.ineligiblePendingTime = 321;
    st.numhRusage = 2;
    st.hRusage = static_cast<hostRusage *>(std::calloc(2, sizeof(hostRusage)));
    st.hRusage[0].hostName = strdup("hostA");
    st.hRusage[0].mem = 5000000000LL;
    st.hRusage[0].swap = 20;
    st.hRusage[0].utime = 30;
    st.hRusage[0].stime = 40;
    st.hRusage[0].params.count = 2;
    st.hRusage[0].params.entries = static_cast<PKVP *>(std::calloc(2, sizeof(PKVP)));
    st.hRusage[0].params.entries[0] = {1, strdup("k1"), strdup("v1"), nullptr};
    st.hRusage[0].params.entries[1] = {1, strdup("k2"), strdup("v2"), nullptr};
    // A host entry without a name keeps none.
    st.srcCluster = strdup("srcC");
    st.dstCluster = strdup("dstC");
    st.indexRangeList.indexRangeCnt = 2;
    ASSERT_EQ(allocIdxRangeBlock(&st.indexRangeList), 0);
    const int ranges[6] = {1, 10, 20, 5, 30, 1};
    std::memcpy(st.indexRangeList.indexRangeStart, ranges, sizeof ranges);
    st.numGPURusages = 2;
    st.GPURusages = static_cast<GPURusage *>(std::calloc(2, sizeof(GPURusage)));
    st.GPURusages[0].hostname = strdup("hostA");
    st.GPURusages[0].numkvs = 1;
    st.GPURusages[0].kvs = static_cast<keyVal *>(std::calloc(1, sizeof(keyVal)));
    st.GPURusages[0].kvs[0] = {strdup("gpu_ut"), strdup("55")};
    st.GPURusages[1].hostname = strdup("hostZ");

    logRec dst{};
    ASSERT_EQ(copyEventRecord(&dst, &s), 0);
    freeLogRec(&s);
    std::memset(&s.body, 0x5a, sizeof s.body);
    std::memset(&s.body, 0, sizeof s.body);

    const jobStatusLog &c = dst.body.jobStatus;
    EXPECT_EQ(c.jobId, 42);
    EXPECT_EQ(c.ru, 1);
    EXPECT_EQ(std::memcmp(&c.zqvRusage, figures, sizeof figures), 0);
    EXPECT_EQ(c.ineligiblePendingTime, 321);
    ASSERT_EQ(c.numhRusage, 2);
    EXPECT_STREQ(c.hRusage[0].hostName, "hostA");
    EXPECT_EQ(c.hRusage[0].mem, 5000000000LL);
    EXPECT_EQ(c.hRusage[0].swap, 20);
    EXPECT_EQ(c.hRusage[0].utime, 30);
    EXPECT_EQ(c.hRusage[0].stime, 40);
    ASSERT_EQ(c.hRusage[0].params.count, 2);
    EXPECT_STREQ(c.hRusage[0].params.entries[1].key, "k2");
    EXPECT_STREQ(c.hRusage[0].params.entries[1].value, "v2");
    EXPECT_EQ(c.hRusage[1].hostName, nullptr);
    EXPECT_STREQ(c.srcCluster, "srcC");
    EXPECT_STREQ(c.dstCluster, "dstC");
    ASSERT_EQ(c.indexRangeList.indexRangeCnt, 2);
    EXPECT_EQ(std::memcmp(c.indexRangeList.indexRangeStart, ranges, sizeof ranges), 0);
    EXPECT_EQ(c.indexRangeList.indexRangeEnd[1], 5);
    EXPECT_EQ(c.indexRangeList.indexRangeStep[1], 1);
    ASSERT_EQ(c.numGPURusages, 2);
    EXPECT_STREQ(c.GPURusages[0].hostname, "hostA");
    ASSERT_EQ(c.GPURusages[0].numkvs, 1);
    EXPECT_STREQ(c.GPURusages[0].kvs[0].key, "gpu_ut");
    EXPECT_STREQ(c.GPURusages[0].kvs[0].value, "55");
    EXPECT_STREQ(c.GPURusages[1].hostname, "hostZ");
    EXPECT_EQ(c.GPURusages[1].kvs, nullptr);
    freeLogRec(&dst);
}

// A start record of version 2: the execution hosts, empty strings, no
// affinity allocation.
TEST(RecordCopy, OldStartRecordCopiesItsHostsAndEmptyStrings) {
    std::string line = "\"JOB_START\" \"2\" 5 42 4 11 12 1.0 2 \"hostA\" \"hostB\"";
    rcpyHeapRec src;
    ASSERT_EQ(zjq_readeventrecord(line.data(), src.rec), 0) << eventErrMsg;
    logRec dst{};
    ASSERT_EQ(copyEventRecord(&dst, src.rec), 0);
    freeLogRec(src.rec);
    const jobStartLog &c = dst.body.jobStart;
    ASSERT_EQ(c.numExHosts, 2);
    EXPECT_STREQ(c.execHosts[0], "hostA");
    EXPECT_STREQ(c.execHosts[1], "hostB");
    ASSERT_NE(c.queuePreCmd, nullptr);
    EXPECT_STREQ(c.queuePreCmd, "");
    ASSERT_NE(c.srcCluster, nullptr);
    EXPECT_STREQ(c.srcCluster, "");
    EXPECT_EQ(c.affinity, nullptr);
    freeLogRec(&dst);
}

TEST(RecordCopy, StringArrayCopies) {
    char a[] = "a", b[] = "bb";
    char *names[] = {a, nullptr, b};
    for (auto copy :
         {copyStrArray, copyJobStartStrArray, copyJobFinishStrArray, copyResizeStrArray}) {
        zjqerrno = 0;
        EXPECT_EQ(copy(names, 0), nullptr);
        EXPECT_EQ(copy(names, -2), nullptr);
        EXPECT_EQ(copy(nullptr, 3), nullptr);
        EXPECT_EQ(zjqerrno, 0);
        char **out = copy(names, 3);
        ASSERT_NE(out, nullptr);
        EXPECT_STREQ(out[0], "a");
        EXPECT_STREQ(out[1], "");  // an absent string becomes an empty one
        EXPECT_STREQ(out[2], "bb");
        EXPECT_NE(out[0], a);
        int n = 3;
        freeStrArray(&out, &n);
    }
}

TEST(RecordCopy, RemoteJobControlResultCopies) {
    std::int64_t succ[] = {(std::int64_t{3} << 32) | 7, 8};
    std::int64_t fail[] = {9};
    std::int32_t why[] = {-4};
    char cluster[] = "c1", id[] = "r1";
    const rmtJobCtrlRec src{cluster, id, 2, succ, 1, fail, why};
    rmtJobCtrlRec dst{};
    ASSERT_EQ(copyRmtJobCtrl(&dst, &src), 0);
    EXPECT_STREQ(dst.rmtCluster, "c1");
    EXPECT_NE(dst.rmtCluster, cluster);
    EXPECT_STREQ(dst.rmtJobCtrlId, "r1");
    ASSERT_EQ(dst.numSuccJobId, 2);
    EXPECT_EQ(dst.succJobIdArray[0], succ[0]);
    EXPECT_EQ(dst.succJobIdArray[1], 8);
    ASSERT_EQ(dst.numFailJobId, 1);
    EXPECT_EQ(dst.failJobIdArray[0], 9);
    EXPECT_EQ(dst.failReason[0], -4);
    freeRmtJobCtrl(&dst);

    // No IDs on either side, no texts: nothing allocated.
    const rmtJobCtrlRec none{nullptr, nullptr, 0, nullptr, 0, nullptr, nullptr};
    rmtJobCtrlRec empty{};
    ASSERT_EQ(copyRmtJobCtrl(&empty, &none), 0);
    EXPECT_TRUE(rcpyIsZero(&empty, sizeof empty));
}

TEST(RecordCopy, HostUsageArrayCopies) {
    EXPECT_EQ(copyHostRusageArray(nullptr, 2), nullptr);
    hostRusage one[1]{};
    EXPECT_EQ(copyHostRusageArray(one, 0), nullptr);
    char host[] = "h";
    one[0].hostName = host;
    one[0].mem = 1;
    one[0].swap = 2;
    one[0].utime = 3;
    one[0].stime = 4;
    hostRusage *copy = copyHostRusageArray(one, 1);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy[0].hostName, "h");
    EXPECT_NE(copy[0].hostName, host);
    EXPECT_EQ(copy[0].mem, 1);
    EXPECT_EQ(copy[0].swap, 2);
    EXPECT_EQ(copy[0].utime, 3);
    EXPECT_EQ(copy[0].stime, 4);
    EXPECT_EQ(copy[0].params.count, 0);
    std::int32_t n = 1;
    freeHostRusageArray(&n, &copy);
}

namespace {

struct rcpyEventFile {
    std::string path;
    FILE *fp = nullptr;
    explicit rcpyEventFile(const std::string &text) {
        char name[] = "/tmp/rcpyXXXXXX";
        const int fd = mkstemp(name);
        path = name;
        fp = fdopen(fd, "w+");
        std::fputs(text.c_str(), fp);
        std::rewind(fp);
    }
    ~rcpyEventFile() {
        std::fclose(fp);
        std::remove(path.c_str());
    }
    rcpyEventFile(const rcpyEventFile &) = delete;
    rcpyEventFile &operator=(const rcpyEventFile &) = delete;
};

const char rcpyGroupLine[] = "\"GRP_STATUS\" \"10.108\" 1700000000 \"/proj/a\" 2 1\n";
const char rcpyQueueLine[] = "\"QUEUE_CTRL\" \"10.108\" 1700000001 1 \"night\" 0 \"root\" \"\"\n";

}  // namespace

// The older layout is the copy for the types it admits and a cleared record
// for the others; a copy handed out outlives the next read.
TEST(RecordCopy, EntriesHandOutCopiesTheCallerOwns) {
    std::string newJob;
    for (const std::string &line : rcpyFixtureLines()) {
        std::string probe = line;
        logRec rec{};
        if (newJob.empty() && line.rfind("\"JOB_NEW\" \"10.108\"", 0) == 0 &&
            zjq_readeventrecord(probe.data(), &rec) == 0)
            newJob = line;
        freeLogRec(&rec);
    }
    ASSERT_FALSE(newJob.empty());
    const std::string text = std::string(rcpyQueueLine) + newJob + "\n" + rcpyGroupLine;

    {
        rcpyEventFile f(text);
        int lineNum = 0;
        logRec *queue = readNextEventRecOldLayout(f.fp, &lineNum);
        ASSERT_NE(queue, nullptr);
        EXPECT_TRUE(rcpyIsZero(queue, sizeof *queue));
        std::free(queue);
        logRec *job = readNextEventRecOldLayout(f.fp, &lineNum);
        ASSERT_NE(job, nullptr);
        EXPECT_EQ(job->type, 1);
        std::string want = newJob;
        familyLineOf(*job);  // the writer removes newlines from the record
        logRec direct{};
        ASSERT_EQ(zjq_readeventrecord(want.data(), &direct), 0);
        EXPECT_EQ(familyLineOf(*job), familyLineOf(direct));
        freeLogRec(&direct);
        freeLogRec(job);
        std::free(job);
        EXPECT_EQ(lineNum, 2);
    }
    {
        rcpyEventFile f(text);
        int lineNum = 0;
        logRec *queue = getEventRecCopy(f.fp, &lineNum);
        ASSERT_NE(queue, nullptr);
        EXPECT_TRUE(rcpyIsZero(queue, sizeof *queue));
        std::free(queue);
        logRec *job = getEventRecCopy(f.fp, &lineNum);
        ASSERT_NE(job, nullptr);
        const std::string before = familyLineOf(*job);
        logRec *group = getEventRecCopy(f.fp, &lineNum);
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->type, 45);
        EXPECT_STREQ(group->body.jgrpStatus.groupSpec, "/proj/a");
        // The end of the file releases the call's own record; the copies
        // stay.
        EXPECT_EQ(getEventRecCopy(f.fp, &lineNum), nullptr);
        EXPECT_EQ(zjqerrno, ZJQE_EOF);
        EXPECT_EQ(familyLineOf(*job), before);
        EXPECT_EQ(lineNum, 4);
        for (logRec *own : {job, group}) {
            freeLogRec(own);
            std::free(own);
        }
    }
}

// An occupy request record with two requests: the copy has a list of its
// own with both requests, and the source still holds its two.
TEST(RecordCopy, OccupyRequestCopyHasItsOwnList) {
    std::string line =
        "\"JOB_OCCUPY_REQ\" \"10.108\" 1700000005 42 501 2 east 1234567890123 2 "
        "hostA hostB west 77 0 3 \"alice\"";
    rcpyHeapRec src;
    ASSERT_EQ(zjq_readeventrecord(line.data(), src.rec), 0) << eventErrMsg;
    logRec dst{};
    ASSERT_EQ(copyEventRecord(&dst, src.rec), 0);
    tsList *mine = dst.body.jobOccupyReq.occupyReqList;
    tsList *theirs = src.rec->body.jobOccupyReq.occupyReqList;
    ASSERT_NE(mine, nullptr);
    EXPECT_NE(mine, theirs);
    EXPECT_EQ(mine->callback, theirs->callback);
    EXPECT_EQ(mine->destructor, theirs->destructor);
    ASSERT_NE(tsListNth(1, theirs), nullptr);
    EXPECT_EQ(tsListNth(2, theirs), nullptr);
    freeLogRec(src.rec);
    ASSERT_NE(tsListNth(1, mine), nullptr);
    EXPECT_EQ(tsListNth(2, mine), nullptr);
    const auto *first = static_cast<const occupyReqEnt *>(tsListNth(0, mine));
    const auto *second = static_cast<const occupyReqEnt *>(tsListNth(1, mine));
    EXPECT_STREQ(first->execCluster, "east");
    EXPECT_EQ(first->execJid, 1234567890123LL);
    ASSERT_EQ(first->numOccupyHosts, 2);
    EXPECT_STREQ(first->occupyHosts[1], "hostB");
    EXPECT_STREQ(second->execCluster, "west");
    EXPECT_EQ(second->execJid, 77);
    EXPECT_EQ(second->numOccupyHosts, 0);
    EXPECT_EQ(dst.body.jobOccupyReq.numOccupyRequests, 2);
    freeLogRec(&dst);
}

// The finish records of the fixtures: each list the source holds is in the
// copy with its count, at an address of its own.
TEST(RecordCopy, FinishCopyOwnsEveryList) {
    std::set<std::string> seen;
    for (const std::string &line : rcpyFixtureLines()) {
        if (line.rfind("\"JOB_FINISH\"", 0) != 0)
            continue;
        SCOPED_TRACE(line);
        rcpyHeapRec src;
        std::string text = line;
        if (zjq_readeventrecord(text.data(), src.rec) != 0)
            continue;
        logRec dst{};
        ASSERT_EQ(copyEventRecord(&dst, src.rec), 0);
        const jobFinishLog &s = src.rec->body.jobFinish;
        const jobFinishLog &d = dst.body.jobFinish;
        auto own = [&](const char *what, const void *from, const void *to, int n, int m) {
            EXPECT_EQ(n, m) << what;
            EXPECT_EQ(from == nullptr, to == nullptr) << what;
            if (from) {
                EXPECT_NE(from, to) << what;
                seen.insert(what);
            }
        };
        own("execHosts", s.execHosts, d.execHosts, s.numExHosts, d.numExHosts);
        own("hRusage", s.hRusage, d.hRusage, s.numhRusage, d.numhRusage);
        own("networks", s.networks, d.networks, s.num_network, d.num_network);
        own("affinity", s.affinity, d.affinity, 0, 0);
        own("allocSlots", s.allocSlots, d.allocSlots, s.numAllocSlots, d.numAllocSlots);
        own("index", s.index.indexRangeStart, d.index.indexRangeStart, s.index.indexRangeCnt,
            d.index.indexRangeCnt);
        own("GPURusages", s.GPURusages, d.GPURusages, s.numGPURusages, d.numGPURusages);
        own("storageInfo", s.storageInfo, d.storageInfo, s.numStorageInfo, d.numStorageInfo);
        own("kvs", s.kvs.kvs, d.kvs.kvs, s.kvs.numkvs, d.kvs.numkvs);
        own("submitExt", s.submitExt, d.submitExt, 0, 0);
        for (int i = 0; i < s.numGPURusages && d.GPURusages; ++i) {
            EXPECT_STREQ(d.GPURusages[i].hostname, s.GPURusages[i].hostname);
            ASSERT_EQ(d.GPURusages[i].numkvs, s.GPURusages[i].numkvs);
            for (int k = 0; k < s.GPURusages[i].numkvs; ++k)
                EXPECT_STREQ(d.GPURusages[i].kvs[k].value, s.GPURusages[i].kvs[k].value);
        }
        freeLogRec(&dst);
    }
    // The fixtures hold every list at least once.
    EXPECT_EQ(seen.size(), 10U);
}
