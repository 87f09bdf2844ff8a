// Tests of the submission sentence of the long job display: host and
// cluster, times, directories and files, and the submission option items.
#include "cmd/vqshow/output/submit_lines.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <string>

#include "batchlib/records/id_lists.h"
#include "batchlib/transport/batch_params.h"
#include "batchlib/transport/init.h"
#include "cmd/vqshow/output/line_printer.h"
#include "tests/cmd/vqshow/output/display_test_util.h"

namespace {

// A job record whose texts the fixture owns.
class SubmitLinesTest : public ::testing::Test {
  protected:
    // Sets the globals that steer the print and then a minimal job owned by alice. The zone is
    // fixed because the expected texts contain clock times.
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        // SubmitLineItems sets this to 1, which would add the year to the submission time in later
        // tests.
        displayYear = 0;
        setDisplay(&DisplayOptions::unformattedFlag, 1);  // exact texts: no folding at column 80
        prtLineColumn = 0;
        // Must precede any filling of the request, since it puts the fields back to their initial
        // state.
        initSubmitJobReq(&job.submit);
        job.jobId = 1234;
        job.user = text("alice");
        job.fromHost = text("hostA");
    }
    // The extension list has its own storage and is not covered by the texts of the fixture. The
    // parameter is global and is cleared so that file names print unexpanded in the next test.
    void TearDown() override {
        freeIdValueList(&job.submit.submitExt);
        setParam(BT_ZJQ_VQSHOW_EXPAND_JOBID, nullptr);
    }

    // The pointer remains good for the life of the fixture, because a deque leaves its elements in
    // place when it grows at the end.
    char *text(const std::string &s) {
        texts.push_back(s);
        return texts.back().data();
    }
    // Adds an item under a numeric key. SubmitLineItems adds key 1096 twice and expects the later
    // value to count.
    void ext(unsigned id, const char *value) { addIdValuePair(&job.submit.submitExt, id, value); }
    // The row owns a heap copy made by strdup, which matches the free here. A literal stored
    // directly in a row would break the next call. Null clears the row, and freeing an unset value
    // does nothing.
    static void setParam(int row, const char *value) {
        std::free(batchParams[row].value);
        batchParams[row].value = value != nullptr ? strdup(value) : nullptr;
    }

    // The details end with a semicolon and a line break even when no item applies, so ";\n" is the
    // text of a job without options.
    std::string details() {
        return capture([&] { prtSubDetails(&job, nullptr, 1.0f); });
    }
    // Passes the full flag, without which the directory items are not shown.
    std::string files() {
        return capture([&] { prtFileNames(&job, 1); });
    }

    std::deque<std::string> texts;
    jobInfoRec job{};
};

// A source cluster goes before the record's own cluster, but is used just when the record has a
// cluster name. A host that already contains @ is left as it is.
TEST_F(SubmitLinesTest, SubmissionHostCarriesTheClusterOfTheRecord) {
    const struct {
        const char *fromHost, *clusterName, *srcCluster, *shown;
    } cases[] = {
        {"a", "c1", "", "<a@c1>"},
        {"a", "c1", "c2", "<a@c2>"},   // forwarded in from c2
        {"a@x", "c1", "c2", "<a@x>"},  // already has a cluster
        {"a", "", "c2", "<a>"},        // no cluster name in the record
    };
    job.submitTime = T0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown);
        job.fromHost = text(c.fromHost);
        job.clusterName = text(c.clusterName);
        job.srcCluster = text(c.srcCluster);
        // With both flags zero the sentence starts with "Submitted" and leaves out the job id;
        // SubmitLineItems shows the form with both set.
        EXPECT_EQ(capture([&] { prtSubmitLine(&job, 0, 0); }),
                  std::string("Tue Dec 15 10:00:00: Submitted from host ") + c.shown);
    }
}

