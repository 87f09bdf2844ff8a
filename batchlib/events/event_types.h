// The event type table: the code, head name, body reader and writer of every
// event type, the job-event set, and the dispatch of a line's body to the
// reader of its type.
#pragma once

#include <cstdint>

#include "batchlib/events/event_record.h"

// What the plain writer does with a record of a type.
enum eventPlainWrite {
    EV_WRITE_REJECT = 0,   // no name to write: 45
    EV_WRITE_BODY = 1,     // the head and the body
    EV_WRITE_NOTHING = 2,  // nothing, and success
};

// One row of the type table; the row of code c is the c-th of the table.
struct eventTypeRow {
    std::int32_t code;
    const char *name;        // null for a code that has no name
    eventBodyReader reader;  // null: the body is not read (a zeroed body)
    std::int32_t jobEvent;
    eventBodyWriter writer;
    eventPlainWrite plainWrite;
    std::int32_t scrambled;  // 1 when the scrambled writer takes the type
};

constexpr int EVENT_TYPE_MAX = 88;

// The row of a code, or null for a code outside 1 to 88.
const eventTypeRow *eventTypeRowOf(int code);

// The code of a head name (exact match, case included), with *isJob 1 for a
// job event, else 0; -1 with zjqerrno 45 and *isJob 0 for an unknown name.
int getEventTypeByName(const char *name, int *isJob);

// 1 for the codes of the job events, 0 for every other value.
int isJobEventType(int code);
// The same under its other name.
inline int jobEventPredicate(int code) {
    return isJobEventType(code);
}

// Calls the reader of rec->type on the body at cursor and stores its result
// in zjqerrno; a type without a reader (or a code outside the table) leaves
// the body and zjqerrno as they were.  JOB_MODIFY2 bodies are read under the
// timing bracket "readJobMod" (level 1).
void readEventRecord(char *cursor, logRec *rec);

// Test seam: a reader and a writer that stand in for the table's own of one
// code (null restores the table's).
void setEventBodyOverride(int code, eventBodyReader reader, eventBodyWriter writer);
// The reader and writer in force for a code (the override first).
eventBodyReader eventReaderOf(int code);
eventBodyWriter eventWriterOf(int code);
