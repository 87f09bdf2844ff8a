// The run of the master check program: its variables, the parameter file it
// is given, the abort value, the delta files, and the tests whether a run is
// needed.
#include "batchlib/submit/xvet_check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "batchlib/records/id_lists.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/submit/submit_options.h"
#include "tests/batchlib/submit/xvet_fixture.h"

namespace {

using xvettest::readFile;
using xvettest::setBatchParam;
using xvettest::XvetTest;

class CheckRun : public XvetTest {
  protected:
    // A master that records its variables and parameter file, leaves delta
    // files, prints ok and exits with the status.
    void master(int status) {
        program("mxvet", "cp \"$ZJQ_SUB_PARM_FILE\" " + server + "/parm.copy\nenv > " + server +
                             "/env.copy\n"
                             "[ -n \"$ZJQ_SUB_MODIFY_FILE\" ] && echo 'ZJQ_SUB_QUEUE=\"night\"' > "
                             "\"$ZJQ_SUB_MODIFY_FILE\"\n"
                             "[ -n \"$ZJQ_SUB_MODIFY_ENVFILE\" ] && echo FOO=bar > "
                             "\"$ZJQ_SUB_MODIFY_ENVFILE\"\n"
                             "printf ok\nexit " +
                             std::to_string(status));
    }
    std::string seenEnv() const { return readFile(server + "/env.copy"); }
    bool parmFileLeft() const {
        for (const auto &e : std::filesystem::directory_iterator(xvettest::tmpDir()))
            if (e.path().filename().string().rfind(".zjqsubparm.", 0) == 0)
                return true;
        return false;
    }
    void run(int expected, int mode = 0) {
        eData out{0, nullptr};
        EXPECT_EQ(runBatchXvet(&out, &req, mode), expected);
        output = out.text != nullptr ? std::string(out.text, out.length) : "";
        std::free(out.text);
    }
    std::string output;
};

TEST_F(CheckRun, WithoutAMasterNothingRunsAndNothingIsSet) {
    present("xvet.exe.not");
    run(0);
    for (const char *v : {"ZJQ_SUB_ABORT_VALUE", "ZJQ_SUB_PARM_FILE", "ZJQ_SWITCH"})
        EXPECT_EQ(std::getenv(v), nullptr) << v;
    EXPECT_FALSE(parmFileLeft());
}

TEST_F(CheckRun, AnAcceptingMasterSeesTheExchangeAndLeavesTheDeltaFiles) {
    master(0);
    setBatchParam(BT_ZJQ_XVET_METHOD, "m1");
    setenv("ZJQ_SWITCH", "Y", 1);
    static char night[] = "night";
    req.options = ZJQ_SUB_QUEUE;
    req.queue = night;
    makeCleanToRunXvet();
    EXPECT_EQ(xvetModifyFileSet, 1);
    EXPECT_EQ(xvetModifyEnvFileSet, 1);
    run(0);
    EXPECT_EQ(output, "ok");
    EXPECT_EQ(readFile(server + "/parm.copy"), "ZJQ_SUB_QUEUE=\"night\"\n");
    const std::string env = seenEnv();
    for (const std::string line :
         {"ZJQ_SUB_ABORT_VALUE=97\n", "ZJQ_SUB_POST=N\n", "ZJQ_XVET_METHOD=m1\n", "ZJQ_SWITCH=\n"})
        EXPECT_NE(env.find(line), std::string::npos) << line;
    EXPECT_EQ(env.find("ZJQ_SWITCH_PARM_FILE"), std::string::npos);
    EXPECT_FALSE(parmFileLeft());
    EXPECT_TRUE(std::filesystem::exists(xvetDeltaFilePath(0)));
    EXPECT_TRUE(std::filesystem::exists(xvetDeltaFilePath(1)));

    // A master that exits with 1 accepts as well.
    master(1);
    run(0);
    EXPECT_TRUE(std::filesystem::exists(xvetDeltaFilePath(0)));

    // Stale delta files go when the next check is prepared.
    makeCleanToRunXvet();
    EXPECT_FALSE(std::filesystem::exists(xvetDeltaFilePath(0)));
    EXPECT_FALSE(std::filesystem::exists(xvetDeltaFilePath(1)));
}

TEST_F(CheckRun, TheAbortValueRefusesAndRemovesEveryFile) {
    master(97);
    makeCleanToRunXvet();
    zjqerrno = 0;
    run(-1);
    EXPECT_EQ(zjqerrno, 120);
    EXPECT_FALSE(parmFileLeft());
    EXPECT_FALSE(std::filesystem::exists(xvetDeltaFilePath(0)));
    EXPECT_FALSE(std::filesystem::exists(xvetDeltaFilePath(1)));
}

TEST_F(CheckRun, TheSwitchModeSetsItsOwnVariables) {
    master(0);
    setenv("ZJQ_SWITCH", "Y", 1);
    run(0, 2);
    const std::string env = seenEnv();
    for (const std::string line :
         {"ZJQ_SWITCH_ABORT_VALUE=97\n", "ZJQ_SWITCH=Y\n", "ZJQ_SWITCH_PARM_FILE=/"})
        EXPECT_NE(env.find(line), std::string::npos) << line;
    EXPECT_EQ(readFile(server + "/parm.copy"), "ZJQ_SWITCH=Y\n");
}

TEST_F(CheckRun, TheAfterSubmissionRunDescribesTheOutcome) {
    master(0);
    makeCleanToRunXvet();
    zjqerrno = 5;
    makeCleanToRunXpostvet("1234", "night");
    EXPECT_EQ(xvetModifyFileSet, 0);
    EXPECT_STREQ(std::getenv("ZJQ_SUB_MODIFY_FILE"), "");
    EXPECT_STREQ(std::getenv("ZJQ_SUB_JOB_ERR"), "5");
    EXPECT_EQ(runXpostvet(&req), 0);  // no after-submission program: no run
    EXPECT_FALSE(std::filesystem::exists(server + "/env.copy"));
    present("xpostvet.cmd");
    EXPECT_EQ(runXpostvet(nullptr), -1);
    EXPECT_EQ(runXpostvet(&req), 0);
    const std::string env = seenEnv();
    for (const std::string line :
         {"ZJQ_SUB_POST=Y\n", "ZJQ_SUB_JOB_ID=1234\n", "ZJQ_SUB_JOB_QUEUE=night\n"})
        EXPECT_NE(env.find(line), std::string::npos) << line;
}

TEST_F(CheckRun, WhetherACheckIsNeeded) {
    EXPECT_EQ(isXvetRequired(&req, 0), 0);
    EXPECT_EQ(isXvetRequired(&req, 1), 0);
    present("xvet.cmd");
    EXPECT_EQ(isXvetRequired(&req, 0), 1);
    EXPECT_EQ(isXvetRequired(&req, 1), 0);
    present("xpostvet.bat");
    EXPECT_EQ(xvetProgramExists(1), 1);
    std::filesystem::remove_all(server);
    std::filesystem::create_directories(server);

    char *savedMethods = subAdditionalMethods;
    static char methods[] = "m";
    subAdditionalMethods = methods;
    EXPECT_EQ(isXvetRequired(&req, 0), 1);
    subAdditionalMethods = savedMethods;

    setBatchParam(BT_ZJQ_XVET_METHOD, "m1 m2  m1");
    EXPECT_EQ(isXvetRequired(&req, 0), 1);
    EXPECT_STREQ(findIdValue(req.submitExt, 1060), "m1 m2");
    addIdValuePair(&req.submitExt, 1060, "kept");
    EXPECT_EQ(isXvetRequired(&req, 0), 1);
    EXPECT_STREQ(findIdValue(req.submitExt, 1060), "kept");
    freeIdValueList(&req.submitExt);
    EXPECT_EQ(isXvetRequired(&req, 1), 1);
    EXPECT_EQ(req.submitExt, nullptr);

    std::string words = "a b  a c b";
    std::string out = "x ";
    appendUniqueWords(words.data(), &out);
    EXPECT_EQ(out, "x a b c ");
}

}  // namespace
