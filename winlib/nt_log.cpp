// Logging from the platform layer through the writer the base library registers.
#include "winlib/nt_log.h"

#include <atomic>

namespace {
std::atomic<NtLogWriter> logWriter{nullptr};
}

NtLogWriter ntSetLogWriter(NtLogWriter writer) {
    return logWriter.exchange(writer);
}

void ntLog(int level, const char *fmt, ...) {
    NtLogWriter writer = logWriter.load();
    if (writer == nullptr)
        return;
    va_list ap;
    va_start(ap, fmt);
    writer(level, fmt, ap);
    va_end(ap);
}
