// Points in time written as colon-separated local calendar fields: the begin
// and termination times of jobs and the time-of-day values of the batch
// parameters.  Omitted leading fields come from the current local date; a
// point in the past moves to the next day, month or year.
#pragma once

#include <cstdint>
#include <ctime>

// "[[month:]day:]hour:minute" (text cut up in place at its colons) as local
// time.  0, or -1 for a bad text; *when holds the current time from the
// start, so also after -1.
int parseTimeSpec(char *text, std::int64_t *when);
// As parseTimeSpec; a result earlier than now is moved one day later.
int parseTimeSpecAhead(char *text, std::int64_t *when);
// "[[[year:]month:]day:]hour:minute" (cut up in place).  0; -1 for a bad
// text; -2 when the result lies outside 0 to 2147483646.
int parseDateTimeSpec(char *text, std::int64_t *when);

// The clock these read "now" from; null restores time().  For tests.
using timeSpecClockFn = std::time_t (*)();
void setTimeSpecClock(timeSpecClockFn clock);
