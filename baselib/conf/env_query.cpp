// Queries of the loaded configuration, setters used after loading, and the
// on-demand start of the host-name layer.
#include "baselib/conf/env_query.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "baselib/conf/conf_line.h"
#include "baselib/conf/params.h"
#include "baselib/hostnames/host_cache.h"
#include "baselib/hostnames/sock_addr.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "winlib/identity.h"
#include "winlib/qwz_errno.h"

namespace {

// The host-name layer logs finished texts.
void nsLogText(int level, const char *text) {
    if (text != nullptr)
        logMessage(level, "%s", text);
}

// The official name of a host through the host-name layer.
bool nsOfficialName(const char *name, std::string *official) {
    char buf[NS_MAX_NAME + 1];
    if (ns_getHostNameByName_(name, buf, sizeof buf) == nullptr)
        return false;
    *official = buf;
    return true;
}

bool nsEqualHostName(const char *a, const char *b) {
    return equalHostName_(a, b) != 0;
}

// ---- State ----

std::vector<char *> masterNames;
bool masterListBuilt = false;
bool masterListParsed = false;
bool localIsCandidate = false;

std::uint16_t hxdPort = 0;
int nonPrivCache = -1;
int runAsAdminConfigured = -1;
int runAsAdmin = -1;
bool rootPrivAllowed = false;
bool rootPrivForced = false;
bool getConfAllowed = true;
int simpleNameMode = 0;
bool ipv6Flag = false;
bool hostLayerStarted = false;
std::unique_ptr<unsigned char, decltype(&std::free)> stripDomainCopy(nullptr, &std::free);
int baseEnvTag = 0;
std::vector<std::string> badFilters;
std::vector<bool> badFilterMissing;

char *&row(int index) {
    return baseParams[index].value;
}

bool isYesAnyCase(const char *value) {
    return value != nullptr && strcasecmp(value, "y") == 0;
}

bool replaceRow(int index, const char *value) {
    char *copy = nullptr;
    if (value != nullptr && (copy = strdup(value)) == nullptr) {
        qwzerrno = QWZE_MALLOC;
        return false;
    }
    std::free(row(index));
    row(index) = copy;
    return true;
}

// The value of one twin, the other as fallback; which comes first follows the
// ZAN setting.
const char *preferred(int zqvRow, int zanRow) {
    int first = isZanEnabled() ? zanRow : zqvRow;
    int second = isZanEnabled() ? zqvRow : zanRow;
    return row(first) != nullptr ? row(first) : row(second);
}

void agree(int zqvRow, int zanRow) {
    if (isZanEnabled())
        syncParamPair(&row(zqvRow), &row(zanRow));
    else
        syncParamPair(&row(zanRow), &row(zqvRow));
}

void keepStripCopy() {
    stripDomainCopy.reset(ns_getStripDomain_());
}

// The hosts-file directory: ZAN_CONFDIR when it holds a hosts file (ZAN on),
// else ZQV_CONFDIR.
const char *hostsDirectory(const char *caller) {
    if (!isZanEnabled())
        return row(BP_ZQV_CONFDIR);
    const char *zanDir = row(BP_ZAN_CONFDIR);
    if (zanDir != nullptr) {
        std::string path = std::string(zanDir) + "\\" + "hosts";
        std::string linuxPath = std::string(zanDir) + "/" + "hosts";
        struct stat st;
        if (stat(path.c_str(), &st) == 0 || stat(linuxPath.c_str(), &st) == 0)
            return zanDir;
    }
    logMessage(LOG_NOTICE, "%s: could not find a hosts file in ZAN_CONFDIR, using ZQV_CONFDIR.",
               caller);
    return row(BP_ZQV_CONFDIR);
}

void configureLayer(const char *caller, bool fromZanRows) {
    hostCacheSettings s{};
    s.hostsDir = hostsDirectory(caller);
    auto pick = [&](int zqvRow, int zanRow) {
        return fromZanRows ? row(zanRow) : preferred(zqvRow, zanRow);
    };
    s.positiveTtl = pick(BP_ZQV_HOST_CACHE_PTTL, BP_ZAN_HOST_CACHE_PTTL);
    s.negativeTtl = pick(BP_ZQV_HOST_CACHE_NTTL, BP_ZAN_HOST_CACHE_NTTL);
    s.cacheDisable = pick(BP_ZQV_HOST_CACHE_DISABLE, BP_ZAN_HOST_CACHE_DISABLE);
    s.dhcpEnv = pick(BP_ZQV_DHCP_ENV, BP_ZAN_DHCP_ENV);
    s.stripDomain = pick(BP_ZQV_STRIP_DOMAIN, BP_ZAN_STRIP_DOMAIN);
    s.dualStackPreferIpv6 =
        ipv6Flag ? pick(BP_ZQV_DUALSTACK_PREFER_IPV6, BP_ZAN_DUALSTACK_PREFER_IPV6) : nullptr;
    s.hostNetFilter = pick(BP_ZQV_HOST_NET_FILTER, BP_ZAN_PREFERRED_IP_MASK);
    s.logCallback = nsLogText;
    s.logClassMask = static_cast<int>(logClassMask);
    s.shareDir = row(BP_ZJQ_SHAREDIR);
    s.regHostCache = row(BP_ZQV_REG_HOSTCACHE);
    s.floatHosts = row(BP_ZQV_REG_FLOAT_HOSTS);
    s.confFromHxd = isGetConfFromHxd();
    s.tempDir = getTempDir();
    s.dnsCache = isYesAnyCase(row(BP_ZQV_DNS_CACHE)) ? 1 : 0;
    ns_configure_(&s);
    keepStripCopy();
}

}  // namespace

