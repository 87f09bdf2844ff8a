// The Queue section's first keyword group: numbers, size limits, switches,
// fairshare and share lists, texts and requirement strings, and the helpers
// it shares.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

#include "baselib/conf/cluster_host.h"
#include "baselib/conf/section.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/str_util.h"
#include "batchlib/codec/queue_info_xdr.h"
#include "batchlib/conf/live_messages.h"
#include "batchlib/conf/queue_keywords_first.h"
#include "batchlib/conf/queue_reserve.h"
#include "batchlib/conf/queues_file.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/log_capture.h"
#include "tests/fakes/queue_read.h"

namespace {

// Checks a group of queue keywords both through whole queue sections and through direct calls to
// the helpers. Most section tests are tables of KeywordCase: runKeywordCases reads a one-queue
// file for each case, hands the record to the case's check, and then compares the error code and
// message. In these tables a refused value gives error 98 and keeps the queue; tests that need
// several queues, or that lose one, call readQueueFile themselves. The helper tests build their
// own records, key arrays and texts, and so show who owns the memory and what a failed call leaves
// behind.
constexpr std::int64_t kUnlimited = INT64_MAX;
// This is 2 to the power 31, which a float holds exactly, so EXPECT_EQ can compare it. It is what
// a float field holds after its value was refused.
constexpr float kUndefFloat = 2147483648.0f;
// The bits of the queue attribute word that this group sets; later blocks
// set others of their own.
constexpr int kFirstGroupBits = 0x1 | 0x4 | 0x8 | 0x40 | 0x80 | 0x800 | 0x1000 | 0x4000 | 0x8000 |
                                0x10000 | 0x80000 | 0x1000000;

// With the other blocks' bits masked off, a test can compare the whole group for equality, which
// also catches a bit of this group that was set by mistake.
int firstBits(const queueInfoEnt &q) {
    return q.queueAttributes & kFirstGroupBits;
}

// One queue "q" with one setting; the End line is line 4.
struct KeywordCase {
    // May hold several settings joined by newlines, but without one at the end, since the runner
    // adds it.
    const char *setting;
    // Called for refused settings as well, where it checks the value the field is left with.
    std::function<void(const queueInfoEnt &)> check;
    const char *message;  // after the frame; empty: no message and no error
};

// Each case gets a read of its own, so the settings of one case cannot affect another, and the
// trace names the setting that failed.
void runKeywordCases(const KeywordCase *cases, std::size_t count) {
    for (std::size_t i = 0; i < count; i++) {
        const KeywordCase &c = cases[i];
        SCOPED_TRACE(c.setting);
        const std::string setting = c.setting;
        const QueueRead r = readQueueFile(namedQueue("q", setting + "\n"));
        // Leaves the whole table on failure, because the check below needs the first queue to
        // exist.
        ASSERT_EQ(r.count(), 1) << r.errors();
        c.check(r.result->queues[0]);
        if (c.message[0] == '\0') {
            EXPECT_EQ(r.error, 0) << r.errors();
        } else {
            EXPECT_EQ(r.error, 98);
            const int endLine =
                4 + static_cast<int>(std::count(setting.begin(), setting.end(), '\n'));
            EXPECT_TRUE(r.logged(LOG_ERR, r.frame(endLine) + c.message)) << r.errors();
        }
    }
}

// INT_MAX is what many integer fields hold when no value was accepted, so the largest value a
// setting may give is one less, 2147483646. NICE follows the same pattern with 32767: -32766 is
// taken, while -32767 is refused and leaves 32767. A PRIORITY of "-" counts as no setting, giving
// 1 without an error.
TEST(QueueFirstKeywords, NumbersAndTheirBounds) {
    // The lower bounds differ from key to key: 0 is a real limit for UJOB_LIMIT and PJOB_LIMIT,
    // but JOB_OVERRUN starts at 1. JOB_IDLE must stay below 1, and 35791393 is the last MIG value
    // taken.
    const KeywordCase cases[] = {
        {"PRIORITY = 2147483646", [](auto &q) { EXPECT_EQ(q.priority, 2147483646); }, ""},
        {"PRIORITY = -", [](auto &q) { EXPECT_EQ(q.priority, 1); }, ""},
        {"NICE = -32766", [](auto &q) { EXPECT_EQ(q.nice, -32766); }, ""},
        {"NICE = -32767", [](auto &q) { EXPECT_EQ(q.nice, 32767); },
         "Nice value <-32767> must be an integer; ignored"},
        {"UJOB_LIMIT = 0", [](auto &q) { EXPECT_EQ(q.userJobLimit, 0); }, ""},
        {"QJOB_LIMIT = x", [](auto &q) { EXPECT_EQ(q.maxJobs, INT_MAX); },
         "QJOB_LIMIT value <x> is not an integer between 0 and 2147483646; ignored"},
        {"HJOB_LIMIT = 4", [](auto &q) { EXPECT_EQ(q.hostJobLimit, 4); }, ""},
        {"JOB_OVERRUN = 0", [](auto &q) { EXPECT_EQ(q.overRunLimit, INT_MAX); },
         "JOB_OVERRUN value <0> is not a positive integer between 1 and 2147483646; ignored"},
        {"JOB_UNDERRUN = 3", [](auto &q) { EXPECT_EQ(q.underRunLimit, 3); }, ""},
        {"PJOB_LIMIT = 0", [](auto &q) { EXPECT_EQ(q.procJobLimit, 0.0f); }, ""},
        {"PJOB_LIMIT = 0.5", [](auto &q) { EXPECT_EQ(q.procJobLimit, 0.5f); }, ""},
        {"PJOB_LIMIT = -0.5", [](auto &q) { EXPECT_EQ(q.procJobLimit, kUndefFloat); },
         "PJOB_LIMIT value <-0.5> is not a positive float number between 0 and 2147483648.000000; "
         "ignored"},
        {"JOB_IDLE = 0.25", [](auto &q) { EXPECT_EQ(q.idleFactor, 0.25f); }, ""},
        {"JOB_IDLE = 1", [](auto &q) { EXPECT_EQ(q.idleFactor, kUndefFloat); },
         "JOB_IDLE value <1> is not a positive float between 0 and 1; ignored"},
        {"NEW_JOB_SCHED_DELAY = -1", [](auto &q) { EXPECT_EQ(q.schedDelay, INT_MAX); },
         "NEW_JOB_SCHED_DELAY value <-1> is not an integer greater than -1; ignored"},
        {"MIG = 35791393", [](auto &q) { EXPECT_EQ(q.mig, 35791393); }, ""},
        {"MIG = 35791394", [](auto &q) { EXPECT_EQ(q.mig, INT_MAX); },
         "Invalid value <35791394> for MIG; no MIG threshold is assumed"},
        {"RUN_WINDOW = 8:00-17:00", [](auto &q) { EXPECT_STREQ(q.runWindow, "8:00-17:00"); }, ""},
    };
    runKeywordCases(cases, std::size(cases));
}

// Sizes with a unit are turned into units of 1K: 10M becomes 10 * 1024 = 10240 and 1G becomes
// 1048576, while a bare 2048 stays 2048. Zero is refused for FILELIMIT, which then stays
// unlimited, but is a valid CORELIMIT.
TEST(QueueFirstKeywords, SizeAndTaskLimits) {
    const KeywordCase cases[] = {
        {"FILELIMIT = 10M", [](auto &q) { EXPECT_EQ(q.maxLimits64[1], 10240); }, ""},
        {"FILELIMIT = 0", [](auto &q) { EXPECT_EQ(q.maxLimits64[1], kUnlimited); },
         "FILELIMIT value <0> is not an integer between 0 and 9223372036854775807; ignored"},
        {"CORELIMIT = 0", [](auto &q) { EXPECT_EQ(q.maxLimits64[4], 0); }, ""},
        {"STACKLIMIT = 2048", [](auto &q) { EXPECT_EQ(q.maxLimits64[3], 2048); }, ""},
        {"SWAPLIMIT = 1G", [](auto &q) { EXPECT_EQ(q.maxLimits64[8], 1048576); }, ""},
        {"MEMLIMIT = 10 20",
         [](auto &q) {
             // Of two values the first is the default and the second the maximum.
             EXPECT_EQ(q.defaultLimits64[5], 10);
             EXPECT_EQ(q.maxLimits64[5], 20);
         },
         ""},
        {"DATALIMIT = 2M", [](auto &q) { EXPECT_EQ(q.maxLimits64[2], 2048); }, ""},
        {"PROCESSLIMIT = 8", [](auto &q) { EXPECT_EQ(q.maxLimits64[10], 8); }, ""},
        {"TASKLIMIT = 2 4 8",
         [](auto &q) {
             // Three values are the minimum, the default and the maximum, in this order.
             EXPECT_EQ(q.minProcLimit, 2);
             EXPECT_EQ(q.defProcLimit, 4);
             EXPECT_EQ(q.procLimit, 8);
         },
         ""},
    };
    runKeywordCases(cases, std::size(cases));
    // The obsolete PROCLIMIT counts only without TASKLIMIT.
    const QueueRead r = readQueueFile(namedQueue("a", "PROCLIMIT = 6\n") +
                                      namedQueue("b", "PROCLIMIT = 6\nTASKLIMIT = 3\n"));
    ASSERT_EQ(r.count(), 2);
    EXPECT_EQ(r.queue("a")->procLimit, 6);
    EXPECT_EQ(r.queue("b")->procLimit, 3);
    // Reported at LOG_INFO only, since the old keyword still works: queue a does get its limit of
    // 6.
    EXPECT_TRUE(r.logged(LOG_INFO, r.frame(4) + "PROCLIMIT is obsolete, please use TASKLIMIT "
                                                "instead"));
}

// The words are accepted in any case, as only, No and Yes show. INTERACTIVE has two bits, 0x1000
// for only and 0x800 for no, and a refused value sets neither. POLICIES adds one bit for each
// word: 0x1, 0x8 and 0x40 make 0x49.
TEST(QueueFirstKeywords, SwitchesAndIntervals) {
    const KeywordCase cases[] = {
        {"INTERACTIVE = only", [](auto &q) { EXPECT_EQ(firstBits(q), 0x1000); }, ""},
        {"INTERACTIVE = No", [](auto &q) { EXPECT_EQ(firstBits(q), 0x800); }, ""},
        {"INTERACTIVE = maybe", [](auto &q) { EXPECT_EQ(firstBits(q), 0); },
         "INTERACTIVE value <maybe> is not one of 'Y', 'y', 'N', 'n' or 'ONLY'; ignored"},
        {"RERUNNABLE = yes", [](auto &q) { EXPECT_EQ(firstBits(q), 0x10000); }, ""},
        {"RERUNNABLE = sometimes", [](auto &q) { EXPECT_EQ(firstBits(q), 0); },
         " options for RERUNNABLE of the queue <q> is not y|yes|n|no; ignoring"},
        {"JOB_ACCEPT_INTERVAL = 30s",
         [](auto &q) {
             // The number is kept as written and not converted; the unit field tells how to read
             // it, 1 for seconds and 2 for minutes.
             EXPECT_EQ(q.acceptInterval, 30);
             EXPECT_EQ(q.acceptIntervalUnit, 1);
         },
         ""},
        {"JOB_ACCEPT_INTERVAL = 5M",
         [](auto &q) {
             EXPECT_EQ(q.acceptInterval, 5);
             EXPECT_EQ(q.acceptIntervalUnit, 2);
         },
         ""},
        {"JOB_ACCEPT_INTERVAL = 5h",
         [](auto &q) {
             // The 5 in front of the bad unit is not kept: the interval is INT_MAX and the unit 0,
             // as if nothing had been set.
             EXPECT_EQ(q.acceptInterval, INT_MAX);
             EXPECT_EQ(q.acceptIntervalUnit, 0);
         },
         "Incorrect JOB_ACCEPT_INTERVAL value <5h>. JOB_ACCEPT_INTERVAL must be an integer between "
         "0 and 2147483646. Optional interval units are S|s|M|m. Ignored."},
        {"CHKPNT = /var/ck 30",
         [](auto &q) {
             // The value is split into the directory and a period in minutes, stored in seconds:
             // 30 * 60 = 1800.
             EXPECT_STREQ(q.chkpnt, "/var/ck");
             EXPECT_EQ(q.chkpntPeriod, 1800);
             EXPECT_EQ(firstBits(q), 0x8000);
         },
         ""},
        {"USE_PAM_CREDS = session limits",
         [](auto &q) {
             // The two words together leave two bits set in the second field, 0x6, while the first
             // field only says that the feature is on.
             EXPECT_EQ(q.usePamCreds, 1);
             EXPECT_EQ(q.usePamCreds2, 0x6);
         },
         ""},
        {"USE_PAM_CREDS = limits limits",
         [](auto &q) {
             // A word given twice refuses the whole value, so not even the first limits counts.
             EXPECT_EQ(q.usePamCreds, -1);
             EXPECT_EQ(q.usePamCreds2, 0);
         },
         " options for USE_PAM_CREDS of the queue <q> is not y|yes|n|no|[limits] [session]; "
         "ignoring"},
        {"POLICIES = exclusive preemptive preemptable",
         [](auto &q) { EXPECT_EQ(firstBits(q), 0x49); }, ""},
        {"POLICIES = SOMETHING", [](auto &q) { EXPECT_EQ(firstBits(q), 0); },
         "POLICIES value <SOMETHING> unrecognizable; ignored"},
        {"IMPT_JOBBKLG = infinit", [](auto &q) { EXPECT_EQ(q.imptJobBklg, INT_MAX); },
         "IMPT_JOBBKLG value <infinit> does not apply to a local or sent queue; ignored"},
        {"IMPT_JOBBKLG = -2", [](auto &q) { EXPECT_EQ(q.imptJobBklg, -1); },
         "IMPT_JOBBKLG value <-2> is not an integer greater than -1; ignored"},
        {"IMPT_SLOTBKLG = 5", [](auto &q) { EXPECT_EQ(q.imptTaskBklg, 5); },
         "IMPT_TASKBKLG must be set on a receive queue. IMPT_TASKBKLG value <5> cannot apply to a "
         "local or send queue. Line ignored."},
        {"MAX_RSCHED_TIME = 10", [](auto &q) { EXPECT_EQ(q.maxRschedTime, 0); },
         "MAX_RSCHED_TIME cannot be specified for a queue without SNDJOBS_TO; ignored"},
        {"SNDJOBS_TO = q@c1\nMAX_RSCHED_TIME = infinit 10",
         [](auto &q) {
             // The first number may be the word infinit, stored as INT_MAX, and the optional
             // second one has a field of its own. SNDJOBS_TO must be present, or the setting is
             // refused as in the case before.
             EXPECT_EQ(q.maxRschedTime, INT_MAX);
             EXPECT_EQ(q.maxRschedTime2, 10);
         },
         ""},
        {"SNDJOBS_TO = q@c1\nMAX_RSCHED_TIME = 1 2 3",
         [](auto &q) {
             // A third number refuses the whole value: neither the 1 nor the 2 is kept, and the
             // fields hold 0 and -1.
             EXPECT_EQ(q.maxRschedTime, 0);
             EXPECT_EQ(q.maxRschedTime2, -1);
         },
         "Invalid value <1 2 3> for MAX_RSCHED_TIME;ignoring"},
        {"SNDJOBS_TO = q@c1\nABS_CLUSTER_PREFERENCE = Yes",
         [](auto &q) { EXPECT_EQ(q.absClusterPreference, 1); }, ""},
        {"ABS_CLUSTER_PREFERENCE = y", [](auto &q) { EXPECT_EQ(q.absClusterPreference, -1); },
         "ABS_CLUSTER_PREFERENCE cannot be specified for a queue without SNDJOBS_TO; ignored"},
        {"EXCL_RMTJOB = y", [](auto &) {},
         "EXCL_RMTJOB is obsolete. This parameter will be ignored."},
        {"QLK_FAST_SCHEDULE = y", [](auto &) {},
         "QLK_FAST_SCHEDULE is obsolete. This parameter will be ignored."},
        {"BACKFILL = y", [](auto &q) { EXPECT_EQ(firstBits(q), 0x80); }, ""},
        {"IGNORE_DEADLINE = yes", [](auto &q) { EXPECT_EQ(firstBits(q), 0x4000); }, ""},
        {"ENQUE_INTERACTIVE_AHEAD = y", [](auto &q) { EXPECT_EQ(firstBits(q), 0x80000); }, ""},
        {"IMPT_TASKBKLG = x", [](auto &q) { EXPECT_EQ(q.imptTaskBklg, -1); },
         "Value <x> of IMPT_TASKBKLG is not an integer between 0 and 2147483646. Line ignored"},
    };
    // The checks for EXCL_RMTJOB and QLK_FAST_SCHEDULE are empty: these obsolete keywords are
    // judged by their message and error 98 alone, unlike PROCLIMIT, whose value is still used.
    runKeywordCases(cases, std::size(cases));
}

// A negative checkpoint period drops the queue instead of just the setting, so this case does not
// fit runKeywordCases, which needs its one queue to survive. The second queue, r, shows that
// reading goes on after the dropped one.
TEST(QueueFirstKeywords, CheckpointWithANegativePeriodDropsTheQueue) {
    const QueueRead r = readQueueFile(namedQueue("q", "CHKPNT = /var/ck -1\n") + namedQueue("r"));
    ASSERT_EQ(r.count(), 1);
    EXPECT_STREQ(r.result->queues[0].queue, "r");
    EXPECT_EQ(r.error, 98);
    EXPECT_TRUE(r.logged(LOG_ERR, r.frame(4) + " options for CHKPNT of the queue <q> is invalid ; "
                                               "ignoring"));
    // Two messages belong to this one fault: the keyword's own, with the section frame, and this
    // one for dropping the queue, which has no frame.
    EXPECT_TRUE(r.logged(LOG_ERR, "do_Queues: invalid checkpoint period"));
}

// The list must start with USER_SHARES and be enclosed in brackets of its own. A fault in it turns
// fairshare off altogether, and a USER_SHARES key without a fairshare policy is ignored.
TEST(QueueFirstKeywords, FairshareLists) {
    const KeywordCase cases[] = {
        {"FAIRSHARE = USER_SHARES[[a,1] [b,2]]",
         [](auto &q) {
             // The shares are stored without the outer brackets and in one fixed form, so [a,1]
             // becomes "[a, 1] ".
             EXPECT_STREQ(q.userShares, "[a, 1] [b, 2] ");
             EXPECT_EQ(firstBits(q), 0x4);
             EXPECT_EQ(q.queueAttributes2, 0);
         },
         ""},
        {"POLICIES = FAIRSHARE",
         [](auto &q) {
             // POLICIES names no shares, so a default list is filled in. The 0x40 in the second
             // attribute word tells this case from a written list, which leaves that word 0.
             EXPECT_STREQ(q.userShares, "[default, 1] ");
             EXPECT_EQ(firstBits(q), 0x4);
             EXPECT_EQ(q.queueAttributes2, 0x40);
         },
         ""},
        {"FAIRSHARE = x USER_SHARES[[a,1]]",
         [](auto &q) {
             // The shares and the attribute bit go together: when the list is refused, neither is
             // set.
             EXPECT_EQ(q.userShares, nullptr);
             EXPECT_EQ(firstBits(q), 0);
         },
         "USER_SHARES must follow the equal sign after keyword FAIRSHARE; ignoring <FAIRSHARE>"},
        {"FAIRSHARE = [a,1]", [](auto &q) { EXPECT_EQ(firstBits(q), 0); },
         "No USER_SHARES defined in FAIRSHARE parameter; ignoring FAIRSHARE"},
        {"FAIRSHARE = USER_SHARES [a,1]] x", [](auto &q) { EXPECT_EQ(firstBits(q), 0); },
         "<USER_SHARES [a,1]] x> in FAIRSHARE parameter syntax error; ignoring FAIRSHARE"},
        {"FAIRSHARE = USER_SHARES a", [](auto &q) { EXPECT_EQ(firstBits(q), 0); },
         "<USER_SHARES a> in FAIRSHARE parameter doesn't have '[' at beginning; ignoring "
         "FAIRSHARE"},
        {"USER_SHARES = [a,1]", [](auto &q) { EXPECT_EQ(q.userShares, nullptr); },
         "Fairshare policy is not defined; ignoring <USER_SHARES>"},
    };
    runKeywordCases(cases, std::size(cases));
}

// Texts that are too long are treated differently: DESCRIPTION is cut, while PRE_EXEC and
// REQUEUE_EXIT_VALUES are dropped whole and stay null.
TEST(QueueFirstKeywords, TextsAndRequirements) {
    const std::string longDescription(6000, 'd');
    const std::string longCommand(4095, 'c');
    const std::string longExitValues(512, '1');
    const QueueRead r = readQueueFile(
        namedQueue("q", "DESCRIPTION = " + longDescription + "\nPRE_EXEC = " + longCommand +
                            "\nPOST_EXEC = /bin/post\nRES_REQ = select[mem>10]  \n"
                            "JOB_STARTER = sh -c\nSLOT_RESERVE = MAX_RESERVE_TIME[5]\n"
                            "RESOURCE_RESERVE = MAX_RESERVE_TIME[7] BACKFILL\n"
                            "REQUEUE_EXIT_VALUES = all ~1 EXCLUDE(3 4)\n") +
        namedQueue("long", "REQUEUE_EXIT_VALUES = " + longExitValues + "\n"));
    ASSERT_EQ(r.count(), 2);
    const queueInfoEnt &q = r.result->queues[0];
    // Of the 6000 characters the first 5119 stay.
    EXPECT_EQ(std::string(q.description), longDescription.substr(0, 5119));
    EXPECT_EQ(q.preCmd, nullptr);
    EXPECT_STREQ(q.postCmd, "/bin/post");
    // The two blanks behind the value in the file are gone.
    EXPECT_STREQ(q.resReq, "select[mem>10]");
    EXPECT_STREQ(q.jobStarter, "sh -c");
    // SLOT_RESERVE asks for 5 and RESOURCE_RESERVE for 7. Both keywords store into this one field,
    // and RESOURCE_RESERVE wins when both are given.
    EXPECT_EQ(q.slotHoldTime, 7);
    // This is 0x1000000 for RESOURCE_RESERVE plus 0x80 for its BACKFILL word.
    EXPECT_EQ(firstBits(q), 0x1000080);
    // The exit values are kept in their checked form.
    EXPECT_STREQ(q.requeueEValues, "all ~1 EXCLUDE( 3 4 )");
    EXPECT_EQ(r.queue("long")->requeueEValues, nullptr);
    EXPECT_TRUE(r.logged(LOG_ERR, r.frame(15) +
                                      "REQUEUE_EXIT_VALUES  of the queue <long> is too long <" +
                                      longExitValues + ">; ignoring"))
        << r.errors();
    // Begin, the queue name, eight settings and End make 11 lines. The section of the queue long
    // adds four more, hence the 15 above.
    const int end = 11;
    EXPECT_TRUE(r.logged(LOG_ERR, r.frame(end) + "Too many characters in DESCRIPTION of the queue; "
                                                 "truncated"));
    EXPECT_TRUE(r.logged(LOG_ERR, r.frame(end) + "PRE_EXEC of the queue <q> is too long <" +
                                      longCommand + ">; ignoring"));
    EXPECT_TRUE(r.logged(LOG_ERR, r.frame(end) + "RESOURCE_RESERVE has been specified; ignoring "
                                                 "SLOT_RESERVE"));
}

// A blank is allowed in front of '[' but not inside the brackets: both [ 5] and [5 ] are refused,
// with different messages. The key matters too, since RESOURCE_RESERVE sets 0x1000000 on success
// and SLOT_RESERVE does not.
TEST(QueueReserveTime, MaxReserveTimeForms) {
    const struct {
        const char *key;
        const char *value;
        int rc;
        int time;
        int bits;
        const char *message;  // after "getReserve: File f in section Queue ending at line 9: "
    } cases[] = {
        {"SLOT_RESERVE", "MAX_RESERVE_TIME[5]", 0, 5, 0, ""},
        {"SLOT_RESERVE", "MAX_RESERVE_TIME[5] BACKFILL", 0, 5, 0x80, ""},
        {"RESOURCE_RESERVE", "MAX_RESERVE_TIME [5]", 0, 5, 0x1000000, ""},
        {"SLOT_RESERVE", "MAX_RESERVE_TIME[ 5]", -1, INT_MAX, 0,
         "MAX_RESERVE_TIME is specified without ']';ignoring SLOT_RESERVE"},
        {"SLOT_RESERVE", "MAX_RESERVE_TIME[5x]", -1, INT_MAX, 0,
         "MAX_RESERVE_TIME is specified without ']'; ignoring SLOT_RESERVE"},
        {"SLOT_RESERVE", "MAX_RESERVE_TIME[5 ]", -1, INT_MAX, 0,
         "Value <5 > of MAX_RESERVE_TIME for queue <q> is not an integer between 1 and "
         "2147483646, inclusive; ignored."},
        {"SLOT_RESERVE", "MAX_RESERVE_TIME[0]", -1, INT_MAX, 0,
         "Value <0> of MAX_RESERVE_TIME for queue <q> is not an integer between 1 and "
         "2147483646, inclusive; ignored."},
        {"SLOT_RESERVE", "MAX_RESERVE_TIME[]", -1, INT_MAX, 0,
         "Value <> of MAX_RESERVE_TIME for queue <q> is not an integer between 1 and "
         "2147483646, inclusive; ignored."},
        {"SLOT_RESERVE", "MAX_RESERVE_TIME", -1, INT_MAX, 0,
         "you must specify a time period for MAX_RESERVE_TIME; ignoring SLOT_RESERVE"},
        {"SLOT_RESERVE", "MAX_RESERVE_TIME 5", -1, INT_MAX, 0,
         "MAX_RESERVE_TIME <MAX_RESERVE_TIME 5> is specified without '['; ignoring SLOT_RESERVE"},
        {"SLOT_RESERVE", "BACKFILL", -1, INT_MAX, 0,
         "You must specify keyword MAX_RESERVE_TIME; ignoring BACKFILL"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        // The record is zeroed, so any attribute bit found afterwards was set by the call. Its
        // queue name points to a local array, so the record must not go to freeQueueInfoEnt.
        queueInfoEnt q{};
        char name[] = "q";
        q.queue = name;
        // Zeroing would leave 0 here, so the value for no reservation is set by hand; a failed
        // call must leave it alone.
        q.slotHoldTime = INT_MAX;
        // The entry takes a pointer to writable text, so the literal is copied into a string that
        // lives until the end of the case.
        std::string value = c.value;
        sectKey entry{c.key, value.data(), 0};
        LogCapture capture;
        zjqerrno = 0;
        EXPECT_EQ(getReserve(&entry, &q, "f", 9), c.rc);
        EXPECT_EQ(q.slotHoldTime, c.time);
        EXPECT_EQ(firstBits(q), c.bits);
        if (c.message[0] == '\0') {
            EXPECT_TRUE(LogCapture::lines().empty());
            EXPECT_EQ(zjqerrno, 0);
        } else {
            // Exactly one message: parsing ends at the first fault instead of reporting those that
            // follow from it.
            ASSERT_EQ(LogCapture::lines().size(), 1u);
            EXPECT_EQ(
                LogCapture::lines()[0].second,
                std::string("getReserve: File f in section Queue ending at line 9: ") + c.message);
            EXPECT_EQ(zjqerrno, 98);
        }
    }
}

// Blanks around a key and at both ends of a value are dropped, while those inside a value stay, as
// in "x y". An empty section is a pair with an empty value, but a section needs a key, and
// brackets may not be nested.
TEST(QueueKeyBracketList, SplitsSectionsOrSaysWhy) {
    const struct {
        const char *text;
        const char *pairs;  // "key=value;" per pair, or the error text
        bool ok;
    } cases[] = {
        {"BASE[60] INCREMENT[ 30 ]", "BASE=60;INCREMENT=30;", true},
        {" a [x y]  b[] ", "a=x y;b=;", true},
        {"BASE60", "no section found", false},
        {"BASE[[60]]", "mismatching brackets", false},
        {"BASE]60[", "mismatching brackets", false},
        {"BASE[60] INCREMENT[30", "mismatching brackets", false},
        {"BASE[60] x", "characters appear after the final ']'", false},
        {"[60]", "expression contains a section without a key", false},
        {nullptr, "function called with null input", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text != nullptr ? c.text : "(null)");
        kvsList list{};
        const char *error = nullptr;
        const int rc = parseKeyBracketList(c.text, &list, &error);
        EXPECT_EQ(rc, c.ok ? 0 : -1);
        if (!c.ok) {
            EXPECT_STREQ(error, c.pairs);
            // "BASE[60] x" holds a good section before the fault, yet the list must come back
            // empty: a failed call hands over no pairs, so there is nothing to free on this path.
            EXPECT_EQ(list.numkvs, 0);
            continue;
        }
        std::string got;
        for (int i = 0; i < list.numkvs; i++)
            got += std::string(list.kvs[i].key) + "=" + list.kvs[i].value + ";";
        EXPECT_EQ(got, c.pairs);
        // After a success the pairs belong to the caller, who releases them with kvsFree.
        kvsFree(&list);
    }
}

// Each value is rewritten word by word, and only words with a unit change. With unit 1 the result
// counts in K, so 1M becomes 1024 and 3K becomes 3; with unit 2 it counts in M, so 2G becomes
// 2048. Bare numbers, the word x and the double blank stay as they are.
TEST(QueueUnitRewrite, WordsWithUnitsBecomeNumbersOfTheRowUnit) {
    std::string file = "1M 2  3K";
    std::string mem = "-5 2G x";
    // The values are heap copies because the call puts new texts in their place and freeKeyValues
    // releases them at the end. The entry with a null key closes the array.
    sectKey keys[] = {{"FILELIMIT", strdup(file.c_str()), 0},
                      {"MEMLIMIT", strdup(mem.c_str()), 0},
                      {"SWAPLIMIT", nullptr, 0},
                      {nullptr, nullptr, 0}};
    const confLimitUnit units[] = {{"FILELIMIT", 1}, {"MEMLIMIT", 2}, {"SWAPLIMIT", 2}};
    convCustomizedUnit4ConfLimit(keys, units, 3);
    EXPECT_STREQ(keys[0].value, "1024 2  3");
    EXPECT_STREQ(keys[1].value, "-5 2048 x");
    // A key without a value is passed over even though it has a row in the unit table.
    EXPECT_EQ(keys[2].value, nullptr);
    freeKeyValues(keys);
}

// The code says what is wrong: -1 for no '[' after USER_SHARES, -2 for text behind the closing
// bracket, -3 for stray text beside the shares inside the list, and -4 for a closing bracket that
// is absent. A good list gives 1.
TEST(QueueFairShareBrackets, CheckAndStrip) {
    const struct {
        const char *text;
        int result;
        int code;
    } cases[] = {
        {"USER_SHARES[[a, 1] [b, 2]]", 1, 1},
        {"USER_SHARES  [[a, 1]]  ", 1, 1},
        {"USER_SHARES a", 0, -1},
        {"USER_SHARES[[a,1]] x", 0, -2},
        {"USER_SHARES[x [a,1]]", 0, -3},
        {"USER_SHARES[[a,1] x]", 0, -3},
        {"USER_SHARES[[a,1]", 0, -4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // Starts at 0, which no case expects, so the call has to set the code itself, on success
        // too.
        int code = 0;
        EXPECT_EQ(LiC_checkQueueFairShare(c.text, nullptr, &code), c.result);
        EXPECT_EQ(code, c.code);
    }
    // The function takes the address of the pointer because it can change it, so the text must be
    // a heap copy that can be released, not a literal.
    char *text = strdup("USER_SHARES[[a, 1] [b, 2]]");
    EXPECT_EQ(stripUserSharesBrackets(&text), 1);
    EXPECT_STREQ(text, "[a, 1] [b, 2]");
    std::free(text);
    text = strdup("USER_SHARES a");
    EXPECT_EQ(stripUserSharesBrackets(&text), 0);
    // After a refusal the caller's pointer is null, so nothing is left to free here, unlike after
    // the success above.
    EXPECT_EQ(text, nullptr);
}

}  // namespace
