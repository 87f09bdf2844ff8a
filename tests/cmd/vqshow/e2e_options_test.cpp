// End-to-end runs of vqshow's filtered built-in lists against a small
// cluster of their own: pending jobs split by eligibility (-pei), forwarded
// jobs (-fwd), jobs with task counters (-sprun) and MapReduce jobs (-mr),
// with the messages for job IDs that do not qualify.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "batchlib/records/job_info.h"
#include "tests/baselib/conf/conf_test_files.h"
#include "tests/cmd/vqshow/e2e_cluster.h"
#include "tests/fakes/cluster_names.h"
#include "tests/fakes/fake_hxd.h"
#include "tests/fakes/fake_jobs.h"
#include "tests/fakes/fake_params.h"
#include "tests/fakes/fake_qhb.h"

namespace {

using e2e::lines;
using e2e::RunResult;

// Nov 14 22:13:20 2023 UTC; a job submitted m minutes later shows
// 22:13 + m in the lists.
constexpr std::int64_t OPTIONS_T0 = 1700000000;

fakes::SampleJob job(int number, const char *user, int status, const char *queue, const char *name,
                     int minute) {
    fakes::SampleJob j;
    j.jobNumber = number;
    j.user = user;
    j.status = status;
    j.queue = queue;
    j.jobName = name;
    j.submitTime = OPTIONS_T0 + minute * 60;
    if (status != JOB_STAT_PEND) {
        j.startTime = j.submitTime + 30;
        j.pendState = -1;
    }
    return j;
}

// The cluster's jobs, in the order the master sends them.
std::vector<fakes::SampleJob> filterJobs() {
    std::vector<fakes::SampleJob> jobs;
    // Pending jobs by eligibility: queue normal holds both kinds, short
    // only an ineligible one, long only an eligible one.
    jobs.push_back(job(301, "alice", JOB_STAT_PEND, "normal", "elig1", 1));
    jobs.push_back(job(302, "bob", JOB_STAT_PEND, "normal", "elig2", 2));
    jobs.back().fromHost = "hostb";
    jobs.push_back(job(303, "alice", JOB_STAT_PEND, "normal", "inelig", 3));
    jobs.back().pendState = 1;
    jobs.push_back(job(304, "carol", JOB_STAT_PEND, "short", "waits", 4));
    jobs.back().pendState = 2;
    jobs.push_back(job(305, "bob", JOB_STAT_PEND, "long", "ready", 5));
    jobs.back().fromHost = "hostb";
    jobs.back().pendReasons = {3};
    jobs.push_back(job(310, "alice", JOB_STAT_RUN, "normal", "busy", 10));
    jobs.back().exHosts = {"hoste"};

    // Forwarded jobs: pending here, running in the other cluster on two
    // hosts (a cluster name wider than its column, no remote job ID), and
    // one that has finished.
    {
        fakes::SampleJob j = job(320, "alice", JOB_STAT_PEND, "fwdq", "fwdpend", 20);
        j.fwdCluster = "remote";
        j.fwdJobId = 4711;
        j.forwardTime = OPTIONS_T0 + 21 * 60;
        jobs.push_back(j);
    }
    {
        fakes::SampleJob j = job(321, "bob", JOB_STAT_RUN, "fwdq", "fwdrun", 22);
        j.fromHost = "hostb";
        j.exHosts = {"rhost1", "rhost2"};
        j.fwdCluster = "farcluster1";
        j.forwardTime = OPTIONS_T0 + 23 * 60;
        jobs.push_back(j);
    }
    {
        fakes::SampleJob j = job(322, "alice", JOB_STAT_DONE, "fwddone", "fwddone", 24);
        j.exHosts = {"rhost1"};
        j.endTime = j.startTime + 60;
        j.fwdCluster = "remote";
        j.fwdJobId = 4712;
        j.forwardTime = OPTIONS_T0 + 25 * 60;
        jobs.push_back(j);
    }

    // Jobs with and without task counters (message 0 holds them).
    {
        fakes::SampleJob j = job(401, "alice", JOB_STAT_RUN, "night", "spool1", 30);
        j.exHosts = {"hoste"};
        j.externalMsgs = {{0, "Tasks: PEND=2 RUN=3 DONE=4 EXIT=1"}};
        jobs.push_back(j);
    }
    jobs.push_back(job(402, "bob", JOB_STAT_RUN, "night", "plain", 31));
    jobs.back().exHosts = {"hoste"};
    {  // counters without EXIT= are no task status
        fakes::SampleJob j = job(403, "alice", JOB_STAT_RUN, "night", "halftask", 32);
        j.exHosts = {"hoste"};
        j.externalMsgs = {{0, "Tasks: PEND=1 RUN=1 DONE=0"}};
        jobs.push_back(j);
    }
    for (int index : {1, 2}) {  // an array without task counters
        fakes::SampleJob j = job(404, "carol", JOB_STAT_RUN, "night", "arr", 33);
        j.arrayIndex = index;
        j.exHosts = {"hoste"};
        jobs.push_back(j);
    }
    {  // only message 0 counts; a name wider than its column
        fakes::SampleJob j = job(407, "carol", JOB_STAT_RUN, "night", "spool_long_name", 34);
        j.exHosts = {"hoste"};
        j.externalMsgs = {{1, "Tasks: PEND=9 RUN=9 DONE=9 EXIT=9"},
                          {0, "Tasks: PEND=0 RUN=6 DONE=0 EXIT=0"}};
        jobs.push_back(j);
    }

    // A MapReduce job with two progress records; the reading stops at
    // MSGDONE, so the third never shows.
    {
        fakes::SampleJob j = job(501, "alice", JOB_STAT_RUN, "night", "wordcount", 40);
        j.exHosts = {"hoste"};
        j.externalMsgs = {
            {0,
             "MRJobs: ID=job_0001 MAPPEND=1 MAPRUN=2 MAPDONE=3 MAPERROR=1 MAPCANCEL=0 "
             "REDUCEPEND=2 REDUCERUN=1 REDUCEDONE=0 REDUCEERROR=0 REDUCECANCEL=0 "
             "MAPPROGRESS=70% REDUCEPROGRESS=10% "
             "ID=job_0002_reduce MAPDONE=1234567 REDUCEDONE=4 REDUCEERROR=1 "
             "MAPPROGRESS=100% REDUCEPROGRESS=100% MSGDONE=1 "
             "ID=job_late MAPPEND=5"}};
        jobs.push_back(j);
    }
    return jobs;
}

// The two test daemons with the jobs above and a zqv.conf pointing at them.
// The master answers the batch parameter request with the pairs given;
// without them it sends a reply the library cannot read.
class FilterCluster {
  public:
    FilterCluster(const std::string &dir, const std::optional<fakes::ParamPairs> &params)
        : hxd_(0, 120000), qhb_(0, 120000) {
        hxd_.setClusterName("sample");
        hxd_.setMaster("localhost", hxd_.port());
        fakes::serveClusterNames(hxd_, {"sample"});
        fakes::ClassicQueryOptions classic;
        classic.hostGroups = {};
        fakes::installClassicQuery(qhb_, filterJobs(), classic);
        if (params)
            fakes::installBatchParams(qhb_, *params);
        e2e::writeClusterConf(dir, hxd_.port(), qhb_.port());
    }
    bool ok() const { return hxd_.ok() && qhb_.ok(); }
    const fakes::FakeQhb &master() const { return qhb_; }

