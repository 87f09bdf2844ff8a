// The unfulfilled-request record UNFULFILL and the load-index name record
// LOAD_INDEX.
#pragma once

#include <cstdint>
#include <cstdio>

#include "batchlib/records/load_index.h"

struct logRec;

struct unfulfillLog {
    std::int32_t jobId;
    std::int32_t notSwitched;
    std::int32_t sig;
    std::int32_t sig1;
    std::int32_t sig1Flags;
    std::int64_t chkPeriod;  // 32 bits on the line
    std::int32_t notModified;
    std::int32_t idx;  // 0 before version 3.1
};

// Readers of the bodies after the head into cleared records: 0, 46 or
// (LOAD_INDEX) 55.  A LOAD_INDEX line that ends early keeps its count with
// the missing names empty.
int readUnfulfill(char *cursor, unfulfillLog *rec);
int readLoadIndex(char *cursor, loadIndexLog *rec);
// Writers of the bodies and the line end: 0, or 54 for a failed output or a
// missing name.
int writeUnfulfill(FILE *fp, const unfulfillLog *rec);
int writeLoadIndex(FILE *fp, const loadIndexLog *rec);
// Releases the names and their array, clearing the pointer; nIdx stays.
void freeLoadIndexLog(loadIndexLog *rec);
// The release of LOAD_INDEX records in the release table.
void freeLoadIndexLogRec(logRec *rec);
