// Start-up helpers: invoked command, CPU-binding environment, virtual-cluster
// daemons and the lookup of this host's cluster file.
#include "baselib/conf/invoke_cmd.h"

#include <arpa/inet.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/conf/cluster_host.h"
#include "baselib/conf/conf_line.h"
#include "baselib/conf/env_query.h"
#include "baselib/conf/params.h"
#include "baselib/conf/shared_file.h"
#include "baselib/hostnames/host_cache.h"
#include "baselib/runtime/env_vars.h"
#include "baselib/runtime/errors.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/log_files.h"
#include "winlib/posix.h"
#include "winlib/qwz_errno.h"

namespace {

struct threadVar {
    std::int32_t kind;
    std::int32_t tag;
    const char *variable;
};

const threadVar threadVars[] = {
    {1, 0, "QHUBD_MAIN"},
    {1, 1, "QHUBD_ESTDRV"},
    {1, 2, "QHUBD_CONN"},
    {1, 3, "QHUBD_LOG"},
    {1, 6, "QHUBD_OTHER"},
    {2, 0, "QPLANNERD_MAIN"},
    {2, 4, "QPLANNERD_ESTIMATOR"},
    {2, 6, "QPLANNERD_OTHER"},
    {3, 0, "HXD_MAIN"},
    {3, 5, "HXD_UDP"},
    {3, 6, "HXD_OTHER"},
};

const char *threadVariable(std::int32_t kind, std::int32_t tag) {
    for (const threadVar &invokeCmdRow : threadVars)
        if (invokeCmdRow.kind == kind && invokeCmdRow.tag == tag)
            return invokeCmdRow.variable;
    return nullptr;
}

constexpr size_t CPU_TEXT_MAX = 511;
constexpr const char *VC_FUNC = "startVirtualClusterDaemons()";

bool virtualDaemon = false;
std::string virtualHostName;

void defaultSpawn(const char *path, char **argv) {
    pid_t pid = nt::fork();
    if (pid == 0) {
        execThrough(path, argv, [](const char *p, char *const a[]) { return execv(p, a); });
        logMessage(LOG_DEBUG, "%s: Failed to exec child, %m", VC_FUNC);
        std::_Exit(-1);
    }
    if (pid > 0)
        usleep(1000 * 1000);
}

virtualSpawnFn spawnDaemon = defaultSpawn;

const char *invokeCmdRow(int index) {
    return baseParams[index].value;
}

// Opens the daemon's log for a virtual daemon.
void openVirtualLog(const char *daemon, int mode) {
    bool zan = isZanDaemonMode() != 0;
    const char *dir = invokeCmdRow(zan ? BP_ZAN_LOGDIR : BP_ZQV_LOGDIR);
    if (mode < 2)
        openMainLogStamped(daemon, dir, 0, invokeCmdRow(zan ? BP_ZAN_LOG_MASK : BP_ZQV_LOG_MASK));
    else
        openMainLogStamped(daemon, dir, 1, "LOG_DEBUG");
}

void logRunning(const char *daemon) {
    logMessage(LOG_DEBUG, "%s: VIRTUAL <%s> on virtualHost=<%s> running in virtualCluster", VC_FUNC,
               daemon, virtualHostName.c_str());
}

}  // namespace

void initInvokeCmd(int argc, char **argv, const char *banner) {
    if (argc < 1 || argv == nullptr || argv[0] == nullptr)
        return;
    const char *slash = std::strrchr(argv[0], '/');
    putEnvVar("ZQV_INVOKE_CMD", slash != nullptr ? slash + 1 : argv[0]);
    if (argc >= 2 && argv[1] != nullptr && std::strcmp(argv[1], "-V") == 0) {
        std::fputs(banner != nullptr ? banner : "", stderr);
        std::fflush(stderr);
        std::exit(0);
    }
}

