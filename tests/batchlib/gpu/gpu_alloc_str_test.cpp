// Tests of the GPU allocation strings, the JOB_GPU_ALLOC message and the
// allocation kept in a job's GPU usage records.
#include "batchlib/gpu/gpu_alloc_str.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "baselib/runtime/log_class.h"
#include "batchlib/gpu/gpu_alloc_compat.h"
#include "batchlib/records/job_info.h"
#include "tests/fakes/gpu_test_fixture.h"
#include "tests/fakes/log_capture.h"

using namespace gpufix;

namespace {

// The five slots of a written allocation, freed with the test.
struct Slots {
    char **s = nullptr;
    ~Slots() { freeGpuAllocStrings(&s); }
    std::string at(int i) const { return s != nullptr && s[i] != nullptr ? s[i] : "(null)"; }
};

// Reads slots into a new allocation; null when the read fails (the reader
// has then freed it).
gpuAlloc *readBack(char **slots, const char *filter = nullptr) {
    auto *a = static_cast<gpuAlloc *>(std::calloc(1, sizeof(gpuAlloc)));
    if (parseGPUPersistAllocString(slots, a, filter) != 0) {
        return nullptr;
    }
    return a;
}

// Slots filled from texts (null for an absent slot).
Slots slotsOf(const char *alloc, const char *models = nullptr, const char *factors = nullptr,
              const char *sockets = nullptr, const char *nvlink = nullptr) {
    Slots out;
    allocGpuAllocStrings(&out.s, "test");
    const char *texts[] = {alloc, models, factors, sockets, nvlink};
    for (int i = 0; i < GPU_ALLOC_SLOTS; i++) {
        out.s[i] = texts[i] != nullptr ? strdup(texts[i]) : nullptr;
    }
    return out;
}

TEST(GpuAllocStrings, ExampleWritesAndReadsBack) {
    gpuAlloc *a = exampleAlloc();
    Slots w;
    ASSERT_EQ(generateGPUPersistAllocString(&w.s, a, 2, nullptr), 0);
    EXPECT_EQ(w.at(GPU_SLOT_ALLOC), "hostA{1024[0:0,1][1:2]}");
    EXPECT_EQ(w.at(GPU_SLOT_MODELS), "M-16384{0[0,1,2]}");
    EXPECT_EQ(w.at(GPU_SLOT_FACTORS), "7.5{0[0,1,2]}");
    EXPECT_EQ(w.at(GPU_SLOT_SOCKETS), "s0{0[0,1]}s1{0[2]}");
    EXPECT_EQ(w.at(GPU_SLOT_NVLINK), "(null)");

    gpuAlloc *b = readBack(w.s);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->num_hosts, 1);
    const gpuJobHostData &h = b->hData[0];
    EXPECT_STREQ(h.hostname, "hostA");
    EXPECT_EQ(h.memrsv, 1024);
    EXPECT_EQ(h.ngpus, 3);
    ASSERT_EQ(h.num_task, 2);
    EXPECT_EQ(h.tdata[1].taskid, 1);
    ASSERT_EQ(h.tdata[0].ngpus, 2);
    ASSERT_EQ(h.tdata[1].ngpus, 1);
    const gpuData *g2 = h.tdata[1].gdata[0];
    EXPECT_EQ(g2->id, 2);
    EXPECT_EQ(g2->ref, 1);
    ASSERT_NE(g2->bdata, nullptr);
    EXPECT_STREQ(g2->bdata->model, "M");
    EXPECT_EQ(g2->bdata->mtotal, 16384);
    EXPECT_EQ(g2->bdata->major_factor, 7);
    EXPECT_EQ(g2->bdata->minor_factor, 5);
    EXPECT_STREQ(g2->bdata->socketid, "s1");
    EXPECT_STREQ(h.tdata[0].gdata[1]->bdata->socketid, "s0");
    freeAlloc(b);

    // The message carries the same strings, and the slots are released.
    Slots m;
    char *msg = convertGPUAlloc2Msg(&m.s, a, "12", nullptr);
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(std::string(msg).rfind(
                  "GPU_ALLOC=\"hostA{1024[0:0,1][1:2]}\"GPU_MODELS=\"M-16384{0[0,1,2]}\"", 0),
              0u)
        << msg;
    EXPECT_EQ(m.s, nullptr);
    std::free(msg);
    freeAlloc(a);
}

