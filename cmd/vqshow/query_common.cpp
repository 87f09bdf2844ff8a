// The pieces the query paths of vqshow share.
#include "cmd/vqshow/query_common.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/comm/channel.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/job_info.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/transport/batch_params.h"
#include "cmd/vqshow/output/json_document.h"
#include "cmd/vqshow/output/not_found.h"
#include "cmd/vqshow/output/vtg_figures.h"
#include "cmd/vqshow/vqshow.h"

namespace qpath {

namespace {

char emptyText[1] = "";

char *textOf(char *s) {
    return s != nullptr ? s : emptyText;
}

}  // namespace

RunCounters run;
const char *cmdName = "vqshow";

bool isY(const char *value) {
    return value != nullptr && std::strcmp(value, "y") == 0;
}

bool isYAnyCase(const char *value) {
    return value != nullptr && strcasecmp(value, "y") == 0;
}

const char *param(int row) {
    return batchParams[row].value;
}

int noJobStatus() {
    if (numJobArgs == 0 && zjqerrno == ZJQE_NO_JOB &&
        !isY(param(BT_ZJQ_VQSHOW_CONSISTENT_EXIT_CODE)))
        return 0;
    return EXIT_FAIL;
}

const char *orEmpty(const char *s) {
    return s != nullptr ? s : "";
}

void reportJob(std::int64_t jobId, const char *cluster, int options, int options2) {
    prtJobNotFound(jobId, jobName, userName, queueName, hostList, options, appProfile,
                   jobDescription, cluster, options2, rusageFilter, &advRsvName);
}

void reportEvery(int options, int options2) {
    if (numJobArgs > 0) {
        for (int i = 0; i < numJobArgs; ++i)
            reportJob(jobArgIds[i], jobArgClusters[i], options, options2);
    } else {
        reportJob(singleJobId, nullptr, options, options2);
    }
}

void reportEveryPlain() {
    reportEvery(queryOptions & ~QO_SPROW, queryOptions2 & ~QO2_MAPREDUCE);
}

bool isShownToCaller(const jobInfoRec *job) {
    if (isJobVisible(job->user))
        return true;
    if (numJobArgs > 0) {
        zjqerrno = ZJQE_NO_JOB;
        reportJob(job->jobId, nullptr, queryOptions, queryOptions2);
    }
    return false;
}

void writeDocument(int jobs) {
    writeJsonDocument(ignoreBadIdMode == MODE_IGNORE_BAD_ID ? run.savedPrinted : jobs);
}

[[noreturn]] void finish(int status) {
    std::exit(status);
}

jobQueryCond makeSelection() {
    jobQueryCond sel{};
    sel.numJobIds = numJobArgs;
    sel.jobIds = jobArgIds;
    sel.options = queryOptions;
    sel.user = userName;
    sel.jobName = jobName;
    sel.queue = queueName;
    sel.hosts = hostList;
    sel.appProfile = appProfile;
    sel.jobGroup = jobGroup;
    sel.project = projectName;
    sel.licenseProject = licenseProject;
    sel.serviceClass = serviceClass;
    sel.jobDescription = jobDescription;
    sel.srcClusterNames = jobArgClusters;
    sel.rusageFilter = rusageFilter;
    sel.options2 = queryOptions2;
    sel.reasonLevel = 0;
    sel.rsvName = advRsvName;
    return sel;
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

void buildClassicRequest(jobQueryReq &req) {
    req.options = hvMaskedOptions >= 0 ? hvMaskedOptions : queryOptions;
    req.jobName = textOf(jobName);
    req.userName = textOf(userName);
    req.jobId = singleJobId;
    req.queue = textOf(queueName);
    req.hosts = textOf(hostList);
    req.application = textOf(appProfile);
    req.jobDescription = textOf(jobDescription);
    req.rsvId = textOf(advRsvName);
    req.options2 = queryOptions2;
    req.reasonLevel = pendReasonLevel;
    req.clusterName = numJobArgs > 0 ? textOf(jobArgClusters[0]) : emptyText;
    if (numJobArgs == 0) {
        req.jobGroup = textOf(jobGroup);
        req.projectName = textOf(projectName);
        req.serviceClass = textOf(serviceClass);
        req.licenseProject = textOf(licenseProject);
    } else {
        req.jobGroup = req.projectName = req.serviceClass = req.licenseProject = emptyText;
    }
    if ((queryOptions2 & QO2_RUSAGE) && rusageFilter != nullptr && rusageFilter[0] != '\0')
        addIdValuePairIfSet(&req.extValues, EXT_RUSAGE, rusageFilter);
    if (singleJobId == 0 && numJobArgs >= 2) {
        std::string ids;
        std::string clusters;
        for (int i = 0; i < numJobArgs; ++i) {
            ids += llongToStr(jobArgIds[i]);
            ids += ',';
            clusters += orEmpty(jobArgClusters[i]);
            clusters += ',';
        }
        addIdValuePair(&req.extValues, EXT_JOB_IDS, ids.c_str());
        addIdValuePair(&req.extValues, EXT_CLUSTERS, clusters.c_str());
    }
    addIdValuePair(&req.extValues, EXT_AFFINITY, affinityFlag ? "affinity" : "");
    addIdValuePair(&req.extValues, EXT_DATA, dataFlag || portalMode == MODE_PORTAL ? "data" : "");
    if (portalMode == MODE_PORTAL) {
        dataFlag = 1;
        publishDisplayOptions();
    }
    addIdValuePair(&req.extValues, EXT_EST_TIME, estimatedTimeFlag ? "estTime" : "");
}

}  // namespace qpath
