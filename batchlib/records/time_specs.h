// Time specifications of job submission: a time of day, optionally with a
// month and a day, as the next moment that is not in the past.
#pragma once

#include <ctime>

// "[[month:]day:]hour:minute" (hour 0-23, minute 0-59) as the next such
// moment in local time, not in the past.  0 or more with *when set, or a
// negative value for a bad text (*when untouched).
// Completed later: only the "hour:minute" form is accepted for now.
int parseTimeSpec(const char *text, std::time_t *when);
