// Calendar dates and day-hour-minute texts: the date number, day stepping,
// weekdays, the weeks and months a span touches, the text form of a date and
// the parser of day:hour:minute texts.
//
// A date number is year * 10000 + month * 100 + day with the month counted
// from 0 (January) to 11 and the day from 1: 15 March 2025 is 20250215.
// Ascending numbers are ascending dates.  0 and INT_MAX stand for no date.
#pragma once

#include <ctime>

// The clock the calendar and reservation code reads; tests fix it.
using calClockFn = std::time_t (*)();
// Sets the clock (null: the system clock) and returns the one set before.
calClockFn calSetClock(calClockFn now);
// The current time by that clock, in seconds since 1970.
std::time_t calNow();

// Whether the year is a leap year: Julian rule up to 1752, Gregorian after.
int calIsLeapYear(int year);
// Days of the month (0-11) in the year; 0 for a month outside 0-11.
int calMonthDays(int month, int year);

// year * 10000 + month * 100 + day; no range checks (a value that does not
// fit an int saturates at INT_MIN or INT_MAX).
int calDateNum(int year, int month, int day);
// The date n days after (n > 0) or before (n < 0) the date.
int calAddDays(int date, int n);
// Day plus the lengths of the months before it in the year (1 January is 1).
int calDayOfYear(int day, int month, int year);
// Weekday 0 (Sunday) to 6 (Saturday).
int calWeekday(int day, int month, int year);
// Sunday-to-Saturday weeks the span touches; 0 when last is before first.
int calWeeksSpanned(int first, int last);
// Calendar months from first's month to last's, both included; 0 when
// last's month is before first's.
int calMonthsSpanned(int first, int last);
// Today's date number in local time, by calNow.
int calToday();
// The local date number and time-of-day number (hour * 100 + minute) of a
// time in seconds since 1970.
int calDateOfTime(std::time_t t);
int calTimeOfDay(std::time_t t);
// hour * 100 + minute.
int calHourMin(int hour, int minute);
// "Mon Jan  1 2024" for a date, "    -          " for 0 and INT_MAX.  One
// static buffer that the next call overwrites.
const char *calDateText(int date);

// Reads "day:hour:minute", "hour:minute" or "hour" (the ':' characters of
// text are overwritten).  Day 1 to 7 (0 is stored as 7, Sunday), hour 0 to
// 23, minute 0 to 59; a missing day is 0.  0 when valid, -1 when not.
int parseDayHourMin(char *text, float *minute, float *hour, int *day);
// The same, with hours = hour + minute / 60.
int dayHourMinToHours(char *text, float *hours, int *day);
int dayHourMinToHoursD(char *text, double *hours, int *day);

// Sorts list[1..list[0]] ascending in place.
void sortIntList(int *list);
// Appends list a after the last node of list b and returns b (a when b is
// empty).  The nodes' first member must be their next pointer.
void *concatNodeList(void *a, void *b);
