// File copy between hosts, copy specifications, the local directory helpers
// and the portable file wrappers.
#include "baselib/rexec/file_copy.h"

#include <dirent.h>
#include <fcntl.h>
#include <netdb.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/conf/params.h"
#include "baselib/hostnames/host_cache.h"
#include "baselib/rexec/remote_file.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/tokens.h"
#include "winlib/identity.h"
#include "winlib/qwz_errno.h"

int initRcpRequest(rcpRequest *req) {
    *req = rcpRequest{};
    req->numFiles = 1;
    return 0;
}

int freeRcpRequest(rcpRequest *req) {
    for (char **p : {&req->srcSpec, &req->dstSpec, &req->srcUser, &req->dstUser, &req->srcHost,
                     &req->dstHost, &req->srcPath, &req->dstPath}) {
        std::free(*p);
        *p = nullptr;
    }
    for (addrinfo **a : {&req->srcAddr, &req->dstAddr}) {
        ns_freeAddrinfo_(*a);
        *a = nullptr;
    }
    return 0;
}

namespace {

// Writes all of data; false on a short write.
bool fcopyWriteAll(int fd, const char *data, int n) {
    while (n > 0) {
        const ssize_t w = write(fd, data, static_cast<size_t>(n));
        if (w <= 0) {
            if (w < 0 && errno == EINTR)
                continue;
            return false;
        }
        data += w;
        n -= static_cast<int>(w);
    }
    return true;
}

// Moves everything from in to out in steps of the buffer; 0, or -1 after
// logging a failed read or a short write.
int fcopyPump(int in, int out, char *buf) {
    for (;;) {
        const ssize_t n = read(in, buf, RCP_BUFFER_SIZE);
        if (n == 0)
            return 0;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            logMessage(LOG_ERR, "%s: %s() failed, %m.", "copyFile", "read");
            return -1;
        }
        if (!fcopyWriteAll(out, buf, static_cast<int>(n))) {
            logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", "copyFile", "write", static_cast<int>(n));
            return -1;
        }
    }
}

// The system's copy call on this platform: the source's bytes read and
// written into the destination (created with the source's permission bits,
// else truncated).  0, or -1 with errno set.
int fcopyCopyFile(const char *src, const char *dst, char *buf) {
    const int in = open(src, O_RDONLY);
    if (in < 0)
        return -1;
    struct stat st {};
    const mode_t perm = fstat(in, &st) == 0 ? (st.st_mode & 0777) : 0600;
    const int out = open(dst, O_WRONLY | O_CREAT | O_TRUNC, perm);
    if (out < 0) {
        const int saved = errno;
        close(in);
        errno = saved;
        return -1;
    }
    int rc = fcopyPump(in, out, buf);
    if (close(out) != 0)
        rc = -1;
    close(in);
    return rc;
}

// Appends the source to an existing destination through a temporary copy.
int fcopyLocalAppend(const rcpRequest *req, char *buf) {
    static const char fn[] = "copyFile";
    if (isFileExist(req->srcPath) != 0) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", fn, "isFileExist");
        return -1;
    }
    const char *tmpDir = std::getenv("TMPDIR");
    std::string dir = tmpDir != nullptr && *tmpDir != '\0' ? tmpDir : "/tmp";
    if (dir.size() > 256) {
        errno = ENAMETOOLONG;
        logMessage(LOG_ERR, "%s: %s() failed, %m.", fn, "GetTempPath");
        return -1;
    }
    std::string tmpl = dir + "/qwzrcpXXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    const int made = mkstemp(name.data());
    if (made < 0) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", fn, "GetTempFileName");
        return -1;
    }
    close(made);
    const std::string tmp = name.data();
    if (fcopyCopyFile(req->srcPath, tmp.c_str(), buf) != 0) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", fn, "CopyFile");
        unlink(tmp.c_str());
        return -1;
    }
    const int in = myopen_(tmp.c_str(), O_RDONLY, 0600);
    if (in < 0) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", fn, "myopen_");
        unlink(tmp.c_str());
        return -1;
    }
    const int out = myopen_(req->dstPath, O_WRONLY | O_APPEND, 0600);
    if (out < 0) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", fn, "myopen_");
        close(in);
        unlink(tmp.c_str());
        return -1;
    }
    int rc = fcopyPump(in, out, buf);
    if (close(out) != 0)
        rc = -1;
    close(in);
    unlink(tmp.c_str());
    return rc;
}

