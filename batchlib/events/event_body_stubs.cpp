#include "batchlib/events/event_bodies.h"

#include "batchlib/records/zjq_errno.h"

// Stand-ins of the record families whose readers and writers are not built
// yet: a reader refuses the body as not understood, a writer writes nothing
// and fails as a failed write would.

// Completed later: readJobFinish reads this record family.
int readJobFinishBody(char *, logRec *) {
    return ZJQE_EVENT_FORMAT;
}
// Completed later: readChkpnt reads this record family.
int readChkpntBody(char *, logRec *) {
    return ZJQE_EVENT_FORMAT;
}
// Completed later: readmig reads this record family.
int readmigBody(char *, logRec *) {
    return ZJQE_EVENT_FORMAT;
}
// Completed later: readJobSignal reads this record family.
int readJobSignalBody(char *, logRec *) {
    return ZJQE_EVENT_FORMAT;
}
// Completed later: readJobSigact reads this record family.
int readJobSigactBody(char *, logRec *) {
    return ZJQE_EVENT_FORMAT;
}
// Completed later: readJobForce reads this record family.
int readJobForceBody(char *, logRec *) {
    return ZJQE_EVENT_FORMAT;
}
// Completed later: readTaskFinish reads this record family.
int readTaskFinishBody(char *, logRec *) {
    return ZJQE_EVENT_FORMAT;
}
// Completed later: readJobFanoutInfo reads this record family.
int readJobFanoutInfoBody(char *, logRec *) {
    return ZJQE_EVENT_FORMAT;
}
// Completed later: readMigTimeout reads this record family.
int readMigTimeoutBody(char *, logRec *) {
    return ZJQE_EVENT_FORMAT;
}

// Completed later: the writer of this record family.
int writeJobFinishBody(FILE *, const logRec *) {
    return ZJQE_SYS_CALL;
}
// Completed later: the writer of this record family.
int writeChkpntBody(FILE *, const logRec *) {
    return ZJQE_SYS_CALL;
}
// Completed later: the writer of this record family.
int writeMigBody(FILE *, const logRec *) {
    return ZJQE_SYS_CALL;
}
// Completed later: the writer of this record family.
int writeJobSignalBody(FILE *, const logRec *) {
    return ZJQE_SYS_CALL;
}
// Completed later: the writer of this record family.
int writeJobSigactBody(FILE *, const logRec *) {
    return ZJQE_SYS_CALL;
}
// Completed later: the writer of this record family.
int writeJobForceBody(FILE *, const logRec *) {
    return ZJQE_SYS_CALL;
}
// Completed later: the writer of this record family.
int writeTaskFinishBody(FILE *, const logRec *) {
    return ZJQE_SYS_CALL;
}
// Completed later: the writer of this record family.
int writeJobFanoutInfoBody(FILE *, const logRec *) {
    return ZJQE_SYS_CALL;
}
// Completed later: the writer of this record family.
int writeMigTimeoutBody(FILE *, const logRec *) {
    return ZJQE_SYS_CALL;
}
