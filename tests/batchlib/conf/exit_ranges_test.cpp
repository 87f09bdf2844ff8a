// Exit-value ranges: range words, merging and membership.
#include "batchlib/conf/exit_ranges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

TEST(ParseExitRangeWord, WordsAndRefusals) {
    const struct {
        const char *word;
        int rc, exclude, start, end;
        const char *error;
    } cases[] = {
        {"3", 0, 0, 3, 3, nullptr},
        {"~10-20", 0, 1, 10, 20, nullptr},
        {"2147483647", 0, 0, 2147483647, 2147483647, nullptr},
        {"0", -1, 0, 0, 0, "expecting an integer greater than zero"},
        {"7-3", -1, 0, 0, 0, "expecting the start of a range to be smaller than the end"},
        {"5-5", -1, 0, 0, 0, "expecting the start of a range to be smaller than the end"},
        {"a5", -1, 0, 0, 0, "expecting a digit or tilde (~)"},
        {"~x", -1, 0, 0, 0, "expecting a digit"},
        {"5x", -1, 0, 0, 0, "expecting an integer (<= 2147483647)"},
        {"99999999999", -1, 0, 0, 0, "expecting an integer (<= 2147483647)"},
        {"5-x", -1, 0, 0, 0, "expecting an integer (<= 2147483647) to end a range"},
        {"5-", -1, 0, 0, 0, "expecting an integer (<= 2147483647) to end a range"},
    };
    for (const auto &c : cases) {
        std::string word = c.word;
        int exclude = -1, start = -1, end = -1;
        const char *error = nullptr;
        EXPECT_EQ(parseExitRangeWord(word.data(), &exclude, &start, &end, &error), c.rc) << c.word;
        EXPECT_EQ(word, c.word) << "the word is left as it was";
        if (c.rc == 0) {
            EXPECT_EQ(exclude, c.exclude) << c.word;
            EXPECT_EQ(start, c.start) << c.word;
            EXPECT_EQ(end, c.end) << c.word;
        } else {
            ASSERT_NE(error, nullptr) << c.word;
            EXPECT_STREQ(error, c.error) << c.word;
        }
    }
    int exclude, start, end;
    char empty[] = "";
    EXPECT_EQ(parseExitRangeWord(empty, &exclude, &start, &end, nullptr), -1);
    EXPECT_EQ(parseExitRangeWord(nullptr, &exclude, &start, &end, nullptr), -1);
}

std::vector<std::pair<int, int>> merged(const std::vector<std::pair<int, int>> &ranges) {
    hTab tab;
    h_initTab(&tab, 5);
    for (const auto &[start, end] : ranges) {
        int isNew = 0;
        hEnt *e =
            h_addEnt_(&tab, (std::to_string(start) + "-" + std::to_string(end)).c_str(), &isNew);
        exitRange r{start, end};
        e->data = myDupData(&r);
    }
    mergeExitRanges(&tab);
    std::vector<std::pair<int, int>> out;
    hWalk walk;
    for (hEnt *e = h_iterFirst_(&tab, &walk); e != nullptr; e = h_iterNext_(&walk)) {
        const auto *r = static_cast<exitRange *>(e->data);
        out.emplace_back(r->start, r->end);
    }
    h_releaseTab_(&tab);
    std::sort(out.begin(), out.end());
    return out;
}

TEST(MergeExitRanges, OverlappingAndTouchingRangesMerge) {
    using Ranges = std::vector<std::pair<int, int>>;
    const struct {
        const char *name;
        Ranges in;
        Ranges out;
    } cases[] = {
        {"touching", {{1, 5}, {6, 9}}, {{1, 9}}},  {"overlapping", {{1, 5}, {3, 9}}, {{1, 9}}},
        {"contained", {{2, 3}, {1, 9}}, {{1, 9}}}, {"apart", {{1, 3}, {5, 9}}, {{1, 3}, {5, 9}}},
        {"one range", {{4, 8}}, {{4, 8}}},         {"a chain", {{1, 2}, {3, 4}, {5, 6}}, {{1, 6}}},
    };
    for (const auto &c : cases) EXPECT_EQ(merged(c.in), c.out) << c.name;
    mergeExitRanges(nullptr);
    EXPECT_EQ(myDupData(nullptr), nullptr);
}

TEST(IsExitValueInRanges, IncludeMinusExclude) {
    const struct {
        const char *text;
        int value;
        int in;
    } cases[] = {
        {"1-100 ~50-60", 49, 1},
        {"1-100 ~50-60", 61, 1},
        {"1-100 ~50-60", 55, 0},
        {"1-100 ~50-60", 50, 0},
        {"1-100 ~50-60", 101, 0},
        {"3", 3, 1},
        {"3 7-9", 8, 1},
        {"3 7-9", 5, 0},
        {"~5", 5, 0},
        {"1-100 x", 5, 0},
        {"", 5, 0},
        {nullptr, 5, 0},
        {"4-6 4-5", 6, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isExitValueInRanges(c.text, c.value), c.in)
            << (c.text ? c.text : "null") << " " << c.value;
}

}  // namespace
