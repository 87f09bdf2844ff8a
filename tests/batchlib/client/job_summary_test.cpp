// The slot summary, the script and environment of a job and the pending
// summary over the test master: the pairs the master receives, the replies
// decoded, the master's messages and error codes.
#include "batchlib/client/job_summary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "batchlib/records/id_lists.h"
#include "tests/fakes/fake_jobs_ext.h"
#include "tests/fakes/qhb_test_fixture.h"
#include "winlib/identity.h"

namespace {

using fakes::PairList;
using fakes::SampleJob;

std::vector<SampleJob> slotJobs() {
    auto make = [](int number, const char *user, int status, int slots) {
        SampleJob j;
        j.jobNumber = number;
        j.user = user;
        j.status = status;
        j.numProcessors = slots;
        return j;
    };
    return {make(1, "alice", JOB_STAT_RUN, 4),   make(2, "alice", JOB_STAT_PEND, 2),
            make(3, "alice", JOB_STAT_USUSP, 1), make(4, "bob", JOB_STAT_RUN, 8),
            make(5, "alice", JOB_STAT_SSUSP, 3), make(6, "alice", JOB_STAT_PSUSP, 5)};
}

class JobSummaryTest : public QhbTest {
  protected:
    void TearDown() override {
        std::free(zjqReplyErrMsg);
        zjqReplyErrMsg = nullptr;
        QhbTest::TearDown();
    }

    // The pairs of the last request of the opcode.
    PairList lastPairs(int opcode) {
        PairList pairs;
        for (const fakes::QhbSeen &s : qhb->requests()) {
            if (s.hdr.opcode == opcode) {
                EXPECT_TRUE(fakes::decodePairsRequest(s, &pairs));
            }
        }
        return pairs;
    }

