// Tests of the string-list, counter, name/float and named-set entries and
// their lists: golden words, the counter entry's flag and wide pairs, the
// release of a list whose entry fails, over-long set items, refused counts
// and the size bounds.
#include "batchlib/codec/entry_lists_xdr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>

#include "tests/batchlib/codec/codec_fixture.h"

namespace {

// Builds records and their expected bytes side by side, encodes the one, compares it with the
// other, decodes the bytes again and lets the codec's free mode release the result. Records are
// filled with heap arrays and dupText strings, since freeRec hands them to the codec for release.
// Several lists borrow an entry that lives on the test's stack, so such a list is not released
// with that entry still attached. Array blocks have room for one element at least, so a count of 0
// still asks for a zeroed block.
template <class T>
T *entryArray(int n) {
    return static_cast<T *>(std::calloc(static_cast<std::size_t>(n > 0 ? n : 1), sizeof(T)));
}

// The array is a heap block with one dupText result per item, and the record that takes it owns
// both.
char **entryStrs(std::initializer_list<const char *> items) {
    char **t = entryArray<char *>(static_cast<int>(items.size()));
    int i = 0;
    for (const char *s : items) t[i++] = dupText(s);
    return t;
}

// List elements travel behind a length word that counts itself: a body of 20 bytes is announced as
// 24.
Bytes entryElem(const Bytes &b) {
    return Wire().i(static_cast<int>(b.size()) + 4).bytes(b);
}

// The numbers 5 to 14 are used once each, so two fields swapped by the codec would change the
// words. The second list is empty, and only the flags vary between callers.
fiveStrCountEnt makeCountEnt(int flags) {
    fiveStrCountEnt e{dupText("a"),
                      dupText("b"),
                      dupText("c"),
                      dupText("d"),
                      dupText("e"),
                      5,
                      6,
                      7,
                      1,
                      entryStrs({"l1"}),
                      8,
                      flags,
                      0,
                      nullptr,
                      9,
                      10,
                      11,
                      12,
                      13,
                      14};
    return e;
}

// Words follow the record's field order, each list as its count and then its items, so the lone 0
// after the flags is the empty second list. The wide pairs repeat counter1, counter2 and value1 at
// the very end: (5, 6) and (6, 7). The caller picks flags and pairs separately, which lets a test
// build a message whose flag and tail disagree.
Bytes countEntWire(int flags, bool wide) {
    Wire w;
    w.str("a").str("b").str("c").str("d").str("e").i(5).i(6).i(7).i(1).str("l1").i(8).i(flags).i(0);
    w.i(9).i(10).i(11).i(12).i(13).i(14);
    if (wide)
        w.i(5).i(6).i(6).i(7);
    return w;
}

// String lists of length 1, 0 and 2 follow the leading texts and numbers, then one float pair and
// one string pair. The pair arrays come zeroed from entryArray and are filled once the record
// holds them.
strListEnt makeEntryStrListEnt() {
    strListEnt e{dupText("t1"),
                 dupText("t2"),
                 dupText("t3"),
                 1,
                 2,
                 3,
                 1,
                 entryStrs({"x"}),
                 0,
                 nullptr,
                 2,
                 entryStrs({"y", "zz"}),
                 1,
                 entryArray<strFloatPair>(1),
                 1,
                 entryArray<strPair>(1)};
    e.floatPairs[0] = {dupText("f"), 1.5f};
    e.strPairs[0] = {dupText("k"), dupText("v")};
    return e;
}

TEST(EntryListsWire, CounterEntryFlagAndWidePairs) {
    // flags 0 goes out as 1 and stays set in the caller's record; the wide
    // pairs carry (counter1, counter2) and (counter2, value1).
    fiveStrCountEnt e = makeCountEnt(0);
    bool ok = false;
    Bytes w = encodeRec(xdr_fiveStrCountEnt, &e, 34, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(w, countEntWire(1, true));
    EXPECT_EQ(e.flags & 0x1, 1);
    // Taken after the encode, when the flag is already set, so the estimate has to cover the 16
    // bytes of the wide pairs too.
    EXPECT_GE(xdrsize_fiveStrCountEnt(&e), static_cast<int>(w.size()));

    fiveStrCountEnt back{};
    unsigned pos = 0;
    ASSERT_TRUE(decodeRec(xdr_fiveStrCountEnt, &back, w, 34, 0, &pos));
    EXPECT_EQ(pos, w.size());
    EXPECT_EQ(back.counter1, 5);
    EXPECT_EQ(back.counter2, 6);
    EXPECT_EQ(back.value1, 7);
    EXPECT_EQ(back.value8, 14);
    freeRec(xdr_fiveStrCountEnt, &back);

    // Without mask 0x1 the decoder reads no wide pairs.
    Bytes plain = countEntWire(4, false);
    pos = 0;
    // back is reused from here on; the freeRec before each new decode keeps the earlier strings
    // from being lost when their pointers are overwritten.
    ASSERT_TRUE(decodeRec(xdr_fiveStrCountEnt, &back, plain, 34, 0, &pos));
    EXPECT_EQ(pos, plain.size());
    EXPECT_EQ(back.value1, 7);
    freeRec(xdr_fiveStrCountEnt, &back);

    // The wide pairs win over the plain words: value1 from pair B's high
    // word, counter2 from its low word.
    Bytes wide = countEntWire(1, false);
    // Pair A is (50, 99) and pair B is (60, 70), against plain words 5, 6 and 7. counter2 stands
    // in both pairs, and the 60 expected below shows that pair B decides it and the 99 is dropped.
    wide = Wire().bytes(wide).i(50).i(99).i(60).i(70);
    ASSERT_TRUE(decodeRec(xdr_fiveStrCountEnt, &back, wide, 34));
    EXPECT_EQ(back.counter1, 50);
    EXPECT_EQ(back.counter2, 60);
    EXPECT_EQ(back.value1, 70);
    freeRec(xdr_fiveStrCountEnt, &back);
    freeRec(xdr_fiveStrCountEnt, &e);
}

TEST(EntryListsWire, StringListEntriesAndNameFloats) {
    strListEnt ent = makeEntryStrListEnt();
    // Pairs inside an entry follow their count directly, with no length word of their own; a whole
    // entry in a list does get one, as listWire shows below.
    Bytes entWire = Wire()
                        .str("t1")
                        .str("t2")
                        .str("t3")
                        .i(1)
                        .i(2)
                        .i(3)
                        .i(1)
                        .str("x")
                        .i(0)
                        .i(2)
                        .str("y")
                        .str("zz")
                        .i(1)
                        .str("f")
                        .flt(1.5f)
                        .i(1)
                        .str("k")
                        .str("v");
    bool ok = false;
    EXPECT_EQ(encodeRec(xdr_strListEnt, &ent, 34, &ok), entWire);
    EXPECT_TRUE(ok);
    EXPECT_GE(xdrsize_strListEnt(&ent), static_cast<int>(entWire.size()));

    strListEntList list{1, entryStrs({"n"}), 1, &ent};
    Bytes listWire = Wire().i(1).str("n").i(1).bytes(entryElem(entWire));
    EXPECT_EQ(encodeRec(xdr_strListEntList, &list, 34, &ok), listWire);
    EXPECT_GE(xdrsize_strListEntList(&list), static_cast<int>(listWire.size()));
    strListEntList back{};
    ASSERT_TRUE(decodeRec(xdr_strListEntList, &back, listWire, 34));
    ASSERT_EQ(back.numEnts, 1);
    EXPECT_STREQ(back.ents[0].strPairs[0].value, "v");
    EXPECT_FLOAT_EQ(back.ents[0].floatPairs[0].value, 1.5f);
    EXPECT_STREQ(back.ents[0].list3[1], "zz");
    freeRec(xdr_strListEntList, &back);
    EXPECT_EQ(back.ents, nullptr);

    // Two empty lists: four ints, two records allocated.
    strListEntListPair pair{};
    unsigned pos = 0;
    // Each list is two counts, names and entries, so two empty lists take 4 * 4 = 16 bytes.
    ASSERT_TRUE(decodeRec(xdr_strListEntListPair, &pair, Wire().i(0).i(0).i(0).i(0), 34, 0, &pos));
    EXPECT_EQ(pos, 16u);
    ASSERT_NE(pair.first, nullptr);
    ASSERT_NE(pair.second, nullptr);
    EXPECT_EQ(pair.second->numEnts, 0);
    EXPECT_GE(xdrsize_strListEntListPair(&pair), 16);
    freeRec(xdr_strListEntListPair, &pair);
    EXPECT_EQ(pair.first, nullptr);

    nameFloatsEnt nf{dupText("nf"), 3, 1.0f, 2.0f, 3.0f, 4.0f};
    nameFloatsList nfl{1, &nf};
    Bytes nfWire = Wire().str("nf").i(3).flt(1.0f).flt(2.0f).flt(3.0f).flt(4.0f);
    EXPECT_EQ(encodeRec(xdr_nameFloatsList, &nfl, 34, &ok),
              Bytes(Wire().i(1).bytes(entryElem(nfWire))));
    // The 8 extra bytes are the list's count and the entry's length word.
    EXPECT_GE(xdrsize_nameFloatsList(&nfl), static_cast<int>(nfWire.size()) + 8);
    // Released as a single entry, because the list points at nf on the stack and must not free it.
    freeRec(xdr_nameFloatsEnt, &nf);
    // Detaching the borrowed entry first keeps the free pass from releasing a stack record, whose
    // strings are freed once by the last line.
    list.ents = nullptr;
    list.numEnts = 0;
    freeRec(xdr_strListEntList, &list);
    freeRec(xdr_strListEnt, &ent);
}

// A list whose third entry fails to decode ends empty, nothing left behind.
TEST(EntryListsFailures, CounterListWithBrokenThirdEntry) {
    Bytes good = countEntWire(1, true);
    Bytes broken = countEntWire(1, false);  // promises wide pairs it lacks
    // entryElem gives the broken entry a length that fits its real bytes, and it stands last, so
    // no later data can pass for the missing pairs.
    Bytes w = Wire().i(3).bytes(entryElem(good)).bytes(entryElem(good)).bytes(entryElem(broken));
    fiveStrCountList list{};
    EXPECT_FALSE(decodeRec(xdr_fiveStrCountList, &list, w, 34));
    // Two good entries came before the broken one. No freeRec follows, so the decoder itself must
    // release them before it empties the list.
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.ents, nullptr);

    fiveStrCountEnt e = makeCountEnt(1);
    fiveStrCountList full{1, &e};
    bool ok = false;
    Bytes fw = encodeRec(xdr_fiveStrCountList, &full, 34, &ok);
    EXPECT_GE(xdrsize_fiveStrCountList(&full), static_cast<int>(fw.size()));
    freeRec(xdr_fiveStrCountEnt, &e);
}

TEST(EntryListsNameSets, MembersAndOverlongItems) {
    nameSetMember m{dupText("m"), dupText("t"), 2, entryStrs({"i1", "i2"})};
    nameSetEnt set{dupText("s"), 1, &m};
    Bytes memberWire = Wire().str("m").str("t").i(2).str("i1").str("i2");
    bool ok = false;
    Bytes w = encodeRec(xdr_nameSetEnt, &set, 34, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(w, Bytes(Wire().str("s").i(1).bytes(entryElem(memberWire))));
    nameSetEnt back{};
    ASSERT_TRUE(decodeRec(xdr_nameSetEnt, &back, w, 34));
    ASSERT_EQ(back.numMembers, 1);
    EXPECT_STREQ(back.members[0].items[1], "i2");
    freeRec(xdr_nameSetEnt, &back);
    EXPECT_EQ(back.members, nullptr);

    // An item of 65 bytes fails; the member keeps no items.
    nameSetMember mb{};
    // The item "ok" precedes the overlong one, so an empty list afterwards means that it was
    // dropped again.
    Bytes longItem = Wire().str("m").str("t").i(2).str("ok").str(std::string(65, 'x'));
    EXPECT_FALSE(decodeRec(xdr_nameSetMember, &mb, longItem, 34));
    EXPECT_EQ(mb.numItems, 0);
    EXPECT_EQ(mb.items, nullptr);
    Bytes edge = Wire().str("m").str("t").i(1).str(std::string(64, 'x'));
    ASSERT_TRUE(decodeRec(xdr_nameSetMember, &mb, edge, 34));
    EXPECT_EQ(std::string(mb.items[0]), std::string(64, 'x'));
    freeRec(xdr_nameSetMember, &mb);

    // A failing second member leaves the set with the first one.
    Bytes two = Wire().str("s").i(2).bytes(entryElem(memberWire)).bytes(entryElem(longItem));
    EXPECT_FALSE(decodeRec(xdr_nameSetEnt, &back, two, 34));
    EXPECT_EQ(back.numMembers, 1);
    EXPECT_STREQ(back.members[0].name, "m");
    // Unlike the counter list, a failed set keeps its decoded member, so the caller still has to
    // release it.
    freeRec(xdr_nameSetEnt, &back);
    set.members = nullptr;
    set.numMembers = 0;
    freeRec(xdr_nameSetEnt, &set);
    freeRec(xdr_nameSetMember, &m);
}

TEST(EntryListsCounts, BadCountsAreRefused) {
    // 100000 entries cannot fit in the single word that follows the count. In the first message n
    // counts the names, so it is the names array that must stay null.
    for (int n : {-1, 100000}) {
        SCOPED_TRACE(n);
        strListEntList list{};
        EXPECT_FALSE(decodeRec(xdr_strListEntList, &list, Wire().i(n).i(0), 34));
        EXPECT_EQ(list.names, nullptr);
        nameFloatsList nfl{};
        EXPECT_FALSE(decodeRec(xdr_nameFloatsList, &nfl, Wire().i(n).i(0), 34));
        EXPECT_EQ(nfl.ents, nullptr);
        nameSetEnt set{};
        EXPECT_FALSE(decodeRec(xdr_nameSetEnt, &set, Wire().str("s").i(n).i(0), 34));
        EXPECT_EQ(set.members, nullptr);
        freeRec(xdr_nameSetEnt, &set);
        nameSetMember m{};
        EXPECT_FALSE(decodeRec(xdr_nameSetMember, &m, Wire().str("m").str("t").i(n), 34));
        EXPECT_EQ(m.items, nullptr);
    }
    // A null counter entry is still estimated at 8 bytes while a null name/float entry gives 0, so
    // 0 is not the rule for null records.
    EXPECT_EQ(xdrsize_fiveStrCountEnt(nullptr), 8);
    EXPECT_EQ(xdrsize_nameFloatsEnt(nullptr), 0);
}

}  // namespace
