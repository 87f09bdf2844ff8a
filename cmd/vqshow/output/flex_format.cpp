// Custom-column format strings: the job-query parser with its separator
// clause, widths, alignment and units; the resource parser; the size and
// duration scaling helpers.
#include "cmd/vqshow/output/flex_format.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>

#include "baselib/conf/resources.h"
#include "baselib/conf/shared_file.h"
#include "cmd/vqshow/output/flex_rows.h"
#include "winlib/nt_utils.h"

namespace {

// A letter's position is its unit index: K is 1, M is 2, and so on up to Z at 7 and S at 8. The
// leading blank keeps 0 free for "no unit given". scaleSizeValue counts on this order, since each
// division by 1024 moves one letter to the right, so a letter inserted here shifts the indexes
// after it.
constexpr const char *UNIT_LETTERS = " KMGTPEZS";

// The fields whose columns take a unit.
const char *const UNIT_FIELDS[] = {"mem",       "max_mem",   "avg_mem",    "memlimit", "swap",
                                   "swaplimit", "corelimit", "stacklimit", "hrusage"};

// Serves the blank-format test and the check around the delimiter clause. The token loops of both
// parsers split on blank and tab alone.
bool isFormatSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// parseFormatToken passes the name as the user typed it, not the field's first name, so each
// spelling that may carry a unit needs its own entry in UNIT_FIELDS. Case does not matter.
bool isUnitField(const std::string &name) {
    for (const char *f : UNIT_FIELDS) {
        if (strcasecmp(f, name.c_str()) == 0)
            return true;
    }
    return false;
}

// Cuts the text silently after FLEX_NAME_MAX characters and always terminates it, so dst must hold
// FLEX_NAME_MAX + 1 bytes. Upper-casing touches the ASCII letters a to z and does not depend on
// the locale.
void flexFormatCopyBounded(char *dst, const std::string &src, bool upper) {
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

// Accepts one letter, or a letter followed by "B", in upper case: "G" and "GB" both give 3, while
// "gb" and "SB" are refused. On -1 *index is left unchanged; a null index makes the call a mere
// validity check.
int getUnitIndex(const char *unit, int *index) {
    if (unit == nullptr || unit[0] == '\0')
        return -1;
    const size_t len = std::strlen(unit);
    const bool oneChar = len == 1;
    const bool twoChars = len == 2 && unit[0] != 'S' && unit[1] == 'B';
    if (!oneChar && !twoChars)
        return -1;
    // The search starts behind the leading blank of UNIT_LETTERS, so a blank is no unit, and index
    // 0 is never returned for a given unit.
    const char *at = std::strchr(UNIT_LETTERS + 1, unit[0]);
    if (at == nullptr)
        return -1;
    if (index != nullptr)
        *index = static_cast<int>(at - UNIT_LETTERS);
    return 0;
}

// Cuts the clause out of the caller's buffer in place and returns 1 if there was one, 0 if not, -1
// after a message. For example "a delimiter=',' b" becomes "a  b" and the separator is ','.
// *separator is written only on 1, so the caller's default survives otherwise. On -1 the buffer
// may already have lost the first clause.
int extractSeparatorClause(char *format, char *separator) {
    static const char word[] = "delimiter";
    constexpr size_t CLAUSE = 13;  // delimiter='c'
    char *at = std::strstr(format, word);
    if (at == nullptr)
        return 0;
    const size_t rest = std::strlen(at);
    // The length test must stand before the index tests: with at least 13 characters left, at[13]
    // is at worst the terminating null. The clause must be a word of its own, and the closing
    // quote must be the same character as the opening one.
    const bool valid = (at == format || isFormatSpace(at[-1])) && rest >= CLAUSE && at[9] == '=' &&
                       (at[10] == '\'' || at[10] == '"') && at[12] == at[10] &&
                       (at[13] == '\0' || isFormatSpace(at[13]));
    if (!valid) {
        std::fputs("The delimiter in the format string is invalid.\n", stderr);
        return -1;
    }
    const char sep = at[11];
    // The areas overlap, hence memmove; the + 1 carries the terminating null along. Searching
    // again after the cut finds a second clause without mistaking the first one for it.
    std::memmove(at, at + CLAUSE, rest - CLAUSE + 1);
    if (std::strstr(format, word) != nullptr) {
        std::fputs("You cannot specify the delimiter more than once in the format string.\n",
                   stderr);
        return -1;
    }
    *separator = sep;
    return 1;
}

// Takes name[:[-][width][:unit]]. "mem" gives width 0, "mem:" the recommended width, "mem::GB" the
// recommended width and unit 3, "mem:-12:GB" right alignment, width 12 and unit 3. *column is
// written only after all checks have passed, so it is unchanged on -1. The field pointer refers to
// the registered table and is not owned by the column.
int parseFormatToken(const char *token, int noHeader, char separator, flexOutputColumn *column) {
    if (token == nullptr || column == nullptr)
        return -1;
    const char *colon = std::strchr(token, ':');
    const std::string name = colon != nullptr ? std::string(token, colon) : std::string(token);
    const flexOutputField *field = lookupFlexField(name.c_str());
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
        // A colon still ahead here is the one before the unit. Testing it before the width is read
        // gives a field without units the unit message, even if its width is wrong too.
        if (std::strchr(p, ':') != nullptr && !isUnitField(name)) {
            std::fprintf(stderr, "The <%s> field does not support to specify a unit.\n",
                         name.c_str());
            return -1;
        }
        if (*p == ':') {
            ++p;
        } else {
            // At least one digit is needed here, since a unit without a width must be written with
            // two colons: "mem:GB" stops at 'G' and is a width error. The digits of an oversized
            // number are all consumed, but value stops growing once it is past the limit and so
            // cannot overflow.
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
        // Nothing after the second colon leaves unit at 0, so "mem:12:" is the same as "mem:12".
        if (*p != '\0' && getUnitIndex(p, &unit) < 0) {
            std::fprintf(stderr,
                         "The specified unit of the <%s> field in the format string is "
                         "incorrect. You can use the following units: KB (or K), MB (or M), GB "
                         "(or G), TB (or T), PB (or P), EB (or E), ZB (or Z), S.\n",
                         name.c_str());
            return -1;
        }
    }
    column->unit = unit;
    column->unitText[0] = '\0';
    // The name keeps the user's spelling, while the header comes from the field's first name in
    // upper case, whichever alias was typed.
    flexFormatCopyBounded(column->name, name, false);
    if (noHeader)
        column->header[0] = '\0';
    else
        flexFormatCopyBounded(column->header, field->names[0], true);
    column->width = width;
    column->alignment = alignment;
    column->fill = '-';
    column->separator = separator;
    column->field = field;
    return 0;
}

// The checks every format string passes first: its length, a registered
// field table and at least one field; false after printing the message.
static bool formatTextUsable(const char *format) {
    // A null format counts as length 0 and gets the length message, so the code below may read
    // format freely.
    const size_t len = format != nullptr ? std::strlen(format) : 0;
    if (len == 0 || len > static_cast<size_t>(FLEX_MAX_FORMAT)) {
        std::fprintf(stderr, "The length of format string must be an integer between 1 and %d.\n",
                     FLEX_MAX_FORMAT);
        return false;
    }
    if (!flexFieldsRegistered()) {
        std::fputs("Flexible output framework is not initialized.\n", stderr);
        return false;
    }
    bool allSpace = true;
    for (size_t i = 0; i < len && allSpace; ++i) allSpace = isFormatSpace(format[i]);
    if (allSpace) {
        std::fputs(
            "You cannot specify just the space in the format string. Specify at least one field "
            "to display.\n",
            stderr);
        return false;
    }
    return true;
}

namespace {

// Whether the headers are distinct keys that JSON prints as they are, none
// of them the array-valued "HRUSAGE".
bool plainJsonKeysOf(const std::vector<flexOutputColumn> &columns) {
    // The comparison with all earlier headers is quadratic, which is acceptable as the parser caps
    // the list at FLEX_MAX_COLUMNS. Without headers, two or more columns share the empty text, so
    // the answer is false.
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const char *key = columns[i].header;
        if (!isPlainJsonText(key) || std::strcmp(key, "HRUSAGE") == 0)
            return false;
        for (std::size_t j = 0; j < i; ++j)
            if (std::strcmp(columns[j].header, key) == 0)
                return false;
    }
    return true;
}

}  // namespace

// Returns the number of columns, or -1. The set is emptied before anything is checked, so after a
// failure it holds no columns left from an earlier call or from the tokens read so far.
int parseFlexibleFormat(const char *format, int noHeader, flexColumnSet *columns) {
    if (columns != nullptr) {
        columns->columns.clear();
        columns->plainJsonKeys = false;
    }
    if (!formatTextUsable(format))
        return -1;
    if (columns == nullptr)
        return -1;

    std::string copy(format);
    char separator = ' ';
    // The clause must go before the text is split, because the separator may itself be a blank:
    // delimiter=' ' would otherwise fall apart into two tokens.
    if (extractSeparatorClause(copy.data(), &separator) < 0)
        return -1;
    // The cut moved the terminating null forward but did not change the string's own size. Without
    // this the loop would also read the leftover bytes behind the null as tokens.
    copy.resize(std::strlen(copy.c_str()));

    // Every token takes at least one character and one blank, so a format of
    // FLEX_MAX_FORMAT characters never yields more than FLEX_MAX_COLUMNS.
    std::vector<flexOutputColumn> &parsed = columns->columns;
    size_t pos = 0;
    while (pos < copy.size()) {
        pos = copy.find_first_not_of(" \t", pos);
        if (pos == std::string::npos)
            break;
        // For the last token find_first_of returns npos, which min turns into the end of the text.
        const size_t end = std::min(copy.find_first_of(" \t", pos), copy.size());
        const std::string token = copy.substr(pos, end - pos);
        pos = end;
        flexOutputColumn column{};
        if (parsed.size() >= static_cast<size_t>(FLEX_MAX_COLUMNS) ||
            parseFormatToken(token.c_str(), noHeader, separator, &column) < 0) {
            parsed.clear();
            return -1;
        }
        parsed.push_back(column);
    }
    // Reached when the format held nothing but the clause, since formatTextUsable has already
    // refused a blank one.
    if (parsed.empty()) {
        std::fputs(
            "You cannot specify just the delimiter in the format string. Specify at least one "
            "field to display.\n",
            stderr);
        return -1;
    }
    columns->plainJsonKeys = plainJsonKeysOf(parsed);
    return columns->count();
}

namespace {

// Rounds to tenths, halves away from zero.  The rounding is done here, not
// by libm's round: its one use would load the library at every start.  From
// 2^52 on (and for infinities and NaN) the value is whole already; below it
// the integer part and the rest are exact, and the sign stays (-0.04 gives
// -0.0 as round does).
double tenths(double value) {
    const double x = value * 10.0;
    // The comparison is negated so that NaN, for which every ordering test is false, also leaves
    // here. What passes is below 2^52 in size and fits the 64-bit cast.
    if (!(std::fabs(x) < 4503599627370496.0))
        return x / 10.0;
    auto whole = static_cast<double>(static_cast<std::int64_t>(x));
    // The cast cuts toward zero, so rest has the sign of x. 2.25 gives x = 22.5, whole = 22, rest
    // = 0.5 and thus 2.3; -2.25 gives -2.3 in the same way.
    const double rest = x - whole;
    if (rest >= 0.5)
        whole += 1.0;
    else if (rest <= -0.5)
        whole -= 1.0;
    return std::copysign(whole, x) / 10.0;
}

}  // namespace

// Divides by 1024 until the value is below it or the index reaches 7, the Z unit: 1536 at index 1
// (K) becomes 1.5 at index 2 (M). Rounding comes last, after the unit is chosen. Negative values
// and NaN pass through unscaled and unrounded. Either output pointer may be null.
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

// The steps are 60, 60 and then 24, so from index 0 the value 90000 goes to 1500, to 25 at index
// 2, and then to 25 / 24, rounded to 1.0 at index 3. Negative values and NaN pass through
// unchanged, as in scaleSizeValue.
int scaleDurationValue(double value, int unitIndex, double *valueOut, int *indexOut) {
    int index = unitIndex;
    if (value >= 0) {
        while (value >= 60 && index < 2) {
            value /= 60;
            ++index;
        }
        // The last step has its own factor and is taken at most once, so index 3 has no upper
        // limit: larger values just grow there.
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

// ---- Resource columns ----

namespace {

constexpr const char *DYN_PLACEHOLDER = "#dynamic_resource";
constexpr const char *GPU_PLACEHOLDER = "#gpu_resource";

// Built-in load and host names that take neither the "S" nor the "D" unit.
const char *const NO_SCALE_NAMES[] = {
    "HOST_NAME", "status", "r15s",   "r1m",    "r15m",     "ut",         "pg",     "io",
    "ls",        "it",     "type",   "model",  "cpuf",     "ncpus",      "server", "RESOURCES",
    "ndisks",    "rexpri", "nprocs", "ncores", "nthreads", "RUN_WINDOWS"};
// Further names that take no "D" unit.
const char *const NO_DURATION_NAMES[] = {"mem", "tmp", "swp", "maxmem", "maxswp", "maxtmp"};

// State carried through all tokens of one parseRscFormat call. Columns in use are 0 to count - 1.
// failed exists because the walk callbacks return nothing: they set it, ignore the remaining
// names, and the token parser turns it into -1.
struct RscParse {
    int noHeader;
    char separator;
    int keepCase;
    const qwzInfo *resources;
    int count;
    flexOutputColumn *columns;
    int capacity;
    bool owned;      // columns is the framework's own array
    int tokenStart;  // first column of the current token
    bool failed;
};

// Placeholder rows stand in for whole resource tables: many columns may point to the same row, and
// what tells them apart is the column's name.
bool isPlaceholder(const flexOutputField *field) {
    const char *name = field->names[0] != nullptr ? field->names[0] : "";
    return std::strcmp(name, DYN_PLACEHOLDER) == 0 || std::strcmp(name, GPU_PLACEHOLDER) == 0;
}

bool inList(const char *name, const char *const *list, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (std::strcmp(list[i], name) == 0)
            return true;
    }
    return false;
}

// An unknown resource, or a call without resource information, counts as not known to be
// non-numeric, so the unit is let through.
bool nonNumericResource(const qwzInfo *info, const std::string &key) {
    if (info == nullptr || info->resTable == nullptr)
        return false;
    for (int i = 0; i < info->nRes; ++i) {
        if (key == info->resTable[i].name)
            return info->resTable[i].valueType != RES_NUMERIC;
    }
    return false;
}

int rscWidthError(const std::string &name) {
    std::fprintf(stderr,
                 "Error in <%s>: The specified width in the format string must be an integer "
                 "between 1 and %d.\n",
                 name.c_str(), FLEX_MAX_WIDTH);
    return -1;
}

int rscUnitLengthError(const std::string &name) {
    std::fprintf(stderr,
                 "Error in <%s>: The unit string must be between 1 and 3 characters wide.\n",
                 name.c_str());
    return -1;
}

// Makes room for one more column; false after a message.
bool growColumns(RscParse &st) {
    // Grows one entry early, so that a free entry remains behind the last column. With capacity 2
    // the first column fits and the second one doubles the array to 4.
    if (st.count < st.capacity - 1)
        return true;
    const int capacity = st.capacity * 2;
    flexOutputColumn *grown = nullptr;
    if (!st.owned) {
        // The caller's array is never reallocated: the columns move.
        grown = static_cast<flexOutputColumn *>(std::calloc(capacity, sizeof(flexOutputColumn)));
        if (grown == nullptr) {
            std::fprintf(stderr, "%s: %s() failed.", "_getColumnFormatWithUnit", "calloc");
            return false;
        }
        std::memcpy(grown, st.columns, sizeof(flexOutputColumn) * st.count);
    } else {
        // The result goes to grown first: if realloc fails, st.columns still points to the old
        // block, which parseRscFormat then frees.
        grown = static_cast<flexOutputColumn *>(
            std::realloc(st.columns, sizeof(flexOutputColumn) * capacity));
        if (grown == nullptr) {
            std::fprintf(stderr, "%s: %s() failed.", "_getColumnFormatWithUnit", "realloc");
            return false;
        }
        // Clears the new half. st.capacity still holds the old size here and must not be updated
        // before this line.
        std::memset(grown + st.capacity, 0, sizeof(flexOutputColumn) * st.capacity);
    }
    st.columns = grown;
    st.capacity = capacity;
    st.owned = true;
    return true;
}

// Reads the width, alignment and unit options of a resource column.
int rscOptions(const char *opts, const std::string &name, flexOutputColumn *col) {
    const char *p = opts;
    if (std::isalpha(static_cast<unsigned char>(*p))) {
        if (std::strchr(p, ':') != nullptr)
            return rscWidthError(name);
        col->width = 0;
        return checkUnitText(p, col, name.c_str()) == 0 ? 0 : -1;
    }
    if (*p == '-') {
        col->alignment = FLEX_ALIGN_RIGHT;
        ++p;
    }
    if (*p != '\0' && *p != ':') {
        long value = 0;
        for (; *p >= '0' && *p <= '9'; ++p) {
            if (value <= FLEX_MAX_WIDTH)
                value = value * 10 + (*p - '0');
        }
        if (*p != '\0' && *p != ':')
            return rscWidthError(name);
        if (*p == ':') {
            ++p;
            if (*p == '\0')
                return rscUnitLengthError(name);
        }
        if (value < 1 || value > FLEX_MAX_WIDTH)
            return rscWidthError(name);
        col->width = static_cast<int>(value);
    }
    if (*p != '\0') {
        if (*p == ':') {
            ++p;
            if (*p == '\0')
                return rscUnitLengthError(name);
        }
        if (checkUnitText(p, col, name.c_str()) != 0)
            return -1;
    }
    return 0;
}

// Adds one column of the field for the token; rscName names a resource
// column. -1 after a message.
int _getColumnFormatWithUnit(RscParse &st, const char *token, const std::string &key, bool hadColon,
                             const flexOutputField *field, const char *rscName) {
    if (token == nullptr || field == nullptr || st.columns == nullptr) {
        std::fprintf(stderr, "%s: Invalid argument.\n", "_getColumnFormatWithUnit");
        return -1;
    }
    // Within one token a field gets one column, even if a wildcard walk brings it up more than
    // once; separate tokens may repeat a field. Placeholders are exempt, because all resources of
    // a table share one fieldId and just the first would be kept.
    if (!isPlaceholder(field)) {
        for (int c = st.tokenStart; c < st.count; ++c) {
            if (st.columns[c].field != nullptr && st.columns[c].field->fieldId == field->fieldId)
                return 0;
        }
    }
    if (!growColumns(st))
        return -1;
    flexOutputColumn col{};
    col.width = hadColon ? field->width : 0;
    col.alignment = FLEX_ALIGN_LEFT;
    // The options are read again from the token for each match, so every column a wildcard adds
    // gets the same width, alignment and unit.
    const char *colon = std::strchr(token, ':');
    const std::string typed = colon != nullptr ? std::string(token, colon) : std::string(token);
    const std::string name = rscName != nullptr ? rscName : typed;
    if (colon != nullptr && colon[1] != '\0' && rscOptions(colon + 1, name, &col) < 0)
        return -1;
    flexFormatCopyBounded(col.name, name, false);
    if (!st.noHeader)
        flexFormatCopyBounded(col.header, rscName != nullptr ? rscName : field->names[0], false);
    const char *canonical = field->names[0] != nullptr ? field->names[0] : "";
    // Only the exact texts "S" and "D" are checked against the field; other unit texts pass. A
    // field whose first name is "mem" may thus take "S" but not "D", while "ut" may take neither.
    // Resource columns carry the placeholder's name, which is in neither list, and are judged by
    // the resource's type instead.
    for (const char *unit : {"S", "D"}) {
        if (std::strcmp(col.unitText, unit) != 0)
            continue;
        const bool duration = unit[0] == 'D';
        if (inList(canonical, NO_SCALE_NAMES, std::size(NO_SCALE_NAMES)) ||
            (duration && inList(canonical, NO_DURATION_NAMES, std::size(NO_DURATION_NAMES)))) {
            std::fprintf(stderr,
                         "Error in <%s>: This built-in resource cannot use the specified unit "
                         "\"%s\".\n",
                         name.c_str(), unit);
            return -1;
        }
        if (rscName != nullptr && nonNumericResource(st.resources, key)) {
            std::fprintf(stderr,
                         "Error in <%s>: This field cannot use the specified unit \"%s\" because "
                         "it is not a numeric type.\n",
                         name.c_str(), unit);
            return -1;
        }
    }
    col.fill = '-';
    col.separator = st.separator;
    col.field = field;
    st.columns[st.count++] = col;
    return 0;
}

const flexOutputField *placeholder(const char *name) {
    const flexOutputField *field = lookupFlexFieldExact(name);
    if (field == nullptr)
        std::fprintf(stderr, "%s failed to initialize.\n", name);
    return field;
}

// Context for the walk callbacks. It borrows the token and key of parseRscFormatToken, so it must
// not outlive that call.
struct WildcardWalk {
    RscParse *st;
    const char *token;
    const std::string *key;
    bool hadColon;
    const flexOutputField *rscField;  // placeholder of a resource table
};

// Placeholder rows are skipped because their resources are matched by name in the later walks over
// the resource tables.
void addFieldMatch(const char *name, const flexOutputField *field, void *ctx) {
    auto *w = static_cast<WildcardWalk *>(ctx);
    if (w->st->failed || isPlaceholder(field) || !matchWildcard(w->key->c_str(), name))
        return;
    if (_getColumnFormatWithUnit(*w->st, w->token, *w->key, w->hadColon, field, nullptr) < 0)
        w->st->failed = true;
}

void addResourceMatch(const char *name, const flexOutputField *, void *ctx) {
    auto *w = static_cast<WildcardWalk *>(ctx);
    if (w->st->failed || !matchWildcard(w->key->c_str(), name))
        return;
    // Passes the matched resource name as the key, not the pattern, so that the type check finds
    // the resource.
    if (_getColumnFormatWithUnit(*w->st, w->token, name, w->hadColon, w->rscField, name) < 0)
        w->st->failed = true;
}

int parseRscFormatToken(RscParse &st, const char *token) {
    const char *colon = std::strchr(token, ':');
    const std::string typed = colon != nullptr ? std::string(token, colon) : std::string(token);
    std::string key;
    // The key used for lookups is folded to lower case unless keepCase is set, and is cut at
    // FLEX_NAME_MAX. Messages use typed, the user's own spelling.
    for (size_t i = 0; i < typed.size() && key.size() < static_cast<size_t>(FLEX_NAME_MAX); ++i) {
        const char c = typed[i];
        key += (!st.keepCase && c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    const bool hadColon = colon != nullptr;
    st.tokenStart = st.count;
    if (key == DYN_PLACEHOLDER) {
        std::fprintf(stderr, "<%s> in the format string is not a valid field name.\n",
                     typed.c_str());
        return -1;
    }
    const size_t star = key.find('*');
    if (star != std::string::npos) {
        if (key.find('*', star + 1) != std::string::npos) {
            std::fprintf(stderr,
                         "The <%s> field cannot contain more than one wildcard (*) character.\n",
                         typed.c_str());
            return -1;
        }
        // Matches are added in a fixed order: ordinary fields, dynamic resources, GPU resources. A
        // pattern without any match is no error by itself; parseRscFormat complains if the whole
        // format yields no column.
        WildcardWalk w{&st, token, &key, hadColon, nullptr};
        walkFlexNames(FLEX_TABLE_FIELDS, addFieldMatch, &w);
        static const std::pair<int, const char *> resourceTables[] = {
            {FLEX_TABLE_DYN_RSC, DYN_PLACEHOLDER}, {FLEX_TABLE_GPU_RSC, GPU_PLACEHOLDER}};
        for (const auto &[table, holder] : resourceTables) {
            if (st.failed)
                break;
            bool any = false;
            // Find whether the table has a match before asking for its placeholder.
            struct Probe {
                const std::string *key;
                bool *any;
            } probe{&key, &any};
            // The probing walk keeps a missing placeholder from failing a pattern that matches
            // nothing in that table. Its lambda has no capture so that it converts to a plain
            // function pointer, hence the state goes through ctx.
            walkFlexNames(
                table,
                [](const char *name, const flexOutputField *, void *ctx) {
                    auto *pr = static_cast<Probe *>(ctx);
                    if (matchWildcard(pr->key->c_str(), name))
                        *pr->any = true;
                },
                &probe);
            if (!any)
                continue;
            w.rscField = placeholder(holder);
            if (w.rscField == nullptr)
                return -1;
            walkFlexNames(table, addResourceMatch, &w);
        }
        return st.failed ? -1 : 0;
    }
    // Resource names are tried before the field table, and dynamic ones before GPU ones, so on a
    // name clash the earlier kind wins.
    if (isDynRscName(key.c_str()) || isGpuRscName(key.c_str())) {
        const flexOutputField *field =
            placeholder(isDynRscName(key.c_str()) ? DYN_PLACEHOLDER : GPU_PLACEHOLDER);
        if (field == nullptr)
            return -1;
        return _getColumnFormatWithUnit(st, token, key, hadColon, field, key.c_str());
    }
    const flexOutputField *field = lookupFlexFieldExact(key.c_str());
    if (field == nullptr) {
        std::fprintf(stderr, "<%s> in the format string is not a valid field name.\n",
                     typed.c_str());
        return -1;
    }
    return _getColumnFormatWithUnit(st, token, key, hadColon, field, nullptr);
}

}  // namespace

// Takes one letter and up to two further letters or digits, and stores them in unitText; whether
// the unit suits the field is decided in _getColumnFormatWithUnit. Returns 1, not -1, on failure.
// The character tests run first, so "ab-d" gets the character message and "abcd" the length
// message.
int checkUnitText(const char *unit, flexOutputColumn *column, const char *name) {
    auto alnum = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
    if (!std::isalpha(static_cast<unsigned char>(unit[0]))) {
        std::fprintf(stderr,
                     "Error in <%s>:  The first character in the unit string must be a letter.\n",
                     name);
        return 1;
    }
    for (int i = 1; i < 3 && unit[i] != '\0'; ++i) {
        if (!alnum(unit[i])) {
            std::fprintf(stderr,
                         "Error in <%s>:  The second and third characters in the unit string "
                         "must be alphanumeric.\n",
                         name);
            return 1;
        }
    }
    if (std::strlen(unit) > 3) {
        rscUnitLengthError(name);
        return 1;
    }
    std::snprintf(column->unitText, sizeof column->unitText, "%s", unit);
    return 0;
}

// On entry *capacity is the size of the caller's array, at least 2; on success it becomes the
// number of columns. If the array had to grow, *columns then points to a heap block which the
// caller must release with free, and the caller's first array is not freed here. On -1 both stay
// unchanged.
int parseRscFormat(const char *format, int noHeader, int *capacity, flexOutputColumn **columns,
                   const qwzInfo *resources, int keepCase) {
    if (!formatTextUsable(format))
        return -1;
    if (capacity == nullptr || columns == nullptr || *columns == nullptr || *capacity < 2)
        return -1;
    std::string copy(format);
    char separator = ' ';
    if (extractSeparatorClause(copy.data(), &separator) < 0)
        return -1;
    copy.resize(std::strlen(copy.c_str()));

    RscParse st{noHeader, separator, keepCase, resources, 0, *columns, *capacity, false, 0, false};
    size_t pos = 0;
    while (pos < copy.size()) {
        pos = copy.find_first_not_of(" \t", pos);
        if (pos == std::string::npos)
            break;
        const size_t end = std::min(copy.find_first_of(" \t", pos), copy.size());
        const std::string token = copy.substr(pos, end - pos);
        pos = end;
        if (parseRscFormatToken(st, token.c_str()) < 0) {
            // -1 marks a failure already reported, as opposed to a count of 0, for which the
            // message is still to be printed below.
            st.count = -1;
            break;
        }
    }
    if (st.count <= 0) {
        if (st.count == 0)
            std::fputs("There are no output fields that match the specified output field string.\n",
                       stderr);
        // The caller's array and reference stay as they were.
        if (st.owned)
            std::free(st.columns);
        return -1;
    }
    *capacity = st.count;
    *columns = st.columns;
    return st.count;
}