    jobQueryCond cond_{};
};

std::optional<std::string> valueOf(const PairList &pairs, const std::string &key) {
    for (const auto &p : pairs)
        if (p.first == key)
            return p.second;
    return std::string("<absent>");
}

TEST_F(JobSummaryTest, SlotSummaryRequestAndCounts) {
    fakes::installSlotSummary(*qhb, slotJobs());
    char user[] = "alice", queue[] = "normal";
    cond_.user = user;
    cond_.queue = queue;
    cond_.options2 = 0x10;
    jobSlotSummary *sum = zjq_jobsummary(&cond_);
    ASSERT_NE(sum, nullptr) << zjqerrno;
    EXPECT_EQ(zjqerrno, 0);
    EXPECT_EQ(sum->run, 4);
    EXPECT_EQ(sum->ssusp, 3);
    EXPECT_EQ(sum->ususp, 1);
    EXPECT_EQ(sum->unknown, 0);
    EXPECT_EQ(sum->pend, 2);
    EXPECT_EQ(sum->fwdpend, 0);
    EXPECT_EQ(sum->prov, 0);
    EXPECT_EQ(sum->psusp, 5);
    std::free(sum);

    // Exactly the 17 pairs, in order; the caller's record is unchanged.
    PairList pairs = lastPairs(fakes::QHB_SLOT_SUMMARY);
    const char *keys[] = {"jobListNum",
                          "jobList",
                          "options",
                          "userName",
                          "jobName",
                          "queueName",
                          "hostName",
                          "appName",
                          "jobGroupName",
                          "projectName",
                          "licenseProjectName",
                          "serviceClassName",
                          "jobDescription",
                          "sourceClusterName",
                          "options2",
                          "rusageParam",
                          "rsvId"};
    ASSERT_EQ(pairs.size(), 17u);
    for (std::size_t i = 0; i < 17; i++) EXPECT_EQ(pairs[i].first, keys[i]);
    EXPECT_EQ(pairs[0].second, "0");
    EXPECT_EQ(pairs[1].second, std::nullopt);
    EXPECT_EQ(pairs[3].second, "alice");
    EXPECT_EQ(pairs[5].second, "normal");
    EXPECT_EQ(pairs[4].second, std::nullopt);
    EXPECT_EQ(pairs[13].second, "");
    EXPECT_EQ(pairs[14].second, "16");
    EXPECT_EQ(cond_.user, user);
    EXPECT_EQ(cond_.hosts, nullptr);
}

TEST_F(JobSummaryTest, UserAndJobListValues) {
    char me[512] = "";
    ASSERT_EQ(getZQVUser_(me, sizeof me), 0);
    fakes::installSlotSummary(*qhb, slotJobs());
    char all[] = "all";
    std::int64_t ids[2] = {7, 0};
    packJobId64(&ids[1], 8, 3);
    char cl[] = "east";
    char *clusters[2] = {cl, nullptr};
    struct Case {
        char *user;
        int numIds;
        std::optional<std::string> userValue, jobList, clusters;
    };
    const Case cases[] = {
        {all, 0, std::nullopt, std::nullopt, ""},
        {nullptr, 0, std::string(me), std::nullopt, ""},
        {all, 2, std::nullopt, "7,8[3]", "east,"},
    };
    for (const Case &c : cases) {
        cond_.user = c.user;
        cond_.numJobIds = c.numIds;
        cond_.jobIds = c.numIds > 0 ? ids : nullptr;
        cond_.srcClusterNames = c.numIds > 0 ? clusters : nullptr;
        jobSlotSummary *sum = zjq_jobsummary(&cond_);
        ASSERT_NE(sum, nullptr) << zjqerrno;
        std::free(sum);
        PairList pairs = lastPairs(fakes::QHB_SLOT_SUMMARY);
        EXPECT_EQ(valueOf(pairs, "userName"), c.userValue);
        EXPECT_EQ(valueOf(pairs, "jobList"), c.jobList);
        EXPECT_EQ(valueOf(pairs, "sourceClusterName"), c.clusters);
        EXPECT_EQ(valueOf(pairs, "jobListNum"), std::to_string(c.numIds));
    }
}

TEST_F(JobSummaryTest, CountsTheStateSelectionDidNotAskFor) {
    struct Case {
        int options;
        int numIds;
        jobSlotSummary want;  // from all counts 1
    };
    const Case cases[] = {
        {0x4, 0, {-1, -1, -1, 1, 1, 1, 1, 1}},       {0x4 | 0x8, 0, {-1, 1, 1, 1, 1, 1, 1, 1}},
        {0x4 | 0x40, 0, {1, -1, -1, 1, 1, 1, 1, 1}}, {0x40, 0, {1, -1, -1, 1, 1, 1, 1, 1}},
        {0x8, 0, {-1, 1, 1, -1, -1, -1, 1, 1}},      {0x8 | 0x40, 0, {1, 1, 1, 1, 1, 1, 1, 1}},
        {0x4, 1, {1, 1, 1, 1, 1, 1, 1, 1}},          {0, 0, {1, 1, 1, 1, 1, 1, 1, 1}},
    };
    for (const Case &c : cases) {
        jobQueryCond cond{};
        cond.options = c.options;
        cond.numJobIds = c.numIds;
        jobSlotSummary sum = {1, 1, 1, 1, 1, 1, 1, 1};
        adjustJobSlotSummary(&cond, &sum);
        EXPECT_EQ(std::memcmp(&sum, &c.want, sizeof sum), 0)
            << "options " << c.options << " ids " << c.numIds << ": " << sum.run << sum.ssusp
            << sum.ususp << sum.unknown << sum.pend;
    }
}

TEST_F(JobSummaryTest, MasterMessagesAndErrors) {
    // 463: the counts still come, and the master's message is kept.
    fakes::installPairReply(*qhb, fakes::QHB_SLOT_SUMMARY, 463,
                            {{"Slots of PEND jobs", "6"}, {"Error Message", "q1,q2,"}});
    jobSlotSummary *sum = zjq_jobsummary(&cond_);
    ASSERT_NE(sum, nullptr);
    EXPECT_EQ(zjqerrno, 463);
    EXPECT_EQ(sum->pend, 6);
    ASSERT_NE(zjqReplyErrMsg, nullptr);
    EXPECT_STREQ(zjqReplyErrMsg, "q1,q2,");
    std::free(sum);

    // A later message replaces it.
    fakes::installPairReply(*qhb, fakes::QHB_SLOT_SUMMARY, 0, {{"Error Message", "other"}});
    sum = zjq_jobsummary(&cond_);
    ASSERT_NE(sum, nullptr);
    EXPECT_STREQ(zjqReplyErrMsg, "other");
    std::free(sum);

    // No matching job: no summary.
    fakes::installPairReply(*qhb, fakes::QHB_SLOT_SUMMARY, 1, {});
    EXPECT_EQ(zjq_jobsummary(&cond_), nullptr);
    EXPECT_EQ(zjqerrno, 1);

    // A text the check refuses is never sent.
    std::string longName(513, 'n');
    cond_.jobName = longName.data();
    const int before = qhb->count(fakes::QHB_SLOT_SUMMARY);
    EXPECT_EQ(zjq_jobsummary(&cond_), nullptr);
    EXPECT_EQ(zjqerrno, 42);
    EXPECT_EQ(qhb->count(fakes::QHB_SLOT_SUMMARY), before);
}

TEST_F(JobSummaryTest, ScriptAndEnvironmentReplies) {
    std::int64_t id = 55;
    cond_.numJobIds = 1;
    cond_.jobIds = &id;

    fakes::installPairReply(*qhb, fakes::QHB_JOB_SCRIPT_REQ, 0,
                            {{"Content of Job Scipt <55>", "#!/bin/sh\nsleep 1\n"}});
    cond_.options2 = JOB_SCRIPT_OPT2;
    jobScriptEnvReply *r = zjq_jobscriptenv(&cond_);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(zjqerrno, 0);
    EXPECT_EQ(r->numLines, 0);
    EXPECT_EQ(r->lines, nullptr);
    EXPECT_STREQ(r->script, "#!/bin/sh\nsleep 1\n");
    freeJobScriptEnvReply(r);
    EXPECT_EQ(r->script, nullptr);
    std::free(r);

    fakes::installPairReply(*qhb, fakes::QHB_JOB_ENV_REQ, 0,
                            {{"Prefix of Env Key 1", "HOME=/home/a"},
                             {"Something else", "x"},
                             {"Prefix of Env Key 2", "PATH=/bin"}});
    cond_.options2 = JOB_ENV_OPT2;
    r = zjq_jobscriptenv(&cond_);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->numLines, 3);
    EXPECT_STREQ(r->lines[0], "HOME=/home/a");
    EXPECT_EQ(r->lines[1], nullptr);
    EXPECT_STREQ(r->lines[2], "PATH=/bin");
    EXPECT_EQ(r->script, nullptr);
    freeJobScriptEnvReply(r);
    EXPECT_EQ(r->numLines, 0);
    freeJobScriptEnvReply(r);  // a second release does nothing
    std::free(r);
    EXPECT_EQ(qhb->count(fakes::QHB_JOB_SCRIPT_REQ), 1);
    EXPECT_EQ(qhb->count(fakes::QHB_JOB_ENV_REQ), 1);

