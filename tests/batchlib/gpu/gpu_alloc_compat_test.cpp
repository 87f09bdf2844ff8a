// Tests of the compact GPU allocation text: the documented example, round
// trips, truncation, counts, pair lists and installing into a job record.
#include "batchlib/gpu/gpu_alloc_compat.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "batchlib/records/job_info.h"
#include "tests/fakes/gpu_test_fixture.h"

using namespace gpufix;

namespace {

const char *const kExample = "46:0,1,37:2:h1,0,1,1024,1,16:0,1,6:3,0,0,0,0,0,0,";

// "L:body" for a body.
std::string rec(const std::string &body) {
    return std::to_string(body.size()) + ":" + body;
}

std::string compat(const gpuAlloc *a) {
    char *t = generateGpuAllocCompat(a);
    std::string s = t != nullptr ? t : "(null)";
    std::free(t);
    return s;
}

TEST(GpuAllocCompat, ExampleReadsAndWritesBackUnchanged) {
    gpuAlloc *a = parseGpuAllocCompat(kExample);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->allocFlags, 0);
    ASSERT_EQ(a->num_hosts, 1);
    const gpuJobHostData &h = a->hData[0];
    EXPECT_STREQ(h.hostname, "h1");
    EXPECT_EQ(h.ngpus, 1);
    EXPECT_EQ(h.memrsv, 1024);
    ASSERT_EQ(h.num_task, 1);
    ASSERT_EQ(h.tdata[0].ngpus, 1);
    EXPECT_EQ(h.tdata[0].gdata[0]->id, 3);
    EXPECT_EQ(h.tdata[0].gdata[0]->bdata, nullptr);
    EXPECT_EQ(compat(a), kExample);
    freeAlloc(a);

    // Built by hand, the same allocation writes the same text.
    gpuAlloc *b = alloc(1);
    host(&b->hData[0], "h1", 1024, 1, 1);
    task(&b->hData[0].tdata[0], 0, {gpu(3)});
    EXPECT_EQ(compat(b), kExample);
    freeAlloc(b);
}

// Two hosts, tasks with pairs, GPUs with basic data and a slice with basic
// data; live data and NVLink bits that the text does not carry.
gpuAlloc *richAlloc() {
    gpuAlloc *a = alloc(2);
    a->allocFlags = 0x10;
    addPairs(&a->numkvs, &a->kvs, {{"ak", "av"}});
    for (int h = 0; h < 2; h++) {
        gpuJobHostData *hd = &a->hData[h];
        host(hd, h == 0 ? "host-one" : "h2", 100 + h, 1, 2);
        hd->flag = 3 + h;
        addPairs(&hd->numkvs, &hd->kvs, {{"hk", "hv"}});
        gpuData *g0 = gpu(h, basic("ModelX", 16384, 8, 6, "s0", "11"));
        g0->edata = ext();
        addPairs(&g0->numkvs, &g0->kvs, {{"gk", "gv"}, {"gk2", "gv2"}});
        task(&hd->tdata[0], 7, {g0, gpu(5)});
        addPairs(&hd->tdata[0].numkvs, &hd->tdata[0].kvs, {{"tk", "tv"}});
        addMig(&hd->tdata[0], 1, basic("", 40, 0, 0, nullptr));
    }
    return a;
}

