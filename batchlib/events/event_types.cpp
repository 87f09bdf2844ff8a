#include "batchlib/events/event_types.h"

#include "batchlib/records/zjq_errno.h"

// Completed later: the event type table is not built yet, so no name is known.
int getEventTypeByName(const char *, int *isJob) {
    if (isJob)
        *isJob = 0;
    zjqerrno = ZJQE_UNKNOWN_EVENT;
    return -1;
}
