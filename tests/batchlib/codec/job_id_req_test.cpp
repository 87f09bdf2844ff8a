// Small job-ID request records: wire order, version gates, the key/value
// list behind its flag, and every cut.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "batchlib/codec/job_id_req_xdr.h"
#include "tests/batchlib/codec/codec_fixture.h"

namespace {

TEST(JobIdReq, IndexFromVersion8) {
    jobIdReq in{jobIdOf(1234, 5)};
    EXPECT_EQ(encodeRec(xdr_jobIdReq, &in, 34), Bytes(Wire().i(1234).i(5)));
    jobIdReq out{};
    unsigned pos = 0;
    ASSERT_TRUE(decodeRec(xdr_jobIdReq, &out, Wire().i(1234).i(5), 7, 0, &pos));
    EXPECT_EQ(out.jobId, 1234);
    EXPECT_EQ(pos, 4u);
    jobIdIntsReq ints{1, jobIdOf(9, 2), 3};
    EXPECT_EQ(encodeRec(xdr_jobIdIntsReq, &ints, 34), Bytes(Wire().i(1).i(9).i(3).i(2)));
    jobIdNameReq named{jobIdOf(9, 2), "name"};
    Bytes nb = encodeRec(xdr_jobIdNameReq, &named, 34);
    EXPECT_EQ(nb, Bytes(Wire().i(9).str("name").i(2)));
    jobIdNameReq back{};
    ASSERT_TRUE(decodeRec(xdr_jobIdNameReq, &back, nb, 34));
    EXPECT_STREQ(back.name, "name");
    EXPECT_EQ(back.jobId, jobIdOf(9, 2));
    // A name of the full 60 characters fits its 61-byte buffer; 61 is refused.
    EXPECT_TRUE(decodeRec(xdr_jobIdNameReq, &back, Wire().i(1).str(std::string(60, 'n')).i(0), 34));
    EXPECT_FALSE(
        decodeRec(xdr_jobIdNameReq, &back, Wire().i(1).str(std::string(61, 'n')).i(0), 34));
}

TEST(NameStrReq, OldPeerTextAndRelease) {
    nameStrReq out{};
    ASSERT_TRUE(decodeRec(xdr_nameStrReq, &out, Wire().str("n"), 7));
    EXPECT_STREQ(out.name, "n");
    EXPECT_STREQ(out.text, "");
    freeRec(xdr_nameStrReq, &out);
    EXPECT_FALSE(decodeRec(xdr_nameStrReq, &out, Wire().str(std::string(257, 'x')).str(""), 34));
    EXPECT_EQ(out.name, nullptr);
}

TEST(JobIdListKvReq, ListOnlyBehindTheFlag) {
    std::int64_t ids[] = {jobIdOf(1, 0), jobIdOf(2, 3)};
    keyVal kv{dupText("k"), dupText("v")};
    jobIdListKvReq in{7, 2, ids, 8, 1, &kv};
    Bytes plain = Wire().i(7).i(2).i(8).i(1).i(0).i(2).i(3);
    EXPECT_EQ(encodeRec(xdr_jobIdListKvReq, &in, 34), plain);
    Bytes withKv = Wire().bytes(plain).i(1).i(20).str("k").str("v");
    EXPECT_EQ(encodeRec(xdr_jobIdListKvReq, &in, 34, nullptr, nullptr, 0x1), withKv);
    jobIdListKvReq out{};
    ASSERT_TRUE(decodeRec(xdr_jobIdListKvReq, &out, withKv, 34, 0x1));
    EXPECT_EQ(out.jobIds[1], jobIdOf(2, 3));
    EXPECT_STREQ(out.kvs[0].value, "v");
    freeRec(xdr_jobIdListKvReq, &out);
    EXPECT_EQ(xdrsize_jobIdListKvReq(&in), 64 + 4 + 16);
    for (size_t n = 0; n < withKv.size(); n++) {
        jobIdListKvReq t{};
        EXPECT_FALSE(decodeWith(withKv, n, [&](XDR *x) {
            ZQVHeader h = hdrOf(34);
            h.reserved0 = 1;
            return xdr_jobIdListKvReq(x, &t, &h);
        })) << n;
        EXPECT_EQ(t.jobIds, nullptr) << n;
        EXPECT_EQ(t.kvs, nullptr) << n;
    }
    free(kv.key);
    free(kv.value);
}

TEST(JobRangeReqs, RangesTravelAndCutsRelease) {
    int start[] = {1};
    int end[] = {10};
    int step[] = {3};
    jobRangeKvReq in{jobIdOf(500, 0), {1, start, end, step}, 4, 5, 0, nullptr};
    Bytes wire = encodeRec(xdr_jobRangeKvReq, &in, 34, nullptr, nullptr, 0x1);
    EXPECT_EQ(wire, Bytes(Wire().i(500).i(0).i(1).i(8).i(1).i(8).i(10).i(8).i(3).i(4).i(5).i(0)));
    jobRangeKvReq out{};
    ASSERT_TRUE(decodeRec(xdr_jobRangeKvReq, &out, wire, 34, 0x1));
    EXPECT_EQ(out.ranges.indexRangeStep[0], 3);
    EXPECT_EQ(out.valueB, 5);
    freeRec(xdr_jobRangeKvReq, &out);
    EXPECT_EQ(xdrsize_jobRangeKvReq(&in), 16 + 4 + 24);
    for (size_t n = 0; n < wire.size(); n++) {
        jobRangeKvReq t{};
        EXPECT_FALSE(decodeWith(wire, n, [&](XDR *x) {
            ZQVHeader h = hdrOf(34);
            h.reserved0 = 1;
            return xdr_jobRangeKvReq(x, &t, &h);
        })) << n;
        EXPECT_EQ(t.ranges.indexRangeStart, nullptr) << n;
    }
    jobRangeNameReq rn{jobIdOf(500, 0), {1, start, end, step}, "nm"};
    Bytes rw = encodeRec(xdr_jobRangeNameReq, &rn, 34);
    jobRangeNameReq rback{};
    ASSERT_TRUE(decodeRec(xdr_jobRangeNameReq, &rback, rw, 34));
    EXPECT_STREQ(rback.name, "nm");
    freeRec(xdr_jobRangeNameReq, &rback);
    EXPECT_EQ(xdrsize_jobRangeNameReq(&rn), 104);
}

}  // namespace
