// Free and copy routines: submission parts, running usage, data-requirement
// entries, key/value lists and remote job-control records.
#include "batchlib/records/free_copy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "batchlib/codec/job_subrecords_xdr.h"
#include "batchlib/records/id_lists.h"

namespace {

// Builds the array with calloc because the record routines release it with free. Elements are
// copied by assignment, so pointers from strdup pass to the array and are released with the
// record. T must be a plain type, as no constructor runs.
template <class T>
T *heapArray(std::initializer_list<T> items) {
    auto *a = static_cast<T *>(std::calloc(items.size(), sizeof(T)));
    int i = 0;
    for (const T &v : items) a[i++] = v;
    return a;
}

// ---- Submission part ----

TEST(SubmitPartCopy, TemplatesStayAbsentAndOutputDirectoryIsNotCopied) {
    char outdir[] = "/out";
    char hostFile[] = "/hosts";
    char actions[] = "requeue";
    char name[] = "j1";
    submitJobReq src;
    // The defaults have to be set first, since they would overwrite members assigned earlier.
    initSubmitJobReq(&src);
    src.jobName = name;
    src.outdir = outdir;
    src.hostFile = hostFile;
    src.vyqVmActions = actions;
    // -2 differs from the default of -1, so the check can tell a copied limit from an untouched
    // one. The 64-bit limit of the same index is not derived from it and stays -1.
    src.rLimits[ZQV_RLIMIT_SWAP] = -2;
    src.numProcessors = SUB_PROC_RESET;
    // The option bits are copied as they are. The copy therefore has ZJQ_SUB4_OUTDIR set while its
    // outdir is null, so the bit alone doesn't tell that the text is there.
    src.options4 = ZJQ_SUB4_OUTDIR | ZJQ_SUB4_VYQ_PREEMPTACTION_VM;

    submitJobReq dst{};
    ASSERT_EQ(copyJobInfoSubmitPart(&dst, &src), 0);
    EXPECT_STREQ(dst.jobName, "j1");
    EXPECT_NE(dst.jobName, src.jobName);
    EXPECT_EQ(dst.vyqTmpls, nullptr);
    EXPECT_STREQ(dst.vyqVmActions, "requeue");
    EXPECT_EQ(dst.outdir, nullptr);
    EXPECT_EQ(dst.hostFile, nullptr);
    // Texts the source never set come out as empty strings, unlike the members that are not
    // copied, which stay null.
    EXPECT_STREQ(dst.queue, "");
    EXPECT_STREQ(dst.networkReq, "");
    EXPECT_EQ(dst.rLimits[ZQV_RLIMIT_SWAP], -2);
    EXPECT_EQ(dst.rLimits64[ZQV_RLIMIT_SWAP], -1);
    EXPECT_EQ(dst.numProcessors, SUB_PROC_RESET);
    EXPECT_EQ(dst.options4, src.options4);

    freeJobInfoSubmitPart(&dst);
    EXPECT_EQ(dst.jobName, nullptr);
    EXPECT_EQ(dst.vyqVmActions, nullptr);
    // A second free must find null pointers and do nothing, and a null record is accepted too.
    freeJobInfoSubmitPart(&dst);
    freeJobInfoSubmitPart(nullptr);
    EXPECT_EQ(copyJobInfoSubmitPart(nullptr, &src), -1);
    EXPECT_EQ(copyJobInfoSubmitPart(&dst, nullptr), -1);
}

TEST(SubmitPartFree, ReleasesListsEntriesAndExtensions) {
    submitJobReq s;
    initSubmitJobReq(&s);
    s.numAskedHosts = 2;
    // Ownership has two levels: the record owns the array and each string in it, so both have to
    // be released.
    s.askedHosts = heapArray<char *>({strdup("h1"), strdup("h2")});
    s.nxf = 2;
    s.xf = heapArray<xfRequest>(
        {{strdup("a"), strdup("b"), XF_OP_SUB2EXEC}, {strdup("c"), strdup("d"), XF_OP_EXEC2SUB}});
    s.numExcludeUsrGroups = 1;
    s.excludeUsrGroups = heapArray<char *>({strdup("g")});
    s.outdir = strdup("/out");
    s.dataReq = strdup("/data");
    addIdValuePair(&s.submitExt, 1060, "m1");

    // Counts are reset together with their pointers. A count left at 2 beside a null array would
    // send the second free through entries that are gone.
    freeJobInfoSubmitPart(&s);
    EXPECT_EQ(s.askedHosts, nullptr);
    EXPECT_EQ(s.numAskedHosts, 0);
    EXPECT_EQ(s.xf, nullptr);
    EXPECT_EQ(s.nxf, 0);
    EXPECT_EQ(s.excludeUsrGroups, nullptr);
    EXPECT_EQ(s.numExcludeUsrGroups, 0);
    EXPECT_EQ(s.outdir, nullptr);
    EXPECT_EQ(s.dataReq, nullptr);
    EXPECT_EQ(s.submitExt, nullptr);
    // The limits are data, not owned memory.
    EXPECT_EQ(s.rLimits[0], -1);
    freeJobInfoSubmitPart(&s);
}

// ---- Running usage ----

jRusage usage(std::initializer_list<pidInfoEnt> pids, std::initializer_list<std::int32_t> pgids,
              int base) {
    // The five figures are base to base + 4, so two swapped members show up as a wrong number:
    // base 10 gives mem 10, swap 11, utime 12, stime 13 and nthreads 14.
    jRusage ru{};
    ru.mem = base;
    ru.swap = base + 1;
    ru.utime = base + 2;
    ru.stime = base + 3;
    ru.nthreads = base + 4;
    ru.npids = static_cast<int>(pids.size());
    // An empty list becomes a null pointer with count 0. calloc with a size of zero may return
    // either null or a real pointer, so it is avoided.
    ru.pidInfo = pids.size() ? heapArray(pids) : nullptr;
    ru.npgids = static_cast<int>(pgids.size());
    ru.pgid = pgids.size() ? heapArray(pgids) : nullptr;
    return ru;
}

TEST(JRusageCopy, CopiesArraysDeeplyAndLeavesLaterMembersZero) {
    jRusage src = usage({{1, 0, 1, 9}, {2, 1, 1, 9}}, {1}, 10);
    // These members are set to non-zero values so that the zeros expected in the copy prove they
    // are left out.
    src.power = 3.5;
    src.hwCounters[0] = 7.0;
    src.nHwCounters = 1;
    jRusage dst{};
    copyJRusage(&dst, &src);
    // The source arrays are released before the checks, so a copy that merely shared them would be
    // read after being freed.
    freeJRusageArrays(&src);

    EXPECT_EQ(dst.mem, 10);
    EXPECT_EQ(dst.stime, 13);
    EXPECT_EQ(dst.nthreads, 14);
    ASSERT_EQ(dst.npids, 2);
    EXPECT_EQ(dst.pidInfo[1].pid, 2);
    ASSERT_EQ(dst.npgids, 1);
    EXPECT_EQ(dst.pgid[0], 1);
    EXPECT_EQ(dst.power, 0.0);
    EXPECT_EQ(dst.hwCounters[0], 0.0);
    EXPECT_EQ(dst.nHwCounters, 0);

    // With null on either side nothing happens, and dst keeps its arrays until they are freed
    // below.
    copyJRusage(nullptr, &dst);
    copyJRusage(&dst, nullptr);
    freeJRusageArrays(&dst);
    freeJRusageArrays(&dst);
    EXPECT_EQ(dst.pidInfo, nullptr);
    EXPECT_EQ(dst.npgids, 0);
}

TEST(JRusageUpdate, ReplacesArraysOrEmptiesThemWhenTheSourceHasNone) {
    // The destination already owns arrays, which the update has to release when it puts new ones
    // in their place.
    jRusage dst = usage({{1, 0, 1, 9}}, {1}, 10);

    jRusage fresh = usage({{5, 0, 5, 9}, {6, 5, 5, 9}}, {5, 6}, 20);
    updateJRusage(&dst, &fresh);
    EXPECT_EQ(dst.mem, 20);
    EXPECT_EQ(dst.nthreads, 24);
    ASSERT_EQ(dst.npids, 2);
    EXPECT_EQ(dst.pidInfo[0].pid, 5);
    ASSERT_EQ(dst.npgids, 2);
    EXPECT_EQ(dst.pgid[1], 6);
    freeJRusageArrays(&fresh);

    // A source without arrays means there are no processes now, so the old lists are dropped and
    // not kept. Figures are replaced as well: mem becomes 30, not 10 + 20 + 30.
    jRusage empty = usage({}, {}, 30);
    updateJRusage(&dst, &empty);
    EXPECT_EQ(dst.mem, 30);
    EXPECT_EQ(dst.npids, 0);
    EXPECT_EQ(dst.pidInfo, nullptr);
    EXPECT_EQ(dst.npgids, 0);
    EXPECT_EQ(dst.pgid, nullptr);
    freeJRusageArrays(&dst);
}

TEST(JRusageMerge, AddsMissingEntriesInSourceOrderAndSumsFigures) {
    jRusage dst = usage({{1, 0, 1, 9}, {2, 1, 1, 9}}, {1}, 10);
    jRusage src = usage({{2, 1, 1, 9}, {4, 1, 3, 9}, {3, 1, 3, 9}}, {3, 1}, 100);
    // Process 2 is already listed, so 4 and 3 are appended in source order, giving 1, 2, 4, 3.
    // Group 1 is also known and only 3 is added. Figures are summed without regard to shared
    // processes: mem is 10 + 100 and nthreads 14 + 104.
    ASSERT_EQ(mergeJUsage(&dst, &src), 0);
    ASSERT_EQ(dst.npids, 4);
    EXPECT_EQ(dst.pidInfo[2].pid, 4);
    EXPECT_EQ(dst.pidInfo[3].pid, 3);
    ASSERT_EQ(dst.npgids, 2);
    EXPECT_EQ(dst.pgid[1], 3);
    EXPECT_EQ(dst.mem, 110);
    EXPECT_EQ(dst.swap, 112);
    EXPECT_EQ(dst.utime, 114);
    EXPECT_EQ(dst.stime, 116);
    EXPECT_EQ(dst.nthreads, 118);
    freeJRusageArrays(&src);
    freeJRusageArrays(&dst);
}

TEST(JRusageMerge, IntoItselfKeepsTheListsAndDoublesTheSums) {
    jRusage ru = usage({{1, 0, 1, 9}, {2, 1, 1, 9}}, {1, 2}, 10);
    // Each entry is found in the list already, so nothing is appended to the arrays being read.
    // The figures are still added: mem 10 + 10 and nthreads 14 + 14.
    ASSERT_EQ(mergeJUsage(&ru, &ru), 0);
    EXPECT_EQ(ru.npids, 2);
    EXPECT_EQ(ru.npgids, 2);
    EXPECT_EQ(ru.mem, 20);
    EXPECT_EQ(ru.nthreads, 28);
    freeJRusageArrays(&ru);
}

// ---- Plain array copies ----

TEST(ArrayCopies, EmptyOrMissingSourcesGiveNull) {
    float f[1] = {1.0f};
    std::int32_t n[1] = {1};
    char s0[] = "x";
    char *s[1] = {s0};
    // A negative count is treated like zero, even where the source array is valid.
    for (int count : {0, -3}) {
        SCOPED_TRACE(count);
        EXPECT_EQ(dupFloatArray(count, f), nullptr);
        EXPECT_EQ(dupIntArray(count, n), nullptr);
        EXPECT_EQ(dupStrArray(count, s), nullptr);
        EXPECT_EQ(dupStrStrIntArray(count, nullptr), nullptr);
        EXPECT_EQ(dupExternalMsgArray(count, nullptr), nullptr);
        EXPECT_EQ(dupRsvResourceArray(count, nullptr), nullptr);
    }
    // A positive count with no source array also gives null instead of being read.
    EXPECT_EQ(dupFloatArray(1, nullptr), nullptr);
    EXPECT_EQ(dupStrArray(1, nullptr), nullptr);
}

TEST(ArrayCopies, NullEntriesBecomeEmptyStrings) {
    char a[] = "a";
    // The null sits in the middle to show that it keeps its place in the copy as an empty string,
    // and doesn't end the list or shift later entries.
    char *strs[3] = {a, nullptr, a};
    char **copy = dupStrArray(3, strs);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy[0], "a");
    EXPECT_STREQ(copy[1], "");
    int count = 3;
    freeStrArray(&copy, &count);

