// End-to-end submissions: the subprobe program against the test master,
// with its standard output, standard error, exit status and what the master
// decoded.
#include <sys/stat.h>

#include <ctime>
#include <regex>

#include "batchlib/records/id_lists.h"
#include "tests/batchlib/submit/submit_harness.h"

namespace {

// Runs the subprobe program as a child process against a scripted test master and compares its
// output, exit status and report with the request the master received. A case that should reach
// the master scripts the replies first, then calls probe() with a fixture text and extra
// variables, and last decodes the requests with submissions(). The test master lives for one whole
// test, so its counts and requests add up over the cases of a loop. The command below starts many
// fixtures; its line ends reach the fixture file as a backslash and an n.
constexpr const char *kAB = "command a\\nb\\n\n";

// Formats in UTC because probe() passes TZ=UTC to the child, so the result does not depend on the
// zone of the test process. For 1700000000 it gives "Tue Nov 14 22:13:20 2023", without the
// newline, which the caller adds.
std::string ctimeText(std::time_t t) {
    char buf[64];
    std::tm tm{};
    gmtime_r(&t, &tm);
    std::strftime(buf, sizeof buf, "%a %b %e %H:%M:%S %Y", &tm);
    return buf;
}

// jobId is what the master answers with; out and err are the complete expected streams, so an
// unexpected extra line fails the case too.
struct ConfirmCase {
    const char *name;
    std::string fixture;
    std::vector<std::string> env;
    std::int64_t jobId;
    std::string out;
    std::string err;
};

TEST_F(SubmitE2E, ConfirmationLinesOfAnAcceptedJob) {
    // An array element carries its index in the upper 32 bits and the job number in the lower
    // ones: index 3 of job 12 is 12884901900. The message shows it as 12[3], while the report's
    // result keeps the whole number.
    const std::int64_t element = (std::int64_t{3} << 32) | 12;
    const std::vector<ConfirmCase> cases = {
        {"default queue",
         kAB,
         {},
         1234,
         "Job <1234> is submitted to default queue <normal>.\n",
         ""},
        {"own queue",
         std::string(kAB) + "options 0x2\nqueue q\n",
         {},
         1234,
         "Job <1234> is submitted to queue <normal>.\n",
         ""},
        {"to standard error",
         kAB,
         {"VQPOST_STDERR=1"},
         1234,
         "",
         "Job <1234> is submitted to default queue <normal>.\n"},
        {"array element",
         kAB,
         {},
         element,
         "Job <12[3]> is submitted to default queue <normal>.\n",
         ""},
        {"begin time",
         std::string(kAB) + "beginTime 1700000000\n",
         {},
         1234,
         "Job <1234> is submitted to default queue <normal>.\n",
         "Job will be scheduled after " + ctimeText(1700000000) + "\n"},
        {"quiet", kAB, {"VQPOST_QUIET=1"}, 1234, "", ""},
    };
    for (const ConfirmCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Scripted anew in each pass because the reply carries the job ID of the case.
        acceptAll(c.jobId);
        const ProbeRun r = probe(c.fixture, c.env);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.report["result"], std::to_string(c.jobId));
    }
    const auto seen = submissions();
    // One request per case is what lets the indexes below stand for the rows of the table.
    ASSERT_EQ(seen.size(), cases.size());
    ASSERT_TRUE(seen[0]->ok);
    // The two command lines of the fixture travel folded into one, joined by a semicolon.
    EXPECT_STREQ(seen[0]->req.command, "a;b");
    EXPECT_STREQ(seen[0]->req.queue, "");
    // The queue in the printed line comes from the master's reply, not from the request: this case
    // sends q and still prints normal.
    EXPECT_STREQ(seen[1]->req.queue, "q");
}

