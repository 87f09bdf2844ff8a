// The base parameter table and the loader of zqv.conf, zan.conf, zqv.sudoers,
// the registry overrides and the environment.
#include "baselib/conf/params.h"

#include <strings.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <new>
#include <string>

#include "baselib/conf/conf_line.h"
#include "baselib/conf/env_query.h"
#include "baselib/hostnames/addr_pattern.h"
#include "baselib/hostnames/host_cache.h"
#include "baselib/proc/nt_lib.h"
#include "baselib/proc/tpq_info.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/text.h"
#include "baselib/runtime/units.h"
#include "winlib/nt_params.h"
#include "winlib/posix.h"
#include "winlib/qwz_errno.h"
#include "winlib/registry.h"
#include "winlib/security.h"
#include "winlib/user_map.h"
#include "winlib/win_error.h"

confParamEnt baseParams[BP_COUNT + 1] = {
#define QWZ_BASE_PARAM_ENT(n) {#n, nullptr},
    QWZ_BASE_PARAMS(QWZ_BASE_PARAM_ENT)
#undef QWZ_BASE_PARAM_ENT
        {nullptr, nullptr},
};

confParamEnt sudoersParams[SUDOERS_PARAM_COUNT + 1] = {
    {"ZQV_STARTUP_USERS", nullptr},
    {"ZQV_STARTUP_PATH", nullptr},
    {"ZJQ_PRE_POST_EXEC_USER", nullptr},
    {"ZQV_XRUNWRAP_USER", nullptr},
    {"ZQV_XIDENT_USER", nullptr},
    {"ZQV_XIDENT_KEY", nullptr},
    {"ZQV_LOAD_PLUGINS", nullptr},
    {"ZJQ_PRE_POST_EXEC_LABEL", nullptr},
    {"ZAN_STARTUP_USERS", nullptr},
    {"ZAN_STARTUP_PATH", nullptr},
    {"ZQV_AUDIT_ENABLE", nullptr},
    {"ZQV_AUDIT_DIR", nullptr},
    {"ZQV_ZAN_ADMIN_USER", nullptr},
    {"ZQV_ZAN_ADMIN_PASSWD", nullptr},
    {"ZAN_STARTUP_ALTERNATE_PATHS", nullptr},
    {"ZJQ_IMPERSONATION_USERS", nullptr},
    {nullptr, nullptr},
};

char confFilePathBuf[256];

