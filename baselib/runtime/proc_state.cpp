// The process run mode, the user ID it implies and the clock-tick rate.
#include "baselib/runtime/proc_state.h"

#include <cerrno>

#include "winlib/identity.h"
#include "winlib/posix.h"

namespace {

int procRunMode = 0;
int clockTicks = -1;

}  // namespace

int getProcRunMode() {
    return procRunMode;
}

void setProcRunMode(int mode) {
    procRunMode = mode;
}

int getRunUid(int, int) {
    int saved = errno;
    int uid = procRunMode == 1 ? nt::getuid() : static_cast<int>(nt::geteuid());
    errno = saved;
    return uid;
}

int getUidInRunMode_() {
    return procRunMode == 1 ? nt::getuid() : 0;
}

int getClockTicks() {
    if (clockTicks < 0) {
        clockTicks = 1;
    }
    return clockTicks;
}