TEST_F(SubmitE2E, ThresholdRejectionIsRetriedAfterThePauseTheMasterAsks) {
    const std::string refused = fakes::submitReplyBody(0, "", "q", 1);
    const std::string accepted = fakes::submitReplyBody(1234, "normal", "", 0);
    // The replies are used up in order: the first try gets 229, the second the acceptance. The 1
    // at the end of the refusal body returns as the seconds in the message and as the pause in the
    // report.
    qhb->script(fakes::QHB_SUBMIT, {fakes::replyWith(229, refused), fakes::replyWith(0, accepted)});
    const ProbeRun r = probe(kAB);
    EXPECT_EQ(r.err, "q: Pending job threshold reached. Retrying in 1 seconds...\n");
    EXPECT_EQ(r.out, "Job <1234> is submitted to default queue <normal>.\n");
    EXPECT_EQ(r.report["pause"], "1");
    EXPECT_EQ(r.report["result"], "1234");
    EXPECT_EQ(qhb->count(fakes::QHB_SUBMIT), 2);
    // Two connections for two requests: the retry connects again instead of using the connection
    // of the refused try.
    EXPECT_EQ(qhb->connections(), 2);
}

TEST_F(SubmitE2E, ThresholdRetriesEndWithTheTriesAndCanBeQuiet) {
    // requests counts the submissions that one run may send, and pause is empty where no retry
    // takes place.
    struct Case {
        std::vector<std::string> env;
        int item;
        int requests;
        std::string err;
        std::string result;
        std::string pause;
    };
    // A setting of 0 tries still sends one request, just like 1. With no try left the refusal
    // itself is the result: -1 with zjqerrno 229, and no retry message is printed.
    const std::vector<Case> cases = {
        {{"ZJQ_NTRIES=1"}, 1, 1, "", "-1", ""},
        {{"ZJQ_NTRIES=0"}, 1, 1, "", "-1", ""},
        {{"VQPOST_QUIET_INFO=1"}, 1, 2, "", "1234", "1"},
        // A pause below one second from the wire is taken as one second.
        {{"VQPOST_QUIET_INFO=1"}, 0, 2, "", "1234", "1"},
        {{"VQPOST_QUIET_INFO=1"}, -5, 2, "", "1234", "1"},
    };
    // count() covers the whole test, so each case compares the growth since the case before it.
    int before = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.env[0] + " item " + std::to_string(c.item));
        qhb->script(fakes::QHB_SUBMIT,
                    {fakes::replyWith(229, fakes::submitReplyBody(0, "", "q", c.item)),
                     fakes::replyWith(0, fakes::submitReplyBody(1234, "normal", "", 0))});
        const ProbeRun r = probe(kAB, c.env);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.report["result"], c.result);
        EXPECT_EQ(r.report["pause"], c.pause);
        if (c.result == "-1") {
            EXPECT_EQ(r.report["zjqerrno"], "229");
        }
        EXPECT_EQ(qhb->count(fakes::QHB_SUBMIT) - before, c.requests);
        // A case of one try leaves the acceptance of its script unused: the
        // next submission takes it, so that every case starts afresh.
        if (c.requests == 1) {
            EXPECT_EQ(probe(kAB).report["result"], "1234");
        }
        // Taken after the extra submission above, which would otherwise be counted for the next
        // case.
        before = qhb->count(fakes::QHB_SUBMIT);
    }
}

TEST_F(SubmitE2E, RepliesThatAreNoAcceptance) {
    struct Case {
        const char *name;
        fakes::QhbAction action;
        std::string result;
        std::string err;
    };
    // A job ID of 0 is no acceptance even with code 0: the result stays 0, but the error is 60 and
    // the program exits with 1. A refusal code without a body, here 18, becomes zjqerrno
    // unchanged, and a body that cannot be decoded gives 61.
    const std::vector<Case> cases = {
        {"job ID 0", fakes::replyWith(0, fakes::submitReplyBody(0, "normal", "", 0)), "0", "60"},
        {"no body after code 0", fakes::replyWith(0), "-1", "60"},
        {"no body after a refusal", fakes::replyWith(18), "-1", "18"},
        {"body that does not decode", fakes::replyWith(0, std::string("\x01", 1)), "-1", "61"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        qhb->script(fakes::QHB_SUBMIT, {c.action});
        // One try per run matches the single reply scripted for the case.
        const ProbeRun r = probe(kAB, {"ZJQ_NTRIES=1"});
        EXPECT_EQ(r.report["result"], c.result);
        EXPECT_EQ(r.report["zjqerrno"], c.err);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.status, 1);
    }
}

