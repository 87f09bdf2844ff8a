// Compaction of reply texts: repeated messages go, messages that differ in
// one placeholder merge, the merged forms read in the plural.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "batchlib/liveconf/live_requests.h"

namespace {

std::string compactedText(const std::string &in) {
    char *text = static_cast<char *>(std::calloc(LIVE_MSG_TEXT_SIZE, 1));
    std::memcpy(text, in.data(), in.size());
    LiC_compactReplyText(&text);
    std::string out = text;
    std::free(text);
    return out;
}

TEST(ReplyCompaction, Cases) {
    struct Case {
        const char *in;
        const char *out;
    } cases[] = {
        // Two identical messages become one.
        {"Key-value string required.; Key-value string required.", "Key-value string required."},
        // One message, no ';': left as it was (blanks included).
        {"  Unknown user <u1> cannot join the group ",
         "  Unknown user <u1> cannot join the group "},
        // Nothing dropped: the text stays exactly as written.
        {"a <1>;b <2>", "a <1>;b <2>"},
        // The three merged forms.
        {"Unknown user <u1> cannot join the group; Unknown user <u2> cannot join the group",
         "Unknown users <u1 u2> cannot join the group"},
        {"The user <u1> is not permitted in <USERS> because the reserved word <all> is already "
         "specified.; The user <u2> is not permitted in <USERS> because the reserved word <all> "
         "is already specified.",
         "The users <u1 u2> are not permitted in <USERS> because the reserved word <all> is "
         "already specified."},
        {"<h1> is not a direct member of host group <hg>;<h2> is not a direct member of host "
         "group <hg>; <h3> is not a direct member of host group <hg>",
         "<h1 h2 h3> are not direct members of host group <hg>"},
        // A template without a plural form keeps its own words.
        {"<MAX_JOBS> is bad; <PRIORITY> is bad; other", "<MAX_JOBS PRIORITY> is bad; other"},
        // A merge on the second placeholder has no form in the table.
        {"<h1> is not a direct member of host group <g1>; <h1> is not a direct member of host "
         "group <g2>",
         "<h1> is not a direct member of host group <g1 g2>"},
        // Two placeholders differ: both stay; a repeat of the first still goes.
        {"<a> in <x>; <b> in <y>; <a> in <x>", "<a> in <x>; <b> in <y>"},
        // Once merged on one placeholder, a message differing in another stays.
        {"<a> in <x>; <b> in <x>; <a> in <y>", "<a b> in <x>; <a> in <y>"},
        // A fourth '<...>' part is no placeholder and must match literally.
        {"<1><2><3><4> x; <1><2><3><5> x; <1><2><3><4> x", "<1><2><3><4> x; <1><2><3><5> x"},
        // Percent signs and "%s" in values are printed, never interpreted.
        {"MEM value <150%> exceeds 100%; MEM value <150%> exceeds 100%; v <%s%n>; v <%d>",
         "MEM value <150%> exceeds 100%; v <%s%n %d>"},
        // Empty segments are no messages.
        {"x;; ;x;", "x"},
        // A rebuilt text never grows: bare ';' joins keep the text as it was.
        {"a;b;b;c;d", "a;b;b;c;d"},
        {"a;b;b;b;c", "a; b; c"},
    };
    for (const Case &c : cases) EXPECT_EQ(compactedText(c.in), c.out) << c.in;
}

TEST(ReplyCompaction, NeverLongerAndAlwaysTerminated) {
    // A full text of repeated messages.
    std::string in;
    while (in.size() + 41 + 39 <= LIVE_MSG_TEXT_SIZE - 1)
        in += "Unknown user <u> cannot join the group; ";
    in += "Unknown user <v> cannot join the group";
    ASSERT_GT(in.size(), 4000u);
    const std::string out = compactedText(in);
    EXPECT_EQ(out, "Unknown users <u v> cannot join the group");
    LiC_compactReplyText(nullptr);
    char *none = nullptr;
    LiC_compactReplyText(&none);
}

}  // namespace