  private:
    fakes::FakeHxd hxd_;
    fakes::FakeQhb qhb_;
};

const fakes::ParamPairs kTracking = {{"TRACK_ELIGIBLE_PENDINFO", "1"}};

// One run and what it must print, line by line.
struct Case {
    const char *what;
    std::vector<std::string> args;
    std::vector<std::string> out;
    std::vector<std::string> err;
    int status;
};

class FilterOptions : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(cluster.ok()); }
    void expectRuns(const std::vector<Case> &cases) const {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            const RunResult r = e2e::runVqshow(dir.path(), c.args, {});
            EXPECT_EQ(lines(r.out), c.out);
            EXPECT_EQ(lines(r.err), c.err);
            EXPECT_EQ(r.status, c.status);
        }
    }

    TempDir dir;
    FilterCluster cluster{dir.path(), kTracking};
};

const char kPlainHeader[] =
    "JOBID   USER    STAT  QUEUE      FROM_HOST   EXEC_HOST   JOB_NAME   SUBMIT_TIME";
const char kEligible[] = "Jobs eligible for scheduling:";
const char kIneligible[] = "Jobs ineligible for scheduling:";

TEST(EligiblePendingTracking, OptionsAreRefusedUnlessTheMasterTracksEligibility) {
    const std::string refused =
        "vqshow: You must define TRACK_ELIGIBLE_PENDINFO=Y in zjq.params to use this option.";
    const struct {
        const char *what;
        std::optional<fakes::ParamPairs> params;
    } masters[] = {
        {"unreadable parameter reply", std::nullopt},
        {"tracking off", fakes::ParamPairs{{"TRACK_ELIGIBLE_PENDINFO", "0"}}},
        {"tracking not configured", fakes::ParamPairs{{"JOB_CWD_TTL", "12h"}}},
    };
    for (const auto &m : masters) {
        for (const char *option : {"-pei", "-pe", "-pi"}) {
            SCOPED_TRACE(std::string(m.what) + " " + option);
            TempDir dir;
            FilterCluster cluster(dir.path(), m.params);
            ASSERT_TRUE(cluster.ok());
            const RunResult r = e2e::runVqshow(dir.path(), {option, "-q", "normal"}, {});
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, refused + "\n");
            EXPECT_EQ(r.status, 255);
            // The parameters are asked once and no job query follows.
            EXPECT_EQ(cluster.master().count(fakes::QHB_BATCH_PARAMS), 1);
            EXPECT_EQ(cluster.master().count(fakes::QHB_JOB_QUERY), 0);
        }
    }
}

