// Sizes with units and numbers read from text.
#include "baselib/runtime/units.h"

#include <cctype>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/settings.h"
#include "winlib/qwz_errno.h"

// Converts sizes between units that are 1024 apart, rewrites sizes inside resource requirement
// texts, and checks and reads plain numbers. Units are indexes, from 1 for K to 7 for Z, and
// conversions multiply or divide once for each step between two indexes. limitUnit is the shared
// default: -1 until setConfiguredUnit has run, 0 when no unit is configured, else an index. It
// should be set before texts are converted, because a unit of 0 or less falls back to it. The text
// converters check a number with isFloatStr before they scale it.
int limitUnit = -1;

namespace {

// The position of a letter is its unit index: K is 1, M is 2, G is 3. The blank fills index 0,
// which has no letter.
constexpr char unitLetters[] = " KMGTPEZ";
constexpr int maxUnit = 7;
constexpr std::int64_t int64Max = INT64_MAX;

// The index of an upper-case unit letter, or -1.
int unitOfLetter(char c) {
    // strchr would find the blank at index 0 and the NUL at the end of the table, so both are
    // turned away first. An answer is therefore 1 to 7, or -1.
    if (c == ' ' || c == '\0') {
        return -1;
    }
    const char *p = std::strchr(unitLetters, c);
    return p ? static_cast<int>(p - unitLetters) : -1;
}

// The unit a caller means by an index of 0 or less.
int effectiveUnit(int unit, int fallback) {
    // A unit above 0 wins, then the configured one, then the fallback. Both -1 (not set yet) and 0
    // (none configured) lead to the fallback.
    if (unit > 0) {
        return unit;
    }
    return limitUnit <= 0 ? fallback : limitUnit;
}

// The value divided by 1024, rounded to nearest while it is small.
std::int64_t roundedDiv1024(std::int64_t value) {
    // Adding half of 1024 rounds to nearest: 1535 gives 1 and 1536 gives 2. From 1048576 on the
    // fraction is dropped.
    if (value <= 1048575) {
        value += 512;
    }
    return value / 1024;
}

}  // namespace

int setConfiguredUnit(const char *unit) {
    // The first call decides. Later calls return 0 and change nothing, even after a first call
    // that failed, because that one leaves 0 and not -1.
    if (limitUnit != -1) {
        return 0;
    }
    if (unit == nullptr || *unit == '\0') {
        limitUnit = 0;
        return 0;
    }
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    int idx = unitOfLetter(static_cast<char>(std::toupper(static_cast<unsigned char>(unit[0]))));
    // Allows "G", "GB" and "gb" but not "GBx". The third character is read only when the second is
    // a B, so the test stays inside the text.
    bool tailOk = unit[1] == '\0' || ((unit[1] == 'B' || unit[1] == 'b') && unit[2] == '\0');
    if (idx <= 0 || !tailOk) {
        qwzerrno = QWZE_BAD_ENV;
        limitUnit = 0;
        return -1;
    }
    limitUnit = idx;
    return 0;
}

// Reads a number that must carry an upper-case unit letter and scales it to the wanted unit. For
// "1.5GB" and M the B is dropped, G gives index 3, "1.5" is the number, and one step down makes
// 1536.
int parseUnitValue(const char *text, int unit, double *value) {
    if (text == nullptr || value == nullptr) {
        return -1;
    }
    std::size_t len = std::strlen(text);
    // A number and a unit letter need at least two characters.
    if (len <= 1) {
        return -1;
    }
    if (text[len - 1] == 'B') {
        len--;
    }
    if (len == 0) {
        return -1;
    }
    int from = unitOfLetter(text[len - 1]);
    if (from <= 0) {
        return -1;  // a plain number without a unit letter
    }
    std::string number(text, len - 1);
    // Also refuses an empty number, as in "KB".
    if (!isFloatStr(number.c_str())) {
        return -1;
    }
    double v = std::strtod(number.c_str(), nullptr);
    // Written as a negated comparison so that NaN would fail as well as a negative number.
    if (!(v >= 0)) {
        return -1;
    }
    *value = unitScale_(v, from, unit);
    return 0;
}

