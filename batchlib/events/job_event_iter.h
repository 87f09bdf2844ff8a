// Following given jobs through the event log: the next record that concerns
// one of them, read from the event files (oldest first, moving from back-up
// to back-up and on to zjq.events, skipping back-ups the job-ID index shows
// to be irrelevant, coping with a log switch while reading) or from the
// event search service when vtgChannel holds a channel to it.
//
// The walk's position is the caller's cursor; the identity of the file last
// opened and the at-current-file mark are process-wide (one process walks
// one event-log series, from one thread).
#pragma once

#include <cstdint>
#include <cstdio>

#include "batchlib/events/event_files.h"
#include "batchlib/events/event_record.h"
#include "batchlib/events/jobid_index.h"

// The local job ids found to stand for one wanted id (a job that came from
// another cluster under a different id).  The caller allocates ids with
// room for size entries (100 is usual) and frees it; a full list grows by
// 100 ids (realloc).
struct localJobIdList {
    std::int32_t count;  // ids held
    std::int32_t size;   // room in ids
    std::int64_t *ids;   // array index in the high 32 bits, job number in the low
};

// The next record that concerns a wanted job, or null with zjqerrno (47 when
// no further record exists; the walk may be called again after new lines
// were appended to zjq.events).  ids: numIds wanted job ids (only the low 32
// bits are compared); index: an open index cursor or null; clusters: per id
// the cluster where it was given out, or null for none (heap strings the
// iterator may free and replace); localIds: per id the local ids found;
// origClusters: per id the cluster as the caller gave it (needed with
// clusters).  The record belongs to the reader that produced it and is
// valid until that reader's next call.
logRec *zjqGetNextJobEvent(eventFileCursor *cursor, int *lineNum, int numIds, std::int64_t *ids,
                           jobIdIndexCursor *index, char **clusters, localJobIdList *localIds,
                           char **origClusters);

// The next matching record of one open file (its own record slot); null with
// zjqerrno 47 at its end, 46 for a bad head of a job-event line, 55, or the
// error of the body reader or the scrambled-line restorer.  Non-job events
// and unknown names are skipped.
logRec *zjqGetNextJobRecFromFile(FILE *fp, int *lineNum, int numIds, std::int64_t *ids,
                                 char **clusters, localJobIdList *localIds, char **origClusters);

// The same over the lines of the event search service's current query on
// the channel (getNextLineFromVTG); a record slot of its own.
logRec *zjqGetNextJobRecFromVTG(int chfd, int *lineNum, int numIds, std::int64_t *ids,
                                char **clusters, localJobIdList *localIds, char **origClusters);

// 1 when the event of that type with that body concerns a wanted job (or
// its job number does not scan, so that the body reader reports the fault),
// 0 when not, -1 with zjqerrno 55 when a local-id list or a cluster text
// cannot be made.  A JOB_NEW of a job that came from a wanted id's cluster
// records its local id in localIds.
int checkJobEventAndJobId(char *body, int type, int numIds, std::int64_t *ids, char **clusters,
                          localJobIdList *localIds, char **origClusters);

// Forgets the walk's process-wide state (the identity of the file last
// opened and the at-current-file mark), to begin walking another series.
void resetJobEventWalk();
// Seconds to wait after a failed open of the next file (2 by default; tests
// set 0).
void setJobEventOpenPause(unsigned seconds);