int fcopyLocal(const rcpRequest *req, char *buf) {
    struct stat src {};
    if (mystat_(req->srcPath, &src) != 0) {
        logMessage(LOG_ERR, "mystat_ error");
        return -1;
    }
    struct stat dst {};
    if (mystat_(req->dstPath, &dst) == 0 && src.st_mode == dst.st_mode &&
        src.st_size == dst.st_size && src.st_mtime == dst.st_mtime &&
        src.st_ctime == dst.st_ctime) {
        logMessage(LOG_ERR, "source and destination are identical");
        return 0;
    }
    if (isFileExist(req->dstPath) == 0 && (req->options & RCP_OPT_APPEND) != 0)
        return fcopyLocalAppend(req, buf);
    return fcopyCopyFile(req->srcPath, req->dstPath, buf) == 0 ? 0 : -1;
}

int fcopyToRemote(const rcpRequest *req, char *buf, int mode) {
    static const char fn[] = "copyFile";
    const bool dbg = logClassOn(LC_FILE);
    if (dbg)
        logMessage(LOG_DEBUG, "copyFile(), mystat_() for file '%s' on '%s'", req->srcPath,
                   req->srcHost);
    struct stat local {};
    if (mystat_(req->srcPath, &local) != 0) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", fn, "mystat_");
        return -1;
    }
    if (dbg)
        logMessage(LOG_DEBUG, "copyFile(), qwz_rstat() for file '%s' on '%s'", req->dstPath,
                   req->dstHost);
    ntStat remote{};
    const ntStat srcSt = ntStatOfStat(local);
    if (qwz_rstat(req->dstHost, req->dstPath, &remote) == 0 &&
        equivalentXferFile(req, req->srcPath, req->dstPath, &srcSt, &remote) == 0) {
        std::fprintf(stderr, "%s and %s are identical\n", req->srcPath, req->dstPath);
        return 0;
    }
    if (dbg)
        logMessage(LOG_DEBUG, "copyFile(), myopen_() for file '%s' on '%s'", req->srcPath,
                   req->srcHost);
    const int in = myopen_(req->srcPath, O_RDONLY, 0600);
    if (in < 0) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", fn, "myopen_");
        return -1;
    }
    if (dbg)
        logMessage(LOG_DEBUG, "copyFile(), qwz_ropen_() for file '%s' on '%s'", req->dstPath,
                   req->dstHost);
    // Exclusive: read-write, truncate, exclusive and the portable 0x800.
    const int flags =
        (mode & 1) != 0
            ? (O_RDWR | O_TRUNC | O_EXCL | RF_O_PORTABLE_800)
            : (O_WRONLY | O_CREAT | ((req->options & RCP_OPT_APPEND) != 0 ? O_APPEND : O_TRUNC));
    const int out = qwz_ropen(req->dstHost, req->dstPath, flags, 0600);
    if (out < 0) {
        close(in);
        logMessage(LOG_ERR, "%s: %s() failed. %M.", fn, "qwz_ropen");
        return -1;
    }
    if (dbg)
        logMessage(LOG_DEBUG, "copyFile(), begin copy from '%s' to '%s'", req->srcHost,
                   req->dstHost);
    for (;;) {
        const ssize_t n = read(in, buf, RCP_BUFFER_SIZE);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            logMessage(LOG_ERR, "%s: %s() failed, %m.", fn, "read");
            close(in);
            rfClose(out);
            return -1;
        }
        if (n == 0)
            break;
        if (qwz_rwrite(out, buf, static_cast<int>(n)) != n) {
            close(in);
            rfClose(out);
            logMessage(LOG_ERR, "%s: %s(%d) failed. %M.", "copyFIle", "qwz_rwrite",
                       static_cast<int>(n));
            return -1;
        }
    }
    if (dbg)
        logMessage(LOG_DEBUG, "copyFile(), end copy from '%s' to '%s'", req->srcHost, req->dstHost);
    close(in);
    return rfClose(out) == 0 ? 0 : -1;
}