TEST_F(SubmitE2E, JobFileOfAReducedEnvironment) {
    acceptAll();
    // HOME, PWD, USER, TERM and ZJQ_SUB_X must be missing from the job file, while FOO and Term
    // must be in it. Term next to TERM shows that names are compared with their case.
    const std::vector<std::string> env = {"FOO=bar",    "HOME=" + home, "PWD=" + home, "USER=ann",
                                          "TERM=xterm", "Term=x",       "ZJQ_SUB_X=1"};
    std::vector<std::string> vars = baseEnv();
    // The index 3 relies on the order in baseEnv(); when that list changes, this line has to
    // follow, or another variable is dropped and HOME is given twice.
    vars.erase(vars.begin() + 3);  // HOME comes in the list above
    vars.insert(vars.end(), env.begin(), env.end());
    // The last argument false keeps probe() from adding the base variables again, since vars
    // already holds them.
    const ProbeRun r = probe(kAB, vars, false);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto seen = submissions();
    ASSERT_EQ(seen.size(), 1u);
    // The whole text is compared, so the order counts as well: the variables follow the order in
    // which the child received them, and those added at the library's start come after them.
    // SYSTEMROOT is passed to the child but is not exported here.
    const std::string expected =
        "#! /bin/sh\n\n"
        "ZQV_VERSION='34'; export ZQV_VERSION\n"
        "ZQV_ENVDIR='" +
        dir +
        "'; export ZQV_ENVDIR\n"
        "ZQV_REGISTRY_DIR='" +
        dir +
        "/registry'; export ZQV_REGISTRY_DIR\n"
        "TZ='UTC'; export TZ\n"
        "FOO='bar'; export FOO\n"
        "Term='x'; export Term\n"
        // What the library's start put into the environment.
        "ZJQ_INTERNAL_DISABLE_PACK_ENV=''; export ZJQ_INTERNAL_DISABLE_PACK_ENV\n"
        "ZQV_EXECUTE_DOMAIN='.'; export ZQV_EXECUTE_DOMAIN\n"
        "$ZJQ_TRAPSIGS\n$ZJQ_RCP1\n$ZJQ_RCP2\n$ZJQ_RCP3\n"
        "# ZJQWORK: User input\n"
        "a\nb\n"
        "\nExitStat=$?\nwait\n# ZJQWORK: End user input\ntrue\n"
        "exit `expr $? \"|\" $ExitStat`\n"
        "# ZJQWORK: edata\n"
        "0\n";
    EXPECT_EQ(seen[0]->jobFileText(), expected);
    // The length sent is one more than the number of characters in the text.
    EXPECT_EQ(seen[0]->req.extraData.len, static_cast<int>(expected.size()) + 1);
}