TEST(GpuAllocStrings, SharedGpuIsWrittenOnceAndReadAsOneRecord) {
    gpuAlloc *a = alloc(1);
    host(&a->hData[0], "h1", 0, 2, 1);
    gpuData *g0 = gpu(0, basic("M", 8, 1, 0, "s", "11"));
    task(&a->hData[0].tdata[0], 0, {g0});
    task(&a->hData[0].tdata[1], 1, {g0});
    mergeGpuData4Job(a, 0);
    Slots w;
    ASSERT_EQ(generateGPUPersistAllocString(&w.s, a, 2, nullptr), 0);
    EXPECT_EQ(w.at(GPU_SLOT_ALLOC), "h1{0[0:0][1:0]}");
    EXPECT_EQ(w.at(GPU_SLOT_MODELS), "M-8{0[0]}");
    EXPECT_EQ(w.at(GPU_SLOT_NVLINK), "0[0#11]");
    gpuAlloc *b = readBack(w.s);
    ASSERT_NE(b, nullptr);
    const gpuJobHostData &h = b->hData[0];
    EXPECT_EQ(h.tdata[0].gdata[0], h.tdata[1].gdata[0]);
    EXPECT_EQ(h.tdata[0].gdata[0]->ref, 2);
    EXPECT_EQ(h.ngpus, 1);
    freeAlloc(b);  // the shared record is freed once
    freeAlloc(a);
}

TEST(GpuAllocStrings, ClusterNameGoesIntoTheHostHead) {
    gpuAlloc *a = exampleAlloc();
    Slots w;
    ASSERT_EQ(generateGPUPersistAllocString(&w.s, a, GPU_PERSIST_IDS_ONLY, "c1"), 0);
    EXPECT_EQ(w.at(GPU_SLOT_ALLOC), "hostA@c1{1024:[0:0,1][1:2]}");
    EXPECT_EQ(w.at(GPU_SLOT_MODELS), "(null)");
    gpuAlloc *b = readBack(w.s);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->hData[0].hostname, "hostA@c1");
    EXPECT_EQ(b->hData[0].memrsv, 1024);
    EXPECT_EQ(b->hData[0].tdata[1].gdata[0]->id, 2);
    freeAlloc(b);
    freeAlloc(a);
}

// A host whose HOST_NVIDIA_CNT is 4: GPUs 4 and 5, and GPU 9 shared by two
// tasks.
gpuAlloc *nvidiaCountAlloc() {
    gpuAlloc *a = alloc(1);
    host(&a->hData[0], "h1", 0, 3, 3);
    addPairs(&a->hData[0].numkvs, &a->hData[0].kvs, {{"HOST_NVIDIA_CNT", "4"}});
    gpuData *g9 = gpu(9, basic("M", 1, 1, 0, "s"));
    task(&a->hData[0].tdata[0], 0,
         {gpu(4, basic("M", 1, 1, 0, "s")), gpu(5, basic("M", 1, 1, 0, "s"))});
    task(&a->hData[0].tdata[1], 1, {g9});
    task(&a->hData[0].tdata[2], 2, {g9});
    mergeGpuData4Job(a, 0);
    return a;
}

TEST(GpuAllocStrings, NvidiaCountLowersWrittenIdsOnceAndLeavesTheAllocation) {
    gpuAlloc *a = nvidiaCountAlloc();
    for (int round = 0; round < 2; round++) {
        Slots w;
        ASSERT_EQ(generateGPUPersistAllocString(&w.s, a, 2, nullptr), 0);
        // The shared GPU 9 is lowered once, not once per slot.
        EXPECT_EQ(w.at(GPU_SLOT_ALLOC), "h1{0[0:0,1][1:5][2:5]}");
        EXPECT_EQ(w.at(GPU_SLOT_MODELS), "M-1{0[0,1,5]}");
    }
    const gpuJobHostData &h = a->hData[0];
    EXPECT_EQ(h.tdata[0].gdata[0]->id, 4);
    EXPECT_EQ(h.tdata[0].gdata[1]->id, 5);
    EXPECT_EQ(h.tdata[1].gdata[0]->id, 9);
    freeAlloc(a);
}