    xfRequest xf[1] = {{nullptr, a, XF_OP_URL}};
    xfRequest *xcopy = dupStrStrIntArray(1, xf);
    ASSERT_NE(xcopy, nullptr);
    EXPECT_STREQ(xcopy[0].subFn, "");
    EXPECT_STREQ(xcopy[0].execFn, "a");
    EXPECT_EQ(xcopy[0].options, XF_OP_URL);
    // Both strings of the entry belong to the copy and must go before the array that holds their
    // pointers.
    std::free(xcopy[0].subFn);
    std::free(xcopy[0].execFn);
    std::free(xcopy);
}

// ---- Data-requirement entries ----

TEST(StinFileCopy, BothFormsCopyEntriesAndReportTheirEdges) {
    char host[] = "dh";
    char name[] = "/d/f";
    // Each entry lacks one string, the hash in the first and the host in the second. In the copies
    // these become empty strings.
    stinFile src[2] = {{1, host, name, nullptr, 10, 20}, {2, nullptr, name, host, 30, 40}};

    // A marker that is not null and is not dereferenced. It shows whether a zero count writes to
    // the destination: copyStinFile sets it to null, while dupStinFileArray below leaves it alone.
    stinFile *a = reinterpret_cast<stinFile *>(0x1);
    copyStinFile(&a, src, 0);
    EXPECT_EQ(a, nullptr);
    copyStinFile(&a, src, 2);
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a[0].hash, "");
    EXPECT_STREQ(a[1].host, "");
    EXPECT_EQ(a[1].modifyTime, 40);
    EXPECT_NE(a[0].name, name);

    stinFile *b = reinterpret_cast<stinFile *>(0x1);
    EXPECT_EQ(dupStinFileArray(&b, src, 0), 0);
    EXPECT_EQ(b, reinterpret_cast<stinFile *>(0x1));  // untouched
    EXPECT_EQ(dupStinFileArray(&b, src, -1), -1);
    EXPECT_EQ(dupStinFileArray(nullptr, src, 1), -1);
    EXPECT_EQ(dupStinFileArray(&b, nullptr, 1), -1);
    // The return value is the number of entries copied, so 2 means success here, 0 an empty
    // request and -1 a refused one.
    ASSERT_EQ(dupStinFileArray(&b, src, 2), 2);
    EXPECT_EQ(b[0].options, 1);
    EXPECT_EQ(b[1].size, 30);
    EXPECT_STREQ(b[1].hash, "dh");

    // The two copies are independent, so each has its strings and its array released separately.
    for (stinFile *arr : {a, b}) {
        for (int i = 0; i < 2; i++) {
            std::free(arr[i].host);
            std::free(arr[i].name);
            std::free(arr[i].hash);
        }
        std::free(arr);
    }
}

