// Client of the event search service: request texts shared with the
// command's analytics client, the reader of the service's HTTP replies, the
// paged query and its line reader.
#include "batchlib/events/event_service.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "baselib/comm/channel.h"
#include "baselib/comm/socket.h"
#include "baselib/conf/conf_line.h"
#include "baselib/runtime/log.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/transport/init.h"
#include "batchlib/transport/server_conn.h"
#include "winlib/qwz_errno.h"

int vtgChannel = -1;
const char *vtgRequestHead = nullptr;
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
bool asksToClose(std::string_view head) {
    const std::size_t conn = head.find("Connection:");
    if (conn == std::string_view::npos)
        return false;
    return head.substr(conn, head.find("\r\n", conn) - conn).find("Close") !=
           std::string_view::npos;
}

// Outcome of readReply beyond its block.
enum class ReplyEnd { Ok, Refused, RefusedClose, Lost };

// A status line and headers longer than this are refused.
constexpr std::size_t kMaxHead = 64 * 1024;
// How long the status line and headers may take to arrive in full: as long
// as a whole exchange of the HTTPS client.
constexpr int kDefaultHeadTimeoutMs = 300 * 1000;
int headTimeoutMs = kDefaultHeadTimeoutMs;

constexpr ssize_t kTimedOut = -2;

// Receives up to kChunk bytes, waiting at most until the deadline when one is
// given and never longer than the batch receive time-out; -1 on an error,
// kTimedOut when either passes first.  The wait is the base library's
// bounded one, on the clock of its receive bounds.
ssize_t receiveChunk(std::int64_t sock, char *chunk,
                     const std::chrono::steady_clock::time_point *deadline) {
    if (sock < 0)
        return -1;
    long long waitMs = replyWaitMs(recvTimeout);
    if (deadline != nullptr) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              *deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0)
            return kTimedOut;
        waitMs = std::min<long long>(waitMs, left);
    }
    sockRecvBound bound = sockRecvBoundMs_(sock, static_cast<int>(waitMs));
    int ready;
    do {
        ready = waitBoundReadable_(&bound);
    } while (ready < 0 && errno == EINTR);
    if (ready == 0)
        return kTimedOut;
    if (ready < 0)
        return -1;
    return ::recv(static_cast<int>(sock), chunk, kChunk, 0);
}

void copyToDebug(const char *chunk, ssize_t n) {
    if (n > 0 && vtgDebug) {
        std::fwrite(chunk, 1, static_cast<std::size_t>(n), stderr);
        std::fflush(stderr);
    }
}

