// The host-name layer's calls that the base runtime uses.
#include "baselib/comm/host_cache.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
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

// Completed later with the host-name cache: asks the system resolver for the
// canonical name and lower-cases it.
char *ns_getHostNameByName_(const char *name, char *buf, int size) {
    if (name == nullptr || *name == '\0' || buf == nullptr || size <= 0) {
        return nullptr;
    }
    addrinfo hints{};
    hints.ai_flags = AI_CANONNAME;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *res = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &res) != 0 || res == nullptr) {
        return nullptr;
    }
    const char *canon = res->ai_canonname ? res->ai_canonname : name;
    int i = 0;
    for (; i < size - 1 && canon[i] != '\0'; i++) {
        buf[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(canon[i])));
    }
    buf[i] = '\0';
    freeaddrinfo(res);
    return buf;
}
