// Resource limits as they travel in task requests: a {current, maximum} pair
// as four 32-bit words {current low, current high, maximum low, maximum high},
// in a 32-bit and a 64-bit form.  Unlimited travels as {-1, 0x7FFFFFFF}.
#pragma once

#include <cstdint>

#include "baselib/xdr/xdr_blocks.h"

// A limit pair of 32-bit values; INT_MAX means unlimited.
struct vxdRlimit32 {
    std::int32_t rlim_cur;
    std::int32_t rlim_max;
};

// A limit pair of 64-bit values; all-ones means unlimited.
struct vxdRlimit64 {
    std::uint64_t rlim_cur;
    std::uint64_t rlim_max;
};

// Each routine logs the limit index, the values, the four words and the
// unlimited value at LOG_DEBUG3 when the LC_TRACE log class is on.

// INT_MAX becomes {-1, 0x7FFFFFFF}, any other value {value, 0}.
void rlimitEncode_(int limit, const vxdRlimit32 *rl, uint4Rec *words);
// {-1, 0x7FFFFFFF} or a positive high word gives INT_MAX, else the low word.
void rlimitDecode_(int limit, vxdRlimit32 *rl, const uint4Rec *words);
// All-ones becomes {-1, 0x7FFFFFFF}, any other value {low 32 bits, value >> 32}.
void rlimitEncode64_(int limit, const vxdRlimit64 *rl, uint4Rec *words);
// {-1, 0x7FFFFFFF} gives all-ones, else high << 32 | low.
void rlimitDecode64_(int limit, vxdRlimit64 *rl, const uint4Rec *words);
