// Key=value texts of job information, container image references and the
// string builders of the batch library.
#include "batchlib/client/job_text.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "baselib/conf/conf_line.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/str_util.h"
#include "baselib/runtime/units.h"

namespace {

// Longest text of the fixed part of a forwarding or adaptive-cluster text.
constexpr int INFO_TEXT_LEN = 512;

// Splits a copy of the text at every ':' and hands each key/value token to
// apply; a token without '=' is logged with the message and skipped.
template <typename Apply>
void forEachPair(std::string_view text, const char *routine, const char *what, Apply apply) {
    std::size_t pos = 0;
    for (;;) {
        std::size_t colon = text.find(':', pos);
        std::string token(
            text.substr(pos, colon == std::string_view::npos ? text.npos : colon - pos));
        std::size_t eq = token.find('=');
        if (eq == std::string::npos) {
            logMessage(LOG_WARNING, "%s: unexpected format for %s string %s", routine, what,
                       token.c_str());
        } else {
            apply(token.substr(0, eq), token.c_str() + eq + 1);
        }
        if (colon == std::string_view::npos) {
            break;
        }
        pos = colon + 1;
    }
}

// Reads a time and a named text from "time=..:<textKey>=..".
void readTimeAndText(const char *text, std::int64_t *time, char **out, const char *textKey,
                     const char *routine, const char *what) {
    if (text == nullptr || *text == '\0') {
        if (time != nullptr) {
            *time = 0;
        }
        if (out != nullptr) {
            *out = nullptr;
        }
        return;
    }
    char *made = nullptr;  // the copy this call stored, replaced by a later one
    forEachPair(text, routine, what, [&](const std::string &key, const char *value) {
        if (key == "time") {
            if (time != nullptr) {
                *time = strToInt64(value);
            }
        } else if (key == textKey && out != nullptr) {
            char *copy = strdup(value);
            if (copy == nullptr) {
                return;
            }
            std::free(made);
            made = copy;
            *out = copy;
        }
    });
}

bool isAlnum(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

// ---- Forwarding and force-run information ----

char *convert_fwdInfo2str(std::int64_t time, const char *cluster) {
    if (cluster == nullptr) {
        return nullptr;
    }
    char text[INFO_TEXT_LEN];
    std::snprintf(text, sizeof text, "GB[%s=%" PRId64 ":%s=%s]", "time", time, "cluster", cluster);
    return strdup(text);
}

void convert_str2fwdInfo(const char *text, std::int64_t *time, char **cluster) {
    readTimeAndText(text, time, cluster, "cluster", "convert_str2fwdInfo",
                    "forwarded job information");
}

void convert_str2runJobInfo(const char *text, std::int64_t *time, char **user) {
    readTimeAndText(text, time, user, "user", "convert_str2runJobInfo",
                    "vqforce job job information");
}

// ---- Adaptive-cluster information ----

char *convert_acjobinfo2str(const acJobInfo *info) {
    if (info == nullptr) {
        return nullptr;
    }
    bool hasReqId = info->reqId != nullptr && info->reqId[0] != '\0';
    if (!hasReqId && info->numVmHosts == 0) {
        return nullptr;
    }
    char head[INFO_TEXT_LEN];
    std::snprintf(
        head, sizeof head, "AC[%s=%d:%s=%" PRId64 ":%s=%" PRId64 ":%s=%s:%s=%d:%s=", "flag",
        info->flag, "provStartTime", info->provStartTime, "provEndTime", info->provEndTime, "reqId",
        info->reqId != nullptr ? info->reqId : "", "numVmHosts", info->numVmHosts, "vmHosts");
    std::string out(head);
    if (info->vmHosts != nullptr) {
        for (int i = 0; i < info->numVmHosts; i++) {
            if (info->vmHosts[i] != nullptr) {
                out += info->vmHosts[i];
                out += ' ';
            }
        }
    }
    out += ']';
    return appendStr(nullptr, out.c_str());
}

int setAcJobInfoField(acJobInfo *info, const char *key, const char *value) {
    if (info == nullptr || key == nullptr || value == nullptr) {
        return -1;
    }
    if (std::strcmp(key, "flag") == 0) {
        info->flag = std::atoi(value);
    } else if (std::strcmp(key, "numVmHosts") == 0) {
        // Once hosts are stored the count stays the size of their array, so
        // that readers and the free routine never walk past it.
        if (info->vmHosts == nullptr) {
            info->numVmHosts = std::atoi(value);
        }
    } else if (std::strcmp(key, "provStartTime") == 0) {
        info->provStartTime = strToInt64(value);
    } else if (std::strcmp(key, "provEndTime") == 0) {
        info->provEndTime = strToInt64(value);
    } else if (std::strcmp(key, "reqId") == 0) {
        char *copy = strdup(value);
        if (copy != nullptr) {
            std::free(info->reqId);
            info->reqId = copy;
        }
    } else if (std::strcmp(key, "vmHosts") == 0 && info->numVmHosts > 0) {
        // The count comes from the text: slots beyond the words the value can
        // hold stay empty, so a count far above them (past a small list's
        // worth) is refused rather than sizing an array from it.
        const std::size_t canHold = (std::strlen(value) + 1) / 2;
        if (static_cast<std::size_t>(info->numVmHosts) > std::max<std::size_t>(canHold, 1024)) {
            return -1;
        }
        auto *hosts = static_cast<char **>(
            std::calloc(static_cast<std::size_t>(info->numVmHosts), sizeof(char *)));
        std::string words(value);
        if (hosts == nullptr) {
            return -1;
        }
        char *cursor = words.data();
        for (int i = 0; i < info->numVmHosts; i++) {
            char *word = getNextWord(&cursor);
            if (word == nullptr) {
                break;
            }
            hosts[i] = strdup(word);
        }
        if (info->vmHosts != nullptr) {
            for (int i = 0; i < info->numVmHosts; i++) {
                std::free(info->vmHosts[i]);
            }
            std::free(info->vmHosts);
        }
        info->vmHosts = hosts;
    }
    return 0;
}

acJobInfo *convert_str2acjobinfo(char *text) {
    if (text == nullptr || *text == '\0') {
        return nullptr;
    }
    auto *info = static_cast<acJobInfo *>(std::calloc(1, sizeof(acJobInfo)));
    if (info == nullptr) {
        return nullptr;
    }
    char *token = text;
    for (;;) {
        char *colon = std::strchr(token, ':');
        if (colon != nullptr) {
            *colon = '\0';
        }
        char *eq = std::strchr(token, '=');
        if (eq == nullptr) {
            logMessage(LOG_WARNING,
                       "%s: unexpected format for adaptive cluster job information string %s",
                       "convert_str2acjobinfo", token);
        } else {
            *eq = '\0';
            setAcJobInfoField(info, token, eq + 1);
        }
        if (colon == nullptr) {
            break;
        }
        token = colon + 1;
    }
    return info;
}

void freeAcJobInfo(acJobInfo *info) {
    if (info == nullptr) {
        return;
    }
    if (info->vmHosts != nullptr) {
        for (int i = 0; i < info->numVmHosts; i++) {
            std::free(info->vmHosts[i]);
        }
    }
    std::free(info->vmHosts);
    std::free(info->reqId);
    std::free(info);
}

// ---- Name/number lists ----

int parseNameIntList(const char *text, int *count, nameIntEnt **array) {
    if (text == nullptr || count == nullptr || array == nullptr) {
        return -1;
    }
    *count = 0;
    *array = nullptr;
    if (*text == '\0') {
        return 0;
    }
    std::string_view rest(text);
    std::size_t colon = rest.find(':');
    if (colon == std::string_view::npos) {
        return -1;
    }
    int n = std::atoi(std::string(rest.substr(0, colon)).c_str());
    rest = rest.substr(colon + 1);
    // Each entry takes at least its ',' in the text, so a larger count is
    // refused before anything is allocated.
    if (n <= 0 || static_cast<std::size_t>(n) > rest.size()) {
        return -1;
    }
    auto *entries =
        static_cast<nameIntEnt *>(std::calloc(static_cast<std::size_t>(n), sizeof(nameIntEnt)));
    if (entries == nullptr) {
        return -1;
    }
    auto fail = [&](int filled) {
        for (int i = 0; i < filled; i++) {
            std::free(entries[i].name);
        }
        std::free(entries);
        return -1;
    };
    for (int i = 0; i < n; i++) {
        std::size_t comma = rest.find(',');
        if (comma == std::string_view::npos) {
            return fail(i);
        }
        std::string name(rest.substr(0, comma));
        rest = rest.substr(comma + 1);
        std::size_t end = rest.find(':');
        if (end == std::string_view::npos && i < n - 1) {
            return fail(i);
        }
        entries[i].name = strdup(name.c_str());
        if (entries[i].name == nullptr) {
            return fail(i);
        }
        entries[i].number = std::atoi(std::string(rest.substr(0, end)).c_str());
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    *count = n;
    *array = entries;
    return 0;
}

const char *nameIntListToStr(int count, const nameIntEnt *array) {
    static char *buf = nullptr;
    static std::size_t bufSize = 0;
    if (count <= 0) {
        return "";
    }
    if (array == nullptr) {
        return nullptr;
    }
    std::size_t need = 8 + 10;
    for (int i = 0; i < count; i++) {
        need += (array[i].name != nullptr ? std::strlen(array[i].name) : 0) + 13;
    }
    if (need > bufSize) {
        auto *grown = static_cast<char *>(std::realloc(buf, need));
        if (grown == nullptr) {
            return nullptr;
        }
        buf = grown;
        bufSize = need;
    }
    int len = std::snprintf(buf, bufSize, "%d", count);
    for (int i = 0; i < count; i++) {
        len += std::snprintf(buf + len, bufSize - static_cast<std::size_t>(len), ":%s,%d",
                             array[i].name != nullptr ? array[i].name : "", array[i].number);
    }
    return buf;
}

// ---- Container images and string builders ----

char *substituteVar(const char *text, const char *var, const char *value) {
    if (text == nullptr || var == nullptr || value == nullptr || *var == '\0') {
        return const_cast<char *>(text);
    }
    std::size_t varLen = std::strlen(var);
    std::string out;
    bool matched = false;
    for (const char *p = text; *p != '\0';) {
        if (*p == '$') {
            if (std::strncmp(p + 1, var, varLen) == 0 && !isAlnum(p[1 + varLen])) {
                out += value;
                p += 1 + varLen;
                matched = true;
                continue;
            }
            if (p[1] == '{' && std::strncmp(p + 2, var, varLen) == 0 && p[2 + varLen] == '}') {
                out += value;
                p += 3 + varLen;
                matched = true;
                continue;
            }
        }
        out += *p++;
    }
    if (!matched) {
        return const_cast<char *>(text);
    }
    return strdup(out.c_str());
}

void splitContainerImage(const char *image, const char *value, char **name, char **tag) {
    if (name != nullptr) {
        *name = nullptr;
    }
    if (tag != nullptr) {
        *tag = nullptr;
    }
    if (image == nullptr || *image == '\0' || name == nullptr || tag == nullptr) {
        return;
    }
    char *full = substituteVar(image, "ZJQ_CONTAINER_IMAGE", value);
    if (full == nullptr) {
        return;
    }
    std::string_view ref(full);
    std::size_t colon = ref.rfind(':');
    // A '/' after the last ':' means the ':' belongs to a registry port.
    if (colon != std::string_view::npos && ref.find('/', colon) == std::string_view::npos) {
        *name = strdup(std::string(ref.substr(0, colon)).c_str());
        if (colon + 1 < ref.size()) {
            *tag = strdup(full + colon + 1);
        }
    } else {
        *name = strdup(full);
    }
    if (full != image) {
        std::free(full);
    }
}

int appendFmtStr(char **str, const char *fmt, ...) {
    static char *scratch = nullptr;
    static std::size_t scratchSize = 0;
    constexpr std::size_t SCRATCH_START = 32769;
    constexpr int MAX_DOUBLINGS = 6;
    if (str == nullptr || fmt == nullptr) {
        return -1;
    }
    if (scratch == nullptr) {
        scratch = static_cast<char *>(std::malloc(SCRATCH_START));
        if (scratch == nullptr) {
            return -1;
        }
        scratchSize = SCRATCH_START;
    }
    va_list ap;
    int doublings = 0;
    for (;;) {
        va_start(ap, fmt);
        int len = std::vsnprintf(scratch, scratchSize, fmt, ap);
        va_end(ap);
        if (len < 0) {
            return -1;
        }
        if (static_cast<std::size_t>(len) < scratchSize) {
            break;
        }
        if (doublings == MAX_DOUBLINGS) {
            std::free(scratch);
            scratch = nullptr;
            scratchSize = 0;
            return -1;
        }
        auto *grown = static_cast<char *>(std::realloc(scratch, scratchSize * 2));
        if (grown == nullptr) {
            return -1;
        }
        scratch = grown;
        scratchSize *= 2;
        doublings++;
    }
    std::size_t oldLen = *str != nullptr ? std::strlen(*str) : 0;
    std::size_t addLen = std::strlen(scratch);
    auto *grown = static_cast<char *>(std::realloc(*str, oldLen + addLen + 1));
    if (grown == nullptr) {
        return -1;
    }
    std::memcpy(grown + oldLen, scratch, addLen + 1);
    *str = grown;
    return 0;
}

char *replaceAll(const char *text, const char *pattern, const char *replacement) {
    if (text == nullptr) {
        return nullptr;
    }
    if (pattern == nullptr || *pattern == '\0') {
        char *copy = strdup(text);
        return copy != nullptr ? copy : const_cast<char *>(text);
    }
    const char *with = replacement != nullptr ? replacement : "";
    std::size_t patLen = std::strlen(pattern);
    std::string out;
    const char *p = text;
    for (const char *hit = std::strstr(p, pattern); hit != nullptr; hit = std::strstr(p, pattern)) {
        out.append(p, static_cast<std::size_t>(hit - p));
        out += with;
        p = hit + patLen;
    }
    out += p;
    char *copy = strdup(out.c_str());
    return copy != nullptr ? copy : const_cast<char *>(text);
}

int removeAll(char *text, const char *pattern) {
    if (text == nullptr || pattern == nullptr || *text == '\0' || *pattern == '\0') {
        return 0;
    }
    std::size_t patLen = std::strlen(pattern);
    char *dst = text;
    const char *src = text;
    while (*src != '\0') {
        if (std::strncmp(src, pattern, patLen) == 0) {
            src += patLen;
        } else {
            *dst++ = *src++;
        }
    }
    *dst = '\0';
    return 1;
}

char *reallocStrCopy(char *old, const char *text) {
    if (text == nullptr) {
        return nullptr;
    }
    std::size_t len = std::strlen(text);
    std::size_t size = len >= 256 ? len + 1 : 256;
    auto *buf = static_cast<char *>(std::calloc(size, 1));
    if (buf != nullptr) {
        std::memcpy(buf, text, len);
    }
    // Freed after the copy: the text may live in the old string.
    std::free(old);
    return buf;
}
