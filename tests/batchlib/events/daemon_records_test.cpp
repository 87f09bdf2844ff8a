// Tests of the master daemon's start, stop and log switch records.
#include "batchlib/events/daemon_records.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "tests/batchlib/events/record_lines.h"

using evrec_test::familyLineOf;
using evrec_test::familyReadEveryCut;
using evrec_test::familyReadLine;

namespace {

logRec daemonRec(int type) {
    logRec rec{};
    rec.type = type;
    rec.eventTime = 100;
    return rec;
}

}  // namespace

TEST(DaemonRecords, GoldenLinesReadBack) {
    logRec start = daemonRec(15);
    std::strcpy(start.body.qhbStart.master, "hm");
    std::strcpy(start.body.qhbStart.cluster, "c1");
    start.body.qhbStart.numHosts = 5;
    start.body.qhbStart.numQueues = 3;
    const std::string startLine = familyLineOf(start);
    EXPECT_EQ(startLine, "\"QHB_START\" \"10.108\" 100 \"hm\" \"c1\" 5 3\n");

    logRec die = daemonRec(8);
    std::strcpy(die.body.qhbDie.master, "hm");
    die.body.qhbDie.numRemoveJobs = 2;
    die.body.qhbDie.exitCode = -1;
    std::strcpy(die.body.qhbDie.message, "say \"hi\"");
    die.body.qhbDie.numHostStautsLogs = 4;
    const std::string dieLine = familyLineOf(die);
    EXPECT_EQ(dieLine, "\"QHB_DIE\" \"10.108\" 100 \"hm\" 2 -1 \"say \"\"hi\"\"\" 4\n");

    logRec sw = daemonRec(43);
    sw.body.logSwitch.lastJobId = 4711;
    const std::string swLine = familyLineOf(sw);
    // The body ends with a blank before the line end.
    EXPECT_EQ(swLine, "\"LOG_SWITCH\" \"10.108\" 100 4711 \n");

    familyReadLine s(startLine);
    ASSERT_EQ(s.rc, 0) << s.msg;
    EXPECT_STREQ(s.rec.body.qhbStart.master, "hm");
    EXPECT_STREQ(s.rec.body.qhbStart.cluster, "c1");
    EXPECT_EQ(s.rec.body.qhbStart.numHosts, 5);
    EXPECT_EQ(s.rec.body.qhbStart.numQueues, 3);

    familyReadLine d(dieLine);
    ASSERT_EQ(d.rc, 0) << d.msg;
    EXPECT_STREQ(d.rec.body.qhbDie.master, "hm");
    EXPECT_EQ(d.rec.body.qhbDie.numRemoveJobs, 2);
    EXPECT_EQ(d.rec.body.qhbDie.exitCode, -1);
    EXPECT_STREQ(d.rec.body.qhbDie.message, "say \"hi\"");
    EXPECT_EQ(d.rec.body.qhbDie.numHostStautsLogs, 4);

    familyReadLine w(swLine);
    ASSERT_EQ(w.rc, 0) << w.msg;
    EXPECT_EQ(w.rec.body.logSwitch.lastJobId, 4711);

    for (const std::string &line : {startLine, dieLine, swLine}) familyReadEveryCut(line);
}

TEST(DaemonRecords, QhbStartFieldLimits) {
    const std::string c39(39, 'c');
    const std::string m63(63, 'm');
    struct {
        std::string body;
        int err;
        const char *diag;
    } cases[] = {
        {" \"\" \"\" 1 2", 0, nullptr},
        {" \"" + m63 + "\" \"" + c39 + "\" 1 2", 0, nullptr},
        {" \"" + m63 + "m\" \"c\" 1 2", ZJQE_EVENT_FORMAT, ": master"},
        {" \"m\" \"" + c39 + "c\" 1 2", ZJQE_EVENT_FORMAT, ": cluster"},
        {" \"m\" \"c\" 1", ZJQE_EVENT_FORMAT, ": numHosts numQueues"},
        {" \"m\" \"c", ZJQE_EVENT_FORMAT, ": cluster"},
        {" \"m\"", ZJQE_EVENT_FORMAT, ": cluster"},
    };
    for (const auto &c : cases) {
        familyReadLine r("\"QHB_START\" \"10.108\" 100" + c.body);
        EXPECT_EQ(r.err, c.err) << c.body;
        if (c.diag) {
            EXPECT_NE(r.msg.find(c.diag), std::string::npos) << r.msg;
        } else {
            EXPECT_EQ(r.rec.body.qhbStart.numQueues, 2);
        }
    }
    familyReadLine last("\"QHB_START\" \"10.108\" 100 \"m\" \"" + c39 + "\" 1 2");
    EXPECT_EQ(std::string(last.rec.body.qhbStart.cluster), c39);
}

