// The live-reconfiguration change history: one line per live change of the
// batch configuration (who asked for which action on which object, the
// outcome, and what each affected object became), read record by record.
//
// Line layout (fields separated by one blank, strings in double quotes with
// inner quotes doubled, '#' lines are comments):
//   version time user action object_type identity key_value comments done
//   numResult {object identity action keyValues impactedFile}... reserved
#pragma once

#include <cstdint>
#include <cstdio>

#include "batchlib/codec/live_conf_xdr.h"

// One object a change touched.
struct liveConfResult {
    std::int32_t object;  // the object code
    char *identity;       // the object's identity
    std::int32_t action;  // the action applied to it
    char *keyValues;      // the key/value text applied
    char *impactedFile;   // the configuration file the change affected
};

// One history record; every string and array is owned by it.
struct liveConfHistRec {
    char *version;
    std::int64_t time;  // the line carries it as a 32-bit decimal
    char *user;
    liveConfReq *request;     // action, object type, identity, key_value, comments
    std::int32_t numResult;   // at least 1
    liveConfResult *results;  // numResult entries
    std::int32_t done;        // the outcome as read
    char *reserved;
};

// Frees version, user, the request with its three texts, each result's
// three texts and the result array, and reserved; not the record itself.
// Nothing for null.
void freeLiveConfHistRec(liveConfHistRec *rec);

// Parses one history line into a new record in *place (which must be null).
// Diagnostics go to messageText (the caller's text of 4096 bytes) through
// LiC_appendMsg.  0 with *place set; 35 for a missing argument or a place
// already holding a record, 46 at the first field that does not read (and
// for numResult below 1), 55; on failure *place stays null.
int readVqliveHistRecord(char *line, liveConfHistRec **place, char *messageText);
// The request at *cursor into a new request in *place; 0, 46 or 55.
int readLiveConfReq(char **cursor, liveConfReq **place, char *messageText);
// numResult result entries at *cursor into a new array in *place; 0, 46 or
// 55.  A result's action that does not read is reported as
// "Offset[%d:%d] : action".
int readLiveConfResult(char **cursor, liveConfResult **place, int numResult, char *messageText);

// The next record of the history file, new and owned by the caller (release
// with freeLiveConfHistRec, then free).  *messageText receives a new cleared
// text of 4096 bytes at every call, which the caller frees; it may say
// where a line failed.  *lineNum goes up by one per call.  Null with
// zjqerrno 47 (no further record), 46, 55 ("Memory allocation failed" in
// the text) or 35 (no message place).
liveConfHistRec *zjq_getVqliveHistRec(FILE *fp, int *lineNum, char **messageText);
