// Tests of the job finish record.
#include "batchlib/events/job_finish_record.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "batchlib/events/affinity_alloc.h"
#include "batchlib/events/event_write.h"
#include "tests/batchlib/events/record_lines.h"

using evrec_test::familyLineOf;
using evrec_test::familyReadEveryCut;
using evrec_test::familyReadLine;

namespace {

// The body of a job finish line at a version: the fields of every gate the
// version passes, in line order.  The long project name travels under
// extension ID 1062.
const std::string kJfnLongProject(70, 'p');

// Every fragment starts with a space and none ends with one, so optional parts can be joined in
// any number. execHosts and ru replace the execution host list and the usage figures, which lets a
// test damage one part and keep the rest well formed. No newline is added at the end.
std::string jfnLine(const std::string &version, const std::string &ver = "",
                    const std::string &execHosts = " 1 \"hA\"",
                    const std::string &ru = " 2.5 1.5 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0") {
    // The version is compared as a decimal number, not part by part: "10.108" passes the 10.1
    // gate, and "9.12" lies between 9.111 and 9.13.
    const double v = std::atof(version.c_str());
    // The margin of 1e-6 keeps a version that equals a gate from falling on the wrong side through
    // rounding. It is far smaller than the closest gates, 9.11 and 9.111, are apart.
    auto atLeast = [&](double g) { return v >= g - 1e-6; };
    // Strict gate for fields that start only after a version: "3" fails above(3) while "3.1"
    // passes, and "5" gets no rsv1 while "5.1" does.
    auto above = [&](double g) { return v > g + 1e-6; };
    // The values differ so that a shifted read shows up in the checks: 900 is the event time in
    // the head, 1 the jobId, 4 the processor count and 103 the startTime. The tests below look for
    // these numbers, so a change here has to be made there too.
    std::string s = "\"JOB_FINISH\" \"" + version + "\" 900" +
                    " 1 2 3 4 100 101 102 103 \"alice\" \"normal\" \"rr\" \"dep\" \"pre\" \"hostS\""
                    " \"/cwd\" \"in\" \"out\" \"err\" \"jf\" 1 \"ask1\"" +
                    execHosts + " 64 1.0 \"name\" \"cmd\"" + ru;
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
    if (atLeast(7))
        s += " \"app1\"";
    if (atLeast(7.02))
        s += " \"post\" 16 \"/jg\"";
    if (atLeast(7.03))
        s += " \"1 2\"";
    if (atLeast(7.04))
        s += " 17 \"notify\" 18";
    if (atLeast(7.05))
        s += " \"\"";
    // The 1 counts the extension pairs, and 1062 is the ID of that pair. The short name "proj"
    // written at gate 2.2 stays in the line, so a reader has both to choose from.
    if (atLeast(7.06))
        s += " \"desc\" 1 1062 \"" + kJfnLongProject + "\"";
    // Two host entries, each with a name, four figures and a pair count. hA has 0 pairs and hB has
    // 1, the pair k/v, so the second entry is found only if the first one's count is honoured.
    if (atLeast(8))
        s += " 2 hA 10 20 30 40 0 hB 11 21 31 41 1 \"k\" \"v\"";
    if (atLeast(8.3))
        s += " 19 20";
    if (atLeast(9.1))
        s += " 21 \"eff\" \"src\" 22 \"dst\" 23 24 \"flow\" 25 26 \"out\" 27 \"sub\"";
    // One network with ID net1 and 2 windows, then an empty affinity string, which the reader
    // turns into a null affinity.
    if (atLeast(9.11))
        s += " 1 \"net1\" 2 \"\"";
    // Between 9.111 and 9.13 the line has a single energy figure. From 9.13 on the five figures of
    // the next gate take its place, so the two must never both be added.
    if (atLeast(9.111) && !atLeast(9.13))
        s += " 1.25";
    if (atLeast(9.13))
        s += " 1.5 0.13 2.5 3.5 4.5 2 \"2*hA\" \"hB\"";
    // In order: ineligiblePendingTime 28, one index range from 1 to 5 with step 1, requeueTime 29,
    // one GPU entry for hB with two pairs, and three storage names of which the middle one is
    // empty.
    if (atLeast(10.1))
        s += " 28 1 1 5 1 29 1 \"hB\" 2 \"gpu_ut\" \"55\" \"gpu_mem\" \"9\" 3 \"s1\" \"\" \"s3\"";
    if (atLeast(10.108))
        s += " 1 \"instanceIds\" \"x\"";
    return s + ver;
}

// A job finish record with fixed values and one host and GPU entry, every
// string in place, owned by the record (released by freeLogRec).
struct jfnTestRecord {
    // Value-initialised, so pointers and counts not set below start as null and zero.
    logRec rec{};
    explicit jfnTestRecord() {
        rec.type = 10;
        rec.eventTime = 900;
        std::strcpy(rec.version, "10.108");
        jobFinishLog &j = rec.body.jobFinish;
        j.jobId = 5;
        j.userId = 6;
        std::strcpy(j.userName, "bob");
        j.numProcessors = 2;
        j.submitTime = 10;
        std::strcpy(j.queue, "q");
        std::strcpy(j.fromHost, "h0");
        // Each field gets its own strdup copy, because a test may free and replace one of them and
        // the rest are released singly later. additionalInfo, warningAction and chargedSAAP are
        // not in the list and stay as the initialisation left them; the golden line shows them
        // written as "".
        for (char **s : {&j.resReq,         &j.cwd,         &j.inFile,         &j.outFile,
                         &j.errFile,        &j.inFileSpool, &j.commandSpool,   &j.jobFile,
                         &j.jobName,        &j.command,     &j.dependCond,     &j.timeEvent,
                         &j.preExecCmd,     &j.mailUser,    &j.projectName,    &j.loginShell,
                         &j.rsvId,          &j.sla,         &j.licenseProject, &j.app,
                         &j.postExecCmd,    &j.jgroup,      &j.requeueEValues, &j.notifyCmd,
                         &j.jobDescription, &j.srcCluster,  &j.dstCluster,     &j.flow_id,
                         &j.outdir,         &j.subcwd})
            *s = strdup("");
        j.numExHosts = 1;
        // Arrays and strings come from calloc and strdup throughout, since freeLogRec releases the
        // whole record. Memory from new must not be put into these fields.
        j.execHosts = static_cast<char **>(std::calloc(1, sizeof(char *)));
        j.execHosts[0] = strdup("h1");
        j.jStatus = 64;
        j.hostFactor = 1;
        j.maxNumProcessors = 2;
        // Ten digits, but still below the 32-bit maximum of 2147483647.
        j.maxRMem = 2000000000;
        j.maxRSwap = 7;
        // -1 is also what the reader leaves here and in runtimeEstimation when a line is too old
        // to have the fields.
        j.warningTimePeriod = -1;
        j.runtimeEstimation = -1;
        j.numhRusage = 1;
        j.hRusage = static_cast<hostRusage *>(std::calloc(1, sizeof(hostRusage)));
        // 64 bytes hold a name of 63 characters and its terminator, the same limit the reader
        // keeps to for host usage names.
        j.hRusage[0].hostName = static_cast<char *>(std::calloc(64, 1));
        std::strcpy(j.hRusage[0].hostName, "h1");
        j.hRusage[0].mem = 10;
        j.hRusage[0].swap = 20;
        j.hRusage[0].utime = 30;
        j.hRusage[0].stime = 40;
        j.avgMem = 9;
        j.serial_job_energy = 1.5;
        // Has three decimals on purpose of the check below: the writer keeps two, so 0.126 becomes
        // 0.13 in the line and reads back as 0.13.
        j.cpi = 0.126;
        j.numGPURusages = 1;
        j.GPURusages = static_cast<GPURusage *>(std::calloc(1, sizeof(GPURusage)));
        j.GPURusages[0].hostname = strdup("h1");
        j.GPURusages[0].numkvs = 1;
        j.GPURusages[0].kvs = static_cast<keyVal *>(std::calloc(1, sizeof(keyVal)));
        j.GPURusages[0].kvs[0] = {strdup("gpu_ut"), strdup("55")};
    }
    // The record holds raw pointers, so a copy of this struct would release the same memory twice.
    // Pass it by reference, as the test cases do.
    ~jfnTestRecord() { freeLogRec(&rec); }
    jobFinishLog &j() { return rec.body.jobFinish; }
    // The old string is freed before the pointer is overwritten, or it would leak. strdup copies
    // the text before the temporary std::string is destroyed.
    void setRsvId(std::size_t len) {
        std::free(j().rsvId);
        j().rsvId = strdup(std::string(len, 'r').c_str());
    }
    // Drops the pairs already present, then adds the new ones in the given order, which is also
    // the order in which they are written.
    void setPairs(std::vector<std::pair<const char *, const char *>> pairs) {
        kvsFree(&j().kvs);
        for (const auto &[k, v] : pairs) kvsAdd(&j().kvs, k, v);
    }
};

// The quoted strings of a written line, in order (doubled quotes undone).
std::vector<std::string> jfnQuoted(const std::string &line) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        // Anything outside quotes is skipped, so numbers and bare host names take no index in the
        // result.
        if (line[i] != '"')
            continue;
        std::string s;
        for (++i; i < line.size(); ++i) {
            // A quote followed by another quote stands for one quote inside the string; a single
            // one ends it. For example """2*a"" ""b""" yields the one string "2*a" "b", with its
            // inner quotes.
            if (line[i] == '"') {
                if (i + 1 < line.size() && line[i + 1] == '"') {
                    s += '"';
                    ++i;
                    continue;
                }
                break;
            }
            s += line[i];
        }
        // Empty strings are kept as entries, since callers address fields by their position. A
        // string that the line ends in the middle of is added too.
        out.push_back(s);
    }
    return out;
}

}  // namespace

