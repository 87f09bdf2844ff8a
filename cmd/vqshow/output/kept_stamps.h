// The stamp of the local minute that the short lists' time stamp keeps, and
// the check that the time zone it was made under still holds: in a header of
// their own so that a row takes the stamp of a time within the kept minute
// without a call (column_rules.h).  Kept and made by column_rules.cpp.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>

namespace keptStamps {

// Room for the general time text, which writes years of any length.
constexpr std::size_t KEPT_STAMP_TEXT_SIZE = 81;

// Where the environment's TZ entry lay when a stamp was made: the array,
// the slot of the first "TZ=" entry and that entry with a copy of its bytes;
// with no such entry, the slot of the array's terminator and the entry
// before it.  The environment still gives the same TZ value while the array,
// the slot and its entry are the ones kept and the entry reads the same
// (setenv, putenv and unsetenv replace the entry, add one at the end or
// shift the entries behind a removed one; a putenv buffer changed in place
// is read again).
struct keptZoneEntry {
    char **env = nullptr;
    char **slot = nullptr;        // the TZ entry's, or the terminator's
    const char *entry = nullptr;  // *slot's, or the entry before the terminator
    bool found = false;
    std::size_t size = 0;  // of the entry with its terminator
    char bytes[64] = "";   // longer entries are not kept
};

// The first n (at least 4) bytes of a and b are the same: compared a word at
// a time, the last word ending at the n-th byte.
inline bool sameBytes(const char *a, const char *b, std::size_t n) {
    if (n <= 8) {
        std::uint32_t x, y, xe, ye;
        std::memcpy(&x, a, 4);
        std::memcpy(&y, b, 4);
        std::memcpy(&xe, a + n - 4, 4);
        std::memcpy(&ye, b + n - 4, 4);
        return x == y && xe == ye;
    }
    std::uint64_t x, y;
    for (std::size_t i = 0; i + 8 < n; i += 8) {
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y)
            return false;
    }
    std::memcpy(&x, a + n - 8, 8);
    std::memcpy(&y, b + n - 8, 8);
    return x == y;
}

[[gnu::always_inline]] inline bool sameZoneEntry(const keptZoneEntry &kept) {
    char **env = environ;
    if (env != kept.env)
        return false;
    if (env == nullptr)
        return true;
    if (!kept.found)
        return *kept.slot == nullptr && (kept.slot == env || kept.slot[-1] == kept.entry);
    // The entry held the kept bytes, so that many can be read whatever it
    // holds now.
    return *kept.slot == kept.entry && sameBytes(kept.entry, kept.bytes, kept.size);
}

// A stamp of the local minute made last, [start, start + 60), in text,
// with the TZ entry it was made under.  With the year the stamp holds the
// seconds, which a later time of the minute rewrites.
struct keptMinuteStamp {
    bool valid = false;
    bool withYear = false;
    time_t start = 0;
    std::size_t length = 0;
    keptZoneEntry zone;
    char text[KEPT_STAMP_TEXT_SIZE] = "";
};

// The short lists' kept stamp, always made without the year.
extern keptMinuteStamp keptShortStamp;

// The text of the short lists' kept stamp for t, with its length in
// *length, when t lies in its minute and the zone is the one it was made
// under; else null.
[[gnu::always_inline]] inline const char *keptShortText(std::int64_t t, std::size_t *length) {
    const keptMinuteStamp &m = keptShortStamp;
    // t - start below 60 and not negative, in one unsigned comparison: a
    // kept minute lies within the years 1000 to 9999, so no t before it
    // wraps to a small difference.
    if (!m.valid || static_cast<std::uint64_t>(t) - static_cast<std::uint64_t>(m.start) >= 60 ||
        !sameZoneEntry(m.zone))
        return nullptr;
    if (length != nullptr)
        *length = m.length;
    return m.text;
}

}  // namespace keptStamps
