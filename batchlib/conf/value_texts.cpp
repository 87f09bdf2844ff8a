// Value-text helpers of the configuration readers.
#include "batchlib/conf/value_texts.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "baselib/runtime/units.h"
#include "batchlib/records/zjq_errno.h"

namespace {

// The view without leading and trailing white space.
std::string_view trimmed(std::string_view text) {
    // The cast matters: isspace is undefined for negative values, which a plain char above 127 may
    // have.
    const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

struct FrequencyUnit {
    const char *suffix;
    int power;  // of ten, from the unit to kHz
};

// Compared with case, so "800mhz" keeps its letters and is left to the number conversion.
const FrequencyUnit frequencyUnits[] = {{"GHz", 6}, {"MHz", 3}, {"KHz", 0}};

}  // namespace

int parseCpuFrequency(const char *text, int *khz) {
    int ignored = 0;
    int *out = khz != nullptr ? khz : &ignored;
    *out = 0;
    if (text == nullptr)
        return 0;
    std::string_view value = trimmed(text);
    int power = 6;
    // Four characters are the shortest text with a digit before the unit, as in "5GHz".
    if (value.size() >= 4) {
        for (const FrequencyUnit &unit : frequencyUnits) {
            if (value.ends_with(unit.suffix)) {
                value.remove_suffix(std::strlen(unit.suffix));
                power = unit.power;
                break;
            }
        }
    }
    value = trimmed(value);
    char *number = strndup(value.data(), value.size());
    if (number == nullptr) {
        zjqerrno = ZJQE_NO_MEM;
        return -1;
    }
    double product = strToNonNegDouble(number);
    std::free(number);
    // The conversion's 0 covers both a written zero and a text that is no number.
    if (product == 0)
        return -1;
    // Scales to kHz: "800MHz" gives 800 with power 3, so 800000; "2.5" without a unit gives 2.5
    // with power 6, so 2500000.
    for (int i = 0; i < power; i++) product *= 10;
    // Written as a negated test so that a NaN is refused as well. The upper end fits an int, which
    // the cast below relies on; fractions of a kHz are cut off.
    if (!(product >= 1 && product <= 1000000000.0))
        return -2;
    *out = static_cast<int>(product);
    return 0;
}

char *dupTrimBlanks(const char *text) {
    if (text == nullptr)
        return nullptr;
    std::string_view value(text);
    const std::size_t first = value.find_first_not_of(' ');
    // A text of blanks only still gives a new, empty text that the caller frees, so null keeps its
    // meaning.
    if (first == std::string_view::npos)
        return strndup("", 0);
    value = value.substr(first, value.find_last_not_of(' ') - first + 1);
    return strndup(value.data(), value.size());
}

int isSignedDecimalText(const char *text) {
    if (text == nullptr || *text == '\0')
        return 0;
    // Remembers the first character that is no digit, because it decides whether a point may still
    // follow: "-1.5" passes, while "1.5.2" fails at the second point.
    char firstOther = '\0';
    bool pointAfterFirst = false;
    for (const char *p = text; *p != '\0'; p++) {
        if (std::isdigit(static_cast<unsigned char>(*p)))
            continue;
        if (firstOther == '\0' && (*p == '+' || *p == '-' || *p == '.')) {
            firstOther = *p;
            continue;
        }
        if (*p == '.' && firstOther != '.' && !pointAfterFirst) {
            pointAfterFirst = true;
            continue;
        }
        return 0;
    }
    return 1;
}
