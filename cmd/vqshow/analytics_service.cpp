// The analytics service of vqshow's query paths.
#include "cmd/vqshow/analytics_service.h"

#include <cstdlib>
#include <cstring>

#include "baselib/comm/channel.h"
#include "batchlib/client/vantage_conn.h"
#include "batchlib/records/job_info.h"
#include "cmd/vqshow/output/vtg_figures.h"

namespace qpath {

namespace {

// The analytics server: connectVantageServer fills it at start-up, and
// getJobStorageIO again when it reconnects.
char vtgHost[1025];
int vtgPort = 0;
char *vtgUrl = nullptr;  // 4096 bytes once the service is set up

}  // namespace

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

}  // namespace qpath
