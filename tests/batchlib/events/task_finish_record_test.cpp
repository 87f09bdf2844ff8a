// Tests of the task finish record.
#include "batchlib/events/task_finish_record.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "tests/batchlib/events/record_lines.h"

using evrec_test::familyLineOf;
using evrec_test::familyReadEveryCut;
using evrec_test::familyReadLine;

namespace {

// A task finish line at a version, with the fields of every gate it passes.
std::string tfnLine(const std::string &version, const std::string &execHosts = " 1 \"hA\"",
                    const std::string &fromHost = "hostS", const std::string &queue = "normal") {
    // The version is compared as a number and not as text: as text "10.108" would sort before
    // "2.2", and the newest layout would lose its later fields.
    const double v = std::atof(version.c_str());
    // Versions closer than 1e-6 count as equal, so a gate's own version passes atLeast() and fails
    // above(). "3" thus gets the 8 and the shell but not "te" 9 11 12, which start with "3.1".
    auto atLeast = [&](double g) { return v >= g - 1e-6; };
    auto above = [&](double g) { return v > g + 1e-6; };
    // These fields are written at any version. The checks lean on their distinct values: 700 is
    // the time in the head, 4 the processor count, 103 the start time, and 1.5 and 2.25 the two
    // CPU times that add up to 3.75.
    std::string s = "\"TASK_FINISH\" \"" + version + "\" 700 1 2 3 4 100 101 102 103 \"alice\" \"" +
                    queue + "\" \"rr\" \"dep\" \"pre\" \"" + fromHost +
                    "\" \"/cwd\" \"in\" \"out\" \"err\" \"jf\" 1 \"ask1\"" + execHosts +
                    " 64 1.0 \"name\" \"cmd\" 1.5 2.25 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0";
    if (atLeast(2.2))
        s += " \"mail\" \"proj\" 7";
    if (atLeast(3))
        s += " 8 \"/bin/sh\"";
    if (above(3))
        s += " \"te\" 9 11 12";
    if (atLeast(4))
        s += " \"ifs\" \"cmds\"";
    if (above(5))
        s += " \"rsv1\"";
    if (atLeast(6))
        s += " \"sla1\" 13 \"addi\" 14 \"warn\" 15 \"saap\"";
    if (above(6))
        s += " \"lic\"";
    // FieldRules cuts this tail by length: the last 6 characters are " 33 34" and the last 16 are
    // " 32 "task" 33 34". A change to these values or their widths has to be carried over to the
    // cuts there.
    if (atLeast(7))
        s += " \"app1\" 31 32 \"task\" 33 34";
    return s;
}

}  // namespace

TEST(TaskFinishRecord, GoldenLineReadsBackEqual) {
    // Value initialization leaves each number 0 and each pointer null, so the zeros in the
    // expected line are fields that are not set below.
    logRec rec{};
    rec.type = 59;
    rec.eventTime = 700;
    taskFinishLog &t = rec.body.taskFinish;
    jobFinishLog &j = t.jobFinishLog;
    j.jobId = 5;
    std::strcpy(j.userName, "bob");
    std::strcpy(j.queue, "");
    std::strcpy(j.fromHost, "h0");
    // The texts of this record point at arrays on the stack, and many fields share the one empty
    // array, so nothing may free the record.
    char empty[] = "", longName[80];
    std::memset(longName, 'p', 70);
    longName[70] = '\0';
    // additionalInfo, warningAction and chargedSAAP are left out of this list and stay null. The
    // expected line shows them as "", around the exit information and the -1.
    for (char **s :
         {&j.resReq, &j.cwd, &j.inFile, &j.outFile, &j.errFile, &j.inFileSpool, &j.commandSpool,
          &j.jobFile, &j.jobName, &j.command, &j.dependCond, &j.timeEvent, &j.preExecCmd,
          &j.mailUser, &j.loginShell, &j.rsvId, &j.sla, &j.licenseProject, &j.app})
        *s = empty;
    j.projectName = longName;  // written whole here
    j.jStatus = 32;
    j.hostFactor = 2.5f;
    j.maxRMem = 3;
    j.maxRSwap = 4;
    j.warningTimePeriod = -1;
    j.zqvRusage.utime = 1.5;
    t.taskId = 8;
    t.taskIdx = 9;
    char name[] = "tk";
    t.taskName = name;
    t.taskOptions = 10;
    t.taskExitReason = 11;
    const std::string line = familyLineOf(rec);
    // The head's 700 is followed by job ID 5 and seven zeros, the last of them the start time. An
    // end time has no place of its own in the line, which is why the reader has to take it from
    // the head. The host factor prints as 2.5 but the CPU times with six decimals.
    EXPECT_EQ(line,
              "\"TASK_FINISH\" \"10.108\" 700 5 0 0 0 0 0 0 0 \"bob\" \"\" \"\" \"\" \"\" "
              "\"h0\" \"\" \"\" \"\" \"\" \"\" 0 0 32 2.5 \"\" \"\" 1.500000 0.000000 0 0 0 0 "
              "0 0 0 0 0 0 0 0 0 0 0 0 0 \"\" \"" +
                  std::string(longName) +
                  "\" 0 0 \"\" \"\" 0 3 4 \"\" \"\" \"\" \"\" 0 \"\" 0 \"\" -1 \"\" \"\" \"\" "
                  "8 9 \"tk\" 10 11\n");
    familyReadLine r(line);
    ASSERT_EQ(r.rc, 0) << r.msg;
    const taskFinishLog &b = r.rec.body.taskFinish;
    EXPECT_EQ(std::string(b.jobFinishLog.projectName), longName);
    EXPECT_STREQ(b.taskName, "tk");
    EXPECT_EQ(b.taskExitReason, 11);
    EXPECT_EQ(b.jobFinishLog.endTime, 700);
    EXPECT_FLOAT_EQ(b.jobFinishLog.cpuTime, 1.5f);
    // Writing the record that was read must give the same bytes, which also covers the fields that
    // have no check of their own above.
    EXPECT_EQ(familyLineOf(r.rec), line);
    familyReadEveryCut(line);

    // A missing task name cannot be written.
    t.taskName = nullptr;
    // A null taskName fails the whole write and leaves no partial line, unlike a null
    // additionalInfo, which is written as "".
    int err = 0;
    EXPECT_EQ(familyLineOf(rec, &err), "");
    EXPECT_EQ(err, ZJQE_SYS_CALL);
}

