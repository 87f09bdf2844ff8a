// Small services of vqshow: the administrator test, a cluster named in the
// -m host list, the eligible-pending tracking query, the inside-a-batch-job
// test, the query time-out handler and the usage exit.
#include "cmd/vqshow/cmd_services.h"

#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/cluster/cluster_info.h"
#include "baselib/cluster/hxd_exchange.h"
#include "baselib/conf/host_range.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/str_util.h"
#include "batchlib/client/batch_param_query.h"
#include "batchlib/client/job_query.h"
#include "batchlib/records/zjq_errno.h"
#include "cmd/vqshow/cmd_help.h"
#include "cmd/vqshow/output/output_buffer.h"
#include "winlib/identity.h"
#include "winlib/nt_log.h"

int clusterNamedInHostList = 0;
int trackEligiblePendInfo = 0;

namespace {
int paramsToFetch = 1;
constexpr int MAX_HOST_NAMES = 512;

void freeNames(char **names, int count) {
    if (names == nullptr)
        return;
    for (int i = 0; i < count; ++i) std::free(names[i]);
    std::free(names);
}
}  // namespace

int isZQVAdmin() {
    const char *cluster = qwz_getclustername();
    if (cluster == nullptr) {
        if (logClassMask & LC_TRACE)
            logMessage(LOG_ERR, "%s: qwz_getclustername(): %m", "isZQVAdmin");
        return 0;
    }
    int count = 0;
    clusterInfoRec *info = qwz_clusterinfo(nullptr, &count, nullptr, 0, 0);
    if (info == nullptr) {
        if (logClassMask & LC_TRACE)
            logMessage(LOG_ERR, "%s: qwz_clusterinfo(): %m", "isZQVAdmin");
        return 0;
    }
    char user[512] = "";
    if (getZQVUser_(user, sizeof user) != 0) {
        logMessage(LOG_ERR, "%s: %s() failed. %M.", "isZQVAdmin", "getZQVUser_");
        return 0;
    }
    bool local = false;
    for (int i = 0; i < count && !local; ++i)
        local = std::strcmp(info[i].clusterName, cluster) == 0;
    if (!local)
        return 0;
    for (int k = 0; k < info[0].adminCount; ++k)
        if (info[0].adminList[k] != nullptr && strcasecmp(info[0].adminList[k], user) == 0)
            return 1;
    return 0;
}

void applyClusterHostOption(char ***clusters, int n, const char *hosts) {
    if (clusters == nullptr || *clusters == nullptr || n <= 0 || hosts == nullptr)
        return;
    char **names = nullptr;
    int count = 0;
    const std::string text(hosts);
    size_t pos = 0;
    while ((pos = text.find_first_not_of(" \t", pos)) != std::string::npos) {
        size_t end = text.find_first_of(" \t", pos);
        const std::string word = text.substr(pos, end - pos);
        pos = end;
        const int had = count;
        int error = 0;
        if (expandCondensedHostsMax_(word.c_str(), &count, MAX_HOST_NAMES, &error, &names) != 0) {
            zjqerrno = error;
            freeNames(names, names != nullptr ? had : 0);
            return;
        }
    }
    const char *cluster = nullptr;
    for (int i = 0; i < count && cluster == nullptr; ++i)
        if (qwz_isknowncluster(names[i]) == 1)
            cluster = names[i];
    if (cluster != nullptr) {
        clusterNamedInHostList = 1;
        char **fresh = static_cast<char **>(std::calloc(n + 1, sizeof(char *)));
        bool ok = fresh != nullptr;
        for (int i = 0; ok && i < n; ++i) ok = (fresh[i] = putstr_(cluster)) != nullptr;
        if (ok) {
            freeNames(*clusters, n);
            *clusters = fresh;
        } else if (fresh != nullptr) {
            freeNames(fresh, n);  // unset slots are null
        }
    }
    freeNames(names, count);
}

void fetchTrackEligiblePendInfo() {
    if (!paramsToFetch)
        return;
    paramsToFetch = 0;
    batchParamRec *params = zjq_getparams(nullptr, nullptr, isInsideBatchJob() ? 1 : 0);
    trackEligiblePendInfo = params != nullptr && params->TRACK_ELIGIBLE_PENDINFO != 0;
}

int isInsideBatchJob() {
    if (std::getenv("ZJQ_JOBID") == nullptr)
        return 0;
    const char *interactive = std::getenv("ZJQ_INTERACTIVE");
    return interactive != nullptr && strcasecmp(interactive, "y") == 0 ? 0 : 1;
}

void jobInfoTimeoutHandler(int) {
    // _exit leaves what the output buffer holds unwritten: what stdout's
    // default buffer would have written by now goes out first, as it would
    // have.
    outWriteDefaultPart();
    static const char msg[] = "Timeout receiving job information from the server.\n";
    ssize_t ignored = write(STDERR_FILENO, msg, sizeof msg - 1);
    (void)ignored;
    zjq_closejobinfo();
    _exit(255);
}

void usageExit(const char *cmd) {
    if (prtCmdHelp(cmd, nullptr, vqshowHelpTable) == 0)
        std::fprintf(stderr, "%s %s\n", cmd != nullptr ? cmd : "",
                     "-h[elp] [all] [description] [category_name ...] [-option_name ...]");
    std::exit(255);
}
