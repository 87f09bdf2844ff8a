// Control messages to the interactive I/O program.
#include "baselib/rexec/qwio_control.h"

#include "winlib/qwz_errno.h"

// Completed later: no I/O program is started by this library yet.
int qwioStop() {
    qwzerrno = QWZE_NIOS_DOWN;
    return -1;
}
