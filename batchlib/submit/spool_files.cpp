// Job spool files.
#include "batchlib/submit/spool_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/cluster/hxd_exchange.h"
#include "baselib/hostnames/host_cache.h"
#include "baselib/rexec/file_copy.h"
#include "baselib/rexec/qwio_control.h"
#include "baselib/rexec/remote_file.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/settings.h"
#include "batchlib/client/batch_param_query.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/submit/saved_request.h"
#include "batchlib/transport/batch_params.h"
#include "batchlib/transport/master_call.h"
#include "winlib/console.h"
#include "winlib/identity.h"
#include "winlib/win_error.h"
#include "winlib/win_path.h"

namespace {

constexpr int ZJQE_SPOOL_NO_SOURCE = 150;
constexpr int ZJQE_SPOOL_COPY = 152;
constexpr int ZJQE_SPOOL_REMOVE = 158;
// Seconds after which the candidate host list is built anew.
constexpr std::time_t kSpoolHostListLife = 300;
constexpr std::size_t kSpoolCopyBlock = 512;
constexpr std::size_t kRemoteCopyBuffer = 1048576;

spoolClockFn gSpoolClock = nullptr;

std::string gLocalHost;     // official name of this host, once found
std::string gShareDir;      // cluster share directory, once found
std::string gSpoolDir;      // the last spool directory chosen
std::string gSpoolSrcPath;  // result area: absolute source path
std::string gSpoolPath;     //   and spool file path
char *gSpoolResult[2];
std::string gSpoolHost;  // what getSpoolHostBySpoolFile found

// Candidate spool hosts with their creation time and current entry.
struct spoolHostList {
    std::vector<std::string> hosts;
    std::time_t created = 0;
    std::size_t current = 0;
    bool built = false;
};
spoolHostList gSpoolHosts;

void spoolEnter(const char *fn) {
    if (logClassOn(LC_EXEC | LC_TRACE))
        logMessage(LOG_DEBUG, "%s: Entering this routine...", fn);
}

void spoolLeave(const char *fn, bool ok) {
    if (logClassOn(LC_EXEC | LC_TRACE))
        logMessage(LOG_DEBUG, ok ? "%s: completed successfuly" : "%s: completed with failure", fn);
}

std::time_t spoolNow() {
    return gSpoolClock != nullptr ? gSpoolClock() : std::time(nullptr);
}

// Removes leading and trailing blanks and tabs.
std::string spoolTrimBlanks(const std::string &text) {
    const std::size_t b = text.find_first_not_of(" \t");
    if (b == std::string::npos)
        return std::string();
    const std::size_t e = text.find_last_not_of(" \t");
    return text.substr(b, e - b + 1);
}

// The Linux form of a directory from the configuration.
std::string spoolLinuxPath(const std::string &path) {
    std::vector<char> out(path.size() + 2);
    if (winPathToLinux(path.c_str(), out.data(), out.size()) == nullptr)
        return path;
    return out.data();
}

// The official name of a host; the given name when it is not known.
std::string spoolOfficialName(const char *host) {
    char buf[1025];
    const char *official = ns_getHostNameByName_(host, buf, static_cast<int>(sizeof buf));
    return official != nullptr ? std::string(official) : std::string(host);
}

bool spoolIsLocalHost(const char *host) {
    const char *local = getLocalHostOfficialName();
    const std::string official = spoolOfficialName(host);
    return local != nullptr && equalHostName_(official.c_str(), local) != 0;
}

// The candidate list, built anew when missing or too old.
spoolHostList *spoolCandidateHosts() {
    const std::time_t now = std::time(nullptr);
    if (gSpoolHosts.built && now - gSpoolHosts.created <= kSpoolHostListLife)
        return &gSpoolHosts;
    gSpoolHosts = spoolHostList{};
    const char *local = getLocalHostOfficialName();
    if (local == nullptr)
        return &gSpoolHosts;
    gSpoolHosts.hosts.emplace_back(local);
    gSpoolHosts.created = now;
    gSpoolHosts.built = true;
    return &gSpoolHosts;
}

void spoolDropHost(spoolHostList *list, const std::string &host) {
    for (std::size_t i = 0; i < list->hosts.size(); ++i)
        if (list->hosts[i] == host) {
            list->hosts.erase(list->hosts.begin() + static_cast<long>(i));
            if (list->current >= list->hosts.size())
                list->current = 0;
            return;
        }
}

// The current directory, however long.
bool spoolCurrentDir(std::string *out) {
    std::vector<char> buf(4096);
    for (;;) {
        if (getcwd(buf.data(), buf.size()) != nullptr) {
            *out = buf.data();
            return true;
        }
        if (errno != ERANGE)
            return false;
        buf.resize(buf.size() * 2);
    }
}

bool spoolIsAbsolute(const char *path) {
    if (path[0] == '/' || path[0] == '\\')
        return true;
    return ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z')) &&
           path[1] == ':' && (path[2] == '/' || path[2] == '\\');
}

void spoolCopyLog(const char *fmt, const char *a, const char *b = nullptr) {
    if (logClassOn(LC_EXEC | LC_TRACE))
        logMessage(LOG_ERR, fmt, "cpLocalFiles", a, b);
}

}  // namespace

