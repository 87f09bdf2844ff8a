// Host-name ranges: condensed host expressions such as host[1-10,15].
#include "baselib/cluster/host_range.h"

#include "winlib/qwz_errno.h"

// Completed later with the host-range expansion: no expression is accepted.
char **expandCondensedHosts_(const char *, int *, int, int *error) {
    if (error)
        *error = -1;
    qwzerrno = QWZE_BAD_NAMELIST;
    return nullptr;
}
