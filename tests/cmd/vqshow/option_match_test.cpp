// Tests of the multi-character option matchers: what they return, what they
// leave in the vector, and that the vector stays null-terminated.
#include "cmd/vqshow/option_match.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// An argument vector over owned texts, null-terminated.
struct Argv {
    // The pointers point into the strings' own buffers, so words is filled first and must not
    // change afterwards: a string added or reallocated later would leave ptrs dangling. The
    // closing null is in ptrs but not in argc.
    explicit Argv(std::vector<std::string> w) : words(std::move(w)) {
        for (auto &s : words) ptrs.push_back(s.data());
        ptrs.push_back(nullptr);
        argc = static_cast<int>(words.size());
    }
    // Reads as many entries as argc now says. The matchers get argc by address and lower it, so
    // this is the vector as they left it, not the words it was built from.
    std::vector<std::string> left() const {
        std::vector<std::string> out;
        for (int i = 0; i < argc; ++i) out.emplace_back(ptrs[i]);
        return out;
    }
    char **argv() { return ptrs.data(); }
    std::vector<std::string> words;
    std::vector<char *> ptrs;
    int argc;
};

using W = std::vector<std::string>;

// The first case drops two copies of -sum yet expects 1, so the result says that the option was
// found, not how often. A longer word such as -summary is no match here.
TEST(OptionMatch, WithoutArgRemovesEveryExactWord) {
    const struct {
        W in;
        int result;
        W left;
    } cases[] = {
        {{"vqshow", "-sum", "-l", "-sum"}, 1, {"vqshow", "-l"}},
        {{"vqshow", "-summary"}, 0, {"vqshow", "-summary"}},
        {{"-sum", "-l"}, 0, {"-sum", "-l"}},  // the command's name is never an option
        {{"vqshow"}, 0, {"vqshow"}},
    };
    for (const auto &c : cases) {
        Argv a(c.in);
        EXPECT_EQ(handleMultiCharOptWithoutArg(&a.argc, a.argv(), "-sum"), c.result);
        EXPECT_EQ(a.left(), c.left);
        // Checked at the new count: in the first case argc falls from 4 to 2, so ptrs[2] must have
        // become null although the vector still has five entries.
        EXPECT_EQ(a.ptrs[a.argc], nullptr);
    }
    Argv a({"vqshow"});
    EXPECT_EQ(handleMultiCharOptWithoutArg(&a.argc, a.argv(), nullptr), -1);
}

// Any word that begins with the option matches, and the rest of it is the value: -application
// gives "lication" and leaves "7" alone. With nothing joined the next word is taken whatever it
// looks like, even -l.
TEST(OptionMatch, ValueOptionJoinedSeparateAndLastWins) {
    const struct {
        W in;
        const char *value;
        W left;
    } cases[] = {
        {{"vqshow", "-appname"}, "name", {"vqshow"}},
        {{"vqshow", "-application", "7"}, "lication", {"vqshow", "7"}},
        {{"vqshow", "-app", "-l", "1"}, "-l", {"vqshow", "1"}},
        {{"vqshow", "-app", "a", "-r", "-app", "b"}, "b", {"vqshow", "-r"}},
        {{"vqshow", "-r"}, nullptr, {"vqshow", "-r"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in[1]);
        Argv a(c.in);
        // Starts as a non-null junk pointer, so the case without -app shows that the matcher
        // itself sets the value to null.
        char *v = reinterpret_cast<char *>(1);
        EXPECT_EQ(handleMultiCharOpt(&a.argc, a.argv(), &v, "-app"), 0);
        if (c.value == nullptr)
            EXPECT_EQ(v, nullptr);
        else
            EXPECT_STREQ(v, c.value);
        EXPECT_EQ(a.left(), c.left);
        EXPECT_EQ(a.ptrs[a.argc], nullptr);
    }
}

// A failed match leaves the vector whole, with -app still in it. The message names the option
// without its dash, unlike the one handleMultiSectOpt prints.
TEST(OptionMatch, ValueOptionWithoutItsValue) {
    Argv a({"vqshow", "-r", "-app"});
    char *v = nullptr;
    testing::internal::CaptureStderr();
    EXPECT_EQ(handleMultiCharOpt(&a.argc, a.argv(), &v, "-app"), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "vqshow: option requires an argument -- app\n");
    EXPECT_EQ(v, nullptr);
    EXPECT_EQ(a.left(), (W{"vqshow", "-r", "-app"}));
}

// The result alone tells whether the option was there: a bare -o gives 1 with a null value. A
// found value leaves the vector together with its option.
TEST(OptionMatch, OptionalValue) {
    const struct {
        W in;
        int result;
        const char *value;
        W left;
    } cases[] = {
        {{"vqshow", "-o"}, 1, nullptr, {"vqshow"}},
        {{"vqshow", "-o", "fmt", "-l"}, 1, "fmt", {"vqshow", "-l"}},
        {{"vqshow", "-ofmt"}, 0, nullptr, {"vqshow", "-ofmt"}},  // joined form not recognised
        {{"vqshow", "-l"}, 0, nullptr, {"vqshow", "-l"}},
    };
    for (const auto &c : cases) {
        Argv a(c.in);
        char *v = nullptr;
        EXPECT_EQ(handleMultiCharOptWithOptionalArg(&a.argc, a.argv(), &v, "-o"), c.result);
        if (c.value == nullptr)
            EXPECT_EQ(v, nullptr);
        else
            EXPECT_STREQ(v, c.value);
        EXPECT_EQ(a.left(), c.left);
        EXPECT_EQ(a.ptrs[a.argc], nullptr);
    }
}

// Values run up to the next word that starts with a dash, so "c" after -x stays. Text joined to
// the option is the first value, as in -opta, unless it starts with a dash itself: -opt-x leaves
// -x behind as a word.
TEST(OptionMatch, SectionOfValues) {
    const struct {
        W in;
        bool found;
        W values;
        W left;
    } cases[] = {
        {{"vqshow", "-opt", "a", "b", "-x", "c"}, true, {"a", "b"}, {"vqshow", "-x", "c"}},
        {{"vqshow", "-opt", "-x"}, true, {}, {"vqshow", "-x"}},
        {{"vqshow", "-opt-x"}, true, {}, {"vqshow", "-x"}},
        {{"vqshow", "-opta", "b"}, true, {"a", "b"}, {"vqshow"}},
        {{"vqshow", "-x"}, false, {}, {"vqshow", "-x"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in[1]);
        Argv a(c.in);
        char **values = nullptr;
        EXPECT_EQ(handleMultiSectOpt(&a.argc, a.argv(), &values, "-opt"), 0);
        // An option found without values gives an array holding just the closing null; a null
        // array means that the option was absent.
        ASSERT_EQ(values != nullptr, c.found);
        W got;
        for (int i = 0; values != nullptr && values[i] != nullptr; ++i) {
            got.emplace_back(values[i]);
            // The caller owns both the texts and the array, so each text is freed before the array
            // that holds it.
            std::free(values[i]);
        }
        std::free(values);
        EXPECT_EQ(got, c.values);
        EXPECT_EQ(a.left(), c.left);
        EXPECT_EQ(a.ptrs[a.argc], nullptr);
    }
    // As the last word the option fails, while the same option followed by -x above succeeds with
    // no values. The junk start value shows that the failure also resets the pointer.
    Argv a({"vqshow", "-opt"});
    char **values = reinterpret_cast<char **>(1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(handleMultiSectOpt(&a.argc, a.argv(), &values, "-opt"), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "vqshow: option requires an argument -- -opt\n");
    EXPECT_EQ(values, nullptr);
}

}  // namespace
