// Tests of the merging of several -R requirement strings and of the checks
// and text helpers beside it.
#include "batchlib/submit/res_req_merge.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "batchlib/records/zjq_errno.h"
#include "winlib/qwz_errno.h"

namespace {

// Compared with the whole of stderr, trailing newline included, so any change to the wording or
// any extra output breaks the test.
const char kSpanMsg[] =
    "Syntax Error: Multiple -R resource requirement strings are not supported on \"span\", "
    "\"cu\" and \"affinity\" sections. Specify multiple -R resource requirement strings only on "
    "order, same, rusage, and select sections.\n";

// Merges the values in order, as the option parser does with its -R values,
// into a fresh alternatives list.  The merged text, or "<null>" when a merge
// failed (*rc then holds its result).
std::string mergeValues(const std::vector<const char *> &values, int *rc = nullptr) {
    resReqMergeState st;
    // The state has to be set up before the first merge, since sortBySections reads and updates
    // merged, firstMerge and counts from one value to the next.
    initResReqMergeState(&st);
    // A list of its own, not the library's resReqRusageAlts, keeps alternatives of one case out of
    // the next.
    rusageAltList alts{nullptr, 0};
    EXPECT_EQ(resetRusageAltList(&alts), 0);
    std::string out = "<null>";
    int result = 0;
    for (const char *v : values) {
        result = sortBySections(v, st.merged, st.firstMerge, st.counts, &alts.alts, &alts.count);
        // Stops at the first failure. A failed merge clears the merged vector, so going on would
        // build a result from the later values alone and overwrite the error code.
        if (result != 0)
            break;
    }
    if (result == 0) {
        char *merged = mergeSections(st.merged, st.counts);
        if (merged != nullptr)
            out = merged;
        // The merged text belongs to the caller. It is null when mergeSections fails, which free
        // accepts; out then stays "<null>" although rc is 0.
        std::free(merged);
    }
    if (rc != nullptr)
        *rc = result;
    // Reached after success and failure alike, so the state and the list are released on both
    // paths.
    freeResReqMergeState(&st);
    freeRusageAltList(&alts);
    return out;
}

// Each kind of section has its own way to join. Select texts are put in parentheses and joined by
// "&&", and a third value is appended without wrapping the first two again. Order keys are joined
// by ":" with a single "!" kept at the front, so "!r15s" and "!ut" give "!r15s:ut". Same names are
// joined by ":", and rusage texts by "," for each pair of alternatives. Every section in the
// result has a blank in front of it.
TEST(ResReqMerge, SectionsOfSeveralValues) {
    const struct {
        std::vector<const char *> values;
        const char *merged;
    } cases[] = {
        {{"mem>1", "swp>2"}, " select[(mem>1)&&(swp>2)]"},
        {{"mem>1", "swp>2", "ncpus>1"}, " select[(mem>1)&&(swp>2)&&(ncpus>1)]"},
        {{"select[mem>1]", "select[swp>2]"}, " select[(mem>1)&&(swp>2)]"},
        {{"order[r15s]", "order[!ut]"}, " order[!r15s:ut]"},
        {{"order[!r15s]", "order[!ut]"}, " order[!r15s:ut]"},
        {{"order[!r15s]", "order[ut]"}, " order[!r15s:ut]"},
        {{"rusage[mem=100]", "rusage[mem=200||swp=1]"}, " rusage[mem=100,mem=200||mem=100,swp=1]"},
        {{"rusage[mem=100]", "rusage[mem=200||swp=1]", "rusage[tmp=5]"},
         " rusage[mem=100,mem=200,tmp=5||mem=100,swp=1,tmp=5]"},
        {{"rusage[a||b]", "rusage[c||d]"}, " rusage[a,c||b,c||a,d||b,d]"},
        {{"same[type]", "same[model]"}, " same[type:model]"},
        // An empty section keeps the other value's text; empty everywhere
        // stays an empty section.
        {{"select[]", "mem>1"}, " select[mem>1]"},
        {{"mem>1", "select[]"}, " select[mem>1]"},
        {{"select[]", "select[]"}, " select[]"},
        {{"order[]", "order[ut]"}, " order[ut]"},
        // Text in front of a section is the select text unless a select
        // section is written; text between sections is dropped.
        {{"mem>1 order[ut]", "order[r15s]"}, " select[mem>1] order[ut:r15s]"},
        {{"junk select[a] order[b]", "swp>1"}, " select[(a)&&(swp>1)] order[b]"},
        // Every section in table order, whatever the order written.
        {{"same[type] rusage[mem=10]", "order[ut] select[mem>1]"},
         " select[mem>1] order[ut] rusage[mem=10] same[type]"},
        // A section of one value only is taken as written, also span.
        {{"span[ptile=2]", "mem>1"}, " select[mem>1] span[ptile=2]"},
        {{"mem>1"}, " select[mem>1]"},
        // A keyword not followed by "[" is no section.
        {{"selection>1", "b>2"}, " select[(selection>1)&&(b>2)]"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.merged);
        int rc = 0;
        EXPECT_EQ(mergeValues(c.values, &rc), c.merged);
        EXPECT_EQ(rc, 0);
    }
}

// Span, filter, cu and affinity have no rule for joining, so a second one is an error. Being
// written is what counts, not having text: "span[]" after "span[ptile=2]" is refused too, unlike
// an empty select or order section, which gives way to the other value.
TEST(ResReqMerge, SectionsThatCannotBeMergedAreRefused) {
    const std::vector<const char *> cases[] = {
        {"span[ptile=2]", "span[ptile=4]"},
        {"span[ptile=2]", "span[]"},
        {"filter[a]", "filter[b]"},
        {"cu[type=rack]", "mem>1 cu[maxcus=2]"},
        {"affinity[core(1)]", "affinity[core(2)]"},
    };
    for (const auto &values : cases) {
        SCOPED_TRACE(values[1]);
        // zjqerrno is global and keeps its value between calls, so it is cleared for each row.
        // Otherwise the code left by one row would satisfy the check of the next.
        zjqerrno = 0;
        testing::internal::CaptureStderr();
        int rc = 0;
        EXPECT_EQ(mergeValues(values, &rc), "<null>");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), kSpanMsg);
        EXPECT_EQ(rc, -1);
        EXPECT_EQ(zjqerrno, ZJQE_BAD_RESREQ);
    }
}

