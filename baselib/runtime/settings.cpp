// Settings the runtime reads by name.
#include "baselib/runtime/settings.h"

#include <strings.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <string>

namespace {

std::atomic<BaseParamReader> paramReader{nullptr};
std::atomic<ZanSwitchReader> zanReader{nullptr};

std::string tempDir;
bool tempDirKnown = false;

}  // namespace

const char *baseParamValue(const char *name) {
    if (name == nullptr)
        return nullptr;
    BaseParamReader reader = paramReader.load();
    return reader != nullptr ? reader(name) : std::getenv(name);
}

BaseParamReader setBaseParamReader(BaseParamReader reader) {
    return paramReader.exchange(reader);
}

int zanSwitchOn() {
    ZanSwitchReader reader = zanReader.load();
    if (reader != nullptr)
        return reader();
    const char *value = std::getenv("ZQV_ENABLE_ZAN");
    return value != nullptr && strcasecmp(value, "n") == 0 ? 0 : 1;
}

ZanSwitchReader setZanSwitchReader(ZanSwitchReader reader) {
    return zanReader.exchange(reader);
}

const char *getTempDir() {
    if (tempDirKnown)
        return tempDir.c_str();
    struct stat st;
    const char *configured = baseParamValue("ZQV_TMPDIR");
    if (configured != nullptr && *configured != '\0' && stat(configured, &st) == 0 &&
        S_ISDIR(st.st_mode)) {
        tempDir = configured;
    } else if (const char *sys = std::getenv("TMPDIR"); sys != nullptr && *sys != '\0') {
        // The system's temporary path: TMPDIR, else /tmp.
        tempDir = sys;
    } else {
        tempDir = "/tmp";
    }
    tempDirKnown = true;
    return tempDir.c_str();
}
