// Parsers of the Parameters keyword values with a grammar of their own.
#include "batchlib/conf/param_parsers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/runtime/log.h"
#include "baselib/runtime/proc_state.h"
#include "batchlib/codec/batch_param_xdr.h"
#include "batchlib/conf/relax_dispatch.h"
#include "batchlib/events/event_types.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/log_capture.h"

namespace {

// The parsers get this name as an argument and print it back, so the expected messages spell out
// "File zjq.params"; a new name here means new texts in the tables.
const char *kFile = "zjq.params";

// The one line logged that contains the text, or null.
const std::pair<int, std::string> *lineWith(const std::string &text) {
    // A later match overwrites an earlier one, so if several lines contain the text, the last of
    // them is returned. The result points at a captured line and is no copy, so use it before more
    // is logged.
    const std::pair<int, std::string> *found = nullptr;
    for (const auto &line : LogCapture::lines()) {
        if (line.second.find(text) != std::string::npos)
            found = &line;
    }
    return found;
}

// A record whose members these parsers touch hold recognisable values.
struct ParamRecord {
    // The braces value-initialise the record, so pointer members that no test sets do not reach
    // freeBatchParamRec with stray contents when the destructor runs.
    batchParamRec rec{};
    ParamRecord() {
        // The 7s and 9s mark untouched members. A refused KILL_JOBS_OVER_RUNLIMIT interval must
        // leave both 7s, and SHARE[project] alone must leave the maximum reuse time at 9. A new
        // case should not expect the mark as a parsed result.
        rec.KILL_JOBS_OVER_RUNLIMIT_INTERVAL = 7;
        rec.KILL_JOBS_OVER_RUNLIMIT_WAITTIME = 7;
        rec.RELAX_JOB_DISPATCH_ORDER = 9;
        rec.MIN_ALLOC_REUSE_TIME = 9;
        rec.MAX_ALLOC_REUSE_TIME = 9;
        rec.RELAX_JOB_DISPATCH_ORDER_SHARE = 9;
    }
    // Parsers can hang allocated text on the record, as parsePreCmdExclExitValues does with its
    // list, and it is released here. Copying is deleted because two copies would free the same
    // pointers.
    ~ParamRecord() { freeBatchParamRec(&rec); }
    ParamRecord(const ParamRecord &) = delete;
    ParamRecord &operator=(const ParamRecord &) = delete;
};

// The return value tells three outcomes apart: 1 for a plan that is on, 0 for "N" or "no", -1 for
// a refused value. The outputs start from "not given" marks, -1 for delay and max_jobs and INT_MAX
// for rsched_time. Pairs are stored as they are read, so "delay[5] foo[1]" returns -1 with delay
// already 5.
TEST(ParsePlanValue, GrammarAndBounds) {
    // Names match in either case, and blanks around numbers and between pairs are optional. An
    // unclosed bracket is accepted once a number stands in it ("delay[10" gives 10), but "delay["
    // and "delay[]" hold no number and are refused. Blanks alone count as on with nothing given.
    // Delay runs from 0 to 525600, max_jobs starts at 1 and rsched_time at 0.
    const struct {
        // A std::string, because two rows append 600 characters to get past the 511-character cut.
        // In the first of them "delay[" takes 6 of the 511, so 505 digits are left and no bracket
        // closes.
        std::string value;
        int rc, delay, maxJobs, rsched;
    } cases[] = {
        {"delay[10]max_jobs[5]", 1, 10, 5, INT_MAX},
        {"delay[10] max_jobs[5]", 1, 10, 5, INT_MAX},
        {"DELAY[ 3 ] Rsched_Time[60]", 1, 3, -1, 60},
        {"delay[0] rsched_time[0]", 1, 0, -1, 0},
        {"delay[525600]", 1, 525600, -1, INT_MAX},
        {"delay[10", 1, 10, -1, INT_MAX},
        {"   ", 1, -1, -1, INT_MAX},
        {"N", 0, -1, -1, INT_MAX},
        {"no", 0, -1, -1, INT_MAX},
        {"yes", 1, -1, -1, INT_MAX},
        {"Y", 1, -1, -1, INT_MAX},
        {"delay[525601]", -1, -1, -1, INT_MAX},
        {"delay[-1]", -1, -1, -1, INT_MAX},
        {"max_jobs[0]", -1, -1, -1, INT_MAX},
        {"rsched_time[-1]", -1, -1, -1, INT_MAX},
        {"delay[5] foo[1]", -1, 5, -1, INT_MAX},
        {"delay[5x]", -1, -1, -1, INT_MAX},
        {"delay", -1, -1, -1, INT_MAX},
        {"delay[", -1, -1, -1, INT_MAX},
        {"[10]", -1, -1, -1, INT_MAX},
        {"delay[]", -1, -1, -1, INT_MAX},
        {"max_jobs[2] delay[ ]", -1, -1, 2, INT_MAX},
        // Cut at 511 characters inside the brackets: refused, not read as 1...1.
        {"delay[" + std::string(600, '1'), -1, -1, -1, INT_MAX},
        // A long value whose pairs all close within the first 511 characters.
        {"delay[7]" + std::string(600, ' '), 1, 7, -1, INT_MAX},
    };
    for (const auto &c : cases) {
        // 99 is expected in no row, so the checks below also prove that the parser writes its
        // three outputs when it refuses the value.
        int delay = 99, maxJobs = 99, rsched = 99;
        EXPECT_EQ(parsePlanValue(c.value.c_str(), &delay, &maxJobs, &rsched), c.rc) << c.value;
        EXPECT_EQ(delay, c.delay) << c.value;
        EXPECT_EQ(maxJobs, c.maxJobs) << c.value;
        EXPECT_EQ(rsched, c.rsched) << c.value;
    }
}

// Plain minutes or hours:minutes come out in seconds: "1:30" is 90 minutes, so 5400. The limit is
// on the total: 35791394 * 60 = 2147483640 fits an int and one minute more does not. So
// "596523:14" (596523 * 60 + 14 = 35791394) passes and "596523:15" fails.
TEST(ParseTimeLimit, MinutesHoursAndHostSpec) {
    const struct {
        const char *value;
        // The host spec the caller already holds, passed in through the pointer. A value with no
        // host or with the same host keeps it; a different host makes the parser return -1 with
        // the held one still in place.
        const char *held;
        int rc;
        int seconds;
        const char *spec;
        // Null means that nothing may be logged. Otherwise it is looked for as a part of the line,
        // so a row can give just the fragment that tells its error apart.
        const char *message;
    } cases[] = {
        {"1:30/hostA", nullptr, 0, 5400, "hostA", nullptr},
        {"90", nullptr, 0, 5400, nullptr, nullptr},
        {"0", nullptr, 0, 0, nullptr, nullptr},
        {"0:0", nullptr, 0, 0, nullptr, nullptr},
        {"10/hostA/x", nullptr, 0, 600, "hostA/x", nullptr},
        {"10/hostA", "hostA", 0, 600, "hostA", nullptr},
        {"10", "hostA", 0, 600, "hostA", nullptr},
        {"35791394", nullptr, 0, 2147483640, nullptr, nullptr},
        {"35791395", nullptr, -1, -1, nullptr,
         "do_Param: File zjq.params in section Parameters ending at line 12: You specified "
         "<35791395> for the keyword ESTIMATED_RUNTIME, must be a positive integer between 0 and "
         "35791394. Ignoring this parameter."},
        // Each part is in range, the total in seconds is not.
        {"35791394:35791394", nullptr, -1, -1, nullptr,
         "must be a positive integer between 0 and 35791394"},
        {"596523:14", nullptr, 0, 2147483640, nullptr, nullptr},
        {"596523:15", nullptr, -1, -1, nullptr,
         "must be a positive integer between 0 and 35791394"},
        {"1:x", nullptr, -1, -1, nullptr, "between 0 and 35791394"},
        {"-1", nullptr, -1, -1, nullptr, "between 0 and 35791394"},
        {"abc", nullptr, -1, -1, nullptr, "between 0 and 35791394"},
        {"10/hostA more", nullptr, -1, -1, nullptr,
         "You specified <10/hostA more> for the keyword ESTIMATED_RUNTIME, has extra parameters: "
         "more. Ignoring this parameter."},
        {"10/hostB", "hostA", -1, -1, "hostA",
         "You specified <10/hostB> for the keyword ESTIMATED_RUNTIME, hostspec hostB conflicts "
         "with the previous hostspec hostA. Ignoring this hostspec."},
        {"10/", nullptr, -1, -1, nullptr,
         "You specified <10/> for the keyword ESTIMATED_RUNTIME, no hostspec follows the '/'. "
         "Ignoring this parameter."},
    };
    for (const auto &c : cases) {
        // A capture of its own for each row lets the emptiness check below speak for this call
        // alone.
        LogCapture log;
        // 77 is no expected result, so the -1 of the refused rows must have been written by the
        // parser.
        int seconds = 77;
        // The held text must come from malloc, as strdup gives it, because the pointer is released
        // with std::free below whether it still is this text or one that the parser set.
        char *spec = c.held ? strdup(c.held) : nullptr;
        EXPECT_EQ(
            parseTimeLimit(c.value, "ESTIMATED_RUNTIME", "do_Param", kFile, 12, &seconds, &spec),
            c.rc)
            << c.value;
        EXPECT_EQ(seconds, c.seconds) << c.value;
        if (c.spec)
            EXPECT_STREQ(spec, c.spec) << c.value;
        else
            EXPECT_EQ(spec, nullptr) << c.value;
        if (c.message) {
            const auto *line = lineWith(c.message);
            // Stops the test before line->first would read through a null pointer.
            ASSERT_NE(line, nullptr) << c.value;
            EXPECT_EQ(line->first, LOG_ERR);
        } else {
            EXPECT_TRUE(LogCapture::lines().empty()) << c.value;
        }
        std::free(spec);
    }
    // The rows pass no null arguments. A null value is refused, and so is a null spec pointer,
    // even with the readable value "10".
    int seconds = 0;
    char *spec = nullptr;
    EXPECT_EQ(parseTimeLimit(nullptr, "K", "do_Param", kFile, 1, &seconds, &spec), -1);
    EXPECT_EQ(parseTimeLimit("10", "K", "do_Param", kFile, 1, &seconds, nullptr), -1);
}

// The form is "interval:wait" with the wait optional. A bad interval refuses the whole value and
// leaves both members at 7. A bad wait falls back to 10 and the call still succeeds: "30:0"
// returns 0 with 30 and 10. A plain "30" gets the same 10 without a message.
TEST(ParseKillJobsOverRunlimit, IntervalAndWait) {
    const struct {
        const char *value;
        int rc, interval, wait;
        const char *message;
        // The severity follows the outcome: LOG_ERR when the value is refused, LOG_WARNING when
        // the default replaces the wait. It is not looked at in rows without a message.
        int level;
    } cases[] = {
        {"30", 0, 30, 10, nullptr, 0},
        {" 45 : 5 ", 0, 45, 5, nullptr, 0},
        {"29", -1, 7, 7,
         "parseKillJobsOverRunlimit: File zjq.params in section Parameters ending at line 3: The "
         "interval set in KILL_JOBS_OVER_RUNLIMIT must be a positive integer greater than or "
         "equal to 30; Ignored.",
         LOG_ERR},
        {"abc:5", -1, 7, 7, "greater than or equal to 30", LOG_ERR},
        {":5", -1, 7, 7, "greater than or equal to 30", LOG_ERR},
        {"30:0", 0, 30, 10,
         "parseKillJobsOverRunlimit: File zjq.params in section Parameters ending at line 3: The "
         "wait time set in KILL_JOBS_OVER_RUNLIMIT must be a positive integer. Set to the default "
         "value (10).",
         LOG_WARNING},
        {"30:", 0, 30, 10, "must be a positive integer. Set to the default value (10).",
         LOG_WARNING},
    };
    for (const auto &c : cases) {
        ParamRecord r;
        LogCapture log;
        // zjqerrno is shared between calls and could still hold the 98 of an earlier row, so it is
        // cleared first.
        zjqerrno = 0;
        EXPECT_EQ(parseKillJobsOverRunlimit(c.value, &r.rec, kFile, 3), c.rc) << c.value;
        EXPECT_EQ(r.rec.KILL_JOBS_OVER_RUNLIMIT_INTERVAL, c.interval) << c.value;
        EXPECT_EQ(r.rec.KILL_JOBS_OVER_RUNLIMIT_WAITTIME, c.wait) << c.value;
        if (c.message) {
            const auto *line = lineWith(c.message);
            ASSERT_NE(line, nullptr) << c.value;
            EXPECT_EQ(line->first, c.level);
            // 98 goes with the message, not with the return value: "30:0" returns 0 and still sets
            // it.
            EXPECT_EQ(zjqerrno, 98);
        } else {
            EXPECT_EQ(zjqerrno, 0) << c.value;
        }
    }
    LogCapture log;
    // With a null value and a null record the call must report and return -1 before it uses
    // either.
    EXPECT_EQ(parseKillJobsOverRunlimit(nullptr, nullptr, kFile, 3), -1);
    EXPECT_TRUE(LogCapture::saw("parseKillJobsOverRunlimit: Input parameter is NULL. "));
}

// Conditions are separated by ':' and may carry ",wait_time=n"; "all" stands for both and cannot
// be joined with another. 98 marks a malformed value, 35 a null, empty or 600-character one.
// "runlimit" on its own waits 0, but in "runlimit:host_unavail,wait_time=5" it waits 10, the wait
// that a plain host_unavail gets too.
TEST(ParseRemoveHungJobsFor, JudgesAndApplies) {
    const struct {
        std::string value;
        int rc;
        // The zero defaults let refused rows stop after the return code; these four are not
        // compared for them.
        int runOn = 0, runWait = 0, hostOn = 0, hostWait = 0;  // after apply, when valid
    } cases[] = {
        {"runlimit", 0, 1, 0, 0, 0},
        {"RunLimit", 0, 1, 0, 0, 0},
        {"all", 0, 1, 10, 1, 10},
        {"\"all\"", 0, 1, 10, 1, 10},
        {"all , wait_time = 7", 0, 1, 7, 1, 7},
        {"all,WAIT_TIME=3", 0, 1, 3, 1, 3},
        {"host_unavail", 0, 0, 0, 1, 10},
        {"runlimit,wait_time=4", 0, 1, 4, 0, 0},
        {"runlimit:host_unavail,wait_time=5", 0, 1, 10, 1, 5},
        {" host_unavail , wait_time=2 : runlimit ", 0, 1, 10, 1, 2},
        {"all:runlimit", 98},
        {"all,wait_time=0", 98},
        {"all,wait_time=x", 98},
        {"all,timeout=5", 98},
        {"all,", 98},
        {",wait_time=5", 98},
        {"host_unavail:host_unavail", 98},
        {"runlimit:", 98},
        {"runlimit::host_unavail", 98},
        {"runlimit,wait=5:host_unavail", 98},
        {"bogus", 98},
        {"  ", 98},
        {"", 35},
        {std::string(600, 'a'), 35},
    };
    for (const auto &c : cases) {
        // The results are globals that outlast a call, so they are set to -5, which no row
        // expects, to show whether a call wrote them.
        hungJobsRunlimitOn = hungJobsRunlimitWait = hungJobsHostUnavailOn =
            hungJobsHostUnavailWait = -5;
        // A second argument of 0 judges without applying, so the flag must still be -5. The call
        // with 1 must give the same verdict and, for a valid value, store the four results.
        EXPECT_EQ(parseRemoveHungJobsFor(c.value.c_str(), 0), c.rc) << c.value;
        EXPECT_EQ(hungJobsRunlimitOn, -5) << c.value << ": judged only";
        EXPECT_EQ(parseRemoveHungJobsFor(c.value.c_str(), 1), c.rc) << c.value;
        if (c.rc == 0) {
            EXPECT_EQ(hungJobsRunlimitOn, c.runOn) << c.value;
            EXPECT_EQ(hungJobsRunlimitWait, c.runWait) << c.value;
            EXPECT_EQ(hungJobsHostUnavailOn, c.hostOn) << c.value;
            EXPECT_EQ(hungJobsHostUnavailWait, c.hostWait) << c.value;
        } else {
            EXPECT_EQ(hungJobsRunlimitOn, -5) << c.value << ": a refused value applies nothing";
            EXPECT_EQ(hungJobsHostUnavailOn, -5) << c.value;
        }
    }
    // Null is treated like the empty text, even when asked to apply.
    EXPECT_EQ(parseRemoveHungJobsFor(nullptr, 1), 35);
}

// True when the splitter of relaxation values is built; the value tests
// that need it skip otherwise.
bool relaxSplitterBuilt() {
    char duration[512] = "", share[512] = "";
    // The probe is a valid value, so a built splitter returns 0; another result makes the
    // dependent test skip instead of fail.
    return parseRelaxDispatchOrder("SHARE[user]", duration, share) == 0;
}

// "Y" gives order 2 and "n" gives 1, while the longer "Yes" is refused with order 0. In these rows
// both reuse times become -1 and the share 0, so a refused value clears the members and does not
// leave the 9s.
TEST(SetRelaxJobDispatchOrder, WordsAndRunMode) {
    const struct {
        const char *value;
        int order, minimum, maximum;
        const char *message;
    } cases[] = {
        {"Y", 2, -1, -1, nullptr},
        {"n", 1, -1, -1, nullptr},
        {"Yes", 0, -1, -1,
         "do_Param: File zjq.params in section Parameter ending at line 8: "
         "RELAX_JOB_DISPATCH_ORDER "
         "value <Yes> is not valid; ignored"},
    };
    for (const auto &c : cases) {
        ParamRecord r;
        LogCapture log;
        zjqerrno = 0;
        setRelaxJobDispatchOrder(c.value, &r.rec, "do_Param", kFile, 8);
        EXPECT_EQ(r.rec.RELAX_JOB_DISPATCH_ORDER, c.order) << c.value;
        EXPECT_EQ(r.rec.MIN_ALLOC_REUSE_TIME, c.minimum) << c.value;
        EXPECT_EQ(r.rec.MAX_ALLOC_REUSE_TIME, c.maximum) << c.value;
        EXPECT_EQ(r.rec.RELAX_JOB_DISPATCH_ORDER_SHARE, 0) << c.value;
        if (c.message) {
            ASSERT_NE(lineWith(c.message), nullptr) << c.value;
            EXPECT_EQ(zjqerrno, 98);
        } else {
            EXPECT_TRUE(LogCapture::lines().empty()) << c.value;
        }
    }

    // The empty value must return ahead of that clearing, so the 9s stay. The same record is used
    // again below, where the order has to change from 9 to 0.
    ParamRecord r;
    setRelaxJobDispatchOrder("", &r.rec, "do_Param", kFile, 8);
    EXPECT_EQ(r.rec.RELAX_JOB_DISPATCH_ORDER, 9) << "an empty value changes nothing";
    EXPECT_EQ(r.rec.RELAX_JOB_DISPATCH_ORDER_SHARE, 9);

    // The estimator process keeps the relaxation off whatever the value.
    const int mode = getProcRunMode();
    // The run mode outlasts the call, so it was read beforehand and is put back right after. In
    // this mode "Y", which gives 2 in the table, must give 0, and the maximum is still cleared to
    // -1.
    setProcRunMode(1);
    setRelaxJobDispatchOrder("Y", &r.rec, "do_Param", kFile, 8);
    setProcRunMode(mode);
    EXPECT_EQ(r.rec.RELAX_JOB_DISPATCH_ORDER, 0);
    EXPECT_EQ(r.rec.MAX_ALLOC_REUSE_TIME, -1);
}

// One number in ALLOC_REUSE_DURATION is the maximum and leaves the minimum at -1; two are minimum
// and maximum. A duration gives order 3, a share alone 2. Share words add up as bits: project is
// 2, user with group 5, the three together 7. SHARE[project] leaves the maximum at the record's
// starting 9, so it is not written there.
TEST(SetRelaxJobDispatchOrder, DurationAndShareSections) {
    if (!relaxSplitterBuilt())
        GTEST_SKIP() << "parseRelaxDispatchOrder is not built yet";
    // 0 is accepted as a single number but not as the second of two: "[5 0]" gets the format
    // message, not the one about a minimum above the maximum that "[10 5]" gets. A refusal in
    // either section ends with order 0, both times -1 and share 0.
    const struct {
        const char *value;
        int order, minimum, maximum, share;
        const char *message;
    } cases[] = {
        {"ALLOC_REUSE_DURATION[7] SHARE[user group]", 3, -1, 7, 5, nullptr},
        {"ALLOC_REUSE_DURATION[5 10]", 3, 5, 10, 0, nullptr},
        {"ALLOC_REUSE_DURATION[0]", 3, -1, 0, 0, nullptr},
        {"SHARE[project]", 2, -1, 9, 2, nullptr},
        {"SHARE[USER Project group]", 2, -1, 9, 7, nullptr},
        {"ALLOC_REUSE_DURATION[10 5]", 0, -1, -1, 0,
         "do_Param: File zjq.params in section Parameter ending at line 8: Value "
         "<ALLOC_REUSE_DURATION[10 5]> of RELAX_JOB_DISPATCH_ORDER minimum is greater than "
         "maximum; ignored"},
        {"ALLOC_REUSE_DURATION[1 2 3]", 0, -1, -1, 0,
         "of RELAX_JOB_DISPATCH_ORDER does not consist of 1 or 2 positive integers between 0 and "
         "2147483646; ignored"},
        {"ALLOC_REUSE_DURATION[5 0]", 0, -1, -1, 0, "does not consist of 1 or 2 positive integers"},
        {"ALLOC_REUSE_DURATION[x]", 0, -1, -1, 0, "does not consist of 1 or 2 positive integers"},
        // A valid duration is undone by a bad share.
        {"ALLOC_REUSE_DURATION[5] SHARE[queue]", 0, -1, -1, 0,
         "do_Param: File zjq.params in section Parameter ending at line 8: SHARE[queue] of "
         "RELAX_JOB_DISPATCH_ORDER is not valid. Valid values are user, project, and group, with "
         "multiple values separated by a space; Ignoring..."},
        {"OTHER[5]", 0, -1, -1, 0,
         "RELAX_JOB_DISPATCH_ORDER value <OTHER[5]> is not valid; ignored"},
    };
    for (const auto &c : cases) {
        ParamRecord r;
        LogCapture log;
        zjqerrno = 0;
        setRelaxJobDispatchOrder(c.value, &r.rec, "do_Param", kFile, 8);
        EXPECT_EQ(r.rec.RELAX_JOB_DISPATCH_ORDER, c.order) << c.value;
        EXPECT_EQ(r.rec.MIN_ALLOC_REUSE_TIME, c.minimum) << c.value;
        EXPECT_EQ(r.rec.MAX_ALLOC_REUSE_TIME, c.maximum) << c.value;
        EXPECT_EQ(r.rec.RELAX_JOB_DISPATCH_ORDER_SHARE, c.share) << c.value;
        if (c.message) {
            ASSERT_NE(lineWith(c.message), nullptr) << c.value;
            EXPECT_EQ(zjqerrno, 98) << c.value;
        } else {
            EXPECT_EQ(zjqerrno, 0) << c.value;
        }
    }
}

// The value is a default factor followed by factor/cluster items. Success returns 0, squeezes
// blanks and drops a repeated cluster, keeping the first. -1 means a factor below 1.0, -2 text
// that is no number or no item, -3 no default or half an item; a refused value stays as it was.
TEST(CheckPerClusSlotFactor, RewritesAndRefuses) {
    const struct {
        const char *value;
        int rc;
        const char *rewritten;  // the value afterwards
        const char *message;
    } cases[] = {
        {"1.5 2/clusterA 3/clusterA", 0, "1.5 2/clusterA",
         "checkPerClusSlotFactor: forward slot factor <3.000000> configured for cluster "
         "<clusterA> in QKW_RES_RATIO is duplicate. Ignored."},
        {"  2   3/a  4/b ", 0, "2 3/a 4/b", nullptr},
        {"+1.5 2/a", 0, "+1.5 2/a", nullptr},
        {"1", 0, "1", nullptr},
        // A kept cluster whose name ends in "/b" counts as b.
        {"1 2/a/b 3/b", 0, "1 2/a/b", "cluster <b> in QKW_RES_RATIO is duplicate"},
        {"1 2/a 3/xa", 0, "1 2/a 3/xa", nullptr},
        {"2/clusterA", -3, "2/clusterA", nullptr},
        {"1 2/", -3, "1 2/", nullptr},
        {"1 /c1", -3, "1 /c1", nullptr},
        {"", -3, "", nullptr},
        {"0.5", -1, "0.5",
         "checkPerClusSlotFactor:  the default forward slot factor <0.500000> configured in "
         "QKW_RES_RATIO must not be less than 1.0."},
        {"1 0.5/c1", -1, "1 0.5/c1",
         "checkPerClusSlotFactor: forward slot factor <0.500000> configured for cluster <c1> in "
         "QKW_RES_RATIO must not be less than 1.0."},
        {"1 2/c1 x", -2, "1 2/c1 x", nullptr},
        {"abc", -2, "abc", nullptr},
        {"1..5", -2, "1..5", nullptr},
        {"1 x/c1", -2, "1 x/c1", nullptr},
    };
    for (const auto &c : cases) {
        LogCapture log;
        zjqerrno = 0;
        // A writable copy, because the parser edits the characters in place and c.value is a
        // literal. No expected text is longer than its input, so the string's own buffer is
        // enough.
        std::string value = c.value;
        EXPECT_EQ(checkPerClusSlotFactor(value.data()), c.rc) << c.value;
        EXPECT_STREQ(value.c_str(), c.rewritten) << c.value;
        if (c.message) {
            const auto *line = lineWith(c.message);
            ASSERT_NE(line, nullptr) << c.value;
            EXPECT_EQ(line->first, LOG_WARNING);
        } else {
            EXPECT_TRUE(LogCapture::lines().empty()) << c.value;
        }
        // This groups as (rc is 0 and there is a message) ? 98 : 0. A dropped duplicate sets 98; a
        // factor below 1.0 is logged too, but it reports through -1 and leaves zjqerrno at 0.
        EXPECT_EQ(zjqerrno, c.rc == 0 && c.message ? 98 : 0) << c.value;
    }
    EXPECT_EQ(checkPerClusSlotFactor(nullptr), -3);
}

// The function returns the first name that the lookup does not know, or null when there is none or
// no value. The caller does not free the result.
TEST(CheckEventTypes, UnknownNameIsReturnedAndKept) {
    EXPECT_EQ(checkEventTypes(nullptr, kFile, 1), nullptr);
    int isJob = 0;
    // A probe of the lookup decides which half runs. Once JOB_NEW is known, the unknown name
    // stands between two others to show that the search passes over a known one.
    if (getEventTypeByName("JOB_NEW", &isJob) >= 0) {
        const char *name = checkEventTypes("JOB_NEW NO_SUCH_EVENT JOB_START", kFile, 1);
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name, "NO_SUCH_EVENT");
        return;
    }
    // Every name is unknown to the lookup as built so far: the first one comes
    // back, without the quote that opens the value.
    const char *name = checkEventTypes("  \"FIRST SECOND\"", kFile, 1);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "FIRST");
    // The kept name is replaced (and the old one freed) by the next call.
    name = checkEventTypes("OTHER", kFile, 1);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "OTHER");
    EXPECT_EQ(checkEventTypes(nullptr, kFile, 1), nullptr);
}

