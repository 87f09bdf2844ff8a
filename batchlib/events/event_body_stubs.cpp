#include "batchlib/events/event_bodies.h"

#include "batchlib/records/zjq_errno.h"

// Stand-ins of the record families whose readers and writers are not built
// yet: a reader refuses the body as not understood, a writer writes nothing
// and fails as a failed write would.

// Completed later: readJobFinish reads this record family.
int readJobFinishBody(char *, logRec *) {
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
// Completed later: readTaskFinish reads this record family.
int readTaskFinishBody(char *, logRec *) {
    return ZJQE_EVENT_FORMAT;
}

// Completed later: the writer of this record family.
int writeJobFinishBody(FILE *, const logRec *) {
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
int writeTaskFinishBody(FILE *, const logRec *) {
    return ZJQE_SYS_CALL;
}
