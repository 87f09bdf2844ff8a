// The resource usage of a job object in the job usage record.
#include "baselib/proc/job_usage.h"

#include <cassert>
#include <cstdlib>
#include <cstring>

#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/units.h"
#include "winlib/job_object.h"

std::int32_t jobUsageSeconds_(std::int32_t seconds, std::int32_t microseconds) {
    // More than half a second rounds up; exactly half does not.
    return microseconds > 500000 ? seconds + 1 : seconds;
}

std::int64_t jobUsageMemUnits_(std::int64_t bytes) {
    if (limitUnit != 0 && limitUnit != -1)
        return rescaleUnitValue64(bytes, 0, limitUnit);
    return bytes / 1024;
}

int addProcessJRusage_(std::uint32_t pid, win::HANDLE job, jRusage *usage) {
    const char *fn = "addProcessJRusage_";
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG, "%s: Entering, pid <%u>", fn, pid);
    assert(job != NULL && "hJob != NULL");
    assert(usage != NULL && "usage != NULL");
    procFacts f{};
    if (!readProcFacts(static_cast<int>(pid), &f)) {
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG, "%s: Failed to open process <%u>: %N", fn, pid);
        return 0;
    }
    if (!isPidInJob_(pid, job)) {
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG, "%s: Process <%u> is not part of job, skipping", fn, pid);
        return 0;
    }
    std::int64_t mem = jobUsageMemUnits_(static_cast<std::int64_t>(f.rssBytes));
    std::int64_t swap = jobUsageMemUnits_(static_cast<std::int64_t>(f.rssBytes + f.swapBytes));
    usage->mem += static_cast<std::int32_t>(mem);
    usage->swap += static_cast<std::int32_t>(swap);
    usage->nthreads += f.threads;
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG, "%s: Done, mem <%ld> swap <%ld> nthreads <%d>", fn,
                   static_cast<long>(usage->mem), static_cast<long>(usage->swap), usage->nthreads);
    return 1;
}

int getJRusageForJobObject_(std::uint32_t pid, win::HANDLE job, jRusage *usage) {
    const char *fn = "getJRusageForJobObject_";
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG, "%s: Entering, pid <%u>", fn, pid);
    *usage = jRusage{};
    jobObjectRusage ru{};
    if (!getJobObjectRusage(job, &ru))
        return 0;
    usage->utime = jobUsageSeconds_(ru.ru_utime[0], ru.ru_utime[1]);
    usage->stime = jobUsageSeconds_(ru.ru_stime[0], ru.ru_stime[1]);
    usage->pgid = static_cast<std::int32_t *>(calloc(1, sizeof(std::int32_t)));
    if (usage->pgid == nullptr) {
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", fn, "calloc", 4);
        return 0;
    }
    usage->npgids = 1;
    usage->pgid[0] = static_cast<std::int32_t>(pid);
    jobPidList *list = getJobObejctPidList_(job);
    if (list == nullptr) {
        free(usage->pgid);
        usage->pgid = nullptr;
        usage->npgids = 0;
        return 0;
    }
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG, "%s: Got pid list for job, size <%u>", fn, list->numInList);
    if (list->numInList > 0) {
        usage->pidInfo = static_cast<pidInfoEnt *>(calloc(list->numInList, sizeof(pidInfoEnt)));
        if (usage->pidInfo == nullptr) {
            logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", fn, "calloc",
                       static_cast<int>(list->numInList * sizeof(pidInfoEnt)));
            free(list);
            free(usage->pgid);
            usage->pgid = nullptr;
            usage->npgids = 0;
            return 0;
        }
    }
    // A process that left the job since the list was taken is skipped.
    for (std::uint32_t i = 0; i < list->numInList; ++i) {
        auto p = static_cast<std::uint32_t>(list->ids[i]);
        if (!addProcessJRusage_(p, job, usage))
            continue;
        usage->pidInfo[usage->npids++] = {static_cast<std::int32_t>(p), 0,
                                          static_cast<std::int32_t>(pid), 0};
    }
    free(list);
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG, "%s: Done", fn);
    return 1;
}

int getJRusageForPid_(std::uint32_t pid, jRusage *usage) {
    const char *fn = "getJRusageForPid_";
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG, "%s: Entering, pid <%u>", fn, pid);
    win::HANDLE job = openJobObjectByPid(pid);
    if (job == nullptr) {
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG,
                       "%s: Failed to open job object for pid <%u>: %N or the file was deleted "
                       "when the corresponding job was killed",
                       fn, pid);
        return 0;
    }
    int ok = getJRusageForJobObject_(pid, job, usage);
    win::CloseHandle(job);
    if (ok && logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG,
                   "%s: Got usage for pid <%d>: mem <%ld> swap <%ld> utime <%ld> stime <%ld> "
                   "npids <%d> npgids <%d> nthreads <%d>",
                   fn, static_cast<int>(pid), static_cast<long>(usage->mem),
                   static_cast<long>(usage->swap), static_cast<long>(usage->utime),
                   static_cast<long>(usage->stime), usage->npids, usage->npgids, usage->nthreads);
    return ok;
}