int fcopyFromRemote(const rcpRequest *req, char *buf) {
    static const char fn[] = "copyFile";
    const bool dbg = logClassOn(LC_FILE);
    if (dbg)
        logMessage(LOG_DEBUG, "copyFile(), qwz_rstat() for file '%s' on '%s'", req->srcPath,
                   req->srcHost);
    ntStat remote{};
    if (qwz_rstat(req->srcHost, req->srcPath, &remote) != 0) {
        logMessage(LOG_ERR, "%s: %s() failed. %M.", fn, "qwz_rstat");
        return -1;
    }
    if (dbg)
        logMessage(LOG_DEBUG, "copyFile(), mystat_() for file '%s' on '%s'", req->dstPath,
                   req->dstHost);
    struct stat local {};
    if (mystat_(req->dstPath, &local) == 0) {
        const ntStat dstSt = ntStatOfStat(local);
        if (equivalentXferFile(req, req->srcPath, req->dstPath, &remote, &dstSt) == 0) {
            std::fprintf(stderr, "%s and %s are identical\n", req->srcPath, req->dstPath);
            return 0;
        }
    }
    if (dbg)
        logMessage(LOG_DEBUG, "copyFile(), qwz_ropen() for file '%s' on '%s'", req->srcPath,
                   req->srcHost);
    const int in = qwz_ropen(req->srcHost, req->srcPath, O_RDONLY, 0600);
    if (in < 0) {
        logMessage(LOG_ERR, "%s: %s() failed. %M.", fn, "qwz_ropen");
        return -1;
    }
    if (dbg)
        logMessage(LOG_DEBUG, " copyFile(), myopen_() for file '%s' on '%s'", req->dstPath,
                   req->dstHost);
    const int out = myopen_(
        req->dstPath,
        O_WRONLY | O_CREAT | ((req->options & RCP_OPT_APPEND) != 0 ? O_APPEND : O_TRUNC), 0600);
    if (out < 0) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", fn, "myopen_");
        rfClose(in);
        return -1;
    }
    for (;;) {
        const int n = rfRead(in, buf, RCP_BUFFER_SIZE);
        if (n < 0) {
            logMessage(LOG_ERR, "%s: %s() failed. %M.", fn, "rfRead");
            rfClose(in);
            close(out);
            return -1;
        }
        if (n == 0)
            break;
        if (!fcopyWriteAll(out, buf, n)) {
            logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", fn, "write", n);
            rfClose(in);
            close(out);
            return -1;
        }
    }
    const int closedIn = rfClose(in);
    const int closedOut = close(out);
    return closedIn == 0 && closedOut == 0 ? 0 : -1;
}

}  // namespace

int copyFile(rcpRequest *req, char *buf, int mode) {
    static const char fn[] = "copyFile";
    qwzerrno = QWZE_FILE_SYS;
    if (req == nullptr || buf == nullptr || req->srcUser == nullptr || req->dstUser == nullptr ||
        req->srcHost == nullptr || req->dstHost == nullptr || req->srcPath == nullptr ||
        req->dstPath == nullptr)
        return -1;
    if (std::strcmp(req->srcUser, req->dstUser) != 0) {
        logMessage(LOG_ERR, "%s: %s does not support account mapping using rcp", fn, "VXD");
        return -1;
    }
    for (auto [host, list] :
         {std::pair{req->srcHost, &req->srcAddr}, std::pair{req->dstHost, &req->dstAddr}}) {
        if (logClassOn(LC_FILE))
            logMessage(LOG_DEBUG, "copyFile(), ns_getAddrinfoByName_() for '%s'", host);
        ns_freeAddrinfo_(*list);
        *list = ns_getAddrinfoByName_(host);
        if (*list == nullptr) {
            logMessage(LOG_ERR, "%s: %s() failed, %m.", fn, "ns_getAddrinfoByName_");
            return -1;
        }
    }
    const char *me = qwz_getmyhostname2();
    const bool srcLocal = me != nullptr && equalHostName_(req->srcHost, me) != 0;
    const bool dstLocal = me != nullptr && equalHostName_(req->dstHost, me) != 0;
    if (srcLocal && dstLocal)
        return fcopyLocal(req, buf);
    if (srcLocal)
        return fcopyToRemote(req, buf, mode);
    if (dstLocal)
        return fcopyFromRemote(req, buf);
    if (logClassOn(LC_FILE))
        logMessage(LOG_DEBUG, "copyFile() does not support third party transfers. Using rcp");
    return -1;
}

int equivalentXferFile(const rcpRequest *, const char *, const char *, const ntStat *srcSt,
                       const ntStat *dstSt) {
    if (srcSt == nullptr || dstSt == nullptr)
        return 1;
    if (srcSt->mode == dstSt->mode && srcSt->size == dstSt->size && srcSt->mtime == dstSt->mtime &&
        srcSt->ctime == dstSt->ctime) {
        if (logClassOn(LC_FILE))
            logMessage(LOG_DEBUG, "equivalentXferFile(), source file and dest file is same");
        return 0;
    }
    return 1;
}

