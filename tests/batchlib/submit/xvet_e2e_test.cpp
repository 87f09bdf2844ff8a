// End-to-end external submission checks: subprobe against the test master
// with test check programs in the server directory.
#include <filesystem>
#include <string>

#include "batchlib/records/id_lists.h"
#include "tests/batchlib/submit/submit_harness.h"

namespace {

class XvetE2E : public SubmitE2E {
  protected:
    void SetUp() override {
        SubmitE2E::SetUp();
        tmp = dir + "/tmp";
        std::filesystem::create_directory(tmp);
        // The client only tests that these exist; the master runs them.
        std::ofstream(dir + "/xvet") << "";
        std::ofstream(dir + "/xpostvet") << "";
        // The master: copies its parameter file and variables per run,
        // changes the queue and the environment before submission, prints ok
        // and exits with XVET_STATUS (after submission with 0).
        const std::string master = dir + "/mxvet";
        std::ofstream(master) << "#!/bin/sh\n"
                                 "cp \"$ZJQ_SUB_PARM_FILE\" \""
                              << dir
                              << "/parm.$ZJQ_SUB_POST\"\n"
                                 "env > \""
                              << dir
                              << "/env.$ZJQ_SUB_POST\"\n"
                                 "[ \"$ZJQ_SUB_POST\" = Y ] && exit 0\n"
                                 "echo 'ZJQ_SUB_QUEUE=\"night\"' > \"$ZJQ_SUB_MODIFY_FILE\"\n"
                                 "echo 'FOO=bar' > \"$ZJQ_SUB_MODIFY_ENVFILE\"\n"
                                 "printf ok\n"
                                 "exit ${XVET_STATUS:-0}\n";
        std::filesystem::permissions(master, std::filesystem::perms::owner_all);
    }

    ProbeRun submit(const std::string &fixture, const std::string &status = "0") {
        return probe(fixture, {"TMPDIR=" + tmp, "XVET_STATUS=" + status});
    }

    // Parameter and delta files left in the temporary directory.
    int leftovers() const {
        int n = 0;
        for (const auto &e : std::filesystem::directory_iterator(tmp))
            if (e.path().filename().string().rfind(".zjqsub", 0) == 0)
                ++n;
        return n;
    }

    std::string file(const std::string &name) const {
        std::ifstream in(dir + "/" + name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string tmp;
};

TEST_F(XvetE2E, TheCheckChangesTheJobAndTheAfterSubmissionRunSeesTheOutcome) {
    qhb->scriptRepeat(fakes::QHB_SUBMIT,
                      fakes::replyWith(0, fakes::submitReplyBody(1234, "night", "", 0)), -1);
    const ProbeRun r = submit("command run\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.report["result"], "1234");
    const auto seen = submissions();
    ASSERT_EQ(seen.size(), 1u);
    ASSERT_TRUE(seen[0]->ok);
    EXPECT_STREQ(seen[0]->req.queue, "night");
    const std::string text = seen[0]->jobFileText();
    EXPECT_NE(text.find("FOO='bar'; export FOO\n"), std::string::npos);
    const std::string edata = "# ZJQWORK: edata\n2\n";
    ASSERT_GE(text.size(), edata.size());
    EXPECT_EQ(text.substr(text.size() - edata.size()), edata);
    EXPECT_EQ(seen[0]->jobFileEData(), "ok");

    EXPECT_EQ(file("parm.N"), "");
    const std::string post = file("env.Y");
    for (const std::string line :
         {"ZJQ_SUB_POST=Y\n", "ZJQ_SUB_JOB_ID=1234\n", "ZJQ_SUB_JOB_QUEUE=night\n"})
        EXPECT_NE(post.find(line), std::string::npos) << line;
    EXPECT_EQ(file("parm.Y"), "ZJQ_SUB_QUEUE=\"night\"\n");
    EXPECT_EQ(leftovers(), 0);
}

TEST_F(XvetE2E, TheAbortValueStopsTheSubmissionAndOtherCodesGoOn) {
    acceptAll();
    const ProbeRun refused = submit("command run\n", "97");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.report["result"], "-1");
    EXPECT_EQ(refused.report["zjqerrno"], "120");
    EXPECT_TRUE(submissions().empty());
    EXPECT_EQ(leftovers(), 0);

    const ProbeRun goesOn = submit("command run\n", "1");
    EXPECT_EQ(goesOn.status, 0) << goesOn.err;
    const auto seen = submissions();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_STREQ(seen[0]->req.queue, "night");
    EXPECT_EQ(leftovers(), 0);
}

TEST_F(XvetE2E, ConfiguredMethodsTravelOnceEach) {
    writeConf("ZJQ_XVET_METHOD=\"m1 m2 m1\"\n");
    acceptAll();
    const ProbeRun r = submit("command run\n");
    EXPECT_EQ(r.status, 0) << r.err;
    const auto seen = submissions();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_STREQ(findIdValue(seen[0]->req.submitExt, 1060), "m1 m2");
    EXPECT_NE(file("env.N").find("ZJQ_XVET_METHOD=m1 m2 m1\n"), std::string::npos);
}

}  // namespace