// Fixes the exact text of a written record, then reads it and writes it again, so that a change on
// either side alone makes the test fail.
TEST(JobFinishRecord, GoldenLineReadsBackEqual) {
    jfnTestRecord t;
    const std::string line = familyLineOf(t.rec);
    // The text also fixes the number formats: hostFactor 1 is written as 1.0, the job energy 1.5
    // as 1.500000 with six decimals, and cpi 0.126 as 0.13 with two.
    EXPECT_EQ(line,
              "\"JOB_FINISH\" \"10.108\" 900 5 6 0 2 10 0 0 0 \"bob\" \"q\" \"\" \"\" \"\" \"h0\" "
              "\"\" \"\" \"\" \"\" \"\" 0 1 \"h1\" 64 1.0 \"\" \"\" 0.000000 0.000000 0 0 0 0 0 0 "
              "0 0 0 0 0 0 0 0 0 0 0 \"\" \"\" 0 2 \"\" \"\" 0 2000000000 7 \"\" \"\" \"\" \"\" 0 "
              "\"\" 0 \"\" -1 \"\" \"\" \"\" \"\" -1 \"\" \"\" 0 \"\" 0 \"\" \"\" 0 1 h1 10 20 30 "
              "40 0 0 0 9 \"\" \"\" 0 \"\" 0 0 \"\" 0 0 \"\" 0 \"\" 0 \"\" 1.500000 0.13 0.00 "
              "0.00 0.00 0 0 0 0 1 \"h1\" 1 \"gpu_ut\" \"55\" 0 0\n");
    // The GPU entries stay in the record after the write.
    ASSERT_EQ(t.j().numGPURusages, 1);
    EXPECT_STREQ(t.j().GPURusages[0].hostname, "h1");

    familyReadLine r(line);
    ASSERT_EQ(r.rc, 0) << r.msg;
    const jobFinishLog &j = r.rec.body.jobFinish;
    // The record above never sets endTime; the reader takes it from the event time 900 in the head
    // of the line.
    EXPECT_EQ(j.endTime, 900);
    EXPECT_EQ(j.maxRMem, 2000000000);
    ASSERT_EQ(j.numhRusage, 1);
    // The GPU usage of h1 is merged into its host entry on reading.
    ASSERT_EQ(j.hRusage[0].params.count, 1);
    EXPECT_STREQ(j.hRusage[0].params.entries[0].key, "HOST_GPU_USAGE");
    // Rounding happens once. 0.13 is written as 0.13 again, which is why the second write can
    // equal the first.
    EXPECT_DOUBLE_EQ(j.cpi, 0.13);
    // Written back the same: a host entry's pairs are never written (its
    // count is always 0), so the merged pair does not show.
    EXPECT_EQ(familyLineOf(r.rec), line);
    familyReadEveryCut(line);
}