TEST_F(SubmitE2E, JobFileOfAnInteractiveJobThatReturns) {
    acceptAll();
    // The options2 bit 0x10000 makes the call return to subprobe, which can then exit with 0 and
    // write its report. The next test leaves the bit out and sees the process end inside the
    // library.
    const ProbeRun r =
        probe("command notepad\noptions 0x4000000\noptions2 0x10000\n", {"TERM=xterm"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "<<Waiting for dispatch ...>>\n");
    const auto seen = submissions();
    ASSERT_EQ(seen.size(), 1u);
    const std::string text = seen[0]->jobFileText();
    // TERM is exported for this interactive job, whereas the job file of the plain command above
    // leaves it out.
    EXPECT_NE(text.find("TERM='xterm'; export TERM\n"), std::string::npos);
    // The command is started through "start /i", directly after the marker of the user input and
    // ahead of the line that saves its exit status.
    EXPECT_NE(text.find("# ZJQWORK: User input\nstart /i notepad\nExitStat"), std::string::npos);
    EXPECT_GT(seen[0]->req.qwioPort, 0);
}

TEST_F(SubmitE2E, AcceptedInteractiveJobEndsItsProcess) {
    acceptAll();
    // The process ends with threads of the library still running, which
    // the leak checker would report at exit.
    const ProbeRun r =
        probe("command notepad\noptions 0x4000000\n", {"ASAN_OPTIONS=detect_leaks=0"});
    EXPECT_EQ(r.out, "Job <1234> is submitted to default queue <normal>.\n");
    // Without qwio in the server directory the process ends with -1.
    EXPECT_EQ(r.err.rfind("<<Waiting for dispatch ...>>\n", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("startQwio: Requeue Failed! Can't start process " + dir + "/qwio"),
              std::string::npos)
        << r.err;
    // An exit with -1 is seen as 255, because only the low eight bits of the status reach the
    // parent.
    EXPECT_EQ(r.status, 255);
    // probe() removes the old report before each run, so an empty one means that the child ended
    // before writing any line.
    EXPECT_TRUE(r.report.empty());
}

TEST_F(SubmitE2E, RequestDigestTravelsInTheExternalSchedulerText) {
    acceptAll();
    const ProbeRun r = probe(kAB, {"ZJQ_COMM_INTEGRITY_CHECK=y"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto seen = submissions();
    ASSERT_EQ(seen.size(), 1u);
    // The two numbers 32 and 10 are the lengths of the fields after them: 32 hexadecimal digits
    // and a decimal number of ten digits.
    EXPECT_TRUE(std::regex_match(seen[0]->extschedSent,
                                 std::regex("0\\|\\|32\\|[0-9a-f]{32}\\|10\\|[0-9]{10}")))
        << seen[0]->extschedSent;
    EXPECT_TRUE(seen[0]->digestFramed);
    EXPECT_TRUE(seen[0]->digestMatch);
    // The digest is only added on the way out. The master finds no scheduler text of the request's
    // own, and the reported request still has none.
    EXPECT_EQ(seen[0]->ownExtsched, "");
    EXPECT_EQ(r.report["req.extsched"], "(null)");
}

TEST_F(SubmitE2E, RequestDigestKeyComesFromTheKeyFileSetting) {
    acceptAll();
    const std::string keyFile = dir + "/digest.key";
    // The temporary stream closes at the end of this statement, so the key is on disk before the
    // mode is changed and the child reads it.
    std::ofstream(keyFile) << "00112233445566778899aabbccddeeff\n";
    chmod(keyFile.c_str(), 0600);
    // The master reads the setting of its own process: without it the
    // digest made with the file's key does not agree.
    probe(kAB, {"ZJQ_COMM_INTEGRITY_CHECK=y", "ZJQ_COMM_INTEGRITY_KEY_FILE=" + keyFile});
    {
        const auto seen = submissions();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_TRUE(seen[0]->digestFramed);
        EXPECT_FALSE(seen[0]->digestMatch);
    }
    // submissions() decodes the stored requests anew on each call, in this process. The same
    // request that did not agree above is therefore checked a second time, now with the file's
    // key, and the setting is removed as soon as the decoding is done.
    setenv("ZJQ_COMM_INTEGRITY_KEY_FILE", keyFile.c_str(), 1);
    const auto seen = submissions();
    unsetenv("ZJQ_COMM_INTEGRITY_KEY_FILE");
    EXPECT_TRUE(seen[0]->digestMatch);
}

TEST_F(SubmitE2E, AccountMapOfTheUsersFileEntersTheJobFile) {
    acceptAll();
    const std::string map = home + "/.zqvhosts";
    std::ofstream(map) << "hostA ann\nhostB bob\n";
    chmod(map.c_str(), 0600);
    ASSERT_EQ(probe(kAB).status, 0);
    const auto seen = submissions();
    ASSERT_EQ(seen.size(), 1u);
    // Each line end of the map becomes a blank, the last one too, hence the blank before the
    // closing quote. The map stands ahead of the other variables, directly after the first line of
    // the script.
    EXPECT_NE(
        seen[0]->jobFileText().find("#! /bin/sh\n\nZJQ_ACCT_MAP='hostA ann hostB bob '; export "
                                    "ZJQ_ACCT_MAP\nZQV_VERSION='34'"),
        std::string::npos);
}

TEST_F(SubmitE2E, SuccessExitValuesAreCheckedBeforeAnythingIsSent) {
    const std::string longValues(512, '1');
    struct Case {
        std::string value;
        std::string err;
        std::string zjqerrno;
    };
    // The message starts with the word that failed, not with the whole list: "0 256" reports 256
    // and "1 1" reports the repeated 1. A list of 512 characters is refused for its length with
    // 35, and a blank one with 298.
    const std::vector<Case> cases = {
        {longValues, longValues + ": ZJQ_SUCCESS_EXIT_VALUES is too long", "35"},
        {"0 256", "256: ", "296"},
        {"1 1", "1: ", "297"},
        {"   ", "   : ", "298"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.zjqerrno);
        const ProbeRun r = probe(kAB, {"ZJQ_SUCCESS_EXIT_VALUES=" + c.value});
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.report["zjqerrno"], c.zjqerrno);
        EXPECT_EQ(r.report["result"], "-1");
    }
    // Has to come before the accepted run below, which does send a request.
    EXPECT_EQ(qhb->count(fakes::QHB_SUBMIT), 0);
    acceptAll();
    EXPECT_EQ(probe(kAB, {"ZJQ_SUCCESS_EXIT_VALUES=0 255"}).status, 0);
}

TEST_F(SubmitE2E, TicketForwardingWithoutKerberosGoesOn) {
    acceptAll();
    // No step of this test creates nokrb, so no Kerberos library can be found there. The job is
    // still accepted, and the request goes out with an empty extraData2.
    const ProbeRun r = probe(kAB, {"ZJQ_KRB_TGT_FWD=y", "ZJQ_KRB_LIB_PATH=" + dir + "/nokrb"});
    EXPECT_EQ(r.status, 0) << r.err;
    const auto seen = submissions();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0]->req.extraData2.len, 0);
}

TEST_F(SubmitE2E, ProjectNamesLongerThanTheWireTakeTheExtension) {
    acceptAll();
    // The 60th character differs from the rest, so a name cut to 59 can be told from a whole one
    // by its end as well as by its length.
    const std::string p59(59, 'p'), p60 = std::string(59, 'p') + "q", p512(512, 'p');
    ASSERT_EQ(probe(std::string(kAB) + "options 0x2000000\nprojectName " + p59 + "\n").status, 0);
    const ProbeRun cut = probe(std::string(kAB) + "options 0x2000000\nprojectName " + p60 + "\n");
    ASSERT_EQ(cut.status, 0);
    // The report shows the name as the client cut it, next to the whole name under 1062; the check
    // on the master's side further down sees it put together again.
    EXPECT_EQ(cut.report["req.projectName"], p59);
    EXPECT_EQ(cut.report["req.ext1062"], p60);
    const ProbeRun r = probe(std::string(kAB) + "options 0x2000000\nprojectName " + p512 + "\n");
    EXPECT_EQ(r.err, p512 + ": The length of the project name cannot exceed 511 characters.\n");
    EXPECT_EQ(r.report["result"], "-1");
    const auto seen = submissions();
    // Three runs but two requests: the name of 512 characters is refused before anything is sent.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(std::string(seen[0]->req.projectName), p59);
    // A name of 59 characters fits as it is and takes no extension entry.
    EXPECT_EQ(findIdValue(seen[0]->req.submitExt, 1062), nullptr);
    // The wire carries the first 59 characters and the whole name under
    // 1062, which the master's decoder puts back in place.
    EXPECT_EQ(std::string(seen[1]->req.projectName), p60);
    ASSERT_NE(findIdValue(seen[1]->req.submitExt, 1062), nullptr);
    EXPECT_EQ(std::string(findIdValue(seen[1]->req.submitExt, 1062)), p60);
}

TEST_F(SubmitE2E, DefaultQueueIsTakenOutOfTheRequestInBothModes) {
    for (const char *flags : {"0", "1"}) {
        SCOPED_TRACE(flags);
        acceptAll();
        const ProbeRun r =
            probe(std::string(kAB) + "flags " + flags + "\n", {"ZJQ_DEFAULTQUEUE=normal"});
        EXPECT_EQ(r.status, 0) << r.err;
        // The reported request has neither a queue nor the option bit 0x2, although the run with
        // flags 1 sends the queue normal to the master, as the last check shows.
        EXPECT_EQ(r.report["req.queue"], "(null)");
        EXPECT_EQ(std::stoul(r.report["req.options"], nullptr, 16) & 0x2u, 0u);
    }
    const auto seen = submissions();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_STREQ(seen[1]->req.queue, "normal");
}

TEST_F(SubmitE2E, DefaultsOfTheEnvironmentFillWhatTheRequestLeavesOut) {
    const std::vector<std::string> env = {"ZJQ_DEFAULT_USERGROUP=dg", "ZJQ_DEFAULT_RESREQ=dr",
                                          "VQPOST_CHK_RESREQ=1"};
    struct Case {
        const char *name;
        std::string fixture;
        const char *userGroup;
        const char *resReq;
    };
    // The first row gives neither value and must receive both defaults. The second gives both,
    // with their option bits, and must keep its own.
    const Case cases[] = {
        {"none given", kAB, "dg", "dr"},
        {"own group and requirement",
         std::string(kAB) + "options 0x40200\nuserGroup g2\nresReq own\n", "g2", "own"},
    };
    acceptAll();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ProbeRun r = probe(c.fixture + "flags 1\n", env);
        EXPECT_EQ(r.report["result"], "1234") << r.err;
    }
    const auto seen = submissions();
    ASSERT_EQ(seen.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(cases[i].name);
        ASSERT_TRUE(seen[i]->ok);
        const submitReq &w = seen[i]->req;
        EXPECT_STREQ(w.userGroup, cases[i].userGroup);
        EXPECT_STREQ(w.resReq, cases[i].resReq);
        // Both bits are expected in both rows. The first fixture sets neither, so filling in a
        // default also has to switch on the bit that belongs to it.
        EXPECT_EQ(w.options & 0x40200u, 0x40200u);
        // Neither fixture sets options3, so this bit is added on the client's side.
        EXPECT_NE(static_cast<std::uint32_t>(w.options3) & 0x2000u, 0u);
    }
}

