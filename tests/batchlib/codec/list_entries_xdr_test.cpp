// Tests of the list replies of larger entry records: round trips, wire
// order, version gates, elements of newer peers, every truncation, peer
// counts the bytes cannot hold, and the releases.
#include "batchlib/codec/list_entries_xdr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

#include "batchlib/records/id_lists.h"
#include "tests/batchlib/codec/codec_fixture.h"
#include "winlib/qwz_errno.h"

namespace {

// A heap text list the record owns.
char **textList(std::initializer_list<const char *> items) {
    char **t = static_cast<char **>(std::calloc(items.size() + 1, sizeof(char *)));
    int i = 0;
    for (const char *s : items) t[i++] = dupText(s);
    return t;
}

template <class T>
T *zeroArray(int n) {
    return static_cast<T *>(std::calloc(static_cast<std::size_t>(n), sizeof(T)));
}

std::string tag(const char *base, int seed, int i) {
    return std::string(base) + std::to_string(seed) + "_" + std::to_string(i);
}

void fillJobRef(jobRefEnt *e, int seed) {
    // Text lengths 0..11 cover every padding case of the strings.
    for (int i = 0; i < 12; i++) e->text[i] = dupText(std::string(i + seed, 'a' + i).c_str());
    for (int i = 0; i < 4; i++) e->values[i] = seed - i;
    e->type = 3;
    e->longs[0] = -7;
    e->longs[1] = 2147483647;
    e->longs[2] = seed;
    e->times[0] = 1000 + seed;
    e->times[1] = 2000;
    e->times[2] = 2147483647;
    e->numJobIds = 2;
    e->jobIds = zeroArray<std::int64_t>(2);
    e->jobIds[0] = jobIdOf(1234, 5);
    e->jobIds[1] = -1;
    e->numStrs = 2;
    e->strs = textList({"x", tag("ref", seed, 1).c_str()});
}

jobRefListReply makeJobRefReply() {
    jobRefListReply r{2, zeroArray<jobRefEnt>(2), 42};
    fillJobRef(&r.entries[0], 0);
    fillJobRef(&r.entries[1], 3);
    return r;
}

void fillMultiStr(multiStrEnt *e, int seed) {
    e->type = 3 + seed;
    char **t[] = {&e->text1, &e->text2, &e->text3, &e->text4, &e->text5, &e->text6, &e->text7};
    for (int i = 0; i < 7; i++) *t[i] = dupText(tag("m", seed, i + 1).c_str());
    e->value1 = 7;
    e->value2 = seed;
    e->numStrs1 = 1;
    e->strs1 = textList({"first"});
    e->numStrs2 = 2;
    e->strs2 = textList({"", tag("second", seed, 0).c_str()});
}

multiStrListReply makeMultiStrReply() {
    multiStrListReply r{2, zeroArray<multiStrEnt>(2)};
    fillMultiStr(&r.entries[0], 0);
    fillMultiStr(&r.entries[1], 1);
    return r;
}

void fillEntry(entryListEnt *e, int seed) {
    for (int i = 0; i < 3; i++) e->text[i] = dupText(tag("e", seed, i).c_str());
    e->times[0] = 11;
    e->times[1] = 22 + seed;
    e->type = seed;
    e->numStrs = 2;
    e->strs = textList({"t1", "t22"});
    e->numSubEnts = 2;
    e->subEnts = zeroArray<entryListSubEnt>(2);
    for (int s = 0; s < 2; s++) {
        entryListSubEnt &sub = e->subEnts[s];
        sub.value1 = 10 * s;
        sub.value2 = 10 * s + 1;
        sub.value3 = 10 * s + 2;
        sub.type1 = 10 * s + 3;
        sub.type2 = 10 * s + 4;
        sub.text1 = dupText(tag("sub", s, 0).c_str());
        sub.text2 = dupText(tag("sub", s, 1).c_str());
        sub.text3 = dupText(tag("sub", s, 2).c_str());
        sub.text4 = dupText(tag("sub", s, 3).c_str());
    }
}

entryListReply makeEntryReply() {
    entryListReply r{2, zeroArray<entryListEnt>(2), 3, textList({"a", "bb", "ccc"})};
    fillEntry(&r.entries[0], 0);
    fillEntry(&r.entries[1], 1);
    return r;
}

void fillNested(nestedEnt *e, int seed) {
    e->name = dupText(tag("n", seed, 0).c_str());
    e->numSubEntries = 2;
    e->subEntries = zeroArray<nestedSubEnt>(2);
    for (int s = 0; s < 2; s++) {
        e->subEntries[s].text1 = dupText(tag("p", seed, s).c_str());
        e->subEntries[s].text2 = dupText("");
        e->subEntries[s].numTexts = s;
        e->subEntries[s].texts = s == 0 ? nullptr : textList({"only"});
    }
}

nestedEntList makeNestedList(int n = 2) {
    nestedEntList l{n, zeroArray<nestedEnt>(n), 9};
    for (int i = 0; i < n; i++) fillNested(&l.entries[i], i);
    return l;
}

void fillNamedKv(namedKeyValEnt *e, int seed) {
    e->name = dupText(tag("k", seed, 1).c_str());
    e->text = dupText(tag("k", seed, 2).c_str());
    for (int i = 0; i < 8; i++) e->values[i] = i + seed;
    e->numkvs = 2;
    e->kvs = zeroArray<keyVal>(2);
    e->kvs[0] = {dupText("key"), dupText("val")};
    e->kvs[1] = {dupText(tag("key", seed, 1).c_str()), dupText("")};
    for (int i = 0; i < 5; i++) e->extValues[i] = 100 + i;
}

namedKeyValList makeNamedKvList() {
    namedKeyValList l{2, zeroArray<namedKeyValEnt>(2)};
    fillNamedKv(&l.entries[0], 0);
    fillNamedKv(&l.entries[1], 1);
    return l;
}

void releaseNested(nestedEntList *l) {
    freeRec(xdr_nestedEntList, l);
}
void releaseNamedKv(namedKeyValList *l) {
    freeRec(xdr_namedKeyValList, l);
}

void expectSameJobRef(const jobRefEnt &a, const jobRefEnt &b) {
    for (int i = 0; i < 12; i++) EXPECT_STREQ(a.text[i], b.text[i]) << i;
    for (int i = 0; i < 4; i++) EXPECT_EQ(a.values[i], b.values[i]) << i;
    EXPECT_EQ(a.type, b.type);
    for (int i = 0; i < 3; i++) EXPECT_EQ(a.longs[i], b.longs[i]) << i;
    for (int i = 0; i < 3; i++) EXPECT_EQ(a.times[i], b.times[i]);
    ASSERT_EQ(a.numJobIds, b.numJobIds);
    for (int i = 0; i < a.numJobIds; i++) EXPECT_EQ(a.jobIds[i], b.jobIds[i]);
    ASSERT_EQ(a.numStrs, b.numStrs);
    for (int i = 0; i < a.numStrs; i++) EXPECT_STREQ(a.strs[i], b.strs[i]);
}

// Encodes rec at version 34, checks the size bound, decodes it back into
// *back and expects every byte to be consumed.
template <class T>
Bytes roundTrip(bool_t (*proc)(XDR *, T *, ZQVHeader *), T *rec, T *back, int size) {
    bool ok = false;
    Bytes wire = encodeRec(proc, rec, 34, &ok);
    EXPECT_TRUE(ok);
    EXPECT_GE(size, static_cast<int>(wire.size()));
    unsigned pos = 0;
    EXPECT_TRUE(decodeRec(proc, back, wire, 34, 0, &pos));
    EXPECT_EQ(pos, wire.size());
    return wire;
}

TEST(ListEntriesRoundTrip, JobRefListReply) {
    jobRefListReply r = makeJobRefReply();
    jobRefListReply back{};
    roundTrip(xdr_jobRefListReply, &r, &back, xdrsize_jobRefListReply(&r));
    ASSERT_EQ(back.numEntries, 2);
    EXPECT_EQ(back.tailValue, 42);
    for (int i = 0; i < 2; i++) expectSameJobRef(r.entries[i], back.entries[i]);
    freeJobRefReply(&r);
    freeJobRefReply(&back);
}

TEST(ListEntriesRoundTrip, MultiStrListReply) {
    multiStrListReply r = makeMultiStrReply();
    multiStrListReply back{};
    roundTrip(xdr_multiStrListReply, &r, &back, xdrsize_multiStrListReply(&r));
    ASSERT_EQ(back.numEntries, 2);
    const multiStrEnt &e = back.entries[1];
    EXPECT_EQ(e.type, 4);
    EXPECT_STREQ(e.text1, "m1_1");
    EXPECT_STREQ(e.text2, "m1_2");
    EXPECT_STREQ(e.text3, "m1_3");
    EXPECT_STREQ(e.text7, "m1_7");
    EXPECT_EQ(e.value1, 7);
    EXPECT_EQ(e.value2, 1);
    ASSERT_EQ(e.numStrs1, 1);
    EXPECT_STREQ(e.strs1[0], "first");
    ASSERT_EQ(e.numStrs2, 2);
    EXPECT_STREQ(e.strs2[0], "");
    EXPECT_STREQ(e.strs2[1], "second1_0");
    freeMultiStrReply(&r);
    freeMultiStrReply(&back);
}

TEST(ListEntriesRoundTrip, EntryListReply) {
    entryListReply r = makeEntryReply();
    entryListReply back{};
    roundTrip(xdr_entryListReply, &r, &back, xdrsize_entryListReply(&r));
    ASSERT_EQ(back.numEntries, 2);
    const entryListEnt &e = back.entries[1];
    EXPECT_STREQ(e.text[2], "e1_2");
    EXPECT_EQ(e.times[1], 23);
    EXPECT_EQ(e.type, 1);
    ASSERT_EQ(e.numStrs, 2);
    EXPECT_STREQ(e.strs[1], "t22");
    ASSERT_EQ(e.numSubEnts, 2);
    EXPECT_EQ(e.subEnts[1].type1, 13);
    EXPECT_EQ(e.subEnts[1].type2, 14);
    EXPECT_STREQ(e.subEnts[1].text3, "sub1_2");
    EXPECT_STREQ(e.subEnts[1].text4, "sub1_3");
    ASSERT_EQ(back.numTexts, 3);
    EXPECT_STREQ(back.texts[2], "ccc");
    freeEntryListReply(&r);
    freeEntryListReply(&back);
}

TEST(ListEntriesRoundTrip, NestedEntList) {
    nestedEntList l = makeNestedList();
    nestedEntList back{};
    bool ok = false;
    Bytes wire = encodeRec(xdr_nestedEntList, &l, 34, &ok);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(decodeRec(xdr_nestedEntList, &back, wire, 34));
    ASSERT_EQ(back.numEntries, 2);
    EXPECT_EQ(back.value, 9);
    const nestedEnt &e = back.entries[1];
    EXPECT_STREQ(e.name, "n1_0");
    ASSERT_EQ(e.numSubEntries, 2);
    EXPECT_STREQ(e.subEntries[1].text1, "p1_1");
    EXPECT_STREQ(e.subEntries[1].text2, "");
    EXPECT_EQ(e.subEntries[0].numTexts, 0);
    EXPECT_EQ(e.subEntries[0].texts, nullptr);
    ASSERT_EQ(e.subEntries[1].numTexts, 1);
    EXPECT_STREQ(e.subEntries[1].texts[0], "only");
    releaseNested(&l);
    releaseNested(&back);
    EXPECT_EQ(back.entries, nullptr);
    EXPECT_EQ(back.numEntries, 0);
}

TEST(ListEntriesRoundTrip, NamedKeyValList) {
    namedKeyValList l = makeNamedKvList();
    namedKeyValList back{};
    roundTrip(xdr_namedKeyValList, &l, &back, xdrsize_namedKeyValList(&l));
    ASSERT_EQ(back.numEntries, 2);
    const namedKeyValEnt &e = back.entries[1];
    EXPECT_STREQ(e.text, "k1_2");
    EXPECT_EQ(e.values[7], 8);
    ASSERT_EQ(e.numkvs, 2);
    EXPECT_STREQ(e.kvs[1].key, "key1_1");
    EXPECT_STREQ(e.kvs[1].value, "");
    EXPECT_EQ(e.extValues[4], 104);
    releaseNamedKv(&l);
    releaseNamedKv(&back);
    EXPECT_EQ(back.entries, nullptr);
}

// Golden words of the three element records: the members' interleaved wire
// order, null texts as "", job IDs as two ints at every version.
TEST(ListEntriesWire, ElementWireOrder) {
    char *t[12];
    for (int i = 0; i < 12; i++) t[i] = dupText(std::string(1, 'a' + i).c_str());
    std::int64_t ids[] = {jobIdOf(77, 3)};
    char x[] = "x";
    char *strs[] = {x};
    jobRefEnt ref{};
    for (int i = 0; i < 12; i++) ref.text[i] = t[i];
    ref.text[4] = nullptr;
    ref.values[0] = 1;
    ref.values[1] = 2;
    ref.values[2] = 3;
    ref.values[3] = 4;
    ref.type = 9;
    ref.longs[0] = 101;
    ref.longs[1] = 102;
    ref.longs[2] = 103;
    ref.times[0] = 10;
    ref.times[1] = 20;
    ref.times[2] = 30;
    ref.numJobIds = 1;
    ref.jobIds = ids;
    ref.numStrs = 1;
    ref.strs = strs;
    Bytes refWire = Wire()
                        .str("a")
                        .str("b")
                        .i(1)
                        .i(2)
                        .i(9)
                        .str("c")
                        .str("d")
                        .str("")
                        .i(101)
                        .i(3)
                        .i(102)
                        .str("f")
                        .str("g")
                        .str("h")
                        .str("i")
                        .str("j")
                        .str("k")
                        .str("l")
                        .i(1)
                        .i(1)
                        .i(103)
                        .i(10)
                        .i(20)
                        .i(30)
                        .i(4)
                        .i(77)
                        .i(3)
                        .str("x");

    multiStrEnt multi{};
    multi.text1 = t[0];
    multi.text2 = t[1];
    multi.text3 = t[2];
    multi.text4 = t[3];
    multi.text6 = t[5];
    multi.text7 = t[6];
    multi.value1 = 5;
    multi.value2 = 6;
    multi.type = 7;
    multi.numStrs1 = 1;
    multi.strs1 = strs;
    multi.numStrs2 = 1;
    multi.strs2 = strs;
    Bytes multiWire = Wire()
                          .i(7)
                          .str("c")
                          .str("b")
                          .i(5)
                          .str("a")
                          .str("d")
                          .str("")
                          .str("f")
                          .str("g")
                          .i(6)
                          .i(1)
                          .str("x")
                          .i(1)
                          .str("x");

    entryListSubEnt sub{1, 2, 3, 4, t[0], nullptr, 5, t[2], nullptr};
    Bytes subWire = Wire().i(1).i(2).i(3).i(4).str("a").str("").str("c").i(5).str("");
    entryListSubEnt bare{};
    Bytes bareWire = Wire().i(0).i(0).i(0).i(0).str("").str("").str("").i(0).str("");
    entryListEnt entry{{t[0], nullptr, t[2]}, {100, 200}, 7, 1, strs, 1, &sub};
    Bytes entryWire = Wire()
                          .str("a")
                          .str("")
                          .str("c")
                          .i(100)
                          .i(200)
                          .i(7)
                          .i(1)
                          .str("x")
                          .i(1)
                          .i(static_cast<int>(subWire.size()) + 4)
                          .bytes(subWire);

    struct Case {
        const char *name;
        std::function<Bytes(int, bool *)> encode;
        Bytes want;
        int size;
    };
    const Case cases[] = {
        {"jobRefEnt", [&](int v, bool *ok) { return encodeRec(xdr_jobRefEnt, &ref, v, ok); },
         refWire, xdrsize_jobRefEnt(&ref)},
        {"multiStrEnt", [&](int v, bool *ok) { return encodeRec(xdr_multiStrEnt, &multi, v, ok); },
         multiWire, xdrsize_multiStrEnt(&multi)},
        {"entryListSubEnt",
         [&](int v, bool *ok) { return encodeRec(xdr_entryListSubEnt, &sub, v, ok); }, subWire,
         xdrsize_threeStrEnt(&sub)},
        {"entryListSubEnt null texts",
         [&](int v, bool *ok) { return encodeRec(xdr_entryListSubEnt, &bare, v, ok); }, bareWire,
         xdrsize_threeStrEnt(&bare)},
        {"entryListEnt",
         [&](int v, bool *ok) { return encodeRec(xdr_entryListEnt, &entry, v, ok); }, entryWire,
         xdrsize_entryListEnt(&entry)},
    };
    for (const Case &c : cases) {
        // The encoders send the same words to an old and a current peer.
        for (int version : {7, 24, 34}) {
            SCOPED_TRACE(std::string(c.name) + " v" + std::to_string(version));
            bool ok = false;
            EXPECT_EQ(c.encode(version, &ok), c.want);
            EXPECT_TRUE(ok);
            EXPECT_GE(c.size, static_cast<int>(c.want.size()));
        }
    }

    // A version-7 peer's job IDs are two ints as well.
    jobRefEnt back{};
    unsigned pos = 0;
    ASSERT_TRUE(decodeRec(xdr_jobRefEnt, &back, refWire, 7, 0, &pos));
    EXPECT_EQ(pos, refWire.size());
    ASSERT_EQ(back.numJobIds, 1);
    EXPECT_EQ(back.jobIds[0], jobIdOf(77, 3));
    EXPECT_STREQ(back.text[4], "");
    EXPECT_EQ(back.longs[1], 102);
    EXPECT_EQ(back.values[3], 4);
    freeJobRefEnt(&back);

    entryListSubEnt subBack{};
    ASSERT_TRUE(decodeRec(xdr_entryListSubEnt, &subBack, subWire, 34));
    EXPECT_STREQ(subBack.text3, "c");
    EXPECT_EQ(subBack.type2, 5);
    EXPECT_STREQ(subBack.text2, "");
    freeStrQuadEntry(&subBack);
    for (char *p : t) std::free(p);
}

// A job reference without IDs sends none and decodes no array; a null
// header fails every element codec before the stream is touched.
TEST(ListEntriesWire, JobRefWithoutIdsAndNullHeader) {
    jobRefEnt e{};
    bool ok = false;
    Bytes w = encodeRec(xdr_jobRefEnt, &e, 34, &ok);
    ASSERT_TRUE(ok);
    // Twelve "" texts, ten ints and longs, three times, no IDs.
    EXPECT_EQ(w.size(), 12u * 4 + 10 * 4 + 3 * 4);
    jobRefEnt back{};
    back.jobIds = reinterpret_cast<std::int64_t *>(&back);  // overwritten by the decode
    ASSERT_TRUE(decodeRec(xdr_jobRefEnt, &back, w, 34));
    EXPECT_EQ(back.numJobIds, 0);
    EXPECT_EQ(back.jobIds, nullptr);
    freeJobRefEnt(&back);

    Bytes some = Wire().i(1).i(2).i(3).i(4);
    entryListSubEnt sub{};
    multiStrEnt multi{};
    entryListEnt entry{};
    for (const XdrFn &fn : std::initializer_list<XdrFn>{
             [&](XDR *x) { return xdr_jobRefEnt(x, &back, nullptr); },
             [&](XDR *x) { return xdr_multiStrEnt(x, &multi, nullptr); },
             [&](XDR *x) { return xdr_entryListSubEnt(x, &sub, nullptr); },
             [&](XDR *x) { return xdr_entryListEnt(x, &entry, nullptr); }}) {
        unsigned pos = 99;
        EXPECT_FALSE(decodeAll(some, fn, &pos));
        EXPECT_EQ(pos, 0u);
    }
}

TEST(ListEntriesWire, NamedKeyValEntOrder) {
    char n1[] = "n1", n2[] = "n2", k[] = "k", v[] = "v";
    keyVal pair{k, v};
    namedKeyValEnt e{n1, n2, {1, 2, 3, 4, 5, 6, 7, 8}, 1, &pair, {91, 92, 93, 94, 95}};
    Bytes pairWire = Wire().str("k").str("v");
    Wire body;
    body.str("n1").str("n2").i(1).i(2).i(3).i(4).i(5).i(6).i(7).i(8).i(1);
    body.i(static_cast<int>(pairWire.size()) + 4).bytes(pairWire);
    bool ok = false;
    EXPECT_EQ(encodeRec(xdr_namedKeyValEnt, &e, 34, &ok),
              Bytes(Wire(body).i(91).i(92).i(93).i(94).i(95)));
    EXPECT_TRUE(ok);
    // Before version 30 the five further ints neither travel nor are read.
    EXPECT_EQ(encodeRec(xdr_namedKeyValEnt, &e, 29, &ok), Bytes(body));
    namedKeyValEnt back{};
    unsigned pos = 0;
    ASSERT_TRUE(decodeRec(xdr_namedKeyValEnt, &back, body, 29, 0, &pos));
    EXPECT_EQ(pos, Bytes(body).size());
    EXPECT_EQ(back.extValues[0], 0);
    EXPECT_EQ(back.extValues[4], 0);
    EXPECT_STREQ(back.kvs[0].value, "v");
    freeRec(xdr_kvCounterEnt, &back);
    EXPECT_EQ(back.kvs, nullptr);
    EXPECT_EQ(back.name, nullptr);
}

TEST(ListEntriesVersions, MultiStrSecondListFromVersion25) {
    multiStrListReply r = makeMultiStrReply();
    bool ok = false;
    Bytes v24 = encodeRec(xdr_multiStrListReply, &r, 24, &ok);
    ASSERT_TRUE(ok);
    // The encoder sends the second list to every peer.
    EXPECT_EQ(encodeRec(xdr_multiStrListReply, &r, 25, &ok), v24);

    // An older peer's entries end after the first list; the length words
    // are rebuilt for the shorter entries.
    Wire old;
    old.i(2);
    for (int i = 0; i < 2; i++) {
        Bytes e = encodeRec(xdr_multiStrEnt, &r.entries[i], 24, &ok);
        e.resize(e.size() - (4 + 4 + 4 + 12));
        old.i(static_cast<int>(e.size()) + 4).bytes(e);
    }
    multiStrListReply back{};
    unsigned pos = 0;
    ASSERT_TRUE(decodeRec(xdr_multiStrListReply, &back, old, 24, 0, &pos));
    EXPECT_EQ(pos, Bytes(old).size());
    ASSERT_EQ(back.numEntries, 2);
    EXPECT_EQ(back.entries[1].numStrs2, 0);
    EXPECT_EQ(back.entries[1].strs2, nullptr);
    EXPECT_STREQ(back.entries[1].strs1[0], "first");
    freeMultiStrReply(&back);
    freeMultiStrReply(&r);
}

TEST(ListEntriesVersions, JobRefTailValueFromVersion26) {
    jobRefListReply r = makeJobRefReply();
    bool ok = false;
    Bytes v25 = encodeRec(xdr_jobRefListReply, &r, 25, &ok);
    ASSERT_TRUE(ok);
    jobRefListReply back{};
    back.tailValue = 5;
    unsigned pos = 0;
    ASSERT_TRUE(decodeRec(xdr_jobRefListReply, &back, v25, 25, 0, &pos));
    EXPECT_EQ(pos, v25.size());
    EXPECT_EQ(back.tailValue, -1);
    EXPECT_EQ(back.numEntries, 2);
    freeJobRefReply(&back);
    freeJobRefReply(&r);
}

// Each element of a newer peer carries trailing words this side does not
// know; a version-34 decoder skips them and finds the next element.
TEST(ListEntriesVersions, Version34DecoderSkipsNewerElementFields) {
    multiStrListReply r = makeMultiStrReply();
    ZQVHeader h = hdrOf(34);
    Bytes e[2];
    for (int i = 0; i < 2; i++) {
        bool ok = false;
        e[i] = encodeWith([&](XDR *x) { return xdr_multiStrEnt(x, &r.entries[i], &h); }, &ok);
        ASSERT_TRUE(ok);
    }
    Wire w;
    w.i(2);
    for (const Bytes &b : e) w.i(static_cast<int>(b.size()) + 12).bytes(b).i(1).i(2);
    multiStrListReply back{};
    unsigned pos = 0;
    ASSERT_TRUE(decodeRec(xdr_multiStrListReply, &back, w, 34, 0, &pos));
    EXPECT_EQ(pos, Bytes(w).size());
    ASSERT_EQ(back.numEntries, 2);
    EXPECT_STREQ(back.entries[1].text1, "m1_1");
    EXPECT_STREQ(back.entries[1].strs2[1], "second1_0");
    freeMultiStrReply(&back);
    freeMultiStrReply(&r);
}

// ---- Truncation: every cut fails and leaves nothing allocated ----

using CutFn = std::function<void(const Bytes &, size_t)>;

struct CutRow {
    const char *name;
    Bytes wire;
    CutFn decodeCut;  // decodes n bytes, expects failure, releases
};

template <class T>
Bytes encoded34(bool_t (*proc)(XDR *, T *, ZQVHeader *), T *rec) {
    bool ok = false;
    Bytes b = encodeRec(proc, rec, 34, &ok);
    EXPECT_TRUE(ok);
    return b;
}

// A cut decode through proc; check looks at the record after the failure,
// release frees what the decoder left for its caller.
template <class T>
CutFn cutDecoder(bool_t (*proc)(XDR *, T *, ZQVHeader *), std::function<void(T *)> check,
                 std::function<void(T *)> release) {
    return [=](const Bytes &b, size_t n) {
        T rec{};
        ZQVHeader h = hdrOf(34);
        EXPECT_FALSE(decodeWith(b, n, [&](XDR *x) { return proc(x, &rec, &h); })) << n;
        if (check)
            check(&rec);
        if (release)
            release(&rec);
    };
}

TEST(ListEntriesTruncation, EveryCutFailsCleanly) {
    jobRefListReply jr = makeJobRefReply();
    multiStrListReply mr = makeMultiStrReply();
    entryListReply er = makeEntryReply();
    nestedEntList nl = makeNestedList();
    namedKeyValList kl = makeNamedKvList();

    const CutRow rows[] = {
        {"jobRefListReply", encoded34(xdr_jobRefListReply, &jr),
         cutDecoder<jobRefListReply>(xdr_jobRefListReply, nullptr, freeJobRefReply)},
        {"multiStrListReply", encoded34(xdr_multiStrListReply, &mr),
         cutDecoder<multiStrListReply>(xdr_multiStrListReply, nullptr, freeMultiStrReply)},
        // The two below release everything themselves on a failed decode.
        {"entryListReply", encoded34(xdr_entryListReply, &er),
         cutDecoder<entryListReply>(
             xdr_entryListReply,
             [](entryListReply *r) {
                 EXPECT_EQ(r->entries, nullptr);
                 EXPECT_EQ(r->texts, nullptr);
                 EXPECT_EQ(r->numEntries, 0);
                 EXPECT_EQ(r->numTexts, 0);
             },
             nullptr)},
        {"namedKeyValList", encoded34(xdr_namedKeyValList, &kl),
         cutDecoder<namedKeyValList>(
             xdr_namedKeyValList,
             [](namedKeyValList *l) {
                 EXPECT_EQ(l->entries, nullptr);
                 EXPECT_EQ(l->numEntries, 0);
             },
             nullptr)},
        {"nestedEntList", encoded34(xdr_nestedEntList, &nl),
         cutDecoder<nestedEntList>(
             xdr_nestedEntList, [](nestedEntList *l) { EXPECT_LT(l->numEntries, 2); },
             releaseNested)},
    };
    for (const CutRow &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_FALSE(row.wire.empty());
        for (size_t n = 0; n < row.wire.size(); n++) row.decodeCut(row.wire, n);
    }
    freeJobRefReply(&jr);
    freeMultiStrReply(&mr);
    freeEntryListReply(&er);
    releaseNested(&nl);
    releaseNamedKv(&kl);
}

// ---- Peer counts larger than the bytes left ----

// Entry records that keep what they decoded for their caller: a refused
// count must leave no array behind, so it was never allocated.
TEST(ListEntriesCounts, CountBeyondBytesLeftIsRefusedBeforeAllocating) {
    // Job IDs and strings of a job reference, huge or negative.
    for (auto [ids, strs] : {std::pair{1000, 0}, {0, 1000}, {-1, 0}, {0, -1}}) {
        SCOPED_TRACE(std::to_string(ids) + " " + std::to_string(strs));
        Wire jobRef;
        for (int i = 0; i < 12; i++) jobRef.str("");
        jobRef.i(0).i(0).i(0).i(0).i(0).i(0).i(ids).i(strs).i(0).i(0).i(0).i(0).i(0).i(1).i(2);
        jobRefEnt je{};
        EXPECT_FALSE(decodeRec(xdr_jobRefEnt, &je, jobRef, 34));
        EXPECT_EQ(je.jobIds, nullptr);
        EXPECT_EQ(je.numJobIds, 0);
        EXPECT_EQ(je.strs, nullptr);
        freeJobRefEnt(&je);
    }

    Wire multi;
    multi.i(1);
    for (int i = 0; i < 7; i++) multi.str("");
    multi.i(0).i(0).i(100000).str("a");
    multiStrEnt me{};
    EXPECT_FALSE(decodeRec(xdr_multiStrEnt, &me, multi, 34));
    EXPECT_EQ(me.strs1, nullptr);
    EXPECT_EQ(me.numStrs1, 0);
    freeMultiStrEnt(&me);

    // Sub-entries beyond the bytes left, and a negative count, which the
    // decoder once took as a request for an array.
    for (int subs : {40, -1, -100000}) {
        SCOPED_TRACE(subs);
        Wire entry;
        entry.str("").str("").str("").i(0).i(0).i(0).i(0).i(subs).i(40);
        entryListEnt ee{};
        EXPECT_FALSE(decodeRec(xdr_entryListEnt, &ee, entry, 34));
        EXPECT_EQ(ee.subEnts, nullptr);
        EXPECT_EQ(ee.numSubEnts, 0);
        freeEntryListEnt(&ee);
    }

    // The lists' own counts, including the largest and a negative one.
    for (int count : {3, 1 << 20, 0x7fffffff, -1}) {
        SCOPED_TRACE(count);
        Bytes w = Wire().i(count).i(0).i(0);
        jobRefListReply jr{};
        EXPECT_FALSE(decodeRec(xdr_jobRefListReply, &jr, w, 34));
        EXPECT_EQ(jr.entries, nullptr);
        multiStrListReply mr{};
        EXPECT_FALSE(decodeRec(xdr_multiStrListReply, &mr, w, 34));
        EXPECT_EQ(mr.entries, nullptr);
        entryListReply er{};
        EXPECT_FALSE(decodeRec(xdr_entryListReply, &er, w, 34));
        EXPECT_EQ(er.entries, nullptr);
        namedKeyValList kl{};
        EXPECT_FALSE(decodeRec(xdr_namedKeyValList, &kl, w, 34));
        EXPECT_EQ(kl.entries, nullptr);
    }
    qwzerrno = 0;
    nestedEntList nl{};
    EXPECT_FALSE(decodeRec(xdr_nestedEntList, &nl, Wire().i(1000).i(0).i(0), 34));
    EXPECT_EQ(nl.entries, nullptr);
    // Too few bytes is a bad message, not a memory shortage.
    EXPECT_NE(qwzerrno, QWZE_MALLOC);
}

// ---- Failures in the middle and the releases ----

Bytes nestedElem(const char *name, bool broken) {
    Wire e;
    e.str(name).i(1).str("p").str("q").i(1).str("r");
    Bytes b = e;
    // A sub-entry whose text list promises a text the element does not hold.
    if (broken)
        b = Wire().str(name).i(1).str("p").str("q").i(1);
    return Wire().i(static_cast<int>(b.size()) + 4).bytes(b);
}

TEST(ListEntriesFailures, NestedListCountsOnlyCompletedEntries) {
    for (int failing : {0, 2}) {
        SCOPED_TRACE(failing);
        Wire w;
        w.i(3).i(5);
        for (int i = 0; i < 3; i++) w.bytes(nestedElem("n", i == failing));
        nestedEntList l{};
        EXPECT_FALSE(decodeRec(xdr_nestedEntList, &l, w, 34));
        EXPECT_EQ(l.numEntries, failing);
        for (int i = 0; i < l.numEntries; i++)
            EXPECT_STREQ(l.entries[i].subEntries[0].texts[0], "r");
        // The array goes too when no entry was completed.
        releaseNested(&l);
        EXPECT_EQ(l.entries, nullptr);
    }
}

TEST(ListEntriesFailures, EntryListThirdTextFailsAndLeavesNothing) {
    entryListReply r = makeEntryReply();
    Bytes wire = encoded34(xdr_entryListReply, &r);
    // Cut in the middle of the last text: "ccc" is a length word and 4 bytes.
    entryListReply back{};
    ZQVHeader h = hdrOf(34);
    EXPECT_FALSE(decodeWith(wire, wire.size() - 2,
                            [&](XDR *x) { return xdr_entryListReply(x, &back, &h); }));
    EXPECT_EQ(back.entries, nullptr);
    EXPECT_EQ(back.texts, nullptr);
    freeEntryListReply(&r);
}

// An encoder meets a missing required text: the message fails and the
// caller's record is left as it was.
TEST(ListEntriesFailures, MissingTextFailsTheEncode) {
    entryListReply r = makeEntryReply();
    std::free(r.texts[1]);
    r.texts[1] = nullptr;
    bool ok = true;
    encodeRec(xdr_entryListReply, &r, 34, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(r.numEntries, 2);
    EXPECT_STREQ(r.entries[0].text[0], "e0_0");
    freeEntryListReply(&r);

    namedKeyValList l = makeNamedKvList();
    std::free(l.entries[1].kvs[1].value);
    l.entries[1].kvs[1].value = nullptr;
    encodeRec(xdr_namedKeyValList, &l, 34, &ok);
    EXPECT_FALSE(ok);
    EXPECT_STREQ(l.entries[1].kvs[1].key, "key1_1");
    releaseNamedKv(&l);

    jobRefListReply j = makeJobRefReply();
    j.entries[1].numJobIds = 3;  // more IDs promised than the array holds
    std::free(j.entries[1].jobIds);
    j.entries[1].jobIds = nullptr;
    encodeRec(xdr_jobRefListReply, &j, 34, &ok);
    EXPECT_FALSE(ok);
    freeJobRefReply(&j);
}

TEST(ListEntriesRelease, ReleasesClearAndMayRunTwice) {
    jobRefListReply j = makeJobRefReply();
    freeJobRefEnt(&j.entries[0]);
    EXPECT_EQ(j.entries[0].text[11], nullptr);
    EXPECT_EQ(j.entries[0].jobIds, nullptr);
    EXPECT_EQ(j.entries[0].numStrs, 0);
    EXPECT_EQ(j.entries[0].strs, nullptr);
    freeJobRefReply(&j);
    freeJobRefReply(&j);
    EXPECT_EQ(j.entries, nullptr);
    EXPECT_EQ(j.numEntries, 0);

    multiStrListReply m = makeMultiStrReply();
    freeMultiStrEnt(&m.entries[0]);
    EXPECT_EQ(m.entries[0].text7, nullptr);
    EXPECT_EQ(m.entries[0].strs2, nullptr);
    EXPECT_EQ(m.entries[0].numStrs1, 0);
    freeMultiStrReply(&m);
    freeMultiStrReply(&m);
    EXPECT_EQ(m.entries, nullptr);

    entryListReply e = makeEntryReply();
    freeStrQuadEntry(&e.entries[0].subEnts[1]);
    EXPECT_EQ(e.entries[0].subEnts[1].text4, nullptr);
    freeEntryListEnt(&e.entries[1]);
    EXPECT_EQ(e.entries[1].subEnts, nullptr);
    EXPECT_EQ(e.entries[1].strs, nullptr);
    freeEntryListReply(&e);
    freeEntryListReply(&e);
    EXPECT_EQ(e.entries, nullptr);
    EXPECT_EQ(e.texts, nullptr);
    EXPECT_EQ(e.numTexts, 0);

    // The codecs' free mode of the two replies releases the entries' members
    // and leaves the entry array with its owner.
    jobRefListReply k = makeJobRefReply();
    freeRec(xdr_jobRefListReply, &k);
    ASSERT_NE(k.entries, nullptr);
    EXPECT_EQ(k.entries[1].text[0], nullptr);
    freeJobRefReply(&k);

    freeJobRefReply(nullptr);
    freeJobRefEnt(nullptr);
    freeMultiStrReply(nullptr);
    freeMultiStrEnt(nullptr);
    freeEntryListReply(nullptr);
    freeEntryListEnt(nullptr);
    freeStrQuadEntry(nullptr);
}

// Decodes wire into a fresh record, runs release on it twice and hands the
// record to check.
template <class T>
void releaseDecodedTwice(bool_t (*proc)(XDR *, T *, ZQVHeader *), const Bytes &wire,
                         void (*release)(T *), const std::function<void(const T &)> &check) {
    T rec{};
    ASSERT_TRUE(decodeRec(proc, &rec, wire, 34));
    release(&rec);
    release(&rec);
    check(rec);
}

// Each release, run on a record a decode filled and then once more: nothing
// leaks and nothing is freed twice (the address sanitizer checks both).
TEST(ListEntriesRelease, DecodedRecordsReleasedTwice) {
    jobRefListReply jr = makeJobRefReply();
    multiStrListReply mr = makeMultiStrReply();
    entryListReply er = makeEntryReply();
    releaseDecodedTwice<jobRefListReply>(
        xdr_jobRefListReply, encoded34(xdr_jobRefListReply, &jr), freeJobRefReply,
        [](const jobRefListReply &r) { EXPECT_EQ(r.entries, nullptr); });
    releaseDecodedTwice<jobRefEnt>(xdr_jobRefEnt, encoded34(xdr_jobRefEnt, &jr.entries[1]),
                                   freeJobRefEnt, [](const jobRefEnt &e) {
                                       EXPECT_EQ(e.text[11], nullptr);
                                       EXPECT_EQ(e.jobIds, nullptr);
                                       EXPECT_EQ(e.strs, nullptr);
                                   });
    releaseDecodedTwice<multiStrListReply>(
        xdr_multiStrListReply, encoded34(xdr_multiStrListReply, &mr), freeMultiStrReply,
        [](const multiStrListReply &r) { EXPECT_EQ(r.entries, nullptr); });
    releaseDecodedTwice<multiStrEnt>(xdr_multiStrEnt, encoded34(xdr_multiStrEnt, &mr.entries[1]),
                                     freeMultiStrEnt, [](const multiStrEnt &e) {
                                         EXPECT_EQ(e.text1, nullptr);
                                         EXPECT_EQ(e.strs1, nullptr);
                                         EXPECT_EQ(e.strs2, nullptr);
                                     });
    releaseDecodedTwice<entryListReply>(xdr_entryListReply, encoded34(xdr_entryListReply, &er),
                                        freeEntryListReply, [](const entryListReply &r) {
                                            EXPECT_EQ(r.entries, nullptr);
                                            EXPECT_EQ(r.texts, nullptr);
                                        });
    releaseDecodedTwice<entryListEnt>(xdr_entryListEnt, encoded34(xdr_entryListEnt, &er.entries[0]),
                                      freeEntryListEnt, [](const entryListEnt &e) {
                                          EXPECT_EQ(e.text[2], nullptr);
                                          EXPECT_EQ(e.strs, nullptr);
                                          EXPECT_EQ(e.subEnts, nullptr);
                                      });
    releaseDecodedTwice<entryListSubEnt>(
        xdr_entryListSubEnt, encoded34(xdr_entryListSubEnt, &er.entries[0].subEnts[1]),
        freeStrQuadEntry, [](const entryListSubEnt &e) { EXPECT_EQ(e.text3, nullptr); });
    freeJobRefReply(&jr);
    freeMultiStrReply(&mr);
    freeEntryListReply(&er);
}

TEST(ListEntriesSizes, NoRecordAndEmptyLists) {
    EXPECT_EQ(xdrsize_jobRefListReply(nullptr), 0);
    EXPECT_EQ(xdrsize_multiStrListReply(nullptr), 0);
    EXPECT_EQ(xdrsize_entryListReply(nullptr), 0);
    EXPECT_EQ(xdrsize_jobRefEnt(nullptr), 0);
    jobRefListReply j{};
    EXPECT_EQ(xdrsize_jobRefListReply(&j), 8);
    entryListReply e{};
    EXPECT_EQ(xdrsize_entryListReply(&e), 8);
    namedKeyValList l{};
    EXPECT_EQ(xdrsize_namedKeyValList(&l), 4);
    // Each text of the entry-list reply costs its string cost and 4 more.
    char abc[] = "abc";
    char *texts[] = {abc, nullptr};
    e.numTexts = 2;
    e.texts = texts;
    EXPECT_EQ(xdrsize_entryListReply(&e), 8 + (12 + 4) + (8 + 4));
}

}  // namespace
