// End-to-end pack submissions: the subprobe program submits the lines of a
// pack file against the test master, which answers the pack request with a
// chosen reply code and per-job entries.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "tests/batchlib/submit/submit_harness.h"

namespace {

using fakes::PackJobAnswer;

class PackE2E : public SubmitE2E {
  protected:
    // Runs subprobe on the pack file text with the extra arguments (before
    // the file) and variables.
    ProbeRun pack(const std::string &lines, const std::vector<std::string> &args = {},
                  const std::vector<std::string> &env = {}) {
        const std::string file = dir + "/pack.txt";
        const std::string rep = dir + "/report.txt";
        std::ofstream(file) << lines;
        std::filesystem::remove(rep);
        std::vector<std::string> argv{"subprobe", "--pack"};
        argv.insert(argv.end(), args.begin(), args.end());
        argv.push_back(file);
        argv.push_back(rep);
        std::vector<std::string> vars = baseEnv();
        vars.insert(vars.end(), env.begin(), env.end());
        const ProgramRun run = runProgram(binaryPath("tests/subprobe"), argv, vars, 60, home);
        ProbeRun r{run.out, run.err, run.status, {}};
        std::ifstream in(rep);
        for (std::string line; std::getline(in, line);) {
            const std::size_t eq = line.find('=');
            if (eq == std::string::npos)
                continue;
            std::string &v = r.report.values[line.substr(0, eq)];
            v += (v.empty() ? "" : ",") + line.substr(eq + 1);
        }
        return r;
    }

    void answer(const std::vector<PackJobAnswer> &answers, int code = 0) {
        qhb->script(fakes::QHB_SUBMIT_PACK,
                    {fakes::replyWith(code, fakes::packSubmitReplyBody(answers))});
    }

    // The decoded pack requests the master received.
    std::vector<std::unique_ptr<fakes::PackSubmitSeen>> packs() const {
        std::vector<std::unique_ptr<fakes::PackSubmitSeen>> out;
        for (const fakes::QhbSeen &s : qhb->requests())
            if (s.hdr.opcode == fakes::QHB_SUBMIT_PACK)
                out.push_back(std::make_unique<fakes::PackSubmitSeen>(s));
        return out;
    }

