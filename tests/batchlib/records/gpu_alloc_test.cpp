// Tests of GPU allocation records: shared-record counts, release, copies,
// lookups and name tables.
#include "batchlib/records/gpu_alloc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/hostnames/host_cache.h"
#include "baselib/runtime/hash_table.h"
#include "tests/fakes/gpu_test_fixture.h"

using namespace gpufix;

namespace {

TEST(GpuAllocRefs, SharedRecordIsCountedAndFreedOnce) {
    gpuAlloc *a = alloc(1);
    host(&a->hData[0], "h1", 0, 2, 1);
    gpuData *shared = gpu(0, basic("M", 100, 7, 0, "s0", "11"));
    shared->edata = ext();
    addPairs(&shared->numkvs, &shared->kvs, {{"k", "v"}});
    task(&a->hData[0].tdata[0], 0, {shared});
    task(&a->hData[0].tdata[1], 1, {shared});
    ASSERT_EQ(mergeGpuData4Job(a, 0), 0);
    EXPECT_EQ(shared->ref, 2);
    // A double free or a leak here is caught by the sanitizer.
    freeGpuJobHostData(&a->hData[0]);
    EXPECT_EQ(a->hData[0].num_task, 0);
    EXPECT_EQ(a->hData[0].tdata, nullptr);
    EXPECT_EQ(a->hData[0].hostname, nullptr);
    freeAlloc(a);
}

TEST(GpuAllocRefs, SeparateRecordsOfOneIdEachEndAtOne) {
    gpuAlloc *a = alloc(2);
    host(&a->hData[0], "h1", 0, 2, 1);
    gpuData *g1 = gpu(3, basic("M", 1, 1, 0, "s"));
    gpuData *g2 = gpu(3, basic("M", 1, 1, 0, "s"));
    task(&a->hData[0].tdata[0], 0, {g1});
    task(&a->hData[0].tdata[1], 1, {g2});
    // The same ID on another host is another GPU.
    host(&a->hData[1], "h2", 0, 1, 1);
    gpuData *g3 = gpu(3);
    task(&a->hData[1].tdata[0], 0, {g3});
    ASSERT_EQ(mergeGpuData4Job(a, 0), 0);
    EXPECT_EQ(g1->ref, 1);
    EXPECT_EQ(g2->ref, 1);
    EXPECT_EQ(g3->ref, 1);
    freeAlloc(a);
    EXPECT_EQ(mergeGpuData4Job(nullptr, 0), -1);
}

TEST(GpuAllocRefs, LongHostNamesAreKeyedWhole) {
    // Names far beyond any fixed key buffer, equal except for the last byte.
    std::string n1(5000, 'h'), n2(5000, 'h');
    n1 += '1';
    n2 += '2';
    gpuAlloc *a = alloc(2);
    host(&a->hData[0], n1.c_str(), 0, 2, 1);
    gpuData *shared = gpu(0);
    task(&a->hData[0].tdata[0], 0, {shared});
    task(&a->hData[0].tdata[1], 1, {shared});
    host(&a->hData[1], n2.c_str(), 0, 1, 1);
    gpuData *other = gpu(0);
    task(&a->hData[1].tdata[0], 0, {other});
    ASSERT_EQ(mergeGpuData4Job(a, 0), 0);
    EXPECT_EQ(shared->ref, 2);
    EXPECT_EQ(other->ref, 1);
    freeAlloc(a);
}

TEST(GpuAllocRelease, ReleaseKeepsMembersWhileReferenced) {
    gpuData *g = gpu(5, basic("M", 1, 1, 0, "s"));
    g->ref = 3;
    releaseGpuData(g);
    EXPECT_EQ(g->ref, 2);
    EXPECT_EQ(g->id, 5);
    ASSERT_NE(g->bdata, nullptr);
    EXPECT_STREQ(g->bdata->model, "M");
    g->ref = 1;
    releaseGpuData(g);
    EXPECT_EQ(g->bdata, nullptr);
    EXPECT_EQ(g->id, 0);
    releaseGpuData(g);  // nothing left to free
    std::free(g);
    releaseGpuData(nullptr);
    freeGpuAlloc(nullptr);
    freeGpuJobHostData(nullptr);
}

// Two hosts with shared GPUs, slices, live data, NVLink bits and pairs at
// every level.
gpuAlloc *fullAlloc() {
    gpuAlloc *a = alloc(2);
    a->allocFlags = 0x4;
    addPairs(&a->numkvs, &a->kvs, {{"ak", "av"}});
    for (int h = 0; h < 2; h++) {
        gpuJobHostData *hd = &a->hData[h];
        host(hd, h == 0 ? "h1" : "h2", 512 * (h + 1), 2, 2);
        hd->flag = 9;
        addPairs(&hd->numkvs, &hd->kvs, {{"HOST_NVIDIA_CNT", "0"}, {"hk", "hv"}});
        gpuData *g0 = gpu(0, basic("M-X", 16384, 8, 6, "s0", "1011"));
        g0->edata = ext();
        addPairs(&g0->numkvs, &g0->kvs, {{"gk", "gv"}});
        gpuData *g1 = gpu(1, basic("M-X", 16384, 8, 6, "s1", std::string(40, '1')));
        task(&hd->tdata[0], 0, {g0, g1});
        task(&hd->tdata[1], 1, {g0});
        addPairs(&hd->tdata[0].numkvs, &hd->tdata[0].kvs, {{"tk", "tv"}});
        addMig(&hd->tdata[1], 0, basic("mig", 5, 0, 0, "s0"));
    }
    mergeGpuData4Job(a, 0);
    return a;
}

TEST(GpuAllocCopy, CopyOfFullAllocationThenFreeLeaksNothing) {
    gpuAlloc *src = fullAlloc();
    ASSERT_EQ(src->hData[0].tdata[0].gdata[0]->ref, 2);
    gpuAlloc *dst = nullptr;
    ASSERT_EQ(copyGPUJobData(&dst, src), 0);
    ASSERT_NE(dst, nullptr);
    EXPECT_EQ(dst->allocFlags, 0);
    EXPECT_EQ(dst->numkvs, 0);
    ASSERT_EQ(dst->num_hosts, 2);
    const gpuJobHostData &h = dst->hData[1];
    EXPECT_STREQ(h.hostname, "h2");
    EXPECT_EQ(h.flag, 0);
    EXPECT_EQ(h.memrsv, 1024);
    EXPECT_EQ(h.numkvs, 2);
    ASSERT_EQ(h.num_task, 2);
    EXPECT_EQ(h.tdata[1].numMigs, 0);
    EXPECT_EQ(h.tdata[1].migs, nullptr);
    EXPECT_EQ(h.tdata[0].numkvs, 1);
    const gpuData *g = h.tdata[0].gdata[0];
    // Copies are never shared.
    EXPECT_NE(g, h.tdata[1].gdata[0]);
    EXPECT_LE(g->ref, 0);
    EXPECT_STREQ(g->bdata->model, "M-X");
    EXPECT_EQ(g->bdata->nvbits.mask[0], 13);
    ASSERT_NE(g->edata, nullptr);
    EXPECT_EQ(g->edata->pendJobIDs[0], 103);
    EXPECT_EQ(g->edata->migJobInfo[0].runJobIDs[0], 104);
    EXPECT_STREQ(g->edata->status, "ok");
    EXPECT_STREQ(g->kvs[0].value, "gv");
    EXPECT_EQ(h.tdata[0].gdata[1]->bdata->nvbits.num_seg, 2);

    // Copying again replaces the old copy.
    ASSERT_EQ(copyGPUJobData(&dst, src), 0);
    freeAlloc(dst);
    freeAlloc(src);
}

TEST(GpuAllocCopy, RefusedSourcesLeaveTheDestination) {
    gpuAlloc *dst = exampleAlloc();
    gpuAlloc empty{};
    gpuAlloc *before = dst;
    EXPECT_EQ(copyGPUJobData(&dst, &empty), -1);
    EXPECT_EQ(dst, before);
    EXPECT_EQ(dst->num_hosts, 1);
    EXPECT_EQ(copyGPUJobData(nullptr, dst), -1);

    gpuJobHostData noTasks{};
    noTasks.hostname = const_cast<char *>("h");
    gpuJobHostData out{};
    EXPECT_EQ(copyGPUJobHostData(&out, &noTasks), -1);
    EXPECT_EQ(copyGPUData(nullptr, dst->hData[0].tdata[0].gdata[0]), -1);
    EXPECT_EQ(copyGpuBasicData(nullptr), nullptr);
    freeAlloc(dst);
}

TEST(GpuAllocCopy, NullStringsBecomeEmpty) {
    gpuBasicData *b = basic(nullptr, 1, 2, 3, nullptr);
    gpuBasicData *c = copyGpuBasicData(b);
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->model, "");
    EXPECT_STREQ(c->socketid, "");
    EXPECT_EQ(c->minor_factor, 3);
    EXPECT_EQ(c->gFlag, 7);
    for (gpuBasicData *x : {b, c}) {
        freeGpuBasicData(x);
        std::free(x);
    }
}

