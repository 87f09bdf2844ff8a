// Tests of the parameter collection.
#include "baselib/conf/pkvps.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/conf/env_query.h"
#include "baselib/runtime/hash_table.h"
#include "winlib/qwz_errno.h"

namespace {

// Exercises the parameter pair collection from gathering to removal. The gathering tests fill a
// PKVPs from a caller's list and the base parameter table, while the others build the pairs by
// hand, index them into a hash table and then sort, print or remove keys through that table. The
// table only refers to the pairs, so each test releases the table first, keeping its data, and
// frees the pairs afterwards.
TEST(Pkvps, EmptyListsGiveNoPairsButAStamp) {
    PKVPs pairs;
    confParamEnt list[] = {{"ZJQ_A", nullptr}, {nullptr, nullptr}};
    // A row with a null value is skipped and still counts as success, so the result is 0 with no
    // pairs.
    ASSERT_EQ(collect_conf_params(&pairs, list), 0);
    EXPECT_EQ(pairs.count, 0);
    ASSERT_NE(pairs.text, nullptr);
    EXPECT_EQ(pairs.text[std::strlen(pairs.text) - 1], '\n');
    freePKVPs(&pairs);
    // freePKVPs also resets the structure, which is why its fields can be read after the call.
    EXPECT_EQ(pairs.count, 0);
    EXPECT_EQ(pairs.entries, nullptr);
    EXPECT_EQ(collect_conf_params(nullptr, list), -1);
    EXPECT_EQ(qwzerrno, QWZE_BAD_ARGS);
}

TEST(Pkvps, CollectsCallerRowsFirstThenTheBaseTable) {
    setBaseParam("ZQV_LOGDIR", "/logs");
    setBaseParam("ZQV_CONFDIR", "/conf");
    confParamEnt list[] = {{"ZJQ_B", strdup("b")}, {"ZJQ_UNSET", nullptr}, {nullptr, nullptr}};
    PKVPs pairs;
    ASSERT_EQ(collect_conf_params(&pairs, list), 0);
    ASSERT_EQ(pairs.count, 3);
    EXPECT_STREQ(pairs.entries[0].key, "ZJQ_B");
    // ZQV_LOGDIR was set first but comes out last, so the order follows the base table and not the
    // calls that set the values.
    EXPECT_STREQ(pairs.entries[1].key, "ZQV_CONFDIR");
    EXPECT_STREQ(pairs.entries[2].key, "ZQV_LOGDIR");
    EXPECT_STREQ(pairs.entries[2].value, "/logs");
    EXPECT_NE(pairs.entries[0].value, list[0].value) << "the pairs own copies";
    freePKVPs(&pairs);
    // The caller's text is released separately, because freePKVPs frees only the copies.
    std::free(list[0].value);
}

// A decoded-like list: owned texts, one repeated key and mixed-case keys.
struct PairsFixture {
    PKVPs pairs{};
    explicit PairsFixture(std::initializer_list<std::pair<const char *, const char *>> rows) {
        pairs.count = static_cast<int>(rows.size());
        pairs.entries = static_cast<PKVP *>(std::calloc(rows.size(), sizeof(PKVP)));
        int i = 0;
        for (const auto &r : rows) {
            pairs.entries[i].flags = 1;
            pairs.entries[i].key = strdup(r.first);
            pairs.entries[i].value = r.second ? strdup(r.second) : nullptr;
            ++i;
        }
    }
    ~PairsFixture() { freePKVPs(&pairs); }
};

TEST(Pkvps, IndexSortPrintAndRemove) {
    PairsFixture f(
        {{"b_key", "2"}, {"B_KEY", "1"}, {"a", "x"}, {"a", "second"}, {"novalue", nullptr}});
    hTab tab{};
    ASSERT_EQ(indexPKVPs(&f.pairs, &tab), 0);
    // Five rows leave three entries: the second "a" is a repeat and "novalue" has no value to
    // index.
    EXPECT_EQ(tab.count, 3);
    int count = 0;
    PKVP **sorted = sortPKVPs(&tab, &count);
    ASSERT_NE(sorted, nullptr);
    ASSERT_EQ(count, 3);
    EXPECT_STREQ(sorted[0]->key, "B_KEY") << "upper case sorts first";
    EXPECT_STREQ(sorted[1]->key, "a");
    EXPECT_STREQ(sorted[1]->value, "x") << "a repeated key keeps the first pair";
    EXPECT_STREQ(sorted[2]->key, "b_key");
    testing::internal::CaptureStdout();
    printPKVPArray(sorted, count);
    const char *names[] = {"a", "missing", "B_KEY", nullptr};
    // This form prints in the order of the names given and passes over "missing" without output,
    // which gives the last two lines of the expected text.
    printPKVPs(&tab, names);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "\tB_KEY = 1\n\ta = x\n\tb_key = 2\n\ta = x\n\tB_KEY = 1\n");
    // Only the pointer array is freed here; the pairs it points to still belong to the fixture.
    std::free(sorted);

    const char *gone[] = {"a", nullptr};
    EXPECT_EQ(removePKVPKeys(gone, &tab, 0), 0);
    EXPECT_EQ(h_getEnt_(&tab, "a"), nullptr);
    EXPECT_STREQ(f.pairs.entries[2].key, "a") << "the pair itself stays";
    EXPECT_EQ(removePKVPKeys(nullptr, &tab, 0), -1);
    EXPECT_EQ(printPKVPs(nullptr, nullptr), -1);
    EXPECT_EQ(sortPKVPs(nullptr, &count), nullptr);
    h_releaseTabKeepData_(&tab);
}

TEST(Pkvps, CheckFlagWithZanOffRemovesNothing) {
    PairsFixture f({{"ZQV_ENABLE_ZAN", "n"}, {"ZAN_X", "1"}});
    hTab tab{};
    ASSERT_EQ(indexPKVPs(&f.pairs, &tab), 0);
    const char *names[] = {"ZAN_X", nullptr};
    // With the check flag set, the "n" of ZQV_ENABLE_ZAN blocks the removal; the same call with
    // flag 0 removes the key regardless.
    EXPECT_EQ(removePKVPKeys(names, &tab, 1), 0);
    EXPECT_NE(h_getEnt_(&tab, "ZAN_X"), nullptr);
    EXPECT_EQ(removePKVPKeys(names, &tab, 0), 0);
    EXPECT_EQ(h_getEnt_(&tab, "ZAN_X"), nullptr);
    h_releaseTabKeepData_(&tab);
}

TEST(Pkvps, SortGrowsPastItsFirstHundredSlots) {
    PKVPs pairs{};
    pairs.count = 250;
    pairs.entries = static_cast<PKVP *>(std::calloc(250, sizeof(PKVP)));
    for (int i = 0; i < 250; ++i) {
        char key[16];
        // Keys go in from K249 down to K000, the exact reverse of the wanted order, and the zero
        // padding makes text order equal number order.
        std::snprintf(key, sizeof key, "K%03d", 249 - i);
        pairs.entries[i].key = strdup(key);
        pairs.entries[i].value = strdup("v");
    }
    hTab tab{};
    ASSERT_EQ(indexPKVPs(&pairs, &tab), 0);
    int count = 0;
    PKVP **sorted = sortPKVPs(&tab, &count);
    ASSERT_EQ(count, 250);
    for (int i = 1; i < count; ++i) EXPECT_LT(std::strcmp(sorted[i - 1]->key, sorted[i]->key), 0);
    std::free(sorted);
    h_releaseTabKeepData_(&tab);
    freePKVPs(&pairs);
}

}  // namespace