TEST(GpuAllocCompat, RoundTripKeepsEveryCarriedField) {
    gpuAlloc *src = richAlloc();
    std::string text = compat(src);
    gpuAlloc *a = parseGpuAllocCompat(text.c_str());
    ASSERT_NE(a, nullptr) << text;
    EXPECT_EQ(a->allocFlags, 0x10);
    ASSERT_EQ(a->numkvs, 1);
    EXPECT_STREQ(a->kvs[0].value, "av");
    ASSERT_EQ(a->num_hosts, 2);
    const gpuJobHostData &h = a->hData[1];
    EXPECT_STREQ(a->hData[0].hostname, "host-one");
    EXPECT_STREQ(h.hostname, "h2");
    EXPECT_EQ(h.flag, 4);
    EXPECT_EQ(h.ngpus, 2);
    EXPECT_EQ(h.memrsv, 101);
    ASSERT_EQ(h.numkvs, 1);
    ASSERT_EQ(h.num_task, 1);
    const gpuJobTaskData &t = h.tdata[0];
    EXPECT_EQ(t.taskid, 7);
    ASSERT_EQ(t.numkvs, 1);
    EXPECT_STREQ(t.kvs[0].key, "tk");
    ASSERT_EQ(t.ngpus, 2);
    const gpuData *g = t.gdata[0];
    EXPECT_EQ(g->id, 1);
    EXPECT_EQ(g->ref, 0);
    EXPECT_EQ(g->edata, nullptr);
    ASSERT_NE(g->bdata, nullptr);
    EXPECT_STREQ(g->bdata->model, "ModelX");
    EXPECT_EQ(g->bdata->mtotal, 16384);
    EXPECT_EQ(g->bdata->minor_factor, 6);
    EXPECT_EQ(g->bdata->avail_mem, 1000);
    EXPECT_EQ(g->bdata->rsv_mem, 10);
    EXPECT_STREQ(g->bdata->socketid, "s0");
    EXPECT_EQ(g->bdata->gFlag, 7);
    EXPECT_EQ(g->bdata->nvbits.num_seg, 0);
    EXPECT_EQ(g->bdata->nvbits.mask, nullptr);
    ASSERT_EQ(g->numkvs, 2);
    EXPECT_STREQ(g->kvs[1].value, "gv2");
    EXPECT_EQ(t.gdata[1]->id, 5);
    ASSERT_EQ(t.numMigs, 1);
    const gpuMigAlloc &m = t.migs[0];
    EXPECT_EQ(m.gpuId, 1);
    EXPECT_EQ(m.allocType, 1);
    EXPECT_EQ(m.ciStaticId, 5);
    EXPECT_EQ(m.migMem, 2048);
    ASSERT_NE(m.bdata, nullptr);
    EXPECT_STREQ(m.bdata->model, "");
    EXPECT_STREQ(m.bdata->socketid, "");
    EXPECT_EQ(m.bdata->mtotal, 40);
    EXPECT_EQ(compat(a), text);
    freeAlloc(a);
    freeAlloc(src);
}

TEST(GpuAllocCompat, PairsWithoutValueAreLeftOutOfTheCount) {
    gpuAlloc *a = alloc(1);
    host(&a->hData[0], "h1", 0, 1, 1);
    task(&a->hData[0].tdata[0], 0, {gpu(0)});
    a->kvs = static_cast<keyVal *>(std::calloc(3, sizeof(keyVal)));
    a->numkvs = 3;
    a->kvs[0] = {strdup("a"), strdup("1")};
    a->kvs[1] = {strdup("b"), nullptr};
    a->kvs[2] = {strdup("c"), strdup("3")};
    std::string text = compat(a);
    EXPECT_NE(text.find("2,a:1,c:3,"), std::string::npos) << text;
    gpuAlloc *back = parseGpuAllocCompat(text.c_str());
    ASSERT_NE(back, nullptr) << text;
    ASSERT_EQ(back->numkvs, 2);
    EXPECT_STREQ(back->kvs[1].key, "c");
    freeAlloc(back);
    freeAlloc(a);
}

TEST(GpuAllocCompat, EmptyValueIsWrittenButRefusedOnRead) {
    gpuAlloc *a = alloc(1);
    host(&a->hData[0], "h1", 0, 1, 1);
    task(&a->hData[0].tdata[0], 0, {gpu(0)});
    addPairs(&a->numkvs, &a->kvs, {{"k", "v"}});
    std::free(a->kvs[0].value);
    a->kvs[0].value = strdup("");
    std::string text = compat(a);
    EXPECT_NE(text.find("1,k:,"), std::string::npos) << text;
    EXPECT_EQ(parseGpuAllocCompat(text.c_str()), nullptr);
    freeAlloc(a);

    gpuData g{};
    EXPECT_EQ(parseGpuDataCompat(rec("3,0,1,k:,").c_str(), &g), -1);
    EXPECT_EQ(parseGpuDataCompat(rec("3,0,1,key:v,").c_str(), &g), 15);
    ASSERT_EQ(g.numkvs, 1);
    releaseGpuData(&g);
}

TEST(GpuAllocCompat, TaskWithoutGpusOrSlicesCannotBeWritten) {
    gpuAlloc *a = alloc(1);
    host(&a->hData[0], "h1", 0, 2, 1);
    task(&a->hData[0].tdata[0], 0, {gpu(0)});
    task(&a->hData[0].tdata[1], 1, {});
    EXPECT_EQ(generateGpuAllocCompat(a), nullptr);
    // A slice alone is enough.
    addMig(&a->hData[0].tdata[1], 0, nullptr);
    EXPECT_NE(compat(a), "(null)");
    freeAlloc(a);
    EXPECT_EQ(generateGpuAllocCompat(nullptr), nullptr);
}