    // Not ready yet, and an old master: an empty record with the code.
    for (int code : {11, 60}) {
        fakes::installPairReply(*qhb, fakes::QHB_JOB_ENV_REQ, code, {});
        r = zjq_jobscriptenv(&cond_);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(zjqerrno, code);
        EXPECT_EQ(r->numLines, 0);
        EXPECT_EQ(r->script, nullptr);
        freeJobScriptEnvReply(r);
        std::free(r);
    }

    // Neither the script nor the environment asked for: nothing is sent.
    cond_.options2 = 0;
    const int sent = qhb->count(fakes::QHB_JOB_SCRIPT_REQ) + qhb->count(fakes::QHB_JOB_ENV_REQ);
    r = zjq_jobscriptenv(&cond_);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(zjqerrno, ZJQE_BAD_ARG);
    EXPECT_EQ(r->numLines, 0);
    EXPECT_EQ(qhb->count(fakes::QHB_JOB_SCRIPT_REQ) + qhb->count(fakes::QHB_JOB_ENV_REQ), sent);
    std::free(r);

    // A single message pair fills no line.
    fakes::installPairReply(*qhb, fakes::QHB_JOB_SCRIPT_REQ, 0, {{"Error Message", "gone"}});
    cond_.options2 = JOB_SCRIPT_OPT2;
    r = zjq_jobscriptenv(&cond_);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->script, nullptr);
    EXPECT_STREQ(zjqReplyErrMsg, "gone");
    freeJobScriptEnvReply(r);
    std::free(r);

    // An environment of one variable is one line, not an empty reply.
    fakes::installPairReply(*qhb, fakes::QHB_JOB_ENV_REQ, 0,
                            {{"Prefix of Env Key 1", "HOME=/home/a"}});
    cond_.options2 = JOB_ENV_OPT2;
    r = zjq_jobscriptenv(&cond_);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->numLines, 1);
    EXPECT_STREQ(r->lines[0], "HOME=/home/a");
    EXPECT_EQ(r->script, nullptr);
    freeJobScriptEnvReply(r);
    std::free(r);
}