// The second span fails because st still records the one from the first value. The failure drops
// the select text "mem>1" as well, so a caller is never left with a partly merged vector to use by
// mistake.
TEST(ResReqMerge, FailedMergeClearsTheMergedVector) {
    resReqMergeState st;
    initResReqMergeState(&st);
    rusageAltList alts{nullptr, 0};
    ASSERT_EQ(resetRusageAltList(&alts), 0);
    ASSERT_EQ(sortBySections("mem>1 span[ptile=1]", st.merged, st.firstMerge, st.counts, &alts.alts,
                             &alts.count),
              0);
    EXPECT_STREQ(st.merged[RES_REQ_SELECT], "mem>1");
    testing::internal::CaptureStderr();
    EXPECT_EQ(sortBySections("span[ptile=2]", st.merged, st.firstMerge, st.counts, &alts.alts,
                             &alts.count),
              -1);
    // The text is thrown away, but the call is needed to end the capture: googletest allows one
    // stderr capture at a time, and an open one would abort the next test that starts its own.
    testing::internal::GetCapturedStderr();
    for (char *text : st.merged) EXPECT_EQ(text, nullptr);

    // A section without its "]" fails the split: 95 and the split's result.
    zjqerrno = 0;
    EXPECT_EQ(
        sortBySections("order[ut", st.merged, st.firstMerge, st.counts, &alts.alts, &alts.count),
        -1);
    EXPECT_EQ(zjqerrno, ZJQE_BAD_RESREQ);
    // Cleared again because it holds ZJQE_BAD_RESREQ from the call above. A null argument has its
    // own code, ZJQE_BAD_ARG, even though the text itself is valid.
    zjqerrno = 0;
    EXPECT_EQ(sortBySections("mem>1", st.merged, nullptr, st.counts, &alts.alts, &alts.count), -1);
    EXPECT_EQ(zjqerrno, ZJQE_BAD_ARG);
    freeResReqMergeState(&st);
    freeRusageAltList(&alts);
}

