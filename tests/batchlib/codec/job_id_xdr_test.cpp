// Job IDs on the wire: the bytes of the number and the index under each
// index rule and version, the halves apart, and what a failed decode keeps.
#include "batchlib/codec/job_id_xdr.h"

#include <gtest/gtest.h>

#include "batchlib/records/id_lists.h"
#include "tests/batchlib/codec/codec_fixture.h"

namespace {

TEST(JobIdXdr, BytesOfEachRuleAndVersion) {
    struct Case {
        JobIdIndexRule rule;
        int version;
        bool indexSent;  // encode writes the index
        bool indexRead;  // decode reads it
    };
    const Case cases[] = {
        {JOBID_INDEX_ALWAYS, 7, true, true},       {JOBID_INDEX_ALWAYS, 34, true, true},
        {JOBID_INDEX_FROM_8, 7, false, false},     {JOBID_INDEX_FROM_8, 8, true, true},
        {JOBID_INDEX_SENT_FROM_8, 7, true, false}, {JOBID_INDEX_SENT_FROM_8, 8, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "rule " << c.rule << " version " << c.version);
        const ZQVHeader h = hdrOf(c.version);
        std::int64_t in = jobIdOf(1234, 5);
        const Bytes whole = Wire().i(1234).i(5);
        const Bytes numberOnly = Wire().i(1234);
        EXPECT_EQ(encodeWith([&](XDR *x) { return xdrJobId_(x, &in, &h, c.rule); }),
                  c.indexSent ? whole : numberOnly);

        std::int64_t out = 77;
        unsigned pos = 0;
        ASSERT_TRUE(decodeAll(
            whole, [&](XDR *x) { return xdrJobId_(x, &out, &h, c.rule); }, &pos));
        EXPECT_EQ(out, c.indexRead ? in : jobIdOf(1234, 0));
        EXPECT_EQ(pos, c.indexRead ? 8u : 4u);
    }
}

TEST(JobIdXdr, SignExtendedNumberAndDroppedTopBit) {
    // Number -1 packs to -1 whatever the index; -1 goes out as index 0.
    std::int64_t out = 0;
    ASSERT_TRUE(decodeAll(Wire().i(-1).i(5), [&](XDR *x) { return xdrJobId_(x, &out); }));
    EXPECT_EQ(out, -1);
    std::int64_t minusOne = -1;
    EXPECT_EQ(encodeWith([&](XDR *x) { return xdrJobId_(x, &minusOne); }),
              Bytes(Wire().i(-1).i(0)));
    // The top bit of the ID is not part of the index.
    std::int64_t high = static_cast<std::int64_t>(0x8000000300000009ULL);
    EXPECT_EQ(encodeWith([&](XDR *x) { return xdrJobId_(x, &high); }), Bytes(Wire().i(9).i(3)));
}

TEST(JobIdXdr, HalvesApartWithAFieldBetween) {
    const ZQVHeader h = hdrOf(34);
    std::int64_t in = jobIdOf(9, 2);
    int between = 3;
    const Bytes bytes = encodeWith([&](XDR *x) {
        return xdrJobIdNumber_(x, &in) && xdr_int(x, &between) && xdrJobIdIndex_(x, &in, &h);
    });
    EXPECT_EQ(bytes, Bytes(Wire().i(9).i(3).i(2)));

    std::int64_t out = 0;
    int got = 0;
    bool afterNumber = false;
    ASSERT_TRUE(decodeAll(bytes, [&](XDR *x) {
        bool ok = xdrJobIdNumber_(x, &out);
        afterNumber = out == jobIdOf(9, 0);
        return ok && xdr_int(x, &got) && xdrJobIdIndex_(x, &out, &h);
    }));
    EXPECT_TRUE(afterNumber);
    EXPECT_EQ(got, 3);
    EXPECT_EQ(out, in);
    // An index that does not travel leaves the number with index 0.
    const ZQVHeader old = hdrOf(7);
    out = jobIdOf(4, 6);
    ASSERT_TRUE(decodeAll(Wire().i(4), [&](XDR *x) {
        return xdrJobIdNumber_(x, &out) && xdrJobIdIndex_(x, &out, &old, JOBID_INDEX_FROM_8);
    }));
    EXPECT_EQ(out, jobIdOf(4, 0));
}

TEST(JobIdXdr, FailedDecodeKeepsTheIdAndFreeDoesNothing) {
    std::int64_t out = jobIdOf(1, 1);
    EXPECT_FALSE(decodeAll(Wire().i(8), [&](XDR *x) { return xdrJobId_(x, &out); }));
    EXPECT_EQ(out, jobIdOf(1, 1));
    EXPECT_FALSE(decodeAll(Bytes{}, [&](XDR *x) { return xdrJobIdNumber_(x, &out); }));
    EXPECT_EQ(out, jobIdOf(1, 1));
    EXPECT_TRUE(freeWith([&](XDR *x) {
        return xdrJobId_(x, &out) && xdrJobIdNumber_(x, &out) && xdrJobIdIndex_(x, &out);
    }));
    EXPECT_EQ(out, jobIdOf(1, 1));
}

}  // namespace