// ---- Master candidates ----

int initMasterList() {
    if (masterListBuilt || masterListParsed)
        return 0;
    char *value = row(isZanEnabled() ? BP_ZAN_MASTER_LIST : BP_ZQV_MASTER_LIST);
    if (value == nullptr) {
        localIsCandidate = true;
        masterListParsed = true;
        return 0;
    }
    for (char *p = value; *p != '\0'; ++p)
        if (*p == '"')
            *p = ' ';
    std::vector<std::string> words;
    char *cursor = value;
    while (char *word = getNextWord(&cursor)) words.emplace_back(word);
    masterNames.reserve(words.size());
    for (const std::string &word : words) {
        std::string official;
        if (nsEqualHostName(word.c_str(), "localhost") ||
            !nsOfficialName(word.c_str(), &official)) {
            qwzerrno = QWZE_HXD_IGNORE;
            continue;
        }
        bool duplicate = false;
        for (char *kept : masterNames)
            if (kept != nullptr && nsEqualHostName(kept, official.c_str()))
                duplicate = true;
        if (duplicate) {
            qwzerrno = QWZE_HXD_IGNORE;
            continue;
        }
        char *copy = strdup(official.c_str());
        if (copy == nullptr) {
            qwzerrno = QWZE_MALLOC;
            return -1;
        }
        masterNames.push_back(copy);
    }
    masterListBuilt = !masterNames.empty();
    const char *local = qwz_getmyhostname2();
    if (masterNames.empty() || local == nullptr) {
        qwzerrno = QWZE_NO_HOST;
        return -1;
    }
    localIsCandidate = findMasterCandidate(local) >= 0;
    masterListParsed = true;
    return 0;
}

std::int16_t findMasterCandidate(const char *host) {
    if (host == nullptr)
        return -1;
    for (size_t i = 0; i < masterNames.size(); ++i)
        if (masterNames[i] != nullptr && nsEqualHostName(masterNames[i], host))
            return static_cast<std::int16_t>(i);
    return -1;
}

int isMasterCandidate(const char *host) {
    return host != nullptr && findMasterCandidate(host) >= 0 ? 1 : 0;
}

int isFirstMasterCandidate(const char *host) {
    char *value = row(isZanEnabled() ? BP_ZAN_MASTER_LIST : BP_ZQV_MASTER_LIST);
    if (value == nullptr || host == nullptr)
        return 0;
    for (char *p = value; *p != '\0'; ++p)
        if (*p == '"')
            *p = ' ';
    char *cursor = value;
    char *first = getNextWord(&cursor);
    return first != nullptr && nsEqualHostName(first, host) ? 1 : 0;
}

const char *getMasterCandidateName(int index) {
    if (index < 0 || static_cast<size_t>(index) >= masterNames.size())
        return nullptr;
    return masterNames[static_cast<size_t>(index)];
}

int getMasterCandidateCount() {
    return static_cast<int>(masterNames.size());
}

int getMasterCandidates(char ***names) {
    if (names == nullptr)
        return 0;
    *names = masterNames.empty() ? nullptr : masterNames.data();
    return static_cast<int>(masterNames.size());
}

int freeMasterCandidate(int index) {
    if (index >= 0 && static_cast<size_t>(index) < masterNames.size()) {
        std::free(masterNames[static_cast<size_t>(index)]);
        masterNames[static_cast<size_t>(index)] = nullptr;
    }
    return 0;
}

int getMasterCandidateFlag() {
    return localIsCandidate ? 1 : 0;
}

// ---- Administrator, ports and switches ----

int isDaemonsRunAsAdminConfigured() {
    if (runAsAdminConfigured < 0) {
        const char *value = row(BP_ZQV_DAEMONS_RUN_AS_ADMIN);
        if ((logClassMask & (LC_EXEC | LC_TRACE)) != 0)
            logMessage(LOG_DEBUG, "%s: %s=%s", "isDaemonsRunAsAdminConfigured",
                       "ZQV_DAEMONS_RUN_AS_ADMIN", value != nullptr ? value : "not defined");
        runAsAdminConfigured = isYesAnyCase(value) ? 1 : 0;
    }
    return runAsAdminConfigured;
}

