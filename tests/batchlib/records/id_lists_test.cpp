// Job IDs, sorted id lists, id/value lists, key/value arrays, integer-array
// helpers, hash-table wrappers and allocated-host lists.
#include "batchlib/records/id_lists.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "baselib/runtime/log_class.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/log_capture.h"

namespace {

// ---- Job IDs ----

TEST(JobId, PackUnpackAndText) {
    std::int64_t id = 0;
    packJobId64(&id, 1234, 5);
    EXPECT_EQ(id, (std::int64_t{5} << 32) | 1234);
    EXPECT_STREQ(jobIdToStr(id), "1234[5]");
    packJobId64(&id, 1234, 0);
    EXPECT_STREQ(jobIdToStr(id), "1234");

    const struct {
        std::int64_t id;
        int number;
        int index;
        const char *text;
    } cases[] = {
        {-1, -1, 0, "-1"},
        // The top bit is not part of the index.
        {static_cast<std::int64_t>(0x8000000300000007ULL), 7, 3, "7[3]"},
        {static_cast<std::int64_t>(0x7fffffff00000001ULL), 1, 0x7fffffff, "1[2147483647]"},
        {static_cast<std::int64_t>(0x00000001ffffffffULL), -1, 1, "-1[1]"},
    };
    for (const auto &c : cases) {
        int number = 0;
        int index = 0;
        unpackJobId64(c.id, &number, &index);
        EXPECT_EQ(number, c.number) << c.text;
        EXPECT_EQ(index, c.index) << c.text;
        EXPECT_EQ(jobIdNumber(c.id), c.number) << c.text;
        char buf[JOBID_STR_LEN];
        EXPECT_STREQ(jobIdToStrBuf(c.id, buf), c.text);
    }
    // Number -1 with index 0 packs back to -1.
    packJobId64(&id, -1, 0);
    EXPECT_EQ(id, -1);
    // The number is sign-extended before the index is or-ed in: a negative
    // number covers the index bits, and only -1 unpacks to index 0.
    packJobId64(&id, -5, 3);
    EXPECT_EQ(id, -5);
    EXPECT_STREQ(jobIdToStr(id), "-5[2147483647]");
    packJobId64(&id, 7, 3);
    EXPECT_EQ(jobIdNumber(id), 7);

    // The index bits without the exception of -1.
    const struct {
        std::int64_t value;
        int bits;
    } indexCases[] = {
        {-1, 0x7fffffff},
        {0, 0},
        {25769805010, 6},  // job 1234, element 6
        {static_cast<std::int64_t>(0x8000000300000007ULL), 3},
    };
    for (const auto &c : indexCases) EXPECT_EQ(jobIdIndexBits(c.value), c.bits) << c.value;
}

TEST(JobId, StaticAndBufferTexts) {
    char buf[JOBID_STR_LEN];
    const char *first = llongToStr(INT64_MIN);
    EXPECT_STREQ(first, "-9223372036854775808");
    EXPECT_STREQ(llongToStrBuf(42, buf), "42");
    // The static text is replaced by the next call, the buffer is not.
    llongToStr(7);
    EXPECT_STREQ(first, "7");
    EXPECT_STREQ(buf, "42");
}

// ---- Sorted id lists ----

std::vector<int> idsOf(idListNode *head) {
    std::vector<int> ids;
    int id = 0;
    for (idListNode *n = nextIdList(head, head, &id); n != nullptr; n = nextIdList(head, n, &id)) {
        ids.push_back(id);
    }
    return ids;
}

TEST(IdList, InsertKeepsOrderAndDropsRepeats) {
    const struct {
        int ascending;
        std::vector<int> expect;
        int min;
        int max;
    } cases[] = {
        {1, {3, 5, 9}, 3, 9},
        {0, {9, 5, 3}, 3, 9},
    };
    for (const auto &c : cases) {
        idListNode *head = newIdList(c.ascending);
        ASSERT_NE(head, nullptr);
        int id = 0;
        EXPECT_EQ(getIdListMin(head, &id), -1);
        EXPECT_EQ(getIdListMax(head, &id), -1);
        EXPECT_EQ(nextIdList(head, head, &id), nullptr);
        for (int v : {5, 3, 5, 9}) {
            EXPECT_EQ(insertIdList(head, v), 0);
        }
        EXPECT_EQ(idsOf(head), c.expect);
        EXPECT_EQ(countIdList(head), 3);
        ASSERT_EQ(getIdListMin(head, &id), 0);
        EXPECT_EQ(id, c.min);
        ASSERT_EQ(getIdListMax(head, &id), 0);
        EXPECT_EQ(id, c.max);
        freeIdList(head);
    }
}

// ---- id/value lists ----

TEST(IdValueList, AddReplaceRemoveAndFree) {
    idValueList *list = nullptr;
    addIdValuePair(&list, 10, "a");
    addIdValuePair(&list, 20, nullptr);  // stored as ""
    addIdValuePair(&list, 30, "c");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 3);
    EXPECT_STREQ(findIdValue(list, 20), "");

