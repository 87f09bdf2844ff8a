// Reading the live-reconfiguration change history.
#include "batchlib/events/live_conf_history.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "baselib/conf/conf_line.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/str_util.h"
#include "batchlib/events/event_fields.h"
#include "batchlib/records/live_msg.h"
#include "batchlib/records/zjq_errno.h"
#include "winlib/qwz_errno.h"

namespace {

// The cursor's offset from the start of the history line.
int lchOffset(const char *cursor) {
    // Counts from 0 and depends on eventLineStart, which readVqliveHistRecord sets for each line;
    // callers add 1 where they report a 1-based position.
    return eventLineStart != nullptr && cursor != nullptr
               ? static_cast<int>(cursor - eventLineStart)
               : 0;
}

// One history line's reading: the cursor, a scratch buffer as long as the
// line, and the caller's message text.
struct lchReader {
    // Moves only past fields that were read in full, so after a failure it still marks the field
    // to report.
    char *cur;
    // Must hold the rest of the line and a terminator, since a field is copied here before its
    // length is known.
    char *scratch;
    char *msg;
    const char *who;

    // A quoted string into a new heap copy; 0, 46 or 55.
    int str(const char *field, char **out) {
        // Without a cursor there is no position to report, so the message carries the field's name
        // alone.
        if (cur == nullptr) {
            LiC_appendMsg(LOG_DEBUG, who, &msg, "%s", field);
            return ZJQE_EVENT_FORMAT;
        }
        if (*cur == '\0') {
            LiC_appendMsg(LOG_DEBUG, who, &msg, "Offset[%d:1]: %s", lchOffset(cur), field);
            return ZJQE_EVENT_FORMAT;
        }
        const int n = readQuotedStr(cur, scratch);
        if (n < 0) {
            LiC_appendMsg(LOG_DEBUG, who, &msg, "Offset[%d:1]: %s", lchOffset(cur) + 1, field);
            return ZJQE_EVENT_FORMAT;
        }
        // *out is set only once the copy exists. On failure it keeps the null it got from calloc,
        // which lets the record be released at any stage.
        char *copy = putstr_(scratch);
        if (copy == nullptr)
            return ZJQE_NO_MEM;
        *out = copy;
        cur += n;
        // Steps over one separator, but stays on the terminator so that the next read reports a
        // missing field.
        if (*cur != '\0')
            ++cur;
        return 0;
    }

