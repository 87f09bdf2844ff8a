// Host-name patterns and their regular-expression texts.
#include "batchlib/conf/host_patterns.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/conf/conf_line.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "batchlib/client/host_lists.h"
#include "batchlib/conf/hooks.h"
#include "batchlib/records/zjq_errno.h"

namespace {

// The tail of an expression whose word does not end in '*': the name ends
// there or continues with a domain.
const char domainTail[] = "($|[.].*)";
// Host names a pattern with several bracket groups may stand for when the
// rewrite splits it; a larger one is left unconvertible rather than spend
// minutes expanding it.
constexpr int SPLIT_NAME_LIMIT = 10000;

char *newText(const std::string &text) {
    char *copy = static_cast<char *>(std::malloc(text.size() + 1));
    if (copy != nullptr)
        std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

bool allDigits(const std::string &text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// A bound of a range as the converter takes it: 1 to 9 digits without a
// leading zero (a lone "0" allowed when zeroAllowed).
bool isPlainBound(const std::string &text, bool zeroAllowed) {
    if (!allDigits(text) || text.size() > 9)
        return false;
    if (text[0] == '0')
        return zeroAllowed && text.size() == 1;
    return true;
}

std::size_t rangeSeparator(const std::string &range) {
    return range.find_first_of("-:");
}

// The words of a text, blank-separated, each handed to fn.
template <class Fn>
void forEachWord(const std::string &text, Fn fn) {
    std::string work = text;
    char *cursor = work.data();
    for (char *word; (word = getNextWord(&cursor)) != nullptr;) fn(std::string(word));
}

}  // namespace

int isHostPattern(const char *word) {
    if (word == nullptr)
        return 0;
    if (std::strchr(word, '*') != nullptr)
        return 1;
    const char *open = std::strchr(word, '[');
    return open != nullptr && std::strchr(open, ']') != nullptr ? 1 : 0;
}

int hasSeveralBrackets(const char *word) {
    int n = 0;
    for (const char *p = word; p != nullptr && *p != '\0'; p++) n += *p == '[' || *p == ']';
    return n >= 3 ? 1 : 0;
}

int hasOneBracketGroup(const char *word) {
    const char *close = word != nullptr ? std::strchr(word, ']') : nullptr;
    return close != nullptr && std::strchr(close, '[') != nullptr ? 0 : 1;
}

char *getBracketPart(const char *word, int character) {
    if (word == nullptr)
        return nullptr;
    const char *open = std::strchr(word, '[');
    const char *close = std::strchr(word, ']');
    if (open == nullptr || close == nullptr || close < open)
        return nullptr;
    const std::string part(open, static_cast<std::size_t>(close - open) + 1);
    if (character != 0 && part.find(static_cast<char>(character)) == std::string::npos)
        return nullptr;
    return newText(part);
}

char *replaceAllStr(const char *text, const char *old, const char *replacement) {
    if (text == nullptr || old == nullptr || replacement == nullptr)
        return nullptr;
    std::string out = text;
    const std::size_t oldLen = std::strlen(old);
    const std::size_t newLen = std::strlen(replacement);
    for (std::size_t at = oldLen == 0 ? std::string::npos : out.find(old); at != std::string::npos;
         at = out.find(old, at + newLen))
        out.replace(at, oldLen, replacement);
    return newText(out);
}

char *mycat(char *string, const char *text, const char *caller) {
    const std::size_t have = string != nullptr ? std::strlen(string) : 0;
    const std::size_t add = text != nullptr ? std::strlen(text) : 0;
    char *grown = static_cast<char *>(std::realloc(string, have + add + 1));
    if (grown == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", caller != nullptr ? caller : "", "mycat");
        zjqerrno = ZJQE_NO_MEM;
        return string;
    }
    std::memcpy(grown + have, text != nullptr ? text : "", add + 1);
    return grown;
}

const char *digitClass(int a, int b) {
    static char text[32];
    if (a == b)
        std::snprintf(text, sizeof text, "%d", a);
    else
        std::snprintf(text, sizeof text, "[%d-%d]", a, b);
    return text;
}

const char *numRangeToRegExp(int lo, int hi) {
    static std::string out;
    out.clear();
    // Leading digits that lo and hi share.
    int digits = 0;
    for (int v = hi; v > 0; v /= 10) digits++;
    if (digits == 0)
        digits = 1;
    std::string prefix;
    {
        int h = hi;
        int l = lo;
        for (int i = 0; i < digits; i++, h /= 10, l /= 10) {
            if (h % 10 == l % 10)
                prefix.insert(prefix.begin(), static_cast<char>('0' + h % 10));
            else
                prefix.clear();
        }
    }
    if (!prefix.empty()) {
        digits -= static_cast<int>(prefix.size());
        out = prefix;
        int scale = 1;
        for (int i = 0; i < digits; i++) scale *= 10;
        const int shared = std::atoi(prefix.c_str()) * scale;
        lo -= shared;
        hi -= shared;
    }
    const bool hasPrefix = !prefix.empty();
    out += "(";
    bool first = true;
    auto emit = [&](const std::string &alt) {
        if (!first)
            out += "|";
        out += alt;
        first = false;
    };
    std::string tail;
    for (int i = 0; i <= digits - 2; i++, tail += "[0-9]") {
        const int d = lo % 10;
        lo /= 10;
        if (d < 9 || i == 0) {
            std::string alt;
            if (hasPrefix) {
                alt = std::to_string(lo);
                const std::size_t width = static_cast<std::size_t>(digits - i - 1);
                if (alt.size() < width)
                    alt.insert(0, width - alt.size(), '0');
            } else if (lo != 0) {
                alt = std::to_string(lo);
            }
            emit(alt + digitClass(i > 0 ? d + 1 : d, 9) + tail);
        }
    }
    tail.clear();
    for (int i = 0; i <= digits - 2; i++, tail += "[0-9]") {
        const int d = hi % 10;
        hi /= 10;
        if (d > 0 || i == 0)
            emit(std::to_string(hi) + digitClass(0, i > 0 ? d - 1 : d) + tail);
    }
    const int f = digits > 1 ? 1 : 0;
    if (hi - lo > 1 || digits == 1) {
        if (digits > 1 && lo + 1 == hi - 1)
            emit(std::to_string(lo + 1) + tail);
        else
            emit(std::string("[") + std::to_string(lo + f) + "-" + std::to_string(hi - f) + "]" +
                 tail);
    }
    out += ")";
    return out.c_str();
}

char *rangeToRegExp(const char *range) {
    if (range == nullptr) {
        zjqerrno = ZJQE_BAD_REGEX;
        return nullptr;
    }
    const std::string text = range;
    const std::size_t sep = rangeSeparator(text);
    const std::string low = text.substr(0, sep);
    std::string result;
    if (!isPlainBound(low, true)) {
        zjqerrno = ZJQE_BAD_REGEX;
        return nullptr;
    }
    if (sep == std::string::npos) {
        result = low;
    } else {
        const std::string high = text.substr(sep + 1);
        if (!isPlainBound(high, false)) {
            zjqerrno = ZJQE_BAD_REGEX;
            return nullptr;
        }
        const int lo = std::atoi(low.c_str());
        const int hi = std::atoi(high.c_str());
        if (hi < lo) {
            zjqerrno = ZJQE_BAD_REGEX;
            return nullptr;
        }
        result = lo == hi ? low : numRangeToRegExp(lo, hi);
    }
    char *copy = newText(result);
    if (copy == nullptr)
        zjqerrno = ZJQE_NO_MEM;
    return copy;
}

char *hostNameToRegExp(const char *name) {
    std::string base = name != nullptr ? name : "";
    base = base.substr(0, base.find('.'));
    return newText("^" + base + "$|^" + base + "[.].*");
}

char *convertToRegExp(const char *text) {
    static const char fn[] = "convertToRegExp";
    if (text == nullptr)
        return nullptr;
    bool starWord = false;
    forEachWord(text, [&](const std::string &word) { starWord = starWord || word == "*"; });
    if (starWord) {
        char *empty = newText("");
        if (empty == nullptr)
            zjqerrno = ZJQE_NO_MEM;
        return empty;
    }
    const RegExpCompileHook compile = getRegExpCompileHook();
    if (compile == nullptr)
        return nullptr;
    char *stars = replaceAllStr(text, "*", ".*");
    if (stars == nullptr) {
        zjqerrno = ZJQE_NO_MEM;
        return nullptr;
    }
    std::string expr;
    int words = 0;
    std::string work = stars;
    std::free(stars);
    char *cursor = work.data();
    for (char *w; (w = getNextWord(&cursor)) != nullptr;) {
        const std::string word = w;
        if (!hasOneBracketGroup(word.c_str())) {
            zjqerrno = ZJQE_BAD_REGEX;
            return nullptr;
        }
        if (words++ > 0)
            expr += "|";
        if (!isHostPattern(word.c_str())) {
            char *plain = hostNameToRegExp(word.c_str());
            if (plain == nullptr) {
                zjqerrno = ZJQE_NO_MEM;
                return nullptr;
            }
            expr += plain;
            std::free(plain);
            continue;
        }
        expr += "^";
        const std::size_t open = word.find('[');
        const std::size_t close = open == std::string::npos ? open : word.find(']', open);
        if (close != std::string::npos) {
            char *numbers = rangeToRegExp(word.substr(open + 1, close - open - 1).c_str());
            if (numbers == nullptr)
                return nullptr;
            expr += word.substr(0, open) + numbers + word.substr(close + 1);
            std::free(numbers);
        } else {
            expr += word;
        }
        if (word.back() != '*')
            expr += domainTail;
    }
    if (logClassMask & LC_TRACE)
        logMessage(LOG_DEBUG, "%s: Converted <%s> to <%s>", fn, text, expr.c_str());
    char *compiled = compile(expr.c_str());
    if (compiled == nullptr)
        zjqerrno = ZJQE_BAD_REGEX;
    return compiled;
}

char *splitBracketList(const char *word, int *count) {
    if (count != nullptr)
        *count = 0;
    if (word == nullptr)
        return nullptr;
    const std::string text = word;
    const std::size_t open = text.find('[');
    const std::size_t close = open == std::string::npos ? open : text.find(']', open);
    if (close == std::string::npos)
        return nullptr;
    const std::string prefix = text.substr(0, open);
    const std::string items = text.substr(open + 1, close - open - 1);
    const std::string suffix = text.substr(close + 1);
    std::string out;
    int n = 0;
    std::size_t at = 0;
    while (true) {
        const std::size_t comma = items.find(',', at);
        out += " " + prefix + "[" + items.substr(at, comma - at) + "]" + suffix;
        n++;
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    if (count != nullptr)
        *count = n;
    return newText(out);
}

int split_multi_pattern(const char *word, char **result) {
    *result = nullptr;
    const std::string text = word != nullptr ? word : "";
    const int parts = static_cast<int>(std::count(text.begin(), text.end(), ',')) + 1;
    if (parts > 1) {
        int n = 0;
        *result = splitBracketList(text.c_str(), &n);
    }
    if (*result == nullptr)
        *result = newText(" " + text);
    if (*result == nullptr) {
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", "split_multi_pattern", "calloc",
                   static_cast<int>(2 * text.size() + 2));
        zjqerrno = ZJQE_ERROR_97;
    }
    return parts;
}

namespace {

// A working text of handleRegMember, grown by realloc as words are added.
struct MemberText {
    char *text = nullptr;
    std::size_t room = 0;
    bool used = false;

    bool append(const std::string &piece) {
        const std::size_t have = std::strlen(text);
        if (have + piece.size() + 1 > room) {
            const std::size_t want = 2 * (have + piece.size()) + 1;
            char *grown = static_cast<char *>(std::realloc(text, want));
            if (grown == nullptr) {
                logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", "handleRegMember", "realloc",
                           static_cast<int>(want));
                return false;
            }
            text = grown;
            room = want;
        }
        std::memcpy(text + have, piece.c_str(), piece.size() + 1);
        used = true;
        return true;
    }
};

}  // namespace

int handleRegMember(const char *text, char **included, char **excluded) {
    *included = nullptr;
    *excluded = nullptr;
    const std::string input = text != nullptr ? text : "";
    const std::size_t size = 2 * input.size() + 1;
    MemberText inc;
    MemberText exc;
    inc.text = static_cast<char *>(std::calloc(size, 1));
    exc.text = static_cast<char *>(std::calloc(size, 1));
    if (inc.text == nullptr || exc.text == nullptr) {
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", "handleRegMember", "calloc",
                   static_cast<int>(2 * input.size()));
        std::free(inc.text);
        std::free(exc.text);
        zjqerrno = ZJQE_ERROR_97;
        return -1;
    }
    inc.room = exc.room = size;
    bool ok = true;
    forEachWord(input, [&](const std::string &word) {
        if (!ok || !isHostPattern(word.c_str()))
            return;
        const bool negated = word[0] == '~';
        const std::string pattern = negated ? word.substr(1) : word;
        MemberText &into = negated ? exc : inc;
        std::string piece = " " + pattern;
        if (pattern.find(',') != std::string::npos) {
            int n = 0;
            if (char *split = splitBracketList(pattern.c_str(), &n); split != nullptr) {
                piece = split;
                std::free(split);
            }
        }
        if (!into.append(piece))
            ok = false;
    });
    if (!ok) {
        std::free(inc.text);
        std::free(exc.text);
        zjqerrno = ZJQE_ERROR_97;
        return -1;
    }
    int result = 0;
    // The excluded set first, as the members are read.
    for (MemberText *set : {&exc, &inc}) {
        if (!set->used || result != 0)
            continue;
        char *converted = convertToRegExp(set->text);
        if (converted == nullptr && zjqerrno == ZJQE_NO_MEM)
            result = -1;
        (set == &exc ? *excluded : *included) = converted;
    }
    std::free(inc.text);
    std::free(exc.text);
    if (result != 0) {
        std::free(*included);
        std::free(*excluded);
        *included = *excluded = nullptr;
    }
    return result;
}

