// The directory walk of the platform layer.
#include "winlib/dir.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "winlib/nt_log.h"
#include "winlib/win_error.h"

namespace {

constexpr char kPatternSuffix[] = "\\*.*";

void failWith(std::uint32_t code) {
    win::SetLastError(code);
    errno = static_cast<int>(code);
}

}  // namespace

namespace nt {

DIR *opendir(const char *path) {
    if (path == nullptr) {
        failWith(win::ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (std::strlen(path) > static_cast<std::size_t>(NT_DIR_PATH_MAX)) {
        failWith(win::ERROR_FILENAME_EXCED_RANGE);
        return nullptr;
    }
    struct stat st;
    if (::stat(path, &st) != 0) {
        failWith(win::winErrorFromErrno(errno));
        return nullptr;
    }
    if (!S_ISDIR(st.st_mode)) {
        failWith(win::ERROR_DIRECTORY);
        return nullptr;
    }
    DIR *dir = static_cast<DIR *>(std::calloc(1, sizeof(DIR)));
    if (dir == nullptr) {
        failWith(win::ERROR_NOT_ENOUGH_MEMORY);
        ntLog(LOG_ERR, "%s: %s() failed, %m.", "opendir", "malloc");
        return nullptr;
    }
    std::snprintf(dir->name, sizeof dir->name, "%s%s", path, kPatternSuffix);
    return dir;
}

char *readdir(DIR *dir) {
    if (dir == nullptr) {
        failWith(win::ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (dir->handle == nullptr) {
        // The first call starts the search with the directory of the pattern.
        std::size_t len = std::strlen(dir->name);
        std::size_t suffix = sizeof kPatternSuffix - 1;
        if (len < suffix) {
            failWith(win::ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        dir->name[len - suffix] = '\0';
        ::DIR *search = ::opendir(dir->name[0] != '\0' ? dir->name : ".");
        if (search == nullptr) {
            failWith(win::winErrorFromErrno(errno));
            return nullptr;
        }
        dir->handle = search;
    }
    errno = 0;
    struct dirent *entry = ::readdir(static_cast<::DIR *>(dir->handle));
    if (entry == nullptr) {
        failWith(errno == 0 ? win::ERROR_NO_MORE_FILES : win::winErrorFromErrno(errno));
        return nullptr;
    }
    std::size_t len = std::strlen(entry->d_name);
    if (len > static_cast<std::size_t>(NT_DIR_NAME_MAX)) {
        failWith(win::ERROR_FILENAME_EXCED_RANGE);
        return nullptr;
    }
    std::memcpy(dir->name, entry->d_name, len + 1);
    return dir->name;
}

int closedir(DIR *dir) {
    if (dir == nullptr)
        return 0;
    if (dir->handle != nullptr)
        ::closedir(static_cast<::DIR *>(dir->handle));
    std::free(dir);
    return 0;
}

}  // namespace nt
