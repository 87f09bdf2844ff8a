// Calendar dates and day-hour-minute texts.
#include "batchlib/rsv/cal_dates.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "baselib/runtime/units.h"

namespace {

// Common and leap year rows; the thirteenth entry is never a day count.
const int calMonthLengths[2][13] = {
    {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31, 0},
    {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31, 0},
};

// Null selects the system clock; calSetClock(nullptr) therefore returns to it.
calClockFn calClock = nullptr;

std::time_t calSystemClock() {
    return std::time(nullptr);
}

bool calLocalTime(std::time_t t, std::tm *out) {
    return localtime_r(&t, out) != nullptr;
}

// The value of a complete decimal integer in [0, max], else -1.
int calFieldValue(const char *text, int max) {
    if (!isIntStr(text))
        return -1;
    // An oversized number makes strtol saturate at LONG_MAX, which is above each limit used below,
    // so it is rejected and does not wrap in the cast.
    long v = std::strtol(text, nullptr, 10);
    if (v < 0 || v > max)
        return -1;
    return static_cast<int>(v);
}

}  // namespace

calClockFn calSetClock(calClockFn now) {
    // The previous clock may be null, and handing it back to calSetClock restores that state
    // exactly.
    calClockFn before = calClock;
    calClock = now;
    return before;
}

std::time_t calNow() {
    return (calClock != nullptr ? calClock : calSystemClock)();
}

