// The classic job query over the test master: the request the open sends,
// the records the reads fill, the shared reason lists, old masters, and
// the failures of the open and of the reads.
#include "batchlib/client/job_query.h"
#include "baselib/cluster/cluster_info.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/socket.h>
#include <sys/stat.h>
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's count of bytes in live allocations.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "baselib/conf/pkvps.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/xdr/auth_xdr.h"
#include "batchlib/client/job_query_req.h"
#include "batchlib/codec/group_info_xdr.h"
#include "batchlib/codec/job_host_list_xdr.h"
#include "batchlib/codec/pend_reason_xdr.h"
#include "batchlib/records/gpu_alloc.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/job_info.h"
#include "tests/fakes/fake_jobs.h"
#include "tests/fakes/fake_jobs_ext.h"
#include "tests/fakes/log_capture.h"
#include "tests/fakes/qhb_test_fixture.h"

namespace {

// Fixture for the classic query. The query's state is global to the process (jobQueryConn, the
// record last read, the reason lists), so each test must leave it closed. Tests answer either
// through the base fixture's qhb or through stream_, a streaming master that takes over the master
// port.
class JobQueryTest : public QhbTest {
  protected:
    void TearDown() override {
        // The query is closed first, while the master it is connected to still exists; then the
        // streaming master goes, and the base fixture comes last.
        zjq_closejobinfo();
        stream_.reset();
        QhbTest::TearDown();
    }

    // A request with every text empty.
    static jobQueryReq request(int options, const char *user = "all", std::int64_t jobId = 0) {
        // Static because the returned request keeps pointers to it. All requests share this one
        // byte, so a test that wants a text sets the pointer to its own array instead of writing
        // through it.
        static char empty[] = "";
        jobQueryReq req{};
        req.options = options;
        req.userName = const_cast<char *>(user);
        req.jobId = jobId;
        for (char **t : {&req.jobName, &req.queue, &req.hosts, &req.application,
                         &req.jobDescription, &req.projectName, &req.jobGroup, &req.serviceClass,
                         &req.licenseProject, &req.clusterName, &req.rsvId})
            *t = empty;
        return req;
    }

    // Reads every record of the open query: job ID text -> user and status.
    static std::vector<std::string> readAll(int *lastMore = nullptr) {
        std::vector<std::string> seen;
        // Stays -1 when no record is read at all, which lets a caller tell an empty run from a
        // finished one, where it is 0.
        int more = -1;
        while (jobInfoRec *job = zjq_readjobinfo(&more)) {
            // The values are copied into a string at once because the next read releases what this
            // one filled.
            seen.push_back(std::string(jobIdToStr(job->jobId)) + " " + job->user + " " +
                           std::to_string(job->status));
            // Stopping at 0 avoids one more read, so the caller can still make the read past the
            // end itself and look at its error.
            if (more == 0)
                break;
        }
        if (lastMore != nullptr)
            *lastMore = more;
        return seen;
    }

    // A streaming master on the master port.
    void streamJobs(std::int64_t count, std::function<fakes::SampleJob(std::int64_t)> make,
                    fakes::StreamOptions opts = {}) {
        stream_ = std::make_unique<fakes::StreamingJobMaster>(count, std::move(make), opts);
        ASSERT_TRUE(stream_->ok());
        // The master has to be running before this line, as its port is not known until then. The
        // ports are reset after the setting has changed and before the test opens its query.
        setBatch(BT_ZJQ_QHB_PORT, std::to_string(stream_->port()).c_str());
        resetDaemonPorts_();
    }