    // The queues of the jobs of the one pack the master received.
    std::vector<std::string> sentQueues() const {
        std::vector<std::string> out;
        const auto seen = packs();
        if (seen.size() != 1 || !seen[0]->ok)
            return {"(no pack)"};
        for (int i = 0; i < seen[0]->pack.count; ++i) out.push_back(seen[0]->pack.reqs[i]->queue);
        return out;
    }
};

const char *const kThreeQueues = "-q q a\n-q q2 b\n-q q c\n";

const std::vector<PackJobAnswer> kAnswers013 = {
    {0, 101, "q", "", 0},
    {18, 0, "", "", 0},
    {0, 103, "q", "", 0},
};

TEST_F(PackE2E, ThreeLinesAreAnsweredInFileOrder) {
    answer(kAnswers013);
    const ProbeRun r = pack(kThreeQueues);
    EXPECT_EQ(r.out,
              "Line#1 Job <101> is submitted to queue <q>.\n"
              "Line#3 Job <103> is submitted to queue <q>.\n");
    EXPECT_EQ(r.err, "Line#2 q2: No such queue. Job not submitted.\n");
    EXPECT_EQ(r.report["result"], "-1");
    EXPECT_EQ(r.report["accepted"], "2");
    EXPECT_EQ(r.report["refused"], "1");
    EXPECT_EQ(r.status, 1);
    const auto seen = packs();
    ASSERT_EQ(seen.size(), 1u);
    ASSERT_TRUE(seen[0]->ok);
    ASSERT_EQ(seen[0]->pack.count, 3);
    for (int i = 0; i < 3; ++i) {
        const submitReq *w = seen[0]->pack.reqs[i];
        EXPECT_STREQ(w->command, i == 0 ? "a" : i == 1 ? "b" : "c");
        EXPECT_GT(w->extraData.len, 0) << "job file of job " << i;
        EXPECT_STREQ(w->subHomeDir, home.c_str());
    }
    EXPECT_EQ(sentQueues(), (std::vector<std::string>{"q", "q2", "q"}));
}

struct PackCase {
    const char *name;
    std::string lines;
    std::vector<PackJobAnswer> answers;
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::string conf;  // extra lines of zqv.conf
    std::string out;
    std::string err;
    std::string result;
    std::string accepted;
    std::string refused;
    std::vector<std::string> queuesSent;  // {} when nothing may be sent
};

TEST_F(PackE2E, LinesRequestsAndSettingsDecideWhatIsPrinted) {
    // The expansion of the asked hosts holds names of at most 63 characters.
    const std::string longHost(64, 'h');
    const std::string shownHost(63, 'h');
    const std::string skipOn = "ZJQ_PACK_SKIP_ERROR=y\n";
    const std::vector<PackCase> cases = {
        {"unparsed second line",
         "-q q a\n-n abc b\n-q q c\n",
         {{0, 101, "q", "", 0}, {0, 102, "q", "", 0}},
         {},
         {},
         "",
         "Line#1 Job <101> is submitted to queue <q>.\n"
         "Line#3 Job <102> is submitted to queue <q>.\n",
         "Line#2 Bad argument for option -n. Job not submitted.\n",
         "-1",
         "2",
         "1",
         {"q", "q"}},
        {"interactive job refused before anything is sent",
         "-I a\n-q q b\n",
         {},
         {"--plain-parse"},
         {},
         "",
         "",
         "Line#1 Bad argument. Job not submitted.\n",
         "-1",
         "0",
         "1",
         {}},
        {"blocking job skipped over",
         "-K a\n-q q b\n",
         {{0, 102, "q", "", 0}},
         {"--plain-parse"},
         {},
         skipOn,
         "Line#2 Job <102> is submitted to queue <q>.\n",
         "Line#1 Bad argument. Job not submitted.\n",
         "-1",
         "1",
         "1",
         {"q"}},
        {"quiet",
         kThreeQueues,
         kAnswers013,
         {},
         {"VQPOST_QUIET=1"},
         "",
         "",
         "Line#2 q2: No such queue. Job not submitted.\n",
         "-1",
         "2",
         "1",
         {"q", "q2", "q"}},
        {"accepted lines to standard error, default queue",
         "a\n",
         {{0, 7, "normal", "", 0}},
         {},
         {"VQPOST_STDERR=1"},
         "",
         "",
         "Line#1 Job <7> is submitted to default queue <normal>.\n",
         "1",
         "1",
         "0",
         {""}},
        {"result list",
         kThreeQueues,
         kAnswers013,
         {"--result"},
         {},
         "",
         "",
         "",
         "-1",
         "2",
         "1",
         {"q", "q2", "q"}},
        {"requirement checks",
         "-q q -R mem a\n-q q -R swp b\n",
         {{328, 0, "q", "", 0}, {95, 0, "q", "", 0}},
         {},
         {"VQPOST_CHK_RESREQ=1"},
         "",
         "",
         "Line#1 Resource requirement string is valid.\n"
         "Line#2 Bad resource requirement syntax. Job cannot be submitted.\n",
         "-1",
         "1",
         "1",
         {"q", "q"}},
        {"bad host name at its index",
         "-q q -m 'ha " + longHost + "' a\n",
         {},
         {},
         {},
         "",
         "",
         "Line#1 " + shownHost +
             ": Bad host name, host group name or cluster name. Job not submitted.\n",
         "-1",
         "0",
         "1",
         {}},
        {"trailing unparsed lines after a refusal",
         "-q q a\n-n x b\n-n y c\n",
         {{18, 0, "", "", 0}},
         {},
         {},
         "",
         "",
         "Line#1 q: No such queue. Job not submitted.\n",
         "-1",
         "0",
         "1",
         {"q"}},
        {"trailing unparsed lines with skip-error on",
         "-q q a\n-n x b\n",
         {{18, 0, "", "", 0}},
         {},
         {},
         skipOn,
         "",
         "Line#1 q: No such queue. Job not submitted.\n"
         "Line#2 Bad argument for option -n. Job not submitted.\n",
         "-1",
         "0",
         "2",
         {"q"}},
        {"no request, skip-error off: the first line only",
         "-n x b\n-n y c\n",
         {},
         {},
         {},
         "",
         "",
         "Line#1 Bad argument for option -n. Job not submitted.\n",
         "-1",
         "0",
         "1",
         {}},
        {"no request, skip-error on",
         "-n x b\n-n y c\n",
         {},
         {},
         {},
         skipOn,
         "",
         "Line#1 Bad argument for option -n. Job not submitted.\n"
         "Line#2 Bad argument for option -n. Job not submitted.\n",
         "-1",
         "0",
         "2",
         {}},
        {"more entries than jobs",
         "-q q a\n",
         {{0, 101, "q", "", 0}, {0, 102, "q", "", 0}},
         {},
         {},
         "",
         "Line#1 Job <101> is submitted to queue <q>.\n",
         "",
         "1",
         "1",
         "0",
         {"q"}},
    };
    for (const PackCase &c : cases) {
        SCOPED_TRACE(c.name);
        qhb = std::make_unique<fakes::FakeQhb>();
        ASSERT_TRUE(qhb->ok());
        writeConf(c.conf);
        answer(c.answers);
        const ProbeRun r = pack(c.lines, c.args, c.env);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.report["result"], c.result);
        EXPECT_EQ(r.report["zjqerrno"], "0");
        EXPECT_EQ(r.report["accepted"], c.accepted);
        EXPECT_EQ(r.report["refused"], c.refused);
        if (c.queuesSent.empty())
            EXPECT_EQ(qhb->count(fakes::QHB_SUBMIT_PACK), 0);
        else
            EXPECT_EQ(sentQueues(), c.queuesSent);
    }
}

