// Configuration from the master load daemon: the rows the local files, the
// registry and the environment leave empty are filled from the master's copy
// of zqv.conf (or zan.conf).
#include "baselib/cluster/master_conf.h"

#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "baselib/cluster/hxd_call.h"
#include "baselib/cluster/hxd_conf_req.h"
#include "baselib/conf/conf_line.h"
#include "baselib/conf/env_query.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/log_files.h"
#include "winlib/qwz_errno.h"

// The reply is not authenticated: a row naming what is run, where it is run
// from, or where secrets are read from keeps what this host configured (or
// stays unset).
const char *const hxdRefusedParams[] = {
    "ZQV_RSH",                // remote shell command
    "ZAN_RSH",                // its twin
    "ZQV_REMOTE_COPY_CMD",    // remote copy command
    "ZQV_EVENT_PROGRAM",      // program started for events
    "ZQV_AUTH",               // selects the external authentication program
    "ZQV_SERVERDIR",          // daemons and helper programs
    "ZAN_SERVERDIR",          // its twin
    "ZQV_EXT_SERVERDIR",      // extension programs
    "ZQV_BINDIR",             // commands
    "ZAN_BINDIR",             // its twin
    "ZQV_LIBDIR",             // libraries and plug-ins
    "ZAN_LIBDIR",             // its twin
    "ZQV_VORTA_INSTALL_DIR",  // programs of the portal client
    "ZQV_SECUREDIR",          // the sudoers file
    "ZQV_PASSWD_DIR",         // the password store
    "ZQV_KRB_SRVTAB_FILE",    // the Kerberos service key table
    "ZQV_DCE_KEYFILE",        // the DCE key file
    nullptr,
};

int isHxdRefusedParam(const char *name) {
    if (name == nullptr)
        return 0;
    for (const char *const *p = hxdRefusedParams; *p != nullptr; ++p)
        if (std::strcmp(*p, name) == 0)
            return 1;
    return 0;
}

namespace {

constexpr unsigned HXD_RETRY_WAIT = 10;

int retryCount = 6;
bool masterZanEnabled = true;

int defaultCall(confEnvFetch *request, confEnvFetch *reply, int options) {
    return callHxd_(HXD_GET_CONF_ENV, request, xdr_confEnvFetch, reply, xdr_confEnvFetch, nullptr,
                    options, nullptr);
}

void defaultSleep(unsigned seconds) {
    sleep(seconds);
}

hxdConfCallFn confCall = defaultCall;
hxdConfSleepFn confSleep = defaultSleep;

char *&row(int index) {
    return baseParams[index].value;
}

// The twins agree, the ZAN side winning when ZAN is enabled.
void agree(int zqvRow, int zanRow) {
    if (isZanEnabled())
        syncParamPair(&row(zqvRow), &row(zanRow));
    else
        syncParamPair(&row(zanRow), &row(zqvRow));
}

bool nonEmpty(const char *value) {
    return value != nullptr && *value != '\0';
}

int unreachableError() {
    return isZanDaemonMode() ? QWZE_ZAN_MASTER_LIST : QWZE_SERVER_HOSTS_CONF;
}

// A whole decimal number of 1 or more, else 0.
int positiveNumber(const char *text) {
    if (text == nullptr || *text == '\0')
        return 0;
    char *end = nullptr;
    long n = std::strtol(text, &end, 10);
    if (*end != '\0' || n < 1 || n > 1000000)
        return 0;
    return static_cast<int>(n);
}

// Fills the empty rows of that name in one list; false when memory runs out.
bool fillEmptyRows(confParamEnt *list, const char *key, const char *value) {
    return list == nullptr || setListValue(key, value, list, 0) != 0;
}

}  // namespace

hxdConfCallFn setHxdConfCall(hxdConfCallFn call) {
    hxdConfCallFn old = confCall;
    confCall = call != nullptr ? call : defaultCall;
    return old;
}

hxdConfSleepFn setHxdConfSleep(hxdConfSleepFn wait) {
    hxdConfSleepFn old = confSleep;
    confSleep = wait != nullptr ? wait : defaultSleep;
    return old;
}

