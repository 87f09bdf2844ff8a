#include "batchlib/records/time_specs.h"

#include <charconv>
#include <string_view>

namespace {

// A whole field of one or two digits within [0, top].
bool timeSpecField(std::string_view text, int top, int *out) {
    if (text.empty() || text.size() > 2)
        return false;
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 0 || value > top)
        return false;
    *out = value;
    return true;
}

}  // namespace

int parseTimeSpec(const char *text, std::time_t *when) {
    if (text == nullptr || when == nullptr)
        return -1;
    const std::string_view spec(text);
    const std::size_t colon = spec.find(':');
    if (colon == std::string_view::npos || spec.find(':', colon + 1) != std::string_view::npos)
        return -1;
    int hour = 0;
    int minute = 0;
    if (!timeSpecField(spec.substr(0, colon), 23, &hour) ||
        !timeSpecField(spec.substr(colon + 1), 59, &minute))
        return -1;
    const std::time_t now = std::time(nullptr);
    std::tm at{};
    if (localtime_r(&now, &at) == nullptr)
        return -1;
    at.tm_hour = hour;
    at.tm_min = minute;
    at.tm_sec = 0;
    at.tm_isdst = -1;
    std::time_t moment = std::mktime(&at);
    if (moment == static_cast<std::time_t>(-1))
        return -1;
    if (moment < now) {
        // Tomorrow at the same wall-clock time, whatever the day's length.
        at.tm_mday += 1;
        at.tm_hour = hour;
        at.tm_min = minute;
        at.tm_sec = 0;
        at.tm_isdst = -1;
        moment = std::mktime(&at);
        if (moment == static_cast<std::time_t>(-1))
            return -1;
    }
    *when = moment;
    return 0;
}
