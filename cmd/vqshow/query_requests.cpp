// The requests of vqshow's query paths.
#include "cmd/vqshow/query_requests.h"

#include <string>

#include "baselib/runtime/or_empty.h"
#include "batchlib/records/id_lists.h"

namespace qpath {

namespace {

char emptyText[1] = "";

char *textOf(char *s) {
    return s != nullptr ? s : emptyText;
}

}  // namespace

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
    req.reasonLevel = o.display.pendReasonLevel;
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
    addIdValuePair(&req.extValues, EXT_AFFINITY, o.display.affinityFlag ? "affinity" : "");
    addIdValuePair(&req.extValues, EXT_DATA,
                   o.display.dataFlag || o.display.portalMode == MODE_PORTAL ? "data" : "");
    addIdValuePair(&req.extValues, EXT_EST_TIME, o.display.estimatedTimeFlag ? "estTime" : "");
}

}  // namespace qpath
