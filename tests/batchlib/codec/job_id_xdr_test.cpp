// Job IDs on the wire: the bytes of the number and the index under each
// index rule and version, the halves apart, and what a failed decode keeps,
// also in every message that carries other fields between the halves.
#include "batchlib/codec/job_id_xdr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "batchlib/codec/job_host_list_xdr.h"
#include "batchlib/codec/job_id_req_xdr.h"
#include "batchlib/codec/job_keyed_lists_xdr.h"
#include "batchlib/codec/job_query_xdr.h"
#include "batchlib/codec/submit_reply_xdr.h"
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
    int number = 0;
    const Bytes bytes = encodeWith([&](XDR *x) {
        return xdrJobIdNumber_(x, &in, &number) && xdr_int(x, &between) &&
               xdrJobIdIndex_(x, &in, number, &h);
    });
    EXPECT_EQ(bytes, Bytes(Wire().i(9).i(3).i(2)));

    // The ID is stored once the index has come, not half of it before.
    std::int64_t out = jobIdOf(1, 1);
    int got = 0;
    bool untouchedAfterNumber = false;
    ASSERT_TRUE(decodeAll(bytes, [&](XDR *x) {
        bool ok = xdrJobIdNumber_(x, &out, &number);
        untouchedAfterNumber = out == jobIdOf(1, 1) && number == 9;
        return ok && xdr_int(x, &got) && xdrJobIdIndex_(x, &out, number, &h);
    }));
    EXPECT_TRUE(untouchedAfterNumber);
    EXPECT_EQ(got, 3);
    EXPECT_EQ(out, in);
    // An index that does not travel gives the number with index 0.
    const ZQVHeader old = hdrOf(7);
    out = jobIdOf(4, 6);
    ASSERT_TRUE(decodeAll(Wire().i(4), [&](XDR *x) {
        return xdrJobIdNumber_(x, &out, &number) &&
               xdrJobIdIndex_(x, &out, number, &old, JOBID_INDEX_FROM_8);
    }));
    EXPECT_EQ(out, jobIdOf(4, 0));
}

TEST(JobIdXdr, FailedDecodeKeepsTheIdAndFreeDoesNothing) {
    std::int64_t out = jobIdOf(1, 1);
    int number = 0;
    EXPECT_FALSE(decodeAll(Wire().i(8), [&](XDR *x) { return xdrJobId_(x, &out); }));
    EXPECT_EQ(out, jobIdOf(1, 1));
    EXPECT_FALSE(decodeAll(Bytes{}, [&](XDR *x) { return xdrJobIdNumber_(x, &out, &number); }));
    EXPECT_EQ(out, jobIdOf(1, 1));
    // The number read, the field after it missing: the ID stays as it was.
    EXPECT_FALSE(decodeAll(Wire().i(8), [&](XDR *x) {
        int between = 0;
        return xdrJobIdNumber_(x, &out, &number) && xdr_int(x, &between) &&
               xdrJobIdIndex_(x, &out, number);
    }));
    EXPECT_EQ(out, jobIdOf(1, 1));
    EXPECT_TRUE(freeWith([&](XDR *x) {
        return xdrJobId_(x, &out) && xdrJobIdNumber_(x, &out, &number) &&
               xdrJobIdIndex_(x, &out, number);
    }));
    EXPECT_EQ(out, jobIdOf(1, 1));
}

// The messages whose job ID travels in two halves with other fields between
// them: cut anywhere, a decode leaves each ID whole or as the record held
// it, never the job number without its index.
struct SplitIdCase {
    const char *name;
    Bytes wire;
    std::int64_t whole;
    // Decodes n bytes into a record whose IDs are preset to before; the IDs
    // afterwards, the record released.
    std::function<bool(const Bytes &, size_t, std::int64_t before, std::vector<std::int64_t> *)>
        decode;
};

template <class T>
SplitIdCase splitIdCase(const char *name, bool_t (*proc)(XDR *, T *, ZQVHeader *), T sent,
                        std::int64_t T::*id, unsigned reserved0 = 0) {
    bool ok = false;
    Bytes wire = encodeRec(proc, &sent, 34, &ok, nullptr, reserved0);
    EXPECT_TRUE(ok) << name;
    auto decode = [=](const Bytes &b, size_t n, std::int64_t before,
                      std::vector<std::int64_t> *ids) {
        T rec{};
        rec.*id = before;
        ZQVHeader h = hdrOf(34);
        h.reserved0 = static_cast<std::uint16_t>(reserved0);
        const bool done = decodeWith(b, n, [&](XDR *x) { return proc(x, &rec, &h); });
        ids->assign(1, rec.*id);
        freeRec(proc, &rec);
        return done;
    };
    return {name, wire, sent.*id, decode};
}

