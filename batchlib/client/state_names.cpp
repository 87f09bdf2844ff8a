// Names of batch host states, job-control signals and exit reasons.
#include "batchlib/client/state_names.h"

#include <cstdio>
#include <cstring>

#include "baselib/runtime/signals.h"

namespace {

// Host status bits.
constexpr unsigned HOST_STAT_BUSY = 0x1;
constexpr unsigned HOST_STAT_WIND = 0x2;
constexpr unsigned HOST_STAT_DISABLED = 0x4;
constexpr unsigned HOST_STAT_LOCKED = 0x8;
constexpr unsigned HOST_STAT_FULL = 0x10;
constexpr unsigned HOST_STAT_UNREACH = 0x20;
constexpr unsigned HOST_STAT_UNAVAIL = 0x40;
constexpr unsigned HOST_STAT_NO_HXD = 0x100;
constexpr unsigned HOST_STAT_EXCLUSIVE = 0x200;
constexpr unsigned HOST_STAT_ADM_MASK = 0xc000;
constexpr unsigned HOST_STAT_ZAN = 0x10000;
constexpr unsigned HOST_STAT_CU_EXCL = 0x40000;
constexpr unsigned HOST_STAT_OK_FLAG = 0x100000;

struct HostStateRow {
    unsigned bit;
    const char *name;
};

// In the order the name is chosen: the first set bit wins.
const HostStateRow hostStates[] = {
    {HOST_STAT_CU_EXCL, "closed_cu_excl"}, {HOST_STAT_EXCLUSIVE, "closed_excl"},
    {HOST_STAT_FULL, "closed_full"},       {HOST_STAT_BUSY, "closed_busy"},
    {HOST_STAT_WIND, "closed_wind"},       {HOST_STAT_DISABLED, "closed_adm"},
    {HOST_STAT_ZAN, "closed_zan"},         {HOST_STAT_LOCKED, "closed_lock"},
    {HOST_STAT_NO_HXD, "closed_hxd"},      {HOST_STAT_UNREACH, "unreach"},
    {HOST_STAT_UNAVAIL, "unavail"},
};

struct JobCtlSignal {
    const char *name;  // null for the row that only carries a default
    int number;
    int defaultSig;  // system signal used when the configuration gives none
};

// Indexed by the negated signal number.  The last row holds only the
// default of -30, which has no name of its own.
const JobCtlSignal jobCtlSignals[JOBCTL_SIG_COUNT + 1] = {
    {"SIG_NULL", -65535, -65535},
    {"SIG_CHKPNT", -1, -1},
    {"SIG_CHKPNT_COPY", -2, -2},
    {"SIG_DELETE_JOB", -3, -3},
    {"SIG_SUSP_USER", -4, 16},
    {"SIG_SUSP_LOAD", -5, 16},
    {"SIG_SUSP_PREEMPT", -6, 16},
    {"SIG_SUSP_WINDOW", -7, 16},
    {"SIG_SUSP_OTHER", -8, 16},
    {"SIG_RESUME_USER", -9, 15},
    {"SIG_RESUME_LOAD", -10, 15},
    {"SIG_RESUME_PREEMPT", -11, 15},
    {"SIG_RESUME_WINDOW", -12, 15},
    {"SIG_RESUME_OTHER", -13, 15},
    {"SIG_TERM_USER", -14, 7},
    {"SIG_TERM_LOAD", -15, 7},
    {"SIG_TERM_PREEMPT", -16, 7},
    {"SIG_TERM_WINDOW", -17, 7},
    {"SIG_TERM_OTHER", -18, 7},
    {"SIG_TERM_RUNLIMIT", -19, 7},
    {"SIG_TERM_DEADLINE", -20, 7},
    {"SIG_TERM_PROCESSLIMIT", -21, 7},
    {"SIG_TERM_FORCE", -22, 7},
    {"SIG_KILL_REQUEUE", -23, 7},
    {"SIG_TERM_CPULIMIT", -24, 7},
    {"SIG_TERM_MEMLIMIT", -25, 7},
    {"SIG_NULL", -65535, -65535},
    {"SIG_NULL", -65535, -65535},
    {"SIG_TERM_THREADLIMIT", -28, 7},
    {"SIG_TERM_SWAPLIMIT", -29, 7},
    {nullptr, -30, 7},
};

// The row of a job-control number, null outside the table; withDefault
// admits the nameless row of -30.
const JobCtlSignal *jobCtlRow(int sig, bool withDefault) {
    int limit = withDefault ? JOBCTL_SIG_COUNT + 1 : JOBCTL_SIG_COUNT;
    if (sig > 0 || sig <= -limit) {
        return nullptr;
    }
    return &jobCtlSignals[-sig];
}

struct ExitReasonRow {
    int code;
    const char *name;
};

const ExitReasonRow exitReasonNames[] = {
    {1, "TERM_PREEMPT"},
    {2, "TERM_WINDOW"},
    {3, "TERM_LOAD"},
    {4, "TERM_OTHER"},
    {5, "TERM_RUNLIMIT"},
    {6, "TERM_DEADLINE"},
    {7, "TERM_PROCESSLIMIT"},
    {8, "TERM_FORCE_OWNER"},
    {9, "TERM_FORCE_ADMIN"},
    {10, "TERM_REQUEUE_OWNER"},
    {11, "TERM_REQUEUE_ADMIN"},
    {12, "TERM_CPULIMIT"},
    {13, "TERM_CHKPNT"},
    {14, "TERM_OWNER"},
    {15, "TERM_ADMIN"},
    {16, "TERM_MEMLIMIT"},
    {17, "TERM_EXTERNAL_SIGNAL"},
    {18, "TERM_RMS"},
    {19, "TERM_ZOMBIE"},
    {20, "TERM_SWAP"},
    {21, "TERM_THREADLIMIT"},
    {22, "TERM_SLURM"},
    {23, "TERM_BUCKET_KILL"},
    {24, "TERM_CTRL_PID"},
    {25, "TERM_CWD_NOTEXIST"},
    {26, "TERM_REMOVE_HUNG_JOB"},
    {27, "TERM_ORPHAN_SYSTEM"},
    {28, "TERM_PRE_EXEC_FAIL"},
    {29, "TERM_DATA"},
    {31, "TERM_RC_RECLAIM"},
    {32, "TERM_QHX_ALLOC"},
    {33, "TERM_KUBE"},
    {34, "TERM_EXIT_RC_RECLAIM"},
};

const char *exitReasonRowName(int code) {
    for (const ExitReasonRow &row : exitReasonNames) {
        if (row.code == code) {
            return row.name;
        }
    }
    return nullptr;
}

struct SuspendCause {
    const char *name;
    int suspendActionWords::*word;
};

const SuspendCause suspendCauses[] = {
    {"WINDOW", &suspendActionWords::window},
    {"USER", &suspendActionWords::user},
    {"LOAD", &suspendActionWords::load},
    {"PREEMPT", &suspendActionWords::preempt},
};

}  // namespace