// The offsets of 3600 and 7200 seconds give the start time 11:00 and the termination time 12:00.
TEST_F(SubmitLinesTest, SubmitLineItems) {
    job.submitTime = T0;
    job.submit.queue = text("normal");
    job.submit.options2 = ZJQ_SUB_HOLD;
    job.submit.beginTime = T0 + 3600;
    job.submit.termTime = T0 + 7200;
    // The submitting user. It is shown as "by <bob>" because the job belongs to alice.
    ext(1096, "bob");
    // The specified times always carry the year, the submission time not.
    EXPECT_EQ(capture([&] { prtSubmitLine(&job, 1, 1); }),
              "Tue Dec 15 10:00:00: Job <1234> submitted from host <hostA> by <bob> with hold, "
              "to Queue <normal>, Specified Start Time <Tue Dec 15 11:00:00 2026>, Specified "
              "Termination Time <Tue Dec 15 12:00:00 2026>");

    // A submitter equal to the owner is not named; with the year setting on
    // the submission time has the year too.
    ext(1096, "alice");
    // Clears hold and both times, which leaves the submitter and the year as what is tested. The
    // queue is still set, but the short form does not show it.
    job.submit.options2 = 0;
    job.submit.beginTime = job.submit.termTime = 0;
    displayYear = 1;
    EXPECT_EQ(capture([&] { prtSubmitLine(&job, 0, 0); }),
              "Tue Dec 15 10:00:00 2026: Submitted from host <hostA>");
}

