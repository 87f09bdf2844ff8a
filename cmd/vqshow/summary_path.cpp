// The -sum query of vqshow: the slot summary table and the names that matched nothing.
#include "cmd/vqshow/summary_path.h"

#include <cstdlib>
#include <string>

#include "baselib/runtime/profiler.h"
#include "batchlib/client/job_query_req.h"
#include "batchlib/client/job_summary.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/job_info.h"
#include "batchlib/records/zjq_errno.h"
#include "cmd/vqshow/exit_status.h"
#include "cmd/vqshow/not_found_reports.h"
#include "cmd/vqshow/output/not_found.h"
#include "cmd/vqshow/output/summaries.h"
#include "cmd/vqshow/query_requests.h"
#include "cmd/vqshow/run_options.h"

namespace qpath {

// Turns the run options into a job selection, makes one summary request and splits on the result.
// With a summary, it prints the table, frees it and then reports the unmatched names cut from the
// reply text; without one, it leaves that text aside, calls reportEvery and ends in finish.
int summaryPath(const RunOptions &o) {
    jobQueryCond sel = makeSelection(o);
    // Cleared so that the test after the call can't see a code left by an earlier one.
    zjqerrno = 0;
    static std::uint32_t site;
    jobSlotSummary *sum =
        timedCall(0, &site, "zjq_jobsummary", [&] { return zjq_jobsummary(&sel); });
    std::string unmatched;
    if (zjqerrno == ZJQE_NO_MATCH_JOB && zjqReplyErrMsg != nullptr)
        unmatched = zjqReplyErrMsg;
    if (sum == nullptr) {
        reportEvery(o, o.queryOptions, o.queryOptions2);
        finish(noJobStatus(o));
    }
    prtJobSumTable(sum);
    std::free(sum);
    // Each name is followed by ","; a name without one ends the list.
    size_t start = 0;
    // For "a,b," this reports a, then b, and stops with start at 4, the text's length; for "a,b"
    // only a is reported.
    while (start < unmatched.size()) {
        size_t comma = unmatched.find(',', start);
        if (comma == std::string::npos)
            break;
        std::string name = unmatched.substr(start, comma - start);
        prtNameNotFound(name.c_str(), o.jobName, o.userName, o.queueName, o.hostList,
                        o.queryOptions, o.appProfile, o.jobDescription, o.queryOptions2);
        start = comma + 1;
    }
    return 0;
}

}  // namespace qpath
