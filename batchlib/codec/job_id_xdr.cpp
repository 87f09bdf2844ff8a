// Job IDs on the wire as job number and array index.
#include "batchlib/codec/job_id_xdr.h"

#include "batchlib/codec/codec_conventions.h"
#include "batchlib/records/id_lists.h"

// Converts between a packed 64-bit job ID and its two wire ints, and decides whether the second
// one travels. Under JOBID_INDEX_SENT_FROM_8 the answer depends on direction, so an encode to
// version 7 writes the index while a decode from version 7 does not read it. Split coding must
// call xdrJobIdNumber_ first and hand its number to xdrJobIdIndex_, which alone stores the ID.
bool jobIdIndexTravels_(XDR *xdrs, const ZQVHeader *hdr, JobIdIndexRule rule) {
    switch (rule) {
        case JOBID_INDEX_FROM_8:
            return codecVersion_(hdr) >= 8;
        case JOBID_INDEX_SENT_FROM_8:
            return xdrs->x_op != XDR_DECODE || codecVersion_(hdr) >= 8;
        case JOBID_INDEX_ALWAYS:
            break;
    }
    return true;
}

bool_t xdrJobId_(XDR *xdrs, std::int64_t *jobId, const ZQVHeader *hdr, JobIdIndexRule rule) {
    if (xdrs->x_op == XDR_FREE)
        return TRUE;
    // The index starts at 0 because a decode that does not read it still packs it.
    int number = 0;
    int index = 0;
    if (xdrs->x_op == XDR_ENCODE)
        unpackJobId64(*jobId, &number, &index);
    const bool withIndex = jobIdIndexTravels_(xdrs, hdr, rule);
    if (!xdrInt_(xdrs, &number) || (withIndex && !xdrInt_(xdrs, &index)))
        return FALSE;
    if (xdrs->x_op == XDR_DECODE)
        packJobId64(jobId, number, index);
    return TRUE;
}

bool_t xdrJobIdNumber_(XDR *xdrs, const std::int64_t *jobId, int *number) {
    if (xdrs->x_op == XDR_FREE)
        return TRUE;
    int word = xdrs->x_op == XDR_ENCODE ? jobIdNumber(*jobId) : 0;
    if (!xdrInt_(xdrs, &word))
        return FALSE;
    if (xdrs->x_op == XDR_DECODE)
        *number = word;
    return TRUE;
}

bool_t xdrJobIdIndex_(XDR *xdrs, std::int64_t *jobId, int number, const ZQVHeader *hdr,
                      JobIdIndexRule rule) {
    if (xdrs->x_op == XDR_FREE)
        return TRUE;
    int index = 0;
    // Encode takes the index from *jobId and ignores the number argument.
    if (xdrs->x_op == XDR_ENCODE)
        unpackJobId64(*jobId, nullptr, &index);
    if (jobIdIndexTravels_(xdrs, hdr, rule) && !xdrInt_(xdrs, &index))
        return FALSE;
    if (xdrs->x_op == XDR_DECODE)
        packJobId64(jobId, number, index);
    return TRUE;
}
