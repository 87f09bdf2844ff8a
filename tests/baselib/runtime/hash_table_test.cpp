// Tests of the string-keyed hash table.
#include "baselib/runtime/hash_table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// A table released at the end of each test.
class HashTableTest : public ::testing::Test {
  protected:
    void TearDown() override { h_releaseTab_(&tab); }
    hTab tab{};

    hEnt *add(const std::string &key, int *isNew = nullptr) {
        return h_addEnt_(&tab, key.c_str(), isNew);
    }
};

TEST(HashTableSizing, BucketCountIsFirstPrimeNotBelowRequest) {
    struct Case {
        int request;
        int buckets;
    } cases[] = {
        {-5, 17},
        {0, 17},
        {16, 17},
        {17, 17},
        {18, 37},
        {34, 37},
        {38, 79},
        {1437356741, 1437356741},
        {1437356742, 2147483647},
        {2147483647, 2147483647},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(h_bucketCount_(c.request), c.buckets) << "request " << c.request;
    }
    hTab t{};
    h_initTab(&t, 18);
    EXPECT_EQ(t.size, 37);
    EXPECT_EQ(t.count, 0);
    EXPECT_EQ(h_tabReady_(&t), 1);
    h_releaseTab_(&t);
}

TEST(HashTableHash, KnownKeysAndBuckets) {
    struct Case {
        const char *key;
        std::uint32_t hash;
        int bucketOf17;
    } cases[] = {
        {"", 5381u, 9},
        {"a", 177670u, 3},
        {"abc", 193485963u, 4},
        {"\xE9", 177550u, -1},  // high bytes count as negative
    };
    hTab t{};
    h_initTab(&t, 17);
    for (const Case &c : cases) {
        EXPECT_EQ(h_hashKey_(c.key), c.hash) << c.key;
        if (c.bucketOf17 >= 0) {
            EXPECT_EQ(h_bucketOf_(&t, c.key), c.bucketOf17) << c.key;
        }
    }
    h_releaseTab_(&t);
}

TEST_F(HashTableTest, AddFindsExistingAndKeepsData) {
    h_initTab(&tab, 0);
    int isNew = -1;
    hEnt *e = add("host1", &isNew);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(isNew, 1);
    EXPECT_EQ(e->data, nullptr);
    EXPECT_STREQ(e->key, "host1");
    e->data = strdup("payload");

    hEnt *again = add("host1", &isNew);
    EXPECT_EQ(again, e);
    EXPECT_EQ(isNew, 0);
    EXPECT_STREQ(static_cast<char *>(again->data), "payload");
    EXPECT_EQ(tab.count, 1);

    // Case matters; the empty key is a key like any other.
    EXPECT_EQ(h_getEnt_(&tab, "HOST1"), nullptr);
    hEnt *upper = add("HOST1", &isNew);
    EXPECT_EQ(isNew, 1);
    EXPECT_NE(upper, e);
    hEnt *empty = add("", &isNew);
    EXPECT_EQ(isNew, 1);
    EXPECT_EQ(h_getEnt_(&tab, ""), empty);
    EXPECT_EQ(tab.count, 3);
    EXPECT_EQ(add("abc", nullptr)->data, nullptr);  // the flag is optional
}

TEST_F(HashTableTest, LookupOnNullOrEmptyTable) {
    EXPECT_EQ(h_getEnt_(nullptr, "x"), nullptr);
    h_initTab(&tab, 17);
    EXPECT_EQ(h_getEnt_(&tab, "x"), nullptr);
    EXPECT_EQ(h_tabEmpty_(&tab), 1);
    EXPECT_EQ(h_tabReady_(nullptr), 0);
}

TEST_F(HashTableTest, GrowsOnTwentySeventhAddAndKeepsEntries) {
    h_initTab(&tab, 17);
    std::vector<hEnt *> ents;
    for (int i = 0; i < 26; ++i) {
        ents.push_back(add("key" + std::to_string(i)));
        ents.back()->data = reinterpret_cast<void *>(static_cast<std::intptr_t>(i + 1));
    }
    EXPECT_EQ(tab.size, 17);
    ents.push_back(add("key26"));
    EXPECT_EQ(tab.size, 37);
    EXPECT_EQ(tab.count, 27);
    for (int i = 0; i < 26; ++i) {
        hEnt *e = h_getEnt_(&tab, ("key" + std::to_string(i)).c_str());
        EXPECT_EQ(e, ents[i]) << i;  // entries keep their identity
        EXPECT_EQ(e->data, reinterpret_cast<void *>(static_cast<std::intptr_t>(i + 1)));
    }
    // Every entry sits in the ring of its bucket.
    for (std::int32_t b = 0; b < tab.size; ++b) {
        for (hLinks *n = tab.buckets[b].forw; n != &tab.buckets[b]; n = n->forw) {
            EXPECT_EQ(h_bucketOf_(&tab, reinterpret_cast<hEnt *>(n)->key), b);
        }
    }
    for (hEnt *e : ents) {
        e->data = nullptr;
    }
}

