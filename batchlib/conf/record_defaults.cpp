// Defaults, copies and release of the reader's host records.
#include "batchlib/conf/record_defaults.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "baselib/runtime/log.h"
#include "baselib/runtime/str_util.h"
#include "batchlib/client/host_info_query.h"
#include "batchlib/codec/user_info_xdr.h"
#include "batchlib/conf/file_readers.h"
#include "batchlib/conf/reader_state.h"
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

// Completed later: the user name is the only member freed.
void freeUserInfoEntPtr(userInfoEnt *user) {
    if (user == nullptr)
        return;
    std::free(user->user);
    std::free(user);
}

// Completed later: no default host is kept.
int assignHostDefaultValue(hostInfoEnt *, int mode) {
    return mode != 0 ? 0 : -1;
}

// Completed later: the result record is prepared, no user is added.
int setDefaultUser() {
    return handleUserMem();
}

// Completed later: the tables hold nothing yet, so only the arrays go.
int handleUserMem() {
    if (readerUsersConf == nullptr) {
        readerUsersConf = static_cast<usersFileConf *>(std::calloc(1, sizeof(usersFileConf)));
        if (readerUsersConf == nullptr) {
            logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", "handleUserMem", "malloc",
                       static_cast<int>(sizeof(usersFileConf)));
            zjqerrno = ZJQE_ERROR_97;
            return -1;
        }
    }
    freeUsersFileConf(readerUsersConf, 1);
    freeUserTables(0);
    return 0;
}

// Completed later: the tables hold nothing yet, so only the arrays go.
int handleHostMem() {
    if (readerHostsConf == nullptr) {
        readerHostsConf = static_cast<hostsFileConf *>(std::calloc(1, sizeof(hostsFileConf)));
        if (readerHostsConf == nullptr) {
            logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", "handleHostMem", "malloc",
                       static_cast<int>(sizeof(hostsFileConf)));
            zjqerrno = ZJQE_ERROR_97;
            return -1;
        }
    }
    freeHostsFileConf(readerHostsConf, 1);
    freeHostTables(0);
    return 0;
}

// Completed later: the records' members stay.
void freeUsersFileConf(usersFileConf *conf, int) {
    if (conf == nullptr)
        return;
    std::free(conf->ugroups);
    std::free(conf->users);
    std::free(conf->spareNames);
    std::free(conf->userMapping);
    *conf = usersFileConf{};
}

// Completed later: the records' members stay.
void freeHostsFileConf(hostsFileConf *conf, int) {
    if (conf == nullptr)
        return;
    std::free(conf->hosts);
    std::free(conf->hparts);
    std::free(conf->hgroups);
    *conf = hostsFileConf{};
    std::free(batchHostsPatternList);
    batchHostsPatternList = nullptr;
}

// Completed later: the tables hold nothing yet.
void freeUserTables(int) {}

// Completed later: the tables hold nothing yet but the pattern text.
void freeHostTables(int) {
    std::free(batchHostsPatternText);
    batchHostsPatternText = nullptr;
}