const char *getHostStatusName(int status) {
    unsigned bits = static_cast<unsigned>(status);
    if ((bits & ~HOST_STAT_OK_FLAG) == 0) {
        return "ok";
    }
    // A disabled host whose load daemon is missing while a bit of 0xc000 is
    // set is named by the later rows instead.
    bool admHidden = (bits & HOST_STAT_NO_HXD) && (bits & HOST_STAT_ADM_MASK);
    for (const HostStateRow &row : hostStates) {
        if (!(bits & row.bit) || (row.bit == HOST_STAT_DISABLED && admHidden)) {
            continue;
        }
        return row.name;
    }
    return nullptr;
}

int getSigValueByName(const char *name) {
    if (name == nullptr || *name == '\0') {
        return JOBCTL_SIG_UNKNOWN;
    }
    int sys = sigNameToNum(name);
    if (sys > 0) {
        return sys;
    }
    for (int i = 0; i < JOBCTL_SIG_COUNT; i++) {
        if (std::strcmp(jobCtlSignals[i].name, name) == 0) {
            return jobCtlSignals[i].number;
        }
    }
    return JOBCTL_SIG_UNKNOWN;
}

const char *getSigNameByValue(int sig) {
    static char buf[JOBCTL_SIG_NAME_BUF];
    if (sig >= 0) {
        return sigNumToName(sig);
    }
    const JobCtlSignal *row = jobCtlRow(sig, false);
    std::snprintf(buf, sizeof buf, "%s", row ? row->name : "UNKNOWN");
    return buf;
}

int resolveJobCtlSignal(int sig, const char *configured) {
    // Numbers with a default system signal.
    bool defaulted =
        (sig >= -30 && sig <= -28) || (sig >= -26 && sig <= -24) || (sig >= -22 && sig <= -4);
    if (!defaulted) {
        return sig;
    }
    if (configured == nullptr || *configured == '\0') {
        return jobCtlRow(sig, true)->defaultSig;
    }
    int value = getSigValueByName(configured);
    // An unknown name or a checkpoint signal cannot stand in for the action.
    if (value == JOBCTL_SIG_UNKNOWN || value == -1 || value == -2) {
        return sig;
    }
    return value;
}

int isTermSignal(int sig) {
    return (sig >= -30 && sig <= -28) || (sig >= -25 && sig <= -14) || sig == -3;
}

int isSuspSignal(int sig) {
    return sig >= -8 && sig <= -4;
}

int hasSuspendAction(const suspendActionWords *actions, const char *cause) {
    if (actions == nullptr || cause == nullptr) {
        return 0;
    }
    for (const SuspendCause &row : suspendCauses) {
        if (std::strcmp(cause, row.name) == 0) {
            return actions->*row.word != 0;
        }
    }
    return 0;
}

const char *getExitReasonName(int code) {
    static char buf[40];
    const char *name = exitReasonRowName(code);
    if (name == nullptr) {
        return nullptr;
    }
    std::snprintf(buf, sizeof buf, "%s", name);
    return buf;
}
