// The job host-list request: per-host counts folded into the names, the
// array index gated by the peer's version, and release of what a decode
// allocated.
#include "batchlib/codec/job_host_list_xdr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batchlib/records/id_lists.h"
#include "tests/batchlib/codec/codec_fixture.h"

namespace {

// A request over caller-held names and counts (encode only; nothing owned).
struct HostListInput {
    std::vector<std::string> names;
    std::vector<int> counts;  // empty: no count array
    std::vector<char *> ptrs;
    jobHostListReq req{};

    HostListInput(std::int64_t jobId, std::vector<std::string> n, std::vector<int> c, int options)
        : names(std::move(n)), counts(std::move(c)) {
        for (auto &s : names) ptrs.push_back(s.data());
        req.jobId = jobId;
        req.numHosts = static_cast<int>(names.size());
        req.hostNames = ptrs.empty() ? nullptr : ptrs.data();
        req.options = options;
        req.hostCounts = counts.empty() ? nullptr : counts.data();
    }
};

TEST(JobHostListXdr, EncodesCountsIntoNamesInWireOrder) {
    struct Case {
        const char *what;
        std::vector<int> counts;
        const char *second;  // how the second host travels
    };
    const Case cases[] = {
        {"positive count", {0, 4}, "hostB#4"},
        {"zero count", {2, 0}, "hostB"},
        {"negative count", {2, -3}, "hostB"},
        {"no count array", {}, "hostB"},
    };
    for (const Case &c : cases) {
        HostListInput in(jobIdOf(1234, 7), {"hostA", "hostB"}, c.counts, 0x2);
        bool ok = false;
        Bytes got = encodeRec(xdr_jobHostListReq, &in.req, 34, &ok);
        ASSERT_TRUE(ok) << c.what;
        std::string first = (!c.counts.empty() && c.counts[0] > 0)
                                ? "hostA#" + std::to_string(c.counts[0])
                                : std::string("hostA");
        Bytes want = Wire().i(2).i(1234).i(0x2).str(first).str(c.second).i(7);
        EXPECT_EQ(got, want) << c.what;
    }
}

TEST(JobHostListXdr, DecodeSplitsAtTheLastHash) {
    Bytes wire = Wire().i(4).i(99).i(1).str("a#b#3").str("hostB#").str("plain").str("h#x12").i(5);
    jobHostListReq req{};
    ASSERT_TRUE(decodeRec(xdr_jobHostListReq, &req, wire, 34));
    ASSERT_EQ(req.numHosts, 4);
    EXPECT_EQ(req.jobId, jobIdOf(99, 5));
    EXPECT_EQ(req.options, 1);
    const char *names[] = {"a#b", "hostB", "plain", "h"};
    const int counts[] = {3, 0, 0, 0};
    for (int i = 0; i < 4; i++) {
        EXPECT_STREQ(req.hostNames[i], names[i]) << i;
        EXPECT_EQ(req.hostCounts[i], counts[i]) << i;
    }
    freeRec(xdr_jobHostListReq, &req);
    EXPECT_EQ(req.numHosts, 0);
    EXPECT_EQ(req.hostNames, nullptr);
    EXPECT_EQ(req.hostCounts, nullptr);
}

TEST(JobHostListXdr, ArrayIndexReadOnlyFromVersion8) {
    Bytes wire = Wire().i(1).i(42).i(1).str("hostA#2").i(9);
    for (int version : {7, 8, 34}) {
        jobHostListReq req{};
        unsigned pos = 0;
        ASSERT_TRUE(decodeRec(xdr_jobHostListReq, &req, wire, version, 0, &pos)) << version;
        int number = 0, index = 0;
        unpackJobId64(req.jobId, &number, &index);
        EXPECT_EQ(number, 42);
        EXPECT_EQ(index, version >= 8 ? 9 : 0) << version;
        EXPECT_EQ(pos, version >= 8 ? wire.size() : wire.size() - 4) << version;
        EXPECT_EQ(req.hostCounts[0], 2);
        freeRec(xdr_jobHostListReq, &req);
    }
}

TEST(JobHostListXdr, RoundTripOfEmptyAndLongLists) {
    // No hosts: fields 1 to 3 and the index only, decoded to empty arrays.
    HostListInput none(jobIdOf(5, 0), {}, {}, 1);
    bool ok = false;
    Bytes b = encodeRec(xdr_jobHostListReq, &none.req, 34, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(b, Bytes(Wire().i(0).i(5).i(1).i(0)));
    jobHostListReq back{};
    ASSERT_TRUE(decodeRec(xdr_jobHostListReq, &back, b, 34));
    EXPECT_EQ(back.numHosts, 0);
    EXPECT_EQ(back.hostNames, nullptr);
    EXPECT_EQ(back.hostCounts, nullptr);

    // A 5000-character name with a count grows the scratch text past it.
    std::string longName(5000, 'n');
    HostListInput big(jobIdOf(6, 1), {"short", longName}, {1, 2147483647}, 1);
    b = encodeRec(xdr_jobHostListReq, &big.req, 34, &ok);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(decodeRec(xdr_jobHostListReq, &back, b, 34));
    ASSERT_EQ(back.numHosts, 2);
    EXPECT_STREQ(back.hostNames[0], "short");
    EXPECT_EQ(back.hostCounts[0], 1);
    EXPECT_EQ(std::string(back.hostNames[1]), longName);
    EXPECT_EQ(back.hostCounts[1], 2147483647);
    EXPECT_EQ(back.jobId, jobIdOf(6, 1));
    freeRec(xdr_jobHostListReq, &back);
}

TEST(JobHostListXdr, RefusesBadInput) {
    // A null host name cannot be encoded.
    HostListInput in(jobIdOf(1, 0), {"hostA", "hostB"}, {}, 1);
    in.ptrs[1] = nullptr;
    bool ok = true;
    encodeRec(xdr_jobHostListReq, &in.req, 34, &ok);
    EXPECT_FALSE(ok);

    // A host count that the bytes cannot hold, and a negative one, fail
    // before anything is allocated.
    for (int count : {1000000, -1}) {
        jobHostListReq req{};
        EXPECT_FALSE(decodeRec(xdr_jobHostListReq, &req, Wire().i(count).i(1).i(1).str("h"), 34));
        EXPECT_EQ(req.hostNames, nullptr);
        freeRec(xdr_jobHostListReq, &req);
    }

    // Every truncated prefix fails, and what was decoded is released by the
    // free mode (the sanitizer checks nothing leaks).
    Bytes full = Wire().i(2).i(8).i(2).str("one#1").str("two").i(3);
    for (std::size_t n = 0; n < full.size(); n++) {
        Bytes part(full.begin(), full.begin() + static_cast<long>(n));
        jobHostListReq req{};
        EXPECT_FALSE(decodeRec(xdr_jobHostListReq, &req, part, 34)) << n;
        freeRec(xdr_jobHostListReq, &req);
    }
}

}  // namespace