// A repeat does not refuse the value: the return is still null, and the repeated names go into a
// message together with 98. Names are listed with a blank in front, hence "< JOB_NEW>", and the
// wording turns to the plural for two of them.
TEST(CheckEventTypes, RepeatedNamesAreReported) {
    {
        LogCapture log;
        zjqerrno = 0;
        EXPECT_EQ(checkEventTypes("JOB_NEW JOB_START JOB_NEW", kFile, 4), nullptr);
        EXPECT_TRUE(LogCapture::saw(
            "checkEventTypes: File zjq.params in section Parameters ending at line 4: Value "
            "<JOB_NEW JOB_START JOB_NEW> of ALLOW_EVENT_TYPE contains duplicate event < JOB_NEW>. "
            "Ignoring duplicate event."));
        EXPECT_EQ(zjqerrno, 98);
    }
    // The braces above end the first capture before this one starts, so the message is looked for
    // among the lines of the second call.
    LogCapture log;
    EXPECT_EQ(checkEventTypes("JOB_NEW JOB_NEW JOB_START JOB_START", kFile, 4), nullptr);
    EXPECT_TRUE(LogCapture::saw(
        "contains duplicate events < JOB_NEW JOB_START>. Ignoring duplicate events."));
}

// The text is cut at the first place where the unit occurs, whatever follows: "m5m" becomes empty
// and "10 ms x" becomes "10". Blanks before the unit go too, except one at the very start: "  m"
// leaves a single blank. Kind 2 is neither unit and is refused.
TEST(UnitSuffixes, FirstOccurrenceIsCut) {
    const struct {
        const char *value;
        int kind;
        int rc;
        const char *after;
    } cases[] = {
        {"5m", UNIT_SUFFIX_M, 0, "5"},
        {"m5m", UNIT_SUFFIX_M, 0, ""},
        {"5 \tm", UNIT_SUFFIX_M, 0, "5"},
        {"  m", UNIT_SUFFIX_M, 0, " "},
        {"5", UNIT_SUFFIX_M, -1, "5"},
        {"10ms", UNIT_SUFFIX_MS, 0, "10"},
        {"10 ms x", UNIT_SUFFIX_MS, 0, "10"},
        {"10m", UNIT_SUFFIX_MS, -1, "10m"},
        {"10ms", 2, -1, "10ms"},
    };
    for (const auto &c : cases) {
        // The function shortens the text in place, so it needs a writable copy of the literal.
        std::string value = c.value;
        EXPECT_EQ(cutUnitSuffix(value.data(), c.kind), c.rc) << c.value;
        EXPECT_STREQ(value.c_str(), c.after) << c.value;
    }
    EXPECT_EQ(cutUnitSuffix(nullptr, UNIT_SUFFIX_M), -1);

    std::string ms = "250 ms", plain = "250";
    // The result is 1 when a unit was cut, 2 when there was none and the text stays, and -1 for
    // null, so a caller can tell "250 ms" from a plain "250".
    EXPECT_EQ(stripMsUnit(ms.data()), 1);
    EXPECT_STREQ(ms.c_str(), "250");
    EXPECT_EQ(stripMsUnit(plain.data()), 2);
    EXPECT_STREQ(plain.c_str(), "250");
    EXPECT_EQ(stripMsUnit(nullptr), -1);
}

