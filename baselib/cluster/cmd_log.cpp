// Command logging start-up and debug overrides.
#include "baselib/cluster/cmd_log.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/cluster/hxd_call.h"
#include "baselib/cluster/hxd_chan.h"
#include "baselib/comm/channel.h"
#include "baselib/comm/socket.h"
#include "baselib/conf/env_query.h"
#include "baselib/conf/params.h"
#include "baselib/hostnames/host_cache.h"
#include "baselib/runtime/env_vars.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/log_files.h"
#include "winlib/identity.h"
#include "winlib/posix.h"
#include "winlib/qwz_errno.h"
#include "winlib/user_map.h"

int rexecCmdFlag = 0;

namespace {

constexpr int MAX_RESERVED_SOCKS = 256;
constexpr int DEFAULT_RESERVED_SOCKS = 15;
constexpr int FIRST_RESERVED_FD = 20;

int reservedSocks[MAX_RESERVED_SOCKS];
int reservedCount = DEFAULT_RESERVED_SOCKS;
int firstReservedFd = -1;

const char *const debugLevelNames[] = {"LOG_DEBUG", "LOG_DEBUG1", "LOG_DEBUG2", "LOG_DEBUG3"};

struct classNameRow {
    const char *name;
    std::uint32_t bit;
};

// The class names in the order logClassMaskToText writes them.
const classNameRow classNames[] = {
    {"LC_SCHED", LC_SCHED},   {"LC_EXEC", LC_EXEC},         {"LC_TRACE", LC_TRACE},
    {"LC_COMM", LC_COMM},     {"LC_XDR", LC_XDR},           {"LC_CHKPNT", LC_CHKPNT},
    {"LC_FILE", LC_FILE},     {"LC_AFS", LC_AFS},           {"LC_AUTH", LC_AUTH},
    {"LC_HANG", LC_HANG},     {"LC_MULTI", LC_MULTI},       {"LC_SIGNAL", LC_SIGNAL},
    {"LC_DCE", LC_DCE},       {"LC_TPQ", LC_TPQ},           {"LC_SYS", LC_SYS},
    {"LC_JLIMIT", LC_JLIMIT}, {"LC_FAIR", LC_FAIR},         {"LC_PREEMPT", LC_PREEMPT},
    {"LC_PEND", LC_PEND},     {"LC_QCRIERD", LC_QCRIERD},   {"LC_LOADINDX", LC_LOADINDX},
    {"LC_M_LOG", LC_M_LOG},   {"LC_PERFM", LC_PERFM},       {"LC_MPI", LC_MPI},
    {"LC_JGRP", LC_JGRP},     {"LC_DLOG", LC_DLOG},         {"LC_HPC", LC_HPC},
    {"LC_JARRAY", LC_JARRAY}, {"LC_SEATKEEP", LC_SEATKEEP}, {"LC_ADVRSV", LC_ADVRSV},
    {"LC_MEMORY", LC_MEMORY}, {"LC_RESREQ", LC_RESREQ},
};

const char *const dynDbgVars[] = {"DYN_DBG_LOGCLASS", "DYN_DBG_LOGCLASSARRAY", "DYN_DBG_LOGLEVEL",
                                  "DYN_DBG_LOGFILENAME", "DYN_DBG_LOGDIR"};

const char *nonEmptyEnv(const char *name) {
    const char *value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

bool replaceText(char **text, const char *value) {
    if (text == nullptr)
        return false;
    char *copy = strdup(value);
    if (copy == nullptr)
        return false;
    std::free(*text);
    *text = copy;
    return true;
}

// The part of a path after its last '\' and then after its last '/'.
const char *lastComponent(const char *path) {
    const char *p = std::strrchr(path, '\\');
    p = p != nullptr ? p + 1 : path;
    const char *q = std::strrchr(p, '/');
    return q != nullptr ? q + 1 : p;
}

// The address family of calls to the load daemon.
int hxdFamily() {
    return getHxdFamily_();
}

// A stream socket bound to a privileged source port, or -1.
int createPrivSock(int family) {
    return CreateSock_(family, SOCK_STREAM, 2);
}

// 1 when the descriptor is the socket of a channel the load-information
// client holds open in one of its slots.
bool isHxdSocket(int fd) {
    for (const hxdSlot &slot : hxdSlots_) {
        if (slot.chan >= 0 && chanGetSocket_(slot.chan) == fd)
            return true;
    }
    return false;
}

// The probes registered by the remote-execution and remote file layers.
libSocketProbeFn libSocketProbes[2] = {nullptr, nullptr};

bool isRemoteFileSocket(int fd) {
    libSocketProbeFn probe = libSocketProbes[LIB_SOCKET_REMOTE_FILE];
    return probe != nullptr && probe(fd);
}

bool isRexecSocket(int fd) {
    libSocketProbeFn probe = libSocketProbes[LIB_SOCKET_REXEC];
    return probe != nullptr && probe(fd);
}

}  // namespace

// ---- Start-up ----

int _qwz_initdebug(const char *cmdPath) {
    confParamEnt settings[] = {
        {"ZQV_DEBUG_CMD", nullptr},    {"ZQV_TIME_CMD", nullptr}, {"ZQV_CMD_LOGDIR", nullptr},
        {"ZQV_CMD_LOG_MASK", nullptr}, {"ZQV_LOG_MASK", nullptr}, {nullptr, nullptr},
    };
    auto freeSettings = [&]() {
        for (confParamEnt *row = settings; row->name != nullptr; ++row) {
            std::free(row->value);
            row->value = nullptr;
        }
    };
    if (initenv_(settings, nullptr) < 0) {
        int err = qwzerrno;
        freeSettings();
        if (err == QWZE_ZQVCONF || err == QWZE_ZANCONF) {
            openMainLog(cmdPath != nullptr ? cmdPath : "qwzcmd", nullptr, 1, nullptr);
            qwzerrno = err;
            logMessage(LOG_ERR, "%s: %s(%s) failed, %m.", "_qwz_initdebug", "initenv_:fopen",
                       confFilePathBuf);
        }
        qwzerrno = err;
        return -1;
    }
    const char *prog = cmdPath != nullptr ? lastComponent(cmdPath) : "qwzcmd";
    const char *logDir = settings[2].value;
    const char *mask = settings[3].value != nullptr ? settings[3].value : settings[4].value;
    openMainLog(prog, logDir, logDir == nullptr ? 1 : 0, mask);
    setLogClassMask(settings[0].value, settings[1].value);
    freeSettings();

    if (cmdPath != nullptr) {
        const char *name = lastComponent(cmdPath);
        if (std::strcmp(name, "qwzadmin") == 0) {
            rexecCmdFlag = 1;
        } else if (baseParams[BP_ZQV_AUTH].value == nullptr) {
            for (const char *cmd : {"qwzrun", "qwzgrun", "qwzmakerm", "qhop"})
                if (std::strcmp(name, cmd) == 0)
                    rexecCmdFlag = 1;
        }
    }
    return 0;
}

int initDebugStamped(const char *cmdPath) {
    setLogVersion("10.1");
    return _qwz_initdebug(cmdPath);
}

void openDynDbgLog(const char *prog, const char *dir, int console, char **maskText) {
    if (const char *cls = nonEmptyEnv("DYN_DBG_LOGCLASS"))
        logClassMask = static_cast<std::uint32_t>(std::strtoul(cls, nullptr, 10));
    if (const char *list = nonEmptyEnv("DYN_DBG_LOGCLASSARRAY"))
        setLogClassMask(list, nullptr);
    if (const char *level = nonEmptyEnv("DYN_DBG_LOGLEVEL"))
        setDebugLevelName(std::atoi(level), maskText);
    const char *progName = prog != nullptr ? prog : "";
    bool vxd = std::strcmp(progName, "vxd") == 0;
    char name[256];
    if (const char *file = nonEmptyEnv("DYN_DBG_LOGFILENAME"))
        std::snprintf(name, sizeof name, "%s%s", file, vxd ? "" : "c");
    else
        std::snprintf(name, sizeof name, "%s", progName);
    const char *useDir = nonEmptyEnv("DYN_DBG_LOGDIR");
    if (useDir == nullptr)
        useDir = dir;
    const char *mask = console && vxd ? "LOG_DEBUG" : (maskText != nullptr ? *maskText : nullptr);
    openMainLogStamped(name, useDir, console, mask);
}

void clearDynDbgEnv() {
    for (const char *name : dynDbgVars)
        if (std::getenv(name) != nullptr)
            putEnvVar(name, "");
}

// ---- Setting texts ----

void setDebugLevelName(int level, char **text) {
    if (level >= 0 && level <= 3)
        replaceText(text, debugLevelNames[level]);
}

void setDebugLevelText(int level, char **text) {
    setDebugLevelName(level, text);
}

char *setLevelNumberText(int number, char **text) {
    if (text == nullptr)
        return nullptr;
    if (number >= 1 && number <= 5)
        replaceText(text, std::to_string(number).c_str());
    return *text;
}

void logClassMaskToText(std::int32_t mask, char **text) {
    if (mask < 0 || text == nullptr)
        return;
    std::string names;
    for (const classNameRow &row : classNames) {
        if ((static_cast<std::uint32_t>(mask) & row.bit) != 0) {
            names += row.name;
            names += ' ';
        }
    }
    replaceText(text, names.c_str());
}

char *removeChars(const char *text, const char *seps) {
    if (text == nullptr)
        return nullptr;
    std::string kept;
    for (const char *p = text; *p != '\0'; ++p)
        if (seps == nullptr || std::strchr(seps, *p) == nullptr)
            kept += *p;
    if (kept.empty())
        return nullptr;
    return strdup(kept.c_str());
}

std::uint8_t hostNameByteSum() {
    static std::uint8_t cached = 0;
    if (cached != 0)
        return cached;
    const char *host = qwz_getmyhostname2();
    if (host == nullptr)
        return 50;
    std::uint8_t sum = 0;
    for (const char *p = host; *p != '\0'; ++p)
        sum = static_cast<std::uint8_t>(sum + static_cast<unsigned char>(*p));
    cached = sum;
    return sum;
}

const char *joinArgv(int argc, char **argv) {
    static char joined[128];
    joined[0] = '\0';
    std::string text;
    for (int i = 0; argv != nullptr && i < argc; ++i) {
        if (argv[i] == nullptr)
            continue;
        if (!text.empty())
            text += ' ';
        text += argv[i];
    }
    std::snprintf(joined, sizeof joined, "%s", text.c_str());
    return joined;
}

// ---- Sockets ----

int opensocks_(int num) {
    reservedCount = num >= 1 && num <= MAX_RESERVED_SOCKS ? num : DEFAULT_RESERVED_SOCKS;
    if ((logClassMask & LC_COMM) != 0)
        logMessage(LOG_DEBUG, "%s: try to allocate num <%d> of socks", "opensocks_", num);
    int family = hxdFamily();
    for (int i = 0; i < reservedCount; ++i) {
        int sock = createPrivSock(family);
        if (sock < 0) {
            if ((logClassMask & LC_COMM) != 0)
                logMessage(LOG_DEBUG, "%s: CreateSock_ failed, iter:<%d> %s", "opensocks_", i,
                           std::strerror(errno));
            reservedCount = i;
            if (i == 0)
                return -1;
            break;
        }
        reservedSocks[i] = sock;
    }
    firstReservedFd = FIRST_RESERVED_FD;
    if ((logClassMask & LC_COMM) != 0)
        logMessage(LOG_DEBUG, "%s: returning num=<%d>", "opensocks_", reservedCount);
    return reservedCount;
}

int getReservedSock(int index) {
    if (firstReservedFd < 0 || index < 0 || index >= reservedCount)
        return -1;
    return reservedSocks[index];
}

void setLibSocketProbe(int which, libSocketProbeFn probe) {
    if (which == LIB_SOCKET_REXEC || which == LIB_SOCKET_REMOTE_FILE)
        libSocketProbes[which] = probe;
}

int isLibSocket(int fd) {
    if (fd >= 0 && (isHxdSocket(fd) || isRemoteFileSocket(fd) || isRexecSocket(fd)))
        return 1;
    if (rexecCmdFlag && firstReservedFd >= 0 && fd >= firstReservedFd &&
        fd < reservedCount + FIRST_RESERVED_FD)
        return 1;
    return 0;
}

// ---- Identity and the execution record ----

int zqvSetXUid(int unused1, int uid, int euid, int unused2, setUidFnPtr fn) {
    (void)unused1;
    (void)unused2;
    if ((logClassMask & LC_TRACE) != 0)
        logMessage(LOG_DEBUG3, "%s: entering...", "zqvSetXUid");
    if (isDaemonsRunAsAdmin() && euid != 0)
        return 0;
    if (fn == reinterpret_cast<setUidFnPtr>(&nt::setuid))
        return nt::setuid(static_cast<uid_t>(uid));
    if (fn == reinterpret_cast<setUidFnPtr>(&nt::seteuid))
        return nt::seteuid(static_cast<uid_t>(euid));
    if (fn == reinterpret_cast<setUidFnPtr>(&nt::setreuid))
        return nt::setreuid(static_cast<uid_t>(uid), static_cast<uid_t>(euid));
    return 0;
}

void zqvExecLog(const char *cmd) {
    const char *mls = baseParams[BP_ZQV_MLS_LOG].value;
    if (mls == nullptr || (mls[0] != 'Y' && mls[0] != 'y'))
        return;
    char user[41] = "";
    if (getZQVUser_(user, 40) != 0)
        user[0] = '\0';
    char text[1024];
    std::snprintf(text, sizeof text, "%s: user - %s cmd - '%s'", "zqvExecLog", user,
                  cmd != nullptr ? cmd : "");
    sendSysLog(LOG_INFO, text);
}
