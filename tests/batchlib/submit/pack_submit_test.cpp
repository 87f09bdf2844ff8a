// Tests of pack submission inside the process: the error printer's names by
// error number, and the exchange of prepared wire requests with the test
// master (what is sent, the digests, the marks of answered and unanswered
// jobs).
#include "batchlib/submit/pack_submit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "batchlib/records/submit_job_req.h"
#include "batchlib/transport/errors.h"
#include "batchlib/transport/init.h"
#include "tests/batchlib/submit/submit_wire_fixture.h"
#include "tests/fakes/qhb_test_fixture.h"

namespace {

std::string errText(int code) {
    return zjq_errnoText(code);
}

struct PrinterCase {
    const char *name;
    int code;
    std::uint32_t options;
    std::uint32_t options4;
    std::vector<const char *> askedHosts;
    const char *resReq;
    submitReplyRec reply;
    std::string expected;
};

TEST(PackJobError, NameComesFromTheRequestOrTheReplyByErrorNumber) {
    char rt[] = "rt", empty[] = "", rq[] = "rq", hostText[] = "hf:7";
    const std::string longReq(512, 'r');
    const std::vector<PrinterCase> cases = {
        {"answered job: its command",
         1,
         0,
         0,
         {},
         nullptr,
         {5, nullptr, 0, rt},
         "cmd: " + errText(1)},
        {"no job ID: the reply text",
         1,
         0,
         0,
         {},
         nullptr,
         {0, nullptr, 0, rt},
         "rt: " + errText(1)},
        {"no job ID, no text: the job name",
         126,
         0,
         0,
         {},
         nullptr,
         {0, nullptr, 0, empty},
         "jname: " + errText(126)},
        {"dependency", 6, 0, 0, {}, nullptr, {}, "done(1): " + errText(6)},
        {"own queue",
         18,
         ZJQ_SUB_QUEUE,
         0,
         {},
         nullptr,
         {0, rq, 0, nullptr},
         "myq: " + errText(18)},
        {"default queue: the reply's",
         598,
         0,
         0,
         {},
         nullptr,
         {0, rq, 0, nullptr},
         "rq: " + errText(598)},
        {"bad host with a host file",
         23,
         0,
         ZJQ_SUB4_HOST_FILE,
         {"hA"},
         nullptr,
         {0, nullptr, 1, hostText},
         "hf:7: " + errText(23)},
        {"bad host with a host file, no text",
         29,
         0,
         ZJQ_SUB4_HOST_FILE,
         {},
         nullptr,
         {0, nullptr, 1, empty},
         errText(29)},
        {"bad host in the expansion of all entries",
         23,
         0,
         0,
         {"hA", "h[1-3]"},
         nullptr,
         {0, nullptr, 2, nullptr},
         "h2: " + errText(23)},
        {"bad host index past the expansion",
         23,
         0,
         0,
         {"hA", "h[1-3]"},
         nullptr,
         {0, nullptr, 4, nullptr},
         errText(23)},
        {"bad host without asked hosts",
         23,
         0,
         0,
         {},
         nullptr,
         {0, nullptr, 0, nullptr},
         errText(23)},
        {"host-file error without a host file prints nothing",
         24,
         0,
         0,
         {},
         nullptr,
         {0, nullptr, 0, rt},
         ""},
        {"limit name", 39, 0, 0, {}, nullptr, {0, nullptr, 9, nullptr}, "RUNLIMIT: " + errText(39)},
        {"limit without a name",
         256,
         0,
         0,
         {},
         nullptr,
         {0, nullptr, 7, nullptr},
         ": " + errText(256)},
        {"limit index outside the table",
         39,
         0,
         0,
         {},
         nullptr,
         {0, nullptr, 12, nullptr},
         errText(39)},
        {"reply text", 122, 0, 0, {}, nullptr, {0, nullptr, 0, rt}, "rt: " + errText(122)},
        {"requirement too long",
         95,
         ZJQ_SUB_RES_REQ,
         0,
         {},
         longReq.c_str(),
         {},
         "Resource requirement string is over maximum length(511)"},
        {"requirement of allowed length", 95, ZJQ_SUB_RES_REQ, 0, {}, "mem", {}, errText(95)},
        {"checked requirement with a text", 328, 0, 0, {}, nullptr, {0, nullptr, 0, rt}, "rt"},
        {"checked requirement without a text",
         328,
         0,
         0,
         {},
         nullptr,
         {0, nullptr, 0, empty},
         errText(328)},
        {"asked host at the index",
         345,
         0,
         0,
         {"hA", "hB"},
         nullptr,
         {0, nullptr, 1, nullptr},
         "hB: " + errText(345)},
        {"asked host index outside",
         345,
         0,
         0,
         {"hA", "hB"},
         nullptr,
         {0, nullptr, 2, nullptr},
         errText(345)},
        {"reply text alone", 384, 0, 0, {}, nullptr, {0, nullptr, 0, rt}, "rt"},
        {"host file line",
         654,
         0,
         0,
         {},
         nullptr,
         {0, nullptr, 3, nullptr},
         errText(654) + " at line 3"},
        {"host file without a line",
         654,
         0,
         0,
         {},
         nullptr,
         {0, nullptr, 0, nullptr},
         errText(654)},
        {"any other number", 35, ZJQ_SUB_QUEUE, 0, {}, nullptr, {0, rq, 0, rt}, errText(35)},
    };
    for (const PrinterCase &c : cases) {
        SCOPED_TRACE(c.name);
        submitJobReq req;
        initSubmitJobReq(&req);
        char cmd[] = "cmd", jname[] = "jname", dep[] = "done(1)", myq[] = "myq";
        req.command = cmd;
        req.jobName = jname;
        req.dependCond = dep;
        req.queue = myq;
        req.options = c.options;
        req.options4 = c.options4;
        req.resReq = const_cast<char *>(c.resReq);
        std::vector<char *> hosts;
        for (const char *h : c.askedHosts) hosts.push_back(const_cast<char *>(h));
        req.askedHosts = hosts.empty() ? nullptr : hosts.data();
        req.numAskedHosts = static_cast<int>(hosts.size());
        submitReplyRec reply = c.reply;
        zjqerrno = c.code;
        testing::internal::CaptureStderr();
        printPackJobError(&req, &reply);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected);
    }
}