spoolClockFn setSpoolClock_(spoolClockFn fn) {
    spoolClockFn old = gSpoolClock;
    gSpoolClock = fn;
    return old;
}

void resetSpoolFiles_() {
    gLocalHost.clear();
    gShareDir.clear();
    gSpoolDir.clear();
    gSpoolHosts = spoolHostList{};
}

const char *getLocalHostOfficialName() {
    if (!gLocalHost.empty())
        return gLocalHost.c_str();
    const long max = sysconf(_SC_HOST_NAME_MAX);
    std::vector<char> name(static_cast<std::size_t>(max > 0 ? max : 255) + 1, '\0');
    if (gethostname(name.data(), name.size() - 1) != 0) {
        zjqerrno = ZJQE_SYS_CALL;
        return nullptr;
    }
    gLocalHost = spoolOfficialName(name.data());
    return gLocalHost.c_str();
}

const char *getClusterShareDir() {
    static std::string dir;
    const char *cluster = qwz_getclustername();
    const char *share = batchParams[BT_ZJQ_SHAREDIR].value;
    if (cluster == nullptr || share == nullptr || share[0] == '\0')
        return nullptr;
    dir = spoolLinuxPath(share) + "/" + cluster;
    return dir.c_str();
}

char *findSpoolDir(const char *host) {
    static const char fn[] = "findSpoolDir";
    spoolEnter(fn);
    if (host == nullptr) {
        zjqerrno = ZJQE_BAD_ARG;
        spoolLeave(fn, false);
        return nullptr;
    }
    std::string candidate = gSpoolDir;
    const int savedErr = zjqerrno;
    if (batchParamRec *params = zjq_getparams(nullptr, nullptr, 0);
        params != nullptr && params->JOB_SPOOL_DIR != nullptr && params->JOB_SPOOL_DIR[0] != '\0')
        candidate = params->JOB_SPOOL_DIR;
    zjqerrno = savedErr;
    std::string dir;
    if (!candidate.empty()) {
        // "unix path|windows path": this platform takes the Unix half.
        const std::size_t bar = candidate.find('|');
        dir = bar != std::string::npos ? candidate.substr(0, bar) : candidate;
    } else if (!gShareDir.empty()) {
        dir = gShareDir;
    } else {
        dir = getTempDir();
    }
    gSpoolDir = spoolTrimBlanks(spoolLinuxPath(dir));
    spoolLeave(fn, true);
    return gSpoolDir.data();
}

char **copyFileToSpool(const char *srcFile, int option) {
    if (gShareDir.empty())
        if (const char *share = getClusterShareDir(); share != nullptr)
            gShareDir = share;
    return copySpoolFile(srcFile, option);
}

