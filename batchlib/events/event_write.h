// The plain writer of event lines, the writer of ready lines, and the
// writers' option word.
#pragma once

#include <cstdio>

#include "batchlib/events/event_record.h"

// Bit of eventLogOptions: host lists are written with repeated names joined.
constexpr int EVENT_LOG_SHORT_HOSTS = 0x2;

// The writers' option word (0 until set).
extern int eventLogOptions;

// A value of 0 or more replaces the option word; a negative one is ignored.
void setEventWriteOptions(int value);
// The same under its other name.
inline void setEventLogOptions(int value) {
    setEventWriteOptions(value);
}

// Writes rec as one plain line at the file's position: the head
// "\"NAME\" \"10.108\" TIME" (the newest layout's version, since the body is
// always written in that layout) and the body.  The line is formatted in
// memory and written with one call, so a failure writes nothing.  0, or -1
// with zjqerrno 45 (a type without a name), 54 (a failed write), 55, or the
// body writer's error.  Types 55, 57 and 68 to 71 write nothing and succeed.
// The file is neither flushed nor closed.
int zjq_puteventrec(FILE *fp, const logRec *rec);

// Formats the line of rec into a new heap text (caller frees) of *len bytes,
// the line end included; the plain writer's steps without the write.  Null
// with *err set (0 with *len 0 for the types that write nothing).
char *formatEventLine(const logRec *rec, std::size_t *len, int *err);

// Writes a ready line unchanged, with a line end when it has none, in one
// call; nothing for a null or empty line.  0, or -1 with zjqerrno 54.  The
// record is not consulted.
int putEventLine(FILE *fp, const logRec *rec, const char *line);