std::int64_t parseUnitCeil_(const char *text, int unit, int is32) {
    // "1.5K" read in K gives 1.5 and is rounded up to 2. Without a unit and without a configured
    // one the result is in K.
    double v;
    if (parseUnitValue(text, effectiveUnit(unit, UNIT_KB), &v) < 0 || v < 0) {
        return -1;
    }
    // Every double below 2^63 converts to int64 without overflow.
    if (is32 ? v > 2147483646.0 : v >= 9223372036854775807.0) {
        return -1;
    }
    // The ceiling without libm's (its one use would load the library at
    // every start): from 2^52 on every double is whole, below it the
    // truncation of a value not below 0 is its floor.
    if (v >= 4503599627370496.0)
        return static_cast<std::int64_t>(v);
    const auto whole = static_cast<std::int64_t>(v);
    return static_cast<double>(whole) < v ? whole + 1 : whole;
}

int convUnitString2Int32(const char *text, int unit) {
    // The limit applied for is32 makes this narrowing lossless; -1 stays -1.
    return static_cast<int>(parseUnitCeil_(text, unit, 1));
}

std::int64_t convUnitString2Int(const char *text, int unit) {
    return parseUnitCeil_(text, unit, 0);
}

double convUnitString2Double(const char *text, int unit) {
    // The fallback here is M, not K as in parseUnitCeil_, and fractions are kept. No valid size is
    // negative, so -1 can only mean failure.
    double v;
    if (parseUnitValue(text, effectiveUnit(unit, UNIT_MB), &v) < 0) {
        return -1;
    }
    return v;
}

std::int64_t convUnifiedUnit2Bytes(std::int64_t value, int unit, std::int64_t infinity,
                                   const char *) {
    // The infinity mark must pass through unscaled, or it would stop being recognised. Units 0 and
    // -1 mean that the value needs no scaling.
    if (value == 0 || value == infinity || unit == 0 || unit == -1) {
        return value;
    }
    // Multiplies once per unit step: 3 with unit 2 becomes 3072, then 3145728.
    for (int i = 0; i < unit; i++) {
        // Tested before multiplying, because signed overflow is undefined. A product that would
        // pass the caller's infinity becomes that infinity.
        if (value > infinity / 1024 || value < INT64_MIN / 1024) {
            if ((logClassMask & LC_TRACE)) {
                logMessage(LOG_DEBUG,
                           "%s: actual value becomes too big, INFINITY will be used instead",
                           "convUnifiedUnit2Bytes");
            }
            return infinity;
        }
        value *= 1024;
    }
    return value;
}

std::int64_t rescaleUnitValue64(std::int64_t value, int from, int to) {
    if (value == 0 || from == to) {
        return value;
    }
    if (to > from) {
        for (int i = from; i < to; i++) {
            std::int64_t before = value;
            // Adding 512 before the shift rounds to nearest, so 1536 taken one unit up gives 2.
            // Larger values just lose their fraction.
            if (value <= 1048575) {
                value += 512;
            }
            value >>= 10;
            if (before < 1024) {
                break;
            }
        }
        return value;
    }
    for (int i = to; i < from; i++) {
        // Saturate instead of letting the shift wrap around.
        if (value > (int64Max >> 10)) {
            return int64Max;
        }
        // Negative values get past the test above, and shifting an unsigned copy avoids a left
        // shift of a negative signed number.
        value = static_cast<std::int64_t>(static_cast<std::uint64_t>(value) << 10);
        if (value == 0) {
            return int64Max;
        }
    }
    return value;
}

float rescaleUnitFloat(float value, int from, int to) {
    if (from == to) {
        return value;
    }
    // Going to a smaller unit multiplies and keeps the sign; 1.5 taken one unit down is 1536.
    if (to < from) {
        for (int i = to; i < from; i++) {
            value *= 1024.0f;
        }
        return value;
    }
    for (int i = from; i < to; i++) {
        value *= 1.0f / 1024.0f;
        // Ends the loop once the value has shrunk to 0. Negative values and NaN also give 0 in
        // this direction.
        if (!(value > 0)) {
            return 0;
        }
    }
    return value;
}

float convUnitValue(std::int64_t value, int from, int to) {
    // Only the source unit has a default; the target is used as given.
    if (from == 0 || from == -1) {
        from = UNIT_KB;
    }
    // Zero and negative values come back unscaled, so a negative marker keeps its value.
    if (value <= 0 || from == to) {
        return static_cast<float>(value);
    }
    double v = static_cast<double>(value);
    for (int i = from; i < to; i++) v /= 1024.0;
    for (int i = to; i < from; i++) v *= 1024.0;
    // Rounds to two decimals: 1500 taken one unit up is 1.4648, times 100 plus 0.5 is 146.98, cut
    // to 146, which gives 1.46.
    return static_cast<float>(std::trunc(v * 100.0 + 0.5) / 100.0);
}