// The exchange of three prepared jobs with the test master.
class PackSend : public QhbTest {
  protected:
    void SetUp() override {
        QhbTest::SetUp();
        std::strcpy(auth.username, "ann");
        for (std::size_t len : {3, 5, 7}) {
            // The fixture's texts are held inside it: it must not move.
            wires.push_back(std::make_unique<WireFixture>(std::vector<std::size_t>{len}));
            wires.back()->wire.extsched = own;
            wirePtrs.push_back(&wires.back()->wire);
        }
        for (auto &r : reqs) {
            initSubmitJobReq(&r);
            reqPtrs.push_back(&r);
        }
        errors.assign(3, 0);
        hostIndex.assign(3, 0);
        packJobErrors = errors.data();
        packJobHostIndex = hostIndex.data();
        savedSkip = packSkipError;
    }
    void TearDown() override {
        packJobErrors = packJobHostIndex = nullptr;
        packSkipError = savedSkip;
        commIntegrityCheck = 0;
        freeResult();
        QhbTest::TearDown();
    }

    int send(packSubmitResult *res) {
        accepted = refused = -1;
        packSubmitResult post{0, nullptr, nullptr};
        const int rc = send_pack_batch(reqPtrs.data(), wirePtrs.data(), 3, res, &auth,
                                       submitted.data(), &accepted, &refused, &post);
        for (int i = 0; i < post.count; ++i)
            if (post.replies[i] != nullptr) {
                std::free(post.replies[i]->queue);
                std::free(post.replies[i]);
            }
        std::free(post.codes);
        std::free(post.replies);
        return rc;
    }

    void freeResult() {
        for (int i = 0; i < result.count; ++i)
            if (result.replies[i] != nullptr) {
                std::free(result.replies[i]->queue);
                std::free(result.replies[i]->errorText);
                std::free(result.replies[i]);
            }
        std::free(result.codes);
        std::free(result.replies);
        result = packSubmitResult{0, nullptr, nullptr};
    }

