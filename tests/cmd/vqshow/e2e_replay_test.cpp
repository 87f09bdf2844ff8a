// The replaying test master the listing benchmark runs on: vqshow prints
// the same from the replayed bytes as from the streaming master that made
// them, on the classic and the field-selected query, with the bytes kept
// in memory or in a file, and a repeated query is answered from the kept
// bytes rather than made again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/baselib/conf/conf_test_files.h"
#include "tests/cmd/vqshow/e2e_cluster.h"
#include "tests/fakes/cluster_names.h"
#include "tests/fakes/fake_hxd.h"
#include "tests/fakes/fake_jobs.h"
#include "tests/fakes/fake_jobs_ext.h"
#include "tests/fakes/replay_master.h"

namespace {

constexpr std::int64_t kJobs = 40;
constexpr const char *kColumns =
    "jobid stat user queue job_name from_host exec_host submit_time proj_name cpu_used";
// Keeps the plain list on the classic query.
constexpr const char *kClassicOnly = "ZJQ_VYQ_VQSHOW_DISABLE_HV_NAME=Y\n";

struct Listing {
    const char *name;
    std::vector<std::string> args;
    bool classic;
};

const Listing kListings[] = {
    {"short classic", {"-X", "-a"}, true},
    {"wide classic", {"-X", "-w", "-a"}, true},
    {"default field-selected", {"-a"}, false},
    {"ten columns", {"-X", "-o", kColumns, "-a"}, false},
    {"ten columns as JSON", {"-X", "-json", "-o", kColumns, "-a"}, false},
    {"long display", {"-l", "-a"}, false},
};

fakes::StreamOptions streamOptions() {
    fakes::StreamOptions opts;
    opts.headIds = kJobs;
    fakes::streamFieldQuery(&opts);
    return opts;
}

class ReplayMasterListing : public ::testing::TestWithParam<bool> {};

TEST_P(ReplayMasterListing, PrintsWhatTheStreamingMasterPrints) {
    const bool inFile = GetParam();
    TempDir dir;
    TempDir spill;
    fakes::FakeHxd hxd(0, 120000);
    hxd.setClusterName("replay");
    hxd.setMaster("localhost", hxd.port());
    fakes::serveClusterNames(hxd, {"replay"});
    fakes::StreamingJobMaster made(kJobs, fakes::syntheticJob, streamOptions());
    fakes::ReplayMaster replayed(kJobs, fakes::syntheticJob, streamOptions(),
                                 inFile ? spill.path() : std::string());
    ASSERT_TRUE(hxd.ok() && made.ok() && replayed.ok());
    const std::string madeDir = dir.path() + "/made";
    const std::string replayDir = dir.path() + "/replayed";
    std::filesystem::create_directories(madeDir);
    std::filesystem::create_directories(replayDir);

    int distinct = 0;
    for (const Listing &l : kListings) {
        SCOPED_TRACE(l.name);
        const std::string extra = l.classic ? kClassicOnly : "";
        e2e::writeClusterConf(madeDir, hxd.port(), made.port(), extra);
        e2e::writeClusterConf(replayDir, hxd.port(), replayed.port(), extra);
        const e2e::RunResult want = e2e::runVqshow(madeDir, l.args, {});
        ASSERT_EQ(want.status, 0) << want.err;
        ASSERT_GE(e2e::lines(want.out).size(), static_cast<std::size_t>(kJobs));
        const int before = replayed.recordings();
        // The second run is served from the bytes the first one kept.
        for (int run = 0; run < 2; ++run) {
            const e2e::RunResult got = e2e::runVqshow(replayDir, l.args, {});
            EXPECT_EQ(got.out, want.out) << "run " << run;
            EXPECT_EQ(got.err, want.err) << "run " << run;
            EXPECT_EQ(got.status, want.status) << "run " << run;
        }
        const int added = replayed.recordings() - before;
        EXPECT_LE(added, 1) << "a repeated query was made again";
        distinct += added;
    }
    EXPECT_GE(distinct, 3);  // the classic and at least two field selections
    EXPECT_EQ(replayed.replies(), 2 * static_cast<std::int64_t>(std::size(kListings)));
}

INSTANTIATE_TEST_SUITE_P(KeptIn, ReplayMasterListing, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "File" : "Memory"; });

}  // namespace
