// Clock calls of the platform layer and conversions of Windows time counts
// (100-nanosecond units).
#pragma once

#include <cstdint>
#include <ctime>

namespace win {

// A 64-bit count of 100-nanosecond units in two halves.
struct FILETIME {
    std::uint32_t dwLowDateTime;
    std::uint32_t dwHighDateTime;
};

}  // namespace win

namespace nt {

// Process times in clock ticks.
struct tms {
    std::int32_t tms_utime;
    std::int32_t tms_stime;
    std::int32_t tms_cutime;
    std::int32_t tms_cstime;
};

// Time of day since 1970-01-01 00:00 UTC; 32-bit seconds, so it cannot hold
// times after 2038-01-19.
struct timeval {
    std::int32_t tv_sec;
    std::int32_t tv_usec;
};

// Minutes west of UTC (UTC = local time + bias) and the daylight-saving
// state: 0 unknown, 1 standard time, 2 daylight time.
struct timezone {
    std::int32_t tz_minuteswest;
    std::int32_t tz_dsttime;
};

// Sets all four fields to 0 (process times are not measured) and returns 0.
std::clock_t times(tms *buffer);

// Fills the records whose pointers are not null from the system clock and
// time zone; returns 0 in every case.
int gettimeofday(timeval *time, timezone *zone);

// Suspends the calling thread for the given seconds; returns 0.
unsigned sleep(unsigned seconds);

}  // namespace nt

// The 100-nanosecond count since 1601-01-01 as the time of day since 1970.
void timevalFromSystemTime(std::uint64_t count, nt::timeval *time);

// A 100-nanosecond count as seconds.
void fileTimeToSeconds(double *seconds, const win::FILETIME *count);

// A 100-nanosecond count as whole seconds and microseconds; both pointers
// must be non-null.
void timevalFromFileTime(nt::timeval *result, const win::FILETIME *src);
