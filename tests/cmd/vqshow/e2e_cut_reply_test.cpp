// End-to-end runs of vqshow against a master whose answer is cut: right
// after a packet's header, half-way through its body, or one byte before its
// end, for the job query (its head and a job record) and the batch
// parameter query.  vqshow prints the error the library gives, exits with
// its failure status and never prints a record it did not read whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batchlib/records/job_info.h"
#include "tests/baselib/conf/conf_test_files.h"
#include "tests/cmd/vqshow/e2e_cluster.h"
#include "tests/fakes/cluster_names.h"
#include "tests/fakes/fake_hxd.h"
#include "tests/fakes/fake_jobs.h"
#include "tests/fakes/fake_jobs_ext.h"
#include "tests/fakes/fake_params.h"
#include "tests/fakes/fake_qhb.h"

namespace {

using e2e::lines;
using e2e::RunResult;

// Three running jobs, listed in this order.
std::vector<fakes::SampleJob> cutJobs() {
    return e2e::runningJobs(701, "cut");
}

// The two test daemons, the jobs and a master that tracks eligible pending
// jobs, and a zqv.conf pointing at them.
class CutCluster {
  public:
    explicit CutCluster(const std::string &dir) : hxd_(0, 120000), qhb_(0, 120000) {
        hxd_.setClusterName("sample");
        hxd_.setMaster("localhost", hxd_.port());
        fakes::serveClusterNames(hxd_, {"sample"});
        fakes::installClassicQuery(qhb_, cutJobs());
        fakes::installFieldQuery(qhb_, cutJobs());
        fakes::installBatchParams(qhb_, {{"TRACK_ELIGIBLE_PENDINFO", "1"}});
        e2e::writeClusterConf(dir, hxd_.port(), qhb_.port());
    }
    bool ok() const { return hxd_.ok() && qhb_.ok(); }
    fakes::FakeQhb &master() { return qhb_; }

  private:
    fakes::FakeHxd hxd_;
    fakes::FakeQhb qhb_;
};

// The three cut points, in one packet of the answer.
std::vector<fakes::QhbCut> cutsOf(int packet) {
    return {{fakes::QhbCut::AfterHeader, packet},
            {fakes::QhbCut::InsideBody, packet},
            {fakes::QhbCut::OneByteShort, packet}};
}

const char *cutName(const fakes::QhbCut &cut) {
    switch (cut.kind) {
        case fakes::QhbCut::AfterHeader:
            return "after the header";
        case fakes::QhbCut::InsideBody:
            return "inside the body";
        case fakes::QhbCut::OneByteShort:
            return "one byte short";
        case fakes::QhbCut::BeforePacket:
            return "before the packet";
    }
    return "";
}

// vqshow with the answers to the opcode cut as given.
RunResult runCut(int opcode, const fakes::QhbCut &cut, const std::vector<std::string> &args) {
    TempDir dir;
    CutCluster cluster(dir.path());
    EXPECT_TRUE(cluster.ok());
    cluster.master().cutAnswers(opcode, cut);
    return e2e::runVqshow(dir.path(), args, {});
}

// vqshow against the whole answers.
RunResult runWhole(const std::vector<std::string> &args) {
    TempDir dir;
    CutCluster cluster(dir.path());
    EXPECT_TRUE(cluster.ok());
    return e2e::runVqshow(dir.path(), args, {});
}

// A reply that ends before its last byte is a connection the master closed.
const char kCutError[] =
    "Failed in an ZQV library call: Failed in sending/receiving a message: Connection reset by "
    "peer\n";

// The packets of a job query's answer: the head, then one per job record.
constexpr int kHead = 0;
constexpr int kSecondRecord = 2;

TEST(CutReplies, JobListPrintsTheRecordsBeforeTheCut) {
    const std::vector<std::string> args = {"-u", "all"};
    const std::string header =
        "JOBID   USER    STAT  QUEUE      FROM_HOST   EXEC_HOST   JOB_NAME   SUBMIT_TIME\n";
    const std::string first =
        "701     alice   RUN   normal     hosta       hg1         cut1       Nov 14 22:13\n";
    const RunResult whole = runWhole(args);
    ASSERT_EQ(whole.status, 0) << whole.err;
    ASSERT_EQ(whole.out.rfind(header + first, 0), 0u) << whole.out;
    // The list asks with the selected-field query.
    const struct {
        int packet;
        std::string out;
    } at[] = {{kHead, ""}, {kSecondRecord, header + first}};
    for (const auto &a : at) {
        for (const fakes::QhbCut &cut : cutsOf(a.packet)) {
            SCOPED_TRACE(std::string("packet ") + std::to_string(a.packet) + " " + cutName(cut));
            const RunResult r = runCut(fakes::QHB_FIELD_QUERY, cut, args);
            EXPECT_EQ(r.out, a.out);
            EXPECT_EQ(r.err, kCutError);
            EXPECT_EQ(r.status, 255);
        }
    }
}

TEST(CutReplies, LongDisplayPrintsTheRecordsBeforeTheCut) {
    const std::vector<std::string> args = {"-l", "-u", "all"};
    const RunResult whole = runWhole(args);
    ASSERT_EQ(whole.status, 0) << whole.err;
    // The first record ends where the separator before the second begins.
    const std::size_t second = whole.out.find("\n-----");
    ASSERT_NE(second, std::string::npos) << whole.out;
    ASSERT_NE(whole.out.find("Job <702>", second), std::string::npos);
    const struct {
        int packet;
        std::string out;
    } at[] = {{kHead, ""}, {kSecondRecord, whole.out.substr(0, second + 1)}};
    for (const auto &a : at) {
        for (const fakes::QhbCut &cut : cutsOf(a.packet)) {
            SCOPED_TRACE(std::string("packet ") + std::to_string(a.packet) + " " + cutName(cut));
            const RunResult r = runCut(fakes::QHB_JOB_QUERY, cut, args);
            EXPECT_EQ(r.out, a.out);
            EXPECT_EQ(r.err, kCutError);
            EXPECT_EQ(r.status, 255);
        }
    }
}

// A parameter reply that does not arrive whole counts as tracking being off:
// the option is refused and no job query follows.
TEST(CutReplies, CutParameterReplyRefusesTheEligibilityOptions) {
    const std::vector<std::string> args = {"-pei", "-u", "all"};
    const RunResult whole = runWhole(args);
    ASSERT_EQ(whole.status, 0) << whole.err;
    for (const fakes::QhbCut &cut : cutsOf(0)) {
        SCOPED_TRACE(cutName(cut));
        const RunResult r = runCut(fakes::QHB_BATCH_PARAMS, cut, args);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err,
                  "vqshow: You must define TRACK_ELIGIBLE_PENDINFO=Y in zjq.params to use this "
                  "option.\n");
        EXPECT_EQ(r.status, 255);
    }
}

}  // namespace
