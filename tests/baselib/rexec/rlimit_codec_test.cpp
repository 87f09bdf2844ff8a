// The limit pair encodings: the unlimited value, ordinary and split values,
// the decoder's reading of foreign words, and the trace lines.
#include "baselib/rexec/rlimit_codec.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "baselib/runtime/log_class.h"
#include "tests/fakes/log_capture.h"

namespace {

TEST(RlimitCodec, ThirtyTwoBitForm) {
    struct Case {
        std::int32_t value;
        std::uint32_t low, high;
    };
    const Case cases[] = {
        {INT_MAX, 0xFFFFFFFFu, 0x7FFFFFFFu},
        {0, 0, 0},
        {4096, 4096, 0},
        {-1, 0xFFFFFFFFu, 0},
    };
    for (const Case &c : cases) {
        vxdRlimit32 rl{c.value, c.value};
        uint4Rec w{};
        rlimitEncode_(1, &rl, &w);
        EXPECT_EQ(w.v[0], c.low) << c.value;
        EXPECT_EQ(w.v[1], c.high) << c.value;
        EXPECT_EQ(w.v[2], c.low) << c.value;
        EXPECT_EQ(w.v[3], c.high) << c.value;
        vxdRlimit32 back{};
        rlimitDecode_(1, &back, &w);
        EXPECT_EQ(back.rlim_cur, c.value);
        EXPECT_EQ(back.rlim_max, c.value);
    }

    // Words a 64-bit peer may send: a positive high word is beyond 32 bits.
    struct Foreign {
        uint4Rec words;
        std::int32_t cur, max;
    };
    const Foreign foreign[] = {
        {{{5, 1, 7, 0}}, INT_MAX, 7},
        {{{5, 0x80000000u, 0xFFFFFFFFu, 0x7FFFFFFFu}}, 5, INT_MAX},
    };
    for (const Foreign &f : foreign) {
        vxdRlimit32 back{};
        rlimitDecode_(0, &back, &f.words);
        EXPECT_EQ(back.rlim_cur, f.cur);
        EXPECT_EQ(back.rlim_max, f.max);
    }
}

TEST(RlimitCodec, SixtyFourBitForm) {
    struct Case {
        std::uint64_t value;
        std::uint32_t low, high;
    };
    const Case cases[] = {
        {~0ull, 0xFFFFFFFFu, 0x7FFFFFFFu},
        {0, 0, 0},
        {0x123456789ull, 0x23456789u, 1},
        {0xFFFFFFFFull, 0xFFFFFFFFu, 0},
    };
    for (const Case &c : cases) {
        vxdRlimit64 rl{c.value, 1};
        uint4Rec w{};
        rlimitEncode64_(2, &rl, &w);
        EXPECT_EQ(w.v[0], c.low) << c.value;
        EXPECT_EQ(w.v[1], c.high) << c.value;
        EXPECT_EQ(w.v[2], 1u);
        EXPECT_EQ(w.v[3], 0u);
        vxdRlimit64 back{};
        rlimitDecode64_(2, &back, &w);
        EXPECT_EQ(back.rlim_cur, c.value);
        EXPECT_EQ(back.rlim_max, 1u);
    }
}

TEST(RlimitCodec, TraceLinesOnlyUnderTheTraceClass) {
    const std::uint32_t saved = logClassMask;
    vxdRlimit32 rl32{INT_MAX, 10};
    vxdRlimit64 rl64{~0ull, 16};
    uint4Rec w{};
    {
        LogCapture capture;
        logClassMask = 0;
        rlimitEncode_(3, &rl32, &w);
        rlimitEncode64_(3, &rl64, &w);
        EXPECT_TRUE(LogCapture::lines().empty());
    }
    LogCapture capture;
    logClassMask = LC_TRACE;
    rlimitEncode_(3, &rl32, &w);
    rlimitDecode_(3, &rl32, &w);
    rlimitEncode64_(4, &rl64, &w);
    rlimitDecode64_(4, &rl64, &w);
    logClassMask = saved;
    const std::string want[] = {
        "rlimitEncode_: limit 3 rlim_cur 2147483647 7fffffff rlim_max 10 a curl -1 ffffffff "
        "curh 2147483647 7fffffff maxl 10 a maxh 0 0 rlim_inf 2147483647 7fffffff\r",
        "rlimitDecode_: limit 3 rlim_cur 2147483647 7fffffff rlim_max 10 a curl -1 ffffffff "
        "curh 2147483647 7fffffff maxl 10 a maxh 0 0 rlim_inf 2147483647 7fffffff\r",
        "rlimitEncode_: limit 4 rlim_cur -1 ffffffffffffffff rlim_max 16 10 curl -1 ffffffff "
        "curh 2147483647 7fffffff maxl 16 10 maxh 0 0 rlim_inf -1 ffffffffffffffff\r",
        "rlimitDecode64_: limit 4 rlim_cur -1 ffffffffffffffff rlim_max 16 10 curl -1 ffffffff "
        "curh 2147483647 7fffffff maxl 16 10 maxh 0 0 rlim_inf -1 ffffffff\r",
    };
    ASSERT_EQ(LogCapture::lines().size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_GE(LogCapture::lines()[i].first, LOG_DEBUG);  // the sink folds the debug levels
        EXPECT_EQ(LogCapture::lines()[i].second, want[i]);
    }
}

}  // namespace
