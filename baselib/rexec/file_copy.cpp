// File copy between hosts and the local directory helpers.
#include "baselib/rexec/file_copy.h"

#include <dirent.h>
#include <netdb.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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
        if (*a != nullptr)
            freeaddrinfo(*a);
        *a = nullptr;
    }
    return 0;
}

// Completed later: without the remote file service no file is copied.
int copyFile(rcpRequest *, char *, int) {
    qwzerrno = QWZE_FILE_SYS;
    return -1;
}

// Completed later: no remote copy command is run.
int doXferRcp(rcpRequest *, int) {
    return -1;
}

int removeTree(const char *dir) {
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

// The text up to the later of the last '/' and the last '\', or "" when the
// path holds neither.
std::string fileCopyParentDir(const std::string &path) {
    const std::size_t at = path.find_last_of("/\\");
    return at == std::string::npos ? std::string() : path.substr(0, at);
}

bool fileCopyIsDir(const std::string &path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

int rfPrepareTargetPath(const char *target) {
    if (target == nullptr)
        return -1;
    const std::string dir = fileCopyParentDir(target);
    if (dir.empty() || dir.size() > 4095 || fileCopyIsDir(dir))
        return 0;
    const mode_t old = umask(0);
    int rc = 0;
    const std::string parent = fileCopyParentDir(dir);
    if (!parent.empty() && !fileCopyIsDir(parent) && mkdir(parent.c_str(), 0777) != 0)
        rc = -1;
    if (rc == 0 && mkdir(dir.c_str(), 0777) != 0)
        rc = -1;
    umask(old);
    return rc;
}