TEST_F(PackE2E, ResultListHoldsEveryJobsAnswer) {
    writeConf("ZJQ_PACK_SKIP_ERROR=Y\n");
    answer({{0, 101, "q", "fine", 0}, {18, 0, "", "no q2", 4}, {0, 103, "q", "ok", 0}});
    const ProbeRun r = pack("-q q a\n-q q2 b\n-q q c\n-I d\n", {"--result", "--plain-parse"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.report["result"], "-1");
    EXPECT_EQ(r.report["accepted"], "2");
    EXPECT_EQ(r.report["refused"], "2");
    EXPECT_EQ(r.report["code"], "0,18,0,35");
    EXPECT_EQ(r.report["jobId"], "101,0,103,-");
    EXPECT_EQ(r.report["queue"], "q,,q,-");
    EXPECT_EQ(r.report["text"], "fine,no q2,ok,-");
    EXPECT_EQ(r.report["item"], "0,4,0,-");
}

TEST_F(PackE2E, RequirementCheckAnswerCountsAsAcceptedInTheResultList) {
    answer({{328, 0, "q", "fine", 0}});
    const ProbeRun r = pack("-q q -R mem a\n", {"--result"}, {"VQPOST_CHK_RESREQ=1"});
    EXPECT_EQ(r.report["result"], "1");
    EXPECT_EQ(r.report["accepted"], "1");
    EXPECT_EQ(r.report["code"], "328");
    EXPECT_EQ(r.report["text"], "fine");
    const auto seen = packs();
    ASSERT_EQ(seen.size(), 1u);
    ASSERT_TRUE(seen[0]->ok);
    EXPECT_NE(seen[0]->pack.reqs[0]->options3 & 0x2000u, 0u);
}

TEST_F(PackE2E, WithoutSkipErrorAFailingJobEndsThePreparation) {
    std::string lines;
    for (int i = 0; i < 10; ++i) lines += i == 3 ? "-I x\n" : "-q q j" + std::to_string(i) + "\n";
    answer({{0, 100, "q", "", 0}, {0, 101, "q", "", 0}, {0, 102, "q", "", 0}});
    const ProbeRun r = pack(lines, {"--plain-parse"});
    EXPECT_EQ(r.out,
              "Line#1 Job <100> is submitted to queue <q>.\n"
              "Line#2 Job <101> is submitted to queue <q>.\n"
              "Line#3 Job <102> is submitted to queue <q>.\n");
    EXPECT_EQ(r.err, "Line#4 Bad argument. Job not submitted.\n");
    EXPECT_EQ(r.report["accepted"], "3");
    EXPECT_EQ(r.report["refused"], "1");
    EXPECT_EQ(sentQueues(), (std::vector<std::string>{"q", "q", "q"}));
}

TEST_F(PackE2E, FewerEntriesThanJobsIsAProtocolError) {
    struct Case {
        const char *name;
        fakes::QhbAction action;
        std::string out;
        std::string accepted;
    };
    const std::vector<Case> cases = {
        {"one entry for three jobs",
         fakes::replyWith(0, fakes::packSubmitReplyBody({{0, 101, "q", "", 0}})),
         "Line#1 Job <101> is submitted to queue <q>.\n", "1"},
        {"no body", fakes::replyWith(0), "", "0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        qhb = std::make_unique<fakes::FakeQhb>();
        ASSERT_TRUE(qhb->ok());
        writeConf("ZJQ_PACK_SKIP_ERROR=Y\n");
        qhb->script(fakes::QHB_SUBMIT_PACK, {c.action});
        const ProbeRun r = pack("-q q a\n-q q b\n-q q c\n");
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.report["result"], "-1");
        EXPECT_EQ(r.report["zjqerrno"], "60");
        EXPECT_EQ(r.report["accepted"], c.accepted);
        EXPECT_EQ(r.report["refused"], "0");
    }
}

TEST_F(PackE2E, RefusedOrFailedExchangeReportsNoJob) {
    struct Case {
        const char *name;
        fakes::QhbAction action;
        std::string zjqerrno;
    };
    const std::vector<Case> cases = {
        {"reply code", fakes::replyWith(18), "18"},
        {"undecodable body", fakes::replyWith(0, std::string(3, '\x7f')), "61"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        qhb = std::make_unique<fakes::FakeQhb>();
        ASSERT_TRUE(qhb->ok());
        writeConf("");
        qhb->script(fakes::QHB_SUBMIT_PACK, {c.action});
        const ProbeRun r = pack(kThreeQueues);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.report["result"], "-1");
        EXPECT_EQ(r.report["zjqerrno"], c.zjqerrno);
        EXPECT_EQ(r.report["accepted"], "-1");
        EXPECT_EQ(r.report["refused"], "-1");
    }
}

TEST_F(PackE2E, AuthenticationDataIsObtainedOncePerProcess) {
    const std::string runs = dir + "/xident.runs";
    {
        std::ofstream x(dir + "/xident");
        x << "#!/bin/sh\necho run >> '" << runs << "'\nprintf 'token%s' \"$(wc -l < '" << runs
          << "' | tr -d ' ')\"\n";
    }
    chmod((dir + "/xident").c_str(), 0755);
    for (const bool each : {false, true}) {
        SCOPED_TRACE(each ? "each pack" : "once");
        std::filesystem::remove(runs);
        qhb = std::make_unique<fakes::FakeQhb>();
        ASSERT_TRUE(qhb->ok());
        writeConf(std::string("ZQV_AUTH=xident\n") + (each ? "ZJQ_XIDENT_EACH_SUBPACK=y\n" : ""));
        qhb->setHandler(fakes::QHB_SUBMIT_PACK, fakes::packAcceptAllHandler(500, "q"));
        const ProbeRun r = pack("-q q a\n-q q b\n", {"--calls", "2"});
        EXPECT_EQ(r.report["result"], "1,1");
        EXPECT_EQ(r.out,
                  "Line#1 Job <500> is submitted to queue <q>.\n"
                  "Line#2 Job <501> is submitted to queue <q>.\n"
                  "Line#1 Job <502> is submitted to queue <q>.\n"
                  "Line#2 Job <503> is submitted to queue <q>.\n");
        std::ifstream in(runs);
        int lines = 0;
        for (std::string l; std::getline(in, l);) ++lines;
        EXPECT_EQ(lines, each ? 2 : 1);
        const auto seen = packs();
        ASSERT_EQ(seen.size(), 2u);
        ASSERT_TRUE(seen[0]->ok && seen[1]->ok);
        auto data = [](const zqvAuth &a) { return std::string(a.data, a.data ? a.len : 0); };
        EXPECT_EQ(data(seen[0]->auth), "token1");
        EXPECT_EQ(data(seen[1]->auth), each ? "token2" : "token1");
    }
}

}  // namespace

