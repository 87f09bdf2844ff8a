// Submission replies, pack and bulk submissions and the job outcome entry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "batchlib/codec/submit_reply_xdr.h"
#include "tests/batchlib/codec/codec_fixture.h"

namespace {

// Checks the codecs for submission replies, pack and bulk submissions and job outcomes against
// wire bytes. Most tests encode a record, or build its message word by word with Wire, then decode
// it into a zeroed record, compare members and release it with freeRec. Several then decode
// shortened copies of the same message, where a failed decode must leave the list pointers null,
// because the test does not free those records itself. Where the encoder changes the header's
// reserved0, that value has to be handed to the decode.
TEST(SubmitReplyRec, QueueCutAndReplyTextByVersion) {
    std::string queue70(70, 'q');
    std::string text300(300, 't');
    struct Case {
        const char *what;
        int version;
        std::string text;
        std::string decodedText;
    } cases[] = {
        {"short text inline", 19, "bad", "bad"},
        {"long text in the list at 19", 19, text300, text300},
        {"long text lost at 18", 18, text300, ""},
    };
    for (const auto &c : cases) {
        submitReplyRec in{};
        // The job id carries 1234 in its low 32 bits and the index 5 above them. The wire starts
        // with the low word alone, so the check of the upper half further down proves that the
        // index travels separately.
        packJobId64(&in.jobId, 1234, 5);
        in.queue = queue70.data();
        in.retryDelay = 3;
        in.replyText = const_cast<char *>(c.text.c_str());
        Bytes b = encodeRec(xdr_submitReplyRec, &in, c.version);
        Wire head;
        // The 70-character queue is cut to 59 on encoding. Only this common prefix is compared
        // byte for byte, since what follows the queue depends on the version and the reply text.
        head.i(1234).i(3).str(std::string(59, 'q'));
        EXPECT_EQ(Bytes(b.begin(), b.begin() + static_cast<long>(head.get().size())), head.get())
            << c.what;
        submitReplyRec out{};
        unsigned pos = 0;
        ASSERT_TRUE(decodeRec(xdr_submitReplyRec, &out, b, c.version, 0, &pos)) << c.what;
        EXPECT_EQ(pos, b.size()) << c.what;
        EXPECT_EQ(std::string(out.queue), std::string(59, 'q'));
        EXPECT_EQ(std::string(out.replyText), c.decodedText) << c.what;
        EXPECT_EQ(out.jobId >> 32, 5);
        freeRec(xdr_submitReplyRec, &out);
    }
}

TEST(SubmitReplyRec, OldPeerIndexAndOverlongQueue) {
    submitReplyRec out{};
    // At version 7 the record ends after the reply text, without the two trailing words of the
    // later messages, so the id is just the first word.
    ASSERT_TRUE(decodeRec(xdr_submitReplyRec, &out, Wire().i(77).i(0).str("q").str("r"), 7));
    EXPECT_EQ(out.jobId, 77);
    freeRec(xdr_submitReplyRec, &out);
    // A 60-character queue would not leave room for the terminator.
    EXPECT_FALSE(decodeRec(xdr_submitReplyRec, &out,
                           Wire().i(1).i(0).str(std::string(60, 'q')).str("").i(0).i(0), 34));
    freeRec(xdr_submitReplyRec, &out);
}

Bytes packReplyWire() {
    Wire w;
    w.i(3);
    for (int i = 0; i < 3; i++) {
        Wire e;
        e.i(100 + i).i(0).str("queue" + std::to_string(i)).str("").i(0).i(0);
        // The length word counts itself. For "queue0" the element is 4 + 4 + 12 + 4 + 4 + 4 = 32
        // bytes, the text being padded to a multiple of four, and the word says 36.
        w.i(static_cast<int>(e.get().size()) + 4).bytes(e);
    }
    // The codes follow after all the replies, not beside them. Each has its own length word, 8 for
    // itself and the code.
    for (int i = 0; i < 3; i++) w.i(8).i(i == 1 ? 7 : 0);
    return w;
}

TEST(PackSubmitQhbReply, ThreeJobsAndTheirCodes) {
    Bytes wire = packReplyWire();
    packSubmitQhbReply in{};
    submitReplyRec replies[3];
    std::int32_t codes[3] = {0, 7, 0};
    std::string queues[3] = {"queue0", "queue1", "queue2"};
    // The struct holds the queue before the retry delay, while the wire has the delay first. These
    // records borrow the test's strings and must not go through freeRec.
    for (int i = 0; i < 3; i++) replies[i] = {100 + i, queues[i].data(), 0, const_cast<char *>("")};
    in = {3, replies, codes};
    EXPECT_EQ(encodeRec(xdr_packSubmitQhbReply, &in, 34), wire);

    packSubmitQhbReply out{};
    ASSERT_TRUE(decodeRec(xdr_packSubmitQhbReply, &out, wire, 34));
    // Each reply keeps its own queue, whatever is decoded afterwards.
    submitReplyRec other{};
    ASSERT_TRUE(
        decodeRec(xdr_submitReplyRec, &other, Wire().i(1).i(0).str("zzz").str("").i(0).i(0), 34));
    freeRec(xdr_submitReplyRec, &other);
    ASSERT_EQ(out.count, 3);
    EXPECT_STREQ(out.replies[0].queue, "queue0");
    EXPECT_STREQ(out.replies[2].queue, "queue2");
    EXPECT_EQ(out.replyCodes[1], 7);
    EXPECT_EQ(out.replies[2].jobId, 102);
    freeRec(xdr_packSubmitQhbReply, &out);
    EXPECT_EQ(out.replies, nullptr);

    for (size_t n = 0; n < wire.size(); n++) {
        packSubmitQhbReply t{};
        EXPECT_FALSE(decodeWith(wire, n, [&](XDR *x) {
            ZQVHeader h = hdrOf(34);
            return xdr_packSubmitQhbReply(x, &t, &h);
        })) << n;
        EXPECT_EQ(t.replies, nullptr) << n;
        EXPECT_EQ(t.replyCodes, nullptr) << n;
    }
}

TEST(PackSubmitQhbReply, ReplyLongerThanItsElementFailsAndReleasesIt) {
    // The element's length leaves out the reply's last words: the reply text
    // is decoded by then, and the failed decode must release it.
    for (int cut : {4, 8}) {
        Wire e;
        e.i(100).i(0).str("queue0").str("reply text").i(0).i(0);
        Wire w;
        // The element takes 44 bytes, so its true length word would be 48; the cuts make it 44 and
        // 40. All the bytes are still in the message, so the decode has to fail on the element's
        // limit and not on the end of the data.
        w.i(1).i(static_cast<int>(e.get().size()) + 4 - cut).bytes(e).i(8).i(0);
        packSubmitQhbReply t{};
        EXPECT_FALSE(decodeRec(xdr_packSubmitQhbReply, &t, w, 34)) << cut;
        EXPECT_EQ(t.replies, nullptr) << cut;
        EXPECT_EQ(t.count, 0) << cut;
    }
}

submitReq smallReq(const char *name) {
    submitReq r{};
    r.queue = dupText("q");
    r.resReq = dupText("");
    r.jobName = dupText(name);
    r.command = dupText("cmd");
    // Minus one is what a decode gives a limit the message does not carry; zero-filling alone
    // would leave limits of 0.
    for (auto &l : r.rLimits) l = -1;
    for (auto &l : r.rLimits64) l = -1;
    return r;
}

TEST(PackSubmitReq, RequestsRoundTripAndCutsRelease) {
    submitReq a = smallReq("first");
    submitReq b = smallReq("second");
    submitReq *reqs[] = {&a, &b};
    packSubmitReq in{2, reqs};
    ZQVHeader after{};
    bool ok = false;
    Bytes wire = encodeRec(xdr_packSubmitReq, &in, 34, &ok, &after);
    ASSERT_TRUE(ok);
    packSubmitReq out{};
    ASSERT_TRUE(decodeRec(xdr_packSubmitReq, &out, wire, 34, after.reserved0));
    ASSERT_EQ(out.count, 2);
    EXPECT_STREQ(out.reqs[1]->jobName, "second");
    // smallReq leaves fromHost null. It is encoded as an empty text and comes back as one, not as
    // null.
    EXPECT_STREQ(out.reqs[0]->fromHost, "");
    freeRec(xdr_packSubmitReq, &out);
    // A stride of 3 saves time yet still cuts at each position within a four-byte word: 0, 3, 6
    // and 9 leave remainders 0, 3, 2 and 1.
    for (size_t n = 0; n < wire.size(); n += 3) {
        packSubmitReq t{};
        EXPECT_FALSE(decodeWith(wire, n, [&](XDR *x) {
            ZQVHeader h = hdrOf(34);
            h.reserved0 = after.reserved0;
            return xdr_packSubmitReq(x, &t, &h);
        })) << n;
        EXPECT_EQ(t.reqs, nullptr) << n;
    }
    clearSubmitReq(&a);
    clearSubmitReq(&b);
}

TEST(BulkSubReq, DecodeReadsTheWholeRecord) {
    bulkSubReq in{};
    in.count = 1;
    in.entries = static_cast<bulkSubReqEnt *>(calloc(1, sizeof(bulkSubReqEnt)));
    in.entries[0].req = smallReq("bulk");
    in.entries[0].auth.kind = ZQV_AUTH_NONE;
    ZQVHeader after{};
    bool ok = false;
    Bytes wire = encodeRec(xdr_bulkSubReq, &in, 34, &ok, &after);
    ASSERT_TRUE(ok);
    // The encode writes into its input: smallReq left options3 at 0, and the bit is set
    // afterwards.
    EXPECT_EQ(in.entries[0].req.options3 & 0x100000, 0x100000);
    bulkSubReq out{};
    unsigned pos = 0;
    ASSERT_TRUE(decodeRec(xdr_bulkSubReq, &out, wire, 34, after.reserved0, &pos));
    EXPECT_EQ(pos, wire.size());
    ASSERT_EQ(out.count, 1);
    EXPECT_STREQ(out.entries[0].req.jobName, "bulk");
    EXPECT_EQ(out.entries[0].auth.kind, ZQV_AUTH_NONE);
    freeRec(xdr_bulkSubReq, &out);
    // A count without its entries is damage, not success.
    EXPECT_FALSE(decodeRec(xdr_bulkSubReq, &out, Wire().i(1), 34));
    EXPECT_EQ(out.entries, nullptr);
    // The request's texts go first, because the request itself lives inside the entries array.
    clearSubmitReq(&in.entries[0].req);
    free(in.entries);
}

TEST(BulkSubReply, ElementsWithTheirHeaders) {
    bulkSubReply in{};
    bulkSubReplyElem elems[1] = {};
    elems[0].hdr = hdrOf(34);
    // A nonzero opcode shows that the element's own header is read from the wire, apart from the
    // header passed to the decode.
    elems[0].hdr.opcode = 12;
    elems[0].ent = {const_cast<char *>("q"), 9, const_cast<char *>("txt"), 4};
    in = {1, elems};
    bool ok = false;
    Bytes wire = encodeRec(xdr_bulkSubReply, &in, 34, &ok);
    ASSERT_TRUE(ok);
    bulkSubReply out{};
    ASSERT_TRUE(decodeRec(xdr_bulkSubReply, &out, wire, 34));
    EXPECT_EQ(out.entries[0].hdr.opcode, 12);
    EXPECT_STREQ(out.entries[0].ent.replyText, "txt");
    EXPECT_EQ(out.entries[0].ent.jobId, 9);
    freeRec(xdr_bulkSubReply, &out);
    for (size_t n = 0; n < wire.size(); n++) {
        bulkSubReply t{};
        EXPECT_FALSE(decodeWith(wire, n, [&](XDR *x) {
            ZQVHeader h = hdrOf(34);
            return xdr_bulkSubReply(x, &t, &h);
        })) << n;
        EXPECT_EQ(t.entries, nullptr);
    }
}

TEST(JobOutcomeEnt, StatusSelectsTimeAndValue) {
    struct Case {
        int status;
        Bytes wire;
    } cases[] = {
        {-3, Wire().i(-3).i(5).w(100).i(6).i(0).i(8)},
        {-2, Wire().i(-2).i(5).i(0).i(8)},
    };
    for (auto &c : cases) {
        // Both cases hold the same time 100 and value 6, but only status -3 puts them on the wire;
        // -2 goes straight from 5 to the last two words.
        jobOutcomeEnt in{c.status, 5, 100, 6, 8, 0, nullptr};
        EXPECT_EQ(encodeRec(xdr_jobOutcomeEnt, &in, 34), c.wire) << c.status;
        jobOutcomeEnt out{};
        ASSERT_TRUE(decodeRec(xdr_jobOutcomeEnt, &out, c.wire, 34));
        EXPECT_EQ(out.extraValue, 8);
        freeRec(xdr_jobOutcomeEnt, &out);
    }
    // The pair's length is 20: 4 for the word itself and 8 for each one-letter text with its
    // padding.
    Bytes withKv = Wire().i(0).i(5).i(0).i(8).i(1).i(20).str("k").str("v");
    jobOutcomeEnt out{};
    ASSERT_TRUE(decodeRec(xdr_jobOutcomeEnt, &out, withKv, 34, 0x1));
    EXPECT_STREQ(out.kvs[0].value, "v");
    freeRec(xdr_jobOutcomeEnt, &out);
    for (size_t n = 0; n < withKv.size(); n++) {
        jobOutcomeEnt t{};
        EXPECT_FALSE(decodeWith(withKv, n, [&](XDR *x) {
            ZQVHeader h = hdrOf(34);
            // With this bit set the list is required, so even a cut at 16 bytes, a complete record
            // when the bit is clear, must fail.
            h.reserved0 = 1;
            return xdr_jobOutcomeEnt(x, &t, &h);
        })) << n;
        EXPECT_EQ(t.kvs, nullptr);
    }
}

}  // namespace
