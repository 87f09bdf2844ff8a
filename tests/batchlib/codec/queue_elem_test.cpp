// Queue counter entries, requeue exit values, load-index arrays, network and
// named counter entries, the two-word counter and the batch structures.
#include <gtest/gtest.h>

#include <cstdlib>

#include "batchlib/codec/batch_structs_xdr.h"
#include "batchlib/codec/load_idx_xdr.h"
#include "batchlib/codec/queue_elem_xdr.h"
#include "tests/batchlib/codec/codec_fixture.h"
#include "tests/fakes/log_capture.h"

namespace {

// Gives the members distinct values, so an encoder that swaps two of them shows up in the byte
// comparison. The name is a heap copy, which the calling test releases through freeRec().
queueCounterEnt counterEnt() {
    queueCounterEnt e{};
    e.name = dupText("acct");
    e.counter1 = 1;
    e.value1 = 1.5f;
    e.counter2 = 2;
    e.value2 = 2.5f;
    e.counter3 = 3;
    e.counter4 = 7;
    e.value3 = 3.5f;
    e.counter5 = 5;
    e.value4 = 4.5f;
    e.counter6 = 6;
    e.value5 = 5.5f;
    return e;
}

// Checks both directions against bytes written by hand. The wire order is not the member order:
// both leading counters go before their two floats, and counter5 goes before value3.
TEST(QueueCounterEnt, WireFormsByVersionAndFlags) {
    struct Case {
        const char *what;
        int version;
        // Header flags handed to encoder and decoder alike. 0x1 adds value5 for a version-34 peer,
        // and 0x80 makes counter4 travel as two words, both holding 7 here.
        unsigned reserved0;
        Bytes wire;
    } cases[] = {
        {"34 without 0x1: no fifth float", 34, 0,
         Wire().str("acct").i(1).i(2).flt(1.5f).flt(2.5f).i(3).i(7).i(5).flt(3.5f).flt(4.5f).i(6)},
        {"34 with 0x1", 34, 0x1,
         Wire()
             .str("acct")
             .i(1)
             .i(2)
             .flt(1.5f)
             .flt(2.5f)
             .i(3)
             .i(7)
             .i(5)
             .flt(3.5f)
             .flt(4.5f)
             .i(6)
             .flt(5.5f)},
        {"35 whatever the flags", 35, 0,
         Wire()
             .str("acct")
             .i(1)
             .i(2)
             .flt(1.5f)
             .flt(2.5f)
             .i(3)
             .i(7)
             .i(5)
             .flt(3.5f)
             .flt(4.5f)
             .i(6)
             .flt(5.5f)},
        {"two-word counter", 35, 0x80,
         Wire()
             .str("acct")
             .i(1)
             .i(2)
             .flt(1.5f)
             .flt(2.5f)
             .i(3)
             .i(7)
             .i(7)
             .i(5)
             .flt(3.5f)
             .flt(4.5f)
             .i(6)
             .flt(5.5f)},
    };
    for (auto &c : cases) {
        queueCounterEnt e = counterEnt();
        bool ok = false;
        EXPECT_EQ(encodeRec(xdr_queueCounterEnt, &e, c.version, &ok, nullptr, c.reserved0), c.wire)
            << c.what;
        EXPECT_TRUE(ok);
        // Decoding starts from the expected bytes, not from what the encoder just produced, so
        // matching mistakes in the two directions cannot cancel out.
        queueCounterEnt d{};
        unsigned pos = 0;
        ASSERT_TRUE(decodeRec(xdr_queueCounterEnt, &d, c.wire, c.version, c.reserved0, &pos))
            << c.what;
        EXPECT_EQ(pos, c.wire.size()) << c.what;
        // Holds for the two-word form too: the words 7 and 7 combine by OR to 7.
        EXPECT_EQ(d.counter4, 7);
        // Only the first case lacks the fifth float, and there the decoder has to yield 0. Version
        // 35 carries it even with flags of 0.
        EXPECT_FLOAT_EQ(d.value5, c.version == 34 && c.reserved0 == 0 ? 0.0f : 5.5f) << c.what;
        freeRec(xdr_queueCounterEnt, &d);
        freeRec(xdr_queueCounterEnt, &e);
    }
}

// A version-26 entry stops after value3. The three later members start at 8, so the zeros checked
// below must have been stored by the decoder and are not left from initialisation.
TEST(QueueCounterEnt, Version26PeerDefaultsLaterFields) {
    Bytes wire = Wire().str("q").i(1).i(2).flt(1.0f).flt(2.0f).i(3).i(4).i(5).flt(9.0f);
    queueCounterEnt d{};
    d.value4 = 8;
    d.counter6 = 8;
    d.value5 = 8;
    unsigned pos = 0;
    ASSERT_TRUE(decodeRec(xdr_queueCounterEnt, &d, wire, 26, 0, &pos));
    EXPECT_EQ(pos, wire.size());
    EXPECT_FLOAT_EQ(d.value3, 9.0f);
    EXPECT_FLOAT_EQ(d.value4, 0.0f);
    EXPECT_EQ(d.counter6, 0);
    EXPECT_FLOAT_EQ(d.value5, 0.0f);
    freeRec(xdr_queueCounterEnt, &d);
    // Cuts the 40-byte entry (8 for the text, 32 for eight words) at lengths 0 to 39. Each cut
    // must fail, and the entry is freed after it so that a name decoded before the cut is not
    // lost.
    for (size_t n = 0; n < wire.size(); n++) {
        queueCounterEnt t{};
        EXPECT_FALSE(decodeWith(wire, n, [&](XDR *x) {
            ZQVHeader h = hdrOf(26);
            return xdr_queueCounterEnt(x, &t, &h);
        })) << n;
        freeRec(xdr_queueCounterEnt, &t);
    }
}

TEST(Requeue, ListAndItsFailures) {
    requeueExitValues list{};
    list.numValues = 2;
    // The array comes from calloc() because the codec's free mode releases it at the end of the
    // test.
    list.values = static_cast<requeueExitValue *>(calloc(2, sizeof(requeueExitValue)));
    list.values[0] = {1, 2, 3};
    list.values[1] = {4, 5, 6};
    // Each element opens with a length word that counts itself: 4 + 3 x 4 = 16.
    Bytes wire = Wire().i(2).i(16).i(1).i(2).i(3).i(16).i(4).i(5).i(6);
    EXPECT_EQ(encodeRec(xdr_requeue, &list, 34), wire);
    requeueExitValues d{};
    ASSERT_TRUE(decodeRec(xdr_requeue, &d, wire, 34));
    EXPECT_EQ(d.values[1].value3, 6);
    freeRec(xdr_requeue, &d);
    EXPECT_EQ(d.values, nullptr);
    for (size_t n = 0; n < wire.size(); n++) {
        requeueExitValues t{};
        EXPECT_FALSE(decodeWith(wire, n, [&](XDR *x) {
            ZQVHeader h = hdrOf(34);
            return xdr_requeue(x, &t, &h);
        })) << n;
        // A failed decode has to release the array itself and reset the pointer, which is why this
        // loop has no freeRec() call.
        EXPECT_EQ(t.values, nullptr) << n;
    }
    // The two failures the list logs: its count, and an element (here one
    // whose length word leaves no room for the three values).
    struct Logged {
        const char *what;
        Bytes words;
        const char *line;
    } logged[] = {
        {"count cut", Bytes{0, 0}, "xdr_requeue: xdr_int() failed."},
        {"empty second element", Wire().i(2).i(16).i(1).i(2).i(3).i(4).i(0).i(0).i(0).i(0),
         "xdr_requeue: xdr_arrayElement() failed, xdr_requeueExitValues."},
    };
    // In the second case the element's length word is 4, which covers only itself. The zero words
    // after it keep bytes in the stream, so the failure comes from the length and not from the end
    // of the data.
    for (const Logged &c : logged) {
        SCOPED_TRACE(c.what);
        // The capture has to exist before the decode, since the expected line is logged while
        // decoding.
        LogCapture log;
        requeueExitValues t{};
        EXPECT_FALSE(decodeRec(xdr_requeue, &t, c.words, 34));
        EXPECT_EQ(t.values, nullptr);
        EXPECT_EQ(t.numValues, 0);
        EXPECT_TRUE(LogCapture::saw(c.line));
    }
    requeueExitValues empty{};
    EXPECT_EQ(encodeRec(xdr_requeue, &empty, 34), Bytes(Wire().i(0)));
    freeRec(xdr_requeue, &empty);
    // A count the stream cannot hold is refused before allocating.
    requeueExitValues huge{};
    // The stream ends right after the count, while 100000000 elements of 16 bytes would need
    // 1600000000 more.
    EXPECT_FALSE(decodeRec(xdr_requeue, &huge, Wire().i(100000000), 34));
    EXPECT_EQ(huge.values, nullptr);
    freeRec(xdr_requeue, &list);
}

TEST(LoadIdx, ReallocationReplacesBothArrays) {
    float *a = nullptr;
    float *b = nullptr;
    int count = -1;
    ASSERT_EQ(allocLoadIdx(&a, &b, &count, 11), 0);
    EXPECT_EQ(count, 11);
    // Marks the first array. Reading 0 at the same index after the second call shows that the new
    // array is zero-filled and does not carry over old contents.
    a[10] = 1.0f;
    ASSERT_EQ(allocLoadIdx(&a, &b, &count, 20), 0);  // the first pair must not leak
    EXPECT_EQ(count, 20);
    EXPECT_FLOAT_EQ(a[10], 0.0f);
    EXPECT_FLOAT_EQ(b[19], 0.0f);
    // A negative count is refused with -1. The pointers must still be fit for free() afterwards,
    // whether they hold the pair of 20 or null.
    EXPECT_EQ(allocLoadIdx(&a, &b, &count, -1), -1);
    free(a);
    free(b);
}

TEST(NamedCounterEnt, OldPeersAndTheFourthFloat) {
    namedCounterEnt d{};
    Bytes v3 = Wire().str("n").i(1).i(2).flt(1.0f).flt(2.0f);
    unsigned pos = 0;
    ASSERT_TRUE(decodeRec(xdr_namedCounterEnt, &d, v3, 3, 0, &pos));
    EXPECT_EQ(pos, v3.size());
    // A version-3 peer sends neither counter, and the decoder stores -2147483647, one above the
    // smallest int, in place of 0. That keeps a counter that was not sent apart from one that is
    // zero.
    EXPECT_EQ(d.counter3, -2147483647);
    EXPECT_EQ(d.counter4, -2147483647);
    freeRec(xdr_namedCounterEnt, &d);

    // The initialiser follows the member order, which alternates int and float. On the wire both
    // ints come first, then both floats.
    namedCounterEnt e{dupText("n"), 1, 1.0f, 2, 2.0f, 3, 7, 3.0f, 4.0f};
    Bytes v34 = encodeRec(xdr_namedCounterEnt, &e, 34);
    EXPECT_EQ(v34, Bytes(Wire().str("n").i(1).i(2).flt(1.0f).flt(2.0f).i(3).i(7).flt(3.0f)));
    // Version 35 adds the fourth float, and flag 0x80 separately doubles counter4, so these bytes
    // differ from the version-34 ones in two places.
    Bytes v35 = encodeRec(xdr_namedCounterEnt, &e, 35, nullptr, nullptr, 0x80);
    EXPECT_EQ(
        v35,
        Bytes(Wire().str("n").i(1).i(2).flt(1.0f).flt(2.0f).i(3).i(7).i(7).flt(3.0f).flt(4.0f)));
    ASSERT_TRUE(decodeRec(xdr_namedCounterEnt, &d, v34, 34));
    EXPECT_FLOAT_EQ(d.value4, 0.0f);
    freeRec(xdr_namedCounterEnt, &d);
    freeRec(xdr_namedCounterEnt, &e);
}

TEST(Int32AsPair, DecodesTheOrOfBothWords) {
    int c = 0;
    ASSERT_TRUE(
        decodeAll(Wire().i(1).i(2), [&](XDR *x) { return xdr_int32AsPair(x, &c, nullptr); }));
    // 1 | 2 is 3. A value sent as two equal words, such as 7 and 7, comes back unchanged.
    EXPECT_EQ(c, 3);
    // A null target must make the call fail even though both words are there to read.
    EXPECT_FALSE(
        decodeAll(Wire().i(1).i(2), [&](XDR *x) { return xdr_int32AsPair(x, nullptr, nullptr); }));
}

TEST(NetworkInfo, RoundTripAndCuts) {
    // The free at the end has to release the name and null the pointer, so the text must be a heap
    // copy. A null header is accepted when decoding, as the loop below shows.
    networkInfo n{dupText("net0"), 1, 2, 3};
    Bytes wire = encodeRec(xdr_networkInfo, &n, 34);
    EXPECT_EQ(wire, Bytes(Wire().str("net0").i(1).i(2).i(3)));
    for (size_t cut = 0; cut < wire.size(); cut++) {
        networkInfo t{};
        EXPECT_FALSE(
            decodeWith(wire, cut, [&](XDR *x) { return xdr_networkInfo(x, &t, nullptr); }));
        freeRec(xdr_networkInfo, &t);
    }
    freeRec(xdr_networkInfo, &n);
    EXPECT_EQ(n.netName, nullptr);
}

TEST(RmbCluInfoEnt, OldPeerAndEmptyLists) {
    // The element length 28 is 4 for itself, 8 for each of the two short texts and 4 for each int.
    // A version-16 message ends here, with no count for the second list.
    Bytes v16 = Wire().str("c1").i(1).i(28).str("a").str("b").i(1).i(2);
    rmbCluInfoEnt e{};
    unsigned pos = 0;
    ASSERT_TRUE(decodeRec(xdr_rmbCluInfoEnt, &e, v16, 16, 0, &pos));
    EXPECT_EQ(pos, v16.size());
    EXPECT_EQ(e.numSecond, 0);
    EXPECT_EQ(e.second, nullptr);
    EXPECT_STREQ(e.first[0].text2, "b");
    freeRmbCluInfoEnt(&e);

    Bytes empty = Wire().str("c2").i(0).i(0);
    // The same entry is decoded into again, which relies on the free above having cleared its
    // pointers. Zero counts must leave both lists null.
    ASSERT_TRUE(decodeRec(xdr_rmbCluInfoEnt, &e, empty, 34));
    EXPECT_EQ(e.first, nullptr);
    EXPECT_EQ(e.second, nullptr);
    freeRmbCluInfoEnt(&e);
    for (size_t n = 0; n < v16.size(); n++) {
        rmbCluInfoEnt t{};
        EXPECT_FALSE(decodeWith(v16, n, [&](XDR *x) {
            ZQVHeader h = hdrOf(16);
            return xdr_rmbCluInfoEnt(x, &t, &h);
        })) << n;
        freeRmbCluInfoEnt(&t);
    }
}

TEST(RmbCluInfoEnt, SecondListEntryCutInsideItsElementIsReleased) {
    // The second list's entry claims fewer bytes than it holds: its texts
    // are decoded when the cut is met, and the failed entry releases them.
    struct Case {
        const char *what;
        Bytes entry;
        // Bytes taken off the entry's true length, so that many of its last bytes fall outside it.
        // In the first case the entry has 20 bytes and the length word is 20 + 4 - 4 = 20: itself
        // and the two texts, with the pair count outside.
        int cut;
    } cases[] = {
        {"pair count outside", Wire().str("c").str("d").i(0), 4},
        {"second text outside", Wire().str("c").str("dd"), 8},
        {"pair outside", Wire().str("c").str("d").i(1).i(20).str("k").str("v"), 12},
    };
    for (const Case &c : cases) {
        // In the third case the entry has 40 bytes and claims 40 + 4 - 12 = 32. Its pair starts at
        // offset 20 and says 20 bytes, but only 28 - 20 = 8 are left for it.
        Bytes wire = Wire()
                         .str("c1")
                         .i(1)
                         .i(28)
                         .str("a")
                         .str("b")
                         .i(1)
                         .i(2)
                         .i(1)
                         .i(static_cast<int>(c.entry.size()) + 4 - c.cut)
                         .bytes(c.entry);
        rmbCluInfoEnt e{};
        EXPECT_FALSE(decodeRec(xdr_rmbCluInfoEnt, &e, wire, 34)) << c.what;
        EXPECT_EQ(e.second, nullptr) << c.what;
        // The first list and the name were decoded before the failure and still belong to the
        // entry, so the caller has to free them.
        freeRmbCluInfoEnt(&e);
    }
}

TEST(NamedListReply, CountZeroAndCuts) {
    namedListReply r{};
    ASSERT_TRUE(decodeRec(xdr_namedListReply, &r, Wire().i(5).i(0), 34));
    EXPECT_EQ(r.list, nullptr);
    // The element length 52 is 4 for itself, 8 for "nm", 4 for the count, 8 for each of the two
    // texts and 20 for the five ints.
    Bytes wire =
        Wire().i(5).i(1).i(1).i(52).str("nm").i(1).str("t").str("x").i(1).i(2).i(3).i(4).i(5);
    // The reply is reused without a free, which is fine because a count of zero left its list
    // null.
    ASSERT_TRUE(decodeRec(xdr_namedListReply, &r, wire, 34));
    ASSERT_NE(r.list, nullptr);
    EXPECT_STREQ(r.list->entries[0].texts[0], "t");
    EXPECT_EQ(r.list->entries[0].values[4], 5);
    freeNamedListReply(&r);
    for (size_t n = 0; n < wire.size(); n++) {
        namedListReply t{};
        EXPECT_FALSE(decodeWith(wire, n, [&](XDR *x) {
            return xdr_namedListReply(x, &t, nullptr);
        })) << n;
        freeNamedListReply(&t);
    }
}

TEST(BatchStructSizes, RowsOfTheTable) {
    // The names are writable local arrays because the structure takes char pointers. Nothing here
    // is on the heap, so nothing is released.
    char a[] = "a";
    char bcdef[] = "bcdef";
    char *names[] = {a, bcdef};
    int slots[] = {1, 2};
    allocHostInfo hosts{2, names, slots};
    EXPECT_EQ(xdrsize_submitReqStrList(&hosts), 52);
    EXPECT_EQ(xdrsize_submitReqStrList(nullptr), 8);
    rsvPolicyInfoEnt none{};
    EXPECT_EQ(xdrsize_rsvPolicyInfoEnt(&none), 32);
    EXPECT_EQ(xdrsize_intRec(nullptr), 0);
}

}  // namespace

