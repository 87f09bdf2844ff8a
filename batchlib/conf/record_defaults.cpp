// Defaults, copies and release of the reader's host records.
#include "batchlib/conf/record_defaults.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "baselib/runtime/log.h"
#include "baselib/runtime/str_util.h"
#include "batchlib/client/host_info_query.h"
#include "batchlib/records/zjq_errno.h"

void initHostInfoEnt(hostInfoEnt *host) {
    if (host == nullptr)
        return;
    *host = hostInfoEnt{};
    host->cpuFactor = 2147483648.0f;
    host->maxUserJobs = INT_MAX;
    host->maxJobs = INT_MAX;
    host->figure1 = host->figure2 = host->figure3 = host->figure4 = INT_MAX;
    host->migThreshold = INT_MAX;
    host->exitRate = 2147483648.0f;
}

int copyHostInfo(hostInfoEnt *target, const hostInfoEnt *source) {
    if (target == nullptr || source == nullptr)
        return -1;
    if (copyHostInfo(target, source, source->host != nullptr ? source->host : "") != 0)
        return -1;
    target->busySched = target->busyStop = nullptr;
    target->figureA = target->figureB = nullptr;
    target->numNetwork = 0;
    target->networkInfoArray = nullptr;
    target->topology = nullptr;
    target->gpuInfo = nullptr;
    target->hostAttrInfo = {};
    target->windows = source->windows != nullptr ? strdup(source->windows) : nullptr;
    target->affinity = source->affinity != nullptr ? strdup(source->affinity) : nullptr;
    if ((source->windows != nullptr && target->windows == nullptr) ||
        (source->affinity != nullptr && target->affinity == nullptr)) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", "copyHostInfo", "malloc");
        freeHostInfoEnt(target);
        zjqerrno = ZJQE_NO_MEM;
        return -1;
    }
    return 0;
}

void freeHostInfoEnt(hostInfoEnt *host) {
    if (host == nullptr)
        return;
    std::free(host->host);
    std::free(host->loadSched);
    std::free(host->loadStop);
    std::free(host->windows);
    std::free(host->textFigure);
    std::free(host->affinity);
    host->host = host->windows = host->textFigure = host->affinity = nullptr;
    host->loadSched = host->loadStop = nullptr;
}
