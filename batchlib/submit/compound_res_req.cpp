// Checks of compound and alternative resource requirements: the text is
// taken apart into simple pieces (with an optional global same section put
// aside) and every piece goes through the simple check.
#include "batchlib/submit/compound_res_req.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/units.h"
#include "batchlib/submit/res_req_check.h"

namespace {

// The texts of the last term and the last alternative body returned.
char *compoundTermBuf = nullptr;
// Each buffer belongs to the function that fills it, which frees it at the start of its next call.
// A caller must therefore not free the returned text, and must finish with it before asking for
// the next term or alternative. With two buffers, reading the terms of an alternative leaves the
// body text of that alternative alive.
char *compoundBodyBuf = nullptr;

// Compares against a fixed set, so the locale has no effect and a negative char is harmless,
// unlike with isspace.
bool compoundIsWhite(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool compoundIsDigit(char c) {
    return c >= '0' && c <= '9';
}

const char *compoundOrNull(const char *text) {
    return text != nullptr ? text : "NULL";
}

char *compoundSkipWhite(char *p) {
    while (compoundIsWhite(*p)) ++p;
    return p;
}

// The last occurrence of word in text, or null.
char *compoundLastOf(char *text, const char *word) {
    char *last = nullptr;
    for (char *at = std::strstr(text, word); at != nullptr; at = std::strstr(at + 1, word))
        last = at;
    return last;
}

// A new zero-filled copy of [from, to), or null.
char *compoundCopyRange(const char *from, const char *to) {
    // The range must satisfy from <= to. The extra byte from the zero-filled allocation is the
    // terminator, so memcpy copies only the len characters. The caller frees the result.
    const size_t len = static_cast<size_t>(to - from);
    auto *copy = static_cast<char *>(resReqCalloc_r(len + 1, 1, "compoundCopyRange"));
    if (copy != nullptr)
        std::memcpy(copy, from, len);
    return copy;
}

// Overwrites with spaces instead of closing the gap, so the text keeps its length and the pointers
// already taken into it stay valid. The parsers skip the spaces later.
void compoundBlank(char *from, char *to) {
    for (char *p = from; p < to; ++p) *p = ' ';
}

bool compoundOnlyWhite(const char *from, const char *to) {
    for (const char *p = from; p < to; ++p) {
        if (!compoundIsWhite(*p))
            return false;
    }
    return true;
}

// isGlobalSameSection_r over [from, to).
bool compoundIsSameRange(const char *from, const char *to) {
    // isGlobalSameSection_r reads up to the terminator, so a section in the middle of a longer
    // text has to be copied out first. A failed allocation gives the same answer as a range that
    // is no section.
    char *copy = compoundCopyRange(from, to);
    if (copy == nullptr)
        return false;
    const bool yes = isGlobalSameSection_r(copy) != 0;
    std::free(copy);
    return yes;
}

// A count or delay text as an int: a complete int without a range error.
bool compoundIntOf(const char *text, int *value) {
    if (!isIntStr(text))
        return false;
    // strtol sets errno on a range error but does not clear it on success, so an older ERANGE
    // would otherwise reject a good number. The INT limits are tested separately because long can
    // be wider than int.
    errno = 0;
    const long v = std::strtol(text, nullptr, 10);
    if (errno == ERANGE || v > INT_MAX || v < INT_MIN)
        return false;
    *value = static_cast<int>(v);
    return true;
}

// A new text made by printf, or null.
char *compoundFormat(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
char *compoundFormat(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    // The first pass only measures, and n leaves out the terminator. It also uses up the argument
    // list, which is why va_start is called again before the pass that writes.
    const int n = std::vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    if (n < 0)
        return nullptr;
    auto *out = static_cast<char *>(resReqMalloc_r(static_cast<size_t>(n) + 1, "compoundFormat"));
    if (out == nullptr)
        return nullptr;
    va_start(ap, fmt);
    std::vsnprintf(out, static_cast<size_t>(n) + 1, fmt, ap);
    va_end(ap);
    return out;
}

}  // namespace

// Trims in place: white space at both ends becomes terminators and *text moves to the first other
// character. Whoever owns the block must keep its original address for free. A text of white space
// only ends as an empty string with result -1, the same result as for a null pointer.
int trimTextCursor_r(char **text) {
    if (text == nullptr || *text == nullptr)
        return -1;
    char *p = *text;
    while (compoundIsWhite(*p)) *p++ = '\0';
    char *end = p + std::strlen(p);
    while (end > p && compoundIsWhite(end[-1])) *--end = '\0';
    *text = p;
    return *p != '\0' ? 0 : -1;
}

// Accepts optional white space, "same", spaces, a non-empty bracket content and then only white
// space. So "same[type]" and " same [type] " give 1, while "same[]", "same[:]" and "same[type] x"
// give 0. Between the word and the bracket only blanks are skipped, so a tab there gives 0.
int isGlobalSameSection_r(const char *text) {
    if (text == nullptr)
        return 0;
    const char *p = text;
    while (compoundIsWhite(*p)) ++p;
    if (std::strncmp(p, "same", 4) != 0)
        return 0;
    p += 4;
    while (*p == ' ') ++p;
    if (*p != '[')
        return 0;
    const char *content = p + 1;
    const char *close = std::strchr(content, ']');
    if (close == nullptr)
        return 0;
    const size_t len = static_cast<size_t>(close - content);
    if (len == 0 || (len == 1 && content[0] == ':'))
        return 0;
    for (const char *q = close + 1; *q != '\0'; ++q) {
        if (!compoundIsWhite(*q))
            return 0;
    }
    return 1;
}

// Tells a "||" between alternatives from the "or" operator inside a requirement by looking at both
// sides. In "{a || b} || {c}" the first one follows "a" and gives 0, the second stands between "}"
// and "{" and gives 1. The start pointer bounds the backward walk. The end of the text counts as
// an end too.
int isAlternativeTermEnd_r(const char *start, const char *pos) {
    if (pos == nullptr || *pos == '\0')
        return 1;
    if (pos[0] != '|' || pos[1] != '|')
        return 0;
    const char *after = pos + 2;
    while (compoundIsWhite(*after)) ++after;
    if (*after != '{')
        return 0;
    const char *q = pos;
    while (q > start && compoundIsWhite(q[-1])) --q;
    if (q > start && q[-1] == '}')
        return 1;
    // "}" followed by "@" and digits.
    const char *digitsEnd = q;
    while (q > start && compoundIsDigit(q[-1])) --q;
    // Without digits there is no delay, and since the character before the "||" was not "}"
    // either, this cannot be the end of an alternative. With digits, an "@" and then a "}" must
    // precede them, as in "{a} @ 10 || {b}".
    if (q == digitsEnd)
        return 0;
    while (q > start && compoundIsWhite(q[-1])) --q;
    if (q == start || q[-1] != '@')
        return 0;
    --q;
    while (q > start && compoundIsWhite(q[-1])) --q;
    return q > start && q[-1] == '}' ? 1 : 0;
}

// Only checks a simple requirement: the text, maxVal and options go to checkResReq_r, and any
// nonzero result becomes -1. The kind, counts and delay passed by the callers have no influence on
// the result.
int genRTreeNode_r(const char *text, float *maxVal, int options, int /*kind*/, int /*count1*/,
                   int /*count2*/, int /*delay*/) {
    const bool trace = logClassOn(LC_TRACE | LC_RESREQ);
    if (trace)
        logMessage(LOG_DEBUG3, "%s: simpleResReq=%s", "genRTreeNode_r()", compoundOrNull(text));
    if (text == nullptr) {
        if (trace)
            logMessage(LOG_DEBUG, "%s: Empty resource requirement string", "genRTreeNode_r()");
        return -1;
    }
    if (checkResReq_r(text, maxVal, options) != 0) {
        if (trace)
            logMessage(LOG_DEBUG, "%s: %s(%s) failed.", "genRTreeNode_r()", "checkResReq", text);
        return -1;
    }
    return 0;
}

// Reads one term, "{body}" or "N*{body}", at pos without changing the text. For "2*{a} + {b}" it
// gives count 2, term "a" and next at " + {b}"; calling it again past the "+" gives count -1 and
// "b". The outputs are written only on success, and the separator after the term is left for the
// caller to judge.
int getNextResTerm_r(char *pos, int *count, char **term, char **next) {
    std::free(compoundTermBuf);
    compoundTermBuf = nullptr;
    if (pos == nullptr || count == nullptr || term == nullptr || next == nullptr) {
        if (logClassOn(LC_TRACE | LC_RESREQ))
            logMessage(LOG_DEBUG, "%s: Empty resource requirement string", "getNextResTerm_r()");
        return -1;
    }
    char *p = compoundSkipWhite(pos);
    if (*p == '-')
        return -1;
    char countText[32] = "";
    bool counted = false;
    if (compoundIsDigit(*p)) {
        char *digits = p;
        while (compoundIsDigit(*p)) ++p;
        const size_t n = static_cast<size_t>(p - digits);
        // The buffer holds at most 31 digits and the terminator. Longer runs are refused before
        // the memcpy, and compoundIntOf later refuses shorter ones that exceed an int.
        if (n >= sizeof countText)
            return -1;  // far beyond any int
        std::memcpy(countText, digits, n);
        countText[n] = '\0';
        counted = true;
        p = compoundSkipWhite(p);
        if (*p != '*')
            return -1;
        ++p;
    } else if (*p != '{') {
        return -1;
    }
    p = compoundSkipWhite(p);
    if (*p != '{')
        return -1;
    p = compoundSkipWhite(p + 1);
    char *close = std::strchr(p, '}');
    // White space after the "{" is already skipped, so this refuses "{}" and "{  }" alike.
    if (close == nullptr || close == p)
        return -1;
    // The first "}" closes the term only if no other "{" comes before it. Terms do not nest, so
    // "{a {b}}" is refused here instead of being cut at the wrong brace.
    char *nested = std::strchr(p, '{');
    if (nested != nullptr && nested < close)
        return -1;
    compoundTermBuf = compoundCopyRange(p, close);
    if (compoundTermBuf == nullptr) {
        logMessage(LOG_ERR, "%s: Memory allocation fail", "getNextResTerm_r()");
        return RESREQ_ERR_MEMORY;
    }
    // The value stays -1 for a term without a count, which is how the caller recognises one. A
    // written count of 0 is refused, so a successful call gives -1 or a positive number.
    int value = -1;
    if (counted && (!compoundIntOf(countText, &value) || value == 0))
        return -1;
    char *t = compoundTermBuf;
    if (trimTextCursor_r(&t) != 0)
        return -1;
    *term = t;
    *count = value;
    *next = close + 1;
    return 0;
}

// Looks for a same section before or after a braced group, as in "same[type] {1*{a}+2*{b}}" or
// "{1*{a}+2*{b}} same[type]". When found, the section and the group's outer braces are blanked in
// text, leaving "1*{a}+2*{b}", and *same receives a copy that the caller frees. Result 0 with
// *same null means there is no such section. After -1 the text may already be altered, so the
// caller needs its own copy to restore it.
int extractGlobalSame_r(char *text, char **same) {
    if (same != nullptr)
        *same = nullptr;
    if (text == nullptr || same == nullptr)
        return -1;
    char *firstOpen = std::strchr(text, '{');
    char *lastClose = std::strrchr(text, '}');
    char *firstSame = std::strstr(text, "same");
    char *lastSame = compoundLastOf(text, "same");
    // The word "same" can also occur inside a term, so it counts only outside the braces, and the
    // whole stretch before the first "{" or after the last "}" must form the section.
    const bool lead = firstSame != nullptr && firstOpen != nullptr && firstSame < firstOpen &&
                      compoundIsSameRange(text, firstOpen);
    const bool trail = lastSame != nullptr && lastClose != nullptr && lastSame > lastClose &&
                       isGlobalSameSection_r(lastClose + 1) != 0;
    if (lead && trail)
        return -1;
    if (lead || trail) {
        char *copy = nullptr;
        if (lead) {
            if (lastClose == nullptr || !compoundOnlyWhite(lastClose + 1, text + std::strlen(text)))
                return -1;
            copy = compoundCopyRange(text, firstOpen);
            if (copy == nullptr)
                return -1;
            compoundBlank(text, firstOpen);
        } else {
            // Besides requiring the group to come first, this guarantees that firstOpen is not
            // null and lies before lastClose when both are overwritten below.
            if (*compoundSkipWhite(text) != '{')
                return -1;
            char *end = text + std::strlen(text);
            copy = compoundCopyRange(lastClose + 1, end);
            if (copy == nullptr)
                return -1;
            compoundBlank(lastClose + 1, end);
        }
        *firstOpen = ' ';
        *lastClose = ' ';
        // The classification must come after the blanking: only what remains without the section
        // and the outer braces has to be a compound requirement.
        if (checkResReqStr_r(text) == RESREQ_CLASS_COMPOUND && isGlobalSameSection_r(copy)) {
            *same = copy;
            return 0;
        }
        std::free(copy);
        return -1;
    }
    // Without a global section the terms stand at the top level, so one level of braces is the
    // limit and "{{a}}" is refused. An unclosed "{" passes this loop, but getNextResTerm_r then
    // finds no "}" and refuses it.
    int depth = 0;
    for (const char *p = text; *p != '\0'; ++p) {
        if (*p == '{')
            ++depth;
        else if (*p == '}')
            --depth;
        if (depth < 0 || depth > 1)
            return -1;
    }
    return 0;
}

// Extracts the global section first, then takes the terms one after the other and checks each as a
// simple requirement. The text must be writable because extraction edits it in place. Once the
// copy exists every path ends at the restore below, so the caller gets its text back unchanged
// whatever the result.
int checkCompoundResReq_r(char *text, float *maxVal, int options) {
    const char *fn = "checkCompoundResReq_r()";
    const bool trace = logClassOn(LC_TRACE | LC_RESREQ);
    if (trace)
        logMessage(LOG_DEBUG3, "%s: resReq=%s", fn, compoundOrNull(text));
    if (text == nullptr) {
        if (trace)
            logMessage(LOG_DEBUG, "%s: Empty resource requirement string", fn);
        return -1;
    }
    if (std::strchr(text, '{') == nullptr && std::strchr(text, '}') == nullptr)
        return -1;
    const size_t len = std::strlen(text);
    char *saved = compoundCopyRange(text, text + len);
    if (saved == nullptr) {
        if (trace)
            logMessage(LOG_DEBUG, "%s: %s() failed.", fn, "strdup");
        return -1;
    }
    char *same = nullptr;
    char *defaultReq = nullptr;
    int rc = -1;
    do {
        if (extractGlobalSame_r(text, &same) != 0)
            break;
        // The section is checked as part of a simple requirement, for example "type==any
        // same[type]", so a fault in it is found even if all terms are good. Without a section
        // "type==any" alone is checked.
        defaultReq = same != nullptr ? compoundFormat("type==any %s", same)
                                     : compoundFormat("%s", "type==any");
        if (defaultReq == nullptr || genRTreeNode_r(defaultReq, maxVal, options | RESREQ_CHK_TERM,
                                                    RTREE_KIND_GLOBAL_SAME, 0, 0, 0) != 0) {
            if (trace)
                logMessage(LOG_DEBUG, "%s: %s() failed.", fn, "generateRTreeNode");
            break;
        }
        bool uncountedSeen = false;
        long long sum = 0;
        bool ok = true;
        char *p = text;
        for (;;) {
            p = compoundSkipWhite(p);
            if (*p == '\0')
                break;
            int count = -1;
            char *term = nullptr;
            char *next = nullptr;
            // A term without a count has to be the last one. "2*{a} + {b}" passes, but in "{a} +
            // 2*{b}" the flag is already set when the second term arrives, and the whole
            // requirement fails.
            if (getNextResTerm_r(p, &count, &term, &next) != 0 || uncountedSeen) {
                ok = false;
                break;
            }
            if (count < 0) {
                uncountedSeen = true;
            } else {
                // Each count fits an int but the total may not. Adding in a long long keeps the
                // sum exact, so the comparison with INT_MAX is reliable.
                sum += count;
                if (sum > INT_MAX) {
                    ok = false;
                    break;
                }
            }
            if (genRTreeNode_r(term, maxVal, options | RESREQ_CHK_TERM, RTREE_KIND_COUNTED, count,
                               count, 0) != 0) {
                if (trace)
                    logMessage(LOG_DEBUG, "%s: %s() failed.", fn, "genRTreeNode_r");
                ok = false;
                break;
            }
            p = compoundSkipWhite(next);
            if (*p == '\0')
                break;
            // Between terms exactly one "+" is allowed, and something must follow it: "1*{a} {b}"
            // and "1*{a} +" both fail.
            if (*p != '+' || *compoundSkipWhite(p + 1) == '\0') {
                ok = false;
                break;
            }
            ++p;
        }
        if (ok)
            rc = 0;
    } while (false);
    // The edits keep the length, so copying len + 1 bytes puts back every character and the
    // terminator.
    std::memcpy(text, saved, len + 1);
    std::free(saved);
    std::free(same);
    std::free(defaultReq);
    return rc;
}

// Works on the alternative at the start of text, taking a same section that stands beside an inner
// group. "{same[type] {2*{a}+1*{b}}}" is left as one pair of outer braces around "2*{a}+1*{b}" and
// spaces, the form getNextAlternativeResTerm_r can read. The section comes back as a copy the
// caller frees. Result 0 with *same null means no section; after -1 the text may be partly
// blanked.
int extractGlobalSame4Alt_r(char *text, char **same) {
    if (same != nullptr)
        *same = nullptr;
    if (text == nullptr || same == nullptr)
        return -1;
    char *outerOpen = nullptr;
    char *innerOpen = nullptr;
    char *innerClose = nullptr;
    char *outerClose = nullptr;
    int depth = 0;
    char *p = text;
    // Records the first brace of each sort: the outer and inner opening, the return to depth 1 and
    // the return to depth 0. In "{same[type] {2*{a}}}" the "{" before "a" makes depth 3, the
    // deepest allowed, and its "}" only returns to 2, so innerClose is the brace that ends the
    // group.
    for (; !isAlternativeTermEnd_r(text, p); ++p) {
        if (*p == '{') {
            if (depth == 3)
                break;
            ++depth;
            if (depth == 1 && outerOpen == nullptr)
                outerOpen = p;
            else if (depth == 2 && innerOpen == nullptr)
                innerOpen = p;
        } else if (*p == '}') {
            if (depth == 0)
                break;
            --depth;
            if (depth == 1 && innerClose == nullptr)
                innerClose = p;
            else if (depth == 0 && outerClose == nullptr)
                outerClose = p;
        }
        if (outerOpen != nullptr && innerOpen != nullptr && innerClose != nullptr &&
            outerClose != nullptr)
            break;
    }
    // A plain alternative such as "{a}" has no inner group and leaves here unchanged. Braces that
    // do not match up also leave here, and the term parser decides about them.
    if (depth != 0 || outerOpen == nullptr || innerOpen == nullptr || innerClose == nullptr ||
        outerClose == nullptr)
        return 0;
    const bool ordered = outerOpen < innerOpen && innerOpen < innerClose && innerClose < outerClose;
    char *firstSame = std::strstr(text, "same");
    // The search starts at innerClose because the word may also occur inside the group, where it
    // belongs to a term.
    char *sameAfterInner = std::strstr(innerClose, "same");
    const bool lead = ordered && firstSame != nullptr && firstSame > outerOpen &&
                      firstSame < innerOpen && compoundIsSameRange(outerOpen + 1, innerOpen);
    const bool trail = ordered && sameAfterInner != nullptr && sameAfterInner < outerClose &&
                       compoundIsSameRange(innerClose + 1, outerClose);
    if (lead && trail)
        return -1;
    if (!lead && !trail) {
        // With no section to remove, an alternative has at most two levels, its own braces and
        // those of its terms, as in "{2*{a}+1*{b}}".
        depth = 0;
        for (const char *q = text; !isAlternativeTermEnd_r(text, q); ++q) {
            if (*q == '{')
                ++depth;
            else if (*q == '}')
                --depth;
            if (depth < 0 || depth > 2)
                return -1;
        }
        return 0;
    }
    char *copy = nullptr;
    if (lead) {
        if (!compoundOnlyWhite(innerClose + 1, outerClose))
            return -1;
        copy = compoundCopyRange(outerOpen + 1, innerOpen);
        if (copy == nullptr)
            return -1;
        compoundBlank(outerOpen + 1, innerOpen);
    } else {
        if (!compoundOnlyWhite(outerOpen + 1, innerOpen))
            return -1;
        copy = compoundCopyRange(innerClose + 1, outerClose);
        if (copy == nullptr)
            return -1;
        compoundBlank(innerClose + 1, outerClose);
    }
    *innerOpen = ' ';
    *innerClose = ' ';
    // Test the alternative's inside alone: without its outer braces.
    *outerOpen = ' ';
    *outerClose = '\0';
    int rc = -1;
    if (checkResReqStr_r(text) == RESREQ_CLASS_COMPOUND && isGlobalSameSection_r(copy)) {
        char *first = compoundSkipWhite(outerOpen);
        // A group that starts with an uncounted term, as in "{same[type] {{a}}}", is now "{a}"
        // surrounded by spaces. Removing this pair too leaves a plain body, since
        // getNextAlternativeResTerm_r accepts inner braces only after a count.
        if (*first == '{') {
            char *last = std::strrchr(first, '}');
            *first = ' ';
            if (last != nullptr)
                *last = ' ';
        }
        rc = 0;
    }
    *outerOpen = '{';
    *outerClose = '}';
    if (rc != 0) {
        std::free(copy);
        return -1;
    }
    *same = copy;
    return 0;
}

// Reads one alternative with its optional "@" delay and leaves the text unchanged. "{2*{a}} @10 ||
// {b}" gives count 2, delay 10, body "a" and next at " || {b}". "{2*{a}+1*{b}}" gives count -1 and
// the whole "2*{a}+1*{b}" as body. A missing count or delay is reported as -1, and the outputs are
// written only on success.
int getNextAlternativeResTerm_r(char *pos, int *count, int *delay, char **body, char **next) {
    const char *fn = "getNextAlternativeResTerm_r";
    std::free(compoundBodyBuf);
    compoundBodyBuf = nullptr;
    if (pos == nullptr || count == nullptr || delay == nullptr || body == nullptr ||
        next == nullptr) {
        if (logClassOn(LC_TRACE | LC_RESREQ))
            logMessage(LOG_DEBUG, "%s: Empty resource requirement string", fn);
        return -1;
    }
    char *p = compoundSkipWhite(pos);
    if (*p != '{')
        return -1;
    p = compoundSkipWhite(p + 1);

    char countText[32] = "";
    bool counted = false;
    char *bodyStart = nullptr;
    char *bodyEnd = nullptr;
    char *closing = nullptr;  // the "}" that closes the alternative
    bool compound = false;
    // Digits alone do not make a compound body, since a simple requirement may begin with a
    // number. Only digits, "*" and "{" in that order select the term loop.
    if (compoundIsDigit(*p)) {
        char *q = p;
        while (compoundIsDigit(*q)) ++q;
        q = compoundSkipWhite(q);
        if (*q == '*' && *compoundSkipWhite(q + 1) == '{')
            compound = true;
    }
    if (compound) {
        int terms = 0;
        char *firstInside = nullptr;
        char *firstClose = nullptr;
        bodyStart = p;
        for (;;) {
            if (compoundIsDigit(*p)) {
                char *digits = p;
                while (compoundIsDigit(*p)) ++p;
                if (terms == 0) {
                    const size_t n = static_cast<size_t>(p - digits);
                    if (n >= sizeof countText)
                        return -1;
                    std::memcpy(countText, digits, n);
                    countText[n] = '\0';
                    counted = true;
                }
                p = compoundSkipWhite(p);
                if (*p != '*')
                    return -1;
                ++p;
            }
            // A count is reported only for a single term. As soon as a second term appears the
            // first count is dropped, because it stays inside the body text.
            if (terms > 0)
                counted = false;
            p = compoundSkipWhite(p);
            if (*p != '{')
                return -1;
            char *inside = p + 1;
            char *close = std::strchr(inside, '}');
            if (close == nullptr || close == inside)
                return -1;
            char *nested = std::strchr(inside, '{');
            if (nested != nullptr && nested < close)
                return -1;
            if (terms == 0) {
                firstInside = inside;
                firstClose = close;
            }
            ++terms;
            bodyEnd = close + 1;
            p = compoundSkipWhite(close + 1);
            if (*p == '+') {
                p = compoundSkipWhite(p + 1);
                if (*p == '\0')
                    return -1;
                continue;
            }
            // After a term only "+" or the alternative's own "}" may follow. That brace has to be
            // found by walking the terms, since the first "}" in the text closes a term.
            if (*p != '}')
                return -1;
            closing = p;
            break;
        }
        // A single counted term is unwrapped: for "{3*{a}}" the body is "a" and the 3 travels in
        // count. With more terms the body keeps all counts and braces.
        if (terms == 1) {
            bodyStart = firstInside;
            bodyEnd = firstClose;
        }
    } else {
        char *close = std::strchr(p, '}');
        if (close == nullptr || close == p)
            return -1;
        char *nested = std::strchr(p, '{');
        if (nested != nullptr && nested < close)
            return -1;
        bodyStart = p;
        bodyEnd = close;
        closing = close;
    }

    char *after = closing + 1;
    char delayText[32] = "";
    bool delayed = false;
    char *q = compoundSkipWhite(after);
    if (*q == '@') {
        q = compoundSkipWhite(q + 1);
        char *digits = q;
        while (compoundIsDigit(*q)) ++q;
        if (q == digits)
            return RESREQ_ERR_MEMORY;  // no digits after the "@"
        const size_t n = static_cast<size_t>(q - digits);
        if (n >= sizeof delayText)
            return -1;
        std::memcpy(delayText, digits, n);
        delayText[n] = '\0';
        delayed = true;
        // Moves past the digits so that *next points at the separator or the end. Without a delay
        // it stays directly behind the closing brace.
        after = q;
    }
    int countValue = -1;
    int delayValue = -1;
    if (counted && !compoundIntOf(countText, &countValue))
        return -1;
    if (delayed && !compoundIntOf(delayText, &delayValue))
        return -1;
    compoundBodyBuf = compoundCopyRange(bodyStart, bodyEnd);
    if (compoundBodyBuf == nullptr) {
        logMessage(LOG_ERR, "%s: Memory allocation fail", fn);
        return RESREQ_ERR_MEMORY;
    }
    char *t = compoundBodyBuf;
    if (trimTextCursor_r(&t) != 0)
        return -1;
    *body = t;
    *count = countValue;
    *delay = delayValue;
    *next = after;
    return 0;
}

// Handles the alternatives from left to right: the same section is taken out first, then the
// alternative is split into count, delay and body, and the body gets the simple or the compound
// check. The first failure ends the loop. The text must be writable, and it is restored before
// returning once the copy has been made.
int checkAlternativeResReq_r(char *text, float *maxVal, int options) {
    const char *fn = "checkAlternativeResReq_r";
    const bool trace = logClassOn(LC_TRACE | LC_RESREQ);
    if (trace)
        logMessage(LOG_DEBUG, "%s: resReq=%s", fn, compoundOrNull(text));
    if (text == nullptr || (std::strchr(text, '{') == nullptr && std::strchr(text, '}') == nullptr))
        return -1;
    if (genRTreeNode_r("type==any", maxVal, options | RESREQ_CHK_TERM, RTREE_KIND_DEFAULT, 0, 0,
                       0) != 0) {
        if (trace)
            logMessage(LOG_DEBUG, "%s: %s() failed.", fn, "generateRTreeNode");
        return -1;
    }
    const size_t len = std::strlen(text);
    char *saved = compoundCopyRange(text, text + len);
    if (saved == nullptr) {
        if (trace)
            logMessage(LOG_DEBUG, "%s: %s() failed.", fn, "strdup");
        return -1;
    }
    char *same = nullptr;
    int rc = 0;
    int previousDelay = 0;
    bool first = true;
    char *p = text;
    for (;;) {
        p = compoundSkipWhite(p);
        if (*p == '\0')
            break;
        if (trace)
            logMessage(LOG_DEBUG2, "%s: pRes=<%s>", fn, p);
        std::free(same);
        same = nullptr;
        // This must run before getNextAlternativeResTerm_r at the same position, which would
        // refuse the inner group of "{same[type] {2*{a}}}" as a nested brace.
        if (extractGlobalSame4Alt_r(p, &same) != 0) {
            if (trace)
                logMessage(LOG_DEBUG2, "%s: %s() failed.", fn, "extractGlobalSame4Alt_r");
            rc = -1;
            break;
        }
        int count = -1;
        int delay = -1;
        char *body = nullptr;
        char *next = nullptr;
        if (getNextAlternativeResTerm_r(p, &count, &delay, &body, &next) != 0) {
            if (trace)
                logMessage(LOG_DEBUG2, "%s: %s() failed.", fn, "getNextAlternativeResTerm_r");
            rc = -1;
            break;
        }
        if (body[0] != '\0') {
            const bool compoundBody = checkResReqStr_r(body) == RESREQ_CLASS_COMPOUND;
            int checked;
            if (compoundBody || same != nullptr) {
                // Rebuilds the section and body in the trailing form that extractGlobalSame_r
                // recognises. With same[type], body "2*{a}+1*{b}" gives "{2*{a}+1*{b}}
                // same[type]", body "a" with count 2 gives "{2*{a}} same[type]", and without a
                // count "{{a}} same[type]". A separate text is needed in each case because the
                // compound check edits its argument.
                char *req;
                if (same == nullptr)
                    req = compoundFormat("%s", body);
                else if (compoundBody)
                    req = compoundFormat("{%s} %s", body, same);
                else if (count > 0)
                    req = compoundFormat("{%d*{%s}} %s", count, body, same);
                else
                    req = compoundFormat("{{%s}} %s", body, same);
                checked = req != nullptr ? checkCompoundResReq_r(req, maxVal, options) : -1;
                std::free(req);
            } else {
                checked = genRTreeNode_r(body, maxVal, options | RESREQ_CHK_TERM,
                                         count > 0 ? RTREE_KIND_COUNTED : RTREE_KIND_UNCOUNTED,
                                         count, count, delay);
            }
            if (checked != 0) {
                if (trace)
                    logMessage(LOG_DEBUG, "%s: %s() failed.", fn, "genRTreeNode");
                rc = -1;
                break;
            }
        }
        // Delays: none on the first alternative, never decreasing after it.
        const int effective = delay > 0 ? delay : 0;
        // A missing delay counts as 0. "{a} || {b}@10 || {c}@20" passes, while "{a}@5" fails as
        // the first alternative, and "{a} || {b}@10 || {c}" fails because 0 is less than 10.
        if ((first && effective > 0) || effective < previousDelay) {
            rc = -1;
            break;
        }
        previousDelay = effective;
        first = false;
        p = compoundSkipWhite(next);
        if (*p == '\0')
            break;
        // Another alternative has to follow the "||", so "{a} ||" fails here rather than ending
        // the loop as a success.
        if (p[0] != '|' || p[1] != '|' || *compoundSkipWhite(p + 2) == '\0') {
            rc = -1;
            break;
        }
        p += 2;
    }
    // Brings back the sections and braces blanked in all alternatives visited so far, on failure
    // as well as on success.
    std::memcpy(text, saved, len + 1);
    std::free(saved);
    std::free(same);
    return rc;
}