    std::unique_ptr<fakes::StreamingJobMaster> stream_;
};

// The expected lines are worked out from the same sample jobs with fakes::jobMatches and kept in
// sample order, so the comparison covers which jobs come back, their order, and the count in the
// head.
TEST_F(JobQueryTest, StateFiltersOfTheSampleCluster) {
    const std::vector<fakes::SampleJob> jobs = fakes::sampleCluster();
    fakes::installClassicQuery(*qhb, jobs);
    struct Case {
        const char *what;
        int options;
        const char *user;
        std::int64_t jobId;
    };
    std::int64_t element3 = 0;
    // One element of an array is asked for by a 64-bit ID that holds both the job number 200 and
    // the index 3; the plain 200 in the table stands for the whole array.
    packJobId64(&element3, 200, 3);
    const Case cases[] = {
        {"all jobs", 0x1, "all", 0},           {"unfinished (default)", 0, "all", 0},
        {"done and exited", 0x2, "all", 0},    {"pending", 0x4, "all", 0},
        {"running of bob", 0x40, "bob", 0},    {"whole array", 0x1, "all", 200},
        {"one element", 0x1, "all", element3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        jobQueryReq req = request(c.options, c.user, c.jobId);
        std::vector<std::string> expected;
        // The default is applied to a copy used for the expectation. The request given to the
        // client keeps its options of 0, so it is the client that has to turn them into 0x10.
        jobQueryReq sent = req;
        if ((sent.options & static_cast<int>(0xbffedc7fu)) == 0)
            sent.options = 0x10;
        for (const fakes::SampleJob &j : jobs)
            if (fakes::jobMatches(j, sent))
                expected.push_back(std::string(jobIdToStr(j.jobId())) + " " + j.user + " " +
                                   std::to_string(j.status));
        // A row that matched no job would bring the master's "no job" error instead of a listing,
        // so each row must select something.
        ASSERT_FALSE(expected.empty());
        jobInfoHead *head = zjq_openjobinfo_req(&req);
        ASSERT_NE(head, nullptr) << zjqerrno;
        EXPECT_EQ(head->numJobs, static_cast<int>(expected.size()));
        int more = -1;
        EXPECT_EQ(readAll(&more), expected);
        EXPECT_EQ(more, 0);
        // Past the last record the read reports the end.
        EXPECT_EQ(zjq_readjobinfo(nullptr), nullptr);
        EXPECT_EQ(zjqerrno, ZJQE_EOF);
        zjq_closejobinfo();
    }
}

TEST_F(JobQueryTest, RecordIsFilledWhole) {
    fakes::SampleJob run;
    run.jobNumber = 77;
    run.user = "bob";
    run.status = JOB_STAT_RUN;
    run.queue = "short";
    run.fromHost = "subhost";
    // The repeated host is intended: the record has to keep all three entries in order, without
    // merging the two equal ones.
    run.exHosts = {"hostx", "hostx", "hosty"};
    run.jobName = "render";
    run.command = "render --all";
    run.project = "vfx";
    run.submitTime = 1700000100;
    run.startTime = 1700000200;
    run.cpuTime = 42.5f;
    run.jobPid = 999;
    run.cwd = "/work/bob";
    // Text stands on both sides of the marker to show that just the marker goes: "before " and
    // "after" are joined to "before after", while the time and the user in the brackets land in
    // forceRunTime and forceRunUser.
    run.additionalInfo = "before VQFORCEJOB[time=1700000300:user=admin]after";
    fakes::installClassicQuery(*qhb, {run});
    jobQueryReq req = request(0x1);
    ASSERT_NE(zjq_openjobinfo_req(&req), nullptr) << zjqerrno;
    int more = -1;
    jobInfoRec *job = zjq_readjobinfo(&more);
    ASSERT_NE(job, nullptr) << zjqerrno;
    // The count still to come is 0 with the first record, as the reply has just this one.
    EXPECT_EQ(more, 0);
    EXPECT_EQ(job->jobId, 77);
    EXPECT_STREQ(job->user, "bob");
    EXPECT_EQ(job->status, JOB_STAT_RUN);
    EXPECT_STREQ(job->fromHost, "subhost");
    EXPECT_STREQ(job->cwd, "/work/bob");
    ASSERT_EQ(job->numExHosts, 3);
    EXPECT_STREQ(job->exHosts[2], "hosty");
    EXPECT_EQ(job->submitTime, 1700000100);
    EXPECT_EQ(job->startTime, 1700000200);
    EXPECT_FLOAT_EQ(job->cpuTime, 42.5f);
    EXPECT_EQ(job->jobPid, 999);
    EXPECT_STREQ(job->submit.jobName, "render");
    EXPECT_STREQ(job->submit.queue, "short");
    EXPECT_STREQ(job->submit.command, "render --all");
    EXPECT_STREQ(job->submit.projectName, "vfx");
    EXPECT_EQ(job->pendReasons, nullptr);
    EXPECT_EQ(job->numPendReasons, 0);
    // A current master gives an empty text here, while the record from a version-12 master has
    // "-".
    EXPECT_STREQ(job->apsDetail, "");
    // The force-run marker is cut out and read.
    EXPECT_STREQ(job->additionalInfo, "before after");
    EXPECT_EQ(job->forceRunTime, 1700000300);
    ASSERT_NE(job->forceRunUser, nullptr);
    EXPECT_STREQ(job->forceRunUser, "admin");
}

// 0x80 and 0x10000 are not selection bits, so both first rows get 0x10 added; 0x80 is then dropped
// and 0x10000 kept, giving 0x10010. 0x1 goes out unchanged. 0x1000 does count as a selection bit,
// so it gets no 0x10, but it is sent together with 0x1.
TEST_F(JobQueryTest, RequestAsTheMasterReceivesIt) {
    fakes::installClassicQuery(*qhb, fakes::sampleCluster());
    struct Case {
        int options;
        int sent;
    };
    // Options without any selection bit are sent as 0x10 plus the kept bits.
    const Case cases[] = {{0x80, 0x10}, {0x80 | 0x10000, 0x10010}, {0x1, 0x1}, {0x1000, 0x1001}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.options);
        jobQueryReq req = request(c.options, "alice");
        char queue[] = "normal";
        req.queue = queue;
        // The result is not looked at: whether alice has jobs for these options does not matter,
        // since the request has reached the master either way.
        zjq_openjobinfo_req(&req);
        zjq_closejobinfo();
        std::vector<fakes::QhbSeen> seen = qhb->requests();
        ASSERT_FALSE(seen.empty());
        jobQueryReq got{};
        ASSERT_TRUE(fakes::decodeJobQueryRequest(seen.back(), &got));
        EXPECT_EQ(got.options, c.sent);
        EXPECT_EQ(got.options2 & JQ_OPT2_ALWAYS, JQ_OPT2_ALWAYS);
        EXPECT_STREQ(got.userName, "alice");
        EXPECT_STREQ(got.queue, "normal");
        // Decoding allocated the texts of this request, so each round has to release them, unlike
        // the request built above, which points to local arrays.
        fakes::freeDecodedJobQuery(&got);
    }
}

TEST_F(JobQueryTest, HostFilterIsSentExpanded) {
    freeKnownClusters_();  // asked again of this test's daemon
    fakes::installClassicQuery(*qhb, fakes::sampleCluster());
    jobQueryReq req = request(0x1);
    char hosts[] = "node[1-2] far@other";
    req.hosts = hosts;
    ASSERT_NE(zjq_openjobinfo_req(&req), nullptr) << zjqerrno;
    zjq_closejobinfo();
    jobQueryReq got{};
    ASSERT_TRUE(fakes::decodeJobQueryRequest(qhb->requests().back(), &got));
    // The range is written out name by name, a name with "@" passes as it is, and each name is
    // followed by a space, the last one too.
    EXPECT_STREQ(got.hosts, "node1 node2 far@other ");
    fakes::freeDecodedJobQuery(&got);

    // A name too long for an unknown host stops the open before sending.
    std::string longName(63, 'n');
    req.hosts = longName.data();
    EXPECT_EQ(zjq_openjobinfo_req(&req), nullptr);
    EXPECT_EQ(zjqerrno, ZJQE_BAD_HOST);
    // The count is still 1, from the first open: the refused one did not reach the master.
    EXPECT_EQ(qhb->count(fakes::QHB_JOB_QUERY), 1);
}

// The length in each row is the first one refused, not the longest accepted. Some limits are
// tighter than those of checkJobQueryReq: the open refuses a queue of 59 characters where that
// check still takes 60. The two tables must therefore not be merged.
TEST_F(JobQueryTest, RequestTextsOverTheirLimitsAreRefused) {
    struct Case {
        const char *what;
        char *jobQueryReq::*member;
        std::size_t length;
        int error;
    };
    const Case cases[] = {
        {"job group", &jobQueryReq::jobGroup, 4095, ZJQE_BAD_ARG},
        {"description", &jobQueryReq::jobDescription, 4095, ZJQE_DESC_TOO_LONG},
        {"reservation", &jobQueryReq::rsvId, 40, 322},
        {"application", &jobQueryReq::application, 60, 255},
        {"queue", &jobQueryReq::queue, 59, ZJQE_BAD_QUEUE},
        {"job name", &jobQueryReq::jobName, 511, 42},
        {"user", &jobQueryReq::userName, 512, 16},
        {"cluster", &jobQueryReq::clusterName, 40, ZJQE_BAD_CLUSTER},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        jobQueryReq req = request(0x1);
        std::string longText(c.length, 'q');
        req.*c.member = longText.data();
        EXPECT_EQ(zjq_openjobinfo_req(&req), nullptr);
        EXPECT_EQ(zjqerrno, c.error);
        // One character less is sent.
        std::string fits(c.length - 1, 'q');
        req.*c.member = fits.data();
        // Cleared so that the error left by the refused open just above is not taken for the
        // result of this one.
        zjqerrno = 0;
        zjq_openjobinfo_req(&req);
        // The open may still fail because no job matches a text of q's; what counts is that it is
        // not the length error.
        EXPECT_NE(zjqerrno, c.error);
        zjq_closejobinfo();
    }
    // Each row opens twice but one request arrives, the one with the fitting text. The total
    // therefore shows that the over-long texts were stopped in the client.
    EXPECT_EQ(qhb->count(fakes::QHB_JOB_QUERY), static_cast<int>(std::size(cases)));
    jobQueryReq negative = request(0x1, "all", -5);
    EXPECT_EQ(zjq_openjobinfo_req(&negative), nullptr);
    EXPECT_EQ(zjqerrno, ZJQE_BAD_ARG);
}

TEST_F(JobQueryTest, ErrorReplyOfTheMaster) {
    // An empty job list makes the master answer with an error code in place of a head.
    fakes::installClassicQuery(*qhb, {});
    jobQueryReq req = request(0x1);
    EXPECT_EQ(zjq_openjobinfo_req(&req), nullptr);
    EXPECT_EQ(zjqerrno, ZJQE_NO_JOB);
    // The connection is gone: a read finds nothing to read.
    EXPECT_EQ(zjq_readjobinfo(nullptr), nullptr);
    EXPECT_EQ(zjqerrno, ZJQE_NOT_CONNECTED);
}

TEST_F(JobQueryTest, JobsReferringToOneReasonListShareIt) {
    std::vector<fakes::SampleJob> jobs(3);
    for (int i = 0; i < 3; i++) {
        jobs[i].jobNumber = 10 + i;
        jobs[i].status = JOB_STAT_PEND;
    }
    // Three reasons sent in full by job 10. The second record names job 10 and must get this very
    // list; the third names job 99, which is not in the reply.
    jobs[0].pendReasons = {1301, 1302, 0x00020000 | 7};
    jobs[1].pendReasons = {0, 0, 0};  // only the count travels with a reference
    jobs[1].sharesReasonsOf = 10;
    // A reference to a list never sent gives the job no list.
    jobs[2].pendReasons = {0};
    jobs[2].sharesReasonsOf = 99;
    fakes::installClassicQuery(*qhb, jobs);
    jobQueryReq req = request(0x1);
    ASSERT_NE(zjq_openjobinfo_req(&req), nullptr) << zjqerrno;
    jobInfoRec *first = zjq_readjobinfo(nullptr);
    ASSERT_NE(first, nullptr) << zjqerrno;
    ASSERT_EQ(first->numPendReasons, 3);
    // This pointer is compared after later reads, which works because the list belongs to the
    // query and not to the record it arrived with.
    const std::int32_t *list = first->pendReasons;
    EXPECT_EQ(list[0], 1301);
    EXPECT_EQ(list[2], 0x00020000 | 7);
    jobInfoRec *second = zjq_readjobinfo(nullptr);
    ASSERT_NE(second, nullptr) << zjqerrno;
    EXPECT_EQ(second->pendReasons, list);
    EXPECT_EQ(second->numPendReasons, 3);
    jobInfoRec *third = zjq_readjobinfo(nullptr);
    ASSERT_NE(third, nullptr) << zjqerrno;
    // With no list to refer to, the count is 0 as well, although a count of one travelled; callers
    // can rely on the pointer and the count agreeing.
    EXPECT_EQ(third->pendReasons, nullptr);
    EXPECT_EQ(third->numPendReasons, 0);
}

TEST_F(JobQueryTest, DetailedReasonsAreKeptForTheJobsThatReferToThem) {
    std::vector<fakes::SampleJob> jobs(3);
    for (int i = 0; i < 3; i++) {
        jobs[i].jobNumber = 30 + i;
        jobs[i].status = JOB_STAT_PEND;
        jobs[i].pendReasons = {1301};
    }
    jobs[0].reasonInfo = {1301, 1302};
    // Job 31 carries no detailed reasons of its own and must get those of job 30; job 32 then
    // brings a different set, which must not disturb the earlier one.
    jobs[1].sharesReasonsOf = 30;
    jobs[2].reasonInfo = {1303};
    fakes::installClassicQuery(*qhb, jobs);
    jobQueryReq req = request(0x1);
    ASSERT_NE(zjq_openjobinfo_req(&req), nullptr) << zjqerrno;
    std::vector<pendingReasonInfo *> infos;
    while (jobInfoRec *job = zjq_readjobinfo(nullptr)) {
        infos.push_back(job->pendingReasonInfo);
        // The check runs within the loop because the pointers are followed after it, when the
        // query is still open but its last record has been passed.
        ASSERT_NE(job->pendingReasonInfo, nullptr) << infos.size();
    }
    ASSERT_EQ(infos.size(), 3u);
    // The copies live in the query's cache, so all three are still there.
    ASSERT_EQ(infos[0]->count, 2);
    EXPECT_EQ(infos[0]->entries[1].reasonId, 1302);
    EXPECT_EQ(infos[1], infos[0]);
    ASSERT_EQ(infos[2]->count, 1);
    EXPECT_EQ(infos[2]->entries[0].reasonId, 1303);
}

// The head is encoded by hand here to control exactly which hosts the group contains. The script
// then plays three packets: the head with its groups, one record, and an empty closing packet.
TEST_F(JobQueryTest, HostGroupOptionNamesTheCondensedGroups) {
    // The head lists one condensed group (option bit 0x2) of hostc and hostd.
    char name[] = "grp1";
    char members[] = "hostc hostd";
    groupInfoRec group{};
    group.groupName = name;
    group.memberList = members;
    group.options = 0x2;
    groupInfoReply groups{1, &group};
    std::int64_t ids[] = {51};
    jobInfoHead head{};
    head.numJobs = 1;
    head.jobIds = ids;
    jobInfoHeadGrpReply cellOut{&head, &groups, 0};
    ZQVHeader hdr{};
    initZQVHeader(&hdr);
    std::vector<char> buf(4096);
    XDR xdrs;
    xdrmem_create(&xdrs, buf.data(), static_cast<unsigned>(buf.size()), XDR_ENCODE);
    ASSERT_TRUE(xdr_jobInfoHeadGrpReply(&xdrs, &cellOut, &hdr));
    // The encoded part is copied out with an explicit length, as the bytes may contain zeros and
    // the rest of the 4096-byte buffer is unused.
    const std::string headBody(buf.data(), xdr_getpos(&xdrs));
    xdr_destroy(&xdrs);

    fakes::SampleJob job;
    job.jobNumber = 51;
    job.status = JOB_STAT_RUN;
    job.exHosts = {"hostc", "hostd", "hoste"};
    qhb->script(
        fakes::QHB_JOB_QUERY,
        {fakes::replyPackets({{0, headBody, 0}, {0, fakes::encodeJobRecord(job), 0}, {0, {}, 0}})});
    jobQueryReq req = request(0x1 | JQ_OPT_HOST_GROUPS);
    jobInfoHeadGrpReply *cell = openJobInfoCell(&req);
    ASSERT_NE(cell, nullptr) << zjqerrno;
    ASSERT_NE(cell->head, nullptr);
    EXPECT_EQ(cell->head->numJobs, 1);
    ASSERT_NE(cell->groups, nullptr);
    // Handing the cell to the read is what makes it exchange host names for group names; with null
    // the names stay as sent.
    jobInfoRec *rec = zjq_readjobinfo_cond(nullptr, cell);
    ASSERT_NE(rec, nullptr) << zjqerrno;
    ASSERT_EQ(rec->numExHosts, 3);
    // Hosts are replaced one for one: hostc and hostd each become "grp1", and the count stays 3
    // instead of shrinking to one entry for the group.
    EXPECT_STREQ(rec->exHosts[0], "grp1");
    EXPECT_STREQ(rec->exHosts[1], "grp1");
    EXPECT_STREQ(rec->exHosts[2], "hoste");
}

TEST_F(JobQueryTest, SampleClusterAnswersTheHostGroupOption) {
    // Carol's jobs: 122 refers to the reason list of 120 (alice's), which
    // this reply does not carry, so 122 must arrive with a list of its own.
    fakes::installClassicQuery(*qhb, fakes::sampleCluster());
    struct Case {
        int options;
        bool groups;
    };
    for (const Case &c : {Case{0x1 | JQ_OPT_HOST_GROUPS, true}, Case{0x1, false}}) {
        SCOPED_TRACE(c.options);
        jobQueryReq req = request(c.options, "carol");
        jobInfoHeadGrpReply *cell = openJobInfoCell(&req);
        ASSERT_NE(cell, nullptr) << zjqerrno;
        if (c.groups) {
            ASSERT_NE(cell->groups, nullptr);
            ASSERT_EQ(cell->groups->numGroups, 1);
            EXPECT_STREQ(cell->groups->groupEntries[0].groupName, "hg1");
        }
        std::map<int, std::vector<std::string>> hosts;
        std::map<int, std::vector<int>> reasons;
        int more = -1;
        int n = 0;
        // The second round passes null although it has a cell too, so the same jobs are seen once
        // with group names and once with their own hosts.
        while (jobInfoRec *job = zjq_readjobinfo_cond(&more, c.groups ? cell : nullptr)) {
            n++;
            // The low 32 bits of the ID are the job number; the array index above them is dropped
            // so that the maps can be looked up by plain numbers.
            const int number = static_cast<int>(job->jobId & 0xffffffff);
            for (int h = 0; h < job->numExHosts; h++) hosts[number].push_back(job->exHosts[h]);
            if (job->pendReasons != nullptr)
                reasons[number].assign(job->pendReasons, job->pendReasons + job->numPendReasons);
            if (more == 0)
                break;
        }
        EXPECT_EQ(n, cell->head->numJobs);
        EXPECT_EQ(more, 0);
        const char *grouped = c.groups ? "hg1" : "hostc";
        // Job 142 runs on hostc and job 162 on hostd, both in hg1; job 103 runs on hoste, outside
        // the group, and so reads the same in both rounds.
        EXPECT_EQ(hosts[142], std::vector<std::string>{grouped});
        EXPECT_EQ(hosts[162], std::vector<std::string>{c.groups ? "hg1" : "hostd"});
        EXPECT_EQ(hosts[103], std::vector<std::string>{"hoste"});
        EXPECT_EQ(reasons[122], (std::vector<int>{1302, 0x00010000 | 500}));
        zjq_closejobinfo();
    }
}

// The exchange returns 1 for all three codes and leaves the master's code in zjqerrno, so the
// return value alone does not tell a refusal. Codes 0 and 463 come with pairs, while 60 leaves the
// list empty.
TEST_F(JobQueryTest, KeyValueExchangeKeepsTheQueryConnection) {
    struct Case {
        int code;
        bool replyPairs;
    };
    for (const Case &c : {Case{0, true}, Case{463, true}, Case{60, false}}) {
        SCOPED_TRACE(c.code);
        fakes::installPairReply(*qhb, 161, c.code, {{"RUN", "3"}, {"PEND", std::nullopt}});
        PKVPs list{};
        list.count = 1;
        list.text = strdup("Tue Dec 15 12:00:00 2026\n");
        // Everything in the list comes from the heap because it is both input and output: the call
        // replaces the pairs sent by those received, and freePKVPs later releases whatever is
        // there.
        list.entries = static_cast<PKVP *>(std::calloc(1, sizeof(PKVP)));
        list.entries[0].key = strdup("options");
        list.entries[0].value = strdup("1073741825");  // 0x40000001: non-interactive
        ASSERT_EQ(zjq_queryjobinfo2(&list, nullptr, 161), 1) << zjqerrno;
        EXPECT_EQ(zjqerrno, c.code);
        // The connection stays open after the exchange and is ended by zjq_closejobinfo, which
        // sets the descriptor back to -1.
        EXPECT_GE(jobQueryConn, 0);
        fakes::PairList sent;
        ASSERT_TRUE(fakes::decodePairsRequest(qhb->requests().back(), &sent));
        EXPECT_EQ(sent, (fakes::PairList{{"options", "1073741825"}}));
        if (c.replyPairs) {
            ASSERT_EQ(list.count, 2);
            EXPECT_STREQ(list.entries[0].key, "RUN");
            EXPECT_STREQ(list.entries[0].value, "3");
            // A key without a value arrives as a null pointer and not as an empty text.
            EXPECT_EQ(list.entries[1].value, nullptr);
        } else {
            EXPECT_EQ(list.count, 0);
        }
        freePKVPs(&list);
        zjq_closejobinfo();
        EXPECT_EQ(jobQueryConn, -1);
    }
}

TEST_F(JobQueryTest, JobHostListRequests) {
    int code = 0;
    // The handler holds a reference to code, so assigning a new value further down changes the
    // master's next answer without installing another handler.
    qhb->setHandler(37, [&code](const fakes::QhbSeen &) {
        return std::vector<fakes::QhbPacket>{{code, {}, 0}};
    });
    char h1[] = "ab", h2[] = "hostlongername";
    char *names[] = {h1, h2};
    int counts[] = {123456789, 0};
    int negative[] = {1, -1};
    struct Bad {
        const char *what;
        std::int64_t jobId;
        int numHosts;
        char **hostNames;
        int options;
        int *hostCounts;
    };
    // Each row breaks one rule and is correct otherwise. The last one needs its second count to be
    // negative, so all counts have to be looked at, not just the first.
    const Bad bad[] = {
        {"no hosts", 5, 0, names, 0, nullptr},
        {"no host array", 5, 2, nullptr, 0, nullptr},
        {"negative job ID", -1, 2, names, 0, nullptr},
        {"options without 0x1 or 0x2", 5, 2, names, 0x4, nullptr},
        {"negative count", 5, 2, names, 0x2, negative},
    };
    EXPECT_EQ(sendJobHostList(nullptr), -1);
    EXPECT_EQ(zjqerrno, ZJQE_BAD_ARG);
    for (const Bad &b : bad) {
        SCOPED_TRACE(b.what);
        jobHostListReq req{b.jobId, b.numHosts, b.hostNames, b.options, b.hostCounts};
        // All rows expect the same error, so it is cleared each time; otherwise the code of the
        // row before would satisfy the check.
        zjqerrno = 0;
        EXPECT_EQ(sendJobHostList(&req), -1);
        EXPECT_EQ(zjqerrno, ZJQE_BAD_ARG);
    }
    // None of the bad requests may have reached the master. The empty case is tested first,
    // because back() on an empty list is undefined.
    EXPECT_TRUE(qhb->requests().empty() || qhb->requests().back().hdr.opcode != 37);

    // A short name with a long count still fits the request buffer; options
    // 0 travel as 0x1.
    std::int64_t id = 0;
    packJobId64(&id, 77, 3);
    // This reuses options 0, which is valid and means 0x1, whereas the 0x4 in the table above is
    // refused: a value other than 0 must contain 0x1 or 0x2.
    jobHostListReq req{id, 2, names, 0, counts};
    ASSERT_EQ(sendJobHostList(&req), 0) << zjqerrno;
    const fakes::QhbSeen seen = qhb->requests().back();
    EXPECT_EQ(seen.hdr.opcode, 37);
    std::string body = seen.body;
    ZQVHeader hdr = seen.hdr;
    XDR xdrs;
    xdrmem_create(&xdrs, body.data(), static_cast<unsigned>(body.size()), XDR_DECODE);
    zqvAuth auth{};
    // The body starts with the authentication data, which has to be decoded first to bring the
    // stream to the host list. It is then released, as it is not needed itself.
    ASSERT_TRUE(xdr_zqvAuth(&xdrs, &auth, &hdr));
    xdr_freeWith_(xdr_zqvAuth, &auth, &hdr);
    // Zeroed before decoding, since XDR allocates strings and arrays where it finds null pointers;
    // xdr_freeWith_ releases them at the end.
    jobHostListReq got{};
    EXPECT_TRUE(xdr_jobHostListReq(&xdrs, &got, &hdr));
    xdr_destroy(&xdrs);
    EXPECT_EQ(got.jobId, id);
    EXPECT_EQ(got.options, 0x1);
    ASSERT_EQ(got.numHosts, 2);
    EXPECT_STREQ(got.hostNames[0], "ab");
    EXPECT_EQ(got.hostCounts[0], 123456789);
    EXPECT_STREQ(got.hostNames[1], "hostlongername");
    xdr_freeWith_(xdr_jobHostListReq, &got, &hdr);

    // A refusal of the master is a failure with its code.
    code = 60;
    req.options = 0x2;
    EXPECT_EQ(sendJobHostList(&req), -1);
    EXPECT_EQ(zjqerrno, 60);
}

TEST_F(JobQueryTest, OldMasterLeavesTheLaterMembersUnset) {
    fakes::StreamOptions opts;
    opts.version = 12;
    streamJobs(
        2,
        [](std::int64_t i) {
            fakes::SampleJob j = fakes::syntheticJob(i);
            // The marker is put into the job on purpose: a version-12 record must still end up
            // with neither the additional text nor a force-run user.
            j.additionalInfo = "VQFORCEJOB[1,x]";
            return j;
        },
        opts);
    jobQueryReq req = request(0x1);
    ASSERT_NE(zjq_openjobinfo_req(&req), nullptr) << zjqerrno;
    jobInfoRec *job = zjq_readjobinfo(nullptr);
    ASSERT_NE(job, nullptr) << zjqerrno;
    // Unset members have their own marks, which differ by type: -1 for numbers, "-" for the detail
    // text, null for pointers and 0 for the count of names. Code that shows a record must not take
    // them for values sent by the master.
    EXPECT_FLOAT_EQ(job->idleFactor, -1.0f);
    EXPECT_EQ(job->exceptMask, -1);
    EXPECT_EQ(job->exitInfo, -1);
    EXPECT_STREQ(job->apsDetail, "-");
    EXPECT_EQ(job->ext.gpuAlloc, nullptr);
    EXPECT_EQ(job->additionalInfo, nullptr);
    EXPECT_EQ(job->forceRunUser, nullptr);
    EXPECT_EQ(job->numLoadIndexNames, 0);
}

TEST_F(JobQueryTest, SizeLimitsOfMastersBeforeVersion5AreScaled) {
    // Version 4 counts the size limits in kilobytes: the record gets
    // megabytes; a current master's limits arrive unchanged.
    const std::vector<std::int64_t> limits = {60, 2048, -1, 0, 4096, 10240, 7, 8, 3072, 9, 10, 11};
    // Four of the twelve limits are sizes, at indexes 1, 4, 5 and 8. From a version-4 master 2048
    // becomes 2, 4096 becomes 4, 10240 becomes 10 and 3072 becomes 3. The -1 and 0 stay, and so do
    // the limits that are not sizes, such as 60.
    for (const int version : {4, ZQV_HDR_VERSION}) {
        SCOPED_TRACE(version);
        fakes::StreamOptions opts;
        opts.version = version;
        streamJobs(
            1,
            [&](std::int64_t i) {
                fakes::SampleJob j = fakes::syntheticJob(i);
                j.limits = limits;
                return j;
            },
            opts);
        jobQueryReq req = request(0x1);
        ASSERT_NE(zjq_openjobinfo_req(&req), nullptr) << zjqerrno;
        jobInfoRec *job = zjq_readjobinfo(nullptr);
        ASSERT_NE(job, nullptr) << zjqerrno;
        const std::vector<std::int64_t> want =
            version < 5 ? std::vector<std::int64_t>{60, 2, -1, 0, 4, 10, 7, 8, 3, 9, 10, 11}
                        : limits;
        for (int i = 0; i < 12; i++) {
            EXPECT_EQ(job->submit.rLimits[i], want[i]) << i;
            // The 64-bit limits do not travel from such an old master.
            EXPECT_EQ(job->submit.rLimits64[i], version < 5 ? -1 : want[i]) << i;
        }
        zjq_closejobinfo();
        // The generator above refers to variables of this test, so its master is ended in the same
        // round, before the next one is started.
        stream_.reset();
    }
}

// A -1 switches the fault off, so each row has one. Of five records, a cut after 2 gives two good
// reads, and a cut after 0 lets the open succeed but no read. A short record at index 1 leaves
// record 0 readable. All three end with the same communication error.
TEST_F(JobQueryTest, BrokenStreamsAndShortRecords) {
    struct Case {
        const char *what;
        std::int64_t cutAfter;
        std::int64_t shortRecord;
        int readsOk;
        int error;
    };
    const Case cases[] = {
        {"closed between records", 2, -1, 2, ZJQE_QWZ_LIB},
        {"closed before the first record", 0, -1, 0, ZJQE_QWZ_LIB},
        {"record cut short", -1, 1, 1, ZJQE_QWZ_LIB},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fakes::StreamOptions opts;
        opts.cutAfter = c.cutAfter;
        opts.shortRecord = c.shortRecord;
        streamJobs(5, fakes::syntheticJob, opts);
        jobQueryReq req = request(0x1);
        ASSERT_NE(zjq_openjobinfo_req(&req), nullptr) << zjqerrno;
        int ok = 0;
        while (zjq_readjobinfo(nullptr) != nullptr) ok++;
        EXPECT_EQ(ok, c.readsOk);
        EXPECT_EQ(zjqerrno, c.error);
        zjq_closejobinfo();
        stream_.reset();
    }
}

// The packet itself arrives complete here, so the error is ZJQE_XDR and not the ZJQE_QWZ_LIB of a
// broken stream. The body starts with zero bytes, hence the explicit length: without it the string
// would end at the first one.
TEST_F(JobQueryTest, RecordThatDoesNotDecode) {
    // A packet whose body is not a job record.
    qhb->script(fakes::QHB_JOB_QUERY,
                {fakes::replyPackets({{0, fakes::encodeJobHead({1, 2}), 0},
                                      {0, std::string("\0\0\0\1\0\0", 6), 1}})});
    jobQueryReq req = request(0x1);
    ASSERT_NE(zjq_openjobinfo_req(&req), nullptr) << zjqerrno;
    EXPECT_EQ(zjq_readjobinfo(nullptr), nullptr);
    EXPECT_EQ(zjqerrno, ZJQE_XDR);
}

TEST_F(JobQueryTest, HeadThatDoesNotDecode) {
    qhb->script(fakes::QHB_JOB_QUERY, {fakes::replyWith(0, std::string("\0\0\0\7", 4))});
    jobQueryReq req = request(0x1);
    // With a head that cannot be decoded the open itself fails, whereas a bad record lets the open
    // succeed and shows up at the read.
    EXPECT_EQ(zjq_openjobinfo_req(&req), nullptr);
    EXPECT_EQ(zjqerrno, ZJQE_XDR);
}

TEST_F(JobQueryTest, WrappersBuildTheRequest) {
    fakes::installClassicQuery(*qhb, fakes::sampleCluster());
    // The count to expect is taken from the sample by a lambda called on the spot, so the test
    // follows changes to the sample; each comparison adds 1 for a job of carol's and 0 otherwise.
    EXPECT_EQ(openJobInfoCount(0, nullptr, "carol", nullptr, nullptr, 0x1), [] {
        int n = 0;
        for (const fakes::SampleJob &j : fakes::sampleCluster()) n += j.user == "carol";
        return n;
    }());
    zjq_closejobinfo();
    ASSERT_NE(zjq_openjobinfo(0, nullptr, "all", nullptr, nullptr, JQ_OPT_NONINTERACT | 0x1),
              nullptr);
    zjq_closejobinfo();
    // The extension pair travels in the request's long-string list.
    const std::string body = qhb->requests().back().body;
    // XDR writes the characters of a string unchanged, so the word can be searched for in the raw
    // body without decoding the request.
    EXPECT_NE(body.find("noninteract"), std::string::npos);
}

// The per-host binding entries of a job travel into the record whole; the
// usage pairs are replaced by a job that carries some and kept through one
// that carries none.
TEST_F(JobQueryTest, AffinityEntriesAndUsagePairsOfTheRecords) {
    std::vector<fakes::SampleJob> jobs(3);
    for (int i = 0; i < 3; i++) {
        jobs[i].jobNumber = 81 + i;
        jobs[i].status = JOB_STAT_RUN;
        jobs[i].exHosts = {"hostx"};
    }
    // The order within an entry is number, text, exclusive, memPolicy, numaNode, bindLevel, as the
    // checks below show: {4, "0,1", 3, 1, 0, 5} is read back as number 4 and binding level 5. The
    // second entry has -1 as its NUMA node, which must arrive as -1 and not as 0.
    jobs[0].affinity = {{"hostx", 2048.0f, {{4, "0,1", 3, 1, 0, 5}, {2, "2", 0, 0, -1, 0}}},
                        {"hosty@c2", 512.0f, {{5, "7", 0, 2, 1, 5}}}};
    jobs[0].usagePairs = {{"PIDS", "10 11"}, {"GPU_USAGE", "g0"}};
    jobs[2].usagePairs = {{"PIDS", "12"}};
    fakes::installClassicQuery(*qhb, jobs);
    jobQueryReq req = request(0x1);
    ASSERT_NE(zjq_openjobinfo_req(&req), nullptr) << zjqerrno;

    // Copies the pairs out of the record, so that a whole list can be compared with one expression
    // and does not depend on the record still being there.
    auto pairs = [](const jobInfoRec *job) {
        std::vector<std::pair<std::string, std::string>> out;
        for (int i = 0; i < job->runRusage.numKVP; i++)
            out.emplace_back(job->runRusage.kvps[i].key, job->runRusage.kvps[i].value);
        return out;
    };
    jobInfoRec *job = zjq_readjobinfo(nullptr);
    ASSERT_NE(job, nullptr) << zjqerrno;
    ASSERT_EQ(job->numAffinityHosts, 2);
    ASSERT_NE(job->affinityAlloc, nullptr);
    const namedFloatList &first = job->affinityAlloc[0];
    EXPECT_STREQ(first.name, "hostx");
    EXPECT_FLOAT_EQ(first.value, 2048.0f);
    ASSERT_EQ(first.count, 2);
    EXPECT_STREQ(first.array[0].text, "0,1");
    EXPECT_EQ(first.array[0].number, 4);
    EXPECT_EQ(first.array[0].exclusive, 3);
    EXPECT_EQ(first.array[0].memPolicy, 1);
    EXPECT_EQ(first.array[0].numaNode, 0);
    EXPECT_EQ(first.array[0].bindLevel, 5);
    EXPECT_EQ(first.array[1].numaNode, -1);
    const namedFloatList &second = job->affinityAlloc[1];
    EXPECT_STREQ(second.name, "hosty@c2");
    ASSERT_EQ(second.count, 1);
    EXPECT_STREQ(second.array[0].text, "7");
    EXPECT_EQ(second.array[0].memPolicy, 2);
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(pairs(job), (Pairs{{"PIDS", "10 11"}, {"GPU_USAGE", "g0"}}));

    // A job without entries has none, and none of the previous job's pairs.
    job = zjq_readjobinfo(nullptr);
    ASSERT_NE(job, nullptr) << zjqerrno;
    EXPECT_EQ(job->numAffinityHosts, 0);
    EXPECT_EQ(job->affinityAlloc, nullptr);
    EXPECT_EQ(pairs(job), Pairs{});

    job = zjq_readjobinfo(nullptr);
    ASSERT_NE(job, nullptr) << zjqerrno;
    EXPECT_EQ(pairs(job), (Pairs{{"PIDS", "12"}}));
}

// Fields a version-34 record announces in its packet header (the GPU
// allocation of the record's extension) are read, and the job after it
// decodes whole.
TEST_F(JobQueryTest, AnnouncedGpuAllocationIsRead) {
    std::vector<fakes::SampleJob> jobs(2);
    for (int i = 0; i < 2; i++) {
        jobs[i].jobNumber = 91 + i;
        jobs[i].status = JOB_STAT_RUN;
        jobs[i].exHosts = {"hostg"};
    }
    fakes::SampleGpu gpu{3, "TeslaV100", 16384, 7, 0, "0", {}};
    // The first job has an allocation and the second has none. If the reader did not take in
    // exactly the announced bytes, the second record would start at the wrong place, which the
    // check of its number 92 would show. Its null pointer shows that nothing is carried over from
    // the first.
    jobs[0].gpuHosts = {{"hostg", 1024, {{0, {gpu}, {}, {}}}}};
    fakes::installClassicQuery(*qhb, jobs);
    jobQueryReq req = request(0x1);
    ASSERT_NE(zjq_openjobinfo_req(&req), nullptr) << zjqerrno;
    jobInfoRec *job = zjq_readjobinfo(nullptr);
    ASSERT_NE(job, nullptr) << zjqerrno;
    ASSERT_NE(job->ext.gpuAlloc, nullptr);
    ASSERT_EQ(job->ext.gpuAlloc->num_hosts, 1);
    EXPECT_STREQ(job->ext.gpuAlloc->hData[0].hostname, "hostg");
    job = zjq_readjobinfo(nullptr);
    ASSERT_NE(job, nullptr) << zjqerrno;
    EXPECT_EQ(jobIdNumber(job->jobId), 92);
    EXPECT_EQ(job->ext.gpuAlloc, nullptr);
}

// With the timing level above the read's, every step of a read logs its
// timing line.
TEST_F(JobQueryTest, StepsOfAReadAreTimed) {
    fakes::SampleJob job;
    job.jobNumber = 5;
    fakes::installClassicQuery(*qhb, {job});
    jobQueryReq req = request(0x1);
    ASSERT_NE(zjq_openjobinfo_req(&req), nullptr) << zjqerrno;
    // The level is global to the process and is put back straight after the read, ahead of the
    // checks, so the second half runs at the level the test found.
    const int savedLevel = timeLevel;
    {
        // The block ends this capture before the second one starts, so lines of the timed read
        // cannot be found by the check that expects none.
        LogCapture log;
        timeLevel = 2;
        EXPECT_NE(zjq_readjobinfo(nullptr), nullptr) << zjqerrno;
        timeLevel = savedLevel;
        for (const char *step :
             {"readNextPacket", "xdrmem_create", "xdr_jobInfoReply", "xdr_destroy"}) {
            SCOPED_TRACE(step);
            EXPECT_TRUE(LogCapture::saw(std::string("L1 ") + step + " rtime "));
        }
    }
    // At the default level the read logs no timing line.
    ASSERT_NE(zjq_openjobinfo_req(&req), nullptr) << zjqerrno;
    LogCapture quiet;
    EXPECT_NE(zjq_readjobinfo(nullptr), nullptr) << zjqerrno;
    EXPECT_FALSE(LogCapture::saw(" rtime "));
}

// Sockets of this process connected to the port on 127.0.0.1, asked of each
// descriptor it holds (the machine-wide connection table changes under other
// processes while it is read, and can then miss a line).
int socketsConnectedTo(int port) {
    int n = 0;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        int fd = -1;
        try {
            fd = std::stoi(entry.path().filename().string());
        } catch (const std::exception &) {
            continue;
        }
        struct stat st;
        // A descriptor may have been closed since it was listed, and the listing itself holds one
        // open for the directory; both are passed over here. Sockets without a peer, such as a
        // listening one, drop out when getpeername fails.
        if (fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode))
            continue;
        sockaddr_in peer{};
        socklen_t len = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &len) == 0 &&
            peer.sin_family == AF_INET && peer.sin_addr.s_addr == htonl(INADDR_LOOPBACK) &&
            ntohs(peer.sin_port) == port)
            n++;
    }
    return n;
}

