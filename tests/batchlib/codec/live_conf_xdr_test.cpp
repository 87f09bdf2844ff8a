// Tests of the live-reconfiguration requests: their words, empty texts for
// null ones, a failed list decode that keeps nothing, and the estimates.
#include "batchlib/codec/live_conf_xdr.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/batchlib/codec/codec_fixture.h"
#include "tests/batchlib/codec/size_bounds.h"

namespace {

// Wraps an encoded request as a list element. The length word includes its own 4 bytes: the
// 52-byte body of changeWords(1, "x") is preceded by 56.
Wire liveElem(const Bytes &body) {
    return Wire().i(static_cast<int>(body.size()) + 4).bytes(body);
}

// Gives the words of a request with fixed action, object type and key/value text and with empty
// comments. Only the identity and the sequence number vary, which lets callers tell elements
// apart.
Bytes changeWords(int seq, const char *identity) {
    return Wire().i(1).i(5).str(identity).str("QUEUE_NAME=q1;PRIORITY=3").str("").i(seq);
}

TEST(LiveConfReq, WordsNullTextsAndRoundTrip) {
    char id[] = "normal", kv[] = "QUEUE_NAME=q1;PRIORITY=3";
    struct Case {
        const char *what;
        liveConfReq req;
        Bytes words;
    } cases[] = {
        {"all texts", {1, 5, id, kv, nullptr, 7}, changeWords(7, "normal")},
        {"null texts",
         {8, 2, nullptr, nullptr, nullptr, -1},
         Wire().i(8).i(2).str("").str("").str("").i(-1)},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        bool ok = false;
        // The hand-written words serve both as the expected encoding and as the decoder's input,
        // so an error made alike in both directions cannot cancel itself out.
        EXPECT_EQ(encodeRec(xdr_liveConfReq, &c.req, 34, &ok), c.words);
        EXPECT_TRUE(ok);
        liveConfReq back{};
        ASSERT_TRUE(decodeRec(xdr_liveConfReq, &back, c.words, 34));
        EXPECT_EQ(back.actions, c.req.actions);
        EXPECT_EQ(back.object_type, c.req.object_type);
        // Null texts come back as allocated empty strings.
        ASSERT_NE(back.identity, nullptr);
        ASSERT_NE(back.comments, nullptr);
        // A round trip does not restore null: a text that was null when encoded is expected back
        // as "".
        EXPECT_STREQ(back.identity, c.req.identity != nullptr ? c.req.identity : "");
        EXPECT_STREQ(back.key_value, c.req.key_value != nullptr ? c.req.key_value : "");
        EXPECT_STREQ(back.comments, "");
        EXPECT_EQ(back.seqNumber, c.req.seqNumber);
        freeRec(xdr_liveConfReq, &back);
        EXPECT_EQ(back.identity, nullptr);
        EXPECT_EQ(back.comments, nullptr);
    }
    liveConfReq cut{};
    // The stream ends after the second text, so comments and sequence number are missing. The two
    // texts already decoded must be released and their pointers cleared.
    EXPECT_FALSE(decodeRec(xdr_liveConfReq, &cut, Wire().i(1).i(5).str("a").str("b"), 34));
    EXPECT_EQ(cut.identity, nullptr);
    EXPECT_EQ(cut.key_value, nullptr);
}

TEST(LiveConfReqList, CountElementsAndFailedDecodes) {
    char a[] = "a", b[] = "b";
    // The entries share the local arrays a and b, so this list is only ever encoded. freeRec is
    // called just on lists that a decode has filled.
    liveConfReq reqs[3] = {{1, 5, a, b, a, 1}, {2, 5, b, a, b, 2}, {3, 1, a, a, a, 3}};
    liveConfReqList empty{0, nullptr};
    bool ok = false;
    EXPECT_EQ(encodeRec(xdr_liveConfReqList, &empty, 34, &ok), Wire().i(0).get());
    EXPECT_TRUE(ok);
    liveConfReqList list{3, reqs};
    const Bytes words = encodeRec(xdr_liveConfReqList, &list, 34, &ok);
    EXPECT_TRUE(ok);
    // Each element has 36 bytes of body, two ints, three 8-byte texts and the sequence number,
    // behind a length word of 40. With the count, the whole list takes 4 + 3 * 40 = 124 bytes.
    Wire expected;
    expected.i(3);
    for (const liveConfReq &r : reqs)
        expected.bytes(liveElem(Wire()
                                    .i(r.actions)
                                    .i(r.object_type)
                                    .str(r.identity)
                                    .str(r.key_value)
                                    .str(r.comments)
                                    .i(r.seqNumber)));
    EXPECT_EQ(words, expected.get());
    liveConfReqList back{};
    ASSERT_TRUE(decodeRec(xdr_liveConfReqList, &back, words, 34));
    ASSERT_EQ(back.count, 3);
    EXPECT_STREQ(back.reqs[2].key_value, "a");
    EXPECT_EQ(back.reqs[1].seqNumber, 2);
    freeRec(xdr_liveConfReqList, &back);
    EXPECT_EQ(back.count, 0);
    EXPECT_EQ(back.reqs, nullptr);
    // Freeing a second time must do no harm, which depends on the first call having reset both
    // count and pointer.
    freeRec(xdr_liveConfReqList, &back);

    // The cases fail at different stages: after two complete elements, at the count itself, and
    // with a count of over a billion backed by the bytes of one element.
    struct Case {
        const char *what;
        Bytes words;
    } cases[] = {
        {"third element cut", Wire()
                                  .i(3)
                                  .bytes(liveElem(changeWords(1, "x")))
                                  .bytes(liveElem(changeWords(2, "y")))
                                  .bytes(liveElem(Wire().i(1).i(5).str("z")))},
        {"negative count", Wire().i(-1)},
        {"count beyond the bytes", Wire().i(0x40000000).bytes(liveElem(changeWords(1, "x")))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        liveConfReqList l{};
        EXPECT_FALSE(decodeRec(xdr_liveConfReqList, &l, c.words, 34));
        // Count and pointer must be reset together, since a count left at 3 beside a null array
        // would mislead later loops or a free.
        EXPECT_EQ(l.count, 0);
        EXPECT_EQ(l.reqs, nullptr);
    }
    // A list whose entries are missing does not encode.
    liveConfReqList missing{2, nullptr};
    // ok is still true from the encoding of the full list, so the false below comes from this
    // call.
    encodeRec(xdr_liveConfReqList, &missing, 34, &ok);
    EXPECT_FALSE(ok);
}

TEST(LiveConfSizes, EstimatesHoldTheEncoding) {
    // Texts of one, two and three characters all need padding to a 4-byte boundary, so each takes
    // 8 bytes on the wire with its length word.
    char a[] = "a", ab[] = "ab", abc[] = "abc";
    liveConfReq reqs[3] = {
        {1, 2, a, ab, a, 3}, {1, 2, nullptr, nullptr, nullptr, 3}, {1, 2, abc, abc, abc, 3}};
    SizeBounds table;
    for (liveConfReq &r : reqs)
        table.add(r.identity != nullptr ? r.identity : "null", xdr_liveConfReq, &r,
                  xdrsize_liveConfReq, 34);
    // With three null texts the encoding takes six words, 24 bytes. The estimate of 44 is an upper
    // bound and not the exact size.
    EXPECT_EQ(xdrsize_liveConfReq(&reqs[1]), 44);
    liveConfReqList list{3, reqs};
    table.add("list", xdr_liveConfReqList, &list, xdrsize_liveConfReqList, 34);
    table.check();
    EXPECT_EQ(xdrsize_liveConfReqList(&list) % 4, 0);
    liveConfReqList empty{0, nullptr};
    // An empty list encodes to its 4-byte count alone, so the estimate leaves room here too.
    EXPECT_EQ(xdrsize_liveConfReqList(&empty), 8);
    // A null record is estimated as 0 and not dereferenced, for the single request as well as the
    // list.
    EXPECT_EQ(xdrsize_liveConfReq(nullptr), 0);
    EXPECT_EQ(xdrsize_liveConfReqList(nullptr), 0);
}

}  // namespace
