// Restart of a checkpointed job: the job's directory under a checkpoint
// path, and restarts end to end through subprobe against the test master,
// read from a checkpoint log fixture.
#include "batchlib/submit/restart_submit.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "batchlib/records/zjq_errno.h"
#include "batchlib/transport/errors.h"
#include "tests/batchlib/submit/submit_harness.h"

namespace {

// A fixture that cannot be opened gives an empty string and no error here. The tests then fail
// later on, for example when replace gets the position of a text that was not found and throws.
std::string readFixture(const std::string &name) {
    std::ifstream in(fixturePath(name));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A path ending in a job id is taken as it stands: ckpt/1234 is never created, so the disk is not
// consulted. Otherwise the last entry in byte order is chosen and must itself be a job id. In
// "named" that entry is chklog, as "c" sorts after "7", and the search fails without falling back
// to 7.
TEST(FindChkpntJobDir, TakesAJobIdPathOrTheLastEntryByName) {
    // mkdtemp writes the generated name over the X characters, so this must be a writable array
    // and not a literal.
    char tmpl[] = "/tmp/chkdirXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string root = tmpl;
    // Numeric order would pick 1234; byte order picks 99.
    for (const char *d : {"sorted/5", "sorted/99", "sorted/1234", "named/7", "named/chklog"})
        std::filesystem::create_directories(root + "/" + d);
    struct Case {
        const char *name;
        std::string path;
        int result;
        std::string dir;
    };
    const Case cases[] = {
        {"job id path", root + "/ckpt/1234", 0, root + "/ckpt/1234"},
        {"listed", root + "/sorted", 0, root + "/sorted/99"},
        {"last entry not a job id", root + "/named", -1, ""},
        {"no listing", root + "/missing", -1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        char dir[4096] = "";
        EXPECT_EQ(findChkpntJobDir(c.path.c_str(), dir), c.result);
        if (c.result == 0) {
            EXPECT_EQ(std::string(dir), c.dir);
        }
    }
    std::filesystem::remove_all(root);
}

// The tests place a log, arm the test master with acceptAll, run the probe on the log's directory
// and then compare the probe's report with the requests the master received.
class RestartE2E : public SubmitE2E {
  protected:
    // A checkpoint directory dir/ckpt/<job> holding the log text.
    std::string placeLog(const std::string &job, const std::string &log) {
        const std::string jobDir = dir + "/ckpt/" + job;
        std::filesystem::create_directories(jobDir);
        // The temporary stream is closed at the end of this statement, so the whole log is on disk
        // before a probe starts.
        std::ofstream(jobDir + "/chklog") << log;
        return jobDir;
    }
    // A restart in copy mode, so that the texts the library puts into the
    // request are the probe's to free.
    std::string restartFixture(const std::string &command, const std::string &options = "2000") {
        // options holds hex digits without their prefix, which is added here. The queue case
        // passes 2002 to set bit 0x2 together with its own queue line. The command is the
        // checkpoint directory.
        return "flags 1\noptions 0x" + options + "\ncommand " + command + "\n";
    }
};

TEST_F(RestartE2E, RecordedSubmissionIsSentAgain) {
    const std::string jobDir = placeLog("1234", readFixture("submit/chklog"));
    acceptAll(1234);
    const ProbeRun r = probe(restartFixture(jobDir));
    // The message names queue normal although the request carries night, so the printed queue does
    // not come from the request.
    EXPECT_EQ(r.out, "Job <1234> is submitted to queue <normal>.\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.report["result"], "1234");
    // The request carries the recorded queue afterwards.
    EXPECT_EQ(r.report["req.queue"], "night");
    EXPECT_EQ(r.report["req.jobName"], "job[0]");
    EXPECT_EQ(r.report["req.projectName"], "proj1");

    const auto seen = submissions();
    ASSERT_EQ(seen.size(), 1u);
    ASSERT_TRUE(seen[0]->ok);
    const submitReq &w = seen[0]->req;
    EXPECT_STREQ(w.queue, "night");
    EXPECT_STREQ(w.jobName, "job[0]");
    EXPECT_STREQ(w.command, "./run.sh");
    EXPECT_EQ(w.numProcessors, 2);
    EXPECT_EQ(w.maxNumProcessors, 4);
    EXPECT_EQ(w.restartPid, 201);
    // The start record lists two hosts, exechostA and exechostB; the first one becomes fromHost.
    EXPECT_STREQ(w.fromHost, "exechostA");
    // The job's own directory, job id included, not the checkpoint directory above it.
    EXPECT_STREQ(w.chkpntDir, jobDir.c_str());
    EXPECT_EQ(w.chkpntPeriod, 600);
    // Decimal 18 is octal 022.
    EXPECT_EQ(w.umask, 18);
    EXPECT_STREQ(w.cwd, "/work/run");
    EXPECT_STREQ(w.subHomeDir, "/home/alice");
    EXPECT_STREQ(w.jobFile, "1699990000.1234");
    EXPECT_STREQ(w.mailUser, "alice@example");
    EXPECT_STREQ(w.projectName, "proj1");
    EXPECT_STREQ(w.loginShell, "/bin/sh");
    const std::uint32_t bits = ZJQ_SUB_RESTART | ZJQ_SUB_CHKPNT_DIR | ZJQ_SUB_CHKPNT_PERIOD |
                               ZJQ_SUB_JOB_NAME | ZJQ_SUB_QUEUE | ZJQ_SUB_MAIL_USER |
                               ZJQ_SUB_PROJECT_NAME | ZJQ_SUB_LOGIN_SHELL;
    // Requires all the listed bits and says nothing about others, which may be set too.
    EXPECT_EQ(w.options & bits, bits);
    EXPECT_EQ(w.options3 & ZJQ_SUB3_DEFAULT_JOBGROUP, 0);
}

TEST_F(RestartE2E, QueueAndNameFollowTheRequestAndTheJobId) {
    const std::string log = readFixture("submit/chklog");
    // The id packs the element above the low 32 bits: 6 * 4294967296 + 1234 = 25769805010. A plain
    // 1234 has element 0, which is why the recorded name job[0] stays as it is there and becomes
    // job[6] here.
    const std::string element = placeLog("25769805010", log);  // job 1234, element 6
    const std::string plain = placeLog("1234", log);
    struct Case {
        const char *name;
        std::string fixture;
        const char *queue;
        const char *jobName;
    };
    const Case cases[] = {
        {"own queue", restartFixture(plain, "2002") + "queue mine\n", "mine", "job[0]"},
        {"recorded queue", restartFixture(plain), "night", "job[0]"},
        {"array element", restartFixture(element), "night", "job[6]"},
    };
    acceptAll(1234);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ProbeRun r = probe(c.fixture);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "Job <1234> is submitted to queue <normal>.\n");
        EXPECT_EQ(r.report["req.queue"], c.queue);
        EXPECT_EQ(r.report["req.jobName"], c.jobName);
    }
    const auto seen = submissions();
    ASSERT_EQ(seen.size(), 3u);
    // The probes run one after another, so the master's requests are in the order of the table and
    // share its index.
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].name);
        ASSERT_TRUE(seen[i]->ok);
        EXPECT_STREQ(seen[i]->req.queue, cases[i].queue);
        EXPECT_STREQ(seen[i]->req.jobName, cases[i].jobName);
    }
}

