// Event records read from a buffered stream over an event or accounting
// file, and from the lines of the event search service.  Each reader keeps
// one record of its own, valid until its next call.
#pragma once

#include "baselib/conf/conf_line.h"
#include "batchlib/events/event_record.h"

// The stream stopped at the end of the byte range it may read, before the
// true end of its file.
constexpr int ZJQE_READ_BOUNDARY = 455;

// The next record of the stream; *lineNum goes up by one per call.  With
// lineCopy, the string *lineCopy held is freed and replaced by a new heap
// copy of the line read (the caller frees the last one).  Null with
// zjqerrno 55, 47 (end of the stream), 455 (end of its range, first read of
// a call only), 46 (a bad head leaves "bad eventName", "bad eventVersion"
// or "bad eventTimeStamp" in eventErrMsg), 45, or the body reader's error.
logRec *getEventRecordFromStream(bufStream *stream, int *lineNum, char **lineCopy);
// The same without the line copy.
logRec *readNextStreamEventRec(bufStream *stream, int *lineNum);

// The next record of the event search service's current query on the
// channel (lines from getLineFromVTG).  lineCopy, when given, receives the
// line and must hold the longest line.  Null with zjqerrno 55, 47 (no
// further line), 46 (a bad head, nothing in eventErrMsg), 45, or the body
// reader's error.
logRec *getEventRecFromVtgBlock(int sock, int *lineNum, char *lineCopy);
