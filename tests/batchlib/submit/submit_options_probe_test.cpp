// The submission option parser where it ends the process (the version
// option, the usage printed for a refused option), through the probe
// program in a child: its standard error and exit status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fakes/child_process.h"
#include "tests/fakes/test_paths.h"

namespace {

ProgramRun probeScan(const std::vector<std::string> &flags, const std::vector<std::string> &words,
                     const std::vector<std::string> &env = {}) {
    std::vector<std::string> argv{"subprobe", "--scan"};
    argv.insert(argv.end(), flags.begin(), flags.end());
    argv.push_back("--");
    argv.insert(argv.end(), words.begin(), words.end());
    return runProgram(binaryPath("tests/subprobe"), argv, env, 60);
}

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
}

TEST(SubmitOptionsProbe, HelpEndsWithZero) {
    const ProgramRun run = probeScan({}, {"-help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
}

}  // namespace