int loadConfFromHxd(confParamEnt *listA, confParamEnt *listB) {
    bool zanSide = isZanDaemonMode() != 0;
    const char *envLogDir = std::getenv(zanSide ? "ZAN_LOGDIR" : "ZQV_LOGDIR");
    agree(BP_ZQV_DEBUG_HXD, BP_ZAN_DEBUG_HXD);
    agree(BP_ZQV_TIME_HXD, BP_ZAN_TIME_HXD);
    agree(BP_ZQV_HXD_DEBUG, BP_ZAN_HXD_DEBUG);
    setLogClassMask(row(BP_ZQV_DEBUG_HXD), row(BP_ZQV_TIME_HXD));
    int console = 1;
    if (envLogDir != nullptr) {
        char *copy = strdup(envLogDir);
        if (copy == nullptr) {
            qwzerrno = QWZE_MALLOC;
            return -1;
        }
        char *&slot = row(zanSide ? BP_ZAN_LOGDIR : BP_ZQV_LOGDIR);
        std::free(slot);
        slot = copy;
        const char *debug = row(BP_ZQV_HXD_DEBUG);
        console = debug != nullptr && std::strcmp(debug, "2") == 0 ? 1 : 0;
    }
    ns_init_wrapper();
    openMainLog("hxd", row(zanSide ? BP_ZAN_LOGDIR : BP_ZQV_LOGDIR), console,
                row(zanSide ? BP_ZAN_LOG_MASK : BP_ZQV_LOG_MASK));
    return readhxdconfenv(listA, listB);
}

int readhxdconfenv(confParamEnt *listA, confParamEnt *listB) {
    if (!nonEmpty(row(BP_ZQV_MASTER_LIST)) && !nonEmpty(row(BP_ZAN_MASTER_LIST)) &&
        !nonEmpty(row(BP_ZQV_SERVER_HOSTS))) {
        qwzerrno = unreachableError();
        return -1;
    }
    ns_init_wrapper();

    confEnvFetch request{};
    confEnvFetch reply{};
    std::strcpy(request.fileName, isZanEnabled() ? "zan.conf" : "zqv.conf");

    agree(BP_ZQV_GETCONF_MAX, BP_ZAN_GETCONF_MAX);
    if (int n = positiveNumber(row(BP_ZQV_GETCONF_MAX)); n > 0)
        retryCount = n;

    const char *tcp = row(BP_ZQV_CALL_HXD_WITH_TCP);
    bool useTcp = tcp != nullptr && strcasecmp(tcp, "y") == 0;
    int rc = confCall(&request, &reply, 0);
    for (int retry = 0; rc != 0 && retry < retryCount; ++retry) {
        if ((logClassMask & (LC_TRACE | LC_COMM)) != 0)
            logMessage(LOG_DEBUG,
                       "readhxdconfenv: fails to get conf from master: retry in 10 seconds");
        confSleep(HXD_RETRY_WAIT);
        freeConfEnvFetch(&reply);
        rc = confCall(&request, &reply, retry > 0 && useTcp ? HXD_OPT_TCP : 0);
    }
    if (rc != 0) {
        freeConfEnvFetch(&reply);
        qwzerrno = unreachableError();
        return -1;
    }
    char *content = reply.content;
    reply.content = nullptr;
    freeConfEnvFetch(&reply);
    if (content == nullptr) {
        qwzerrno = QWZE_INTERNAL;
        return -1;
    }

    int badError = 0;
    int lineNum = 0;
    char *cursor = content;
    char *line;
    while ((line = getNextNonBlankLineStr(&cursor, &lineNum, 1)) != nullptr) {
        char *key;
        char *value;
        if (parseConfLine(line, &key, &value) < 0) {
            if (badError == 0)
                badError = qwzerrno;
            continue;
        }
        if (std::strcmp(key, "ZQV_ENABLE_ZAN") == 0 && strcasecmp(value, "n") == 0)
            masterZanEnabled = false;
        if (!isNameInList(key, listA) && !isNameInList(key, listB))
            continue;
        if (isHxdRefusedParam(key)) {
            logMessage(LOG_WARNING, "%s: %s from the master's configuration is not used",
                       "readhxdconfenv", key);
            continue;
        }
        if (!fillEmptyRows(listA, key, value) || !fillEmptyRows(listB, key, value)) {
            std::free(content);
            qwzerrno = QWZE_MALLOC;
            return -1;
        }
    }
    std::free(content);
    if (badError != 0) {
        qwzerrno = badError;
        return -1;
    }
    bool localZan = isZanEnabled() != 0;
    if (localZan != masterZanEnabled) {
        logMessage(LOG_ERR,
                   "readhxdconfenv(): The administrator has %s ZAN for this cluster. You cannot "
                   "%s ZAN on a compute host only. Modify ZQV_ENABLE_ZAN in zqv.conf on this host "
                   "to match what is set on the master host for this cluster (ZQV_ENABLE_ZAN=%s).",
                   masterZanEnabled ? "enabled" : "disabled", localZan ? "enable" : "disable",
                   masterZanEnabled ? "Y" : "N");
        return -1;
    }
    return 0;
}
