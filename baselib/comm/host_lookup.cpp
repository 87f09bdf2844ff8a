// Official host names through the host-name layer.
#include "baselib/comm/host_lookup.h"

#include <netdb.h>
#include <sys/socket.h>

#include <cctype>
#include <cstring>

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