TEST(GpuHostData, CopyPacksSlotsAndFreeReleasesAll) {
    gpuHostData src{};
    src.ngpus = 3;
    src.avail_shared_ngpus = 2;
    src.gdata = static_cast<gpuData **>(std::calloc(3, sizeof(gpuData *)));
    src.gdata[0] = gpu(4, basic("M", 1, 1, 0, "s"));
    src.gdata[2] = gpu(6);
    src.gdata[2]->edata = ext();
    addPairs(&src.numkvs, &src.kvs, {{"a", "b"}});
    gpuHostData dst{};
    ASSERT_EQ(copyGpuHostData(&dst, &src), 0);
    EXPECT_EQ(dst.ngpus, 3);
    EXPECT_EQ(dst.avail_shared_ngpus, 2);
    EXPECT_EQ(dst.gdata[0]->id, 4);
    EXPECT_EQ(dst.gdata[1]->id, 6);
    EXPECT_EQ(dst.gdata[2], nullptr);
    EXPECT_EQ(dst.numkvs, 1);
    EXPECT_EQ(freeGpuHostData(&dst), 0);
    EXPECT_EQ(dst.gdata, nullptr);
    EXPECT_EQ(dst.ngpus, 0);
    freeGpuHostData(&src);
    gpuHostData none{};
    EXPECT_EQ(copyGpuHostData(&dst, &none), -1);
}