// A second open while a query is still open ends the first query's
// connection instead of leaving it unreachable.
TEST_F(JobQueryTest, OpeningAgainClosesTheOpenQuery) {
    std::vector<fakes::SampleJob> jobs(3);
    for (int i = 0; i < 3; i++) jobs[i].jobNumber = 60 + i;
    fakes::installClassicQuery(*qhb, jobs);
    jobQueryReq req = request(0x1);
    ASSERT_NE(zjq_openjobinfo_req(&req), nullptr) << zjqerrno;
    ASSERT_NE(zjq_readjobinfo(nullptr), nullptr) << zjqerrno;
    EXPECT_EQ(socketsConnectedTo(qhb->port()), 1);
    // Connections left behind would add up over the rounds to 2, 3 and 4, so repeating the open
    // makes even a single lost one per round visible.
    for (int round = 0; round < 3; round++) {
        ASSERT_NE(zjq_openjobinfo_req(&req), nullptr) << zjqerrno;
        EXPECT_EQ(socketsConnectedTo(qhb->port()), 1) << round;
    }
    // The new query reads from its first record.
    jobInfoRec *job = zjq_readjobinfo(nullptr);
    ASSERT_NE(job, nullptr) << zjqerrno;
    // Job 60 was already read from the first query, so getting it again shows that no position is
    // carried over into the new one.
    EXPECT_EQ(job->jobId, 60);
}

