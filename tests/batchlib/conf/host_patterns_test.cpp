// Host-name patterns: the expression texts, the member split and the
// rewrite of patterns the converter refuses.
#include "batchlib/conf/host_patterns.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/regex_hooks.h"

namespace {

// Tests the way from host-name patterns to regular expressions, stage by stage. preprocess_reg_exp
// rewrites zero-padded ranges, comma lists and repeated bracket groups into simpler words;
// handleRegMember sorts words into an included and an excluded set; convertToRegExp turns each set
// into one expression, with numRangeToRegExp supplying the number ranges. A RegexHooks object must
// be alive for the converter to produce range expressions, and zjqerrno tells a bad pattern from a
// null result that is no error. Most functions hand out allocated text, which is copied and freed
// here, with null shown as "<null>" so that it differs from an empty string.
std::string taken(char *text) {
    std::string out = text != nullptr ? text : "<null>";
    std::free(text);
    return out;
}

// Runs of blanks give no empty words. The blank added at the end flushes the last word, which
// would otherwise be lost.
std::vector<std::string> words(const std::string &text) {
    std::vector<std::string> out;
    std::string w;
    for (char c : text + " ") {
        if (c == ' ') {
            if (!w.empty())
                out.push_back(w);
            w.clear();
        } else {
            w += c;
        }
    }
    return out;
}

// Words are joined by "|", each anchored at its start. The ending ($|[.].*) lets a domain follow
// the name, and a word ending in "*" needs no such ending because .* already takes the rest. A
// lone "*" matches any host, so it empties the whole expression whatever stands beside it. Plain
// names get the two alternatives of hostNameToRegExp.
TEST(ConvertToRegExp, ExpressionTexts) {
    RegexHooks hooks(true);
    const struct {
        const char *pattern;
        const char *expect;
    } cases[] = {
        {"host[1-10]", "^host([1-9]|10)($|[.].*)"},
        {"host[1:10]", "^host([1-9]|10)($|[.].*)"},
        {"node*", "^node.*"},
        {"rack[5]x", "^rack5x($|[.].*)"},
        {"a[3-47] b*", "^a([3-9]|4[0-7]|[1-3][0-9])($|[.].*)|^b.*"},
        {"n*x", "^n.*x($|[.].*)"},
        {"a.b[7-7]", "^a.b7($|[.].*)"},
        {"pre*[2-3]", "^pre.*([2-3])($|[.].*)"},
        {"plain.example.com x[0-1]", "^plain$|^plain[.].*|^x([0-1])($|[.].*)"},
        {"a* * b", ""},
    };
    for (const auto &c : cases) {
        zjqerrno = 0;
        EXPECT_EQ(taken(convertToRegExp(c.pattern)), c.expect) << c.pattern;
        EXPECT_EQ(zjqerrno, 0) << c.pattern;
    }
}

// The words fail on reversed bounds, leading zeros, a missing bound, characters other than digits,
// ten digits, a second bracket group or a comma. One bad word refuses the whole text: "ok* h[007]"
// gives null although "ok*" alone would convert.
TEST(ConvertToRegExp, RefusedWords) {
    RegexHooks hooks(true);
    const char *refused[] = {"host[10-1]",   "host[01-10]", "host[1-0123456789]",
                             "host[1-01]",   "host[-5]",    "host[1-]",
                             "host[1a-5]",   "host[1-5-7]", "host[1234567890]",
                             "a[1-2]b[3-4]", "ok* h[007]",  "host[1,3]"};
    for (const char *pattern : refused) {
        zjqerrno = 0;
        EXPECT_EQ(convertToRegExp(pattern), nullptr) << pattern;
        EXPECT_EQ(zjqerrno, ZJQE_BAD_REGEX) << pattern;
    }
}

// Without hooks the converter gives null and leaves zjqerrno at 0, even for a reversed range, so
// null alone does not mean a bad pattern. The lone "*" is answered without them.
TEST(ConvertToRegExp, HookDecides) {
    {
        zjqerrno = 0;
        EXPECT_EQ(convertToRegExp("host[1-10]"), nullptr);
        EXPECT_EQ(convertToRegExp("host[10-1]"), nullptr);
        EXPECT_EQ(zjqerrno, 0);
        EXPECT_EQ(taken(convertToRegExp("*")), "");
    }
    // With hooks in place the finished expression is compiled, and "^bad(.*" fails there on its
    // open parenthesis.
    RegexHooks hooks;
    zjqerrno = 0;
    EXPECT_EQ(convertToRegExp("bad(*"), nullptr);
    EXPECT_EQ(zjqerrno, ZJQE_BAD_REGEX);
    ASSERT_FALSE(RegexHooks::compiled().empty());
    EXPECT_EQ(RegexHooks::compiled().back(), "^bad(.*");
}

// The range is cut by number of digits and then by leading digit. 5 to 25 becomes [5-9] for one
// digit, 2[0-5] for the last, partial ten and 1[0-9] for the full ten between them. Digits shared
// by both bounds move in front of the group, as in 12([0-9]).
TEST(NumRangeToRegExp, Alternations) {
    const struct {
        int lo, hi;
        const char *expect;
    } cases[] = {
        {1, 9, "([1-9])"},
        {1, 10, "([1-9]|10)"},
        {5, 25, "([5-9]|2[0-5]|1[0-9])"},
        {1, 100, "([1-9]|[1-9][0-9]|100)"},
        {95, 105, "(9[5-9]|10[0-5])"},
        {120, 129, "12([0-9])"},
        {100, 250, "(10[0-9]|1[1-9][0-9]|250|2[0-4][0-9])"},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(numRangeToRegExp(c.lo, c.hi), c.expect) << c.lo << ".." << c.hi;
    // Equal bounds give the bare digit, without brackets.
    EXPECT_STREQ(digitClass(3, 3), "3");
    EXPECT_STREQ(digitClass(3, 7), "[3-7]");
}

// The alternation matches exactly lo..hi written without leading zeros.
bool matchesExactly(int lo, int hi, const std::vector<long long> &probes, std::string *why) {
    // Anchored at both ends so that a number merely containing a match does not count. Range texts
    // with alternatives come in parentheses, which keeps the anchors applied to all of them.
    const std::string expr = std::string("^") + numRangeToRegExp(lo, hi) + "$";
    const std::regex re(expr, std::regex::ECMAScript);
    for (long long n : probes) {
        // A probe of lo - 1 is negative when lo is 0.
        if (n < 0)
            continue;
        const bool want = n >= lo && n <= hi;
        if (std::regex_match(std::to_string(n), re) != want) {
            *why = expr + " on " + std::to_string(n);
            return false;
        }
        // A padded form must fail even for a number inside the range: with 1 to 9, "7" matches and
        // "07" must not. Zero is passed over here.
        if (n > 0 && std::regex_match("0" + std::to_string(n), re)) {
            *why = expr + " on 0" + std::to_string(n);
            return false;
        }
    }
    return true;
}

// Covers each pair with lo below hi under 60. Probing up to 130 brings in three-digit numbers, so
// an expression that accepts an extra digit is caught.
TEST(NumRangeToRegExp, MatchesExactlyTheRangeOnSmallNumbers) {
    std::vector<long long> probes;
    for (int n = 0; n <= 130; n++) probes.push_back(n);
    for (int lo = 0; lo < 60; lo++) {
        for (int hi = lo + 1; hi < 60; hi++) {
            std::string why;
            ASSERT_TRUE(matchesExactly(lo, hi, probes, &why)) << why;
        }
    }
}

TEST(NumRangeToRegExp, MatchesExactlyTheRangeBelowOneBillion) {
    // The seed is fixed, so a failing range comes up again on the next run.
    std::mt19937 rng(20261216);
    std::uniform_int_distribution<int> any(0, 999999999);
    std::uniform_int_distribution<int> digits(1, 9);
    for (int round = 0; round < 400; round++) {
        // Bounds of every width, not only nine-digit ones.
        int scale = 1;
        // With d digits drawn, scale ends at 10 to the power d - 1, and the bounds below stay
        // under 10 to the power d: 3 gives 100 and bounds from 0 to 999. The largest product,
        // 1000000000, still fits an int.
        for (int d = digits(rng); d > 1; d--) scale *= 10;
        int lo = any(rng) % (scale * 10);
        int hi = any(rng) % (scale * 10);
        // In every fourth round one bound is drawn from the full range, which mostly gives bounds
        // of different lengths.
        if (round % 4 == 0)
            hi = any(rng);
        if (lo == hi)
            continue;
        if (lo > hi)
            std::swap(lo, hi);
        std::vector<long long> probes = {
            lo - 1LL, lo, lo + 1LL, hi - 1LL, hi, hi + 1LL, lo + (hi - lo) / 2LL};
        // Probes both sides of each change of length, such as 999 and 1000. The loop ends with p
        // at ten billion, too large for a 32-bit int.
        for (long long p = 1; p <= 1000000000LL; p *= 10) {
            probes.push_back(p - 1);
            probes.push_back(p);
        }
        std::uniform_int_distribution<long long> inside(lo, hi);
        for (int i = 0; i < 24; i++) probes.push_back(inside(rng));
        // Reaches to about twice hi, so that numbers above the range are tried as well.
        std::uniform_int_distribution<long long> around(0, 2LL * hi + 10);
        for (int i = 0; i < 24; i++) probes.push_back(around(rng));
        std::string why;
        ASSERT_TRUE(matchesExactly(lo, hi, probes, &why)) << why;
    }
}

// Brackets count only in the right order, so "n]1[2" is no pattern and has no bracket part.
TEST(HostPatternWords, SmallHelpers) {
    EXPECT_EQ(isHostPattern("node*"), 1);
    EXPECT_EQ(isHostPattern("n[1-2]"), 1);
    EXPECT_EQ(isHostPattern("n]1[2"), 0);
    EXPECT_EQ(isHostPattern("n[1"), 0);
    EXPECT_EQ(isHostPattern("hostA"), 0);
    EXPECT_EQ(hasSeveralBrackets("a[1-2]b[3]"), 1);
    EXPECT_EQ(hasSeveralBrackets("a[1-2]"), 0);
    EXPECT_EQ(hasOneBracketGroup("a[1-2]b[3]"), 0);
    EXPECT_EQ(hasOneBracketGroup("a[1-2]b"), 1);
    EXPECT_EQ(taken(getBracketPart("a[1-2]b", 0)), "[1-2]");
    EXPECT_EQ(getBracketPart("a[1-2]b", ','), nullptr);
    EXPECT_EQ(getBracketPart("a]1[", 0), nullptr);
    EXPECT_EQ(taken(replaceAllStr("a*b*", "*", ".*")), "a.*b.*");
    EXPECT_EQ(taken(hostNameToRegExp("hostA.example.com")), "^hostA$|^hostA[.].*");
    // mycat starts from null as from an empty string. Its result replaces the old pointer, and
    // only the last one is freed.
    char *grown = mycat(nullptr, "ab", "test");
    grown = mycat(grown, "cd", "test");
    EXPECT_EQ(taken(grown), "abcd");
}

// The text around the brackets is repeated for each item, and each word starts with a blank. Text
// without brackets gives null from splitBracketList, while split_multi_pattern still returns a
// lone range as one word.
TEST(HostPatternWords, CommaListsSplitIntoWords) {
    int count = 0;
    EXPECT_EQ(taken(splitBracketList("pre[1,3-5]post", &count)), " pre[1]post pre[3-5]post");
    EXPECT_EQ(count, 2);
    EXPECT_EQ(splitBracketList("plain", &count), nullptr);
    char *out = nullptr;
    EXPECT_EQ(split_multi_pattern("pre[1,3-5]post", &out), 2);
    EXPECT_EQ(taken(out), " pre[1]post pre[3-5]post");
    EXPECT_EQ(split_multi_pattern("n[1-4]", &out), 1);
    EXPECT_EQ(taken(out), " n[1-4]");
}

// A leading "~" sends a pattern to the excluded set. Plain names are passed over on both sides, so
// "hostA hostB" leaves both sets null, and "~hostB" adds nothing to the excluded one.
TEST(HandleRegMember, IncludedAndExcludedSets) {
    RegexHooks hooks(true);
    const struct {
        const char *text;
        const char *included;
        const char *excluded;
    } cases[] = {
        {"node[1-10] ~node[3-4]", "^node([1-9]|10)($|[.].*)", "^node([3-4])($|[.].*)"},
        {"~a* ~b[2]", "<null>", "^a.*|^b2($|[.].*)"},
        {"hostA ~hostB pre[1,3-5]post", "^pre1post($|[.].*)|^pre([3-5])post($|[.].*)", "<null>"},
        {"hostA hostB", "<null>", "<null>"},
    };
    for (const auto &c : cases) {
        char *included = nullptr;
        char *excluded = nullptr;
        zjqerrno = 0;
        EXPECT_EQ(handleRegMember(c.text, &included, &excluded), 0) << c.text;
        EXPECT_EQ(taken(included), c.included) << c.text;
        EXPECT_EQ(taken(excluded), c.excluded) << c.text;
    }
    char *included = nullptr;
    char *excluded = nullptr;
    zjqerrno = 0;
    // The return value is 0 even for a refused pattern, so callers have to look at zjqerrno.
    EXPECT_EQ(handleRegMember("h[01-10]", &included, &excluded), 0);
    EXPECT_EQ(included, nullptr);
    EXPECT_EQ(zjqerrno, ZJQE_BAD_REGEX);
}

// A padded range is cut where the number of leading zeros changes: 001-100 becomes 00[1-9],
// 0[10-99] and [100], none of which has a zero-padded bound left. With two bracket groups the
// first is written out number by number and the last stays a range.
TEST(PreprocessRegExp, RewritesWhatTheConverterRefuses) {
    RegexHooks hooks(true);
    const struct {
        const char *text;
        std::vector<std::string> expect;
    } cases[] = {
        {"host[01-10]", {"host0[1-9]", "host[10]"}},
        {"h[001-100]", {"h00[1-9]", "h0[10-99]", "h[100]"}},
        {"n[007].x", {"n00[7].x"}},
        {"f[08-12]b", {"f0[8-9]b", "f[10-12]b"}},
        {"a[1-2]b[3-4]", {"a1b[3-4]", "a2b[3-4]"}},
        {"pre[1,3-5]post", {"pre[1]post", "pre[3-5]post"}},
        {"plain node[1-3]", {"plain", "node[1-3]"}},
    };
    for (const auto &c : cases) {
        char *out = nullptr;
        ASSERT_EQ(preprocess_reg_exp(c.text, &out), 1) << c.text;
        EXPECT_EQ(words(taken(out)), c.expect) << c.text;
    }
    char *out = nullptr;
    EXPECT_EQ(preprocess_reg_exp("", &out), 0);
    EXPECT_EQ(out, nullptr);
    // The word spacing the callers see: words end with a blank, pieces of
    // one rewrite are two blanks apart.
    ASSERT_EQ(preprocess_reg_exp("host[01-10]", &out), 1);
    EXPECT_EQ(taken(out), " host0[1-9]  host[10] ");
}

// Runs rewriting and conversion one after the other, as a pair. Reversed bounds, or a leading zero
// in the upper bound alone, must still be refused after the rewrite.
TEST(PreprocessRegExp, OnlyZeroPaddedRangesAreRescued) {
    RegexHooks hooks(true);
    const struct {
        const char *text;
        bool converts;
    } cases[] = {
        {"host[01-10]", true},
        {"host[10-1]", false},
        {"host[1-0123456789]", false},
    };
    for (const auto &c : cases) {
        char *out = nullptr;
        bool converts = false;
        if (preprocess_reg_exp(c.text, &out) == 1) {
            char *included = nullptr;
            char *excluded = nullptr;
            zjqerrno = 0;
            handleRegMember(out, &included, &excluded);
            converts = included != nullptr && zjqerrno == 0;
            std::free(included);
            std::free(excluded);
        }
        std::free(out);
        EXPECT_EQ(converts, c.converts) << c.text;
    }
}

// Writing out the first group makes one word per number, 40 for r[1-40] but 5001 for r[1-5001],
// which is refused. The last text has unbalanced brackets and must come back with 0 as well.
TEST(PreprocessRegExp, SplitsOfSeveralGroupsAreBounded) {
    RegexHooks hooks(true);
    const struct {
        const char *text;
        int rc;
    } cases[] = {
        {"r[1-40]n[1-100]", 1},
        {"r[1-5001]n[1-2]", 0},
        {"([1-9]/|[1-939]([1-9][000]00", 0},
    };
    for (const auto &c : cases) {
        char *out = nullptr;
        EXPECT_EQ(preprocess_reg_exp(c.text, &out), c.rc) << c.text;
        std::free(out);
    }
}

// Only zeros that both bounds share are taken off, and the last digit always stays: 001-099 loses
// one zero, 007 loses two, and 00-05 becomes 0-5.
TEST(AdjustRegExp, RangeHelpers) {
    char *rest = nullptr;
    EXPECT_EQ(extract_leading_zeros("001-099", &rest), 1);
    EXPECT_EQ(taken(rest), "01-99");
    EXPECT_EQ(extract_leading_zeros("007", &rest), 2);
    EXPECT_EQ(taken(rest), "7");
    EXPECT_EQ(extract_leading_zeros("00-05", &rest), 1);
    EXPECT_EQ(taken(rest), "0-5");
    EXPECT_EQ(getRangeKind("7"), 1);
    EXPECT_EQ(getRangeKind("0-9"), 1);
    EXPECT_EQ(getRangeKind("01-10"), 2);
    // Bounds of different length with a leading zero are kind 0, which adjust_reg_exp below passes
    // on unchanged in its brackets.
    EXPECT_EQ(getRangeKind("010-99"), 0);
    char *low = nullptr;
    char *high = nullptr;
    // The cut falls after the last number that keeps the leading zero, here 09. A half holding a
    // single number is written without a hyphen.
    split_range("01-10", &low, &high);
    EXPECT_EQ(taken(low), "01-09");
    EXPECT_EQ(taken(high), "10");
    split_range("09-12", &low, &high);
    EXPECT_EQ(taken(low), "09");
    EXPECT_EQ(taken(high), "10-12");
    EXPECT_EQ(taken(adjust_reg_exp("f", "08-12", "b")), "f0[8-9]b  f[10-12]b ");
    EXPECT_EQ(taken(adjust_reg_exp("h", "010-99", nullptr)), "h[010-99] ");
}

}  // namespace
