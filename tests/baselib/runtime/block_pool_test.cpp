// Recycled heap blocks: reuse by size class, and a use after the give-back
// still caught by AddressSanitizer.
#include "baselib/runtime/block_pool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

TEST(BlockPool, GivenBackBlocksServeTheirSizeClassAgain) {
    void *a = poolMalloc(40);
    ASSERT_NE(a, nullptr);
    poolFree(a);
    // 33 to 64 bytes share a class: the block just given back comes again.
    void *b = poolMalloc(60);
    EXPECT_EQ(b, a);
    // A cleared block really is cleared, even when it was used before.
    std::memset(b, 0x5a, 60);
    poolFree(b);
    auto *c = static_cast<unsigned char *>(poolCalloc(8, 8));
    ASSERT_EQ(static_cast<void *>(c), a);
    for (int i = 0; i < 64; i++) EXPECT_EQ(c[i], 0) << i;
    // Any pooled block may go back through free().
    std::free(c);
    // A product that overflows is refused, not wrapped.
    EXPECT_EQ(poolCalloc(SIZE_MAX / 2, 4), nullptr);
    char *t = poolStrdup("reason");
    EXPECT_STREQ(t, "reason");
    poolFree(t);
    EXPECT_EQ(poolStrdup(nullptr), nullptr);
    poolFree(nullptr);
}

// Each thread keeps its own lists, made at its first call: a block kept by
// one thread is never handed out on another, and what a thread keeps goes
// when it ends (the sanitizer build reports a leak otherwise).
TEST(BlockPool, EachThreadKeepsItsOwnBlocks) {
    void *mine = poolMalloc(40);
    ASSERT_NE(mine, nullptr);
    poolFree(mine);
    for (int round = 0; round < 4; ++round) {
        void *theirs = nullptr;
        void *again = nullptr;
        std::thread t([&] {
            theirs = poolMalloc(40);
            poolFree(theirs);
            again = poolMalloc(48);
            poolFree(again);
            // A larger class kept too, so the thread ends with two lists.
            poolFree(poolMalloc(3000));
        });
        t.join();
        EXPECT_NE(theirs, mine) << round;
        EXPECT_EQ(again, theirs) << round;
    }
    EXPECT_EQ(poolMalloc(33), mine);
    poolFree(mine);
}

// Texts of one record come from the arena inside a decode scope only,
// survive their poolFree inside any scope of the arena, and are taken back
// together by the reset.
TEST(BlockPool, RecordTextsComeFromTheArenaUntilItsReset) {
    PoolTextArena arena;
    char *outside = poolRecordText(10);  // no scope: an ordinary block
    ASSERT_NE(outside, nullptr);
    char *kept = nullptr;
    {
        PoolRecordTexts scope(&arena, true);
        char *first = poolRecordText(6);
        char *second = poolRecordText(40);
        char *empty = poolRecordText(0);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        ASSERT_NE(empty, nullptr);
        std::memcpy(first, "queue", 6);
        std::memset(second, 'x', 40);
        // Given back, an arena text stays as it was until the reset.
        poolFree(first);
        EXPECT_STREQ(first, "queue");
        EXPECT_NE(second, first);
        // Texts larger than a first chunk still come (a larger chunk).
        char *large = poolRecordText(8000);
        char *more = poolRecordText(12000);
        ASSERT_NE(large, nullptr);
        ASSERT_NE(more, nullptr);
        std::memset(more, 'y', 12000);
        EXPECT_EQ(second[39], 'x');
        poolFree(more);
        kept = second;
        // A scope that only completes the record takes nothing from the
        // arena, and still leaves its texts alone.
        PoolRecordTexts completing(&arena, false);
        char *plain = poolRecordText(10);
        poolFree(kept);
        EXPECT_EQ(kept[0], 'x');
        std::free(plain);
    }
    {
        PoolRecordTexts releasing(&arena, false);
        poolFree(kept);
    }
    // The outside block is still an ordinary one: free() takes it.
    std::free(outside);
    poolResetRecordTexts(&arena);
    {
        PoolRecordTexts scope(&arena, true);
        // After the reset the kept chunk serves the next record from its start.
        char *again = poolRecordText(6);
        EXPECT_NE(again, nullptr);
        poolFree(again);
    }
    poolResetRecordTexts(&arena);
    poolResetRecordTexts(&arena);  // a second reset with nothing in use is harmless
}

#ifdef ZQV_POOL_ASAN
TEST(BlockPoolDeathTest, RecordTextUsedAfterTheResetOrPastItsSizeIsReported) {
    EXPECT_DEATH(
        {
            PoolTextArena arena;
            char *t;
            {
                PoolRecordTexts scope(&arena, true);
                t = poolRecordText(12);
            }
            poolResetRecordTexts(&arena);
            std::exit(static_cast<volatile char *>(t)[0]);
        },
        "use-after-poison");
    EXPECT_DEATH(
        {
            PoolTextArena arena;
            PoolRecordTexts scope(&arena, true);
            auto *t = static_cast<volatile char *>(poolRecordText(12));
            poolRecordText(12);
            t[11] = 1;
            t[12] = 1;
        },
        "use-after-poison");
}

TEST(BlockPoolDeathTest, ReadAfterGiveBackIsReported) {
    EXPECT_DEATH(
        {
            auto *p = static_cast<volatile char *>(poolMalloc(24));
            p[0] = 1;
            poolFree(const_cast<char *>(p));
            std::exit(p[0]);
        },
        "use-after-poison");
}

// A pooled block is larger than asked (its class's size), but only the bytes
// asked for may be used, for a fresh block and for one used before.
TEST(BlockPoolDeathTest, WritePastTheSizeAskedForIsReported) {
    void *warm = poolMalloc(64);
    poolFree(warm);
    for (void *given : {poolMalloc(40), poolMalloc(20)}) {
        auto *p = static_cast<volatile char *>(given);
        p[given == warm ? 39 : 19] = 1;
        EXPECT_DEATH(p[given == warm ? 40 : 20] = 1, "use-after-poison");
        poolFree(given);
    }
}
#endif

}  // namespace
