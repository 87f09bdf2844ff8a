// Tests of the client-side resource requirement checks: simple, compound and
// alternative requirements, the memory and swap maxima they report, and
// the classification and splitting underneath.
#include "batchlib/submit/res_req_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "batchlib/records/submit_job_req.h"
#include "batchlib/submit/compound_res_req.h"

namespace {

// A rusage section of n terms.
std::string rusageTerms(int n) {
    std::string text = "rusage[";
    // Terms are joined by commas, so n = 2 gives "rusage[mem=1,mem=1]". The two calls below use
    // 255 and 256 terms, the last accepted count and the first refused one.
    for (int i = 0; i < n; ++i) text += i == 0 ? "mem=1" : ",mem=1";
    return text + "]";
}

// One row of the tables below. chkResReq has a default, so a row may stop after swp; rows that
// fail still fill mem and swp with zeros, which are not looked at.
struct MaxCase {
    std::string text;
    int rc;
    float mem;  // checked only on success
    float swp;
    bool chkResReq = false;  // options3 bit 0x2000
};

// Each row gets its own zeroed request and zeroed maxima, so no row can pass on values left by the
// row before it. The maxima are compared only when rc is 0, because a failing check may already
// have raised them.
void runMaxCases(const std::vector<MaxCase> &cases) {
    for (const auto &c : cases) {
        // The trace is cut to 60 characters because the generated rows are long: 256 terms make a
        // text of 1543 characters.
        SCOPED_TRACE(c.text.substr(0, 60));
        submitJobReq req{};
        req.options3 = c.chkResReq ? ZJQ_SUB3_CHK_RESREQ : 0;
        float maxVal[2] = {0, 0};
        // The copy shows that the check leaves the caller's text as it was, on success and on
        // failure alike.
        const std::string before = c.text;
        EXPECT_EQ(getMaxValFromRusage_r(c.text.c_str(), &req, maxVal), c.rc);
        EXPECT_EQ(c.text, before);
        if (c.rc == 0) {
            EXPECT_FLOAT_EQ(maxVal[0], c.mem);
            EXPECT_FLOAT_EQ(maxVal[1], c.swp);
        }
    }
}

TEST(ResReqCheck, SimpleRequirementsGiveTheirMaxima) {
    // Each resource gets its own maximum over phases and alternatives. In "mem=5:swp=3 || mem=6"
    // mem becomes 6 from the second alternative while swp stays 3 from the first, and "(100 200
    // 50)" gives 200. "swap" feeds the same slot as "swp", and ":" and "," both separate terms. A
    // mem value takes no unit, so 100MB fails, while a duration takes one after a whole number:
    // 10m passes and 1.5h does not.
    runMaxCases({
        {"select[type==any] rusage[mem=100:swp=50]", 0, 100, 50},
        {"rusage[mem=(100 200 50):swap=10]", 0, 200, 10},
        {"rusage[mem=5,swp=3]", 0, 5, 3},
        {"rusage[mem=5:swp=3 || mem=6]", 0, 6, 3},
        {"rusage[mem=100||mem=300]", 0, 300, 0},
        {"rusage[-mem=5]", 0, 5, 0},
        {"rusage[ut=0.5:mem=10]", 0, 10, 0},
        {"rusage[mem=10:threshold=5]", 0, 10, 0},
        {"rusage[duration=10m:mem=5]", 0, 5, 0},
        {"rusage[duration=(10 20h)]", 0, 0, 0},
        {"rusage[mem=2147483520]", 0, 2147483520.0f, 0},  // the largest float below 2^31
        {"select[a&&b] rusage[mem=3]", 0, 3, 0},
        {"\"rusage[mem=4]\"", 0, 4, 0},
        {"", 0, 0, 0},
        {"type==any order[ut] rusage[mem=1] span[hosts=1] same[type] cu[type=x] filter[f]", 0, 1,
         0},
        // The single "|" of an affinity section does not count.
        {"rusage[mem=20] affinity[a|b]", 0, 20, 0},
        // Refused by the new splitter (a duplicate section, trailing text),
        // taken by the older one.
        {"select[a] select[b] rusage[mem=7]", 0, 7, 0},
        {"rusage[mem=10] type==any", 0, 10, 0},
        {rusageTerms(255), 0, 1, 0},
        {rusageTerms(256), -1, 0, 0},
        // With the request's check bit only the sections are split.
        {"rusage[mem=abc]", 0, 0, 0, true},
        {"rusage[mem=abc]", -1, 0, 0},
        {"rusage[mem=100|mem=300]", -1, 0, 0},
        {"rusage[mem=1|||mem=2]", -1, 0, 0},
        {"a&b", -1, 0, 0},
        {"rusage[mem=100MB]", -1, 0, 0},
        {"rusage[mem=-1]", -1, 0, 0},
        {"rusage[mem=2147483647]", -1, 0, 0},  // rounds to 2^31 as a float
        {"rusage[mem]", -1, 0, 0},
        {"rusage[mem=(100 abc)]", -1, 0, 0},
        {"rusage[mem=()]", -1, 0, 0},
        {"rusage[mem=(100]", -1, 0, 0},
        {"rusage[mem=10:threshold=(1 2)]", -1, 0, 0},
        {"rusage[duration=1.5h]", -1, 0, 0},
        {"rusage[duration=(10 20hx)]", -1, 0, 0},
        {"rusage[duration=(1.5)]", -1, 0, 0},
        {"rusage[mem=10", -1, 0, 0},
        {"{a", -1, 0, 0},
    });
}

TEST(ResReqCheck, CompoundAndAlternativeRequirementsGiveTheirMaxima) {
    // The counts of a compound text must add up within an int: 2147483646 + 1 is exactly
    // 2147483647 and passes, while 2147483647 + 1 is refused. The last term may go without a
    // count, but the first of several may not. For alternatives the first takes no delay, and
    // later delays may repeat but not fall: @10 then @10 passes, @10 then @5 fails, and so does a
    // missing delay after @10. A "||" inside a term's rusage is refused in both forms.
    runMaxCases({
        {"2*{rusage[mem=100]} + {rusage[mem=300:swp=10]}", 0, 300, 10},
        {"'2*{rusage[mem=8]}'", 0, 8, 0},
        {"{2*{rusage[mem=5]} + {select[a]}} same[type]", 0, 5, 0},
        {"same[type] {2*{rusage[mem=5]} + {select[a]}}", 0, 5, 0},
        {"2147483646*{a} + 1*{b}", 0, 0, 0},
        {"{rusage[mem=1]} + 2*{rusage[mem=2]}", -1, 0, 0},
        {"0*{mem>1}", -1, 0, 0},
        {"-2*{a}", -1, 0, 0},
        {"same[:] {2*{a}}", -1, 0, 0},
        {"same[type] {2*{a}} same[model]", -1, 0, 0},
        {"2*{{a}}", -1, 0, 0},
        {"2*{rusage[mem=1||mem=2]}", -1, 0, 0},
        {"2147483647*{a} + 1*{b}", -1, 0, 0},
        {"2*{a} +", -1, 0, 0},
        {"2*{a} 3*{b}", -1, 0, 0},
        {"2*{ }", -1, 0, 0},

        {"{rusage[mem=10]} || {rusage[mem=20]}@10", 0, 20, 0},
        {"{a} || {b}@10 || {c}@10", 0, 0, 0},
        {"{2*{rusage[mem=5]} + {b}} || {rusage[mem=1]}", 0, 5, 0},
        {"{same[type] {{rusage[mem=4]}}} || {b}", 0, 4, 0},
        {"{same[type] {2*{rusage[mem=6]}}} || {b}", 0, 6, 0},
        {"{{2*{a} + {b}} same[type]} || {c}@30", 0, 0, 0},
        {"{a}@5 || {b}", -1, 0, 0},
        {"{a} || {b}@10 || {c}@5", -1, 0, 0},
        {"{a} || {b}@10 || {c}", -1, 0, 0},
        {"{a} || {b}@", -1, 0, 0},
        {"{same[type] {{a} + {b}}} || {c}", -1, 0, 0},
        {"{rusage[mem=1||mem=2]} || {b}", -1, 0, 0},
        {"{ } || {b}", -1, 0, 0},
        {"{a} || {b} junk", -1, 0, 0},
    });
}

// Each call leaves out one argument and keeps the other two valid, so each null is shown to fail
// by itself with -1.
TEST(ResReqCheck, MissingArgumentsFail) {
    submitJobReq req{};
    float maxVal[2] = {0, 0};
    EXPECT_EQ(getMaxValFromRusage_r(nullptr, &req, maxVal), -1);
    EXPECT_EQ(getMaxValFromRusage_r("rusage[mem=1]", nullptr, maxVal), -1);
    EXPECT_EQ(getMaxValFromRusage_r("rusage[mem=1]", &req, nullptr), -1);
}

// The maxima are raised term by term while the text is read. mem=50 and swp=2 are stored before
// foo is refused, so after a -1 the caller must not take the array for untouched.
TEST(ResReqCheck, MaximaRaisedBeforeAFailureStay) {
    submitJobReq req{};
    float maxVal[2] = {0, 0};
    EXPECT_EQ(getMaxValFromRusage_r("rusage[mem=50:swp=2:foo]", &req, maxVal), -1);
    EXPECT_FLOAT_EQ(maxVal[0], 50);
    EXPECT_FLOAT_EQ(maxVal[1], 2);
    // The check only raises what the caller preset.
    float preset[2] = {500, 500};
    EXPECT_EQ(getMaxValFromRusage_r("rusage[mem=50:swp=2]", &req, preset), 0);
    // The text asks for 50, below the preset 500, so the slot keeps 500. A caller that wants the
    // maxima of one text alone has to zero the array first.
    EXPECT_FLOAT_EQ(preset[0], 500);
}

// A "||" makes a text alternative only between braced terms. Inside the braces of
// "2*{rusage[mem=1||mem=2]}" it does not count, and in "{a} || b" the right side has no brace, so
// both are compound. Classification looks at the outer form only: "{a}@5 ||{b}" is alternative
// here although the check later refuses its delay.
TEST(ResReqCheck, Classification) {
    const struct {
        const char *text;
        int cls;
    } cases[] = {
        {"select[a||b]", RESREQ_CLASS_SIMPLE},
        {"{a} || {b}", RESREQ_CLASS_ALTERNATIVE},
        {"{a}@5 ||{b}", RESREQ_CLASS_ALTERNATIVE},
        {"{a} + {b}", RESREQ_CLASS_COMPOUND},
        {"2*{rusage[mem=1||mem=2]}", RESREQ_CLASS_COMPOUND},
        {"{a} || b", RESREQ_CLASS_COMPOUND},
        {"a|b", RESREQ_CLASS_SINGLE_BAR},
        {"a&b", RESREQ_CLASS_SINGLE_AMP},
        {"a&&b || c", RESREQ_CLASS_SIMPLE},
        {"{a", RESREQ_CLASS_UNBALANCED},
        {"a}", RESREQ_CLASS_UNBALANCED},
        {"rusage[x] affinity[a|b&c]", RESREQ_CLASS_SIMPLE},
        {"affinity [a|b] rusage[x]", RESREQ_CLASS_SIMPLE},
        {"affinityx|y", RESREQ_CLASS_SINGLE_BAR},
        // An unclosed affinity section skips the "|" scan only.
        {"affinity[a|b", RESREQ_CLASS_SIMPLE},
        {"affinity[a&b", RESREQ_CLASS_SINGLE_AMP},
    };
    for (const auto &c : cases) EXPECT_EQ(checkResReqStr_r(c.text), c.cls) << c.text;
}

// The slots are never freed here, and each result is read before the next split. They point into
// memory the splitter keeps, so a caller that needs a text for longer must copy it.
TEST(ResReqCheck, SplittersFillTheSectionTable) {
    char *slots[RESREQ_NSECTIONS];
    // Text in front of the first keyword becomes the select section, and blanks inside the
    // brackets are trimmed. A section that is not written gives an empty string, not null, so
    // slots can be read without a null check after a successful split.
    ASSERT_EQ(parseSection_new_r(" type==any  rusage[ mem=1 ] order[ut]", slots), 0);
    EXPECT_STREQ(slots[RESREQ_SELECT], "type==any");
    EXPECT_STREQ(slots[RESREQ_RUSAGE], "mem=1");
    EXPECT_STREQ(slots[RESREQ_ORDER], "ut");
    EXPECT_STREQ(slots[RESREQ_SPAN], "");
    // Keywords open a section only at the start or after a blank or "]".
    ASSERT_EQ(parseSection_new_r("select[defined(same)]same[type]", slots), 0);
    EXPECT_STREQ(slots[RESREQ_SELECT], "defined(same)");
    EXPECT_STREQ(slots[RESREQ_SAME], "type");
    EXPECT_EQ(parseSection_new_r("a select[b]", slots), RESREQ_ERR_SYNTAX);  // select twice
    EXPECT_EQ(parseSection_new_r("select[a] b", slots), RESREQ_ERR_SYNTAX);
    EXPECT_EQ(parseSection_new_r("select[a", slots), RESREQ_ERR_SYNTAX);
    EXPECT_EQ(parseSection_new_r(nullptr, slots), RESREQ_ERR_SYNTAX);
    // A quote with no partner is kept as ordinary text and ends up in the select slot.
    ASSERT_EQ(parseSection_new_r("\"", slots), 0);
    EXPECT_STREQ(slots[RESREQ_SELECT], "\"");

    // The older splitter keeps the first of two select sections, "a", where parseSection_new_r
    // reports a syntax error. It does not take everything, though: a section without its "]" still
    // fails below.
    ASSERT_EQ(parseSection_r("select[a] select[b] rusage[mem=7]  ", slots), 0);
    EXPECT_STREQ(slots[RESREQ_SELECT], "a");
    EXPECT_STREQ(slots[RESREQ_RUSAGE], "mem=7");
    ASSERT_EQ(parseSection_r("type==any  rusage[mem=7]", slots), 0);
    EXPECT_STREQ(slots[RESREQ_SELECT], "type==any");
    EXPECT_EQ(parseSection_r("rusage[mem=7", slots), RESREQ_ERR_SYNTAX);
    // A longer text after a shorter one grows the buffer.
    const std::string longText = "select[" + std::string(5000, 'x') + "]";
    ASSERT_EQ(parseSection_r(longText.c_str(), slots), 0);
    EXPECT_EQ(std::string(slots[RESREQ_SELECT]).size(), 5000u);
}

TEST(ResReqCheck, CompoundChecksRestoreTheirText) {
    // The list mixes accepted and refused texts. "2*{{a}}" and "{a}@5 || {b}" fail their checks,
    // so the text has to be put back on the error path as well as on the normal one.
    for (const char *text : {"{2*{rusage[mem=5]} + {select[a]}} same[type]", "2*{{a}}",
                             "{same[type] {{rusage[mem=4]}}} || {b}", "{a}@5 || {b}"}) {
        SCOPED_TRACE(text);
        std::string buf = text;
        float maxVal[2] = {0, 0};
        // Each text goes to the check for its own class. The results are ignored because only the
        // state of the buffer matters here; the tables above cover the return codes.
        if (checkResReqStr_r(text) == RESREQ_CLASS_ALTERNATIVE)
            checkAlternativeResReq_r(buf.data(), maxVal, 0x67);
        else
            checkCompoundResReq_r(buf.data(), maxVal, 0x67);
        EXPECT_EQ(buf, text);
    }
}

TEST(ResReqCheck, TermReaders) {
    // The readers take char *, so the texts are arrays and not literals. Blanks around the count,
    // the "*" and the body are skipped, while the one inside "a b" stays.
    char text[] = " 12 * { a b } + {c}";
    int count = 0;
    char *term = nullptr;
    char *next = nullptr;
    ASSERT_EQ(getNextResTerm_r(text, &count, &term, &next), 0);
    EXPECT_EQ(count, 12);
    EXPECT_STREQ(term, "a b");
    EXPECT_STREQ(next, " + {c}");
    // next stands right behind the closing brace, at " + {c}". Adding 3 steps over the blank, the
    // "+" and the second blank, because the reader expects to start at a term. A term without a
    // count reports -1, which cannot be mixed up with a written count.
    ASSERT_EQ(getNextResTerm_r(next + 3, &count, &term, &next), 0);
    EXPECT_EQ(count, -1);
    EXPECT_STREQ(term, "c");
    char bad[] = "2 . {a}";
    EXPECT_EQ(getNextResTerm_r(bad, &count, &term, &next), -1);

    char alt[] = "{ 3*{a} + {b} } @ 20 || {c}";
    int delay = 0;
    char *body = nullptr;
    ASSERT_EQ(getNextAlternativeResTerm_r(alt, &count, &delay, &body, &next), 0);
    EXPECT_STREQ(body, "3*{a} + {b}");
    EXPECT_EQ(count, -1);  // several terms: no count
    EXPECT_EQ(delay, 20);
    EXPECT_STREQ(next, " || {c}");
    char single[] = "{4*{x}}";
    // A body holding one counted term is unwrapped: "{4*{x}}" gives "x" with count 4, not "4*{x}".
    // The delay still holds 20 from the call before, so the -1 shows that the reader sets it when
    // there is no "@".
    ASSERT_EQ(getNextAlternativeResTerm_r(single, &count, &delay, &body, &next), 0);
    EXPECT_STREQ(body, "x");
    EXPECT_EQ(count, 4);
    EXPECT_EQ(delay, -1);
    char noDigits[] = "{a}@ ";
    EXPECT_EQ(getNextAlternativeResTerm_r(noDigits, &count, &delay, &body, &next),
              RESREQ_ERR_MEMORY);

    const char ends[] = "{a}@5 || {b} || c";
    // Offset 6 is the first "||", followed by "{b}", and offset 13 is the second, followed by a
    // bare c. The end of the string also counts as the end of a term.
    EXPECT_EQ(isAlternativeTermEnd_r(ends, ends + 6), 1);
    EXPECT_EQ(isAlternativeTermEnd_r(ends, ends + 13), 0);  // no "{" after it
    EXPECT_EQ(isAlternativeTermEnd_r(ends, ends + std::strlen(ends)), 1);

    // Blanks around the section are allowed but other text is not, and at least one name is
    // needed: "same[:]" holds a separator and no name.
    EXPECT_EQ(isGlobalSameSection_r("  same[type:model] "), 1);
    EXPECT_EQ(isGlobalSameSection_r("same[]"), 0);
    EXPECT_EQ(isGlobalSameSection_r("same[:]"), 0);
    EXPECT_EQ(isGlobalSameSection_r("same[a] x"), 0);
    EXPECT_EQ(isGlobalSameSection_r("select[a]"), 0);
}

}  // namespace