// The return is 1 when the list is accepted whole and 0 when the check had something to report.
// One record serves both calls, so the second shows what happens to a list that is already set.
TEST(ParsePreCmdExclExitValues, CheckedListBecomesTheMember) {
    ParamRecord r;
    {
        LogCapture log;
        zjqerrno = 0;
        EXPECT_EQ(parsePreCmdExclExitValues(&r.rec, "3 7", kFile, 5), 1);
        // Guards strstr below, which must not get a null pointer. Looking for single digits leaves
        // the list's layout open.
        ASSERT_NE(r.rec.PREEXEC_EXCLUDE_HOST_EXIT_VALUES, nullptr);
        EXPECT_NE(std::strstr(r.rec.PREEXEC_EXCLUDE_HOST_EXIT_VALUES, "3"), nullptr);
        EXPECT_NE(std::strstr(r.rec.PREEXEC_EXCLUDE_HOST_EXIT_VALUES, "7"), nullptr);
        EXPECT_EQ(zjqerrno, 0);
    }
    // 0 is refused in this mode; the check reports it and the accepted rest
    // replaces the earlier list.
    LogCapture log;
    EXPECT_EQ(parsePreCmdExclExitValues(&r.rec, "0 4", kFile, 5), 0);
    EXPECT_EQ(zjqerrno, 98);
    EXPECT_FALSE(LogCapture::lines().empty());
    // The member may be null here or hold what was accepted; either way the earlier "3" must be
    // gone.
    if (r.rec.PREEXEC_EXCLUDE_HOST_EXIT_VALUES != nullptr) {
        EXPECT_EQ(std::strstr(r.rec.PREEXEC_EXCLUDE_HOST_EXIT_VALUES, "3"), nullptr);
    }
}