namespace {

// The spool directories of spooled input files under the share folder.
int spoolDirCount(const std::string &share) {
    int n = 0;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(share, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_directory() && it->path().parent_path().filename() == "zqv_indir")
            ++n;
    return n;
}

TEST_F(PackE2E, SpooledFilesStayForAcceptedAndUnansweredJobs) {
    std::ofstream(home + "/in.dat") << "input\n";
    // The cluster's folder of the share directory takes the spooled files.
    std::filesystem::create_directories(dir + "/fakeclus");
    answer({{0, 101, "q", "", 0}, {18, 0, "", "", 0}});
    writeConf("ZJQ_PACK_SKIP_ERROR=Y\n");
    const ProbeRun r = pack("-q q -is in.dat a\n-q q -is in.dat b\n-q q -is in.dat c\n");
    ASSERT_EQ(qhb->count(fakes::QHB_SUBMIT_PACK), 1) << r.err;
    EXPECT_EQ(r.report["result"], "-1") << r.err;
    EXPECT_EQ(r.report["zjqerrno"], "60");
    EXPECT_EQ(r.report["accepted"], "1");
    EXPECT_EQ(r.report["refused"], "1");
    // The refused job's directory is gone; the accepted job's and the
    // unanswered job's stay, since the master may hold that job.
    EXPECT_EQ(spoolDirCount(dir), 2);
}

TEST_F(PackE2E, DefaultsOfTheEnvironmentFillTheJobsThatGiveNone) {
    answer({{0, 101, "dq", "", 0}, {0, 102, "mine", "", 0}});
    const ProbeRun r =
        pack("a\n-q mine -G g2 -R own b\n", {},
             {"ZJQ_DEFAULTQUEUE=dq", "ZJQ_DEFAULT_USERGROUP=dg", "ZJQ_DEFAULT_RESREQ=dr"});
    EXPECT_EQ(r.report["result"], "1") << r.err;
    const auto seen = packs();
    ASSERT_EQ(seen.size(), 1u);
    ASSERT_TRUE(seen[0]->ok);
    ASSERT_EQ(seen[0]->pack.count, 2);
    const struct {
        const char *queue, *userGroup, *resReq;
    } want[] = {{"dq", "dg", "dr"}, {"mine", "g2", "own"}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const submitReq *w = seen[0]->pack.reqs[i];
        EXPECT_STREQ(w->queue, want[i].queue);
        EXPECT_STREQ(w->userGroup, want[i].userGroup);
        EXPECT_STREQ(w->resReq, want[i].resReq);
    }
}

TEST_F(PackE2E, EnvironmentOptionOfEachJobStartsFromTheSnapshot) {
    // Each job's -env works on its own copy of the environment the pack
    // began with: TZ, which the user had, reaches the job that names it and
    // not the next one, and neither job gets the other's variable.
    answer({{0, 101, "q", "", 0}, {0, 102, "q", "", 0}});
    const ProbeRun r = pack("-q q -env TZ,PACKVAR=one a\n-q q -env PACKVAR=two b\n");
    EXPECT_EQ(r.report["result"], "1") << r.err;
    const auto seen = packs();
    ASSERT_EQ(seen.size(), 1u);
    ASSERT_TRUE(seen[0]->ok);
    ASSERT_EQ(seen[0]->pack.count, 2);
    const struct {
        const char *mine, *other;
        bool tz;
    } want[] = {{"one", "two", true}, {"two", "one", false}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const subReqBytes &file = seen[0]->pack.reqs[i]->extraData;
        const std::string text(file.data != nullptr ? file.data : "",
                               file.data != nullptr ? strnlen(file.data, file.len) : 0);
        EXPECT_NE(text.find(std::string("PACKVAR='") + want[i].mine + "'; export PACKVAR\n"),
                  std::string::npos)
            << text;
        EXPECT_EQ(text.find(std::string("PACKVAR='") + want[i].other + "'"), std::string::npos)
            << text;
        EXPECT_EQ(text.find("TZ='UTC'; export TZ\n") != std::string::npos, want[i].tz) << text;
    }
}

}  // namespace
