// The event-log record of a finished reservation, filled from the time
// table.
#pragma once

struct adrsvFinishLog;
struct RsvTimeTbl;

// Fills the cleared record from the reservation of the id: 0, or -1 when an
// argument is missing, the id is not in the table or memory runs out (what
// was filled stays for freeAdrsvFinishLog).
int fillRsvFinishLog(adrsvFinishLog *rec, RsvTimeTbl *tbl, const char *rsvId);
