// The entry points that read event records from files and texts, each with
// a record slot of its own that stays valid until its next call.
#pragma once

#include <cstdio>

#include "batchlib/events/event_record.h"

// zjq_geteventrec without a copy of the line.
logRec *readNextEventRec(FILE *fp, int *lineNum);
// The same, first restoring a line that begins with '_'.
logRec *zjq_geteventrec_decrypt(FILE *fp, int *lineNum);
// Reads lines with readEventLine (an empty line is not skipped: it fails as a
// bad name); head faults leave "bad eventName", "bad eventVersion" or "bad
// eventTimeStamp" in eventErrMsg.  With lineCopy, *lineCopy is freed and
// replaced by a new copy of the line (the caller frees the last one).
logRec *zjq_geteventrecord(FILE *fp, int *lineNum, char **lineCopy);
logRec *readNextEventRecord(FILE *fp, int *lineNum);
// The next record in the older layout, a new record the caller owns
// (freeLogRec, then free); a type without an older layout gives a cleared
// record.  Null with zjqerrno at the end of the file, for a bad line, or
// when memory runs out (55; nothing is left allocated).
logRec *readNextEventRecOldLayout(FILE *fp, int *lineNum);
// Fills the cleared newRec in the older layout from rec: the record copy of
// copyEventRecord, with its results; -1 without touching newRec for the
// types it has none for.
int convertLogRecToOldLayout(logRec *newRec, const logRec *rec);
// The next record of the file (read into a record slot of this call) as a
// copy the caller owns (freeLogRec, then free), valid across later reads; a
// type the copy does not admit gives a cleared record.  Null with zjqerrno
// at the end of the file, for a bad line, or when the copy cannot be made
// (55; nothing is left allocated).
logRec *getEventRecCopy(FILE *fp, int *lineNum);
// Parses one JOB_NEW or JOB_ACCEPT line; null for any other type (logged,
// zjqerrno 45).
logRec *zjq_getnewjob_from_string(char *line);
// Parses one line and copies the record into *rec; its heap members stay
// this call's own until its next call.  0, or -1 with zjqerrno.
int zjq_geteventrecbyline(char *line, logRec *rec);
// A deep copy of an EVENT_ADRSV_FINISH record (caller releases it).
logRec *copyRsvFinishLogRec(const logRec *rec);
