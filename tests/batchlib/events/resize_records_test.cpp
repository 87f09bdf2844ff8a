// Tests of the job resize request, notification, cancel, release and resize
// records.
#include "batchlib/events/resize_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "batchlib/events/affinity_alloc.h"
#include "batchlib/events/event_write.h"
#include "tests/batchlib/events/record_lines.h"
#include "tests/fakes/log_capture.h"

using evrec_test::familyLineOf;
using evrec_test::familyReadEveryCut;
using evrec_test::familyReadLine;

namespace {

const char *const kRszAffinity = "{s;1;[16.67;hostA(0;/0/0/0:c:s:0;)(0;/0/1/0:c:s:0;)]}";

char rszHostA[] = "hostA";
char rszHostB[] = "hostB";
char rszUser[] = "alice";
char rszCmd[] = "notify.sh \"now\"";

logRec rszRec(int type) {
    logRec rec{};
    rec.type = type;
    rec.eventTime = 9;
    return rec;
}

// The names of a list as strings, to compare in one go.
std::vector<std::string> rszNames(int count, char **names) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.emplace_back(names[i] ? names[i] : "(null)");
    return out;
}

// The LOG_ERR lines logged while capture was alive.
std::vector<std::string> rszErrLines() {
    std::vector<std::string> out;
    for (const auto &[level, text] : LogCapture::lines())
        if (level == LOG_ERR)
            out.push_back(text);
    return out;
}

// Writes rec's body with writer into a stream that takes only limit bytes.
template <typename Body, typename Writer>
int rszWriteLimited(Writer writer, const Body &body, std::size_t limit, std::string *taken) {
    evrec_test::limitedSink sink{"", limit};
    FILE *fp = evrec_test::openLimitedSink(&sink);
    const int rc = writer(fp, &body);
    std::fclose(fp);
    *taken = sink.taken;
    return rc;
}

// Every write of body that runs out of room fails with 54, the line end
// alone included; the full room gives 0 and the whole body.
template <typename Body, typename Writer>
void rszEveryShortWriteFails(Writer writer, const Body &body, const std::string &whole) {
    std::string taken;
    for (std::size_t limit = 0; limit < whole.size(); ++limit)
        EXPECT_EQ(rszWriteLimited(writer, body, limit, &taken), ZJQE_SYS_CALL) << limit;
    EXPECT_EQ(rszWriteLimited(writer, body, whole.size(), &taken), 0);
    EXPECT_EQ(taken, whole);
}

}  // namespace

