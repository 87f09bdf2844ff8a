#include "batchlib/events/event_fields.h"

#include <locale.h>
#include <cctype>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "baselib/conf/conf_line.h"
#include "baselib/runtime/str_util.h"
#include "batchlib/records/zjq_errno.h"

float curEventVersion = 0.0f;
char eventErrMsg[EVENT_MSG_SIZE];
const char *eventLineStart = nullptr;
float &fileVersion = curEventVersion;
char (&eventMsgBuf)[EVENT_MSG_SIZE] = eventErrMsg;

namespace {

locale_t evFieldsCLocale() {
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

// Moves the cursor by used characters and then past one separator, never
// past the terminator.
void evFieldsAdvance(char **cursor, int used) {
    char *p = *cursor;
    for (int i = 0; i < used && *p != '\0'; ++i) ++p;
    if (*p != '\0')
        ++p;
    *cursor = p;
}

int evFieldsOffset(const char *pos) {
    return eventLineStart ? static_cast<int>(pos - eventLineStart) : 0;
}

// The conversion texts of the event readers ("%d%lld%f%n" and the like, blanks
// allowed between them) read in one pass: scanf would measure the whole rest
// of the line on every call, which makes a line of many numbers quadratic.
// Returns the scanf result, or -2 for a text this reader does not take.
int evFieldsScan(const char *text, const char *fmt, va_list ap, locale_t c) {
    const char *p = text;
    int converted = 0;
    for (const char *f = fmt; *f;) {
        if (*f == ' ') {
            ++f;
            continue;
        }
        if (*f != '%')
            return -2;
        ++f;
        enum { INT, LLONG, FLOAT, DOUBLE, COUNT } kind;
        if (f[0] == 'd') {
            kind = INT;
            f += 1;
        } else if (f[0] == 'l' && f[1] == 'l' && f[2] == 'd') {
            kind = LLONG;
            f += 3;
        } else if (f[0] == 'f') {
            kind = FLOAT;
            f += 1;
        } else if (f[0] == 'l' && f[1] == 'f') {
            kind = DOUBLE;
            f += 2;
        } else if (f[0] == 'n') {
            kind = COUNT;
            f += 1;
        } else {
            return -2;
        }
        if (kind == COUNT) {
            *va_arg(ap, int *) = static_cast<int>(p - text);
            continue;
        }
        while (std::isspace(static_cast<unsigned char>(*p))) ++p;
        if (*p == '\0')
            return converted == 0 ? -1 : converted;
        char *end = nullptr;
        switch (kind) {
            case INT: {
                const long v = std::strtol(p, &end, 10);
                if (end == p)
                    return converted;
                *va_arg(ap, int *) = static_cast<int>(static_cast<unsigned int>(v));
                break;
            }
            case LLONG: {
                const long long v = std::strtoll(p, &end, 10);
                if (end == p)
                    return converted;
                *va_arg(ap, long long *) = v;
                break;
            }
            case FLOAT: {
                const float v = strtof_l(p, &end, c);
                if (end == p)
                    return converted;
                *va_arg(ap, float *) = v;
                break;
            }
            default: {
                const double v = strtod_l(p, &end, c);
                if (end == p)
                    return converted;
                *va_arg(ap, double *) = v;
                break;
            }
        }
        p = end;
        ++converted;
    }
    return converted;
}

}  // namespace

evCLocale::evCLocale() : saved_(nullptr) {
    locale_t c = evFieldsCLocale();
    if (c)
        saved_ = uselocale(c);
}

evCLocale::~evCLocale() {
    if (saved_)
        uselocale(static_cast<locale_t>(saved_));
}

bool versionEquals(double g) {
    const double v = static_cast<double>(curEventVersion);
    return std::fabs(v - g) <= 0.00001 * std::fabs(v);
}

bool versionAbove(double g) {
    return !versionEquals(g) && static_cast<double>(curEventVersion) > g;
}

bool versionAtLeast(double g) {
    return versionEquals(g) || versionAbove(g);
}

bool versionBelow(double g) {
    return !versionEquals(g) && static_cast<double>(curEventVersion) < g;
}

float versionTextToNum(const char *text) {
    if (!text)
        return 0.0f;
    const char *p = text;
    while (*p == ' ' || *p == '\t') ++p;
    // Only a decimal number counts: strtod would also take "inf", "nan" and
    // hexadecimal texts.
    const char *start = p;
    if (*p == '+' || *p == '-')
        ++p;
    int digits = 0;
    while (*p >= '0' && *p <= '9') {
        ++p;
        ++digits;
    }
    if (*p == '.') {
        ++p;
        while (*p >= '0' && *p <= '9') {
            ++p;
            ++digits;
        }
    }
    if (digits == 0)
        return 0.0f;
    if (*p == 'e' || *p == 'E') {
        const char *q = p + 1;
        if (*q == '+' || *q == '-')
            ++q;
        if (*q >= '0' && *q <= '9') {
            while (*q >= '0' && *q <= '9') ++q;
            p = q;
        }
    }
    char number[64];
    const std::size_t len = static_cast<std::size_t>(p - start);
    if (len >= sizeof number)
        return 0.0f;
    std::memcpy(number, start, len);
    number[len] = '\0';
    locale_t c = evFieldsCLocale();
    const double value = c ? strtod_l(number, nullptr, c) : std::strtod(number, nullptr);
    return static_cast<float>(value);
}

int readIntField(const char *text, int *value, int *length) {
    if (!text || !value || !length)
        return -1;
    const char *p = text;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '\0')
        return -1;
    // A sign belongs to the number when a digit follows it.
    if ((*p == '-' || *p == '+') && p[1] >= '0' && p[1] <= '9')
        ++p;
    while (*p >= '0' && *p <= '9') ++p;
    if (*p == '\0')
        return -1;
    long long v = std::strtoll(text, nullptr, 10);
    if (v > 2147483647LL)
        v = 2147483647LL;
    if (v < -2147483647LL - 1)
        v = -2147483647LL - 1;
    *value = static_cast<int>(v);
    *length = static_cast<int>(p - text);
    return 0;
}