std::int64_t scaleDownUnits(std::int64_t value, int steps) {
    // Each step rounds by itself, so errors can add up over several steps. A count of 0 or less
    // leaves the value alone, and the loop ends early at 0.
    for (int i = 0; value > 0 && i < steps; i++) {
        value = roundedDiv1024(value);
    }
    return value;
}

int normUnitInt64(std::int64_t value, int unit, std::int64_t *outValue, int *outUnit) {
    // The test runs again after rounding, which may itself reach 1024: 1048064 in K rounds to 1024
    // in M and then becomes 1 in G. Values below 1024, negative ones included, keep their unit.
    while (value >= 1024 && unit < maxUnit) {
        value = roundedDiv1024(value);
        unit++;
    }
    if (outValue)
        *outValue = value;
    if (outUnit)
        *outUnit = unit;
    return 0;
}

int normUnitInt(int value, int unit, int *outValue, int *outUnit) {
    std::int64_t v;
    normUnitInt64(value, unit, &v, outUnit);
    if (outValue)
        *outValue = static_cast<int>(v);
    return 0;
}

namespace {

// Divides by 1024 while the value is at least 1024 and the unit below Z;
// cut keeps one decimal.
int normDouble(double value, int unit, bool cut, float *outValue, int *outUnit) {
    // A negative value is handed back whole, before the cut could change its fraction.
    if (cut && value < 0) {
        if (outValue)
            *outValue = static_cast<float>(value);
        if (outUnit)
            *outUnit = unit;
        return 0;
    }
    while (value >= 1024 && unit < maxUnit) {
        value /= 1024;
        unit++;
    }
    if (cut) {
        // Cuts instead of rounding: 1996 in K is 1.949 in M and comes out as 1.9.
        value = std::trunc(value * 10) / 10;
    }
    if (outValue)
        *outValue = static_cast<float>(value);
    if (outUnit)
        *outUnit = unit;
    return 0;
}

}  // namespace

int normUnitIntToFloat(int value, int unit, float *outValue, int *outUnit) {
    return normDouble(value, unit, true, outValue, outUnit);
}

int normUnitInt64ToFloat(std::int64_t value, int unit, float *outValue, int *outUnit) {
    // A double holds whole numbers exactly only up to 2^53; larger values may lose low digits
    // here, far below the one decimal that is kept.
    return normDouble(static_cast<double>(value), unit, true, outValue, outUnit);
}

int normUnitFloat(float value, int unit, float *outValue, int *outUnit) {
    return normDouble(value, unit, true, outValue, outUnit);
}

int normUnitFloatRaw(float value, int unit, float *outValue, int *outUnit) {
    // Without the cut the full fraction stays, as far as a float can hold it.
    return normDouble(value, unit, false, outValue, outUnit);
}

const char *sizeUnitText(std::int64_t value, int unit) {
    // One buffer serves every call, so a caller must copy the text before asking for the next one.
    static char text[64];
    float v;
    int u;
    normUnitInt64ToFloat(value, unit, &v, &u);
    // Keeps the table index between 1 and 7. A size of 1536 in K prints as "1.5 MB", and the same
    // number with unit 0 as "1.5 KB".
    if (u <= 0 || u > maxUnit) {
        std::snprintf(text, sizeof text, "%-g B", static_cast<double>(v));
    } else {
        std::snprintf(text, sizeof text, "%-g %cB", static_cast<double>(v), unitLetters[u]);
    }
    return text;
}

double unitScale_(double value, int from, int to) {
    // Equal units skip the loops, so the number stays exactly as it was read.
    if (value == 0 || from == to) {
        return value;
    }
    // At most one of the two loops runs: the first when the source unit is the larger, the second
    // when the target is.
    for (int i = to; i < from; i++) {
        value *= 1024;
    }
    for (int i = from; i < to; i++) {
        value /= 1024;
        // Stops dividing once the value has shrunk to 0.
        if (!(value > 0)) {
            return 0;
        }
    }
    return value;
}

// ---- Resource requirement values ----

