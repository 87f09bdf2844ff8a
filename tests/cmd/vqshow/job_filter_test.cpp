// Tests of job-ID argument matching.
#include "cmd/vqshow/job_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batchlib/records/job_info.h"
#include "cmd/vqshow/run_options.h"
#include "tests/baselib/cluster/hxd_call_fixture.h"

namespace {

std::int64_t element(int job, int index) {
    return (static_cast<std::int64_t>(index) << 32) | static_cast<std::uint32_t>(job);
}

// The options of a command line's job-ID arguments: each argument is a job
// ID with a cluster name ("" for the local cluster).
class JobArgs {
  public:
    explicit JobArgs(std::vector<std::pair<std::int64_t, std::string>> args) : args_(args) {
        opts_.numJobArgs = static_cast<int>(args_.size());
        ids_.resize(args_.size());
        names_.resize(args_.size());
        clusters_.resize(args_.size());
        matches_.assign(args_.size(), 0);
        local_.resize(args_.size());
        remote_.resize(args_.size());
        for (size_t i = 0; i < args_.size(); ++i) {
            ids_[i] = args_[i].first;
            names_[i] = args_[i].second;
            clusters_[i] = names_[i].data();
            if (names_[i].empty())
                local_[opts_.numLocalJobArgs++] = {ids_[i], static_cast<int>(i)};
            else
                remote_[opts_.numRemoteJobArgs++] = {names_[i].data(), ids_[i],
                                                     static_cast<int>(i)};
        }
        opts_.jobArgIds = ids_.data();
        opts_.jobArgClusters = clusters_.data();
        opts_.localJobArgs = local_.data();
        opts_.remoteJobArgs = remote_.data();
    }
    // matchJobArgs with these arguments' cluster names and counters.
    int match(const jobInfoRec &job) {
        return matchJobArgs(&job, opts_.jobArgClusters, opts_, matches_.data());
    }
    const std::vector<int> &matches() const { return matches_; }

  private:
    std::vector<std::pair<std::int64_t, std::string>> args_;
    std::vector<std::int64_t> ids_;
    std::vector<std::string> names_;
    std::vector<char *> clusters_;
    std::vector<int> matches_;
    std::vector<localJobArg> local_;
    std::vector<remoteJobArg> remote_;
    RunOptions opts_;
};

class MatchJobArgsTest : public HxdTest {
  protected:
    void SetUp() override {
        HxdTest::SetUp();
        hxd->setClusterName("c1");
    }
};

TEST_F(MatchJobArgsTest, LocalArgumentsCountTheirJobsAndArrayElements) {
    JobArgs args({{123, ""}, {element(456, 5), ""}});
    const struct {
        std::int64_t jobId;
        int result;
    } cases[] = {
        {123, 0},              // the job itself
        {element(123, 7), 0},  // an element of the array named without index
        {element(456, 5), 0},  // the element named
        {element(456, 6), 1},  // another element of that array
        {456, 1},              // the array's job number alone
        {789, 1},
    };
    for (const auto &c : cases) {
        jobInfoRec job{};
        job.jobId = c.jobId;
        EXPECT_EQ(args.match(job), c.result) << c.jobId;
    }
    EXPECT_EQ(args.matches(), (std::vector<int>{2, 1}));
}

TEST_F(MatchJobArgsTest, ForwardedJobMatchesItsSourceClusterArgument) {
    JobArgs args({{42, "c2"}, {42, "c3"}});
    jobInfoRec job{};
    job.jobId = 9001;  // its ID in this cluster
    job.srcCluster = const_cast<char *>("c2");
    job.srcJobId = 42;
    EXPECT_EQ(args.match(job), 0);
    EXPECT_EQ(args.matches(), (std::vector<int>{1, 0}));

    // A record from the local cluster is not looked up among remote arguments.
    job.srcCluster = const_cast<char *>("c1");
    EXPECT_EQ(args.match(job), 1);
    EXPECT_EQ(args.matches(), (std::vector<int>{1, 0}));
}

TEST_F(MatchJobArgsTest, OneRecordMayRaiseALocalAndARemoteCounter) {
    JobArgs args({{77, ""}, {42, "c2"}});
    jobInfoRec job{};
    job.jobId = 77;
    job.srcCluster = const_cast<char *>("c2");
    job.srcJobId = 42;
    EXPECT_EQ(args.match(job), 0);
    EXPECT_EQ(args.matches(), (std::vector<int>{1, 1}));
}

TEST(MatchJobArgs, NoArgumentsOrNoClustersNeverMatch) {
    jobInfoRec job{};
    job.jobId = 1;
    const RunOptions opts;
    int matches[1] = {};
    EXPECT_EQ(matchJobArgs(&job, nullptr, opts, matches), 1);
    char *none[] = {nullptr};
    EXPECT_EQ(matchJobArgs(&job, none, opts, matches), 1);  // no job-ID arguments
}

}  // namespace
