// The records of a job taking hosts (JOB_OCCUPY_REQ: its requests to occupy
// hosts in execution clusters, on a locked list of occupyReqEnt) and giving
// them up (JOB_VACATED).
#pragma once

#include <cstdint>
#include <cstdio>

#include "baselib/runtime/ts_list.h"
#include "batchlib/events/event_codecs.h"

struct logRec;

struct jobOccupyReqLog {
    std::int32_t userId;
    std::int32_t jobId;
    std::int32_t numOccupyRequests;
    // The requests in line order; the list owns its occupyReqEnt elements
    // (matcher matchOccupyReqEnt, destructor freeOccupyReqEnt).
    tsList *occupyReqList;
    std::int32_t idx;   // 0 up to version 3
    char userName[60];  // looked up from userId up to version 4
};

struct jobVacatedLog {
    std::int32_t userId;
    std::int32_t jobId;
    std::int32_t idx;   // 0 up to version 3
    char userName[60];  // looked up from userId up to version 4
};

// Longest word (execution cluster or occupy host) a reader takes.
constexpr int OCCUPY_WORD_MAX = 1023;

// Readers of the bodies after the head into cleared records, by the gates
// of curEventVersion: 0, 46, 53 when the user name of an old line cannot be
// looked up (logged), or 55.  Requests appended before a failure stay on the
// list for the release.
int readJobOccupyReq(char *cursor, jobOccupyReqLog *rec);
int readJobVacated(char *cursor, jobVacatedLog *rec);
// Writers of the bodies and the line end: 0, 54 for a failed write or a
// missing string, and for writeJobOccupyReq 50 when the list holds another
// number of requests than numOccupyRequests (nothing is written then).
int writeJobOccupyReq(FILE *fp, const jobOccupyReqLog *rec);
int writeJobVacated(FILE *fp, const jobVacatedLog *rec);
// Destroys the request list with its elements, clearing the pointer.
void freeJobOccupyReqLog(jobOccupyReqLog *rec);
// The release of the release table.
void freeJobOccupyReqLogRec(logRec *rec);