char *convCustomizedUnitString4Resreq(const char *value, int tmpFlag, int precise1, int precise2) {
    if (value == nullptr) {
        return nullptr;
    }
    // The result is a block of this fixed size that the caller must free.
    constexpr std::size_t outSize = 512;
    char *out = static_cast<char *>(std::calloc(outSize, 1));
    if (out == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed.", "convCustomizedUnitString4Resreq", "calloc");
        return nullptr;
    }
    // Works in the configured unit, or in M without one. Sizes marked by tmpFlag use M as well
    // unless ZQV_ENABLE_TMP_UNIT is Y or y.
    int unit = limitUnit <= 0 ? UNIT_MB : limitUnit;
    if (tmpFlag) {
        const char *tmpUnit = baseParamValue("ZQV_ENABLE_TMP_UNIT");
        if (tmpUnit == nullptr ||
            (std::strcmp(tmpUnit, "Y") != 0 && std::strcmp(tmpUnit, "y") != 0)) {
            unit = UNIT_MB;
        }
    }
    bool precise = precise1 || precise2;

    std::string result;
    const char *p = value;
    auto isBlank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (*p != '\0') {
        // Blanks are copied one by one, so the spacing of the input survives.
        if (isBlank(*p)) {
            result += *p++;
            continue;
        }
        const char *start = p;
        while (*p != '\0' && !isBlank(*p)) p++;
        std::string word(start, p);
        char *end = nullptr;
        errno = 0;
        long n = std::strtol(word.c_str(), &end, 10);
        // A whole number without a unit is kept as written. It must match to its last character,
        // so "2GB" goes on to the conversion.
        if (end != word.c_str() && *end == '\0' && errno != ERANGE && n >= -2147483646L &&
            n <= INT_MAX) {
            result += word;
            continue;
        }
        double v = convUnitString2Double(word.c_str(), unit);
        // A word that is no size, such as a name, is copied unchanged.
        if (v == -1) {
            result += word;
            continue;
        }
        // Large enough for any double: "%lf" writes at most about 309 digits before the point and
        // six after it.
        char num[400];
        // "2GB" in M becomes "2048.00", or "2048.000000" when precise.
        std::snprintf(num, sizeof num, precise ? "%lf" : "%.2f", v);
        result += num;
    }
    // The block holds at most outSize - 1 characters.
    std::memcpy(out, result.data(), std::min(result.size(), outSize - 1));
    return out;
}