void cpuBindInfo2Env(const cpuBindInfo *info) {
    if (info == nullptr)
        return;
    for (int i = 0; i < info->count && info->entries != nullptr; ++i) {
        const cpuBindEntry &entry = info->entries[i];
        if (entry.kind < 1 || entry.kind > 3)
            continue;
        const char *variable = threadVariable(entry.kind, entry.tag);
        if (variable == nullptr) {
            logMessage(LOG_ERR, "%s: Unknown thread/process tag <%d>", "cpuBindInfo2Env",
                       entry.tag);
            continue;
        }
        std::string text;
        for (int k = 0; k < entry.numCpus && entry.cpuIds != nullptr; ++k) {
            std::string id = std::to_string(entry.cpuIds[k]);
            if (text.size() + id.size() > CPU_TEXT_MAX)
                break;
            text += id;
            text += ' ';
        }
        if (!text.empty())
            text.pop_back();
        putEnvVar(variable, text.c_str());
    }
    putEnvVar("ZQV_INTELLIGENT_CPU_BIND_ENABLED", "Y");
}

void freeCpuBindInfo(cpuBindInfo *info) {
    if (info == nullptr)
        return;
    for (int i = 0; i < info->count && info->entries != nullptr; ++i)
        std::free(info->entries[i].cpuIds);
    std::free(info->entries);
    std::free(info);
}

int execThrough(const char *path, char *const argv[], execFn fn) {
    return fn(path, argv);
}

virtualSpawnFn setVirtualDaemonSpawner(virtualSpawnFn spawn) {
    virtualSpawnFn old = spawnDaemon;
    spawnDaemon = spawn != nullptr ? spawn : defaultSpawn;
    return old;
}

int isVirtualClusterDaemon() {
    return virtualDaemon ? 1 : 0;
}

const char *getVirtualHostName() {
    return virtualHostName.c_str();
}

void startVirtualClusterDaemons(const char *daemon, char **argv, int argc, int mode) {
    if (daemon == nullptr)
        return;
    if (virtualDaemon) {
        openVirtualLog(daemon, mode);
        logRunning(daemon);
        return;
    }
    const char *confDir = invokeCmdRow(isZanEnabled() ? BP_ZAN_CONFDIR : BP_ZQV_CONFDIR);
    char path[1024];
    int n = std::snprintf(path, sizeof path, "%s/%s", confDir != nullptr ? confDir : "", "hostmap");
    FILE *fp = n >= 0 && n < static_cast<int>(sizeof path) ? std::fopen(path, "r") : nullptr;
    if (fp == nullptr) {
        logMessage(LOG_DEBUG,
                   "%s VIRTUAL daemon running in virtualCluster but hostmap file not found %m",
                   VC_FUNC);
        return;
    }
    int basePort = ntohs(getHxdPort());
    bool zan = isZanDaemonMode() != 0;
    const char *serverDir = invokeCmdRow(zan ? BP_ZAN_SERVERDIR : BP_ZQV_SERVERDIR);
    std::string program = std::string(serverDir != nullptr ? serverDir : "") + "/" + daemon;
    const char *local = qwz_getmyhostname2();

    int lineNum = 0;
    char *line;
    while (local != nullptr && (line = getNextNonBlankLine(fp, &lineNum, 1)) != nullptr) {
        char *cursor = line;
        char *host = getNextWord(&cursor);
        if (host == nullptr || strcasecmp(host, local) != 0)
            continue;
        std::string hostName = host;
        char *count = getNextWord(&cursor);
        if (count == nullptr) {
            logMessage(LOG_DEBUG,
                       "%s: VIRTUAL Found myself in hostmap file but no daemons to start up",
                       VC_FUNC);
            break;
        }
        int daemons = std::atoi(count);
        virtualDaemon = true;
        virtualHostName = hostName + ":" + std::to_string(basePort);
        openVirtualLog(daemon, 0);
        logRunning(daemon);
        for (int i = 1; i <= daemons; ++i) {
            std::string vhost = hostName + ":" + std::to_string(basePort + 10 * i);
            int argCount = argc > 0 && argv != nullptr ? argc : 0;
            size_t bytes = sizeof(char *) * static_cast<size_t>(argCount + 3);
            auto **vec = static_cast<char **>(std::malloc(bytes));
            if (vec == nullptr) {
                logMessage(LOG_ERR, "%s: VIRTUAL malloc failed for <%d> bytes", VC_FUNC,
                           static_cast<int>(bytes));
                continue;
            }
            for (int k = 0; k < argCount; ++k) vec[k] = argv[k];
            vec[argCount] = const_cast<char *>("-m");
            vec[argCount + 1] = vhost.data();
            vec[argCount + 2] = nullptr;
            spawnDaemon(program.c_str(), vec);
            std::free(vec);
        }
        break;
    }
    std::fclose(fp);
}

