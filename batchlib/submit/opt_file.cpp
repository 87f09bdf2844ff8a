#include "batchlib/submit/opt_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "baselib/conf/conf_line.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/str_util.h"
#include "baselib/runtime/text.h"
#include "batchlib/submit/option_frame.h"
#include "batchlib/submit/submit_options.h"
#include "batchlib/submit/xvet_methods.h"
#include "winlib/getopt.h"

const char *const optFileOptionSpec =
    "E:T:w:f:k:R:m:J:L:u:i:oo|o:eo|e:n:q:b:t:sp:s:c:W:F:D:S:C:M:P:p:v:Ip|Is|I|r|H|x|N|B|h|V|G:X:";

namespace {

constexpr char kOptFileMarker[] = "VQPOST";
constexpr std::size_t kOptFileMarkerLen = sizeof kOptFileMarker - 1;
constexpr int kOptFileArgStep = 40;
constexpr unsigned int kOptFileExtBitsId = 1088;

char kOptFileCommand[] = "vqpost";

// The argument vector of the last parseLine_, its room and its entries.
char **optFileArgv = nullptr;
int optFileArgCap = 0;
int optFileArgCount = 0;

bool optFileIsWhite(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

char *optFileSkipWhite(char *p) {
    while (optFileIsWhite(*p)) p++;
    return p;
}

// Appends n characters of text to the collected text, growing it.
bool optFileAppend(char **text, int *size, const char *add, std::size_t n) {
    const std::size_t used = std::strlen(*text);
    if (used + n + 1 > static_cast<std::size_t>(*size)) {
        std::size_t grown = 2 * static_cast<std::size_t>(*size);
        if (grown < used + n + 1)
            grown = used + n + 1;
        if (grown > static_cast<std::size_t>(INT32_MAX))
            return false;
        char *next = static_cast<char *>(std::realloc(*text, grown));
        if (next == nullptr)
            return false;
        *text = next;
        *size = static_cast<int>(grown);
    }
    std::memcpy(*text + used, add, n);
    (*text)[used + n] = '\0';
    return true;
}

// The position after the marker word of a marker line (the line cut where
// its options end), or null for any other line.
char *optFileMarkerEnd(char *line) {
    char *p = optFileSkipWhite(line);
    if (*p != '#')
        return nullptr;
    if (char *cut = std::strstr(line, "\\n"); cut != nullptr)
        *cut = '\0';
    p = optFileSkipWhite(p + 1);
    if (std::strncmp(p, kOptFileMarker, kOptFileMarkerLen) != 0)
        return nullptr;
    char *after = p + kOptFileMarkerLen;
    p = optFileSkipWhite(after);
    if (*p != '-')
        return nullptr;
    if (char *comment = std::strchr(p, '#'); comment != nullptr)
        *comment = '\0';
    return after;
}

}  // namespace

int readOptFile(const char *path, char **text, int *size) {
    FILE *fp = std::fopen(path, "r");
    if (fp == nullptr) {
        logMessage(LOG_ERR, "%s: %s(%s) failed, %m.", "readOptFile", "fopen", path);
        return -1;
    }
    for (char *line = getNextLine_(fp, 0); line != nullptr; line = getNextLine_(fp, 0)) {
        char *after = optFileMarkerEnd(line);
        if (after == nullptr)
            continue;
        const char *from = (*text)[0] == '\0' ? line : after;
        if (!optFileAppend(text, size, from, std::strlen(from))) {
            logMessage(LOG_ERR, "%s: %s() failed, %m.", "readOptFile", "realloc");
            std::fclose(fp);
            return -1;
        }
    }
    std::fclose(fp);
    return 0;
}

int parseLine_(const char *text, int *argc, char ***argv, char **msgBuf) {
    if (optFileArgv == nullptr) {
        optFileArgv = static_cast<char **>(std::malloc(kOptFileArgStep * sizeof(char *)));
        if (optFileArgv == nullptr) {
            subOptReportTo(msgBuf, "%s: %s() failed, %s.", "parseLine_", "malloc",
                           std::strerror(errno));
            return -1;
        }
        optFileArgCap = kOptFileArgStep;
    } else {
        for (int i = 1; i < optFileArgCount; i++) std::free(optFileArgv[i]);
    }
    optFileArgv[0] = kOptFileCommand;
    optFileArgv[1] = nullptr;
    optFileArgCount = 1;
    auto handBack = [&](int rc) {
        optFileArgv[optFileArgCount] = nullptr;
        *argc = optFileArgCount;
        *argv = optFileArgv;
        return rc;
    };
    if (text == nullptr)
        return handBack(-1);

    // The words are read from a copy: the word reader moves through it.
    char *copy = putstr_(text);
    if (copy == nullptr) {
        subOptReportTo(msgBuf, "%s: %s() failed, %s.", "parseLine_", "malloc",
                       std::strerror(errno));
        return handBack(-1);
    }
    char *p = optFileSkipWhite(copy);
    bool marker = *p == '#';
    if (marker) {
        p = optFileSkipWhite(p + 1);
        marker = std::strncmp(p, kOptFileMarker, kOptFileMarkerLen) == 0;
    }
    if (marker) {
        p = optFileSkipWhite(p + kOptFileMarkerLen);
        marker = *p == '-';
    }
    if (!marker) {
        std::free(copy);
        return handBack(-1);
    }
    for (;;) {
        const char *single = mbStrChr(p, '\'');
        const char *dbl = mbStrChr(p, '"');
        const int quote = single != nullptr && (dbl == nullptr || single < dbl) ? '\'' : '"';
        char *word = getNextWordGroup(&p, quote, quote);
        if (word == nullptr || word[0] == '#')
            break;
        if (optFileArgCap - optFileArgCount < 2) {
            char **grown = static_cast<char **>(
                std::realloc(optFileArgv, (optFileArgCap + kOptFileArgStep) * sizeof(char *)));
            if (grown == nullptr) {
                subOptReportTo(msgBuf, "%s: %s() failed, %s.", "parseLine_", "realloc",
                               std::strerror(errno));
                std::free(copy);
                return handBack(-1);
            }
            optFileArgv = grown;
            optFileArgCap += kOptFileArgStep;
        }
        char *entry = putstr_(word);
        if (entry == nullptr) {
            subOptReportTo(msgBuf, "%s: %s() failed, %s.", "parseLine_", "malloc",
                           std::strerror(errno));
            std::free(copy);
            return handBack(-1);
        }
        optFileArgv[optFileArgCount++] = entry;
        optFileArgv[optFileArgCount] = nullptr;
    }
    std::free(copy);
    return handBack(0);
}

submitJobReq *parseOptFile_(const char *path, submitJobReq *req, char **msgBuf, int) {
    const bool tracing = (logClassMask & LC_TRACE) != 0;
    if (tracing)
        logMessage(LOG_DEBUG, "%s: Entering this routine...", "parseOptFile_");
    if (path == nullptr || req == nullptr || access(path, F_OK) != 0) {
        subOptReportTo(msgBuf, "%s: %s(%s) failed.", "parseOptFile_", "access",
                       path != nullptr ? path : "");
        return nullptr;
    }
    int size = OPT_FILE_TEXT_SIZE;
    char *text = static_cast<char *>(std::malloc(size));
    if (text == nullptr)
        return nullptr;
    text[0] = '\0';
    if (readOptFile(path, &text, &size) != 0) {
        std::free(text);
        return nullptr;
    }
    bool failed = false;
    int argc = 1;
    char **argv = nullptr;
    if (text[0] != '\0' && parseLine_(text, &argc, &argv, msgBuf) != 0)
        failed = true;
    if (!failed && argc > 1) {
        nt::optind = 1;
        // Only what the command line left unset is taken from the script.
        const int rc =
            scanSubmitOptions(argc, argv, optFileOptionSpec, req, ~req->options, ~req->options2,
                              ~req->options3, ~req->options4, ~getSubExtOptions(req->submitExt),
                              ~getSubExtBits(req->submitExt, kOptFileExtBitsId), msgBuf);
        failed = rc != 0;
    }
    std::free(text);
    if (failed) {
        if (tracing)
            logMessage(LOG_DEBUG, "%s: parent malloc faild!", "parseOptFile_");
        return nullptr;
    }
    return req;
}
