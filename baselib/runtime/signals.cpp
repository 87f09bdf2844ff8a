// Signal names and numbers: the portable signal table and its lookups.
#include "baselib/runtime/signals.h"

#include <cstring>

#include "baselib/runtime/units.h"

namespace {

struct PortableSignal {
    const char *name;  // without the SIG prefix
    int toLocal;       // the local number the portable number is delivered as
    int fromLocal;     // the local number mapped back to this row (0: none)
};

// Indexed by portable number.  Signals without a local counterpart are
// delivered as local 11, the same as TERM.
const PortableSignal portableSignals[QWZ_NSIG_PORTABLE] = {
    {"", 0, 0},        {"HUP", 4, 4},    {"INT", 6, 6},    {"QUIT", 9, 9},   {"ILL", 5, 5},
    {"TRAP", 11, 0},   {"IOT", 11, 0},   {"EMT", 11, 0},   {"FPE", 3, 3},    {"KILL", 7, 7},
    {"BUS", 11, 0},    {"SEGV", 10, 10}, {"SYS", 11, 0},   {"PIPE", 8, 8},   {"ALRM", 2, 2},
    {"TERM", 11, 11},  {"STOP", 16, 16}, {"TSTP", 17, 17}, {"CONT", 15, 15}, {"CHLD", 14, 14},
    {"TTIN", 18, 18},  {"TTOU", 19, 19}, {"IO", 11, 0},    {"XCPU", 11, 0},  {"XFSZ", 11, 0},
    {"VTALRM", 11, 0}, {"PROF", 11, 0},  {"WINCH", 11, 0}, {"LOST", 11, 0},  {"", 11, 0},
    {"USR1", 12, 12},  {"USR2", 13, 13},
};

const PortableSignal *portableRow(int portable) {
    if (portable < 0 || portable >= QWZ_NSIG_PORTABLE) {
        return nullptr;
    }
    return &portableSignals[portable];
}

}  // namespace

int sigToPortable(int sig) {
    if (sig < 0) {
        return sig;
    }
    for (int i = 0; i < QWZ_NSIG_PORTABLE; i++) {
        if (portableSignals[i].fromLocal == sig) {
            return i;
        }
    }
    return sig < QWZ_NSIG_PORTABLE ? 0 : sig;
}

int portableToSig(int portable) {
    const PortableSignal *row = portableRow(portable);
    return row ? row->toLocal : portable;
}

int sigNameToNum(const char *name) {
    if (name == nullptr || *name == '\0') {
        return -1;
    }
    if (isIntStr(name)) {
        int n = strToIntInRange(name, 2147483647, -2147483647 - 1);
        return n < 21 ? n : -1;
    }
    // "SIG" followed by the name, or the name alone; the text SIG alone
    // matches the empty row 0.
    const char *bare = std::strncmp(name, "SIG", 3) == 0 ? name + 3 : nullptr;
    for (const PortableSignal &row : portableSignals) {
        if (std::strcmp(name, row.name) == 0 || (bare && std::strcmp(bare, row.name) == 0)) {
            return row.toLocal;
        }
    }
    return -1;
}

const char *sigNumToName(int portable) {
    const PortableSignal *row = portableRow(portable);
    return row ? row->name : "UNKNOWN";
}

const char *sigNameList() {
    static const char list[] =
        "SIGABRT SIGALRM SIGFPE SIGHUP SIGILL SIGINT SIGKILL SIGPIPE SIGQUIT SIGSEGV SIGTERM "
        "SIGUSR1 SIGUSR2 SIGCHLD SIGCONT SIGSTOP SIGTSTP SIGTTIN SIGTTOU ";
    return list;
}

QwzSigHandler setSigHandlerStub(int, QwzSigHandler handler) {
    return handler;
}

int sigMaskStub(void *, void *) {
    return 0;
}

void *returnSecondArgStub(void *, void *pointer) {
    return pointer;
}
