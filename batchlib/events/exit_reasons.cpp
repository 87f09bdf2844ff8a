// The display line of a job's exit-reason code.
#include "batchlib/events/exit_reasons.h"

#include <cstdio>

namespace {

// One reason code with the two parts of its line, which are joined only when a message is asked
// for.
struct ExitReasonText {
    int code;
    // The format reaches snprintf as a variable with a single argument, so a new row must hold
    // exactly one %s and write any other percent sign as %%.
    const char *format;  // takes the sentence as its one %s
    const char *sentence;
};

// The codes have gaps: 4 and 23 have no row and so get the unknown line. The lookup compares the
// code field and not the position, so rows can be added or moved freely as long as no code appears
// twice; of two equal codes only the first would be found.
const ExitReasonText exitReasonTexts[] = {
    {1, "TERM_PREEMPT: %s", "job killed after preemption"},
    {2, "TERM_WINDOW: %s", "job killed after queue run window is closed"},
    {3, "TERM_LOAD: %s", "job killed after load exceeds threshold"},
    {5, "TERM_RUNLIMIT: %s", "job killed after reaching ZQV run time limit"},
    {6, "TERM_DEADLINE: %s", "job killed after deadline expires"},
    {7, "TERM_PROCESSLIMIT: %s", "job killed after reaching ZQV process limit"},
    {8, "TERM_FORCE_OWNER: %s", "job killed by owner without time for cleanup"},
    {9, "TERM_FORCE_ADMIN: %s", "job killed by root or ZQV administrator without time for cleanup"},
    {10, "TERM_REQUEUE_OWNER: %s", "job killed and requeued by owner"},
    {11, "TERM_REQUEUE_ADMIN: %s", "job killed and requeued by root or ZQV administrator"},
    {12, "TERM_CPULIMIT: %s", "job killed after reaching ZQV CPU usage limit"},
    {13, "TERM_CHKPNT: %s", "job killed after checkpointing"},
    {14, "TERM_OWNER: %s", "job killed by owner"},
    {15, "TERM_ADMIN: %s", "job killed by root or an administrator"},
    {16, "TERM_MEMLIMIT: %s", "job killed after reaching ZQV memory usage limit"},
    {17, "TERM_EXTERNAL_SIGNAL: %s", "job killed by a signal external to ZQV"},
    {18, "TERM_RMS: %s", "job terminated abnormally in RMS"},
    {19, "TERM_ZOMBIE: %s", "job killed when ZQV is not available"},
    {20, "TERM_SWAP: %s", "job killed after reaching ZQV swap usage limit"},
    {21, "TERM_THREADLIMIT: %s", "job killed after reaching ZQV thread limit"},
    {22, "TERM_SLURM: %s", "job terminated abnormally in SLURM"},
    {24, "TERM_CTRL_PID: %s", "job terminated after control PID died"},
    {25, "TERM_CWD_NOTEXIST: %s",
     "Current working directory is not accessible or does not exist on the execution host"},
    {26, "TERM_REMOVE_HUNG_JOB: %s", "hung job removed from the ZQV system"},
    {27, "TERM_ORPHAN_SYSTEM: %s", "orphaned job terminated automatically by ZQV"},
    {28, "TERM_PRE_EXEC_FAIL: %s", "Job has reached its pre-execution retry limit"},
    {29, "TERM_DATA: %s", "job killed by ZQV due to failed data staging"},
    {30, "TERM_QLK_RECALL: %s", "job killed by ZQV due to Interlink job recall"},
    {31, "TERM_RC_RECLAIM: %s", "job killed and requeued by ZQV due to execution host reclaim"},
    {32, "TERM_QHX_ALLOC: %s", "job killed by ZQV due to QHX allocation API error"},
    {33, "TERM_KUBE: %s", "job killed by ZQV due to Kubernetes integration"},
    {34, "TERM_EXIT_RC_RECLAIM: %s", "job killed by ZQV due to execution host reclaim"},
};

// The line of every code without a row of its own.
const ExitReasonText unknownExitReason = {0, "TERM_UNKNOWN: %s", "job exited, reason unknown"};

// Returns a reference to a constant row of static lifetime, so the result stays valid after the
// call and there is no null case to test.
const ExitReasonText &exitReasonRow(int code) {
    for (const ExitReasonText &row : exitReasonTexts) {
        if (row.code == code) {
            return row;
        }
    }
    // Reached for 0, negative codes, the gaps and anything above 34. The 0 in the fallback row is
    // never compared with the code.
    return unknownExitReason;
}

}  // namespace

// Finds the row, then joins its two parts: 5 gives "TERM_RUNLIMIT: job killed after reaching ZQV
// run time limit". As the buffer is shared, threads that call this at the same time need a lock of
// their own.
const char *getExitReasonMsg(int code) {
    // Big enough for the longest format with its sentence.
    static char text[160];
    const ExitReasonText &row = exitReasonRow(code);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // The longest line now is that of code 25, 102 characters and the terminator. A longer row
    // that outgrew the buffer would be cut at 159 characters, not written past the end.
    std::snprintf(text, sizeof text, row.format, row.sentence);
#pragma GCC diagnostic pop
    return text;
}