// A reply that sends one job's detailed reasons twice keeps the first
// (which earlier records point to) and says so in the log.
TEST_F(JobQueryTest, DetailedReasonsSentTwiceKeepTheFirst) {
    std::vector<fakes::SampleJob> jobs(2);
    for (fakes::SampleJob &j : jobs) {
        // Both records have the same number, so their detailed reasons compete for one place in
        // the query's cache. The lists differ (one entry against two) to show which of them was
        // kept.
        j.jobNumber = 40;
        j.status = JOB_STAT_PEND;
        j.pendReasons = {1301};
    }
    jobs[0].reasonInfo = {1301};
    jobs[1].reasonInfo = {1302, 1303};
    fakes::installClassicQuery(*qhb, jobs);
    jobQueryReq req = request(0x1);
    ASSERT_NE(zjq_openjobinfo_req(&req), nullptr) << zjqerrno;
    LogCapture log;
    jobInfoRec *job = zjq_readjobinfo(nullptr);
    ASSERT_NE(job, nullptr) << zjqerrno;
    pendingReasonInfo *firstInfo = job->pendingReasonInfo;
    ASSERT_NE(firstInfo, nullptr);
    // Looking for the message after the first read as well makes sure that it comes from the
    // repetition and not from any detailed reasons at all.
    EXPECT_FALSE(LogCapture::saw("sent again"));
    job = zjq_readjobinfo(nullptr);
    ASSERT_NE(job, nullptr) << zjqerrno;
    // The second record gets the first one's information, not what was sent with it. The earlier
    // pointer is also followed again here, after the later read, and must still hold its single
    // entry.
    EXPECT_EQ(job->pendingReasonInfo, firstInfo);
    ASSERT_EQ(firstInfo->count, 1);
    EXPECT_EQ(firstInfo->entries[0].reasonId, 1301);
    EXPECT_TRUE(LogCapture::saw("zjq_readjobinfo_cond: pending reason information of <40>"));
}

