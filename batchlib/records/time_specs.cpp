#include "batchlib/records/time_specs.h"

#include <cstdlib>

#include "baselib/runtime/text.h"
#include "baselib/runtime/units.h"

namespace {

timeSpecClockFn timeSpecClock = nullptr;

std::time_t timeSpecNow() {
    return timeSpecClock != nullptr ? timeSpecClock() : std::time(nullptr);
}

// The fields of the text from the right (minute first), the text cut at each
// colon.  The number of fields, or -1 when there are more than max or one is
// not an integer.
int timeSpecFields(char *text, int max, int *values) {
    int n = 0;
    for (;;) {
        if (n == max)
            return -1;
        char *colon = mbStrRChr(text, ':');
        char *field = colon != nullptr ? colon + 1 : text;
        if (colon != nullptr)
            *colon = '\0';
        if (!isIntStr(field))
            return -1;
        values[n++] = std::atoi(field);
        if (colon == nullptr)
            return n;
    }
}

// The present as the calendar fields start from, and what the past-point
// comparisons use.
struct timeSpecNowFields {
    std::time_t now;
    std::tm tm;
    int hour, minute, mday, mon;
};

bool timeSpecStart(timeSpecNowFields *at, std::int64_t *when) {
    at->now = timeSpecNow();
    *when = at->now;
    if (localtime_r(&at->now, &at->tm) == nullptr)
        return false;
    at->hour = at->tm.tm_hour;
    at->minute = at->tm.tm_min;
    at->mday = at->tm.tm_mday;
    at->mon = at->tm.tm_mon + 1;
    at->tm.tm_sec = 0;
    return true;
}

// Whether day, hour:minute of this month lies before the present.
bool timeSpecDayPast(const timeSpecNowFields &at, int day, int hour, int minute) {
    if (day != at.mday)
        return day < at.mday;
    if (hour != at.hour)
        return hour < at.hour;
    return minute < at.minute;
}

// Whether month/day hour:minute of this year lies before the present.
bool timeSpecMonthPast(const timeSpecNowFields &at, int month, int day, int hour, int minute) {
    if (month != at.mon)
        return month < at.mon;
    return timeSpecDayPast(at, day, hour, minute);
}

// Month 0 passes, as it always has (it means December of the year before).
bool timeSpecMonthOk(int month) {
    return month >= 0 && month <= 12;
}
bool timeSpecDayOk(int day) {
    return day >= 1 && day <= 31;
}

std::int64_t timeSpecConvert(std::tm *tm) {
    tm->tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(tm));
}

}  // namespace

void setTimeSpecClock(timeSpecClockFn clock) {
    timeSpecClock = clock;
}

int parseTimeSpec(char *text, std::int64_t *when) {
    if (when == nullptr)
        return -1;
    timeSpecNowFields at{};
    if (!timeSpecStart(&at, when) || text == nullptr)
        return -1;
    int f[4];
    const int n = timeSpecFields(text, 4, f);
    if (n < 2)
        return -1;
    const int minute = f[0];
    const int hour = f[1];
    if (minute < 0 || minute > 59 || hour < 0 || hour > 23)
        return -1;
    at.tm.tm_min = minute;
    at.tm.tm_hour = hour;
    if (n >= 3) {
        const int day = f[2];
        if (!timeSpecDayOk(day))
            return -1;
        if (n == 3 && timeSpecDayPast(at, day, hour, minute))
            at.tm.tm_mon += 1;
        at.tm.tm_mday = day;
    }
    if (n == 4) {
        const int month = f[3];
        if (!timeSpecMonthOk(month))
            return -1;
        if (timeSpecMonthPast(at, month, f[2], hour, minute))
            at.tm.tm_year += 1;
        at.tm.tm_mon = month - 1;
    }
    *when = timeSpecConvert(&at.tm);
    return 0;
}

int parseTimeSpecAhead(char *text, std::int64_t *when) {
    const int rc = parseTimeSpec(text, when);
    if (rc == 0 && *when < static_cast<std::int64_t>(timeSpecNow()))
        *when += 86400;
    return rc;
}

int parseDateTimeSpec(char *text, std::int64_t *when) {
    if (when == nullptr)
        return -1;
    timeSpecNowFields at{};
    if (!timeSpecStart(&at, when) || text == nullptr)
        return -1;
    int f[5];
    const int n = timeSpecFields(text, 5, f);
    if (n < 2)
        return -1;
    const int minute = f[0];
    const int hour = f[1];
    if (minute < 0 || minute > 59 || hour < 0 || hour > 23)
        return -1;
    at.tm.tm_min = minute;
    if (n == 2 && (hour < at.hour || (hour == at.hour && minute < at.minute)))
        at.tm.tm_mday += 1;
    at.tm.tm_hour = hour;
    if (n >= 3) {
        const int day = f[2];
        if (!timeSpecDayOk(day))
            return -1;
        if (n == 3 && timeSpecDayPast(at, day, hour, minute))
            at.tm.tm_mon += 1;
        at.tm.tm_mday = day;
    }
    if (n >= 4) {
        const int month = f[3];
        if (!timeSpecMonthOk(month))
            return -1;
        if (n == 4 && timeSpecMonthPast(at, month, f[2], hour, minute))
            at.tm.tm_year += 1;
        at.tm.tm_mon = month - 1;
    }
    if (n == 5) {
        const int year = f[4];
        if (year < 1970)
            return -1;
        at.tm.tm_year = year - 1900;
    }
    const std::int64_t result = timeSpecConvert(&at.tm);
    if (result < 0 || result > 2147483646)
        return -2;
    *when = result;
    return 0;
}
