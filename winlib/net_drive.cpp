// Network drives: UNC shares connected to drive letters, and mapped drive
// paths turned back into UNC paths.
#include "winlib/net_drive.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "winlib/nt_log.h"
#include "winlib/win_error.h"

namespace {

std::mutex driveLock;
// The share connected to each drive letter A..Z; empty when none.
std::string drives[26];

int driveIndex(char c) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return c >= 'A' && c <= 'Z' ? c - 'A' : -1;
}

const char *skipSpace(const char *p) {
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r') ++p;
    return p;
}

bool sameShare(const std::string &a, const std::string &b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Connects the share to a drive letter, the system choosing from Z: down.
int connectShare(const std::string &remote, char *device) {
    std::lock_guard<std::mutex> guard(driveLock);
    for (int i = 25; i >= 0; --i) {
        if (sameShare(drives[i], remote)) {
            std::snprintf(device, 3, "%c:", 'A' + i);
            return 0;
        }
    }
    // A: to C: are local disks.
    for (int i = 25; i >= 3; --i) {
        if (drives[i].empty()) {
            drives[i] = remote;
            std::snprintf(device, 3, "%c:", 'A' + i);
            return 0;
        }
    }
    return NT_ERROR_NO_MORE_DEVICES;
}

}  // namespace

int getNetUseConnection(char *path) {
    if (path == nullptr) {
        ntLog(LOG_ERR, "%s: NULL input", "getNetUseConnection");
        return 1;
    }
    const char *p = skipSpace(path);
    if (p[0] != '\\' || p[1] != '\\') {
        ntLog(LOG_DEBUG, "%s: Non UNC path, no mapping is reqired", "getNetUseConnection");
        return 1;
    }
    const char *server = p + 2;
    const char *shareStart = std::strchr(server, '\\');
    if (shareStart == nullptr) {
        ntLog(LOG_DEBUG, "%s: %s Input error, no mapping is performed", "getNetUseConnection",
              path);
        return 1;
    }
    ++shareStart;
    const char *shareEnd = std::strchr(shareStart, '\\');
    try {
        std::string remote(p, shareEnd ? static_cast<std::size_t>(shareEnd - p) : std::strlen(p));
        char device[3] = "";
        int rc = shareStart == server + 1 || shareStart == shareEnd || *shareStart == '\0'
                     ? NT_ERROR_BAD_NET_NAME
                     : connectShare(remote, device);
        if (rc != 0) {
            win::SetLastError(static_cast<std::uint32_t>(rc));
            ntLog(LOG_ERR, "%s: WNetUseConnection failed: %N", "getNetUseConnection");
            return rc;
        }
        std::string rewritten = device;
        if (shareEnd != nullptr)
            rewritten += std::string("\\") + (shareEnd + 1);
        // The new text is never longer than the UNC text it replaces.
        std::memcpy(path, rewritten.c_str(), rewritten.size() + 1);
        return 0;
    } catch (const std::bad_alloc &) {
        return static_cast<int>(win::ERROR_NOT_ENOUGH_MEMORY);
    }
}

int cancelNetUseConnection(const char *path) {
    if (path == nullptr) {
        ntLog(LOG_ERR, "%s: NULL Input", "cancelNetUseConnection");
        return 1;
    }
    const char *p = skipSpace(path);
    if (p[0] == '\0' || p[1] != ':') {
        ntLog(LOG_DEBUG, "%s: %s local disk resource, no disconnection is performed",
              "cancelNetUseConnection", path);
        return 0;
    }
    int i = driveIndex(p[0]);
    std::lock_guard<std::mutex> guard(driveLock);
    if (i < 0 || drives[i].empty())
        return NT_ERROR_NOT_CONNECTED;
    drives[i].clear();
    return 0;
}

int netDriveRemoteName(char drive, char *buf, std::size_t size) {
    int i = driveIndex(drive);
    if (i < 0 || buf == nullptr)
        return 0;
    std::lock_guard<std::mutex> guard(driveLock);
    if (drives[i].empty() || drives[i].size() >= size)
        return 0;
    std::memcpy(buf, drives[i].c_str(), drives[i].size() + 1);
    return 1;
}

char *getUniversalPath(char *path) {
    if (path == nullptr)
        return path;
    std::size_t len = strnlen(path, NT_UNIVERSAL_PATH_MAX);
    if (len < 2 || len >= NT_UNIVERSAL_PATH_MAX || path[1] != ':')
        return path;
    char remote[NT_UNIVERSAL_PATH_MAX];
    if (!netDriveRemoteName(path[0], remote, sizeof(remote)))
        return path;
    try {
        std::string unc = std::string(remote) + std::string(path + 2, len - 2);
        for (char &c : unc)
            if (c == '/')
                c = '\\';
        if (unc.size() < NT_UNIVERSAL_PATH_MAX)
            std::memcpy(path, unc.c_str(), unc.size() + 1);
    } catch (const std::bad_alloc &) {
    }
    return path;
}
