// Per-record services of vqshow: matching a job record against the job-ID
// arguments, the predicted remaining and end time texts, and counting a
// host name in a host list.
#include "cmd/vqshow/job_filter.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "baselib/cluster/hxd_exchange.h"
#include "baselib/hostnames/host_cache.h"
#include "batchlib/records/job_info.h"
#include "cmd/vqshow/vqshow.h"

namespace {

// An argument's job ID matches the record's ID, or (for an argument without
// array index) the record's job number.
bool idMatches(std::int64_t argId, std::int64_t jobId) {
    return argId == jobId || argId == static_cast<std::int32_t>(jobId & 0xffffffff);
}

constexpr int PEND_OR_WAIT = JOB_STAT_PEND | JOB_STAT_PSUSP | 0x200;

}  // namespace

int matchJobArgs(const jobInfoRec *job, char **clusters) {
    if (job == nullptr || clusters == nullptr || numJobArgs <= 0)
        return 1;
    int result = 1;
    for (int i = 0; i < numLocalJobArgs; ++i) {
        if (idMatches(localJobArgs[i].jobId, job->jobId)) {
            jobArgMatches[localJobArgs[i].argIndex]++;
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
    for (int i = 0; i < numRemoteJobArgs; ++i) {
        const remoteJobArg &arg = remoteJobArgs[i];
        if (idMatches(arg.jobId, job->srcJobId) && arg.cluster != nullptr &&
            std::strcmp(arg.cluster, src) == 0) {
            jobArgMatches[arg.argIndex]++;
            return 0;
        }
    }
    return result;
}

int formatPredictedRemainTime(char *buf, int estimate, int limit, const jobInfoRec *job) {
    buf[0] = '\0';
    if (job == nullptr || (job->status & PEND_OR_WAIT) || job->runTime < 0)
        return 0;
    const int run = job->runTime;
    if (estimate >= 0 && estimate >= run && (limit < 0 || limit > estimate))
        std::snprintf(buf, 32, "%dsE", estimate - run);
    else if (limit >= run && (estimate < 0 || estimate >= limit))
        std::snprintf(buf, 32, "%dsL", limit - run);
    else if (estimate >= 0 && estimate < run && limit >= run)
        std::snprintf(buf, 32, "%dsX", limit - run);
    return 0;
}

int formatPredictedEndTime(char *buf, int estimate, int limit, const jobInfoRec *job) {
    buf[0] = '\0';
    if (job == nullptr)
        return 0;
    long end = 0;
    if (job->status & (JOB_STAT_DONE | JOB_STAT_EXIT)) {
        end = static_cast<long>(job->endTime);
    } else if ((job->status & JOB_STAT_RUN) && !(job->status & 0x200)) {
        if (estimate > 0 && (limit < 0 || estimate <= limit))
            end = static_cast<long>(job->startTime) + estimate;
        else if (limit > 0)
            end = static_cast<long>(job->startTime) + limit;
    }
    if (end <= 0)
        return 0;
    const int run = job->runTime;
    const char *mark = "";
    if ((estimate > 0 || limit > 0) && run >= 0) {
        if (estimate >= run && (limit < 0 || estimate < limit))
            mark = "E";
        else if (limit >= run && (estimate < 0 || estimate >= limit))
            mark = "L";
        else if (estimate > 0 && estimate < run)
            mark = "X";
    }
    std::snprintf(buf, 32, "%lds%s", end, mark);
    return 0;
}

int countMatchingNames(const char *host, char **list, int count, int strip) {
    if (host == nullptr || list == nullptr)
        return 0;
    int matches = 0;
    for (int i = 0; i < count; ++i) {
        if (list[i] == nullptr)
            continue;
        // Compare a copy so the caller's list is never written to.
        std::string entry(list[i]);
        if (strip == 1) {
            size_t at = entry.find('@');
            if (at != std::string::npos)
                entry.resize(at);
        }
        if (equalHostName_(entry.c_str(), host))
            ++matches;
    }
    return matches;
}

int countNameInList(const char *host, char **list, int count, int strip) {
    return countMatchingNames(host, list, count, strip);
}
