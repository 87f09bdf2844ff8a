// A copy of exactly n bytes that makes no call for the short texts most
// records and rows hold: two overlapping moves of 4, 8 or 16 bytes, or
// single bytes; memcpy past 32 bytes.
#pragma once

#include <cstddef>
#include <cstring>

// copyShortBytes of at most 16 bytes: for callers whose texts are known to
// be that short, the copy without the longer cases.
[[gnu::always_inline]] inline void copyAtMost16Bytes(char *to, const char *from, std::size_t n) {
    if (n >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n != 0) {
        to[0] = from[0];
        to[n / 2] = from[n / 2];
        to[n - 1] = from[n - 1];
    }
}

[[gnu::always_inline]] inline void copyShortBytes(char *to, const char *from, std::size_t n) {
    if (n < 8) {
        copyAtMost16Bytes(to, from, n);
    } else if (n > 32) {
        std::memcpy(to, from, n);
    } else if (n > 16) {
        std::memcpy(to, from, 16);
        std::memcpy(to + n - 16, from + n - 16, 16);
    } else {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    }
}
