// The release of event records: every heap member of a record's body, by
// type.  A release sets what it frees to null and empties its counts, so a
// second release of the same record does nothing; members a reader never
// reached are zero and are passed over.  The record itself stays.
#pragma once

#include "batchlib/events/event_record.h"

// Releases the body's heap members by rec->type; nothing for null.
void freeLogRec(logRec *rec);

// The release entry of the types whose bodies own nothing.
void freeEmptyLog(logRec *rec);

// An EVENT_ADRSV_FINISH record held on its own: its body, then the record.
// Nothing for any other type.
void freeAdrsvFinishRec(logRec *rec);

struct hostClosureLockLog;
// The members of a HOST_CLOSURE_LOCK_ID_CTRL body.
void freeHostClosureLockLog(hostClosureLockLog *body);
// Such a body held on its own: its members, then the body itself.
void freeHostClosureLockRec(hostClosureLockLog *body);
