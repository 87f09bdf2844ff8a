/*
 * Builds a whole event line in memory before the file sees a byte. The type table decides first
 * whether a type is refused, written or skipped as a success. For a written type the head is
 * printed here and the body comes from the writer in force for that type. A null text is therefore
 * not a failure by itself: the error code beside it tells a skipped type (0) from a refused one.
 */
#include "batchlib/events/event_write.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "batchlib/events/event_fields.h"
#include "batchlib/events/event_types.h"
#include "batchlib/records/zjq_errno.h"

int eventLogOptions = 0;

void setEventWriteOptions(int value) {
    if (value >= 0)
        eventLogOptions = value;
}

char *formatEventLine(const logRec *rec, std::size_t *len, int *err) {
    *len = 0;
    *err = 0;
    // A null record takes the same path as a code without a row and ends as an unknown event.
    const eventTypeRow *row = rec ? eventTypeRowOf(rec->type) : nullptr;
    if (!row || row->plainWrite == EV_WRITE_REJECT) {
        *err = ZJQE_UNKNOWN_EVENT;
        return nullptr;
    }
    if (row->plainWrite == EV_WRITE_NOTHING)
        return nullptr;
    char *text = nullptr;
    std::size_t size = 0;
    FILE *ms = open_memstream(&text, &size);
    if (!ms) {
        *err = ZJQE_NO_MEM;
        return nullptr;
    }
    int rc = 0;
    {
        // The inner scope keeps this object alive for both the head and the body writer, and ends
        // it before the stream is closed.
        evCLocale c;
        if (std::fprintf(ms, "\"%s\" \"%s\" %d", row->name, EVENT_NEWEST_VERSION,
                         static_cast<int>(rec->eventTime)) < 0) {
            rc = ZJQE_SYS_CALL;
        } else {
            const eventBodyWriter writer = eventWriterOf(rec->type);
            rc = writer ? writer(ms, rec) : ZJQE_SYS_CALL;
        }
    }
    // text and size are only dependable once the stream is flushed or closed, so the close comes
    // before either is used. An earlier error is kept over one from the close.
    if (std::fclose(ms) != 0 && rc == 0)
        rc = ZJQE_NO_MEM;
    if (rc != 0) {
        std::free(text);
        *err = rc;
        return nullptr;
    }
    *len = size;
    return text;
}

int zjq_puteventrec(FILE *fp, const logRec *rec) {
    std::size_t len = 0;
    int err = 0;
    char *text = formatEventLine(rec, &len, &err);
    if (!text) {
        // For a skipped type err is 0, so zjqerrno is cleared and the call succeeds, even with a
        // null fp.
        zjqerrno = err;
        return err == 0 ? 0 : -1;
    }
    const bool ok = fp && std::fwrite(text, 1, len, fp) == len;
    std::free(text);
    if (!ok) {
        zjqerrno = ZJQE_SYS_CALL;
        return -1;
    }
    zjqerrno = 0;
    return 0;
}

int putEventLine(FILE *fp, const logRec *, const char *line) {
    if (!line || *line == '\0')
        return 0;
    // The copy lets the line end go out in the same fwrite: "abc" is written as 4 bytes, "abc\n"
    // unchanged.
    std::string text(line);
    if (text.back() != '\n')
        text.push_back('\n');
    if (!fp || std::fwrite(text.data(), 1, text.size(), fp) != text.size()) {
        zjqerrno = ZJQE_SYS_CALL;
        return -1;
    }
    return 0;
}
