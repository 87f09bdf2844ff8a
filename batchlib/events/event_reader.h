// The line loop shared by the file readers.
#pragma once

#include <cstdio>

#include "batchlib/events/event_record.h"

// Releases the record in *slot and makes a new zeroed one; null with
// zjqerrno 55.
logRec *renewEventSlot(logRec **slot);

// Reads the next record line of fp (getNextLine_, comment lines skipped)
// into a renewed *slot: head in the file order, then the body.  With
// unscramble set a line that begins with '_' is restored first.  fn names
// the caller in the trace lines.
logRec *readEventFromFile(logRec **slot, FILE *fp, int *lineNum, char *lineCopy, int unscramble,
                          const char *fn);
