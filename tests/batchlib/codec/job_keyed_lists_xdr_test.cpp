// Tests of the job-keyed message bodies: golden words of every record by
// peer version, round trips, the user name of old peers, the option and
// flag gated integers, the short-name limit, decode failures that leave
// nothing allocated, and the size estimates as upper bounds.
#include "batchlib/codec/job_keyed_lists_xdr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/baselib/auth/auth_test_util.h"
#include "tests/batchlib/codec/codec_fixture.h"
#include "winlib/user_map.h"

namespace {

Wire elem(const Bytes &body) {
    return Wire().i(static_cast<int>(body.size()) + 4).bytes(body);
}

// One golden row: the record encoded under the header gives the words, and
// the words decode into a record that encodes to the same words.
struct GoldenRow {
    std::string name;
    std::function<Bytes(bool *ok, ZQVHeader *after)> encode;
    std::function<Bytes(bool *ok)> roundTrip;
    Bytes wire;
    unsigned reserved0After = 0;  // bits the encoder must have set
};

template <class T>
GoldenRow golden(std::string name, bool_t (*proc)(XDR *, T *, ZQVHeader *), T rec, int version,
                 Bytes wire, unsigned reserved0After = 0, bool readsItBack = true) {
    GoldenRow row;
    row.name = name + " v" + std::to_string(version);
    row.encode = [=](bool *ok, ZQVHeader *after) mutable {
        return encodeRec(proc, &rec, version, ok, after);
    };
    row.roundTrip = [=](bool *ok) {
        if (!readsItBack) {
            *ok = true;
            return wire;
        }
        T back{};
        *ok = decodeRec(proc, &back, wire, version, reserved0After);
        Bytes again = *ok ? encodeRec(proc, &back, version, ok) : Bytes();
        freeRec(proc, &back);
        return again;
    };
    row.wire = std::move(wire);
    row.reserved0After = reserved0After;
    return row;
}

TEST(JobKeyedGolden, WordsByRecordAndVersion) {
    static char a[] = "a", bc[] = "bc", t[] = "t", d[] = "desc", u[] = "alice", lead[] = "lead";
    static char *two[] = {a, bc};
    static char *withNull[] = {a, nullptr};
    static std::int64_t ids[] = {jobIdOf(1, 0), jobIdOf(7, 3)};
    static int values[] = {5, -6};

    jobShortNameReq shortName{jobIdOf(12, 3), 513, {}};
    std::strcpy(shortName.name, "ab");
    jobExtMsgReq msg{0x200, jobIdOf(44, 2), lead, 3, d, 1001, 4096, 1700000000, u, 8, 9};
    jobExtMsgReq msgNoValues = msg;
    msgNoValues.options = 0x1;
    jobExtMsgEnt ent{jobIdOf(44, 2), 3, d, 1001, -1, 1700000000, 2, u, 77};
    jobStrIntListReq strInt{jobIdOf(9, 1), 4, 2, two, values, t};
    fourStrRec four{nullptr, 6, a, bc, nullptr};
    jobStrListRec strList{jobIdOf(9, 1), 4, four, 2, withNull, nullptr};
    jobStrListList strLists{1, &strList};
    intStrPair pair{3, nullptr};
    jobThreePairs three{jobIdOf(1234, 5), {{1, a}, {2, nullptr}, {3, bc}}};
    jobThreePairsList threes{1, &three};

    const Bytes fourWords = Wire().str("").i(6).str("a").str("bc").str("");
    const Bytes strListWords = Wire()
                                   .i(9)
                                   .i(1)
                                   .i(4)
                                   .bytes(fourWords)
                                   .i(2)
                                   .bytes(elem(Wire().str("a")))
                                   .bytes(elem(Wire().str("")))
                                   .str("");
    const Bytes threeWords = Wire()
                                 .i(1234)
                                 .i(5)
                                 .bytes(elem(Wire().i(1).str("a")))
                                 .bytes(elem(Wire().i(2).str("")))
                                 .bytes(elem(Wire().i(3).str("bc")));
    const Wire msgHead =
        Wire().i(44).i(0x200).str("lead").i(3).str("desc").i(1001).i(4096).i(1700000000);
    const Wire entHead = Wire().i(44).i(3).str("desc").i(1001).i(-1).i(1700000000).i(2);

    const GoldenRow rows[] = {
        // Both halves of the ID travel whatever the version.
        golden("jobIdPair", xdr_jobIdPair, jobIdPair{jobIdOf(1234, 5)}, 34, Wire().i(1234).i(5)),
        golden("jobIdPair", xdr_jobIdPair, jobIdPair{jobIdOf(1234, 5)}, 7, Wire().i(1234).i(5)),
        golden("jobIdList", xdr_jobIdList, jobIdList{2, ids}, 7, Wire().i(2).i(1).i(0).i(7).i(3)),
        golden("jobIdList empty", xdr_jobIdList, jobIdList{0, nullptr}, 34, Wire().i(0)),
        // The index comes after the name and is written for old peers too.
        golden("jobShortNameReq", xdr_jobShortNameReq, shortName, 34,
               Wire().i(12).i(513).str("ab").i(3)),
        // (A version-7 reader leaves the index out: see the name tests.)
        golden("jobShortNameReq", xdr_jobShortNameReq, shortName, 7,
               Wire().i(12).i(513).str("ab").i(3), 0, false),
        golden("jobExtMsgReq", xdr_jobExtMsgReq, msg, 34,
               Wire().bytes(msgHead).i(2).str("alice").i(8).i(9)),
        // Options without bit 0x200 carry no trailing ints.
        golden("jobExtMsgReq no values", xdr_jobExtMsgReq, msgNoValues, 34,
               Wire()
                   .i(44)
                   .i(0x1)
                   .str("lead")
                   .i(3)
                   .str("desc")
                   .i(1001)
                   .i(4096)
                   .i(1700000000)
                   .i(2)
                   .str("alice")),
        // A version-8 peer has no user name on the wire.
        golden("jobExtMsgReq", xdr_jobExtMsgReq, msg, 8, Wire().bytes(msgHead).i(2).i(8).i(9)),
        // The encoder announces the further int and sends it.
        golden("jobExtMsgEnt", xdr_jobExtMsgEnt, ent, 34,
               Wire().bytes(entHead).i(2).str("alice").i(77), 0x1),
        golden("jobExtMsgEnt", xdr_jobExtMsgEnt, ent, 8, Wire().bytes(entHead).i(2).i(77), 0x1),
        golden("jobStrIntListReq", xdr_jobStrIntListReq, strInt, 34,
               Wire().i(9).i(1).i(4).i(2).str("a").str("bc").i(5).i(-6).str("t")),
        golden("fourStrRec", xdr_fourStrRec, four, 34, fourWords),
        golden("jobStrListRec", xdr_jobStrListRec, strList, 34, strListWords),
        golden("jobStrListList", xdr_jobStrListList, strLists, 34,
               Wire().i(1).bytes(elem(strListWords))),
        golden("intStrPair", xdr_intStrPair, pair, 34, Wire().i(3).str("")),
        golden("jobThreePairs", xdr_jobThreePairs, three, 34, threeWords),
        golden("jobThreePairsList", xdr_jobThreePairsList, threes, 34,
               Wire().i(1).bytes(elem(threeWords))),
    };
    // The old-peer rows look the user name up on the way back.
    idOps saved = *idOpsRecord();
    idOpsRecord()->initialized = 1;
    idOpsRecord()->failed = 0;
    idOpsRecord()->getZQVUserByUid_ = authtest::fakeGetZQVUserByUid;
    for (const GoldenRow &row : rows) {
        SCOPED_TRACE(row.name);
        bool ok = false;
        ZQVHeader after{};
        EXPECT_EQ(row.encode(&ok, &after), row.wire);
        EXPECT_TRUE(ok);
        EXPECT_EQ(after.reserved0 & row.reserved0After, row.reserved0After);
        EXPECT_EQ(row.roundTrip(&ok), row.wire);
        EXPECT_TRUE(ok);
    }
    *idOpsRecord() = saved;
}

// The user name of old peers comes from the user-ID lookup.
class JobExtMsgTest : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = *idOpsRecord();
        idOpsRecord()->initialized = 1;
        idOpsRecord()->failed = 0;
        idOpsRecord()->getZQVUserByUid_ = authtest::fakeGetZQVUserByUid;
    }
    void TearDown() override { *idOpsRecord() = saved_; }

    // A request as a peer of the version writes it, for user uid.
    static Bytes request(int version, int options, int uid) {
        Wire w;
        w.i(44).i(options).str("lead").i(3).str("desc").i(uid).i(10).i(20);
        if (version >= 8)
            w.i(2);
        if (version >= 9)
            w.str("carol");
        if (options & 0x200)
            w.i(8).i(9);
        return w;
    }

    static Bytes entry(int version, int uid) {
        Wire w;
        w.i(44).i(3).str("desc").i(uid).i(10).i(20).i(1);
        if (version >= 8)
            w.i(2);
        if (version >= 9)
            w.str("carol");
        return w.i(77);
    }

  private:
    idOps saved_{};
};

