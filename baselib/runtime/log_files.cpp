// Log files: names, places, checks, permissions, the version stamp and the
// size-based rotation of the main log.
#include "baselib/runtime/log_files.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/log_thread.h"
#include "baselib/runtime/settings.h"
#include "winlib/posix.h"

char logDir[1024];
char logProgName[1024];

namespace {

int rotateSizeMB = 0;
int rotateCount = 0;

constexpr mode_t LOG_FILE_MODE = 0644;

std::atomic<LogHostNameReader> hostNameReader{nullptr};

// Open failures that the open treats as an untrusted file rather than a
// place it may not write to.
bool isUntrusted(int err) {
    return err == EISDIR || err == ELOOP || err == EINVAL;
}

char *pathOfKind(int kind) {
    switch (kind) {
        case 1:
            return perfLogPath;
        case 2:
            return queryLogPath;
        default:
            return mainLogPath;
    }
}

const char *kindInfix(int kind) {
    switch (kind) {
        case 1:
            return "perflog";
        case 2:
            return "querylog";
        default:
            return "log";
    }
}

// The local host's name with its first ':' turned into '.'; empty when
// unknown.
std::string fileHostName() {
    LogHostNameReader reader = hostNameReader.load();
    const char *host = reader != nullptr ? reader() : nullptr;
    if (host == nullptr || *host == '\0')
        return {};
    std::string name(host);
    if (auto colon = name.find(':'); colon != std::string::npos)
        name[colon] = '.';
    return name;
}

// The program name: after the last '/', '\\' or ':', without ".exe".
std::string programName(const char *progPath) {
    std::string name(progPath != nullptr ? progPath : "");
    if (auto sep = name.find_last_of("/\\:"); sep != std::string::npos)
        name.erase(0, sep + 1);
    if (name.size() >= 4 && strcasecmp(name.c_str() + name.size() - 4, ".exe") == 0)
        name.erase(name.size() - 4);
    return name;
}

void giveConfOwner(int fd) {
    uid_t uid;
    gid_t gid;
    if (getConfFileOwner(&uid, &gid) == 0 && fchown(fd, uid, gid) != 0) {
        // Only a privileged process may give a file away; the file stays ours.
    }
}

// The fallback directory: the temporary directory, fixed at first use.
const std::string &fallbackDir() {
    static std::string dir = getTempDir();
    return dir;
}

void failOpen(int kind, const std::string &prog, const char *maskMsg) {
    logState = 0;
    pathOfKind(kind)[0] = '\0';
    openSysLog(prog.c_str(), logMask);
    setSysLogMask(logMask);
    if (maskMsg != nullptr)
        logMessage(LOG_ERR, "%s", maskMsg);
}

void openLogFile(const char *progPath, const char *dir, int console, const char *maskSetting,
                 int kind) {
    std::string prog = programName(progPath);
    snprintf(logProgName, sizeof logProgName, "%s", prog.c_str());
    if (dir != nullptr && strlen(dir) > 1024) {
        failOpen(kind, prog, nullptr);
        return;
    }
    snprintf(logIdent, sizeof logIdent, "%s", prog.c_str());
    ntSetLogWriter(vlogMessage);
    const char *maskMsg = nullptr;
    logMask = parseLogMask(&maskMsg, maskSetting);
    if (console) {
        logState = 2;
        return;
    }
    std::string useDir = dir != nullptr && *dir != '\0' ? dir : getTempDir();
    std::string host = fileHostName();
    if (useDir.empty() || host.empty()) {
        failOpen(kind, prog, maskMsg);
        return;
    }
    if (kind == 0)
        snprintf(logDir, sizeof logDir, "%s", useDir.c_str());
    std::string path = useDir + "/" + prog + "." + kindInfix(kind) + "." + host + ".txt";

    struct stat st;
    bool existed = lstat(path.c_str(), &st) == 0;
    bool created = false;
    FILE *fp = openLogAppend(path.c_str(), &created);
    if (fp == nullptr && !(existed && isUntrusted(errno))) {
        // An existing file we may not write: the fallback directory under
        // the name without the extension.  A directory that refuses a new
        // file: the fallback directory under the normal name; an existing
        // file there is reused once it passes the same checks.
        std::string fb = fallbackDir() + "/" + prog + "." + kindInfix(kind) + "." + host;
        if (!existed)
            fb += ".txt";
        fp = openLogAppend(fb.c_str(), &created);
        if (fp != nullptr) {
            path = fb;
            if (kind == 0)
                snprintf(logDir, sizeof logDir, "%s", fallbackDir().c_str());
        }
    }
    if (fp == nullptr || path.size() >= LOG_PATH_MAX) {
        if (fp != nullptr)
            fclose(fp);
        failOpen(kind, prog, maskMsg);
        return;
    }
    fchmod(fileno(fp), LOG_FILE_MODE);
    fclose(fp);
    snprintf(pathOfKind(kind), LOG_PATH_MAX, "%s", path.c_str());
    // The state is shared by the three logs: the last open wins.
    logState = 1;
    if (kind == 0 && isLogThreadOn()) {
        setLogThreadPath(mainLogPath);
        setLogThreadIdent(logIdent);
        setLogThreadDir(logDir);
    }
    if (maskMsg != nullptr)
        logMessage(LOG_ERR, "%s", maskMsg);
}

}  // namespace

