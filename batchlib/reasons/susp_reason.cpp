// The one-line text of a suspended job's suspending reason bits.
#include "batchlib/reasons/susp_reason.h"

#include <cstdio>
#include <cstring>

#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"

namespace {

// Turns the reason bits of a suspended job into one line of text, with the subreason word
// supplying the detail for some of them. zjq_suspreason hands over to zjq_suspreason_ex, where a
// chain of tests takes the first matching bit and ignores the rest, so the order of the tests is
// the priority. Most branches write into one static buffer that the next call overwrites, so
// callers must copy a text they want to keep, and concurrent calls would share it. The
// pending-reason branch instead returns the text of zjq_pendreason.
char suspText[REASON_TEXT_MAX + 64];  // room for a lead before a worded index

// Suspending reason bits.
constexpr int SUSP_RESCHED_PREEMPT = 0x1;
constexpr int SUSP_USER_STOP = 0x2;
constexpr int SUSP_QUEUE_WINDOW = 0x8;
constexpr int SUSP_RESCHED_CPU = 0x10;
constexpr int SUSP_HOST_LOCK = 0x20;
// With this bit the subreason is a load index number, not a set of bits.
constexpr int SUSP_LOAD_ENTRY = 0x40;
constexpr int SUSP_PREEMPT = 0x80;
constexpr int SUSP_JOB_LIMIT = 0x100;
constexpr int SUSP_QUE_STOP_COND = 0x200;
constexpr int SUSP_QUE_RESUME_COND = 0x400;
constexpr int SUSP_PG_IT = 0x800;
constexpr int SUSP_LOAD_UNAVAIL = 0x2000;
constexpr int SUSP_ADMIN_STOP = 0x4000;
constexpr int SUSP_RES_RESERVE = 0x8000;
// With this bit the subreason is a set of limit bits, looked up in suspReasonLimitTexts.
constexpr int SUSP_RES_LIMIT = 0x20000;
constexpr int SUSP_HOST_LOCK_MASTER = 0x80000;
constexpr int SUSP_ADVRSV_YIELD = 0x100000;
// With this bit the subreason is a complete pending reason word, passed on to zjq_pendreason.
constexpr int SUSP_PEND_REASON = 0x200000;
constexpr int SUSP_SEATKEEPER = 0x400000;
constexpr int SUSP_GATE = 0x800000;
constexpr int SUSP_ADVRSV_EXPIRED = 0x1000000;

// Bits that give one fixed line, in the order they are tested.  The rules
// that need more than a fixed line sit between these in suspReasonText.
struct BitText {
    // Tested as a mask against the subreason, so other bits may be set beside it.
    int bit;
    const char *text;
};

// Each entry is a format with exactly one %s for the lead. The position is the load index number,
// so entries must keep their order; index 10 is available memory.
const char *const loadIndexTexts[] = {
    "%s 15-second CPU run queue length (r15s)\n",
    "%s 1-minute CPU run queue length (r1m)\n",
    "%s 15-minute CPU run queue length (r15m)\n",
    "%s 1-minute CPU utilization (ut)\n",
    "%s Paging rate (pg)\n",
    "%s Disk IO rate (io)\n",
    "%s Number of login sessions (ls)\n",
    "%s Idle time (it)\n",
    "%s Available /tmp space (tmp)\n",
    "%s Available swap space (swp)\n",
    "%s Available memory (mem)\n",
};

// Row order is priority and differs from numeric order: a subreason of 0x28 holds both 0x20 and
// 0x8 and gives the THREADLIMIT line, because that row comes first.
const BitText suspReasonLimitTexts[] = {
    {0x1, " RUNLIMIT was reached;\n"},     {0x2, " DEADLINE was reached;\n"},
    {0x4, " PROCESSLIMIT was reached;\n"}, {0x20, " THREADLIMIT was reached;\n"},
    {0x8, " CPULIMIT was reached;\n"},     {0x10, " MEMLIMIT was reached;\n"},
    {0x40, " SWAPLIMIT was reached;\n"},
};

const BitText gateTexts[] = {
    {0x1, " Cray X1 job 'posted', account ID does not match those allowed by the gate;\n"},
    {0x2, " Cray X1 job 'posted', attribute does not match those allowed by the gate;\n"},
    {0x4, " Cray X1 job 'posted', blocked by one or more gates;\n"},
    {0x8,
     " Cray X1 job 'posted', application is in the process of being restarted and it is under "
     "the control of CPR;\n"},
    {0x10, " Cray X1 job 'posted', depth does not match those allowed by the gate;\n"},
    {0x20, " Cray X1 job 'posted', GID does not match those allowed by the gate;\n"},
    {0x40, " Cray X1 job 'posted', no GASID is available;\n"},
    {0x80, " Cray X1 job 'posted', hard label does not match those allowed by the gate;\n"},
    {0x100, " Cray X1 job 'posted', limit exceeded in regions or domains;\n"},
    {0x200, " Cray X1 job 'posted', memory size does not match those allowed by the gate;\n"},
    {0x400, " Cray X1 job 'posted', soft label does not match those allowed by the gate;\n"},
    {0x800, " Cray X1 job 'posted', size gate (width times depth larger than gate allows);\n"},
    {0x1000, " Cray X1 job 'posted', time limit does not match those allowed by the gate;\n"},
    {0x2000, " Cray X1 job 'posted', UID does not match those allowed by the gate;\n"},
    {0x4000, " Cray X1 job 'posted', width does not match those allowed by the gate;\n"},
};

// The text of the first bit of `bits` in a table, or null.
const char *firstBitText(const BitText *rows, size_t count, int bits) {
    // The result points to a string constant, so it outlives later changes to the shared buffer.
    for (size_t i = 0; i < count; i++) {
        if ((bits & rows[i].bit) != 0)
            return rows[i].text;
    }
    return nullptr;
}

// The text goes through "%s" so that a percent sign in it would be copied and not read as a
// format.
void put(const char *text) {
    snprintf(suspText, sizeof suspText, "%s", text);
}

// The load-threshold line of a load index.
void loadThresholdText(int idx, const loadIndexLog *ld) {
    const char *lead = " Host load exceeded threshold: ";
    if (idx >= 0 && idx <= 10) {
        snprintf(suspText, sizeof suspText, loadIndexTexts[idx], lead);
        return;
    }
    // An external index is worded from its name.
    char ext[REASON_TEXT_MAX];
    getExtLoadIndexReasonText(ext, idx, 2001, ld);
    // The lead, two blanks and the newline take 34 characters, which the 64 spare bytes of
    // suspText cover even when the index wording fills its own buffer.
    snprintf(suspText, sizeof suspText, "%s  %s\n", lead, ext);
}

}  // namespace