// ---- Key/value lists ----

TEST(KvsListCopy, CopiesPairsAndGivesEmptyListForEmptySource) {
    kvsList src{0, nullptr};
    kvsList empty = copyKvsList(&src);
    EXPECT_EQ(empty.numkvs, 0);
    EXPECT_EQ(empty.kvs, nullptr);

    kvsAdd(&src, "KILL_REASON", "by user");
    kvsAdd(&src, "KILL_ISSUE_HOST", "h1");
    kvsList copy = copyKvsList(&src);
    // The source is released before the copy is read, which would expose keys or values shared
    // between the two lists.
    kvsFree(&src);
    ASSERT_EQ(copy.numkvs, 2);
    EXPECT_STREQ(copy.kvs[1].key, "KILL_ISSUE_HOST");
    EXPECT_STREQ(copy.kvs[1].value, "h1");
    kvsFree(&copy);
    // The list is returned by value, so a null source gives an empty list and not a null result.
    EXPECT_EQ(copyKvsList(nullptr).kvs, nullptr);
}

// ---- Remote job control ----

// A range record built on the heap, as a reader of event records makes it.
struct RangeRow {
    int base;
    // The three vectors must have the same length, because rangeList takes the count from start
    // and reads the other two with it.
    std::vector<std::int32_t> start, end, step;
};

