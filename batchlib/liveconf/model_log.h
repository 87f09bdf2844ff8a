// Logging of the live-reconfiguration model: debug and trace lines only
// with the LC2_LIVECONF class, errors not while the persist check mode is
// set.
#pragma once

#include <cstdarg>

#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"

int LiC_getPersistCheckMode();

__attribute__((format(printf, 1, 2))) inline void LiC_logDebug(const char *fmt, ...) {
    if (!logClassFlags[LC2_LIVECONF])
        return;
    va_list ap;
    va_start(ap, fmt);
    vlogMessage(LOG_DEBUG, fmt, ap);
    va_end(ap);
}

__attribute__((format(printf, 1, 2))) inline void LiC_logTrace(const char *fmt, ...) {
    if (!logClassFlags[LC2_LIVECONF])
        return;
    va_list ap;
    va_start(ap, fmt);
    vlogMessage(LOG_DEBUG3, fmt, ap);
    va_end(ap);
}

// An error (or a warning at the given level) unless the check mode is set.
__attribute__((format(printf, 2, 3))) inline void LiC_logError(int level, const char *fmt, ...) {
    if (LiC_getPersistCheckMode() != 0)
        return;
    va_list ap;
    va_start(ap, fmt);
    vlogMessage(level, fmt, ap);
    va_end(ap);
}
