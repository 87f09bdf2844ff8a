// The job IDs a job-control command works on: its job arguments as given,
// or, without any, the jobs the test master reports for the query options
// the command's name and flags choose, narrowed to a job group or service
// class.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "batchlib/client/job_query.h"
#include "batchlib/records/job_info.h"
#include "cmd/vqshow/job_args.h"
#include "tests/fakes/fake_jobs.h"
#include "tests/fakes/qhb_test_fixture.h"
#include "winlib/getopt.h"

namespace {

std::int64_t ctrlElem(int job, int index) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(index) << 32) |
                                     static_cast<std::uint32_t>(job));
}

fakes::SampleJob running(int number, const std::string &group, const std::string &sla,
                         std::int64_t submitTime) {
    fakes::SampleJob j;
    j.jobNumber = number;
    j.status = JOB_STAT_RUN;
    j.exHosts = {"hostx"};
    j.jobGroup = group;
    j.serviceClass = sla;
    j.submitTime = submitTime;
    return j;
}

// Two running jobs in job group /films (101 submitted last), one in /other,
// two in service class gold (202 submitted last), a pending one in /films,
// and a finished and a suspended one outside any group.
std::vector<fakes::SampleJob> clusterJobs() {
    std::vector<fakes::SampleJob> jobs = {
        running(101, "/films", "", 1700000300), running(102, "/films", "", 1700000100),
        running(103, "/other", "", 1700000400), running(201, "", "gold", 1700000100),
        running(202, "", "gold", 1700000200),
    };
    fakes::SampleJob pending = running(104, "/films", "", 1700000500);
    pending.status = JOB_STAT_PEND;
    pending.exHosts.clear();
    jobs.push_back(pending);
    fakes::SampleJob done = running(301, "", "", 1700000000);
    done.status = JOB_STAT_DONE;
    jobs.push_back(done);
    fakes::SampleJob stopped = running(302, "", "", 1700000000);
    stopped.status = JOB_STAT_USUSP;
    jobs.push_back(stopped);
    return jobs;
}

// The selection filters and job words of one call.
struct Call {
    std::string command = "vqstop";
    std::vector<std::string> words;
    int options = 0;
    const char *jobGroup = nullptr;
    const char *serviceClass = nullptr;
    const char *jobName = nullptr;
};

class JobIdsForCtrlTest : public QhbTest {
  protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        QhbTest::SetUp();
        hxd->setClusterName("local");
        fakes::installClassicQuery(*qhb, clusterJobs());
        jobZeroMark = 0;
    }

    void TearDown() override {
        jobZeroMark = 0;
        QhbTest::TearDown();
    }

    // Runs getJobIdsForCtrl as the command would: the job words after the
    // command's name, optind at the first of them.
    std::vector<std::int64_t> run(const Call &c) {
        words_ = c.words;
        command_ = c.command;
        argv_.assign(1, command_.data());
        for (auto &w : words_) argv_.push_back(w.data());
        argv_.push_back(nullptr);
        nt::optind = 1;
        std::int64_t *ids = nullptr;
        const int n = getJobIdsForCtrl(static_cast<int>(argv_.size()) - 1, argv_.data(), c.jobName,
                                       nullptr, nullptr, nullptr, &ids, c.options, c.jobGroup,
                                       c.serviceClass, nullptr);
        EXPECT_EQ(ids == nullptr, n == 0);
        return n > 0 ? std::vector<std::int64_t>(ids, ids + n) : std::vector<std::int64_t>{};
    }

    // The options of the last job query the master received; -1 for none.
    int askedOptions() const {
        int options = -1;
        for (const fakes::QhbSeen &seen : qhb->requests()) {
            if (seen.hdr.opcode != fakes::QHB_JOB_QUERY)
                continue;
            jobQueryReq req{};
            EXPECT_TRUE(fakes::decodeJobQueryRequest(seen, &req));
            options = req.options;
            fakes::freeDecodedJobQuery(&req);
        }
        return options;
    }

    std::string command_;
    std::vector<std::string> words_;
    std::vector<char *> argv_;
};

}  // namespace

// Job arguments are the IDs; the master is not asked and the job-zero mark
// stays as it was.
TEST_F(JobIdsForCtrlTest, JobArgumentsAreTakenWithoutAskingTheMaster) {
    Call c;
    c.words = {"7", "8[2-3]", "7"};
    c.options = 0x4;
    c.jobGroup = "/films";
    EXPECT_EQ(run(c), (std::vector<std::int64_t>{7, ctrlElem(8, 2), ctrlElem(8, 3)}));
    EXPECT_EQ(askedOptions(), -1);
    EXPECT_EQ(jobZeroMark, 0);
}