    // Replacing keeps the pair where it was.
    addIdValuePair(&list, 10, "A");
    ASSERT_EQ(list->count, 3);
    EXPECT_EQ(list->ids[0], 10u);
    EXPECT_STREQ(list->values[0], "A");

    // Removing the first pair moves the last one into its place.
    removeIdValuePair(&list, 10);
    ASSERT_EQ(list->count, 2);
    EXPECT_EQ(list->ids[0], 30u);
    EXPECT_STREQ(list->values[0], "c");
    EXPECT_EQ(list->ids[1], 20u);
    EXPECT_EQ(findIdValue(list, 10), nullptr);

    // An absent id changes nothing.
    removeIdValuePair(&list, 99);
    EXPECT_EQ(list->count, 2);

    idValueList *copy = copyIdValueList(list);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->count, 2);
    EXPECT_NE(copy->values[0], list->values[0]);
    EXPECT_STREQ(copy->values[0], "c");

    // The last pair gone frees the list and clears the owner's pointer.
    removeIdValuePair(&list, 30);
    removeIdValuePair(&list, 20);
    EXPECT_EQ(list, nullptr);
    removeIdValuePair(&list, 20);
    addIdValuePair(nullptr, 1, "x");

    freeIdValueList(&copy);
    EXPECT_EQ(copy, nullptr);
    freeIdValueList(&copy);
    EXPECT_EQ(copyIdValueList(nullptr), nullptr);
    EXPECT_EQ(findIdValue(nullptr, 1), nullptr);
}

TEST(IdValueList, EmptyRecordIsFreedByRemoveAndCopiedWithoutArrays) {
    auto *empty = static_cast<idValueList *>(std::calloc(1, sizeof(idValueList)));
    idValueList *copy = copyIdValueList(empty);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->count, 0);
    EXPECT_EQ(copy->ids, nullptr);
    EXPECT_EQ(copy->values, nullptr);
    freeIdValueList(&copy);
    // Already empty and the id not found: still freed.
    removeIdValuePair(&empty, 5);
    EXPECT_EQ(empty, nullptr);
}

TEST(IdValueList, HardMemoryLimitFlag) {
    idValueList *list = nullptr;
    EXPECT_EQ(isHardMemLimit(list), 0);
    setHardMemLimit(&list);
    EXPECT_EQ(isHardMemLimit(list), 1);
    clearHardMemLimit(&list);
    ASSERT_EQ(list->count, 1);
    EXPECT_STREQ(findIdValue(list, IDV_HARD_MEM_LIMIT), "N");
    EXPECT_EQ(isHardMemLimit(list), 0);
    for (const char *value : {"y", "YES", "Y "}) {
        addIdValuePair(&list, IDV_HARD_MEM_LIMIT, value);
        EXPECT_EQ(isHardMemLimit(list), 0) << value;
    }
    EXPECT_EQ(list->count, 1);
    freeIdValueList(&list);
}

TEST(IdValueList, TraceLinesOnlyWithTheTraceClass) {
    LogCapture capture;
    std::uint32_t saved = logClassMask;
    idValueList *list = nullptr;
    logClassMask = 0;
    addIdValuePair(&list, 7, "x");
    EXPECT_TRUE(LogCapture::lines().empty());
    logClassMask = LC_TRACE;
    addIdValuePair(&list, 8, nullptr);
    removeIdValuePair(&list, 8);
    logClassMask = saved;
    EXPECT_TRUE(LogCapture::saw("adding value pair with id:8, value:<>"));
    EXPECT_TRUE(LogCapture::saw("removing value pair with id:8"));
    freeIdValueList(&list);
}

// ---- Key/value arrays ----

class KeyValueTest : public ::testing::Test {
  protected:
    void TearDown() override {
        freeKeyValueArray(kv, count);
        std::free(kv);
    }
    std::vector<std::string> pairs() const {
        std::vector<std::string> out;
        for (int i = 0; i < count; i++) {
            out.push_back(std::string(kv[i].key) + "=" + kv[i].value);
        }
        return out;
    }
    keyVal *kv = nullptr;
    int count = 0;
};