TEST(GpuAllocStrings, HostListsHoldMoreGpusThanNgpusSays) {
    gpuAlloc *a = alloc(2);
    host(&a->hData[0], "h1", 0, 1, 1);  // three GPUs, ngpus 1
    task(&a->hData[0].tdata[0], 0,
         {gpu(0, basic("M", 1, 1, 0, "s")), gpu(1, basic("M", 1, 1, 0, "s")),
          gpu(2, basic("M", 1, 1, 0, "s"))});
    host(&a->hData[1], "h2", 0, 1, 0);  // ngpus 0
    task(&a->hData[1].tdata[0], 0, {gpu(3, basic("M", 1, 1, 0, "s"))});
    Slots w;
    ASSERT_EQ(generateGPUPersistAllocString(&w.s, a, 2, nullptr), 0);
    EXPECT_EQ(w.at(GPU_SLOT_MODELS), "M-1{0[0,1,2]1[3]}");
    gpuAlloc *b = readBack(w.s);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->hData[0].ngpus, 3);
    EXPECT_EQ(b->hData[1].ngpus, 1);
    freeAlloc(b);
    freeAlloc(a);
}

TEST(GpuAllocStrings, RefusedAllocations) {
    gpuAlloc *a = alloc(1);
    host(&a->hData[0], "h1", 0, 1, 1);
    task(&a->hData[0].tdata[0], 0, {gpu(0)});  // no basic data
    Slots w;
    EXPECT_EQ(convertGPUAlloc2Msg(&w.s, a, "1", nullptr), nullptr);
    EXPECT_EQ(w.s, nullptr);
    EXPECT_LT(generateGPUPersistAllocString(&w.s, a, 2, nullptr), 0);
    EXPECT_EQ(w.s, nullptr);
    ASSERT_EQ(generateGPUPersistAllocString(&w.s, a, GPU_PERSIST_IDS_ONLY, nullptr), 0);
    EXPECT_EQ(w.at(GPU_SLOT_ALLOC), "h1{0[0:0]}");
    freeGpuAllocStrings(&w.s);
    for (int flag : {0x1, 0x2}) {
        a->allocFlags = flag;
        EXPECT_EQ(generateGPUPersistAllocString(&w.s, a, GPU_PERSIST_IDS_ONLY, nullptr), -1);
    }
    EXPECT_EQ(generateGPUPersistAllocString(&w.s, nullptr, 2, nullptr), -1);
    freeAlloc(a);
}

TEST(GpuAllocStrings, HostWithoutTasksKeepsItsReservedMemory) {
    gpuAlloc *a = alloc(2);
    host(&a->hData[0], "h1", 512, 0, 0);
    host(&a->hData[1], "h2", 0, 1, 1);
    task(&a->hData[1].tdata[0], 3, {gpu(1, basic("M", 1, 1, 0, "s"))});
    Slots w;
    ASSERT_EQ(generateGPUPersistAllocString(&w.s, a, 2, nullptr), 0);
    EXPECT_EQ(w.at(GPU_SLOT_ALLOC), "h1{512}h2{0[3:1]}");
    gpuAlloc *b = readBack(w.s);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->hData[0].num_task, 0);
    EXPECT_EQ(b->hData[0].memrsv, 512);
    EXPECT_EQ(b->hData[0].ngpus, 0);
    EXPECT_EQ(b->hData[1].tdata[0].taskid, 3);
    freeAlloc(b);
    freeAlloc(a);
}

TEST(GpuAllocStrings, ReaderCases) {
    struct {
        const char *alloc, *models, *factors, *sockets, *nvlink;
        bool ok;
    } cases[] = {
        {"h1{0[0:0]}", "M-1{0[0]}", "1.0{0[0]}", "s{0[0]}", "0[0#1]", true},
        {"h1{0[0:0]}", nullptr, nullptr, nullptr, nullptr, true},
        {"h1{0[0:0]}", "M-1{0[1]}", nullptr, nullptr, nullptr, false},  // GPU 1 not allocated
        {"h1{0[0:0]}", "M-1{1[0]}", nullptr, nullptr, nullptr, false},  // no host 1
        {"h1{0[0:0]}", "0[0]}", nullptr, nullptr, nullptr, false},      // value without text
        {"h1{0[0:0]}", nullptr, "0[0]}", nullptr, nullptr, false},
        {"h1{0[0:0]}", nullptr, nullptr, "0[0]}", nullptr, true},  // empty socket text
        {"h1{0[0:0]}", nullptr, nullptr, nullptr, "0[3#1]", false},
        {"{0[0:0]}", nullptr, nullptr, nullptr, nullptr, false},  // host without name
    };
    for (const auto &c : cases) {
        Slots s = slotsOf(c.alloc, c.models, c.factors, c.sockets, c.nvlink);
        gpuAlloc *b = readBack(s.s);
        EXPECT_EQ(b != nullptr, c.ok) << c.alloc << " " << (c.models ? c.models : "");
        if (b != nullptr) {
            freeAlloc(b);
        }
    }
    gpuAlloc empty{};
    EXPECT_EQ(parseGPUPersistAllocString(nullptr, &empty, nullptr), -1);
}