namespace {

// The ZAN_ names that zqv.conf may set.
const char *const zanKeptParams[] = {
    "ZAN_PREDEFINED_RESOURCES",
    "ZAN_WORKDIR",
    "ZAN_DAEMONS_CPUS",
    "ZAN_DEFINE_NCPUS",
    "ZAN_SLAVE_CTRL_REMOTE_HOST",
    "ZAN_TPQ_SWAP_REPORT",
    "ZAN_DISABLE_UNRESOLVABLE_HOST",
    "ZAN_ESHXD_TIMEOUT",
    "ZAN_ENABLE_AUTO_DAEMON_SHUTDOWN",
    "ZAN_STATIC_XHXD_TIMEOUT",
    "ZAN_HXD_PG_SMOOTH_FACTOR",
    "ZAN_SERVER_CTRL_REMOTE_HOST",
};

// The names that registry values may set, in the order they are read.
const char *const regOverrideNames[] = {
    "ZQV_SERVERDIR",
    "ZQV_BINDIR",
    "ZQV_LIBDIR",
    "ZQV_GLOBAL_ADMIN_GROUP",
    "ZQV_LOCAL_ADMIN_GROUP",
    "ZQV_TMPDIR",
    "ZQV_USE_QTRK",
    "ZQV_CONFDIR",
    "ZQV_LOGDIR",
    "ZAN_SERVERDIR",
    "ZAN_BINDIR",
    "ZAN_LIBDIR",
    "ZAN_TMPDIR",
    "ZAN_LOGDIR",
};

// How a twin pair is treated when ZAN is enabled.
enum class TwinKind {
    ZanWins,    // the ZAN value wins
    FillZan,    // the ZQV value fills an unset or empty ZAN value
    Unsynced,   // never synchronised
    UseWinReg,  // the ZAN value is kept; filled while loading
};

struct twinPair {
    int zqvRow;
    int zanRow;
    TwinKind kind;
};

const twinPair twinPairs[] = {
    {BP_ZQV_HXD_DEBUG, BP_ZAN_HXD_DEBUG, TwinKind::ZanWins},
    {BP_ZQV_STRIP_DOMAIN, BP_ZAN_STRIP_DOMAIN, TwinKind::ZanWins},
    {BP_ZQV_HXD_PORT, BP_ZAN_HXD_PORT, TwinKind::ZanWins},
    {BP_ZQV_MASTER_LIST, BP_ZAN_MASTER_LIST, TwinKind::ZanWins},
    {BP_ZQV_API_CONNTIMEOUT, BP_ZAN_HXD_CONNTIMEOUT, TwinKind::ZanWins},
    {BP_ZQV_API_RECVTIMEOUT, BP_ZAN_HXD_RECVTIMEOUT, TwinKind::ZanWins},
    {BP_ZQV_CLUSTER_ID, BP_ZAN_CLUSTER_ID, TwinKind::ZanWins},
    {BP_ZQV_GET_CONF, BP_ZAN_GET_CONF, TwinKind::ZanWins},
    {BP_ZQV_GETCONF_MAX, BP_ZAN_GETCONF_MAX, TwinKind::ZanWins},
    {BP_ZQV_DEBUG_HXD, BP_ZAN_DEBUG_HXD, TwinKind::ZanWins},
    {BP_ZQV_TIME_HXD, BP_ZAN_TIME_HXD, TwinKind::ZanWins},
    {BP_ZQV_HOST_CACHE_DISABLE, BP_ZAN_HOST_CACHE_DISABLE, TwinKind::ZanWins},
    {BP_ZQV_RSH, BP_ZAN_RSH, TwinKind::ZanWins},
    {BP_ZQV_DUALSTACK_PREFER_IPV6, BP_ZAN_DUALSTACK_PREFER_IPV6, TwinKind::ZanWins},
    {BP_ZQV_HOST_CACHE_PTTL, BP_ZAN_HOST_CACHE_PTTL, TwinKind::ZanWins},
    {BP_ZQV_HOST_CACHE_NTTL, BP_ZAN_HOST_CACHE_NTTL, TwinKind::ZanWins},
    {BP_ZQV_DHCP_ENV, BP_ZAN_DHCP_ENV, TwinKind::ZanWins},
    {BP_ZQV_HOST_NET_FILTER, BP_ZAN_PREFERRED_IP_MASK, TwinKind::ZanWins},
    {BP_ZQV_ENABLE_SUPPORT_IPV6, BP_ZAN_ENABLE_SUPPORT_IPV6, TwinKind::ZanWins},
    {BP_ZQV_LOGDIR, BP_ZAN_LOGDIR, TwinKind::FillZan},
    {BP_ZQV_LOG_MASK, BP_ZAN_LOG_MASK, TwinKind::FillZan},
    {BP_ZQV_TMPDIR, BP_ZAN_TMPDIR, TwinKind::FillZan},
    {BP_ZQV_SERVERDIR, BP_ZAN_SERVERDIR, TwinKind::Unsynced},
    {BP_ZQV_CONFDIR, BP_ZAN_ZQV_CONFDIR, TwinKind::Unsynced},
    {BP_ZQV_ZAN_ENVDIR, BP_ZAN_CONFDIR, TwinKind::Unsynced},
    {BP_ZQV_LOGDIR_USE_WIN_REG, BP_ZAN_LOGDIR_USE_WIN_REG, TwinKind::UseWinReg},
    {BP_ZQV_TMPDIR_USE_WIN_REG, BP_ZAN_TMPDIR_USE_WIN_REG, TwinKind::UseWinReg},
};
static_assert(sizeof twinPairs / sizeof twinPairs[0] == 27, "27 twin pairs");

// Windows errors of a file open that name the network.
constexpr std::uint32_t ERROR_BAD_NETPATH = 53;
constexpr std::uint32_t PARAMS_ERROR_REQ_NOT_ACCEP = 71;
constexpr std::uint32_t ERROR_NETWORK_UNREACHABLE = 1231;
constexpr std::uint32_t ERROR_HOST_UNREACHABLE = 1232;

constexpr int CONF_PATH_SIZE = 256;
constexpr int CONF_LINE_LIMIT = 4095;
constexpr int REG_VALUE_SIZE = 512;

bool zanEnabled = true;
bool zanDaemonMode = false;
bool zanConfMarker = false;
bool initialised = false;
bool configLoaded = false;
std::atomic<DaemonConfLoader> daemonConfLoader{nullptr};
int useEnvDirFlag = 0;
int readConfEnvMode = 0;
int confEnvFlag = 0;

char zqvConfPath[CONF_PATH_SIZE];
char zanConfPath[CONF_PATH_SIZE];

char lineKey[CONF_LINE_LIMIT + 1];
char lineValue[CONF_LINE_LIMIT + 1];

char *&paramsRow(int index) {
    return baseParams[index].value;
}

bool isSet(int index) {
    return baseParams[index].value != nullptr;
}

bool listHasValue(const confParamEnt *list) {
    if (list == nullptr)
        return false;
    for (; list->name != nullptr; ++list)
        if (list->value != nullptr)
            return true;
    return false;
}

bool fileExists(const char *path) {
    struct stat st;
    return stat(path, &st) == 0;
}

// "<dir>/<file>" into buf; false when it does not fit.
bool joinPath(char *buf, const char *dir, const char *file) {
    int n = std::snprintf(buf, CONF_PATH_SIZE, "%s/%s", dir, file);
    return n >= 0 && n < CONF_PATH_SIZE;
}

const char *baseName(const char *path) {
    const char *base = path;
    for (const char *p = path; *p != '\0'; ++p)
        if (*p == '/' || *p == '\\')
            base = p + 1;
    return base;
}

void saveFailedPath(const char *path) {
    std::snprintf(confFilePathBuf, sizeof confFilePathBuf, "%s", path);
}

// Replaces a value slot by a copy of value; false when memory runs out.
bool replaceValue(char **slot, const char *value) {
    char *copy = strdup(value != nullptr ? value : "");
    if (copy == nullptr) {
        qwzerrno = QWZE_MALLOC;
        return false;
    }
    std::free(*slot);
    *slot = copy;
    return true;
}

void clearValue(char **slot) {
    std::free(*slot);
    *slot = nullptr;
}

// zqv.sudoers holds secrets: its descriptor must name the administrators as
// owner, and the open file must belong to root and be closed to group and
// others.  0, or -1 with qwzerrno 93 or 94.
int checkSudoersOwner(const char *path) {
    securityDescriptorInfo *info = getQWZSecurityDescriptor(nullptr, path, SD_OBJECT_FILE);
    if (info == nullptr) {
        qwzerrno = QWZE_SUDOERS_CONF;
        return -1;
    }
    char admins[40];
    getAdminGroupName(admins);
    const char *owner = std::strrchr(info->owner, '\\');
    owner = owner != nullptr ? owner + 1 : info->owner;
    bool ok = admins[0] != '\0' &&
              (strcasecmp(info->owner, admins) == 0 || strcasecmp(owner, admins) == 0);
    freeSecurityDescriptorInfo(info);
    if (!ok) {
        qwzerrno = QWZE_SUDOERS_ROOT;
        return -1;
    }
    return 0;
}

int checkSudoersFile(FILE *fp) {
    struct stat st;
    if (fstat(fileno(fp), &st) != 0) {
        qwzerrno = QWZE_SUDOERS_CONF;
        return -1;
    }
    if (!S_ISREG(st.st_mode) || st.st_uid != 0 || (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        qwzerrno = QWZE_SUDOERS_ROOT;
        return -1;
    }
    return 0;
}

// Sets a registry value text into both lists when it is longer than one
// byte.
int applyRegValue(win::HKEY key, const char *name, confParamEnt *listA, confParamEnt *listB) {
    unsigned char data[REG_VALUE_SIZE + 1];
    win::DWORD size = REG_VALUE_SIZE;
    win::DWORD type = win::REG_NONE;
    if (win::RegQueryValueEx(key, name, &type, data, &size) != 0)
        return 0;
    if ((type != win::REG_SZ && type != win::REG_EXPAND_SZ) || size <= 1)
        return 0;
    data[size < REG_VALUE_SIZE ? size : REG_VALUE_SIZE] = '\0';
    const char *text = reinterpret_cast<const char *>(data);
    if (!setParamValue(name, text, listA) || !setParamValue(name, text, listB))
        return -1;
    return 0;
}

// Reads the override names from the first of the keys that opens; the two
// directory names are skipped when their USE_WIN_REG row is N.  0 when no key
// opened, 1 when one did, -1 when memory ran out.
int readOverrideKeys(const win::HKEY *roots, const char *const *paths, int count,
                     confParamEnt *listA, confParamEnt *listB, int logDirGuard, int tmpDirGuard,
                     const char *logDirName, const char *tmpDirName) {
    const char *cluster = baseParams[BP_ZAN_CLUSTER_ID].value;
    for (int i = 0; i < count; ++i) {
        std::string path = paths[i];
        if (cluster != nullptr)
            path += std::string("\\") + cluster;
        win::HKEY key = nullptr;
        if (openRegKey(roots[i], path.c_str(), &key) != 0)
            continue;
        int rc = 0;
        for (const char *name : regOverrideNames) {
            if (std::strcmp(name, logDirName) == 0 && isNo(baseParams[logDirGuard].value))
                continue;
            if (std::strcmp(name, tmpDirName) == 0 && isNo(baseParams[tmpDirGuard].value))
                continue;
            if (applyRegValue(key, name, listA, listB) < 0) {
                rc = -1;
                break;
            }
        }
        win::RegCloseKey(key);
        return rc < 0 ? -1 : 1;
    }
    return 0;
}

// The registry steps of a load (ZAN keys, product keys).  0 or -1.
int readRegistryOverrides(confParamEnt *listA, confParamEnt *listB) {
    // Up to six keys and their values in a row: the store is read once.
    win::RegistryReadScope readOnce;
    if (zanEnabled) {
        if (isSet(BP_ZAN_CLUSTER_ID)) {
            if (!replaceValue(&paramsRow(BP_ZQV_CLUSTER_ID), paramsRow(BP_ZAN_CLUSTER_ID)))
                return -1;
            zanConfMarker = true;
        } else if (isSet(BP_ZQV_CLUSTER_ID)) {
            if (!replaceValue(&paramsRow(BP_ZAN_CLUSTER_ID), paramsRow(BP_ZQV_CLUSTER_ID)))
                return -1;
        }
        if (!isSet(BP_ZAN_LOGDIR_USE_WIN_REG) && isSet(BP_ZQV_LOGDIR_USE_WIN_REG) &&
            !replaceValue(&paramsRow(BP_ZAN_LOGDIR_USE_WIN_REG),
                          paramsRow(BP_ZQV_LOGDIR_USE_WIN_REG)))
            return -1;
        if (!isSet(BP_ZAN_TMPDIR_USE_WIN_REG) && isSet(BP_ZQV_TMPDIR_USE_WIN_REG) &&
            !replaceValue(&paramsRow(BP_ZAN_TMPDIR_USE_WIN_REG),
                          paramsRow(BP_ZQV_TMPDIR_USE_WIN_REG)))
            return -1;
        const win::HKEY roots[] = {win::HKEY_CURRENT_USER, win::HKEY_LOCAL_MACHINE,
                                   win::HKEY_CURRENT_USER, win::HKEY_LOCAL_MACHINE};
        const char *const paths[] = {"SOFTWARE\\Halverd\\ZAN", "SOFTWARE\\Halverd\\ZAN",
                                     "SOFTWARE\\Tarnwell\\ZAN", "SOFTWARE\\Tarnwell\\ZAN"};
        if (readOverrideKeys(roots, paths, 4, listA, listB, BP_ZAN_LOGDIR_USE_WIN_REG,
                             BP_ZAN_TMPDIR_USE_WIN_REG, "ZAN_LOGDIR", "ZAN_TMPDIR") < 0)
            return -1;
    } else {
        if (syncParamPair(&paramsRow(BP_ZAN_CLUSTER_ID), &paramsRow(BP_ZQV_CLUSTER_ID)) < 0 ||
            syncParamPair(&paramsRow(BP_ZAN_LOGDIR_USE_WIN_REG),
                          &paramsRow(BP_ZQV_LOGDIR_USE_WIN_REG)) < 0 ||
            syncParamPair(&paramsRow(BP_ZAN_TMPDIR_USE_WIN_REG),
                          &paramsRow(BP_ZQV_TMPDIR_USE_WIN_REG)) < 0)
            return -1;
    }
    const win::HKEY roots[] = {win::HKEY_LOCAL_MACHINE, win::HKEY_LOCAL_MACHINE};
    const char *const paths[] = {"SOFTWARE\\Halverd\\ZQV", "SOFTWARE\\Tarnwell\\ZQV"};
    int rc = readOverrideKeys(roots, paths, 2, listA, listB, BP_ZQV_LOGDIR_USE_WIN_REG,
                              BP_ZQV_TMPDIR_USE_WIN_REG, "ZQV_LOGDIR", "ZQV_TMPDIR");
    if (rc < 0)
        return -1;
    if (rc > 0)
        zanConfMarker = false;
    return 0;
}

// The GET_CONF twins agree, the ZAN side winning when ZAN is enabled.
void syncGetConf() {
    if (zanEnabled)
        syncParamPair(&paramsRow(BP_ZQV_GET_CONF), &paramsRow(BP_ZAN_GET_CONF));
    else
        syncParamPair(&paramsRow(BP_ZAN_GET_CONF), &paramsRow(BP_ZQV_GET_CONF));
}

// A row's value by name; before any configuration has been loaded, the
// process environment answers for a row that is still unset (it overrides the
// files anyway).
const char *tableValue(const char *name) {
    if (name == nullptr)
        return nullptr;
    for (const confParamEnt *r = baseParams; r->name != nullptr; ++r)
        if (std::strcmp(r->name, name) == 0 && (r->value != nullptr || configLoaded))
            return r->value;
    return configLoaded ? nullptr : std::getenv(name);
}

// The runtime reads the table and the switch through these readers from the
// start of the program on.
[[maybe_unused]] const bool runtimeReadersSet = [] {
    setBaseParamReader(tableValue);
    setZanSwitchReader(isZanEnabled);
    return true;
}();

// Hands the platform layer the settings it reads from configuration.  The
// PAM service of the password logon is no row of the base table: it is read
// here from the local zqv.conf (never from the master's copy), the
// environment overriding it as it does the rows, and handed down with the
// others.
void handSettingsToPlatform(const char *dir) {
    ntSetParamReader(tableValue);
    ntSetLogClassReader(getLogClassMask);
    handIdentitySettingsToPlatform();
    const int savedErr = qwzerrno;
    confParamEnt pam[] = {{"ZQV_PAM_SERVICE", nullptr}, {nullptr, nullptr}};
    if (const char *path = getZqvConfPath(dir); path != nullptr)
        (void)readfileconfenv(pam, nullptr, path, nullptr);
    if (applyEnvOverrides(pam) >= 0)
        ntSetIdentityParam(pam[0].name, pam[0].value);
    clearValue(&pam[0].value);
    qwzerrno = savedErr;
    // The process-information file is named after the cached host name.
    setTPQHostNameFn(qwz_getmyhostname2);
}

const char *listValue(const confParamEnt *list, const char *name) {
    for (; list != nullptr && list->name != nullptr; ++list)
        if (std::strcmp(list->name, name) == 0)
            return list->value;
    return nullptr;
}

// The preferred-address patterns of ZAN_PREFERRED_IP_MASK, kept for the
// process.
addrPatternList *preferredPatterns = nullptr;

int setPreferredAddrPatterns(const char *mask) {
    if (mask == nullptr)
        return 0;
    addrPatternList *parsed = nullptr;
    if (parseAddrPatternList_(mask, &parsed) < 0) {
        freeAddrPatternList_(parsed);
        return -1;
    }
    freeAddrPatternList_(preferredPatterns);
    preferredPatterns = parsed;
    return 0;
}

void replaceQuotes(char *value) {
    for (; value != nullptr && *value != '\0'; ++value)
        if (*value == '"')
            *value = ' ';
}

}  // namespace

// ---- Lines and rows ----

int parseConfLine(const char *line, char **key, char **value) {
    if (line == nullptr || key == nullptr || value == nullptr) {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    if (strnlen(line, CONF_LINE_LIMIT) >= static_cast<size_t>(CONF_LINE_LIMIT)) {
        qwzerrno = QWZE_BAD_ENV;
        return -1;
    }
    const char *p = line + std::strspn(line, " \t");
    size_t wordLen = std::strcspn(p, " \t");
    const char *eq = static_cast<const char *>(std::memchr(p, '=', wordLen));
    if (eq == nullptr) {
        qwzerrno = QWZE_CONF_SYNTAX;
        return -1;
    }
    std::memcpy(lineKey, p, static_cast<size_t>(eq - p));
    lineKey[eq - p] = '\0';
    *key = lineKey;
    *value = lineValue;
    const char *v = eq + 1;
    if (*v == '\0') {
        lineValue[0] = '\0';
        return 0;
    }
    if (*v == ' ' || *v == '\t') {
        qwzerrno = QWZE_CONF_SYNTAX;
        return -1;
    }
    // The word readers move the cursor only; the text is not changed.
    char *cursor = const_cast<char *>(v);
    char *word = getNextWordGroup(&cursor, '"', '"');
    if (word == nullptr) {
        if (qwzerrno == QWZE_NO_ERR)
            qwzerrno = QWZE_CONF_SYNTAX;
        return -1;
    }
    std::snprintf(lineValue, sizeof lineValue, "%s", word);
    if (cursor[std::strspn(cursor, " \t")] != '\0') {
        qwzerrno = QWZE_CONF_SYNTAX;
        return -1;
    }
    return 0;
}

int setParamValue(const char *name, const char *value, confParamEnt *list) {
    if (name == nullptr || list == nullptr)
        return 1;
    for (; list->name != nullptr; ++list)
        if (std::strcmp(list->name, name) == 0 && !replaceValue(&list->value, value))
            return 0;
    return 1;
}

int setListValue(const char *name, const char *value, confParamEnt *list, int replace) {
    if (name == nullptr || list == nullptr)
        return 1;
    for (; list->name != nullptr; ++list) {
        if (std::strcmp(list->name, name) != 0)
            continue;
        if (list->value != nullptr && !replace)
            return 1;
        if (!replaceValue(&list->value, value))
            return 0;
    }
    return 1;
}

int setParamInTable(const char *name, const char *value, confParamEnt *list) {
    return setParamValue(name, value, list != nullptr ? list : baseParams);
}

int isNameInList(const char *name, const confParamEnt *list) {
    if (name == nullptr || list == nullptr)
        return 0;
    for (; list->name != nullptr; ++list)
        if (std::strcmp(list->name, name) == 0)
            return 1;
    return 0;
}

int isZanKeptParam(const char *name) {
    if (name == nullptr)
        return 0;
    for (const char *kept : zanKeptParams)
        if (std::strcmp(kept, name) == 0)
            return 1;
    return 0;
}

// ---- Files ----

namespace {

// The configuration files read while a ConfReadOnce is alive, by path.  A
// start-up load reads zqv.conf and then asks the same file for one more name;
// the second read is given the first one's text.  A deque: the texts stay
// where they are while more files are kept.
struct KeptConf {
    std::string path, text;
};
std::deque<KeptConf> *keptConfs = nullptr;
std::atomic<unsigned> confFileReads{0};

class ConfReadOnce {
  public:
    ConfReadOnce() : outer_(keptConfs) { keptConfs = &files_; }
    ~ConfReadOnce() { keptConfs = outer_; }
    ConfReadOnce(const ConfReadOnce &) = delete;
    ConfReadOnce &operator=(const ConfReadOnce &) = delete;

  private:
    std::deque<KeptConf> files_;
    std::deque<KeptConf> *outer_;
};

FILE *openKept(const KeptConf &k) {
    return fmemopen(const_cast<char *>(k.text.data()), k.text.size(), "r");
}

// Opens a configuration file to read, from its kept text inside a
// ConfReadOnce.  Whatever cannot be kept is read from the file as usual.
FILE *openConf(const char *path) {
    if (keptConfs != nullptr) {
        try {
            for (const KeptConf &k : *keptConfs)
                if (k.path == path)
                    if (FILE *fp = openKept(k))
                        return fp;
            ++confFileReads;
            FILE *fp = std::fopen(path, "r");
            if (fp == nullptr)
                return nullptr;
            std::string text;
            char buf[4096];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0) text.append(buf, n);
            const bool failed = std::ferror(fp) != 0;
            std::fclose(fp);
            if (!failed) {
                keptConfs->push_back({path, std::move(text)});
                if (FILE *kept = openKept(keptConfs->back()))
                    return kept;
            }
        } catch (const std::bad_alloc &) {
        }
    }
    ++confFileReads;
    return std::fopen(path, "r");
}

}  // namespace

unsigned confFileReadCount() {
    return confFileReads.load();
}

int readfileconfenv(confParamEnt *listA, confParamEnt *listB, const char *path,
                    const char *excludedPrefix) {
    if (path == nullptr) {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    bool sudoers = std::strcmp(baseName(path), "zqv.sudoers") == 0;
    if (sudoers && checkSudoersOwner(path) < 0)
        return -1;
    // The owner and mode checks of zqv.sudoers look at the file itself.
    FILE *fp = sudoers ? std::fopen(path, "r") : openConf(path);
    if (fp == nullptr) {
        std::uint32_t winErr = win::winErrorFromErrno(errno);
        if (winErr == PARAMS_ERROR_REQ_NOT_ACCEP) {
            logMessage(LOG_ERR, "%s: The file server accepts no new connections. <%s>",
                       "readfileconfenv", path);
            qwzerrno = QWZE_NO_NETWORK;
        } else if (winErr == ERROR_NETWORK_UNREACHABLE || winErr == ERROR_HOST_UNREACHABLE ||
                   winErr == ERROR_BAD_NETPATH) {
            logMessage(LOG_ERR,
                       sudoers ? "%s: The network location cannot be reached: %s"
                               : "%s: The network location cannot be reached. <%s>",
                       "readfileconfenv", path);
            qwzerrno = QWZE_NETWORK_UNREACH;
        } else {
            qwzerrno = sudoers ? QWZE_SUDOERS_CONF : QWZE_ZQVCONF;
        }
        return -1;
    }
    if (sudoers && checkSudoersFile(fp) < 0) {
        std::fclose(fp);
        return -1;
    }
    size_t prefixLen = excludedPrefix != nullptr ? std::strlen(excludedPrefix) : 0;
    int lineNum = 0;
    int badError = 0;
    char *line;
    while ((line = getNextNonBlankLine(fp, &lineNum, 1)) != nullptr) {
        char *key;
        char *value;
        if (parseConfLine(line, &key, &value) < 0) {
            if (badError == 0)
                badError = qwzerrno;
            continue;
        }
        if (prefixLen > 0 && std::strncmp(key, excludedPrefix, prefixLen) == 0)
            continue;
        if (!isNameInList(key, listA) && !isNameInList(key, listB))
            continue;
        if (!setParamValue(key, value, listA) || !setParamValue(key, value, listB)) {
            std::fclose(fp);
            return -1;
        }
    }
    std::fclose(fp);
    if (badError != 0) {
        qwzerrno = badError;
        return -1;
    }
    return 0;
}

const char *getZqvConfPath(const char *dir) {
    if (zqvConfPath[0] != '\0')
        return zqvConfPath;
    char buf[CONF_PATH_SIZE];
    const char *env = std::getenv("ZQV_ENVDIR");
    for (const char *candidate : {env, dir}) {
        if (candidate != nullptr && joinPath(buf, candidate, "zqv.conf") && fileExists(buf)) {
            std::memcpy(zqvConfPath, buf, sizeof buf);
            return zqvConfPath;
        }
    }
    if (!joinPath(buf, getSystemRoot(), "zqv.conf")) {
        qwzerrno = QWZE_ZQVCONF;
        return nullptr;
    }
    std::memcpy(zqvConfPath, buf, sizeof buf);
    return zqvConfPath;
}

const char *getZanConfPath(const char *dir) {
    if (zanConfPath[0] != '\0')
        return zanConfPath;
    char buf[CONF_PATH_SIZE];
    const char *candidates[] = {std::getenv("ZAN_ENVDIR"), std::getenv("ZAN_CONFDIR"),
                                baseParams[BP_ZQV_ZAN_ENVDIR].value, dir};
    for (const char *candidate : candidates) {
        if (candidate != nullptr && joinPath(buf, candidate, "zan.conf") && fileExists(buf)) {
            std::memcpy(zanConfPath, buf, sizeof buf);
            return zanConfPath;
        }
    }
    if (!joinPath(buf, getSystemRoot(), "zan.conf")) {
        qwzerrno = QWZE_ZANCONF;
        return nullptr;
    }
    std::memcpy(zanConfPath, buf, sizeof buf);
    return zanConfPath;
}

int openRegKey(win::HKEY root, const char *path, win::HKEY *key) {
    if (win::RegOpenKeyEx(root, path, 0, win::KEY_QUERY_VALUE, key) == 0)
        return 0;
    return win::RegOpenKeyEx(root, path, 0, win::KEY_READ | win::KEY_WOW64_32KEY, key);
}

int readRegistryParams(confParamEnt *listA, confParamEnt *listB, const char *keyPath) {
    if (listHasValue(listA) || listHasValue(listB)) {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    win::HKEY key = nullptr;
    if (openRegKey(win::HKEY_LOCAL_MACHINE, keyPath, &key) != 0) {
        qwzerrno = QWZE_REGISTRY_SYS;
        return -1;
    }
    int failures = 0;
    for (win::DWORD index = 0; failures <= 10; ++index) {
        char name[REG_VALUE_SIZE];
        unsigned char data[REG_VALUE_SIZE + 1];
        win::DWORD nameSize = sizeof name;
        win::DWORD dataSize = REG_VALUE_SIZE;
        win::DWORD type = win::REG_NONE;
        win::LONG rc = win::RegEnumValue(key, index, name, &nameSize, &type, data, &dataSize);
        if (rc == win::ERROR_NO_MORE_ITEMS)
            break;
        if (rc != 0 || type != win::REG_SZ) {
            ++failures;
            continue;
        }
        data[dataSize < REG_VALUE_SIZE ? dataSize : REG_VALUE_SIZE] = '\0';
        const char *text = reinterpret_cast<const char *>(data);
        if (!isNameInList(name, listA) && !isNameInList(name, listB))
            continue;
        if (!setParamValue(name, text, listA) || !setParamValue(name, text, listB)) {
            win::RegCloseKey(key);
            return -1;
        }
    }
    win::RegCloseKey(key);
    if (failures > 0) {
        qwzerrno = QWZE_REGISTRY_SYS;
        return -1;
    }
    return 0;
}

int loadEnvFiles(confParamEnt *listA, confParamEnt *listB, const char *dir) {
    int useEnvDir = useEnvDirFlag;
    useEnvDirFlag = 0;
    if (listHasValue(listA) || listHasValue(listB)) {
        if (qwzerrno != QWZE_NO_NETWORK)
            qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    configLoaded = true;
    confEnvFlag = 1;

    if (dir != nullptr && std::strcmp(baseName(dir), "zqv.sudoers") == 0) {
        if (readfileconfenv(listA, listB, dir, "ZAN_") < 0)
            logMessage(LOG_ERR, "%s: %s <%s>: error %d", "loadEnvFiles", "zqv.sudoers not read",
                       dir, qwzerrno);
        setIPv6Flag();
        if (readRegistryOverrides(listA, listB) < 0)
            return -1;
        return 0;
    }

    char path[CONF_PATH_SIZE];
    const char *mainPath;
    if (useEnvDir || dir == nullptr) {
        mainPath = getZqvConfPath(dir);
        if (mainPath == nullptr)
            return -1;
    } else {
        if (!joinPath(path, dir, "zqv.conf")) {
            qwzerrno = QWZE_ZQVCONF;
            saveFailedPath(dir);
            return -1;
        }
        mainPath = path;
    }
    int mainRc = readfileconfenv(listA, listB, mainPath, nullptr);
    int mainErr = qwzerrno;

    const char *enable =
        readConfEnvMode ? listValue(listA, "ZQV_ENABLE_ZAN") : baseParams[BP_ZQV_ENABLE_ZAN].value;
    if (isNo(enable))
        zanEnabled = false;
    for (confParamEnt *list : {listA, listB}) {
        for (; list != nullptr && list->name != nullptr; ++list)
            if (std::strncmp(list->name, "ZAN_", 4) == 0 && !isZanKeptParam(list->name))
                clearValue(&list->value);
    }

    if (mainRc < 0) {
        bool goOn = zanEnabled && zanDaemonMode && mainErr == QWZE_ZQVCONF;
        if (!goOn) {
            if (mainErr == QWZE_ZQVCONF)
                saveFailedPath(mainPath);
            qwzerrno = mainErr;
            return -1;
        }
    }

    if (zanEnabled) {
        const char *zanPath;
        if (!useEnvDir && dir != nullptr && zanDaemonMode) {
            if (!joinPath(path, dir, "zan.conf")) {
                qwzerrno = QWZE_ZANCONF;
                saveFailedPath(dir);
                return -1;
            }
            zanPath = path;
        } else {
            zanPath = getZanConfPath(dir);
            if (zanPath == nullptr)
                return -1;
        }
        if (readfileconfenv(listA, listB, zanPath, "ZQV_") < 0) {
            switch (qwzerrno) {
                case QWZE_ZQVCONF:
                    qwzerrno = QWZE_ZANCONF;
                    saveFailedPath(zanPath);
                    break;
                case QWZE_BAD_ENV:
                    qwzerrno = QWZE_ZAN_BAD_ENV;
                    break;
                case QWZE_CONF_SYNTAX:
                    qwzerrno = QWZE_ZAN_CONF_SYNTAX;
                    break;
                default:
                    break;
            }
            return -1;
        }
    }

    setIPv6Flag();
    if (readRegistryOverrides(listA, listB) < 0)
        return -1;

    syncGetConf();
    const char *getConf = baseParams[BP_ZQV_GET_CONF].value;
    if (getConf == nullptr || strcasecmp(getConf, "HXD") != 0 || !isGetConfFromHxd() ||
        !isSet(BP_ZQV_SERVER_HOSTS))
        return 0;
    DaemonConfLoader loader = daemonConfLoader.load();
    return loader != nullptr ? loader(listA, listB) : 0;
}

// ---- Environment and twins ----

int applyEnvOverrides(confParamEnt *list) {
    if (list == nullptr)
        return 0;
    const char *noPack = std::getenv("ZJQ_INTERNAL_DISABLE_PACK_ENV");
    bool skipPack = noPack != nullptr && *noPack != '\0';
    for (; list->name != nullptr; ++list) {
        const char *name = list->name;
        if (!zanEnabled && std::strncmp(name, "ZAN_", 4) == 0)
            continue;
        if (std::strcmp(name, "ZQV_UNIT_FOR_LIMITS") == 0)
            continue;
        if (skipPack && (std::strcmp(name, "ZJQ_PACK_MXVET") == 0 ||
                         std::strcmp(name, "ZJQ_MAX_PACK_JOBS") == 0 ||
                         std::strcmp(name, "ZJQ_PACK_SKIP_ERROR") == 0))
            continue;
        const char *env = std::getenv(name);
        if (env != nullptr && !replaceValue(&list->value, env))
            return -1;
    }
    return 0;
}

int syncParamPair(char **first, char **second) {
    if (first == nullptr || second == nullptr)
        return -1;
    if (*second != nullptr)
        return replaceValue(first, *second) ? 0 : -1;
    if (*first != nullptr)
        return replaceValue(second, *first) ? 0 : -1;
    return 0;
}

int syncZqvParams() {
    for (const twinPair &pair : twinPairs) {
        if (pair.kind == TwinKind::Unsynced)
            continue;
        if (syncParamPair(&paramsRow(pair.zanRow), &paramsRow(pair.zqvRow)) < 0)
            return -1;
    }
    return 0;
}

int syncZanParams() {
    char *&zanUsers = sudoersParams[SP_ZAN_STARTUP_USERS].value;
    const char *zqvUsers = sudoersParams[SP_ZQV_STARTUP_USERS].value;
    if (zanUsers != nullptr && zqvUsers != nullptr) {
        std::string merged = std::string(zanUsers) + " " + zqvUsers;
        if (!replaceValue(&zanUsers, merged.c_str()))
            return -1;
    } else if (zqvUsers != nullptr && !replaceValue(&zanUsers, zqvUsers)) {
        return -1;
    }
    for (const twinPair &pair : twinPairs) {
        char **zqv = &paramsRow(pair.zqvRow);
        char **zan = &paramsRow(pair.zanRow);
        switch (pair.kind) {
            case TwinKind::ZanWins:
                if (syncParamPair(zqv, zan) < 0)
                    return -1;
                break;
            case TwinKind::FillZan:
                if (*zan == nullptr || **zan == '\0') {
                    if (*zqv != nullptr) {
                        if (!replaceValue(zan, *zqv))
                            return -1;
                    } else if (*zan != nullptr && !replaceValue(zqv, *zan)) {
                        return -1;
                    }
                }
                break;
            case TwinKind::Unsynced:
            case TwinKind::UseWinReg:
                break;
        }
    }
    return 0;
}

// ---- Entry points ----

int initenv_(confParamEnt *list, const char *dir) {
    if (initNtLib_() < 0)
        return -1;
    ns_initTls_();
    if (initialised) {
        if (list == nullptr)
            return 0;
        useEnvDirFlag = 1;
        if (loadEnvFiles(nullptr, list, dir) < 0)
            return -1;
        return applyEnvOverrides(list) < 0 ? -1 : 0;
    }
    // zqv.conf is read once for the load and the platform's settings after it.
    ConfReadOnce readOnce;
    useEnvDirFlag = 1;
    if (loadEnvFiles(baseParams, list, dir) < 0)
        return -1;
    if (applyEnvOverrides(baseParams) < 0)
        return -1;
    initialised = true;
    int callerRc = applyEnvOverrides(list);

    if (zanEnabled && zanDaemonMode) {
        if (!isSet(BP_ZAN_CONFDIR) || !isSet(BP_ZAN_SERVERDIR)) {
            qwzerrno = QWZE_ZAN_BAD_ENV;
            return -1;
        }
    } else if (!isSet(BP_ZQV_CONFDIR) || !isSet(BP_ZQV_SERVERDIR)) {
        qwzerrno = zanConfMarker ? QWZE_ZAN_BAD_ENV : QWZE_BAD_ENV;
        return -1;
    }

    if (isSet(BP_ZQV_SECUREDIR)) {
        std::string sudoers = std::string(paramsRow(BP_ZQV_SECUREDIR)) + "/zqv.sudoers";
        loadEnvFiles(sudoersParams, nullptr, sudoers.c_str());
    }

    if ((zanEnabled ? syncZanParams() : syncZqvParams()) < 0)
        return -1;

    if (!isSet(BP_ZQV_KRB_SERVICE) && !replaceValue(&paramsRow(BP_ZQV_KRB_SERVICE), "zqvd"))
        return -1;
    if (!isSet(BP_ZQV_KRB_SRVTAB_FILE) &&
        !replaceValue(&paramsRow(BP_ZQV_KRB_SRVTAB_FILE), "/etc/krb-srvtab"))
        return -1;
    replaceQuotes(paramsRow(BP_ZQV_SERVER_HOSTS));
    replaceQuotes(paramsRow(BP_ZQV_MASTER_LIST));

    if (setPreferredAddrPatterns(paramsRow(BP_ZAN_PREFERRED_IP_MASK)) < 0) {
        qwzerrno = QWZE_MALLOC;
        return -1;
    }

    getTempDir();
    if (isYes(paramsRow(BP_ZQV_SHIFT_JIS_INPUT)))
        setMultibyteMode(1);
    setIPv6Flag();

    if (getSimpleNameMode())
        initSimpleNameService();
    else
        startHostNameLayerFromTable();
    markHostNameLayerStarted();

    if (isSet(BP_ZQV_UNIT_FOR_LIMITS))
        setConfiguredUnit(paramsRow(BP_ZQV_UNIT_FOR_LIMITS));

    handSettingsToPlatform(dir);
    if (callerRc < 0)
        return -1;
    qwzerrno = QWZE_NO_ERR;
    return 0;
}

namespace {

// Reads the caller's list (with ZQV_ENABLE_ZAN) from zqv.conf, then from the
// one in /etc when that fails.
int readForCaller(confParamEnt *list, const char *dir) {
    confParamEnt enable[] = {{"ZQV_ENABLE_ZAN", nullptr}, {nullptr, nullptr}};
    setReadConfEnvMode(1);
    int rc = loadEnvFiles(enable, list, dir);
    if (rc < 0)
        rc = loadEnvFiles(enable, list, "/etc");
    clearValue(&enable[0].value);
    setReadConfEnvMode(0);
    return rc;
}

}  // namespace

int qwz_readconfenv(confParamEnt *list, const char *dir) {
    return readForCaller(list, dir);
}

int isLegacyNamingConfigured() {
    confParamEnt legacy[] = {{"ZQV_TARNWELL_COMPATIBILITY", nullptr}, {nullptr, nullptr}};
    const char *dir = std::getenv("ZQV_ENVDIR");
    if (dir == nullptr)
        dir = getSystemRoot();
    readForCaller(legacy, dir);
    int answer = isYes(legacy[0].value) ? 1 : 0;
    clearValue(&legacy[0].value);
    return answer;
}

// ---- Switches and state ----

void setUseEnvDirFlag(int flag) {
    useEnvDirFlag = flag;
}
int getUseEnvDirFlag() {
    return useEnvDirFlag;
}
void setReadConfEnvMode(int flag) {
    readConfEnvMode = flag;
}
int getReadConfEnvMode() {
    return readConfEnvMode;
}
void setConfEnvFlag(int flag) {
    confEnvFlag = flag;
}
int getConfEnvFlag() {
    return confEnvFlag;
}

int isZanEnabled() {
    if (!configLoaded)
        return isNo(std::getenv("ZQV_ENABLE_ZAN")) ? 0 : 1;
    return zanEnabled ? 1 : 0;
}
int isZanConfMarker() {
    return zanConfMarker ? 1 : 0;
}
int isEnvInitialised() {
    return initialised ? 1 : 0;
}
DaemonConfLoader setDaemonConfLoader(DaemonConfLoader loader) {
    return daemonConfLoader.exchange(loader);
}

int isConfigLoaded() {
    return configLoaded ? 1 : 0;
}
void setZanDaemonModeFlag(int on) {
    zanDaemonMode = on != 0;
}
int getZanDaemonModeFlag() {
    return zanDaemonMode ? 1 : 0;
}
