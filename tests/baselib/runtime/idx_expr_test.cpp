// Parser of job-array index expressions.
#include "baselib/runtime/idx_expr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "baselib/runtime/expr_scan.h"

namespace {

struct Range {
    int start, end, step;
    bool operator==(const Range &o) const {
        return start == o.start && end == o.end && step == o.step;
    }
};

std::ostream &operator<<(std::ostream &os, const Range &r) {
    return os << r.start << "-" << r.end << ":" << r.step;
}

// Parses the text; the ranges (empty on failure) and the result.
int parse(const std::string &text, std::vector<Range> *ranges, int *limit = nullptr) {
    int ignored = -7;
    lexSetInput(text.c_str());
    idxRangeNode *list = reinterpret_cast<idxRangeNode *>(&ignored);  // must be overwritten
    int rc = parseIdxExpr(&list, limit != nullptr ? limit : &ignored);
    ranges->clear();
    while (list != nullptr) {
        ranges->push_back({list->start, list->end, list->step});
        idxRangeNode *next = list->next;
        std::free(list);
        list = next;
    }
    return rc;
}

TEST(IdxExpr, AcceptedExpressions) {
    const struct {
        const char *text;
        std::vector<Range> ranges;
    } cases[] = {
        {"[5]", {{5, 5, 1}}},
        {"[-3]", {{1, 3, 1}}},
        {"[4-]", {{4, IDX_OPEN_END, 1}}},
        {"[1-10:3]", {{1, 10, 3}}},
        {"[1,3-5]", {{1, 1, 1}, {3, 5, 1}}},
        {"[1-10:2,15,20-]", {{1, 10, 2}, {15, 15, 1}, {20, IDX_OPEN_END, 1}}},
        {"[4-:2]", {{4, IDX_OPEN_END, 2}}},
        {"[ 1 - 3 , 7 ]", {{1, 3, 1}, {7, 7, 1}}},
        // A number too large for an int reads as the open end.
        {"[1-99999999999]", {{1, IDX_OPEN_END, 1}}},
    };
    for (const auto &c : cases) {
        std::vector<Range> got;
        EXPECT_EQ(parse(c.text, &got), 0) << c.text;
        EXPECT_EQ(got, c.ranges) << c.text;
        EXPECT_EQ(idxParseErrKind, IDX_ERR_NONE) << c.text;
        EXPECT_EQ(idxParseAllocList, nullptr) << c.text;
    }
}

TEST(IdxExpr, LimitAfterPercent) {
    std::vector<Range> got;
    int limit = 123;
    EXPECT_EQ(parse("[1-10]%5", &got, &limit), 0);
    EXPECT_EQ(got, (std::vector<Range>{{1, 10, 1}}));
    EXPECT_EQ(limit, 5);
    limit = 123;
    EXPECT_EQ(parse("[1-10]", &got, &limit), 0);
    EXPECT_EQ(limit, 123);
    EXPECT_EQ(parse("[1-10]%", &got, &limit), 1);
    EXPECT_EQ(parse("[1-10]%5x", &got, &limit), 1);
}

TEST(IdxExpr, RejectedExpressions) {
    const struct {
        const char *text;
        int kind;
        const char *message;
    } cases[] = {
        {"[0]", IDX_ERR_BOUNDARY, "boundary error"},
        {"[5-2]", IDX_ERR_BOUNDARY, "boundary error"},
        {"[1-4:0]", IDX_ERR_BOUNDARY, "boundary error"},
        {"[3,0]", IDX_ERR_BOUNDARY, "boundary error"},
        {"[]", IDX_ERR_SYNTAX, "syntax error"},
        {"[1,]", IDX_ERR_SYNTAX, "syntax error"},
        {"[1-5]x", IDX_ERR_SYNTAX, "syntax error"},
        {"[1-5", IDX_ERR_SYNTAX, "syntax error"},
        {"1-5]", IDX_ERR_SYNTAX, "syntax error"},
        {"[1.5]", IDX_ERR_SYNTAX, "syntax error"},
        {"[1--5]", IDX_ERR_SYNTAX, "syntax error"},
        {"[1:2:3]", IDX_ERR_SYNTAX, "syntax error"},
        {"", IDX_ERR_SYNTAX, "syntax error"},
    };
    for (const auto &c : cases) {
        std::vector<Range> got;
        EXPECT_EQ(parse(c.text, &got), 1) << c.text;
        EXPECT_TRUE(got.empty()) << c.text;
        EXPECT_EQ(idxParseErrKind, c.kind) << c.text;
        EXPECT_NE(std::string(calParseErrText).find(c.message), std::string::npos)
            << c.text << ": " << calParseErrText;
        // Nodes of a failed parse are freed, none left tracked.
        EXPECT_EQ(idxParseAllocList, nullptr) << c.text;
    }
}

std::string listOf(int n, bool lastStepped) {
    std::string text = "[";
    for (int i = 1; i <= n; i++) {
        text += std::to_string(i);
        if (i == n && lastStepped) {
            text += ":2";
        }
        text += i < n ? "," : "]";
    }
    return text;
}

TEST(IdxExpr, StackLimitOfLongLists) {
    const struct {
        int n;
        bool stepped;
        int rc;
    } cases[] = {
        {149, false, 0},
        {150, false, 1},
        {148, true, 0},
        {149, true, 1},
    };
    for (const auto &c : cases) {
        std::vector<Range> got;
        EXPECT_EQ(parse(listOf(c.n, c.stepped), &got), c.rc) << c.n << " stepped " << c.stepped;
        if (c.rc == 0) {
            ASSERT_EQ(got.size(), static_cast<std::size_t>(c.n));
            EXPECT_EQ(got.back().start, c.n);
        } else {
            EXPECT_NE(std::string(calParseErrText).find("yacc stack overflow"), std::string::npos);
        }
    }
}

}  // namespace
