// Tests of condensed host expressions: counting, expansion, errors, limits
// and appending lists.
#include "baselib/conf/host_range.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "baselib/runtime/errors.h"
#include "winlib/qwz_errno.h"

namespace {

// Takes ownership of a result list and returns its names.
std::vector<std::string> takeList(char **list, int count) {
    std::vector<std::string> out;
    if (list == nullptr)
        return out;
    for (int i = 0; i < count; i++) {
        out.emplace_back(list[i]);
        free(list[i]);
    }
    free(list);
    return out;
}

std::vector<std::string> expandAll(const std::string &expr) {
    int count = 0, err = 0;
    char **list = expandCondensedHosts_(expr.c_str(), &count, CONDENSED_NO_LIMIT, &err);
    EXPECT_NE(list, nullptr) << expr << " qwzerrno " << qwzerrno;
    return takeList(list, count);
}

std::vector<std::string> seq(const std::string &pre, int from, int to, int width,
                             const std::string &lead = "") {
    std::vector<std::string> out;
    for (int v = from; v <= to; v++) {
        char buf[32];
        snprintf(buf, sizeof buf, "%0*d", width, v);
        out.push_back(pre + lead + buf);
    }
    return out;
}

TEST(CondensedHostsTest, LeadingZerosOfTheEndIndexAreKeptAcrossWidths) {
    // node01..node09, then node010..node099, then node0100.
    std::vector<std::string> want = seq("node", 1, 9, 2);
    for (const std::string &s : seq("node", 10, 100, 2, "0")) want.push_back(s);
    std::vector<std::string> got = expandAll("node[01-0100]");
    ASSERT_EQ(got.size(), 100u);
    EXPECT_EQ(got, want);
    EXPECT_EQ(got[8], "node09");
    EXPECT_EQ(got[9], "node010");
    EXPECT_EQ(got[98], "node099");
    EXPECT_EQ(got[99], "node0100");
}

struct ExpandCase {
    const char *expr;
    int count;
    std::vector<std::string> names;
};

TEST(CondensedHostsTest, CountAndExpansionAgree) {
    const ExpandCase cases[] = {
        {"host", 1, {"host"}},
        {"h[1-3,5]x", 4, {"h1x", "h2x", "h3x", "h5x"}},
        {"h[1:3]", 3, {"h1", "h2", "h3"}},
        {"h[1-3]", 3, {"h1", "h2", "h3"}},
        {"node[08-11]", 4, {"node08", "node09", "node10", "node11"}},
        {"h[0-2]", 3, {"h0", "h1", "h2"}},
        {"h[00-02]", 3, {"h00", "h01", "h02"}},
        {"h[000]", 1, {"h000"}},
        {"h[7]", 1, {"h7"}},
        // Elements keep their order; nothing is sorted or de-duplicated.
        {"h[3,1,3]", 3, {"h3", "h1", "h3"}},
        {"h[9-10]", 2, {"h9", "h10"}},
        // Commas, dashes and colons outside a group are name characters.
        {"a-b,c:d[1-2]", 2, {"a-b,c:d1", "a-b,c:d2"}},
        {"[1-2]suffix", 2, {"1suffix", "2suffix"}},
        {"h[999999999]", 1, {"h999999999"}},
    };
    for (const ExpandCase &c : cases) {
        int err = 0;
        EXPECT_EQ(countCondensedHosts_(c.expr, &err), c.count) << c.expr;
        EXPECT_EQ(expandAll(c.expr), c.names) << c.expr;
    }
}

struct ErrorCase {
    const char *expr;
    int base;
    int batch;
};

TEST(CondensedHostsTest, InvalidExpressionsGiveBothErrorNumbersAndTheirTexts) {
    const ErrorCase cases[] = {
        {"h[3-1]", 143, 345},
        {"h[1-03]", 146, 348},
        {"h[01-5]", 145, 347},
        {"h[]", 139, 341},
        {"h[,1]", 139, 341},
        {"h[1-]", 140, 342},
        {"h[1:]", 140, 342},
        {"h[1-x]", 140, 342},
        {"h[1,]", 141, 343},
        {"h[1x]", 147, 349},
        {"h[1-2x]", 147, 349},
        {"h[1", 142, 344},
        {"h[1-", 142, 344},
        {"", 142, 344},
        {"h]", 142, 344},
        {"h[1]x[", 142, 344},
        {"h[1]]", 142, 344},
        {"h[1111111111]", 144, 346},
        {"h[0999999999]", 144, 346},
        {"h[1-1111111111]", 144, 346},
        // An index of zeros only counts one leading zero fewer.
        {"h[0-00]", 146, 348},
    };
    for (const ErrorCase &c : cases) {
        int err = 0;
        qwzerrno = 0;
        EXPECT_EQ(countCondensedHosts_(c.expr, &err), -1) << c.expr;
        EXPECT_EQ(qwzerrno, c.base) << c.expr;
        EXPECT_EQ(err, c.batch) << c.expr;

        // The expansion refuses it the same way and returns nothing.
        int count = 0;
        err = 0;
        qwzerrno = 0;
        EXPECT_EQ(expandCondensedHosts_(c.expr, &count, CONDENSED_NO_LIMIT, &err), nullptr)
            << c.expr;
        EXPECT_EQ(qwzerrno, c.base) << c.expr;
        EXPECT_EQ(err, c.batch) << c.expr;
        EXPECT_EQ(count, 0);
    }
    struct TextCase {
        int base;
        const char *text;
    };
    const TextCase texts[] = {
        {139, "An integer must follow an open bracket"},
        {140, "An end index must follow a dash or colon"},
        {141, "Integers must come before and after the comma"},
        {142, "Incorrect condensed host specification"},
        {143, "The start index cannot be greater than the end index"},
        {144, "The index must be fewer than 10 digits"},
        {145, "You specified an end index that has fewer digits than the start index"},
        {146,
         "The end index you specified has more prefix numbers (zeroes) than that of the start "
         "index"},
        {147, "Index must be an integer or a range"},
    };
    for (const TextCase &t : texts) {
        qwzerrno = t.base;
        EXPECT_STREQ(getLibErrMsg(), t.text);
    }
}

TEST(CondensedHostsTest, SeveralGroupsExpandInOrderAndCheckKeepsTheLastGroup) {
    EXPECT_EQ(expandAll("a[1-2]b[1-2]"),
              (std::vector<std::string>{"a1b1", "a1b2", "a2b1", "a2b2"}));
    EXPECT_EQ(expandAll("r[1-2]s[08-09]t"),
              (std::vector<std::string>{"r1s08t", "r1s09t", "r2s08t", "r2s09t"}));

    int count = 0, err = 0;
    char **kept = checkCondensedHosts_("a[1-2]b[1-2]", &count, CONDENSED_NO_LIMIT, &err);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(takeList(kept, count), (std::vector<std::string>{"a1b[1-2]", "a2b[1-2]"}));

    count = 0;
    kept = checkCondensedHosts_("x[1-3]", &count, CONDENSED_NO_LIMIT, &err);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(takeList(kept, count), (std::vector<std::string>{"x[1-3]"}));

    // One group only for the counter.
    err = 0;
    EXPECT_EQ(countCondensedHosts_("a[1-2]b[1-2]", &err), -1);
    EXPECT_EQ(qwzerrno, 142);
    EXPECT_EQ(err, 344);

    // An error in a later group discards every name of the call.
    count = 0;
    EXPECT_EQ(expandCondensedHosts_("a[1-2]b[2-1]", &count, CONDENSED_NO_LIMIT, &err), nullptr);
    EXPECT_EQ(err, 345);
    EXPECT_EQ(count, 0);
}

TEST(CondensedHostsTest, LimitCountsEveryGroupAndTheNamesAlreadyListed) {
    struct LimitCase {
        const char *expr;
        int limit;
        bool ok;
    };
    // a[1-3]b[1-2] counts 3 for the head and 2 for each of its three names.
    const LimitCase cases[] = {
        {"node[1-4]", 3, false},   {"node[1-4]", 4, true}, {"a[1-3]b[1-2]", 8, false},
        {"a[1-3]b[1-2]", 9, true}, {"plain", 0, false},    {"plain", 1, true},
    };
    for (const LimitCase &c : cases) {
        int count = 0, err = 0;
        qwzerrno = 0;
        char **list = expandCondensedHosts_(c.expr, &count, c.limit, &err);
        if (c.ok) {
            EXPECT_NE(list, nullptr) << c.expr << " " << c.limit;
            takeList(list, count);
        } else {
            EXPECT_EQ(list, nullptr) << c.expr << " " << c.limit;
            EXPECT_EQ(qwzerrno, 148);
            EXPECT_EQ(err, 375);
            EXPECT_EQ(count, 0);
        }
    }
    qwzerrno = 148;
    EXPECT_STREQ(getLibErrMsg(),
                 "You cannot specify a number of hosts with -m option that exceeds the value of "
                 "ZJQ_MAX_ASKED_HOSTS_NUMBER in zqv.conf");

    // The names of an earlier call count against the limit of the next.
    int count = 0, err = 0;
    ASSERT_NE(expandCondensedHosts_("h[1-3]", &count, 5, &err), nullptr);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(expandCondensedHosts_("g[1-3]", &count, 5, &err), nullptr);
    EXPECT_EQ(err, 375);
    EXPECT_EQ(count, 0);
}

TEST(CondensedHostsTest, CallsWithTheCountOfTheLastOneAppendToTheSameList) {
    int count = 0, err = 0;
    ASSERT_NE(expandCondensedHosts_("a[1-2]", &count, CONDENSED_NO_LIMIT, &err), nullptr);
    ASSERT_EQ(count, 2);
    char **list = expandCondensedHosts_("b[5]", &count, CONDENSED_NO_LIMIT, &err);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(takeList(list, count), (std::vector<std::string>{"a1", "a2", "b5"}));

    // A count of 0 starts a new list: the old one stays the caller's.
    count = 0;
    char **first = expandCondensedHosts_("c[1]", &count, CONDENSED_NO_LIMIT, &err);
    int firstCount = count;
    count = 0;
    char **second = expandCondensedHosts_("d[1]", &count, CONDENSED_NO_LIMIT, &err);
    EXPECT_EQ(takeList(first, firstCount), (std::vector<std::string>{"c1"}));
    EXPECT_EQ(takeList(second, count), (std::vector<std::string>{"d1"}));
}

TEST(CondensedHostsTest, MaxFormAppendsToTheCallersListWithinTheLimit) {
    char **list = nullptr;
    int count = 0, err = 0;
    ASSERT_EQ(expandCondensedHostsMax_("n[1-2]", &count, 3, &err, &list), 0);
    ASSERT_EQ(count, 2);
    // Two more would make four: refused, the list untouched, the count 0.
    EXPECT_EQ(expandCondensedHostsMax_("m[1-2]", &count, 3, &err, &list), -1);
    EXPECT_EQ(qwzerrno, 148);
    EXPECT_EQ(err, 375);
    EXPECT_EQ(count, 0);
    count = 2;
    ASSERT_EQ(expandCondensedHostsMax_("m[7]", &count, 3, &err, &list), 0);
    EXPECT_EQ(takeList(list, count), (std::vector<std::string>{"n1", "n2", "m7"}));

    list = nullptr;
    count = 0;
    EXPECT_EQ(expandCondensedHostsMax_("a[1]b[2]", &count, 10, &err, &list), -1);
    EXPECT_EQ(err, 344);
    EXPECT_EQ(list, nullptr);
}

TEST(CondensedHostsTest, GroupExpansionHelpers) {
    // Without both brackets the text is one name.
    for (const char *expr : {"plain", "open[1", "close]1"}) {
        int count = 0;
        char **list = expandCondensedGroup_(expr, &count);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(takeList(list, count), (std::vector<std::string>{expr}));
    }
    char **mine = nullptr;
    int n = 0;
    ASSERT_NE(expandCondensedInto_("p[1-2]", &n, &mine), nullptr);
    ASSERT_NE(expandCondensedInto_("q[3]", &n, &mine), nullptr);
    EXPECT_EQ(takeList(mine, n), (std::vector<std::string>{"p1", "p2", "q3"}));

    char *s = appendStr_(nullptr, "ab");
    s = appendStr_(s, "cd");
    EXPECT_STREQ(s, "abcd");
    EXPECT_EQ(appendStr_(s, nullptr), s);
    free(s);

    const std::pair<int, int> classes[] = {{',', 0}, {'-', 1},  {'[', 2}, {']', 3}, {'7', 4},
                                           {'x', 5}, {'\0', 6}, {':', 7}, {' ', 5}};
    for (auto [c, cls] : classes) EXPECT_EQ(condensedCharClass_(c), cls) << c;
}

}  // namespace