namespace {

TEST(JobExtschInfo, VersionGatesOfTheSecondIntAndTheExtension) {
    // 12 lies below the gate of 13 for the second int, 33 and 34 lie above it.
    for (int version : {12, 33, 34}) {
        jobExtschInfo in{};
        packJobId64(&in.jobId, 77, 2);
        in.value1 = 1;
        in.time1 = 1000;
        in.runRusage.mem = 64;
        in.value2 = 5;
        bool ok = false;
        Bytes wire = encodeRec(xdr_jobExtschInfo, &in, version, &ok);
        ASSERT_TRUE(ok) << version;
        // The encoder always writes the second int; an old peer's message
        // ends before it.
        if (version < 13) {
            ASSERT_GE(wire.size(), 4u);
            // The second int is the last word encoded for version 12, so dropping four bytes gives
            // what such a peer sends. The size check before it keeps the erase inside the buffer.
            wire.erase(wire.end() - 4, wire.end());
        }
        jobExtschInfo out{};
        unsigned pos = 0;
        ASSERT_TRUE(decodeRec(xdr_jobExtschInfo, &out, wire, version, 0, &pos)) << version;
        EXPECT_EQ(pos, wire.size()) << version;
        EXPECT_EQ(out.jobId, in.jobId);
        EXPECT_EQ(out.runRusage.mem, 64);
        EXPECT_EQ(out.value2, version >= 13 ? 5 : 0) << version;
        freeRec(xdr_jobExtschInfo, &out);
        // For version 12 the cuts run over the shortened message, so a decode that stops early is
        // told apart from one that accepts an older peer's complete entry.
        for (size_t n = 0; n < wire.size(); n++) {
            jobExtschInfo t{};
            EXPECT_FALSE(decodeWith(wire, n,
                                    [&](XDR *x) {
                                        ZQVHeader h = hdrOf(version);
                                        return xdr_jobExtschInfo(x, &t, &h);
                                    }))
                << version << " " << n;
            freeRec(xdr_jobExtschInfo, &t);
        }
    }
}

}  // namespace
