// The smaller load-daemon record codecs against hand-written bytes, their
// count checks and truncations, and the size estimates.
#include "baselib/cluster/record_xdr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/baselib/xdr/xdr_test_util.h"

namespace {

Bytes intListWire() {
    return Wire().i(2).i(1).i(2).i(3).i(10).i(20).i(30).i(7).i(8).i(0);
}

TEST(IntListEntries, DecodesEntriesAndEmptyReply) {
    intListReply r{};
    ASSERT_TRUE(
        decodeAll(intListWire(), [&](XDR *x) { return xdr_intListEntries(x, &r, nullptr); }));
    ASSERT_EQ(r.count, 2);
    EXPECT_EQ(r.entries[0].tag2, 2);
    EXPECT_EQ(r.entries[0].values[2], 30);
    EXPECT_EQ(r.entries[1].valueCount, 0);
    EXPECT_EQ(r.entries[1].values, nullptr);
    EXPECT_EQ(encodeWith([&](XDR *x) { return xdr_intListEntries(x, &r, nullptr); }),
              intListWire());
    freeWith([&](XDR *x) { return xdr_intListEntries(x, &r, nullptr); });
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(r.entries, nullptr);

    ASSERT_TRUE(decodeAll(Wire().i(0), [&](XDR *x) { return xdr_intListEntries(x, &r, nullptr); }));
    EXPECT_EQ(r.count, 0);
}

TEST(HostLoadEnt, StatusWordsFollowTheIndexCount) {
    struct Case {
        int nIdx;
        int words;
    };
    for (Case c : {Case{31, 2}, Case{32, 3}, Case{33, 3}, Case{0, 2}}) {
        SCOPED_TRACE(c.nIdx);
        EXPECT_EQ(hostLoadStatusWords(c.nIdx), c.words);
        Wire w;
        w.str("hostB");
        for (int i = 0; i < c.words; ++i) w.i(i + 1);
        for (int i = 0; i < c.nIdx; ++i) w.flt(static_cast<float>(i) / 2);
        hostLoadEnt e{};
        unsigned pos = 0;
        ASSERT_TRUE(decodeAll(
            w, [&](XDR *x) { return xdr_hostLoadEnt(x, &e, nullptr, c.nIdx); }, &pos));
        EXPECT_EQ(pos, w.get().size());
        EXPECT_STREQ(e.hostName, "hostB");
        EXPECT_EQ(e.status[c.words - 1], c.words);
        EXPECT_EQ(e.status[c.words], 0);  // the spare word
        if (c.nIdx > 0) {
            EXPECT_FLOAT_EQ(e.li[c.nIdx - 1], static_cast<float>(c.nIdx - 1) / 2);
        }
        EXPECT_EQ(encodeWith([&](XDR *x) { return xdr_hostLoadEnt(x, &e, nullptr, c.nIdx); }),
                  w.get());
        freeWith([&](XDR *x) { return xdr_hostLoadEnt(x, &e, nullptr, c.nIdx); });
        EXPECT_EQ(e.status, nullptr);
    }
}

TEST(FixedRecords, PlaceEntAndLoadVectorsTravel) {
    placeEnt p{"node7", 4};
    Bytes pw = Wire().str("node7").i(4);
    EXPECT_EQ(encodeWith([&](XDR *x) { return xdr_placeEnt(x, &p, nullptr); }), pw);
    placeEnt q{};
    ASSERT_TRUE(decodeAll(pw, [&](XDR *x) { return xdr_placeEnt(x, &q, nullptr); }));
    EXPECT_STREQ(q.hostName, "node7");
    EXPECT_EQ(q.numTask, 4);
    // A 64-byte name does not fit the 64-byte field with its terminator.
    EXPECT_FALSE(decodeAll(Wire().str(std::string(64, 'h')).i(1),
                           [&](XDR *x) { return xdr_placeEnt(x, &q, nullptr); }));

    loadVectors lv{};
    lv.int1 = 1;
    lv.int2 = 2;
    lv.vector1[29] = 3.5f;
    lv.vector2[0] = 4.5f;
    Wire lw;
    lw.i(1).i(2);
    for (int i = 0; i < 60; ++i) lw.flt(i == 29 ? 3.5f : i == 30 ? 4.5f : 0.0f);
    EXPECT_EQ(encodeWith([&](XDR *x) { return xdr_loadVectors(x, &lv, nullptr); }), lw.get());
}

TEST(CountedLists, TravelBothWays) {
    Bytes tw = Wire().i(2).i(9).str("a").str("bc");
    taggedStrList t{};
    ASSERT_TRUE(decodeAll(tw, [&](XDR *x) { return xdr_taggedStrList(x, &t, nullptr); }));
    EXPECT_EQ(t.tag, 9);
    EXPECT_STREQ(t.strings[1], "bc");
    EXPECT_EQ(encodeWith([&](XDR *x) { return xdr_taggedStrList(x, &t, nullptr); }), tw);
    freeWith([&](XDR *x) { return xdr_taggedStrList(x, &t, nullptr); });
    EXPECT_EQ(t.strings, nullptr);

    Bytes cw = Wire().i(1).i(2).str("auth").i(2).str("k1").str("v1").str("k2").str("");
    codedStrPairList c{};
    ASSERT_TRUE(decodeAll(cw, [&](XDR *x) { return xdr_codedStrPairList(x, &c, nullptr); }));
    EXPECT_EQ(c.code2, 2);
    EXPECT_STREQ(c.name, "auth");
    EXPECT_STREQ(c.names[1], "k2");
    EXPECT_STREQ(c.values[1], "");
    EXPECT_EQ(encodeWith([&](XDR *x) { return xdr_codedStrPairList(x, &c, nullptr); }), cw);
    freeWith([&](XDR *x) { return xdr_codedStrPairList(x, &c, nullptr); });
    EXPECT_EQ(c.count, 0);

    Bytes iw = Wire().i(5).i(6).i(3).i(1).i(2).i(3);
    intPairList p{};
    ASSERT_TRUE(decodeAll(iw, [&](XDR *x) { return xdr_intPairList(x, &p, nullptr); }));
    EXPECT_EQ(p.second, 6);
    EXPECT_EQ(p.values[2], 3);
    EXPECT_EQ(encodeWith([&](XDR *x) { return xdr_intPairList(x, &p, nullptr); }), iw);
    freeWith([&](XDR *x) { return xdr_intPairList(x, &p, nullptr); });
    EXPECT_EQ(p.values, nullptr);
}

// Oversize and negative counts are refused before anything is allocated.
TEST(CountedLists, RefuseCountsBeyondTheInput) {
    struct Case {
        const char *name;
        Bytes wire;
        XdrFn decode;
    };
    const Case cases[] = {
        {"int list", Wire().i(0x40000000),
         [](XDR *x) {
             intListReply r{};
             return xdr_intListEntries(x, &r, nullptr);
         }},
        {"int list values", Wire().i(1).i(0).i(0).i(0x7fffffff),
         [](XDR *x) {
             intListReply r{};
             return xdr_intListEntries(x, &r, nullptr);
         }},
        {"tagged", Wire().i(-1).i(0),
         [](XDR *x) {
             taggedStrList t{};
             return xdr_taggedStrList(x, &t, nullptr);
         }},
        {"coded pairs", Wire().i(0).i(0).str("n").i(0x20000000),
         [](XDR *x) {
             codedStrPairList c{};
             return xdr_codedStrPairList(x, &c, nullptr);
         }},
        {"int pairs", Wire().i(0).i(0).i(1000).i(1),
         [](XDR *x) {
             intPairList p{};
             return xdr_intPairList(x, &p, nullptr);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(decodeAll(c.wire, c.decode));
    }
}

TEST(RecordTruncation, EveryCutFailsAndTheWholeDecodes) {
    struct Cut {
        const char *name;
        Bytes wire;
        XdrFn decode;
    };
    Wire load;
    load.str("h").i(1).i(2).flt(1).flt(2);
    Wire lv;
    lv.i(1).i(2);
    for (int i = 0; i < 60; ++i) lv.flt(1);
    const Cut cuts[] = {
        {"int list", intListWire(),
         [](XDR *x) {
             intListReply r{};
             bool ok = xdr_intListEntries(x, &r, nullptr);
             freeWith([&](XDR *f) { return xdr_intListEntries(f, &r, nullptr); });
             return ok;
         }},
        {"host load", load,
         [](XDR *x) {
             hostLoadEnt e{};
             bool ok = xdr_hostLoadEnt(x, &e, nullptr, 2);
             freeWith([&](XDR *f) { return xdr_hostLoadEnt(f, &e, nullptr, 2); });
             return ok;
         }},
        {"place", Wire().str("abc").i(1),
         [](XDR *x) {
             placeEnt p{};
             return xdr_placeEnt(x, &p, nullptr);
         }},
        {"load vectors", lv,
         [](XDR *x) {
             loadVectors v{};
             return xdr_loadVectors(x, &v, nullptr);
         }},
        {"tagged", Wire().i(2).i(9).str("a").str("bc"),
         [](XDR *x) {
             taggedStrList t{};
             bool ok = xdr_taggedStrList(x, &t, nullptr);
             freeWith([&](XDR *f) { return xdr_taggedStrList(f, &t, nullptr); });
             return ok;
         }},
        {"coded pairs", Wire().i(1).i(2).str("auth").i(1).str("k").str("v"),
         [](XDR *x) {
             codedStrPairList c{};
             bool ok = xdr_codedStrPairList(x, &c, nullptr);
             freeWith([&](XDR *f) { return xdr_codedStrPairList(f, &c, nullptr); });
             return ok;
         }},
        {"int pairs", Wire().i(5).i(6).i(2).i(1).i(2),
         [](XDR *x) {
             intPairList p{};
             bool ok = xdr_intPairList(x, &p, nullptr);
             freeWith([&](XDR *f) { return xdr_intPairList(f, &p, nullptr); });
             return ok;
         }},
    };
    for (const Cut &c : cuts) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(decodeAll(c.wire, c.decode));
        for (size_t n = 0; n < c.wire.size(); ++n)
            EXPECT_FALSE(decodeWith(c.wire, n, c.decode)) << "cut at " << n;
    }
}

TEST(SizeEstimates, MatchTheirRules) {
    char abc[] = "abc", k[] = "key", v[] = "value12";
    char *list[] = {abc, nullptr};
    char *keys[] = {k}, *values[] = {v};
    EXPECT_EQ(xdrsize_paddedStr(nullptr), 8);
    EXPECT_EQ(xdrsize_paddedStr(""), 8);
    EXPECT_EQ(xdrsize_paddedStr("abc"), 12);
    EXPECT_EQ(xdrsize_paddedStr("abcd"), 12);
    EXPECT_EQ(xdrsize_strList(list, 2), 28);
    EXPECT_EQ(xdrsize_strList(nullptr, 0), 8);
    EXPECT_EQ(xdrsize_keyValue("key", "value12"), 12 + 16);
    EXPECT_EQ(xdrsize_keyValueArray(keys, values, 1), 4 + 8 + 12);
    EXPECT_EQ(xdrsize_keyValueArray(keys, values, 0), 0);
    EXPECT_EQ(xdrsize_keyValueArray(nullptr, nullptr, 3), 0);
    EXPECT_EQ(xdrsize_loadAdjReq("select[mem]", 0), 16 + 4);
    EXPECT_EQ(xdrsize_loadAdjReq(nullptr, 2), 4 + 4 + 136);
    EXPECT_EQ(xdrsize_itemEstimate(3), 308);
    EXPECT_EQ(xdrsize_textsEstimate("abc", nullptr, 2, 1), 310 + 8 + 8 + 12 + 8);
    EXPECT_EQ(xdrsize_int32(), 4);
}

}  // namespace