// A resolved path is shown in place of cwd. Without one, drive, share and absolute paths print
// unchanged, and a relative path is put under $HOME. The option bit adds the directory as it was
// specified, again under $HOME.
TEST_F(SubmitLinesTest, WorkingDirectoryForms) {
    const struct {
        const char *resolved;  // null: absent
        unsigned options3;
        const char *cwd, *shown;
    } cases[] = {
        {nullptr, 0, "C:\\work", ", CWD <C:\\work>"},
        {nullptr, 0, "\\\\srv\\share", ", CWD <\\\\srv\\share>"},
        {nullptr, 0, "/abs", ", CWD </abs>"},
        {nullptr, 0, "tmp", ", CWD <$HOME/tmp>"},
        {nullptr, 0, "", ", CWD <$HOME>"},
        {"/home/alice/w", 0, "w", ", CWD </home/alice/w>"},
        {"/home/alice/w", ZJQ_SUB3_CWD, "w", ", CWD </home/alice/w>, Specified CWD <$HOME/w>"},
        {"", 0, "w", ", CWD <$HOME>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown);
        // The null is kept apart because building a string from a null pointer is undefined.
        job.subCwdPath = c.resolved != nullptr ? text(c.resolved) : nullptr;
        job.submit.options3 = c.options3;
        job.cwd = text(c.cwd);
        EXPECT_EQ(files(), c.shown);
        // Without the full flag no directory is shown.
        EXPECT_EQ(capture([&] { prtFileNames(&job, 0); }), "");
    }
}

TEST_F(SubmitLinesTest, FileNamesWithAndWithoutJobIdExpansion) {
    job.subCwdPath = text("/w");
    // Packs job 1234 and index 7 into one id, which gives out.1234.7 from out.%J.%I.
    packJobId64(&job.jobId, 1234, 7);
    job.submit.options = ZJQ_SUB_IN_FILE | ZJQ_SUB_OUT_FILE | ZJQ_SUB_ERR_FILE;
    job.submit.options2 = ZJQ_SUB2_IN_FILE_SPOOL | ZJQ_SUB2_OVERWRITE_ERR_FILE;
    job.submit.inFile = text("in.%J");
    job.submit.outFile = text("out.%J.%I");
    job.submit.errFile = text("err.%I");
    job.outputDir = text("/outdir");

    EXPECT_EQ(files(),
              ", CWD </w>, Input File <in.%J>, Input File(Spooled) <in.%J>, Output File "
              "<out.%J.%I>, Error File (overwrite) <err.%I>, Outdir </outdir>");

    // Stays on until TearDown, so the last print of this test is expanded too.
    setParam(BT_ZJQ_VQSHOW_EXPAND_JOBID, "Y");
    EXPECT_EQ(files(),
              ", CWD </w>, Input File <in.1234>, Output File <out.1234.7>, Error File "
              "(overwrite) <err.7>, Outdir </outdir>");

    // Expanded, an overwrite bit alone shows the file; a spooled input alone
    // shows the spooled item.
    job.submit.options = 0;
    job.submit.options2 = ZJQ_SUB2_IN_FILE_SPOOL | ZJQ_SUB2_OVERWRITE_OUT_FILE;
    // An id of -1 is printed as -1, and its index as 0.
    job.jobId = -1;
    EXPECT_EQ(files(),
              ", CWD </w>, Input File(Spooled) <in.-1>, Output File (overwrite) <out.-1.0>, "
              "Outdir </outdir>");
}

// The operation picks the arrow: to the execution host with append gives >>, from the execution
// host gives <.
TEST_F(SubmitLinesTest, CopyFilesAndHostFile) {
    job.subCwdPath = text("/w");
    xfRequest xf[2] = {{text("a.dat"), text("b.dat"), XF_OP_SUB2EXEC | XF_OP_SUB2EXEC_APPEND},
                       {text("res"), text("res.out"), XF_OP_EXEC2SUB}};
    job.submit.nxf = 2;
    job.submit.xf = xf;
    // Set before the first print to show that the name alone is not enough: the host file item
    // needs its option bit.
    job.hostFile = text("/h/hosts");
    EXPECT_EQ(files(), ", CWD </w>, Copy Files \"a.dat >> b.dat\" \"res < res.out\"");
    job.submit.options4 = ZJQ_SUB4_HOST_FILE;
    EXPECT_EQ(files(),
              ", CWD </w>, Copy Files \"a.dat >> b.dat\" \"res < res.out\", Host file </h/hosts>");
}

// Key 1088 holds a decimal number read as bits. Bit 1 turns "ends" into "exits" and also works
// without the end option. Bit 4 shows the state from key 1089 and bit 64 the account from key
// 1110; with 68, which is 64 + 4, the state item alone is printed.
TEST_F(SubmitLinesTest, NotificationItems) {
    const struct {
        unsigned options;
        const char *bits;  // key 1088, null: absent
        const char *shown;
    } cases[] = {
        {0, nullptr, ";\n"},
        {ZJQ_SUB_NOTIFY_END, nullptr, ", Notify when job ends;\n"},
        {ZJQ_SUB_NOTIFY_END, "1", ", Notify when job exits;\n"},
        {0, "1", ", Notify when job exits;\n"},
        {ZJQ_SUB_NOTIFY_BEGIN, nullptr, ", Notify when job begins;\n"},
        {ZJQ_SUB_NOTIFY_BEGIN | ZJQ_SUB_NOTIFY_END, nullptr, ", Notify when job begins/ends;\n"},
        {ZJQ_SUB_NOTIFY_BEGIN | ZJQ_SUB_NOTIFY_END, "1", ", Notify when job begins/exits;\n"},
        {ZJQ_SUB_NOTIFY_BEGIN, "1", ", Notify when job begins/exits;\n"},
        {0, "4", ", Job requested notification when it reaches the <EXIT> state;\n"},
        {0, "64", ", RC_ACCOUNT <acct1>;\n"},
        {0, "68", ", Job requested notification when it reaches the <EXIT> state;\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown);
        // Empties the list first, so that a case without bits does not see key 1088 from the round
        // before.
        freeIdValueList(&job.submit.submitExt);
        ext(1089, "EXIT");
        ext(1110, "acct1");
        if (c.bits != nullptr)
            ext(1088, c.bits);
        job.submit.options = c.options;
        EXPECT_EQ(details(), c.shown);
    }
}

// Periods are seconds divided by 60 and cut: 90 gives 1, 59 gives 0 and 600 gives 10. In a
// directory with a slash, the part after the last slash is replaced by the job id, so /ckpt/old
// becomes /ckpt/5678; a name without a slash is kept.
TEST_F(SubmitLinesTest, CheckpointItems) {
    const struct {
        std::int64_t period;
        int initPeriod;
        const char *dir, *shown;
    } cases[] = {
        {90, 0, "", ", Checkpoint period 1 minute(s);\n"},
        {59, 0, "", ", Checkpoint period 0 minute(s);\n"},
        {0, 600, "", ", Initial checkpoint period 10 minute(s);\n"},
        {0, 0, "/ckpt/old", ", Checkpoint directory </ckpt/5678>;\n"},
        {0, 0, "/ckpt/", ", Checkpoint directory </ckpt/5678>;\n"},
        {0, 0, "ckptdir", ", Checkpoint directory <ckptdir>;\n"},
    };
    job.jobId = 5678;
    job.submit.options = ZJQ_SUB_CHKPNT_DIR;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown);
        job.submit.chkpntPeriod = c.period;
        job.submit.initChkpntPeriod = c.initPeriod;
        job.submit.chkpntDir = text(c.dir);
        EXPECT_EQ(details(), c.shown);
    }
    // Without the checkpointable bit nothing of it is shown.
    job.submit.options = 0;
    EXPECT_EQ(details(), ";\n");
}

