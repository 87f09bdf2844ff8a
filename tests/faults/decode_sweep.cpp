// Allocation failures in the decoders and readers of outside input: every
// seed of the fuzz targets' corpora (the golden records of the codec tests,
// the configuration fixtures and the message headers) is run through its
// target with allocation 1, 2, ... failing.  A failed run must release all
// it decoded, and where it sets an error number, that is the out-of-memory
// one (several decoders only return false, as the descriptor engine and the
// base blocks do).  The targets free what a decode returns, so whatever a
// failure path leaks is a LeakSanitizer report of its own seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/faults/alloc_countdown.h"
#include "tests/faults/faults_common.h"

// The fuzz targets' entry points, each renamed at compile time.
extern "C" {
int faultsInput_base_blocks(const std::uint8_t *data, std::size_t size);
int faultsInput_batch_params(const std::uint8_t *data, std::size_t size);
int faultsInput_host_records(const std::uint8_t *data, std::size_t size);
int faultsInput_job_query(const std::uint8_t *data, std::size_t size);
int faultsInput_header(const std::uint8_t *data, std::size_t size);
int faultsInput_header_read(const std::uint8_t *data, std::size_t size);
int faultsInput_conf_files(const std::uint8_t *data, std::size_t size);
int faultsInit_conf_files(int *argc, char ***argv);
int faultsInput_limit_records(const std::uint8_t *data, std::size_t size);
}

namespace {

namespace fs = std::filesystem;

struct Target {
    const char *name;
    int (*input)(const std::uint8_t *data, std::size_t size);
    int (*init)(int *argc, char ***argv);
    // The error number is checked.  The readers of connections and files
    // report a failed allocation below them as their own failure (a header
    // that did not read, a line or section that did not parse), as they
    // must; the configuration sweep checks what the loaders give.
    bool checkError;
};

const Target kTargets[] = {
    {"base_blocks", faultsInput_base_blocks, nullptr, true},
    {"batch_params", faultsInput_batch_params, nullptr, true},
    {"host_records", faultsInput_host_records, nullptr, true},
    {"job_query", faultsInput_job_query, nullptr, true},
    {"header", faultsInput_header, nullptr, true},
    {"header_read", faultsInput_header_read, nullptr, false},
    {"conf_files", faultsInput_conf_files, faultsInit_conf_files, false},
    {"limit_records", faultsInput_limit_records, nullptr, true},
};

std::vector<fs::path> seedsOf(const char *target) {
    std::vector<fs::path> seeds;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(fs::path(ZQV_FUZZ_CORPUS_DIR) / target, ec))
        if (e.is_regular_file())
            seeds.push_back(e.path());
    std::sort(seeds.begin(), seeds.end());
    return seeds;
}

std::vector<std::uint8_t> readBytes(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class DecodeSweep : public ::testing::TestWithParam<Target> {};

TEST_P(DecodeSweep, EveryFailedAllocationIsReportedAndReleased) {
    const Target &t = GetParam();
    if (t.init != nullptr)
        t.init(nullptr, nullptr);
    const std::vector<fs::path> seeds = seedsOf(t.name);
    ASSERT_FALSE(seeds.empty()) << "no seeds for " << t.name;
    long swept = 0;
    for (const fs::path &seed : seeds) {
        SCOPED_TRACE(seed.filename().string());
        const std::vector<std::uint8_t> bytes = readBytes(seed);
        const long allocations = faults::sweepAllocations(
            [&] {
                faults::clearErrors();
                t.input(bytes.data(), bytes.size());
            },
            [&](long n, bool injected) {
                if (!injected || !t.checkError || (zjqerrno == 0 && qwzerrno == 0))
                    return;
                EXPECT_TRUE(faults::outOfMemoryReported())
                    << "allocation " << n << ": zjqerrno " << zjqerrno << ", qwzerrno " << qwzerrno;
            });
        ASSERT_GE(allocations, 0);
        swept += allocations;
        EXPECT_TRUE(faults::noLeaksSoFar());
    }
    RecordProperty("allocations", static_cast<int>(swept));
}

INSTANTIATE_TEST_SUITE_P(Targets, DecodeSweep, ::testing::ValuesIn(kTargets),
                         [](const ::testing::TestParamInfo<Target> &info) {
                             return std::string(info.param.name);
                         });

}  // namespace
