// Small parsers, checks, paired paths, memory-limit scaling and display forms.
#include "batchlib/records/small_parsers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/runtime/units.h"

namespace {

TEST(LimitParsers, HourMinute) {
    // Results are minutes: "2:30" is 2 * 60 + 30 = 150, and a lone number counts as minutes. A
    // total of 0 gives -2, malformed or negative text -1, and too large a total -3. The largest
    // accepted total is 596523 * 60 + 14 = 35791394, the last whose seconds still fit an int.
    const struct {
        const char *text;
        int expect;
    } cases[] = {
        {"2:30", 150},     {"30", 30},         {"0:0", -2},
        {"0", -2},         {"a:5", -1},        {"5:a", -1},
        {"-1:5", -1},      {"2:", -1},         {"596523:14", 35791394},
        {"596523:15", -3}, {"99999999:0", -3},
    };
    for (const auto &c : cases) {
        std::string text = c.text;
        EXPECT_EQ(parseHourMinute(text.c_str()), c.expect) << c.text;
        EXPECT_EQ(text, c.text);  // the input is left as it was
    }
    // Null gives 0, unlike the text "0", which gives -2.
    EXPECT_EQ(parseHourMinute(nullptr), 0);

    EXPECT_EQ(minutesToSeconds(35791394), 2147483640);
    // 35791395 * 60 would be 2147483700, above INT_MAX, so the result stops there instead of
    // wrapping.
    EXPECT_EQ(minutesToSeconds(35791395), INT_MAX);
    EXPECT_EQ(minutesToSeconds(-5), 0);
    EXPECT_EQ(minutesToSeconds(2), 120);
}

TEST(LimitParsers, PercentUnsetAndPairs) {
    EXPECT_EQ(parsePercent("50%", 100, 0), 50);
    // INT_MAX marks text that gives no usable percentage. Both ends, 0% and 100%, count as such,
    // like a missing sign or trailing characters.
    EXPECT_EQ(parsePercent("100%", 100, 0), INT_MAX);
    EXPECT_EQ(parsePercent("0%", 100, 0), INT_MAX);
    EXPECT_EQ(parsePercent("50", 100, 0), INT_MAX);
    EXPECT_EQ(parsePercent("50%x", 100, 0), INT_MAX);
    EXPECT_EQ(parsePercent("%", 100, 0), INT_MAX);
    EXPECT_EQ(parsePercent(nullptr, 100, 0), INT_MAX);

    EXPECT_EQ(parseIntOrUnset("12"), 12);
    EXPECT_EQ(parseIntOrUnset("-3"), -3);
    // The whole text has to be a number; 12a is not cut down to 12.
    EXPECT_EQ(parseIntOrUnset("12a"), -2147483647);
    EXPECT_EQ(parseIntOrUnset(nullptr), INT_UNSET);

    // A part that is not given comes back as INT_MAX, and empty text is valid with both parts
    // absent. A 0 in either place is refused.
    const struct {
        const char *text;
        int rc, first, second;
    } pairs[] = {
        {"4", 0, 4, INT_MAX}, {"4:7", 0, 4, 7},  {"", 0, INT_MAX, INT_MAX},
        {"0:3", -1, 0, 0},    {"3:0", -1, 0, 0}, {"x", -1, 0, 0},
    };
    for (const auto &c : pairs) {
        int first = 0, second = 0;
        EXPECT_EQ(parseIntPair(c.text, &first, &second), c.rc) << c.text;
        // The outputs count just on success; the zeros in the failing rows are fillers and are not
        // compared.
        if (c.rc == 0) {
            EXPECT_EQ(first, c.first) << c.text;
            EXPECT_EQ(second, c.second) << c.text;
        }
    }
    int first = 0;
    // Both output pointers are required, even for text that holds a single number.
    EXPECT_EQ(parseIntPair("4", &first, nullptr), -1);

    EXPECT_EQ(getOptionsValue("a=1 options=12 b"), 12);
    EXPECT_EQ(getOptionsValue("none"), 0);
    EXPECT_EQ(getOptionsValue(nullptr), 0);
    EXPECT_EQ(getIntAfterKey("slots:8", "slots:"), 8);
    // An empty key gives 0 instead of matching at the start of the text.
    EXPECT_EQ(getIntAfterKey("slots:8", ""), 0);
}

TEST(Checks, GroupPathsWildcardsPatternsFloats) {
    // A path starts with a slash and has no empty part, no blank and no slash at the end, except
    // for the root itself.
    for (const char *good : {"/", "/a/b", "/a"}) {
        EXPECT_EQ(isValidJobGroupPath(good), 1) << good;
    }
    // The cast gives the list one element type; a bare nullptr beside string literals would not
    // compile here.
    for (const char *bad : {"/a/", "//a", "a/b", "/a b", "", static_cast<const char *>(nullptr)}) {
        EXPECT_EQ(isValidJobGroupPath(bad), 0) << (bad ? bad : "null");
    }
    EXPECT_EQ(checkGroupWildcard("/a/*"), 0);
    EXPECT_EQ(checkGroupWildcard("/a/**"), 0);
    EXPECT_EQ(checkGroupWildcard("/*/b"), 0);
    EXPECT_EQ(checkGroupWildcard("/a*b"), -1);

    // The pattern may be followed by more text, as in %H/x. %JG is known but its beginning %J is
    // not.
    for (const char *p : {"%C", "%H/x", "%P", "%U", "%JG"}) {
        EXPECT_EQ(isSubstPattern(p), 1) << p;
    }
    for (const char *p : {"%J", "%X", "C", ""}) {
        EXPECT_EQ(isSubstPattern(p), 0) << p;
    }
    // The tolerance lies between 0.00005 and 0.0002. The swapped pair shows that the sign of the
    // difference does not matter.
    EXPECT_EQ(floatEqual(1.0f, 1.00005f), 1);
    EXPECT_EQ(floatEqual(1.0f, 1.0002f), 0);
    EXPECT_EQ(floatEqual(1.0002f, 1.0f), 0);
}

TEST(Checks, MemoryLimitRangesAndScaling) {
    int limits[RLIMIT_ARRAY_LEN];
    for (int i = 0; i < RLIMIT_ARRAY_LEN; i++) {
        limits[i] = 3000;
    }
    // Large enough to fail as a size entry, so the result of 1 shows that index 0 is not examined.
    limits[0] = 1 << 22;  // not a size entry
    limits[2] = -1;
    EXPECT_EQ(isMemRLimitInRange(limits), 1);
    // 2^21 * 1024 is 2^31, one more than an int can hold, so this is the first value out of range.
    limits[8] = 1 << 21;
    EXPECT_EQ(isMemRLimitInRange(limits), 0);
    limits[8] = 2048;
    scaleMemRLimits(limits, 1);
    EXPECT_EQ(limits[1], 2);   // 3000 / 1024
    EXPECT_EQ(limits[2], -1);  // unset stays
    EXPECT_EQ(limits[8], 2);
    EXPECT_EQ(limits[6], 3000);  // not a size entry
    EXPECT_EQ(limits[0], 1 << 22);
    // The flag 0 multiplies by 1024 and 1 divides. The way back gives 2048, not 3000, because the
    // division dropped the remainder.
    scaleMemRLimits(limits, 0);
    EXPECT_EQ(limits[1], 2048);

    std::int64_t big[RLIMIT_ARRAY_LEN] = {};
    // The same bound for 64 bits: 2^53 * 1024 is 2^63, just past the largest value.
    big[5] = (std::int64_t{1} << 53) - 1;
    EXPECT_EQ(isMemRLimit64InRange(big), 1);
    big[5] = std::int64_t{1} << 53;
    EXPECT_EQ(isMemRLimit64InRange(big), 0);
    big[5] = 5;
    scaleMemRLimits64(big, 0);
    EXPECT_EQ(big[5], 5120);
    EXPECT_EQ(big[7], 0);
}

TEST(Trimming, SpacesAndQuotes) {
    const struct {
        const char *in;
        const char *trimmed;
    } trims[] = {{"  a b \t\n", "a b"}, {" \r\v\f ", ""}, {"x", "x"}, {"", ""}};
    for (const auto &c : trims) {
        // Trimming writes into the text, so each row needs a writable copy. The string object
        // keeps its old length, which is why c_str() is compared.
        std::string text = c.in;
        trimSpaces(text.data());
        EXPECT_STREQ(text.c_str(), c.trimmed) << c.in;
    }
    trimSpaces(nullptr);

    // A quote is removed at either end even without a partner, and blanks outside the quotes go
    // too, while inner blanks stay.
    const struct {
        const char *in;
        const char *out;
    } quotes[] = {
        {"\"x ", "x"}, {"x\"", "x"}, {"  \"a b\"  ", "a b"}, {"   ", ""}, {"\"\"", ""},
    };
    for (const auto &c : quotes) {
        char *result = nullptr;
        stripQuotesDup(c.in, &result);
        ASSERT_NE(result, nullptr) << c.in;
        EXPECT_STREQ(result, c.out) << c.in;
        std::free(result);
    }
    char *untouched = nullptr;
    // Empty input leaves the output pointer as it was, whereas blanks alone give an empty heap
    // string that the caller frees.
    stripQuotesDup("", &untouched);
    EXPECT_EQ(untouched, nullptr);
}

TEST(PairedPaths, PartsAndSlashes) {
    std::string pair = "/home/u \t|  C:\\u";
    // The functions may cut the text in place, so each call gets its own copy of the pair.
    std::string copy = pair;
    EXPECT_STREQ(windowsPartOfPair(copy.data()), "C:\\u");
    EXPECT_STREQ(unixPartOfPair(pair.data()), "/home/u");

    // A path that begins with %U counts for both systems, and a relative path for neither.
    const struct {
        const char *text;
        const char *unixPart;  // null: no Unix part
        const char *winPart;
    } singles[] = {
        {"/tmp/x", "/tmp/x", nullptr},         {"C:\\x", nullptr, "C:\\x"},
        {"\\\\srv\\x", nullptr, "\\\\srv\\x"}, {"%U/out", "%U/out", "%U/out"},
        {"rel/x", nullptr, nullptr},
    };
    for (const auto &c : singles) {
        std::string a = c.text, b = c.text;
        const char *u = unixPartOfPair(a.data());
        const char *w = windowsPartOfPair(b.data());
        EXPECT_STREQ(u ? u : "(null)", c.unixPart ? c.unixPart : "(null)") << c.text;
        EXPECT_STREQ(w ? w : "(null)", c.winPart ? c.winPart : "(null)") << c.text;
    }

    std::string before = "a  |\tb";
    std::string after = before;
    EXPECT_STREQ(partAfterBar(after.data()), "b");
    EXPECT_STREQ(partBeforeBar(before.data()), "a");
    std::string plain = "ab";
    // Without a bar the whole text is returned.
    EXPECT_STREQ(partAfterBar(plain.data()), "ab");
    EXPECT_EQ(partBeforeBar(nullptr), nullptr);

    std::string path = "a/b\\c";
    convertSlashes(path.data(), 1);
    EXPECT_EQ(path, "a\\b\\c");
    convertSlashes(path.data(), 0);
    EXPECT_EQ(path, "a/b/c");
    // At most 4096 characters are converted, so index 4095 is the last one changed.
    std::string longPath(5000, '/');
    convertSlashes(longPath.data(), 1);
    EXPECT_EQ(longPath[4095], '\\');
    EXPECT_EQ(longPath[4096], '/');
}

// Input is in KHz and moves up a unit at each factor of 1000, so 2400000 becomes 2.40 GHz. THz is
// the last unit, hence 5000.00 THz for 5e12.
TEST(DisplayForms, CpuFrequency) {
    const struct {
        const char *text;
        const char *shown;
    } cases[] = {
        {"2400000", "2.40 GHz"},
        {"999", "999.00 KHz"},
        {"1000", "1.00 MHz"},
        {"0", ""},
        {"abc", ""},
        {nullptr, "0.00 GHz"},
        {"5e12", "5000.00 THz"},
    };
    for (const auto &c : cases) {
        char *text = cpuFreqToStr(c.text);
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, c.shown) << (c.text ? c.text : "null");
        std::free(text);
    }
}

TEST(DisplayForms, MemoryUnit) {
    // limitUnit is global, so its value is put back at the end for other tests.
    int saved = limitUnit;
    float value = 0;
    char unit = 0;
    limitUnit = -1;
    convertMemUnit(5000, &value, &unit);
    EXPECT_FLOAT_EQ(value, 5000);
    EXPECT_EQ(unit, 'K');
    limitUnit = UNIT_MB;
    // 3072 MB is divided by 1024 once, giving 3 and the next unit, G.
    convertMemUnit(3072, &value, &unit);
    EXPECT_FLOAT_EQ(value, 3);
    EXPECT_EQ(unit, 'G');
    limitUnit = saved;
}

}  // namespace
