// Tests of the locked list.
#include "baselib/runtime/ts_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "winlib/qwz_errno.h"

namespace {

void *num(std::intptr_t v) {
    return reinterpret_cast<void *>(v);
}
std::intptr_t val(void *p) {
    return reinterpret_cast<std::intptr_t>(p);
}

// Matches when the search value equals the data; sorts ascending.
int sameValue(void *value, void *data, void *) {
    return value == data ? 0 : 1;
}
int ascending(void *a, void *b, void *) {
    return val(static_cast<tsListEntry *>(a)->data) > val(static_cast<tsListEntry *>(b)->data) ? 1
                                                                                               : 0;
}

std::vector<std::intptr_t> values(tsList *list) {
    std::vector<std::intptr_t> out;
    tsListForEach(
        list,
        [](void *d, void *u) { static_cast<std::vector<std::intptr_t> *>(u)->push_back(val(d)); },
        &out);
    return out;
}

// A raw list (no destructor) of small integers stored as pointers.
class TsListTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(tsListCreateRaw(&list, sameValue, nullptr), 0); }
    void TearDown() override { tsListDestroy(list); }
    void fill(std::initializer_list<int> vals) {
        for (int v : vals) {
            ASSERT_EQ(tsListPushBack(num(v), list), 0);
        }
    }
    tsList *list = nullptr;
};

TEST_F(TsListTest, EmptyAndOneEntry) {
    void *out = num(77);
    EXPECT_EQ(tsListPop(list, &out), 0);
    EXPECT_EQ(val(out), 77);  // untouched
    EXPECT_EQ(tsListPopFrontEntry(list), nullptr);
    EXPECT_EQ(tsListNth(0, list), nullptr);
    EXPECT_EQ(tsListFind(num(1), list, nullptr), nullptr);

    fill({5});
    EXPECT_EQ(val(tsListNth(0, list)), 5);
    EXPECT_EQ(tsListNth(1, list), nullptr);  // n equal to the count
    EXPECT_EQ(tsListNth(-1, list), nullptr);
    EXPECT_EQ(tsListNth(0, nullptr), nullptr);
    EXPECT_EQ(tsListPop(list, &out), 1);
    EXPECT_EQ(val(out), 5);
    EXPECT_EQ(list->head->next, list->head);
}

TEST_F(TsListTest, PushPopFindRemoveInOrder) {
    fill({2, 3});
    ASSERT_EQ(tsListPushFront(num(1), list), 0);
    EXPECT_EQ(values(list), (std::vector<std::intptr_t>{1, 2, 3}));

    tsListEntry *found = tsListFind(num(2), list, nullptr);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(val(found->data), 2);
    EXPECT_EQ(found->lock, list->head->lock);

    tsListEntry *taken = tsListRemoveMatch(num(2), list);
    ASSERT_EQ(taken, found);
    EXPECT_EQ(taken->next, nullptr);
    EXPECT_EQ(taken->lock, nullptr);
    EXPECT_EQ(values(list), (std::vector<std::intptr_t>{1, 3}));
    tsListFreeEntry(taken, list);  // already unlinked: only freed

    tsListEntry *first = tsListPopFrontEntry(list);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(val(first->data), 1);
    ASSERT_EQ(tsListPushBackEntry(first, list), 0);  // an entry can be linked again
    EXPECT_EQ(values(list), (std::vector<std::intptr_t>{3, 1}));
    tsListUnlink(first);
    tsListUnlink(first);  // a second unlink does nothing
    EXPECT_EQ(values(list), (std::vector<std::intptr_t>{3}));
    free(first);
}

TEST(TsListErrors, PushOnBrokenOrNullList) {
    tsList headless{nullptr, nullptr, nullptr};
    tsListEntry e{};
    qwzerrno = 0;
    EXPECT_EQ(tsListPushBackEntry(&e, &headless), -1);
    EXPECT_EQ(qwzerrno, QWZE_MSG_SYS);
    qwzerrno = 0;
    EXPECT_EQ(tsListPushBack(num(1), nullptr), -1);
    EXPECT_NE(qwzerrno, 0);

    tsList *plain = nullptr;
    ASSERT_EQ(tsListCreate(&plain, nullptr, nullptr), 0);
    EXPECT_EQ(plain->destructor, free);  // a missing destructor becomes free
    tsListPushBack(strdup("freed by the list"), plain);
    EXPECT_EQ(tsListFind(num(1), plain, nullptr), nullptr);  // no callback
    EXPECT_EQ(tsListRemoveMatch(num(1), plain), nullptr);
    tsListClear(plain);
    EXPECT_EQ(plain->head->next, plain->head);
    tsListPushBack(strdup("again"), plain);
    tsListDestroy(plain);
}

