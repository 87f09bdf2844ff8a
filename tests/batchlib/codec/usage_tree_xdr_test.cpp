// Tests of the usage-statistics tree, the selector-led named lists and the
// value-series lists: golden words, empty lists, decode-side arrays, refused
// counts and the size bounds.
#include "batchlib/codec/usage_tree_xdr.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/batchlib/codec/codec_fixture.h"

namespace {

template <class T>
T *usageArray(int n) {
    return static_cast<T *>(std::calloc(static_cast<std::size_t>(n > 0 ? n : 1), sizeof(T)));
}

Bytes usageElem(const Bytes &b) {
    return Wire().i(static_cast<int>(b.size()) + 4).bytes(b);
}

rsrcUsageTree makeUsageTree() {
    rsrcUsageTree t{9, 1, usageArray<rsrcUsageBranch>(1)};
    rsrcUsageBranch &g = t.groups[0];
    g = {dupText("g"), 3, 1, usageArray<rsrcUsageItem>(1)};
    g.items[0] = {dupText("it"), {1, 2, 3, 4, 0.5f, 1.5f}, 1, usageArray<rsrcUsageLeaf>(1)};
    g.items[0].subItems[0] = {dupText("leaf"), {5, 6, 7, 8, 2.5f, 3.5f}};
    return t;
}

Bytes usageStatsWire(int a, int b, int c, int d, float e, float f) {
    return Wire().i(a).i(b).i(c).i(d).flt(e).flt(f);
}

twoStrNamedLists *makeUsageNamed() {
    auto *r = usageArray<twoStrNamedLists>(1);
    *r = {dupText("t1"), dupText("t2"), 1, usageArray<namedStrIntList>(1)};
    r->lists[0] = {dupText("l"), 2, usageArray<strIntPair>(2)};
    r->lists[0].pairs[0] = {dupText("a"), 1};
    r->lists[0].pairs[1] = {dupText("b"), -2};
    return r;
}

fourStrSeriesEnt makeUsageSeries(int n) {
    fourStrSeriesEnt e{dupText("a"),
                       dupText("b"),
                       dupText("c"),
                       dupText("d"),
                       7,
                       n,
                       usageArray<int>(n),
                       usageArray<double>(n),
                       usageArray<double>(n),
                       usageArray<int>(n),
                       usageArray<double>(n)};
    for (int i = 0; i < n; i++) {
        e.itemInt1[i] = 10 + i;
        e.itemDouble1[i] = 0.25 + i;
        e.itemDouble2[i] = 0.5 + i;
        e.itemInt2[i] = 20 + i;
        e.itemDouble3[i] = 0.75 + i;
    }
    return e;
}

TEST(UsageTreeWire, GoldenWords) {
    rsrcUsageTree tree = makeUsageTree();
    Bytes leaf = Wire().str("leaf").bytes(usageElem(usageStatsWire(5, 6, 7, 8, 2.5f, 3.5f)));
    Bytes item = Wire()
                     .str("it")
                     .bytes(usageElem(usageStatsWire(1, 2, 3, 4, 0.5f, 1.5f)))
                     .i(1)
                     .bytes(usageElem(leaf));
    // A group sends numItems before kind.
    Bytes group = Wire().str("g").i(1).i(3).bytes(usageElem(item));
    bool ok = false;
    Bytes got = encodeRec(xdr_rsrcUsageTree, &tree, 34, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(got, Bytes(Wire().i(9).i(1).bytes(usageElem(group))));
    EXPECT_GE(xdrsize_rsrcUsageTree(&tree), static_cast<int>(got.size()));

    rsrcUsageTree back{};
    ASSERT_TRUE(decodeRec(xdr_rsrcUsageTree, &back, got, 34));
    ASSERT_EQ(back.numGroups, 1);
    EXPECT_EQ(back.groups[0].kind, 3);
    EXPECT_FLOAT_EQ(back.groups[0].items[0].subItems[0].stats.stat6, 3.5f);
    EXPECT_STREQ(back.groups[0].items[0].subItems[0].name, "leaf");
    freeRec(xdr_rsrcUsageTree, &back);
    EXPECT_EQ(back.groups, nullptr);
    freeRec(xdr_rsrcUsageTree, &tree);

    // Two items of a series: int, double, double, int, double per item.
    fourStrSeriesEnt series = makeUsageSeries(2);
    got = encodeRec(xdr_fourStrSeriesEnt, &series, 34, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(got, Bytes(Wire()
                             .str("a")
                             .str("b")
                             .str("c")
                             .str("d")
                             .i(7)
                             .i(2)
                             .i(10)
                             .dbl(0.25)
                             .dbl(0.5)
                             .i(20)
                             .dbl(0.75)
                             .i(11)
                             .dbl(1.25)
                             .dbl(1.5)
                             .i(21)
                             .dbl(1.75)));
    EXPECT_GE(xdrsize_fourStrSeriesEnt(&series), static_cast<int>(got.size()));
    seriesList list{1, &series};
    Bytes listWire = encodeRec(xdr_seriesList, &list, 34, &ok);
    EXPECT_EQ(listWire, Bytes(Wire().i(1).bytes(usageElem(got))));
    EXPECT_GE(xdrsize_seriesList(&list), static_cast<int>(listWire.size()));
    seriesList listBack{};
    ASSERT_TRUE(decodeRec(xdr_seriesList, &listBack, listWire, 34));
    ASSERT_EQ(listBack.numEnts, 1);
    EXPECT_EQ(listBack.ents[0].itemInt2[1], 21);
    EXPECT_DOUBLE_EQ(listBack.ents[0].itemDouble3[1], 1.75);
    freeRec(xdr_seriesList, &listBack);
    freeRec(xdr_fourStrSeriesEnt, &series);

    selNamedLists sel{0, makeUsageNamed()};
    Bytes pairs =
        Wire().bytes(usageElem(Wire().str("a").i(1))).bytes(usageElem(Wire().str("b").i(-2)));
    Bytes namedList = Wire().str("l").i(2).bytes(pairs);
    got = encodeRec(xdr_selNamedLists, &sel, 34, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(got, Bytes(Wire().i(-1).str("t1").str("t2").i(1).bytes(usageElem(namedList))));
    EXPECT_GE(xdrsize_selNamedLists(&sel), static_cast<int>(got.size()));
    selNamedLists selBack{};
    ASSERT_TRUE(decodeRec(xdr_selNamedLists, &selBack, got, 34));
    ASSERT_NE(selBack.rec, nullptr);
    EXPECT_EQ(selBack.rec->lists[0].pairs[1].value, -2);
    freeRec(xdr_selNamedLists, &selBack);
    EXPECT_EQ(selBack.rec, nullptr);
    freeRec(xdr_selNamedLists, &sel);
}

TEST(UsageTreeWire, EmptyShapes) {
    bool ok = false;
    rsrcUsageTree tree{4, 0, nullptr};
    EXPECT_EQ(encodeRec(xdr_rsrcUsageTree, &tree, 34, &ok), Bytes(Wire().i(4).i(0)));
    selNamedLists sel{0, nullptr};
    EXPECT_EQ(encodeRec(xdr_selNamedLists, &sel, 34, &ok), Bytes(Wire().i(0)));
    selNamedLists selBack{};
    ASSERT_TRUE(decodeRec(xdr_selNamedLists, &selBack, Wire().i(0), 34));
    EXPECT_EQ(selBack.rec, nullptr);
    fourStrSeriesEnt series{dupText(""), dupText(""), dupText(""), dupText(""), 1,      0,
                            nullptr,     nullptr,     nullptr,     nullptr,     nullptr};
    Bytes w = encodeRec(xdr_fourStrSeriesEnt, &series, 34, &ok);
    EXPECT_EQ(w, Bytes(Wire().str("").str("").str("").str("").i(1).i(0)));
    freeRec(xdr_fourStrSeriesEnt, &series);

    // A group without items still gets an item array on decode.
    rsrcUsageBranch group{};
    ASSERT_TRUE(decodeRec(xdr_rsrcUsageBranch, &group, Wire().str("g").i(0).i(2), 34));
    EXPECT_NE(group.items, nullptr);
    EXPECT_EQ(group.numItems, 0);
    freeRec(xdr_rsrcUsageBranch, &group);
    EXPECT_EQ(group.items, nullptr);
}

// Negative counts and counts the bytes cannot hold are refused before the
// array is allocated, for the groups and items that once allocated on every
// decode too.
TEST(UsageTreeCounts, BadCountsAreRefused) {
    for (int n : {-1, -100000, 5000}) {
        SCOPED_TRACE(n);
        rsrcUsageTree tree{};
        EXPECT_FALSE(decodeRec(xdr_rsrcUsageTree, &tree, Wire().i(1).i(n).i(0), 34));
        EXPECT_EQ(tree.groups, nullptr);
        rsrcUsageBranch group{};
        EXPECT_FALSE(decodeRec(xdr_rsrcUsageBranch, &group, Wire().str("g").i(n).i(0), 34));
        EXPECT_EQ(group.items, nullptr);
        EXPECT_EQ(group.name, nullptr);
        fourStrSeriesEnt e{};
        EXPECT_FALSE(decodeRec(xdr_fourStrSeriesEnt, &e,
                               Wire().str("").str("").str("").str("").i(0).i(n).i(1), 34));
        EXPECT_EQ(e.itemInt1, nullptr);
        selNamedLists sel{};
        EXPECT_FALSE(decodeRec(xdr_selNamedLists, &sel, Wire().i(-1).str("a").str("b").i(n), 34));
        EXPECT_EQ(sel.rec, nullptr);
    }
}

}  // namespace
