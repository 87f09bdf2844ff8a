// Address-range patterns: validation and matching of address texts.
#include "baselib/hostnames/addr_range.h"

#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"

namespace {

// Only this much of a pattern list is considered.
constexpr std::size_t LIST_MAX = 2047;
constexpr std::size_t EXPAND_BUF = 2048;
// Log class bit of the value-comparison trace.
constexpr std::uint32_t LC_ADDR_RANGE = 0x40;
constexpr const char *BLANKS = " \t\n\v\f\r";
constexpr std::string_view MAPPED_PREFIX = "::ffff:";

// Splits at any of the separators, dropping empty pieces.
std::vector<std::string> splitWords(std::string_view text, const char *seps) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t start = text.find_first_not_of(seps, pos);
        if (start == std::string_view::npos)
            break;
        std::size_t end = text.find_first_of(seps, start);
        if (end == std::string_view::npos)
            end = text.size();
        out.emplace_back(text.substr(start, end - start));
        pos = end;
    }
    return out;
}

std::vector<std::string> listPatterns(const char *list) {
    std::string_view text(list, strnlen(list, LIST_MAX));
    return splitWords(text, BLANKS);
}

bool isDigitOf(char c, int kind) {
    auto u = static_cast<unsigned char>(c);
    return kind == ADDR_FIELD_HEX ? std::isxdigit(u) != 0 : std::isdigit(u) != 0;
}

// The value of an all-digit text in the kind's base, capped above max + 1 so
// that long texts cannot overflow; -1 when a character is not a digit.  An
// empty text reads as 0.
long readDigits(std::string_view text, int kind, long max) {
    int base = kind == ADDR_FIELD_HEX ? 16 : 10;
    long value = 0;
    for (char c : text) {
        if (!isDigitOf(c, kind))
            return -1;
        int d = std::isdigit(static_cast<unsigned char>(c))
                    ? c - '0'
                    : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
        value = value * base + d;
        if (value > max)
            value = max + 1;
    }
    return value;
}

bool caseStartsWith(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

// The mapped test without changing the text.
bool isMapped(std::string_view text) {
    if (!caseStartsWith(text, MAPPED_PREFIX))
        return false;
    std::string_view rest = text.substr(MAPPED_PREFIX.size());
    return rest.find('.') != std::string_view::npos && !isMapped(rest);
}

bool hasChar(std::string_view text, char c) {
    return text.find(c) != std::string_view::npos;
}

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char &c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Checks the fields of one pattern; 1 valid, 0 invalid (logged).
int checkFields(const std::string &pattern, const std::vector<std::string> &fields,
                std::size_t maxFields, int kind) {
    if (fields.empty()) {
        logMessage(LOG_ERR, "%s: invalid address range <%s>\n", "validateAddrRange",
                   pattern.c_str());
        return 0;
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i >= maxFields) {
            logMessage(LOG_ERR, "%s: too many fields in address range <%s>", "validateAddrRange",
                       pattern.c_str());
            return 0;
        }
        if (!checkRangeField_(fields[i].c_str(), kind)) {
            logMessage(LOG_ERR, "%s: invalid address range <%s>\n", "validateAddrRange",
                       pattern.c_str());
            return 0;
        }
    }
    return 1;
}

// Compares the pattern's fields with the address's in step; 1 when at least
// one pair matched and no pair failed.
int matchFields(const std::string &pattern, const std::string &addr, const char *sep, int kind) {
    std::vector<std::string> pf = splitWords(pattern, sep);
    std::vector<std::string> af = splitWords(addr, sep);
    std::size_t n = std::min(pf.size(), af.size());
    if (n == 0)
        return 0;
    for (std::size_t i = 0; i < n; ++i)
        if (!compareAddrValues(pf[i].c_str(), af[i].c_str(), kind))
            return 0;
    return 1;
}

std::string expandedCopy(const std::string &text) {
    std::string work(text);
    char *res = expandIPv6Text_(work.data());
    return res != nullptr ? std::string(res) : std::string();
}

}  // namespace