void eventErrAppend(const char *fmt, ...) {
    if (!fmt)
        return;
    if (fmt[0] == '%' && fmt[1] == 's')
        fmt += 2;
    const std::size_t used = std::strlen(eventErrMsg);
    if (used + 1 >= sizeof eventErrMsg)
        return;
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(eventErrMsg + used, sizeof eventErrMsg - used, fmt, ap);
    va_end(ap);
}

void eventStateReset(const char *line) {
    std::memset(eventErrMsg, 0, sizeof eventErrMsg);
    eventLineStart = line;
}

int evReadNumbers(char **cursor, const char *diag, int nfields, const char *fmt, ...) {
    if (!cursor || !*cursor || !fmt) {
        eventErrAppend(diag ? diag : "%s offset[%d:%d]", 0, 1);
        return ZJQE_EVENT_FORMAT;
    }
    va_list ap;
    va_list walk;
    va_start(ap, fmt);
    va_copy(walk, ap);
    int converted = -2;
    if (locale_t c = evFieldsCLocale())
        converted = evFieldsScan(*cursor, fmt, ap, c);
    if (converted == -2) {
        va_end(ap);
        va_start(ap, fmt);
        evCLocale c;
        converted = std::vsscanf(*cursor, fmt, ap);
    }
    va_end(ap);
    if (converted < nfields) {
        va_end(walk);
        eventErrAppend(diag ? diag : "%s offset[%d:%d]", evFieldsOffset(*cursor) + 1,
                       converted < 0 ? 1 : converted + 1);
        return ZJQE_EVENT_FORMAT;
    }
    // Every argument is an address: skip the fields' to reach the "%n" count.
    for (int i = 0; i < nfields; ++i) (void)va_arg(walk, void *);
    int *used = va_arg(walk, int *);
    va_end(walk);
    evFieldsAdvance(cursor, used ? *used : 0);
    return 0;
}