TEST(JobIdXdr, SplitHalvesLeaveNoHalfIdBehind) {
    const std::int64_t sentId = jobIdOf(4321, 6);
    char lead[] = "lead", desc[] = "desc", user[] = "alice", host[] = "hostA";
    char *hosts[] = {host};
    int counts[] = {2};
    std::vector<SplitIdCase> cases;
    cases.push_back(splitIdCase("jobIdIntsReq", xdr_jobIdIntsReq, jobIdIntsReq{1, sentId, 2},
                                &jobIdIntsReq::jobId));
    jobIdNameReq named{sentId, {'n', 'a', 'm', 'e'}};
    cases.push_back(splitIdCase("jobIdNameReq", xdr_jobIdNameReq, named, &jobIdNameReq::jobId));
    cases.push_back(splitIdCase("jobHostListReq", xdr_jobHostListReq,
                                jobHostListReq{sentId, 1, hosts, 3, counts},
                                &jobHostListReq::jobId));
    cases.push_back(splitIdCase("jobShortNameReq", xdr_jobShortNameReq,
                                jobShortNameReq{sentId, 9, {'n', 'a', 'm', 'e'}},
                                &jobShortNameReq::jobId));
    cases.push_back(
        splitIdCase("jobExtMsgReq", xdr_jobExtMsgReq,
                    jobExtMsgReq{0x200, sentId, lead, 3, desc, 1001, 10, 20, user, 8, 9},
                    &jobExtMsgReq::jobId));
    cases.push_back(splitIdCase("jobExtMsgEnt", xdr_jobExtMsgEnt,
                                jobExtMsgEnt{sentId, 3, desc, 1001, 10, 20, 1, user, 77},
                                &jobExtMsgEnt::jobId, 0x1));
    cases.push_back(splitIdCase("jobOutcomeEnt", xdr_jobOutcomeEnt,
                                jobOutcomeEnt{-1, sentId, 100, 7, 8, 0, nullptr},
                                &jobOutcomeEnt::jobId));
    jobQueryReq query{};
    char q[] = "q";
    query.userName = user;
    query.jobId = sentId;
    query.queue = query.hosts = query.jobName = query.application = query.jobDescription = q;
    query.projectName = query.jobGroup = query.serviceClass = query.licenseProject = q;
    query.clusterName = query.rsvId = q;
    cases.push_back(splitIdCase("jobQueryReq", xdr_jobQueryReq, query, &jobQueryReq::jobId));
    {
        // The head's IDs live in the library's buffer: a failed decode leaves
        // them whole or cleared.
        std::int64_t ids[] = {sentId, sentId};
        jobInfoHead head{};
        head.numJobs = 2;
        head.jobIds = ids;
        head.numHosts = 1;
        head.hostNames = hosts;
        bool ok = false;
        Bytes wire = encodeRec(xdr_jobInfoHead, &head, 34, &ok);
        EXPECT_TRUE(ok);
        cases.push_back(
            {"jobInfoHead", wire, sentId,
             [](const Bytes &b, size_t n, std::int64_t, std::vector<std::int64_t> *out) {
                 jobInfoHead rec{};
                 ZQVHeader h = hdrOf(34);
                 const bool done =
                     decodeWith(b, n, [&](XDR *x) { return xdr_jobInfoHead(x, &rec, &h); });
                 out->clear();
                 for (int i = 0; rec.jobIds != nullptr && i < rec.numJobs; i++)
                     out->push_back(rec.jobIds[i] == 0 ? -7 : rec.jobIds[i]);
                 freeRec(xdr_jobInfoHead, &rec);
                 std::free(rec.plan);
                 return done;
             }});
    }
    const std::int64_t before = jobIdOf(31, 3);
    for (const SplitIdCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::int64_t> ids;
        ASSERT_TRUE(c.decode(c.wire, c.wire.size(), before, &ids));
        ASSERT_FALSE(ids.empty());
        EXPECT_EQ(ids[0], c.whole);
        for (size_t n = 0; n < c.wire.size(); n++) {
            if (c.decode(c.wire, n, before, &ids))
                continue;  // a shorter message may be whole for an older layout
            for (std::int64_t id : ids)
                EXPECT_TRUE(id == before || id == c.whole || id == -7)
                    << "cut at " << n << ": " << id;
        }
    }
}

}  // namespace
