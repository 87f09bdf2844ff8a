// The -psum query of vqshow: the pending-reason summary.
#include "cmd/vqshow/pend_summary_path.h"

#include "baselib/runtime/profiler.h"
#include "batchlib/client/job_summary.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/job_info.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/transport/batch_params.h"
#include "batchlib/transport/init.h"
#include "cmd/vqshow/batch_param_values.h"
#include "cmd/vqshow/exit_status.h"
#include "cmd/vqshow/not_found_reports.h"
#include "cmd/vqshow/output/json_document.h"
#include "cmd/vqshow/output/summaries.h"
#include "cmd/vqshow/query_requests.h"
#include "cmd/vqshow/run_counters.h"
#include "cmd/vqshow/run_options.h"

namespace qpath {

int pendSummaryPath(const RunOptions &o, const RunCounters &run, ClassicRequest &classic) {
    if (param(BT_ZJQ_API_RECVTIMEOUT) != nullptr && recvTimeout < 60)
        recvTimeout = 60;
    zjqerrno = 0;
    static std::uint32_t site;
    pendReasonSummary *sum = timedCall(0, &site, "zjq_jobpendingsummary",
                                       [&] { return zjq_jobpendingsummary(&classic.req); });
    freeIdValueList(&classic.req.extValues);
    if (sum != nullptr) {
        prtPendReasonSummary(sum, o.display.pendReasonLevel, o.hostList);
        releaseJsonDocument();
        return 0;
    }
    reportEvery(o, o.queryOptions, o.queryOptions2);
    writeDocument(o, run, o.numJobArgs);
    finish(noJobStatus(o));
}

}  // namespace qpath
