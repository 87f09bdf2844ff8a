// Reading event files: the next record of an open file, the records of a
// time window across zjq.events and its numbered predecessors, the line
// counter of the current file's starting offset, and the time of a file's
// first record.
#pragma once

#include <cstdint>
#include <cstdio>

#include "batchlib/events/event_record.h"

constexpr int ELOG_PATH_MAX = 4096;

// What zjq_openelog is asked for.
struct elogReq {
    char eventDir[ELOG_PATH_MAX];
    std::int64_t windowStart;  // chooses the oldest file to read
    std::int64_t windowEnd;    // chooses the newest file to read
};

// A reading handle: files are read from curNum down to lastNum; after
// file 1 comes zjq.events (number 0), always the last.
struct elogHandle {
    FILE *file;
    char path[ELOG_PATH_MAX];
    std::int32_t curNum;   // 0 for zjq.events
    std::int32_t lastNum;  // -1: reading stops at the end of the open file
};
// The same handle under its other name.
using eventFileCursor = elogHandle;

// The next record of an open event file, in a record of this call's own that
// stays valid until its next call.  Comment lines are skipped; *lineNum goes
// up by one per call.  When lineCopy is given the raw line is copied into it:
// the caller's buffer must hold a whole line (the longest line of the file
// and its terminator).  Null with zjqerrno 47 at the end of the file, 55,
// 46 (a bad head leaves eventErrMsg empty for a bad version), 45, or the
// body reader's error.  The file is never closed here.
logRec *zjq_geteventrec(FILE *fp, int *lineNum, char *lineCopy);

// A new handle on the oldest file the window needs, positioned at its first
// record (caller frees it after zjq_closeelog); null on failure.
elogHandle *zjq_openelog(const elogReq *req, int *lineNum);
// The next record of the window (scrambled lines restored), moving from file
// to file and closing each finished file once; null with zjqerrno 47 after
// the last file (on every further call too), or the reader's error.
logRec *zjq_getelogrec(elogHandle *handle, int *lineNum);
// Closes the handle's open file; the handle stays allocated.
void zjq_closeelog(elogHandle *handle);

// Adds to *lineNum the line ends between the file's position and the byte
// offset; nothing for a missing file or an offset of 0 or less.  The file is
// left after the last block read.
void countLineNum(FILE *fp, long offset, int *lineNum);

// The event time of the file's first readable record, its modification
// time when the file is empty, or -1.
std::int64_t zjq_getAcctFileTime(const char *path);