TEST_F(FilterOptions, EligiblePendingJobsAreListedUnderTheirHeaders) {
    const std::string elig1 =
        "301     alice   PEND  normal     hosta                   elig1      Nov 14 22:14";
    const std::string elig2 =
        "302     bob     PEND  normal     hostb                   elig2      Nov 14 22:15";
    const std::string inelig =
        "303     alice   PEND  normal     hosta                   inelig     Nov 14 22:16";
    const std::string ready =
        "305     bob     PEND  long       hostb                   ready      Nov 14 22:18";
    expectRuns({
        // The column header follows each of the two headers; no pending
        // reasons show under the rows.
        {"both kinds",
         {"-pei", "-q", "normal"},
         {kEligible, kPlainHeader, elig1, elig2, "", kIneligible, kPlainHeader, inelig},
         {},
         0},
        // A missing kind keeps its header and is reported.
        {"only ineligible",
         {"-pei", "-q", "short"},
         {kEligible, "", kIneligible, kPlainHeader,
          "304     carol   PEND  short      hosta                   waits      Nov 14 22:17"},
         {"No eligible pending job found in queue <short>"},
         0},
        {"only eligible",
         {"-pei", "-q", "long"},
         {kEligible, kPlainHeader, ready, "", kIneligible},
         {"No ineligible pending job found in queue <long>"},
         0},
        // With -p as well the pending reasons show, since the tracking is
        // known by the time -p is read.
        {"with pending reasons",
         {"-p", "-pei", "-q", "long"},
         {kEligible, kPlainHeader, ready, " Job dependency condition not satisfied;", "",
          kIneligible},
         {"No ineligible pending job found in queue <long>"},
         0},
        // A running job asked by ID is listed as not pending; both missing
        // kinds report the job.
        {"not pending",
         {"-pei", "310"},
         {"Jobs not pending:", kPlainHeader,
          "310     alice   RUN   normal     hosta       hoste       busy       Nov 14 22:23", "",
          kEligible, "", kIneligible},
         {"Job <310> is not found", "Job <310> is not found"},
         0},
        {"no pending job",
         {"-pei", "-q", "night"},
         {},
         {"No pending job found in queue <night>"},
         0},
    });
}

TEST_F(FilterOptions, ForwardedJobsShowTheirClusterAndForwardTime) {
    const char header[] =
        "JOBID   USER    STAT  QUEUE      EXEC_HOST   JOB_NAME   CLUSTER   FORWARD_TIME";
    const std::string pend =
        "320     alice   PEND  fwdq                   fwdpend    remote    Nov 14 22:34";
    const std::string notForwarded = "Job <301> is not in forwarded state or does not exist.";
    expectRuns({
        // Further execution hosts line up under EXEC_HOST; the cluster is
        // cut at its column.
        {"list",
         {"-fwd"},
         {header, pend,
          "321     bob     RUN   fwdq       rhost1      fwdrun     farcluste Nov 14 22:36",
          "                                 rhost2"},
         {},
         0},
        {"wide list",
         {"-fwd", "-w"},
         {header, "320     alice   PEND  fwdq          -        fwdpend    remote    Nov 14 22:34",
          "321     bob     RUN   fwdq       rhost1:rhost2 fwdrun     farcluster1 Nov 14 22:36"},
         {},
         0},
        {"forwarded job by ID", {"-fwd", "320"}, {header, pend}, {}, 0},
        {"local job by ID", {"-fwd", "301"}, {}, {notForwarded}, 255},
        {"forwarded and local job", {"-fwd", "320", "301"}, {header, pend}, {notForwarded}, 255},
        {"local job of another cluster",
         {"-fwd", "301@othercl"},
         {},
         {"Job <301@othercl> is not in forwarded state or does not exist."},
         255},
        // A finished forwarded job is not listed.
        {"finished forwarded job by ID",
         {"-fwd", "322"},
         {},
         {"Job <322> is not in forwarded state or does not exist."},
         255},
        {"only finished forwarded jobs",
         {"-fwd", "-a", "-q", "fwddone"},
         {},
         {"No forwarded job found in queue <fwddone>"},
         0},
    });
}