// Up to 1752 every fourth year is a leap year, afterwards the Gregorian century rule applies: 1700
// is one, 1800 is not, 2000 is.
int calIsLeapYear(int year) {
    if (year <= 1752)
        return year % 4 == 0;
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Months count from 0, January, to 11, as in std::tm.
int calMonthDays(int month, int year) {
    if (month < 0 || month > 11)
        return 0;
    return calMonthLengths[calIsLeapYear(year)][month];
}

int calDateNum(int year, int month, int day) {
    // Because the month is zero-based, 15 March 2024 becomes 20240215, not 20240315. The sum is
    // built in 64 bits and clamped, so a huge year cannot overflow, and date numbers compare in
    // calendar order.
    std::int64_t v =
        static_cast<std::int64_t>(year) * 10000 + static_cast<std::int64_t>(month) * 100 + day;
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

// Steps one day at a time, so the cost grows with n. Adding 2 to 20240128, 28 February 2024,
// passes 29 February and gives 20240201, 1 March.
int calAddDays(int date, int n) {
    int year = date / 10000;
    int month = date / 100 % 100;
    int day = date % 100;
    for (; n > 0; --n) {
        ++day;
        if (day > calMonthDays(month, year)) {
            day = 1;
            if (++month > 11) {
                month = 0;
                ++year;
            }
        }
    }
    for (; n < 0; ++n) {
        if (day >= 2) {
            --day;
            continue;
        }
        if (--month < 0) {
            month = 11;
            --year;
        }
        // The length is looked up after month and year have moved back: one day before 20240201 is
        // 20240129.
        day = calMonthDays(month, year);
    }
    return calDateNum(year, month, day);
}

int calDayOfYear(int day, int month, int year) {
    const int *row = calMonthLengths[calIsLeapYear(year)];
    // Adds the lengths of the months before this one: 1 March 2024 gives 1 + 31 + 29 = 61.
    for (int m = 0; m < month && m < 12; ++m) day += row[m];
    return day;
}

// Returns 0 for Sunday to 6 for Saturday. For 1 January 2024, d is 1, e / 4 is 505, c is 3 and q
// is 1, so w is 738893, which leaves 1, Monday.
int calWeekday(int day, int month, int year) {
    const int y = year;
    const int e = y - 1;
    const int d = calDayOfYear(day, month, year);
    // c takes out the century years after 1700 that e / 4 counted as leap years, and q puts back
    // those divisible by 400.
    const int c = e > 1700 ? e / 100 - 17 : 0;
    const int q = e > 1600 ? (y - 1601) / 400 : 0;
    const std::int64_t w = q + d + static_cast<std::int64_t>(365) * y + e / 4 - c - 371;
    // The remainder of a negative w is negative in C++; the second step brings it into 0 to 6,
    // which calDateText needs for its table index.
    return static_cast<int>(((w % 7) + 7) % 7);
}

// Counts the Sunday-based weeks touched, not the days divided by 7. From Saturday 20240006 to
// Sunday 20240007 the loop counts 1, and since 0 < 6 the result is 2.
int calWeeksSpanned(int first, int last) {
    if (last < first)
        return 0;
    int k = 0;
    for (int d = first; d <= last; d = calAddDays(d, 7)) ++k;
    const int wLast = calWeekday(last % 100, last / 100 % 100, last / 10000);
    const int wFirst = calWeekday(first % 100, first / 100 % 100, first / 10000);
    return wLast < wFirst ? k + 1 : k;
}

int calMonthsSpanned(int first, int last) {
    int year = first / 10000;
    int month = first / 100 % 100;
    // Dropping the day leaves year x 100 + month, so partial months count in full: 20231115 to
    // 20240102 covers 202311, 202400 and 202401, which is 3. A last month before the first gives
    // 0.
    const int lastMonth = last / 100;
    int n = 0;
    while (static_cast<std::int64_t>(year) * 100 + month <= lastMonth) {
        ++n;
        if (++month > 11) {
            month = 0;
            ++year;
        }
    }
    return n;
}

int calDateOfTime(std::time_t t) {
    std::tm tm{};
    if (!calLocalTime(t, &tm))
        return 0;
    // tm_mon is already zero-based, as date numbers need, so only the year is adjusted.
    return calDateNum(tm.tm_year + 1900, tm.tm_mon, tm.tm_mday);
}

int calToday() {
    return calDateOfTime(calNow());
}

int calTimeOfDay(std::time_t t) {
    std::tm tm{};
    if (!calLocalTime(t, &tm))
        return 0;
    return calHourMin(tm.tm_hour, tm.tm_min);
}

int calHourMin(int hour, int minute) {
    return hour * 100 + minute;
}

const char *calDateText(int date) {
    static const char *const dayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char *const monthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // One shared buffer: the next call overwrites the text, so copy it if it must last.
    static char text[64];
    // INT_MAX is what calDateNum returns for a date too large to represent, so it is shown as no
    // date, like 0.
    if (date == 0 || date == INT_MAX) {
        std::snprintf(text, sizeof(text), "    -          ");
        return text;
    }
    const int year = date / 10000;
    const int month = date / 100 % 100;
    const int day = date % 100;
    const int w = calWeekday(day, month, year);
    // A number that is no date still gets a text: names outside the tables
    // show as "???".
    const char *monthName = month >= 0 && month < 12 ? monthNames[month] : "???";
    std::snprintf(text, sizeof(text), "%s %s %2d %d", dayNames[w], monthName, day, year);
    return text;
}

// Accepts hour, hour:minute or day:hour:minute and reads from the right. "5:8:30" gives minute 30,
// then hour 8, then day 5. Each colon used is overwritten with a terminator and not restored, so
// text must be writable and is cut up afterwards. On failure, fields already parsed keep their
// values.
int parseDayHourMin(char *text, float *minute, float *hour, int *day) {
    *minute = 0;
    *hour = 0;
    *day = 0;
    if (text == nullptr)
        return -1;
    char *colon = std::strrchr(text, ':');
    if (colon == nullptr) {
        const int h = calFieldValue(text, 23);
        if (h < 0)
            return -1;
        *hour = static_cast<float>(h);
        return 0;
    }
    *colon = '\0';
    const int m = calFieldValue(colon + 1, 59);
    if (m < 0)
        return -1;
    *minute = static_cast<float>(m);
    // The first cut ended the text before the minutes, so this search finds the colon between day
    // and hour, if there is one.
    char *second = std::strrchr(text, ':');
    if (second == nullptr) {
        const int h = calFieldValue(text, 23);
        if (h < 0)
            return -1;
        *hour = static_cast<float>(h);
        return 0;
    }
    *second = '\0';
    const int h = calFieldValue(second + 1, 23);
    if (h < 0)
        return -1;
    *hour = static_cast<float>(h);
    int d = calFieldValue(text, INT_MAX - 1);
    if (d < 0)
        return -1;
    // Day 0 is stored as 7, which leaves 0 in *day to mean that the text named no day.
    if (d == 0)
        d = 7;
    if (d > 7)
        return -1;
    *day = d;
    return 0;
}

// "8:30" gives 8.5. *hours is set even when parsing fails, so check the return value before using
// it.
int dayHourMinToHours(char *text, float *hours, int *day) {
    float minute = 0, hour = 0;
    const int rc = parseDayHourMin(text, &minute, &hour, day);
    *hours = hour + minute / 60;
    return rc;
}

// The parsed fields are small whole numbers that float holds exactly; only the division is done in
// double, so 20 minutes keeps full double precision.
int dayHourMinToHoursD(char *text, double *hours, int *day) {
    float minute = 0, hour = 0;
    const int rc = parseDayHourMin(text, &minute, &hour, day);
    *hours = static_cast<double>(hour) + static_cast<double>(minute) / 60;
    return rc;
}

void sortIntList(int *list) {
    if (list == nullptr)
        return;
    // list[0] holds the number of values that follow and is not sorted itself. The inner loop
    // stops at n - 1 because it also reads list[i + 1].
    const int n = list[0];
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (int i = 1; i < n; ++i) {
            // Equal neighbours are not swapped; otherwise a list with duplicates would keep the
            // outer loop running forever.
            if (list[i] > list[i + 1]) {
                const int t = list[i];
                list[i] = list[i + 1];
                list[i + 1] = t;
                swapped = true;
            }
        }
    }
}

// The result is b followed by a: the last node of b is linked to a's first. Any node type works if
// its next pointer is the first member; the chain of b must end in null.
void *concatNodeList(void *a, void *b) {
    if (b == nullptr)
        return a;
    if (a == nullptr)
        return b;
    // Each node starts with its next pointer.
    void *node = b;
    for (;;) {
        void *next = nullptr;
        std::memcpy(&next, node, sizeof(next));
        if (next == nullptr)
            break;
        node = next;
    }
    std::memcpy(node, &a, sizeof(a));
    return b;
}