TEST(GpuAllocStrings, ModelNamesMayHoldDashes) {
    Slots s = slotsOf("h1{0[0:0,1]}", "Tesla-V100-16384{0[0]}M{0[1]}");
    gpuAlloc *b = readBack(s.s);
    ASSERT_NE(b, nullptr);
    const gpuBasicData *b0 = b->hData[0].tdata[0].gdata[0]->bdata;
    const gpuBasicData *b1 = b->hData[0].tdata[0].gdata[1]->bdata;
    EXPECT_STREQ(b0->model, "Tesla-V100");
    EXPECT_EQ(b0->mtotal, 16384);
    EXPECT_STREQ(b1->model, "M");
    EXPECT_EQ(b1->mtotal, 0);
    freeAlloc(b);
}

TEST(GpuAllocStrings, NvlinkBits) {
    Slots s = slotsOf("h1{0[0:0,1]}", nullptr, nullptr, nullptr,
                      ("0[0#1011,1#" + std::string(39, '0') + "1]").c_str());
    gpuAlloc *b = readBack(s.s);
    ASSERT_NE(b, nullptr);
    const nvlink &n0 = b->hData[0].tdata[0].gdata[0]->bdata->nvbits;
    EXPECT_EQ(n0.ngpus, 4);
    EXPECT_EQ(n0.num_seg, 1);
    EXPECT_EQ(n0.mask[0], 13);
    const nvlink &n1 = b->hData[0].tdata[0].gdata[1]->bdata->nvbits;
    EXPECT_EQ(n1.ngpus, 40);
    ASSERT_EQ(n1.num_seg, 2);
    EXPECT_EQ(n1.mask[0], 0);
    EXPECT_EQ(n1.mask[1], 1 << 7);
    char *bits = nullptr;
    ASSERT_EQ(encodeNvlinkStringForGPU(&n0, &bits), 0);
    EXPECT_STREQ(bits, "1011");
    std::free(bits);
    ASSERT_EQ(encodeNvlinkStringForGPU(&n1, &bits), 0);
    EXPECT_EQ(std::string(bits), std::string(39, '0') + "1");
    std::free(bits);
    nvlink none{};
    EXPECT_EQ(encodeNvlinkStringForGPU(&none, &bits), 0);
    EXPECT_EQ(bits, nullptr);
    // More bits claimed than the mask holds: only the mask's bits are written.
    std::int32_t word = 1;
    nvlink oversized{100, 1, &word};
    ASSERT_EQ(encodeNvlinkStringForGPU(&oversized, &bits), 0);
    EXPECT_EQ(std::strlen(bits), 32u);
    std::free(bits);
    freeAlloc(b);
}

TEST(GpuAllocStrings, HostFilterReadsOneHost) {
    Slots s = slotsOf("h1{10[0:0]}h2.dom{20[0:0,1]}", "A-1{0[0]}B-2{1[0,1]}", nullptr,
                      "s1{0[0]}s2{1[1]}", "0[0#1]1[1#11]");
    gpuAlloc *b = readBack(s.s, "h2.other");
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->num_hosts, 1);
    const gpuJobHostData &h = b->hData[0];
    EXPECT_STREQ(h.hostname, "h2.dom");
    EXPECT_EQ(h.memrsv, 20);
    EXPECT_STREQ(h.tdata[0].gdata[0]->bdata->model, "B");
    EXPECT_EQ(h.tdata[0].gdata[0]->bdata->socketid, nullptr);
    EXPECT_STREQ(h.tdata[0].gdata[1]->bdata->socketid, "s2");
    EXPECT_EQ(h.tdata[0].gdata[1]->bdata->nvbits.ngpus, 2);
    freeAlloc(b);
}

