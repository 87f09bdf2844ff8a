// The log call and the line writer of the base library.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "winlib/nt_log.h"

// Bit n set: level n is written.
extern std::uint32_t logMask;

// 0 = lines go to the system log, 1 = to the log file, 2 = console.
extern int logState;

// Log file paths of the three kinds; an empty path means no file.
constexpr int LOG_PATH_MAX = 1024;
extern char mainLogPath[LOG_PATH_MAX];   // kind 0
extern char perfLogPath[LOG_PATH_MAX];   // kind 1
extern char queryLogPath[LOG_PATH_MAX];  // kind 2

// The log ident (first 9 characters of the program name) for the system log.
extern char logIdent[10];

// Version text every line carries: "3.4.0" until an open call stamps it
// (kept by reference).
extern const char *logVersion;

// Time text "<%s>" that time-stamp mode 2 prepares for the log thread.
extern char logTimeText[64];

// Time of the last rotation check of the direct writer (seconds).
extern time_t lastRotateCheck;

// The system log.  On this platform it copies only some daemon lines to the
// event log; the sink is replaceable so that the copies can be observed.
using SysLogSink = void (*)(int level, const char *text);
// Installs a sink (null restores the platform's); returns the previous one.
SysLogSink setSysLogSink(SysLogSink sink);
// Opens the system log with an ident, the process-ID option, the daemon
// facility and a level mask; closes it; sends one text at a level.
void openSysLog(const char *ident, std::uint32_t mask);
void closeSysLog();
void setSysLogMask(std::uint32_t mask);
void sendSysLog(int level, const char *text);
// 1 while the system log is open.
int isSysLogOpen();

// The log lock: serialises every write to a log file or the console.
void logLock();
void logUnlock();

// Held back: a process that works on a copy of its parent's state and
// leaves every line to the parent (which does the same work again when one
// came) counts the lines it would write instead of writing them.  On or off
// for the process; the count of lines held back since the start.
void setLogHeldBack(bool on);
std::uint64_t logLinesHeldBack();

// Writes one message at a level on the main log (through the log thread
// when it is enabled).  Never fails and keeps errno and the last error.
void logMessage(int level, const char *fmt, ...);
void vlogMessage(int level, const char *fmt, va_list ap);

// Writes one message on the given log file; kind 0 main, 1 performance,
// 2 query.
void logToFile(const char *path, int level, const char *fmt, va_list ap, int kind);

// logToFile on the performance log (kind 1) and on the query log (kind 2).
void logPerfMessage(int level, const char *fmt, ...);
void logQueryMessage(int level, const char *fmt, ...);

// Writes one line with time, pid:tid, level (none for -1), version and the
// message, suppressing repeats; the caller holds the log lock.  Returns the
// time written, or the seconds since the last written line for a repeat.
time_t writeLogLine(int level, FILE *fp, const char *fmt, va_list ap);
time_t writeLogLinef(FILE *fp, const char *fmt, ...);

// Writes "<time> <message> \n"; no repeat suppression.
void writeQueryLogLine(FILE *fp, const char *fmt, va_list ap);

// Size of the destination buffer that expandErrFormat fills.
constexpr int EXPAND_FMT_MAX = 32768;

// Replaces the first of %M, %N/%k, %m in fmt by its text into dst (at least
// EXPAND_FMT_MAX bytes); returns dst, or fmt itself when it holds no token.
const char *expandErrFormat(int err, std::uint32_t winErr, const char *fmt, char *dst);

// Time-stamp mode: 0 calendar clock; 1, or 2 when LOG_DEBUG is in logMask,
// high-resolution clock.
void setLogTimeMode(int flag);
int getLogTimeMode();

// The seconds of a log line's time stamp, read from the clock the time-stamp
// mode names.
time_t logNowSeconds();
// A time stamp's text as ctime gives it, without weekday and newline, in buf.
const char *logStampText(time_t t, char *buf, size_t size);

// Forgets the line writer's repeat state (a new log file starts clean).
void resetLogRepeat();