TEST_F(RestartE2E, DamagedOrMissingLogIsRefused) {
    const std::string log = readFixture("submit/chklog");
    // The first line is the new job record and the rest holds the start record. Splitting behind
    // the newline lets the cases drop, swap or edit one record and leave the other intact.
    const std::size_t cut = log.find('\n') + 1;
    const std::string newJob = log.substr(0, cut);
    const std::string start = log.substr(cut);
    std::string longJobFile = log;
    longJobFile.replace(longJobFile.find("1699990000.1234"), 15, std::string(255, 'f'));
    std::string noHosts = start;
    // The 25 characters are the host count 2 and both quoted names. Putting "0" there keeps the
    // record consistent, with no hosts announced and none listed, so the refusal is about the
    // missing hosts.
    noHosts.replace(noHosts.find("2 \"exechostA\" \"exechostB\""), 25, "0");
    std::string longHost = log;
    longHost.replace(longHost.find("exechostA"), 9, std::string(63, 'h'));
    struct Case {
        const char *name;
        std::string log;  // none: no chklog at all
    };
    const Case cases[] = {
        {"start record first", start + newJob},
        {"job file over its limit", longJobFile},
        {"no start record", newJob},
        {"start record without hosts", newJob + noHosts},
        {"execution host over its limit", longHost},
        {"no log", ""},
    };
    acceptAll(1234);
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each case its own directory, 1000 to 1005. The name has to be a number, because
        // the path is taken as the job's directory only when it ends in a job id.
        const std::string job = std::to_string(1000 + n++);
        const std::string jobDir = c.log.empty() ? dir + "/ckpt/" + job : placeLog(job, c.log);
        // Needed for the case without a log: the directory exists, so what is missing is the
        // chklog and not the path. For the others placeLog has already created it.
        std::filesystem::create_directories(jobDir);
        const ProbeRun r = probe(restartFixture(jobDir));
        EXPECT_EQ(r.report["result"], "-1");
        EXPECT_EQ(r.report["zjqerrno"], "32");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.status, 1) << r.err;
    }
    // The master was ready to accept everything, so an empty list means that each restart was
    // refused before anything was sent.
    EXPECT_TRUE(submissions().empty());
    // Set by hand, since the failures above happened in the probe's process and left this
    // process's zjqerrno alone.
    zjqerrno = ZJQE_BAD_CHKLOG;
    EXPECT_STREQ(zjq_errmsg(), "Checkpoint log is not found or is corrupted");
}

}  // namespace
