// The line printer of the job displays and the fixed-width column builders.
#include "cmd/vqshow/output/line_printer.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/runtime/log.h"
#include "baselib/runtime/str_util.h"
#include "batchlib/transport/batch_params.h"
#include "cmd/vqshow/output/display_options.h"
#include "winlib/nt_log.h"

int prtLineColumn = 0;

namespace {

constexpr int WRAP_COLUMN = 80;

bool yearShown() {
    const char *v = batchParams[BT_ZJQ_DISPLAY_YEAR].value;
    return v != nullptr && strcasecmp(v, "y") == 0;
}

// The module's name array of collectArgNames.
char **argNames = nullptr;

}  // namespace

namespace {

// The stream whose buffer enlargeStreamBuffer enlarged, and the size of the
// buffer glibc would have given it.
FILE *enlargedStream = nullptr;
int enlargedFd = -1;
std::size_t defaultBufferSize = 0;

// The buffer glibc gives a stream of its own: BUFSIZ, or the file's block
// size when that is smaller; 0 when the file cannot be looked at.
std::size_t glibcBufferSize(const struct stat &st) {
    return st.st_blksize > 0 && st.st_blksize < BUFSIZ ? static_cast<std::size_t>(st.st_blksize)
                                                       : BUFSIZ;
}

}  // namespace

bool enlargeStreamBuffer(FILE *out, int outFd, int errFd, char *buffer, std::size_t size) {
    struct stat outStat {};
    if (out == nullptr || buffer == nullptr || fstat(outFd, &outStat) != 0 || isatty(outFd))
        return false;
    struct stat errStat {};
    if (fstat(errFd, &errStat) == 0 && errStat.st_dev == outStat.st_dev &&
        errStat.st_ino == outStat.st_ino)
        return false;
    // glibc writes whole buffers from 128 bytes on: a size of whole default
    // buffers writes at the same places, bar the bytes it still holds.
    const std::size_t usual = glibcBufferSize(outStat);
    if (usual < 128 || size < usual || size % usual != 0)
        return false;
    if (setvbuf(out, buffer, _IOFBF, size) != 0)
        return false;
    enlargedStream = out;
    enlargedFd = outFd;
    defaultBufferSize = usual;
    return true;
}

void enlargeStdoutBuffer() {
    static char buffer[kListingBufferSize];
    enlargeStreamBuffer(stdout, STDOUT_FILENO, STDERR_FILENO, buffer, sizeof buffer);
}

void writeDefaultBufferedPart(FILE *out) {
#ifdef __GLIBC__
    if (out == nullptr || out != enlargedStream || defaultBufferSize == 0 ||
        out->_IO_write_base == nullptr || out->_IO_write_ptr <= out->_IO_write_base)
        return;
    const char *at = out->_IO_write_base;
    const std::size_t held = static_cast<std::size_t>(out->_IO_write_ptr - at);
    // The default buffer, filled from the same place, holds the last bytes
    // up to a whole buffer of them (a full one is written by the next write).
    const std::size_t kept =
        held % defaultBufferSize != 0 ? held % defaultBufferSize : defaultBufferSize;
    std::size_t left = held - kept;
    while (left > 0) {
        const ssize_t n = write(enlargedFd, at, left);
        if (n <= 0)
            return;
        at += n;
        left -= static_cast<std::size_t>(n);
    }
#else
    (void)out;
#endif
}

FoldedOutput::FoldedOutput() : saved_(displayOptions().unformattedFlag) {
    DisplayOptions options = displayOptions();
    options.unformattedFlag = 0;
    setDisplayOptions(options);
}

FoldedOutput::~FoldedOutput() {
    DisplayOptions options = displayOptions();
    options.unformattedFlag = saved_;
    setDisplayOptions(options);
}

ShortText::ShortText(const char *s) {
    std::snprintf(text, sizeof text, "%s", s != nullptr ? s : "");
}

