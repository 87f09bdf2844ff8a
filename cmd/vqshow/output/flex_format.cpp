// Custom-column format strings: the job-query parser with its separator
// clause, widths, alignment and units; the per-column unit lookup; the size
// and duration scaling helpers.
#include "cmd/vqshow/output/flex_format.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

namespace {

// The columns of the last parse.
flexOutputColumn *curColumns = nullptr;
int curCount = 0;

// Unit index of each formatter among the current columns, filled on demand
// and dropped at every parse, so a cell's unit is found without a scan.
std::unordered_map<std::uintptr_t, int> unitByFormatter;

// Index of the default unit text; -1 until it was computed successfully.
int defaultUnitIndex = -1;

constexpr const char *UNIT_LETTERS = " KMGTPEZS";

// The fields whose columns take a unit.
const char *const UNIT_FIELDS[] = {"mem",       "max_mem",   "avg_mem",    "memlimit", "swap",
                                   "swaplimit", "corelimit", "stacklimit", "hrusage"};

bool isFormatSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isUnitField(const std::string &name) {
    for (const char *f : UNIT_FIELDS) {
        if (strcasecmp(f, name.c_str()) == 0)
            return true;
    }
    return false;
}

void copyBounded(char *dst, const std::string &src, bool upper) {
    size_t n = 0;
    for (; n < src.size() && n < static_cast<size_t>(FLEX_NAME_MAX); ++n) {
        char c = src[n];
        if (upper && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        dst[n] = c;
    }
    dst[n] = '\0';
}

int widthError(const std::string &name) {
    std::fprintf(stderr,
                 "The specified width of the <%s> field in the format string is incorrect. The "
                 "width must be an integer between 1 and %d.\n",
                 name.c_str(), FLEX_MAX_WIDTH);
    return -1;
}

}  // namespace

flexOutputColumn *currentFlexColumns() {
    return curColumns;
}

int currentFlexColumnCount() {
    return curCount;
}

int getUnitIndex(const char *unit, int *index) {
    if (unit == nullptr || unit[0] == '\0')
        return -1;
    const size_t len = std::strlen(unit);
    const bool oneChar = len == 1;
    const bool twoChars = len == 2 && unit[0] != 'S' && unit[1] == 'B';
    if (!oneChar && !twoChars)
        return -1;
    const char *at = std::strchr(UNIT_LETTERS + 1, unit[0]);
    if (at == nullptr)
        return -1;
    if (index != nullptr)
        *index = static_cast<int>(at - UNIT_LETTERS);
    return 0;
}

int extractSeparatorClause(char *format, char *separator) {
    static const char word[] = "delimiter";
    constexpr size_t CLAUSE = 13;  // delimiter='c'
    char *at = std::strstr(format, word);
    if (at == nullptr)
        return 0;
    const size_t rest = std::strlen(at);
    const bool valid = (at == format || isFormatSpace(at[-1])) && rest >= CLAUSE && at[9] == '=' &&
                       (at[10] == '\'' || at[10] == '"') && at[12] == at[10] &&
                       (at[13] == '\0' || isFormatSpace(at[13]));
    if (!valid) {
        std::fputs("The delimiter in the format string is invalid.\n", stderr);
        return -1;
    }
    const char sep = at[11];
    std::memmove(at, at + CLAUSE, rest - CLAUSE + 1);
    if (std::strstr(format, word) != nullptr) {
        std::fputs("You cannot specify the delimiter more than once in the format string.\n",
                   stderr);
        return -1;
    }
    *separator = sep;
    return 1;
}

int parseFormatToken(const char *token, int noHeader, char separator, flexOutputColumn *column) {
    if (token == nullptr || column == nullptr)
        return -1;
    const char *colon = std::strchr(token, ':');
    const std::string name = colon != nullptr ? std::string(token, colon) : std::string(token);
    flexOutputField *field = lookupFlexField(name.c_str());
    if (field == nullptr) {
        std::fprintf(stderr, "<%s> in the format string is not a valid field name.\n",
                     name.c_str());
        return -1;
    }
    int width = colon != nullptr ? field->width : 0;
    int alignment = FLEX_ALIGN_LEFT;
    int unit = 0;
    const char *p = colon != nullptr ? colon + 1 : "";
    if (*p == '-') {
        alignment = FLEX_ALIGN_RIGHT;
        ++p;
    }
    if (*p != '\0') {
        if (std::strchr(p, ':') != nullptr && !isUnitField(name)) {
            std::fprintf(stderr, "The <%s> field does not support to specify a unit.\n",
                         name.c_str());
            return -1;
        }
        if (*p == ':') {
            ++p;
        } else {
            long value = 0;
            for (; *p >= '0' && *p <= '9'; ++p) {
                // Past the largest width the exact value no longer matters.
                if (value <= FLEX_MAX_WIDTH)
                    value = value * 10 + (*p - '0');
            }
            if (*p != '\0' && *p != ':')
                return widthError(name);
            if (*p == ':')
                ++p;
            if (value < 1 || value > FLEX_MAX_WIDTH)
                return widthError(name);
            width = static_cast<int>(value);
        }
        if (*p != '\0' && getUnitIndex(p, &unit) < 0) {
            std::fprintf(stderr,
                         "The specified unit of the <%s> field in the format string is "
                         "incorrect. You can use the following units: KB (or K), MB (or M), GB "
                         "(or G), TB (or T), PB (or P), EB (or E), ZB (or Z), S.\n",
                         name.c_str());
            return -1;
        }
    }
    std::snprintf(column->unit, sizeof column->unit, "%d", unit);
    copyBounded(column->name, name, false);
    if (noHeader)
        column->header[0] = '\0';
    else
        copyBounded(column->header, field->names[0], true);
    column->width = width;
    column->alignment = alignment;
    column->fill = '-';
    column->separator = separator;
    column->field = field;
    return 0;
}

int parseFlexibleFormat(const char *format, int noHeader, flexOutputColumn *columns) {
    const size_t len = format != nullptr ? std::strlen(format) : 0;
    if (len == 0 || len > static_cast<size_t>(FLEX_MAX_FORMAT)) {
        std::fprintf(stderr, "The length of format string must be an integer between 1 and %d.\n",
                     FLEX_MAX_FORMAT);
        return -1;
    }
    if (!flexFieldsRegistered()) {
        std::fputs("Flexible output framework is not initialized.\n", stderr);
        return -1;
    }
    bool allSpace = true;
    for (size_t i = 0; i < len && allSpace; ++i) allSpace = isFormatSpace(format[i]);
    if (allSpace) {
        std::fputs(
            "You cannot specify just the space in the format string. Specify at least one field "
            "to display.\n",
            stderr);
        return -1;
    }
    if (columns == nullptr)
        return -1;

    std::string copy(format);
    char separator = ' ';
    if (extractSeparatorClause(copy.data(), &separator) < 0)
        return -1;
    copy.resize(std::strlen(copy.c_str()));

    curColumns = columns;
    unitByFormatter.clear();
    // Every token takes at least one character and one blank, so a format of
    // FLEX_MAX_FORMAT characters never yields more than FLEX_MAX_COLUMNS.
    int count = 0;
    size_t pos = 0;
    while (pos < copy.size()) {
        pos = copy.find_first_not_of(" \t", pos);
        if (pos == std::string::npos)
            break;
        const size_t end = std::min(copy.find_first_of(" \t", pos), copy.size());
        const std::string token = copy.substr(pos, end - pos);
        pos = end;
        if (count >= FLEX_MAX_COLUMNS ||
            parseFormatToken(token.c_str(), noHeader, separator, &columns[count]) < 0) {
            curCount = -1;
            return -1;
        }
        ++count;
    }
    if (count == 0) {
        std::fputs(
            "You cannot specify just the delimiter in the format string. Specify at least one "
            "field to display.\n",
            stderr);
        return -1;
    }
    curCount = count;
    return count;
}

int getColumnUnit(int (*formatter)(const void *, char *, int), const char *defaultUnit) {
    const auto key = reinterpret_cast<std::uintptr_t>(formatter);
    auto it = unitByFormatter.find(key);
    if (it == unitByFormatter.end()) {
        int unit = 0;
        for (int c = 0; c < curCount && curColumns != nullptr; ++c) {
            if (curColumns[c].field != nullptr && curColumns[c].field->getValue == formatter) {
                unit = std::atoi(curColumns[c].unit);
                break;
            }
        }
        it = unitByFormatter.emplace(key, unit).first;
    }
    if (it->second != 0 || defaultUnit == nullptr)
        return it->second;
    if (defaultUnitIndex < 0) {
        int index = 0;
        if (getUnitIndex(defaultUnit, &index) == 0)
            defaultUnitIndex = index;
    }
    return defaultUnitIndex;
}

namespace {

// Rounds to tenths, halves away from zero.
double tenths(double value) {
    return std::round(value * 10.0) / 10.0;
}

}  // namespace

int scaleSizeValue(double value, int unitIndex, double *valueOut, int *indexOut) {
    int index = unitIndex;
    if (value >= 0) {
        while (value >= 1024 && index < 7) {
            value /= 1024;
            ++index;
        }
        value = tenths(value);
    }
    if (valueOut != nullptr)
        *valueOut = value;
    if (indexOut != nullptr)
        *indexOut = index;
    return 0;
}

int scaleDurationValue(double value, int unitIndex, double *valueOut, int *indexOut) {
    int index = unitIndex;
    if (value >= 0) {
        while (value >= 60 && index < 2) {
            value /= 60;
            ++index;
        }
        if (index == 2 && value >= 24) {
            value /= 24;
            ++index;
        }
        value = tenths(value);
    }
    if (valueOut != nullptr)
        *valueOut = value;
    if (indexOut != nullptr)
        *indexOut = index;
    return 0;
}
