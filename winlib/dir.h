// The directory walk of the platform layer: opendir, readdir, closedir.
//
// Failures leave a Windows error code in errno, not a runtime-library code.
#pragma once

namespace nt {

// Longest directory path and entry name the record holds.
constexpr int NT_DIR_PATH_MAX = 251;
constexpr int NT_DIR_NAME_MAX = 255;

// A directory search: the search handle (null until the first readdir) and
// the name buffer, which holds the search pattern "<dir>\*.*" until the
// first readdir and then the name of the current entry.
struct DIR {
    void *handle;
    char name[256];
};

// Starts a search of an existing directory: a new record that the caller
// owns until closedir, or null with errno set to a Windows error code (the
// path is missing, too long or not a directory; no memory).
DIR *opendir(const char *path);

// The name of the next entry ("." and ".." included), inside the record and
// valid until the next call; null at the end (errno ERROR_NO_MORE_FILES) or
// on a failure (errno the Windows error code).
char *readdir(DIR *dir);

// Ends the search and frees the record; returns 0.
int closedir(DIR *dir);

}  // namespace nt