void prtLinef(const char *fmt, ...) {
    static std::string text(256, '\0');
    va_list args;
    va_start(args, fmt);
    va_list again;
    va_copy(again, args);
    int length = std::vsnprintf(text.data(), text.size() + 1, fmt, args);
    va_end(args);
    if (length > static_cast<int>(text.size())) {
        text.resize(static_cast<std::size_t>(length));
        length = std::vsnprintf(text.data(), text.size() + 1, fmt, again);
    }
    va_end(again);
    if (length < 0)
        return;
    text[static_cast<std::size_t>(length)] = '\0';
    prtLine(text.c_str());
}

int prtLineIndent() {
    return yearShown() ? 27 : 22;
}

void prtLine(const char *text) {
    if (text == nullptr)
        text = "";
    if (displayOptions().unformattedFlag) {
        std::fputs(text, stdout);
        return;
    }
    // The indent of a continuation line: 21 or 26 blanks.
    const int column = prtLineIndent();

    // The wrapped text is gathered and handed to stdout in one write; the
    // displays flush once per record rather than once per fragment.
    static std::string out;
    out.clear();
    if (text[0] == '\n')
        prtLineColumn = 0;
    for (const char *p = text; *p != '\0'; ++p) {
        if (prtLineColumn == WRAP_COLUMN && *p != '\n') {
            out.push_back('\n');
            out.append(static_cast<std::size_t>(column - 1), ' ');
            prtLineColumn = column;
            if (p == text && *p == ' ')
                continue;
        }
        out.push_back(*p);
        if (*p == '\n')
            prtLineColumn = 0;
        prtLineColumn += *p == '\t' ? 8 : 1;
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
}

int collectArgNames(int argc, char **argv, int first, char ***names, int *all, const char *kind) {
    std::free(argNames);
    int room = 16;
    argNames = static_cast<char **>(std::calloc(room, sizeof(char *)));
    *names = argNames;
    *all = 0;
    if (argNames == nullptr)
        return 0;
    const bool host = std::strcmp(kind, "host") == 0;
    const bool allWord = std::strcmp(kind, "hostC") == 0 || std::strcmp(kind, "queueC") == 0 ||
                         std::strcmp(kind, "user") == 0;
    int n = 0;
    for (int i = first; i < argc; ++i) {
        if (host && std::strcmp(argv[i], "myhostname") == 0) {
            *all = 1;
            return 1;
        }
        if (allWord && std::strcmp(argv[i], "all") == 0) {
            *all = 1;
            return 0;
        }
        if (isStrInArray(argv[i], argNames, n))
            continue;
        if (n == room) {
            auto *grown = static_cast<char **>(std::realloc(argNames, sizeof(char *) * 2 * room));
            if (grown == nullptr)
                return n;
            argNames = grown;
            *names = argNames;
            room *= 2;
        }
        argNames[n++] = argv[i];
    }
    if (std::strcmp(kind, "queue") == 0 && n == 1 && std::strcmp(argNames[0], "default") == 0)
        *all = 1;
    return n;
}

void prtAlignedField(int width, const char *text, int align) {
    if (text == nullptr)
        text = "";
    const int len = static_cast<int>(std::strlen(text));
    if (align > 0 && len < width) {
        const int d = (width - len) / 2 + len;
        std::printf("%*s%*s ", d, text, width - d, "");
        return;
    }
    if (align < 0)
        std::printf("%*.*s ", width, width, text);
    else
        std::printf("%-*.*s ", width, width, text);
}

void prtLeftField(int width, const char *text) {
    std::printf("%-*s ", width, text ? text : "");
}

const char *fmtRightInt(int width, int n) {
    static char buf[64];
    std::snprintf(buf, sizeof buf, "%*d ", width, n);
    return buf;
}

const char *fmtRightDash(int width) {
    static char buf[64];
    std::snprintf(buf, sizeof buf, "%*s ", width, "-");
    return buf;
}

const char *fmtBlankRightInt(int width, int n) {
    static char buf[64];
    std::snprintf(buf, sizeof buf, " %*d", width, n);
    return buf;
}

const char *fmtBlankRightDash(int width) {
    static char buf[64];
    std::snprintf(buf, sizeof buf, " %*s", width, "-");
    return buf;
}