char **copySpoolFile(const char *srcFile, int option) {
    static const char fn[] = "copySpoolFile";
    spoolEnter(fn);
    gSpoolSrcPath.clear();
    gSpoolPath.clear();
    auto fail = [&](int err) -> char ** {
        if (err != 0)
            zjqerrno = err;
        if (logClassOn(LC_EXEC | LC_TRACE))
            logMessage(LOG_DEBUG, "%s: completed", fn);
        return nullptr;
    };
    if (srcFile == nullptr || srcFile[0] == '\0') {
        logMessage(LOG_ERR, "%s: srcFilePath is NULL or empty", fn);
        return fail(ZJQE_BAD_ARG);
    }
    if (option != 0 && option != 1) {
        logMessage(LOG_ERR, "%s: option parameter is wrong", fn);
        return fail(ZJQE_BAD_ARG);
    }
    const long pid = static_cast<long>(getpid());
    std::string source;
    if (spoolIsAbsolute(srcFile)) {
        source = srcFile;
    } else {
        if (!spoolCurrentDir(&source)) {
            logMessage(LOG_ERR, "%s: %s() failed, %m.", fn, "getcwd");
            return fail(ZJQE_SYS_CALL);
        }
        if (source.empty() || (source.back() != '/' && source.back() != '\\'))
            source += '/';
        source += srcFile;
    }
    struct stat st {};
    if (stat(source.c_str(), &st) != 0) {
        logMessage(LOG_ERR, "%s: source file '%s' does not exist", fn, source.c_str());
        return fail(ZJQE_SPOOL_NO_SOURCE);
    }
    if (S_ISDIR(st.st_mode)) {
        logMessage(LOG_ERR, "%s: source file '%s' is directory, it should be a file", fn,
                   source.c_str());
        return fail(ZJQE_SPOOL_COPY);
    }
    const std::size_t cut = source.find_last_of("/\\:");
    const std::string base = cut == std::string::npos ? source : source.substr(cut + 1);
    spoolHostList *list = spoolCandidateHosts();
    if (list->hosts.empty())
        return fail(0);
    const char *local = getLocalHostOfficialName();
    if (local == nullptr)
        return fail(0);
    const char *subdir = option == 0 ? "zqv_indir" : "zqv_cmddir";
    bool exists = false;
    std::string host, spoolDir;
    for (;;) {
        if (!exists) {
            if (list->hosts.empty()) {
                logMessage(LOG_ERR,
                           "%s: Unable to copy file <%s>. $JOB_SPOOLDIR <%s> doesn't exist or "
                           "permission denied.",
                           fn, srcFile, gSpoolDir.c_str());
                return fail(0);
            }
            host = list->hosts[list->current < list->hosts.size() ? list->current : 0];
            const char *dir = findSpoolDir(host.c_str());
            if (dir == nullptr) {
                spoolDropHost(list, host);
                continue;
            }
            spoolDir = dir;
        }
        exists = false;
        const std::string unique = spoolDir + "/" + subdir + "/" + local + "." + host + "." +
                                   std::to_string(static_cast<long>(spoolNow())) + "." +
                                   std::to_string(pid);
        const int status =
            copyFileToHost(source.c_str(), host.c_str(), unique.c_str(), base.c_str());
        if (status == 0) {
            gSpoolSrcPath = source;
            gSpoolPath = unique + "/" + base;
            gSpoolResult[0] = gSpoolSrcPath.data();
            gSpoolResult[1] = gSpoolPath.data();
            if (logClassOn(LC_EXEC | LC_TRACE))
                logMessage(LOG_DEBUG, "%s: completed", fn);
            return gSpoolResult;
        }
        if (status == SPOOL_COPY_EXISTS) {
            // The same second gave the same name: wait for the next one.
            retrySleep_(1);
            exists = true;
            continue;
        }
        spoolDropHost(list, host);
    }
}

