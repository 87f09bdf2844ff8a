// End-to-end runs of vqshow against a master that stops answering part-way
// and keeps the connection open: before the reply to the query (after the
// handshake), between two job records, or inside one.  Every listing and
// summary ends within the receive time-out with the time-out's message and
// the failure status, having printed the records that came whole; the
// time-out is the batch library's when set, else the base library's.  A long
// listing whose packets pause for less than the time-out prints whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "batchlib/records/job_info.h"
#include "tests/baselib/conf/conf_test_files.h"
#include "tests/cmd/vqshow/e2e_cluster.h"
#include "tests/fakes/cluster_names.h"
#include "tests/fakes/fake_hxd.h"
#include "tests/fakes/fake_jobs.h"
#include "tests/fakes/fake_jobs_ext.h"
#include "tests/fakes/fake_qhb.h"

namespace stalled_master {
namespace {

using e2e::RunResult;

constexpr int kTimeoutSec = 2;

// Three running jobs, listed in this order.
std::vector<fakes::SampleJob> stallJobs() {
    return e2e::runningJobs(801, "stall");
}

enum class Point { BeforeReply, BetweenRecords, InsideRecord };
enum class Setting { BaseOnly, BatchOnly };

struct Query {
    const char *name;
    std::vector<std::string> args;
    int opcode;
    bool records;  // the answer is a head and one packet a job record
};

const Query kQueries[] = {
    {"list", {"-u", "all"}, fakes::QHB_FIELD_QUERY, true},
    {"long", {"-l", "-u", "all"}, fakes::QHB_JOB_QUERY, true},
    {"json", {"-o", "jobid stat user", "-json", "-u", "all"}, fakes::QHB_FIELD_QUERY, true},
    {"sum", {"-sum", "-u", "all"}, fakes::QHB_SLOT_SUMMARY, false},
    {"psum", {"-psum", "-u", "all"}, fakes::QHB_PEND_SUMMARY_REQ, false},
};

// Where the answer stalls.  An answer of one packet stalls after its header
// ("between") or half-way through its body ("inside").
fakes::QhbCut stallAt(Point p, bool records) {
    fakes::QhbCut cut;
    cut.stall = true;
    switch (p) {
        case Point::BeforeReply:
            cut.kind = fakes::QhbCut::BeforePacket;
            cut.packet = 0;
            break;
        case Point::BetweenRecords:  // after the first record, before the second
            cut.kind = records ? fakes::QhbCut::BeforePacket : fakes::QhbCut::AfterHeader;
            cut.packet = records ? 2 : 0;
            break;
        case Point::InsideRecord:  // inside the second record
            cut.kind = fakes::QhbCut::InsideBody;
            cut.packet = records ? 2 : 0;
            break;
    }
    return cut;
}

const char *pointName(Point p) {
    switch (p) {
        case Point::BeforeReply:
            return "BeforeReply";
        case Point::BetweenRecords:
            return "BetweenRecords";
        case Point::InsideRecord:
            return "InsideRecord";
    }
    return "";
}

// vqshow against the sample master with the three jobs, the answers to the
// opcode cut as given (or whole), and the time-out set one way.
RunResult runAgainst(const Query &q, const fakes::QhbCut *cut, Setting s, double *seconds) {
    TempDir dir;
    e2e::SampleCluster cluster(dir.path(), stallJobs());
    EXPECT_TRUE(cluster.ok());
    const std::string t = std::to_string(kTimeoutSec);
    cluster.writeConf(s == Setting::BaseOnly ? "ZQV_API_RECVTIMEOUT=" + t + "\n" : "");
    std::vector<std::string> env{"ZJQ_NTRIES=1"};
    if (s == Setting::BatchOnly)
        env.push_back("ZJQ_API_RECVTIMEOUT=" + t);
    if (cut != nullptr)
        cluster.cutAnswers(q.opcode, *cut);
    const auto started = std::chrono::steady_clock::now();
    RunResult r = e2e::runVqshow(dir.path(), q.args, env);
    *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return r;
}

// What a listing prints before a stall: nothing before the reply; after the
// first record, the lines of that record (the header and the first row, or
// the first long record up to the separator before the second).
std::string printedBefore(const Query &q, Point p, const std::string &whole) {
    if (p == Point::BeforeReply || !q.records)
        return "";
    if (q.opcode == fakes::QHB_JOB_QUERY) {
        const std::size_t second = whole.find("\n-----");
        return second == std::string::npos ? "<no second record>" : whole.substr(0, second + 1);
    }
    if (q.args.size() == 2)  // the default list: the header and the first row
        return "JOBID   USER    STAT  QUEUE      FROM_HOST   EXEC_HOST   JOB_NAME   SUBMIT_TIME\n"
               "801     alice   RUN   normal     hosta       hg1         stall1     Nov 14 22:13\n";
    return "<any>";  // the JSON document: checked by its error and status only
}

const char kTimeOutError[] = "Failed in an ZQV library call: Communication time out\n";

struct StallCase {
    const Query *query;
    Point point;
    Setting setting;
};

void PrintTo(const StallCase &c, std::ostream *os) {
    *os << c.query->name << " " << pointName(c.point);
}

class StalledMaster : public ::testing::TestWithParam<StallCase> {};

TEST_P(StalledMaster, EndsWithinTheTimeOut) {
    const StallCase &c = GetParam();
    double seconds = 0;
    const RunResult whole = runAgainst(*c.query, nullptr, c.setting, &seconds);
    ASSERT_EQ(whole.status, 0) << whole.err;
    const fakes::QhbCut cut = stallAt(c.point, c.query->records);
    const RunResult r = runAgainst(*c.query, &cut, c.setting, &seconds);
    EXPECT_EQ(r.err, kTimeOutError);
    EXPECT_EQ(r.status, 255);
    EXPECT_GE(seconds, kTimeoutSec - 0.1);
    EXPECT_LT(seconds, kTimeoutSec + 1.0);
    const std::string want = printedBefore(*c.query, c.point, whole.out);
    if (want != "<any>") {
        EXPECT_EQ(r.out, want);
    }
}

std::vector<StallCase> stallCases() {
    std::vector<StallCase> cases;
    for (const Query &q : kQueries)
        for (Point p : {Point::BeforeReply, Point::BetweenRecords, Point::InsideRecord})
            for (Setting s : {Setting::BaseOnly, Setting::BatchOnly}) {
                // The pending-reason summary raises a batch time-out below a
                // minute to a minute.
                if (s == Setting::BatchOnly && q.opcode == fakes::QHB_PEND_SUMMARY_REQ)
                    continue;
                cases.push_back({&q, p, s});
            }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Queries, StalledMaster, ::testing::ValuesIn(stallCases()),
                         [](const ::testing::TestParamInfo<StallCase> &info) {
                             return std::string(info.param.query->name) + "_" +
                                    pointName(info.param.point) +
                                    (info.param.setting == Setting::BaseOnly ? "_BaseTimeOut"
                                                                             : "_BatchTimeOut");
                         });

// The default list of count synthetic jobs from a streaming master, with the
// base time-out of kTimeoutSec; the run's seconds in *seconds.
RunResult runStreamed(std::int64_t count, fakes::StreamOptions opts, double *seconds) {
    TempDir dir;
    opts.headIds = std::min<std::int64_t>(count, 1000);  // the head goes out at once
    fakes::streamFieldQuery(&opts);
    fakes::FakeHxd hxd(0, 120000);
    hxd.setClusterName("paced");
    hxd.setMaster("localhost", hxd.port());
    fakes::serveClusterNames(hxd, {"paced"});
    fakes::StreamingJobMaster master(count, fakes::syntheticJob, opts);
    EXPECT_TRUE(hxd.ok() && master.ok());
    e2e::writeClusterConf(dir.path(), hxd.port(), master.port(),
                          "ZQV_API_RECVTIMEOUT=" + std::to_string(kTimeoutSec) + "\n");
    const auto started = std::chrono::steady_clock::now();
    RunResult r = e2e::runVqshow(dir.path(), {"-u", "all"}, {"ZJQ_NTRIES=1"});
    *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return r;
}

// The rows of a listing: a line a job, starting with its ID (the further
// execution hosts of a row follow on lines of their own that start with
// blanks).
std::int64_t rowsOf(const std::string &out) {
    std::int64_t rows = 0;
    for (const std::string &line : e2e::lines(out))
        rows += !line.empty() && line[0] >= '1' && line[0] <= '9';
    return rows;
}

// 10^5 jobs whose packets pause for a second every 10^4 records, below the
// two-second time-out: the idle bound never cuts a listing that keeps
// arriving, and every row is printed.
TEST(StalledMasterPacing, PausesBelowTheTimeOutPrintWhole) {
    constexpr std::int64_t kJobs = 100000;
    fakes::StreamOptions opts;
    opts.pauseEvery = 10000;
    opts.pauseMs = 1000;
    double seconds = 0;
    const RunResult r = runStreamed(kJobs, opts, &seconds);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(rowsOf(r.out), kJobs);
}

// A reply of some megabytes is received by a thread of its own beside the
// decoding; a master that stalls deep into it still ends the listing within
// the time-out of the stall, after the rows before it.
TEST(StalledMasterPacing, StallDeepInALongReplyEndsAtTheTimeOut) {
    constexpr std::int64_t kJobs = 40000;
    constexpr std::int64_t kStall = 30000;
    double wholeSeconds = 0;
    const RunResult whole = runStreamed(kJobs, {}, &wholeSeconds);
    ASSERT_EQ(whole.status, 0) << whole.err;
    ASSERT_EQ(rowsOf(whole.out), kJobs);
    fakes::StreamOptions opts;
    opts.stallBefore = kStall;
    double seconds = 0;
    const RunResult r = runStreamed(kJobs, opts, &seconds);
    EXPECT_EQ(r.err, kTimeOutError);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(rowsOf(r.out), kStall);
    EXPECT_GE(seconds, kTimeoutSec - 0.1);
    EXPECT_LT(seconds, wholeSeconds + kTimeoutSec + 1.0);
}

}  // namespace
}  // namespace stalled_master
