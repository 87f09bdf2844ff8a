// Tests of the pending-reason records, the job record's pending-reason
// members and the pending-reason summary.
#include "batchlib/codec/pend_reason_xdr.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/batchlib/codec/codec_fixture.h"

namespace {

// The members a job record hands to the pending-reason codec.
struct ReplyStub {
    // Zero when the record carries its own reasons; otherwise the job that the record refers to
    // instead. It takes two ints on the wire.
    std::int64_t firstJobId = 0;
    int numPendingReasonInfo = 0;
    // Points at the test's own arrays when encoding and at storage obtained by the codec when
    // decoding; only the decoded kind may go to freeRec.
    struct pendingReasonInfo *pendingReasonInfo = nullptr;
};

// Binds the job-record codec to ReplyStub, giving a plain function of the same shape as the other
// record codecs, which encodeRec, decodeRec and freeRec can take.
bool_t replyCodec(XDR *x, ReplyStub *r, ZQVHeader *h) {
    return xdr_jobInfoReply_pendingReasonInfo(x, r, h);
}

TEST(PendingReasonInfo, WireAndSizes) {
    pendingReasonInfo empty{};
    empty.numCandidates = 1;
    empty.mainReason = -2;
    empty.strTableId = 4;
    bool ok = false;
    Bytes got = encodeRec(xdr_pendingReasonInfo, &empty, 34, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(got, Bytes(Wire().i(0).i(1).i(-2).i(4).i(0)));
    EXPECT_EQ(xdrsize_pendingReasonInfo(&empty), 20);

    int ids[] = {7, 8, 9};
    reasonRefEntry ent{ids, 3, 11, 12, 13};
    got = encodeRec(xdr_reasonRefEntry, &ent, 34, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(got, Bytes(Wire().i(3).i(7).i(8).i(9).i(11).i(12).i(13)));
    // The size is an estimate, not the encoded length: the seven ints above take 28 bytes, the
    // estimate is 40.
    EXPECT_EQ(xdrsize_reasonRefEntry(&ent), 40);
    EXPECT_EQ(xdrsize_reasonRefEntry(nullptr), 0);
    EXPECT_EQ(xdrsize_pendingReasonInfo(nullptr), 0);
}

TEST(PendingReasonInfo, RoundTripThroughTheJobRecordMembers) {
    int ids1[] = {1, 2};
    reasonRefEntry entries[2] = {{ids1, 2, 3, 4, 5}, {nullptr, 0, -1, -1, 62}};
    pendingReasonInfo info{2, entries, 1, 0, 7, 0, nullptr};
    ReplyStub out;
    out.numPendingReasonInfo = 1;
    out.pendingReasonInfo = &info;
    bool ok = false;
    Bytes got = encodeRec(replyCodec, &out, 34, &ok);
    ASSERT_TRUE(ok);
    Wire want;
    want.i(0).i(0).i(1).i(2);
    // Inside a record each entry is led by its length in bytes, which counts the length itself:
    // seven ints make 28 here, and the entry without ids has five, so 20. An entry encoded on its
    // own, as in the test above, has no such lead.
    want.i(28).i(2).i(1).i(2).i(3).i(4).i(5);
    want.i(20).i(0).i(-1).i(-1).i(62);
    want.i(1).i(0).i(7).i(0);
    EXPECT_EQ(got, Bytes(want));

    ReplyStub back;
    ASSERT_TRUE(decodeRec(replyCodec, &back, got, 34));
    ASSERT_NE(back.pendingReasonInfo, nullptr);
    EXPECT_EQ(back.numPendingReasonInfo, 1);
    const pendingReasonInfo &p = *back.pendingReasonInfo;
    ASSERT_EQ(p.count, 2);
    EXPECT_EQ(p.entries[0].ids[1], 2);
    EXPECT_EQ(p.entries[0].reasonId, 5);
    EXPECT_EQ(p.entries[1].ids, nullptr);
    EXPECT_EQ(p.entries[1].reasonId, 62);
    EXPECT_EQ(p.strTableId, 7);
    // Releases the decoded entries and ids through the codec itself, which also clears the
    // pointer.
    freeRec(replyCodec, &back);
    EXPECT_EQ(back.pendingReasonInfo, nullptr);
}

TEST(PendingReasonInfo, ReferenceOldPeerAndRefusedIds) {
    // A reference to job 12 is two ints and nothing else.
    ReplyStub ref;
    ref.firstJobId = 12;
    bool ok = false;
    Bytes got = encodeRec(replyCodec, &ref, 34, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(got, Bytes(Wire().i(12).i(0)));
    ReplyStub back;
    // A stale count, to show that decoding a reference resets it to 0 rather than leaving it
    // beside a null pointer.
    back.numPendingReasonInfo = 5;
    ASSERT_TRUE(decodeRec(replyCodec, &back, got, 34));
    EXPECT_EQ(back.firstJobId, 12);
    EXPECT_EQ(back.numPendingReasonInfo, 0);
    EXPECT_EQ(back.pendingReasonInfo, nullptr);

    // A version-33 peer sends nothing.
    ReplyStub old;
    old.firstJobId = 99;
    // Starts at 1 so that the 0 expected below must have been written by the decode. The two ints
    // offered are left unread, yet the stale job id 99 is still cleared.
    unsigned pos = 1;
    ASSERT_TRUE(decodeRec(replyCodec, &old, Bytes(Wire().i(12).i(0)), 33, 0, &pos));
    EXPECT_EQ(pos, 0u);
    EXPECT_EQ(old.firstJobId, 0);

    ReplyStub bad;
    bad.firstJobId = -1;
    encodeRec(replyCodec, &bad, 34, &ok);
    EXPECT_FALSE(ok);
}

TEST(PendingReasonInfo, DamagedEntriesReleaseWhatWasRead) {
    struct Case {
        const char *what;
        Bytes wire;
    } cases[] = {
        {"id count beyond the element", Wire().i(0).i(0).i(1).i(16).i(1000).i(1).i(2).i(3)},
        {"huge entry count", Wire().i(0).i(0).i(1).i(0x7fffffff)},
        {"second entry cut", Wire().i(0).i(0).i(1).i(2).i(20).i(0).i(1).i(2).i(3).i(20).i(0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ReplyStub back;
        // A failed decode has to leave a null pointer, since nothing is freed here afterwards. In
        // the last case the first entry is complete and the second stops after its id count, so
        // storage already filled has to be given back.
        EXPECT_FALSE(decodeRec(replyCodec, &back, c.wire, 34));
        EXPECT_EQ(back.pendingReasonInfo, nullptr);
    }
}

TEST(PendReasonSummary, RoundTripAndSetPointerWithoutEntries) {
    char msg[] = "Not enough slots";
    pendReasonSummaryEnt main[1] = {{msg, 1, 4, 9, 0}};
    pendReasonSummary sum{};
    sum.nMainreasons = 1;
    sum.mainreasons = main;
    bool ok = false;
    Bytes got = encodeRec(xdr_pendReasonSummary, &sum, 34, &ok);
    ASSERT_TRUE(ok);
    // For this summary the estimate equals the encoded length to the byte, which does not hold for
    // a reasonRefEntry.
    EXPECT_EQ(xdrsize_pendReasonSummary(&sum), got.size());

    pendReasonSummary back{};
    ASSERT_TRUE(decodeRec(xdr_pendReasonSummary, &back, got, 34));
    ASSERT_EQ(back.nMainreasons, 1);
    EXPECT_STREQ(back.mainreasons[0].reasonmsg, "Not enough slots");
    EXPECT_EQ(back.mainreasons[0].occurrence, 9);
    EXPECT_EQ(back.hostreasons, nullptr);
    freeRec(xdr_pendReasonSummary, &back);

    pendReasonSummaryEnt other[1] = {{msg, 2, 1, 1, 1}};
    sum.hostreasons = other;  // set while nHostreasons is 0
    // An array pointer with a count of 0 makes the encode fail; the entry is not silently left
    // out.
    encodeRec(xdr_pendReasonSummary, &sum, 34, &ok);
    EXPECT_FALSE(ok);
}

}  // namespace
