// The administrator test of vqshow: the caller against the administrators of
// the local cluster.
#include "cmd/vqshow/admin_check.h"

#include <strings.h>

#include <cstring>

#include "baselib/cluster/cluster_info.h"
#include "baselib/cluster/hxd_exchange.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "winlib/identity.h"
#include "winlib/nt_log.h"

int isZQVAdmin() {
    const char *cluster = qwz_getclustername();
    if (cluster == nullptr) {
        if (logClassOn(LC_TRACE))
            logMessage(LOG_ERR, "%s: qwz_getclustername(): %m", "isZQVAdmin");
        return 0;
    }
    int count = 0;
    clusterInfoRec *info = qwz_clusterinfo(nullptr, &count, nullptr, 0, 0);
    if (info == nullptr) {
        if (logClassOn(LC_TRACE))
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