TEST(GpuAllocLookup, SocketsComeFromTheFirstHostOnly) {
    gpuAlloc *a = alloc(2);
    host(&a->hData[0], "h1", 0, 1, 1);
    task(&a->hData[0].tdata[0], 0, {gpu(0, basic("M", 1, 1, 0, "sock0")), gpu(1)});
    addMig(&a->hData[0].tdata[0], 7, basic("M", 1, 1, 0, "migsock"));
    host(&a->hData[1], "h2", 0, 1, 1);
    task(&a->hData[1].tdata[0], 0, {gpu(5, basic("M", 1, 1, 0, "sock5"))});

    char *s = getGpuSocketFromAlloc("0", a, 0);
    EXPECT_STREQ(s, "sock0");
    std::free(s);
    s = getGpuSocketFromAlloc("7", a, 1);
    EXPECT_STREQ(s, "migsock");
    std::free(s);
    EXPECT_EQ(getGpuSocketFromAlloc("1", a, 0), nullptr);  // no basic data
    EXPECT_EQ(getGpuSocketFromAlloc("5", a, 0), nullptr);  // second host part
    EXPECT_EQ(getGpuSocketFromAlloc(nullptr, a, 0), nullptr);

    EXPECT_EQ(findGpuJobHostData(a, "H2.example.com"), &a->hData[1]);
    EXPECT_EQ(findGpuJobHostData(a, "h3"), nullptr);
    freeAlloc(a);
}

