#include "batchlib/events/event_bodies.h"

#include "batchlib/records/zjq_errno.h"

// Stand-ins of the record families whose readers and writers are not built
// yet: a reader refuses the body as not understood, a writer writes nothing
// and fails as a failed write would.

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
// Completed later: readJobOccupyReq reads this record family.
int readJobOccupyReqBody(char *, logRec *) {
    return ZJQE_EVENT_FORMAT;
}
// Completed later: readJobVacated reads this record family.
int readJobVacatedBody(char *, logRec *) {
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
// Completed later: readJobAttrSet reads this record family.
int readJobAttrSetBody(char *, logRec *) {
    return ZJQE_EVENT_FORMAT;
}
// Completed later: readJobExternalMsg reads this record family.
int readJobExternalMsgBody(char *, logRec *) {
    return ZJQE_EVENT_FORMAT;
}
// Completed later: readJobAttaData reads this record family.
int readJobAttaDataBody(char *, logRec *) {
    return ZJQE_EVENT_FORMAT;
}
// Completed later: readJobChunk reads this record family.
int readJobChunkBody(char *, logRec *) {
    return ZJQE_EVENT_FORMAT;
}
// Completed later: readCpuProfileStatus reads this record family.
int readCpuProfileStatusBody(char *, logRec *) {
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
int writeJobOccupyReqBody(FILE *, const logRec *) {
    return ZJQE_SYS_CALL;
}
// Completed later: the writer of this record family.
int writeJobVacatedBody(FILE *, const logRec *) {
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
int writeJobAttrSetBody(FILE *, const logRec *) {
    return ZJQE_SYS_CALL;
}
// Completed later: the writer of this record family.
int writeJobExternalMsgBody(FILE *, const logRec *) {
    return ZJQE_SYS_CALL;
}
// Completed later: the writer of this record family.
int writeJobAttaDataBody(FILE *, const logRec *) {
    return ZJQE_SYS_CALL;
}
// Completed later: the writer of this record family.
int writeJobChunkBody(FILE *, const logRec *) {
    return ZJQE_SYS_CALL;
}
// Completed later: the writer of this record family.
int writeCpuProfileStatusBody(FILE *, const logRec *) {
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
