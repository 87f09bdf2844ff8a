// Event records from a buffered stream and from the event search service.
#include "batchlib/events/stream_readers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "batchlib/events/event_fields.h"
#include "batchlib/events/event_head.h"
#include "batchlib/events/event_reader.h"
#include "batchlib/events/event_service.h"
#include "batchlib/events/event_types.h"
#include "batchlib/records/zjq_errno.h"
#include "winlib/qwz_errno.h"

namespace {

// One record slot for each public reader, so a call to one reader leaves the record returned by
// another intact. They are plain statics, shared by all callers in the process.
logRec *streamRecordSlot = nullptr;
logRec *streamNextSlot = nullptr;
logRec *vtgBlockSlot = nullptr;

// Parses the head of line and reads its body into rec; rec, or null with
// zjqerrno.
logRec *streamParseLine(char *line, logRec *rec, const evHeadRules &rules) {
    char *body = nullptr;
    const int rc = parseEventHead(line, rec, rules, &body);
    if (rc != 0) {
        zjqerrno = rc;
        return nullptr;
    }
    if (logClassMask & LC_TRACE)
        logMessage(LOG_DEBUG2, "%s: log.type=%x", rules.func, rec->type);
    // The result of readEventRecord is seen only through zjqerrno. Without this reset, an old
    // error code would make a well-read record come back as null.
    zjqerrno = 0;
    readEventRecord(body, rec);
    return zjqerrno == 0 ? rec : nullptr;
}

// True when the line ends right after its second quoted string (the
// version): the time is missing, which the stream reader reports as a bad
// version.
bool streamVersionEndsLine(const char *line) {
    // As large as the whole line with its terminator, so a quoted part of the line fits.
    std::string buf(std::strlen(line) + 1, '\0');
    const int n = readQuotedStr(line, buf.data());
    if (n < 0 || line[n] == '\0')
        return false;
    // n is used as the length of the first string with its quotes, and the 1 skips the blank. For
    // the line "A" "10.1" n is 3, rest starts at offset 4, m is 6, and rest[6] is the terminator,
    // so the answer is true.
    const char *rest = line + n + 1;
    const int m = readQuotedStr(rest, buf.data());
    return m >= 0 && rest[m] == '\0';
}

logRec *streamReadRecord(logRec **slot, bufStream *stream, int *lineNum, char **lineCopy) {
    static const char fn[] = "zjq_geteventrecord()";
    logRec *rec = renewEventSlot(slot);
    if (rec == nullptr)
        return nullptr;
    // Counted before anything is read: skipped comment lines add nothing, and a call that meets
    // the end of the stream has still counted.
    if (lineNum != nullptr)
        ++*lineNum;
    int physical = 0;
    int eof = 0;
    char *line = readStreamLine(stream, &physical, 0, &eof);
    if (line == nullptr) {
        // The order of the tests matters: a lack of memory also yields a null line, and would
        // otherwise be taken for the end of the file or of the range.
        zjqerrno = qwzerrno == QWZE_MALLOC ? ZJQE_NO_MEM : eof ? ZJQE_EOF : ZJQE_READ_BOUNDARY;
        return nullptr;
    }
    while (line[0] == '#') {
        line = readStreamLine(stream, &physical, 0, &eof);
        if (line == nullptr) {
            // Once a comment line has been skipped, the eof flag is no longer consulted, so a
            // range that ends here is reported as ZJQE_EOF.
            zjqerrno = qwzerrno == QWZE_MALLOC ? ZJQE_NO_MEM : ZJQE_EOF;
            return nullptr;
        }
    }
    if (lineCopy != nullptr) {
        // The new copy is made before the old one is freed, so *lineCopy still holds its previous
        // text if memory runs out. On entry it must be null or a heap pointer.
        char *copy = strdup(line);
        if (copy == nullptr) {
            zjqerrno = ZJQE_NO_MEM;
            return nullptr;
        }
        std::free(*lineCopy);
        *lineCopy = copy;
    }
    if (logClassMask & LC_TRACE)
        logMessage(LOG_DEBUG2, "%s: line=%s", fn, line);
    const evHeadRules rules{
        EV_HEAD_VERSION_FIRST,
        EV_HEAD_TEXT_NAME | EV_HEAD_TEXT_VERSION | EV_HEAD_TEXT_VERSION_VALUE | EV_HEAD_TEXT_TIME,
        fn, 0};
    logRec *got = streamParseLine(line, rec, rules);
    // The head parser blames the time when a line stops after its version. The message is replaced
    // only for that exact text and line shape, so other time errors keep their own wording.
    if (got == nullptr && zjqerrno == ZJQE_EVENT_FORMAT &&
        std::strcmp(eventErrMsg, "bad eventTimeStamp") == 0 && streamVersionEndsLine(line))
        std::snprintf(eventErrMsg, sizeof eventErrMsg, "%s", "bad eventVersion");
    return got;
}

}  // namespace

logRec *getEventRecordFromStream(bufStream *stream, int *lineNum, char **lineCopy) {
    return streamReadRecord(&streamRecordSlot, stream, lineNum, lineCopy);
}

logRec *readNextStreamEventRec(bufStream *stream, int *lineNum) {
    return streamReadRecord(&streamNextSlot, stream, lineNum, nullptr);
}

logRec *getEventRecFromVtgBlock(int sock, int *lineNum, char *lineCopy) {
    static const char fn[] = "zjq_geteventrec";
    logRec *rec = renewEventSlot(&vtgBlockSlot);
    if (rec == nullptr)
        return nullptr;
    if (lineNum != nullptr)
        ++*lineNum;
    char *line;
    do {
        // Reset before each fetch, because an old QWZE_MALLOC would make the plain end of the
        // lines look like a lack of memory.
        qwzerrno = QWZE_NO_ERR;
        line = getLineFromVTG(sock);
        if (line == nullptr) {
            zjqerrno = qwzerrno == QWZE_MALLOC ? ZJQE_NO_MEM : ZJQE_EOF;
            return nullptr;
        }
    } while (line[0] == '#');
    if (logClassMask & LC_TRACE)
        logMessage(LOG_DEBUG2, "%s: line=%s", fn, line);
    if (lineCopy != nullptr)
        std::strcpy(lineCopy, line);
    const evHeadRules rules{EV_HEAD_VERSION_FIRST, 0, fn, 0};
    return streamParseLine(line, rec, rules);
}
