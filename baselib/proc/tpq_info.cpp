// Process-information files of the process-information daemon.
#include "baselib/proc/tpq_info.h"

#include <inttypes.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "baselib/proc/control_pipe.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "winlib/identity.h"

tpqParamEnt tpqParams[TPQ_PARAM_COUNT + 1] = {
    {"ZAN_TPQ_INFODIR", nullptr},
    {"ZAN_TPQ_SLEEPTIME", nullptr},
    {"ZAN_HXD_DEBUG", nullptr},
    {"ZAN_LOGDIR", nullptr},
    {"ZAN_TPQ_SLEEPTIME_UPDATE", nullptr},
    {"ZAN_TPQ_SWAP_REPORT", nullptr},
    {"ZQV_TPQ_INFODIR", nullptr},
    {"ZQV_TPQ_SLEEPTIME", nullptr},
    {"ZQV_HXD_DEBUG", nullptr},
    {"ZQV_TPQ_SLEEPTIME_UPDATE", nullptr},
    {"ZQV_LOGDIR", nullptr},
    {"ZQV_CALL_TPQ_SELECT_TIMEOUT", nullptr},
    {"ZQV_DAEMON_NICE_TPQ", nullptr},
    {"ZQV_DAEMON_NICE_HXD", nullptr},
    {"ZQV_TPQ_IGNORE_SPECIAL_PROCESS", nullptr},
    {nullptr, nullptr},
};

namespace {

std::mutex tpqLock;
char tpqPath[1024];
bool tpqPathSet = false;

const char *systemHostName() {
    static char name[256];
    if (gethostname(name, sizeof name - 1) != 0)
        return nullptr;
    name[sizeof name - 1] = '\0';
    return name;
}

tpqHostNameFn tpqHostName = systemHostName;

const char *tpqValue(int i) {
    return tpqParams[i].value;
}

}  // namespace

tpqHostNameFn setTPQHostNameFn(tpqHostNameFn fn) {
    std::lock_guard<std::mutex> g(tpqLock);
    tpqHostNameFn old = tpqHostName;
    tpqHostName = fn ? fn : systemHostName;
    return old;
}

void tpqResetInfoDir_() {
    std::lock_guard<std::mutex> g(tpqLock);
    tpqPathSet = false;
    tpqPath[0] = '\0';
}

const char *getTPQInfoDir() {
    std::lock_guard<std::mutex> g(tpqLock);
    if (tpqPathSet)
        return tpqPath;
    const char *host = tpqHostName();
    if (host == nullptr) {
        if (logClassMask & LC_TPQ)
            logMessage(LOG_DEBUG, "%s: qwz_getmyhostname2() failed: %m", "getTPQInfoDir()");
        return nullptr;
    }
    if (tpqValue(TPQ_ZAN_TPQ_INFODIR))
        snprintf(tpqPath, sizeof tpqPath, "%s/tpq.info.%s", tpqValue(TPQ_ZAN_TPQ_INFODIR), host);
    else if (tpqValue(TPQ_ZAN_HXD_DEBUG) && tpqValue(TPQ_ZAN_LOGDIR))
        snprintf(tpqPath, sizeof tpqPath, "%s/tpq.info.%s", tpqValue(TPQ_ZAN_LOGDIR), host);
    else if (tpqValue(TPQ_ZAN_HXD_DEBUG))
        snprintf(tpqPath, sizeof tpqPath, "/tmp/tpq.info.%s.%d", host,
                 static_cast<int>(nt::getuid()));
    else
        snprintf(tpqPath, sizeof tpqPath, "/tmp/tpq.info.%s", host);
    tpqPathSet = true;
    return tpqPath;
}

const char *getTPQInfoDirFor(const char *infoDir, const char *hxdDebug, const char *logDir) {
    char *saved[3] = {tpqParams[TPQ_ZAN_TPQ_INFODIR].value, tpqParams[TPQ_ZAN_HXD_DEBUG].value,
                      tpqParams[TPQ_ZAN_LOGDIR].value};
    tpqParams[TPQ_ZAN_TPQ_INFODIR].value = const_cast<char *>(infoDir);
    tpqParams[TPQ_ZAN_HXD_DEBUG].value = const_cast<char *>(hxdDebug);
    tpqParams[TPQ_ZAN_LOGDIR].value = const_cast<char *>(logDir);
    const char *path = getTPQInfoDir();
    tpqParams[TPQ_ZAN_TPQ_INFODIR].value = saved[0];
    tpqParams[TPQ_ZAN_HXD_DEBUG].value = saved[1];
    tpqParams[TPQ_ZAN_LOGDIR].value = saved[2];
    return path;
}

int tpqLineFormat(char *buf) {
    // Four ints, two unsigned longs, two longs, three unsigned 64-bit
    // numbers and two ints.
    sprintf(buf, "%s %s %s %s %s\n", "%d %d %d %d %lu %lu %ld %ld", "%" PRIu64, "%" PRIu64,
            "%" PRIu64, "%d %d");
    return 13;
}

jRusage *getJInfo_(void *, int *pid) {
    auto *usage = static_cast<jRusage *>(calloc(1, sizeof(jRusage)));
    if (usage == nullptr) {
        logMessage(LOG_ERR, "%s: malloc failed: %m", "lib.tpq/getJInfo_()");
        return nullptr;
    }
    if (pid == nullptr || procGetRusage_(*pid, usage, CNTL_OPT_JOB) != 0) {
        if (logClassMask & LC_TPQ)
            logMessage(LOG_DEBUG,
                       "lib.tpq/getJInfo_(): procGetRusage_() failed or the corresponding "
                       "job<PID=%d> has been killed",
                       pid ? *pid : 0);
        freeJInfo(usage);
        return nullptr;
    }
    return usage;
}

void freeJInfo(jRusage *usage) {
    if (usage == nullptr)
        return;
    free(usage->pidInfo);
    free(usage->pgid);
    free(usage);
}

int tpqStubTrue_() {
    return 1;
}

int tpqStubFalse_() {
    return 0;
}