LogHostNameReader setLogHostNameReader(LogHostNameReader reader) {
    return hostNameReader.exchange(reader);
}

FILE *openLogAppend(const char *path, bool *created) {
    *created = false;
    const int flags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < 2; ++tries) {
        fd = open(path, flags);
        if (fd >= 0 || errno != ENOENT)
            break;
        fd = open(path, flags | O_CREAT | O_EXCL, LOG_FILE_MODE);
        if (fd >= 0) {
            *created = true;
            fchmod(fd, LOG_FILE_MODE);
            giveConfOwner(fd);
        } else if (errno != EEXIST) {
            break;
        }
    }
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
        close(fd);
        errno = EINVAL;
        return nullptr;
    }
    fcntl(fd, F_SETFL, O_WRONLY | O_APPEND);
    FILE *fp = fdopen(fd, "a");
    if (fp == nullptr) {
        int err = errno;
        close(fd);
        errno = err;
    }
    return fp;
}

void openMainLog(const char *progPath, const char *dir, int console, const char *maskSetting) {
    openLogFile(progPath, dir, console, maskSetting, 0);
}

void openPerfLog(const char *progPath, const char *dir, int console, const char *maskSetting) {
    openLogFile(progPath, dir, console, maskSetting, 1);
}

void openQueryLog(const char *progPath, const char *dir, int console, const char *maskSetting) {
    openLogFile(progPath, dir, console, maskSetting, 2);
}

void openMainLogStamped(const char *progPath, const char *dir, int console,
                        const char *maskSetting) {
    setLogVersion("10.1");
    openMainLog(progPath, dir, console, maskSetting);
}

void openPerfLogStamped(const char *progPath, const char *dir, int console,
                        const char *maskSetting) {
    setLogVersion("10.1");
    openPerfLog(progPath, dir, console, maskSetting);
}

void openQueryLogStamped(const char *progPath, const char *dir, int console,
                         const char *maskSetting) {
    setLogVersion("10.1");
    openQueryLog(progPath, dir, console, maskSetting);
}

void openMainLogVersioned(const char *progPath, const char *dir, int console,
                          const char *maskSetting, const char *version) {
    setLogVersion(version);
    openMainLog(progPath, dir, console, maskSetting);
}

void setLogVersion(const char *version) {
    logVersion = version != nullptr ? version : "";
}

void setLogRotation(int sizeMB, int count) {
    if (isLogThreadOn())
        setLogThreadRotation(sizeMB, count);
    if (sizeMB > 0 && count > 0) {
        rotateSizeMB = sizeMB;
        rotateCount = count;
    }
}

void checkLogRotation() {
    rotateLogFile(mainLogPath, rotateSizeMB, rotateCount, logDir, logIdent, &lastRotateCheck);
}

