// End-to-end spooling of a job's input file and command file: subprobe against the test
// master, whose batch parameter answer names the job spool directory.
#include <filesystem>
#include <fstream>
#include <regex>

#include "tests/batchlib/submit/submit_harness.h"
#include "tests/fakes/fake_params.h"

namespace {

namespace fs = std::filesystem;

class SpoolE2E : public SubmitE2E {
  protected:
    void SetUp() override {
        SubmitE2E::SetUp();
        spool = dir + "/spool";
        fs::create_directories(spool);
        fakes::installBatchParamsWithSpoolDir(*qhb, spool + "|\\\\srv\\spool");
        fs::create_directories(dir + "/srv/job");
        source = dir + "/srv/job/in.dat";
        std::ofstream(source) << "input\n";
    }
    std::string fixture() const { return "command a\noptions2 0x80\ninFile " + source + "\n"; }

    std::string spool, source;
};

TEST_F(SpoolE2E, AcceptedJobNamesItsSpooledCopy) {
    acceptAll();
    const ProbeRun r = probe(fixture());
    ASSERT_EQ(r.status, 0) << r.err;
    const auto seen = submissions();
    ASSERT_EQ(seen.size(), 1u);
    ASSERT_TRUE(seen[0]->ok);
    const std::string spooled = seen[0]->req.inFileSpool;
    EXPECT_TRUE(std::regex_match(
        spooled, std::regex(spool + "/zqv_indir/([^/]+)\\.\\1\\.[0-9]+\\.[0-9]+/in\\.dat")))
        << spooled;
    EXPECT_STREQ(seen[0]->req.inFile, source.c_str());
    std::ifstream in(spooled);
    std::string line;
    EXPECT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "input");
}

TEST_F(SpoolE2E, SpooledCommandFileIsWhatTheJobFileRuns) {
    // The command's first word is spooled; the wire keeps the command as
    // given, and the job file runs the spooled copy with the same arguments,
    // whether the spool path is shorter or longer than the word and whether or
    // not the request owns its strings.  A try refused at a threshold removes
    // its copy, and the next try spools the user's file again.
    const std::string deep = dir + "/srv/job/" + std::string(220, 'd');
    fs::create_directories(deep);
    std::ofstream(deep + "/run.sh") << "echo spooled\n";
    std::ofstream(home + "/run.sh") << "echo spooled\n";
    const struct {
        const char *name;
        std::string script;
        const char *flags;
        bool refusedFirst;
    } cases[] = {
        {"deeper than its copy", deep + "/run.sh", "", false},
        {"shorter than its copy", "run.sh", "", false},
        {"shorter than its copy, owned strings", "run.sh", "flags 1\n", false},
        {"retried after a threshold rejection", deep + "/run.sh", "", true},
    };
    acceptAll();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.refusedFirst)
            qhb->script(fakes::QHB_SUBMIT,
                        {fakes::replyWith(229, fakes::submitReplyBody(0, "", "q", 0))});
        const ProbeRun r = probe("command " + c.script + " one two\noptions2 0x100\n" + c.flags);
        ASSERT_EQ(r.status, 0) << r.err;
        const auto seen = submissions();
        ASSERT_FALSE(seen.empty());
        ASSERT_TRUE(seen.back()->ok);
        const submitReq &w = seen.back()->req;
        const std::string spooled = w.commandSpool;
        EXPECT_TRUE(std::regex_match(
            spooled, std::regex(spool + "/zqv_cmddir/([^/]+)\\.\\1\\.[0-9]+\\.[0-9]+/run\\.sh")))
            << spooled;
        EXPECT_STREQ(w.inFileSpool, "");
        EXPECT_EQ(std::string(w.command), c.script + " one two");
        const std::string jobFile = seen.back()->jobFileText();
        EXPECT_NE(jobFile.find("# ZJQWORK: User input\n" + spooled + " one two\nExitStat"),
                  std::string::npos)
            << jobFile;
        std::ifstream in(spooled);
        std::string line;
        EXPECT_TRUE(std::getline(in, line));
        EXPECT_EQ(line, "echo spooled");
    }
    EXPECT_EQ(submissions().size(), 5u);
}

TEST_F(SpoolE2E, RefusedJobTakesItsSpoolDirectoryAway) {
    qhb->script(fakes::QHB_SUBMIT, {fakes::replyWith(18)});
    const ProbeRun r = probe(fixture(), {"ZJQ_NTRIES=1"});
    EXPECT_EQ(r.report["result"], "-1");
    EXPECT_EQ(r.report["zjqerrno"], "18");
    EXPECT_EQ(r.err.find("can not be removed"), std::string::npos) << r.err;
    const auto seen = submissions();
    ASSERT_EQ(seen.size(), 1u);
    const std::string spooled = seen[0]->req.inFileSpool;
    EXPECT_EQ(spooled.rfind(spool + "/zqv_indir/", 0), 0u) << spooled;
    EXPECT_FALSE(fs::exists(fs::path(spooled).parent_path()));
    EXPECT_TRUE(fs::is_empty(spool + "/zqv_indir"));
    EXPECT_TRUE(fs::exists(source));
}

TEST_F(SpoolE2E, MissingSourceIsRefusedBeforeAnythingIsSent) {
    const ProbeRun r = probe("command a\noptions2 0x80\ninFile " + dir + "/none.dat\n");
    EXPECT_EQ(r.report["result"], "-1");
    EXPECT_EQ(r.report["zjqerrno"], "150");
    EXPECT_EQ(qhb->count(fakes::QHB_SUBMIT), 0);
}

}  // namespace