// Each case changes one thing in a fresh record, writes it and checks the line. The line must then
// also read back without error, even where the writer has shortened or moved a value.
TEST(JobFinishRecord, WriterFieldRules) {
    // set changes the record before the write. check gets the quoted strings of the line as well
    // as the raw line, because unquoted numbers can be checked only in the latter.
    struct Case {
        const char *what;
        std::function<void(jfnTestRecord &)> set;
        std::function<void(const std::vector<std::string> &, const std::string &)> check;
    };
    // Indexes among the quoted strings of the line, the head's two first.
    constexpr std::size_t kProject = 17, kShortRsv = 22, kLongRsv = 33;
    // The indexes hold for this record alone: JOB_FINISH is 0, the version 1 and "bob" 2, and the
    // single execution host takes 13. A second host name would move all three constants up by one.
    const Case cases[] = {
        {"rsvId of 119", [](jfnTestRecord &t) { t.setRsvId(119); },
         [&](const std::vector<std::string> &q, const std::string &) {
             // An ID of up to 119 characters goes into the early slot and leaves the late one
             // empty; from 120 on it is the other way round. The reader keeps the early value when
             // the late slot is empty, so either form gives back the ID.
             EXPECT_EQ(q[kShortRsv], std::string(119, 'r'));
             EXPECT_EQ(q[kLongRsv], "");
         }},
        {"rsvId of 120", [](jfnTestRecord &t) { t.setRsvId(120); },
         [&](const std::vector<std::string> &q, const std::string &) {
             EXPECT_EQ(q[kShortRsv], "");
             EXPECT_EQ(q[kLongRsv], std::string(120, 'r'));
         }},
        {"no host usage",
         [](jfnTestRecord &t) { freeHostRusageArray(&t.j().numhRusage, &t.j().hRusage); },
         [](const std::vector<std::string> &, const std::string &line) {
             // After the empty description come the extension count 0, the host usage count 0, two
             // further zero fields and avgMem 9. With no entries, the count is followed directly
             // by the next field.
             EXPECT_NE(line.find("\"\" 0 0 0 0 9 \"\""), std::string::npos) << line;
         }},
        {"energy figures",
         [](jfnTestRecord &t) {
             // 2.004 has to come out as 2.00. The five figures follow the order energy, cpi, gips,
             // gbs, gflops, so the untouched gbs appears as 0.00 between the two values set here.
             t.j().gips = 2.004;
             t.j().gflops = 7.5;
         },
         [](const std::vector<std::string> &, const std::string &line) {
             EXPECT_NE(line.find(" 1.500000 0.13 2.00 0.00 7.50 "), std::string::npos) << line;
         }},
        {"long project name",
         [](jfnTestRecord &t) {
             std::free(t.j().projectName);
             t.j().projectName = strdup(std::string(70, 'p').c_str());
         },
         [](const std::vector<std::string> &q, const std::string &) {
             // The project slot takes the first 59 characters of the 70. A full long name is read
             // from the extension pair with ID 1062 instead, as the version table shows.
             EXPECT_EQ(q[kProject], std::string(59, 'p'));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        jfnTestRecord t;
        c.set(t);
        int err = 0;
        const std::string line = familyLineOf(t.rec, &err);
        ASSERT_EQ(err, 0);
        const std::vector<std::string> q = jfnQuoted(line);
        // Stops the test before check uses operator[], which does no bounds check, on a list that
        // is too short.
        ASSERT_GT(q.size(), kLongRsv);
        c.check(q, line);
        familyReadLine r(line);
        EXPECT_EQ(r.rc, 0) << r.msg;
    }
}

// The value of the key instanceIds is taken apart into its quoted items and put together again on
// writing, while other keys pass through unchanged.
TEST(JobFinishRecord, InstanceIdsAreRewritten) {
    // The options are global to the process, so the old value is put back at the end; otherwise
    // later tests would write with the options of the last case.
    const int savedOptions = eventLogOptions;
    // With short hosts on, equal neighbours are folded, so "a" "a" "b" becomes "2*a" "b"; with the
    // option off each item stays. Text without quoted items, or with a quote left open, is written
    // as an empty string. The items with percent signs must come out as plain text, not be taken
    // as a print format.
    struct {
        int options;
        const char *value;
        const char *written;  // the pair's value as the line quotes it
    } cases[] = {
        {EVENT_LOG_SHORT_HOSTS, "\"a\" \"a\" \"b\"", "\"\"\"2*a\"\" \"\"b\"\"\""},
        {0, "\"a\" \"a\" \"b\"", "\"\"\"a\"\" \"\"a\"\" \"\"b\"\"\""},
        {EVENT_LOG_SHORT_HOSTS, "no items", "\"\""},
        {0, "x \"half", "\"\""},
        {0, "\"50%s\" \"%d%n\"", "\"\"\"50%s\"\" \"\"%d%n\"\"\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        setEventWriteOptions(c.options);
        jfnTestRecord t;
        // "other" has repeated items as well, so folding applied to the wrong key would show in
        // the line.
        t.setPairs({{"other", "\"a\" \"a\""}, {"instanceIds", c.value}});
        const std::string line = familyLineOf(t.rec);
        // Other keys keep their value as it is.
        const std::string tail =
            std::string(" 2 \"other\" \"\"\"a\"\" \"\"a\"\"\" \"instanceIds\" ") + c.written + "\n";
        // Needed before the subtraction below: with a shorter line the unsigned difference would
        // wrap round and substr would throw.
        ASSERT_GE(line.size(), tail.size());
        EXPECT_EQ(line.substr(line.size() - tail.size()), tail) << line;
        // The reader keeps the rewritten text: it does not expand it.
        familyReadLine r(line);
        ASSERT_EQ(r.rc, 0) << r.msg;
        ASSERT_EQ(r.rec.body.jobFinish.kvs.numkvs, 2);
        // Entry 1 is instanceIds, as pairs keep their order. jfnQuoted undoes the line's quoting
        // of the expected text, which leaves the plain value to compare with.
        EXPECT_EQ(r.rec.body.jobFinish.kvs.kvs[1].value, jfnQuoted(c.written)[0]);
    }
    setEventWriteOptions(savedOptions);
}

// Reads one line for each chosen version. The checks look at the fields that the newest gate adds
// and at the defaults of those that a later gate would bring, so a gate moved by one step is
// noticed.
TEST(JobFinishRecord, VersionTable) {
    struct Case {
        const char *version;
        std::function<void(const jobFinishLog &)> check;
    };
    const Case cases[] = {
        {"2",
         [](const jobFinishLog &j) {
             // A missing string field must be empty and not null: EXPECT_STREQ treats a null
             // pointer and "" as different.
             EXPECT_STREQ(j.mailUser, "");
             EXPECT_STREQ(j.projectName, "");
             EXPECT_STREQ(j.loginShell, "");
             EXPECT_STREQ(j.timeEvent, "");
             EXPECT_STREQ(j.subcwd, "");
             EXPECT_STREQ(j.jobDescription, "");
             EXPECT_EQ(j.exitStatus, 0);
             EXPECT_EQ(j.idx, 0);
             EXPECT_EQ(j.maxRMem, 0);
             // Without a field of its own before version 3, the maximum falls back to the
             // processor count, which is 4 in the line.
             EXPECT_EQ(j.maxNumProcessors, 4);
             EXPECT_EQ(j.warningTimePeriod, -1);
             EXPECT_EQ(j.runtimeEstimation, -1);
             EXPECT_EQ(j.submitExt, nullptr);
             EXPECT_EQ(j.hRusage, nullptr);
             EXPECT_EQ(j.numhRusage, 0);
             EXPECT_EQ(j.networks, nullptr);
             EXPECT_EQ(j.affinity, nullptr);
             EXPECT_EQ(j.allocSlots, nullptr);
             EXPECT_EQ(j.GPURusages, nullptr);
             EXPECT_EQ(j.storageInfo, nullptr);
             EXPECT_EQ(j.kvs.kvs, nullptr);
             EXPECT_EQ(j.kvs.numkvs, 0);
             EXPECT_EQ(j.index.indexRangeCnt, 0);
             EXPECT_EQ(j.requeueTime, 0);
             EXPECT_EQ(j.serial_job_energy, 0);
         }},
        {"2.5",
         [](const jobFinishLog &j) {
             EXPECT_STREQ(j.mailUser, "mail");
             EXPECT_STREQ(j.projectName, "proj");
             EXPECT_EQ(j.exitStatus, 7);
             EXPECT_EQ(j.maxNumProcessors, 4);
             EXPECT_STREQ(j.loginShell, "");
         }},
        {"3",
         [](const jobFinishLog &j) {
             EXPECT_EQ(j.maxNumProcessors, 8);
             EXPECT_STREQ(j.loginShell, "/bin/sh");
             // Version 3 itself does not pass the strict gate above 3, so timeEvent, idx and the
             // two memory figures keep their defaults.
             EXPECT_STREQ(j.timeEvent, "");
             EXPECT_EQ(j.idx, 0);
             EXPECT_EQ(j.maxRMem, 0);
             EXPECT_EQ(j.maxRSwap, 0);
         }},
        {"3.1",
         [](const jobFinishLog &j) {
             EXPECT_STREQ(j.timeEvent, "te");
             EXPECT_EQ(j.idx, 9);
             EXPECT_EQ(j.maxRMem, 11);
             EXPECT_EQ(j.maxRSwap, 12);
             EXPECT_STREQ(j.inFileSpool, "");
         }},
        {"5",
         [](const jobFinishLog &j) {
             EXPECT_STREQ(j.commandSpool, "cmds");
             // The same edge for the strict gate above 5; the next case shows the ID arriving at
             // 5.1.
             EXPECT_STREQ(j.rsvId, "");
         }},
        {"5.1", [](const jobFinishLog &j) { EXPECT_STREQ(j.rsvId, "rsv1"); }},
        {"6",
         [](const jobFinishLog &j) {
             EXPECT_STREQ(j.sla, "sla1");
             EXPECT_EQ(j.exceptMask, 13);
             EXPECT_STREQ(j.additionalInfo, "addi");
             EXPECT_EQ(j.exitInfo, 14);
             EXPECT_STREQ(j.warningAction, "warn");
             EXPECT_EQ(j.warningTimePeriod, 15);
             EXPECT_STREQ(j.chargedSAAP, "saap");
             EXPECT_STREQ(j.licenseProject, "");
         }},
        {"6.1",
         [](const jobFinishLog &j) {
             EXPECT_STREQ(j.licenseProject, "lic");
             EXPECT_STREQ(j.app, "");
         }},
        {"7.05",
         [](const jobFinishLog &j) {
             EXPECT_STREQ(j.app, "app1");
             EXPECT_STREQ(j.postExecCmd, "post");
             EXPECT_EQ(j.runtimeEstimation, 16);
             EXPECT_STREQ(j.jgroup, "/jg");
             EXPECT_STREQ(j.requeueEValues, "1 2");
             EXPECT_EQ(j.options2, 17);
             EXPECT_STREQ(j.notifyCmd, "notify");
             EXPECT_EQ(j.lastResizeTime, 18);
             EXPECT_STREQ(j.rsvId, "rsv1");  // an empty long ID keeps it
             EXPECT_STREQ(j.jobDescription, "");
         }},
        {"7.06",
         [](const jobFinishLog &j) {
             EXPECT_STREQ(j.jobDescription, "desc");
             // Nothing after the extension pairs, yet the project name is
             // still replaced from ID 1062.
             EXPECT_EQ(std::string(j.projectName), kJfnLongProject);
             EXPECT_EQ(j.numhRusage, 0);
             EXPECT_EQ(j.runLimit, 0);
             EXPECT_STREQ(j.srcCluster, "");
             EXPECT_EQ(j.num_network, 0);
             EXPECT_EQ(j.numAllocSlots, 0);
             EXPECT_EQ(j.numGPURusages, 0);
             EXPECT_EQ(j.kvs.numkvs, 0);
         }},
        {"9.11",
         [](const jobFinishLog &j) {
             ASSERT_EQ(j.num_network, 1);
             EXPECT_STREQ(j.networks[0].networkID, "net1");
             EXPECT_EQ(j.networks[0].num_window, 2);
             EXPECT_EQ(j.affinity, nullptr);
             EXPECT_EQ(j.serial_job_energy, 0);
         }},
        {"9.12",
         [](const jobFinishLog &j) {
             // Only the job energy exists at this version. The other four figures stay 0 rather
             // than taking values from what follows.
             EXPECT_EQ(j.serial_job_energy, 1.25);
             EXPECT_EQ(j.cpi, 0);
             EXPECT_EQ(j.gflops, 0);
         }},
        {"9.13",
         [](const jobFinishLog &j) {
             EXPECT_EQ(j.serial_job_energy, 1.5);
             EXPECT_EQ(j.cpi, 0.13);
             EXPECT_EQ(j.gips, 2.5);
             EXPECT_EQ(j.gbs, 3.5);
             EXPECT_EQ(j.gflops, 4.5);
             // The line counts 2 entries, but "2*hA" stands for two slots, so numAllocSlots is the
             // expanded number: hA, hA, hB.
             ASSERT_EQ(j.numAllocSlots, 3);
             EXPECT_STREQ(j.allocSlots[1], "hA");
             EXPECT_STREQ(j.allocSlots[2], "hB");
             EXPECT_EQ(j.numGPURusages, 0);
         }},
        {"10.108",
         [](const jobFinishLog &j) {
             EXPECT_EQ(j.ineligiblePendingTime, 28);
             ASSERT_EQ(j.index.indexRangeCnt, 1);
             EXPECT_EQ(j.index.indexRangeEnd[0], 5);
             EXPECT_EQ(j.requeueTime, 29);
             ASSERT_EQ(j.numhRusage, 2);
             // The GPU entry of the second host merges its first value.
             EXPECT_EQ(j.hRusage[0].params.count, 0);
             // The pair k read with the host entry stays first and the merged GPU pair is added
             // after it. Its value is "55" from gpu_ut; gpu_mem is found only in GPURusages, which
             // keeps both pairs.
             ASSERT_EQ(j.hRusage[1].params.count, 2);
             EXPECT_STREQ(j.hRusage[1].params.entries[0].key, "k");
             EXPECT_STREQ(j.hRusage[1].params.entries[1].key, "HOST_GPU_USAGE");
             EXPECT_STREQ(j.hRusage[1].params.entries[1].value, "55");
             EXPECT_EQ(j.hRusage[1].params.entries[1].extra, nullptr);
             ASSERT_EQ(j.numGPURusages, 1);
             EXPECT_EQ(j.GPURusages[0].numkvs, 2);
             ASSERT_EQ(j.numStorageInfo, 3);
             EXPECT_STREQ(j.storageInfo[0], "s1");
             // An empty storage name becomes a null pointer but still counts, so code that walks
             // storageInfo has to expect null entries.
             EXPECT_EQ(j.storageInfo[1], nullptr);
             EXPECT_STREQ(j.storageInfo[2], "s3");
             ASSERT_EQ(j.kvs.numkvs, 1);
             EXPECT_STREQ(j.kvs.kvs[0].value, "x");
             EXPECT_EQ(std::string(j.projectName), kJfnLongProject);
             EXPECT_EQ(j.avgMem, 21);
             EXPECT_EQ(j.srcJobId, 22);
             EXPECT_EQ(j.forwardTime, 24);
             EXPECT_EQ(j.totalProvisionTime, 26);
             EXPECT_STREQ(j.subcwd, "sub");
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        const std::string line = jfnLine(c.version);
        familyReadLine r(line);
        // Ends the test on a failed read, so that the checks never run on a record that was not
        // filled.
        ASSERT_EQ(r.rc, 0) << r.msg << "\n" << line;
        const jobFinishLog &j = r.rec.body.jobFinish;
        EXPECT_EQ(j.jobId, 1);
        EXPECT_EQ(j.startTime, 103);
        EXPECT_EQ(j.endTime, 900);
        EXPECT_STREQ(j.fromHost, "hostS");
        // The CPU time is the sum of the first two usage figures, 2.5 + 1.5.
        EXPECT_FLOAT_EQ(j.cpuTime, 4.0f);
        c.check(j);
    }
    familyReadEveryCut(jfnLine("10.108"));
}

// Covers limits and failures in the part of the line that all versions share, and the list rules
// that depend on the version.
TEST(JobFinishRecord, LeadingFieldRules) {
    const std::string u59(59, 'u'), u60(60, 'u');
    struct Case {
        const char *what;
        std::string line;
        int err;
        const char *msg;  // in eventErrMsg when failing
        std::function<void(const jobFinishLog &)> check;
    };
    // Puts another user name into a good line. The 7 is the length of "alice" with its quotes, so
    // it must change if the name in jfnLine does.
    auto withUser = [](const std::string &user) {
        std::string l = jfnLine("7.05");
        const std::size_t at = l.find("\"alice\"");
        return l.replace(at, 7, "\"" + user + "\"");
    };
    // Usage figures of -1 give a CPU time of 0, not -2. A user name may have 1 to 59 characters. A
    // count of 99999999 with a single name after it must end as a format error at the first
    // missing name, and the unclosed second name must be reported with its index, execHosts[1].
    const Case cases[] = {
        {"usage not available",
         jfnLine("2", "", " 1 \"hA\"", " -1 -1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"), 0, "",
         [](const jobFinishLog &j) { EXPECT_EQ(j.cpuTime, 0.0f); }},
        {"userName of 59", withUser(u59), 0, "",
         [&](const jobFinishLog &j) { EXPECT_EQ(std::string(j.userName), u59); }},
        {"userName of 60", withUser(u60), ZJQE_EVENT_FORMAT, "userName", nullptr},
        {"empty userName", withUser(""), ZJQE_EVENT_FORMAT, "userName", nullptr},
        {"numExHosts -1", jfnLine("7.05", "", " -1"), ZJQE_BAD_ARG, "", nullptr},
        {"host count beyond the line", jfnLine("7.05", "", " 99999999 \"a\""), ZJQE_EVENT_FORMAT,
         "execHosts[", nullptr},
        {"entry expanded at 6", jfnLine("6", "", " 2 \"2*hX\" \"hY\""), 0, "",
         [](const jobFinishLog &j) {
             // From version 6 on, "2*hX" is expanded while reading, so the count grows from the 2
             // in the line to 3.
             ASSERT_EQ(j.numExHosts, 3);
             EXPECT_STREQ(j.execHosts[0], "hX");
             EXPECT_STREQ(j.execHosts[1], "hX");
             EXPECT_STREQ(j.execHosts[2], "hY");
         }},
        {"entry kept at 5.1", jfnLine("5.1", "", " 1 \"2*hX\""), 0, "",
         [](const jobFinishLog &j) {
             ASSERT_EQ(j.numExHosts, 1);
             EXPECT_STREQ(j.execHosts[0], "2*hX");
         }},
        {"broken host name",
         withUser("alice").substr(0, withUser("alice").find(" 1 \"hA\"")) + " 2 \"hX\" \"hY",
         ZJQE_EVENT_FORMAT, "execHosts[1]", nullptr},
        {"short usage", jfnLine("7.05", "", " 1 \"hA\"", " 1 2 3"), ZJQE_EVENT_FORMAT,
         "zqvRusage 19 fields", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        familyReadLine r(c.line);
        EXPECT_EQ(r.err, c.err) << r.msg;
        if (c.err != 0) {
            // An empty expected text is found in any message, so those cases check the error code
            // alone.
            EXPECT_NE(r.msg.find(c.msg), std::string::npos) << r.msg;
        } else if (c.check) {
            c.check(r.rec.body.jobFinish);
        }
    }

    // numAskedHosts -1 reads no names and stays -1.
    std::string asked = jfnLine("7.05");
    // The 9 is the length of the replaced text, including its leading space. The names have to go
    // together with the count, since none are read after -1.
    asked.replace(asked.find(" 1 \"ask1\""), 9, " -1");
    familyReadLine ra(asked);
    ASSERT_EQ(ra.rc, 0) << ra.msg;
    EXPECT_EQ(ra.rec.body.jobFinish.numAskedHosts, -1);
    EXPECT_EQ(ra.rec.body.jobFinish.askedHosts, nullptr);

    // Two extension pairs with one ID keep the second value.
    std::string ext = jfnLine("7.06");
    const std::string one = " 1 1062 \"" + kJfnLongProject + "\"";
    ext.replace(ext.find(one), one.size(), " 2 77 \"first\" 77 \"second\"");
    familyReadLine re(ext);
    ASSERT_EQ(re.rc, 0) << re.msg;
    EXPECT_STREQ(findIdValue(re.rec.body.jobFinish.submitExt, 77), "second");
    EXPECT_STREQ(re.rec.body.jobFinish.projectName, "proj");  // no ID 1062
}

// Every case starts from the fullest line and cuts it or changes one place, so each rule for the
// later fields is tested with everything before it intact.
TEST(JobFinishRecord, LaterFieldRules) {
    const std::string full = jfnLine("10.108");
    // Keeps the line up to and including the first place where the marker occurs. The marker must
    // occur in the line and be long enough to match nowhere earlier.
    auto cutAfter = [&](const std::string &marker) {
        return full.substr(0, full.find(marker) + marker.size());
    };
    // Changes the first match only. If the text is not found, replace throws out_of_range, so a
    // case cannot silently run on an unchanged line.
    auto replaced = [&](const std::string &from, const std::string &to) {
        std::string l = full;
        return l.replace(l.find(from), from.size(), to);
    };
    const std::string h63(63, 'h'), h64(64, 'h');
    struct Case {
        const char *what;
        std::string line;
        int err;
        // Null means that the message must hold nothing beyond the prefix; an empty string leaves
        // the message unchecked.
        const char *msg;
        std::function<void(const jobFinishLog &)> check;
    };
    const Case cases[] = {
        {"ends after requeueTime", cutAfter(" 1 5 1 29"), 0, "",
         [](const jobFinishLog &j) {
             // A line may stop after requeueTime and still be valid. The GPU, storage and closing
             // pair parts are then empty, and hB keeps only its own pair k.
             EXPECT_EQ(j.requeueTime, 29);
             EXPECT_EQ(j.numGPURusages, 0);
             EXPECT_EQ(j.numStorageInfo, 0);
             EXPECT_EQ(j.kvs.numkvs, 0);
             ASSERT_EQ(j.numhRusage, 2);
             EXPECT_EQ(j.hRusage[1].params.count, 1);
         }},
        {"storage count not a number", cutAfter(" \"gpu_mem\" \"9\"") + " x", 0, "",
         [](const jobFinishLog &j) {
             // A storage count that is not a number is no error: reading succeeds with no storage
             // names and no closing pairs. Broken closing pairs, in the cases that follow, do
             // fail.
             EXPECT_EQ(j.numStorageInfo, 0);
             EXPECT_EQ(j.storageInfo, nullptr);
             EXPECT_EQ(j.kvs.numkvs, 0);
         }},
        {"broken closing pair", cutAfter(" \"s3\"") + " 1 \"instanceIds\" \"x", ZJQE_EVENT_FORMAT,
         nullptr, nullptr},
        {"closing pair missing", cutAfter(" \"s3\"") + " 2 \"k\" \"v\"", ZJQE_EVENT_FORMAT, nullptr,
         nullptr},
        {"GPU entry without pairs",
         replaced(" \"hB\" 2 \"gpu_ut\" \"55\" \"gpu_mem\" \"9\"", " \"hB\" 0"), 0, "",
         [](const jobFinishLog &j) { EXPECT_EQ(j.hRusage[1].params.count, 1); }},
        {"GPU entry of an unknown host",
         replaced(" 1 \"hB\" 2 \"gpu_ut\"", " 1 \"hZ\" 2 \"gpu_ut\""), 0, "",
         [](const jobFinishLog &j) {
             // A GPU entry whose host has no usage entry is kept in GPURusages but merged nowhere,
             // so hB still has just its own pair.
             EXPECT_EQ(j.hRusage[0].params.count, 0);
             EXPECT_EQ(j.hRusage[1].params.count, 1);
             EXPECT_EQ(j.numGPURusages, 1);
         }},
        {"host usage name of 63", replaced(" 2 hA 10", " 2 " + h63 + " 10"), 0, "",
         [&](const jobFinishLog &j) { EXPECT_EQ(std::string(j.hRusage[0].hostName), h63); }},
        {"host usage name of 64", replaced(" 2 hA 10", " 2 " + h64 + " 10"), ZJQE_EVENT_FORMAT,
         "host name mem swap utime stime", nullptr},
        {"host usage short", replaced(" hA 10 20 30 40 0", " hA 10 20"), ZJQE_EVENT_FORMAT,
         "host name mem swap utime stime", nullptr},
        {"negative host usage count", replaced(" 2 hA 10", " -2 hA 10"), ZJQE_NO_MEM, "", nullptr},
        {"32-bit memory figures", replaced(" \"te\" 9 11 12", " \"te\" 9 -2147483648 2147483647"),
         0, "",
         [](const jobFinishLog &j) {
             // Both ends of the 32-bit range must come through without a change of sign or value.
             EXPECT_EQ(j.maxRMem, INT32_MIN);
             EXPECT_EQ(j.maxRSwap, INT32_MAX);
         }},
        {"bad affinity", replaced(" 2 \"\" 1.5", " 2 \"{[x\" 1.5"), ZJQE_EVENT_FORMAT, nullptr,
         nullptr},
        {"bad energy", replaced(" 1.5 0.13 2.5", " 1.5 0.13 z"), ZJQE_EVENT_FORMAT,
         "number of gips", nullptr},
        {"allocSlots -1", replaced(" 4.5 2 \"2*hA\" \"hB\"", " 4.5 -1"), ZJQE_BAD_ARG, "", nullptr},
        {"bad range", replaced(" 28 1 1 5 1 29", " 28 1 1 x"), ZJQE_EVENT_FORMAT,
         "index.indexRangeStart", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        familyReadLine r(c.line);
        EXPECT_EQ(r.err, c.err) << r.msg << "\n" << c.line;
        if (c.err != 0 && c.msg) {
            EXPECT_NE(r.msg.find(c.msg), std::string::npos) << r.msg;
        }
        // These failures add no field name, so the message is exactly the record name and the
        // event time.
        if (c.err != 0 && !c.msg) {
            EXPECT_EQ(r.msg, "JOB_FINISH 900") << "only the prefix";
        }
        if (c.err == 0 && c.check)
            c.check(r.rec.body.jobFinish);
    }
}
