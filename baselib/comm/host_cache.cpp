// The host-name layer's calls that the base runtime uses.
#include "baselib/comm/host_cache.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {
int debugFlags = 0;
char myHostName[256];
}  // namespace

// Completed later with the host-name cache: VIRTUAL_HOSTNAME, else the
// system's host name.
const char *qwz_getmyhostname2() {
    if (const char *virt = getenv("VIRTUAL_HOSTNAME"); virt != nullptr && *virt != '\0')
        return virt;
    if (gethostname(myHostName, sizeof myHostName - 1) != 0 || myHostName[0] == '\0')
        return nullptr;
    return myHostName;
}

void ns_setDebugFlags_(int mask) {
    debugFlags = mask;
}

int ns_getDebugFlags_() {
    return debugFlags;
}
