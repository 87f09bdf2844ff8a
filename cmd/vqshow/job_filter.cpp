// Matching a job record against the job-ID arguments of vqshow.
#include "cmd/vqshow/job_filter.h"

#include <cstring>

#include "baselib/cluster/hxd_exchange.h"
#include "baselib/hostnames/host_cache.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/job_info.h"
#include "cmd/vqshow/run_options.h"

namespace {

// An argument's job ID matches the record's ID, or (for an argument without
// array index) the record's job number.
bool idMatches(std::int64_t argId, std::int64_t jobId) {
    return argId == jobId || argId == jobIdNumber(jobId);
}

}  // namespace

int matchJobArgs(const jobInfoRec *job, char **clusters, const RunOptions &o, int *matches) {
    if (job == nullptr || clusters == nullptr || o.numJobArgs <= 0)
        return 1;
    int result = 1;
    for (int i = 0; i < o.numLocalJobArgs; ++i) {
        if (idMatches(o.localJobArgs[i].jobId, job->jobId)) {
            matches[o.localJobArgs[i].argIndex]++;
            result = 0;
            break;
        }
    }
    const char *src = job->srcCluster;
    if (src == nullptr || src[0] == '\0')
        return result;
    const char *local = qwz_getclustername();
    if (local != nullptr && std::strcmp(src, local) == 0)
        return result;
    for (int i = 0; i < o.numRemoteJobArgs; ++i) {
        const remoteJobArg &arg = o.remoteJobArgs[i];
        if (idMatches(arg.jobId, job->srcJobId) && arg.cluster != nullptr &&
            std::strcmp(arg.cluster, src) == 0) {
            matches[arg.argIndex]++;
            return 0;
        }
    }
    return result;
}
