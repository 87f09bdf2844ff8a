// Request reference codes and sequence stamps.
#include "baselib/runtime/ref_codes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>

#include "tests/baselib/runtime/fresh_process.h"

namespace {

TEST(RefCodes, StartFromProcessIdAndWrap) {
    restartRefCodes(1637);
    EXPECT_EQ(getNextRefCode(), 32741);
    int last = 0;
    for (int i = 2; i <= 19; i++) last = getNextRefCode();
    EXPECT_EQ(last, 32759);
    EXPECT_EQ(getNextRefCode(), 1);
    EXPECT_EQ(getNextRefCode(), 2);
    restartRefCodes(1638);
    EXPECT_EQ(getNextRefCode(), 1);
    restartRefCodes(1);
    EXPECT_EQ(getNextRefCode(), 21);
}

TEST(RefCodes, FirstCodeOfThisProcess) {
    inFreshProcess([] {
        int code = getNextRefCode();
        EXPECT_EQ(code, static_cast<int>(getpid() % 1638) * 20 + 1);
    });
}

TEST(RefCodes, SequenceStamp) {
    std::uint32_t w = 0x1234;
    EXPECT_EQ(stampSeq_(&w), 32760);
    EXPECT_EQ(w, (1u << 16) | 0x1234);
    w = 0;
    EXPECT_EQ(stampSeq_(&w), 32760);
    EXPECT_EQ(w, 2u << 16);
    int wrapped = 0;
    for (int i = 0; i < 40000 && !wrapped; i++) wrapped = stampSeq_(&w) == 1;
    EXPECT_TRUE(wrapped);
    w = 0;
    stampSeq_(&w);
    EXPECT_EQ(w, 1u << 16);
}

}  // namespace