int isDaemonsRunAsAdmin() {
    if (runAsAdmin >= 0)
        return runAsAdmin;
    if (!isDaemonsRunAsAdminConfigured()) {
        runAsAdmin = 0;
        return 0;
    }
    if (!masterListParsed)
        initMasterList();
    if ((logClassMask & (LC_EXEC | LC_TRACE)) != 0)
        logMessage(LOG_DEBUG, "%s: m_isMasterCandidate=%d", "isDaemonsRunAsAdmin",
                   localIsCandidate ? 1 : 0);
    runAsAdmin = localIsCandidate ? 1 : 0;
    return runAsAdmin;
}

int nonPrivilegedPorts() {
    if (nonPrivCache >= 0)
        return nonPrivCache;
    const char *useMsg = "%s: ZQV will use non-privileged ports to communicate";
    const char *value = row(BP_ZQV_NON_PRIVILEGED_PORTS);
    if (const char *wem = row(BP_ZAN_SIMPLIFIED_WEM); wem != nullptr && strcasecmp(wem, "Y") == 0) {
        if ((logClassMask & LC_TRACE) != 0)
            logMessage(LOG_DEBUG, useMsg, "nonPrivilegedPorts()");
        nonPrivCache = 1;
    } else if (value == nullptr) {
        nonPrivCache = 1;
    } else if (strcasecmp(value, "Y") == 0) {
        if ((logClassMask & LC_COMM) != 0)
            logMessage(LOG_DEBUG, useMsg, "nonPrivilegedPorts()");
        nonPrivCache = 1;
    } else if (strcasecmp(value, "N") == 0) {
        if ((logClassMask & LC_COMM) != 0)
            logMessage(LOG_DEBUG, "%s: ZQV will use privileged ports to communicate",
                       "nonPrivilegedPorts()");
        nonPrivCache = 0;
    } else {
        logMessage(LOG_WARNING, "%s: ZQV_NON_PRIVILEGED_PORTS has invalid value.",
                   "nonPrivilegedPorts()");
        nonPrivCache = 1;
    }
    return nonPrivCache;
}

void setRootPrivPortAllowed() {
    rootPrivAllowed = true;
}
void setRootPrivPortForced() {
    rootPrivForced = true;
}
int isRootPrivPortAllowed() {
    return rootPrivAllowed && nt::getuid() == 0 ? 1 : 0;
}
int isRootPrivPortForced() {
    return rootPrivForced && nt::getuid() == 0 ? 1 : 0;
}

std::uint16_t getHxdPort() {
    agree(BP_ZQV_HXD_PORT, BP_ZAN_HXD_PORT);
    if (hxdPort != 0)
        return hxdPort;
    const char *value = row(BP_ZAN_HXD_PORT);
    if (value == nullptr)
        return 0;
    char *end = nullptr;
    long port = std::strtol(value, &end, 10);
    if (end == value || *end != '\0' || port <= 0 || port > 65535)
        return 0;
    hxdPort = htons(static_cast<std::uint16_t>(port));
    return hxdPort;
}

const char *setZanHxdPort(const char *text) {
    replaceRow(BP_ZAN_HXD_PORT, text);
    return row(BP_ZAN_HXD_PORT);
}

int isGetConfFromHxd() {
    agree(BP_ZQV_GET_CONF, BP_ZAN_GET_CONF);
    const char *value = row(BP_ZQV_GET_CONF);
    return getConfAllowed && value != nullptr && strcasecmp(value, "HXD") == 0 ? 1 : 0;
}

void setGetConfFromHxdAllowed(int allowed) {
    getConfAllowed = allowed != 0;
}

int setIPv6Flag() {
    const char *value = preferred(BP_ZQV_ENABLE_SUPPORT_IPV6, BP_ZAN_ENABLE_SUPPORT_IPV6);
    ipv6Flag = value != nullptr && (value[0] == 'y' || value[0] == 'Y');
    setDualStack_(ipv6Flag ? 1 : 0);
    return ipv6Flag ? 1 : 0;
}

int isIPv6Enabled() {
    return ipv6Flag ? 1 : 0;
}

// ---- Host-name layer ----

void ns_init_wrapper() {
    if (hostLayerStarted)
        return;
    setIPv6Flag();
    if (simpleNameMode)
        initSimpleNameService();
    else
        configureLayer("ns_init_wrapper", false);
    hostLayerStarted = true;
}

void startHostNameLayerFromTable() {
    configureLayer("initenv_", true);
}

void initSimpleNameService() {
    ns_setStripDomain_(preferred(BP_ZQV_STRIP_DOMAIN, BP_ZAN_STRIP_DOMAIN));
    keepStripCopy();
}