// Bytes the process holds in heap allocations now.
std::size_t heapInUse() {
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer puts its own allocator in place of glibc's, so mallinfo2 would not see the
    // allocations and the runtime is asked instead.
    return __sanitizer_get_current_allocated_bytes();
#else
    // Counts the bytes in use, not what glibc has taken from the system, so memory that was freed
    // but not given back does not look like a leak.
    return mallinfo2().uordblks;
#endif
}

// Every record of a large reply comes back whole, and the reads keep no
// more memory than one record needs: each read releases what the one
// before it filled.
TEST_F(JobQueryTest, LargeReplyIsReadRecordByRecord) {
    constexpr std::int64_t COUNT = 20000;
    // Jobs without reason lists: those are kept per query on purpose.
    auto make = [](std::int64_t i) {
        fakes::SampleJob j = fakes::syntheticJob(i);
        j.pendReasons.clear();
        return j;
    };
    streamJobs(COUNT, make);
    recvTimeout = 10;
    jobQueryReq req = request(0x1);
    jobInfoHead *head = zjq_openjobinfo_req(&req);
    ASSERT_NE(head, nullptr) << zjqerrno;
    std::int64_t read = 0;
    std::size_t early = 0;
    int more = -1;
    while (jobInfoRec *job = zjq_readjobinfo(&more)) {
        // The expected record is made anew from its index. Keeping 20000 of them would add to the
        // heap that this test measures.
        const fakes::SampleJob want = make(read);
        // The host count is compared before the last host is looked at, and a record without hosts
        // skips that part, so the array is not indexed with -1.
        if (job->jobId != want.jobId() || std::string(job->user) != want.user ||
            job->status != want.status || std::string(job->submit.queue) != want.queue ||
            job->numExHosts != static_cast<int>(want.exHosts.size()) ||
            (job->numExHosts > 0 && want.exHosts.back() != job->exHosts[job->numExHosts - 1])) {
            // The loop ends at the first difference; going on could report the same fault
            // thousands of times.
            ADD_FAILURE() << "record " << read << " differs";
            break;
        }
        ++read;
        // The value counts the records still to come: 19999 after the first and 0 after the last,
        // which is also what ends the loop below.
        if (more != COUNT - read) {
            ADD_FAILURE() << "count still to come " << more << " at " << read;
            break;
        }
        // The starting value is taken after 1000 records, when buffers set up by the open and the
        // first reads are already included. The 256 KB allowed over the other 19000 records is
        // under 14 bytes each, so keeping even a small block per record would exceed it.
        if (read == 1000)
            early = heapInUse();
        if (more == 0)
            break;
    }
    EXPECT_EQ(read, COUNT);
    // What 19000 further records would leave behind if a read kept
    // anything is far above this.
    EXPECT_LT(heapInUse(), early + 256 * 1024);
}