const char *zjq_suspreason_ex(int reasons, int subreasons, const char *preemptJob,
                              const loadIndexLog *ld) {
    // Cleared before any test, because the null ld return and a limit subreason without a matching
    // row both hand back the buffer without writing to it.
    suspText[0] = '\0';
    if (ld == nullptr) {
        logMessage(LOG_ERR, "%s: The input parameters are invalid.", "zjq_suspreason_ex");
        return suspText;
    }
    if ((logClassMask & (LC_SCHED | LC_EXEC | LC_TRACE)) != 0)
        logMessage(LOG_DEBUG1, "%s: reasons=%x, subreasons=%d", "zjq_suspreason_ex", reasons,
                   subreasons);

    // Numeric value plays no part in the order: reasons 0x400002 gives the Seatkeeper line
    // although the user stop bit 0x2 is lower.
    if (reasons & SUSP_SEATKEEPER) {
        put("The job was preempted by the Seatkeeper;\n");
    } else if (reasons & SUSP_USER_STOP) {
        put(" Job was suspended by user;\n");
    } else if (reasons & SUSP_ADMIN_STOP) {
        put(" Job was suspended by an administrator or root;\n");
    } else if (reasons & SUSP_QUEUE_WINDOW) {
        put(" The run windows of the queue are closed;\n");
    } else if ((reasons & SUSP_PREEMPT) && !(reasons & (SUSP_ADVRSV_YIELD | SUSP_ADVRSV_EXPIRED))) {
        // Reached only without the two advance reservation bits. With 0x100080 the preemption
        // wording is passed over and the job is reported as yielding slots to a reservation.
        if (preemptJob != nullptr && preemptJob[0] != '\0')
            snprintf(suspText, sizeof suspText,
                     " Job was preempted by a higher priority job <%s>;\n", preemptJob);
        else
            put(" Job was preempted by a higher priority job;\n");
    } else if (reasons & SUSP_JOB_LIMIT) {
        put(" Job limit of the host/user has been reached;\n");
    } else if (reasons & SUSP_RESCHED_CPU) {
        put(" The system needs to re-allocate CPU by job priority;\n");
    } else if (reasons & SUSP_HOST_LOCK) {
        put(" The execution host is locked by ZQV administrator now;\n");
    } else if (reasons & SUSP_HOST_LOCK_MASTER) {
        put(" The execution host is locked by master HXD now;\n");
    } else if (reasons & SUSP_RESCHED_PREEMPT) {
        put(" Waiting for rescheduling after being resumed by the administrator or the user;\n");
    } else if (reasons & SUSP_QUE_STOP_COND) {
        put(" STOP_COND is true with current host load;\n");
    } else if (reasons & SUSP_QUE_RESUME_COND) {
        put(" RESUME_COND is false with current host load;\n");
    } else if ((reasons & SUSP_RES_RESERVE) && !(reasons & SUSP_PEND_REASON)) {
        // When SUSP_PEND_REASON is set as well, as in 0x208000, this general line is skipped so
        // that the later branch can word the exact pending reason.
        put(" Job's requirements for resource reservation not satisfied;\n");
    } else if (reasons & SUSP_PG_IT) {
        put(" Job was suspended due to paging rate (pg) and the host is not idle yet\n");
    } else if (reasons & SUSP_LOAD_UNAVAIL) {
        put(" Load information on execution host(s) is unavailable\n");
    } else if (reasons & SUSP_LOAD_ENTRY) {
        loadThresholdText(subreasons, ld);
    } else if (reasons & SUSP_RES_LIMIT) {
        const char *text =
            firstBitText(suspReasonLimitTexts,
                         sizeof suspReasonLimitTexts / sizeof suspReasonLimitTexts[0], subreasons);
        // A subreason with none of the listed limit bits leaves the text empty.
        if (text != nullptr)
            put(text);
    } else if (reasons & SUSP_ADVRSV_YIELD) {
        put(" Job was suspended to yield slots to an advance reservation\n");
    } else if (reasons & SUSP_PEND_REASON) {
        // Detailed information left set would make load-index names come from its entries;
        // clearing it makes them come from ld. The pointer stays null after the call.
        curPendReasonInfo = nullptr;
        return zjq_pendreason(1, &subreasons, nullptr, ld, 0);
    } else if (reasons & SUSP_GATE) {
        const char *text =
            firstBitText(gateTexts, sizeof gateTexts / sizeof gateTexts[0], subreasons);
        // Unlike the limit branch, a subreason without a matching row still gives a line here.
        put(text != nullptr ? text : " Cray X1 job 'posted', unknown reason;\n");
    } else if (reasons & SUSP_ADVRSV_EXPIRED) {
        put(" Job was suspended when its advance reservation expired or was deleted;\n");
    } else {
        // Reached when no tested bit is set; reasons of 0 gives code 0. The number is printed in
        // decimal, while the debug log shows it in hexadecimal.
        snprintf(suspText, sizeof suspText, " Unknown pending reason code: %d\n", reasons);
    }
    return suspText;
}

const char *zjq_suspreason(int reasons, int subreasons, const loadIndexLog *ld) {
    // Checked here as well so that the log names the entry point the caller used.
    if (ld == nullptr) {
        suspText[0] = '\0';
        logMessage(LOG_ERR, "%s: The input parameters are invalid.", "zjq_suspreason");
        return suspText;
    }
    return zjq_suspreason_ex(reasons, subreasons, nullptr, ld);
}
