// The submission part of a job record filled from a decoded submission.
#include "batchlib/client/submit_fill.h"

void fillSubmitFromWire(submitJobReq *out, const submitReq &d, int v, const submitFillRules &rules,
                        char *netBuf, int netSize) {
    fillSubmitMembers(out, d, v, rules, netBuf, netSize);
}
