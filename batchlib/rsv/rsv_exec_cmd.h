// The reservation -exec option: its parser, which builds the command record
// of the records layer, and the record's deep copy.
#pragma once

#include "batchlib/records/rsv_records.h"

// Reads "event[,event...] = command", each event pre or post with an
// optional "[shift=n]".  *cmd must be null; on success it receives the new
// record (the caller releases it with freeRsvExecCmd).  A null or empty
// text gives 0 and no record.  0, or 53 (no address, or *cmd already set),
// 306 (syntax) or 55; on failure nothing is left allocated.
int parseRsvExecCmd(const char *text, rsvExecCmd **cmd);

// Reads "[ shift = n ]" at *cursor for an event of type 1 or 2: on success
// *hasShift is 1, *shift a new int holding n (strictly between -2147483647
// and 2147483647) and *cursor stands after the "]".  0, or 52 (cursor not
// on "[", bad type or null arguments), 306 (syntax) or 55.
int parseRsvEventShift(const char **cursor, int type, int *hasShift, int **shift);

// A deep copy, or null with zjqerrno 35 (null record), 307 (a shifted
// event of a type other than 1 or 2) or 55.
rsvExecCmd *dupRsvExecCmd(const rsvExecCmd *cmd);
