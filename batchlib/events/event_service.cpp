// Client of the event search service: request texts shared with the
// command's analytics client, and the reader of the service's HTTP replies.
#include "batchlib/events/event_service.h"

#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/comm/channel.h"
#include "baselib/runtime/log.h"

char *vtgRequestBody = nullptr;
int vtgDebug = 0;
int vtgConnectionLost = 0;

namespace {

constexpr int kChunk = 4096;
char *scrollBody = nullptr;

// text as the inside of a JSON string.
void appendJsonEscaped(std::string &out, const char *text) {
    for (const char *p = text; *p; ++p) {
        const auto ch = static_cast<unsigned char>(*p);
        switch (ch) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (ch < 0x20) {
                    char esc[8];
                    std::snprintf(esc, sizeof esc, "\\u%04x", ch);
                    out += esc;
                } else {
                    out += static_cast<char>(ch);
                }
        }
    }
}

// 1 when the headers hold a "Connection:" line that says "Close".
bool asksToClose(const char *headers) {
    const char *conn = std::strstr(headers, "Connection:");
    if (conn == nullptr)
        return false;
    const char *end = std::strstr(conn, "\r\n");
    std::string line = end ? std::string(conn, end) : std::string(conn);
    return line.find("Close") != std::string::npos;
}

// Outcome of readReply beyond its block.
enum class ReplyEnd { Ok, Refused, RefusedClose, Lost };

char *readReply(int chfd, int *capacity, const char *fname, ReplyEnd &how) {
    how = ReplyEnd::Ok;
    char *block = static_cast<char *>(std::calloc(kChunk, 1));
    if (block == nullptr) {
        logMessage(LOG_ERR, "%s calloc fail!", fname);
        return nullptr;
    }
    *capacity = kChunk;
    const std::int64_t sock = chanGetSocket_(chfd);
    // One byte more than a chunk so the first one can be searched as text.
    char chunk[kChunk + 1];
    long expected = 0, have = 0;
    bool first = true;
    while (first || have < expected) {
        const ssize_t n = sock >= 0 ? ::recv(static_cast<int>(sock), chunk, kChunk, 0) : -1;
        if (n > 0 && vtgDebug) {
            std::fwrite(chunk, 1, static_cast<std::size_t>(n), stderr);
            std::fflush(stderr);
        }
        if (first) {
            first = false;
            if (n == 0) {
                if (vtgDebug)
                    std::fputc('\n', stderr);
                logMessage(LOG_ERR, "%s the connection is closed by Vantage", fname);
                vtgConnectionLost = 1;
                how = ReplyEnd::Lost;
                std::free(block);
                return nullptr;
            }
            if (n < 0)
                break;
            chunk[n] = '\0';
            const char *blank = std::strchr(chunk, ' ');
            if (blank == nullptr || std::strncmp(blank + 1, "200", 3) != 0) {
                how = asksToClose(chunk) ? ReplyEnd::RefusedClose : ReplyEnd::Refused;
                std::free(block);
                return nullptr;
            }
            const char *lenHdr = std::strstr(chunk, "Content-Length:");
            const char *bodyStart = std::strstr(chunk, "\r\n\r\n");
            if (lenHdr == nullptr || bodyStart == nullptr) {
                logMessage(LOG_ERR, "%s parse http fail!", fname);
                how = ReplyEnd::Refused;
                std::free(block);
                return nullptr;
            }
            const char *lenText = lenHdr + 15;
            const char *lenEnd = std::strstr(lenText, "\r\n");
            std::size_t lenSize = lenEnd ? static_cast<std::size_t>(lenEnd - lenText) : 0;
            std::string digits(lenText, lenSize < 127 ? lenSize : 127);
            expected = std::strtol(digits.c_str(), nullptr, 10);
            bodyStart += 4;
            have = n - (bodyStart - chunk);
            std::memcpy(block, bodyStart, static_cast<std::size_t>(have));
            continue;
        }
        if (n <= 0)
            break;
        char *grown = static_cast<char *>(std::realloc(block, *capacity + kChunk));
        if (grown == nullptr) {
            logMessage(LOG_ERR, "%s realloc fail!", fname);
            std::free(block);
            return nullptr;
        }
        block = grown;
        *capacity += kChunk;
        std::memcpy(block + have, chunk, static_cast<std::size_t>(n));
        have += n;
    }
    if (vtgDebug)
        std::fputc('\n', stderr);
    // Every chunk grew the block by a whole chunk, and headers came with the
    // first, so the end mark always fits.
    block[have] = '\0';
    return block;
}

}  // namespace

char *buildScrollReqBody(const char *scrollId) {
    if (scrollId == nullptr)
        return nullptr;
    std::free(scrollBody);
    scrollBody = nullptr;
    if (vtgRequestBody == nullptr)
        return nullptr;
    const char *first = std::strchr(vtgRequestBody, '{');
    const char *second = first ? std::strchr(first + 1, '{') : nullptr;
    if (second == nullptr)
        return nullptr;
    try {
        std::string text(vtgRequestBody, static_cast<std::size_t>(second + 1 - vtgRequestBody));
        text += "\n\t\t\"scroll_id\":\t\"";
        appendJsonEscaped(text, scrollId);
        text += "\",";
        text += second + 1;
        scrollBody = strdup(text.c_str());
    } catch (...) {
        scrollBody = nullptr;
    }
    return scrollBody;
}

char *readBlockFromVTG(int chfd, int *capacity) {
    ReplyEnd how;
    return readReply(chfd, capacity, "readBlockFromVTG", how);
}

char *readBlockFromVTG_(int *chfd, int *capacity) {
    ReplyEnd how;
    char *block = readReply(*chfd, capacity, "readBlockFromVTG_", how);
    if (how == ReplyEnd::RefusedClose || how == ReplyEnd::Lost) {
        chanClose_(*chfd);
        *chfd = -1;
    }
    return block;
}