int evScratchInit(evScratch *scratch, const char *cursor) {
    scratch->buf = nullptr;
    scratch->size = 0;
    scratch->text = scratch->textEnd = nullptr;
    const std::size_t len = cursor ? std::strlen(cursor) : 0;
    const std::size_t size = len + 2;
    scratch->buf = static_cast<char *>(std::calloc(size, 1));
    if (!scratch->buf)
        return ZJQE_NO_MEM;
    scratch->size = size;
    if (cursor) {
        scratch->text = cursor;
        scratch->textEnd = cursor + len;
    }
    return 0;
}

void evScratchFree(evScratch *scratch) {
    if (!scratch)
        return;
    std::free(scratch->buf);
    scratch->buf = nullptr;
    scratch->size = 0;
    scratch->text = scratch->textEnd = nullptr;
}

namespace {

// Reads the quoted string at the cursor into the scratch buffer; 0 or 46.
// With endTest a cursor at the end of the text is a missing field (its
// offset from 0); without it the end is a string that does not read, like
// any other (its offset from 1).
int evFieldsQuoted(char **cursor, evScratch *scratch, const char *field, bool endTest = true) {
    if (!cursor || !*cursor) {
        eventErrAppend("%s: %s", field);
        return ZJQE_EVENT_FORMAT;
    }
    if (endTest && **cursor == '\0') {
        eventErrAppend("%s offset[%d:1]: %s", evFieldsOffset(*cursor), field);
        return ZJQE_EVENT_FORMAT;
    }
    const auto at = reinterpret_cast<std::uintptr_t>(*cursor);
    const bool inText = scratch->text && at >= reinterpret_cast<std::uintptr_t>(scratch->text) &&
                        at <= reinterpret_cast<std::uintptr_t>(scratch->textEnd);
    if (!scratch->buf || (!inText && scratch->size < std::strlen(*cursor) + 1)) {
        evScratchFree(scratch);
        if (evScratchInit(scratch, *cursor) != 0)
            return ZJQE_NO_MEM;
    }
    const int n = readQuotedStr(*cursor, scratch->buf);
    if (n < 0) {
        eventErrAppend("%s offset[%d:1]: %s", evFieldsOffset(*cursor) + 1, field);
        return ZJQE_EVENT_FORMAT;
    }
    *cursor += n;
    return 0;
}

// The quoted text at the cursor as a copy of its own, with or without the
// missing-field test.
int evQuotedCopy(char **cursor, evScratch *scratch, const char *field, char **out,
                 bool missingTest) {
    const int rc = evFieldsQuoted(cursor, scratch, field, missingTest);
    if (rc != 0)
        return rc;
    char *copy = putstr_(scratch->buf);
    if (!copy)
        return ZJQE_NO_MEM;
    *out = copy;
    return 0;
}

}  // namespace

int evReadString(char **cursor, evScratch *scratch, const char *field, char **out) {
    return evQuotedCopy(cursor, scratch, field, out, true);
}

int evReadElement(char **cursor, evScratch *scratch, const char *field, char **out) {
    return evQuotedCopy(cursor, scratch, field, out, false);
}

int evReadFixedString(char **cursor, evScratch *scratch, const char *field, char *out,
                      std::size_t size, bool nonEmpty) {
    char *start = cursor ? *cursor : nullptr;
    const int rc = evFieldsQuoted(cursor, scratch, field);
    if (rc != 0)
        return rc;
    const std::size_t len = std::strlen(scratch->buf);
    if (len >= size || (nonEmpty && len == 0)) {
        eventErrAppend("%s offset[%d:1]: %s", evFieldsOffset(start) + 1, field);
        return ZJQE_EVENT_FORMAT;
    }
    std::memcpy(out, scratch->buf, len + 1);
    return 0;
}

