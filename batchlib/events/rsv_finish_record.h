// The record of an advance reservation's end, EVENT_ADRSV_FINISH.
#pragma once

#include <cstdint>
#include <cstdio>

struct logRec;

struct rsvFinishAllocEnt {
    char *resName;  // heap
    std::int32_t count;
};

struct adrsvFinishLog {
    std::int64_t rsvReqTime;  // 32 bits on the line
    std::int32_t options;
    std::int32_t uid;
    char *rsvId;  // heap
    char *name;   // heap
    std::int32_t numReses;
    rsvFinishAllocEnt *alloc;  // heap, numReses entries; null when none
    char *timeWindow;          // heap
    std::int64_t duration;     // 32 bits on the line
    char *creator;             // heap
    char *rsvUnit;             // heap; "" before version 9.13
    char *users;               // heap; a copy of name before version 9.13
};

// Reads the body after the head into a cleared record: 0, 46, 55, or 54
// without a cursor or a record.  What was read before a failure stays for
// the release.
int readAdrsvFinish(char *cursor, adrsvFinishLog *rec);
// Writes the body and the line end: 0, or 54 for a missing file or record, a
// missing string or a failed output (the line end included).
int writeAdrsvFinish(FILE *fp, const adrsvFinishLog *rec);
// Releases the strings and the entries, clearing pointers and the count.
void freeAdrsvFinishLog(adrsvFinishLog *rec);
// The release of EVENT_ADRSV_FINISH records in the release table.
void freeAdrsvFinishLogRec(logRec *rec);
// A deep copy of the body of src into the cleared dst: 0, or -1 when memory
// runs out (what was copied stays for the release).
int copyAdrsvFinishLog(adrsvFinishLog *dst, const adrsvFinishLog *src);