// Turns the rows into an array of records, each owning three separate arrays for starts, ends and
// steps. The caller passes ownership on to a range record, which releases them.
rangeJobId *rangeList(const std::vector<RangeRow> &rows) {
    if (rows.empty())
        return nullptr;
    auto *list = static_cast<rangeJobId *>(std::calloc(rows.size(), sizeof(rangeJobId)));
    for (std::size_t i = 0; i < rows.size(); i++) {
        const RangeRow &s = rows[i];
        const int n = static_cast<int>(s.start.size());
        indexRangeList &r = list[i].arrayIndex;
        list[i].baseID = s.base;
        r.indexRangeCnt = n;
        r.indexRangeStart = static_cast<int *>(std::calloc(n, sizeof(int)));
        r.indexRangeEnd = static_cast<int *>(std::calloc(n, sizeof(int)));
        r.indexRangeStep = static_cast<int *>(std::calloc(n, sizeof(int)));
        for (int k = 0; k < n; k++) {
            r.indexRangeStart[k] = s.start[k];
            r.indexRangeEnd[k] = s.end[k];
            r.indexRangeStep[k] = s.step[k];
        }
    }
    return list;
}

// Everything in the record is on the heap and is to be released with freeRmtJobCtrlRange. The
// failure reasons stay null, so a test that needs them adds them itself.
rmtJobCtrlRangeRec rangeRec(const std::vector<RangeRow> &succ, const std::vector<RangeRow> &fail) {
    rmtJobCtrlRangeRec rec{};
    rec.rmtCluster = strdup("remote");
    rec.rmtJobCtrlId = strdup("ctl-1");
    rec.numSuccJobId = static_cast<int>(succ.size());
    rec.succJobIdArray = rangeList(succ);
    rec.numFailJobId = static_cast<int>(fail.size());
    rec.failJobIdArray = rangeList(fail);
    return rec;
}