// The query options sent to the master when no job argument gives the IDs,
// by command name, given options, job words and the resume parameter; and
// the job-zero mark left behind.
TEST_F(JobIdsForCtrlTest, QueryOptionsFollowTheCommandAndItsFlags) {
    struct Case {
        const char *what;
        std::string command;
        std::vector<std::string> words;
        int options;
        const char *jobName;
        const char *resumeOnlySuspended;  // ZJQ_RESUME_ONLY_SUSPEND_JOB
        int sent;
        int zeroMark;
    } cases[] = {
        {"unfinished by default", "vqstop", {}, 0, nullptr, nullptr, 0xa0, 2},
        {"given options replace the default", "vqstop", {}, 0x4, nullptr, nullptr, 0x84, 2},
        {"finished jobs are not narrowed", "vqstop", {}, 0x2, nullptr, nullptr, 0x2, 2},
        {"0x800 without 0x400 needs a job name", "vqstop", {}, 0x800, nullptr, nullptr, 0xa0, 2},
        {"0x800 with a job name", "vqstop", {}, 0x800, "j1", nullptr, 0x880, 2},
        {"0x800 with 0x400", "vqstop", {}, 0xc00, nullptr, nullptr, 0xc80, 2},
        {"job zero is all jobs", "vqstop", {"0"}, 0, nullptr, nullptr, 0x90, 1},
        {"job zero after a job drops it", "vqstop", {"12", "0"}, 0x4, nullptr, nullptr, 0x90, 1},
        {"relocation runs", "vqrelocate", {}, 0, nullptr, nullptr, 0xe8, 2},
        {"relocation of all jobs", "/opt/bin/vqrelocate", {"0"}, 0, nullptr, nullptr, 0xc8, 1},
        {"recycling keeps a given state", "vqrecycle", {}, 0x40, nullptr, nullptr, 0xc0, 2},
        {"recycling adds unfinished", "vqrecycle", {}, 0x1, nullptr, nullptr, 0xa1, 2},
        {"recycling all jobs", "vqrecycle", {"0"}, 0, nullptr, nullptr, 0x90, 1},
        {"resume only suspended", "vqcontinue", {"0"}, 0, nullptr, "y", 0x88, 1},
        {"resume only suspended, .exe", "C:\\bin\\vqcontinue.exe", {"0"}, 0, nullptr, "Y", 0x88, 1},
        {"resume every job", "vqcontinue", {"0"}, 0, nullptr, "N", 0x90, 1},
        {"resume: the name must end so", "vqcontinuex", {"0"}, 0, nullptr, "Y", 0x90, 1},
        {"resume: unfinished stays", "vqcontinue", {}, 0, nullptr, "Y", 0xa0, 2},
        {"0x4000 without arguments", "vqstop", {}, 0x4000, nullptr, nullptr, 0x40a0, 2},
        {"0x4000 with job zero", "vqstop", {"0"}, 0x4000, nullptr, nullptr, 0x4090, 1},
        {"0x4000 with job zero after a job",
         "vqstop",
         {"12", "0"},
         0x4000,
         nullptr,
         nullptr,
         0x40b0,
         1},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        setBatch(BT_ZJQ_RESUME_ONLY_SUSPEND_JOB, k.resumeOnlySuspended);
        jobZeroMark = 0;
        Call c;
        c.command = k.command;
        c.words = k.words;
        c.options = k.options;
        c.jobName = k.jobName;
        run(c);
        EXPECT_EQ(askedOptions(), k.sent) << std::hex << askedOptions();
        EXPECT_EQ(jobZeroMark, k.zeroMark);
    }
}