int copyFileToHost(const char *srcFile, const char *host, const char *dir, const char *base) {
    static const char fn[] = "copyFileToHost";
    spoolEnter(fn);
    const bool local = spoolIsLocalHost(host);
    const std::size_t total = std::strlen(dir) + 1 + std::strlen(base);
    if (total > static_cast<std::size_t>(SPOOL_FILE_PATH_MAX)) {
        std::fprintf(stderr, "Spool file name too long. The MAX length is %d\n",
                     SPOOL_FILE_PATH_MAX);
        logMessage(LOG_ERR, "The length of spool file over the maximum length %d",
                   SPOOL_FILE_PATH_MAX);
        zjqerrno = ZJQE_SPOOL_COPY;
        spoolLeave(fn, false);
        return SPOOL_COPY_FAILURE;
    }
    if (logClassOn(LC_EXEC | LC_TRACE))
        logMessage(LOG_DEBUG, "%s: the total length of spool file is %d", fn,
                   static_cast<int>(total));
    const std::string target = std::string(dir) + "/" + base;
    const int status = local ? cpLocalFiles(srcFile, target.c_str())
                             : cpRemoteFiles(srcFile, host, dir, target.c_str());
    if (status == SPOOL_COPY_FAILURE)
        zjqerrno = ZJQE_SPOOL_COPY;
    spoolLeave(fn, status != SPOOL_COPY_FAILURE);
    return status;
}

int cpLocalFiles(const char *srcFile, const char *target) {
    static const char fn[] = "cpLocalFiles";
    spoolEnter(fn);
    const int in = open(srcFile, O_RDONLY);
    if (in < 0) {
        spoolCopyLog("%s: %s, spoolCopyStatus = SPOOL_COPY_FAILURE\n",
                     "Unable to open source file ");
        spoolLeave(fn, false);
        return SPOOL_COPY_FAILURE;
    }
    auto create = [target] { return open(target, O_CREAT | O_EXCL | O_RDWR, 0700); };
    int out = create();
    if (out < 0 && errno == EEXIST) {
        if (logClassOn(LC_EXEC | LC_TRACE))
            logMessage(LOG_ERR, "%s: spoolCopyStatus = SPOOL_COPY_EXISTS\n", fn);
        close(in);
        spoolLeave(fn, true);
        return SPOOL_COPY_EXISTS;
    }
    if (out < 0) {
        spoolCopyLog("%s: %s '%s', spoolCopyStatus = SPOOL_COPY_FAILURE\n",
                     "Unable to create outputfile ", target);
        rfPrepareTargetPath(target);
        out = create();
        if (out < 0) {
            close(in);
            zjqerrno = ZJQE_SYS_CALL;
            spoolLeave(fn, false);
            return SPOOL_COPY_FAILURE;
        }
    }
    int status = 0;
    char block[kSpoolCopyBlock];
    for (;;) {
        const ssize_t n = read(in, block, sizeof block);
        if (n == 0)
            break;
        if (n < 0 || write(out, block, static_cast<std::size_t>(n)) != n) {
            spoolCopyLog("%s: spoolCopyStatus = SPOOL_COPY_FAILURE %s", "write operation failure");
            status = SPOOL_COPY_FAILURE;
            break;
        }
    }
    close(in);
    close(out);
    spoolLeave(fn, status == 0);
    return status;
}

