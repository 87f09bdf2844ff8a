// Tests of the packed job usage and the small request messages: the items
// that travel, version gates, the reserved maximum pairs, header texts of
// the longest length, and the size bounds.
#include "batchlib/codec/job_usage_pack_xdr.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/codec/job_subrecords_xdr.h"
#include "tests/batchlib/codec/codec_fixture.h"

namespace {

keyVal *packPairs(std::initializer_list<std::pair<const char *, const char *>> kvs) {
    auto *a = static_cast<keyVal *>(std::calloc(kvs.size() + 1, sizeof(keyVal)));
    int i = 0;
    for (auto [k, v] : kvs) a[i++] = {dupText(k), dupText(v)};
    return a;
}

// A packed usage whose three items are: one that travels, one named "NULL"
// and one with a negative memory amount.
struct PackFixture {
    jobUsageHead head{1, jobIdOf(42, 3), 2, 3, dupText("t1"), dupText("t2")};
    jRusage cur{};
    jRusage max{};
    jRusageItem items[3] = {};
    jRusagePackUsage usage{&cur, &max, 3, items, 9};
    jRusagePack pack{&head, &usage};

    PackFixture() {
        cur.mem = 100;
        max.mem = 2000;
        max.swap = 3000;
        items[0].hostName = dupText("hostA");
        items[0].mem = 5;
        items[1].hostName = dupText("NULL");
        items[2].hostName = dupText("hostB");
        items[2].mem = -1;
        for (jRusageItem &it : items) it.params.text = dupText("");
        cur.numKVP = 1;
        cur.kvps = packPairs({{"k", "v"}});
    }
    ~PackFixture() {
        std::free(head.text1);
        std::free(head.text2);
        for (jRusageItem &it : items) {
            std::free(it.hostName);
            std::free(it.params.text);
        }
        std::free(cur.kvps[0].key);
        std::free(cur.kvps[0].value);
        std::free(cur.kvps);
    }
};

// Decodes w at version into a fresh pack, runs check, releases it.
template <class Check>
void decodePack(const Bytes &w, int version, Check check) {
    jobUsageHead head{};
    jRusagePack back{&head, nullptr};
    unsigned pos = 0;
    ASSERT_TRUE(decodeRec(xdr_jRusagePack, &back, w, version, 0, &pos));
    EXPECT_EQ(pos, w.size());
    check(back);
    freeRec(xdr_jRusagePack, &back);
    EXPECT_EQ(back.usage, nullptr);
    EXPECT_EQ(head.text1, nullptr);
}

TEST(JobUsagePack, ItemsThatTravelAndVersionGates) {
    PackFixture f;
    bool ok = false;
    Bytes v34 = encodeRec(xdr_jRusagePack, &f.pack, 34, &ok);
    ASSERT_TRUE(ok);
    decodePack(v34, 34, [](const jRusagePack &p) {
        EXPECT_EQ(p.head->jobId, jobIdOf(42, 3));
        EXPECT_STREQ(p.head->text2, "t2");
        ASSERT_EQ(p.usage->numItems, 1);
        EXPECT_STREQ(p.usage->items[0].hostName, "hostA");
        EXPECT_EQ(p.usage->maxUsage->mem, 2000);
        EXPECT_EQ(p.usage->maxUsage->swap, 3000);
        EXPECT_EQ(p.usage->usageValue, 9);
        ASSERT_EQ(p.usage->curUsage->numKVP, 1);
        EXPECT_STREQ(p.usage->curUsage->kvps[0].key, "k");
    });
    // The caller's list is sent as it is and left as it was.
    EXPECT_EQ(f.cur.numKVP, 1);
    EXPECT_STREQ(f.cur.kvps[0].value, "v");

    // Each older version drops its part: a shorter message that still
    // decodes whole.  The usage record's own later fields follow the
    // process-wide peer version of the encoders.
    auto encodeFor = [&](int version) {
        const int saved = clientXdrVersion;
        clientXdrVersion = version;
        Bytes b = encodeRec(xdr_jRusagePack, &f.pack, version, &ok);
        clientXdrVersion = saved;
        EXPECT_TRUE(ok);
        return b;
    };
    Bytes v33 = encodeFor(33);
    Bytes v29 = encodeFor(29);
    Bytes v23 = encodeFor(23);
    EXPECT_LT(v33.size(), v34.size());
    EXPECT_LT(v29.size(), v33.size());
    EXPECT_LT(v23.size(), v29.size());
    decodePack(v33, 33, [](const jRusagePack &p) {
        EXPECT_EQ(p.usage->curUsage->numKVP, 0);
        EXPECT_EQ(p.usage->numItems, 1);
    });
    decodePack(v29, 29, [](const jRusagePack &p) { EXPECT_EQ(p.usage->numItems, 1); });
    decodePack(v23, 23, [](const jRusagePack &p) {
        EXPECT_EQ(p.usage->numItems, 0);
        EXPECT_EQ(p.usage->items, nullptr);
    });
}

TEST(JobUsagePack, ReservedMaximumPairs) {
    struct Case {
        const char *key;
        const char *value;
        std::int32_t mem, swap;
    } cases[] = {
        {MAX_JRU_SWAP_KEY, "4096", 2000, 4096},
        // Too large for the 32-bit member: held at the largest value.
        {MAX_JRU_MEM_KEY, "3000000000", INT_MAX, 3000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        PackFixture f;
        std::free(f.cur.kvps[0].key);
        std::free(f.cur.kvps[0].value);
        f.cur.kvps[0] = {dupText(c.key), dupText(c.value)};
        bool ok = false;
        Bytes w = encodeRec(xdr_jRusagePack, &f.pack, 34, &ok);
        ASSERT_TRUE(ok);
        decodePack(w, 34, [&](const jRusagePack &p) {
            EXPECT_EQ(p.usage->maxUsage->mem, c.mem);
            EXPECT_EQ(p.usage->maxUsage->swap, c.swap);
            EXPECT_EQ(p.usage->curUsage->numKVP, 0);
        });
    }
}

TEST(JobUsagePack, PlainRecordsAndBoundedTexts) {
    const std::string t128(128, 'x'), t129(129, 'x');
    jobUsageHead head{1, jobIdOf(7, 2), 2, 3, dupText(t128.c_str()), dupText("")};
    jobTextReq req{&head, dupText("text")};
    bool ok = false;
    Bytes w = encodeRec(xdr_jobTextReq, &req, 34, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(w, Bytes(Wire().i(2).i(1).i(7).i(3).str(t128).str("").str("text").i(2)));
    EXPECT_GE(xdrsize_jobTextReq(&req), static_cast<int>(w.size()));
    jobUsageHead backHead{};
    jobTextReq back{&backHead, nullptr};
    ASSERT_TRUE(decodeRec(xdr_jobTextReq, &back, w, 34));
    EXPECT_EQ(std::string(backHead.text1), t128);
    EXPECT_EQ(backHead.jobId, jobIdOf(7, 2));
    freeRec(xdr_jobTextReq, &back);
    // A 129-byte header text does not fit its 128 bytes.
    Bytes tooLong = Wire().i(2).i(1).i(7).i(3).str(t129).str("").str("text").i(2);
    EXPECT_FALSE(decodeRec(xdr_jobTextReq, &back, tooLong, 34));
    EXPECT_EQ(backHead.text1, nullptr);
    freeRec(xdr_jobTextReq, &req);

    // A 64-byte name fits with its terminator; 65 fails; before version 13
    // the text is "".
    intNameTextRec nt{};
    ASSERT_TRUE(
        decodeRec(xdr_intNameTextRec, &nt, Wire().i(1).str(std::string(64, 'n')).str("t"), 34));
    EXPECT_EQ(std::strlen(nt.name), 64u);
    freeRec(xdr_intNameTextRec, &nt);
    EXPECT_FALSE(
        decodeRec(xdr_intNameTextRec, &nt, Wire().i(1).str(std::string(65, 'n')).str("t"), 34));
    ASSERT_TRUE(decodeRec(xdr_intNameTextRec, &nt, Wire().i(1).str("n"), 12));
    EXPECT_STREQ(nt.text, "");
    freeRec(xdr_intNameTextRec, &nt);

    char a[] = "a", b[] = "bb";
    char *texts[] = {a, b};
    twoTextTwoIntRec two{a, b, 1, 2};
    intTextRec it{5, b};
    intTextListRec itl{3, 2, texts, a};
    EXPECT_EQ(encodeRec(xdr_twoTextTwoIntRec, &two, 34, &ok),
              Bytes(Wire().str("a").str("bb").i(1).i(2)));
    EXPECT_GE(xdrsize_twoTextTwoIntRec(&two), 16 + 8);
    EXPECT_EQ(encodeRec(xdr_intTextRec, &it, 34, &ok), Bytes(Wire().i(5).str("bb")));
    EXPECT_GE(xdrsize_intTextRec(&it), 12);
    Bytes lw = encodeRec(xdr_intTextListRec, &itl, 34, &ok);
    EXPECT_EQ(lw, Bytes(Wire().i(3).i(2).str("a").str("bb").str("a")));
    EXPECT_GE(xdrsize_intTextListRec(&itl), static_cast<int>(lw.size()));
    EXPECT_EQ(xdrsize_intTextListMsg(&itl), xdrsize_intTextListRec(&itl) + 24);
    intTextListRec lb{};
    EXPECT_FALSE(decodeRec(xdr_intTextListRec, &lb, Wire().i(3).i(-1), 34));
    EXPECT_FALSE(decodeRec(xdr_intTextListRec, &lb, Wire().i(3).i(100000).str("a"), 34));
    EXPECT_EQ(lb.texts, nullptr);
}

}  // namespace