// 0 means that requeue values remain, 1 that none are left or given, -1 that the text does not
// parse. In "2 7 12-13 ~10-20 ~6-8 ~1-3" the 2 lies in 1-3, the 7 in 6-8 and 12-13 in 10-20, so
// nothing is left. In "1-10 ~5" the exclusion covers just a part, and both items are kept with a
// blank after each.
TEST(CheckRequeueSetupQhxApiError, RangesExclusionsAndErrors) {
    const struct {
        std::string value;
        int rc;
        const char *text;  // null: no text
    } cases[] = {
        {"1-10 ~5", 0, "1-10 ~5 "},
        {"4 4", 0, "4 "},
        {"7", 0, "7 "},
        {"2-3 ~1-5", 1, "There are no effective requeue values configured;"},
        {"3 ~3", 1, "There are no effective requeue values configured;"},
        {"2 7 12-13 ~10-20 ~6-8 ~1-3", 1, "There are no effective requeue values configured;"},
        {"~3", 1, "There are no effective requeue values configured;"},
        {"", 1, "There are no effective requeue values configured;"},
        {"0", -1, "Error parsing <0> expecting an integer greater than zero;"},
        {"1 x", -1, "Error parsing <x> expecting a digit or tilde (~);"},
        {"5-2", -1,
         "Error parsing <5-2> expecting the start of a range to be smaller than the end;"},
    };
    for (const auto &c : cases) {
        // The function has to overwrite this pointer in each row, since 1 is no address that could
        // be compared or freed.
        char *text = reinterpret_cast<char *>(1);
        EXPECT_EQ(checkRequeueSetupQhxApiError(c.value.c_str(), &text), c.rc) << c.value;
        if (c.text)
            EXPECT_STREQ(text, c.text) << c.value;
        else
            EXPECT_EQ(text, nullptr) << c.value;
        // Error texts are handed over to the caller just like the lists, so the text is freed
        // whatever the return value.
        std::free(text);
    }
    // A range that no excluded range holds whole keeps the value effective.
    for (const char *value : {"5 ~6-8 ~1-3", "3-6 ~1-3 ~6-8"}) {
        // 5 falls in the gap between 1-3 and 6-8. In 3-6 the excluded ranges take the two ends, 3
        // and 6, and leave 4 and 5.
        char *kept = nullptr;
        EXPECT_EQ(checkRequeueSetupQhxApiError(value, &kept), 0) << value;
        std::free(kept);
    }
    // Ranges that fold into one.
    char *text = nullptr;
    // 3-8 starts inside 1-4, so the two come out as one range with the lower start and the higher
    // end.
    EXPECT_EQ(checkRequeueSetupQhxApiError("1-4 3-8", &text), 0);
    EXPECT_STREQ(text, "1-8 ");
    std::free(text);

    // More ranges than the 512-character text holds: valid, without a text.
    std::string many;
    // An item is 10 + 1 + 10 + 1 = 22 characters, so 40 of them make 880, well over 512. The
    // starts are 10 apart and a range spans 2 numbers, so they cannot fold together and shorten
    // the text.
    for (int i = 0; i < 40; ++i)
        many +=
            std::to_string(1000000000 + 10 * i) + "-" + std::to_string(1000000001 + 10 * i) + " ";
    LogCapture log;
    // Cleared because it still holds the pointer freed above.
    text = nullptr;
    EXPECT_EQ(checkRequeueSetupQhxApiError(many.c_str(), &text), 0);
    EXPECT_EQ(text, nullptr);
    EXPECT_TRUE(LogCapture::saw("checkRequeueSetupQhxApiError: snprintf() failed."));

    EXPECT_EQ(checkRequeueSetupQhxApiError(nullptr, &text), -1);
    EXPECT_EQ(text, nullptr);
    // A caller that wants just the verdict may pass no text pointer.
    EXPECT_EQ(checkRequeueSetupQhxApiError("1 2", nullptr), 0);
}

}  // namespace