// Without a job group or service class the result is every job the master
// reports, in its order; the filters reach the master.
TEST_F(JobIdsForCtrlTest, WithoutAGroupEveryReportedJobIsTaken) {
    EXPECT_EQ(run(Call{}), (std::vector<std::int64_t>{101, 102, 103, 201, 202, 104, 302}));
    Call all;
    all.options = 0x1;
    EXPECT_EQ(run(all), (std::vector<std::int64_t>{101, 102, 103, 201, 202, 104, 301, 302}));

    std::string word = "vqstop";
    char *argv[] = {word.data(), nullptr};
    nt::optind = 1;
    std::int64_t *ids = nullptr;
    getJobIdsForCtrl(1, argv, "j1", "alice", "normal", "hosty", &ids, 0x1, nullptr, nullptr,
                     "app1");
    jobQueryReq req{};
    ASSERT_TRUE(fakes::decodeJobQueryRequest(qhb->requests().back(), &req));
    EXPECT_STREQ(req.jobName, "j1");
    EXPECT_STREQ(req.userName, "alice");
    EXPECT_STREQ(req.queue, "normal");
    EXPECT_EQ(std::string(req.hosts).rfind("hosty", 0), 0u) << req.hosts;  // the library may pad it
    EXPECT_STREQ(req.application, "app1");
    EXPECT_STREQ(req.jobGroup, "");
    EXPECT_STREQ(req.serviceClass, "");
    fakes::freeDecodedJobQuery(&req);
}

// A job group or service class narrows the reported jobs to its own: the
// default selection takes only the latest submitted of them (asking for all
// jobs instead of unfinished ones), a given state takes all of them.
TEST_F(JobIdsForCtrlTest, GroupOrServiceClassPicksItsJobs) {
    struct Case {
        const char *what;
        int options;
        const char *jobGroup;
        const char *serviceClass;
        int sent;
        std::vector<std::int64_t> want;
    } cases[] = {
        {"latest of the group", 0, "/films", nullptr, 0x10, {104}},
        {"running of the group", 0x40, "/films", nullptr, 0x40, {101, 102}},
        {"all of the group", 0x1, "/films", nullptr, 0x1, {101, 102, 104}},
        {"latest of the class", 0, nullptr, "gold", 0x10, {202}},
        {"running of the class", 0x40, nullptr, "gold", 0x40, {201, 202}},
        {"the group wins over the class", 0x40, "/other", "gold", 0x40, {103}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        Call c;
        c.options = k.options;
        c.jobGroup = k.jobGroup;
        c.serviceClass = k.serviceClass;
        EXPECT_EQ(run(c), k.want);
        EXPECT_EQ(askedOptions(), k.sent) << std::hex << askedOptions();
    }
}

// A group or class without a reported job gives no IDs and says so.
TEST_F(JobIdsForCtrlTest, GroupWithoutJobsSaysSo) {
    struct Case {
        const char *jobGroup;
        const char *serviceClass;
        const char *message;
    } cases[] = {
        {"/none", nullptr, "No job found in job group /none\n"},
        {nullptr, "bronze", "No job found in service class bronze\n"},
    };
    for (const Case &k : cases) {
        Call c;
        c.options = 0x40;
        c.jobGroup = k.jobGroup;
        c.serviceClass = k.serviceClass;
        testing::internal::CaptureStderr();
        EXPECT_EQ(run(c), std::vector<std::int64_t>{});
        EXPECT_EQ(testing::internal::GetCapturedStderr(), k.message);
    }
}

// What ends the command: a bad job argument, a master that reports no job,
// and a record that cannot be read while a group is narrowed.
TEST_F(JobIdsForCtrlTest, RefusedSelectionsEndTheCommand) {
    auto call = [this](std::vector<std::string> words, const char *group) {
        Call c;
        c.words = std::move(words);
        c.jobGroup = group;
        run(c);
    };
    EXPECT_EXIT(call({"12x"}, nullptr), testing::ExitedWithCode(255), "12x: Illegal job ID");
    EXPECT_EXIT(call({"0@far"}, nullptr), testing::ExitedWithCode(255), "0@far: Illegal job ID");
    EXPECT_EXIT(call({"0[1]"}, nullptr), testing::ExitedWithCode(255), "out of valid range");

    qhb->scriptRepeat(fakes::QHB_JOB_QUERY, fakes::replyWith(1), -1);
    EXPECT_EXIT(call({}, nullptr), testing::ExitedWithCode(255), "No unfinished job found");
}

TEST_F(JobIdsForCtrlTest, UnreadableRecordEndsAGroupSelection) {
    // A head naming two jobs, then a record that does not decode.
    qhb->setHandler(fakes::QHB_JOB_QUERY, [](const fakes::QhbSeen &) {
        return std::vector<fakes::QhbPacket>{{0, fakes::encodeJobHead({101, 102}), 0},
                                             {0, std::string("\x01\x02", 2), 1}};
    });
    Call c;
    c.jobGroup = "/films";
    EXPECT_EXIT(run(c), testing::ExitedWithCode(255), "zjq_readjobinfo");
}
