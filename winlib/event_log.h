// Copies of the daemons' error, warning and information log lines in the
// Windows event log, and the syslog entry points of the log function.
//
// The event log here is the file "Application.log" in the directory set
// with setEventLogDir: one line per event, fields separated by tabs:
//   time (UTC, YYYY-MM-DD HH:MM:SS), type (ERROR, WARNING, INFORMATION),
//   identifier (0x%08X), source name, user (security identifier, or "-"),
//   message (line breaks turned into blanks).
// Without a directory set there, the directory of the log files
// (ZQV_LOGDIR) holds it; without either no event source can be registered
// and nothing is written.
#pragma once

#include <cstdint>

namespace nt {

// Do nothing on this platform.
void openlog(const char *ident, int option, int facility);
void closelog();
// Does nothing and returns 0.
int setlogmask(int mask);

// Copies one already formatted log line to the event log when the priority
// is error, warning or information and within the ZQV_LOG_MASK_WIN
// threshold, the process is one of the daemons of the event-source table and
// it is not running inside a job (QWZ_JOBPID and ZJQ_JOBID unset).  Further
// arguments are ignored.
void syslog(int priority, const char *message, ...);

}  // namespace nt

// One row of the daemons' event sources: the executable and its source.
struct DaemonEventSource {
    const char *exeName;
    const char *sourceName;
};
// The number of rows and the row at an index (null past the end).
int daemonEventSourceCount();
const DaemonEventSource *daemonEventSource(int index);

// Event types and message identifiers.
constexpr std::uint16_t EVENTLOG_ERROR_TYPE = 0x0001;
constexpr std::uint16_t EVENTLOG_WARNING_TYPE = 0x0002;
constexpr std::uint16_t EVENTLOG_INFORMATION_TYPE = 0x0004;
constexpr std::uint32_t EVENT_ID_ERROR = 0xC0000003;
constexpr std::uint32_t EVENT_ID_WARNING = 0x80000004;
constexpr std::uint32_t EVENT_ID_INFO = 0x40000005;

// Sets the directory of the event-log file (copied; null or empty: none).
// Returns 0, or -1 when the copy cannot be made.
int setEventLogDir(const char *dir);

// The copy threshold from ZQV_LOG_MASK_WIN: 3 when unset, 3 for "LOG_ERR",
// 4 for "LOG_WARNING", 6 for "LOG_INFO", and 0 (no copies) for any other text.
int getWinLogMask();

// The work of syslog for a process whose executable base name is given:
// 1 when an event was written, else 0.
int copyToEventLog(const char *processBaseName, int priority, const char *message);

// Writes one event under the source: 1 when it was reported, else 0.
int reportToEventLog(const char *message, std::uint32_t identifier, std::uint16_t type,
                     const char *source);
