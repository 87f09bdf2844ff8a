// Small parsers, checks, paired paths, memory-limit scaling and display forms.
#include "batchlib/records/small_parsers.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/runtime/str_util.h"
#include "baselib/runtime/units.h"

namespace {

// Positions of the size entries in a resource-limit array.
constexpr int memLimitPositions[] = {1, 2, 3, 4, 5, 8};

bool isWhite(char c) {
    // A fixed set of six characters, so the result does not depend on the locale.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A whole non-negative 32-bit number, or -1.
long nonNegativeInt(const std::string &part) {
    if (!isIntStr(part.c_str())) {
        return -1;
    }
    long v = std::atol(part.c_str());
    return v < 0 ? -1 : v;
}

// Removes the white space before position `end` of the text by cutting it.
void cutBefore(char *text, char *end) {
    *end = '\0';
    // Stops at the start of the text, so a text that is all white space before the cut becomes "".
    while (end > text && isWhite(end[-1])) {
        *--end = '\0';
    }
}

}  // namespace

// ---- Parsers ----

int parseHourMinute(const char *text) {
    if (text == nullptr) {
        return 0;
    }
    std::string whole(text);
    std::size_t colon = whole.find(':');
    long hours = 0;
    long minutes = 0;
    // Only the first colon splits: in "1:2:3" the minutes part is "2:3", which is not a whole
    // number and gives -1.
    if (colon != std::string::npos) {
        hours = nonNegativeInt(whole.substr(0, colon));
        minutes = nonNegativeInt(whole.substr(colon + 1));
    } else {
        minutes = nonNegativeInt(whole);
    }
    if (hours < 0 || minutes < 0) {
        return -1;
    }
    // Summed in double so that large hours cannot overflow before the range checks; "2:30" gives 2
    // * 60 + 30 = 150.
    double total = static_cast<double>(hours) * 60.0 + static_cast<double>(minutes);
    if (total <= 0) {
        return -2;
    }
    // The result is in minutes but the limit applies to seconds: 35791394 minutes is 2147483640
    // seconds and passes, one minute more is refused.
    if (total * 60.0 >= 2147483647.0) {
        return -3;
    }
    return static_cast<int>(total);
}

int minutesToSeconds(int minutes) {
    if (minutes < 0) {
        return 0;
    }
    // 35791394 * 60 = 2147483640 still fits; 35791395 * 60 would exceed INT_MAX, so it saturates
    // instead.
    return minutes < 35791395 ? minutes * 60 : INT_MAX;
}

int parsePercent(const char *text, int upper, int lower) {
    if (text == nullptr) {
        return INT_MAX;
    }
    std::size_t len = std::strlen(text);
    if (len == 0 || text[len - 1] != '%') {
        return INT_MAX;
    }
    std::string number(text, len - 1);
    return strToIntInRange(number.c_str(), upper, lower);
}

int parseIntOrUnset(const char *text) {
    return isIntStr(text) ? std::atoi(text) : INT_UNSET;
}

int parseIntPair(const char *text, int *first, int *second) {
    if (first == nullptr || second == nullptr) {
        return -1;
    }
    if (text == nullptr || *text == '\0') {
        *first = INT_MAX;
        *second = INT_MAX;
        return 0;
    }
    std::string whole(text);
    std::size_t colon = whole.find(':');
    // Without a colon the position is npos, and substr then takes the whole text, so one call
    // serves both forms.
    int a = strToIntInRange(whole.substr(0, colon).c_str(), INT_MAX, 0);
    // The upper bound is exclusive, so INT_MAX cannot be a valid number and can stand for failure.
    if (a == INT_MAX) {
        return -1;
    }
    int b = INT_MAX;
    if (colon != std::string::npos) {
        b = strToIntInRange(whole.substr(colon + 1).c_str(), INT_MAX, 0);
        if (b == INT_MAX) {
            // The outputs are written only after both parts pass, so a bad second part leaves the
            // first output unchanged too.
            return -1;
        }
    }
    *first = a;
    *second = b;
    return 0;
}

int getIntAfterKey(const char *text, const char *key) {
    if (text == nullptr || key == nullptr || *text == '\0' || *key == '\0') {
        return 0;
    }
    const char *at = std::strstr(text, key);
    // A result of 0 can mean a missing key, a key without a number after it, or a real 0; callers
    // cannot tell these apart.
    return at != nullptr ? std::atoi(at + std::strlen(key)) : 0;
}

int getOptionsValue(const char *text) {
    return getIntAfterKey(text, "options=");
}

// ---- Checks ----

int isValidJobGroupPath(const char *text) {
    if (text == nullptr || text[0] != '/') {
        return 0;
    }
    // The root has to be accepted before the trailing-slash test below, which would refuse it.
    if (std::strcmp(text, "/") == 0) {
        return 1;
    }
    if (std::strchr(text, ' ') != nullptr || std::strstr(text, "//") != nullptr) {
        return 0;
    }
    return text[std::strlen(text) - 1] == '/' ? 0 : 1;
}

int checkGroupWildcard(const char *text) {
    if (text == nullptr) {
        return 0;
    }
    for (const char *p = std::strchr(text, '*'); p != nullptr; p = std::strchr(p + 1, '*')) {
        if (p[1] != '\0' && p[1] != '/' && p[1] != '*') {
            return -1;
        }
    }
    return 0;
}

int isSubstPattern(const char *text) {
    if (text == nullptr || text[0] != '%') {
        return 0;
    }
    char c = text[1];
    if (c == 'C' || c == 'H' || c == 'P' || c == 'U') {
        return 1;
    }
    // text[2] is read only when text[1] is 'J', so the read cannot go past the terminator.
    return c == 'J' && text[2] == 'G' ? 1 : 0;
}

int floatEqual(float a, float b) {
    float d = a - b;
    return d > -0.0001f && d < 0.0001f ? 1 : 0;
}

int isMemRLimitInRange(const int *limits) {
    if (limits == nullptr) {
        return 1;
    }
    for (int pos : memLimitPositions) {
        // 2097151 * 1024 = 2147482624 fits an int, while 2^21 * 1024 = 2^31 does not.
        if (limits[pos] > 0 && limits[pos] >= (1 << 21)) {
            return 0;
        }
    }
    return 1;
}

int isMemRLimit64InRange(const std::int64_t *limits) {
    if (limits == nullptr) {
        return 1;
    }
    for (int pos : memLimitPositions) {
        // The same bound for 64 bits: 2^53 * 2^10 would be 2^63, one above the largest value.
        if (limits[pos] > 0 && limits[pos] >= (std::int64_t{1} << 53)) {
            return 0;
        }
    }
    return 1;
}

void scaleMemRLimits(int *limits, int direction) {
    if (limits == nullptr) {
        return;
    }
    for (int pos : memLimitPositions) {
        if (limits[pos] > 0) {
            // Multiplying has no overflow check here, so isMemRLimitInRange has to be consulted
            // first. Dividing truncates: 1536 becomes 1, and multiplying back gives 1024.
            limits[pos] = direction != 0 ? limits[pos] / 1024 : limits[pos] * 1024;
        }
    }
}

void scaleMemRLimits64(std::int64_t *limits, int direction) {
    if (limits == nullptr) {
        return;
    }
    for (int pos : memLimitPositions) {
        if (limits[pos] > 0) {
            limits[pos] = direction != 0 ? limits[pos] / 1024 : limits[pos] * 1024;
        }
    }
}

// ---- Trimming and unquoting ----

void trimSpaces(char *text) {
    if (text == nullptr || *text == '\0') {
        return;
    }
    char *start = text;
    while (isWhite(*start)) {
        start++;
    }
    std::size_t len = std::strlen(start);
    while (len > 0 && isWhite(start[len - 1])) {
        len--;
    }
    // Source and target overlap, hence memmove. The terminator is not part of len and is written
    // separately, which also turns an all-white text into "".
    std::memmove(text, start, len);
    text[len] = '\0';
}

void stripQuotesDup(const char *text, char **result) {
    if (text == nullptr || *text == '\0' || result == nullptr) {
        return;
    }
    while (isWhite(*text)) {
        text++;
    }
    // The quote is looked for after the outer white space, and white space inside the quotes is
    // kept: a quoted " a " keeps both its blanks.
    if (*text == '"') {
        text++;
    }
    char *copy = putstr_(text);
    if (copy == nullptr) {
        // When the copy fails, *result keeps its earlier value, so callers should set it before
        // the call.
        return;
    }
    std::size_t len = std::strlen(copy);
    while (len > 0 && isWhite(copy[len - 1])) {
        copy[--len] = '\0';
    }
    // Checked independently of the opening quote, so an unpaired closing quote is removed as well.
    if (len > 0 && copy[len - 1] == '"') {
        copy[--len] = '\0';
    }
    *result = copy;
}

// ---- Paired paths ----

char *unixPartOfPair(char *text) {
    if (text == nullptr) {
        return nullptr;
    }
    char *bar = std::strchr(text, '|');
    if (bar != nullptr) {
        // The cut overwrites the bar in the caller's buffer. Fetch the Windows part first:
        // afterwards windowsPartOfPair finds no '|' and judges the Unix text alone.
        cutBefore(text, bar);
        return text;
    }
    return text[0] == '/' || isSubstPattern(text) ? text : nullptr;
}

char *windowsPartOfPair(char *text) {
    if (text == nullptr) {
        return nullptr;
    }
    char *bar = std::strchr(text, '|');
    if (bar != nullptr) {
        char *p = bar + 1;
        // Skips blanks only, whereas partAfterBar skips tabs and the other white space too.
        while (*p == ' ') {
            p++;
        }
        return p;
    }
    // text[1] is read only when the text is not empty. Any first character followed by ':' counts
    // as a drive.
    if (text[0] == '\\' || (text[0] != '\0' && text[1] == ':') || isSubstPattern(text)) {
        return text;
    }
    return nullptr;
}

char *partBeforeBar(char *text) {
    if (text == nullptr) {
        return nullptr;
    }
    char *bar = std::strchr(text, '|');
    if (bar != nullptr) {
        // Removes the bar for good, so partAfterBar has to run before this on the same buffer.
        cutBefore(text, bar);
    }
    return text;
}

char *partAfterBar(char *text) {
    if (text == nullptr) {
        return nullptr;
    }
    char *bar = std::strchr(text, '|');
    if (bar == nullptr) {
        return text;
    }
    char *p = bar + 1;
    while (isWhite(*p)) {
        p++;
    }
    // Points into the caller's buffer: it must not be freed and lives only as long as the text.
    return p;
}

void convertSlashes(char *text, int direction) {
    if (text == nullptr) {
        return;
    }
    char from = direction == 1 ? '/' : '\\';
    char to = direction == 1 ? '\\' : '/';
    // Characters from position 4096 on stay unconverted.
    for (int i = 0; i < 4096 && text[i] != '\0'; i++) {
        if (text[i] == from) {
            text[i] = to;
        }
    }
}

// ---- Display forms ----

char *cpuFreqToStr(const char *text) {
    static const char *const units[] = {"KHz", "MHz", "GHz", "THz"};
    if (text == nullptr) {
        return strdup("0.00 GHz");
    }
    float value = strToNonNegFloat(text);
    // Written as a negation so that a NaN also takes this branch.
    if (!(value > 0)) {
        return strdup("");
    }
    int unit = 0;
    // 2600000 is divided twice and shows as "2.60 GHz". The unit limit keeps the index within the
    // four names, so larger values stay in THz.
    while (value > 999 && unit < 3) {
        value /= 1000;
        unit++;
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f %s", static_cast<double>(value), units[unit]);
    return strdup(buf);
}

void convertMemUnit(std::int64_t amount, float *value, char *unit) {
    static const char letters[] = " KMGTPEZ";
    float v = static_cast<float>(amount);
    char letter = 'K';
    // Both 0 and -1 count as no configured unit; the amount then goes out unscaled with 'K'.
    if (limitUnit != 0 && limitUnit != -1) {
        int pos = limitUnit;
        normUnitInt64ToFloat(amount, limitUnit, &v, &pos);
        // pos went in as the configured unit and may come back changed; the range check keeps it
        // within the eight letters.
        letter = pos >= 0 && pos <= 7 ? letters[pos] : ' ';
    }
    if (value != nullptr) {
        *value = v;
    }
    if (unit != nullptr) {
        *unit = letter;
    }
}