// Pending jobs each with a reason list of their own (a later job may refer
// to any of them) cost the query a slot of a compact table each, not a
// table entry with a copy of the list: identical lists are kept once.  (A
// hash entry with its key text and list copy per job held over 50 bytes per
// job here.)
TEST_F(JobQueryTest, ReasonListsOfManyJobsStayCompact) {
    constexpr std::int64_t COUNT = 20000;
    auto make = [](std::int64_t i) {
        fakes::SampleJob j = fakes::syntheticJob(i);
        j.status = JOB_STAT_PEND;
        j.exHosts.clear();
        // Jobs with their own list have 16 different lists between them: the first reason has 20
        // possible values, and the four with remainders 4, 9, 14 and 19 fall on jobs that refer to
        // another.
        j.pendReasons = {1300 + static_cast<int>(i % 20), 0x00010000 | 500};
        // Every fifth job refers to the list of the one before it.
        if (i % 5 == 4) {
            j.sharesReasonsOf = fakes::syntheticJob(i - 1).jobId();
            // The zeros are placeholders, as only their number travels with a reference; it
            // matches the two reasons of the list referred to.
            j.pendReasons = {0, 0};
        }
        return j;
    };
    streamJobs(COUNT, make);
    recvTimeout = 10;
    // Taken once the master is running, so its setup is not charged to the query. The second value
    // is read before the query is closed, while its lists are still held.
    const std::size_t before = heapInUse();
    jobQueryReq req = request(0x1);
    ASSERT_NE(zjq_openjobinfo_req(&req), nullptr) << zjqerrno;
    std::int64_t read = 0;
    const std::int32_t *previous = nullptr;
    while (jobInfoRec *job = zjq_readjobinfo(nullptr)) {
        const std::int64_t i = read++;
        // A job that refers to another is expected to have that job's reason: record 9 names
        // record 8 and so gets 1308.
        const int want = 1300 + static_cast<int>((i % 5 == 4 ? i - 1 : i) % 20);
        if (job->numPendReasons != 2 || job->pendReasons[0] != want ||
            job->pendReasons[1] != (0x00010000 | 500)) {
            ADD_FAILURE() << "reasons of record " << i;
            break;
        }
        // A reference gets the very list of the job it names.
        if (i % 5 == 4 && job->pendReasons != previous) {
            ADD_FAILURE() << "record " << i << " does not share its list";
            break;
        }
        previous = job->pendReasons;
    }
    EXPECT_EQ(read, COUNT);
    // Both values are converted before subtracting, because the unsigned difference would wrap to
    // a huge number if the heap had become smaller.
    const double perJob = (static_cast<double>(heapInUse()) - static_cast<double>(before)) / COUNT;
    std::printf("classic query: %.1f bytes per job held with reason lists\n", perJob);
    // The limit lies below the 50 bytes named above; over 20000 jobs it allows some 600000 bytes.
    EXPECT_LT(perJob, 30.0);
}

