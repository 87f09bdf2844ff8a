// Host-list and name-list strings and the word and host-name helpers.
#include "batchlib/client/name_lists.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/fakes/log_capture.h"

namespace {

using Entries = std::vector<std::pair<std::string, int>>;

Entries entriesOf(const nameCountList *list) {
    Entries out;
    for (int i = 0; list != nullptr && i < list->count; i++) {
        out.emplace_back(list->names[i], list->counts[i]);
    }
    return out;
}

TEST(CompressStrList, CountsEveryRepeatInFirstSeenOrder) {
    char a[] = "a", b[] = "b", c[] = "c";
    const struct {
        std::vector<char *> names;
        Entries expect;
    } cases[] = {
        {{a, nullptr, b, a}, {{"a", 2}, {"b", 1}}},
        {{b, a, b, c, a, b}, {{"b", 3}, {"a", 2}, {"c", 1}}},
        {{nullptr, nullptr}, {}},
    };
    for (const auto &c : cases) {
        std::vector<char *> names = c.names;
        nameCountList *list = zjq_compressStrList(names.data(), static_cast<int>(names.size()));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(entriesOf(list), c.expect);
        nameCountList *list2 = zjq_compressStrList2(names.data(), static_cast<int>(names.size()));
        EXPECT_NE(list2, list);
        EXPECT_EQ(entriesOf(list2), c.expect);
    }
    // The names are copies: the result outlives the caller's array.
    std::string own = "x";
    char *names[] = {own.data()};
    nameCountList *list = zjq_compressStrList(names, 1);
    own = "y";
    EXPECT_STREQ(list->names[0], "x");

    nameCountList *empty = zjq_compressStrList(names, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->count, 0);
    EXPECT_EQ(zjq_compressStrList(nullptr, 3), nullptr);
}

// Condensing must stay linear: doubling the slots of a job must not make it
// four times slower.  Repeated names interleave, as the slots of a job do.
TEST(CompressStrList, LinearInTheNumberOfSlots) {
    auto timeFor = [](int slots) {
        std::vector<std::string> hosts;
        for (int i = 0; i < slots; i++) {
            hosts.push_back("host" + std::to_string(i % (slots / 4)));
        }
        std::vector<char *> names;
        for (auto &h : hosts) {
            names.push_back(h.data());
        }
        auto start = std::chrono::steady_clock::now();
        nameCountList *list = zjq_compressStrList(names.data(), slots);
        auto elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(list->count, slots / 4);
        EXPECT_EQ(list->counts[0], 4);
        return std::chrono::duration<double>(elapsed).count();
    };
    timeFor(20000);  // warm up
    double small = timeFor(20000);
    double large = timeFor(80000);
    // Quadratic work would take 16 times as long; linear about 4.
    EXPECT_LT(large, small * 10 + 0.25) << small << " s vs " << large << " s";
}

TEST(ParseShortStr, Forms) {
    const struct {
        const char *text;
        int form;
        Entries expect;
    } cases[] = {
        {"hostA 4 hostB 2", NAMELIST_FORM_MCPU, {{"hostA", 4}, {"hostB", 2}}},
        {"4*hostA hostB", NAMELIST_FORM_COUNT_STAR, {{"hostA", 4}, {"hostB", 1}}},
        {"  2*a\t3*b 2*a ", 0, {{"a", 2}, {"b", 3}, {"a", 2}}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(entriesOf(zjq_parseShortStr(c.text, c.form)), c.expect) << c.text;
    }
    LogCapture capture;
    EXPECT_EQ(zjq_parseShortStr("hostA", NAMELIST_FORM_MCPU), nullptr);
    EXPECT_TRUE(LogCapture::saw("zjq_parseShortStr: ZJQ_MCPU_HOSTS format error"));
    EXPECT_EQ(zjq_parseShortStr("", 1), nullptr);
    EXPECT_EQ(zjq_parseShortStr(nullptr, 1), nullptr);
    // A text without a word fails at the final shrink.
    EXPECT_EQ(zjq_parseShortStr("   ", 1), nullptr);
    EXPECT_TRUE(LogCapture::saw("zjq_parseShortStr: realloc() failed"));
}

TEST(ParseLongStr, RunsOfEqualWords) {
    EXPECT_EQ(entriesOf(zjq_parseLongStr("a a b a")), (Entries{{"a", 2}, {"b", 1}, {"a", 1}}));
    EXPECT_EQ(entriesOf(zjq_parseLongStr("h")), (Entries{{"h", 1}}));
    LogCapture capture;
    nameCountList *blank = zjq_parseLongStr("   ");
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(blank->count, 0);
    EXPECT_TRUE(LogCapture::saw("zjq_parseLongStr: blank input"));
    EXPECT_EQ(zjq_parseLongStr(""), nullptr);
    EXPECT_EQ(zjq_parseLongStr(nullptr), nullptr);
}

TEST(PrintNameList, Forms) {
    char a[] = "a", b[] = "b";
    char *names[] = {a, b};
    int counts[] = {2, 1};
    nameCountList list{2, names, counts};
    EXPECT_STREQ(zjq_printNameList(&list, NAMELIST_FORM_COUNT_STAR), "2*a 1*b ");
    EXPECT_STREQ(zjq_printNameList(&list, NAMELIST_FORM_MCPU), "a 2 b 1 ");
    EXPECT_STREQ(zjq_printNameList(&list, 0), "a a b ");
    nameCountList empty{0, nullptr, nullptr};
    EXPECT_STREQ(zjq_printNameList(&empty, 1), "");
    LogCapture capture;
    EXPECT_EQ(zjq_printNameList(nullptr, 1), nullptr);
    EXPECT_TRUE(LogCapture::saw("zjq_printNameList: NULL input."));

    // Many entries grow the text well past its first 512 bytes.
    std::vector<std::string> many(300, std::string(20, 'h'));
    std::vector<char *> ptrs;
    std::vector<int> ones(300, 1);
    for (auto &m : many) {
        ptrs.push_back(m.data());
    }
    nameCountList big{300, ptrs.data(), ones.data()};
    EXPECT_EQ(std::string(zjq_printNameList(&big, 1)).size(), 300u * 23);
}

TEST(SplitName, CountAndName) {
    const struct {
        const char *entry;
        const char *name;
        int count;
    } cases[] = {
        {"2*3*hostA", "hostA", 3}, {"3*", "", 1},
        {"0*hostA", "hostA", 1},   {"x*hostA", "hostA", 1},
        {"-2*hostA", "hostA", 1},  {"5*hostB", "hostB", 5},
        {"7x*hostB", "hostB", 7},  {"hostC", "hostC", 1},
    };
    for (const auto &c : cases) {
        int count = -9;
        char *name = zjq_splitName(c.entry, &count);
        ASSERT_NE(name, nullptr) << c.entry;
        EXPECT_STREQ(name, c.name) << c.entry;
        EXPECT_EQ(count, c.count) << c.entry;
    }
}

TEST(SplitName, MessagesAndLimits) {
    {
        LogCapture capture;
        int count = 0;
        zjq_splitName("5*hostB", &count);
        zjq_splitName("3*", &count);
        EXPECT_TRUE(LogCapture::lines().empty());
        zjq_splitName("0*hostA", &count);
        EXPECT_TRUE(LogCapture::saw("zjq_splitName: bad input format.  Assuming 1 host."));
    }
    int count = 0;
    EXPECT_EQ(zjq_splitName(nullptr, &count), nullptr);
    EXPECT_EQ(zjq_splitName("a", nullptr), nullptr);
    // A name longer than a list allows is cut to it.
    std::string longName = "2*" + std::string(3000, 'n');
    EXPECT_EQ(std::string(zjq_splitName(longName.c_str(), &count)).size(),
              static_cast<std::size_t>(NAMELIST_MAX_NAME));
}

TEST(HostNames, OfficialNameAndClusterCompare) {
    char *same = generateHostOfficialName("lost_and_found");
    EXPECT_STREQ(same, "lost_and_found");
    std::free(same);
    // A host part with ':' is never looked up: with a cluster the input is
    // kept, without one there is no name.
    char *kept = generateHostOfficialName("a:b@c1");
    EXPECT_STREQ(kept, "a:b@c1");
    std::free(kept);
    EXPECT_EQ(generateHostOfficialName("a:b"), nullptr);
    EXPECT_EQ(generateHostOfficialName(nullptr), nullptr);

    EXPECT_EQ(compareHostAtCluster("h1", "h1@c1"), 0);
    EXPECT_EQ(compareHostAtCluster("h1", "h1"), 0);
    EXPECT_NE(compareHostAtCluster("h1", "h12@c1"), 0);
    EXPECT_NE(compareHostAtCluster("h12", "h1@c1"), 0);
    EXPECT_NE(compareHostAtCluster("h1@c1", "h1"), 0);
    EXPECT_EQ(compareHostAtCluster("h1@c1", "h1@c1"), 0);
}

TEST(NqsDest, RecogniseAndBuild) {
    EXPECT_EQ(isNqsDest("nqs://h:q"), 1);
    EXPECT_EQ(isNqsDest("nqs:/h"), 0);
    EXPECT_EQ(isNqsDest(nullptr), 0);
    char buf[32] = "unchanged";
    EXPECT_EQ(nqsDestFromQueueHost("q1@hostA", buf, 15), 0);
    EXPECT_STREQ(buf, "nqs://hostA:q1");
    std::snprintf(buf, sizeof buf, "unchanged");
    EXPECT_EQ(nqsDestFromQueueHost("q1@hostA", buf, 14), -1);
    EXPECT_EQ(nqsDestFromQueueHost("noat", buf, sizeof buf), -1);
    EXPECT_STREQ(buf, "unchanged");
}

TEST(Words, CountAndUnique) {
    EXPECT_EQ(countWords("a  b c"), 3);
    EXPECT_EQ(countWords("a\tb"), 1);  // only blanks separate
    EXPECT_EQ(countWords(""), 0);
    EXPECT_EQ(countWords(nullptr), -1);

    char *result = strdup("previous");
    EXPECT_EQ(uniqueWords("x y x [a b] [ab]", &result), 0);
    EXPECT_STREQ(result, "x y [ab]");
    EXPECT_EQ(uniqueWords("   ", &result), -1);
    EXPECT_STREQ(result, "");
    EXPECT_EQ(uniqueWords(nullptr, &result), -1);
    EXPECT_EQ(uniqueWords("a", nullptr), -1);
    std::free(result);
}

}  // namespace