// The key:value record of a forwarded job ends with the cluster it was
// forwarded to and its job ID there.
TEST_F(FilterOptions, ForwardedRecordsNameTheExecutionClusterAndRemoteJob) {
    const struct {
        const char *jobId;
        // The lines from the cluster on; the long display's closing empty
        // line follows the record.
        std::vector<std::string> tail;
    } cases[] = {
        {"320", {"JOBEXECUTIONCLUSTER:remote", "REMOTEJOBID:4711", ""}},
        {"321", {"JOBEXECUTIONCLUSTER:farcluster1", "REMOTEJOBID:-", ""}},
        {"301", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.jobId);
        const RunResult r = e2e::runVqshow(dir.path(), {"-l", "-ruv", c.jobId}, {});
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
        const std::vector<std::string> out = lines(r.out);
        ASSERT_GE(out.size(), 3u) << r.out;
        EXPECT_EQ(out[0], "");
        EXPECT_EQ(out[1], std::string("JOBID:") + c.jobId);
        auto from = out.begin();
        while (from != out.end() && from->rfind("JOBEXECUTIONCLUSTER:", 0) != 0) ++from;
        EXPECT_EQ(std::vector<std::string>(from, out.end()), c.tail) << r.out;
    }
}

TEST_F(FilterOptions, SpoolrunListsShowTaskCounters) {
    const char header[] = "JOBID   OWNER    JOB_NAME   NTASKS PEND DONE  RUN EXIT";
    const std::string spool1 = "401     alice    spool1         10    2    4    3    1";
    const std::string notSpool = " is not a Spoolrun job or no Spoolrun job information for job";
    const std::string none = "No Spoolrun job found or no Spoolrun job information for jobs";
    expectRuns({
        {"list",
         {"-sprun"},
         {header, spool1, "407     carol    *long_name      6    0    0    6    0"},
         {},
         0},
        {"wide list",
         {"-sprun", "-w"},
         {header, "401     alice   spool1         10    2    4    3    1",
          "407     carol   spool_long_name      6    0    0    6    0"},
         {},
         0},
        // A job ID without task counters is named; it exists, so the run
        // does not fail.
        {"with and without counters",
         {"-sprun", "401", "403"},
         {header, spool1},
         {"Job <403>" + notSpool},
         0},
        {"array without counters",
         {"-sprun", "404"},
         {},
         {"Job <404[1]>" + notSpool, "Job <404[2]>" + notSpool},
         0},
        {"unknown job", {"-sprun", "999"}, {}, {"Job <999> is not found"}, 255},
        {"none among the jobs", {"-sprun", "-q", "short"}, {}, {none}, 0},
        {"none in the job group",
         {"-sprun", "-q", "short", "-g", "/grp"},
         {},
         {none + " in job group /grp"},
         0},
    });
}

TEST_F(FilterOptions, MapReduceListsShowProgressRecords) {
    const char header[] =
        "JOBID   OWNER    JOB_NAME   MR_JOBID   TOTAL(M/R) PEND(M/R) RUN(M/R) FINISHED(M/R) "
        "PROGRESS(M/R)";
    // The second record's counters are too wide for their columns.
    const std::vector<std::string> list = {
        header,
        "501     alice    wordcount  job_0001       7/3       1/2       2/1        4/0         "
        "70%/10%",
        "                            *02_reduce 1234*/5       0/0       0/0   12345*/5        "
        "100%/100%",
    };
    const std::string none = "No MapReduce job found or there is no MapReduce information for jobs";
    expectRuns({
        {"list", {"-mr"}, list, {}, 0},
        {"wide list",
         {"-mr", "-w"},
         {header,
          "501     alice   wordcount  job_0001       7/3       1/2       2/1        4/0         "
          "70%/10%",
          "                           job_0002_reduce 1234567/5       0/0       0/0   1234567/5  "
          "      100%/100%"},
         {},
         0},
        {"with and without progress",
         {"-mr", "501", "402"},
         list,
         {"Job <402> is not a MapReduce job or there is no MapReduce information for the job"},
         0},
        {"unknown job", {"-mr", "999"}, {}, {"Job <999> is not found"}, 255},
        {"none among the jobs", {"-mr", "-q", "short"}, {}, {none}, 0},
        {"none in the project",
         {"-mr", "-q", "short", "-P", "proj9"},
         {},
         {none + " in project proj9"},
         0},
    });
}

}  // namespace
