// Queue job-control and warning actions: JOB_CONTROLS, TERMINATE_WHEN,
// JOB_WARNING_ACTION, JOB_ACTION_WARNING_TIME, and the warning helpers.
#include "batchlib/conf/queue_job_controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/log_capture.h"
#include "tests/fakes/queue_section_fixture.h"

namespace {

// Runs the job-control and warning parsers over tables of values and checks the return value, the
// fields left in the queue record, and the error code with its message. queueJobControls and
// queueWarningAction work on a QueueSectionFixture that holds the keyword under test, while
// parseSigActCmd, parseWarningTime and dupWarningAction are called directly. zjqerrno is cleared
// after the fixture is built, since success is judged by its still being 0. A refused warning
// value keeps the queue, whereas most refused control values make queueJobControls return false.
// jobCtlTextOf shows a null field as "<null>", so an unset action differs from an empty one.
std::string jobCtlTextOf(const char *text) {
    return text != nullptr ? text : "<null>";
}

// An action that is exactly CHKPNT is stored as SIG_CHKPNT, while "CHKPNT " with a blank stays as
// written, and RESUME refuses CHKPNT. A repeated keyword replaces its earlier action, so
// SUSPEND[x]SUSPEND[y] leaves y.
TEST(QueueJobControls, ActionsOfEachKeyword) {
    // One text sits right at the limit, 4094 characters by the message below, and one is a
    // character over it. Both must outlive the table, which keeps a bare pointer into longAction.
    const std::string longAction(JOB_CONTROL_ACTION_MAX, 'x');
    const std::string tooLong(JOB_CONTROL_ACTION_MAX + 1, 'x');
    const struct {
        std::string value;
        bool kept;  // the block keeps the queue
        const char *suspend, *resume, *terminate;
        const char *message;  // a logged text, or null
    } cases[] = {
        {"SUSPEND[CHKPNT] TERMINATE[kill -9]", true, "SIG_CHKPNT", "<null>", "kill -9", nullptr},
        // Blanks after '[' go, the rest of the action stays as written.
        {"SUSPEND[  a b ] RESUME[]", true, "a b ", "", "<null>", nullptr},
        {"  SUSPEND [x]SUSPEND[y]  ", true, "y", "<null>", "<null>", nullptr},
        {"TERMINATE[CHKPNT ]", true, "<null>", "<null>", "CHKPNT ", nullptr},
        {"RESUME[CHKPNT]", false, "<null>", "<null>", "<null>",
         "parseSigActCmd: File zjq.queues in section Queue ending at line 42: 'CHKPNT' is not "
         "valid in RESUME"},
        {"SUSPEND,[SIGTSTP]", false, "<null>", "<null>", "<null>",
         "parseSigActCmd:File zjq.queues in section Queue ending at line 42: '[' is missing"},
        {"STOP[x]", false, "<null>", "<null>", "<null>",
         "parseSigActCmd:File zjq.queues in section Queue ending at line 42: wrong KEYWORD"},
        {"[x]", false, "<null>", "<null>", "<null>",
         "parseSigActCmd:File zjq.queues in section Queue ending at line 42: SUSPEND, RESUME or "
         "TERMINATE is missing"},
        {"SUSPEND[a],RESUME[b]", false, "a", "<null>", "<null>", "SUSPEND, RESUME or TERMINATE"},
        {"SUSPEND[kill", false, "<null>", "<null>", "<null>",
         "parseSigActCmd:File zjq.queues in section Queue ending at line 42: ']' is missing"},
        {"SUSPEND[" + longAction + "]", true, longAction.c_str(), "<null>", "<null>", nullptr},
        {"SUSPEND[" + tooLong + "] RESUME[r]", true, "<null>", "r", "<null>",
         "parseSigActCmd: File zjq.queues in section Queue ending at line 42:JOB_CONTROLS of the "
         "queue <q1> is too long;the number of characters must be less than or equal to 4094; "
         "ignoring"},
    };
    for (const auto &c : cases) {
        // The trace is cut to 40 characters because two of the values run to thousands.
        SCOPED_TRACE(c.value.substr(0, 40));
        LogCapture log;
        // A new record for each case, so an action expected as "<null>" cannot be left over from
        // the case before.
        QueueSectionFixture f({{QK_JOB_CONTROLS, c.value.c_str()}});
        zjqerrno = 0;
        EXPECT_EQ(queueJobControls(f.s), c.kept);
        // The text is parsed from left to right and stored as it goes: SUSPEND[a],RESUME[b] fails
        // at the comma, yet the suspend action a stays in the record.
        EXPECT_EQ(jobCtlTextOf(f.q.suspendActCmd), c.suspend);
        EXPECT_EQ(jobCtlTextOf(f.q.resumeActCmd), c.resume);
        EXPECT_EQ(jobCtlTextOf(f.q.terminateActCmd), c.terminate);
        // A message does not imply a lost queue: the over-long SUSPEND is skipped with error 98,
        // RESUME[r] behind it is still taken, and the block returns true.
        if (c.message != nullptr) {
            EXPECT_TRUE(log.saw(c.message));
            EXPECT_EQ(zjqerrno, ZJQE_ERROR_98);
        } else {
            EXPECT_EQ(zjqerrno, 0);
        }
    }
}

// A null file name silences the parser, so the caller has only the return code to tell the faults
// apart. Keywords are case-sensitive, which makes suspend[a] an unknown keyword, and an empty text
// is no fault and returns 0.
TEST(QueueJobControls, CodesAndSilenceWithoutFileName) {
    const struct {
        const char *value;
        int rc;
    } cases[] = {
        {"", 0},
        {"[a]", SIGACT_KEYWORD_MISSING},
        {"suspend[a]", SIGACT_KEYWORD_UNKNOWN},
        {"RESUME x", SIGACT_OPEN_MISSING},
        {"RESUME[x", SIGACT_CLOSE_MISSING},
        {"RESUME[CHKPNT]", SIGACT_CHKPNT_RESUME},
    };
    for (const auto &c : cases) {
        LogCapture log;
        QueueSectionFixture f({});
        int line = 7;
        EXPECT_EQ(parseSigActCmd(&f.q, c.value, nullptr, &line, "in section Queue ending"), c.rc)
            << c.value;
        EXPECT_FALSE(log.saw("parseSigActCmd")) << c.value;
    }
}

// Each word marks one entry of signalActions: USER 4, LOAD 5, PREEMPT 6 and WINDOW 7. Extra blanks
// do not matter but case does, so user is refused.
TEST(QueueJobControls, TerminateWhenMarksTheSignalMap) {
    const struct {
        const char *value;
        bool kept;
        std::vector<int> marked;  // entries set to -10
    } cases[] = {
        {"WINDOW PREEMPT", true, {7, 6}},
        {" USER  LOAD ", true, {4, 5}},
        {"user", false, {}},
        // Entries marked before the refused word stay marked.
        {"LOAD bogus WINDOW", false, {5}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        LogCapture log;
        QueueSectionFixture f({{QK_TERMINATE_WHEN, c.value}});
        zjqerrno = 0;
        EXPECT_EQ(queueJobControls(f.s), c.kept);
        // Every entry is compared, so a word that marks a wrong one is noticed too. For "LOAD
        // bogus WINDOW" entry 5 is marked and 7 is not, because parsing stops at bogus.
        for (int i = 0; i < QUEUE_INFO_NSIGNALS; i++) {
            const bool marked = std::find(c.marked.begin(), c.marked.end(), i) != c.marked.end();
            EXPECT_EQ(f.q.signalActions[i], marked ? SIGNAL_MAP_TERMINATE : 0) << "entry " << i;
        }
        // Comparing with !c.kept checks both ways: the message must appear on refusal and must be
        // absent otherwise.
        EXPECT_EQ(log.saw("parseSigActCmd:File zjq.queues in section Queue ending at line 42: "
                          "LOAD, WINDOW or PREEMPT is missing"),
                  !c.kept);
        EXPECT_EQ(zjqerrno, c.kept ? 0 : ZJQE_ERROR_98);
    }
}

// A signal may be given by name, with or without SIG, or by number, and blanks and tabs in front
// are dropped. Text behind the name is refused, and so is CHKPNT, which job controls accept.
TEST(QueueWarningAction, ActionMustNameASignal) {
    const struct {
        const char *value;
        const char *action;  // the member afterwards
    } cases[] = {
        {"USR1", "USR1"}, {"SIGUSR1", "SIGUSR1"}, {"10", "10"},           {" \t USR2", "USR2"},
        {"URG", nullptr}, {"CHKPNT", nullptr},    {"SIGKILL x", nullptr}, {"21", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        LogCapture log;
        QueueSectionFixture f({{QK_JOB_WARNING_ACTION, c.value}});
        zjqerrno = 0;
        EXPECT_TRUE(queueWarningAction(f.s)) << "a refused action keeps the queue";
        EXPECT_EQ(jobCtlTextOf(f.q.jobWarningAction), jobCtlTextOf(c.action));
        if (c.action == nullptr) {
            EXPECT_EQ(zjqerrno, ZJQE_ERROR_98);
            const std::string shown = std::string(c.value).substr(c.value[0] == ' ' ? 4 : 0);
            EXPECT_TRUE(
                log.saw("parseWarnActCmd: File zjq.queues in section Queue at line 42: "
                        "Value <" +
                        shown + "> of JOB_WARN_ACTION is an invalid signal; ignored."));
        } else {
            EXPECT_EQ(zjqerrno, 0);
        }
    }
}

TEST(QueueWarningAction, WarningTimeTexts) {
    constexpr int kMax = 2147483647;
    // 596522 hours are 2147479200 seconds, which leaves 4447 up to kMax, or 74 whole minutes; less
    // one gives 73. 596522:73 is 35791393 minutes, the same ceiling as for a plain number of
    // minutes.
    const int lastMinute = (kMax - 596522 * 3600) / 60 - 1;
    const struct {
        std::string text;
        int seconds;
    } cases[] = {
        {"5", 300},
        {"1:30", 5400},
        {"1:0", 3600},
        {"35791393", 35791393 * 60},
        {"35791394", -1},
        {"596522:" + std::to_string(lastMinute), 596522 * 3600 + lastMinute * 60},
        {"596522:" + std::to_string(lastMinute + 1), -1},
        {"596523:0", -1},
        {"0:30", -1},
        {"0", -1},
        {":30", -1},
        {" 5", -1},
        {"5x", -1},
        {"1:", -1},
        {"1:30:00", -1},
        {"99999999999999999999", -1},
        {"", -1},
    };
    for (const auto &c : cases) {
        // The minutes may pass 59, as 73 does above, but the hours must be at least 1: 1:0 gives
        // 3600 while 0:30 is refused. A leading blank, trailing text, an absent part and a number
        // too big all give the same -1.
        EXPECT_EQ(parseWarningTime(c.text.c_str()), c.seconds) << c.text;
    }
    EXPECT_EQ(parseWarningTime(nullptr), -1);
}

TEST(QueueWarningAction, PeriodRefusalKeepsTheQueue) {
    const struct {
        const char *value;
        int seconds;
    } cases[] = {{"5", 300}, {"1:30", 5400}, {"0:30", -1}, {"x", -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        LogCapture log;
        QueueSectionFixture f({{QK_JOB_ACTION_WARNING_TIME, c.value}});
        zjqerrno = 0;
        EXPECT_TRUE(queueWarningAction(f.s));
        // After a refusal the field holds -1, the value parseWarningTime returns.
        EXPECT_EQ(f.q.jobActionWarningTime, c.seconds);
        const bool refused = c.seconds < 0;
        EXPECT_EQ(zjqerrno, refused ? ZJQE_ERROR_98 : 0);
        EXPECT_EQ(log.saw(std::string("parseWarnPeriod: File zjq.queues in section Queue at line "
                                      "42: Value <") +
                          c.value +
                          "> of JOB_WARN_TIME_PERIOD can't be converted to a positive integer "
                          "between 1 and 35791394; ignored."),
                  refused);
    }
}

// Only the exact text CHKPNT is translated; "CHKPNT " and the empty text are copied unchanged, and
// null gives null.
TEST(QueueWarningAction, DupWarningAction) {
    for (const auto &[text, copy] : {std::pair<const char *, const char *>{"CHKPNT", "SIG_CHKPNT"},
                                     {"USR1", "USR1"},
                                     {"CHKPNT ", "CHKPNT "},
                                     {"", ""}}) {
        char *dup = dupWarningAction(text);
        ASSERT_NE(dup, nullptr);
        EXPECT_STREQ(dup, copy);
        // The result must be a separate allocation even when the text is unchanged, because the
        // caller frees it.
        EXPECT_NE(dup, text);
        std::free(dup);
    }
    EXPECT_EQ(dupWarningAction(nullptr), nullptr);
}

// An empty value counts as not given: it raises no error here, although parseWarningTime refuses
// an empty text when called directly.
TEST(QueueWarningAction, EmptyValuesChangeNothing) {
    QueueSectionFixture f({{QK_JOB_WARNING_ACTION, ""},
                           {QK_JOB_ACTION_WARNING_TIME, ""},
                           {QK_JOB_CONTROLS, ""},
                           {QK_TERMINATE_WHEN, ""}});
    zjqerrno = 0;
    EXPECT_TRUE(queueWarningAction(f.s));
    EXPECT_TRUE(queueJobControls(f.s));
    EXPECT_EQ(f.q.jobWarningAction, nullptr);
    // The starting value is taken from a second, untouched fixture, so this test does not depend
    // on what that number is. The int is copied before the temporary goes away.
    const int unchanged = QueueSectionFixture({}).q.jobActionWarningTime;
    EXPECT_EQ(f.q.jobActionWarningTime, unchanged);
    EXPECT_EQ(f.q.suspendActCmd, nullptr);
    EXPECT_EQ(zjqerrno, 0);
}

}  // namespace