namespace {

// At most three tokens of a command setting; the first is the command.
std::string fcopyCommandOf(const char *value) {
    if (value == nullptr)
        return std::string();
    char **tokens = nullptr;
    int count = 0;
    if (parseString2Tokens(value, 0, &tokens, &count) < 0 || tokens == nullptr)
        return std::string();
    std::string out;
    for (int i = 0; i < count; ++i) {
        if (i < 3) {
            if (!out.empty())
                out += ' ';
            out += tokens[i];
        }
        std::free(tokens[i]);
    }
    std::free(tokens);
    return out;
}

}  // namespace

int doXferRcp(rcpRequest *req, int mode) {
    initenv_(nullptr, nullptr);
    const std::string rsh = fcopyCommandOf(baseParams[BP_ZAN_RSH].value);
    const char *src = req != nullptr && req->srcPath != nullptr ? req->srcPath : "";
    const char *dst = req != nullptr && req->dstPath != nullptr ? req->dstPath : "";
    if ((req != nullptr && (req->options & RCP_OPT_APPEND) != 0) || (mode & 1) != 0) {
        if (logClassOn(LC_FILE))
            logMessage(LOG_DEBUG, "%s: using %s to copy '%s' to '%s'", "doXferRcp",
                       rsh.empty() ? "rsh" : rsh.c_str(), src, dst);
        return -1;
    }
    const std::string rcp = fcopyCommandOf(baseParams[BP_ZQV_REMOTE_COPY_CMD].value);
    logMessage(LOG_DEBUG, "doXferRcp(), exec %s", rcp.empty() ? "rcp" : rcp.c_str());
    return -1;
}

namespace {

char *fcopyDup(const char *text, std::size_t n) {
    char *out = static_cast<char *>(std::malloc(n + 1));
    if (out != nullptr) {
        std::memcpy(out, text, n);
        out[n] = '\0';
    }
    return out;
}

}  // namespace

int parseRemoteFileSpec(const char *spec, char **user, char **host, char **path) {
    if (spec == nullptr || *spec == '\0' || user == nullptr || host == nullptr || path == nullptr)
        return -1;
    *user = *host = *path = nullptr;
    const std::size_t len = std::strlen(spec);
    std::size_t colon = std::string::npos;
    if (const char *c = std::strchr(spec + 1, ':'); c != nullptr)
        colon = static_cast<std::size_t>(c - spec);
    bool remote = false;
    if (colon != std::string::npos && spec[colon - 1] != '@' && colon + 1 < len) {
        const char next = spec[colon + 1];
        remote = next != '\\' || spec[colon + 2] == '\\';
    }
    char me[41] = "";
    std::string userText;
    std::string hostText;
    std::string pathText;
    if (remote) {
        const std::string part(spec, colon);
        const std::size_t at = part.find('@');
        if (at != std::string::npos) {
            userText = part.substr(0, at);
            hostText = part.substr(at + 1);
        } else {
            hostText = part;
        }
        if (userText.empty()) {
            if (getZQVUser_(me, static_cast<int>(sizeof me)) != 0)
                return -1;
            userText = me;
        }
        char official[64];
        if (ns_getHostNameByName_(hostText.c_str(), official, static_cast<int>(sizeof official)) !=
            nullptr)
            hostText = official;
        else if (hostText.size() > 63)
            hostText.resize(63);
        pathText = spec + colon + 1;
    } else {
        if (getZQVUser_(me, static_cast<int>(sizeof me)) != 0)
            return -1;
        userText = me;
        const char *local = qwz_getmyhostname2();
        if (local == nullptr)
            return -1;
        hostText = local;
        pathText = spec;
    }
    *user = fcopyDup(userText.data(), userText.size());
    *host = fcopyDup(hostText.data(), hostText.size());
    *path = fcopyDup(pathText.data(), pathText.size());
    if (*user == nullptr || *host == nullptr || *path == nullptr) {
        for (char **p : {user, host, path}) {
            std::free(*p);
            *p = nullptr;
        }
        qwzerrno = QWZE_MALLOC;
        return -1;
    }
    return 0;
}

namespace {

// The text up to the later of the last '/' and the last '\', or "" when the
// path holds neither.
std::string fcopyParentDir(const std::string &path) {
    const std::size_t at = path.find_last_of("/\\");
    return at == std::string::npos ? std::string() : path.substr(0, at);
}

bool fcopyDirExists(const std::string &path) {
    DIR *d = opendir(path.c_str());
    if (d == nullptr)
        return false;
    closedir(d);
    return true;
}

}  // namespace

