// Tests of the XDR building blocks: element framing, strings, long strings,
// numbers, byte blocks and the small protocol records.
#include "baselib/xdr/xdr_blocks.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "baselib/xdr/xdr_long_string.h"
#include "tests/baselib/xdr/xdr_test_util.h"

namespace {

// Payload of three words, 12 bytes on the wire, so a framed element made of it is 16 bytes long
// with its length word.
struct ThreeInts {
    int a, b, c;
};

// Codes a, b and c in that order. The && chain stops at the first word that fails, so fields after
// it keep what they held before.
bool_t threeInts(XDR *xdrs, void *elem, ZQVHeader *, void *) {
    auto *t = static_cast<ThreeInts *>(elem);
    return xdr_int(xdrs, &t->a) && xdr_int(xdrs, &t->b) && xdr_int(xdrs, &t->c);
}

// Codes two of the three words and leaves c alone. It plays the receiver that knows less than the
// sender, so the framing has to step over the third word.
bool_t twoInts(XDR *xdrs, void *elem, ZQVHeader *, void *) {
    auto *t = static_cast<ThreeInts *>(elem);
    return xdr_int(xdrs, &t->a) && xdr_int(xdrs, &t->b);
}

// An element, then a trailing word that tells where the decoder stopped.
bool_t elemThenWord(XDR *xdrs, ThreeInts *t, int *after, xdrElemProc proc) {
    ZQVHeader h = hdrOf(34);
    // The trailing word is coded outside the element. If the element left the stream a word short
    // or a word too far, this read would return a neighbouring value or fail.
    return xdr_arrayElement(xdrs, t, &h, proc, nullptr) && xdr_int(xdrs, after);
}

TEST(ArrayElement, LengthCountsItselfAndTheElement) {
    ThreeInts t{7, -1, 9};
    int after = 42;
    Bytes got = encodeWith([&](XDR *x) { return elemThenWord(x, &t, &after, threeInts); });
    // The length is 16: 4 bytes for the length word itself plus three words of 4. The 42 follows
    // at once, with nothing between the element and the next item.
    EXPECT_EQ(got, Bytes(Wire().i(16).i(7).i(-1).i(9).i(42)));
}

// Growth of an element must not disturb what follows it. With length 16 and two words read, 4
// bytes are skipped; with length 20 and three words read, again 4 are skipped, and the 77 is found
// in both cases.
TEST(ArrayElement, DecoderSkipsWhatItDoesNotRead) {
    struct Case {
        const char *what;
        Bytes wire;
        xdrElemProc proc;
        ThreeInts want;
    } cases[] = {
        {"older routine reads two of three words",
         Wire().i(16).i(1).i(2).i(3).i(77),
         twoInts,
         {1, 2, 0}},
        {"newer peer's element has a fourth word",
         Wire().i(20).i(1).i(2).i(3).i(4).i(77),
         threeInts,
         {1, 2, 3}},
    };
    for (const Case &c : cases) {
        // Starts zeroed, so the wanted c of 0 in the first case shows that the unread third word
        // was dropped and not stored.
        ThreeInts t{};
        int after = 0;
        EXPECT_TRUE(decodeAll(c.wire, [&](XDR *x) { return elemThenWord(x, &t, &after, c.proc); }))
            << c.what;
        EXPECT_EQ(t.a, c.want.a) << c.what;
        EXPECT_EQ(t.b, c.want.b) << c.what;
        EXPECT_EQ(t.c, c.want.c) << c.what;
        EXPECT_EQ(after, 77) << c.what;
    }
}

// Each length here breaks a different bound. A length of 2 cannot cover its own 4-byte word, 8
// leaves one word for a routine that wants three, and 400 reaches far beyond the 16 bytes present.
TEST(ArrayElement, BadLengthsFail) {
    struct Case {
        const char *what;
        Bytes wire;
    } cases[] = {
        {"zero length", Wire().i(0).i(1).i(2).i(3)},
        {"length below its own word", Wire().i(2).i(1).i(2).i(3)},
        {"negative length", Wire().i(-16).i(1).i(2).i(3)},
        {"shorter than what the routine reads", Wire().i(8).i(1).i(2).i(3)},
        {"past the buffer", Wire().i(400).i(1).i(2).i(3)},
    };
    for (const Case &c : cases) {
        ThreeInts t{};
        EXPECT_FALSE(decodeAll(c.wire, [&](XDR *x) {
            // No trailing word is read here, so a failure can come from the element alone. The
            // header may be null because threeInts ignores it.
            return xdr_arrayElement(x, &t, nullptr, threeInts, nullptr);
        })) << c.what;
    }
}

// What an element routine met: the words it read and the bytes it was told
// were left when it started.
struct Seen {
    int reads = 0;
    std::uint32_t left = 0;
};

// Notes the bytes left before the first read, then counts a word after it has been read
// successfully. When the second read fails, reads is therefore 1 and not 2.
bool_t countingThreeInts(XDR *xdrs, void *elem, ZQVHeader *, void *extra) {
    auto *seen = static_cast<Seen *>(extra);
    seen->left = xdrBytesLeft_(xdrs);
    int v = 0;
    for (int i = 0; i < 3; i++) {
        if (!xdr_int(xdrs, &v))
            return FALSE;
        // Each word overwrites the same field, so a ends up with the last word read. These cases
        // look at the counts in Seen and not at the values.
        static_cast<ThreeInts *>(elem)->a = v;
        seen->reads++;
    }
    return TRUE;
}

TEST(ArrayElement, RoutineSeesOnlyItsElement) {
    // A routine that reads past its element fails at the first word beyond
    // it, inside the routine, so its own failure path runs; the bytes left
    // it checks counts against are the element's.
    struct Case {
        const char *what;
        Bytes wire;
        bool ok;
        int reads;
        // The element's length less its own length word: 8 gives 4, 12 gives 8, 16 gives 12 and 20
        // gives 16. Words lying behind the element in the buffer are not included.
        std::uint32_t left;
    } cases[] = {
        {"element of one word, three read", Wire().i(8).i(1).i(2).i(3).i(4), false, 1, 4},
        {"element of two words, three read", Wire().i(12).i(1).i(2).i(3).i(4), false, 2, 8},
        {"element of exactly three words", Wire().i(16).i(1).i(2).i(3).i(4), true, 3, 12},
        {"element longer than read", Wire().i(20).i(1).i(2).i(3).i(4).i(5), true, 3, 16},
    };
    for (const Case &c : cases) {
        ThreeInts t{};
        Seen seen;
        // Receives the stream position after decoding. It is compared for the successful cases
        // alone, since a failed element promises no position.
        unsigned pos = 0;
        EXPECT_EQ(
            decodeAll(
                c.wire,
                [&](XDR *x) { return xdr_arrayElement(x, &t, nullptr, countingThreeInts, &seen); },
                &pos),
            c.ok)
            << c.what;
        EXPECT_EQ(seen.reads, c.reads) << c.what;
        EXPECT_EQ(seen.left, c.left) << c.what;
        if (c.ok) {  // the stream stands after the element, whatever was read
            // XDR words are big-endian, so byte 3 is the low byte of the length word. The lengths
            // here are below 128, which makes that byte the whole length: for 20 the stream must
            // stand at 20 although 16 bytes were used.
            EXPECT_EQ(pos, static_cast<unsigned>(c.wire[3])) << c.what;
        }
    }
}

TEST(ArrayElement, TypedRoutineAndFreeStream) {
    struct Rec {
        char *text;
    };
    // The unary plus turns the captureless lambda into a plain function pointer, so the same typed
    // routine can be handed to the element coder and to the free helper.
    auto proc = +[](XDR *x, Rec *r, ZQVHeader *) { return xdr_dynString(x, &r->text); };
    Rec r{const_cast<char *>("abc")};
    Bytes got = encodeWith([&](XDR *x) { return xdr_arrayElement(x, &r, nullptr, proc); });
    // The length 12 covers its own word, the string's length word, and three characters padded to
    // four.
    EXPECT_EQ(got, Bytes(Wire().i(12).str("abc")));
    Rec back{};
    ASSERT_TRUE(decodeAll(got, [&](XDR *x) { return xdr_arrayElement(x, &back, nullptr, proc); }));
    EXPECT_STREQ(back.text, "abc");
    // Runs the same routine again to release what decoding allocated. The pointer must come back
    // null, so a second release would find nothing.
    EXPECT_TRUE(xdr_freeWith_(proc, &back, nullptr));
    EXPECT_EQ(back.text, nullptr);
}

TEST(Strings, DynamicStringCodesAllocatesAndFrees) {
    // Points at a literal, which must never be freed. That is why the release below goes through
    // back, the copy the decoder made.
    char *text = const_cast<char *>("abcde");
    Bytes got = encodeWith([&](XDR *x) { return xdr_dynString(x, &text); });
    EXPECT_EQ(got, Bytes(Wire().str("abcde")));

    // A null pointer asks the decoder to allocate the text itself.
    char *back = nullptr;
    ASSERT_TRUE(decodeAll(got, [&](XDR *x) { return xdr_dynString(x, &back); }));
    EXPECT_STREQ(back, "abcde");
    EXPECT_TRUE(freeWith([&](XDR *x) { return xdr_dynString(x, &back); }));
    EXPECT_EQ(back, nullptr);

    // A missing text is an error for xdr_dynString, while xdr_nullableString sends it as an empty
    // string, a single zero word. A null address for the pointer itself is refused even by the
    // nullable form.
    char *none = nullptr;
    bool ok = true;
    encodeWith([&](XDR *x) { return xdr_dynString(x, &none); }, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(encodeWith([&](XDR *x) { return xdr_nullableString(x, &none); }), Bytes(Wire().i(0)));
    EXPECT_FALSE(decodeAll(Wire().i(0), [](XDR *x) { return xdr_nullableString(x, nullptr); }));
}

TEST(Strings, DeclaredLengthBeyondTheBufferIsRefusedBeforeAllocating) {
    char *back = nullptr;
    // The wire declares 0x7ffffff0 characters with 4 bytes behind the length. The pointer must
    // stay null, so a hostile or damaged length cannot cause a huge allocation.
    EXPECT_FALSE(decodeAll(Wire().i(0x7ffffff0).raw("abcd"),
                           [&](XDR *x) { return xdr_dynString(x, &back); }));
    EXPECT_EQ(back, nullptr);
}

TEST(Strings, StringBufferHonoursItsMaximum) {
    // Five characters and the terminator fill the six bytes exactly. The maximum of 5 given below
    // counts characters without the terminator.
    char buf[6] = "zzzzz";
    stringBuf sb{buf, 5};
    EXPECT_TRUE(decodeAll(Wire().str("hello"), [&](XDR *x) { return xdr_stringBuf(x, &sb); }));
    EXPECT_STREQ(buf, "hello");
    EXPECT_FALSE(decodeAll(Wire().str("hello!"), [&](XDR *x) { return xdr_stringBuf(x, &sb); }));
    // After the refusal the buffer is empty and does not still hold "hello" from the call before,
    // so a caller that ignores the result sees no stale text.
    EXPECT_STREQ(buf, "");
}

TEST(Strings, StringArray) {
    char *in[] = {const_cast<char *>("a"), const_cast<char *>("bcdef")};
    // The arguments after the array are the maximum length of an entry and the number of entries.
    // Neither is sent: the wire holds the two strings and no count, so both sides must agree on
    // the number.
    Bytes got = encodeWith([&](XDR *x) { return xdr_strArray(x, in, 10, 2); });
    EXPECT_EQ(got, Bytes(Wire().str("a").str("bcdef")));

    char *out[2] = {};
    ASSERT_TRUE(decodeAll(got, [&](XDR *x) { return xdr_strArray(x, out, 10, 2); }));
    EXPECT_STREQ(out[0], "a");
    EXPECT_STREQ(out[1], "bcdef");
    EXPECT_TRUE(freeWith([&](XDR *x) { return xdr_strArray(x, out, 10, 2); }));
    EXPECT_EQ(out[0], nullptr);
    EXPECT_EQ(out[1], nullptr);

    // An entry over the maximum fails and the copy made before is released.
    EXPECT_FALSE(decodeAll(got, [&](XDR *x) { return xdr_strArray(x, out, 3, 2); }));
    EXPECT_EQ(out[0], nullptr);
    // These bytes decoded well with a maximum of 10, so it is the maximum of 512 itself that is
    // refused here and not the data.
    EXPECT_FALSE(decodeAll(got, [&](XDR *x) { return xdr_strArray(x, out, 512, 2); }));
    // One null entry makes the whole array fail to encode, even though the first entry is good.
    char *missing[] = {in[0], nullptr};
    bool ok = true;
    encodeWith([&](XDR *x) { return xdr_strArray(x, missing, 10, 2); }, &ok);
    EXPECT_FALSE(ok);
}

// The size is a 4-byte length word plus the text rounded up to a multiple of four: "abcde" takes 4
// + 8 = 12. A null text counts as an empty one, 4 bytes.
TEST(Strings, EncodedSize) {
    struct Case {
        const char *text;
        int size;
    } cases[] = {{nullptr, 4}, {"", 4}, {"a", 8}, {"abcd", 8}, {"abcde", 12}};
    for (const Case &c : cases)
        EXPECT_EQ(xdrsize_string(c.text), c.size) << (c.text ? c.text : "(none)");
}

// ---- Long strings ----

bool_t path256(XDR *x, stringBuf *sb, int version) {
    ZQVHeader h = hdrOf(version);
    return xdr_longStr256(x, sb, &h);
}

// From version 17 a list follows the path: a count, then a kind and a text for each entry. The
// 300-character path leaves an empty string in its place and travels as kind 20; 255 characters
// still go in place. At version 16 there is no list, so the long path arrives empty and the call
// still succeeds.
TEST(LongStrings, Path256TravelsInTheSideListFromVersion17) {
    std::string longPath = "/" + std::string(299, 'p');
    struct Case {
        std::string path;
        int version;
        Bytes wire;
        std::string decoded;
    } cases[] = {
        {longPath, 17, Wire().str("").i(1).i(20).str(longPath), longPath},
        {longPath, 34, Wire().str("").i(1).i(20).str(longPath), longPath},
        {longPath, 16, Wire().str(""), ""},
        {"/tmp/x", 17, Wire().str("/tmp/x").i(0), "/tmp/x"},
        {"/tmp/x", 16, Wire().str("/tmp/x"), "/tmp/x"},
        {std::string(255, 'q'), 17, Wire().str(std::string(255, 'q')).i(0), std::string(255, 'q')},
    };
    for (const Case &c : cases) {
        // stringBuf takes a writable char pointer, so the path is copied to a vector and the
        // terminator is added by hand.
        std::vector<char> in(c.path.begin(), c.path.end());
        in.push_back('\0');
        stringBuf sb{in.data(), 1024};
        Bytes got = encodeWith([&](XDR *x) { return path256(x, &sb, c.version); });
        EXPECT_EQ(got, c.wire) << c.path.size() << " bytes at version " << c.version;

        // Room for 1024 characters and the terminator. The filling of 'x' would show up in the
        // comparison if the decoder failed to end the text.
        std::vector<char> out(1025, 'x');
        stringBuf back{out.data(), 1024};
        EXPECT_TRUE(decodeAll(c.wire, [&](XDR *x) { return path256(x, &back, c.version); }));
        EXPECT_EQ(std::string(out.data()), c.decoded);
    }
}

// A path of 300 characters meets a buffer for 10. It is cut to the first 10 and terminated in the
// eleventh byte, and the call reports success, so the caller gets no sign of the cut.
TEST(LongStrings, Path256CutsALongTextToTheCallersBuffer) {
    std::string longPath(300, 'r');
    char out[11];
    stringBuf back{out, 10};
    EXPECT_TRUE(decodeAll(Wire().str("").i(1).i(20).str(longPath),
                          [&](XDR *x) { return path256(x, &back, 17); }));
    EXPECT_EQ(std::string(out), std::string(10, 'r'));
}

// Here the list starts at version 34 and the kind is 33. At version 33 a text of 600 characters
// arrives as an empty one. A null text is sent as an empty string too, so the receiver cannot tell
// absent from empty.
TEST(LongStrings, Str512TravelsInTheSideListFromVersion34) {
    std::string longText(600, 'L');
    struct Case {
        const char *what;
        const char *text;
        int version;
        Bytes wire;
        const char *decoded;
    } cases[] = {
        {"long at 34", longText.c_str(), 34, Wire().str("").i(1).i(33).str(longText),
         longText.c_str()},
        {"long at 33", longText.c_str(), 33, Wire().str(""), ""},
        {"short at 34", "abc", 34, Wire().str("abc").i(0), "abc"},
        {"absent at 34", nullptr, 34, Wire().str("").i(0), ""},
    };
    for (const Case &c : cases) {
        char *text = const_cast<char *>(c.text);
        ZQVHeader h = hdrOf(c.version);
        EXPECT_EQ(encodeWith([&](XDR *x) { return xdr_longStr512(x, &text, &h); }), c.wire)
            << c.what;
        char *back = nullptr;
        EXPECT_TRUE(decodeAll(c.wire, [&](XDR *x) { return xdr_longStr512(x, &back, &h); }))
            << c.what;
        EXPECT_STREQ(back, c.decoded) << c.what;
        // The free pass gets the same header as the decoding pass, so the routine takes the same
        // version branch in both.
        EXPECT_TRUE(freeWith([&](XDR *x) { return xdr_longStr512(x, &back, &h); }));
        EXPECT_EQ(back, nullptr);
    }
}

// The entry of kind 20 is passed over, and of the two entries of kind 33 the later one wins. The
// copy of "first" has to be released when "second" replaces it.
TEST(LongStrings, Str512TakesEveryEntryOfItsKind) {
    ZQVHeader h = hdrOf(34);
    char *back = nullptr;
    Bytes wire = Wire().str("").i(3).i(20).str("other").i(33).str("first").i(33).str("second");
    ASSERT_TRUE(decodeAll(wire, [&](XDR *x) { return xdr_longStr512(x, &back, &h); }));
    EXPECT_STREQ(back, "second");
    free(back);
}

TEST(LongStrings, ListHoldsFortyEntries) {
    longStrList list;
    // The count has to be set to zero by hand before the first use, as the declaration leaves the
    // list uninitialised.
    list.count = 0;
    for (int i = 0; i < MAX_LONG_STRS; i++) ASSERT_TRUE(addLongStr_(&list, 7, "t"));
    EXPECT_FALSE(addLongStr_(&list, 7, "t"));
    // The 300-character text needs a place in the list, which is full by now. The encoder must
    // fail rather than send an empty string and lose the text silently.
    std::string longText(300, 's');
    char *text = longText.data();
    bool ok = true;
    encodeWith([&](XDR *x) { return xdr_strExt256(x, &text, &list, 21); }, &ok);
    EXPECT_FALSE(ok);
    freeLongStrList(&list);
    // Freeing releases the texts and nulls their pointers but leaves the count as it was, so the
    // list must be given a count of zero again before reuse.
    EXPECT_EQ(list.count, MAX_LONG_STRS);
    EXPECT_EQ(list.entries[0].text, nullptr);

    longStrList in;
    in.count = 0;
    // A count of 41 is one above the capacity and would write past the entries; a negative count
    // is refused as well.
    EXPECT_FALSE(
        decodeAll(Wire().i(41).i(1).str("x"), [&](XDR *x) { return xdr_longStrList(x, &in); }));
    EXPECT_FALSE(decodeAll(Wire().i(-1), [&](XDR *x) { return xdr_longStrList(x, &in); }));
    freeLongStrList(&in);
}

// With a limit of 8 the three-character text stays in place, while the one of exactly 8 characters
// already goes to the list. A text must be shorter than the limit to travel in place.
TEST(LongStrings, StrExtSendsShortTextsInPlace) {
    longStrList list;
    list.count = 0;
    char *shortText = const_cast<char *>("abc");
    std::string longText(8, 'z');
    char *lng = longText.data();
    // The order matters: coding the strings fills the list, so the list has to be coded after both
    // of them.
    Bytes got = encodeWith([&](XDR *x) {
        return xdr_strExt(x, &shortText, &list, 50, 8) && xdr_strExt(x, &lng, &list, 51, 8) &&
               xdr_longStrList(x, &list);
    });
    EXPECT_EQ(got, Bytes(Wire().str("abc").str("").i(1).i(51).str(longText)));
    freeLongStrList(&list);
}

// ---- Numbers and byte blocks ----

TEST(Numbers, TimeIsOneUnsignedWord) {
    // The word 0xffffffff is read as unsigned and gives 4294967295, not -1.
    time_t t = 0;
    EXPECT_TRUE(decodeAll(Wire().i(-1), [&](XDR *x) { return xdr_time_t(x, &t); }));
    EXPECT_EQ(t, 4294967295LL);

    // One more than the largest signed 32-bit value. It is sent as 0x7fffffff, and encoding also
    // changes the caller's variable to 2147483647.
    time_t big = 2147483648LL;
    EXPECT_EQ(encodeWith([&](XDR *x) { return xdr_time_t(x, &big); }), Bytes(Wire().w(0x7fffffff)));
    EXPECT_EQ(big, 2147483647);
}

// The value is 1 * 2^32 + 2, sent as the words 2 and 1. Decoding 0xfffffffe and then 0xffffffff
// must restore the sign and give -2.
TEST(Numbers, Int64PairIsLowThenHigh) {
    std::int64_t v = 0x0000000100000002LL;
    Bytes got = encodeWith([&](XDR *x) { return xdr_int64Pair(x, &v); });
    EXPECT_EQ(got, Bytes(Wire().w(2).w(1)));
    std::int64_t back = 0;
    ASSERT_TRUE(decodeAll(Wire().w(0xfffffffe).w(0xffffffff),
                          [&](XDR *x) { return xdr_int64Pair(x, &back); }));
    EXPECT_EQ(back, -2);
    EXPECT_FALSE(decodeAll(got, [](XDR *x) { return xdr_int64Pair(x, nullptr); }));
}

// The first word is the sign extension of the second. A pair that does not fit an int is clamped
// and still decodes: 0,-1 is 4294967295 and gives INT_MAX, and -1,5 is -4294967291 and gives
// INT_MIN.
TEST(Numbers, IntAs64SignWordAndSaturation) {
    int v = -5;
    EXPECT_EQ(encodeWith([&](XDR *x) { return xdr_intAs64(x, &v); }), Bytes(Wire().i(-1).i(-5)));
    v = 6;
    EXPECT_EQ(encodeWith([&](XDR *x) { return xdr_intAs64(x, &v); }), Bytes(Wire().i(0).i(6)));
    struct Case {
        int high, low, want;
    } cases[] = {
        {0, 7, 7},        {-1, -5, -5},     {1, 0, INT_MAX},
        {0, -1, INT_MAX}, {-1, 5, INT_MIN}, {-2, 0, INT_MIN},
    };
    for (const Case &c : cases) {
        int back = 0;
        EXPECT_TRUE(
            decodeAll(Wire().i(c.high).i(c.low), [&](XDR *x) { return xdr_intAs64(x, &back); }));
        EXPECT_EQ(back, c.want) << c.high << "," << c.low;
    }
}

TEST(Numbers, RawFieldsAreCountedBlocks) {
    unsigned char port[2] = {0x12, 0x34};
    EXPECT_EQ(encodeWith([&](XDR *x) { return xdr_raw2(x, port); }),
              Bytes(Wire().i(2).raw("\x12\x34")));
    // Filled with 0xff so that the clearing of the bytes the block does not supply can be seen.
    unsigned char addr[4] = {0xff, 0xff, 0xff, 0xff};
    ASSERT_TRUE(decodeAll(Wire().i(1).raw("\x0a"), [&](XDR *x) { return xdr_raw4(x, addr); }));
    EXPECT_EQ(addr[0], 0x0a);
    EXPECT_EQ(addr[1], 0);  // zeroed first
    // Three bytes cannot fit the two-byte field, so the count is refused. Shorter blocks, such as
    // the single byte above, are accepted.
    EXPECT_FALSE(decodeAll(Wire().i(3).raw("abc"), [&](XDR *x) { return xdr_raw2(x, port); }));
}

TEST(Numbers, DynamicBytes) {
    countedBytes none{0, nullptr};
    Bytes empty = encodeWith([&](XDR *x) { return xdr_dynBytes(x, &none); });
    EXPECT_EQ(empty, Bytes(Wire().i(0)));
    // Deliberately junk: the decoder must overwrite both members, and neither free nor follow the
    // old pointer.
    countedBytes back{9, reinterpret_cast<char *>(0x1)};
    ASSERT_TRUE(decodeAll(empty, [&](XDR *x) { return xdr_dynBytes(x, &back); }));
    EXPECT_EQ(back.size, 0u);
    EXPECT_EQ(back.data, nullptr);

    // A non-empty block carries its size twice, once as the size member and once as the count
    // before the bytes. An empty block is the single zero word tested above.
    countedBytes five{5, const_cast<char *>("abcde")};
    Bytes got = encodeWith([&](XDR *x) { return xdr_dynBytes(x, &five); });
    EXPECT_EQ(got, Bytes(Wire().i(5).str("abcde")));
    ASSERT_TRUE(decodeAll(got, [&](XDR *x) { return xdr_dynBytes(x, &back); }));
    EXPECT_EQ(std::string(back.data, back.size), "abcde");
    EXPECT_TRUE(freeWith([&](XDR *x) { return xdr_dynBytes(x, &back); }));
    EXPECT_EQ(back.data, nullptr);

    // A size the buffer cannot hold is refused before allocating.
    EXPECT_FALSE(decodeAll(Wire().i(0x7fffffff).i(0x7fffffff),
                           [&](XDR *x) { return xdr_dynBytes(x, &back); }));
    EXPECT_EQ(back.data, nullptr);
}

TEST(Numbers, Bytes65) {
    char *block = nullptr;
    unsigned n = 0;
    ASSERT_TRUE(decodeAll(Wire().str("xyz"), [&](XDR *x) { return xdr_bytes65(x, &block, &n); }));
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(std::string(block, n), "xyz");
    EXPECT_TRUE(freeWith([&](XDR *x) { return xdr_bytes65(x, &block, &n); }));
    // The limit is 65 bytes and 66 are offered. The pointer was released just before, so it must
    // still be null after the refusal.
    EXPECT_FALSE(decodeAll(Wire().str(std::string(66, 'b')),
                           [&](XDR *x) { return xdr_bytes65(x, &block, &n); }));
    EXPECT_EQ(block, nullptr);
}

// The version is state that outlives a call, with -1 while nothing is set. The last line puts -1
// back, so later tests find it unset.
TEST(ClientVersion, SetReturnsThePrevious) {
    EXPECT_EQ(getClientXdrVersion_(), -1);
    EXPECT_EQ(setClientXdrVersion_(27), -1);
    EXPECT_EQ(getClientXdrVersion_(), 27);
    EXPECT_EQ(setClientXdrVersion_(-1), 27);
}

// ---- Records ----

TEST(Records, TicketText) {
    ktextSt kt{};
    kt.length = 3;
    memcpy(kt.dat, "abc", 3);
    // A non-zero mbz shows on both sides that it does not travel: the wire holds just the length
    // and the counted text, and the decoder sets the receiver's 9 to zero.
    kt.mbz = 5;
    Bytes got = encodeWith([&](XDR *x) { return xdr_ktext(x, &kt); });
    EXPECT_EQ(got, Bytes(Wire().i(3).str("abc")));
    ktextSt back{};
    back.mbz = 9;
    ASSERT_TRUE(decodeAll(got, [&](XDR *x) { return xdr_ktext(x, &back); }));
    EXPECT_EQ(back.length, 3);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(back.dat), 3), "abc");
    EXPECT_EQ(back.mbz, 0u);

