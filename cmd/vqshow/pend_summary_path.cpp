// The -psum query of vqshow: the pending-reason summary.
#include "cmd/vqshow/pend_summary_path.h"

#include <json-c/json.h>
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "baselib/cluster/hxd_exchange.h"
#include "baselib/comm/channel.h"
#include "baselib/runtime/profiler.h"
#include "baselib/runtime/signals.h"
#include "batchlib/client/field_query.h"
#include "batchlib/client/job_query.h"
#include "batchlib/client/job_query_req.h"
#include "batchlib/client/job_summary.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/job_info.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/transport/batch_params.h"
#include "batchlib/transport/errors.h"
#include "batchlib/transport/init.h"
#include "batchlib/transport/lib_switches.h"
#include "cmd/vqshow/cmd_services.h"
#include "cmd/vqshow/job_filter.h"
#include "cmd/vqshow/output/alloc_lines.h"
#include "cmd/vqshow/output/custom_columns.h"
#include "cmd/vqshow/output/group_headers.h"
#include "cmd/vqshow/output/job_list.h"
#include "cmd/vqshow/output/job_progress.h"
#include "cmd/vqshow/output/json_document.h"
#include "cmd/vqshow/output/key_value.h"
#include "cmd/vqshow/output/line_printer.h"
#include "cmd/vqshow/output/long_format.h"
#include "cmd/vqshow/output/not_found.h"
#include "cmd/vqshow/output/summaries.h"
#include "cmd/vqshow/output/vtg_figures.h"
#include "cmd/vqshow/query_common.h"
#include "cmd/vqshow/vqshow.h"
#include "winlib/posix.h"

namespace qpath {

int pendSummaryPath(ClassicRequest &classic) {
    if (param(BT_ZJQ_API_RECVTIMEOUT) != nullptr && recvTimeout < 60)
        recvTimeout = 60;
    zjqerrno = 0;
    static std::uint32_t site;
    pendReasonSummary *sum = timedCall(0, &site, "zjq_jobpendingsummary",
                                       [&] { return zjq_jobpendingsummary(&classic.req); });
    freeIdValueList(&classic.req.extValues);
    if (sum != nullptr) {
        prtPendReasonSummary(sum, pendReasonLevel, hostList);
        releaseJsonDocument();
        return 0;
    }
    reportEvery(queryOptions, queryOptions2);
    writeDocument(numJobArgs);
    finish(noJobStatus());
}

}  // namespace qpath
