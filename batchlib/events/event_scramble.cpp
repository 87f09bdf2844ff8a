/*
 * Turns an event record into one printable scrambled line and takes such a line apart again. The
 * writer formats name and body in memory, checks them, scrambles head and body under separate keys
 * and writes the result. decryptLine has to restore the head first, because the event time in it
 * is the key for the rest. Both directions read the head key from the same process-wide variable,
 * so it must hold the same value when a line is written and when it is read.
 */
#include "batchlib/events/event_scramble.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/conf/conf_line.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "batchlib/events/event_fields.h"
#include "batchlib/events/event_types.h"
#include "batchlib/records/zjq_errno.h"

namespace {

int evScrambleHeadKey = EVENT_HEAD_KEY_DEFAULT;

// The key offset: the key shifted left by 8 bits within 32 bits, its
// remainder by 94 (truncating), as an absolute value.
int evScrambleOffset(int key) {
    // The shift is done unsigned to avoid signed overflow; cast back, the value can be negative,
    // hence the sign change below. Key 1 gives 256 % 94 = 68. The result lies in 0 to 93, so a
    // single step of 94 is enough to wrap.
    const auto shifted = static_cast<std::int32_t>(static_cast<std::uint32_t>(key) << 8);
    const int rem = shifted % 94;
    return rem < 0 ? -rem : rem;
}

}  // namespace

int eventHeadKey() {
    return evScrambleHeadKey;
}

void setEventHeadKey(int key) {
    evScrambleHeadKey = key;
}

int encryptRecord(char *text, int key) {
    if (!text || *text == '\0') {
        logMessage(LOG_DEBUG, "%s: no record need to be encrypted", "encryptRecord");
        return -1;
    }
    auto *t = reinterpret_cast<unsigned char *>(text);
    const std::size_t n = std::strlen(text);
    int c = t[0] + evScrambleOffset(key);
    if (c > 125)
        c -= 94;
    t[0] = static_cast<unsigned char>(c);
    // Goes forward, so t[i - 1] is already scrambled. With offset 68, "AB" (65, 66) gives 65 + 68
    // - 94 = 39, then 66 + 39 - 32 = 73.
    for (std::size_t i = 1; i < n; ++i) {
        c = t[i] + t[i - 1] - 32;
        if (c > 125)
            c -= 94;
        t[i] = static_cast<unsigned char>(c);
    }
    // Moves 32..125 up to 33..126, so scrambled text holds no blank; decryptLine relies on that to
    // find the end of the head.
    for (std::size_t i = 0; i < n; ++i) t[i] = static_cast<unsigned char>(t[i] + 1);
    return 1;
}

int decryptRecord(char *text, int key, int length) {
    if (!text) {
        logMessage(LOG_DEBUG, "%s: no record need to be decrypted", "decryptRecord");
        return -1;
    }
    if (length <= 0)
        return 1;
    auto *t = reinterpret_cast<unsigned char *>(text);
    for (int i = 0; i < length; ++i) t[i] = static_cast<unsigned char>(t[i] - 1);
    // Goes backward, so t[i - 1] is still scrambled when t[i] is restored: 73 - 39 + 32 = 66, and
    // at the end 39 - 68 + 94 = 65.
    for (int i = length - 1; i >= 1; --i) {
        int c = t[i] - t[i - 1] + 32;
        if (c < 32)
            c += 94;
        t[i] = static_cast<unsigned char>(c);
    }
    int c = t[0] - evScrambleOffset(key);
    if (c < 32)
        c += 94;
    t[0] = static_cast<unsigned char>(c);
    return 1;
}