    // The capture begins before the decode, as the refusal of the overlong text also writes a
    // message, and its exact wording is compared.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(decodeAll(Wire().i(1251).str(std::string(1251, 'k')),
                           [&](XDR *x) { return xdr_ktext(x, &back); }));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "xdr_ktext: failed length 1251\n");
}

TEST(Records, FileStatus) {
    // Two values change on the way. The 99 in rdev is sent as 0, and the mtime 0x100000005 loses
    // its high half and arrives as 5. Negative values such as the link count -2 keep their sign.
    ntStat st{7, 0xfffe, 0x81a4, -2, 500, -3, 99, 1234, -10, 0x100000005LL, 8};
    Bytes got = encodeWith([&](XDR *x) { return xdr_stat(x, &st); });
    EXPECT_EQ(
        got,
        Bytes(Wire().i(7).w(0xfffe).w(0x81a4).i(-2).i(500).i(-3).i(0).i(1234).i(-10).i(5).i(8)));
    ntStat back{};
    back.rdev = 42;
    ASSERT_TRUE(decodeAll(got, [&](XDR *x) { return xdr_stat(x, &back); }));
    EXPECT_EQ(back.ino, 0xfffe);
    EXPECT_EQ(back.nlink, -2);
    EXPECT_EQ(back.gid, -3);
    EXPECT_EQ(back.rdev, 42u);  // does not travel
    EXPECT_EQ(back.atime, -10);
    EXPECT_EQ(back.mtime, 5);
}