// Sets many options at once to fix their order. The opposite rerun bits sit in different option
// words and both print. Restart with restart force gives one item, and the orphan bit extends the
// dependency item instead of adding its own.
TEST_F(SubmitLinesTest, OptionItemsInOrder) {
    submitJobReq &s = job.submit;
    s.options = ZJQ_SUB_EXCLUSIVE | ZJQ_SUB_RERUNNABLE | ZJQ_SUB_RESTART | ZJQ_SUB_RESTART_FORCE |
                ZJQ_SUB_WINDOW_SIG;
    s.options2 =
        ZJQ_SUB2_JOB_PRIORITY | ZJQ_SUB_JOB_WARNING_ACTION | ZJQ_SUB_JOB_ACTION_WARNING_TIME;
    // The notification bit is set without a command text, and the item then shows <NULL>.
    s.options3 = ZJQ_SUB3_NOT_RERUNNABLE | ZJQ_SUB3_AUTO_RESIZABLE | ZJQ_SUB3_RESIZE_NOTIFY_CMD |
                 ZJQ_SUB3_MIG;
    s.options4 = ZJQ_SUB4_ORPHAN_TERM_NO_WAIT | ZJQ_SUB4_NETWORK | ZJQ_SUB_MEM_SWAP_HOST_LIMIT |
                 ZJQ_SUB4_DATA_REQ | ZJQ_SUB4_DATA_USER_GROUP | ZJQ_SUB4_STAGE |
                 ZJQ_SUB4_PEND_TIME_LIMIT | ZJQ_SUB4_ELIGIBLE_PEND_TIME_LIMIT;
    s.resReq = text("select[mem>10]");
    s.dependCond = text("done(12)");
    s.timeEvent = text("ev1");
    s.loginShell = text("/bin/sh");
    s.preExecCmd = text("pre");
    s.postExecCmd = text("post");
    s.requeueEValues = text("99");
    char *hosts[] = {text("a"), text("b"), text("c")};
    s.numAskedHosts = 3;
    s.askedHosts = hosts;
    char *clusters[] = {text("c1")};
    s.numAskedClusters = 1;
    s.askedClusters = clusters;
    // Zero is still printed, because the window signal bit decides and not the value.
    s.sigValue = 0;
    s.exceptList = text("overrun(kill)");
    s.userPriority = 5;
    s.warningAction = text("URG");
    // Held in seconds and shown in minutes: 120 gives 2. The migration threshold of 300 below
    // likewise gives 5.
    s.warningTimePeriod = 120;
    s.migThreshold = 300;
    s.networkReq = text("type=sn_all");
    job.dataUserGroup = text("dug");
    // The pending limits arrive as texts in seconds; 600 and 1200 print as 10 and 20 minutes.
    ext(1030, "600");
    ext(1031, "1200");
    EXPECT_EQ(details(),
              ", Exclusive Execution, Re-runnable, Not Re-runnable, Restart force, "
              "Autoresizable, Notification command <NULL>, Requested Resources <select[mem>10]>, "
              "Dependency Condition <done(12)> - immediate orphan termination for job <Y>, Time "
              "Event <ev1>, Login Shell </bin/sh>, Pre-execution Command <pre>, Post-execution "
              "Command <post>, Requeue Exit Values <99>, Specified Hosts <a>, <b>, <c>, "
              "Specified Clusters <c1>, Signal Value <0>, Exception handlers <overrun(kill)>, "
              "User Priority <5>, Job warning action <URG>, Job action warning time <2 "
              "minute(s)>, Migration threshold 5 minute(s), Requested Network <type=sn_all>, "
              "memory/swap limit enforced per-job/per-host, Data Requirement Requested, Data "
              "User Group <dug>, Stage requirement requested, Specified pending time limit <10> "
              "minutes, Specified eligible pending time limit <20> minutes;\n");
}