int extract_leading_zeros(const char *range, char **rest) {
    *rest = nullptr;
    const std::string text = range != nullptr ? range : "";
    const std::size_t sep = rangeSeparator(text);
    std::size_t zeros = 0;
    std::string out;
    if (sep == std::string::npos) {
        while (zeros + 1 < text.size() && text[zeros] == '0') zeros++;
        out = text.substr(zeros);
    } else {
        const std::string low = text.substr(0, sep);
        const std::string high = text.substr(sep + 1);
        while (zeros + 1 < low.size() && zeros + 1 < high.size() && low[zeros] == '0' &&
               high[zeros] == '0')
            zeros++;
        out = low.substr(zeros) + "-" + high.substr(zeros);
    }
    *rest = newText(out);
    return static_cast<int>(zeros);
}

int getRangeKind(const char *range) {
    const std::string text = range != nullptr ? range : "";
    const std::size_t sep = rangeSeparator(text);
    if (sep == std::string::npos)
        return 1;
    const std::string low = text.substr(0, sep);
    if (low.empty() || low[0] != '0' || low == "0")
        return 1;
    return text.size() - sep - 1 >= low.size() ? 2 : 0;
}

void split_range(const char *range, char **low, char **high) {
    const std::string text = range != nullptr ? range : "";
    const std::size_t sep = rangeSeparator(text);
    const std::string lo = text.substr(0, sep);
    const std::string hi = sep == std::string::npos ? "" : text.substr(sep + 1);
    const std::size_t width = lo.size();
    const std::string lowTop = "0" + std::string(width > 0 ? width - 1 : 0, '9');
    const std::string highBottom = "1" + std::string(width > 0 ? width - 1 : 0, '0');
    const std::string lowPart = lo == lowTop ? lo : lo + "-" + lowTop;
    const std::string highPart = hi == highBottom ? hi : highBottom + "-" + hi;
    if (logClassOn(LC_EXEC | LC_TRACE))
        logMessage(LOG_DEBUG, "%s,%d, split range %s to %s and %s.", "split_range", __LINE__,
                   text.c_str(), lowPart.c_str(), highPart.c_str());
    *low = newText(lowPart);
    *high = newText(highPart);
}

