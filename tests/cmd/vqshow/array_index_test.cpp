// The command's job-array index lists, ordering job IDs array by array and
// compressing index sequences into ranges.
#include "cmd/vqshow/array_index.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct range {
    int start, end, step;
    bool operator==(const range &o) const {
        return start == o.start && end == o.end && step == o.step;
    }
};

std::vector<range> ranges(const idxRangeNode *chain) {
    std::vector<range> out;
    for (; chain != nullptr; chain = chain->next)
        out.push_back({chain->start, chain->end, chain->step});
    return out;
}

std::int64_t elem(int job, int index) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(index) << 32) |
                                     static_cast<std::uint32_t>(job));
}

std::string numberList(int n) {
    std::string s = "7[";
    for (int i = 1; i <= n; i++) s += (i > 1 ? "," : "") + std::to_string(i);
    return s + "]";
}

}  // namespace

TEST(ParseJobArrayIndex, ListsGiveRangesInWrittenOrder) {
    struct {
        const char *arg;
        std::vector<range> want;
    } cases[] = {
        {"1234[5]", {{5, 5, 1}}},
        {"1234[-3]", {{1, 3, 1}}},
        {"1234[4-]", {{4, IDX_OPEN_END, 1}}},
        {"1234[1-10:3]", {{1, 10, 3}}},
        {"1234[1,3-5]", {{1, 1, 1}, {3, 5, 1}}},
        {"1234[1-10]%5", {{1, 10, 1}}},
        {"1234[1-99999999999]", {{1, IDX_OPEN_END, 1}}},
        {"1234[9,2-4:2,1]", {{9, 9, 1}, {2, 4, 2}, {1, 1, 1}}},
    };
    for (const auto &c : cases) {
        idxRangeNode *chain = parseJobArrayIndex(c.arg);
        EXPECT_EQ(ranges(chain), c.want) << c.arg;
        freeIdxList(chain);
    }
}

TEST(ParseJobArrayIndex, BadListsAreReportedWithTheWholeArgument) {
    for (const char *arg :
         {"1234[5-2]", "1234[0]", "1234[1-4:0]", "1234[]", "1234[1,]", "1234[1-5]x", "1234[a]"}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(parseJobArrayIndex(arg), nullptr) << arg;
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string(arg) + ": Bad job array index list.\n");
    }
}

TEST(ParseJobArrayIndex, NoBracketIsNoListAndNoMessage) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(parseJobArrayIndex("1234"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(ParseJobArrayIndex, ListLengthLimit) {
    idxRangeNode *chain = parseJobArrayIndex(numberList(149).c_str());
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(ranges(chain).size(), 149u);
    EXPECT_EQ(ranges(chain).back(), (range{149, 149, 1}));
    freeIdxList(chain);

    testing::internal::CaptureStderr();
    EXPECT_EQ(parseJobArrayIndex(numberList(150).c_str()), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Bad job array index list."),
              std::string::npos);
}

TEST(FreeIdxList, NullIsAllowed) {
    freeIdxList(nullptr);
}

TEST(SortJobIdsByArray, OrdersJobsThenIndexesAndKeepsEveryId) {
    struct {
        std::vector<std::int64_t> in, want;
    } cases[] = {
        {{elem(7, 3), 5, elem(7, 1)}, {5, elem(7, 1), elem(7, 3)}},
        // A job given plain and as elements keeps exactly the input's IDs.
        {{elem(7, 2), 7, elem(7, 1), 3}, {3, 7, elem(7, 1), elem(7, 2)}},
        {{9, -1, elem(2, 5), elem(2, 5)}, {-1, elem(2, 5), elem(2, 5), 9}},
        {{}, {}},
    };
    for (auto &c : cases) {
        std::vector<std::int64_t> ids = c.in;
        ASSERT_EQ(sortJobIdsByArray(ids.data(), static_cast<int>(ids.size())), 0);
        EXPECT_EQ(ids, c.want);
    }
}

TEST(RangeList, IndexesCompressIntoSteppedRanges) {
    struct {
        std::vector<int> indexes;
        std::vector<range> want;
    } cases[] = {
        {{1, 3, 5, 6}, {{1, 5, 2}, {6, 6, 1}}},
        {{4}, {{4, 4, 1}}},
        {{1, 2, 3, 10, 20, 30, 31}, {{1, 3, 1}, {10, 30, 10}, {31, 31, 1}}},
        {{5, 5}, {{5, 5, 1}, {5, 5, 1}}},
    };
    for (const auto &c : cases) {
        linkedList *list = nullptr;
        for (int index : c.indexes) ASSERT_EQ(addJobIdToRangeList(elem(42, index), &list), 0);
        ASSERT_NE(list, nullptr);
        EXPECT_STREQ(list->name, "Array index range List");

        indexRangeList rec{};
        ASSERT_EQ(rangeListToIndexRangeList(&rec, list), 0);
        std::vector<range> got;
        for (int i = 0; i < rec.indexRangeCnt; i++)
            got.push_back({rec.indexRangeStart[i], rec.indexRangeEnd[i], rec.indexRangeStep[i]});
        EXPECT_EQ(got, c.want);
        std::free(rec.indexRangeStart);
        std::free(rec.indexRangeEnd);
        std::free(rec.indexRangeStep);
        listDestroy(list, nullptr);
    }
}
