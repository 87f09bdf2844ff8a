// Clock calls of the platform layer and conversions of Windows time counts.
#include "winlib/posix_time.h"

#include <cassert>
#include <chrono>
#include <thread>

namespace {

// 100-nanosecond units between 1601-01-01 and 1970-01-01.
constexpr std::uint64_t kUnixEpochCount = 116444736000000000ull;

std::uint64_t countOf(const win::FILETIME *t) {
    return (static_cast<std::uint64_t>(t->dwHighDateTime) << 32) | t->dwLowDateTime;
}

// The system time as a 100-nanosecond count since 1601-01-01.
std::uint64_t systemTimeCount() {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return kUnixEpochCount + static_cast<std::uint64_t>(now.tv_sec) * 10000000ull +
           static_cast<std::uint64_t>(now.tv_nsec) / 100u;
}

}  // namespace

void timevalFromSystemTime(std::uint64_t count, nt::timeval *time) {
    std::int64_t micros =
        static_cast<std::int64_t>(count / 10) - static_cast<std::int64_t>(kUnixEpochCount / 10);
    time->tv_sec = static_cast<std::int32_t>(micros / 1000000);
    time->tv_usec = static_cast<std::int32_t>(micros % 1000000);
}

void fileTimeToSeconds(double *seconds, const win::FILETIME *count) {
    *seconds = static_cast<double>(countOf(count)) / 1e7;
}

void timevalFromFileTime(nt::timeval *result, const win::FILETIME *src) {
    assert(result != NULL);
    assert(src != NULL);
    std::uint64_t count = countOf(src);
    std::uint64_t secs = count / 10000000u;
    result->tv_sec = static_cast<std::int32_t>(secs);
    result->tv_usec = static_cast<std::int32_t>(count / 10 - secs * 1000000u);
}

namespace nt {

std::clock_t times(tms *buffer) {
    if (buffer != nullptr)
        *buffer = tms{0, 0, 0, 0};
    return 0;
}

int gettimeofday(timeval *time, timezone *zone) {
    if (time != nullptr)
        timevalFromSystemTime(systemTimeCount(), time);
    if (zone != nullptr) {
        std::time_t now = std::time(nullptr);
        struct tm local;
        if (localtime_r(&now, &local) == nullptr) {
            zone->tz_minuteswest = 0;
            zone->tz_dsttime = 0;
        } else {
            zone->tz_minuteswest = static_cast<std::int32_t>(-local.tm_gmtoff / 60);
            zone->tz_dsttime = local.tm_isdst > 0 ? 2 : local.tm_isdst == 0 ? 1 : 0;
        }
    }
    return 0;
}

unsigned sleep(unsigned seconds) {
    std::this_thread::sleep_for(
        std::chrono::milliseconds(static_cast<std::uint64_t>(seconds) * 1000));
    return 0;
}

}  // namespace nt