TEST(GpuAllocCompat, RecordsEndingEarlyKeepWhatWasRead) {
    gpuAlloc *a = parseGpuAllocCompat("4:0,2,");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->num_hosts, 2);
    EXPECT_EQ(a->hData, nullptr);
    freeAlloc(a);

    // A host part that cannot be read leaves it and the later ones empty.
    a = parseGpuAllocCompat(rec("0,2," + rec("0:,0,0,0,")).c_str());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->num_hosts, 2);
    EXPECT_EQ(a->hData[0].hostname, nullptr);
    freeAlloc(a);
}

TEST(GpuAllocCompat, DamagedTextsAreRefused) {
    std::string text = kExample;
    for (std::size_t n = 0; n < text.size(); n++) {
        gpuAlloc *a = parseGpuAllocCompat(text.substr(0, n).c_str());
        EXPECT_EQ(a, nullptr) << "prefix of " << n;
        if (a != nullptr) {
            freeAlloc(a);
        }
    }
    const char *bad[] = {"x:0,1,", "-3:0,1,", "15:0,999999999,1:x", "6:0,a,,,", nullptr};
    EXPECT_EQ(parseGpuAllocCompat(nullptr), nullptr);
    for (const char **b = bad; *b != nullptr; b++) {
        EXPECT_EQ(parseGpuAllocCompat(*b), nullptr) << *b;
    }
    gpuJobTaskData t{};
    EXPECT_EQ(parseGpuJobTaskDataCompat(rec("0,2," + rec("3,0,0,")).c_str(), &t),
              -1);  // one GPU short
    EXPECT_EQ(t.gdata, nullptr);
}

TEST(GpuAllocCompat, OneHostOfMany) {
    gpuAlloc *src = richAlloc();
    std::string text = compat(src);
    gpuAlloc *one = getGpuAllocCompatForHost(text.c_str(), "H2.example.com");
    ASSERT_NE(one, nullptr);
    ASSERT_EQ(one->num_hosts, 1);
    EXPECT_STREQ(one->hData[0].hostname, "h2");
    EXPECT_EQ(one->allocFlags, 0);
    EXPECT_EQ(one->numkvs, 0);
    freeAlloc(one);
    one = getGpuAllocCompatForHost(text.c_str(), "h3");
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->num_hosts, 0);
    EXPECT_EQ(one->hData, nullptr);
    freeAlloc(one);
    EXPECT_EQ(getGpuAllocCompatForHost("junk", "h2"), nullptr);
    freeAlloc(src);
}

TEST(GpuAllocCompat, InstallsIntoJobRecord) {
    auto job = std::make_unique<jobInfoRec>();
    job->ext.flag = 0x5;
    job->ext.gpuAlloc = exampleAlloc();
    keyVal pairs[2] = {{const_cast<char *>("OTHER"), const_cast<char *>("x")},
                       {const_cast<char *>("GPU_ALLOC_COMPAT"), const_cast<char *>(kExample)}};
    ASSERT_EQ(fillJobGpuAllocFromCompat(job.get(), 2, pairs), 0);
    EXPECT_EQ(job->ext.flag, 0x7);
    ASSERT_NE(job->ext.gpuAlloc, nullptr);
    EXPECT_STREQ(job->ext.gpuAlloc->hData[0].hostname, "h1");

    gpuAlloc *kept = job->ext.gpuAlloc;
    job->ext.flag = 0;
    EXPECT_EQ(fillJobGpuAllocFromCompat(job.get(), 1, pairs), -1);
    pairs[1].value = const_cast<char *>("46:0,1");
    EXPECT_EQ(fillJobGpuAllocFromCompat(job.get(), 2, pairs), -1);
    EXPECT_EQ(fillJobGpuAllocFromCompat(nullptr, 2, pairs), -1);
    EXPECT_EQ(job->ext.gpuAlloc, kept);
    EXPECT_EQ(job->ext.flag, 0);
    freeAlloc(job->ext.gpuAlloc);
}

TEST(GpuAllocCompat, DupStrN) {
    char *s = dupStrN("abcdef", 3);
    EXPECT_STREQ(s, "abc");
    std::free(s);
    EXPECT_EQ(dupStrN("ab", 3), nullptr);
    EXPECT_EQ(dupStrN("ab", 0), nullptr);
    EXPECT_EQ(dupStrN(nullptr, 1), nullptr);
}

}  // namespace