TEST_F(SubmitLinesTest, MachineRequestItems) {
    const struct {
        unsigned options4;
        const char *shown;
    } cases[] = {
        {ZJQ_SUB4_VYQ_TEMPLATE_NONE, ", Requested machine template <none>;\n"},
        {ZJQ_SUB4_VYQ_TEMPLATE | ZJQ_SUB4_VYQ_MTYPE_PM | ZJQ_SUB4_VYQ_MTYPE_ANY,
         ", Requested machine template <tmpl>, Requested machine type <pm>;\n"},
        {ZJQ_SUB4_VYQ_TEMPLATE | ZJQ_SUB4_VYQ_MTYPE_VM | ZJQ_SUB4_VYQ_PREEMPTACTION_VM |
             ZJQ_SUB4_VYQ_NOT_MIGRATABLE,
         ", Requested machine template <tmpl>, Requested machine type <vm>, Requested vm action "
         "<savevm>, Requested livemigvm <n>;\n"},
        {ZJQ_SUB4_VYQ_CHKPNT, ", VYQ Checkpoint period <30>;\n"},
    };
    job.submit.vyqTmpls = text("tmpl");
    job.submit.vyqVmActions = text("savevm");
    ext(1010, "30");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown);
        job.submit.options4 = c.options4;
        EXPECT_EQ(details(), c.shown);
    }
}

// Key 1045 is a decimal bit set whose members take their values from other keys. 3 is 1 + 2 and
// shows the name from key 1046 and the isolation from 1047. 137 is 128 + 8 + 1; the member for 128
// has no value and is dropped.
TEST_F(SubmitLinesTest, QhxOptionsAndAttributes) {
    const struct {
        const char *word;  // key 1045
        const char *shown;
    } cases[] = {
        {"8", ", Requested QHX Options <qxw=yes>;\n"},
        {"64", ";\n"},  // a bit without a member
        {"3", ", Requested QHX Options <qhx=q1: core_isolation=2>;\n"},
        {"132", ";\n"},  // cn_mem and smt without values
        {"137", ", Requested QHX Options <qhx=q1: qxw=yes>;\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.word);
        freeIdValueList(&job.submit.submitExt);
        ext(1045, c.word);
        ext(1046, "q1");
        ext(1047, "2");
        ext(1049, "yes");
        EXPECT_EQ(details(), c.shown);
    }
    // Removes the option bits of the last case, so that the attribute item stands alone. It needs
    // bit 16 in key 1088 and takes its text from key 1104.
    freeIdValueList(&job.submit.submitExt);
    ext(1088, "16");
    ext(1104, "attr1");
    EXPECT_EQ(details(), ", Requested Attributes <attr1>;\n");
}

// Checks just the opening words, the model name and the ending, so the wording between them can
// change without failing this test.
TEST_F(SubmitLinesTest, GpuRequirementItem) {
    job.submit.options4 = ZJQ_SUB4_GPU_REQ;
    ext(1036, "2");
    ext(1037, "0");
    ext(1070, "TeslaV100");
    const std::string out = details();
    // Searching backwards from position 0 can match at the very start alone, which makes this a
    // prefix test.
    EXPECT_EQ(out.rfind(", Requested GPU", 0), 0u) << out;
    EXPECT_NE(out.find("TeslaV100"), std::string::npos) << out;
    EXPECT_EQ(out.substr(out.size() - 2), ";\n");
}

// Texts of any length print whole, and those that fit print as before.
TEST_F(SubmitLinesTest, LongTextsPrintWhole) {
    const std::string longText(10000, 'x');
    struct {
        // A pointer to a member, so that one loop can fill a different text field of the request
        // for each label.
        char *submitJobReq::*member;
        const char *label;
    } const cases[] = {
        {&submitJobReq::loginShell, "Login Shell"},
        {&submitJobReq::exceptList, "Exception handlers"},
        {&submitJobReq::requeueEValues, "Requeue Exit Values"},
        {&submitJobReq::resReq, "Requested Resources"},
        {&submitJobReq::dependCond, "Dependency Condition"},
        {&submitJobReq::preExecCmd, "Pre-execution Command"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // Drops the long text of the previous round; otherwise its item would be printed as well.
        initSubmitJobReq(&job.submit);
        job.submit.*c.member = text(longText);
        EXPECT_EQ(details(), std::string(", ") + c.label + " <" + longText + ">;\n");
    }
    initSubmitJobReq(&job.submit);
    // A long name at the front of a list must not cut off the entry that follows it.
    char *hosts[] = {text(longText), text("b")};
    job.submit.numAskedHosts = 2;
    job.submit.askedHosts = hosts;
    EXPECT_EQ(details(), ", Specified Hosts <" + longText + ">, <b>;\n");
}

}  // namespace
