// Settings of the base library that the platform layer reads.
#include "winlib/nt_params.h"

#include <atomic>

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
