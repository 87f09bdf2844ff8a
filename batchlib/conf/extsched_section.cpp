// What the external scheduler option checks share.
#include "batchlib/conf/extsched_section.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The result is a view into the same characters, so it lasts no longer than the caller's text; a
// text of blanks gives an empty view.
std::string_view trimExtBlanks(std::string_view text) {
    while (!text.empty() && isExtBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isExtBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool extSectionMayStart(const char *text, const char *at) {
    const char *p = at;
    while (p > text && isExtBlank(p[-1])) --p;
    // In "A[x]; SLURM[" the walk back over the blank ends at ';' and gives true; in "XSLURM[" it
    // stops at once on 'X' and gives false.
    return p == text || p[-1] == ';';
}

const char *extMessageFormat(const ExtMessageRow *rows, std::size_t count, int code) {
    for (std::size_t i = 0; i < count; ++i)
        if (rows[i].code == code)
            return rows[i].text;
    return nullptr;
}

char *setExtMessage(char *buf, const char *fmt, ...) {
    buf[0] = '\0';
    if (fmt == nullptr)
        return buf;
    va_list ap;
    va_start(ap, fmt);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::vsnprintf(buf, EXT_MSG_SIZE, fmt, ap);
#pragma GCC diagnostic pop
    va_end(ap);
    return buf;
}

void copyExtMessage(char *buf, const char *text) {
    std::snprintf(buf, EXT_MSG_SIZE, "%s", text != nullptr ? text : "");
}

// The first row with the name decides: when its value is null or empty the answer is null, even if
// a later row repeats the name.
const char *extParamValue(const confParamEnt *table, const char *name) {
    for (; table != nullptr && table->name != nullptr; ++table)
        if (std::strcmp(table->name, name) == 0)
            return table->value != nullptr && table->value[0] != '\0' ? table->value : nullptr;
    return nullptr;
}

int extParamMaximum(const confParamEnt *table, const char *name, int fallback) {
    const char *value = extParamValue(table, name);
    if (value == nullptr)
        return fallback;
    const long n = std::strtol(value, nullptr, 10);
    return n > 0 && n <= INT_MAX ? static_cast<int>(n) : fallback;
}

bool parseExtDigits(std::string_view text, int *value) {
    if (text.empty())
        return false;
    long long n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        // Testing after each digit keeps n far below the long long limit, however long the text:
        // 2147483647 passes, 2147483648 is refused. *value is written only on success.
        n = n * 10 + (c - '0');
        if (n > INT_MAX)
            return false;
    }
    *value = static_cast<int>(n);
    return true;
}
