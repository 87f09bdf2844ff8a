// Small services of the base library.
#include "baselib/runtime/misc.h"

#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/text.h"
#include "baselib/runtime/tokens.h"
#include "baselib/runtime/units.h"
#include "winlib/identity.h"
#include "winlib/posix.h"
#include "winlib/qwz_errno.h"

// ---- Process state ----

namespace {

int procRunMode = 0;
int clockTicks = -1;

bool refCodeStarted = false;
std::uint16_t refCode = 0;
std::uint16_t seqStamp = 1;

constexpr int refCodeLimit = 32760;

}  // namespace

int getProcRunMode() {
    return procRunMode;
}

void setProcRunMode(int mode) {
    procRunMode = mode;
}

int getRunUid(int, int) {
    int saved = errno;
    int uid = procRunMode == 1 ? nt::getuid() : static_cast<int>(nt::geteuid());
    errno = saved;
    return uid;
}

int getUidInRunMode_() {
    return procRunMode == 1 ? nt::getuid() : 0;
}

int getClockTicks() {
    if (clockTicks < 0) {
        clockTicks = 1;
    }
    return clockTicks;
}

void restartRefCodes(int pid) {
    refCode = static_cast<std::uint16_t>((pid % 1638) * 20);
    refCodeStarted = true;
}

int getNextRefCode() {
    if (!refCodeStarted) {
        restartRefCodes(static_cast<int>(getpid()));
    }
    refCode++;
    if (refCode >= refCodeLimit) {
        refCode = 1;
    }
    return refCode;
}

int stampSeq_(std::uint32_t *word) {
    if (word != nullptr) {
        *word |= static_cast<std::uint32_t>(seqStamp) << 16;
    }
    seqStamp++;
    if (seqStamp >= refCodeLimit) {
        seqStamp = 1;
        return 1;
    }
    return refCodeLimit;
}

// ---- Texts ----

const char *exitStatusText(int status) {
    static char text[128];
    int low = status & 0xff;
    int high = (status >> 8) & 0xff;
    if (low == 0) {
        std::snprintf(text, sizeof text, "Exited with code %d", high);
    } else if (high == 0) {
        std::snprintf(text, sizeof text, "Terminated by signal %d", low & 0x7f);
    } else if (low == 127) {
        std::snprintf(text, sizeof text, "Stopped by signal %d", high);
    } else if (status & 0x80) {
        std::snprintf(text, sizeof text, "Core dump");
    } else {
        std::snprintf(text, sizeof text, "Invalid status %d", status);
    }
    return text;
}

int isNotNo(const char *text) {
    return text != nullptr && strcasecmp(text, "NO") == 0 ? 0 : 1;
}

const char *getDirName(const char *path) {
    static char dir[4096];
    if (path == nullptr) {
        return nullptr;
    }
    const char *slash = std::strrchr(path, '/');
    const char *back = std::strrchr(path, '\\');
    if (back != nullptr && (slash == nullptr || back > slash)) {
        slash = back;
    }
    if (slash == nullptr || slash == path) {
        return nullptr;
    }
    std::size_t len = static_cast<std::size_t>(slash - path);
    if (len >= sizeof dir) {
        return nullptr;
    }
    std::memcpy(dir, path, len);
    dir[len] = '\0';
    return dir;
}

// ---- Environment ----

namespace {

constexpr std::size_t envSlots = 1024;
// The name=value strings handed to the environment, at most envSlots of
// them; it grows as names come, since a run sets only a few.
std::vector<char *> *envTable = nullptr;

// Hands s ("name=value", nameLen characters of name) to the environment and
// keeps it in the table, freeing the string it replaces.
int keepInEnv(char *s, std::size_t nameLen) {
    if (putenv(s) != 0) {
        int err = errno;
        std::free(s);
        return err;
    }
    try {
        if (envTable == nullptr)
            envTable = new std::vector<char *>;
        for (char *&slot : *envTable) {
            if (std::strncmp(slot, s, nameLen) == 0 && slot[nameLen] == '=') {
                std::free(slot);
                slot = s;
                return 0;
            }
        }
        if (envTable->size() < envSlots)
            envTable->push_back(s);
    } catch (const std::bad_alloc &) {
        // The string stays in the environment without a slot.
    }
    return 0;
}

}  // namespace

int putEnvVar(const char *name, const char *value) {
    if (name == nullptr || *name == '\0') {
        return 0;
    }
    if (value == nullptr) {
        value = "";
    }
    std::size_t nameLen = std::strlen(name);
    std::size_t size = nameLen + std::strlen(value) + 2;
    char *s = static_cast<char *>(std::malloc(size));
    if (s == nullptr) {
        return -1;
    }
    std::snprintf(s, size, "%s=%s", name, value);
    return keepInEnv(s, nameLen);
}

int putEnvString(const char *text) {
    const char *eq = text ? std::strchr(text, '=') : nullptr;
    if (eq == nullptr || eq == text) {
        return -1;
    }
    char *s = strdup(text);
    if (s == nullptr) {
        return -1;
    }
    return keepInEnv(s, static_cast<std::size_t>(eq - text));
}

int bindSocket(int sock, const struct sockaddr *addr, socklen_t len) {
    return bind(sock, addr, len);
}

// ---- Port ranges and broker settings ----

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
