// The kept local hour of the listings' time stamps.
#include "cmd/vqshow/output/local_clock.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// One local hour: it starts at start (hh:00:00 local) and lasts 3600
// seconds, all at one offset; base is its start broken down.
struct keptLocalHour {
    bool valid = false;
    time_t start = 0;
    tm base{};
    std::string zone;  // the TZ variable it was found under
    bool zoneSet = false;
};

keptLocalHour keptHour;

bool sameZoneVariable(const keptLocalHour &h, const char *tz) {
    return tz == nullptr ? !h.zoneSet : h.zoneSet && h.zone == tz;
}

// True when every second of [start, start + 3600) is base plus its seconds
// from start: the hour's ends lie in the same local hour at the same offset.
bool wholeLocalHour(time_t start, const tm &base) {
    if (base.tm_min != 0 || base.tm_sec != 0)
        return false;
    const time_t last = start + 3599;
    tm end{};
    if (localtime_r(&last, &end) == nullptr)
        return false;
    return end.tm_min == 59 && end.tm_sec == 59 && end.tm_hour == base.tm_hour &&
           end.tm_mday == base.tm_mday && end.tm_mon == base.tm_mon &&
           end.tm_year == base.tm_year && end.tm_gmtoff == base.tm_gmtoff &&
           end.tm_isdst == base.tm_isdst;
}

}  // namespace

bool listLocalTime(std::int64_t t, tm *out) {
    const time_t when = static_cast<time_t>(t);
    const char *tz = std::getenv("TZ");
    keptLocalHour &h = keptHour;
    if (h.valid && when >= h.start && when - h.start < 3600 && sameZoneVariable(h, tz)) {
        const int into = static_cast<int>(when - h.start);
        *out = h.base;
        out->tm_min = into / 60;
        out->tm_sec = into % 60;
        return true;
    }
    if (localtime_r(&when, out) == nullptr)
        return false;
    // Keep the hour of this time when it is a plain one.
    h.valid = false;
    if (out->tm_sec < 0 || out->tm_sec > 59 || out->tm_min < 0 || out->tm_min > 59)
        return true;
    const time_t start = when - out->tm_min * 60 - out->tm_sec;
    tm base{};
    if (localtime_r(&start, &base) == nullptr || base.tm_hour != out->tm_hour ||
        base.tm_gmtoff != out->tm_gmtoff || base.tm_isdst != out->tm_isdst ||
        !wholeLocalHour(start, base))
        return true;
    h.start = start;
    h.base = base;
    h.zoneSet = tz != nullptr;
    h.zone = tz != nullptr ? tz : "";
    h.valid = true;
    return true;
}
