#include "batchlib/events/event_bodies.h"

#include "batchlib/records/zjq_errno.h"

// Stand-ins of the record families whose readers and writers are not built
// yet: a reader refuses the body as not understood, a writer writes nothing
// and fails as a failed write would.

// Completed later: readJobFinish reads this record family.
int readJobFinishBody(char *, logRec *) {
    return ZJQE_EVENT_FORMAT;
}
// Completed later: readTaskFinish reads this record family.
int readTaskFinishBody(char *, logRec *) {
    return ZJQE_EVENT_FORMAT;
}

// Completed later: the writer of this record family.
int writeJobFinishBody(FILE *, const logRec *) {
    return ZJQE_SYS_CALL;
}
// Completed later: the writer of this record family.
int writeTaskFinishBody(FILE *, const logRec *) {
    return ZJQE_SYS_CALL;
}
