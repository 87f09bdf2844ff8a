// The field-selected job record frame.
#include "batchlib/codec/job_query_reply_xdr.h"

bool_t xdr_jobInfoQueryReply(XDR *, jobInfoQueryReply *, ZQVHeader *) {
    return FALSE;
}

void freeJobInfoQueryReply(jobInfoQueryReply *, ZQVHeader *) {}