    std::vector<std::unique_ptr<WireFixture>> wires;
    std::vector<submitReq *> wirePtrs;
    submitJobReq reqs[3];
    std::vector<submitJobReq *> reqPtrs;
    std::vector<int> errors, hostIndex;
    std::vector<int> submitted = std::vector<int>(3, 0);
    char own[8] = "own";
    zqvAuth auth{};
    packSubmitResult result{0, nullptr, nullptr};
    int accepted = 0, refused = 0;
    int savedSkip = 0;
};

TEST_F(PackSend, JobsWithoutAnEntryAreMarkedUnansweredAndFailTheCall) {
    packSkipError = 1;
    qhb->script(fakes::QHB_SUBMIT_PACK,
                {fakes::replyWith(0, fakes::packSubmitReplyBody({{0, 101, "q", "", 0}}))});
    EXPECT_EQ(send(&result), -1);
    EXPECT_EQ(zjqerrno, 60);
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(result.count, 1);
    // The accepted job keeps its spooled files as submitted, the unanswered
    // ones as of unknown fate.
    EXPECT_EQ(submitted, (std::vector<int>{1, 2, 2}));
    EXPECT_EQ(packSkipError, 0);
}

TEST_F(PackSend, JobStoppedInPreparationIsReportedButNotSent) {
    errors[1] = 23;
    hostIndex[1] = 4;
    qhb->script(fakes::QHB_SUBMIT_PACK,
                {fakes::replyWith(
                    0, fakes::packSubmitReplyBody({{0, 101, "q", "", 0}, {0, 103, "q", "", 0}}))});
    EXPECT_EQ(send(&result), -1);
    EXPECT_EQ(zjqerrno, 0);
    EXPECT_EQ(accepted, 2);
    EXPECT_EQ(refused, 1);
    ASSERT_EQ(result.count, 3);
    EXPECT_EQ(result.codes[1], 23);
    ASSERT_NE(result.replies[1], nullptr);
    EXPECT_EQ(result.replies[1]->errorItem, 4);
    EXPECT_EQ(result.replies[2]->jobId, 103);
    EXPECT_EQ(submitted, (std::vector<int>{1, 0, 1}));
    const std::vector<fakes::QhbSeen> seen = qhb->requests();
    ASSERT_EQ(seen.size(), 1u);
    fakes::PackSubmitSeen pack(seen[0]);
    ASSERT_TRUE(pack.ok);
    EXPECT_EQ(pack.pack.count, 2);
    EXPECT_EQ(std::string(pack.pack.reqs[1]->queue), std::string(7, 'a'));
}

TEST_F(PackSend, EveryJobCarriesItsDigestAndGetsItsOwnTextBack) {
    commIntegrityCheck = 1;
    qhb->setHandler(fakes::QHB_SUBMIT_PACK, fakes::packAcceptAllHandler(200, "q"));
    EXPECT_EQ(send(&result), 1);
    for (const auto &w : wires) EXPECT_EQ(w->wire.extsched, own);
    const std::vector<fakes::QhbSeen> seen = qhb->requests();
    ASSERT_EQ(seen.size(), 1u);
    fakes::PackSubmitSeen pack(seen[0]);
    ASSERT_TRUE(pack.ok);
    ASSERT_EQ(pack.pack.count, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(std::string(pack.pack.reqs[i]->extsched).rfind("3|own|32|", 0), 0u);
}

TEST_F(PackSend, RequestThatDoesNotEncodeReportsNothing) {
    std::string longSpec(80, 's');
    wires[2]->wire.hostSpec = longSpec.data();
    EXPECT_EQ(send(nullptr), -1);
    EXPECT_EQ(zjqerrno, 61);
    EXPECT_EQ(accepted, -1);
    EXPECT_EQ(refused, -1);
    EXPECT_EQ(qhb->count(fakes::QHB_SUBMIT_PACK), 0);
}

}  // namespace
