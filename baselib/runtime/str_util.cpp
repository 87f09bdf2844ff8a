// Bounded string handling, string arrays, key/value lists and memory helpers.
#include "baselib/runtime/str_util.h"

#include <strings.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "baselib/runtime/settings.h"

char *putstr_(const char *text) {
    return strdup(text ? text : "");
}

void *myrealloc(void *mem, std::size_t size) {
    return mem ? std::realloc(mem, size) : std::malloc(size);
}

void *callocIfAny(std::size_t count, std::size_t size) {
    return count == 0 ? nullptr : std::calloc(count, size);
}

char *copyBounded_(char *dst, const char *src, std::size_t n) {
    if (dst == nullptr || src == nullptr) {
        return dst;
    }
    std::strncpy(dst, src, n);
    if (n > 0) {
        dst[n - 1] = '\0';
    }
    return dst;
}

void zeroRange_(int first, int last, char *buf) {
    if (buf != nullptr && last >= first) {
        std::memset(buf + first, 0, static_cast<std::size_t>(last - first) + 1);
    }
}

char *appendStr(char *str, const char *text) {
    if (text == nullptr) {
        return str;
    }
    if (str == nullptr) {
        return strdup(text);
    }
    std::size_t a = std::strlen(str), b = std::strlen(text);
    char *grown = static_cast<char *>(std::realloc(str, a + b + 2));
    if (grown == nullptr) {
        return str;
    }
    std::memcpy(grown + a, text, b + 1);
    return grown;
}

int copyBounded(char *dst, const char *src, std::size_t size) {
    if (dst == nullptr || src == nullptr || size == 0) {
        return -1;
    }
    std::size_t n = strnlen(src, size);
    if (n >= size) {
        dst[0] = '\0';
        return -1;
    }
    std::memcpy(dst, src, n + 1);
    return 0;
}

int formatBounded(char *buf, std::size_t size, const char *fmt, ...) {
    if (buf == nullptr || size == 0 || fmt == nullptr) {
        return -1;
    }
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(buf, size, fmt, ap);
    va_end(ap);
    if (n < 0 || static_cast<std::size_t>(n) >= size) {
        buf[0] = '\0';
        return -1;
    }
    return 0;
}

int appendFormatBounded(char *buf, std::size_t size, const char *fmt, ...) {
    if (buf == nullptr || size == 0 || fmt == nullptr) {
        return -1;
    }
    std::size_t used = strnlen(buf, size);
    if (used >= size) {
        return -1;  // no terminator within size: nothing is touched
    }
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(buf + used, size - used, fmt, ap);
    va_end(ap);
    if (n < 0 || static_cast<std::size_t>(n) >= size - used) {
        buf[used] = '\0';  // keep the old content
        return -1;
    }
    return 0;
}

int boundedStrLen(const char *text, std::size_t limit) {
    if (text == nullptr) {
        return -1;
    }
    std::size_t n = strnlen(text, limit);
    return n < limit ? static_cast<int>(n) : -1;
}

int strCatBounded(char *buf, std::size_t size, const char *text) {
    if (buf == nullptr || text == nullptr || size == 0) {
        return -1;
    }
    std::size_t used = strnlen(buf, size);
    if (used >= size) {
        return -1;
    }
    std::size_t n = std::strlen(text);
    if (used + n < size) {
        std::memcpy(buf + used, text, n + 1);
        return 0;
    }
    std::memcpy(buf + used, text, size - 1 - used);
    buf[size - 1] = '\0';
    return -1;
}

void strToLower(char *text) {
    for (char *p = text; p && *p; p++) {
        *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    }
}