TEST(GpuNameTables, HostTableKeepsFirstRecordAndOwnsOnlyCells) {
    ns_setNoLookup_();
    gpuAlloc *a = alloc(2);
    host(&a->hData[0], "hostA", 0, 1, 0);
    host(&a->hData[1], "hostA", 0, 1, 0);
    hTab tab{};
    h_initTab(&tab, 11);
    EXPECT_EQ(add2GPUHDataTab(&a->hData[0], &tab), 0);
    EXPECT_EQ(add2GPUHDataTab(&a->hData[1], &tab), -1);
    EXPECT_EQ(getGPUHDataFromTab("hostA", &tab), &a->hData[0]);
    EXPECT_EQ(getGPUHDataFromTab("hostB", &tab), nullptr);
    EXPECT_EQ(add2GPUHDataTab(nullptr, &tab), -1);
    // Releasing with the entry data frees the cells, not the records.
    h_releaseTab_(&tab);
    EXPECT_STREQ(a->hData[0].hostname, "hostA");
    freeAlloc(a);
}

TEST(GpuNameTables, JobTableAddsAndRemovesIdTexts) {
    hTab tab{};
    h_initTab(&tab, 11);
    std::int64_t element = (std::int64_t{3} << 32) | 77;
    EXPECT_EQ(add2GPUJobTab(element, &tab), 0);
    EXPECT_EQ(add2GPUJobTab(element, &tab), 0);
    EXPECT_EQ(add2GPUJobTab(0, &tab), -1);
    EXPECT_NE(h_getEnt_(&tab, "77[3]"), nullptr);
    EXPECT_EQ(tab.count, 1);
    EXPECT_EQ(removeFromGPUJobTab(element, &tab), 0);
    EXPECT_EQ(removeFromGPUJobTab(element, &tab), 0);
    EXPECT_EQ(tab.count, 0);
    EXPECT_EQ(removeFromGPUJobTab(5, nullptr), -1);
    h_releaseTab_(&tab);
}

TEST(GpuAllocHelpers, FourNumbersAndPairLists) {
    fourNum n{9000000000LL, -2, 7, 3};
    char *text = fourNumToStr(&n);
    EXPECT_STREQ(text, "9000000000:-2:7:3");
    fourNum *back = strToFourNum(text);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->first, 9000000000LL);
    EXPECT_EQ(back->second, -2);
    EXPECT_EQ(back->fourth, 3);
    std::free(back);
    std::free(text);
    EXPECT_EQ(strToFourNum("1:2:3"), nullptr);
    EXPECT_EQ(strToFourNum(nullptr), nullptr);

    auto *list = static_cast<strPairWordList *>(std::calloc(1, sizeof(strPairWordList)));
    list->count = 1;
    list->entries = static_cast<strPairEnt *>(std::calloc(1, sizeof(strPairEnt)));
    list->entries[0].first = strdup("a");
    list->entries[0].second = strdup("b");
    freeStrPairList(list);
    auto *holder = static_cast<arrayHolder *>(std::calloc(1, sizeof(arrayHolder)));
    holder->array = std::malloc(8);
    freeArrayHolder(holder);
}

TEST(GpuRusageArray, FreeClearsCallerState) {
    int count = 2;
    auto *recs = static_cast<gpuRusage *>(std::calloc(2, sizeof(gpuRusage)));
    recs[0].hostname = strdup("h1");
    addPairs(&recs[0].numkvs, &recs[0].kvs, {{"a", "b"}, {"c", "d"}});
    recs[1].hostname = strdup("h2");
    freeGRusageArray(&recs, &count);
    EXPECT_EQ(recs, nullptr);
    EXPECT_EQ(count, 0);
    freeGRusageArray(&recs, &count);
}

}  // namespace
