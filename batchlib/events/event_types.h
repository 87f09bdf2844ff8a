// Event types of the event log: the code of an event record's head name.
#pragma once

// The type code of an event head name, with *isJob 1 when the type is a job
// event, else 0; -1 with zjqerrno 45 and *isJob 0 for a name that is no
// event type.
int getEventTypeByName(const char *name, int *isJob);
