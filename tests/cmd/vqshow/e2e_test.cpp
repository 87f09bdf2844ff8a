// End-to-end runs of the built vqshow against the test load-information
// daemon and the test master serving a sample cluster.  Each case is a
// folder under tests/fixtures/vqshow/ (see its README.md) holding:
//   args    the command-line words, one per line
//   jobs    optional: the only jobs the master serves, in place of the
//           sample cluster (tests/fakes/jobs_file.cpp gives the format)
//   stdout  the expected standard output (absent: empty)
//   stderr  the expected standard error (absent: empty)
//   status  the expected exit status (absent: 0)
//   env     optional KEY=VALUE lines set for the run
//   conf    optional lines added to zqv.conf
//   delivery optional: how the master writes its answers, one of
//           "pieces BYTES [GAP_US]", "stall BYTES", "close BYTES" (bytes
//           counted from the start of each answer), or a named stall point
//           (readStallPoint)
//   within  optional: the run ends within this many seconds
// The time of day in the pending-reason summary's first line reads <TIME>,
// and the time stamp and process of a log line on standard error <LOG>.
// In env and conf lines, <VTG_PORT> and <VTGS_PORT> stand for the ports of
// the analytics service over HTTP and HTTPS, and <TLS_CA> for the bundle
// that verifies the HTTPS one (SampleCluster::expand).

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/baselib/conf/conf_test_files.h"
#include "tests/cmd/vqshow/e2e_cluster.h"
#include "tests/fakes/jobs_file.h"
#include "tests/fakes/test_paths.h"

namespace {

namespace fs = std::filesystem;
using e2e::readFile;
using e2e::readLines;
using e2e::RunResult;
using e2e::runVqshow;
using e2e::SampleCluster;

// Replaces the time of day that the pending-reason summary prints.
std::string maskTime(std::string text) {
    const std::string lead = "Pending reason summary: published ";
    const size_t at = text.find(lead);
    if (at != std::string::npos) {
        const size_t start = at + lead.size();
        const size_t end = text.find('\n', start);
        text.replace(start, end == std::string::npos ? std::string::npos : end - start, "<TIME>");
    }
    return text;
}

// Replaces the lead of each log line ("Dec 15 16:04:25 2026 13335:13335 3
// 10.1 "), which changes from run to run.
std::string maskLogLines(const std::string &text) {
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        end = end == std::string::npos ? text.size() : end + 1;
        std::string line = text.substr(pos, end - pos);
        char month[4], version[16];
        int day, h, m, sec, year, pid, tid, level, lead = 0;
        if (std::sscanf(line.c_str(), "%3[A-Za-z] %d %d:%d:%d %d %d:%d %d %15[0-9.] %n", month,
                        &day, &h, &m, &sec, &year, &pid, &tid, &level, version, &lead) == 10 &&
            lead > 0)
            line.replace(0, static_cast<std::size_t>(lead), "<LOG> ");
        out += line;
        pos = end;
    }
    return out;
}

// A named stall point of a delivery file, for the answers to every opcode:
// "stall reply" (no answer after the handshake), "stall answers N" (after N
// whole answers), "stall record K" (inside packet K of an answer, the K-th
// job record after the head) or "stall between K" (after packet K, before
// the next).  False for anything else.
bool readStallPoint(const std::string &text, fakes::QhbCut *cut) {
    std::istringstream in(text);
    std::string mode, point, rest;
    int n = 0;
    if (!(in >> mode >> point) || mode != "stall")
        return false;
    const bool counted = point != "reply";
    if (counted && (!(in >> n) || n < 0))
        return false;
    if (in >> rest)
        return false;
    cut->stall = true;
    cut->kind = fakes::QhbCut::BeforePacket;
    if (point == "answers")
        cut->afterAnswers = n;
    else if (point == "record")
        *cut = fakes::QhbCut{fakes::QhbCut::InsideBody, n, true, 0};
    else if (point == "between")
        cut->packet = n + 1;
    else if (point != "reply")
        return false;
    return true;
}