int zjq_puteventrec_encrypt(FILE *fp, const logRec *rec) {
    const eventTypeRow *row = rec ? eventTypeRowOf(rec->type) : nullptr;
    if (!row || !row->scrambled || !row->name) {
        zjqerrno = ZJQE_UNKNOWN_EVENT;
        return -1;
    }
    char head[64];
    const int headLen = std::snprintf(head, sizeof head, "\"%s\" %d", EVENT_NEWEST_VERSION,
                                      static_cast<int>(rec->eventTime));
    // Scrambling keeps the length, so it can be checked here. A 6-character version with a
    // 10-digit time just fits: 8 + 1 + 10 = 19.
    if (headLen < 0 || headLen > EVENT_SCRAMBLED_HEAD_MAX) {
        zjqerrno = ZJQE_EVENT_FORMAT;
        return -1;
    }
    // The name and body are formatted in memory, never through a file.
    char *text = nullptr;
    std::size_t size = 0;
    FILE *ms = open_memstream(&text, &size);
    if (!ms) {
        zjqerrno = ZJQE_NO_MEM;
        return -1;
    }
    int rc = 0;
    {
        evCLocale c;
        if (std::fprintf(ms, "\"%s\"", row->name) < 0) {
            rc = ZJQE_SYS_CALL;
        } else {
            const eventBodyWriter writer = eventWriterOf(rec->type);
            rc = writer ? writer(ms, rec) : ZJQE_SYS_CALL;
        }
    }
    // open_memstream settles text and size only on a flush or close, so the stream is closed
    // before they are used. An error from the body writer takes precedence over one from the
    // close.
    if (std::fclose(ms) != 0 && rc == 0)
        rc = ZJQE_NO_MEM;
    std::string line = text ? std::string(text, size) : std::string();
    std::free(text);
    if (rc != 0) {
        zjqerrno = rc;
        return -1;
    }
    const std::size_t eol = line.find('\n');
    if (eol != std::string::npos)
        line.resize(eol);
    if (line.size() < 2) {
        zjqerrno = 0;
        return 0;
    }
    for (unsigned char ch : line) {
        if (ch < 32 || ch > 126) {
            zjqerrno = ZJQE_EVENT_FORMAT;
            return -1;
        }
    }
    encryptRecord(head, eventHeadKey());
    encryptRecord(line.data(), static_cast<int>(rec->eventTime));
    std::string out;
    out.reserve(line.size() + headLen + 3);
    out += '_';
    out += head;
    out += ' ';
    out += line;
    out += '\n';
    if (!fp || std::fwrite(out.data(), 1, out.size(), fp) != out.size()) {
        zjqerrno = ZJQE_SYS_CALL;
        return -1;
    }
    zjqerrno = 0;
    return 0;
}

int decryptLine(char **cursorp, logRec *rec) {
    // A line that fails before its name is restored leaves no text of the
    // line before it.
    eventStateReset(cursorp ? *cursorp : nullptr);
    if (!cursorp || !*cursorp || **cursorp != '_' || !rec) {
        zjqerrno = ZJQE_EVENT_FORMAT;
        return -1;
    }
    char *line = *cursorp;
    const std::size_t len = std::strlen(line);
    char *buf = static_cast<char *>(std::malloc(len + 1));
    if (!buf) {
        zjqerrno = ZJQE_NO_MEM;
        return -1;
    }
    // Frees buf on the error paths after its allocation. *cursorp then stays where it was, but the
    // line may already be partly restored, so it must not be passed in again.
    auto fail = [&](int err) {
        std::free(buf);
        zjqerrno = err;
        return -1;
    };
    const char *blank = std::strchr(line, ' ');
    const std::size_t word = blank ? static_cast<std::size_t>(blank - line) : len;
    if (word > EVENT_SCRAMBLED_HEAD_MAX + 1)
        return fail(ZJQE_EVENT_FORMAT);
    decryptRecord(line + 1, eventHeadKey(), static_cast<int>(word - 1));
    char *cursor = line + 1;

    int n = readQuotedStr(cursor, buf);
    if (n < 0 || std::strlen(buf) > static_cast<std::size_t>(EVENT_VERSION_MAX))
        return fail(ZJQE_EVENT_FORMAT);
    std::memcpy(rec->version, buf, std::strlen(buf) + 1);
    fileVersion = versionTextToNum(rec->version);
    if (!(fileVersion > 0.0f))
        return fail(ZJQE_EVENT_FORMAT);
    cursor += n;
    if (*cursor != '\0')
        ++cursor;
    char *end = nullptr;
    const long t = std::strtol(cursor, &end, 10);
    if (end == cursor)
        return fail(ZJQE_EVENT_FORMAT);
    // Narrowed to 32 bits like the int that the writer prints and uses as the key.
    const auto time32 = static_cast<std::int32_t>(static_cast<std::uint32_t>(t));
    rec->eventTime = time32;
    cursor = end;
    if (*cursor != '\0')
        ++cursor;

    // The line must come without its newline, which would be restored as one more character.
    decryptRecord(cursor, time32, static_cast<int>(std::strlen(cursor)));
    if (logClassMask & LC_TRACE)
        logMessage(LOG_DEBUG2, "%s: line=%s", "decryptLine", cursor);

    eventStateReset(cursor);
    n = readQuotedStr(cursor, buf);
    if (n < 0 || std::strlen(buf) > static_cast<std::size_t>(EVENT_NAME_MAX))
        return fail(ZJQE_EVENT_FORMAT);
    std::snprintf(eventMsgBuf, sizeof eventMsgBuf, "%s", buf);
    cursor += n;
    if (*cursor != '\0')
        ++cursor;
    int isJob = 0;
    rec->type = getEventTypeByName(buf, &isJob);
    if (rec->type < 0)
        return fail(ZJQE_UNKNOWN_EVENT);
    if (logClassMask & LC_TRACE)
        logMessage(LOG_DEBUG2, "%s: log.type=%x", "decryptLine", rec->type);
    std::free(buf);
    *cursorp = cursor;
    return 1;
}