int cpRemoteFiles(const char *srcFile, const char *host, const char *dir, const char *target) {
    static const char fn[] = "cpRemoteFiles";
    spoolEnter(fn);
    if (srcFile == nullptr || host == nullptr || dir == nullptr || target == nullptr ||
        std::strstr(target, dir) == nullptr) {
        spoolLeave(fn, false);
        return SPOOL_COPY_FAILURE;
    }
    // Ctrl+C and Ctrl+Break are ignored from the first remote copy on.
    if (!win::SetConsoleCtrlHandler(ignoreConsoleBreak, TRUE)) {
        std::fprintf(stderr, "%s error %ld.", "SetconsoleCtrlHandler",
                     static_cast<long>(win::GetLastError()));
        std::fprintf(stderr, "\n");
        spoolLeave(fn, false);
        return SPOOL_COPY_FAILURE;
    }
    const std::string official = spoolOfficialName(host);
    ntStat st{};
    if (qwz_rstat(official.c_str(), target, &st) == 0) {
        if (logClassOn(LC_EXEC | LC_TRACE))
            logMessage(LOG_ERR, "%s: spoolCopyStatus = SPOOL_COPY_EXISTS\n", fn);
        spoolLeave(fn, true);
        return SPOOL_COPY_EXISTS;
    }
    rcpRequest req;
    initRcpRequest(&req);
    char user[513] = "";
    const char *local = getLocalHostOfficialName();
    const std::string dstSpec = "@" + official + ":" + target;
    if (getZQVUser_(user, static_cast<int>(sizeof user)) < 0 || local == nullptr ||
        (req.srcSpec = strdup(srcFile)) == nullptr ||
        (req.dstSpec = strdup(dstSpec.c_str())) == nullptr ||
        (req.srcUser = strdup(user)) == nullptr || (req.dstUser = strdup(user)) == nullptr ||
        (req.srcHost = strdup(local)) == nullptr ||
        (req.dstHost = strdup(official.c_str())) == nullptr ||
        (req.srcPath = strdup(srcFile)) == nullptr || (req.dstPath = strdup(target)) == nullptr) {
        freeRcpRequest(&req);
        qwioStop();
        spoolLeave(fn, false);
        return SPOOL_COPY_FAILURE;
    }
    int status = 0;
    char *buf = static_cast<char *>(std::malloc(kRemoteCopyBuffer));
    if (buf == nullptr || copyFile(&req, buf, 1) != 0) {
        logMessage(LOG_ERR, "%s: %s() failed, %s.", fn, "IO_SPOOL", "try rcp...");
        qwioStop();
        status = doXferRcp(&req, 1) >= 0 ? 0 : SPOOL_COPY_FAILURE;
    }
    if (status == 0 && (logClassMask & LC_FILE) != 0)
        logMessage(LOG_DEBUG, "cpRemoteFiles(), copy file succeeded.");
    qwioStop();
    freeRcpRequest(&req);
    std::free(buf);
    spoolLeave(fn, status == 0);
    return status;
}

int removeSpoolFile(const char *host, const char *path) {
    static const char fn[] = "removeSpoolFile";
    spoolEnter(fn);
    if (host == nullptr || path == nullptr) {
        zjqerrno = ZJQE_BAD_ARG;
        spoolLeave(fn, false);
        return -1;
    }
    int rc = 0;
    if (!spoolIsLocalHost(host)) {
        rc = rfRemovePath(spoolOfficialName(host).c_str(), path) == 0 ? 0 : -1;
    } else {
        struct stat st {};
        if (stat(path, &st) == 0 && S_ISDIR(st.st_mode))
            rc = removeTree(path) == 0 ? 0 : -1;
        else if (unlink(path) != 0 && errno != ENOENT)
            rc = -1;
    }
    if (rc < 0)
        zjqerrno = ZJQE_SPOOL_REMOVE;
    spoolLeave(fn, rc == 0);
    return rc;
}

char *getSpoolHostBySpoolFile(const char *spoolFile) {
    static const char fn[] = "getSpoolHostBySpoolFile";
    spoolEnter(fn);
    auto fail = [&]() -> char * {
        zjqerrno = ZJQE_BAD_ARG;
        spoolLeave(fn, false);
        return nullptr;
    };
    if (spoolFile == nullptr)
        return fail();
    std::string path = spoolFile;
    // The file name, the process ID and the time go.
    std::size_t at = path.find_last_of("/\\");
    if (at == std::string::npos)
        return fail();
    path.resize(at);
    for (int i = 0; i < 2; ++i) {
        at = path.rfind('.');
        if (at == std::string::npos)
            return fail();
        path.resize(at);
    }
    at = path.find_last_of("/\\");
    if (at == std::string::npos)
        return fail();
    std::string names = path.substr(at + 1);
    int dots = 0;
    for (char c : names) dots += c == '.';
    if (dots == 0)
        return fail();
    // Local host, one separator, spool host: both names hold as many dots.
    std::size_t pos = 0;
    for (int skip = dots / 2 + 1; skip > 0; --skip) pos = names.find('.', pos) + 1;
    gSpoolHost = names.substr(pos);
    spoolLeave(fn, true);
    return gSpoolHost.data();
}
