// Logging from the platform layer.
//
// The platform layer sits below the base library, whose log call writes the
// log files.  The base library registers its writer here when it starts; until
// then, and in programs that never link the base log, lines are dropped.
#pragma once

#include <cstdarg>

// Syslog levels and the debug levels below them.
enum NtLogLevel {
    LOG_EMERG = 0,
    LOG_ALERT = 1,
    LOG_CRIT = 2,
    LOG_ERR = 3,
    LOG_WARNING = 4,
    LOG_NOTICE = 5,
    LOG_INFO = 6,
    LOG_DEBUG = 7,
    LOG_DEBUG1 = 8,
    LOG_DEBUG2 = 9,
    LOG_DEBUG3 = 10,
};

// A writer takes a level and a printf-like format (with the base library's
// %M, %m, %N and %k conversions) and its arguments.
using NtLogWriter = void (*)(int level, const char *fmt, va_list ap);

// Registers the writer; null restores dropping.  Returns the previous one.
NtLogWriter ntSetLogWriter(NtLogWriter writer);

// Writes one log line through the registered writer.
void ntLog(int level, const char *fmt, ...);
