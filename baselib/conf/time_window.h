// Time windows ("8:00-17:00", "5:18:00-1:8:00"), their checks, the
// time-zone abbreviation table and the conversion of a zone's window into
// the local time of this host.
#pragma once

// Checks a blank-separated window list (each window followed by a zone word
// when the text holds a letter) and returns a malloc'd text of the accepted
// windows, zone windows converted to local time; the caller frees it.  Null
// for a null text, when nothing was accepted or when memory ran out.  Any
// refused window or zone sets qwzerrno 68, also when others were accepted.
char *validWindow(const char *text, const char *path, int *lineNum, const char *section);

// 0 for a valid window, -1 (logged with the section name) otherwise.  The
// text is cut at its '-'.
int checkWindowExpr(char *window, const char *section);

// Parses "hour", "hour:minute" or "day:hour:minute"; day is 0 without a day
// part and 7 for a written 0.  0, or -1 for a value out of range.  The text
// is cut at its colons.
int parseTimePointHours(char *text, float *hours, int *day);
int parseTimePoint(char *text, int *day, int *hour, int *minute);

// The offset east of UTC in minutes of a zone abbreviation (any case), or
// 1440 when it is unknown.
int getTimeZoneOffset(const char *abbr);

// The window shifted from the zone (offset in minutes) to local time, in a
// malloc'd text the caller frees; null when memory runs out or the window
// does not parse.
char *convertWindowToLocal(const char *window, int zoneOffset);
