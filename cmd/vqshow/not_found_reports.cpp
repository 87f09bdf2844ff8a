// The not-found reports of vqshow's query paths.
#include "cmd/vqshow/not_found_reports.h"

#include "batchlib/client/job_query_req.h"
#include "batchlib/records/job_info.h"
#include "batchlib/records/zjq_errno.h"
#include "cmd/vqshow/job_visibility.h"
#include "cmd/vqshow/output/not_found.h"

namespace qpath {

void reportJob(const RunOptions &o, std::int64_t jobId, const char *cluster, int options,
               int options2) {
    char *rsvName = o.advRsvName;
    prtJobNotFound(jobId, o.jobName, o.userName, o.queueName, o.hostList, options, o.appProfile,
                   o.jobDescription, cluster, options2, o.rusageFilter, &rsvName);
}

void reportEvery(const RunOptions &o, int options, int options2) {
    if (o.numJobArgs > 0) {
        for (int i = 0; i < o.numJobArgs; ++i)
            reportJob(o, o.jobArgIds[i], o.jobArgClusters[i], options, options2);
    } else {
        reportJob(o, o.singleJobId, nullptr, options, options2);
    }
}

void reportEveryPlain(const RunOptions &o) {
    reportEvery(o, o.queryOptions & ~QO_SPROW, o.queryOptions2 & ~QO2_MAPREDUCE);
}

bool isShownToCaller(const RunOptions &o, const jobInfoRec *job) {
    if (isJobVisible(o, job->user))
        return true;
    if (o.numJobArgs > 0) {
        zjqerrno = ZJQE_NO_JOB;
        reportJob(o, job->jobId, nullptr, o.queryOptions, o.queryOptions2);
    }
    return false;
}

}  // namespace qpath
