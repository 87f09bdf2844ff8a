// The external-scheduler information and job file requests against the
// test master daemon: what it receives, the records it answers with, reply
// codes with and without a body, damaged replies and failed calls.  Every
// buffer and record left behind on any path is a sanitizer report.
#include "batchlib/client/extsched_file_req.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "baselib/xdr/auth_xdr.h"
#include "batchlib/records/id_lists.h"
#include "tests/fakes/qhb_test_fixture.h"
#include "tests/fakes/test_paths.h"

namespace {

// Sends the two requests to a scripted master and checks the return code, zjqerrno, the reply
// record and the bytes the master received. A failed exchange must leave the information reply
// empty, which stale makes visible by filling the record beforehand; the job file request gives
// back nothing but a code. The recorded bodies are decoded again with the library's own decoders,
// and the tests free what those allocate.
std::string fixtureReply() {
    const std::string body = fakes::extschInfoReplyBody(fixturePath("extsched/info_reply.txt"));
    EXPECT_FALSE(body.empty());
    return body;
}

// Packs through packJobId64, so the expected ids follow whatever layout the library uses.
std::int64_t extschJobId(int number, int index) {
    std::int64_t id = 0;
    packJobId64(&id, number, index);
    return id;
}

// A reply record holding something, to see the call clear it.
jobExtschInfoReply stale() {
    // Static, so the pointer in the returned record stays valid. The call has to overwrite this
    // pointer and not free it. The count of 5 is larger than the array, so walking the old records
    // would run off its end.
    static jobExtschInfo *notOwned[1] = {nullptr};
    return jobExtschInfoReply{5, notOwned};
}

}  // namespace

class ExtschInfoTest : public QhbTest {};

TEST_F(ExtschInfoTest, RecordsOfTheFixtureAndTheRequestSent) {
    qhb->script(fakes::QHB_EXTSCH_INFO, {fakes::replyWith(0, fixtureReply())});
    // The request takes plain char pointers, so the selections are local arrays and not literals.
    // An empty selection is legal and has to arrive as an empty string.
    char j1[] = "1234[5]", all[] = "";
    char *sel[] = {j1, all};
    jobExtschInfoReq req{2, sel};
    jobExtschInfoReply reply = stale();
    ASSERT_EQ(zjq_jobextschinfo(&req, &reply), 0) << zjqerrno;
    ASSERT_EQ(reply.count, 2);
    const jobExtschInfo *first = reply.records[0];
    EXPECT_EQ(first->jobId, extschJobId(1234, 5));
    EXPECT_EQ(first->value1, 3);
    EXPECT_EQ(first->time1, 1700000000);
    EXPECT_EQ(first->runRusage.mem, 2048);
    EXPECT_EQ(first->runRusage.swap, 4096);
    EXPECT_EQ(first->value2, 7);
    ASSERT_EQ(first->runRusage.npids, 2);
    EXPECT_EQ(first->runRusage.pidInfo[1].ppid, 100);
    ASSERT_EQ(first->runRusage.npgids, 1);
    EXPECT_EQ(first->runRusage.pgid[0], 100);
    ASSERT_EQ(first->kvs.numKVP, 2);
    EXPECT_STREQ(first->kvs.array[1].key, "ngpus_physical");
    EXPECT_EQ(reply.records[1]->jobId, extschJobId(88, 0));
    // A record without processes has a null array here, so callers must go by npids before they
    // read it.
    EXPECT_EQ(reply.records[1]->runRusage.pidInfo, nullptr);
    // On success the records belong to the caller, who has to free them.
    freeJobExtschInfoReply(&reply);

    // The request carries no authentication record: the body is the list.
    const std::vector<fakes::QhbSeen> seen = qhb->requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].hdr.opcode, fakes::QHB_EXTSCH_INFO);
    std::string raw = seen[0].body;
    XDR xdrs;
    xdrmem_create(&xdrs, raw.data(), static_cast<unsigned>(raw.size()), XDR_DECODE);
    ZQVHeader h = seen[0].hdr;
    // Starts zeroed so that the decoder allocates the list, which xdr_freeWith_ gives back at the
    // end.
    jobExtschInfoReq got{};
    ASSERT_TRUE(xdr_jobExtschInfoReq(&xdrs, &got, &h));
    EXPECT_EQ(xdr_getpos(&xdrs), raw.size());
    xdr_destroy(&xdrs);
    ASSERT_EQ(got.count, 2);
    EXPECT_STREQ(got.strings[0], "1234[5]");
    EXPECT_STREQ(got.strings[1], "");
    xdr_freeWith_(xdr_jobExtschInfoReq, &got, &h);
}