int setSimpleNameMode(int mode) {
    if (mode == 0 || mode == 1)
        simpleNameMode = mode;
    return simpleNameMode;
}

int getSimpleNameMode() {
    return simpleNameMode;
}

int isHostNameLayerStarted() {
    return hostLayerStarted ? 1 : 0;
}

void markHostNameLayerStarted() {
    hostLayerStarted = true;
}

const unsigned char *getStripDomainCopy() {
    return stripDomainCopy.get();
}

void logCallback(int level, const char *fmt, const void *arg1, const void *arg2) {
    if (fmt != nullptr)
        logMessage(level, fmt, arg1, arg2);
}

// ---- ZAN daemon mode ----

void setZanDaemonMode() {
    setZanDaemonModeFlag(1);
}
void clearZanDaemonMode() {
    setZanDaemonModeFlag(0);
}
int isZanDaemonMode() {
    return getZanDaemonModeFlag() && isZanEnabled() ? 1 : 0;
}

// ---- Small settings ----

const char *getVyqConfDir() {
    return row(BP_ZQV_VYQ_CONFDIR);
}

const char *getVortaInstallDir() {
    return row(BP_ZQV_VORTA_INSTALL_DIR);
}

int isVyqConfigured() {
    return getVyqConfDir() != nullptr || getVortaInstallDir() != nullptr ? 1 : 0;
}

int getVyqTimeout() {
    const char *value = row(BP_ZQV_VYQ_TIMEOUT);
    if (value == nullptr || *value == '\0')
        return 5;
    char *end = nullptr;
    long n = std::strtol(value, &end, 10);
    if (*end != '\0' || n < 0 || n > 2147483647L || !(value[0] >= '0' && value[0] <= '9'))
        return 5;
    return static_cast<int>(n);
}

int isZanNcpusPredefined() {
    const char *value = row(BP_ZAN_PREDEFINED_RESOURCES);
    if (value == nullptr || *value == '\0')
        return 0;
    // Only the first 1022 characters are examined.
    std::string copy(value, strnlen(value, 1022));
    char *cursor = copy.data();
    for (int i = 0; i < 256; ++i) {
        char *word = getNextWord(&cursor);
        if (word == nullptr)
            break;
        if (strcasecmp(word, "setnprocs") == 0 || strcasecmp(word, "setncores") == 0)
            return 1;
    }
    return 0;
}

int setBaseParam(const char *name, const char *value) {
    if (name == nullptr)
        return -1;
    for (int i = 0; i < BP_COUNT; ++i)
        if (std::strcmp(baseParams[i].name, name) == 0)
            return replaceRow(i, value) ? 0 : -1;
    return -1;
}

int getBaseParam(const char *name, char *buf, int size) {
    if (name == nullptr)
        return 0;
    for (int i = 0; i < BP_COUNT; ++i) {
        if (std::strcmp(baseParams[i].name, name) != 0)
            continue;
        if (buf != nullptr && size > 0) {
            const char *value = row(i) != nullptr ? row(i) : "";
            size_t len = std::strlen(value);
            if (len <= static_cast<size_t>(size - 1))
                std::memcpy(buf, value, len + 1);
            else
                buf[0] = '\0';
        }
        return 1;
    }
    return 0;
}

const char *setUserDomainParam(const char *text) {
    if (text != nullptr)
        replaceRow(BP_ZQV_USER_DOMAIN, text);
    return row(BP_ZQV_USER_DOMAIN);
}

void setStrictCheckingParam(const char *text) {
    if (text != nullptr)
        replaceRow(BP_ZQV_STRICT_CHECKING, text);
}

void setBadHostNetFilters(const char *const *components, int count) {
    badFilters.clear();
    badFilterMissing.clear();
    for (int i = 0; components != nullptr && i < count; ++i) {
        badFilters.emplace_back(components[i] != nullptr ? components[i] : "");
        badFilterMissing.push_back(components[i] == nullptr);
    }
}

void logBadZqvHostNetFIlters(const char *caller, const char *message) {
    if (badFilters.empty())
        return;
    const char *name = caller != nullptr ? caller : "logBadZqvHostNetFIlters";
    if (message != nullptr)
        logMessage(LOG_WARNING, "%s: %s", name, message);
    for (size_t i = 0; i < badFilters.size(); ++i)
        logMessage(LOG_WARNING,
                   "%s: a component of ZQV_HOST_NET_FILTER has an incorrect format, <%s>", name,
                   badFilterMissing[i] ? "NULL" : badFilters[i].c_str());
}

void setBaseEnvTag(int tag) {
    baseEnvTag = tag;
}

int getBaseEnvTag() {
    return baseEnvTag;
}

int isBaseEnvReserved() {
    return 0;
}
