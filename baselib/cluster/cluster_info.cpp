// The cluster-information calls of the load-information client.
#include "baselib/cluster/cluster_info.h"

#include "baselib/cluster/hxd_exchange.h"

#include "winlib/qwz_errno.h"

// Completed later with the load-information client: no daemon is reachable.
clusterInfo *qwz_clusterinfo(char **, int *count, char **, int, int) {
    if (count)
        *count = 0;
    qwzerrno = QWZE_HXD_DOWN;
    return nullptr;
}

// Completed later with the load-information client: the list is empty.
int qwz_isknowncluster(const char *) {
    return 0;
}

// Completed later with the load-information client: no master is known.
const char *qwz_getmastername() {
    return hxdMasterName_();
}

// Completed later with the load-information client: no host type is known.
const char *qwz_gethosttype(const char *) {
    qwzerrno = QWZE_HXD_DOWN;
    return nullptr;
}