    // count decimal ints as "%d" reads them; on failure diag receives the
    // 1-based offset and the index of the first number not read.
    int nums(const char *diag, int count, std::int32_t *values) {
        // Kept apart from p because the message gives the offset where the group began, not that
        // of the failing number. Reading two numbers from "3 x" stores 3, reports index 2 and
        // leaves the cursor before the 3.
        const char *start = cur;
        const char *p = cur;
        for (int i = 0; i < count; ++i) {
            char *end = nullptr;
            const long long v = p != nullptr ? std::strtoll(p, &end, 10) : 0;
            if (p == nullptr || end == p) {
                // diag serves as the format here, so it must hold exactly two %d: the offset, then
                // the index.
                LiC_appendMsg(LOG_DEBUG, who, &msg, diag, lchOffset(start) + 1, i + 1);
                return ZJQE_EVENT_FORMAT;
            }
            values[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
            p = end;
        }
        cur = const_cast<char *>(p);
        return 0;
    }
};

}  // namespace

int readLiveConfReq(char **cursor, liveConfReq **place, char *messageText) {
    auto *req = static_cast<liveConfReq *>(std::calloc(1, sizeof(liveConfReq)));
    if (req == nullptr)
        return ZJQE_NO_MEM;
    *place = req;
    // Measured from the cursor, so the scratch buffer covers everything that is left of the line.
    const std::size_t len = *cursor != nullptr ? std::strlen(*cursor) : 0;
    std::unique_ptr<char, void (*)(void *)> scratch(static_cast<char *>(std::malloc(len + 1)),
                                                    std::free);
    if (scratch == nullptr)
        return ZJQE_NO_MEM;
    lchReader rd{*cursor, scratch.get(), messageText, "readLiveConfReq"};
    std::int32_t codes[2] = {0, 0};
    int rc = rd.nums("Offset[%d:%d]: actions object_type", 2, codes);
    if (rc != 0)
        return rc;
    // By now the new request already hangs on *place, so whatever is read before a failure is
    // released with the caller's record. *cursor moves only when the whole request has been read.
    req->actions = codes[0];
    req->object_type = codes[1];
    // The fields are read in the order they have on the line; the chain stops at the first failure
    // and leaves the later strings null.
    if ((rc = rd.str("identity", &req->identity)) != 0 ||
        (rc = rd.str("key_value", &req->key_value)) != 0 ||
        (rc = rd.str("comments", &req->comments)) != 0)
        return rc;
    *cursor = rd.cur;
    return 0;
}

int readLiveConfResult(char **cursor, liveConfResult **place, int numResult, char *messageText) {
    if (numResult <= 0)
        return ZJQE_EVENT_FORMAT;
    // Every entry takes at least the eight characters of two numbers and
    // three empty strings: a count the line cannot hold is refused before
    // the array is made for it.
    const std::size_t len = *cursor != nullptr ? std::strlen(*cursor) : 0;
    // With 80 characters left the limit is 80 / 8 + 1 = 11 entries, and 12 are refused. Dividing
    // the length avoids multiplying a count that comes from the file.
    if (static_cast<std::size_t>(numResult) > len / 8 + 1) {
        LiC_appendMsg(LOG_DEBUG, "readLiveConfResult", &messageText, "Offset[%d:%d] : object",
                      lchOffset(*cursor) + 1, 1);
        return ZJQE_EVENT_FORMAT;
    }
    auto *results = static_cast<liveConfResult *>(
        std::calloc(static_cast<std::size_t>(numResult), sizeof(liveConfResult)));
    if (results == nullptr)
        return ZJQE_NO_MEM;
    *place = results;
    std::unique_ptr<char, void (*)(void *)> scratch(static_cast<char *>(std::malloc(len + 1)),
                                                    std::free);
    if (scratch == nullptr)
        return ZJQE_NO_MEM;
    lchReader rd{*cursor, scratch.get(), messageText, "readLiveConfResult"};
    // The array is zeroed and already attached to *place, so entries not reached when a read fails
    // hold null strings.
    for (int i = 0; i < numResult; ++i) {
        liveConfResult &r = results[i];
        int rc;
        if ((rc = rd.nums("Offset[%d:%d] : object", 1, &r.object)) != 0 ||
            (rc = rd.str("identity", &r.identity)) != 0 ||
            (rc = rd.nums("Offset[%d:%d] : action", 1, &r.action)) != 0 ||
            (rc = rd.str("keyValues", &r.keyValues)) != 0 ||
            (rc = rd.str("impactedFile", &r.impactedFile)) != 0)
            return rc;
    }
    *cursor = rd.cur;
    return 0;
}

// *place must be null on entry and is set only after the last field has been read, so a failed
// call never hands out a partial record.
int readVqliveHistRecord(char *line, liveConfHistRec **place, char *messageText) {
    if (line == nullptr || place == nullptr || messageText == nullptr || *place != nullptr)
        return ZJQE_BAD_ARG;
    // Must come before any field is read: the offsets in all messages, those of the request and
    // result readers included, are measured from here.
    eventLineStart = line;
    auto *rec = static_cast<liveConfHistRec *>(std::calloc(1, sizeof(liveConfHistRec)));
    if (rec == nullptr)
        return ZJQE_NO_MEM;
    // Releases what the record holds before the record itself; every failure from here on goes
    // through it.
    auto fail = [rec](int rc) {
        freeLiveConfHistRec(rec);
        std::free(rec);
        return rc;
    };
    std::unique_ptr<char, void (*)(void *)> scratch(
        static_cast<char *>(std::malloc(std::strlen(line) + 1)), std::free);
    if (scratch == nullptr)
        return fail(ZJQE_NO_MEM);
    lchReader rd{line, scratch.get(), messageText, "readVqliveHistRecord"};
    int rc = rd.str("version", &rec->version);
    if (rc != 0)
        return fail(rc);
    std::int32_t value = 0;
    if ((rc = rd.nums("Offset[%d:%d]: time", 1, &value)) != 0)
        return fail(rc);
    rec->time = value;  // widened with its sign
    if ((rc = rd.str("user", &rec->user)) != 0)
        return fail(rc);
    // The request reader works on a cursor of its own and moves rd.cur only when it succeeds, so
    // the next field is read from behind the request.
    if ((rc = readLiveConfReq(&rd.cur, &rec->request, messageText)) != 0)
        return fail(rc);
    if ((rc = rd.nums("Offset[%d:%d]: done", 1, &rec->done)) != 0)
        return fail(rc);
    // Saved because a count that scans moves the cursor on, and the message about a bad value
    // should point at the count itself.
    const char *countAt = rd.cur;
    if ((rc = rd.nums("Offset[%d:%d]: numResult", 1, &value)) != 0)
        return fail(rc);
    // A record needs at least one result, so a count of 0 is refused like a negative one.
    if (value <= 0) {
        LiC_appendMsg(LOG_DEBUG, "readVqliveHistRecord", &messageText, "Offset[%d:%d]: numResult",
                      lchOffset(countAt) + 1, 2);
        return fail(ZJQE_EVENT_FORMAT);
    }
    if ((rc = readLiveConfResult(&rd.cur, &rec->results, value, messageText)) != 0) {
        // The release needs a count that fits the array. Once allocated, the array has all its
        // entries zeroed, so the full count holds even if reading stopped at the first; without an
        // array it must be 0.
        rec->numResult = rec->results != nullptr ? value : 0;
        return fail(rc);
    }
    rec->numResult = value;
    if ((rc = rd.str("reserved", &rec->reserved)) != 0)
        return fail(rc);
    *place = rec;
    return 0;
}

// Each call allocates a new message text, which belongs to the caller whether or not a record is
// returned. A null result is explained by zjqerrno, and the end of the history is reported that
// way too.
liveConfHistRec *zjq_getVqliveHistRec(FILE *fp, int *lineNum, char **messageText) {
    zjqerrno = 0;
    if (messageText == nullptr) {
        zjqerrno = ZJQE_BAD_ARG;
        return nullptr;
    }
    *messageText = static_cast<char *>(std::calloc(LIVE_MSG_TEXT_SIZE, 1));
    if (*messageText == nullptr) {
        zjqerrno = ZJQE_NO_MEM;
        return nullptr;
    }
    if (lineNum != nullptr)
        ++*lineNum;
    char *line;
    do {
        // Cleared before each read so that a null line can be told apart as a failed allocation or
        // the end of the file. A null fp counts as the end.
        qwzerrno = QWZE_NO_ERR;
        line = fp != nullptr ? getNextLine_(fp, 0) : nullptr;
        if (line == nullptr) {
            zjqerrno = qwzerrno == QWZE_MALLOC ? ZJQE_NO_MEM : ZJQE_EOF;
            return nullptr;
        }
    } while (line[0] == '#');
    liveConfHistRec *rec = nullptr;
    zjqerrno = readVqliveHistRecord(line, &rec, *messageText);
    if (zjqerrno == 0)
        return rec;
    // The readers return a memory failure without adding any text, so the message for it is
    // written here.
    if (zjqerrno == ZJQE_NO_MEM)
        LiC_appendMsg(LOG_DEBUG, "zjq_getVqliveHistRec", messageText, "Memory allocation failed");
    return nullptr;
}