int rotateLogFile(const char *path, int sizeMB, int count, const char *dir, const char *name,
                  time_t *checkTime) {
    if (checkTime != nullptr)
        *checkTime = time(nullptr);
    if (path == nullptr || *path == '\0' || access(path, F_OK) != 0 || sizeMB <= 0 || count <= 0)
        return 0;
    std::string host = fileHostName();
    if (host.empty())
        return -1;
    struct stat st;
    if (stat(path, &st) != 0)
        return -1;
    long long limit = static_cast<long long>(sizeMB > 2047 ? 2047 : sizeMB) * 1048576;
    if (st.st_size <= limit)
        return 0;
    auto copy = [&](int k) {
        return std::string(dir) + "/" + name + ".log." + host + "." + std::to_string(k) + ".txt";
    };
    unlink(copy(count).c_str());
    for (int k = count; k >= 2; --k) rename(copy(k - 1).c_str(), copy(k).c_str());
    rename(path, copy(1).c_str());
    return 0;
}

int getLogFileSettings(char *path, char *ident, char *dir, int *sizeMB, int *count) {
    if (path != nullptr)
        snprintf(path, LOG_PATH_MAX, "%s", mainLogPath);
    if (ident != nullptr)
        snprintf(ident, sizeof logIdent, "%s", logIdent);
    if (dir != nullptr)
        snprintf(dir, sizeof logDir, "%s", logDir);
    if (sizeMB != nullptr)
        *sizeMB = rotateSizeMB;
    if (count != nullptr)
        *count = rotateCount;
    return 0;
}

int getConfFileOwner(uid_t *uid, gid_t *gid) {
    auto ownerOf = [&](const char *var, const char *file) {
        const char *dir = getenv(var);
        if (dir == nullptr)
            dir = getSystemRoot();
        if (strlen(dir) > 1024)
            return -2;
        std::string path = std::string(dir) + "/" + file;
        struct stat st;
        if (stat(path.c_str(), &st) != 0)
            return -1;
        *uid = st.st_uid;
        *gid = st.st_gid;
        return 0;
    };
    if (zanSwitchOn()) {
        int rc = ownerOf("ZAN_CONFDIR", "zan.conf");
        if (rc == 0)
            return 0;
    }
    return ownerOf("ZQV_ENVDIR", "zqv.conf") == 0 ? 0 : -1;
}

int EnableFileAccountPrivilege(const char *path, const char *sid) {
    // A SID text: "S-1-" followed by dash-separated numbers.
    bool valid = sid != nullptr && strncmp(sid, "S-1-", 4) == 0 && sid[4] != '\0';
    for (const char *p = valid ? sid + 4 : ""; *p != '\0'; ++p)
        if ((*p < '0' || *p > '9') && !(*p == '-' && p[1] != '\0' && p[1] != '-'))
            valid = false;
    if (!valid) {
        logMessage(LOG_ERR, "%s: %s() failed for user %s", "EnableFileAccountPrivilege",
                   "ConvertStringSidToSid", sid != nullptr ? sid : "");
        return 1;
    }
    // Files here carry no access-control lists to extend.
    logMessage(LOG_ERR, "%s: %s() failed for file %s with error code %d",
               "EnableFileAccountPrivilege", "GetNameSecurityInfo", path != nullptr ? path : "",
               50);
    return 2;
}

void setLogState(int state) {
    logState = state;
}
int getLogState() {
    return logState;
}
const char *getMainLogPath() {
    return mainLogPath;
}
void setMainLogPath(const char *path) {
    snprintf(mainLogPath, sizeof mainLogPath, "%s", path != nullptr ? path : "");
}
void clearMainLogPath() {
    mainLogPath[0] = '\0';
}

void closeLogSyslog() {
    if (logState == 0)
        closeSysLog();
}

void restoreLogFileMode(int flag) {
    if (flag != 1 || mainLogPath[0] == '\0' || (logMask >= 255 && logMask <= 2047))
        return;
    chmod(mainLogPath, LOG_FILE_MODE);
    logState = 0;
}