// A pending summary with one main reason and one host reason.
std::string samplePendSummary() {
    char m1[] = "Job slot limit reached", h1[] = "Not enough memory";
    pendReasonSummaryEnt main{m1, 1, 3, 3, 0};
    pendReasonSummaryEnt host{h1, 2, 2, 5, 1};
    pendReasonSummary s{};
    s.nMainreasons = 1;
    s.mainreasons = &main;
    s.nHostreasons = 1;
    s.hostreasons = &host;
    return fakes::encodePendSummary(s);
}

jobQueryReq pendRequest(int options, const char *queue = "") {
    static char empty[] = "";
    jobQueryReq req{};
    req.options = options;
    req.userName = const_cast<char *>("all");
    for (char **t :
         {&req.jobName, &req.hosts, &req.application, &req.jobDescription, &req.projectName,
          &req.jobGroup, &req.serviceClass, &req.licenseProject, &req.clusterName, &req.rsvId})
        *t = empty;
    req.queue = const_cast<char *>(queue);
    return req;
}

TEST_F(JobSummaryTest, PendingSummaryDecodedForCodes0And463) {
    const std::string body = samplePendSummary();
    ASSERT_FALSE(body.empty());
    for (int code : {0, 463}) {
        qhb->script(fakes::QHB_PEND_SUMMARY_REQ, {fakes::replyWith(code, body)});
        jobQueryReq req = pendRequest(0x80);
        pendReasonSummary *s = zjq_jobpendingsummary(&req);
        ASSERT_NE(s, nullptr) << code << " " << zjqerrno;
        EXPECT_EQ(zjqerrno, code);
        ASSERT_EQ(s->nMainreasons, 1);
        EXPECT_STREQ(s->mainreasons[0].reasonmsg, "Job slot limit reached");
        EXPECT_EQ(s->mainreasons[0].pendjobsnum, 3);
        ASSERT_EQ(s->nHostreasons, 1);
        EXPECT_EQ(s->hostreasons[0].occurrence, 5);
        EXPECT_EQ(s->nCandidaterns, 0);
    }
    // The option word 0x80 alone goes out as 16.
    jobQueryReq seen{};
    ASSERT_TRUE(fakes::decodeJobQueryRequest(qhb->requests().back(), &seen));
    EXPECT_EQ(seen.options, 16);
    fakes::freeDecodedJobQuery(&seen);

    // Another code gives no summary; a damaged body is a decode error.
    qhb->script(fakes::QHB_PEND_SUMMARY_REQ,
                {fakes::replyWith(1), fakes::replyWith(0, body.substr(0, body.size() / 2))});
    jobQueryReq req = pendRequest(0x4);
    EXPECT_EQ(zjq_jobpendingsummary(&req), nullptr);
    EXPECT_EQ(zjqerrno, 1);
    EXPECT_EQ(zjq_jobpendingsummary(&req), nullptr);
    EXPECT_EQ(zjqerrno, ZJQE_XDR);
    ASSERT_TRUE(fakes::decodeJobQueryRequest(qhb->requests().back(), &seen));
    EXPECT_EQ(seen.options, 0x4);
    fakes::freeDecodedJobQuery(&seen);

    // A queue name the request cannot carry is refused before sending.
    const int before = qhb->count(fakes::QHB_PEND_SUMMARY_REQ);
    std::string queue(59, 'q');
    req = pendRequest(0, queue.c_str());
    EXPECT_EQ(zjq_jobpendingsummary(&req), nullptr);
    EXPECT_EQ(zjqerrno, ZJQE_BAD_QUEUE);
    EXPECT_EQ(qhb->count(fakes::QHB_PEND_SUMMARY_REQ), before);
}

}  // namespace
