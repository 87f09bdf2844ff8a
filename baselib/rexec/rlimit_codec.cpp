// Limit pairs as four words: the 32-bit and 64-bit forms.
#include "baselib/rexec/rlimit_codec.h"

#include <climits>

#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"

namespace {

constexpr std::uint32_t rlimInfLow = 0xFFFFFFFFu;
constexpr std::uint32_t rlimInfHigh = 0x7FFFFFFFu;
constexpr std::uint64_t rlimInf64 = ~std::uint64_t{0};

bool rlimIsInfWords(std::uint32_t low, std::uint32_t high) {
    return low == rlimInfLow && high == rlimInfHigh;
}

void rlimLog32(const char *fmt, int limit, const vxdRlimit32 *rl, const uint4Rec *w) {
    if (!(logClassMask & LC_TRACE))
        return;
    const int *s = reinterpret_cast<const int *>(w->v);
    logMessage(LOG_DEBUG3, fmt, limit, static_cast<long>(rl->rlim_cur),
               static_cast<unsigned>(rl->rlim_cur), static_cast<long>(rl->rlim_max),
               static_cast<unsigned>(rl->rlim_max), s[0], w->v[0], s[1], w->v[1], s[2], w->v[2],
               s[3], w->v[3], INT_MAX, static_cast<unsigned>(INT_MAX));
}

std::uint32_t rlimEncode32Word(std::int32_t value, std::uint32_t *high) {
    if (value == INT_MAX) {
        *high = rlimInfHigh;
        return rlimInfLow;
    }
    *high = 0;
    return static_cast<std::uint32_t>(value);
}

std::int32_t rlimDecode32Word(std::uint32_t low, std::uint32_t high) {
    if (rlimIsInfWords(low, high) || static_cast<std::int32_t>(high) > 0)
        return INT_MAX;
    return static_cast<std::int32_t>(low);
}

void rlimEncode64Word(std::uint64_t value, std::uint32_t *low, std::uint32_t *high) {
    if (value == rlimInf64) {
        *low = rlimInfLow;
        *high = rlimInfHigh;
        return;
    }
    *low = static_cast<std::uint32_t>(value);
    *high = static_cast<std::uint32_t>(value >> 32);
}

std::uint64_t rlimDecode64Word(std::uint32_t low, std::uint32_t high) {
    if (rlimIsInfWords(low, high))
        return rlimInf64;
    return static_cast<std::uint64_t>(high) << 32 | low;
}

}  // namespace

void rlimitEncode_(int limit, const vxdRlimit32 *rl, uint4Rec *words) {
    words->v[0] = rlimEncode32Word(rl->rlim_cur, &words->v[1]);
    words->v[2] = rlimEncode32Word(rl->rlim_max, &words->v[3]);
    rlimLog32(
        "rlimitEncode_: limit %d rlim_cur %ld %x rlim_max %ld %x curl %d %x curh %d %x maxl %d %x "
        "maxh %d %x rlim_inf %d %x\r",
        limit, rl, words);
}

void rlimitDecode_(int limit, vxdRlimit32 *rl, const uint4Rec *words) {
    rl->rlim_cur = rlimDecode32Word(words->v[0], words->v[1]);
    rl->rlim_max = rlimDecode32Word(words->v[2], words->v[3]);
    rlimLog32(
        "rlimitDecode_: limit %d rlim_cur %ld %x rlim_max %ld %x curl %d %x curh %d %x maxl %d %x "
        "maxh %d %x rlim_inf %d %x\r",
        limit, rl, words);
}

void rlimitEncode64_(int limit, const vxdRlimit64 *rl, uint4Rec *words) {
    rlimEncode64Word(rl->rlim_cur, &words->v[0], &words->v[1]);
    rlimEncode64Word(rl->rlim_max, &words->v[2], &words->v[3]);
    if (!(logClassMask & LC_TRACE))
        return;
    const int *s = reinterpret_cast<const int *>(words->v);
    logMessage(
        LOG_DEBUG3,
        "rlimitEncode_: limit %d rlim_cur %lld %llx rlim_max %lld %llx curl %d %x curh %d %x "
        "maxl %d %x maxh %d %x rlim_inf %lld %llx\r",
        limit, static_cast<long long>(rl->rlim_cur), static_cast<unsigned long long>(rl->rlim_cur),
        static_cast<long long>(rl->rlim_max), static_cast<unsigned long long>(rl->rlim_max), s[0],
        words->v[0], s[1], words->v[1], s[2], words->v[2], s[3], words->v[3],
        static_cast<long long>(rlimInf64), static_cast<unsigned long long>(rlimInf64));
}

void rlimitDecode64_(int limit, vxdRlimit64 *rl, const uint4Rec *words) {
    rl->rlim_cur = rlimDecode64Word(words->v[0], words->v[1]);
    rl->rlim_max = rlimDecode64Word(words->v[2], words->v[3]);
    if (!(logClassMask & LC_TRACE))
        return;
    const int *s = reinterpret_cast<const int *>(words->v);
    // The unlimited value is logged as its low word, as the line's format asks.
    logMessage(LOG_DEBUG3,
               "rlimitDecode64_: limit %d rlim_cur %lld %llx rlim_max %lld %llx curl %d %x curh %d "
               "%x maxl %d %x maxh %d %x rlim_inf %d %x\r",
               limit, static_cast<long long>(rl->rlim_cur),
               static_cast<unsigned long long>(rl->rlim_cur), static_cast<long long>(rl->rlim_max),
               static_cast<unsigned long long>(rl->rlim_max), s[0], words->v[0], s[1], words->v[1],
               s[2], words->v[2], s[3], words->v[3], static_cast<int>(rlimInf64),
               static_cast<unsigned>(rlimInf64));
}
