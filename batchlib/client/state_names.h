// Names of batch host states, of the batch job-control signals (with their
// default system signals) and of job exit reasons, and the lookups back.
#pragma once

// Signal value meaning "no such signal": the result of an unknown name.
constexpr int JOBCTL_SIG_UNKNOWN = 2147483647;

// Rows of the job-control signal table, indexed by the negated number.
constexpr int JOBCTL_SIG_COUNT = 30;

// Size of the static buffer getSigNameByValue writes into.
constexpr int JOBCTL_SIG_NAME_BUF = 30;

// The four action words of a queue's suspending causes; a non-zero word
// means the cause has a suspend action.
struct suspendActionWords {
    int window;
    int user;
    int load;
    int preempt;
};

// The state name of a batch host status word ("ok", "closed_busy" ...),
// chosen by the first matching bit; static text, or null when no known bit
// is set.
const char *getHostStatusName(int status);

// The signal number of a name: a system signal name or decimal number
// below 21 first, then a job-control name ("SIG_SUSP_USER" -> -4).
// JOBCTL_SIG_UNKNOWN for a null, empty or unknown name.
int getSigValueByName(const char *name);

// The name of a signal number: the system name for 0 and above (static
// text), the job-control name for -1 to -29, else "UNKNOWN".  Job-control
// names and "UNKNOWN" are in a static buffer the next call overwrites.
const char *getSigNameByValue(int sig);

// The signal to deliver for a job-control number given the configured
// signal name (null or empty: none).  Numbers with a default system signal
// get that default when no name is configured, or the configured name's
// number when it is a usable signal; other numbers are returned unchanged.
int resolveJobCtlSignal(int sig, const char *configured);

// 1 when the number is a terminating job-control signal, else 0.
int isTermSignal(int sig);

// 1 when the number is a suspending job-control signal, else 0.
int isSuspSignal(int sig);

// 1 when the action word of the cause ("WINDOW", "USER", "LOAD",
// "PREEMPT", exact case) is non-zero; 0 for any other cause, a null cause
// or a null record.
int hasSuspendAction(const suspendActionWords *actions, const char *cause);

// The TERM_ name of an exit-reason code, in a static buffer the next call
// overwrites; null when the code has no name.
const char *getExitReasonName(int code);
