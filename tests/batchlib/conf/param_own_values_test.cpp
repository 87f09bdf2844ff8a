// Parameters keywords with a handling of their own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "batchlib/codec/batch_param_xdr.h"
#include "batchlib/conf/param_own_values.h"
#include "batchlib/conf/param_section.h"
#include "batchlib/conf/path_checks.h"
#include "batchlib/records/process_switches.h"
#include "tests/fakes/log_capture.h"
#include "tests/fakes/param_file.h"
#include "tests/fakes/param_walk.h"
#include "winlib/identity.h"

namespace {

using fakes::paramLine;
using fakes::ParamWalk;
using Render = std::function<std::string(const batchParamRec &)>;

// A null member becomes the word "(null)", since building a std::string from a null pointer is
// undefined. The word also keeps an unset member apart from one that holds an empty string.
std::string text(const char *t) {
    return t ? t : "(null)";
}
// Integer and floating members share this one rendering. Ten significant digits are enough to
// write values such as 2147483647 and 2146435072 in full, without an exponent, while 1.5 stays
// "1.5".
std::string num(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

// The End line of paramSection(lines).
int endLineOf(const std::string &lines) {
    // One line opens the section and the End line follows the keyword lines, so the result is the
    // number of newlines plus two. Two keyword lines give 4. Text whose last line lacks its
    // newline would come out one too low.
    return 2 + static_cast<int>(std::count(lines.begin(), lines.end(), '\n'));
}

// Puts the {P} marker before a message. The marker stays in the table until runCases passes the
// line through expand, because the prefix depends on the file that was read and on its End line.
std::string P(const std::string &tail) {
    return "{P}" + tail;
}

// One keyword set alone in a parameters file (the End line is line 3): what
// its members read afterwards, the lines logged (level and text, in order)
// and zjqerrno.
struct OwnCase {
    ParamKeyIndex key;
    std::string value;
    // Turns the members that the keyword affects into one string, so that a single comparison
    // covers a value and its companion, for example "5/2" for an interval and its unit.
    Render render;
    std::string expected;
    // An empty list is a check too: it demands that nothing was logged. The texts may hold the
    // markers {P}, {F} and {L}, which are filled in after the read.
    std::vector<std::pair<int, std::string>> logged;
    // In these tables it is 0 exactly when nothing is logged. A case with a logged line expects
    // 98, except for the ACCT_ARCHIVE_TIME case, which expects 36.
    int error;
};

// Writes and reads a separate file for each case, so the record and the log belong to that keyword
// alone. The null check has to stop the function, as the renderers dereference the record; it ends
// only this table, and the calling test would go on after it.
void runCases(const std::vector<OwnCase> &cases) {
    for (const OwnCase &c : cases) {
        const std::string what = std::string(kParamKeyNames[c.key]) + " = " + c.value;
        const ParamRead r = readParamFile(paramSection(what + "\n"));
        ASSERT_NE(r.rec, nullptr) << what;
        EXPECT_EQ(c.render(*r.rec), c.expected) << what;
        std::vector<std::pair<int, std::string>> logged;
        // The 3 is the End line of a file with one keyword line. A case that needed two lines
        // would get the wrong number here, which is why tests with several keywords call
        // readParamFile themselves.
        for (const auto &line : c.logged) logged.emplace_back(line.first, r.expand(line.second, 3));
        // The whole list is compared, so an extra line, another order or another level fails the
        // case even when the expected text was logged.
        EXPECT_EQ(r.log, logged) << what;
        EXPECT_EQ(r.error, c.error) << what;
    }
}

// Number and unit are stored apart and the number is not converted: "5" gives 5/0, "5s" gives 5/1
// and "5M" gives 5/2. A refused value leaves 2147483647/0.
const Render acceptInterval = [](const batchParamRec &r) {
    return num(r.JOB_ACCEPT_INTERVAL) + "/" + num(r.jobAcceptIntervalUnit);
};
// The first number is in milliseconds, the second is stored as written. "5 30" therefore reads
// 5000/30, while "5 ms 30" reads 5/30. The second is 45 when the value does not give one.
const Render schedInterval = [](const batchParamRec &r) {
    return num(r.JOB_SCHEDULING_INTERVAL) + "/" + num(r.MAX_JOB_SCHEDULING_INTERVAL);
};
// One value fills just one of the two members and the other stays -1: "50%" gives -1/50 and "30"
// gives 30/-1. With -1/-1 the value was refused altogether.
const Render noPreemptRun = [](const batchParamRec &r) {
    return num(r.NO_PREEMPT_RUN_TIME) + "/" + num(r.NO_PREEMPT_RUN_TIME_PERCENT);
};
const Render noPreemptFinish = [](const batchParamRec &r) {
    return num(r.NO_PREEMPT_FINISH_TIME) + "/" + num(r.NO_PREEMPT_FINISH_TIME_PERCENT);
};

TEST(ParamOwnValues, NumbersWithUnitsAndIntervals) {
    const std::string acceptMsg =
        "Incorrect JOB_ACCEPT_INTERVAL value <%s>. JOB_ACCEPT_INTERVAL must be an integer "
        "between 0 and 2147483646. Optional interval units are S|s|M|m. Ignored.";
    // Builds the single expected error line for a refused interval. Only the first %s is replaced,
    // which is enough because the message quotes the value once.
    auto acceptRefused = [&](const std::string &v) {
        std::string m = acceptMsg;
        m.replace(m.find("%s"), 2, v);
        return std::vector<std::pair<int, std::string>>{{LOG_ERR, P(m)}};
    };
    const std::string schedMsg = "value <%s> of JOB_SCHEDULING_INTERVAL format error; ignored";
    // A value can be refused in part. "5 x" and "5 30 7" keep the numbers read before the bad
    // word, name that word at the end of the message and still set 98. When the first number
    // itself is unusable, as in "x", nothing is stored.
    runCases({
        {PK_JOB_ACCEPT_INTERVAL, "5", acceptInterval, "5/0", {}, 0},
        {PK_JOB_ACCEPT_INTERVAL, "0", acceptInterval, "0/0", {}, 0},
        {PK_JOB_ACCEPT_INTERVAL, "5s", acceptInterval, "5/1", {}, 0},
        {PK_JOB_ACCEPT_INTERVAL, "5M", acceptInterval, "5/2", {}, 0},
        {PK_JOB_ACCEPT_INTERVAL, "5h", acceptInterval, "2147483647/0", acceptRefused("5h"), 98},
        {PK_JOB_ACCEPT_INTERVAL, "s", acceptInterval, "2147483647/0", acceptRefused("s"), 98},
        {PK_JOB_ACCEPT_INTERVAL, "-1m", acceptInterval, "2147483647/0", acceptRefused("-1m"), 98},
        {PK_JOB_SCHEDULING_INTERVAL, "500ms", schedInterval, "500/45", {}, 0},
        {PK_JOB_SCHEDULING_INTERVAL, "5", schedInterval, "5000/45", {}, 0},
        {PK_JOB_SCHEDULING_INTERVAL, "5 30", schedInterval, "5000/30", {}, 0},
        {PK_JOB_SCHEDULING_INTERVAL, "5 ms 30", schedInterval, "5/30", {}, 0},
        {PK_JOB_SCHEDULING_INTERVAL,
         "5 x",
         schedInterval,
         "5000/45",
         {{LOG_ERR, P("value <5 x> of JOB_SCHEDULING_INTERVAL format error; ignored <x> ")}},
         98},
        {PK_JOB_SCHEDULING_INTERVAL,
         "5 30 7",
         schedInterval,
         "5000/30",
         {{LOG_ERR, P("value <5 30 7> of JOB_SCHEDULING_INTERVAL format error; ignored <7> ")}},
         98},
        {PK_JOB_SCHEDULING_INTERVAL,
         "x",
         schedInterval,
         "2147483647/45",
         {{LOG_ERR, P("value <x> of JOB_SCHEDULING_INTERVAL format error; ignored")}},
         98},
        // Seconds whose milliseconds fit the member, and the first that does not.
        {PK_JOB_SCHEDULING_INTERVAL, "2147483", schedInterval, "2147483000/45", {}, 0},
        {PK_JOB_SCHEDULING_INTERVAL,
         "2147484",
         schedInterval,
         "2147483647/45",
         {{LOG_ERR, P("value <2147484> of JOB_SCHEDULING_INTERVAL format error; ignored")}},
         98},
        {PK_JOB_SCHEDULING_INTERVAL, "2147484ms", schedInterval, "2147484/45", {}, 0},
    });
}

// Covers both ends of what is accepted: 1% is stored while 100% and a plain 0 are refused. A
// refused value leaves both members of its pair unset.
TEST(ParamOwnValues, MinutesPercentagesAndPairs) {
    const std::string noPreemptMsg =
        " is not a positive integer between 1 and 2147483646 or a percentage between 1% and "
        "99%; ignored";
    const Render overTime = [](const batchParamRec &r) {
        return num(r.JOB_PRIORITY_OVER_TIME) + "/" + num(r.JOB_PRIORITY_OVER_TIME2);
    };
    // The three refused forms differ in kind: "10" has no time part, "0/60" has a value that is
    // not positive, and "10/6/0" has one slash too many. All of them give the same message with
    // the value quoted.
    auto overTimeRefused = [](const std::string &v) {
        return std::vector<std::pair<int, std::string>>{
            {LOG_ERR, P("Value <" + v +
                        "> of JOB_PRIORITY_OVER_TIME is not in format value/time (time "
                        "in minutes) or value is not positive; ignored")}};
    };
    // Zero is kept, whereas a fraction or a negative number is refused. The refused cases read
    // 2147483648 because 2147483647 has no exact float form and rounds up to that number.
    const Render hist = [](const batchParamRec &r) { return num(r.HIST_HOURS); };
    runCases({
        {PK_NO_PREEMPT_RUN_TIME, "50%", noPreemptRun, "-1/50", {}, 0},
        {PK_NO_PREEMPT_RUN_TIME, "30", noPreemptRun, "30/-1", {}, 0},
        {PK_NO_PREEMPT_RUN_TIME,
         "100%",
         noPreemptRun,
         "-1/-1",
         {{LOG_ERR, P("Value <100%> of NO_PREEMPT_RUN_TIME" + noPreemptMsg)}},
         98},
        {PK_NO_PREEMPT_FINISH_TIME, "1%", noPreemptFinish, "-1/1", {}, 0},
        {PK_NO_PREEMPT_FINISH_TIME,
         "0",
         noPreemptFinish,
         "-1/-1",
         {{LOG_ERR, P("Value <0> of NO_PREEMPT_FINISH_TIME" + noPreemptMsg)}},
         98},
        {PK_JOB_PRIORITY_OVER_TIME, "10", overTime, "-1/-1", overTimeRefused("10"), 98},
        {PK_JOB_PRIORITY_OVER_TIME, "0/60", overTime, "-1/-1", overTimeRefused("0/60"), 98},
        {PK_JOB_PRIORITY_OVER_TIME, "10/6/0", overTime, "-1/-1", overTimeRefused("10/6/0"), 98},
        {PK_HIST_HOURS, "0", hist, "0", {}, 0},
        {PK_HIST_HOURS, "12", hist, "12", {}, 0},
        {PK_HIST_HOURS,
         "2.5",
         hist,
         "2147483648",
         {{LOG_ERR, P("Value <2.5> of HIST_HOURS is not a positive integer; ignored")}},
         98},
        {PK_HIST_HOURS,
         "-3",
         hist,
         "2147483648",
         {{LOG_ERR, P("Value <-3> of HIST_HOURS is not a positive integer; ignored")}},
         98},
    });
}

// An accepted pair is tested here and not in the table above, because it is read together with
// MAX_USER_PRIORITY and runCases writes one keyword per file. The value 10/60 is split over two
// members, 10 and 60.
TEST(ParamOwnValues, PriorityOverTimeWithAMaximumPriority) {
    const ParamRead r =
        readParamFile(paramSection("MAX_USER_PRIORITY = 100\nJOB_PRIORITY_OVER_TIME = 10/60\n"));
    ASSERT_NE(r.rec, nullptr);
    EXPECT_EQ(r.rec->JOB_PRIORITY_OVER_TIME, 10);
    EXPECT_EQ(r.rec->JOB_PRIORITY_OVER_TIME2, 60);
    EXPECT_TRUE(r.log.empty());
    EXPECT_EQ(r.error, 0);
}

TEST(ParamOwnValues, WordSets) {
    // Each accepted word adds its bit, in either case. 0xC1 has three bits for GROUP_MAX, busy and
    // OPTIMAL_MINI_JOB, since mini_job is dropped in favour of the last. 0xC has the two bits of
    // user_jlp and host_jlu, with the unknown word between them left out.
    const Render preempt = [](const batchParamRec &r) { return num(r.PREEMPT_FOR); };
    // The bits can be read off the cases. count_preemptable with pending_when_noslots gives 0x12
    // and HIGH_QUEUE_PRIORITY gives 0x6, so the shared 0x2 is COUNT_PREEMPTABLE, added on its own
    // when one of the dependent words is set without it.
    const Render qlk = [](const batchParamRec &r) { return num(r.QLK_SCHEDULING_ENHANCE); };
    // These messages have a prefix of their own, with the file and the End line in another
    // wording, so they use {F} and {L} and not the marker that P adds.
    const std::string qlkPrefix = "do_Param: File {F} ending at line {L}: ";
    // The two keywords treat a bad word differently. PREEMPT_FOR drops that word and keeps the
    // rest, while QLK_PLUGIN_SCHEDULE_ENHANCE gives up the whole line and stores 0, both for an
    // unknown word and for a word that must stand alone.
    runCases({
        {PK_PREEMPT_FOR,
         "GROUP_MAX busy mini_job OPTIMAL_MINI_JOB",
         preempt,
         num(0xC1),
         {{LOG_ERR, P("PREEMPT_FOR value <GROUP_MAX busy mini_job OPTIMAL_MINI_JOB>, "
                      "MINI_JOB and OPTIMAL_MINI_JOB cannot be defined at the same time; "
                      "ignoring MINI_JOB")}},
         98},
        {PK_PREEMPT_FOR,
         "user_jlp bogus host_jlu",
         preempt,
         num(0xC),
         {{LOG_ERR, P("PREEMPT_FOR value <bogus> unrecognizable; ignored")}},
         98},
        {PK_QLK_PLUGIN_SCHEDULE_ENHANCE,
         "HIGH_QUEUE_PRIORITY",
         qlk,
         num(0x6),
         {{LOG_ERR, qlkPrefix + "if any one of HIGH_QUEUE_PRIORITY, PREEMPTABLE_QUEUE_PRIORITY "
                                "or PENDING_WHEN_NOSLOTS is set, COUNT_PREEMPTABLE is "
                                "automatically set."}},
         98},
        {PK_QLK_PLUGIN_SCHEDULE_ENHANCE,
         "count_preemptable pending_when_noslots",
         qlk,
         num(0x12),
         {},
         0},
        {PK_QLK_PLUGIN_SCHEDULE_ENHANCE,
         "RESOURCE_ONLY COUNT_PREEMPTABLE",
         qlk,
         "0",
         {{LOG_ERR, qlkPrefix + "RESOURCE_ONLY cannot be used with other "
                                "QLK_PLUGIN_SCHEDULE_ENHANCE settings. Line ignored."}},
         98},
        {PK_QLK_PLUGIN_SCHEDULE_ENHANCE,
         "COUNT_PREEMPTABLE DYN_CLUSTER_WEIGHTING",
         qlk,
         "0",
         {{LOG_ERR, qlkPrefix + "DYN_CLUSTER_WEIGHTING cannot be used with other "
                                "QLK_PLUGIN_SCHEDULE_ENHANCE settings. Line ignored."}},
         98},
        {PK_QLK_PLUGIN_SCHEDULE_ENHANCE,
         "COUNT_PREEMPTABLE FAST",
         qlk,
         "0",
         {{LOG_ERR,
           qlkPrefix + "QLK_PLUGIN_SCHEDULE_ENHANCE value <FAST> is not valid; Line ignored"}},
         98},
    });
}

TEST(ParamOwnValues, WordLists) {
    // The list is rebuilt word by word with a blank after each, so the trailing blank belongs to
    // the expected text. A repeated word is stored once. Case matters: "jobexit" is unknown, and
    // with no word left the default is stored, without a trailing blank.
    const Render exitTypes = [](const batchParamRec &r) { return text(r.EXIT_RATE_TYPE); };
    // A number in front limits how many names are kept: "2 r15s ut mem" stores "r15s ut ". In "3x
    // a b c" the first word still counts as the number, so all three names remain. Runs of blanks
    // shrink to one.
    const Render load = [](const batchParamRec &r) { return text(r.DB_SELECT_LOAD); };
    // An accepted list is stored just as it was typed, with its mix of commas, semicolons and
    // blanks. One word that is not a number makes the whole value refused and leaves the member
    // null.
    const Render cpus = [](const batchParamRec &r) { return text(r.QHB_QUERY_CPUS); };
    // Two warnings with different results: a list that names CPU 0 is reported but kept, whereas a
    // list that is too long is reported and dropped. The error number is 98 in both cases.
    const Render estimator = [](const batchParamRec &r) { return text(r.ESTIMATOR_CPUS); };
    // Quotes are removed and blanks reduced to one. In the quoted cases the result ends in a
    // blank, while the unquoted "a  b" becomes "a b" without one.
    const Render ar = [](const batchParamRec &r) { return text(r.AR_AVAILABLE_STATUS); };
    // Accepted text is kept unchanged, including the double blank between the two pairs.
    const Render mapping = [](const batchParamRec &r) { return text(r.JOB_PRIORITY_MAPPING); };
    // The value is stored in lower case and without its quotes. An unknown word does not leave the
    // member unset but selects "brief", with a warning.
    const Render display = [](const batchParamRec &r) { return text(r.VQSHOW_RES_REQ_DISPLAY); };
    // Both orders of the two words expect this same line and the same result, so the outcome must
    // not depend on which of them is met first.
    const std::string both =
        P("Both <JOBEXIT> and <JOBEXIT_NONZQV> are defined for the keyword EXIT_RATE_TYPE ; "
          "ignoring <JOBEXIT>.");
    // With 1025 digits the list is over the length limit but otherwise a proper number list, so
    // the length is the only reason to refuse it.
    const std::string longList = std::string(1025, '1');
    // The value is 1203 characters long. Dropping the two quotes and adding a blank at the end
    // leaves 1202, so the result has to be sized from the value itself.
    const std::string longStatus = std::string(600, 'a') + " '" + std::string(600, 'b') + "'";
    runCases({
        {PK_EXIT_RATE_TYPE, "JOBEXIT JOBINIT", exitTypes, "JOBEXIT JOBINIT ", {}, 0},
        {PK_EXIT_RATE_TYPE, "JOBINIT HPCINIT JOBINIT", exitTypes, "JOBINIT HPCINIT ", {}, 0},
        {PK_EXIT_RATE_TYPE,
         "JOBEXIT_NONZQV JOBEXIT",
         exitTypes,
         "JOBEXIT_NONZQV ",
         {{LOG_ERR, both}},
         98},
        {PK_EXIT_RATE_TYPE,
         "JOBEXIT JOBEXIT_NONZQV",
         exitTypes,
         "JOBEXIT_NONZQV ",
         {{LOG_ERR, both}},
         98},
        {PK_EXIT_RATE_TYPE,
         "jobexit",
         exitTypes,
         "JOBEXIT_NONZQV",
         {{LOG_ERR, P("unrecognizable value <jobexit> for the keyword EXIT_RATE_TYPE ; "
                      "ignored.")},
          {LOG_ERR,
           "do_Param: File {F}: No valid exit rate type defined. Using the "
           "default type <JOBEXIT_NONZQV>"}},
         98},
        {PK_DB_SELECT_LOAD,
         "2 r15s ut mem",
         load,
         "r15s ut ",
         {{LOG_ERR, P("Value <2 r15s ut mem> of DB_SELECT_LOAD has more than <2> load "
                      "indices; the first <2> <r15s ut > is used")}},
         98},
        {PK_DB_SELECT_LOAD, "r15s  ut", load, "r15s ut ", {}, 0},
        {PK_DB_SELECT_LOAD, "3x a b c", load, "a b c ", {}, 0},
        {PK_QHB_QUERY_CPUS, "1,2;3 4", cpus, "1,2;3 4", {}, 0},
        {PK_QHB_QUERY_CPUS,
         "1 x",
         cpus,
         "(null)",
         {{LOG_WARNING, P("Value <1 x> of QHB_QUERY_CPUS must be a list of positive "
                          "integers between 0 and 2147483646. Ignored...")}},
         98},
        {PK_ESTIMATOR_CPUS,
         "0,3",
         estimator,
         "0,3",
         {{LOG_WARNING, P("Value <0,3> of ESTIMATOR_CPUS; you should not include CPU #0 "
                          "in the CPU list")}},
         98},
        {PK_ESTIMATOR_CPUS,
         longList,
         estimator,
         "(null)",
         {{LOG_WARNING, P("Value <" + longList +
                          "> of ESTIMATOR_CPUS is too long, the length of string must be "
                          "fewer than <1024> characters. Ignored...")}},
         98},
        {PK_AR_AVAILABLE_STATUS, "'a' \"b\"", ar, "a b ", {}, 0},
        {PK_AR_AVAILABLE_STATUS, "  a  b", ar, "a b", {}, 0},
        // Longer than any fixed area the rewrite could use.
        {PK_AR_AVAILABLE_STATUS,
         longStatus,
         ar,
         std::string(600, 'a') + " " + std::string(600, 'b') + " ",
         {},
         0},
        {PK_JOB_PRIORITY_MAPPING, "high 10  low 1", mapping, "high 10  low 1", {}, 0},
        {PK_VQSHOW_RES_REQ_DISPLAY, "\"FULL\"", display, "full", {}, 0},
        {PK_VQSHOW_RES_REQ_DISPLAY, "None", display, "none", {}, 0},
        {PK_VQSHOW_RES_REQ_DISPLAY,
         "short",
         display,
         "brief",
         {{LOG_WARNING, P("Value for VQSHOW_RES_REQ_DISPLAY <short> is not valid. Default "
                          "value <brief> used instead")}},
         98},
    });
}

TEST(ParamOwnValues, BoundedValues) {
    // A refused number is replaced by 999999, which is also the lowest accepted one. The stored
    // value alone cannot tell the two apart, so the log and the error number do: "999999" logs
    // nothing, "100" logs an error.
    const Render jobId = [](const batchParamRec &r) { return num(r.MAX_JOBID); };
    // Megabytes go in and bytes are stored: 100 * 1048576 = 104857600. 2047 gives 2146435072,
    // which still fits an int, while 2048 would give 2147483648, one more than an int can hold.
    // Refused values read 2147483647.
    const Render stream = [](const batchParamRec &r) { return num(r.MAX_EVENT_STREAM_SIZE); };
    // Fractions are kept here. A refused rate reads 2147483648, the float nearest to 2147483647,
    // and stands for no threshold.
    const Render exitRate = [](const batchParamRec &r) { return num(r.GLOBAL_EXIT_RATE); };
    const Render project = [](const batchParamRec &r) { return text(r.DEFAULT_PROJECT); };
    const Render jobGroup = [](const batchParamRec &r) { return text(r.DEFAULT_JOBGROUP); };
    const Render sprun = [](const batchParamRec &r) { return num(r.SPRUN_MAX_RUNTIME); };
    // "N" stores 0, and an unrecognizable word leaves the member at 1, so the setting is on unless
    // it is switched off properly.
    const Render sync = [](const batchParamRec &r) { return num(r.ZJQ_SYNC_HOST_STAT_HXD); };
    // Only the single letter is accepted here: "Y" switches it on, while "yes" is refused and
    // leaves 0. Other keywords differ, as QHB_USE_ZAN_MXJ takes "yes".
    const Render intersection = [](const batchParamRec &r) {
        return num(r.ENABLE_HOST_INTERSECTION);
    };
    auto jobIdRefused = [](const std::string &v) {
        return std::vector<std::pair<int, std::string>>{
            {LOG_ERR,
             "do_Param: File{F} in section Parameters ending at line {L}: "
             "maxJobId value " +
                 v + " not in [999999, 2147483646], use default value 999999;"}};
    };
    const std::string streamMsg =
        P("MAX_EVENT_STREAM_SIZE value must be an integer greater than 0 and less than 2048. "
          "Ignored. Using 2047 MB for MAX_EVENT_STREAM_SIZE.");
    // The longest name that is accepted and the first that is not. The group name counts its
    // leading slash, so 511 letters after it make 512 characters.
    const std::string name511(511, 'p'), name512(512, 'p'), group512 = "/" + std::string(511, 'g');
    runCases({
        {PK_MAX_JOBID, "100", jobId, "999999", jobIdRefused("100"), 98},
        {PK_MAX_JOBID, "abc", jobId, "999999", jobIdRefused("abc"), 98},
        {PK_MAX_JOBID, "999999", jobId, "999999", {}, 0},
        {PK_MAX_JOBID, "1000000", jobId, "1000000", {}, 0},
        {PK_MAX_EVENT_STREAM_SIZE, "100", stream, "104857600", {}, 0},
        {PK_MAX_EVENT_STREAM_SIZE, "2047", stream, "2146435072", {}, 0},
        {PK_MAX_EVENT_STREAM_SIZE, "2048", stream, "2147483647", {{LOG_ERR, streamMsg}}, 98},
        {PK_MAX_EVENT_STREAM_SIZE, "0", stream, "2147483647", {{LOG_ERR, streamMsg}}, 98},
        {PK_GLOBAL_EXIT_RATE, "1.5", exitRate, "1.5", {}, 0},
        {PK_GLOBAL_EXIT_RATE,
         "0",
         exitRate,
         "2147483648",
         {{LOG_ERR,
           "do_Param: File {F} at line {L}: Invalid value <0> for key "
           "<GLOBAL_EXIT_RATE>; no global job exit rate threshold is assumed"}},
         98},
        {PK_DEFAULT_PROJECT, name511, project, name511, {}, 0},
        {PK_DEFAULT_PROJECT,
         name512,
         project,
         "(null)",
         {{LOG_ERR, P("The length of the project name <" + name512 +
                      "> in DEFAULT_PROJECT cannot exceed 511 characters; ignored")}},
         98},
        {PK_DEFAULT_JOBGROUP, "/a/b", jobGroup, "/a/b", {}, 0},
        {PK_DEFAULT_JOBGROUP,
         "/a/",
         jobGroup,
         "(null)",
         {{LOG_ERR, P("DEFAULT_JOBGROUP value </a/> is bad Job Group name; ignored")}},
         98},
        {PK_DEFAULT_JOBGROUP,
         group512,
         jobGroup,
         "(null)",
         {{LOG_ERR, P("DEFAULT_JOBGROUP value <" + group512 + "> is too long; ignored")}},
         98},
        {PK_SPRUN_MAX_RUNTIME, "0", sprun, "0", {}, 0},
        {PK_SPRUN_MAX_RUNTIME,
         "-5",
         sprun,
         "2147483647",
         {{LOG_WARNING,
           "\t{P}"
           "Value <-5> of SPRUN_MAX_RUNLIMIT must be an integer greater than or "
           "equal to 0 and less than 2147483647"}},
         98},
        {PK_ZJQ_SYNC_HOST_STAT_HXD, "N", sync, "0", {}, 0},
        {PK_ZJQ_SYNC_HOST_STAT_HXD,
         "maybe",
         sync,
         "1",
         {{LOG_ERR, P("ZJQ_SYNC_HOST_STAT_HXD value <maybe> unrecognizable; ignored.")}},
         98},
        {PK_ENABLE_HOST_INTERSECTION, "Y", intersection, "1", {}, 0},
        {PK_ENABLE_HOST_INTERSECTION,
         "yes",
         intersection,
         "0",
         {{LOG_ERR, P("incorrect value <yes> for the keyword ENABLE_HOST_INTERSECTION; "
                      "ignored")}},
         98},
    });
}

TEST(ParamOwnValues, LibraryVariables) {
    {
        // The flag belongs to the process and not to the record, so an earlier test that read this
        // keyword may have left it set. Without the reset the check after the refused value could
        // fail.
        syncHostStatDefined = 0;
        ParamWalk walk;
        walk.set(PK_ZJQ_SYNC_HOST_STAT_HXD, "x");
        walk.run(doParamOwnHandling);
        EXPECT_EQ(syncHostStatDefined, 0);
        // Setting the key again replaces the value for the second run. The flag becomes 1 although
        // the value is "n": it records that the keyword was given properly, not what was chosen.
        walk.set(PK_ZJQ_SYNC_HOST_STAT_HXD, "n");
        walk.run(doParamOwnHandling);
        EXPECT_EQ(syncHostStatDefined, 1);
    }
    const struct {
        const char *value;
        // What the global variable holds after the run. 719 is the highest value kept; 720 is
        // refused and gives 0.
        int timeout;
        std::vector<std::pair<int, std::string>> logged;
    } cleanCases[] = {
        {"719",
         719,
         {{LOG_DEBUG, "zjq.params: ZJQ_CLEAN_PDONE_TIMEOUT was set to 719 multiple CLEAN_PERIOD"}}},
        {"720",
         0,
         {{LOG_INFO,
           "do_Param defined in zjq.params should be larger than 0 and less than 720, "
           "invalid setting is ignored."},
          {LOG_DEBUG, "zjq.params: ZJQ_CLEAN_PDONE_TIMEOUT was set to 0 multiple CLEAN_PERIOD"}}},
    };
    for (const auto &c : cleanCases) {
        // Starts from a number that no case expects, so a result of 0 proves that the refused
        // value was written as 0 and that the variable was not just left alone.
        cleanPdoneTimeout = 5;
        ParamWalk walk;
        walk.set(PK_ZJQ_CLEAN_PDONE_TIMEOUT, c.value);
        // The capture has to exist before the run, as it gathers what is logged from then on.
        LogCapture capture;
        EXPECT_TRUE(walk.run(doParamOwnHandling));
        EXPECT_EQ(cleanPdoneTimeout, c.timeout) << c.value;
        EXPECT_EQ(LogCapture::lines(), c.logged) << c.value;
        // The refusal of 720 is only logged at the information level: the run succeeds and no
        // error number is set, unlike the refusals in the tables above.
        EXPECT_EQ(zjqerrno, 0) << c.value;
    }
    // Puts the process-wide timeout back, so that tests running later do not inherit the last
    // case.
    cleanPdoneTimeout = 0;
}

TEST(ParamOwnValues, FairshareAndForwardFactors) {
    // Both factors are also kept in process-wide variables. They are cleared at the start and
    // again at the end, so that neither this test nor a later one sees old values.
    paramFairshareAdjustFactor = 0.0f;
    paramFwdJobFactor = 0.0f;
    {
        ParamWalk walk;
        // With both keywords given, the forward factor wins: its 2 also replaces the 0.5 in the
        // FAIRSHARE_ADJUSTMENT_FACTOR member. The process-wide adjustment factor is not given that
        // 2 and reads 0 afterwards.
        walk.set({{PK_FAIRSHARE_ADJUSTMENT_FACTOR, "0.5"}, {PK_FWD_JOB_FACTOR, "2"}});
        LogCapture capture;
        EXPECT_TRUE(walk.run(doParamOwnHandling));
        EXPECT_FLOAT_EQ(walk.rec.FAIRSHARE_ADJUSTMENT_FACTOR, 2.0f);
        EXPECT_FLOAT_EQ(walk.rec.FWD_JOB_FACTOR, 2.0f);
        EXPECT_FLOAT_EQ(paramFwdJobFactor, 2.0f);
        EXPECT_FLOAT_EQ(paramFairshareAdjustFactor, 0.0f);
        EXPECT_TRUE(
            LogCapture::saw(paramLine("Value <0.5> of FAIRSHARE_ADJUSTMENT_FACTOR is not "
                                      "compatible with FWD_JOB_FACTOR; ignored")));
    }
    {
        // A refused forward factor leaves the adjustment factor alone.
        ParamWalk walk;
        walk.set({{PK_FAIRSHARE_ADJUSTMENT_FACTOR, "0.5"}, {PK_FWD_JOB_FACTOR, "-2"}});
        LogCapture capture;
        EXPECT_TRUE(walk.run(doParamOwnHandling));
        EXPECT_FLOAT_EQ(walk.rec.FAIRSHARE_ADJUSTMENT_FACTOR, 0.5f);
        EXPECT_FLOAT_EQ(paramFairshareAdjustFactor, 0.5f);
        // The exact comparison works because 2147483648 is a power of two and a float holds it
        // without rounding.
        EXPECT_EQ(walk.rec.FWD_JOB_FACTOR, 2147483648.0f);
        EXPECT_EQ(LogCapture::lines(),
                  (std::vector<std::pair<int, std::string>>{
                      {LOG_ERR, paramLine("Value <-2> of FWD_JOB_FACTOR is not a positive number; "
                                          "ignored")}}));
        EXPECT_EQ(zjqerrno, 98);
    }
    paramFairshareAdjustFactor = 0.0f;
    paramFwdJobFactor = 0.0f;
}

// Keywords that read another keyword of the section or a member that a
// keyword of lower index sets.
TEST(ParamOwnValues, DependentKeywords) {
    {
        ParamWalk walk;
        // With both keywords given the first is ignored, so its "y" has no effect and the "n" of
        // the second decides. Two lines are expected in this order: the conflict as a warning,
        // then the notice that the second keyword is obsolete.
        walk.set({{PK_SLOT_RESOURCE_RESERVE, "y"}, {PK_RESOURCE_RESERVE_PER_SLOT, "n"}});
        LogCapture capture;
        walk.run(doParamOwnHandling);
        EXPECT_EQ(walk.rec.SLOT_RESOURCE_RESERVE, 0);
        EXPECT_EQ(LogCapture::lines(),
                  (std::vector<std::pair<int, std::string>>{
                      {LOG_WARNING,
                       "do_Param: SLOT_RESOURCE_RESERVE and RESOURCE_RESERVE_PER_SLOT are both "
                       "set in zjq.params. SLOT_RESOURCE_RESERVE is obsolete; parameter ignored. "
                       "Using RESOURCE_RESERVE_PER_SLOT."},
                      {LOG_INFO,
                       "do_Param: RESOURCE_RESERVE_PER_SLOT is obsolete, please use "
                       "RESOURCE_RESERVE_PER_TASK instead."}}));
        EXPECT_EQ(zjqerrno, 98);
    }
    const struct {
        // A null pointer means that the keyword is absent from the section, which differs from
        // giving it an empty value.
        const char *slot, *perSlot, *perTask;
        // Three keywords share this member. In these cases one "y" is enough: an "n" beside it,
        // before or after, does not clear the member. The unusable "x" alone leaves it 0.
        int member;
    } reserveCases[] = {
        {"y", nullptr, "n", 1},     {nullptr, "y", "n", 1},     {"n", nullptr, "y", 1},
        {"y", nullptr, nullptr, 1}, {"x", nullptr, nullptr, 0},
    };
    for (const auto &c : reserveCases) {
        ParamWalk walk;
        if (c.slot)
            walk.set(PK_SLOT_RESOURCE_RESERVE, c.slot);
        if (c.perSlot)
            walk.set(PK_RESOURCE_RESERVE_PER_SLOT, c.perSlot);
        if (c.perTask)
            walk.set(PK_RESOURCE_RESERVE_PER_TASK, c.perTask);
        walk.run(doParamOwnHandling);
        EXPECT_EQ(walk.rec.SLOT_RESOURCE_RESERVE, c.member)
            << (c.slot ? c.slot : "-") << (c.perSlot ? c.perSlot : "-")
            << (c.perTask ? c.perTask : "-");
    }
    {
        ParamWalk walk;
        walk.set(PK_QHB_USE_ZAN_MXJ, "yes");
        LogCapture capture;
        walk.run(doParamOwnHandling);
        EXPECT_EQ(walk.rec.QHB_USE_ZAN_MXJ, 0);
        EXPECT_TRUE(LogCapture::saw(paramLine(
            "ENABLE_DEFAULT_ZAN_SLA is not defined, QHB_USE_ZAN_MXJ setting yes ignored")));
        // Uses the same walk again, so QHB_USE_ZAN_MXJ is still "yes" and only the SLA name is
        // new. The same value that was ignored in the first run now sets the member to 1.
        walk.set(PK_ENABLE_DEFAULT_ZAN_SLA, "sla1");
        walk.run(doParamOwnHandling);
        EXPECT_STREQ(walk.rec.ENABLE_DEFAULT_ZAN_SLA, "sla1");
        EXPECT_EQ(walk.rec.QHB_USE_ZAN_MXJ, 1);
    }
    const struct {
        const char *level;
        const char *roles;
        // One bit per role, whatever the case of the letters. "queue" alone is 0x2 and "queue
        // cluster" is 0x3, so cluster is 0x1, and usergroup is 0x4. An unknown role is reported
        // and left out, and the others stay.
        int bits;
        // Level 9 is out of range and is stored as 0. The roles are then refused as if no level
        // had been given, so a stored 0 alone does not show whether the level was valid.
        int storedLevel;
        // Null demands an empty log. A text that starts with "do_Param" is a complete line, and
        // the others still need the common prefix.
        const char *message;
    } roleCases[] = {
        {"2", "queue cluster", 0x3, 2, nullptr},
        {"5", "USERGROUP", 0x4, 5, nullptr},
        // A level given as "-" is there, and its handler never refused it.
        {"", "queue", 0x2, 0, nullptr},
        {"2", "queue owner", 0x2, 2,
         "Value <owner> of ENABLE_JOB_INFO_BY_ADMIN_ROLE must be usergroup, queue, cluster or a "
         "combination of; Ignored."},
        {"9", "queue cluster", 0, 0,
         "do_Param: File zjq.params in section Parameters: ENABLE_JOB_INFO_BY_ADMIN_ROLE cannot "
         "be defined without SECURE_JOB_INFO_LEVEL configuration in zjq.params; ignored "
         "ENABLE_JOB_INFO_BY_ADMIN_ROLE."},
        {nullptr, "queue", 0, 0,
         "do_Param: File zjq.params in section Parameters: ENABLE_JOB_INFO_BY_ADMIN_ROLE cannot "
         "be defined without SECURE_JOB_INFO_LEVEL configuration in zjq.params; ignored "
         "ENABLE_JOB_INFO_BY_ADMIN_ROLE."},
    };
    for (const auto &c : roleCases) {
        ParamWalk walk;
        if (c.level)
            walk.set(PK_SECURE_JOB_INFO_LEVEL, c.level);
        walk.set(PK_ENABLE_JOB_INFO_BY_ADMIN_ROLE, c.roles);
        LogCapture capture;
        walk.run(doParamOwnHandling);
        EXPECT_EQ(walk.rec.ENABLE_JOB_INFO_BY_ADMIN_ROLE, c.bits) << c.roles;
        EXPECT_EQ(walk.rec.SECURE_JOB_INFO_LEVEL, c.storedLevel) << c.roles;
        if (c.message) {
            const std::string m = c.message;
            // rfind with position 0 can only match at the start, so this is a test for a leading
            // "do_Param". It decides whether the text is compared as it stands or with the prefix
            // added.
            EXPECT_TRUE(LogCapture::saw(m.rfind("do_Param", 0) == 0 ? m : paramLine(m))) << m;
        } else {
            EXPECT_TRUE(LogCapture::lines().empty()) << c.roles;
        }
    }
    {
        ParamWalk walk;
        walk.set(PK_SECURE_JOB_INFO_LEVEL, "9");
        LogCapture capture;
        walk.run(doParamOwnHandling);
        EXPECT_TRUE(LogCapture::saw(paramLine(
            "Value <9> of SECURE_JOB_INFO_LEVEL must be 0-5; setting to the default value (0).")));
        // saw is given only a text, so the level is checked separately on the first line logged.
        EXPECT_EQ(LogCapture::lines().front().first, LOG_WARNING);
    }
    // Read from files: the flags these keywords consult come from keywords of
    // another group with a lower index.
    const struct {
        const char *lines;
        // 5 is the default. It is stored both when the number is refused and when tracking is off;
        // only the message and its level tell the two apart.
        int interval;
        // Read only when a message is expected, so the 0 in the first case has no meaning.
        int level;
        const char *message;
    } eligibleCases[] = {
        {"TRACK_ELIGIBLE_PENDINFO = y\nELIGIBLE_PENDINFO_SNAPSHOT_INTERVAL = 30\n", 30, 0, nullptr},
        {"TRACK_ELIGIBLE_PENDINFO = y\nELIGIBLE_PENDINFO_SNAPSHOT_INTERVAL = 0\n", 5, LOG_WARNING,
         "Value <0> of ELIGIBLE_PENDINFO_SNAPSHOT_INTERVAL must be a positive integer between 1 "
         "and 2147483646; setting to the default value (5)."},
        {"ELIGIBLE_PENDINFO_SNAPSHOT_INTERVAL = 30\nTRACK_ELIGIBLE_PENDINFO = n\n", 5, LOG_ERR,
         "Value of ELIGIBLE_PENDINFO_SNAPSHOT_INTERVAL will not take effect until "
         "TRACK_ELIGIBLE_PENDINFO is enabled. Ignoring line."},
    };
    for (const auto &c : eligibleCases) {
        const ParamRead r = readParamFile(paramSection(c.lines));
        ASSERT_NE(r.rec, nullptr) << c.lines;
        EXPECT_EQ(r.rec->ELIGIBLE_PENDINFO_SNAPSHOT_INTERVAL, c.interval) << c.lines;
        if (c.message) {
            // These files hold two keywords, which puts the End line at 4, so the prefix is worked
            // out from the case and not taken from the fixed 3 of runCases.
            EXPECT_EQ(r.log, (std::vector<std::pair<int, std::string>>{
                                 {c.level, r.prefix(endLineOf(c.lines)) + c.message}}))
                << c.lines;
            EXPECT_EQ(r.error, 98);
        } else {
            EXPECT_TRUE(r.log.empty()) << c.lines;
            EXPECT_EQ(r.error, 0);
        }
    }
    const struct {
        const char *lines;
        // -1 means that nothing was stored. It takes ENABLE_HIST_RUN_TIME = Y, HIST_HOURS = 0 and
        // a positive time to get the number itself.
        int expired;
        // Separates two reasons for -1. When a precondition fails, including when HIST_HOURS is
        // absent, the line about being ignored is expected. A time of 0 with both preconditions
        // met is refused too, but not with that line.
        bool ignored;
    } expiredCases[] = {
        {"ENABLE_HIST_RUN_TIME = Y\nHIST_HOURS = 0\nEXPIRED_TIME = 10\n", 10, false},
        {"EXPIRED_TIME = 10\nENABLE_HIST_RUN_TIME = Y\n", -1, true},
        {"ENABLE_HIST_RUN_TIME = n\nHIST_HOURS = 0\nEXPIRED_TIME = 10\n", -1, true},
        {"ENABLE_HIST_RUN_TIME = Y\nHIST_HOURS = 0\nEXPIRED_TIME = 0\n", -1, false},
    };
    for (const auto &c : expiredCases) {
        const ParamRead r = readParamFile(paramSection(c.lines));
        ASSERT_NE(r.rec, nullptr) << c.lines;
        EXPECT_EQ(r.rec->EXPIRED_TIME, c.expired) << c.lines;
        // Compares presence with the flag, so the line must be there in some cases and must be
        // absent in the others.
        EXPECT_EQ(r.logged(LOG_ERR, r.prefix(endLineOf(c.lines)) +
                                        "when ENABLE_HIST_RUN_TIME=n or HIST_HOURS!=0, "
                                        "EXPIRED_TIME is ignored."),
                  c.ignored)
            << c.lines;
    }
}

TEST(ParamOwnValues, ExtraLargeClusters) {
    // Sets the two process-wide modes for the length of a block. The destructor returns both to 0
    // however the block is left, so neither the next block nor another test runs in a cluster mode
    // by accident.
    struct Modes {
        Modes(int first, int second) {
            setLargeClusterMode(first);
            setLargeClusterMode2(second);
        }
        ~Modes() {
            setLargeClusterMode(0);
            setLargeClusterMode2(0);
        }
    };
    {
        Modes modes(0, 1);
        ParamWalk walk;
        // All three values would be accepted in normal mode. Here each is reported and replaced:
        // INT_MAX in place of 5000000, a null job group and 0 for the host intersection.
        walk.set({{PK_MAX_JOBID, "5000000"},
                  {PK_DEFAULT_JOBGROUP, "/g"},
                  {PK_ENABLE_HOST_INTERSECTION, "y"}});
        LogCapture capture;
        walk.run(doParamOwnHandling);
        EXPECT_EQ(walk.rec.MAX_JOBID, INT_MAX);
        EXPECT_EQ(walk.rec.DEFAULT_JOBGROUP, nullptr);
        EXPECT_EQ(walk.rec.ENABLE_HOST_INTERSECTION, 0);
        EXPECT_EQ(LogCapture::lines(),
                  (std::vector<std::pair<int, std::string>>{
                      {LOG_ERR, paramLine("MAX_JOBID is ignored in ZQV/QKW execution cluster, use "
                                          "default value 2147483647.")},
                      {LOG_WARNING,
                       paramLine("Cannot define the job group in the ZQV/QKW execution cluster. "
                                 "DEFAULT_JOBGROUP setting /g is ignored")},
                      {LOG_ERR, paramLine("ENABLE_HOST_INTERSECTION is ignored in ZQV/QKW cluster. "
                                          "The feature is disabled.")}}));
        // A refused value is passed over silently there.
        ParamWalk refused;
        refused.set(PK_MAX_JOBID, "x");
        // A new capture starts with an empty log. The three lines of the first run would otherwise
        // still be there and the check for no lines would fail.
        LogCapture again;
        refused.run(doParamOwnHandling);
        EXPECT_EQ(refused.rec.MAX_JOBID, INT_MAX);
        EXPECT_TRUE(LogCapture::lines().empty());
        EXPECT_EQ(zjqerrno, 0);
    }
    {
        // The first mode alone is narrower: MAX_JOBID is stored as given, and only the host
        // intersection stays off.
        Modes modes(1, 0);
        ParamWalk walk;
        walk.set({{PK_MAX_JOBID, "5000000"}, {PK_ENABLE_HOST_INTERSECTION, "y"}});
        walk.run(doParamOwnHandling);
        EXPECT_EQ(walk.rec.MAX_JOBID, 5000000);
        EXPECT_EQ(walk.rec.ENABLE_HOST_INTERSECTION, 0);
    }
}

// Gives each test a real directory of its own, since these keywords are checked against the file
// system, and removes it afterwards with all it holds.
class ParamOwnPaths : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name are both part of the directory name, so tests running
        // at the same time, in one process or several, do not share a directory.
        dir_ = std::filesystem::temp_directory_path() /
               ("zqvown" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        // The tests hand over a pointer to a list on their own stack. It has to be withdrawn here,
        // before other code reads a list that no longer exists.
        setParamUidList(nullptr);
    }
    std::string dir() const { return dir_.string(); }
    std::filesystem::path dir_;
};

TEST_F(ParamOwnPaths, SpoolAttachmentAndAccountingDirectories) {
    const std::string missing = dir() + "/none";
    ParamWalk walk;
    // A value that is already present, to show that refusing a new one does not keep it: the
    // member ends up null. It is a heap copy, so it can be released with free.
    walk.rec.JOB_ATTA_DIR = strdup("/old");
    // Three results in one run. The blanks in front of the spool directory are removed, the
    // missing attachment directory is refused, and the missing accounting directory is reported
    // but stored all the same.
    walk.set({{PK_JOB_SPOOL_DIR, "  " + dir()},
              {PK_JOB_ATTA_DIR, missing},
              {PK_SPRUN_ACCT_DIR, missing}});
    LogCapture capture;
    EXPECT_TRUE(walk.run(doParamOwnHandling));
    EXPECT_EQ(text(walk.rec.JOB_SPOOL_DIR), dir());
    EXPECT_EQ(walk.rec.JOB_ATTA_DIR, nullptr);
    EXPECT_EQ(text(walk.rec.SPRUN_ACCT_DIR), missing);
    EXPECT_EQ(LogCapture::lines(),
              (std::vector<std::pair<int, std::string>>{
                  {LOG_ERR, "do_Param: Invalid JOB_ATTA_DIR!."},
                  {LOG_ERR, paramLine("Value <" + missing +
                                      "> of SPRUN_ACCT_DIR must be an absolute directory path to "
                                      "an existing directory. Make sure the sprun accounting "
                                      "directory exists before running sprun.")}}));
    EXPECT_EQ(zjqerrno, 98);

    ParamWalk bad;
    // A relative path is refused for the spool and the accounting directory, so for the latter the
    // form of the path matters more than its existence. The attachment directory loses its
    // trailing slash and is stored.
    bad.set({{PK_JOB_SPOOL_DIR, "relative"},
             {PK_JOB_ATTA_DIR, dir() + "/"},
             {PK_SPRUN_ACCT_DIR, "relative"}});
    LogCapture again;
    EXPECT_TRUE(bad.run(doParamOwnHandling));
    EXPECT_EQ(bad.rec.JOB_SPOOL_DIR, nullptr);
    EXPECT_EQ(text(bad.rec.JOB_ATTA_DIR), dir());
    EXPECT_EQ(bad.rec.SPRUN_ACCT_DIR, nullptr);
    EXPECT_EQ(LogCapture::lines(),
              (std::vector<std::pair<int, std::string>>{
                  {LOG_ERR, "do_Param: Invalid JOB_SPOOL_DIR!"},
                  {LOG_ERR, paramLine("Value <relative> of SPRUN_ACCT_DIR not valid; ignored")}}));
}

TEST_F(ParamOwnPaths, EventStreamFileCheckedForThePrimaryAdministrator) {
    // Nothing in the test creates this file. It is accepted because its directory exists and can
    // be written to, whereas missingDir fails on its directory.
    const std::string file = dir() + "/stream";
    const std::string missingDir = dir() + "/none/stream";
    const struct {
        std::string value;
        // The result when the caller is the primary administrator. For other callers the three
        // paths are stored unchecked, even the one that is a directory.
        bool kept;
        std::string message;
    } cases[] = {
        {file, true, ""},
        {missingDir, false,
         "the path <" + dir() + "/none/" +
             "> to EVENT_STREAM_FILE does not exist or has no write permission;ignored. Default "
             "stream file location used"},
        {dir(), false,
         "EVENT_STREAM_FILE <" + dir() +
             "> is a directory; ignored. Default stream file location used"},
    };
    int uid = nt::getuid();
    // The administrator pass works only if the list holds the id of the user running the test, so
    // a failed lookup has to stop the test here.
    ASSERT_NE(uid, -1);
    for (bool admin : {false, true}) {
        // The list holds one entry and points at uid without copying it, so uid is declared
        // outside the loop and outlives each list.
        uidListRec list{1, &uid};
        setParamUidList(admin ? &list : nullptr);
        for (const auto &c : cases) {
            ParamWalk walk;
            walk.set(PK_EVENT_STREAM_FILE, c.value);
            LogCapture capture;
            walk.run(doParamOwnHandling);
            // Without an administrator list the path is always expected to be kept; with it, the
            // case decides.
            const bool kept = !admin || c.kept;
            EXPECT_EQ(text(walk.rec.EVENT_STREAM_FILE), kept ? c.value : "(null)") << c.value;
            if (kept) {
                EXPECT_TRUE(LogCapture::lines().empty()) << c.value;
            } else {
                EXPECT_TRUE(LogCapture::saw(paramLine(c.message))) << c.message;
            }
        }
    }
}

// ACCT_ARCHIVE_TIME and ENABLE_DEFAULT_ZAN_SLA end the section on a refused
// value: what lower keywords stored stays, higher keywords are not read.
TEST(ParamOwnValues, TimeOfDay) {
    // The accepted time is rewritten as hh:mm with leading zeros: "7" becomes 07:00 and "7:5"
    // becomes 07:05. A third part is cut off and reported with error 36, but the first two are
    // stored and the read goes on.
    const Render archive = [](const batchParamRec &r) { return text(r.ACCT_ARCHIVE_TIME); };
    runCases({
        {PK_ACCT_ARCHIVE_TIME, "7", archive, "07:00", {}, 0},
        {PK_ACCT_ARCHIVE_TIME, "7:5", archive, "07:05", {}, 0},
        {PK_ACCT_ARCHIVE_TIME, " 23:59", archive, "23:59", {}, 0},
        {PK_ACCT_ARCHIVE_TIME,
         "7:5:9",
         archive,
         "07:05",
         {{LOG_ERR, P("Value <7:5:9> of ACCT_ARCHIVE_TIME is illegal. ACCT_ARCHIVE_TIME "
                      "should be changed to hh:mm <hh is between 0 and 23 ; mm is between "
                      "0 and 59> format. 9 in ACCT_ARCHIVE_TIME is ignored.")}},
         36},
    });
    // An hour above 23, no hour at all, a minute above 59 and no number: each is refused outright,
    // unlike the surplus third part above.
    for (const char *bad : {"25:00", ":30", "7:60", "ab"}) {
        ParamWalk walk;
        // The two neighbours show where the walk stops. JOB_ACCEPT_INTERVAL has a lower index and
        // is already stored, while MAX_EVENT_STREAM_SIZE has a higher one and is not reached.
        walk.set({{PK_JOB_ACCEPT_INTERVAL, "5"},
                  {PK_ACCT_ARCHIVE_TIME, bad},
                  {PK_MAX_EVENT_STREAM_SIZE, "100"}});
        LogCapture capture;
        EXPECT_FALSE(walk.run(doParamOwnHandling)) << bad;
        EXPECT_EQ(zjqerrno, 36) << bad;
        EXPECT_EQ(walk.rec.JOB_ACCEPT_INTERVAL, 5);
        EXPECT_EQ(walk.rec.ACCT_ARCHIVE_TIME, nullptr);
        // The record of a walk starts at zero and not at the defaults seen after reading a file,
        // so 0 here means that the member was not touched. A refused size would have read
        // 2147483647.
        EXPECT_EQ(walk.rec.MAX_EVENT_STREAM_SIZE, 0) << bad;
        EXPECT_EQ(LogCapture::lines(),
                  (std::vector<std::pair<int, std::string>>{
                      {LOG_ERR, paramLine("Value <" + std::string(bad) +
                                          "> of ACCT_ARCHIVE_TIME is illegal and ignored. "
                                          "ACCT_ARCHIVE_TIME should be changed to hh:mm <hh is "
                                          "between 0 and 23 ; mm is between 0 and 59> format.")}}))
            << bad;
    }
}

TEST(ParamOwnValues, SlashInDefaultSlaEndsTheSection) {
    ParamWalk walk;
    // Only the stream size comes before the refused keyword and is stored, as 100 * 1048576 bytes.
    // The other two come after it: EXIT_RATE_TYPE stays null, and the complaint that
    // QHB_USE_ZAN_MXJ would cause without an SLA is missing from the log.
    walk.set({{PK_MAX_EVENT_STREAM_SIZE, "100"},
              {PK_ENABLE_DEFAULT_ZAN_SLA, "a/b"},
              {PK_QHB_USE_ZAN_MXJ, "y"},
              {PK_EXIT_RATE_TYPE, "JOBINIT"}});
    LogCapture capture;
    EXPECT_FALSE(walk.run(doParamOwnHandling));
    EXPECT_EQ(zjqerrno, 98);
    EXPECT_EQ(walk.rec.MAX_EVENT_STREAM_SIZE, 104857600);
    EXPECT_EQ(walk.rec.ENABLE_DEFAULT_ZAN_SLA, nullptr);
    EXPECT_EQ(walk.rec.EXIT_RATE_TYPE, nullptr);
    EXPECT_EQ(LogCapture::lines(),
              (std::vector<std::pair<int, std::string>>{
                  {LOG_WARNING, paramLine("ENABLE_DEFAULT_ZAN_SLA contains illegal character '/', "
                                          "default SLA is not set.")}}));
}

// A keyword that belongs elsewhere must be handed back with PARAM_STEP_NOT_MINE. Another result
// would claim it here, although the value "5" itself gives no reason to refuse it.
TEST(ParamOwnValues, OtherKeywordsAreNotTaken) {
    ParamWalk walk;
    // A writable array, because the handler takes the value as a plain char pointer and a string
    // literal does not convert to that.
    char value[] = "5";
    for (ParamKeyIndex key :
         {PK_ZJQ_MANAGER, PK_PG_SUSP_IT, PK_QHB_REFRESH_TIME, PK_PLAN, PK_MAX_IDLE_JOBS_REPORT})
        EXPECT_EQ(doParamOwnHandling(key, value, walk.section()), PARAM_STEP_NOT_MINE)
            << kParamKeyNames[key];
}

}  // namespace
