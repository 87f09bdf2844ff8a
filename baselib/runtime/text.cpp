// Text helpers: double-byte-aware searches, time texts, argument escapes,
// the working directory, exit-status texts, the NO test and the directory
// part of a path.
#include "baselib/runtime/text.h"

#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "winlib/net_drive.h"
#include "winlib/qwz_errno.h"

namespace {

bool multibyteMode = false;
int textLayerMark = 0;

}  // namespace

int i18nInit(int) {
    textLayerMark = 1;
    return 0;
}

int i18nExit(int) {
    return 0;
}

void setMultibyteMode(int on) {
    multibyteMode = on != 0;
}

int isMbLeadByte(int byte) {
    byte &= 0xff;
    return (byte >= 0x81 && byte <= 0x9f) || (byte >= 0xe0 && byte <= 0xf5);
}

int isMbTrailByte(int byte) {
    byte &= 0xff;
    return (byte >= 0x40 && byte <= 0x7e) || (byte >= 0x80 && byte <= 0xfc);
}

int isMbCharAt(const char *pos) {
    if (!multibyteMode || pos == nullptr || pos[0] == '\0') {
        return 0;
    }
    return isMbLeadByte(static_cast<unsigned char>(pos[0])) &&
           isMbTrailByte(static_cast<unsigned char>(pos[1]));
}

char *mbStrChr(const char *text, int c) {
    if (text == nullptr) {
        return nullptr;
    }
    char ch = static_cast<char>(c);
    for (const char *p = text;; p++) {
        if (isMbCharAt(p)) {
            p++;  // the pair is one character
            continue;
        }
        if (*p == ch) {
            return const_cast<char *>(p);
        }
        if (*p == '\0') {
            return nullptr;
        }
    }
}

char *mbStrRChr(const char *text, int c) {
    if (text == nullptr || *text == '\0') {
        return nullptr;
    }
    char ch = static_cast<char>(c);
    const char *last = nullptr;
    for (const char *p = text;; p++) {
        if (isMbCharAt(p)) {
            p++;
            continue;
        }
        if (*p == ch) {
            last = p;
        }
        if (*p == '\0') {
            return const_cast<char *>(last);
        }
    }
}

// ---- Time texts ----

const char *timeFormats[QWZ_NTIME_FORMATS];

const char *initTimeFormats() {
    static const char *const formats[QWZ_NTIME_FORMATS] = {
        "%Ec\n",       "%a %b %d %T %Y", "%b %d %T %Y", "%a %b %d %T",
        "%b %d %H:%M", "%m/%d/%Y",       "%H:%M:%S",
    };
    for (int i = 0; i < QWZ_NTIME_FORMATS; i++) {
        timeFormats[i] = formats[i];
    }
    return timeFormats[QWZ_NTIME_FORMATS - 1];
}

void formatTime(int, int style, const time_t *t, char *buf, int size) {
    if (buf == nullptr || size <= 1) {
        return;
    }
    buf[0] = '\0';
    if (t == nullptr) {
        return;
    }
    struct tm tmv;
    char ct[64];
    if (localtime_r(t, &tmv) == nullptr || asctime_r(&tmv, ct) == nullptr) {
        return;
    }
    // ct: "Wed Mar 14 09:05:00 2026\n", 25 characters.
    char text[64];
    switch (style) {
        case 1:
            std::snprintf(text, sizeof text, "%.24s", ct);
            break;
        case 2:
            std::snprintf(text, sizeof text, "%.20s", ct + 4);
            break;
        case 3:
            std::snprintf(text, sizeof text, "%.19s", ct);
            break;
        case 4:
            std::snprintf(text, sizeof text, "%.12s", ct + 4);
            break;
        case 5:
            std::snprintf(text, sizeof text, "%.2d/%.2d/%.4d", tmv.tm_mon + 1, tmv.tm_mday,
                          tmv.tm_year + 1900);
            break;
        case 6:
            std::snprintf(text, sizeof text, "%.2d:%.2d:%.2d", tmv.tm_hour, tmv.tm_min, tmv.tm_sec);
            break;
        default:
            std::snprintf(text, sizeof text, "%s", ct);
            break;
    }
    std::snprintf(buf, static_cast<std::size_t>(size), "%s", text);
}

const char *getTimeText(int ignored, int style, const time_t *t) {
    static char text[80];
    text[0] = '\0';
    formatTime(ignored, style, t, text, sizeof text);
    return text;
}

const char *formatStatic(const char *fmt, ...) {
    static char text[4096];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    return text;
}

// ---- Argument escapes ----