TEST_F(KeyValueTest, AppendMergeRemove) {
    // An empty array is extended by append, never merged into.
    EXPECT_EQ(mergeKeyValue(&kv, &count, "a", "1"), -1);
    EXPECT_EQ(appendKeyValue(&kv, &count, "a", "1"), 0);
    EXPECT_EQ(appendKeyValue(&kv, &count, "b", "2"), 0);
    EXPECT_EQ(mergeKeyValue(&kv, &count, "a", "9"), 0);
    EXPECT_EQ(mergeKeyValue(&kv, &count, "c", "3"), 0);
    EXPECT_EQ(pairs(), (std::vector<std::string>{"a=9", "b=2", "c=3"}));

    char *value = nullptr;
    EXPECT_EQ(findKeyValue(kv, count, "b", &value), 0);
    EXPECT_STREQ(value, "2");
    EXPECT_EQ(findKeyValue(kv, count, "zz", &value), 0);
    EXPECT_EQ(value, nullptr);

    // Removal keeps the order of the others; an absent key changes nothing.
    EXPECT_EQ(removeKeyValue(&kv, &count, "zz"), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(removeKeyValue(&kv, &count, "a"), 0);
    EXPECT_EQ(pairs(), (std::vector<std::string>{"b=2", "c=3"}));
    EXPECT_EQ(removeKeyValue(&kv, &count, "c"), 0);
    EXPECT_EQ(removeKeyValue(&kv, &count, "b"), 0);
    EXPECT_EQ(kv, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(removeKeyValue(&kv, &count, "b"), -1);
}

TEST_F(KeyValueTest, NullArguments) {
    char *value = nullptr;
    EXPECT_EQ(appendKeyValue(nullptr, &count, "a", "1"), -1);
    EXPECT_EQ(appendKeyValue(&kv, &count, nullptr, "1"), -1);
    EXPECT_EQ(appendKeyValue(&kv, &count, "a", nullptr), -1);
    EXPECT_EQ(findKeyValue(nullptr, 1, "a", &value), -1);
    EXPECT_EQ(freeKeyValueArray(nullptr, 1), -1);
    EXPECT_EQ(copyKeyValuePair(nullptr, 1), nullptr);
    EXPECT_EQ(count, 0);
}

TEST_F(KeyValueTest, DupAndReplace) {
    keyVal src[] = {{const_cast<char *>("k1"), const_cast<char *>("v1")},
                    {const_cast<char *>("k2"), const_cast<char *>("v2")}};
    EXPECT_EQ(dupKeyValueArray(&kv, &count, src, 2), 0);
    EXPECT_EQ(pairs(), (std::vector<std::string>{"k1=v1", "k2=v2"}));

    // A destination that holds entries is left alone.
    keyVal *before = kv;
    EXPECT_EQ(dupKeyValueArray(&kv, &count, src, 1), -1);
    EXPECT_EQ(kv, before);
    EXPECT_EQ(count, 2);

    // Replace empties the destination, then copies.
    EXPECT_EQ(replaceKeyValueArray(&kv, &count, src + 1, 1), 0);
    EXPECT_EQ(pairs(), (std::vector<std::string>{"k2=v2"}));

    // An entry without a value makes the copy fail with nothing left behind.
    keyVal broken[] = {{const_cast<char *>("k"), const_cast<char *>("v")},
                       {const_cast<char *>("x"), nullptr}};
    EXPECT_EQ(replaceKeyValueArray(&kv, &count, broken, 2), -1);
    EXPECT_EQ(kv, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(replaceKeyValueArray(&kv, &count, nullptr, 0), -1);
}

TEST_F(KeyValueTest, JobControlReasonKeys) {
    keyVal src[] = {{const_cast<char *>("KILL_REASON"), const_cast<char *>("old")},
                    {const_cast<char *>("KILL_ISSUE_HOST"), const_cast<char *>("h1")},
                    {const_cast<char *>("KILL_REASON"), const_cast<char *>("why")}};
    // An empty destination gets both keys; the last occurrence counts.
    EXPECT_EQ(setJobCtrlReasonKeys(&kv, &count, src, 3, JOBCTRL_ACT_KILL), 0);
    EXPECT_EQ(pairs(), (std::vector<std::string>{"KILL_REASON=why", "KILL_ISSUE_HOST=h1"}));

    // A source with only the reason removes the host and merges the reason.
    EXPECT_EQ(setJobCtrlReasonKeys(&kv, &count, src, 1, JOBCTRL_ACT_KILL), 0);
    EXPECT_EQ(pairs(), (std::vector<std::string>{"KILL_REASON=old"}));

    // Keys of another action are absent from this source: they are removed.
    EXPECT_EQ(appendKeyValue(&kv, &count, "SUSPEND_REASON", "s"), 0);
    EXPECT_EQ(setJobCtrlReasonKeys(&kv, &count, src, 3, JOBCTRL_ACT_SUSPEND), 0);
    EXPECT_EQ(pairs(), (std::vector<std::string>{"KILL_REASON=old"}));

    EXPECT_EQ(setJobCtrlReasonKeys(&kv, &count, src, 3, 4), -1);
    EXPECT_EQ(setJobCtrlReasonKeys(&kv, &count, src, 0, JOBCTRL_ACT_KILL), -1);
}

// ---- Integer arrays ----

TEST(IntArrays, UniqSortedListAndCompare) {
    int values[] = {3, 1, 3, 2, 1};
    int len = 5;
    EXPECT_EQ(uniqIntArray(values, &len), 1);
    EXPECT_EQ(std::vector<int>(values, values + len), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(uniqIntArray(values, &len), 0);
    EXPECT_EQ(uniqIntArray(nullptr, &len), 0);

    const int sorted[] = {2, 4, 8};
    const struct {
        int low, high, count;
        const int *array;
        int expect;
    } cases[] = {
        {5, 5, 0, sorted, 1}, {5, 5, 3, nullptr, 1}, {4, 4, 3, sorted, 1}, {8, 8, 3, sorted, 1},
        {5, 5, 3, sorted, 0}, {1, 1, 3, sorted, 0},  {4, 8, 3, sorted, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(isValueInSortedList(c.low, c.high, c.count, c.array), c.expect)
            << c.low << "-" << c.high << " count " << c.count;
    }
    int a = 2, b = 1;
    EXPECT_EQ(intGreaterCmp(&a, &b), 1);
    EXPECT_EQ(intGreaterCmp(&b, &a), 0);
    EXPECT_EQ(intGreaterCmp(&a, &a), 0);
}

// ---- Hash-table wrappers ----

TEST(HashWrappers, AddOnlyNewAndRemoveKeepsData) {
    hTab tab{};
    initHashTab(&tab);
    int data = 5;
    hEnt *ent = addNewHashEnt(&tab, "k");
    ASSERT_NE(ent, nullptr);
    ent->data = &data;  // not heap memory: removal must not free it
    EXPECT_EQ(addNewHashEnt(&tab, "k"), nullptr);
    EXPECT_EQ(getHashEnt(&tab, "k"), ent);
    EXPECT_TRUE(removeHashEnt(&tab, "k"));
    EXPECT_FALSE(removeHashEnt(&tab, "k"));

    hEnt *byId = addNewHashEntById(&tab, -12345678901LL);
    ASSERT_NE(byId, nullptr);
    EXPECT_STREQ(byId->key, "-12345678901");
    EXPECT_EQ(getHashEnt(&tab, "-12345678901"), byId);
    EXPECT_EQ(addNewHashEntById(&tab, -12345678901LL), nullptr);
    EXPECT_EQ(getHashEntById(&tab, -12345678901LL), byId);
    EXPECT_TRUE(removeHashEntById(&tab, -12345678901LL));
    EXPECT_EQ(getHashEntById(&tab, -12345678901LL), nullptr);

    EXPECT_EQ(addNewHashEnt(nullptr, "k"), nullptr);
    EXPECT_EQ(getHashEnt(&tab, nullptr), nullptr);
    EXPECT_FALSE(removeHashEnt(nullptr, "k"));
    h_releaseTab_(&tab);
}

// ---- Allocated hosts ----

TEST(AllocHostInfo, CopyAndFree) {
    char *names[] = {const_cast<char *>("h1"), const_cast<char *>("h2")};
    int slots[] = {4, 2};
    allocHostInfo src{2, names, slots};
    allocHostInfo *copy = nullptr;
    copyAllocHostInfo(&copy, &src);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->count, 2);
    EXPECT_NE(copy->allocHosts[0], names[0]);
    EXPECT_STREQ(copy->allocHosts[1], "h2");
    EXPECT_EQ(copy->numSlots[0], 4);
    freeAllocHostInfo(&copy);
    EXPECT_EQ(copy, nullptr);
    freeAllocHostInfo(&copy);

    // No hosts is a null list, never an empty record.
    allocHostInfo none{0, nullptr, nullptr};
    allocHostInfo *dst = &src;
    copyAllocHostInfo(&dst, &none);
    EXPECT_EQ(dst, nullptr);
    copyAllocHostInfo(nullptr, &src);
}

}  // namespace