TEST(GpuAllocMessage, EncodeDecodeAndFormatErrors) {
    Slots s = slotsOf("h1{0[0:0]}", "M-1{0[0]}", nullptr, "s{0[0]}", nullptr);
    char *msg = encodeGPULogMessage(s.s);
    ASSERT_NE(msg, nullptr);
    EXPECT_STREQ(msg, "GPU_ALLOC=\"h1{0[0:0]}\"GPU_MODELS=\"M-1{0[0]}\"GPU_SOCKETS=\"s{0[0]}\"");
    Slots back;
    ASSERT_EQ(decodeGPULogMessage(&back.s, msg), 0);
    for (int i = 0; i < GPU_ALLOC_SLOTS; i++) {
        EXPECT_EQ(back.at(i), s.at(i)) << i;
    }
    std::free(msg);

    Slots none;
    ASSERT_EQ(decodeGPULogMessage(&none.s, "no keys here"), 0);
    for (int i = 0; i < GPU_ALLOC_SLOTS; i++) {
        EXPECT_EQ(none.s[i], nullptr);
    }

    LogCapture capture;
    char saved = logClassFlags[LC2_GPU];
    logClassFlags[LC2_GPU] = '1';
    Slots bad;
    EXPECT_EQ(decodeGPULogMessage(&bad.s, "GPU_ALLOCS=\"x\""), -1);
    EXPECT_EQ(bad.s, nullptr);
    EXPECT_TRUE(LogCapture::saw("GPU allocation message <GPU_ALLOCS> format error"));
    EXPECT_EQ(decodeGPULogMessage(&bad.s, "GPU_ALLOC=\"unterminated"), -1);
    EXPECT_TRUE(LogCapture::saw("fail to get the end of allocation string <unterminated>"));
    EXPECT_EQ(decodeGPULogMessage(&bad.s, "GPU_ALLOC="), -1);
    EXPECT_EQ(decodeGPULogMessage(&bad.s, ""), -1);
    logClassFlags[LC2_GPU] = saved;
}

TEST(GpuAllocSegments, SplitKinds) {
    char text[] = "a{b}{c}d";
    gpuAllocSegment *segs = nullptr;
    int n = 0;
    ASSERT_EQ(parseGPUAllocSegment(text, 1, &segs, &n), 0);
    ASSERT_EQ(n, 3);
    EXPECT_STREQ(segs[0].prefix, "a");
    EXPECT_STREQ(segs[0].content, "b");
    EXPECT_STREQ(segs[1].prefix, "");
    EXPECT_STREQ(segs[1].content, "c");
    EXPECT_EQ(segs[2].prefix, nullptr);
    EXPECT_STREQ(segs[2].content, "d");
    freeGPUAllocSegments(segs, n);
    ASSERT_EQ(parseGPUAllocSegment(nullptr, 2, &segs, &n), 0);
    EXPECT_EQ(n, 0);
    char bad[] = "x";
    EXPECT_EQ(parseGPUAllocSegment(bad, 4, &segs, &n), -1);
}

TEST(GpuAllocSegments, GrowingText) {
    char *text = nullptr;
    int size = 4;
    ASSERT_EQ(addGPUPersistAllocString(&text, &size, "abc", 3, "t"), 0);
    ASSERT_EQ(addGPUPersistAllocString(&text, &size, "defg", 4, "t"), 0);
    EXPECT_STREQ(text, "abcdefg");
    EXPECT_GE(size, 8);
    EXPECT_EQ(addGPUPersistAllocString(&text, &size, nullptr, 1, "t"), -1);
    std::free(text);
}

std::string pairValue(const gpuRusage &r, const char *key) {
    for (int i = 0; i < r.numkvs; i++) {
        if (std::strcmp(r.kvs[i].key, key) == 0) {
            return r.kvs[i].value;
        }
    }
    return "(none)";
}