char *adjust_reg_exp(const char *prefix, const char *range, const char *suffix) {
    static const char fn[] = "adjust_reg_exp";
    const std::string before = prefix != nullptr ? prefix : "";
    const std::string after = suffix != nullptr ? suffix : "";
    if (logClassOn(LC_EXEC | LC_TRACE))
        logMessage(LOG_DEBUG, "%s,%d: enter: %s[%s]%s.", fn, __LINE__, before.c_str(),
                   range != nullptr ? range : "", after.c_str());
    char *rest = nullptr;
    const int zeros = extract_leading_zeros(range, &rest);
    if (rest == nullptr)
        return nullptr;
    const std::string newPrefix = before + std::string(static_cast<std::size_t>(zeros), '0');
    const std::string rangeRest = rest;
    std::free(rest);
    if (zeros > 0 && logClassOn(LC_EXEC | LC_TRACE))
        logMessage(LOG_DEBUG, "%s,%d: adjust prefix and range to %s and %s.", fn, __LINE__,
                   newPrefix.c_str(), rangeRest.c_str());
    std::string out;
    if (getRangeKind(rangeRest.c_str()) == 2) {
        char *low = nullptr;
        char *high = nullptr;
        split_range(rangeRest.c_str(), &low, &high);
        char *lowWords = low != nullptr ? adjust_reg_exp(newPrefix.c_str(), low, suffix) : nullptr;
        if (lowWords != nullptr && high != nullptr)
            out = std::string(lowWords) + " " + newPrefix + "[" + high + "]" + after + " ";
        const bool ok = lowWords != nullptr && high != nullptr;
        std::free(low);
        std::free(high);
        std::free(lowWords);
        if (!ok)
            return nullptr;
    } else {
        out = newPrefix + "[" + rangeRest + "]" + after + " ";
    }
    if (logClassOn(LC_EXEC | LC_TRACE))
        logMessage(LOG_DEBUG, "%s,%d, leave: %s[%s]%s, adjusted_exp: %s.", fn, __LINE__,
                   before.c_str(), range != nullptr ? range : "", after.c_str(), out.c_str());
    return newText(out);
}