int evReadFixedStringPast(char **cursor, evScratch *scratch, const char *field, char *out,
                          std::size_t size, bool nonEmpty, bool pastBlank) {
    const int rc = evFieldsQuoted(cursor, scratch, field);
    if (rc != 0)
        return rc;
    if (pastBlank && **cursor != '\0')
        ++*cursor;
    const std::size_t len = std::strlen(scratch->buf);
    if (len >= size || (nonEmpty && len == 0)) {
        eventErrAppend("%s offset[%d:1]: %s", evFieldsOffset(*cursor) + 1, field);
        return ZJQE_EVENT_FORMAT;
    }
    std::memcpy(out, scratch->buf, len + 1);
    return 0;
}

int evReadStringList(char **cursor, evScratch *scratch, const char *countDiag, const char *field,
                     std::int32_t *count, char ***list) {
    *count = 0;
    *list = nullptr;
    int n = 0;
    int used = 0;
    int rc = evReadNumbers(cursor, countDiag, 1, "%d%n", &n, &used);
    if (rc != 0)
        return rc;
    if (n <= 0)
        return 0;
    // Every string takes two characters at least: no more can follow than
    // half the rest of the line, so a huge count from the file allocates
    // only what the line can fill.
    const std::size_t room = std::strlen(*cursor) / 2 + 1;
    const std::size_t slots =
        static_cast<std::size_t>(n) < room ? static_cast<std::size_t>(n) : room;
    char **array = static_cast<char **>(std::calloc(slots, sizeof(char *)));
    if (!array)
        return ZJQE_NO_MEM;
    *list = array;
    char name[128];
    for (int i = 0; i < n; ++i) {
        std::snprintf(name, sizeof name, "%s[%d]", field, i);
        if (static_cast<std::size_t>(i) >= slots) {
            eventErrAppend("%s offset[%d:1]: %s", evFieldsOffset(*cursor) + 1, name);
            return ZJQE_EVENT_FORMAT;
        }
        rc = evReadElement(cursor, scratch, name, &array[i]);
        if (rc != 0)
            return rc;
        *count = i + 1;
    }
    return 0;
}

int evBodyReader::str(const char *field, char **out) {
    return evReadString(&cur, &sc, field, out);
}

int evBodyReader::optStr(bool present, const char *field, char **out) {
    if (present)
        return str(field, out);
    *out = putstr_("");
    return *out ? 0 : ZJQE_NO_MEM;
}

int evBodyReader::num(const char *diag, std::int32_t *v) {
    int used = 0;
    numAt = cur;
    return evReadNumbers(&cur, diag, 1, "%d%n", v, &used);
}

int evBodyReader::num64(const char *diag, std::int64_t *v) {
    int used = 0;
    long long value = 0;
    numAt = cur;
    const int rc = evReadNumbers(&cur, diag, 1, "%lld%n", &value, &used);
    if (rc == 0)
        *v = value;
    return rc;
}

int evBodyReader::refuse(const char *diag, int index) {
    eventErrAppend(diag, evFieldsOffset(cur) + 1, index);
    return ZJQE_EVENT_FORMAT;
}

int evBodyReader::refuseCount(const char *diag) {
    eventErrAppend(diag, evFieldsOffset(numAt ? numAt : cur) + 1, 2);
    return ZJQE_EVENT_FORMAT;
}

bool evBodyReader::fits(std::int32_t count, std::size_t perEntry) const {
    return static_cast<std::size_t>(count) <= std::strlen(cur) / perEntry + 1;
}

void evBodyWriter::i(long long v) {
    if (rc == 0 && std::fprintf(fp, " %lld", v) < 0)
        rc = ZJQE_SYS_CALL;
}

void evBodyWriter::s(const char *text) {
    if (rc == 0 && writeQuotedStr(fp, text) != 0)
        rc = ZJQE_SYS_CALL;
}

void evBodyWriter::list(int count, char *const *names) {
    i(count);
    for (int k = 0; k < count && rc == 0; ++k) {
        if (!names)
            rc = ZJQE_SYS_CALL;
        else
            s(names[k]);
    }
}