void convert8BitArgs(int argc, char **argv) {
    const char *on = std::getenv("ZQV_CONVERT_8BIT_INPUT");
    if (on == nullptr || (std::strcmp(on, "y") != 0 && std::strcmp(on, "Y") != 0) ||
        argv == nullptr) {
        return;
    }
    auto oct = [](char c) { return c >= '0' && c <= '7'; };
    for (int i = 0; i < argc; i++) {
        char *arg = argv[i];
        if (arg == nullptr || std::strstr(arg, "\\x") == nullptr) {
            continue;
        }
        // The text only shrinks, so it is rewritten in place.
        char *out = arg;
        for (char *p = arg; *p != '\0';) {
            if (p[0] == '\\' && p[1] == 'x' && (p[2] == '2' || p[2] == '3') && oct(p[3]) &&
                oct(p[4])) {
                *out++ =
                    static_cast<char>(((p[2] - '0') << 6) | ((p[3] - '0') << 3) | (p[4] - '0'));
                p += 5;
            } else {
                *out++ = *p++;
            }
        }
        *out = '\0';
    }
}

void decodeUnicodeEscapes(char *text) {
    if (text == nullptr) {
        return;
    }
    char *out = text;
    for (char *p = text; *p != '\0';) {
        if (p[0] == '\\' && p[1] == 'u' && std::isxdigit(static_cast<unsigned char>(p[2])) &&
            std::isxdigit(static_cast<unsigned char>(p[3])) &&
            std::isxdigit(static_cast<unsigned char>(p[4])) &&
            std::isxdigit(static_cast<unsigned char>(p[5]))) {
            char hex[5] = {p[2], p[3], p[4], p[5], '\0'};
            unsigned cp = static_cast<unsigned>(std::strtoul(hex, nullptr, 16));
            if (cp == 0) {
                *out++ = static_cast<char>(0xc0);
                *out++ = static_cast<char>(0x80);
            } else if (cp < 0x80) {
                *out++ = static_cast<char>(cp);
            } else if (cp < 0x800) {
                *out++ = static_cast<char>(0xc0 | (cp >> 6));
                *out++ = static_cast<char>(0x80 | (cp & 0x3f));
            } else {
                *out++ = static_cast<char>(0xe0 | (cp >> 12));
                *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
                *out++ = static_cast<char>(0x80 | (cp & 0x3f));
            }
            p += 6;
        } else {
            *out++ = *p++;
        }
    }
    *out = '\0';
}

// ---- Working directory ----

char *getWorkDir(char *buf) {
    if (buf == nullptr) {
        return nullptr;
    }
    const char *dir = nullptr;
    const char *usePwd = std::getenv("ZQV_USE_PWD_WIN");
    if (usePwd == nullptr || strcasecmp(usePwd, "N") != 0) {
        dir = std::getenv("PWD");
        if (dir == nullptr) {
            dir = std::getenv("CWD");
        }
    }
    char cwd[QWZ_WORKDIR_SIZE];
    if (dir == nullptr) {
        if (getcwd(cwd, sizeof cwd) == nullptr) {
            return nullptr;
        }
        dir = cwd;
    }
    std::snprintf(buf, QWZ_WORKDIR_SIZE, "%s", dir);
    getUniversalPath(buf);
    return buf;
}

const char *exitStatusText(int status) {
    static char text[128];
    int low = status & 0xff;
    int high = (status >> 8) & 0xff;
    if (low == 0) {
        std::snprintf(text, sizeof text, "Exited with code %d", high);
    } else if (high == 0) {
        std::snprintf(text, sizeof text, "Terminated by signal %d", low & 0x7f);
    } else if (low == 127) {
        std::snprintf(text, sizeof text, "Stopped by signal %d", high);
    } else if (status & 0x80) {
        std::snprintf(text, sizeof text, "Core dump");
    } else {
        std::snprintf(text, sizeof text, "Invalid status %d", status);
    }
    return text;
}

int isNotNo(const char *text) {
    return text != nullptr && strcasecmp(text, "NO") == 0 ? 0 : 1;
}

const char *getDirName(const char *path) {
    static char dir[4096];
    if (path == nullptr) {
        return nullptr;
    }
    const char *slash = std::strrchr(path, '/');
    const char *back = std::strrchr(path, '\\');
    if (back != nullptr && (slash == nullptr || back > slash)) {
        slash = back;
    }
    if (slash == nullptr || slash == path) {
        return nullptr;
    }
    std::size_t len = static_cast<std::size_t>(slash - path);
    if (len >= sizeof dir) {
        return nullptr;
    }
    std::memcpy(dir, path, len);
    dir[len] = '\0';
    return dir;
}

bool isYes(const char *value) {
    return value != nullptr && strcasecmp(value, "y") == 0;
}

bool isNo(const char *value) {
    return value != nullptr && strcasecmp(value, "n") == 0;
}
