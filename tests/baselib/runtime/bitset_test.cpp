// Growable bit sets.
#include "baselib/runtime/bitset.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct SetDeleter {
    void operator()(bitSet *s) const { bitSetFree(s); }
};
using SetPtr = std::unique_ptr<bitSet, SetDeleter>;

TEST(BitSet, CreateSizes) {
    EXPECT_EQ(SetPtr(bitSetCreate(0))->nwords, 64u);
    EXPECT_EQ(SetPtr(bitSetCreate(-5))->nwords, 64u);
    EXPECT_EQ(SetPtr(bitSetCreate(1))->nwords, 1u);
    EXPECT_EQ(SetPtr(bitSetCreate(32))->nwords, 1u);
    EXPECT_EQ(SetPtr(bitSetCreate(33))->nwords, 2u);
}

TEST(BitSet, AddTestClear) {
    SetPtr s(bitSetCreate(64));
    for (int bit : {0, 1, 31, 32, 63}) {
        EXPECT_EQ(bitSetIsSet(s.get(), bit), 0u);
        EXPECT_EQ(bitSetAdd(s.get(), bit), 0);
        EXPECT_NE(bitSetIsSet(s.get(), bit), 0u) << bit;
    }
    EXPECT_EQ(bitSetIsSet(s.get(), 31), 0x80000000u);  // the bit's value in its word
    EXPECT_EQ(bitSetIsSet(s.get(), 2), 0u);
    bitSetClear(s.get(), 31);
    EXPECT_EQ(bitSetIsSet(s.get(), 31), 0u);
    EXPECT_NE(bitSetIsSet(s.get(), 32), 0u);
    bitSetClear(s.get(), 5000);  // outside: nothing
    bitSetClearAll(s.get());
    for (int bit : {0, 1, 32, 63}) EXPECT_EQ(bitSetIsSet(s.get(), bit), 0u);
}

TEST(BitSet, GrowsBeyondItsEnd) {
    SetPtr s(bitSetCreate(0));
    ASSERT_EQ(s->nwords, 64u);
    EXPECT_EQ(bitSetIsSet(s.get(), 2048), 0u);
    ASSERT_EQ(bitSetAdd(s.get(), 5), 0);
    ASSERT_EQ(bitSetAdd(s.get(), 2048), 0);
    EXPECT_EQ(s->nwords, 66u);
    EXPECT_NE(bitSetIsSet(s.get(), 2048), 0u);
    EXPECT_NE(bitSetIsSet(s.get(), 5), 0u);     // old bits kept
    EXPECT_EQ(bitSetIsSet(s.get(), 2049), 0u);  // new words zeroed
    EXPECT_EQ(bitSetIsSet(s.get(), 2111), 0u);
}

TEST(BitSet, BadArguments) {
    SetPtr s(bitSetCreate(32));
    EXPECT_EQ(bitSetAdd(nullptr, 1), -1);
    EXPECT_EQ(bitSetAdd(s.get(), -1), -1);
    EXPECT_EQ(bitSetIsSet(s.get(), -1), 0u);
    EXPECT_EQ(bitSetIsSet(nullptr, 1), 0u);
    bitSetClear(nullptr, 1);
    bitSetClear(s.get(), -1);
    bitSetClearAll(nullptr);
    bitSetFree(nullptr);
}

}  // namespace