// The request grows with the version: extraText is sent from 24 on and extOptions at 34. Below 24
// the decoder supplies an empty extraText instead of leaving a null pointer.
TEST(Records, DebugRequestByVersion) {
    debugReq req{};
    req.opCode = 1;
    req.level = 2;
    req.logClass = 3;
    req.options = 4;
    req.hostName = const_cast<char *>("hostA");
    strcpy(req.logFileName, "/var/log/d");
    req.extraText = const_cast<char *>("more");
    req.extOptions = 9;
    struct Case {
        int version;
        Bytes wire;
        const char *extra;
        int ext;
    } cases[] = {
        {34, Wire().i(1).i(2).i(3).i(4).str("hostA").str("/var/log/d").str("more").i(9), "more", 9},
        {24, Wire().i(1).i(2).i(3).i(4).str("hostA").str("/var/log/d").str("more"), "more", -7},
        {23, Wire().i(1).i(2).i(3).i(4).str("hostA").str("/var/log/d"), "", -7},
    };
    for (const Case &c : cases) {
        ZQVHeader h = hdrOf(c.version);
        EXPECT_EQ(encodeWith([&](XDR *x) { return xdr_debugReq(x, &req, &h); }), c.wire)
            << c.version;
        debugReq back{};
        // A marker no sender uses here: -7 still present after decoding means that extOptions was
        // left untouched.
        back.extOptions = -7;
        ASSERT_TRUE(decodeAll(c.wire, [&](XDR *x) { return xdr_debugReq(x, &back, &h); }));
        EXPECT_STREQ(back.hostName, "hostA");
        EXPECT_STREQ(back.logFileName, "/var/log/d");
        EXPECT_STREQ(back.extraText, c.extra);
        EXPECT_EQ(back.extOptions, c.ext);
    }
    // A log file name that fills the whole field leaves no room for its end.
    debugReq back{};
    // Version 23 ends with the log file name, so nothing after that name can be the reason for the
    // failure.
    ZQVHeader h = hdrOf(23);
    EXPECT_FALSE(decodeAll(Wire().i(1).i(2).i(3).i(4).str("h").str(std::string(1024, 'f')),
                           [&](XDR *x) { return xdr_debugReq(x, &back, &h); }));
}

}  // namespace
