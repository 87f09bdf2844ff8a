// Host and word lists split into arrays, and host entries expanded.
#include "baselib/cluster/host_list.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "winlib/qwz_errno.h"

namespace {

std::vector<std::string> toVector(char **names, int n) {
    std::vector<std::string> v;
    for (int i = 0; i < n; i++) v.emplace_back(names[i]);
    return v;
}

TEST(HostList, WordsRangesAndCuts) {
    char **names = nullptr;
    int n = -1, first = -1;
    std::string longName(70, 'h');
    std::string text = "hostA  host[1 - 3]\t" + longName + " b";
    ASSERT_EQ(splitHostList(text.c_str(), &names, &n, &first, 0), 0);
    EXPECT_EQ(toVector(names, n),
              (std::vector<std::string>{"hostA", "host[1-3]", std::string(63, 'h'), "b"}));
    EXPECT_EQ(first, 0);
    ASSERT_EQ(splitHostList("", &names, &n, &first, 0), 0);
    EXPECT_EQ(n, 0);
}

TEST(HostList, ManyNamesGrowTheArray) {
    std::string text;
    for (int i = 0; i < 200; i++) text += "h" + std::to_string(i) + " ";
    char **names;
    int n, first;
    ASSERT_EQ(splitHostList(text.c_str(), &names, &n, &first, 0), 0);
    ASSERT_EQ(n, 200);
    EXPECT_STREQ(names[199], "h199");
}

TEST(HostList, UnresolvedNameWithLookup) {
    char **names = nullptr;
    int n = 0, first = -1;
    qwzerrno = 0;
    EXPECT_EQ(splitHostListOwned("localhost nohost.invalid other.invalid", &names, &n, &first, 1),
              -1);
    EXPECT_EQ(qwzerrno, QWZE_BAD_HOST);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(first, 1);
    EXPECT_STREQ(names[0], "localhost");
    EXPECT_STREQ(names[1], "nohost.invalid");
    EXPECT_STREQ(names[2], "other.invalid");
    for (int i = 0; i < n; i++) free(names[i]);
    free(names);
}

TEST(WordList, Words) {
    char **words;
    int n;
    std::string longWord(64, 'w');
    ASSERT_EQ(splitWordList(("a [b c] " + longWord).c_str(), &words, &n), 0);
    EXPECT_EQ(toVector(words, n), (std::vector<std::string>{"a", "[bc]", std::string(63, 'w')}));
    ASSERT_EQ(splitWordList(nullptr, &words, &n), 0);
    EXPECT_EQ(n, 0);
}

TEST(ExpandHosts, PlainEntriesAndErrors) {
    char a[] = "hostA", b[] = "hostB";
    char *entries[] = {a, nullptr, b};
    char **names = nullptr;
    int failed = -1, err = 0;
    ASSERT_EQ(expandHostlist(entries, 3, &names, &failed, &err), 3);
    EXPECT_STREQ(names[0], "hostA");
    EXPECT_EQ(names[1], nullptr);  // a null entry keeps its slot
    EXPECT_STREQ(names[2], "hostB");
    for (int i = 0; i < 3; i++) free(names[i]);
    free(names);

    EXPECT_EQ(expandHostlist(entries, 0, &names, &failed, &err), 0);
    EXPECT_EQ(names, nullptr);
    qwzerrno = 0;
    EXPECT_EQ(expandHostlist(entries, -1, &names, &failed, &err), -1);
    EXPECT_EQ(qwzerrno, QWZE_BAD_ARGS);
}

TEST(ExpandHosts, RangesExpandInPlaceAndABadOneNamesItsEntry) {
    char a[] = "hostA", r[] = "h[1-2] x";
    char *entries[] = {a, r};
    char **names = nullptr;
    int failed = -1, err = 0;
    ASSERT_EQ(expandHostlist(entries, 2, &names, &failed, &err), 4);
    const char *want[] = {"hostA", "h1", "h2", "x"};
    for (int i = 0; i < 4; i++) {
        EXPECT_STREQ(names[i], want[i]);
        std::free(names[i]);
    }
    std::free(names);

    char bad[] = "h[3-1]";
    char *badEntries[] = {a, bad};
    names = reinterpret_cast<char **>(1);
    EXPECT_EQ(expandHostlist(badEntries, 2, &names, &failed, &err), -1);
    EXPECT_EQ(names, nullptr);
    EXPECT_EQ(failed, 1);
}

}  // namespace
