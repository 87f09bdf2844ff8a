// Base environment queries of the configuration layer.
#include "baselib/conf/env_query.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

// Completed later with the parameter table: ZQV_TMPDIR when it names a
// directory, else TMPDIR, else /tmp; cached.
const char *getTempDir() {
    static std::string cached;
    if (cached.empty()) {
        struct stat st;
        const char *dir = getenv("ZQV_TMPDIR");
        if (dir == nullptr || stat(dir, &st) != 0 || !S_ISDIR(st.st_mode))
            dir = getenv("TMPDIR");
        if (dir == nullptr || *dir == '\0')
            dir = "/tmp";
        cached = dir;
    }
    return cached.c_str();
}