int checkRangeField_(const char *field, int kind) {
    if (field == nullptr || (kind != ADDR_FIELD_DEC && kind != ADDR_FIELD_HEX))
        return 0;
    const long max = kind == ADDR_FIELD_HEX ? 0xffff : 255;
    std::string_view text(field);
    std::size_t dash = text.find('-');
    std::string_view low = dash == std::string_view::npos ? text : text.substr(0, dash);
    long high = max;
    if (dash != std::string_view::npos) {
        std::string_view hp = text.substr(dash + 1);
        if (hasChar(hp, '*')) {
            if (hp != "*")
                return 0;
        } else {
            high = readDigits(hp, kind, max);
            if (high < 0 || high > max)
                return 0;
        }
    }
    if (low == "*")
        return 1;
    long lv = readDigits(low, kind, max);
    return lv >= 0 && lv <= max && lv <= high ? 1 : 0;
}

int compareAddrValues(const char *patternField, const char *addrField, int kind) {
    if (patternField == nullptr || addrField == nullptr ||
        (kind != ADDR_FIELD_DEC && kind != ADDR_FIELD_HEX))
        return 0;
    const bool trace = (logClassMask & LC_ADDR_RANGE) != 0;
    const long cap = INT_MAX;
    long value = readDigits(addrField, kind, cap);
    if (value < 0 || value > cap) {
        if (trace)
            logMessage(LOG_DEBUG3, "%s: Bad address value <%s>", "compareAddrValues", addrField);
        return 0;
    }
    std::string_view text(patternField);
    std::size_t dash = text.find('-');
    std::string_view hp = dash == std::string_view::npos ? text : text.substr(dash + 1);
    std::string_view lp = dash == std::string_view::npos ? text : text.substr(0, dash);
    long high = INT_MAX;
    if (hp != "*") {
        high = readDigits(hp, kind, cap);
        if (high < 0 || high > cap) {
            if (trace)
                logMessage(LOG_DEBUG3, "%s: Bad high range value <%s>", "compareAddrValues",
                           std::string(hp).c_str());
            return 0;
        }
    }
    long low = 0;
    if (lp != "*") {
        low = readDigits(lp, kind, cap);
        if (low < 0 || low > cap) {
            if (trace)
                logMessage(LOG_DEBUG3, "%s: Bad low range value <%s>", "compareAddrValues",
                           std::string(lp).c_str());
            return 0;
        }
    }
    if (trace)
        logMessage(LOG_DEBUG3, "%s: Low <%d> High <%d> Value <%d>", "compareAddrValues",
                   static_cast<int>(low), static_cast<int>(high), static_cast<int>(value));
    return low <= value && value <= high ? 1 : 0;
}

char *expandIPv6Text_(char *text) {
    static char buf[EXPAND_BUF];
    if (text == nullptr)
        return nullptr;
    char *gap = std::strstr(text, "::");
    if (gap == nullptr) {
        std::size_t n = strnlen(text, EXPAND_BUF - 1);
        std::memcpy(buf, text, n);
        buf[n] = '\0';
        return buf;
    }
    *gap = '\0';
    std::string before(text);
    std::string after(gap + 2);
    auto groups = [](const std::string &part) {
        return part.empty() ? 0 : 1 + static_cast<int>(std::count(part.begin(), part.end(), ':'));
    };
    int missing = 8 - groups(before) - groups(after);
    std::string out = before;
    if (!before.empty())
        out += ':';
    for (int i = 0; i < missing; ++i) out += "0:";
    out += after;
    if (after.empty() && !out.empty() && out.back() == ':')
        out.pop_back();
    std::size_t n = std::min(out.size(), EXPAND_BUF - 1);
    std::memcpy(buf, out.data(), n);
    buf[n] = '\0';
    return buf;
}

int isV4MappedText_(char *text) {
    if (text == nullptr)
        return 0;
    for (char *p = text; *p != '\0'; ++p)
        *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    return isMapped(text) ? 1 : 0;
}