TEST(ResizeRecords, GoldenLinesReadBack) {
    const int savedOptions = eventLogOptions;
    setEventWriteOptions(EVENT_LOG_SHORT_HOSTS);
    char affinityText[128];
    std::strcpy(affinityText, kRszAffinity);
    affinityJobData *affinity = parseAffinityAllocField(affinityText);
    ASSERT_NE(affinity, nullptr);
    char *twoHosts[] = {rszHostA, rszHostB};
    char *slots[] = {rszHostA, rszHostA, rszHostB};
    char *four[] = {rszHostA, rszHostA, rszHostA, rszHostA};
    jobResizeTrigger trigger{{7, -8, 9}};

    logRec req = rszRec(83);
    req.body.jobResizeRequest = {1234, 5, 16, 501, rszUser, rszCmd, 2, 8, 11};
    logRec start = rszRec(60);
    start.body.jobResizeNotifyStart = {1234, 5, 77, 2, twoHosts, 3, 12, 3, slots};
    logRec accept = rszRec(61);
    accept.body.jobResizeNotifyAccept = {1234, 5, 77, 4000, 4001, 1, 13};
    logRec done = rszRec(62);
    done.body.jobResizeNotifyDone = {1234, 5, 77, 2, 14};
    logRec cancel = rszRec(64);
    cancel.body.jobResizeCancel = {1234, 5, 501, rszUser, 15};
    logRec release = rszRec(63);
    release.body.jobResizeRelease = {1234, 5,        66,       1,  501, rszUser, rszCmd,
                                     2,    twoHosts, affinity, 16, 3,   slots};
    logRec resize = rszRec(65);
    jobResizeLog &rs = resize.body.jobResize;
    rs.jobId = 1234;
    rs.idx = 5;
    rs.startTime = 0x100000005LL;  // beyond 32 bits: written as 5
    rs.userId = 501;
    std::strcpy(rs.userName, "alice");
    rs.resizeType = 2;
    rs.lastResizeStartTime = 4294967295LL;  // read back as -1
    rs.lastResizeFinishTime = 1700000000;
    rs.numExecHosts = 2;
    rs.execHosts = twoHosts;
    rs.numResizeHosts = 3;
    rs.resizeHosts = slots;
    rs.affinity = affinity;
    rs.allocSlots = four;
    rs.numAllocSlots = 4;
    rs.numResizeSlots = 0;
    rs.hasTrigger = 1;
    rs.trigger = &trigger;

    const std::string aff = std::string(" \"") + kRszAffinity + "\"";
    const struct {
        const logRec *rec;
        std::string line;
    } cases[] = {
        {&req,
         "\"JOB_RESIZE_REQUEST\" \"10.108\" 9 1234 5 16 501 \"alice\" "
         "\"notify.sh \"\"now\"\"\" 2 8 11\n"},
        {&start,
         "\"JOB_RESIZE_NOTIFY_START\" \"10.108\" 9 1234 5 77 2 \"hostA\" \"hostB\" 3 12 "
         "2 \"2*hostA\" \"hostB\"\n"},
        {&accept, "\"JOB_RESIZE_NOTIFY_ACCEPT\" \"10.108\" 9 1234 5 77 4000 4001 1 13\n"},
        {&done, "\"JOB_RESIZE_NOTIFY_DONE\" \"10.108\" 9 1234 5 77 2 14\n"},
        {&cancel, "\"JOB_RESIZE_CANCEL\" \"10.108\" 9 1234 5 501 \"alice\" 15\n"},
        {&release,
         "\"JOB_RESIZE_RELEASE\" \"10.108\" 9 1234 5 66 1 501 \"alice\" "
         "\"notify.sh \"\"now\"\"\" 2 \"hostA\" \"hostB\"" +
             aff + " 16 2 \"2*hostA\" \"hostB\"\n"},
        {&resize,
         "\"JOB_RESIZE\" \"10.108\" 9 1234 5 5 501 \"alice\" 2 -1 1700000000 2 \"hostA\" "
         "\"hostB\" 2 \"2*hostA\" \"hostB\"" +
             aff + " 1 \"4*hostA\" 0 1 7 -8 9\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        const std::string line = familyLineOf(*c.rec);
        EXPECT_EQ(line, c.line);
        familyReadLine back(line);
        ASSERT_EQ(back.rc, 0) << back.msg;
        EXPECT_EQ(familyLineOf(back.rec), c.line);
        familyReadEveryCut(line);
    }

    // The expanded lists and the values that only the read record shows.
    familyReadLine s(cases[1].line);
    const jobResizeNotifyStartLog &ns = s.rec.body.jobResizeNotifyStart;
    EXPECT_EQ(rszNames(ns.numResizeHosts4Slots, ns.resizeHosts4Slots),
              (std::vector<std::string>{"hostA", "hostA", "hostB"}));
    familyReadLine r(cases[6].line);
    const jobResizeLog &rr = r.rec.body.jobResize;
    EXPECT_EQ(rr.startTime, 5);
    EXPECT_EQ(rr.lastResizeStartTime, -1);
    EXPECT_EQ(rszNames(rr.numResizeHosts, rr.resizeHosts),
              (std::vector<std::string>{"hostA", "hostA", "hostB"}));
    EXPECT_EQ(rszNames(rr.numAllocSlots, rr.allocSlots),
              (std::vector<std::string>{"hostA", "hostA", "hostA", "hostA"}));
    EXPECT_EQ(rr.numResizeSlots, 0);
    EXPECT_EQ(rr.resizeSlots, nullptr);
    ASSERT_NE(rr.affinity, nullptr);
    EXPECT_EQ(rr.affinity->numAlloc4Resreq, 1);
    ASSERT_NE(rr.trigger, nullptr);
    EXPECT_EQ(rr.trigger->value[1], -8);

    // Without joining, every name is written.
    setEventWriteOptions(0);
    EXPECT_EQ(familyLineOf(start),
              "\"JOB_RESIZE_NOTIFY_START\" \"10.108\" 9 1234 5 77 2 \"hostA\" "
              "\"hostB\" 3 12 3 \"hostA\" \"hostA\" \"hostB\"\n");
    eventLogOptions = savedOptions;
    freeAffinityJobData(affinity);
    std::free(affinity);
}

TEST(ResizeRecords, NotifyStartVersions) {
    const struct {
        std::string line;
        int flags;
        int next;
        std::vector<std::string> slots;
    } cases[] = {
        {"\"JOB_RESIZE_NOTIFY_START\" \"9\" 9 1 0 7 1 \"hostA\"", 0, -1, {}},
        {"\"JOB_RESIZE_NOTIFY_START\" \"9.1\" 9 1 0 7 1 \"hostA\" 3", 3, -1, {}},
        {"\"JOB_RESIZE_NOTIFY_START\" \"9.11\" 9 1 0 7 1 \"hostA\" 3 12", 3, 12, {}},
        {"\"JOB_RESIZE_NOTIFY_START\" \"9.13\" 9 1 0 7 1 \"hostA\" 3 12 2 \"2*hostA\" \"hostB\"",
         3,
         12,
         {"hostA", "hostA", "hostB"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        familyReadLine r(c.line);
        ASSERT_EQ(r.rc, 0) << r.msg;
        const jobResizeNotifyStartLog &b = r.rec.body.jobResizeNotifyStart;
        EXPECT_EQ(b.notifyId, 7);
        EXPECT_EQ(rszNames(b.numResizeHosts, b.resizeHosts), (std::vector<std::string>{"hostA"}));
        EXPECT_EQ(b.flags, c.flags);
        EXPECT_EQ(b.nextStatusNo, c.next);
        EXPECT_EQ(rszNames(b.numResizeHosts4Slots, b.resizeHosts4Slots), c.slots);
    }
}

// A host count of 0 where the record needs hosts: 46, the diagnostic left
// at its prefix, and one line logged.
TEST(ResizeRecords, ZeroHostCountsFailWithOneLogLine) {
    const struct {
        const char *line;
        const char *logged;
    } cases[] = {
        {"\"JOB_RESIZE_NOTIFY_START\" \"10.108\" 9 1234 5 7 0 3 12 1 \"hostA\"",
         "readJobResizeNotifyStart: The numResizeHosts for JOB_RESIZE_NOTIFY_START is zero for "
         "job <1234>"},
        {"\"JOB_RESIZE_NOTIFY_START\" \"9.13\" 9 1234 5 7 1 \"hostA\" 3 12 0",
         "readJobResizeNotifyStart: The numResizeHosts4Slots for JOB_RESIZE_NOTIFY_START is zero "
         "for job <1234>"},
        {"\"JOB_RESIZE_RELEASE\" \"10.108\" 9 1234 5 66 1 501 \"alice\" \"cmd\" 0 \"\" 16 0",
         "readJobResizeRelease: The numResizeHosts for JOB_RESIZE_RELEASE is zero for job <1234>"},
        {"\"JOB_RESIZE\" \"10.108\" 9 1234 5 5 501 \"alice\" 2 0 0 0 1 \"hostB\" \"\" 1 \"hostA\" "
         "0 0",
         "readJobResize: The number of execution hosts is zero for job <1234[5]>"},
        {"\"JOB_RESIZE\" \"10.108\" 9 1234 5 5 501 \"alice\" 2 0 0 1 \"hostA\" 0 \"\" 1 \"hostA\" "
         "0 0",
         "readJobResize: The numResizeHosts for JOB_RESIZE is zero for job <1234>"},
        {"\"JOB_RESIZE\" \"9.13\" 9 1234 5 5 501 \"alice\" 2 0 0 1 \"hostA\" 1 \"hostB\" \"\" 0 0 "
         "0",
         "readJobResize: The number of slot execution hosts is zero for job <1234[5]>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        LogCapture log;
        familyReadLine r(c.line);
        EXPECT_EQ(r.err, ZJQE_EVENT_FORMAT);
        EXPECT_EQ(r.msg.find("offset"), std::string::npos) << r.msg;
        EXPECT_EQ(rszErrLines(), (std::vector<std::string>{c.logged}));
    }
}

TEST(ResizeRecords, AcceptDoneAndCancelGates) {
    const struct {
        std::string line;
        int next;
        int err;
        const char *msg;
    } cases[] = {
        {"\"JOB_RESIZE_NOTIFY_ACCEPT\" \"9.1\" 9 1 0 7 40 41 2", -1, 0, ""},
        {"\"JOB_RESIZE_NOTIFY_ACCEPT\" \"9.11\" 9 1 0 7 40 41 2 13", 13, 0, ""},
        {"\"JOB_RESIZE_NOTIFY_ACCEPT\" \"9.11\" 9 1 0 7 40 41 2", 0, ZJQE_EVENT_FORMAT,
         "nextStatusNo"},
        {"\"JOB_RESIZE_NOTIFY_ACCEPT\" \"9.1\" 9 1 0 7 40 41", 0, ZJQE_EVENT_FORMAT,
         "offset[36:6]: jodId idx notifyId, resizeNotifyCmdPid resizeNotifyCmdPGid status"},
        {"\"JOB_RESIZE_NOTIFY_DONE\" \"9.1\" 9 1 0 7 2", -1, 0, ""},
        {"\"JOB_RESIZE_NOTIFY_DONE\" \"9.11\" 9 1 0 7 2 13", 13, 0, ""},
        {"\"JOB_RESIZE_NOTIFY_DONE\" \"9.1\" 9 1 0 7", 0, ZJQE_EVENT_FORMAT,
         "jodId idx notifyId status"},
        {"\"JOB_RESIZE_CANCEL\" \"9.1\" 9 1 0 501 \"bob\"", -1, 0, ""},
        {"\"JOB_RESIZE_CANCEL\" \"9.11\" 9 1 0 501 \"bob\" 13", 13, 0, ""},
        {"\"JOB_RESIZE_CANCEL\" \"9.11\" 9 1 0 501", 0, ZJQE_EVENT_FORMAT, "userName"},
        {"\"JOB_RESIZE_CANCEL\" \"9.11\" 9 1 0 501 \"bob", 0, ZJQE_EVENT_FORMAT, "userName"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        familyReadLine r(c.line);
        EXPECT_EQ(r.err, c.err) << r.msg;
        EXPECT_NE(r.msg.find(c.msg), std::string::npos) << r.msg;
        if (c.err != 0)
            continue;
        switch (r.rec.type) {
            case 61:
                EXPECT_EQ(r.rec.body.jobResizeNotifyAccept.resizeNotifyCmdPGid, 41);
                EXPECT_EQ(r.rec.body.jobResizeNotifyAccept.nextStatusNo, c.next);
                break;
            case 62:
                EXPECT_EQ(r.rec.body.jobResizeNotifyDone.status, 2);
                EXPECT_EQ(r.rec.body.jobResizeNotifyDone.nextStatusNo, c.next);
                break;
            default:
                EXPECT_STREQ(r.rec.body.jobResizeCancel.userName, "bob");
                EXPECT_EQ(r.rec.body.jobResizeCancel.nextStatusNo, c.next);
        }
    }

    // An empty user name goes out and comes back as "".
    char empty[] = "";
    logRec cancel = rszRec(64);
    cancel.body.jobResizeCancel = {1, 0, 501, empty, 2};
    const std::string line = familyLineOf(cancel);
    EXPECT_EQ(line, "\"JOB_RESIZE_CANCEL\" \"10.108\" 9 1 0 501 \"\" 2\n");
    familyReadLine back(line);
    ASSERT_EQ(back.rc, 0) << back.msg;
    EXPECT_STREQ(back.rec.body.jobResizeCancel.userName, "");
}

// The request has no gates: a line of any version carries all nine fields.
TEST(ResizeRecords, RequestHasNoGates) {
    for (const char *version : {"3", "9.1", "9.13", "10.108"}) {
        SCOPED_TRACE(version);
        const std::string head = std::string("\"JOB_RESIZE_REQUEST\" \"") + version + "\" 9 ";
        familyReadLine whole(head + "1 0 16 501 \"bob\" \"cmd\" 2 8 11");
        ASSERT_EQ(whole.rc, 0) << whole.msg;
        const jobResizeRequestLog &b = whole.rec.body.jobResizeRequest;
        EXPECT_EQ(b.options, 16);
        EXPECT_STREQ(b.resizeNotifyCmd, "cmd");
        EXPECT_EQ(b.min, 2);
        EXPECT_EQ(b.max, 8);
        EXPECT_EQ(b.nextStatusNo, 11);
        familyReadLine shortLine(head + "1 0 16 501 \"bob\" \"cmd\" 2 8");
        EXPECT_EQ(shortLine.err, ZJQE_EVENT_FORMAT);
        EXPECT_NE(shortLine.msg.find("] nextStatusNo"), std::string::npos) << shortLine.msg;
        familyReadLine noCmd(head + "1 0 16 501 \"bob\"");
        EXPECT_EQ(noCmd.err, ZJQE_EVENT_FORMAT);
        EXPECT_NE(noCmd.msg.find("resizeNotifyCmd"), std::string::npos) << noCmd.msg;
        familyReadLine noUser(head + "1 0 16");
        EXPECT_NE(noUser.msg.find("jodId idx options userId"), std::string::npos) << noUser.msg;
    }
}

TEST(ResizeRecords, ReleaseVersionsAndAffinity) {
    const std::string aff = kRszAffinity;
    const struct {
        std::string line;
        int err;
        bool affinity;
        int next;
        int numSlots;
        std::vector<std::string> slots;
        const char *msg;
    } cases[] = {
        // 9.1 stops after the released hosts.
        {"\"JOB_RESIZE_RELEASE\" \"9.1\" 9 1 0 66 1 501 \"bob\" \"cmd\" 1 \"hostA\"",
         0,
         false,
         -1,
         0,
         {},
         ""},
        {"\"JOB_RESIZE_RELEASE\" \"9.11\" 9 1 0 66 1 501 \"bob\" \"cmd\" 1 \"hostA\" \"\" 16",
         0,
         false,
         16,
         0,
         {},
         ""},
        {"\"JOB_RESIZE_RELEASE\" \"9.11\" 9 1 0 66 1 501 \"bob\" \"cmd\" 1 \"hostA\" \"" + aff +
             "\" 16",
         0,
         true,
         16,
         0,
         {},
         ""},
        {"\"JOB_RESIZE_RELEASE\" \"9.13\" 9 1 0 66 1 501 \"bob\" \"cmd\" 1 \"hostA\" \"\" 16 0",
         0,
         false,
         16,
         0,
         {},
         ""},
        // A negative slot count ends the reading and stays as read.
        {"\"JOB_RESIZE_RELEASE\" \"9.13\" 9 1 0 66 1 501 \"bob\" \"cmd\" 1 \"hostA\" \"\" 16 -2",
         0,
         false,
         16,
         -2,
         {},
         ""},
        {"\"JOB_RESIZE_RELEASE\" \"9.13\" 9 1 0 66 1 501 \"bob\" \"cmd\" 1 \"hostA\" \"\" 16 2 "
         "\"2*hostA\" \"hostB\"",
         0,
         false,
         16,
         3,
         {"hostA", "hostA", "hostB"},
         ""},
        {"\"JOB_RESIZE_RELEASE\" \"9.13\" 9 1 0 66 1 501 \"bob\" \"cmd\" 1 \"hostA\" \"\" 16",
         46,
         false,
         0,
         0,
         {},
         "numResizeHosts4Slots"},
        {"\"JOB_RESIZE_RELEASE\" \"9.13\" 9 1 0 66 1 501 \"bob\" \"cmd\" 1 \"hostA\" \"\" 16 2 "
         "\"hostA\"",
         46,
         false,
         0,
         0,
         {},
         "resizeHosts4Slots[1]"},
        {"\"JOB_RESIZE_RELEASE\" \"9.11\" 9 1 0 66 1 501 \"bob\" \"cmd\" 1 \"hostA\"",
         46,
         false,
         0,
         0,
         {},
         "affinity"},
        {"\"JOB_RESIZE_RELEASE\" \"9.1\" 9 1 0 66 1 501 \"bob\" \"cmd\" 2 \"hostA\"",
         46,
         false,
         0,
         0,
         {},
         "resizeHosts[1]"},
        {"\"JOB_RESIZE_RELEASE\" \"9.1\" 9 1 0 66 1 501 \"bob\" \"cmd\"",
         46,
         false,
         0,
         0,
         {},
         ": numResizeHosts"},
        {"\"JOB_RESIZE_RELEASE\" \"9.1\" 9 1 0 66 1 501 \"bob\" \"cmd\" -1 \"hostA\"",
         46,
         false,
         0,
         0,
         {},
         ": numResizeHosts"},
        {"\"JOB_RESIZE_RELEASE\" \"9.1\" 9 1 0 66 1 501 \"bob\"",
         46,
         false,
         0,
         0,
         {},
         "resizeNotifyCmd"},
        {"\"JOB_RESIZE_RELEASE\" \"9.1\" 9 1 0 66 1",
         46,
         false,
         0,
         0,
         {},
         "jodId idx reqId options userId"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        familyReadLine r(c.line);
        EXPECT_EQ(r.err, c.err) << r.msg;
        EXPECT_NE(r.msg.find(c.msg), std::string::npos) << r.msg;
        if (c.err != 0)
            continue;
        const jobResizeReleaseLog &b = r.rec.body.jobResizeRelease;
        EXPECT_EQ(rszNames(b.numResizeHosts, b.resizeHosts), (std::vector<std::string>{"hostA"}));
        EXPECT_EQ(b.affinity != nullptr, c.affinity);
        EXPECT_EQ(b.nextStatusNo, c.next);
        EXPECT_EQ(b.numResizeHosts4Slots, c.numSlots);
        EXPECT_EQ(rszNames(c.slots.empty() ? 0 : b.numResizeHosts4Slots, b.resizeHosts4Slots),
                  c.slots);
        if (c.slots.empty()) {
            EXPECT_EQ(b.resizeHosts4Slots, nullptr);
        }
    }

    // A text that does not parse fails with the parser's log line only.
    LogCapture log;
    familyReadLine bad(
        "\"JOB_RESIZE_RELEASE\" \"9.11\" 9 1 0 66 1 501 \"bob\" \"cmd\" 1 \"hostA\" \"{x\" 16");
    EXPECT_EQ(bad.err, ZJQE_EVENT_FORMAT);
    EXPECT_EQ(bad.msg.find("offset"), std::string::npos) << bad.msg;
    EXPECT_TRUE(LogCapture::saw("parseAffinityAllocField"));
}

TEST(ResizeRecords, ResizeFieldsAndTrigger) {
    const std::string head = "\"JOB_RESIZE\" \"9.13\" 9 1234 5 5 501 ";
    const std::string hosts = " 2 0 0 1 \"hostA\" 1 \"hostB\" \"\" 1 \"hostA\" ";
    const std::string u59(59, 'u'), u60(60, 'u');
    const struct {
        std::string line;
        int err;
        int hasTrigger;
        int numResizeSlots;
        const char *msg;
    } cases[] = {
        {head + "\"bob\"" + hosts + "0 0", 0, 0, 0, ""},
        {head + "\"bob\"" + hosts + "1 \"hostC\" 1 1 2 3", 0, 1, 1, ""},
        {head + "\"bob\"" + hosts + "0 1 1 2", ZJQE_EVENT_FORMAT, 0, 0, "] trigger"},
        {head + "\"bob\"" + hosts + "0", ZJQE_EVENT_FORMAT, 0, 0, ": hasTrigger"},
        {head + "\"bob\"" + hosts, ZJQE_EVENT_FORMAT, 0, 0, ": numResizeSlots"},
        {head + "\"bob\"" + hosts + "-1 0", ZJQE_EVENT_FORMAT, 0, 0, ": numResizeSlots"},
        {head + "\"" + u59 + "\"" + hosts + "0 0", 0, 0, 0, ""},
        {head + "\"" + u60 + "\"" + hosts + "0 0", ZJQE_EVENT_FORMAT, 0, 0, "userName"},
        {head + "\"\"" + hosts + "0 0", ZJQE_EVENT_FORMAT, 0, 0, "userName"},
        {head + "\"bob\" 2 0 0", ZJQE_EVENT_FORMAT, 0, 0,
         "resizeType lastResizeStartTime lastResizeFinishTime numExecHosts"},
        {head + "\"bob\" 2 0 0 2 \"hostA\"", ZJQE_EVENT_FORMAT, 0, 0, "execHosts[1]"},
        {head + "\"bob\" 2 0 0 1 \"hostA\"", ZJQE_EVENT_FORMAT, 0, 0, ": numResizeHosts"},
        {head + "\"bob\" 2 0 0 1 \"hostA\" 1 \"hostB\" \"\" 2 \"hostA\"", ZJQE_EVENT_FORMAT, 0, 0,
         "allocSlots[1]"},
        {head + "\"bob\" 2 0 0 1 \"hostA\" 1 \"hostB\" \"\"", ZJQE_EVENT_FORMAT, 0, 0,
         ": numAllocSlots"},
        {"\"JOB_RESIZE\" \"9.13\" 9 1234 5", ZJQE_EVENT_FORMAT, 0, 0, "jodId idx startTime userId"},
        // Below 9.13 the line ends after the affinity, below 9.11 after the
        // resized hosts.
        {"\"JOB_RESIZE\" \"9.11\" 9 1 0 5 501 \"bob\" 2 0 0 1 \"hostA\" 1 \"hostB\" \"\"", 0, 0, 0,
         ""},
        {"\"JOB_RESIZE\" \"9.1\" 9 1 0 5 501 \"bob\" 2 0 0 1 \"hostA\" 1 \"hostB\"", 0, 0, 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        familyReadLine r(c.line);
        EXPECT_EQ(r.err, c.err) << r.msg;
        EXPECT_NE(r.msg.find(c.msg), std::string::npos) << r.msg;
        if (c.err != 0)
            continue;
        const jobResizeLog &b = r.rec.body.jobResize;
        EXPECT_EQ(b.hasTrigger, c.hasTrigger);
        EXPECT_EQ(b.trigger != nullptr, c.hasTrigger != 0);
        EXPECT_EQ(b.numResizeSlots, c.numResizeSlots);
        EXPECT_EQ(b.affinity, nullptr);
        if (c.hasTrigger) {
            EXPECT_EQ(b.trigger->value[0], 1);
            EXPECT_EQ(b.trigger->value[2], 3);
        }
    }
}

// Every writer refuses a short stream and a missing string with 54.
TEST(ResizeRecords, WritersFailWith54) {
    char *one[] = {rszHostA};
    jobResizeTrigger trigger{{1, 2, 3}};
    jobResizeRequestLog req{1, 0, 2, 3, rszUser, rszCmd, 4, 5, 6};
    jobResizeNotifyStartLog start{1, 0, 2, 1, one, 3, 4, 1, one};
    jobResizeNotifyAcceptLog accept{1, 0, 2, 3, 4, 5, 6};
    jobResizeNotifyDoneLog done{1, 0, 2, 3, 4};
    jobResizeCancelLog cancel{1, 0, 2, rszUser, 3};
    jobResizeReleaseLog release{1, 0, 2, 3, 4, rszUser, rszCmd, 1, one, nullptr, 5, 1, one};
    jobResizeLog resize{};
    resize.jobId = 1;
    std::strcpy(resize.userName, "u");
    resize.numExecHosts = resize.numResizeHosts = resize.numAllocSlots = 1;
    resize.execHosts = resize.resizeHosts = resize.allocSlots = one;
    resize.hasTrigger = 1;
    resize.trigger = &trigger;

    rszEveryShortWriteFails(writeJobResizeRequest, req,
                            " 1 0 2 3 \"alice\" \"notify.sh \"\"now\"\"\" 4 5 6\n");
    rszEveryShortWriteFails(writeJobResizeNotifyStart, start,
                            " 1 0 2 1 \"hostA\" 3 4 1 \"hostA\"\n");
    rszEveryShortWriteFails(writeJobResizeNotifyAccept, accept, " 1 0 2 3 4 5 6\n");
    rszEveryShortWriteFails(writeJobResizeNotifyDone, done, " 1 0 2 3 4\n");
    rszEveryShortWriteFails(writeJobResizeCancel, cancel, " 1 0 2 \"alice\" 3\n");
    rszEveryShortWriteFails(writeJobResizeRelease, release,
                            " 1 0 2 3 4 \"alice\" \"notify.sh \"\"now\"\"\" 1 \"hostA\" \"\" 5 1 "
                            "\"hostA\"\n");
    rszEveryShortWriteFails(writeJobResize, resize,
                            " 1 0 0 0 \"u\" 0 0 0 1 \"hostA\" 1 \"hostA\" \"\" 1 \"hostA\" 0 1 1 2 "
                            "3\n");

    std::string taken;
    req.resizeNotifyCmd = nullptr;
    EXPECT_EQ(rszWriteLimited(writeJobResizeRequest, req, 4096, &taken), ZJQE_SYS_CALL);
    req.userName = nullptr;
    EXPECT_EQ(rszWriteLimited(writeJobResizeRequest, req, 4096, &taken), ZJQE_SYS_CALL);
    cancel.userName = nullptr;
    EXPECT_EQ(rszWriteLimited(writeJobResizeCancel, cancel, 4096, &taken), ZJQE_SYS_CALL);
    release.resizeNotifyCmd = nullptr;
    EXPECT_EQ(rszWriteLimited(writeJobResizeRelease, release, 4096, &taken), ZJQE_SYS_CALL);
    // A trigger announced and missing.
    resize.trigger = nullptr;
    EXPECT_EQ(rszWriteLimited(writeJobResize, resize, 4096, &taken), ZJQE_SYS_CALL);
    EXPECT_EQ(taken.find('\n'), std::string::npos) << taken;
    // A host list that announces names it does not have.
    resize.hasTrigger = 0;
    resize.resizeHosts = nullptr;
    EXPECT_EQ(rszWriteLimited(writeJobResize, resize, 4096, &taken), ZJQE_SYS_CALL);
}

// A record released after a failure part-way through a list frees the names
// it stored and nothing else; a second release does nothing.
TEST(ResizeRecords, ReleaseAfterAPartialRead) {
    logRec rec{};
    char line[] = "\"JOB_RESIZE\" \"9.13\" 9 1 0 5 501 \"bob\" 2 0 0 3 \"hostA\" \"hostB\"";
    EXPECT_EQ(zjq_readeventrecord(line, &rec), -1);
    EXPECT_EQ(rec.body.jobResize.numExecHosts, 2);
    freeLogRec(&rec);
    EXPECT_EQ(rec.body.jobResize.execHosts, nullptr);
    EXPECT_EQ(rec.body.jobResize.numExecHosts, 0);
    freeLogRec(&rec);

    jobResizeReleaseLog empty{};
    freeResizeReleaseLog(&empty);
    freeResizeReleaseLog(nullptr);
    freeResizeLog(nullptr);
    freeResizeNotifyStartLog(nullptr);
    freeResizeRequestLog(nullptr);
    freeResizeCancelLog(nullptr);
}