namespace {

// The first pass of the rewrite: words with several bracket groups become
// words of one group each.  False when such a word does not split.
bool splitSeveralGroups(const std::string &text, std::string *out) {
    std::string work = text;
    char *cursor = work.data();
    for (char *w; (w = getNextWordBracket(&cursor)) != nullptr;) {
        const std::string word = w;
        if (!isHostPattern(word.c_str()) || !hasSeveralBrackets(word.c_str())) {
            *out += " " + word;
            continue;
        }
        int count = 0;
        int error = 0;
        char **names = splitCondensedHosts(word.c_str(), &count, SPLIT_NAME_LIMIT, &error);
        if (names == nullptr)
            return false;
        std::string pieces;
        for (int i = 0; i < count; i++) {
            pieces += std::string(names[i]) + " ";
            std::free(names[i]);
        }
        std::free(names);
        *out += " " + pieces;
    }
    return true;
}

// The rewrite of one pattern alternative: appended unchanged when it
// converts, else cut into ranges of one width.  False when the alternative
// cannot be rewritten.
bool rewriteAlternative(const std::string &word, std::string *out) {
    static const char fn[] = "preprocess_reg_exp";
    zjqerrno = 0;
    char *included = nullptr;
    char *excluded = nullptr;
    const int handled = handleRegMember(word.c_str(), &included, &excluded);
    std::free(included);
    std::free(excluded);
    if (handled != 0)
        return true;
    if (zjqerrno != ZJQE_BAD_REGEX) {
        *out += " " + word;
        if (logClassOn(LC_EXEC | LC_TRACE))
            logMessage(LOG_DEBUG, "%s,%d: direct append legal exp %s, newexp: %s.", fn, __LINE__,
                       word.c_str(), out->c_str());
        return true;
    }
    int error = 0;
    const std::size_t open = word.find('[');
    const std::size_t close = open == std::string::npos ? open : word.find(']', open);
    if (countCondensedHosts(word.c_str(), &error) == -1 || close == std::string::npos) {
        if (logClassOn(LC_EXEC | LC_TRACE))
            logMessage(LOG_DEBUG, "%s,%d: leave for illegal format: %s(%d).", fn, __LINE__,
                       word.c_str(), error);
        return false;
    }
    const std::string suffix = word.substr(close + 1);
    char *adjusted = adjust_reg_exp(word.substr(0, open).c_str(),
                                    word.substr(open + 1, close - open - 1).c_str(),
                                    suffix.empty() ? nullptr : suffix.c_str());
    if (adjusted == nullptr)
        return false;
    *out += std::string(" ") + adjusted;
    if (logClassOn(LC_EXEC | LC_TRACE))
        logMessage(LOG_DEBUG, "%s,%d: adjust %s to %s, newexp: %s.", fn, __LINE__, word.c_str(),
                   adjusted, out->c_str());
    std::free(adjusted);
    return true;
}

}  // namespace