// Every job's reason list, its own or the one of the earlier job it names,
// whatever order the job IDs come in: rising (the usual reply), falling,
// and rising with a step back part-way, after which the lists kept before
// the step are still found.  References reach far back and to both sides
// of the step.
TEST_F(JobQueryTest, ReasonListsAreFoundInAnyOrderOfJobIds) {
    // With 600 jobs the step back falls at record 400: the numbers run from 1000 to 1399 and then
    // from 500 to 699. No number occurs twice in any of the orders, which the search by ID further
    // down depends on.
    constexpr int COUNT = 600;
    const std::vector<std::pair<const char *, std::function<int(int)>>> orders = {
        {"rising", [](int i) { return 10 + i; }},
        {"falling", [](int i) { return 10 + COUNT - i; }},
        {"step back", [](int i) { return i < 400 ? 1000 + i : 100 + i; }},
    };
    for (const auto &[name, numberAt] : orders) {
        SCOPED_TRACE(name);
        std::vector<fakes::SampleJob> jobs(COUNT);
        for (int i = 0; i < COUNT; i++) {
            fakes::SampleJob &j = jobs[static_cast<std::size_t>(i)];
            j.jobNumber = numberAt(i);
            // Every fourth job is an array element, so the lists have to be found by the full
            // 64-bit ID and not by the job number alone.
            j.arrayIndex = i % 4 == 1 ? 3 : 0;
            j.status = JOB_STAT_PEND;
            // 11 and 13 have no common factor, so the pair of reasons repeats only after 143
            // records, and a list taken from a wrong job will usually show in its values.
            j.pendReasons = {1300 + i % 11, 1400 + i % 13};
            if (i % 3 == 2) {
                // The remainder is at most i - 2, so the target has already been sent. For i = 5
                // it is 35 % 4 = 3, and record 3 has its own list. A target with remainder 2 would
                // itself be a reference, so the record before it is named. The smallest i here is
                // 2, which keeps the divisor at 1 or more.
                const int target = (i * 7) % (i - 1);  // an earlier job with a list of its own
                const int named = target % 3 == 2 ? target - 1 : target;
                j.sharesReasonsOf = jobs[static_cast<std::size_t>(named)].jobId();
                j.pendReasons = {0, 0};
            }
        }
        fakes::installClassicQuery(*qhb, jobs);
        recvTimeout = 10;
        jobQueryReq req = request(0x1);
        ASSERT_NE(zjq_openjobinfo_req(&req), nullptr) << zjqerrno;
        // Remembers the list pointer each job was given, so that a later reference can be compared
        // with the very list of the job it names.
        std::map<std::int64_t, const std::int32_t *> seen;
        // Declared outside the loop because the check after it needs to know how far the reads
        // came; a break leaves it below COUNT.
        int i = 0;
        for (; i < COUNT; i++) {
            jobInfoRec *job = zjq_readjobinfo(nullptr);
            ASSERT_NE(job, nullptr) << "record " << i << ": " << zjqerrno;
            const fakes::SampleJob &want = jobs[static_cast<std::size_t>(i)];
            const std::int64_t owner =
                want.sharesReasonsOf != 0 ? want.sharesReasonsOf : want.jobId();
            // Finds the index of the job that owns the list, since the expected reasons follow
            // from that index and not from the reading job's own. The search ends because the
            // owner is one of the jobs.
            int k = 0;
            while (jobs[static_cast<std::size_t>(k)].jobId() != owner) k++;
            if (job->numPendReasons != 2 || job->pendReasons[0] != 1300 + k % 11 ||
                job->pendReasons[1] != 1400 + k % 13) {
                ADD_FAILURE() << "reasons of record " << i;
                break;
            }
            // The owner stands earlier in the reply and has been read by now, so at() finds it;
            // for a missing entry it would throw instead of adding a null pointer.
            if (want.sharesReasonsOf != 0 && seen.at(owner) != job->pendReasons) {
                ADD_FAILURE() << "record " << i << " does not get the list of the job it names";
                break;
            }
            seen[want.jobId()] = job->pendReasons;
        }
        EXPECT_EQ(i, COUNT);
        zjq_closejobinfo();
    }
}

}  // namespace
