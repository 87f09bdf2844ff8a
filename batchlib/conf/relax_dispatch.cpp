// Splitting and checking RELAX_JOB_DISPATCH_ORDER values.
#include "batchlib/conf/relax_dispatch.h"

#include <strings.h>
#include <cctype>
#include <cstring>
#include <iterator>
#include <string_view>

#include "baselib/runtime/text.h"

// File-local helpers under a name of their own: the library is built in
// unity batches.
namespace {
namespace relaxdispatch {

// The longest text a section may hold inside its brackets.
constexpr std::size_t kMaxSectionText = RELAX_DISPATCH_TEXT_SIZE - 2;

bool isBlank(char c) {
    // The cast is needed because std::isspace takes only values of unsigned char or EOF, and a
    // plain char above 127 may be negative.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

const char *skipBlanks(const char *p) {
    while (*p != '\0' && isBlank(*p)) ++p;
    return p;
}

}  // namespace relaxdispatch
}  // namespace

int parseRelaxDispatchOrder(const char *value, char *durationText, char *shareText) {
    if (value == nullptr || durationText == nullptr || shareText == nullptr)
        return -1;
    // strchr also finds the terminating zero, so the empty value is ruled out first; it then
    // passes the loop untouched and returns 0 as well. Only the first character counts here.
    if (value[0] != '\0' && std::strchr("YyNn", value[0]) != nullptr)
        return 0;

    static const struct {
        const char *name;
        bool isShare;
    } kSections[] = {{"ALLOC_REUSE_DURATION", false}, {"SHARE", true}};

    for (const char *p = relaxdispatch::skipBlanks(value); *p != '\0';
         p = relaxdispatch::skipBlanks(p)) {
        const auto *section = std::end(kSections);
        for (const auto &s : kSections) {
            // Compares only as many characters as the name has, so "SHARES[user]" matches SHARE
            // here and is refused below, where an 'S' stands in place of the '['.
            if (strncasecmp(p, s.name, std::strlen(s.name)) == 0) {
                section = &s;
                break;
            }
        }
        if (section == std::end(kSections))
            return -1;
        p = relaxdispatch::skipBlanks(p + std::strlen(section->name));
        if (*p != '[')
            return -1;
        const char *open = p + 1;
        const char *close = mbStrChr(open, ']');
        if (close == nullptr)
            return -1;
        const auto length = static_cast<std::size_t>(close - open);
        // A text of 510 characters passes and fills 511 bytes with its terminator; one of 511 is
        // refused before anything is copied.
        if (length > relaxdispatch::kMaxSectionText)
            return -1;
        char *out = section->isShare ? shareText : durationText;
        std::memcpy(out, open, length);
        out[length] = '\0';
        // Going on right behind the ']' lets sections follow each other with or without blanks.
        p = close + 1;
    }
    return 0;
}

int checkReuseShareWords(const char *text) {
    if (text == nullptr)
        return -1;
    int words = 0;
    for (const char *p = relaxdispatch::skipBlanks(text); *p != '\0';
         p = relaxdispatch::skipBlanks(p)) {
        const char *end = p;
        while (*end != '\0' && !relaxdispatch::isBlank(*end)) ++end;
        const std::string_view word(p, static_cast<std::size_t>(end - p));
        bool known = false;
        for (const char *name : {"user", "project", "group"}) {
            // The word is not zero-terminated, so the lengths are compared first; "use" and
            // "users" both fail against "user".
            if (word.size() == std::strlen(name) &&
                strncasecmp(word.data(), name, word.size()) == 0)
                known = true;
        }
        if (!known)
            return -1;
        ++words;
        p = end;
    }
    // A text of blanks only leaves the count at 0 and is refused.
    return words > 0 ? 0 : -1;
}