int isIPv4RangeText_(const char *text) {
    if (text == nullptr)
        return 0;
    return hasChar(text, '.') && !isMapped(text) ? 1 : 0;
}

int isIPv6RangeText_(const char *text) {
    if (text == nullptr)
        return 0;
    return hasChar(text, ':') && !hasChar(text, '.') ? 1 : 0;
}

int hasFamilyRange_(const char *list, int family) {
    if (list == nullptr || (family != AF_INET && family != AF_INET6))
        return 0;
    for (const std::string &p : listPatterns(list)) {
        bool dot = hasChar(p, '.');
        bool colon = hasChar(p, ':');
        if (family == AF_INET ? (dot || !colon) : !dot)
            return 1;
    }
    return 0;
}

int validateAddrRange(const char *list) {
    if (list == nullptr)
        return 1;
    for (const std::string &pattern : listPatterns(list)) {
        int ok;
        if (isIPv4RangeText_(pattern.c_str())) {
            ok = checkFields(pattern, splitWords(pattern, "."), 4, ADDR_FIELD_DEC);
        } else if (hasChar(pattern, '.') || !hasChar(pattern, ':')) {
            std::string low = lowered(pattern);
            if (isMapped(low)) {
                std::string v4 = low.substr(MAPPED_PREFIX.size());
                ok = checkFields(pattern, splitWords(v4, "."), 4, ADDR_FIELD_DEC);
            } else {
                ok = checkFields(pattern, {low}, 1, ADDR_FIELD_HEX);
            }
        } else {
            std::size_t gap = pattern.find("::");
            if (gap != std::string::npos && pattern.find("::", gap + 1) != std::string::npos)
                return 0;
            std::size_t max = gap != std::string::npos && gap != 0 ? 7 : 8;
            ok = checkFields(pattern, splitWords(pattern, ":"), max, ADDR_FIELD_HEX);
        }
        if (!ok)
            return 0;
    }
    return 1;
}

int matchAddrRange(const char *list, const char *addr) {
    if (list == nullptr)
        return 1;
    if (*list == '\0' || addr == nullptr || *addr == '\0')
        return 0;
    std::string address(addr, strnlen(addr, LIST_MAX));
    int addrKind;
    const char *sep;
    if (isIPv4RangeText_(address.c_str())) {
        addrKind = ADDR_FIELD_DEC;
    } else if (isMapped(address)) {
        address = address.substr(MAPPED_PREFIX.size());
        addrKind = ADDR_FIELD_DEC;
    } else if (isIPv6RangeText_(address.c_str())) {
        address = expandedCopy(address);
        addrKind = ADDR_FIELD_HEX;
    } else {
        return 0;
    }
    sep = addrKind == ADDR_FIELD_DEC ? "." : ":";

    for (std::string pattern : listPatterns(list)) {
        int patKind;
        if (isIPv4RangeText_(pattern.c_str())) {
            patKind = ADDR_FIELD_DEC;
        } else if (isMapped(pattern)) {
            pattern = pattern.substr(MAPPED_PREFIX.size());
            patKind = ADDR_FIELD_DEC;
        } else if (isIPv6RangeText_(pattern.c_str())) {
            if (pattern.find("::") != std::string::npos)
                pattern = expandedCopy(pattern);
            patKind = ADDR_FIELD_HEX;
        } else if (!hasChar(pattern, '.') && !hasChar(pattern, ':')) {
            // One field: a decimal one applies to both kinds, a
            // hexadecimal one to IPv6 only.
            if (checkRangeField_(pattern.c_str(), ADDR_FIELD_DEC))
                patKind = addrKind;
            else if (checkRangeField_(pattern.c_str(), ADDR_FIELD_HEX))
                patKind = ADDR_FIELD_HEX;
            else
                continue;
        } else {
            continue;
        }
        if (patKind != addrKind)
            continue;
        if (matchFields(pattern, address, sep, addrKind))
            return 1;
    }
    return 0;
}