// Packs the expected id with the library's own routine, so the tests don't depend on how number
// and index are laid out in the 64 bits.
std::int64_t jobId(int number, int index) {
    std::int64_t id = 0;
    packJobId64(&id, number, index);
    return id;
}

TEST(RmtJobCtrlExpand, RangesBecomeJobIdsInEntryAndRangeOrder) {
    rmtJobCtrlRangeRec src =
        rangeRec({{500, {1}, {10}, {3}}, {600, {2, 8}, {2, 9}, {1, 1}}}, {{700, {5}, {6}, {1}}});
    rmtJobCtrlRec dst{};
    // Both ends of a range are included. Range 1 to 10 with step 3 gives 1, 4, 7 and 10, and job
    // 600 adds 2 from its first range and 8 and 9 from its second, seven ids in all.
    ASSERT_EQ(expandRmtJobCtrlRange(&dst, &src), 0);
    // Releasing the source first shows that the expanded record holds its own strings and ids.
    freeRmtJobCtrlRange(&src);

    EXPECT_STREQ(dst.rmtCluster, "remote");
    EXPECT_STREQ(dst.rmtJobCtrlId, "ctl-1");
    const std::vector<std::int64_t> want = {jobId(500, 1),  jobId(500, 4), jobId(500, 7),
                                            jobId(500, 10), jobId(600, 2), jobId(600, 8),
                                            jobId(600, 9)};
    ASSERT_EQ(dst.numSuccJobId, static_cast<int>(want.size()));
    EXPECT_EQ(std::vector<std::int64_t>(dst.succJobIdArray, dst.succJobIdArray + dst.numSuccJobId),
              want);
    ASSERT_EQ(dst.numFailJobId, 2);
    EXPECT_EQ(dst.failJobIdArray[1], jobId(700, 6));
    // The source has no failure reasons, so the array is created with one zero for each of the two
    // failed ids.
    ASSERT_NE(dst.failReason, nullptr);
    EXPECT_EQ(dst.failReason[0], 0);
    EXPECT_EQ(dst.failReason[1], 0);

    freeRmtJobCtrl(&dst);
    freeRmtJobCtrl(&dst);
    EXPECT_EQ(dst.succJobIdArray, nullptr);
    EXPECT_EQ(dst.numFailJobId, 0);
    EXPECT_EQ(dst.failReason, nullptr);
}