TEST(ResReqSplit, SectionTextsAndCounts) {
    // Filled with pointers the splitter keeps ownership of: they are not freed here, and each set
    // is read before the next call.
    char *s[RES_REQ_NSECTIONS];
    int counts[RES_REQ_NSECTIONS] = {};
    ASSERT_EQ(splitReqSections("mem>1  order[ut  ] rusage[] same[type]", s, counts), 0);
    EXPECT_STREQ(s[RES_REQ_SELECT], "mem>1");
    EXPECT_STREQ(s[RES_REQ_ORDER], "ut");
    EXPECT_STREQ(s[RES_REQ_RUSAGE], " ");  // explicitly empty
    EXPECT_STREQ(s[RES_REQ_SPAN], "");     // absent
    EXPECT_STREQ(s[RES_REQ_SAME], "type");
    // The three ones stand for order, rusage and same, the sections written with a keyword. The
    // leading "mem>1" fills the select slot but is not counted, whereas select[a] below counts as
    // 1.
    const int want[RES_REQ_NSECTIONS] = {0, 1, 1, 0, 0, 1, 0, 0};
    for (int i = 0; i < RES_REQ_NSECTIONS; i++) EXPECT_EQ(counts[i], want[i]) << i;

    ASSERT_EQ(splitReqSections("select[a] select[b]", s, counts), 0);
    EXPECT_STREQ(s[RES_REQ_SELECT], "a");
    // The second select section is dropped, and the count stays 1, so it tells whether a section
    // was written and not how often.
    EXPECT_EQ(counts[RES_REQ_SELECT], 1);
    EXPECT_EQ(splitReqSections("select[a", s, counts), -1);
    EXPECT_EQ(splitReqSections(nullptr, s, counts), -1);
    // A longer string than the buffer held before.
    const std::string longer = "select[" + std::string(5000, 'x') + "]";
    ASSERT_EQ(splitReqSections(longer.c_str(), s, counts), 0);
    EXPECT_EQ(std::strlen(s[RES_REQ_SELECT]), 5000u);
}

// The list as one text, entries joined by " | ".
std::string altText(const rusageAltList &l) {
    std::string out;
    for (int i = 0; i < l.count; i++) out += (i ? " | " : "") + std::string(l.alts[i]);
    return out;
}

// Each merge replaces the list by all pairs of old and new alternatives, so its length is the
// product of the two counts. The new text drives the outer loop: "a||b" with "c||d" gives a,c and
// b,c before a,d and b,d.
TEST(ResReqRusage, AlternativesCombineOldEntriesFastest) {
    const struct {
        std::vector<const char *> texts;
        const char *list;
    } cases[] = {
        {{"mem=100"}, "mem=100"},
        {{"mem=100", "mem=200||swp=1"}, "mem=100,mem=200 | mem=100,swp=1"},
        {{"mem=100", "mem=200||swp=1", "tmp=5"}, "mem=100,mem=200,tmp=5 | mem=100,swp=1,tmp=5"},
        {{"a||b", "c||d"}, "a,c | b,c | a,d | b,d"},
        // Blank entries and pieces leave their side of the comma empty.
        {{"a|| ", "b||"}, "a,b | ,b | a, | ,"},
        {{"a|| ", "c"}, "a,c | ,c"},
        {{"a|| ", " "}, "a, | ,"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.list);
        rusageAltList l{nullptr, 0};
        // The reset has to come before the first merge. It also accepts a list that has never been
        // allocated, as the null pointer and zero count here show.
        ASSERT_EQ(resetRusageAltList(&l), 0);
        for (const char *t : c.texts) {
            // mergeRusageAlternatives takes a writable text, so each value is copied instead of
            // passing the literal.
            std::string copy = t;
            ASSERT_EQ(mergeRusageAlternatives(copy.data(), &l.alts, &l.count), 0);
        }
        EXPECT_EQ(altText(l), c.list);
        freeRusageAltList(&l);
    }
}