int rfPrepareTargetPath(const char *target) {
    if (target == nullptr)
        return -1;
    const std::string dir = fcopyParentDir(target);
    if (dir.empty())
        return 0;
    if (dir.size() > 4095)
        return -1;
    if (fcopyDirExists(dir))
        return 0;
    // Every user may add files, as to a spool; the sticky bit keeps each
    // user's files from being removed or replaced by the others.
    const mode_t old = umask(0);
    int rc = 0;
    const std::string parent = fcopyParentDir(dir);
    if (!parent.empty() && !fcopyDirExists(parent) && mkdir(parent.c_str(), 01777) != 0)
        rc = -1;
    if (rc == 0 && mkdir(dir.c_str(), 01777) != 0)
        rc = -1;
    umask(old);
    return rc;
}

int removeTree(const char *dir) {
    if (dir == nullptr)
        return -1;
    if (DIR *d = opendir(dir); d != nullptr) {
        while (const dirent *e = readdir(d)) {
            if (e->d_name[0] == '\0' || std::strcmp(e->d_name, ".") == 0 ||
                std::strcmp(e->d_name, "..") == 0)
                continue;
            const std::string path = std::string(dir) + "/" + e->d_name;
            rmdir(path.c_str());
            unlink(path.c_str());
        }
        closedir(d);
    }
    return rmdir(dir);
}

namespace {

constexpr int FCOPY_PATH_LIMIT = 8193;
constexpr std::size_t FCOPY_MSG_SIZE = 1024;

bool fcopyIsSep(char c) {
    return c == '/' || c == '\\';
}

// Where the directory scan starts: past a drive ("C:\"), past the root of an
// absolute path, or, for a name beginning with two separators, past the
// separator that follows the server name.
std::size_t fcopyScanStart(const std::string &p) {
    if (p.size() >= 2 && fcopyIsSep(p[0]) && fcopyIsSep(p[1])) {
        std::size_t i = 2;
        while (i < p.size() && !fcopyIsSep(p[i])) ++i;
        return i + 1;
    }
    if (!p.empty() && fcopyIsSep(p[0]))
        return 1;
    if (p.size() >= 3 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':')
        return 3;
    return 0;
}

// Probes one prefix: 1 a directory, 0 missing, -1 something else (errno).
int fcopyProbe(const std::string &prefix) {
    struct stat st {};
    if (stat(prefix.c_str(), &st) != 0)
        return errno == ENOTDIR ? -1 : 0;
    if (S_ISDIR(st.st_mode))
        return 1;
    errno = ENOTDIR;
    return -1;
}

}  // namespace

int createFullPathEx_(const char *path, char *msg, int) {
    static const char fn[] = "createFullPathEx_";
    if (path == nullptr || *path == '\0' || msg == nullptr ||
        std::strlen(path) >= static_cast<std::size_t>(FCOPY_PATH_LIMIT))
        return -1;
    msg[0] = '\0';
    std::string p = path;
    if (p.size() > 1 && fcopyIsSep(p.back()))
        p.pop_back();
    std::vector<std::string> created;  // "Directory_List", most recent last
    auto fail = [&]() {
        for (auto it = created.rbegin(); it != created.rend(); ++it) rmdir(it->c_str());
        return -1;
    };
    // Creates one missing directory; false after writing the message.
    auto make = [&](const std::string &dir) {
        if (mkdir(dir.c_str(), 0777) == 0) {
            created.push_back(dir);
            return true;
        }
        if (errno == EEXIST)
            return true;
        std::snprintf(msg, FCOPY_MSG_SIZE, "%s: CreateFile failed, error=%d, %s", fn, errno,
                      dir.c_str());
        return false;
    };
    for (std::size_t i = fcopyScanStart(p); i < p.size(); ++i) {
        if (!fcopyIsSep(p[i]))
            continue;
        const std::string prefix = p.substr(0, i);
        const int state = fcopyProbe(prefix);
        if (state < 0) {
            std::snprintf(msg, FCOPY_MSG_SIZE, "%s: FindFirstFile failed, error=%d, %s", fn, errno,
                          prefix.c_str());
            return fail();
        }
        if (state == 0 && !make(prefix))
            return fail();
    }
    const int state = fcopyProbe(p);
    if (state < 0) {
        std::snprintf(msg, FCOPY_MSG_SIZE, "%s: FindFirstFile failed, error=%d, %s", fn, errno,
                      p.c_str());
        return fail();
    }
    if (state == 0 && !make(p))
        return fail();
    if (my_access(p.c_str(), 6, 0) != 0) {
        std::snprintf(msg, FCOPY_MSG_SIZE, "%s: my_access(%s) failed, error=%s", fn, p.c_str(),
                      std::strerror(EACCES));
        return fail();
    }
    return static_cast<int>(created.size());
}