TEST(TaskFinishRecord, VersionTable) {
    // The version decides both which fields tfnLine() puts in the line and which ones the reader
    // looks for, so each row checks that the two agree at that layout.
    struct Case {
        const char *version;
        std::function<void(const taskFinishLog &)> check;
    };
    const Case cases[] = {
        {"2.1",
         [](const taskFinishLog &t) {
             // 2.1 lies below the first gate, so these are the reader's defaults. Absent texts
             // become "" and not null, the warning period becomes -1 and not 0, and the maximum
             // processor count is copied from the plain count, 4.
             const jobFinishLog &j = t.jobFinishLog;
             EXPECT_STREQ(j.mailUser, "");
             EXPECT_STREQ(j.projectName, "");
             EXPECT_EQ(j.exitStatus, 0);
             EXPECT_EQ(j.maxNumProcessors, 4);
             EXPECT_STREQ(j.loginShell, "");
             EXPECT_STREQ(j.timeEvent, "");
             EXPECT_EQ(j.idx, 0);
             EXPECT_EQ(j.maxRSwap, 0);
             EXPECT_STREQ(j.commandSpool, "");
             EXPECT_STREQ(j.rsvId, "");
             EXPECT_STREQ(j.sla, "");
             EXPECT_EQ(j.exceptMask, 0);
             EXPECT_EQ(j.warningTimePeriod, -1);
         }},
        {"2.5",
         [](const taskFinishLog &t) {
             // 2.5 passes the 2.2 gate but not the one at 3: the exit status 7 is read, while the
             // maximum processor count still falls back to 4.
             EXPECT_STREQ(t.jobFinishLog.mailUser, "mail");
             EXPECT_EQ(t.jobFinishLog.exitStatus, 7);
             EXPECT_EQ(t.jobFinishLog.maxNumProcessors, 4);
             EXPECT_STREQ(t.jobFinishLog.loginShell, "");
         }},
        {"3",
         [](const taskFinishLog &t) {
             // At exactly 3 the line's own 8 replaces the fallback of 4, but the group for
             // versions above 3 is still absent.
             EXPECT_EQ(t.jobFinishLog.maxNumProcessors, 8);
             EXPECT_STREQ(t.jobFinishLog.timeEvent, "");
             EXPECT_EQ(t.jobFinishLog.maxRMem, 0);
         }},
        {"3.1",
         [](const taskFinishLog &t) {
             EXPECT_EQ(t.jobFinishLog.idx, 9);
             EXPECT_EQ(t.jobFinishLog.maxRMem, 11);
             EXPECT_EQ(t.jobFinishLog.maxRSwap, 12);
         }},
        {"5", [](const taskFinishLog &t) { EXPECT_STREQ(t.jobFinishLog.rsvId, ""); }},
        {"5.1", [](const taskFinishLog &t) { EXPECT_STREQ(t.jobFinishLog.rsvId, "rsv1"); }},
        {"6",
         [](const taskFinishLog &t) {
             // 6 includes the group that begins at 6 but not the license project, which needs a
             // version above 6.
             EXPECT_EQ(t.jobFinishLog.warningTimePeriod, 15);
             EXPECT_STREQ(t.jobFinishLog.chargedSAAP, "saap");
             EXPECT_STREQ(t.jobFinishLog.licenseProject, "");
         }},
        {"6.1", [](const taskFinishLog &t) { EXPECT_STREQ(t.jobFinishLog.licenseProject, "lic"); }},
        {"6.9",
         [](const taskFinishLog &t) {
             // Below 7 the task fields are absent. The application becomes "" like the other job
             // texts, but taskName stays null, so such a record cannot be written again as it
             // stands.
             EXPECT_STREQ(t.jobFinishLog.app, "");
             EXPECT_EQ(t.taskId, 0);
             EXPECT_EQ(t.taskExitReason, 0);
             EXPECT_EQ(t.taskName, nullptr);
         }},
        {"10.108",
         [](const taskFinishLog &t) {
             EXPECT_STREQ(t.jobFinishLog.app, "app1");
             EXPECT_EQ(t.taskId, 31);
             EXPECT_EQ(t.taskIdx, 32);
             EXPECT_STREQ(t.taskName, "task");
             EXPECT_EQ(t.taskOptions, 33);
             EXPECT_EQ(t.taskExitReason, 34);
             // Members the record does not carry stay zero.
             EXPECT_EQ(t.jobFinishLog.postExecCmd, nullptr);
             EXPECT_EQ(t.jobFinishLog.runtimeEstimation, 0);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        familyReadLine r(tfnLine(c.version));
        // A line that cannot be read ends the whole test here, because the checks below would look
        // at a record that was not filled.
        ASSERT_EQ(r.rc, 0) << r.msg;
        const jobFinishLog &j = r.rec.body.taskFinish.jobFinishLog;
        EXPECT_FLOAT_EQ(j.cpuTime, 3.75f);
        EXPECT_EQ(j.endTime, 700);  // the head's time
        EXPECT_EQ(j.startTime, 103);
        c.check(r.rec.body.taskFinish);
    }
    familyReadEveryCut(tfnLine("10.108"));
}

TEST(TaskFinishRecord, FieldRules) {
    // 63 characters is the longest host name the reader takes; 64 must be refused and not cut
    // short. The strings are declared before the table because one check holds h63 by reference.
    const std::string h63(63, 'h'), h64(64, 'h');
    struct Case {
        const char *what;
        std::string line;
        int err;
        // Part of the expected message. An empty text accepts any message, since find("") returns
        // 0.
        const char *msg;
        std::function<void(const taskFinishLog &)> check;
    };
    const Case cases[] = {
        {"fromHost of 63", tfnLine("10.108", " 1 \"hA\"", h63), 0, "",
         [&](const taskFinishLog &t) { EXPECT_EQ(std::string(t.jobFinishLog.fromHost), h63); }},
        {"fromHost of 64", tfnLine("10.108", " 1 \"hA\"", h64), ZJQE_EVENT_FORMAT, "fromHost",
         nullptr},
        {"empty queue", tfnLine("10.108", " 1 \"hA\"", "hostS", ""), 0, "",
         [](const taskFinishLog &t) { EXPECT_STREQ(t.jobFinishLog.queue, ""); }},
        {"entry 3*hostA", tfnLine("10.108", " 2 \"3*hostA\" \"hB\""), 0, "",
         [](const taskFinishLog &t) {
             // The line holds two entries but the record four hosts: "3*hostA" stands for three
             // copies at 0 to 2, and hB follows at 3. The count is asserted first so that a short
             // list is not indexed past its end.
             ASSERT_EQ(t.jobFinishLog.numExHosts, 4);
             EXPECT_STREQ(t.jobFinishLog.execHosts[2], "hostA");
             EXPECT_STREQ(t.jobFinishLog.execHosts[3], "hB");
         }},
        {"negative host count", tfnLine("10.108", " -1"), ZJQE_BAD_ARG, "", nullptr},
        {"task numbers cut", tfnLine("10.108").substr(0, tfnLine("10.108").size() - 16),
         ZJQE_EVENT_FORMAT, "taskId taskIdx", nullptr},
        {"task options missing", tfnLine("10.108").substr(0, tfnLine("10.108").size() - 6),
         ZJQE_EVENT_FORMAT, "taskOptions taskExitReason", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        familyReadLine r(c.line);
        EXPECT_EQ(r.err, c.err) << r.msg << "\n" << c.line;
        if (c.err != 0) {
            // Rows that expect an error end here and carry a null check, which must not be called:
            // calling an empty std::function throws.
            EXPECT_NE(r.msg.find(c.msg), std::string::npos) << r.msg;
        } else if (c.check) {
            c.check(r.rec.body.taskFinish);
        }
    }

    // additionalInfo, warningAction and chargedSAAP may be missing: they are
    // written as "" and read back so.
    familyReadLine r(tfnLine("10.108"));
    ASSERT_EQ(r.rc, 0);
    jobFinishLog &j = r.rec.body.taskFinish.jobFinishLog;
    // The reader allocated this text, so it is freed before the pointer is cleared; the writer
    // then meets a null and not freed memory.
    std::free(j.additionalInfo);
    j.additionalInfo = nullptr;
    const std::string line = familyLineOf(r.rec);
    familyReadLine back(line);
    ASSERT_EQ(back.rc, 0) << back.msg << line;
    EXPECT_STREQ(back.rec.body.taskFinish.jobFinishLog.additionalInfo, "");
}
