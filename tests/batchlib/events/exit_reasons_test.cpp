// Tests of the exit-reason display lines.
#include "batchlib/events/exit_reasons.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Pins the whole line for each code that has a row: the name, a colon and a blank, then the text.
// Code 14, for instance, must give exactly "TERM_OWNER: job killed by owner". A change of wording
// or letter case in the table has to be made here too.
TEST(ExitReasonMsg, EveryCodeHasItsLine) {
    struct Case {
        int code;
        const char *line;
    };
    const Case cases[] = {
        {1, "TERM_PREEMPT: job killed after preemption"},
        {2, "TERM_WINDOW: job killed after queue run window is closed"},
        {3, "TERM_LOAD: job killed after load exceeds threshold"},
        {5, "TERM_RUNLIMIT: job killed after reaching ZQV run time limit"},
        {6, "TERM_DEADLINE: job killed after deadline expires"},
        {7, "TERM_PROCESSLIMIT: job killed after reaching ZQV process limit"},
        {8, "TERM_FORCE_OWNER: job killed by owner without time for cleanup"},
        {9, "TERM_FORCE_ADMIN: job killed by root or ZQV administrator without time for cleanup"},
        {10, "TERM_REQUEUE_OWNER: job killed and requeued by owner"},
        {11, "TERM_REQUEUE_ADMIN: job killed and requeued by root or ZQV administrator"},
        {12, "TERM_CPULIMIT: job killed after reaching ZQV CPU usage limit"},
        {13, "TERM_CHKPNT: job killed after checkpointing"},
        {14, "TERM_OWNER: job killed by owner"},
        {15, "TERM_ADMIN: job killed by root or an administrator"},
        {16, "TERM_MEMLIMIT: job killed after reaching ZQV memory usage limit"},
        {17, "TERM_EXTERNAL_SIGNAL: job killed by a signal external to ZQV"},
        {18, "TERM_RMS: job terminated abnormally in RMS"},
        {19, "TERM_ZOMBIE: job killed when ZQV is not available"},
        {20, "TERM_SWAP: job killed after reaching ZQV swap usage limit"},
        {21, "TERM_THREADLIMIT: job killed after reaching ZQV thread limit"},
        {22, "TERM_SLURM: job terminated abnormally in SLURM"},
        {24, "TERM_CTRL_PID: job terminated after control PID died"},
        {25,
         "TERM_CWD_NOTEXIST: Current working directory is not accessible or does not exist "
         "on the execution host"},
        {26, "TERM_REMOVE_HUNG_JOB: hung job removed from the ZQV system"},
        {27, "TERM_ORPHAN_SYSTEM: orphaned job terminated automatically by ZQV"},
        {28, "TERM_PRE_EXEC_FAIL: Job has reached its pre-execution retry limit"},
        {29, "TERM_DATA: job killed by ZQV due to failed data staging"},
        {30, "TERM_QLK_RECALL: job killed by ZQV due to Interlink job recall"},
        {31, "TERM_RC_RECLAIM: job killed and requeued by ZQV due to execution host reclaim"},
        {32, "TERM_QHX_ALLOC: job killed by ZQV due to QHX allocation API error"},
        {33, "TERM_KUBE: job killed by ZQV due to Kubernetes integration"},
        {34, "TERM_EXIT_RC_RECLAIM: job killed by ZQV due to execution host reclaim"},
    };
    for (const Case &c : cases) {
        // Adds the code to a failure report, which would otherwise show only the two texts.
        SCOPED_TRACE(c.code);
        // The returned text is compared at once, before the next call replaces it.
        EXPECT_STREQ(getExitReasonMsg(c.code), c.line);
    }
}

// Covers the neighbours of the table's ends (0 and 35), the two gaps inside it, and the extremes
// of int, where arithmetic on the code before a range check could overflow. Each must give the
// same complete line, not a null pointer or an empty string, so a caller can print the result
// without testing it.
TEST(ExitReasonMsg, CodesWithoutRowGiveTheUnknownLine) {
    // 4 and 23 have names elsewhere but no display line of their own
    for (int code : {0, 4, 23, 35, -1, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(code);
        EXPECT_STREQ(getExitReasonMsg(code), "TERM_UNKNOWN: job exited, reason unknown");
    }
}

// The result is borrowed: a caller that needs the line beyond the next call must copy it.
TEST(ExitReasonMsg, NextCallOverwritesTheText) {
    const char *first = getExitReasonMsg(14);
    const char *second = getExitReasonMsg(25);
    // Compares the addresses, not the texts; both calls hand out the same buffer.
    EXPECT_EQ(first, second);
    // first was obtained for code 14 but now reads as the line of code 25. That is the longest
    // line in the table, so this also shows that the buffer holds it uncut after a shorter one.
    EXPECT_STREQ(first,
                 "TERM_CWD_NOTEXIST: Current working directory is not accessible or does not "
                 "exist on the execution host");
}

}  // namespace