int preprocess_reg_exp(const char *text, char **result) {
    static const char fn[] = "preprocess_reg_exp";
    if (text == nullptr)
        return 0;
    if (logClassOn(LC_EXEC | LC_TRACE))
        logMessage(LOG_DEBUG, "%s,%d: enter: %s.", fn, __LINE__, text);
    std::string first;
    if (!splitSeveralGroups(text, &first))
        return 0;
    if (first.find_first_not_of(' ') == std::string::npos)
        return 0;
    std::string second;
    std::string work = first;
    char *cursor = work.data();
    for (char *w; (w = getNextWord(&cursor)) != nullptr;) {
        const std::string word = w;
        if (!isHostPattern(word.c_str())) {
            second += " " + word;
            if (logClassOn(LC_EXEC | LC_TRACE))
                logMessage(LOG_DEBUG, "%s,%d: direct append non-reg exp host %s, newexp: %s.", fn,
                           __LINE__, word.c_str(), second.c_str());
            continue;
        }
        char *alternatives = nullptr;
        const int parts = split_multi_pattern(word.c_str(), &alternatives);
        if (alternatives == nullptr)
            return 0;
        if (parts > 1 && logClassOn(LC_EXEC | LC_TRACE))
            logMessage(LOG_DEBUG, "%s,%d: split %s to %s.", fn, __LINE__, word.c_str(),
                       alternatives);
        std::string list = alternatives;
        std::free(alternatives);
        bool ok = true;
        forEachWord(list,
                    [&](const std::string &alt) { ok = ok && rewriteAlternative(alt, &second); });
        if (!ok)
            return 0;
    }
    char *copy = newText(second);
    if (copy == nullptr)
        return 0;
    if (logClassOn(LC_EXEC | LC_TRACE))
        logMessage(LOG_DEBUG, "%s,%d: leave: %s.", fn, __LINE__, copy);
    *result = copy;
    return 1;
}
