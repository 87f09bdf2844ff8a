// The master's TRACK_ELIGIBLE_PENDINFO parameter, asked for once per process.
#include "cmd/vqshow/track_eligible_pend.h"

#include "batchlib/client/batch_param_query.h"
#include "cmd/vqshow/inside_batch_job.h"

// Keeps one parameter reply in a flag that publishDisplayOptions copies, so fetch before
// publishing.
int trackEligiblePendInfo = 0;

namespace {
int paramsToFetch = 1;
}  // namespace

void fetchTrackEligiblePendInfo() {
    if (!paramsToFetch)
        return;
    // Cleared before the request, so a null reply is final and not retried.
    paramsToFetch = 0;
    batchParamRec *params = zjq_getparams(nullptr, nullptr, isInsideBatchJob() ? 1 : 0);
    trackEligiblePendInfo = params != nullptr && params->TRACK_ELIGIBLE_PENDINFO != 0;
}