TEST_F(JobExtMsgTest, RequestUserAndIndexByPeerVersion) {
    struct Case {
        int version;
        int uid;
        std::int64_t jobId;
        const char *user;
    } cases[] = {
        {9, 1001, jobIdOf(44, 2), "carol"},
        {8, 1001, jobIdOf(44, 2), "alice"},
        {7, 1002, jobIdOf(44, 0), "bob"},
        {8, 4242, jobIdOf(44, 2), ""},  // an unknown user gives ""
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        jobExtMsgReq rec{};
        unsigned pos = 0;
        const Bytes wire = request(c.version, 0x200, c.uid);
        ASSERT_TRUE(decodeRec(xdr_jobExtMsgReq, &rec, wire, c.version, 0, &pos));
        EXPECT_EQ(pos, wire.size());
        EXPECT_EQ(rec.jobId, c.jobId);
        EXPECT_STREQ(rec.userName, c.user);
        EXPECT_STREQ(rec.text1, "lead");
        EXPECT_EQ(rec.value1, 8);
        EXPECT_EQ(rec.value2, 9);
        freeRec(xdr_jobExtMsgReq, &rec);
        EXPECT_EQ(rec.userName, nullptr);
    }
}

TEST_F(JobExtMsgTest, RequestWithoutValueBitPresetsMinusOne) {
    jobExtMsgReq rec{};
    rec.value1 = rec.value2 = 5;
    const Bytes wire = request(34, 0x1, 1001);
    unsigned pos = 0;
    ASSERT_TRUE(decodeRec(xdr_jobExtMsgReq, &rec, wire, 34, 0, &pos));
    EXPECT_EQ(pos, wire.size());
    EXPECT_EQ(rec.value1, -1);
    EXPECT_EQ(rec.value2, -1);
    // A second message into the same record releases the first one's texts
    // (the sanitizer reports them as leaked otherwise).
    ASSERT_TRUE(decodeRec(xdr_jobExtMsgReq, &rec, request(34, 0x200, 1001), 34));
    EXPECT_EQ(rec.value1, 8);
    // A cut one leaves no text behind.
    const Bytes whole = request(34, 0x200, 1001);
    EXPECT_FALSE(decodeRec(xdr_jobExtMsgReq, &rec, Bytes(whole.begin(), whole.end() - 4), 34));
    EXPECT_EQ(rec.text1, nullptr);
    EXPECT_EQ(rec.desc, nullptr);
    EXPECT_EQ(rec.userName, nullptr);
}

