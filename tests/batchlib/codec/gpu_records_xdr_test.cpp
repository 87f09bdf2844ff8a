// GPU record codecs: golden bytes of the field-by-field form, distinct GPU
// counting, the job record's presence flag and its release, the descriptor
// form, bounded texts and every cut of a record.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "batchlib/codec/gpu_records_xdr.h"
#include "batchlib/codec/job_record_xdr.h"
#include "tests/batchlib/codec/codec_fixture.h"

namespace {

// Builds GPU records by hand on the heap, sends them through the field-by-field and the descriptor
// codecs and checks what comes back, also after cuts at 4-byte steps. Who frees what after a
// failure differs by codec, and the tests depend on it: a cut xdr_gpuData leaves its parts to the
// caller, a cut xdr_gpuAlloc frees the record block too, and a cut descriptor decode leaves a
// cleared record. Nested blocks come from calloc and strdup so that the release functions can free
// them.
gpuData *newGpu(int id, bool withBasic) {
    auto *g = static_cast<gpuData *>(calloc(1, sizeof(gpuData)));
    g->id = id;
    if (withBasic) {
        g->bdata = static_cast<gpuBasicData *>(calloc(1, sizeof(gpuBasicData)));
        g->bdata->model = strdup("T4");
        g->bdata->mtotal = 16000;
        g->bdata->socketid = strdup("0");
        g->bdata->nvbits.ngpus = 2;
        g->bdata->nvbits.num_seg = 1;
        // One mask word, to match num_seg = 1.
        g->bdata->nvbits.mask = static_cast<std::int32_t *>(calloc(1, sizeof(std::int32_t)));
        g->bdata->nvbits.mask[0] = 0x3;
    }
    return g;
}

// One host "h1" with tasks using GPUs {3}, {3} and {5}.
gpuAlloc *newAlloc() {
    auto *a = static_cast<gpuAlloc *>(calloc(1, sizeof(gpuAlloc)));
    a->num_hosts = 1;
    a->hData = static_cast<gpuJobHostData *>(calloc(1, sizeof(gpuJobHostData)));
    gpuJobHostData &h = a->hData[0];
    h.hostname = strdup("h1");
    h.ngpus = 9;  // the decoder recounts
    h.memrsv = 512;
    h.num_task = 3;
    h.tdata = static_cast<gpuJobTaskData *>(calloc(3, sizeof(gpuJobTaskData)));
    // Three tasks share two GPUs, so neither the task count 3 nor the stored 9 equals the distinct
    // count of 2.
    const int ids[3] = {3, 3, 5};
    for (int t = 0; t < 3; t++) {
        h.tdata[t].taskid = t;
        h.tdata[t].ngpus = 1;
        h.tdata[t].gdata = static_cast<gpuData **>(calloc(1, sizeof(gpuData *)));
        // Only the first task's GPU gets static data, so one allocation covers both a set and a
        // null bdata.
        h.tdata[t].gdata[0] = newGpu(ids[t], t == 0);
    }
    return a;
}

// freeGpuAlloc releases what the record points to but not the block itself, hence the second call.
void dropAlloc(gpuAlloc *a) {
    freeGpuAlloc(a);
    free(a);
}

TEST(GpuDataWire, WithoutStaticOrLiveDataIsIdFlagsAndPairs) {
    gpuData g{};
    g.id = 7;
    bool ok = false;
    Bytes b = encodeRec(xdr_gpuData, &g, 34, &ok);
    ASSERT_TRUE(ok);
    // Four words: the id, a 0 for each of the two absent parts and a pair count of 0.
    EXPECT_EQ(b, Bytes(Wire().i(7).i(0).i(0).i(0)));
    gpuData back{};
    ASSERT_TRUE(decodeRec(xdr_gpuData, &back, b, 34));
    EXPECT_EQ(back.id, 7);
    EXPECT_EQ(back.bdata, nullptr);
    EXPECT_EQ(back.edata, nullptr);
    EXPECT_EQ(back.numkvs, 0);
    EXPECT_EQ(back.kvs, nullptr);
}

TEST(GpuDataWire, StaticLiveDataAndPairsRoundTrip) {
    gpuData *g = newGpu(2, true);
    g->edata = static_cast<gpuExtData *>(calloc(1, sizeof(gpuExtData)));
    g->edata->temp = 60;
    g->edata->ut = 0.5f;
    std::strcpy(g->edata->status, "ok");
    std::strcpy(g->edata->error, "none");
    g->edata->numRUN = 1;
    g->edata->runJobIDs = static_cast<std::int64_t *>(calloc(1, sizeof(std::int64_t)));
    // A 64-bit id with 4 in the high word and 100 in the low one; a codec that kept 32 bits would
    // lose the 4.
    g->edata->runJobIDs[0] = (std::int64_t{4} << 32) | 100;
    g->numkvs = 1;
    g->kvs = static_cast<keyVal *>(calloc(1, sizeof(keyVal)));
    g->kvs[0] = {strdup("k"), strdup("v")};
    bool ok = false;
    Bytes b = encodeRec(xdr_gpuData, g, 34, &ok);
    ASSERT_TRUE(ok);
    EXPECT_LE(b.size(), static_cast<size_t>(xdrsize_gpuData(g)));
    gpuData back{};
    ASSERT_TRUE(decodeRec(xdr_gpuData, &back, b, 34));
    ASSERT_NE(back.bdata, nullptr);
    EXPECT_STREQ(back.bdata->model, "T4");
    EXPECT_EQ(back.bdata->nvbits.mask[0], 0x3);
    ASSERT_NE(back.edata, nullptr);
    EXPECT_STREQ(back.edata->status, "ok");
    EXPECT_EQ(back.edata->runJobIDs[0], g->edata->runJobIDs[0]);
    EXPECT_STREQ(back.kvs[0].value, "v");
    // Every cut fails; what a cut decode attached goes with the owner's free.
    for (size_t n = 0; n < b.size(); n += 4) {
        gpuData cut{};
        EXPECT_FALSE(decodeWith(b, n, [&](XDR *x) {
            ZQVHeader h = hdrOf(34);
            return xdr_gpuData(x, &cut, &h);
        })) << n;
        // releaseGpuData leaves the bdata and edata blocks to the caller. It has to come first,
        // while it can still reach the nested strings and arrays through them. Parts that the cut
        // decode did not attach are null, which free accepts.
        releaseGpuData(&cut);
        free(cut.bdata);
        free(cut.edata);
    }
    releaseGpuData(&back);
    free(back.bdata);
    free(back.edata);
    releaseGpuData(g);
    free(g->bdata);
    free(g->edata);
    // g came from calloc, unlike back, so its own block goes last.
    free(g);
}

TEST(GpuExtDataWire, StatusTextsAreBounded) {
    // The status holds up to 20 characters and the error up to 1024, each
    // whole and terminated in its place; one more fails the decode.
    struct Case {
        size_t statusLen, errorLen;
        bool ok;
    };
    for (const Case &c :
         {Case{19, 0, true}, Case{20, 1024, true}, Case{21, 0, false}, Case{0, 1025, false}}) {
        Wire m;
        // Five ints and two floats stand before the two texts, and three zero words close the
        // record.
        m.i(0).i(0).i(0).i(0).i(0).flt(0).flt(0);
        m.str(std::string(c.statusLen, 's')).str(std::string(c.errorLen, 'e')).i(0).i(0).i(0);
        gpuExtData ed{};
        bool ok = decodeRec(xdr_gpuExtData, &ed, m, 34);
        EXPECT_EQ(ok, c.ok) << c.statusLen << " " << c.errorLen;
        if (ok) {
            // Building a string from the field reads up to its terminator, so a missing one would
            // show as a wrong length.
            EXPECT_EQ(std::string(ed.status), std::string(c.statusLen, 's'));
            EXPECT_EQ(std::string(ed.error), std::string(c.errorLen, 'e'));
        }
        freeRec(xdr_gpuExtData, &ed);
    }
}

TEST(GpuHostDataWire, OnlyTheSetSlotsTravel) {
    gpuHostData host{};
    host.ngpus = 4;
    host.gdata = static_cast<gpuData **>(calloc(4, sizeof(gpuData *)));
    // Slots 0 and 2 stay null. The encoder sends the number of set slots, 2, in place of ngpus =
    // 4, and the decoder packs them: the GPU from slot 3 comes back at index 1. Slot positions are
    // lost, so identify a GPU by its id.
    host.gdata[1] = newGpu(1, false);
    host.gdata[3] = newGpu(3, false);
    host.avail_shared_ngpus = 2;
    bool ok = false;
    Bytes b = encodeRec(xdr_gpuHostData, &host, 34, &ok);
    ASSERT_TRUE(ok);
    // Four leading words, then the GPUs as 1 0 0 0 and 3 0 0 0, then a closing 0.
    EXPECT_EQ(b, Bytes(Wire().i(2).i(2).i(0).i(0).i(1).i(0).i(0).i(0).i(3).i(0).i(0).i(0).i(0)));
    gpuHostData back{};
    ASSERT_TRUE(decodeRec(xdr_gpuHostData, &back, b, 34));
    EXPECT_EQ(back.ngpus, 2);
    EXPECT_EQ(back.gdata[1]->id, 3);
    freeGpuHostData(&back);
    freeGpuHostData(&host);
}

TEST(GpuAllocWire, EmptyAllocationIsOneWord) {
    gpuAlloc a{};
    bool ok = false;
    Bytes b = encodeRec(xdr_gpuAlloc, &a, 34, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(b, Bytes(Wire().i(0)));
}

TEST(GpuAllocWire, HostCountsItsDistinctGpus) {
    gpuAlloc *a = newAlloc();
    bool ok = false;
    Bytes b = encodeRec(xdr_gpuAlloc, a, 34, &ok);
    ASSERT_TRUE(ok);
    auto *back = static_cast<gpuAlloc *>(calloc(1, sizeof(gpuAlloc)));
    ASSERT_TRUE(decodeRec(xdr_gpuAlloc, back, b, 34));
    ASSERT_EQ(back->num_hosts, 1);
    EXPECT_STREQ(back->hData[0].hostname, "h1");
    // GPUs 3, 3 and 5 make 2 distinct ones, whatever the sender wrote in ngpus.
    EXPECT_EQ(back->hData[0].ngpus, 2);
    EXPECT_EQ(back->hData[0].memrsv, 512);
    EXPECT_EQ(back->hData[0].tdata[2].gdata[0]->id, 5);
    EXPECT_STREQ(back->hData[0].tdata[0].gdata[0]->bdata->model, "T4");
    dropAlloc(back);
    // A cut decode releases the whole record itself.
    for (size_t n = 0; n < b.size(); n += 4) {
        // A stack record would not do here, because the failing codec frees the block too. After
        // that, cut is dangling and must not be read or freed again, so dropAlloc runs only if the
        // decode unexpectedly succeeded.
        auto *cut = static_cast<gpuAlloc *>(calloc(1, sizeof(gpuAlloc)));
        bool got = decodeWith(b, n, [&](XDR *x) {
            ZQVHeader h = hdrOf(34);
            return xdr_gpuAlloc(x, cut, &h);
        });
        EXPECT_FALSE(got) << n;
        if (got)
            dropAlloc(cut);
    }
    dropAlloc(a);
}

TEST(JobGpuAlloc, FlagZeroLeavesAZeroedRecordAndFreeModeReleasesIt) {
    jobInfoReply rec{};
    // With flag 0 no allocation follows, yet the decoder still attaches a record. A reader can
    // follow the pointer and has to look at num_hosts to tell that nothing is there.
    ASSERT_TRUE(decodeRec(xdr_jobInfoReply_gpuAlloc, &rec, Wire().i(0), 34));
    ASSERT_NE(rec.ext.gpuAlloc, nullptr);
    EXPECT_EQ(rec.ext.gpuAlloc->num_hosts, 0);
    freeRec(xdr_jobInfoReply_gpuAlloc, &rec);
    EXPECT_EQ(rec.ext.gpuAlloc, nullptr);

    jobInfoReply sent{};
    sent.ext.gpuAlloc = newAlloc();
    bool ok = false;
    Bytes b = encodeRec(xdr_jobInfoReply_gpuAlloc, &sent, 34, &ok);
    ASSERT_TRUE(ok);
    // rec can be reused since the free mode has reset its pointer to null.
    ASSERT_TRUE(decodeRec(xdr_jobInfoReply_gpuAlloc, &rec, b, 34));
    EXPECT_EQ(rec.ext.gpuAlloc->hData[0].ngpus, 2);
    freeRec(xdr_jobInfoReply_gpuAlloc, &rec);
    EXPECT_EQ(rec.ext.gpuAlloc, nullptr);
    // A cut clears the pointer after the codec released the record.
    Bytes cut(b.begin(), b.end() - 4);
    EXPECT_FALSE(decodeRec(xdr_jobInfoReply_gpuAlloc, &rec, cut, 34));
    EXPECT_EQ(rec.ext.gpuAlloc, nullptr);
    dropAlloc(sent.ext.gpuAlloc);
}

TEST(GpuDescriptorForm, AllocationAndHostDataRoundTrip) {
    gpuAlloc *a = newAlloc();
    // The first task's GPU now has both optional parts, so the descriptors have to follow two
    // pointers below the same record.
    a->hData[0].tdata[0].gdata[0]->edata = static_cast<gpuExtData *>(calloc(1, sizeof(gpuExtData)));
    std::strcpy(a->hData[0].tdata[0].gdata[0]->edata->status, "busy");
    bool ok = false;
    Bytes b = encodeRec(xdr_complex_gpuAlloc, a, 34, &ok);
    ASSERT_TRUE(ok);
    EXPECT_LE(b.size(), static_cast<size_t>(xdrsize_complex_gpuAlloc(a)));
    // A stack record works with the descriptor codec, whose release frees the contents and not the
    // record block.
    gpuAlloc back{};
    ASSERT_TRUE(decodeRec(xdr_complex_gpuAlloc, &back, b, 34));
    ASSERT_EQ(back.num_hosts, 1);
    EXPECT_EQ(back.hData[0].num_task, 3);
    EXPECT_EQ(back.hData[0].tdata[2].gdata[0]->id, 5);
    EXPECT_STREQ(back.hData[0].tdata[0].gdata[0]->bdata->model, "T4");
    EXPECT_STREQ(back.hData[0].tdata[0].gdata[0]->edata->status, "busy");
    free_complex_gpuAlloc(&back);
    // A null record still has a positive size here, in contrast to xdrsize_gpuData and
    // xdrsize_gpuHostData, which give 0.
    EXPECT_GT(xdrsize_complex_gpuAlloc(nullptr), 0);

    // Every cut fails and leaves the record cleared.
    for (size_t n = 0; n < b.size(); n += 4) {
        gpuAlloc cut{};
        EXPECT_FALSE(decodeWith(b, n, [&](XDR *x) {
            ZQVHeader h = hdrOf(34);
            return xdr_complex_gpuAlloc(x, &cut, &h);
        })) << n;
        // Releasing the cleared record must find nothing to free.
        free_complex_gpuAlloc(&cut);
    }
    dropAlloc(a);

    gpuHostData host{};
    host.ngpus = 1;
    host.gdata = static_cast<gpuData **>(calloc(1, sizeof(gpuData *)));
    host.gdata[0] = newGpu(4, true);
    b = encodeRec(xdr_complex_gpuHostData, &host, 34, &ok);
    ASSERT_TRUE(ok);
    gpuHostData hback{};
    ASSERT_TRUE(decodeRec(xdr_complex_gpuHostData, &hback, b, 34));
    ASSERT_EQ(hback.ngpus, 1);
    EXPECT_EQ(hback.gdata[0]->id, 4);
    EXPECT_EQ(hback.gdata[0]->bdata->nvbits.mask[0], 0x3);
    // The decoded copy goes back through the descriptor form's own release, the hand-built one
    // through freeGpuHostData.
    free_complex_gpuHostData(&hback);
    freeGpuHostData(&host);
}

TEST(GpuKvs, EmptyListDecodesToNoArrayAndAFailedPairLeavesTheMembers) {
    // Starts at 5 so that the 0 expected below must have been written by the decoder.
    std::int32_t count = 5;
    keyVal *kvs = nullptr;
    ASSERT_TRUE(decodeWith(Wire().i(0), 4, [&](XDR *x) {
        ZQVHeader h = hdrOf(34);
        return xdr_kvs(x, &count, &kvs, &h);
    }));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(kvs, nullptr);
    count = 5;
    // Two pairs are announced, but the message ends after the second key.
    Bytes bad = Wire().i(2).i(16).str("k").str("v").i(16).str("k2");
    EXPECT_FALSE(decodeAll(bad, [&](XDR *x) {
        ZQVHeader h = hdrOf(34);
        return xdr_kvs(x, &count, &kvs, &h);
    }));
    // The members are set only when the whole list has been read, so count still says 5 while kvs
    // is null. After a failure the count must not be used to walk the array.
    EXPECT_EQ(count, 5);
    EXPECT_EQ(kvs, nullptr);
}

TEST(GpuSizes, NullRecordsAndFixedParts) {
    EXPECT_EQ(xdrsize_gpuData(nullptr), 0);
    EXPECT_EQ(xdrsize_gpuHostData(nullptr), 0);
    gpuExtData ed{};
    ed.numRUN = 2;
    ed.numPEND = 1;
    // numRUN 2 and numPEND 1 make three 64-bit ids of 8 bytes, which with the fixed 1084 gives
    // 1108. The counts alone decide this, as no id array is attached.
    EXPECT_EQ(xdrsize_gpuExtData(&ed), 8 * 3 + 1084);
    nvlink nv{};
    nv.num_seg = 3;
    // Three mask words of 4 bytes plus 8 fixed bytes.
    EXPECT_EQ(xdrsize_nvlink(&nv), 20);
}

}  // namespace