namespace {

enum class ValueMark { None, Tmp, Mem, Swap, Gmem };

ValueMark markOfWord(const std::string &w) {
    static const struct {
        const char *word;
        ValueMark mark;
    } marks[] = {
        {"tmp", ValueMark::Tmp},     {"maxtmp", ValueMark::Tmp}, {"mem", ValueMark::Mem},
        {"maxmem", ValueMark::Mem},  {"swp", ValueMark::Swap},   {"swap", ValueMark::Swap},
        {"maxswp", ValueMark::Swap}, {"gmem", ValueMark::Gmem},
    };
    // The whole word must match and case counts, so "Mem" and "memory" are not keywords.
    for (const auto &m : marks) {
        if (w == m.word) {
            return m.mark;
        }
    }
    return ValueMark::None;
}

bool isWordChar(char c) {
    // An underscore is not a word character, so it ends a word.
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

// Scans the text once, copies it to a new buffer, and converts only the values behind known
// keywords. With M as unit, "rusage[mem=2GB]" is copied up to "mem", then the "=", and "2GB"
// becomes "2048.00". A failure leaves *resreq as it was.
void convertCusValInResreq(char **resreq) {
    if (resreq == nullptr || *resreq == nullptr || **resreq == '\0') {
        return;
    }
    const char *fn = "convertCusValInResreq";
    const char *in = *resreq;
    bool trace = (logClassMask & LC_RESREQ) != 0;
    if (trace) {
        logMessage(LOG_DEBUG2, "%s: original RES_REQ:%s", fn, in);
    }
    std::size_t inLen = std::strlen(in);
    std::size_t cap = inLen + 512;
    std::size_t used = 0;
    char *out = static_cast<char *>(std::calloc(cap, 1));
    if (out == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed.", fn, "calloc");
        return;
    }
    // Appends n bytes, growing the buffer by 512-byte steps.
    auto append = [&](const char *s, std::size_t n) -> bool {
        // The extra 1 keeps room for the closing NUL, so the buffer is a valid string after each
        // append.
        if (used + n + 1 > cap) {
            std::size_t newCap = cap;
            while (used + n + 1 > newCap) newCap += 512;
            // The result goes to its own variable because a failed realloc leaves the old block
            // valid; fail() still has to free it.
            char *grown = static_cast<char *>(std::realloc(out, newCap));
            if (grown == nullptr) {
                logMessage(LOG_ERR, "%s: %s() failed.", fn, "realloc");
                return false;
            }
            std::memset(grown + cap, 0, newCap - cap);
            out = grown;
            cap = newCap;
        }
        std::memcpy(out + used, s, n);
        used += n;
        out[used] = '\0';
        return true;
    };
    // Captures by reference, so it frees the current block even after append has moved it.
    auto fail = [&]() { std::free(out); };

    std::size_t i = 0;
    while (i < inLen) {
        // Characters up to the next word are copied.
        std::size_t s = i;
        while (i < inLen && !isWordChar(in[i])) i++;
        if (i > s && !append(in + s, i - s))
            return fail();
        if (i >= inLen)
            break;

        std::size_t ws = i;
        while (i < inLen && isWordChar(in[i])) i++;
        if (!append(in + ws, i - ws))
            return fail();
        if (i - ws > 511) {
            continue;  // too long for a keyword: copied as it is
        }
        std::string word(in + ws, i - ws);

        ValueMark mark = markOfWord(word);
        bool model = false;
        if (word == "gmodel") {
            // Skip "=", blanks, the model word, then blanks and '-'; a '-'
            // marks the value that follows as a model value.
            s = i;
            while (i < inLen && (in[i] == '=' || in[i] == ' ')) i++;
            while (i < inLen && (isWordChar(in[i]) || in[i] == '_')) i++;
            // In "gmodel=X1-16GB" the name "X1" is skipped, the '-' sets model, and the scan
            // stands at "16GB", which is converted below.
            while (i < inLen && (in[i] == ' ' || in[i] == '-')) {
                if (in[i] == '-')
                    model = true;
                i++;
            }
            if (i > s && !append(in + s, i - s))
                return fail();
            // A model name without a '-' carries no size, so the main loop goes on behind it.
            if (!model)
                continue;
        } else if (mark == ValueMark::None) {
            continue;
        }

        // Operators between the keyword and its value are copied.
        s = i;
        bool paren = false;
        // The bound on i also keeps the NUL away from strchr, which would match it.
        while (i < inLen && std::strchr(" !(<=>", in[i]) != nullptr) {
            if (in[i] == '(' && mark == ValueMark::Mem)
                paren = true;
            i++;
        }
        if (i > s && !append(in + s, i - s))
            return fail();

        std::size_t vs = i;
        // After an opening parenthesis behind mem or maxmem, all up to ')' is taken as one text.
        // It may hold several sizes, since the converter works word by word.
        if (paren) {
            while (i < inLen && in[i] != ')') i++;
        } else {
            // Otherwise a value is digits and dots followed by letters. Without any the text is
            // empty and nothing is added; letters alone come back unconverted.
            while (i < inLen && (std::isdigit(static_cast<unsigned char>(in[i])) || in[i] == '.'))
                i++;
            while (i < inLen && std::isalpha(static_cast<unsigned char>(in[i]))) i++;
        }
        std::string valueText(in + vs, i - vs);
        // tmp words select the rule for temporary space; gmem and model values ask for six
        // decimals instead of two.
        char *conv = convCustomizedUnitString4Resreq(valueText.c_str(), mark == ValueMark::Tmp,
                                                     mark == ValueMark::Gmem, model);
        if (conv == nullptr)
            return fail();
        bool ok = append(conv, std::strlen(conv));
        std::free(conv);
        if (!ok)
            return fail();
    }
    if (trace) {
        logMessage(LOG_DEBUG2, "%s: converted RES_REQ:%s", fn, out);
    }
    // The old text is released only once the new one is complete. It must have come from malloc or
    // its relatives, and pointers into it are no longer valid.
    std::free(*resreq);
    *resreq = out;
}

// ---- Numbers from text ----

int isIntStr(const char *text) {
    if (text == nullptr || *text == '\0') {
        return 0;
    }
    char *end = nullptr;
    // strtol sets errno only on failure, so an older ERANGE would otherwise be taken for this
    // call's.
    errno = 0;
    long v = std::strtol(text, &end, 10);
    // Nothing read, text left over or a number too large for long all give 0. Leading blanks and a
    // sign are accepted, as strtol does.
    if (end == text || *end != '\0' || errno == ERANGE) {
        return 0;
    }
    // Needed where long is wider than int; it keeps later atoi calls within range. The lowest
    // accepted value is -2147483646.
    return v >= -2147483646L && v <= INT_MAX ? 1 : 0;
}

int isDigitStr(const char *text) {
    if (text == nullptr || *text == '\0') {
        return 0;
    }
    // No sign, blank or dot passes, which makes this stricter than isIntStr.
    for (const char *p = text; *p; p++) {
        if (!std::isdigit(static_cast<unsigned char>(*p))) {
            return 0;
        }
    }
    return 1;
}

int isInt64Str(const char *text) {
    // Only digits get through, so a negative number is refused here whatever its size.
    if (!isDigitStr(text)) {
        return 0;
    }
    errno = 0;
    std::strtoll(text, nullptr, 10);
    return errno == ERANGE ? 0 : 1;
}

int isFloatStr(const char *text) {
    if (text == nullptr || *text == '\0') {
        return 0;
    }
    char *end = nullptr;
    errno = 0;
    double v = std::strtod(text, &end);
    // Exponents such as "1e3" are accepted, as strtod does.
    if (end == text || *end != '\0' || errno == ERANGE) {
        return 0;
    }
    // The limits are those of float, so "1e39" is refused although a double can hold it. Infinity
    // and NaN fail the comparisons too.
    return v > -3.4028234663852886e38 && v <= 3.4028234663852886e38 ? 1 : 0;
}

int isDecimalStr(const char *text) {
    if (text == nullptr) {
        return 0;
    }
    int dots = 0;
    for (const char *p = text; *p; p++) {
        if (*p == '.') {
            // One dot may stand anywhere. An empty text and a lone dot give 1 as well, while a
            // sign or an exponent gives 0.
            if (++dots > 1)
                return 0;
        } else if (!std::isdigit(static_cast<unsigned char>(*p))) {
            return 0;
        }
    }
    return 1;
}

int strToIntInRange(const char *text, int upper, int lower) {
    if (!isIntStr(text)) {
        return INT_MAX;
    }
    long v = std::strtol(text, nullptr, 10);
    // Both bounds are exclusive and the upper one is passed first: with upper 10 and lower 0 the
    // numbers 1 to 9 are accepted. INT_MAX stands for bad text and out of range alike.
    return v > lower && v < upper ? static_cast<int>(v) : INT_MAX;
}

std::int64_t strToInt64InRange(const char *text, std::int64_t upper, std::int64_t lower) {
    // Negative texts end here too, whatever the lower bound is, because isInt64Str takes digits
    // only.
    if (!isInt64Str(text)) {
        return INT64_MAX;
    }
    errno = 0;
    long long v = std::strtoll(text, nullptr, 10);
    if (errno == ERANGE || !(v > lower && v < upper)) {
        return INT64_MAX;
    }
    return v;
}

float strToFloatInRange(const char *text, float upper, float lower) {
    if (isFloatStr(text)) {
        double v = std::strtod(text, nullptr);
        // Compared as double, before the narrowing to float could round the number onto a bound.
        if (v > lower && v < upper) {
            return static_cast<float>(v);
        }
    }
    // The failure value depends on the upper bound: 2^63 when the bound reaches that far,
    // otherwise 2^31.
    if (upper >= static_cast<float>(INT64_MAX)) {
        return static_cast<float>(INT64_MAX);
    }
    return 2147483648.0f;
}

float strToNonNegFloat(const char *text) {
    return static_cast<float>(strToNonNegDouble(text));
}

double strToNonNegDouble(const char *text) {
    // Bad text and negative numbers both give 0, so a caller cannot tell them from a real 0.
    if (!isFloatStr(text)) {
        return 0;
    }
    double v = std::strtod(text, nullptr);
    return v < 0 ? 0 : v;
}

std::int64_t strToInt64(const char *text) {
    if (text == nullptr || *text == '\0') {
        return 0;
    }
    errno = 0;
    // Reads as far as the digits go and ignores what follows: "12abc" gives 12, and a text without
    // digits gives 0.
    long long v = std::strtoll(text, nullptr, 10);
    // Numbers that do not fit become 0, not the nearest limit; so do the two lowest int64 values.
    if (errno == ERANGE || v < -9223372036854775806LL) {
        return 0;
    }
    return v;
}