TEST_F(JobExtMsgTest, EntryFurtherIntFollowsTheFlag) {
    struct Case {
        int version;
        unsigned reserved0;
        int uid;
        bool ok;
        const char *user;
        int value1;
    } cases[] = {
        {34, 0x1, 1001, true, "carol", 77},
        {34, 0x0, 1001, true, "carol", -5},  // not read: left as it was
        {8, 0x1, 1002, true, "bob", 77},
        {8, 0x1, 4242, false, nullptr, -5},  // an unknown user fails the decode
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.version) + " " + std::to_string(c.reserved0));
        jobExtMsgEnt rec{};
        rec.value1 = -5;
        Bytes wire = entry(c.version, c.uid);
        if (c.reserved0 == 0)
            wire.resize(wire.size() - 4);
        unsigned pos = 0;
        EXPECT_EQ(decodeRec(xdr_jobExtMsgEnt, &rec, wire, c.version, c.reserved0, &pos), c.ok);
        if (c.ok) {
            EXPECT_EQ(pos, wire.size());
        }
        EXPECT_EQ(rec.value1, c.value1);
        if (c.user == nullptr) {
            EXPECT_EQ(rec.userName, nullptr);
            EXPECT_EQ(rec.desc, nullptr);
        } else {
            EXPECT_STREQ(rec.userName, c.user);
            EXPECT_EQ(rec.dataStatus, 1);
        }
        freeRec(xdr_jobExtMsgEnt, &rec);
    }
}

