// The pieces the query paths of vqshow share.
#include "cmd/vqshow/query_common.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "baselib/comm/channel.h"
#include "batchlib/client/vantage_conn.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/job_info.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/transport/batch_params.h"
#include "cmd/vqshow/job_visibility.h"
#include "cmd/vqshow/output/json_document.h"
#include "cmd/vqshow/output/not_found.h"
#include "cmd/vqshow/output/vtg_figures.h"

namespace qpath {

namespace {

char emptyText[1] = "";

char *textOf(char *s) {
    return s != nullptr ? s : emptyText;
}

[[noreturn]] void allocFailed(const char *call) {
    std::fprintf(stderr, "%s: %s() failed.", "main", call);
    std::exit(EXIT_FAIL);
}

// The analytics server: connectVantageServer fills it at start-up, and
// getJobStorageIO again when it reconnects.
char vtgHost[1025];
int vtgPort = 0;
char *vtgUrl = nullptr;  // 4096 bytes once the service is set up

}  // namespace

void startCounters(const RunOptions &o, RunCounters &run) {
    try {
        run.argMatches.assign(o.numJobArgs, 0);
        run.noSprunJobs.reserve(o.numJobArgs);
        run.noMrJobs.reserve(o.numJobArgs);
    } catch (const std::bad_alloc &) {
        allocFailed("calloc");
    }
}

void appendMissing(std::vector<std::int64_t> &list, std::int64_t jobId) {
    try {
        list.push_back(jobId);
    } catch (const std::bad_alloc &) {
        allocFailed("realloc");
    }
}

bool isY(const char *value) {
    return value != nullptr && std::strcmp(value, "y") == 0;
}

bool isYAnyCase(const char *value) {
    return value != nullptr && strcasecmp(value, "y") == 0;
}

const char *param(int row) {
    return batchParams[row].value;
}

int noJobStatus(const RunOptions &o) {
    if (o.numJobArgs == 0 && zjqerrno == ZJQE_NO_JOB &&
        !isY(param(BT_ZJQ_VQSHOW_CONSISTENT_EXIT_CODE)))
        return 0;
    return EXIT_FAIL;
}

const char *orEmpty(const char *s) {
    return s != nullptr ? s : "";
}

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

void writeDocument(const RunOptions &o, const RunCounters &run, int jobs) {
    writeJsonDocument(o.ignoreBadIdMode == MODE_IGNORE_BAD_ID ? run.savedPrinted : jobs);
}

[[noreturn]] void finish(int status) {
    std::exit(status);
}

jobQueryCond makeSelection(const RunOptions &o) {
    jobQueryCond sel{};
    sel.numJobIds = o.numJobArgs;
    sel.jobIds = o.jobArgIds;
    sel.options = o.queryOptions;
    sel.user = o.userName;
    sel.jobName = o.jobName;
    sel.queue = o.queueName;
    sel.hosts = o.hostList;
    sel.appProfile = o.appProfile;
    sel.jobGroup = o.jobGroup;
    sel.project = o.projectName;
    sel.licenseProject = o.licenseProject;
    sel.serviceClass = o.serviceClass;
    sel.jobDescription = o.jobDescription;
    sel.srcClusterNames = o.jobArgClusters;
    sel.rusageFilter = o.rusageFilter;
    sel.options2 = o.queryOptions2;
    sel.reasonLevel = 0;
    sel.rsvName = o.advRsvName;
    return sel;
}

bool openAnalyticsService(const RunOptions &o) {
    if (o.vtgFunctions == 0)
        return true;
    vtgUrl = static_cast<char *>(std::calloc(4096, 1));
    if (vtgUrl == nullptr)
        return false;
    vtgChannel = connectVantageServer(vtgHost, &vtgPort, vtgUrl);
    if (vtgChannel < 0)
        return true;
    if (std::strstr(vtgUrl, "https://") != nullptr) {
        chanClose_(vtgChannel);
        vtgChannel = -2;
    } else {
        vtgUrl[0] = '\0';
    }
    return true;
}

void fetchFigures(const jobInfoRec *job, bool energy, bool io) {
    if (energy && isExclusiveJob(job) && !(job->status & 0x200))
        currentJobEnergy = getJobEnergy(job, vtgHost, vtgPort, vtgUrl);
    if (io && (job->status & (JOB_STAT_RUN | JOB_STAT_SSUSP | JOB_STAT_USUSP)))
        currentJobIO = getJobStorageIO(job, vtgHost, &vtgPort, vtgUrl);
}

void releaseFigures() {
    std::free(currentJobEnergy);
    currentJobEnergy = nullptr;
    freeJobIOInfo(currentJobIO);
    currentJobIO = nullptr;
}

void closeAnalyticsChannel() {
    if (vtgChannel >= 0) {
        chanClose_(vtgChannel);
        vtgChannel = -1;
    }
}

void buildClassicRequest(const RunOptions &o, jobQueryReq &req) {
    req.options = o.hvMaskedOptions >= 0 ? o.hvMaskedOptions : o.queryOptions;
    req.jobName = textOf(o.jobName);
    req.userName = textOf(o.userName);
    req.jobId = o.singleJobId;
    req.queue = textOf(o.queueName);
    req.hosts = textOf(o.hostList);
    req.application = textOf(o.appProfile);
    req.jobDescription = textOf(o.jobDescription);
    req.rsvId = textOf(o.advRsvName);
    req.options2 = o.queryOptions2;
    req.reasonLevel = o.pendReasonLevel;
    req.clusterName = o.numJobArgs > 0 ? textOf(o.jobArgClusters[0]) : emptyText;
    if (o.numJobArgs == 0) {
        req.jobGroup = textOf(o.jobGroup);
        req.projectName = textOf(o.projectName);
        req.serviceClass = textOf(o.serviceClass);
        req.licenseProject = textOf(o.licenseProject);
    } else {
        req.jobGroup = req.projectName = req.serviceClass = req.licenseProject = emptyText;
    }
    if ((o.queryOptions2 & QO2_RUSAGE) && o.rusageFilter != nullptr && o.rusageFilter[0] != '\0')
        addIdValuePairIfSet(&req.extValues, EXT_RUSAGE, o.rusageFilter);
    if (o.singleJobId == 0 && o.numJobArgs >= 2) {
        std::string ids;
        std::string clusters;
        for (int i = 0; i < o.numJobArgs; ++i) {
            ids += llongToStr(o.jobArgIds[i]);
            ids += ',';
            clusters += orEmpty(o.jobArgClusters[i]);
            clusters += ',';
        }
        addIdValuePair(&req.extValues, EXT_JOB_IDS, ids.c_str());
        addIdValuePair(&req.extValues, EXT_CLUSTERS, clusters.c_str());
    }
    addIdValuePair(&req.extValues, EXT_AFFINITY, o.affinityFlag ? "affinity" : "");
    addIdValuePair(&req.extValues, EXT_DATA,
                   o.dataFlag || o.portalMode == MODE_PORTAL ? "data" : "");
    addIdValuePair(&req.extValues, EXT_EST_TIME, o.estimatedTimeFlag ? "estTime" : "");
}

}  // namespace qpath