TEST_F(HashTableTest, Int64KeysUseDecimalText) {
    h_initTab(&tab, 17);
    struct Case {
        std::uint64_t key;
        const char *text;
    } cases[] = {{0, "0"}, {42, "42"}, {18446744073709551615ull, "18446744073709551615"}};
    for (const Case &c : cases) {
        int isNew = 0;
        hEnt *e = h_addEntInt64_(&tab, c.key, &isNew);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(isNew, 1);
        EXPECT_STREQ(e->key, c.text);
        EXPECT_EQ(h_getEntInt64_(&tab, c.key), e);
        EXPECT_EQ(h_getEnt_(&tab, c.text), e);
    }
}

TEST_F(HashTableTest, IterationVisitsEachOnceAndAllowsRemoval) {
    h_initTab(&tab, 17);
    std::set<std::string> keys;
    for (int i = 0; i < 100; ++i) {  // grows twice on the way
        keys.insert("k" + std::to_string(i));
        add("k" + std::to_string(i))->data = strdup("d");
    }
    std::multiset<std::string> seen;
    hWalk walk;
    for (hEnt *e = h_iterFirst_(&tab, &walk); e != nullptr; e = h_iterNext_(&walk)) {
        seen.insert(e->key);
        h_removeEnt_(&tab, e);
    }
    EXPECT_EQ(seen, std::multiset<std::string>(keys.begin(), keys.end()));
    EXPECT_EQ(tab.count, 0);
    EXPECT_EQ(h_iterFirst_(&tab, &walk), nullptr);
}

TEST_F(HashTableTest, IterationOrderIsBucketThenNewestFirst) {
    h_initTab(&tab, 1);  // 17 buckets: "a" and "r" share bucket 3
    ASSERT_EQ(h_bucketOf_(&tab, "a"), h_bucketOf_(&tab, "r"));
    add("a");
    add("r");
    add("");  // bucket 9
    std::vector<std::string> order;
    hWalk walk;
    for (hEnt *e = h_iterFirst_(&tab, &walk); e != nullptr; e = h_iterNext_(&walk)) {
        order.push_back(e->key);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"r", "a", ""}));
}

std::vector<void *> destroyed;
void recordDestroy(void *p) {
    destroyed.push_back(p);
    free(p);
}

TEST_F(HashTableTest, ReleaseVariantsTreatDataAsAsked) {
    static int kept[3];
    struct Case {
        const char *name;
        int mode;  // 0 release, 1 with keep marker, 2 keep data, 3 with callback
    } cases[] = {{"release", 0}, {"keepMarker", 1}, {"keepData", 2}, {"callback", 3}};
    for (const Case &c : cases) {
        hTab t{};
        h_initTab(&t, 17);
        destroyed.clear();
        for (int i = 0; i < 3; ++i) {
            hEnt *e = h_addEnt_(&t, std::to_string(i).c_str(), nullptr);
            e->data = (c.mode == 1 || c.mode == 2) ? static_cast<void *>(&kept[i]) : malloc(8);
        }
        h_addEnt_(&t, "nodata", nullptr);  // null data is never passed on
        switch (c.mode) {
            case 0:
                h_releaseTab_(&t);
                break;
            case 1:
                h_releaseTabWith_(&t, H_KEEP_DATA);
                break;
            case 2:
                h_releaseTabKeepData_(&t);
                break;
            case 3:
                h_releaseTabWith_(&t, recordDestroy);
                break;
        }
        EXPECT_EQ(t.buckets, nullptr) << c.name;
        EXPECT_EQ(t.count, 0) << c.name;
        EXPECT_EQ(t.size, 0) << c.name;
        EXPECT_EQ(h_getEnt_(&t, "0"), nullptr) << c.name;
        hWalk w;
        EXPECT_EQ(h_iterFirst_(&t, &w), nullptr) << c.name;
        EXPECT_EQ(h_addEnt_(&t, "x", nullptr), nullptr) << c.name;  // released: no buckets
        EXPECT_EQ(destroyed.size(), c.mode == 3 ? 3u : 0u) << c.name;
        h_initTab(&t, 17);  // ready again
        EXPECT_NE(h_addEnt_(&t, "x", nullptr), nullptr) << c.name;
        h_releaseTab_(&t);
    }
}

TEST_F(HashTableTest, RemoveKeepDataLeavesDataToCaller) {
    h_initTab(&tab, 17);
    int value = 7;
    hEnt *e = add("k");
    e->data = &value;
    h_removeEntKeepData_(&tab, e);
    EXPECT_EQ(tab.count, 0);
    EXPECT_EQ(h_getEnt_(&tab, "k"), nullptr);
    h_removeEnt_(&tab, nullptr);  // ignored
    EXPECT_EQ(tab.count, 0);
}

void *copyText(void *p) {
    return strdup(static_cast<char *>(p));
}