TEST(ResReqRusage, ResetLeavesAnEmptyListForTheNextParse) {
    // A merge leaves alternatives in the library's list; the reset that a
    // parse starts with empties it, so the next merge sees none of them.
    ASSERT_EQ(resetRusageAltList(&resReqRusageAlts), 0);
    // The merge state and the alternatives list have separate lifetimes. Freeing the state below
    // leaves the list alone, and its two entries, one old text times two new ones, are still
    // counted afterwards.
    resReqMergeState st;
    initResReqMergeState(&st);
    for (const char *v : {"rusage[mem=100]", "rusage[mem=200||swp=1]"})
        ASSERT_EQ(sortBySections(v, st.merged, st.firstMerge, st.counts, &resReqRusageAlts.alts,
                                 &resReqRusageAlts.count),
                  0);
    freeResReqMergeState(&st);
    EXPECT_EQ(resReqRusageAlts.count, 2);

    ASSERT_EQ(resetRusageAltList(&resReqRusageAlts), 0);
    EXPECT_EQ(resReqRusageAlts.count, 0);
    // An empty list is still an allocated array whose first entry is null, not a null pointer.
    ASSERT_NE(resReqRusageAlts.alts, nullptr);
    EXPECT_EQ(resReqRusageAlts.alts[0], nullptr);

    initResReqMergeState(&st);
    for (const char *v : {"rusage[a]", "rusage[b]"})
        ASSERT_EQ(sortBySections(v, st.merged, st.firstMerge, st.counts, &resReqRusageAlts.alts,
                                 &resReqRusageAlts.count),
                  0);
    // With the two earlier alternatives still in the list, the result would hold mem=100 and "||";
    // a plain "a,b" shows that the merge started from nothing.
    EXPECT_STREQ(st.merged[RES_REQ_RUSAGE], "a,b");
    freeResReqMergeState(&st);
    freeRusageAltList(&resReqRusageAlts);
}

// slots must stand as a whole word, at the start or after ":", "," or "|", with blanks allowed
// before the "=". That rules out maxslots, slots2 and slotsslots. The "!" check returns 1 when
// there is no "!" beyond the first character, and the flag tells whether one is there. "!!ut"
// fails because of its second "!" and reports 0 in the flag as well.
TEST(ResReqChecks, ValueChecks) {
    const struct {
        const char *text;
        int slots;
        int bang;
        int bangAtStart;
    } cases[] = {
        {"slots=2", 1, 1, 0},    {"maxslots=2", 0, 1, 0}, {"mem=1:slots", 1, 1, 0},
        {"a,slots =1", 1, 1, 0}, {"x|slots", 1, 1, 0},    {"slots2", 0, 1, 0},
        {"slotsslots", 0, 1, 0}, {"!r15s:ut", 0, 1, 1},   {"ut:!r15s", 0, 0, 0},
        {"!!ut", 0, 0, 0},       {"", 0, 1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(hasSlotsKeyword(c.text), c.slots);
        // Starts at -1, a value no row expects, so the function has to set the flag in every case,
        // the refused ones included.
        int atStart = -1;
        EXPECT_EQ(checkBangAtStart(c.text, &atStart), c.bang);
        EXPECT_EQ(atStart, c.bangAtStart);
    }

    char phased[] = "rusage[mem=(100 50)] select[a]";
    // The argument is writable, so the text is compared again after each call. Parentheses count
    // only inside the rusage section: the "(a)" in the select section of the next text does not
    // make it multi-phase.
    EXPECT_EQ(isMultiPhaseRusage(phased), 1);
    EXPECT_STREQ(phased, "rusage[mem=(100 50)] select[a]");
    char plain[] = "rusage[mem=100] select[(a)]";
    EXPECT_EQ(isMultiPhaseRusage(plain), 0);
    EXPECT_STREQ(plain, "rusage[mem=100] select[(a)]");
    char none[] = "select[(a)]";
    EXPECT_EQ(isMultiPhaseRusage(none), 0);
    EXPECT_EQ(isCompoundResReq("2*{select[a]}"), 1);
    // An opening brace is not enough; without its closing partner the text is not taken as
    // compound.
    EXPECT_EQ(isCompoundResReq("{select[a]"), 0);
    EXPECT_EQ(isCompoundResReq("select[a]"), 0);
}

// Here 1 means compatible and 0 a conflict, the reverse of the merge functions, where 0 is
// success. Compound or multi-phase texts are fine as long as there is one -R value, and when both
// apply the compound message is the one given.
TEST(ResReqChecks, SeveralValuesWithCompoundOrMultiPhase) {
    const struct {
        int several, compound, phased;
        int rc;
        const char *msg;
    } cases[] = {
        {1, 1, 0, 0,
         "Compound and alternative resource requirement cannot work with multiple -R options"},
        {1, 1, 1, 0,
         "Compound and alternative resource requirement cannot work with multiple -R options"},
        {1, 0, 1, 0, "Multi-phase resource requirement cannot work with multiple -R options"},
        {0, 1, 1, 1, ""},
        {1, 0, 0, 1, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.msg);
        char buf[RES_REQ_MSG_SIZE] = "";
        EXPECT_EQ(checkMultiResReqCompat(c.several, c.compound, c.phased, buf), c.rc);
        EXPECT_STREQ(buf, c.msg);
        testing::internal::CaptureStderr();
        // Without a buffer the same message goes to stderr, with no newline added. Compatible rows
        // must leave both the buffer and stderr empty.
        EXPECT_EQ(checkMultiResReqCompat(c.several, c.compound, c.phased, nullptr), c.rc);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.msg);
    }
}

