// Splitting command, parameter and key texts into tokens and words.
#include "baselib/runtime/tokens.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/text.h"
#include "baselib/runtime/units.h"
#include "winlib/qwz_errno.h"

namespace {

// Cuts texts into pieces in two styles: some functions hand out new copies or pointers into a text
// they cut in place, while the cursor readers take one key token per call. The key readers build
// on getNextKeyToken, which stops on a delimiter and skips that delimiter on its next call, so
// successive calls walk through a text. Its result lies in one static buffer, so number readers
// copy it into strings before they take it apart. The command word functions leave their input
// untouched and answer with a start and a length.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

int parseString2Tokens(const char *text, int extra, char ***tokens, int *count) {
    const char *fn = "parseString2Tokens()";
    if (logClassOn(LC_TRACE)) {
        logMessage(LOG_DEBUG, "%s: Entering...", fn);
    }
    if (text == nullptr || tokens == nullptr || count == nullptr) {
        return -1;
    }
    if (logClassOn(LC_TRACE)) {
        logMessage(LOG_DEBUG, "%s: string=%s extra=%d", fn, text, extra);
    }
    std::vector<std::string> found;
    // A quote also ends a plain token, so ab'c d' gives the two tokens "ab" and "c d". An empty
    // pair of quotes gives an empty token, which counts.
    const char *p = text;
    for (;;) {
        while (isBlank(*p)) p++;
        if (*p == '\0') {
            break;
        }
        if (*p == '\'') {
            const char *close = std::strchr(p + 1, '\'');
            if (close == nullptr) {
                if (logClassOn(LC_TRACE)) {
                    logMessage(LOG_DEBUG, "%s: Unmatched '", fn);
                }
                return -2;
            }
            found.emplace_back(p + 1, close);
            p = close + 1;
        } else {
            const char *s = p;
            while (*p != '\0' && *p != ' ' && *p != '\'') p++;
            found.emplace_back(s, p);
        }
    }
    if (found.empty()) {
        return -2;
    }
    // A negative extra counts as 0. The array has no closing null unless extra asks for slots, so
    // callers go by the count.
    std::size_t slots = found.size() + (extra > 0 ? static_cast<std::size_t>(extra) : 0);
    char **arr = static_cast<char **>(std::calloc(slots, sizeof(char *)));
    if (arr == nullptr) {
        return -2;
    }
    for (std::size_t i = 0; i < found.size(); i++) {
        arr[i] = strdup(found[i].c_str());
        if (arr[i] == nullptr) {
            // Only the copies made so far exist; they and the array are freed, and the outputs
            // stay untouched.
            for (std::size_t j = 0; j < i; j++) std::free(arr[j]);
            std::free(arr);
            return -2;
        }
    }
    *tokens = arr;
    *count = static_cast<int>(found.size());
    return *count;
}

char **splitString(char *text, char sep, int *count) {
    const char *fn = "splitString()";
    // The count is the one output set here; qwzerrno is set only when calloc fails below.
    if (text == nullptr || *text == '\0' || count == nullptr) {
        logMessage(LOG_DEBUG, "%s: invalid parameter", fn);
        if (count)
            *count = 0;
        return nullptr;
    }
    *count = 0;
    std::size_t len = std::strlen(text);
    // Each word takes at least one character of the text, so len + 1 slots hold any split without
    // growing.
    char **words = static_cast<char **>(std::calloc(len + 1, sizeof(char *)));
    if (words == nullptr) {
        qwzerrno = QWZE_MALLOC;
        logMessage(LOG_DEBUG, "%s: calloc() failed", fn);
        return nullptr;
    }
    // With ',' as separator, a,'b,c',,d gives the three words a, 'b,c' and d: the comma inside the
    // quotes is skipped, and the empty word between two commas is dropped.
    int n = 0;
    bool quoted = false;
    char *start = text;
    for (char *p = text; *p != '\0'; p++) {
        if (*p == '\'') {
            quoted = !quoted;
        } else if (*p == sep && !quoted) {
            *p = '\0';
            if (*start != '\0')
                words[n++] = start;
            start = p + 1;
        }
    }
    // The text may already be cut at earlier separators here, so a caller that needs it whole must
    // keep a copy.
    if (quoted) {
        std::free(words);
        logMessage(LOG_DEBUG, "Unmatched '");
        return nullptr;
    }
    // The last word has no separator after it, so the loop leaves it to be added here.
    if (*start != '\0')
        words[n++] = start;
    if (n == 0) {
        std::free(words);
        logMessage(LOG_DEBUG, "%s: there is no valid parameters", fn);
        return nullptr;
    }
    *count = n;
    return words;
}

int trimToken_(char **cursor) {
    if (cursor == nullptr || *cursor == nullptr) {
        return -1;
    }
    // Leading blanks are overwritten with NULs as well, so the text must be writable even where
    // only its start is blank.
    char *p = *cursor;
    while (isBlank(*p)) *p++ = '\0';
    if (*p == '\0') {
        *cursor = p;
        return -1;
    }
    // The character at p is not blank here, so the backward walk stops at the latest just after
    // it.
    char *end = p + std::strlen(p);
    while (end > p && isBlank(end[-1])) *--end = '\0';
    *cursor = p;
    return 0;
}

char *getNextKeyToken(char **cursor) {
    static char token[512];
    if (cursor == nullptr || *cursor == nullptr) {
        return nullptr;
    }
    char *p = *cursor;
    // From "a=1:b" three calls give "a", "1" and "b": each leaves the cursor on the delimiter, and
    // the next call steps over it. Only one is skipped, so two delimiters in a row give an empty
    // token, not null.
    if (*p == ' ' || *p == ':' || *p == '=') {
        p++;
    }
    if (*p == '\0') {
        *cursor = p;
        return nullptr;
    }
    // The token runs to the first ':' or '=' outside a double-byte character.
    char *end = p;
    for (; *end != '\0' && *end != ':' && *end != '='; end++) {
        if (isMbCharAt(end))
            end++;
    }
    std::size_t len = static_cast<std::size_t>(end - p);
    // The cursor does not move in this case, so calling again meets the same long token.
    if (len >= sizeof token) {
        return nullptr;
    }
    std::memcpy(token, p, len);
    token[len] = '\0';
    *cursor = end;
    // Trimming works on the copy, so the caller's text keeps its blanks. The answer may point past
    // the start of the buffer, and a token of blanks comes back empty.
    char *t = token;
    trimToken_(&t);
    return t;
}

int getNextNumPair(char **cursor, int *first, int *second) {
    // The defaults are set before anything is read, so a missing token returns 0 with both outputs
    // at INT_MAX.
    if (first)
        *first = INT_MAX;
    if (second)
        *second = INT_MAX;
    char *token = getNextKeyToken(cursor);
    if (token == nullptr || *token == '\0') {
        return 0;
    }
    std::string a(token);
    std::string b;
    bool hasSep = false;
    // "4/2" gives 4 and 2, and ",8" leaves the first at INT_MAX. The cut is at the first
    // separator, so "1,2,3" leaves "2,3" as second part, which is no integer and gives -1.
    if (std::size_t sep = a.find_first_of(",/"); sep != std::string::npos) {
        hasSep = true;
        // The second part must be copied before resize cuts it off.
        b = a.substr(sep + 1);
        a.resize(sep);
    }
    if (hasSep && a.empty() && b.empty()) {
        return -1;
    }
    if (!a.empty()) {
        if (!isIntStr(a.c_str()))
            return -1;
        if (first)
            *first = std::atoi(a.c_str());
    }
    if (!b.empty()) {
        // The first output may already be written when the second part fails, so callers should
        // use the values only after 0.
        if (!isIntStr(b.c_str()))
            return -1;
        if (second)
            *second = std::atoi(b.c_str());
    }
    return 0;
}

int isMigSizePair_(int gi, int ci) {
    // The first size must be 1, 2, 3, 4 or 7, and the second lies between 1 and the first. Of
    // those pairs 4/3, 7/5 and 7/6 are refused, so 4/2 passes.
    if (gi != 1 && gi != 2 && gi != 3 && gi != 4 && gi != 7)
        return 0;
    if (ci < 1 || ci > gi)
        return 0;
    if ((gi == 4 && ci == 3) || (gi == 7 && (ci == 5 || ci == 6)))
        return 0;
    return 1;
}

int getNextMigSizes(char **cursor, int *gi, int *ci) {
    // The token is taken before the outputs are checked, so the cursor moves on even when a null
    // output gives -12.
    char *token = getNextKeyToken(cursor);
    if (token == nullptr || gi == nullptr || ci == nullptr) {
        return -12;
    }
    // The token is trimmed already; this call is what turns an empty one into -12.
    if (trimToken_(&token) < 0) {
        return -12;
    }
    std::string t(token);
    int g, c;
    if (std::size_t slash = t.find('/'); slash != std::string::npos) {
        std::string a = t.substr(0, slash), b = t.substr(slash + 1);
        if (!isIntStr(a.c_str()) || !isIntStr(b.c_str()))
            return -3;
        g = std::atoi(a.c_str());
        c = std::atoi(b.c_str());
    } else {
        if (!isIntStr(t.c_str()))
            return -3;
        // A single number stands for both sizes: "2" is read as 2/2.
        g = c = std::atoi(t.c_str());
    }
    if (!isMigSizePair_(g, c)) {
        return -3;
    }
    *gi = g;
    *ci = c;
    return 0;
}

const char *getNextCmdWord(const char *text, int *len) {
    if (len)
        *len = 0;
    if (text == nullptr) {
        return nullptr;
    }
    const char *p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') p++;
    const char *start = p;
    const char *end;
    if (*p == '"' || *p == '\'') {
        start = p + 1;
        end = mbStrChr(start, *p);
        if (end == nullptr)
            end = start + std::strlen(start);
    } else {
        end = p;
        // The NUL test must come first, because strchr would also find the terminator of its set.
        // A shell operator ends a word, so a text that starts with one gives length 0.
        while (*end != '\0' && std::strchr(" \t\n\r&;<>|", *end) == nullptr) {
            if (isMbCharAt(end))
                end++;
            end++;
        }
    }
    if (len)
        *len = static_cast<int>(end - start);
    return start;
}

int replaceFirstCmdWord(const char *cmd, const char *newText, char *dest, int size) {
    if (cmd == nullptr || newText == nullptr || dest == nullptr || size <= 0) {
        return -1;
    }
    int oldLen, newLen;
    const char *oldWord = getNextCmdWord(cmd, &oldLen);
    const char *newWord = getNextCmdWord(newText, &newLen);
    // The total leaves out the final NUL, hence the test with >=. Replacing the first word of "ls
    // -l" by "dir" gives 5 + 3 - 2 = 6, which needs a size of 7.
    long total = static_cast<long>(std::strlen(cmd)) + newLen - oldLen;
    if (total >= size) {
        return -1;
    }
    // Quotes around the old word lie outside it, so they stay around the new one. The result is
    // complete before dest is written, so dest may be the same buffer as cmd.
    std::string out(cmd, oldWord);
    out.append(newWord, static_cast<std::size_t>(newLen));
    out.append(oldWord + oldLen);
    std::memcpy(dest, out.c_str(), out.size() + 1);
    return 0;
}
