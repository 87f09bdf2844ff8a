/*
 * Checks how queue keywords turn raw text into fields of one queue record, and that refused text
 * gives the right log line and error code. The fixture supplies the record q, the section s and
 * the log; a test puts text in a keyword's entry with set, then calls one parser directly or
 * queueJobSizesAndDefrag, which handles several keywords in one pass. The record, the entries and
 * zjqerrno carry over from one loop round or pass to the next, so tables reset what they compare.
 * The virtual-machine hook and the run mode lie outside the fixture, so tests that change them put
 * them back.
 */
#include "batchlib/conf/queue_attributes.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "baselib/runtime/proc_state.h"
#include "batchlib/conf/hooks.h"
#include "tests/batchlib/conf/queue_block_fixture.h"

namespace {

using QueueAttributesTest = QueueBlockTest;

TEST_F(QueueAttributesTest, SwitchesSetAndClearTheirBit) {
    struct Case {
        const char *value;
        bool set;
        bool refused;
    } cases[] = {{"yes", true, false}, {"Y", true, false},     {"No", false, false},
                 {"n", false, false},  {"maybe", false, true}, {"", false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        zjqerrno = 0;
        // Each word starts with the tested bit and a neighbour both set, so that clearing shows
        // and damage to the neighbour would too. A refused value such as "maybe" also ends with
        // the tested bit clear, not in its earlier state.
        q.queueAttributes = Q_ATTRIB_BACKFILL | Q_ATTRIB_FAIRSHARE;
        q.queueAttributes3 = Q_ATTRIB_EXT_DATA_TRANSFER | Q_ATTRIB_EXT_PLAN_ON;
        set(QK_BACKFILL, c.value);
        set(QK_DATA_TRANSFER, c.value);
        addBinaryAttributes("zjq.queues", 42, &q, entry(QK_BACKFILL), Q_ATTRIB_BACKFILL,
                            "BACKFILL");
        addBinaryAttributesExt("zjq.queues", 42, &q, entry(QK_DATA_TRANSFER),
                               Q_ATTRIB_EXT_DATA_TRANSFER, "DATA_TRANSFER");
        EXPECT_EQ(q.queueAttributes, Q_ATTRIB_FAIRSHARE | (c.set ? Q_ATTRIB_BACKFILL : 0));
        EXPECT_EQ(q.queueAttributes3,
                  Q_ATTRIB_EXT_PLAN_ON | (c.set ? Q_ATTRIB_EXT_DATA_TRANSFER : 0));
        EXPECT_EQ(zjqerrno, c.refused ? ZJQE_ERROR_98 : 0);
        // The prefix names addBinaryAttributes although DATA_TRANSFER goes through
        // addBinaryAttributesExt; both log under the same function name.
        const std::string msg = std::string(
                                    "addBinaryAttributes: File zjq.queues in section Queue "
                                    "ending at line 42: DATA_TRANSFER value <") +
                                c.value + "> is not one of 'Y', 'y', 'n' or 'N'; ignored";
        // The fixture's log gathers lines over the whole loop, but the message contains the value,
        // so an earlier case cannot satisfy a later one.
        EXPECT_EQ(log.saw(msg), c.refused);
    }
}

// An entry that was never set differs from one set to empty text: the empty text is refused with
// 98, while here the bit stays set and no error is raised.
TEST_F(QueueAttributesTest, SwitchWithoutValueChangesNothing) {
    q.queueAttributes = Q_ATTRIB_BACKFILL;
    addBinaryAttributes("zjq.queues", 42, &q, entry(QK_BACKFILL), Q_ATTRIB_BACKFILL, "BACKFILL");
    EXPECT_EQ(q.queueAttributes, Q_ATTRIB_BACKFILL);
    EXPECT_EQ(zjqerrno, 0);
}

TEST_F(QueueAttributesTest, HostLimitPerJob) {
    // The result is 1 only when a limit was stored. Text from # on is dropped first, so "4 #
    // comment" is one number, while a line with nothing but a comment gives 0 without a message.
    // The largest limit is one below INT_MAX.
    struct Case {
        const char *text;
        int result;
        int stored;
        const char *message;
    } cases[] = {
        {"4 # comment", 1, 4, nullptr},
        {"2147483646", 1, 2147483646, nullptr},
        {"0", 0, -7, "HOSTLIMIT_PER_JOB value <0> is out of range of [1-2147483646]; ignored"},
        {"2147483647", 0, -7,
         "HOSTLIMIT_PER_JOB value <2147483647> is out of range of [1-2147483646]; ignored"},
        {"4 8", 0, -7,
         "HOSTLIMIT_PER_JOB has too many parameters; ignored. HOSTLIMIT_PER_JOB = maximum"},
        {"# only a comment", 0, -7, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // A capture of its own for each case, because the check for an empty log must not see
        // lines from the case before.
        LogCapture lines;
        // A value no accepted limit can have, so finding it again proves that a refusal did not
        // write the field.
        q.maxHostLimit = -7;
        EXPECT_EQ(parseHostLimitPerJob(c.text, &q, "zjq.queues", 42, "do_Queues"), c.result);
        EXPECT_EQ(q.maxHostLimit, c.stored);
        if (c.message) {
            EXPECT_TRUE(lines.saw(framed(c.message)));
        } else {
            EXPECT_TRUE(lines.lines().empty());
        }
    }
}

// The list, then minimum, default and maximum of TASKLIMIT.
struct SizeCase {
    const char *taskLimit[3];  // minimum, default, maximum as set before; null: unset
    const char *list;
    std::vector<int> sizes;
    int min, def, max;
    // True when the list changes limits that TASKLIMIT had set. Filling in limits that were unset
    // does not count.
    bool override;
    bool duplicates;
};

TEST_F(QueueAttributesTest, JobSizeListOverridesTaskLimit) {
    // The list is stored sorted and without repeats, but in all four cases the default is the
    // value written first. "16 8" is stored as 8 and 16, with minimum 8, maximum 16 and default
    // 16. "4 2 8 2" gives 2, 4 and 8, which equals the earlier limits, so only the duplicate is
    // reported. "2 4" turns 1, 1, 4 into 2, 2, 4 and reports the override.
    const SizeCase cases[] = {
        {{"2", "4", "8"}, "4 2 8 2", {2, 4, 8}, 2, 4, 8, false, true},
        {{nullptr, nullptr, nullptr}, "16 8", {8, 16}, 8, 16, 16, false, false},
        {{"1", "1", "4"}, "2 4", {2, 4}, 2, 2, 4, true, false},
        {{"2", "2", "8"}, "2 8 # trailing", {2, 8}, 2, 2, 8, false, false},
    };
    for (const SizeCase &c : cases) {
        SCOPED_TRACE(c.list);
        LogCapture lines;
        zjqerrno = 0;
        // The record owns the list from the round before, so it is released here, and the pointer
        // and count are reset together to keep them in step.
        std::free(q.jobSizeList);
        q.jobSizeList = nullptr;
        q.numJobSizeList = 0;
        // INT_MAX marks a limit as unset, which is why accepted sizes stop at 2147483646.
        q.minProcLimit = c.taskLimit[0] ? std::atoi(c.taskLimit[0]) : INT_MAX;
        q.defProcLimit = c.taskLimit[1] ? std::atoi(c.taskLimit[1]) : INT_MAX;
        q.procLimit = c.taskLimit[2] ? std::atoi(c.taskLimit[2]) : INT_MAX;
        set(QK_JOB_SIZE_LIST, c.list);
        ASSERT_TRUE(queueJobSizesAndDefrag(s));
        EXPECT_EQ(std::vector<int>(q.jobSizeList, q.jobSizeList + q.numJobSizeList), c.sizes);
        EXPECT_EQ(q.minProcLimit, c.min);
        EXPECT_EQ(q.defProcLimit, c.def);
        EXPECT_EQ(q.procLimit, c.max);
        const std::string overrideMsg =
            framed("JOB_SIZE_LIST overrides TASKLIMIT to minimum=" + std::to_string(c.min) +
                   ", default=" + std::to_string(c.def) + ", maximum=" + std::to_string(c.max));
        EXPECT_EQ(lines.saw(overrideMsg), c.override);
        EXPECT_EQ(lines.saw(framed("JOB_SIZE_LIST contains duplicate values; ignoring duplicates")),
                  c.duplicates);
        EXPECT_EQ(zjqerrno, c.override || c.duplicates ? ZJQE_ERROR_98 : 0);
    }
}

TEST_F(QueueAttributesTest, JobSizeListRefusalLeavesTheQueueAlone) {
    // One bad element refuses the whole list, even after a valid one: in "4 0 8" the 4 is not kept
    // either. A list with only a comment also returns 0 and stores nothing.
    for (const char *list : {"4 0 8", "4 x", "2147483647", "# nothing"}) {
        SCOPED_TRACE(list);
        zjqerrno = 0;
        q.minProcLimit = 2;
        q.defProcLimit = 4;
        q.procLimit = 8;
        EXPECT_EQ(parseJobSizeList(list, &q, "zjq.queues", 42, "do_Queues"), 0);
        EXPECT_EQ(q.jobSizeList, nullptr);
        EXPECT_EQ(q.numJobSizeList, 0);
        EXPECT_EQ(q.minProcLimit, 2);
        EXPECT_EQ(q.defProcLimit, 4);
        EXPECT_EQ(q.procLimit, 8);
    }
    EXPECT_TRUE(
        log.saw(framed("JOB_SIZE_LIST value <0> is out of range of [1-2147483646]; ignored")));
    EXPECT_TRUE(
        log.saw(framed("JOB_SIZE_LIST value <x> is out of range of [1-2147483646]; ignored")));
}

// Exactly one word is accepted, in lower case, with blanks around it allowed. On refusal the
// output keeps its earlier value, here -5.
TEST_F(QueueAttributesTest, DefragOrderBy) {
    struct Case {
        const char *value;
        int result;
        int order;
    } cases[] = {{"freemem", 0, DEFRAG_ORDER_FREEMEM},
                 {" vmsize ", 0, DEFRAG_ORDER_VMSIZE},
                 {"freemem vmsize", -1, -5},
                 {"FREEMEM", -1, -5},
                 {"", -1, -5}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        set(QK_VYQ_HOST_DEFRAG_ORDER_BY, c.value);
        int order = -5;
        EXPECT_EQ(parseDefragOrderBy(entry(QK_VYQ_HOST_DEFRAG_ORDER_BY), &order, "do_Queues", 42),
                  c.result);
        EXPECT_EQ(order, c.order);
    }
}

// A nonzero answer tells the parser that virtual-machine jobs are enabled, which the timeout
// keyword depends on.
int jobsHandledHook() {
    return 1;
}

TEST_F(QueueAttributesTest, DefragKeywordsNeedTheTimeout) {
    // No timeout: each valid value is refused for want of it.
    set(QK_VYQ_HOST_DEFRAG_MIN_MEMSIZE, "100");
    set(QK_VYQ_HOST_DEFRAG_MIN_PENDING_TIME, "0");
    set(QK_VYQ_HOST_DEFRAG_ORDER_BY, "freemem");
    ASSERT_TRUE(queueJobSizesAndDefrag(s));
    // The timeout reads -2 after a pass in which it was not given, but -1 below, after one was
    // given and refused. The other three fields stay at -1, their unset value.
    EXPECT_EQ(q.defragTimeout, -2);
    EXPECT_EQ(q.defragMinMemSize, -1);
    EXPECT_EQ(q.defragMinPendingTime, -1);
    EXPECT_EQ(q.defragOrderBy, -1);
    EXPECT_TRUE(
        log.saw(framed("VYQ_HOST_DEFRAG_MIN_MEMSIZE cannot be specified for a queue "
                       "without VYQ_HOST_DEFRAG_TIMEOUT; ignored")));
    EXPECT_EQ(zjqerrno, ZJQE_ERROR_98);

    // A timeout without virtual-machine jobs is dropped with its warning.
    set(QK_VYQ_HOST_DEFRAG_TIMEOUT, "30");
    ASSERT_TRUE(queueJobSizesAndDefrag(s));
    EXPECT_EQ(q.defragTimeout, -1);
    EXPECT_TRUE(
        log.saw("do_Queues: File zjq.queues at line 42: VYQ_HOST_DEFRAG_TIMEOUT cannot be "
                "specified when Flexpool is not enabled. Ignoring line."));

    // With them the four values stay and defragmentation is on.
    setVmJobEnabledHook(jobsHandledHook);
    set(QK_VYQ_HOST_DEFRAG_MIN_PENDING_TIME, "-1");
    // The memory size and the order were set before the first pass and are read again from the
    // same entries, so they take effect now that the timeout is accepted. The hook is cleared
    // right after the call because it would otherwise reach later tests.
    ASSERT_TRUE(queueJobSizesAndDefrag(s));
    setVmJobEnabledHook(nullptr);
    EXPECT_EQ(q.defragTimeout, 30);
    EXPECT_EQ(q.defragMinMemSize, 100);
    // This is the unset value, not the -1 from the entry: the text was refused, as the message
    // below shows, and that refusal does not stop defragmentation from being turned on.
    EXPECT_EQ(q.defragMinPendingTime, -1);
    EXPECT_EQ(q.defragOrderBy, DEFRAG_ORDER_FREEMEM);
    EXPECT_NE(q.queueAttributes3 & Q_ATTRIB_EXT_HOST_DEFRAG, 0);
    EXPECT_TRUE(
        log.saw(framed("VYQ_HOST_DEFRAG_MIN_PENDING_TIME must be an integer greater than "
                       "0 and less than 2147483647; ignored")));
}

TEST_F(QueueAttributesTest, RelaxDispatchOrder) {
    constexpr int on = Q_ATTRIB_EXT_RELAX_DISPATCH_ON;
    constexpr int off = Q_ATTRIB_EXT_RELAX_DISPATCH_OFF;
    struct Case {
        // Only y and n work as plain switches, so "yes" is refused here though the other switches
        // take it. A single duration is the maximum, with -1 as minimum: [15] gives -1 and 15,
        // while [10 20] gives both. SHARE alone turns the feature on and leaves both durations at
        // 0. Any refused part leaves no bit, no duration and no share.
        const char *value;
        int bits;
        int min, max;
        const char *share;
        const char *message;
    } cases[] = {
        {"y", on, -1, -1, "<none>", nullptr},
        {"n", off, 0, 0, "<none>", nullptr},
        {"yes", 0, 0, 0, "<none>", "RELAX_JOB_DISPATCH_ORDER value <yes> is not valid; ignored"},
        {"ALLOC_REUSE_DURATION[10 20] SHARE[user group]", on, 10, 20, "user group", nullptr},
        {"ALLOC_REUSE_DURATION[15]", on, -1, 15, "<none>", nullptr},
        {"ALLOC_REUSE_DURATION[20 10]", 0, 0, 0, "<none>",
         "Value <ALLOC_REUSE_DURATION[20 10]> of RELAX_JOB_DISPATCH_ORDER minimum is greater than "
         "maximum; ignored"},
        {"ALLOC_REUSE_DURATION[1 2 3]", 0, 0, 0, "<none>",
         "Value <ALLOC_REUSE_DURATION[1 2 3]> of RELAX_JOB_DISPATCH_ORDER does not consist of 1 or "
         "2 positive integers between 0 and 2147483646; ignored"},
        {"SHARE[user]", on, 0, 0, "user", nullptr},
        {"share[project]", on, 0, 0, "project", nullptr},
        {"SHARE[users]", 0, 0, 0, "<none>",
         "SHARE[users] of RELAX_JOB_DISPATCH_ORDER is not valid. Valid values are user, project, "
         "and group, with multiple values separated by a space; Ignoring..."},
        {"", 0, 0, 0, "<none>", "RELAX_JOB_DISPATCH_ORDER value <> is not valid; ignored"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        LogCapture lines;
        zjqerrno = 0;
        // The attribute word is compared whole, so bits, durations or a share from the previous
        // case would make this one fail.
        freshRecord();
        set(QK_RELAX_JOB_DISPATCH_ORDER, c.value);
        ASSERT_TRUE(queueJobSizesAndDefrag(s));
        EXPECT_EQ(q.queueAttributes3, c.bits);
        EXPECT_EQ(q.relaxJobDispatchOrder, c.min);
        EXPECT_EQ(q.relaxJobDispatchOrder2, c.max);
        // The share is kept as a key and value pair, not in a field of its own, and reads as none
        // in the cases that store no share.
        EXPECT_EQ(kv("RELAX_JOB_DISPATCH_ORDER_SHARE"), c.share);
        if (c.message) {
            EXPECT_TRUE(lines.saw(framed(c.message)));
            EXPECT_EQ(zjqerrno, ZJQE_ERROR_98);
        } else {
            EXPECT_EQ(zjqerrno, 0);
        }
    }
}

// With run mode 1 even "y" yields the off bit, so the value in the file does not decide alone.
TEST_F(QueueAttributesTest, RelaxDispatchOrderIsOffInDaemons) {
    setProcRunMode(1);
    set(QK_RELAX_JOB_DISPATCH_ORDER, "y");
    ASSERT_TRUE(queueJobSizesAndDefrag(s));
    // Set back before the check, since the run mode would otherwise apply to the tests that
    // follow.
    setProcRunMode(0);
    EXPECT_EQ(q.queueAttributes3, Q_ATTRIB_EXT_RELAX_DISPATCH_OFF);
}

}  // namespace