TEST(RmtJobCtrlExpand, ListsWithoutIdsStayNullAndLongListsGrow) {
    // An empty range (start after end) yields nothing; 250 indexes need the
    // array to grow past its first 100 slots twice.
    rmtJobCtrlRangeRec src = rangeRec({{1, {1}, {250}, {1}}}, {{2, {9}, {3}, {1}}});
    rmtJobCtrlRec dst{};
    ASSERT_EQ(expandRmtJobCtrlRange(&dst, &src), 0);
    ASSERT_EQ(dst.numSuccJobId, 250);
    // Index 250 of job 1 must be in the last slot, which shows that the ids survived the growth in
    // order.
    EXPECT_EQ(dst.succJobIdArray[249], jobId(1, 250));
    EXPECT_EQ(dst.numFailJobId, 0);
    EXPECT_EQ(dst.failJobIdArray, nullptr);
    // Without failed ids there is no reason array either, although the source did hold a failed
    // entry.
    EXPECT_EQ(dst.failReason, nullptr);
    freeRmtJobCtrl(&dst);
    freeRmtJobCtrlRange(&src);
}

// A step of zero or less would never carry the index past the end of the range, so the expansion
// must refuse it instead of looping.
TEST(RmtJobCtrlExpand, StepsThatDoNotAdvanceAreRefused) {
    struct Case {
        const char *what;
        std::vector<RangeRow> succ, fail;
    };
    // The last two cases fail late. In one, the range 1 to 2 has already produced ids, and in the
    // other the whole successful list is done before the failed list is refused. That earlier work
    // has to be released as well.
    const Case cases[] = {
        {"zero step", {{500, {1}, {10}, {0}}}, {}},
        {"negative step", {{500, {1}, {10}, {-2}}}, {}},
        {"zero step after a good range", {{500, {1, 3}, {2, 9}, {1, 0}}}, {}},
        {"zero step in the failed list", {{500, {1}, {2}, {1}}}, {{501, {1}, {1}, {0}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        rmtJobCtrlRangeRec src = rangeRec(c.succ, c.fail);
        rmtJobCtrlRec dst{};
        EXPECT_EQ(expandRmtJobCtrlRange(&dst, &src), -1);
        // Nothing is left behind in the refused destination.
        EXPECT_EQ(dst.rmtCluster, nullptr);
        EXPECT_EQ(dst.succJobIdArray, nullptr);
        EXPECT_EQ(dst.numSuccJobId, 0);
        EXPECT_EQ(dst.failJobIdArray, nullptr);
        // A refusal doesn't take over the source, which stays with the caller to free.
        freeRmtJobCtrlRange(&src);
    }
    rmtJobCtrlRec dst{};
    EXPECT_EQ(expandRmtJobCtrlRange(&dst, nullptr), -1);
}

TEST(RmtJobCtrlFree, RangeRecordFreedTwiceReleasesNothingMore) {
    rmtJobCtrlRangeRec rec = rangeRec({{500, {1, 5}, {3, 7}, {1, 2}}}, {{501, {1}, {1}, {1}}});
    // Added by hand because rangeRec leaves it null, so that this member has something to release
    // too.
    rec.failReason = static_cast<std::int32_t *>(std::calloc(1, sizeof(std::int32_t)));
    freeRmtJobCtrlRange(&rec);
    EXPECT_EQ(rec.rmtCluster, nullptr);
    EXPECT_EQ(rec.succJobIdArray, nullptr);
    EXPECT_EQ(rec.numSuccJobId, 0);
    EXPECT_EQ(rec.failJobIdArray, nullptr);
    EXPECT_EQ(rec.numFailJobId, 0);
    EXPECT_EQ(rec.failReason, nullptr);
    // This call is harmless because the first one left null pointers and zero counts behind.
    freeRmtJobCtrlRange(&rec);
    freeRmtJobCtrlRange(nullptr);
    freeRmtJobCtrl(nullptr);
}

// Like heapArray but for literals: each one is duplicated, since the free routines would otherwise
// be handed read-only text.
char **texts(std::initializer_list<const char *> items) {
    auto **list = static_cast<char **>(std::calloc(items.size(), sizeof(char *)));
    int i = 0;
    for (const char *t : items) list[i++] = strdup(t);
    return list;
}

// Each record fully owned on the heap, freed twice: the sanitizer reports
// anything left behind or released twice.
TEST(TextRecordFree, EveryOwnedMemberIsReleasedOnce) {
    strKvsRecord kv{};
    // The loop variable is a reference to the pointer, so the assignment fills the record's own
    // slots and not a copy.
    for (char *&t : kv.text) t = strdup("t");
    // The list header is on the heap as well, so the record owns three levels: the header, its
    // pair array, and the strings of the pairs.
    kv.kvs = static_cast<kvsList *>(std::calloc(1, sizeof(kvsList)));
    kvsAdd(kv.kvs, "k", "v");
    freeStrKvsRecord(&kv);
    freeStrKvsRecord(&kv);
    EXPECT_EQ(kv.kvs, nullptr);
    EXPECT_EQ(kv.text[14], nullptr);

    // The counts must match the arrays, because texts adds no terminating null that a free routine
    // could stop at.
    strListRecord sl{2, strdup("n"), texts({"a", "b"}), strdup("t")};
    freeStrListRecord(&sl);
    freeStrListRecord(&sl);
    EXPECT_EQ(sl.numItems, 0);
    EXPECT_EQ(sl.items, nullptr);
    EXPECT_EQ(sl.text, nullptr);

    twoStrListRecord two{1, texts({"a"}), 2, texts({"b", "c"}), strdup("t")};
    freeTwoStrListRecord(&two);
    freeTwoStrListRecord(&two);
    EXPECT_EQ(two.numFirst, 0);
    EXPECT_EQ(two.numSecond, 0);
    EXPECT_EQ(two.second, nullptr);

    strListGroups groups{};
    groups.name = strdup("g");
    groups.numItems = 1;
    groups.items = texts({"x"});
    groups.numGroups = 2;
    groups.groupNames = texts({"g1", "g2"});
    // These are the lengths of the lists below, {a, b} and {c}. The lists carry no end mark, so
    // the counts are needed until their strings have been released.
    groups.groupCounts = heapArray<std::int32_t>({2, 1});
    groups.groupLists = heapArray<char **>({texts({"a", "b"}), texts({"c"})});
    freeStrListGroups(&groups);
    freeStrListGroups(&groups);
    EXPECT_EQ(groups.numGroups, 0);
    EXPECT_EQ(groups.groupLists, nullptr);
    EXPECT_EQ(groups.groupCounts, nullptr);
    EXPECT_EQ(groups.groupNames, nullptr);

    sevenStrRecord seven{};
    for (char *&t : seven.text) t = strdup("s");
    freeSevenStrRecord(&seven);
    freeSevenStrRecord(&seven);
    EXPECT_EQ(seven.text[6], nullptr);

    strPairRecord pair{1, strdup("a"), strdup("b"), 2};
    // Returns the pointer it was given, also for null, so the caller still holds the record after
    // its strings are gone.
    EXPECT_EQ(freeStrPairRecord(&pair), &pair);
    EXPECT_EQ(pair.second, nullptr);
    EXPECT_EQ(freeStrPairRecord(nullptr), nullptr);

    fourListRecord four{};
    four.name = strdup("f");
    four.numItems = 1;
    four.items = texts({"i"});
    // List k gets k entries, so one record covers an empty list held as a null pointer and lists
    // of one, two and three entries.
    for (int k = 0; k < 4; k++) {
        four.numEntries[k] = k;
        four.entries[k] =
            k == 0 ? nullptr : static_cast<strLedEntry *>(std::calloc(k, sizeof(strLedEntry)));
        for (int i = 0; i < k; i++) four.entries[k][i] = {strdup("e"), i};
    }
    freeFourListRecord(&four);
    freeFourListRecord(&four);
    EXPECT_EQ(four.entries[3], nullptr);
    EXPECT_EQ(four.numEntries[3], 0);
}

TEST(StrField, LeadingStringFreedOnce) {
    char *field = strdup("pool");
    // Takes the address of the pointer in order to clear it, which makes the next call on the same
    // field do nothing.
    freeStrField(&field);
    EXPECT_EQ(field, nullptr);
    freeStrField(&field);
    freeStrField(nullptr);
}

}  // namespace

// ---- Reservation extension lists ----

namespace {

TEST(RsvExtInfoCopy, LabelsWithTheTimeAndDuplicatesEveryEntry) {
    char k1[] = "queues", v1[] = "q1 q2", x1[] = "x", k2[] = "pre", label[] = "old label\n";
    // The flags 3 and 1 are there to be dropped, as the copy is expected to have 0. The second
    // entry has neither value nor extra.
    PKVP entries[2] = {{3, k1, v1, x1}, {1, k2, nullptr, nullptr}};
    PKVPs src{2, label, entries};
    PKVPs dst{};
    // The destination starts with heap data of its own, which the copy must release before writing
    // the new label and entries.
    dst.text = strdup("replaced");
    dst.count = 1;
    dst.entries = static_cast<PKVP *>(std::calloc(1, sizeof(PKVP)));
    dst.entries[0].key = strdup("gone");

    // The label holds the time of the call, which can't be known exactly, so the call is bracketed
    // by two clock readings.
    const time_t before = time(nullptr);
    ASSERT_EQ(copyRsvExtInfo(&dst, &src), 1);
    const time_t after = time(nullptr);
    // The label is the ctime text of a moment of the call, without its line
    // end; the source's own label is not copied.
    ASSERT_NE(dst.text, nullptr);
    bool matched = false;
    // Tries each second from before to after, so the test also passes when the clock ticks over
    // during the call.
    for (time_t t = before; t <= after && !matched; t++) {
        char stamp[64];
        // ctime_r needs room for at least 26 characters and ends its text with a newline, which is
        // cut off next to match the label.
        ASSERT_NE(ctime_r(&t, stamp), nullptr);
        stamp[std::strcspn(stamp, "\n")] = '\0';
        matched = std::strcmp(dst.text, stamp) == 0;
    }
    EXPECT_TRUE(matched) << dst.text;
    EXPECT_EQ(std::strchr(dst.text, '\n'), nullptr);
    ASSERT_EQ(dst.count, 2);
    EXPECT_EQ(dst.entries[0].flags, 0);
    EXPECT_STREQ(dst.entries[0].key, "queues");
    EXPECT_NE(dst.entries[0].key, k1);
    EXPECT_STREQ(dst.entries[0].value, "q1 q2");
    EXPECT_STREQ(dst.entries[0].extra, "x");
    EXPECT_STREQ(dst.entries[1].key, "pre");
    // Absent texts stay null here, unlike in dupStrArray, where a null entry becomes an empty
    // string.
    EXPECT_EQ(dst.entries[1].value, nullptr);
    EXPECT_EQ(dst.entries[1].extra, nullptr);

    // Copying an empty list empties the destination but labels it.
    PKVPs none{0, nullptr, nullptr};
    // An empty list counts as success and returns 1. The two entries from the previous copy have
    // to be released on the way.
    ASSERT_EQ(copyRsvExtInfo(&dst, &none), 1);
    EXPECT_EQ(dst.count, 0);
    EXPECT_EQ(dst.entries, nullptr);
    EXPECT_NE(dst.text, nullptr);
    freePKVPs(&dst);
    freePKVPs(&dst);

    // Success is 1 in this routine, so a null argument is reported as 0. The label stays null as
    // freePKVPs left it, which shows that the refused call wrote nothing.
    EXPECT_EQ(copyRsvExtInfo(nullptr, &src), 0);
    EXPECT_EQ(copyRsvExtInfo(&dst, nullptr), 0);
    EXPECT_EQ(dst.text, nullptr);
}

}  // namespace