TEST(GpuAllocPersistence, BothTextsAgreeAndRestore) {
    gpuAlloc *a = nvidiaCountAlloc();
    int count = 0;
    gpuRusage *recs = nullptr;
    ASSERT_EQ(fillGPUAllocForPersistence("h1", &count, &recs, a, "12"), 0);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(recs[0].hostname, "h1");
    std::string msg = pairValue(recs[0], "JOB_GPU_ALLOC");
    EXPECT_EQ(msg.rfind("GPU_ALLOC=\"h1{0[0:0,1][1:5][2:5]}\"", 0), 0u) << msg;
    // The live allocation keeps its IDs.
    EXPECT_EQ(a->hData[0].tdata[0].gdata[0]->id, 4);
    EXPECT_EQ(a->hData[0].tdata[1].gdata[0]->id, 9);

    // The compact text carries the same lowered IDs.
    gpuAlloc *c = parseGpuAllocCompat(pairValue(recs[0], "GPU_ALLOC_COMPAT").c_str());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->hData[0].tdata[0].gdata[0]->id, 0);
    EXPECT_EQ(c->hData[0].tdata[0].gdata[1]->id, 1);
    EXPECT_EQ(c->hData[0].tdata[2].gdata[0]->id, 5);
    freeAlloc(c);

    auto job = std::make_unique<jobInfoRec>();
    ASSERT_EQ(parsePersistenceLogToGPUAlloc(&recs[0], job.get()), 0);
    ASSERT_NE(job->ext.gpuAlloc, nullptr);
    EXPECT_EQ(job->ext.flag & 0x2, 0x2);

    // Without the compact text the message is read, replacing the allocation.
    removeKeyValue(&recs[0].kvs, &recs[0].numkvs, "GPU_ALLOC_COMPAT");
    job->ext.flag = 0;
    ASSERT_EQ(parsePersistenceLogToGPUAlloc(&recs[0], job.get()), 0);
    EXPECT_EQ(job->ext.flag, 0);
    ASSERT_EQ(job->ext.gpuAlloc->hData[0].num_task, 3);
    EXPECT_EQ(job->ext.gpuAlloc->hData[0].tdata[1].gdata[0]->ref, 2);

    gpuAlloc *kept = job->ext.gpuAlloc;
    std::free(recs[0].kvs[0].value);
    recs[0].kvs[0].value = strdup("GPU_MODELS=\"M-1{0[7]}\"");
    EXPECT_EQ(parsePersistenceLogToGPUAlloc(&recs[0], job.get()), -1);
    EXPECT_EQ(job->ext.gpuAlloc, kept);
    removeKeyValue(&recs[0].kvs, &recs[0].numkvs, "JOB_GPU_ALLOC");
    EXPECT_EQ(parsePersistenceLogToGPUAlloc(&recs[0], job.get()), -2);
    EXPECT_EQ(parsePersistenceLogToGPUAlloc(nullptr, job.get()), 0);
    EXPECT_EQ(fillJobGpuAllocFromEventMsg(nullptr, job.get()), 0);

    freeAlloc(job->ext.gpuAlloc);
    freeGRusageArray(&recs, &count);
    freeAlloc(a);
}

TEST(GpuAllocPersistence, AppendsToAnExistingRecordOrFailsCleanly) {
    gpuAlloc *a = exampleAlloc();
    int count = 1;
    auto *recs = static_cast<gpuRusage *>(std::calloc(1, sizeof(gpuRusage)));
    recs[0].hostname = strdup("first");
    addPairs(&recs[0].numkvs, &recs[0].kvs, {{"X", "y"}});
    ASSERT_EQ(fillGPUAllocForPersistence("other", &count, &recs, a, "5"), 0);
    EXPECT_EQ(count, 1);
    EXPECT_STREQ(recs[0].hostname, "first");
    EXPECT_EQ(recs[0].numkvs, 3);
    freeGRusageArray(&recs, &count);

    EXPECT_EQ(fillGPUAllocForPersistence("h", nullptr, &recs, a, "5"), 0);
    // Neither text can be made: nothing is created.
    gpuAlloc *bad = alloc(1);
    host(&bad->hData[0], "h1", 0, 1, 1);
    task(&bad->hData[0].tdata[0], 0, {});  // no compact text
    bad->allocFlags = 0x1;                 // no allocation strings
    EXPECT_EQ(fillGPUAllocForPersistence("h", &count, &recs, bad, "5"), -1);
    EXPECT_EQ(recs, nullptr);
    EXPECT_EQ(count, 0);
    freeAlloc(bad);
    freeAlloc(a);
}

}  // namespace