char *readReply(int chfd, int *capacity, const char *fname, ReplyEnd &how) {
    how = ReplyEnd::Ok;
    char *block = static_cast<char *>(std::calloc(kChunk, 1));
    // The head with room for the receive that ends it.
    std::unique_ptr<char, void (*)(void *)> headBuf(
        static_cast<char *>(std::malloc(kMaxHead + kChunk)), std::free);
    if (block == nullptr || headBuf == nullptr) {
        std::free(block);
        logMessage(LOG_ERR, "%s calloc fail!", fname);
        return nullptr;
    }
    *capacity = kChunk;
    const std::int64_t sock = chanGetSocket_(chfd);
    auto refuse = [&](ReplyEnd end) -> char * {
        how = end;
        std::free(block);
        return nullptr;
    };

    // The status line and headers, however the service splits them, up to
    // the blank line that ends them.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(headTimeoutMs);
    char *const headStart = headBuf.get();
    std::size_t got = 0;
    std::size_t headEnd = std::string_view::npos;
    while (headEnd == std::string_view::npos) {
        const ssize_t n = receiveChunk(sock, headStart + got, &deadline);
        copyToDebug(headStart + got, n);
        if (got == 0 && (n == 0 || n == -1)) {
            if (vtgDebug)
                std::fputc('\n', stderr);
            if (n == -1)
                return block;  // a receive error before anything arrived: an empty text
            logMessage(LOG_ERR, "%s the connection is closed by Vantage", fname);
            vtgConnectionLost = 1;
            return refuse(ReplyEnd::Lost);
        }
        if (n > 0) {
            // The blank line may straddle two receives.
            const std::size_t from = got < 3 ? 0 : got - 3;
            got += static_cast<std::size_t>(n);
            headEnd = std::string_view(headStart, got).find("\r\n\r\n", from);
        }
        // Closed, failed or timed out part-way, or too long to be a head.
        if (headEnd == std::string_view::npos && (n <= 0 || got > kMaxHead)) {
            logMessage(LOG_ERR, "%s parse http fail!", fname);
            return refuse(ReplyEnd::Refused);
        }
    }

    const std::string_view head(headStart, headEnd + 2);
    const std::size_t blank = head.find(' ');
    if (blank == std::string_view::npos || head.substr(blank + 1, 3) != "200")
        return refuse(asksToClose(head) ? ReplyEnd::RefusedClose : ReplyEnd::Refused);
    const std::size_t lenHdr = head.find("Content-Length:");
    if (lenHdr == std::string_view::npos) {
        logMessage(LOG_ERR, "%s parse http fail!", fname);
        return refuse(ReplyEnd::Refused);
    }
    const std::size_t lenText = lenHdr + 15;
    const std::string_view lenValue =
        head.substr(lenText, std::min<std::size_t>(head.find("\r\n", lenText) - lenText, 127));
    char digits[128];
    std::memcpy(digits, lenValue.data(), lenValue.size());
    digits[lenValue.size()] = '\0';
    const long expected = std::strtol(digits, nullptr, 10);
    if (expected > VTG_MAX_REPLY_LENGTH) {
        logMessage(LOG_ERR, "%s Content-Length %ld is above the limit of %ld bytes", fname,
                   expected, VTG_MAX_REPLY_LENGTH);
        return refuse(ReplyEnd::Refused);
    }

    // The body bytes that came with the end of the head all came in one
    // receive, so they fit the first block with its end mark.
    long have = static_cast<long>(got - (headEnd + 4));
    std::memcpy(block, headStart + headEnd + 4, static_cast<std::size_t>(have));
    char chunk[kChunk];
    while (have < expected) {
        const ssize_t n = receiveChunk(sock, chunk, nullptr);
        copyToDebug(chunk, n);
        // A service silent past the receive time-out sent no whole body.
        if (n == kTimedOut) {
            logMessage(LOG_ERR, "%s parse http fail!", fname);
            return refuse(ReplyEnd::Refused);
        }
        if (n <= 0)
            break;
        // Room for the chunk and the end mark, doubling (never beyond what
        // the announced length needs, unless more than that arrives), so
        // that a long body is copied a bounded number of times.
        const long need = have + n + 1;
        if (need > *capacity) {
            const long roundedNeed = (need + kChunk - 1) / kChunk * kChunk;
            const long limit = std::max(roundedNeed, (expected + 1 + kChunk - 1) / kChunk * kChunk);
            const long newCap = std::min(std::max(2L * *capacity, roundedNeed), limit);
            char *grown =
                static_cast<char *>(std::realloc(block, static_cast<std::size_t>(newCap)));
            if (grown == nullptr) {
                logMessage(LOG_ERR, "%s realloc fail!", fname);
                std::free(block);
                return nullptr;
            }
            block = grown;
            *capacity = static_cast<int>(newCap);
        }
        std::memcpy(block + have, chunk, static_cast<std::size_t>(n));
        have += n;
    }
    if (vtgDebug)
        std::fputc('\n', stderr);
    // Every chunk was given room for the end mark.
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

void setVtgHeadTimeout(int ms) {
    headTimeoutMs = ms > 0 ? ms : kDefaultHeadTimeoutMs;
}

namespace {

// The query the line reader is paging through.
struct vtgQueryState {
    char *block = nullptr;   // the reply block being read
    char *cursor = nullptr;  // the next line of it
    std::string scrollId;    // the last id the service sent
    bool haveScrollId = false;
};
vtgQueryState vtgQuery;

void dropVtgBlock() {
    std::free(vtgQuery.block);
    vtgQuery.block = nullptr;
    vtgQuery.cursor = nullptr;
}

// Fetches the next page into the query state; false when none came.
bool fetchVtgPage(int chfd) {
    dropVtgBlock();
    int capacity = 0;
    vtgQuery.block = getBlockFromVTG(chfd, &capacity,
                                     vtgQuery.haveScrollId ? vtgQuery.scrollId.c_str() : nullptr);
    vtgQuery.cursor = vtgQuery.block;
    return vtgQuery.block != nullptr;
}

}  // namespace

char *getBlockFromVTG(int chfd, int *capacity, const char *scrollId) {
    static const char fn[] = "getBlockFromVTG";
    const char *body = scrollId != nullptr ? buildScrollReqBody(scrollId) : vtgRequestBody;
    if (body == nullptr || vtgRequestHead == nullptr)
        return nullptr;
    const std::size_t headLen = std::strlen(vtgRequestHead);
    const std::size_t bodyLen = std::strlen(body);
    char lenLine[64];
    const int lenLineLen =
        std::snprintf(lenLine, sizeof lenLine, "Content-Length: %zu\r\n\r\n", bodyLen);
    const std::size_t total = headLen + static_cast<std::size_t>(lenLineLen) + bodyLen;
    if (total > static_cast<std::size_t>(INT32_MAX)) {
        logMessage(LOG_ERR, "%s request of %zu bytes is too long", fn, total);
        return nullptr;
    }
    char *request = static_cast<char *>(std::calloc(total + 1, 1));
    if (request == nullptr) {
        // The library never ends the process: the caller sees no memory.
        logMessage(LOG_ERR, "%s calloc failed!", fn);
        zjqerrno = ZJQE_NO_MEM;
        qwzerrno = QWZE_MALLOC;
        return nullptr;
    }
    std::memcpy(request, vtgRequestHead, headLen);
    std::memcpy(request + headLen, lenLine, static_cast<std::size_t>(lenLineLen));
    std::memcpy(request + headLen + lenLineLen, body, bodyLen);
    if (vtgDebug) {
        std::fprintf(stderr, "%s\n", request);
        std::fflush(stderr);
    }
    const int sent = chanSendAll_(chfd, request, static_cast<int>(total));
    std::free(request);
    if (sent != static_cast<int>(total))
        return nullptr;
    vtgConnectionLost = 0;
    char *block = readBlockFromVTG(chfd, capacity);
    if (vtgConnectionLost) {
        // The reader logged that the service closed the connection.
        vtgConnectionLost = 0;
        zjqerrno = ZJQE_EOF;
    }
    return block;
}

char *getNextLineFromVTG(int chfd) {
    if (vtgQuery.block == nullptr && !fetchVtgPage(chfd))
        return nullptr;
    for (;;) {
        int lineNum = 0;
        char *line = getNextNonBlankLineStr(&vtgQuery.cursor, &lineNum, 0);
        if (line == nullptr) {
            if (qwzerrno == QWZE_MALLOC)
                return nullptr;
            if (!fetchVtgPage(chfd))
                return nullptr;
            continue;
        }
        if (std::strncmp(line, "record_number=0", 15) == 0) {
            dropVtgBlock();
            return nullptr;
        }
        if (std::strlen(line) < 100 && std::strstr(line, "record_number") != nullptr)
            continue;
        if (std::strncmp(line, "scroll_id=", 10) == 0) {
            try {
                vtgQuery.scrollId.assign(std::strchr(line, '=') + 1);
                vtgQuery.haveScrollId = true;
            } catch (...) {
                qwzerrno = QWZE_MALLOC;
                return nullptr;
            }
            continue;
        }
        return line;
    }
}

char *getLineFromVTG(int chfd) {
    return getNextLineFromVTG(chfd);
}

const char *vtgScrollId() {
    return vtgQuery.haveScrollId ? vtgQuery.scrollId.c_str() : nullptr;
}

void resetVtgQuery() {
    dropVtgBlock();
    vtgQuery.scrollId.clear();
    vtgQuery.haveScrollId = false;
}
