// Run-time loading of optional libraries and the plug-in path search.
#include "baselib/cluster/dyn_lib.h"

#include "winlib/user_map.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/runtime/log.h"

namespace {

dynLibTrustFn trustCheck = ntTrustedLibrary;

const char whiteSpace[] = " \t\n\v\f\r";

}  // namespace

dynLibTrustFn setDynLibTrustCheck_(dynLibTrustFn check) {
    dynLibTrustFn previous = trustCheck;
    trustCheck = check;
    return previous;
}

void *openDynLib_(const char *path) {
    if (path == nullptr || path[0] == '\0')
        return nullptr;
    // A library named by its path is code taken from a file that the
    // configuration points at: it is loaded only when the file is trusted.
    if (strchr(path, '/') != nullptr && (trustCheck == nullptr || !trustCheck(path))) {
        logMessage(LOG_WARNING, "%s: library %s is not trusted; not loaded.", "openDynLib_", path);
        return nullptr;
    }
    return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}

void *getDynSym_(void *handle, const char *name) {
    if (handle == nullptr || name == nullptr)
        return nullptr;
    return dlsym(handle, name);
}

void closeDynLib_(void *handle) {
    if (handle != nullptr)
        dlclose(handle);
}

int getPluginLib(const char *pathList, char *buf, int len) {
    if (pathList == nullptr || buf == nullptr || len <= 0)
        return -1;
    char *copy = strdup(pathList);
    if (copy == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed.", "getPluginLib()", "strdup");
        return -1;
    }
    std::string found;
    bool have = false;
    char *save = nullptr;
    for (char *piece = strtok_r(copy, ":", &save); piece != nullptr && !have;
         piece = strtok_r(nullptr, ":", &save)) {
        std::string p(piece);
        size_t from = p.find_first_not_of(whiteSpace);
        if (from == std::string::npos)
            continue;
        p = p.substr(from, p.find_last_not_of(whiteSpace) - from + 1);
        struct stat st;
        if (stat(p.c_str(), &st) == 0) {
            found = p;
            have = true;
        }
    }
    free(copy);
    if (!have) {
        buf[0] = '\0';
        return -1;
    }
    size_t n =
        found.size() < static_cast<size_t>(len) - 1 ? found.size() : static_cast<size_t>(len) - 1;
    memcpy(buf, found.c_str(), n);
    buf[n] = '\0';
    return 0;
}
