// The body of the calendar records CAL_NEW, CAL_MODIFY, CAL_DELETE and
// CAL_UNDELETE, one layout for the four.
#pragma once

#include <cstdint>
#include <cstdio>

struct logRec;

struct calendarLog {
    std::int32_t options;
    std::int32_t userId;
    char *name;     // heap
    char *desc;     // heap
    char *calExpr;  // heap
};

// Reads the body after the head into a cleared record: 0, 46 or 55; strings
// read before a failure stay for the release.
int readCalendar(char *cursor, calendarLog *rec);
// Writes userId, options, name, desc and calExpr and the line end: 0, or 54
// for a failed output or a missing string.
int writeCalendar(FILE *fp, const calendarLog *rec);
// Releases the strings and clears their pointers.
void freeCalendarLog(calendarLog *rec);
// The release of the four calendar types in the release table.
void freeCalendarLogRec(logRec *rec);