TEST_F(ExtschInfoTest, FailuresLeaveTheReplyEmpty) {
    const std::string body = fixtureReply();
    // -5 stands for a reply that arrived but refused or did not decode, -4 for an exchange that
    // brought no reply. Taking 6 bytes off cuts the end of the list, after the first record has
    // been decoded, so that one has to be released again; 30 bytes end inside the first record.
    struct Case {
        const char *what;
        fakes::QhbAction action;
        int rc;
        int err;
    } cases[] = {
        {"refused", fakes::replyWith(9), -5, 9},
        {"refused with a body", fakes::replyWith(311, body), -5, 311},
        {"cut reply", fakes::replyWith(0, body.substr(0, body.size() - 6)), -5, ZJQE_XDR},
        {"first record cut", fakes::replyWith(0, body.substr(0, 30)), -5, ZJQE_XDR},
        {"connection dropped", fakes::dropConnection(), -4, ZJQE_QWZ_LIB},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        qhb->script(fakes::QHB_EXTSCH_INFO, {c.action});
        char j1[] = "1234";
        char *sel[] = {j1};
        jobExtschInfoReq req{1, sel};
        // Filled before the call in each round, or empty fields afterwards would prove nothing.
        jobExtschInfoReply reply = stale();
        EXPECT_EQ(zjq_jobextschinfo(&req, &reply), c.rc);
        EXPECT_EQ(zjqerrno, c.err);
        EXPECT_EQ(reply.count, 0);
        EXPECT_EQ(reply.records, nullptr);
    }
}

TEST_F(ExtschInfoTest, NothingIsSentForBadArguments) {
    char j1[] = "1";
    // The second slot is null. A request with count 1 does not reach it; one with count 2 does and
    // cannot be encoded.
    char *sel[] = {j1, nullptr};
    jobExtschInfoReq req{1, sel};
    jobExtschInfoReply reply = stale();
    EXPECT_EQ(zjq_jobextschinfo(&req, nullptr), -1);
    EXPECT_EQ(zjq_jobextschinfo(nullptr, &reply), -1);
    // A missing selection string does not encode.
    jobExtschInfoReq bad{2, sel};
    EXPECT_EQ(zjq_jobextschinfo(&bad, &reply), -3);
    EXPECT_EQ(zjqerrno, ZJQE_XDR);
    EXPECT_EQ(reply.count, 0);
    EXPECT_EQ(reply.records, nullptr);
    // Null arguments and the encoding failure both have to stop the call before a request goes
    // out.
    EXPECT_EQ(qhb->count(fakes::QHB_EXTSCH_INFO), 0);
}

class JobFileReqTest : public QhbTest {};

TEST_F(JobFileReqTest, ReplyCodeDecidesWhateverTheBody) {
    // The bodies are filler bytes. The client has to judge by the reply code alone, so 40 bytes
    // behind code 0 still count as success and 12 behind code 1 as a refusal.
    struct Case {
        const char *what;
        fakes::QhbAction action;
        int rc;
        int err;
    } cases[] = {
        {"accepted", fakes::replyWith(0), 0, 0},
        {"accepted with a body", fakes::replyWith(0, std::string(40, '\x7f')), 0, 0},
        {"refused", fakes::replyWith(17), -1, 17},
        {"refused with a body", fakes::replyWith(1, std::string(12, '\x01')), -1, 1},
        {"connection dropped", fakes::dropConnection(), -1, ZJQE_QWZ_LIB},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        qhb->script(fakes::QHB_JOB_FILE, {c.action});
        char name[] = "out.txt";
        // In order: job id, file name, options, count and array index. The five numbers and texts
        // differ, so swapped fields would show in the decode below.
        jobFileReq req{1234, name, 3, 10, 5};
        EXPECT_EQ(zjq_jobfilereq(&req), c.rc);
        EXPECT_EQ(zjqerrno, c.err);
    }
    // The request: the authentication record, then the job file request.
    const std::vector<fakes::QhbSeen> seen = qhb->requests();
    // Each case sent the same request, so the first one recorded stands for them.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0].hdr.opcode, fakes::QHB_JOB_FILE);
    EXPECT_TRUE(seen[0].authOk);
    std::string raw = seen[0].body;
    XDR xdrs;
    xdrmem_create(&xdrs, raw.data(), static_cast<unsigned>(raw.size()), XDR_DECODE);
    ZQVHeader h = seen[0].hdr;
    zqvAuth auth{};
    jobFileReq got{};
    ASSERT_TRUE(xdr_zqvAuth(&xdrs, &auth, &h));
    ASSERT_TRUE(xdr_jobFileReq(&xdrs, &got));
    EXPECT_EQ(xdr_getpos(&xdrs), raw.size());
    xdr_destroy(&xdrs);
    EXPECT_EQ(got.jobId, 1234);
    EXPECT_STREQ(got.fileName, "out.txt");
    EXPECT_EQ(got.options, 3);
    EXPECT_EQ(got.count, 10);
    EXPECT_EQ(got.arrayIdx, 5);
    // xdr_jobFileReq takes no header argument, so it is run directly on a stream that carries just
    // the XDR_FREE operation.
    XDR fx{};
    fx.x_op = XDR_FREE;
    xdr_jobFileReq(&fx, &got);
    xdr_freeWith_(xdr_zqvAuth, &auth, nullptr);
}

TEST_F(JobFileReqTest, NullRequestIsNotSent) {
    // The argument is checked before a connection is used: zjqerrno is set and the master counts
    // no request.
    EXPECT_EQ(zjq_jobfilereq(nullptr), -1);
    EXPECT_EQ(zjqerrno, ZJQE_BAD_ARG);
    EXPECT_EQ(qhb->count(fakes::QHB_JOB_FILE), 0);
}
