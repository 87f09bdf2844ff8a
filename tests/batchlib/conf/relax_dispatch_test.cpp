// Splitting RELAX_JOB_DISPATCH_ORDER values and checking their share words.
#include "batchlib/conf/relax_dispatch.h"

#include <gtest/gtest.h>

#include <string>

// A namespace of its own: the test program is built in unity batches.
namespace {
namespace relaxdispatch_test {

// The three outcomes are kept together because a return code of 0 alone does not say which
// sections were present.
struct Split {
    int rc;
    std::string duration;
    std::string share;
};

// Out buffers start with a marker so that an untouched text shows.
Split split(const char *value) {
    // Both buffers have the full size the parser expects. They are copied into strings on return,
    // so the result does not depend on these local arrays.
    char duration[RELAX_DISPATCH_TEXT_SIZE] = "untouched";
    char share[RELAX_DISPATCH_TEXT_SIZE] = "untouched";
    const int rc = parseRelaxDispatchOrder(value, duration, share);
    return {rc, duration, share};
}

TEST(ParseRelaxDispatchOrder, SplitsTheSections) {
    // Section names match in either case, and blanks or tabs may stand before the bracket. A
    // repeated section overwrites the earlier one, so "group" wins over "user". The text ends at
    // the first ']', which lets "a[b" through. An absent section leaves its buffer as it was,
    // unlike SHARE[], which empties it.
    const struct {
        const char *value;
        const char *duration;
        const char *share;
    } cases[] = {
        {"ALLOC_REUSE_DURATION[10 20] SHARE[user group]", "10 20", "user group"},
        {"share[project]", "untouched", "project"},
        {"  SHARE [user]  alloc_reuse_duration\t[5]  ", "5", "user"},
        {"SHARE[user] SHARE[group]", "untouched", "group"},
        {"SHARE[]", "untouched", ""},
        {"SHARE[a[b]", "untouched", "a[b"},
        {"", "untouched", "untouched"},
        {"   ", "untouched", "untouched"},
    };
    for (const auto &c : cases) {
        const Split r = split(c.value);
        EXPECT_EQ(r.rc, 0) << c.value;
        EXPECT_EQ(r.duration, c.duration) << c.value;
        EXPECT_EQ(r.share, c.share) << c.value;
    }
}

TEST(ParseRelaxDispatchOrder, PlainFlagLeavesBothTexts) {
    // The first character alone decides: after a leading y or n the rest is not parsed, so even
    // "No SHARE[user]" yields no share text.
    for (const char *value : {"y", "Y", "n", "N", "yes", "No SHARE[user]", "Ygarbage["}) {
        const Split r = split(value);
        EXPECT_EQ(r.rc, 0) << value;
        EXPECT_EQ(r.duration, "untouched") << value;
        EXPECT_EQ(r.share, "untouched") << value;
    }
}

TEST(ParseRelaxDispatchOrder, RefusesMalformedValues) {
    // The longest accepted text has 510 characters; 511 is refused outright and not cut short.
    const std::string longest(510, 'x');
    const std::string tooLong(511, 'x');
    EXPECT_EQ(split(("SHARE[" + longest + "]").c_str()).rc, 0);
    EXPECT_EQ(split(("SHARE[" + longest + "]").c_str()).share, longest);
    for (const std::string &value : {
             // The value " y" fails because the flag counts only at the very start; after a blank
             // it is read as a section name.
             std::string("SHARE[user"),
             std::string("SHARE user]"),
             std::string("SHARE"),
             std::string("PRIORITY[1]"),
             std::string("SHARE[user] extra"),
             std::string(" y"),
             std::string("SHAREX[user]"),
             "SHARE[" + tooLong + "]",
         }) {
        EXPECT_EQ(split(value.c_str()).rc, -1) << value;
    }
    char buf[RELAX_DISPATCH_TEXT_SIZE];
    EXPECT_EQ(parseRelaxDispatchOrder(nullptr, buf, buf), -1);
    EXPECT_EQ(parseRelaxDispatchOrder("SHARE[user]", nullptr, buf), -1);
    EXPECT_EQ(parseRelaxDispatchOrder("SHARE[user]", buf, nullptr), -1);
}

TEST(CheckReuseShareWords, AcceptsOnlyKnownWords) {
    // One unknown word spoils the whole text, as in "user users". An empty text fails too, so
    // SHARE[], which the splitter accepts, is refused at this step.
    const struct {
        const char *text;
        int rc;
    } cases[] = {
        {"user", 0},
        {"USER Project group", 0},
        {"  group\tuser  ", 0},
        {"user users", -1},
        {"queue", -1},
        {"", -1},
        {"   ", -1},
        {nullptr, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(checkReuseShareWords(c.text), c.rc) << (c.text ? c.text : "(null)");
}

}  // namespace relaxdispatch_test
}  // namespace