std::vector<std::intptr_t> destroyedData;
void tsRecordDestroy(void *d) {
    destroyedData.push_back(val(d));
}

TEST_F(TsListTest, FreeEntryUsesDestructorOnlyWhenSet) {
    fill({1});
    tsListEntry *e = tsListPopFrontEntry(list);
    tsListFreeEntry(e, list);  // raw list, no destructor: data untouched

    tsList *owned = nullptr;
    ASSERT_EQ(tsListCreateRaw(&owned, nullptr, tsRecordDestroy), 0);
    destroyedData.clear();
    tsListPushBack(num(4), owned);
    tsListPushBack(num(5), owned);
    tsListFreeEntry(owned->head->next, owned);  // linked: unlinked then destroyed
    EXPECT_EQ(destroyedData, (std::vector<std::intptr_t>{4}));
    tsListDestroy(owned);
    EXPECT_EQ(destroyedData, (std::vector<std::intptr_t>{4, 5}));
}

int keepEven(tsListEntry *e, tsList *) {
    if (val(e->data) % 2 == 0) {
        return 0;
    }
    free(e);  // odd entries stay with the routine
    return 1;
}

TEST_F(TsListTest, MoveToAppendsAcceptedEntries) {
    fill({1, 2, 3, 4});
    tsList *dest = nullptr;
    ASSERT_EQ(tsListCreateRaw(&dest, nullptr, nullptr), 0);
    tsListPushBack(num(0), dest);
    tsListMoveTo(dest, list, keepEven);
    EXPECT_EQ(values(list), (std::vector<std::intptr_t>{}));
    EXPECT_EQ(values(dest), (std::vector<std::intptr_t>{0, 2, 4}));
    EXPECT_EQ(tsListNth(2, dest), num(4));
    tsListDestroy(dest);
}

TEST_F(TsListTest, SortOrdersByCallback) {
    list->callback = ascending;
    EXPECT_EQ(tsListSort(list, nullptr), 0);  // empty
    fill({3, 1, 2, 1});
    EXPECT_EQ(tsListSort(list, nullptr), 0);
    EXPECT_EQ(values(list), (std::vector<std::intptr_t>{1, 1, 2, 3}));
    EXPECT_EQ(tsListPushBack(num(0), list), 0);  // the ring is whole after sorting
    EXPECT_EQ(tsListNth(4, list), num(0));
}

void reenter(void *, void *user) {
    // The lock is recursive: a routine may use the same list.
    auto *l = static_cast<tsList *>(user);
    EXPECT_NE(tsListNth(0, l), nullptr);
}

TEST_F(TsListTest, ConcurrentProducersAndConsumerLoseNothing) {
    fill({1});
    tsListForEach(list, reenter, list);
    void *out;
    tsListPop(list, &out);

    constexpr int kThreads = 4, kEach = 2000;
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t) {
        producers.emplace_back([this, t] {
            for (int i = 0; i < kEach; ++i) {
                tsListPushBack(num(t * kEach + i + 1), list);
            }
        });
    }
    std::vector<char> seen(kThreads * kEach + 1, 0);
    int taken = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (taken < kThreads * kEach && std::chrono::steady_clock::now() < deadline) {
        void *d = nullptr;
        if (tsListPop(list, &d)) {
            seen[val(d)] += 1;
            taken += 1;
        }
    }
    for (auto &p : producers) {
        p.join();
    }
    EXPECT_EQ(taken, kThreads * kEach);
    for (int i = 1; i <= kThreads * kEach; ++i) {
        ASSERT_EQ(seen[i], 1) << i;
    }
}

}  // namespace
