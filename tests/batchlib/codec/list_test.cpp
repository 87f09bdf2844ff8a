// Tests of the small list messages and the key/value pair: wire order,
// version gates, elements of newer peers and failed pairs.
#include "batchlib/codec/list_xdr.h"

#include <gtest/gtest.h>

#include "batchlib/codec/codec_conventions.h"
#include "tests/batchlib/codec/codec_fixture.h"

namespace {

// Builds the body of one element as it travels, without its length word. The parameters stand in
// wire order, so the fourth text comes before the third. With one-letter texts, each text takes 8
// bytes (length word plus padded character) and the six ints take 24, 56 bytes in all.
Wire timedEntWire(const char *t1, const char *t2, const char *t4, const char *t3) {
    Wire w;
    w.str(t1).str(t2).str(t4).str(t3).i(1).i(2).i(3).i(4).i(100).i(200);
    return w;
}

TEST(TimedEntList, FourthTextTravelsBeforeTheThird) {
    char a[] = "a", b[] = "b", c[] = "c", d[] = "d";
    // The record holds its texts in field order, "c" as text3 and "d" as text4, so encoding has to
    // swap them.
    timedEnt ent{a, b, c, d, 1, 2, 3, 4, 100, 200};
    timedEntList list{9, 1, &ent};
    bool ok = false;
    Bytes got = encodeRec(xdr_timedEntList, &list, 34, &ok);
    ASSERT_TRUE(ok);
    Bytes inner = timedEntWire("a", "b", "d", "c");
    // The length word before an element counts itself: 56 bytes of body give 60. The list's count
    // travels before its value, although the struct initializer names the value first.
    EXPECT_EQ(got, Bytes(Wire().i(1).i(9).i(static_cast<int>(inner.size()) + 4).bytes(inner)));

    timedEntList back{};
    ASSERT_TRUE(decodeRec(xdr_timedEntList, &back, got, 34));
    ASSERT_EQ(back.numEntries, 1);
    EXPECT_STREQ(back.entries[0].text3, "c");
    EXPECT_STREQ(back.entries[0].text4, "d");
    EXPECT_EQ(back.entries[0].time2, 200);
    EXPECT_EQ(back.value, 9);
    freeRec(xdr_timedEntList, &back);
    // Freeing must also clear the pointer, so that the record can be freed or decoded into again.
    EXPECT_EQ(back.entries, nullptr);
}

TEST(TimedEntList, Version34DecoderSkipsTrailingFieldsOfANewerPeer) {
    // Each element of a version-35 peer carries two more ints.
    Bytes e1 = Wire().bytes(timedEntWire("a", "b", "c", "d")).i(77).i(88);
    Bytes e2 = timedEntWire("e", "f", "g", "h");
    Wire w;
    // The first element has 64 bytes of body and a length word of 68. A version 34 decoder uses
    // only 56 of them and needs the length to pass over the other 8; otherwise it would take 77
    // for the length of the second element.
    w.i(2).i(0).i(static_cast<int>(e1.size()) + 4).bytes(e1);
    // The second element has no extra ints, so one list covers both a longer and an exact element.
    w.i(static_cast<int>(e2.size()) + 4).bytes(e2);
    timedEntList back{};
    unsigned pos = 0;
    ASSERT_TRUE(decodeRec(xdr_timedEntList, &back, w, 34, 0, &pos));
    // The position must reach the end of the stream, 8 + 68 + 60 = 136 bytes, which shows that the
    // skipped ints were consumed too.
    EXPECT_EQ(pos, Bytes(w).size());
    ASSERT_EQ(back.numEntries, 2);
    EXPECT_STREQ(back.entries[1].text1, "e");
    EXPECT_EQ(back.entries[1].value4, 4);
    freeRec(xdr_timedEntList, &back);
}

TEST(ListMessages, OlderPeers) {
    {
        // Three texts of 8 bytes and seven ints make 52 bytes. The last int, 3, is read only from
        // version 8 on, so version 7 stops at byte 48.
        Bytes inner = Wire().str("t").str("u").str("v").i(1).i(2).i(3).i(10).i(20).i(77).i(3);
        jobStampEnt ent{};
        unsigned pos = 0;
        ASSERT_TRUE(decodeRec(xdr_jobStampEnt, &ent, inner, 7, 0, &pos));
        EXPECT_EQ(ent.jobId, 77);  // the index is not read
        EXPECT_EQ(pos, inner.size() - 4);
        freeRec(xdr_jobStampEnt, &ent);
        ASSERT_TRUE(decodeRec(xdr_jobStampEnt, &ent, inner, 8));
        // From version 8 the index fills the upper 32 bits of the id: 3 * 4294967296 + 77 =
        // 12884901965. The cast comes before the shift because shifting a 32-bit int by 32 is
        // undefined.
        EXPECT_EQ(ent.jobId, (static_cast<std::int64_t>(3) << 32) | 77);
        freeRec(xdr_jobStampEnt, &ent);
    }
    {
        textWithList rec{};
        Bytes wire = Wire().str("only").i(2).str("x").str("y");
        unsigned pos = 0;
        // At version 19 decoding ends after the text, even though a count and two strings follow
        // in the stream. The same bytes at version 20 yield the list.
        ASSERT_TRUE(decodeRec(xdr_textWithList, &rec, wire, 19, 0, &pos));
        EXPECT_STREQ(rec.text, "only");
        EXPECT_EQ(rec.numTexts, 0);
        EXPECT_EQ(rec.texts, nullptr);
        // Releases the text of the first decode before the same record is filled again.
        freeRec(xdr_textWithList, &rec);
        ASSERT_TRUE(decodeRec(xdr_textWithList, &rec, wire, 20));
        ASSERT_EQ(rec.numTexts, 2);
        EXPECT_STREQ(rec.texts[1], "y");
        freeRec(xdr_textWithList, &rec);
    }
    {
        twoIntTwoTextRec rec{};
        ASSERT_TRUE(decodeRec(xdr_twoIntTwoTextRec, &rec, Bytes(Wire().i(1).i(2).str("one")), 19));
        // The second text is not in the version 19 stream, yet it decodes as an empty string and
        // not as null, so readers of the record can use it without a check.
        EXPECT_STREQ(rec.text2, "");
        freeRec(xdr_twoIntTwoTextRec, &rec);
    }
}

TEST(ListMessages, PlainListsRoundTrip) {
    int values[] = {4, 5, 6};
    intList il{3, values};
    bool ok = false;
    Bytes got = encodeRec(xdr_intList, &il, 34, &ok);
    EXPECT_EQ(got, Bytes(Wire().i(3).i(4).i(5).i(6)));
    intList ib{};
    ASSERT_TRUE(decodeRec(xdr_intList, &ib, got, 34));
    EXPECT_EQ(ib.values[2], 6);
    freeRec(xdr_intList, &ib);
    ASSERT_TRUE(decodeRec(xdr_intList, &ib, Bytes(Wire().i(0)), 34));
    // A count of zero leaves the array pointer null.
    EXPECT_EQ(ib.values, nullptr);

    char name[] = "n", t1[] = "p", t2[] = "q";
    char *texts[] = {t1, t2};
    namedTextList nl{5, name, 2, texts};
    got = encodeRec(xdr_namedTextList, &nl, 34, &ok);
    // The count of texts travels between the number and the name, not next to the texts as in the
    // struct.
    EXPECT_EQ(got, Bytes(Wire().i(5).i(2).str("n").str("p").str("q")));
    namedTextList nb{};
    ASSERT_TRUE(decodeRec(xdr_namedTextList, &nb, got, 34));
    EXPECT_STREQ(nb.texts[1], "q");
    freeRec(xdr_namedTextList, &nb);
    EXPECT_EQ(nb.numTexts, 0);
}

TEST(KeyVal, FailedValueLeavesNoText) {
    keyVal pair{};
    // The key decodes completely before the value fails: its length word claims 50 bytes and none
    // follow. Both pointers must be null afterwards, so the key already read has to be released as
    // well.
    EXPECT_FALSE(decodeRec(xdr_keyVal, &pair, Bytes(Wire().str("mem").i(50)), 34));
    EXPECT_EQ(pair.key, nullptr);
    EXPECT_EQ(pair.value, nullptr);

    char key[] = "abc";
    keyVal sized{key, nullptr};
    // The estimate accepts a missing value and still returns a size, while the encoder below
    // refuses the same pair.
    EXPECT_EQ(xdrsize_keyVal(&sized), 20);
    // Starts as true so that the false checked below can only come from the encode call.
    bool ok = true;
    encodeRec(xdr_keyVal, &sized, 34, &ok);
    EXPECT_FALSE(ok);  // both texts are required

    char val[] = "v";
    keyVal full{key, val};
    Bytes got = encodeRec(xdr_keyVal, &full, 34, &ok);
    ASSERT_TRUE(ok);
    // The pair can be reused here because the failed decode above left both pointers null.
    ASSERT_TRUE(decodeRec(xdr_keyVal, &pair, got, 34));
    EXPECT_STREQ(pair.value, "v");
    ZQVHeader h = hdrOf(34);
    xdr_freeWith_(xdr_keyVal, &pair, &h);
    EXPECT_EQ(pair.key, nullptr);
}

TEST(OptionalStrings, NullTravelsAsEmptyAndDecodesAllocated) {
    using Fn = bool_t (*)(XDR *, char **);
    // Both functions must meet the same contract, so one body runs for each. The casts give the
    // braced list a single element type.
    for (Fn fn : {Fn(xdr_var_string2), Fn(xdr_VAR_stringA)}) {
        char *none = nullptr;
        bool ok = false;
        Bytes got = encodeWith([&](XDR *x) { return fn(x, &none); }, &ok);
        ASSERT_TRUE(ok);
        // A null string becomes a lone zero length word, the same bytes as an empty string, so the
        // difference is lost on the wire.
        EXPECT_EQ(got, Bytes(Wire().i(0)));
        char *back = nullptr;
        ASSERT_TRUE(decodeAll(got, [&](XDR *x) { return fn(x, &back); }));
        ASSERT_NE(back, nullptr);
        EXPECT_STREQ(back, "");
        freeWith([&](XDR *x) { return fn(x, &back); });
        EXPECT_EQ(back, nullptr);
        // A length past the stream fails and leaves nothing behind.
        EXPECT_FALSE(decodeAll(Bytes(Wire().i(1000).i(0)), [&](XDR *x) { return fn(x, &back); }));
        // The stream announced 1000 characters but held only 4 more bytes.
        EXPECT_EQ(back, nullptr);
    }
}

TEST(OptionalStrings, CellFormLeavesTheStringWithItsOwner) {
    ZQVHeader h = hdrOf(34);
    char *cell = nullptr;
    bool ok = false;
    Bytes got = encodeWith([&](XDR *x) { return xdr_var_stringOrEmpty(x, &cell, &h); }, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(got, Bytes(Wire().i(0)));
    ASSERT_TRUE(decodeAll(Bytes(Wire().str("abc")),
                          [&](XDR *x) { return xdr_var_stringOrEmpty(x, &cell, &h); }));
    ASSERT_NE(cell, nullptr);
    EXPECT_STREQ(cell, "abc");
    freeWith([&](XDR *x) { return xdr_var_stringOrEmpty(x, &cell, &h); });
    EXPECT_NE(cell, nullptr);  // free mode does not release it
    // The test owns the decoded string, so it releases it itself.
    free(cell);
    EXPECT_FALSE(
        encodeWith([&](XDR *x) { return xdr_var_stringOrEmpty(x, &cell, nullptr); }, &ok).size() >
            0 ||
        ok);
}

}  // namespace