int makeFullPath(const char *path, char *msg) {
    return createFullPathEx_(path, msg, 0700);
}

int makeFullPathMode(const char *path, char *msg, int mode) {
    return createFullPathEx_(path, msg, mode);
}

void trimBlanksInPlace(char *text) {
    if (text == nullptr)
        return;
    char *start = text;
    while (*start != '\0' && std::isspace(static_cast<unsigned char>(*start))) ++start;
    std::size_t n = std::strlen(start);
    while (n > 0 && std::isspace(static_cast<unsigned char>(start[n - 1]))) --n;
    std::memmove(text, start, n);
    text[n] = '\0';
}

void cutAtPattern(char *text, const char *pattern) {
    if (text == nullptr || pattern == nullptr)
        return;
    if (char *at = std::strstr(text, pattern); at != nullptr) {
        *at = '\0';
        trimBlanksInPlace(text);
    }
}

void keepAfterPattern(char *text, const char *pattern) {
    if (text == nullptr || pattern == nullptr)
        return;
    if (const char *at = std::strstr(text, pattern); at != nullptr) {
        const char *rest = at + std::strlen(pattern);
        while (*rest == ' ' || *rest == '\t') ++rest;
        std::memmove(text, rest, std::strlen(rest) + 1);
        trimBlanksInPlace(text);
    }
}

int isFileExist(const char *path) {
    struct stat st {};
    return path != nullptr && stat(path, &st) == 0 ? 0 : -1;
}

int my_access(const char *path, int mode, int) {
    return access(path, mode);
}

namespace {

// The one path buffer of the portable wrappers.
char fcopyWrapPath[8192];

const char *fcopyStorePath(const char *path) {
    if (path == nullptr)
        return nullptr;
    std::snprintf(fcopyWrapPath, sizeof fcopyWrapPath, "%s", path);
    return fcopyWrapPath;
}

}  // namespace

int myopen_(const char *path, int flags, int mode) {
    const char *p = fcopyStorePath(path);
    if (p == nullptr) {
        errno = EFAULT;
        return -1;
    }
    // Binary mode is the only mode here; "/dev/null" is the null device.
    return open(p, flags, mode);
}

FILE *wrapFopen_(const char *path, const char *mode) {
    const char *p = fcopyStorePath(path);
    return p != nullptr && mode != nullptr ? std::fopen(p, mode) : nullptr;
}

int mystat_(const char *path, struct stat *st) {
    const char *p = fcopyStorePath(path);
    return p != nullptr ? stat(p, st) : -1;
}

int wrapMkdir_(const char *path, int mode) {
    const char *p = fcopyStorePath(path);
    return p != nullptr ? mkdir(p, static_cast<mode_t>(mode)) : -1;
}

int wrapChdir_(const char *path) {
    const char *p = fcopyStorePath(path);
    if (p == nullptr)
        return -1;
    if (p[0] != '\0' && p[1] == ':') {
        // A drive is usable when its root is a directory.
        const char root[4] = {p[0], ':', '/', '\0'};
        if (!fcopyDirExists(root))
            return -1;
    }
    return chdir(p);
}

int wrapUnlink_(const char *path) {
    return unlink(path);
}

char *wrapPath_(const char *path) {
    fcopyStorePath(path);
    return fcopyWrapPath;
}

ntStat ntStatOfStat(const struct stat &st) {
    ntStat out{};
    out.dev = static_cast<std::uint32_t>(st.st_dev);
    out.ino = static_cast<std::uint16_t>(st.st_ino);
    out.mode = static_cast<std::uint16_t>(st.st_mode);
    out.nlink = static_cast<std::int16_t>(st.st_nlink);
    out.uid = static_cast<std::int16_t>(st.st_uid);
    out.gid = static_cast<std::int16_t>(st.st_gid);
    out.size = static_cast<std::int32_t>(st.st_size);
    out.atime = st.st_atime;
    out.mtime = st.st_mtime;
    out.ctime = st.st_ctime;
    return out;
}