TEST(DaemonRecords, QhbDieVersionGates) {
    const std::string body = " \"hm\" 2 3 \"why\" 9";
    struct {
        const char *version;
        const char *message;
        int hostStatus;
    } cases[] = {
        {"5.9", "", 0},      {"6", "why", 0},      {"9.11", "why", 0},
        {"9.111", "why", 9}, {"10.108", "why", 9},
    };
    for (const auto &c : cases) {
        familyReadLine r(std::string("\"QHB_DIE\" \"") + c.version + "\" 100" + body);
        ASSERT_EQ(r.rc, 0) << c.version << r.msg;
        EXPECT_EQ(r.rec.body.qhbDie.exitCode, 3);
        EXPECT_STREQ(r.rec.body.qhbDie.message, c.message) << c.version;
        EXPECT_EQ(r.rec.body.qhbDie.numHostStautsLogs, c.hostStatus) << c.version;
    }
}

TEST(DaemonRecords, QhbDieFailures) {
    const std::string m511(511, 'x');
    struct {
        std::string body;
        const char *diag;
    } cases[] = {
        {" \"hm\" 2", ": numRemoveJobs exitCode"},
        {" \"hm\" 2 3", ": message"},
        {" \"hm\" 2 3 \"" + m511 + "x\" 1", ": message"},
        {" \"hm\" 2 3 \"m\"", ": numHostStautsLogs"},
        {" \"hm\" 2 3 \"m\" x", ": numHostStautsLogs"},
    };
    for (const auto &c : cases) {
        familyReadLine r("\"QHB_DIE\" \"10.108\" 100" + c.body);
        EXPECT_EQ(r.err, ZJQE_EVENT_FORMAT) << c.body;
        EXPECT_NE(r.msg.find(c.diag), std::string::npos) << r.msg;
    }
    // The count's diagnostic carries one number in its brackets.
    familyReadLine r("\"QHB_DIE\" \"10.108\" 100 \"hm\" 2 3 \"m\" x");
    EXPECT_EQ(r.msg, "QHB_DIE 100 offset[36]: numHostStautsLogs");
    familyReadLine one("\"QHB_START\" \"10.108\" 100 \"m\" \"c\" 1");
    EXPECT_EQ(one.msg, "QHB_START 100 offset[33:2]: numHosts numQueues");
    familyReadLine ok("\"QHB_DIE\" \"10.108\" 100 \"hm\" 2 3 \"" + m511 + "\" 1");
    EXPECT_EQ(ok.rc, 0);
    EXPECT_EQ(std::strlen(ok.rec.body.qhbDie.message), 511u);
}

TEST(DaemonRecords, LogSwitchNeedsItsNumber) {
    familyReadLine bad("\"LOG_SWITCH\" \"10.108\" 100 x");
    EXPECT_EQ(bad.err, ZJQE_EVENT_FORMAT);
    EXPECT_NE(bad.msg.find(": lastJobId"), std::string::npos) << bad.msg;
    familyReadLine neg("\"LOG_SWITCH\" \"10.108\" 100 -7");
    EXPECT_EQ(neg.rc, 0);
    EXPECT_EQ(neg.rec.body.logSwitch.lastJobId, -7);
}

TEST(DaemonRecords, WriteFailuresAreReported) {
    // A file that takes no output: every writer, the line end alone included,
    // reports the failed write.
    FILE *fp = std::fopen("/dev/full", "w");
    ASSERT_NE(fp, nullptr);
    std::setvbuf(fp, nullptr, _IONBF, 0);
    qhbStartLog start{};
    qhbDieLog die{};
    logSwitchLog sw{};
    EXPECT_EQ(writeQhbStart(fp, &start), ZJQE_SYS_CALL);
    EXPECT_EQ(writeQhbDie(fp, &die), ZJQE_SYS_CALL);
    EXPECT_EQ(writeLogSwitch(fp, &sw), ZJQE_SYS_CALL);
    std::fclose(fp);

    // The line end alone failing is a failed write too.
    qhbStartLog st{};
    std::strcpy(st.master, "m");
    qhbDieLog dd{};
    std::strcpy(dd.master, "m");
    struct {
        std::string body;
        std::function<int(FILE *)> write;
    } ends[] = {
        {" \"m\" \"\" 0 0", [&](FILE *f) { return writeQhbStart(f, &st); }},
        {" \"m\" 0 0 \"\" 0", [&](FILE *f) { return writeQhbDie(f, &dd); }},
        {" 0 ", [&](FILE *f) { return writeLogSwitch(f, &sw); }},
    };
    for (const auto &e : ends) {
        evrec_test::limitedSink sink{"", e.body.size()};
        FILE *lim = evrec_test::openLimitedSink(&sink);
        ASSERT_NE(lim, nullptr);
        EXPECT_EQ(e.write(lim), ZJQE_SYS_CALL) << e.body;
        std::fclose(lim);
        EXPECT_EQ(sink.taken, e.body);
    }

    logRec none{};
    none.type = 54;
    int err = 0;
    EXPECT_EQ(familyLineOf(none, &err), "");
    EXPECT_EQ(err, ZJQE_UNKNOWN_EVENT);
}
