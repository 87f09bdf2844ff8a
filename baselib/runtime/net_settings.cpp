// Port-range texts, the message-broker settings and the socket bind.
#include "baselib/runtime/net_settings.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/runtime/log.h"
#include "baselib/runtime/tokens.h"
#include "baselib/runtime/units.h"

int bindSocket(int sock, const struct sockaddr *addr, socklen_t len) {
    return bind(sock, addr, len);
}

void parsePortRange(const char *text, std::uint16_t *low, std::uint16_t *high) {
    if (text == nullptr || low == nullptr || high == nullptr || strnlen(text, 512) >= 512) {
        return;
    }
    const char *dash = std::strchr(text, '-');
    if (dash == nullptr) {
        return;
    }
    std::string a(text, dash), b(dash + 1);
    if (!isIntStr(a.c_str()) || !isIntStr(b.c_str())) {
        return;
    }
    long lo = std::strtol(a.c_str(), nullptr, 10);
    long hi = std::strtol(b.c_str(), nullptr, 10);
    *low = static_cast<std::uint16_t>(lo);
    *high = hi < 65536 ? static_cast<std::uint16_t>(hi) : 0;
}

int get_broker_info(char *hostList, char *defaultHost, const char *portText, char ***hosts,
                    int *count, int *port) {
    const char *fn = "get_broker_info";
    if (hosts == nullptr || count == nullptr || port == nullptr) {
        return -1;
    }
    if (hostList != nullptr) {
        int n = 0;
        char **words = splitString(hostList, ' ', &n);
        if (words == nullptr || n < 1) {
            logMessage(LOG_ERR, "%s: The value of ZQV_MQ_BROKER_HOSTS is invalid.", fn);
            std::free(words);
            return -1;
        }
        *hosts = words;
        *count = n;
        *port = 1883;
        return 0;
    }
    if (defaultHost == nullptr) {
        return -1;
    }
    int p = 1883;
    if (portText != nullptr) {
        p = isIntStr(portText) ? std::atoi(portText) : 0;
        if (p < 1024 || p > 65535) {
            logMessage(LOG_ERR,
                       "%s: Invalid port number <%s> specified for MQTT_BROKER_PORT. Fatal"
                       "                         error. Change the MQTT_BROKER_PORT setting in the "
                       "zqv.conf"
                       "                         file. The port must be between 1024 and 65535",
                       fn, portText);
            return -1;
        }
    }
    char **one = static_cast<char **>(std::calloc(1, sizeof(char *)));
    if (one == nullptr) {
        return -1;
    }
    one[0] = defaultHost;
    *hosts = one;
    *count = 1;
    *port = p;
    return 0;
}
