// Tests of the descriptor-engine records decoded from the kept bytes of the
// one before: every decode gives what the engine gives for the same bytes,
// whatever came before it.
#include "batchlib/codec/complex_repeat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batchlib/codec/job_record_xdr.h"
#include "batchlib/codec/job_usage_kv.h"
#include "batchlib/records/job_info.h"
#include "tests/batchlib/codec/codec_fixture.h"

namespace {

// The extension record's bytes with the given numbers and signal pairs.
Bytes extBytes(int flag, int numReqSlot, std::vector<std::string> pairs = {}) {
    std::vector<keyVal> kvs;
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2)
        kvs.push_back({pairs[i].data(), pairs[i + 1].data()});
    jobInfoReplyExt ext{};
    ext.flag = flag;
    ext.numReqSlot = numReqSlot;
    ext.sigExt.numkvs = static_cast<int>(kvs.size());
    ext.sigExt.kvs = kvs.empty() ? nullptr : kvs.data();
    bool ok = false;
    Bytes b = encodeWith([&](XDR *x) { return xdr_complex(x, &ext, jobInfoReplyExtInfo); }, &ok);
    EXPECT_TRUE(ok);
    return b;
}

// What a decode gave: its result, where it stopped and the record's values.
struct ExtSeen {
    bool ok = false;
    unsigned pos = 0;
    int flag = 0, numReqSlot = 0;
    std::vector<std::string> pairs;
    bool operator==(const ExtSeen &) const = default;
};

ExtSeen seenOf(bool ok, unsigned pos, const jobInfoReplyExt &ext) {
    ExtSeen s{ok, pos, ext.flag, ext.numReqSlot, {}};
    for (int i = 0; ok && i < ext.sigExt.numkvs; i++) {
        s.pairs.push_back(ext.sigExt.kvs[i].key != nullptr ? ext.sigExt.kvs[i].key : "(null)");
        s.pairs.push_back(ext.sigExt.kvs[i].value != nullptr ? ext.sigExt.kvs[i].value : "(null)");
    }
    return s;
}

// Decodes the first n bytes with the engine alone and through keep.
void expectSameAsEngine(const Bytes &b, std::size_t n, complexRepeat *keep, const char *what) {
    jobInfoReplyExt plain{}, repeat{};
    unsigned plainPos = 0, repeatPos = 0;
    bool plainOk = decodeWith(
        b, n, [&](XDR *x) { return xdr_complex(x, &plain, jobInfoReplyExtInfo); }, &plainPos);
    bool repeatOk = decodeWith(
        b, n, [&](XDR *x) { return xdr_complexRepeat_(x, &repeat, jobInfoReplyExtInfo, keep); },
        &repeatPos);
    EXPECT_EQ(seenOf(repeatOk, repeatOk ? repeatPos : 0, repeat),
              seenOf(plainOk, plainOk ? plainPos : 0, plain))
        << what << " at " << n << " of " << b.size() << " bytes";
    freeWith([&](XDR *x) { return xdr_complexRepeat_(x, &plain, jobInfoReplyExtInfo, keep); });
    freeWith([&](XDR *x) { return xdr_complexRepeat_(x, &repeat, jobInfoReplyExtInfo, keep); });
    EXPECT_TRUE(complexOwnsNothing_(&repeat, jobInfoReplyExtInfo));
}

// A run of records as a listing meets them: repeats, a changed number, a
// record that owns texts between two repeats, a record that comes with
// bytes after it, and records cut short right after a kept one.
TEST(ComplexRepeat, EveryDecodeIsTheEngines) {
    const Bytes a = extBytes(1, 4);
    const Bytes b = extBytes(1, 5);
    const Bytes owning = extBytes(1, 4, {"SIGTERM", "30", "SIGKILL", "60"});
    Bytes aThenMore = a;
    for (unsigned char c : extBytes(2, 7)) aThenMore.push_back(c);
    struct Step {
        const char *what;
        const Bytes *bytes;
        long cut;  // bytes left off the end
    } steps[] = {
        {"first", &a, 0},
        {"repeat", &a, 0},
        {"changed number", &b, 0},
        {"back again", &a, 0},
        {"owns texts", &owning, 0},
        {"after the texts", &a, 0},
        {"with more bytes after", &aThenMore, 0},
        {"cut by a word", &a, 4},
        {"cut by a byte", &a, 1},
        {"whole again", &a, 0},
        {"texts cut", &owning, 3},
        {"repeat after a cut", &a, 0},
    };
    complexRepeat keep;
    for (const Step &s : steps)
        expectSameAsEngine(*s.bytes, s.bytes->size() - static_cast<std::size_t>(s.cut), &keep,
                           s.what);
    // Every cut of a kept record fails as the engine's decode does.
    for (std::size_t n = 0; n < a.size(); n++) expectSameAsEngine(a, n, &keep, "cut");
}

