// Tests of the usage key/value extension: reserved keys folded into the
// usage record, the caller's list left alone on encode.
#include "batchlib/codec/job_usage_kv.h"

#include <gtest/gtest.h>

#include "tests/batchlib/codec/codec_fixture.h"

namespace {

// The list is encoded with the plain list codec, so the reserved key travels as an ordinary pair.
// Decoding with xdr_jruKVP must then take it out: two pairs go in, mem receives its number, and
// one pair comes back.
TEST(JruKVP, ReservedKeysFoldIntoTheUsageRecord) {
    keyVal pairs[2] = {{dupText("JOBRUSAGE_MEM_KEY"), dupText("2000000000")},
                       {dupText("gpu"), dupText("2")}};
    jruKVPList sent{2, pairs};
    bool ok = false;
    Bytes got = encodeWith(
        [&](XDR *x) {
            ZQVHeader h = hdrOf(34);
            return xdr_jruKVPList(x, &sent, &h);
        },
        &ok);
    ASSERT_TRUE(ok);
    // The array sits on the stack but its texts come from dupText, so the texts are freed one by
    // one and the array is left alone.
    for (keyVal &p : pairs) {
        free(p.key);
        free(p.value);
    }

    jRusage usage{};
    // A start value other than 0 shows that the pair replaces mem and is not added to it, which
    // would give 2000000005.
    usage.mem = 5;
    jruKVPList back{};
    ZQVHeader h = hdrOf(34);
    ASSERT_TRUE(decodeAll(got, [&](XDR *x) { return xdr_jruKVP(x, &usage, &back, &h); }));
    EXPECT_EQ(usage.mem, 2000000000);
    ASSERT_EQ(back.numKVP, 1);
    EXPECT_STREQ(back.array[0].key, "gpu");
    EXPECT_STREQ(back.array[0].value, "2");
    freeWith([&](XDR *x) { return xdr_jruKVP(x, &usage, &back, &h); });
    EXPECT_EQ(back.array, nullptr);
}

// A peer that sends a pair count without the pairs is refused, and the usage
// record keeps its values.
TEST(JruKVP, CountWithoutPairsIsRefused) {
    // The list codec encodes a count of 2 over a null array without failing, which is how the test
    // obtains its malformed message.
    jruKVPList sent{2, nullptr};
    ZQVHeader h = hdrOf(34);
    bool ok = false;
    Bytes got = encodeWith([&](XDR *x) { return xdr_jruKVPList(x, &sent, &h); }, &ok);
    ASSERT_TRUE(ok);

    jRusage usage{};
    usage.mem = 5;
    jruKVPList back{};
    EXPECT_FALSE(decodeAll(got, [&](XDR *x) { return xdr_jruKVP(x, &usage, &back, &h); }));
    EXPECT_EQ(usage.mem, 5);
    EXPECT_EQ(back.numKVP, 0);
    EXPECT_EQ(back.array, nullptr);
}

TEST(JruKVP, EncodeLeavesTheCallersListAsItWas) {
    char key[] = "gpu", value[] = "2";
    keyVal pair{key, value};
    jruKVPList list{1, &pair};
    jRusage usage{};
    // This amount does not become a reserved pair: the message is as long as the list alone, and
    // the receiver's mem stays 0.
    usage.mem = 1048576;
    ZQVHeader h = hdrOf(34);
    bool ok = false;
    Bytes got = encodeWith([&](XDR *x) { return xdr_jruKVP(x, &usage, &list, &h); }, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(list.numKVP, 1);
    EXPECT_EQ(list.array, &pair);
    EXPECT_EQ(static_cast<int>(got.size()), xdrsize_jruKVPList(&list));
    // The combined estimate is the list's own plus a fixed 512 bytes, which a null list still
    // gets.
    EXPECT_EQ(xdrsize_jruKVP(&list), xdrsize_jruKVPList(&list) + 512);
    EXPECT_EQ(xdrsize_jruKVP(nullptr), 512);

    jruKVPList back{};
    jRusage other{};
    ASSERT_TRUE(decodeAll(got, [&](XDR *x) { return xdr_jruKVP(x, &other, &back, &h); }));
    EXPECT_EQ(back.numKVP, 1);
    EXPECT_EQ(other.mem, 0);
    freeWith([&](XDR *x) { return xdr_jruKVP(x, &other, &back, &h); });

    // An empty list travels without an array.
    jruKVPList empty{};
    got = encodeWith([&](XDR *x) { return xdr_jruKVP(x, &usage, &empty, &h); }, &ok);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(decodeAll(got, [&](XDR *x) { return xdr_jruKVP(x, &other, &back, &h); }));
    EXPECT_EQ(back.numKVP, 0);
    EXPECT_EQ(back.array, nullptr);
}

}  // namespace
