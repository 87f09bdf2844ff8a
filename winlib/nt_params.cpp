// Settings of the base library that the platform layer reads.
#include "winlib/nt_params.h"

#include <atomic>
#include <cstring>

namespace {
std::atomic<NtParamReader> paramReader{nullptr};
std::atomic<NtLogClassReader> logClassReader{nullptr};
}  // namespace

NtParamReader ntSetParamReader(NtParamReader reader) {
    return paramReader.exchange(reader);
}

const char *ntGetParam(const char *name) {
    NtParamReader reader = paramReader.load();
    if (reader == nullptr || name == nullptr)
        return nullptr;
    return reader(name);
}

NtLogClassReader ntSetLogClassReader(NtLogClassReader reader) {
    return logClassReader.exchange(reader);
}

bool ntLogClassOn(std::uint32_t classBits) {
    NtLogClassReader reader = logClassReader.load();
    return reader != nullptr && (reader() & classBits) != 0;
}

const char *ntClusterName() {
    auto isSet = [](const char *v) { return v != nullptr && *v != '\0'; };
    const char *zqv = ntGetParam("ZQV_CLUSTER_ID");
    const char *zan = ntGetParam("ZAN_CLUSTER_ID");
    const char *enable = ntGetParam("ZQV_ENABLE_ZAN");
    bool zanOn =
        !(enable != nullptr && (std::strcmp(enable, "n") == 0 || std::strcmp(enable, "N") == 0));
    const char *first = zanOn ? zan : zqv;
    const char *second = zanOn ? zqv : zan;
    return isSet(first) ? first : isSet(second) ? second : nullptr;
}