void strToUpper(const char *text, char *buf) {
    if (text == nullptr || buf == nullptr) {
        return;
    }
    std::size_t i = 0;
    for (; text[i]; i++) {
        buf[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    }
    buf[i] = '\0';
}

int isStrInArray(const char *text, char **array, int n) {
    if (text == nullptr || array == nullptr) {
        return 0;
    }
    for (int i = 0; i < n && array[i] != nullptr; i++) {
        if (std::strcmp(text, array[i]) == 0) {
            return 1;
        }
    }
    return 0;
}

int startsWith_(const char *text, const char *part) {
    if (text == nullptr || part == nullptr) {
        return -1;
    }
    return std::strncmp(text, part, std::strlen(part)) == 0 ? 1 : 0;
}

int endsWith_(const char *text, const char *part) {
    if (text == nullptr || part == nullptr) {
        return -1;
    }
    std::size_t a = std::strlen(text), b = std::strlen(part);
    return b <= a && std::strcmp(text + a - b, part) == 0 ? 1 : 0;
}

int indexInList_(char **list, int count, const char *text) {
    if (list == nullptr || count == 0 || text == nullptr) {
        return -1;
    }
    for (int i = 0; i < count; i++) {
        if (list[i] != nullptr && std::strcmp(list[i], text) == 0) {
            return i;
        }
    }
    return -1;
}

int isInList_(const char *text, char **list, int count) {
    if (list == nullptr || count == 0 || text == nullptr) {
        return 0;
    }
    for (int i = 0; i < count; i++) {
        if (std::strcmp(list[i], text) == 0) {
            return 1;
        }
    }
    return 0;
}

int upperCaseDomainPart(char *name) {
    const char *setting = baseParamValue("ZJQ_UPPERCASE_DOMAIN_NAME");
    if (name == nullptr || setting == nullptr ||
        (strcasecmp(setting, "yes") != 0 && strcasecmp(setting, "y") != 0)) {
        return 0;
    }
    // Names are handled up to 511 characters.
    std::size_t len = strnlen(name, 511);
    const char *slash = static_cast<const char *>(std::memchr(name, '\\', len));
    if (slash == nullptr) {
        return 0;
    }
    for (char *p = name; p < slash; p++) {
        *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    }
    return 0;
}

void freeStrArray(char ***array, int *count) {
    if (array == nullptr) {
        return;
    }
    if (*array != nullptr && count != nullptr) {
        for (int i = 0; i < *count; i++) {
            std::free((*array)[i]);
        }
    }
    std::free(*array);
    *array = nullptr;
    if (count)
        *count = 0;
}

void freeRecordArray(int count, void **array, std::size_t elemSize, void (*freeElem)(void *)) {
    if (array == nullptr) {
        return;
    }
    if (*array != nullptr && freeElem != nullptr) {
        char *base = static_cast<char *>(*array);
        for (int i = 0; i < count; i++) {
            freeElem(base + static_cast<std::size_t>(i) * elemSize);
        }
    }
    std::free(*array);
    *array = nullptr;
}

// ---- Key/value lists ----

namespace {

char *dupOrNull(const char *s) {
    return s ? strdup(s) : nullptr;
}

}  // namespace

void kvsAdd(kvsList *list, const char *key, const char *value) {
    if (list == nullptr || key == nullptr || *key == '\0' || value == nullptr || *value == '\0') {
        return;
    }
    char *k = strdup(key);
    char *v = strdup(value);
    auto *grown = static_cast<keyVal *>(
        std::realloc(list->kvs, (static_cast<std::size_t>(list->numkvs) + 1) * sizeof(keyVal)));
    if (k == nullptr || v == nullptr || grown == nullptr) {
        std::free(k);
        std::free(v);
        if (grown)
            list->kvs = grown;
        return;
    }
    list->kvs = grown;
    list->kvs[list->numkvs].key = k;
    list->kvs[list->numkvs].value = v;
    list->numkvs++;
}

void kvsRemove(kvsList *list, const char *key) {
    if (list == nullptr || key == nullptr || list->kvs == nullptr) {
        return;
    }
    for (int i = 0; i < list->numkvs; i++) {
        if (list->kvs[i].key && std::strcmp(list->kvs[i].key, key) == 0) {
            std::free(list->kvs[i].key);
            std::free(list->kvs[i].value);
            std::memmove(&list->kvs[i], &list->kvs[i + 1],
                         static_cast<std::size_t>(list->numkvs - i - 1) * sizeof(keyVal));
            if (--list->numkvs == 0) {
                std::free(list->kvs);
                list->kvs = nullptr;
            }
            return;
        }
    }
}

void kvsFree(kvsList *list) {
    if (list == nullptr) {
        return;
    }
    for (int i = 0; list->kvs && i < list->numkvs; i++) {
        std::free(list->kvs[i].key);
        std::free(list->kvs[i].value);
    }
    std::free(list->kvs);
    list->kvs = nullptr;
    list->numkvs = 0;
}

void kvsCopy(kvsList *dst, const kvsList *src) {
    if (dst == nullptr || src == nullptr || src->numkvs <= 0 || src->kvs == nullptr) {
        return;
    }
    kvsFree(dst);
    auto *arr =
        static_cast<keyVal *>(std::calloc(static_cast<std::size_t>(src->numkvs), sizeof(keyVal)));
    if (arr == nullptr) {
        return;
    }
    for (int i = 0; i < src->numkvs; i++) {
        arr[i].key = dupOrNull(src->kvs[i].key);
        arr[i].value = dupOrNull(src->kvs[i].value);
        if ((src->kvs[i].key && !arr[i].key) || (src->kvs[i].value && !arr[i].value)) {
            for (int j = 0; j <= i; j++) {
                std::free(arr[j].key);
                std::free(arr[j].value);
            }
            std::free(arr);
            return;
        }
    }
    dst->kvs = arr;
    dst->numkvs = src->numkvs;
}

std::string textPrintf(const char *fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    std::string text;
    if (length > 0) {
        text.resize(static_cast<std::size_t>(length));
        std::vsnprintf(text.data(), text.size() + 1, fmt, again);
    }
    va_end(again);
    return text;
}

int cutf(char *buf, std::size_t size, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(buf, size, fmt, ap);
    va_end(ap);
    return n;
}
