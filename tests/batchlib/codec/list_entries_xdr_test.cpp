// Tests of the list replies of larger entry records: round trips, wire
// order, version gates, elements of newer peers, every truncation, peer
// counts the bytes cannot hold, and the releases.
#include "batchlib/codec/list_entries_xdr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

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
    e->values[0] = seed;
    e->values[1] = -seed;
    e->times[0] = 1000 + seed;
    e->times[1] = 2000;
    e->times[2] = 2147483647;
    e->numJobIds = 2;
    e->jobIds = zeroArray<std::int64_t>(2);
    e->jobIds[0] = jobIdOf(1234, 5);
    e->jobIds[1] = -1;
    e->numTexts = 2;
    e->texts = textList({"x", tag("ref", seed, 1).c_str()});
}

jobRefListReply makeJobRefReply() {
    jobRefListReply r{2, zeroArray<jobRefEnt>(2), 42};
    fillJobRef(&r.entries[0], 0);
    fillJobRef(&r.entries[1], 3);
    return r;
}

void fillMultiStr(multiStrEnt *e, int seed) {
    e->type = 3 + seed;
    for (int i = 0; i < 8; i++) e->text[i] = dupText(tag("m", seed, i).c_str());
    e->values[0] = 7;
    e->values[1] = seed;
    e->numTexts = 1;
    e->texts = textList({"first"});
    e->numTexts2 = 2;
    e->texts2 = textList({"", tag("second", seed, 0).c_str()});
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
    e->value = seed;
    e->numTexts = 2;
    e->texts = textList({"t1", "t22"});
    e->numSubEntries = 2;
    e->subEntries = zeroArray<threeStrEnt>(2);
    for (int s = 0; s < 2; s++) {
        for (int v = 0; v < 5; v++) e->subEntries[s].values[v] = 10 * s + v;
        for (int t = 0; t < 4; t++) e->subEntries[s].text[t] = dupText(tag("sub", s, t).c_str());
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
    e->text1 = dupText(tag("k", seed, 1).c_str());
    e->text2 = dupText(tag("k", seed, 2).c_str());
    for (int i = 0; i < 8; i++) e->values[i] = i + seed;
    e->numPairs = 2;
    e->pairs = zeroArray<keyVal>(2);
    e->pairs[0] = {dupText("key"), dupText("val")};
    e->pairs[1] = {dupText(tag("key", seed, 1).c_str()), dupText("")};
    for (int i = 0; i < 5; i++) e->extra[i] = 100 + i;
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
    EXPECT_EQ(a.values[0], b.values[0]);
    EXPECT_EQ(a.values[1], b.values[1]);
    for (int i = 0; i < 3; i++) EXPECT_EQ(a.times[i], b.times[i]);
    ASSERT_EQ(a.numJobIds, b.numJobIds);
    for (int i = 0; i < a.numJobIds; i++) EXPECT_EQ(a.jobIds[i], b.jobIds[i]);
    ASSERT_EQ(a.numTexts, b.numTexts);
    for (int i = 0; i < a.numTexts; i++) EXPECT_STREQ(a.texts[i], b.texts[i]);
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
    EXPECT_STREQ(e.text[7], "m1_7");
    EXPECT_EQ(e.values[1], 1);
    ASSERT_EQ(e.numTexts, 1);
    EXPECT_STREQ(e.texts[0], "first");
    ASSERT_EQ(e.numTexts2, 2);
    EXPECT_STREQ(e.texts2[0], "");
    EXPECT_STREQ(e.texts2[1], "second1_0");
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
    EXPECT_EQ(e.value, 1);
    ASSERT_EQ(e.numTexts, 2);
    EXPECT_STREQ(e.texts[1], "t22");
    ASSERT_EQ(e.numSubEntries, 2);
    EXPECT_EQ(e.subEntries[1].values[4], 14);
    EXPECT_STREQ(e.subEntries[1].text[3], "sub1_3");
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
    EXPECT_STREQ(e.text2, "k1_2");
    EXPECT_EQ(e.values[7], 8);
    ASSERT_EQ(e.numPairs, 2);
    EXPECT_STREQ(e.pairs[1].key, "key1_1");
    EXPECT_STREQ(e.pairs[1].value, "");
    EXPECT_EQ(e.extra[4], 104);
    releaseNamedKv(&l);
    releaseNamedKv(&back);
    EXPECT_EQ(back.entries, nullptr);
}

TEST(ListEntriesWire, JobRefEntFieldOrder) {
    char *t[12];
    for (int i = 0; i < 12; i++) t[i] = dupText(std::string(1, 'a' + i).c_str());
    std::int64_t ids[] = {jobIdOf(77, 3)};
    char x[] = "x";
    char *texts[] = {x};
    jobRefEnt e{};
    for (int i = 0; i < 12; i++) e.text[i] = t[i];
    e.values[0] = 5;
    e.values[1] = 6;
    e.times[0] = 10;
    e.times[1] = 20;
    e.times[2] = 30;
    e.numJobIds = 1;
    e.jobIds = ids;
    e.numTexts = 1;
    e.texts = texts;

    Wire want;
    for (int i = 0; i < 12; i++) want.str(std::string(1, 'a' + i));
    want.i(5).i(6).i(10).i(20).i(30).i(1).i(77).i(3).i(1).str("x");
    bool ok = false;
    EXPECT_EQ(encodeRec(xdr_jobRefEnt, &e, 34, &ok), Bytes(want));
    EXPECT_TRUE(ok);
    EXPECT_GE(xdrsize_jobRefEnt(&e), static_cast<int>(Bytes(want).size()));

    // A version-7 peer sends the job number alone and means index 0.
    Wire old;
    for (int i = 0; i < 12; i++) old.str("s");
    old.i(5).i(6).i(10).i(20).i(30).i(1).i(77).i(1).str("x");
    jobRefEnt back{};
    unsigned pos = 0;
    ASSERT_TRUE(decodeRec(xdr_jobRefEnt, &back, old, 7, 0, &pos));
    EXPECT_EQ(pos, Bytes(old).size());
    ASSERT_EQ(back.numJobIds, 1);
    EXPECT_EQ(back.jobIds[0], jobIdOf(77, 0));
    freeJobRefEnt(&back);
    for (char *p : t) std::free(p);
}

TEST(ListEntriesWire, EntryListEntAndSubEntryOrder) {
    char a[] = "a", b[] = "b", c[] = "c";
    threeStrEnt sub{{1, 2, 3, 4, 5}, {a, b, c, a}};
    entryListEnt e{{a, b, c}, {100, 200}, 7, 0, nullptr, 1, &sub};
    Bytes subWire = Wire().i(1).i(2).i(3).i(4).i(5).str("a").str("b").str("c").str("a");
    Wire want;
    want.str("a").str("b").str("c").i(100).i(200).i(7).i(0).i(1);
    want.i(static_cast<int>(subWire.size()) + 4).bytes(subWire);
    bool ok = false;
    EXPECT_EQ(encodeRec(xdr_entryListEnt, &e, 34, &ok), Bytes(want));
    EXPECT_TRUE(ok);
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
    EXPECT_EQ(back.extra[0], 0);
    EXPECT_STREQ(back.pairs[0].value, "v");
    freeRec(xdr_namedKeyValEnt, &back);
    EXPECT_EQ(back.pairs, nullptr);
    EXPECT_EQ(back.text1, nullptr);
}

TEST(ListEntriesVersions, MultiStrSecondListFromVersion25) {
    multiStrListReply r = makeMultiStrReply();
    bool ok = false;
    Bytes v24 = encodeRec(xdr_multiStrListReply, &r, 24, &ok);
    ASSERT_TRUE(ok);
    Bytes v25 = encodeRec(xdr_multiStrListReply, &r, 25, &ok);
    ASSERT_TRUE(ok);
    // Each entry's second list: a count and two texts ("" and "secondN_0").
    EXPECT_EQ(v25.size() - v24.size(), 2 * (4 + 4 + 4 + 12));

    multiStrListReply back{};
    unsigned pos = 0;
    ASSERT_TRUE(decodeRec(xdr_multiStrListReply, &back, v24, 24, 0, &pos));
    EXPECT_EQ(pos, v24.size());
    ASSERT_EQ(back.numEntries, 2);
    EXPECT_EQ(back.entries[1].numTexts2, 0);
    EXPECT_EQ(back.entries[1].texts2, nullptr);
    EXPECT_STREQ(back.entries[1].texts[0], "first");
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
    EXPECT_STREQ(back.entries[1].text[0], "m1_0");
    EXPECT_STREQ(back.entries[1].texts2[1], "second1_0");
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
    Wire jobRef;
    for (int i = 0; i < 12; i++) jobRef.str("");
    jobRef.i(0).i(0).i(0).i(0).i(0).i(1000).i(1).i(0);
    jobRefEnt je{};
    EXPECT_FALSE(decodeRec(xdr_jobRefEnt, &je, jobRef, 34));
    EXPECT_EQ(je.jobIds, nullptr);
    EXPECT_EQ(je.numJobIds, 0);
    freeJobRefEnt(&je);

    Wire multi;
    multi.i(1);
    for (int i = 0; i < 8; i++) multi.str("");
    multi.i(0).i(0).i(100000).str("a");
    multiStrEnt me{};
    EXPECT_FALSE(decodeRec(xdr_multiStrEnt, &me, multi, 34));
    EXPECT_EQ(me.texts, nullptr);
    EXPECT_EQ(me.numTexts, 0);
    freeMultiStrEnt(&me);

    Wire entry;
    entry.str("").str("").str("").i(0).i(0).i(0).i(0).i(50).i(40);
    entryListEnt ee{};
    EXPECT_FALSE(decodeRec(xdr_entryListEnt, &ee, entry, 34));
    EXPECT_EQ(ee.subEntries, nullptr);
    EXPECT_EQ(ee.numSubEntries, 0);
    freeEntryListEnt(&ee);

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
    std::free(l.entries[1].pairs[1].value);
    l.entries[1].pairs[1].value = nullptr;
    encodeRec(xdr_namedKeyValList, &l, 34, &ok);
    EXPECT_FALSE(ok);
    EXPECT_STREQ(l.entries[1].pairs[1].key, "key1_1");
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
    EXPECT_EQ(j.entries[0].numTexts, 0);
    freeJobRefReply(&j);
    freeJobRefReply(&j);
    EXPECT_EQ(j.entries, nullptr);
    EXPECT_EQ(j.numEntries, 0);

    multiStrListReply m = makeMultiStrReply();
    freeMultiStrReply(&m);
    freeMultiStrReply(&m);
    EXPECT_EQ(m.entries, nullptr);

    entryListReply e = makeEntryReply();
    freeStrQuadEntry(&e.entries[0].subEntries[1]);
    EXPECT_EQ(e.entries[0].subEntries[1].text[3], nullptr);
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