// A record that owns texts is never kept: the next copy of its bytes is
// decoded again, into texts of its own.
TEST(ComplexRepeat, RecordsThatOwnTextsAreNotKept) {
    const Bytes owning = extBytes(0, 1, {"SIGUSR1", "5"});
    complexRepeat keep;
    for (int round = 0; round < 2; round++) {
        jobInfoReplyExt ext{};
        ASSERT_TRUE(decodeAll(owning, [&](XDR *x) {
            return xdr_complexRepeat_(x, &ext, jobInfoReplyExtInfo, &keep);
        }));
        EXPECT_TRUE(keep.bytes.empty());
        ASSERT_EQ(ext.sigExt.numkvs, 1);
        EXPECT_STREQ(ext.sigExt.kvs[0].key, "SIGUSR1");
        EXPECT_FALSE(complexOwnsNothing_(&ext, jobInfoReplyExtInfo));
        freeJobInfoReplyExt(&ext);
        EXPECT_EQ(ext.sigExt.kvs, nullptr);
    }
}

// Only a record in the kept bytes' value is taken for one that owns
// nothing: a record with other numbers or with texts of its own is not, and
// its free releases what it holds (a wrong skip leaks under the leak check).
TEST(ComplexRepeat, KeptValueTellsOnlyItsOwnRecord) {
    const Bytes a = extBytes(1, 4);
    struct Case {
        const char *what;
        Bytes bytes;
        bool kept;
    } cases[] = {
        {"the kept record's bytes", a, true},
        {"another number", extBytes(1, 5), false},
        {"the same numbers with texts", extBytes(1, 4, {"SIGTERM", "30"}), false},
    };
    for (const Case &c : cases) {
        complexRepeat keep;
        jobInfoReplyExt ext{};
        EXPECT_FALSE(complexIsKeptValue_(&keep, &ext, sizeof ext)) << "nothing kept yet";
        ASSERT_TRUE(decodeAll(
            a, [&](XDR *x) { return xdr_complexRepeat_(x, &ext, jobInfoReplyExtInfo, &keep); }));
        ASSERT_FALSE(keep.bytes.empty());
        EXPECT_FALSE(complexIsKeptValue_(&keep, &ext, sizeof ext - 1)) << "another size";
        freeWith([&](XDR *x) { return xdr_complexRepeat_(x, &ext, jobInfoReplyExtInfo, &keep); });

        jobInfoReplyExt other{};
        ASSERT_TRUE(decodeAll(c.bytes,
                              [&](XDR *x) { return xdr_complex(x, &other, jobInfoReplyExtInfo); }));
        EXPECT_EQ(complexIsKeptValue_(&keep, &other, sizeof other), c.kept) << c.what;
        freeWith([&](XDR *x) { return xdr_complexRepeat_(x, &other, jobInfoReplyExtInfo, &keep); });
        EXPECT_EQ(other.sigExt.kvs, nullptr) << c.what;
        EXPECT_EQ(other.numReqSlot, 0) << c.what;
    }
}

// The usage key/value list of a job record: the empty list of one job and
// a list with pairs after it each decode to what was sent.
TEST(ComplexRepeat, UsagePairsAfterAnEmptyList) {
    jruKVPList empty{0, nullptr};
    ZQVHeader h = hdrOf(34);
    bool ok = false;
    const Bytes none = encodeWith([&](XDR *x) { return xdr_jruKVPList(x, &empty, &h); }, &ok);
    ASSERT_TRUE(ok);
    keyVal pairs[1] = {{const_cast<char *>("gpu"), const_cast<char *>("2")}};
    jruKVPList one{1, pairs};
    const Bytes some = encodeWith([&](XDR *x) { return xdr_jruKVPList(x, &one, &h); }, &ok);
    ASSERT_TRUE(ok);
    for (const Bytes *b : {&none, &none, &some, &none}) {
        jRusage usage{};
        jruKVPList back{7, nullptr};
        ASSERT_TRUE(decodeAll(*b, [&](XDR *x) { return xdr_jruKVP(x, &usage, &back, &h); }));
        if (b == &some) {
            ASSERT_EQ(back.numKVP, 1);
            EXPECT_STREQ(back.array[0].key, "gpu");
            EXPECT_STREQ(back.array[0].value, "2");
        } else {
            EXPECT_EQ(back.numKVP, 0);
            EXPECT_EQ(back.array, nullptr);
        }
        freeWith([&](XDR *x) { return xdr_jruKVP(x, &usage, &back, &h); });
        EXPECT_EQ(back.numKVP, 0);
        EXPECT_EQ(back.array, nullptr);
    }
}

}  // namespace