clusterConf *getMyClusterConf(const char *clusterName, qwzInfo *info) {
    const char *local = qwz_getmyhostname2();
    if (local == nullptr) {
        printLibError("qwz_getmyhostname2");
        return nullptr;
    }
    bool trace = (logClassMask & LC_TRACE) != 0;
    clusterConf *conf = qwz_readcluster_ex(clusterName, info, 0);
    if (conf == nullptr) {
        if (trace)
            logMessage(LOG_DEBUG, "qwz_readcluster <%s> failed: %M",
                       clusterName != nullptr ? clusterName : "");
        if (qwzerrno == QWZE_NO_ERR)
            qwzerrno = QWZE_BAD_ENV;
        return nullptr;
    }
    for (int i = 0; i < conf->numHosts && conf->hosts != nullptr; ++i) {
        const char *host = conf->hosts[i].hostName;
        if (trace)
            logMessage(LOG_DEBUG, " Host[%d]: %s", i, host);
        if (equalHostName_(host, local) == 0)
            continue;
        if (trace) {
            const clusterConfInfo *ci = conf->clinfo;
            int nAdmins = ci != nullptr ? ci->numAdmins : 0;
            logMessage(LOG_DEBUG, "Local host %s belongs to cluster %s, nAdmins %d", local,
                       ci != nullptr ? ci->clusterName : "", nAdmins);
            for (int k = 0; k < nAdmins && ci->admins != nullptr; ++k)
                logMessage(LOG_DEBUG, "Admin[%d]: %s", k, ci->admins[k]);
        }
        return conf;
    }
    return nullptr;
}

// ---- The DISPLAY value and the product banner ----

const char *fixDisplayEnv(const char *text) {
    static std::string fixed;
    constexpr char prefix[] = "DISPLAY=";
    if (text == nullptr || std::strncmp(text, prefix, sizeof prefix - 1) != 0) {
        return text;
    }
    const char *value = text + sizeof prefix - 1;
    if (std::strncmp(value, "unix:", 5) == 0) {
        value += 4;
    } else if (std::strncmp(value, "localhost:", 10) == 0) {
        value += 9;
    }
    if (*value != ':') {
        return text;
    }
    const char *host = qwz_getmyhostname2();
    if (host == nullptr) {
        return text;
    }
    fixed = std::string("DISPLAY=") + host + value;
    return fixed.c_str();
}

namespace {

const char bannerText[] =
    "ZQV 10.1.0.14, Mar 02 2026\n"
    "Copyright ZQV Systems 1992, 2026. All rights reserved.\n"
    "Use, duplication or disclosure is restricted by the licence agreement.\n"
    "\n"
    "  binary type: win64\n";

const char legacyBannerText[] =
    "Tarnwell ZQV 10.1.0.14, Mar 02 2026\n"
    "Copyright Tarnwell Computing 1992, 2026. All rights reserved.\n"
    "Use, duplication or disclosure is restricted by the licence agreement.\n"
    "\n"
    "  binary type: win64\n";

}  // namespace

const char *versionBannerText() {
    return isLegacyNamingConfigured() ? legacyBannerText : bannerText;
}

// The product banner is only looked up when it is printed.
void initInvokeCmdV(int argc, char **argv) {
    const bool printsBanner = argc >= 2 && argv != nullptr && argv[0] != nullptr &&
                              argv[1] != nullptr && std::strcmp(argv[1], "-V") == 0;
    const char *banner = nullptr;
    if (printsBanner)
        banner = versionBannerText();
    initInvokeCmd(argc, argv, banner);
}