TEST_F(HashTableTest, DupReplacesExistingDataAndKeepsOthers) {
    h_initTab(&tab, 17);
    add("shared")->data = strdup("old");
    add("mine")->data = strdup("mine");
    hTab src{};
    h_initTab(&src, 17);
    h_addEnt_(&src, "shared", nullptr)->data = strdup("new");
    h_addEnt_(&src, "theirs", nullptr)->data = strdup("theirs");

    hTab *dest = &tab;
    h_dupTab_(&dest, &src, copyText);
    EXPECT_EQ(tab.count, 3);
    EXPECT_STREQ(static_cast<char *>(h_getEnt_(&tab, "shared")->data), "new");
    EXPECT_STREQ(static_cast<char *>(h_getEnt_(&tab, "mine")->data), "mine");
    EXPECT_STREQ(static_cast<char *>(h_getEnt_(&tab, "theirs")->data), "theirs");

    // Into a null destination: a new table sharing the data pointers.
    hTab *fresh = nullptr;
    h_dupTab_(&fresh, &src, nullptr);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->count, 2);
    EXPECT_EQ(h_getEnt_(fresh, "theirs")->data, h_getEnt_(&src, "theirs")->data);
    h_releaseTabKeepData_(fresh);
    free(fresh);
    h_dupTab_(&dest, nullptr, nullptr);  // a null source does nothing
    EXPECT_EQ(tab.count, 3);
    h_releaseTab_(&src);
}

TEST_F(HashTableTest, OneBucketModeKeepsEarlierEntriesFindable) {
    h_initTab(&tab, 17);
    for (int i = 0; i < 10; ++i) {
        add("e" + std::to_string(i));
    }
    int isNew = 0;
    ASSERT_NE(h_addEntOneBucket_(&tab, "one", &isNew), nullptr);
    EXPECT_EQ(isNew, 1);
    EXPECT_EQ(tab.size, 1);
    for (int i = 0; i < 40; ++i) {
        h_addEntOneBucket_(&tab, ("more" + std::to_string(i)).c_str(), nullptr);
    }
    EXPECT_EQ(tab.size, 1);  // never grows
    EXPECT_EQ(tab.count, 51);
    for (int i = 0; i < 10; ++i) {
        EXPECT_NE(h_getEnt_(&tab, ("e" + std::to_string(i)).c_str()), nullptr) << i;
    }
}

// Allocation hooks that fail on request, to show failures leave the table as it was.
int failAfter = -1;
void *failingMalloc(std::size_t n) {
    if (failAfter == 0) {
        return nullptr;
    }
    if (failAfter > 0) {
        --failAfter;
    }
    return malloc(n);
}
char *failingStrdup(const char *s) {
    if (failAfter == 0) {
        return nullptr;
    }
    return strdup(s);
}

TEST_F(HashTableTest, AllocationFailuresLeaveTableUnchanged) {
    failAfter = -1;
    h_initTabWith_(&tab, 17, calloc, failingMalloc, free, failingStrdup);
    for (int i = 0; i < 26; ++i) {
        ASSERT_NE(add("k" + std::to_string(i)), nullptr);
    }
    failAfter = 0;  // the entry, its key and a grown bucket array all fail
    EXPECT_EQ(add("k26"), nullptr);
    EXPECT_EQ(tab.count, 26);
    EXPECT_EQ(tab.size, 17);
    EXPECT_EQ(h_getEnt_(&tab, "k26"), nullptr);
    for (int i = 0; i < 26; ++i) {
        EXPECT_NE(h_getEnt_(&tab, ("k" + std::to_string(i)).c_str()), nullptr) << i;
    }
    failAfter = 1;  // the bucket array works, the entry does not
    EXPECT_EQ(add("k26"), nullptr);
    EXPECT_EQ(tab.size, 37);
    EXPECT_EQ(tab.count, 26);
    failAfter = -1;

    hTab noMem{};
    failAfter = 0;
    h_initTabWith_(&noMem, 17, calloc, failingMalloc, free, failingStrdup);
    failAfter = -1;
    EXPECT_EQ(noMem.buckets, nullptr);
    EXPECT_EQ(noMem.count, 0);
    EXPECT_EQ(h_getEnt_(&noMem, "a"), nullptr);
    EXPECT_EQ(h_addEnt_(&noMem, "a", nullptr), nullptr);
}

TEST(HashRing, PrimitivesIgnoreDegenerateArguments) {
    hLinks a, b;
    ringInit_(&a);
    ringInit_(nullptr);
    ringInsertBefore_(&a, &a);  // the same node: nothing
    EXPECT_EQ(a.forw, &a);
    ringInit_(&b);
    ringInsertBefore_(&b, &a);
    EXPECT_EQ(a.forw, &b);
    EXPECT_EQ(a.back, &b);
    ringUnlink_(&b);
    EXPECT_EQ(a.forw, &a);
    ringUnlink_(&b);  // already alone
    ringUnlink_(nullptr);
    EXPECT_EQ(b.forw, &b);
}

}  // namespace
