// Tests of the small string, integer and time records and of the typed,
// optional-string and resize records: golden words, gates on flag words,
// capped times, empty and refused counts, releases after failures, and the
// size bounds.
#include "batchlib/codec/small_records_xdr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>

#include "baselib/cluster/hxd_request.h"
#include "batchlib/codec/list_xdr.h"
#include "batchlib/codec/submit_reply_xdr.h"
#include "tests/batchlib/codec/codec_fixture.h"
#include "winlib/qwz_errno.h"

namespace {

char **smallStrs(std::initializer_list<const char *> items) {
    char **t = static_cast<char **>(std::calloc(items.size() + 1, sizeof(char *)));
    int i = 0;
    for (const char *s : items) t[i++] = dupText(s);
    return t;
}

int *smallInts(std::initializer_list<int> items) {
    int *v = static_cast<int *>(std::calloc(items.size() + 1, sizeof(int)));
    int i = 0;
    for (int x : items) v[i++] = x;
    return v;
}

// A record with its codec, size routine (null when it has none) and the
// words it must encode to.
struct SmallRecCase {
    const char *name;
    std::function<Bytes(bool *)> encode;
    std::function<int()> size;
    Bytes want;
};

TEST(SmallRecordsWire, GoldenWords) {
    strPair pair{dupText("n"), dupText("vv")};
    intStrInt isi{1, dupText("abc"), 2};
    intTwoTimes times{3, 100, static_cast<time_t>(1) << 40};
    countedStrList counted{2, smallStrs({"a", ""})};
    countedStrList noTexts{};
    strListWithText withText{1, smallStrs({"x"}), nullptr};
    flaggedStrList flagged{0x3, 1, smallStrs({"f"})};
    flaggedStrList unflagged{0x5, 1, smallStrs({"f"})};
    intList il{2, smallInts({7, -7})};
    namedStrList named{4, 1, dupText("nm"), smallStrs({"s"})};
    strListAndPairs andPairs{1, 2, smallStrs({"t"}), smallStrs({"p1", "p2"}), smallInts({10, 20})};
    typedStrEnt typed{5, dupText("ty")};
    typedStrList typedList{dupText("tl"), 1,
                           static_cast<typedStrEnt *>(std::calloc(1, sizeof(typedStrEnt)))};
    typedList.ents[0] = {6, dupText("e")};
    intStrListRec isl{8, dupText("a"), 2, smallStrs({"b", "c"}), dupText("d")};
    twoStrListsRec two{1, 2, smallStrs({"a"}), smallStrs({"b", "c"}), smallInts({1, 2})};
    twoIntStrRec tis{nullptr, 11, 12};
    optStrRec optOff{6, nullptr};
    optStrRec optOn{1, dupText("on")};
    fourIntRec four{1, 2, 3, 4};
    resizeJobReq resize{jobIdOf(1234, 5), 1, 2, 4, dupText("cmd")};

    Bytes typedElem = Wire().i(6).str("e");
    // The descriptor engine: one type (index 0) of five fields {id, wire
    // code, referenced type}: the job ID of 8 bytes, three ints, a string;
    // the record as object 0 (type 0, one element of 28 bytes) with the job
    // ID of 1234[5] as its two words, low first; then the end block.
    Wire resizeWire;
    resizeWire.i(1).i(0).i(5);
    resizeWire.i(0).i(8).i(-1).i(1).i(4).i(-1).i(2).i(4).i(-1).i(3).i(4).i(-1).i(4).i(-2).i(-1);
    resizeWire.i(0).i(0).i(1).i(28);
    resizeWire.i(1234).i(5).i(1).i(2).i(4).str("cmd");
    resizeWire.i(-1).i(-1).i(-1).i(-1);
    const SmallRecCase cases[] = {
        {"strPair", [&](bool *ok) { return encodeRec(xdr_strPair, &pair, 34, ok); }, nullptr,
         Wire().str("n").str("vv")},
        {"intStrInt", [&](bool *ok) { return encodeRec(xdr_intStrInt, &isi, 34, ok); }, nullptr,
         Wire().i(1).str("abc").i(2)},
        // A time past 32 bits travels as the largest word xdr_time_t sends.
        {"intTwoTimes", [&](bool *ok) { return encodeRec(xdr_intTwoTimes, &times, 34, ok); },
         nullptr, Wire().i(3).i(100).i(2147483647)},
        {"countedStrList",
         [&](bool *ok) { return encodeRec(xdr_countedStrList, &counted, 34, ok); },
         [&] { return xdrsize_countedStrList(&counted); }, Wire().i(2).str("a").str("")},
        {"countedStrList empty",
         [&](bool *ok) { return encodeRec(xdr_countedStrList, &noTexts, 34, ok); },
         [&] { return xdrsize_countedStrList(&noTexts); }, Wire().i(0)},
        {"strListWithText null trailer",
         [&](bool *ok) { return encodeRec(xdr_strListWithText, &withText, 34, ok); },
         [&] { return xdrsize_strListWithText(&withText); }, Wire().i(1).str("x").str("")},
        {"flaggedStrList 0x2",
         [&](bool *ok) { return encodeRec(xdr_flaggedStrList, &flagged, 34, ok); },
         [&] { return xdrsize_flaggedStrList(&flagged); }, Wire().i(3).i(1).str("f")},
        {"flaggedStrList without 0x2",
         [&](bool *ok) { return encodeRec(xdr_flaggedStrList, &unflagged, 34, ok); },
         [&] { return xdrsize_flaggedStrList(&unflagged); }, Wire().i(5)},
        {"intList", [&](bool *ok) { return encodeRec(xdr_intList, &il, 34, ok); },
         [&] { return xdrsize_intList(&il); }, Wire().i(2).i(7).i(-7)},
        {"namedStrList", [&](bool *ok) { return encodeRec(xdr_namedStrList, &named, 34, ok); },
         [&] { return xdrsize_namedStrList(&named); }, Wire().i(4).i(1).str("nm").str("s")},
        {"strListAndPairs",
         [&](bool *ok) { return encodeRec(xdr_strListAndPairs, &andPairs, 34, ok); },
         [&] { return xdrsize_strListAndPairs(&andPairs); },
         Wire().i(1).i(2).str("t").str("p1").i(10).str("p2").i(20)},
        {"typedStrEnt", [&](bool *ok) { return encodeRec(xdr_typedStrEnt, &typed, 34, ok); },
         [&] { return xdrsize_typedStrEnt(&typed); }, Wire().i(5).str("ty")},
        {"typedStrList", [&](bool *ok) { return encodeRec(xdr_typedStrList, &typedList, 34, ok); },
         [&] { return xdrsize_typedStrList(&typedList); },
         Wire().str("tl").i(1).i(static_cast<int>(typedElem.size()) + 4).bytes(typedElem)},
        {"intStrListRec", [&](bool *ok) { return encodeRec(xdr_intStrListRec, &isl, 34, ok); },
         nullptr, Wire().i(8).str("a").i(2).str("b").str("c").str("d")},
        {"twoStrListsRec", [&](bool *ok) { return encodeRec(xdr_twoStrListsRec, &two, 34, ok); },
         nullptr, Wire().i(1).i(2).str("a").str("b").str("c").i(1).i(2)},
        // A null text travels as "".
        {"twoIntStrRec", [&](bool *ok) { return encodeRec(xdr_twoIntStrRec, &tis, 34, ok); },
         [&] { return xdrsize_twoIntStrRec(&tis); }, Wire().i(11).i(12).str("")},
        {"optStrRec flag 6", [&](bool *ok) { return encodeRec(xdr_optStrRec, &optOff, 34, ok); },
         [&] { return xdrsize_optStrRec(&optOff); }, Wire().i(6)},
        {"optStrRec flag 1", [&](bool *ok) { return encodeRec(xdr_optStrRec, &optOn, 34, ok); },
         [&] { return xdrsize_optStrRec(&optOn); }, Wire().i(1).str("on")},
        {"fourIntRec", [&](bool *ok) { return encodeRec(xdr_fourIntRec, &four, 34, ok); }, nullptr,
         Wire().i(1).i(2).i(3).i(4)},
        {"resizeJobReq", [&](bool *ok) { return encodeRec(xdr_resizeJobReq, &resize, 34, ok); },
         [&] { return xdrsize_resizeJobReq(&resize); }, resizeWire},
    };
    for (const SmallRecCase &c : cases) {
        SCOPED_TRACE(c.name);
        bool ok = false;
        Bytes got = c.encode(&ok);
        EXPECT_TRUE(ok);
        if (!c.want.empty()) {
            EXPECT_EQ(got, c.want);
        }
        if (c.size) {
            EXPECT_GE(c.size(), static_cast<int>(got.size()));
        }
    }
    EXPECT_EQ(times.time2, static_cast<time_t>(1) << 40);  // the caller's value stays
    EXPECT_EQ(xdrsize_twoIntStrRec(&tis), 16);

    // The resize request's body: its five fields in descriptor order, jobId
    // as two words, behind the engine's description of the record.
    bool ok = false;
    Bytes rw = encodeRec(xdr_resizeJobReq, &resize, 34, &ok);
    ASSERT_TRUE(ok);
    resizeJobReq back{};
    ASSERT_TRUE(decodeRec(xdr_resizeJobReq, &back, rw, 34));
    EXPECT_EQ(back.jobId, jobIdOf(1234, 5));
    EXPECT_EQ(back.options, 1);
    EXPECT_EQ(back.max, 4);
    EXPECT_STREQ(back.notifyCmd, "cmd");
    std::free(back.notifyCmd);

    freeRec(xdr_strPair, &pair);
    freeRec(xdr_intStrInt, &isi);
    freeRec(xdr_countedStrList, &counted);
    freeRec(xdr_strListWithText, &withText);
    freeRec(xdr_flaggedStrList, &flagged);
    freeRec(xdr_flaggedStrList, &unflagged);
    freeRec(xdr_intList, &il);
    freeRec(xdr_namedStrList, &named);
    freeRec(xdr_strListAndPairs, &andPairs);
    freeRec(xdr_typedStrEnt, &typed);
    freeRec(xdr_typedStrList, &typedList);
    freeRec(xdr_intStrListRec, &isl);
    freeRec(xdr_twoStrListsRec, &two);
    freeRec(xdr_optStrRec, &optOn);
    std::free(resize.notifyCmd);
}

TEST(SmallRecordsDecode, EmptyGatedAndFailedLists) {
    countedStrList counted{};
    ASSERT_TRUE(decodeRec(xdr_countedStrList, &counted, Wire().i(0), 34));
    EXPECT_EQ(counted.texts, nullptr);

    // Without mask 0x2 nothing follows the flag word.
    flaggedStrList flagged{};
    unsigned pos = 0;
    ASSERT_TRUE(decodeRec(xdr_flaggedStrList, &flagged, Wire().i(4).i(1).str("x"), 34, 0, &pos));
    EXPECT_EQ(pos, 4u);
    EXPECT_EQ(flagged.texts, nullptr);

    // A failed int list keeps no array; a failed encode leaves the caller's.
    intList il{};
    EXPECT_FALSE(decodeRec(xdr_intList, &il, Wire().i(3).i(1).i(2), 34));
    EXPECT_EQ(il.values, nullptr);
    EXPECT_EQ(il.numValues, 0);
    intList mine{2, smallInts({1, 2})};
    bool ok = true;
    encodeWith([&](XDR *x) { return xdr_intList(x, &mine, nullptr); }, &ok, 8);
    EXPECT_FALSE(ok);
    ASSERT_NE(mine.values, nullptr);
    EXPECT_EQ(mine.values[1], 2);
    freeRec(xdr_intList, &mine);

    // A string of the list that fails leaves nothing behind.
    countedStrList cut{};
    EXPECT_FALSE(decodeRec(xdr_countedStrList, &cut, Wire().i(2).str("a").i(5), 34));
    EXPECT_EQ(cut.texts, nullptr);
    EXPECT_EQ(cut.count, 0);
    intStrListRec isl{};
    EXPECT_FALSE(decodeRec(xdr_intStrListRec, &isl, Wire().i(1).str("t").i(2).str("a").i(9), 34));
    EXPECT_EQ(isl.texts, nullptr);
    EXPECT_EQ(isl.text, nullptr);

    // The empty named entry gets an array; a list of two entries whose
    // second is cut keeps nothing.
    nameListEnt ent{};
    Bytes entWire = Wire().str("n").i(0).i(1).i(2).str("t");
    ASSERT_TRUE(decodeRec(xdr_nameListEnt, &ent, entWire, 34));
    EXPECT_NE(ent.texts, nullptr);
    EXPECT_EQ(ent.value2, 2);
    freeRec(xdr_nameListEnt, &ent);
    EXPECT_EQ(ent.texts, nullptr);
    Bytes e = Wire().i(static_cast<int>(entWire.size()) + 4).bytes(entWire);
    nameListEntList nl{};
    ASSERT_TRUE(decodeRec(xdr_nameListEntList, &nl, Wire().i(7).i(2).bytes(e).bytes(e), 34));
    EXPECT_GE(xdrsize_nameListEntList(&nl), static_cast<int>(8 + 2 * e.size()));
    freeRec(xdr_nameListEntList, &nl);
    EXPECT_FALSE(decodeRec(xdr_nameListEntList, &nl, Wire().i(7).i(2).bytes(e).i(40).str("n"), 34));
    EXPECT_EQ(nl.ents, nullptr);

    // Negative counts and counts the bytes cannot hold.
    for (int n : {-1, 100000}) {
        SCOPED_TRACE(n);
        strListAndPairs sp{};
        EXPECT_FALSE(decodeRec(xdr_strListAndPairs, &sp, Wire().i(0).i(n).i(0), 34));
        EXPECT_EQ(sp.pairStrs, nullptr);
        EXPECT_EQ(sp.pairInts, nullptr);
        twoStrListsRec two{};
        EXPECT_FALSE(decodeRec(xdr_twoStrListsRec, &two, Wire().i(0).i(n).i(0), 34));
        EXPECT_EQ(two.valuesB, nullptr);
        namedStrList named{};
        EXPECT_FALSE(decodeRec(xdr_namedStrList, &named, Wire().i(0).i(n).str("n"), 34));
        EXPECT_EQ(named.texts, nullptr);
        EXPECT_EQ(named.name, nullptr);
        nameListEnt bad{};
        EXPECT_FALSE(decodeRec(xdr_nameListEnt, &bad, Wire().str("n").i(n).i(0), 34));
        EXPECT_EQ(bad.texts, nullptr);
    }

    // The two records without a codec here are sized by their formula.
    threeStrRec three{};
    EXPECT_EQ(xdrsize_threeStrRec(&three), 3 * 8 + 40);
    char abc[] = "abc";
    three.text3 = abc;
    EXPECT_EQ(xdrsize_threeStrRec(&three), 8 + 8 + 12 + 40);
    twoStrRec twoStr{abc, 0, 0, 0, 0, 0, abc};
    EXPECT_EQ(xdrsize_twoStrRec(&twoStr), 12 + 12 + 32);
}

}  // namespace