TEST_F(SubmitE2E, DriverRefusalsBeforeTheExchange) {
    struct Case {
        const char *name;
        std::string fixture;
        std::vector<std::string> env;
        std::string err;
    };
    // Each row breaks one rule and names its error. A default group equal to the excluded one
    // gives 829, a command that starts with a semicolon has an empty first word and gives 40, and
    // an asked host of 63 characters gives 23.
    const std::vector<Case> cases = {
        {"default group excluded",
         std::string(kAB) + "options4 0x1000\nexcludeUsrGroup g1\n",
         {"ZJQ_DEFAULT_USERGROUP=g1"},
         "829"},
        {"GPU option without the new syntax",
         std::string(kAB) + "options4 0x10000000\n",
         {},
         "760"},
        {"old GPU resource with the new syntax",
         std::string(kAB) + "options 0x40000\nresReq rusage[ngpus_shared=1]\n",
         {"ZJQ_GPU_NEW_SYNTAX=y"},
         "759"},
        {"old GPU resource with the extended syntax",
         std::string(kAB) + "options 0x40000\nresReq select[ngpus_excl_p>0]\n",
         {"ZJQ_GPU_NEW_SYNTAX=Extend"},
         "759"},
        // Only y and extend turn the new syntax on.
        {"GPU option with a syntax setting of yes",
         std::string(kAB) + "options4 0x10000000\n",
         {"ZJQ_GPU_NEW_SYNTAX=yes"},
         "760"},
        {"empty first word", "command ;x\n", {}, "40"},
        {"asked host of 63",
         std::string(kAB) + "options 0x4\naskedHost " + std::string(63, 'h') + "\n",
         {},
         "23"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ProbeRun r = probe(c.fixture, c.env);
        EXPECT_EQ(r.report["result"], "-1");
        EXPECT_EQ(r.report["zjqerrno"], c.err);
        EXPECT_EQ(r.status, 1);
    }
    // Checked once after the loop: a count of 0 proves that not one of the cases reached the
    // master with a submission.
    EXPECT_EQ(qhb->count(fakes::QHB_SUBMIT), 0);
}

}  // namespace