TEST(JobShortNameReq, NameLimit) {
    struct Case {
        size_t length;
        bool terminated;
        bool ok;
    } cases[] = {{64, true, true}, {0, true, true}, {65, false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        jobShortNameReq rec{jobIdOf(1, 2), 7, {}};
        std::memset(rec.name, 'n', c.length);
        bool ok = false;
        Bytes wire = encodeRec(xdr_jobShortNameReq, &rec, 34, &ok);
        EXPECT_EQ(ok, c.ok);
        if (c.ok) {
            jobShortNameReq back{};
            ASSERT_TRUE(decodeRec(xdr_jobShortNameReq, &back, wire, 34));
            EXPECT_EQ(std::string(back.name), std::string(c.length, 'n'));
        }
    }
    // A version-7 peer sends no index.
    jobShortNameReq old{};
    unsigned pos = 0;
    ASSERT_TRUE(decodeRec(xdr_jobShortNameReq, &old, Bytes(Wire().i(12).i(513).str("ab").i(3)), 7,
                          0, &pos));
    EXPECT_EQ(pos, 16u);
    EXPECT_EQ(old.jobId, jobIdOf(12, 0));
    EXPECT_EQ(old.value, 513);
    EXPECT_STREQ(old.name, "ab");
    // A peer's 65-character name does not fit the field.
    jobShortNameReq back{};
    EXPECT_FALSE(decodeRec(xdr_jobShortNameReq, &back,
                           Bytes(Wire().i(1).i(7).str(std::string(65, 'n')).i(2)), 34));
    EXPECT_EQ(back.name[0], '\0');
}

TEST(JobStrIntListReq, CountsAndFailures) {
    jobStrIntListReq rec{};
    ASSERT_TRUE(
        decodeRec(xdr_jobStrIntListReq, &rec, Bytes(Wire().i(9).i(1).i(4).i(0).str("t")), 34));
    EXPECT_EQ(rec.count, 0);
    EXPECT_EQ(rec.texts, nullptr);
    EXPECT_EQ(rec.values, nullptr);
    EXPECT_STREQ(rec.text, "t");
    freeRec(xdr_jobStrIntListReq, &rec);

    struct Case {
        const char *what;
        Bytes wire;
    } cases[] = {
        {"negative count", Wire().i(9).i(1).i(4).i(-1).str("t")},
        {"count beyond the bytes", Wire().i(9).i(1).i(4).i(0x40000000).str("t")},
        {"cut in the ints", Wire().i(9).i(1).i(4).i(2).str("a").str("b").i(5)},
        {"no trailing string", Wire().i(9).i(1).i(4).i(1).str("a").i(5)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        jobStrIntListReq r{};
        EXPECT_FALSE(decodeRec(xdr_jobStrIntListReq, &r, c.wire, 34));
        EXPECT_EQ(r.count, 0);
        EXPECT_EQ(r.texts, nullptr);
        EXPECT_EQ(r.values, nullptr);
        EXPECT_EQ(r.text, nullptr);
    }
    // A count without arrays, or a missing string, does not encode.
    jobStrIntListReq bad{jobIdOf(1, 0), 0, 1, nullptr, nullptr, nullptr};
    bool ok = true;
    encodeRec(xdr_jobStrIntListReq, &bad, 34, &ok);
    EXPECT_FALSE(ok);
}

// Decodes the wire with proc into a fresh record, which must fail; check
// looks at what the record holds afterwards, then the free mode runs.
template <class T>
std::function<void()> failsLeaving(bool_t (*proc)(XDR *, T *, ZQVHeader *), Bytes wire,
                                   std::function<void(const T &)> check) {
    return [=] {
        T rec{};
        EXPECT_FALSE(decodeRec(proc, &rec, wire, 34));
        check(rec);
        freeRec(proc, &rec);
    };
}

// The lists refuse counts the bytes cannot hold and negative ones, and a
// failed element leaves the list empty.
TEST(JobKeyedLists, BadCountsAndFailedElements) {
    const Bytes pairElem = elem(Wire().i(1).str("a"));
    const Bytes threeWords = Wire().i(1).i(0).bytes(pairElem).bytes(pairElem).bytes(pairElem);
    auto noIds = [](const jobIdList &r) {
        EXPECT_EQ(r.count, 0);
        EXPECT_EQ(r.jobIds, nullptr);
    };
    auto noThrees = [](const jobThreePairsList &r) {
        EXPECT_EQ(r.count, 0);
        EXPECT_EQ(r.records, nullptr);
    };
    auto noLists = [](const jobStrListList &r) {
        EXPECT_EQ(r.count, 0);
        EXPECT_EQ(r.records, nullptr);
    };
    auto noTexts = [](const jobStrListRec &r) {
        EXPECT_EQ(r.count, 0);
        EXPECT_EQ(r.texts, nullptr);
        EXPECT_EQ(r.strs.text1, nullptr);
        EXPECT_EQ(r.strs.text4, nullptr);
        EXPECT_EQ(r.text, nullptr);
    };
    struct Case {
        const char *what;
        std::function<void()> run;
    } cases[] = {
        {"ids negative", failsLeaving<jobIdList>(xdr_jobIdList, Wire().i(-1), noIds)},
        {"ids beyond the bytes",
         failsLeaving<jobIdList>(xdr_jobIdList, Wire().i(3).i(1).i(0), noIds)},
        {"ids cut", failsLeaving<jobIdList>(xdr_jobIdList, Wire().i(2).i(1).i(0).i(2), noIds)},
        {"pairs negative",
         failsLeaving<jobThreePairsList>(xdr_jobThreePairsList, Wire().i(-2), noThrees)},
        {"pairs beyond the bytes",
         failsLeaving<jobThreePairsList>(xdr_jobThreePairsList,
                                         Wire().i(0x40000000).bytes(elem(threeWords)), noThrees)},
        {"second record cut",
         failsLeaving<jobThreePairsList>(
             xdr_jobThreePairsList,
             Wire().i(2).bytes(elem(threeWords)).i(40).i(1).i(0).bytes(pairElem), noThrees)},
        {"a record's list negative",
         failsLeaving<jobStrListList>(
             xdr_jobStrListList,
             Wire().i(1).bytes(
                 elem(Wire().i(1).i(0).i(2).str("").i(0).str("").str("").str("").i(-1))),
             noLists)},
        {"a record's second string cut",
         failsLeaving<jobStrListRec>(xdr_jobStrListRec,
                                     Wire()
                                         .i(1)
                                         .i(0)
                                         .i(2)
                                         .str("a")
                                         .i(0)
                                         .str("b")
                                         .str("c")
                                         .str("d")
                                         .i(2)
                                         .bytes(elem(Wire().str("x")))
                                         .i(12)
                                         .i(5),
                                     noTexts)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.run();
    }
}

// Every estimate holds its record: each encodes into a buffer of exactly
// its estimate.  Exact figures where the formula gives one.
TEST(JobKeyedSizes, EstimatesHoldTheEncoding) {
    const std::string longText(301, 'L');
    char e[] = "", a[] = "a", abc[] = "abc", abcd[] = "abcd";
    char *lng = const_cast<char *>(longText.c_str());
    char *texts[] = {e, a, abc, abcd, lng};
    int values[] = {1, 2, 3, 4, 5};
    std::int64_t ids[] = {1, 2, 3};
    fourStrRec fourNull{nullptr, 0, nullptr, nullptr, nullptr};
    fourStrRec fourFull{lng, 1, abc, abcd, e};
    jobStrListRec recs[] = {{jobIdOf(1, 0), 0, fourNull, 0, nullptr, nullptr},
                            {jobIdOf(1, 1), 1, fourFull, 5, texts, lng}};
    intStrPair pairs[] = {{0, nullptr}, {1, e}, {2, abc}, {3, lng}};
    jobThreePairs threes[] = {{1, {pairs[0], pairs[1], pairs[2]}},
                              {2, {pairs[3], pairs[3], pairs[0]}}};

    struct Case {
        std::string what;
        std::function<int()> size;
        std::function<Bytes(unsigned, bool *)> encode;
        int exact;  // -1: only the bound is checked
    };
    auto sized = [](auto proc, auto *rec, auto sizeFn) {
        return std::make_pair(std::function<int()>([=] { return sizeFn(rec); }),
                              std::function<Bytes(unsigned, bool *)>([=](unsigned n, bool *ok) {
                                  ZQVHeader h = hdrOf(34);
                                  return encodeWith([&](XDR *x) { return proc(x, rec, &h); }, ok,
                                                    n);
                              }));
    };
    std::vector<Case> cases;
    auto add = [&](std::string what, auto proc, auto *rec, auto sizeFn, int exact) {
        auto p = sized(proc, rec, sizeFn);
        cases.push_back({std::move(what), p.first, p.second, exact});
    };
    jobIdList idsEmpty{0, nullptr}, idsFull{3, ids};
    add("ids empty", xdr_jobIdList, &idsEmpty, xdrsize_jobIdList, 4);
    add("ids full", xdr_jobIdList, &idsFull, xdrsize_jobIdList, 28);
    jobStrIntListReq siEmpty{1, 2, 0, nullptr, nullptr, e};
    jobStrIntListReq siFull{1, 2, 5, texts, values, lng};
    add("string-int list empty", xdr_jobStrIntListReq, &siEmpty, xdrsize_jobStrIntListReq, 32);
    add("string-int list full", xdr_jobStrIntListReq, &siFull, xdrsize_jobStrIntListReq, -1);
    add("four null", xdr_fourStrRec, &fourNull, xdrsize_fourStrRec, 44);
    add("four full", xdr_fourStrRec, &fourFull, xdrsize_fourStrRec, -1);
    for (jobStrListRec &r : recs)
        add("string list record " + std::to_string(r.count), xdr_jobStrListRec, &r,
            xdrsize_jobStrListRec, -1);
    jobStrListList listEmpty{0, nullptr}, listFull{2, recs};
    add("string list list empty", xdr_jobStrListList, &listEmpty, xdrsize_jobStrListList, 4);
    add("string list list full", xdr_jobStrListList, &listFull, xdrsize_jobStrListList, -1);
    for (intStrPair &p : pairs)
        add("pair " + std::to_string(p.value), xdr_intStrPair, &p, xdrsize_intStrPair,
            p.text == nullptr ? 12 : -1);
    for (jobThreePairs &t : threes)
        add("three pairs " + std::to_string(t.jobId), xdr_jobThreePairs, &t, xdrsize_jobThreePairs,
            -1);
    jobThreePairsList threesEmpty{0, nullptr}, threesFull{2, threes};
    add("three pairs list empty", xdr_jobThreePairsList, &threesEmpty, xdrsize_jobThreePairsList,
        4);
    add("three pairs list full", xdr_jobThreePairsList, &threesFull, xdrsize_jobThreePairsList, -1);

    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int size = c.size();
        if (c.exact >= 0) {
            EXPECT_EQ(size, c.exact);
        }
        bool ok = false;
        c.encode(static_cast<unsigned>(size), &ok);
        EXPECT_TRUE(ok) << "estimate " << size;
    }
    for (const char *t : {static_cast<const char *>(nullptr), "", "abc", "abcd"}) {
        EXPECT_EQ(xdrsize_strField(t), xdrsize_strField2(t));
        EXPECT_EQ(xdrsize_strField(t),
                  t == nullptr ? 8 : 8 + static_cast<int>((std::strlen(t) + 1) & ~3u));
    }
    EXPECT_EQ(xdrsize_jobIdList(nullptr), 0);
    EXPECT_EQ(xdrsize_jobStrIntListReq(nullptr), 0);
    EXPECT_EQ(xdrsize_intStrPair(nullptr), 0);
}

// A fully decoded record released twice frees nothing twice.
TEST(JobKeyedFree, DecodedRecordsReleaseTwice) {
    char a[] = "a", bc[] = "bc";
    char *two[] = {a, bc};
    fourStrRec four{a, 1, bc, a, bc};
    jobStrListRec rec{jobIdOf(3, 1), 2, four, 2, two, a};
    jobStrListList list{1, &rec};
    bool ok = false;
    const Bytes wire = encodeRec(xdr_jobStrListList, &list, 34, &ok);
    ASSERT_TRUE(ok);
    jobStrListList back{};
    ASSERT_TRUE(decodeRec(xdr_jobStrListList, &back, wire, 34));
    ASSERT_EQ(back.count, 1);
    EXPECT_STREQ(back.records[0].texts[1], "bc");
    EXPECT_STREQ(back.records[0].strs.text4, "bc");
    freeRec(xdr_jobStrListList, &back);
    freeRec(xdr_jobStrListList, &back);
    EXPECT_EQ(back.records, nullptr);
}

}  // namespace