TEST(ResReqChecks, DashAndEmptyValues) {
    const struct {
        const char *arg;
        const char *result;
    } cases[] = {
        {"-", "type == any"}, {"  -\t", "type == any"}, {"", "select[]"},
        {"   ", "select[]"},  {" mem>1 ", "mem>1"},     {"--", "--"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arg);
        std::string arg = c.arg;
        // Returns a new string that the caller frees, also when nothing was replaced. Only a
        // single dash between blanks stands for "type == any"; "--" is kept. A blank value becomes
        // "select[]", an explicitly empty section that gives way to another value's select text in
        // a merge.
        char *r = replaceDashwithTypeEqualAny(arg.data());
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(r, c.result);
        std::free(r);
    }
    EXPECT_EQ(replaceDashwithTypeEqualAny(nullptr), nullptr);
}

TEST(ResReqHelpers, TrimBlankJoinAndCopy) {
    const struct {
        const char *text;
        const char *trimmed;
        int blank;
    } cases[] = {
        {"  a b \t\r\n", "a b", 0},
        {"a", "a", 0},
        {" \v\f ", "", 1},
        {"", "", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        std::string t = c.text;
        EXPECT_EQ(isBlankStr(c.text), c.blank);
        trimWhiteSpace(t.data());
        EXPECT_STREQ(t.c_str(), c.trimmed);
        // Blank text gives null and not an empty string, so a caller must check the result before
        // using it. The in-place trim, by contrast, leaves an empty string.
        char *d = dupTrimWs(c.text);
        if (c.blank) {
            EXPECT_EQ(d, nullptr);
        } else {
            EXPECT_STREQ(d, c.trimmed);
        }
        std::free(d);
    }
    EXPECT_EQ(isBlankStr(nullptr), 1);
    EXPECT_EQ(dupTrimWs(nullptr), nullptr);
    trimWhiteSpace(nullptr);

    char *s = catWithBlank(nullptr, "/a");
    EXPECT_STREQ(s, "/a");
    // The result takes the place of the first argument, which must not be used or freed any more.
    // That is why s is assigned anew and freed once at the end. Adding null gives back the same
    // pointer.
    s = catWithBlank(s, "/b c");
    EXPECT_STREQ(s, "/a /b c");
    EXPECT_EQ(catWithBlank(s, nullptr), s);
    std::free(s);
    EXPECT_EQ(catWithBlank(nullptr, nullptr), nullptr);
}

// Every name needs its own "~": the missing one before b fails the whole value. The arrays are not
// freed here, and the same variables are handed to the next call.
TEST(ResReqHelpers, ExcludedUserGroups) {
    char **groups = nullptr;
    int count = 0;
    ASSERT_EQ(parseExclUserGroups("~a  ~b", &groups, &count), 0);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(groups[0], "a");
    EXPECT_STREQ(groups[1], "b");

    zjqerrno = 0;
    EXPECT_EQ(parseExclUserGroups("~a b", &groups, &count), -1);
    EXPECT_EQ(zjqerrno, 830);

    // Names are cut to 64 characters; the array grows past 64 names.
    std::string value = "~" + std::string(70, 'g');
    for (int i = 0; i < 70; i++) value += " ~n" + std::to_string(i);
    // 71 names: the long one at index 0, cut from 70 to 64 characters, then n0 to n69 at indexes 1
    // to 70. The empty value afterwards succeeds and must bring the count back to 0.
    ASSERT_EQ(parseExclUserGroups(value.c_str(), &groups, &count), 0);
    ASSERT_EQ(count, 71);
    EXPECT_EQ(std::string(groups[0]), std::string(64, 'g'));
    EXPECT_STREQ(groups[70], "n69");
    ASSERT_EQ(parseExclUserGroups("", &groups, &count), 0);
    EXPECT_EQ(count, 0);
}

}  // namespace
