// The time-out of vqshow's job query.
#pragma once

namespace qpath {
// Local signal number of the alarm.
constexpr int SIG_ALARM_LOCAL = 2;
}  // namespace qpath

// The handler of the job-query time-out: reports it on standard error with
// write(), closes the query and ends the process with -1.  Safe in a signal
// handler.
[[noreturn]] void jobInfoTimeoutHandler(int sig);
