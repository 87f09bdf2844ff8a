// Paths: edits of the PATH variable and the Linux form of Windows paths.
#include "winlib/win_path.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "winlib/net_drive.h"
#include "winlib/nt_log.h"

namespace {

bool isDirSep(char c) {
    return c == '/' || c == '\\';
}

// Length without one trailing directory separator.
std::size_t trimmedLength(const char *text, std::size_t len) {
    return len > 0 && isDirSep(text[len - 1]) ? len - 1 : len;
}

bool equalNoCase(const char *a, const char *b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

const char *nextPathComponent(const char *text, const char **start, std::size_t *length) {
    const char *end = std::strchr(text, NT_PATH_LIST_SEP);
    std::size_t len = end ? static_cast<std::size_t>(end - text) : std::strlen(text);
    if (start)
        *start = text;
    if (length)
        *length = trimmedLength(text, len);
    return end ? end + 1 : nullptr;
}

const char *DoesPathComponentExist(const char *directory, std::size_t length,
                                   const char *pathText) {
    ntLog(LOG_DEBUG, "%s: Looking for %s in PATH", "DoesPathComponentExist", directory);
    if (directory == nullptr || pathText == nullptr)
        return nullptr;
    for (const char *p = pathText; p != nullptr;) {
        const char *start = nullptr;
        std::size_t len = 0;
        const char *next = nextPathComponent(p, &start, &len);
        if (len == length && equalNoCase(start, directory, length))
            return start;
        p = next;
    }
    return nullptr;
}

int PrependPathIfNotAlreadyExists(const char *directory) {
    static const char *const fn = "PrependPathIfNotAlreadyExists";
    if (directory == nullptr)
        return 0;
    const std::size_t dirLen = trimmedLength(directory, std::strlen(directory));
    try {
        const char *env = std::getenv("PATH");
        const std::string old = env ? env : "";
        const char *found = DoesPathComponentExist(directory, dirLen, old.c_str());
        if (found == old.c_str())
            return 0;

        std::string rest = old;
        if (found != nullptr) {
            std::size_t at = static_cast<std::size_t>(found - old.c_str());
            std::size_t end = old.find(NT_PATH_LIST_SEP, at);
            if (end != std::string::npos)
                rest.erase(at, end - at + 1);  // with the separator after it
            else
                rest.erase(at - 1);  // the last one: with the separator before it
        }
        std::string updated(directory, dirLen);
        // No empty component: on Linux that would put the working directory
        // on PATH.
        if (!rest.empty())
            updated += NT_PATH_LIST_SEP + rest;
        if (::setenv("PATH", updated.c_str(), 1) != 0) {
            ntLog(LOG_ERR, "%s: SetEnvironmentVariable() failed (%d)", fn, errno);
            return 0;
        }
        ntLog(LOG_DEBUG, "%s: PATH was updated", fn);
        ntLog(LOG_DEBUG, "%s: PATH = %s", fn, updated.c_str());
        return 1;
    } catch (const std::bad_alloc &) {
        ntLog(LOG_ERR, "%s: malloc() failed (%m)", fn);
        return -1;
    }
}

char *winPathToLinux(const char *winPath, char *out, std::size_t size) {
    if (winPath == nullptr || out == nullptr)
        return nullptr;
    try {
        std::string path = winPath;
        if (path.size() >= 2 && path[1] == ':' &&
            std::isalpha(static_cast<unsigned char>(path[0]))) {
            char remote[NT_UNIVERSAL_PATH_MAX];
            std::string rest = path.substr(2);
            if (netDriveRemoteName(path[0], remote, sizeof(remote)))
                path = remote + rest;
            else
                path = rest.empty() ? "/" : rest;
        }
        for (char &c : path)
            if (c == '\\')
                c = '/';
        if (path.size() >= size)
            return nullptr;
        std::memcpy(out, path.c_str(), path.size() + 1);
        return out;
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}
