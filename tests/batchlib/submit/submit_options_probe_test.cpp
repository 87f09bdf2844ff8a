// The submission option parser where it ends the process (the version
// option, the usage printed for a refused option), through the probe
// program in a child: its standard error and exit status.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/fakes/child_process.h"
#include "tests/fakes/test_paths.h"

namespace {

// The configuration folder the probe's zjq_init reads, made once.
const std::string &confDir() {
    static const std::string dir = [] {
        char tmpl[] = "/tmp/subprobescanXXXXXX";
        const std::string made = mkdtemp(tmpl) != nullptr ? tmpl : "/tmp";
        std::ofstream(made + "/zqv.conf") << "ZQV_CONFDIR=" << made << "\nZQV_SERVERDIR=" << made
                                          << "\nZQV_ENABLE_ZAN=N\nZJQ_SHAREDIR=" << made << "\n";
        return made;
    }();
    return dir;
}

ProgramRun probeScan(const std::vector<std::string> &flags, const std::vector<std::string> &words,
                     const std::vector<std::string> &env = {}) {
    std::vector<std::string> argv{"subprobe", "--scan"};
    argv.insert(argv.end(), flags.begin(), flags.end());
    argv.push_back("--");
    argv.insert(argv.end(), words.begin(), words.end());
    const std::string &dir = confDir();
    std::vector<std::string> vars{"ZQV_ENVDIR=" + dir, "ZQV_REGISTRY_DIR=" + dir + "/registry",
                                  "SYSTEMROOT=" + dir, "HOME=" + dir, "TZ=UTC"};
    vars.insert(vars.end(), env.begin(), env.end());
    return runProgram(binaryPath("tests/subprobe"), argv, vars, 60);
}

class ScanConfRemoval : public ::testing::Environment {
  public:
    void TearDown() override { std::filesystem::remove_all(confDir()); }
};
const auto *const kScanConfRemoval = ::testing::AddGlobalTestEnvironment(new ScanConfRemoval);

TEST(SubmitOptionsProbe, VersionPrintsTheBannerAndExitsWithZero) {
    const ProgramRun run = probeScan({}, {"-B", "-V", "-q"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err.rfind("ZQV 10.1.0.14, Mar 02 2026\n", 0), 0u) << run.err;
    EXPECT_EQ(run.out, "");  // the parse never returned
}

TEST(SubmitOptionsProbe, ParsedRequestIsReported) {
    const ProgramRun run = probeScan({}, {"-c", "10:30/hostA", "-J", "job"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("result=0\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("req.rLimits[0]=37800\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("req.hostSpec=hostA\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("req.jobName=job\n"), std::string::npos) << run.out;
}

TEST(SubmitOptionsProbe, RefusalWithABufferReturns) {
    const ProgramRun run = probeScan({"--msgbuf"}, {"-D", "0"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("result=-1\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("msg=DATALIMIT value <0> is not valid."), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "");
}

// A raise prints the usage of the command that the options word selects
// and ends the process with -1; with a message buffer nothing is printed
// and the parse returns -1.
TEST(SubmitOptionsProbe, RefusedOptionPrintsTheUsageAndEnds) {
    ProgramRun run = probeScan({"--modify"}, {"-B", "-Y"});
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.err.rfind("Usage: vqalter [-h] [-V] [-x | -xn]\n", 0), 0u) << run.err;
    EXPECT_EQ(run.out, "");
    run = probeScan({"--modify"}, {"-Cn", "-Ln", "-Lp", "x"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, "You cannot modify and reset at the same time");
    run = probeScan({}, {"-Cn"});  // a reset form with an argument, outside modify mode
    EXPECT_EQ(run.status, 255);
    EXPECT_NE(run.err.find("vqpost"), std::string::npos) << run.err;
    run = probeScan({"--msgbuf"}, {"-Y"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("result=-1\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "");
    // A submission option without its argument, after zjq_init as a
    // command starts: the usage of vqpost and status -1.
    run = probeScan({}, {"-A", "sleep"});
    EXPECT_EQ(run.status, 255) << run.out;
    EXPECT_NE(run.err.find("\nvqpost\n"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
}

TEST(SubmitOptionsProbe, HelpEndsWithZero) {
    const ProgramRun run = probeScan({}, {"-help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
}

}  // namespace