// The delivery of a case's delivery file: "pieces BYTES [GAP_US]", "stall
// BYTES" or "close BYTES"; false for anything else.
bool readDelivery(const std::string &text, fakes::Delivery *how) {
    std::istringstream in(text);
    std::string mode;
    long long bytes = -1;
    if (!(in >> mode >> bytes) || bytes < 0)
        return false;
    int gapUs = 0;
    if (mode == "pieces" && bytes > 0) {
        if (!(in >> gapUs))
            gapUs = 0;
        *how = fakes::inPieces(static_cast<int>(bytes), gapUs);
    } else if (mode == "stall") {
        *how = fakes::stallAfter(bytes);
    } else if (mode == "close") {
        *how = fakes::closeAfter(bytes);
    } else {
        return false;
    }
    std::string rest;
    return !(in >> rest);
}

std::vector<std::string> caseNames() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(fixturePath("vqshow"), ec)) {
        if (e.is_directory() && fs::exists(e.path() / "args"))
            names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(VqshowEndToEnd, CaseFoldersExist) {
    EXPECT_FALSE(caseNames().empty()) << "no case folders under " << fixturePath("vqshow");
}

// Each case folder is a test of its own, against daemons of its own: cases
// run in parallel and one slow case cannot outlive the daemons of the rest.
class VqshowCase : public ::testing::TestWithParam<std::string> {};

TEST_P(VqshowCase, MatchesItsFiles) {
    const fs::path folder = fs::path(fixturePath("vqshow")) / GetParam();
    TempDir dir;
    std::unique_ptr<SampleCluster> served;
    if (fs::exists(folder / "jobs")) {
        std::vector<fakes::SampleJob> jobs;
        std::string error;
        ASSERT_TRUE(fakes::readJobsFile((folder / "jobs").string(), &jobs, &error)) << error;
        served = std::make_unique<SampleCluster>(dir.path(), std::move(jobs));
    } else {
        served = std::make_unique<SampleCluster>(dir.path());
    }
    if (fs::exists(folder / "delivery")) {
        const std::string text = readFile(folder / "delivery");
        fakes::Delivery how;
        fakes::QhbCut cut;
        if (readStallPoint(text, &cut)) {
            served->cutAnswers(fakes::QHB_ANY_OPCODE, cut);
        } else {
            ASSERT_TRUE(readDelivery(text, &how)) << "unreadable delivery file in " << folder;
            served->setDelivery(how);
        }
    }
    const SampleCluster &cluster = *served;
    ASSERT_TRUE(cluster.ok());
    cluster.writeConf(cluster.expand(fs::exists(folder / "conf") ? readFile(folder / "conf") : ""));
    std::vector<std::string> env;
    if (fs::exists(folder / "env")) {
        for (const std::string &line : readLines(folder / "env"))
            env.push_back(cluster.expand(line));
    }
    const auto started = std::chrono::steady_clock::now();
    const RunResult r = runVqshow(dir.path(), readLines(folder / "args"), env);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (fs::exists(folder / "within")) {
        EXPECT_LT(seconds, std::atof(readFile(folder / "within").c_str()));
    }
    const std::string wantOut =
        fs::exists(folder / "stdout") ? readFile(folder / "stdout") : std::string();
    const std::string wantErr =
        fs::exists(folder / "stderr") ? readFile(folder / "stderr") : std::string();
    const int wantStatus =
        fs::exists(folder / "status") ? std::atoi(readFile(folder / "status").c_str()) : 0;
    EXPECT_EQ(maskTime(r.out), wantOut);
    EXPECT_EQ(maskLogLines(r.err), wantErr);
    EXPECT_EQ(r.status, wantStatus);
}

INSTANTIATE_TEST_SUITE_P(Cases, VqshowCase, ::testing::ValuesIn(caseNames()),
                         [](const ::testing::TestParamInfo<std::string> &info) {
                             std::string name = info.param;
                             for (char &c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             }
                             return name;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(VqshowCase);

}  // namespace
