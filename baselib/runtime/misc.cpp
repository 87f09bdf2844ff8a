// Small services of the base library.
#include "baselib/runtime/misc.h"

#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/cluster/cluster_info.h"
#include "baselib/cluster/host_info.h"
#include "baselib/cluster/host_range.h"
#include "baselib/comm/host_cache.h"
#include "baselib/conf/base_params.h"
#include "baselib/conf/conf_line.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/text.h"
#include "baselib/runtime/tokens.h"
#include "baselib/runtime/units.h"
#include "winlib/identity.h"
#include "winlib/posix.h"
#include "winlib/qwz_errno.h"
#include "winlib/user_map.h"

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

constexpr int envSlots = 1024;
char **envTable = nullptr;  // name=value strings handed to the environment

// Hands s ("name=value", nameLen characters of name) to the environment and
// keeps it in the table, freeing the string it replaces.
int keepInEnv(char *s, std::size_t nameLen) {
    if (putenv(s) != 0) {
        int err = errno;
        std::free(s);
        return err;
    }
    if (envTable == nullptr) {
        envTable = static_cast<char **>(std::calloc(envSlots, sizeof(char *)));
        if (envTable == nullptr) {
            return 0;  // the string stays in the environment without a slot
        }
    }
    int empty = -1;
    for (int i = 0; i < envSlots; i++) {
        char *slot = envTable[i];
        if (slot == nullptr) {
            if (empty < 0)
                empty = i;
        } else if (std::strncmp(slot, s, nameLen) == 0 && slot[nameLen] == '=') {
            std::free(slot);
            envTable[i] = s;
            return 0;
        }
    }
    if (empty >= 0) {
        envTable[empty] = s;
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

void initInvokeCmdV(int argc, char **argv) {
    if (argv == nullptr || argc < 1 || argv[0] == nullptr) {
        return;
    }
    const char *base = std::strrchr(argv[0], '/');
    putEnvVar("ZQV_INVOKE_CMD", base ? base + 1 : argv[0]);
    if (argc >= 2 && argv[1] != nullptr && std::strcmp(argv[1], "-V") == 0) {
        std::fputs(isLegacyNamingConfigured() ? legacyBannerText : bannerText, stderr);
        std::exit(0);
    }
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

// ---- Host lists ----

namespace {

void freeNames(char **names, int n) {
    for (int i = 0; names && i < n; i++) std::free(names[i]);
    std::free(names);
}

}  // namespace

int expandHostlist(char **entries, int count, char ***names, int *failedIndex, int *error) {
    const char *fn = "expandHostlist";
    if (names)
        *names = nullptr;
    if (count < 0) {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    if (count == 0 || entries == nullptr || names == nullptr) {
        return 0;
    }
    std::size_t room = static_cast<std::size_t>(count) + 10;
    char **out = static_cast<char **>(std::calloc(room, sizeof(char *)));
    if (out == nullptr) {
        qwzerrno = QWZE_MALLOC;
        return -1;
    }
    int n = 0;
    auto fail = [&](int err) {
        freeNames(out, n);
        qwzerrno = err;
        return -1;
    };
    for (int i = 0; i < count; i++) {
        const char *entry = entries[i];
        if (entry == nullptr || std::strchr(entry, '[') == nullptr) {
            // A null entry leaves an empty slot and still counts.
            char *copy = nullptr;
            if (entry != nullptr && (copy = strdup(entry)) == nullptr)
                return fail(QWZE_MALLOC);
            if (static_cast<std::size_t>(n) == room) {
                auto *g = static_cast<char **>(std::realloc(out, (room + 10) * sizeof(char *)));
                if (g == nullptr) {
                    std::free(copy);
                    return fail(QWZE_MALLOC);
                }
                out = g;
                room += 10;
            }
            out[n++] = copy;
            continue;
        }
        // The expansion keeps one growing list per entry: a count of 0 starts
        // it, and every call returns the names of the entry so far.
        const char *p = entry;
        std::string word;
        int got = 0;
        char **list = nullptr;
        while (nextBracketWord(p, word)) {
            int err = 0;
            list = expandCondensedHosts_(word.c_str(), &got, 2147483647, &err);
            if (list == nullptr) {
                if (logClassMask & LC_TRACE) {
                    logMessage(LOG_DEBUG, "%s: expand %s failed, result=%d, qwzerrno=%d", fn,
                               word.c_str(), err, qwzerrno);
                }
                if (failedIndex)
                    *failedIndex = i;
                if (error)
                    *error = err;
                return fail(qwzerrno);
            }
        }
        if (list == nullptr) {
            continue;
        }
        if (static_cast<std::size_t>(n) + static_cast<std::size_t>(got) > room) {
            std::size_t newRoom = static_cast<std::size_t>(n) + static_cast<std::size_t>(got) + 10;
            auto *g = static_cast<char **>(std::realloc(out, newRoom * sizeof(char *)));
            if (g == nullptr) {
                freeNames(list, got);
                return fail(QWZE_MALLOC);
            }
            out = g;
            room = newRoom;
        }
        // The names move into the result; the list array is freed.
        for (int k = 0; k < got; k++) out[n++] = list[k];
        std::free(list);
    }
    *names = out;
    return n;
}

// ---- Cluster administrators ----

namespace {

char **adminNames = nullptr;
int adminCount = 0;
int crossPlatform = -1;

void clearAdmins() {
    freeNames(adminNames, adminCount);
    adminNames = nullptr;
    adminCount = 0;
}

}  // namespace

void loadClusterAdmins() {
    int n = 0;
    clusterInfoRec *info = qwz_clusterinfo(nullptr, &n, nullptr, 0, 0);
    if (info == nullptr) {
        return;
    }
    clearAdmins();
    if (n < 1 || info[0].adminCount <= 0 || info[0].adminList == nullptr) {
        return;
    }
    adminNames = static_cast<char **>(
        std::calloc(static_cast<std::size_t>(info[0].adminCount), sizeof(char *)));
    if (adminNames == nullptr) {
        return;
    }
    for (int i = 0; i < info[0].adminCount; i++) {
        adminNames[i] = strdup(info[0].adminList[i] ? info[0].adminList[i] : "");
        if (adminNames[i] == nullptr) {
            freeNames(adminNames, i);
            adminNames = nullptr;
            return;
        }
    }
    adminCount = info[0].adminCount;
}

int getFirstClusterAdmin(char *dst, int size) {
    if (adminCount == 0) {
        loadClusterAdmins();
    }
    if (adminCount == 0 || dst == nullptr || size <= 0) {
        return -1;
    }
    std::snprintf(dst, static_cast<std::size_t>(size), "%s", adminNames[0]);
    return 0;
}

int isClusterAdmin(const char *user) {
    if (user == nullptr) {
        return 0;
    }
    if (adminCount == 0) {
        loadClusterAdmins();
    }
    bool domains = baseParamValue("ZQV_USER_DOMAIN") != nullptr;
    std::string u = domains ? std::string(stripUserDomain(user)) : std::string(user);
    for (int i = 0; i < adminCount; i++) {
        std::string a =
            domains ? std::string(stripUserDomain(adminNames[i])) : std::string(adminNames[i]);
        if (strcasecmp(u.c_str(), a.c_str()) == 0) {
            return 1;
        }
    }
    return 0;
}

int isClusterAdminRec_(const clusterAdminRec *rec) {
    if (rec == nullptr) {
        return 0;
    }
    return rec->word == 0 || (rec->userName != nullptr && isClusterAdmin(rec->userName)) ? 1 : 0;
}

int isMasterCrossPlatform() {
    if (crossPlatform >= 0) {
        return crossPlatform;
    }
    const char *fn = "isMasterCrossPlatform()";
    const char *master = qwz_getmastername();
    if (master == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed. %M.", fn, "qwz_getmastername");
        return 0;
    }
    std::string masterName(master);
    const char *type = qwz_gethosttype(masterName.c_str());
    if (type == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed. %M.", fn, "qwz_gethosttype");
        return 0;
    }
    bool masterNt = strncasecmp(type, "NT", 2) == 0;
    type = qwz_gethosttype(nullptr);
    if (type == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed. %M.", fn, "qwz_gethosttype");
        return 0;
    }
    bool localNt = strncasecmp(type, "NT", 2) == 0;
    crossPlatform = masterNt != localNt ? 1 : 0;
    return crossPlatform;
}
