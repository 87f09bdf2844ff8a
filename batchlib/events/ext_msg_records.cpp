/*
 * Turns the text bodies of three job events into records and back, and releases their strings.
 * Each reader takes its leading numbers in one call, then any strings through a scratch buffer,
 * and the version of the line decides which later fields are expected. The writers put out the
 * newest layout, so they test no version. Messages and attached data share one body record, but
 * each reader fills only its own heap string, and the matching release frees only that one. The
 * adapters at the end pick the body member for the type table.
 */
#include "batchlib/events/ext_msg_records.h"

#include <cstdlib>
#include <cstring>

#include "baselib/conf/conf_line.h"
#include "baselib/runtime/log.h"
#include "batchlib/events/event_bodies.h"
#include "batchlib/events/event_fields.h"
#include "batchlib/events/event_record.h"
#include "batchlib/records/zjq_errno.h"
#include "winlib/identity.h"

namespace {

// The low 32 bits of a 64-bit time, as the line carries it.
int extMsgLow32(std::int64_t t) {
    // Going through unsigned types drops the high half without a signed overflow: 4294967301 (2 to
    // the 32nd plus 5) is written as 5.
    return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(t)));
}

// The position of the cursor in the line, from 1, for the diagnostics of a
// single field.
int extMsgOffset(const char *cursor) {
    // A cursor 7 characters past the line start gives 8. Without a line start or a cursor the
    // answer is 1.
    return (eventLineStart && cursor ? static_cast<int>(cursor - eventLineStart) : 0) + 1;
}

// One number that the "%s offset[%d:1]: %s" form names.
int extMsgNamedNum(char **cursor, const char *field, std::int32_t *v) {
    // Reads one number whose diagnostic names the field and its offset. A null cursor is refused
    // before it is used, with a message that has no offset.
    if (!cursor || !*cursor) {
        eventErrAppend("%s: %s", field);
        return ZJQE_EVENT_FORMAT;
    }
    // Remembers where the diagnostics end now. On failure the text is cut back to this point, so
    // whatever evReadNumbers added is replaced by the one message in this form.
    const std::size_t len = std::strlen(eventErrMsg);
    int used = 0;
    if (evReadNumbers(cursor, "%s", 1, "%d%n", v, &used) != 0) {
        eventErrMsg[len] = '\0';
        eventErrAppend("%s offset[%d:1]: %s", extMsgOffset(*cursor), field);
        return ZJQE_EVENT_FORMAT;
    }
    return 0;
}

}  // namespace

int readJobSetAttr(char *cursor, jobSetAttrLog *rec) {
    int used = 0;
    return evReadNumbers(&cursor, "%s offset[%d:%d]: jobId idx uid port", 4, "%d%d%d%d%n",
                         &rec->jobId, &rec->idx, &rec->uid, &rec->port, &used);
}

int readJobExternalMsg(char *cursor, jobExternalMsgLog *rec) {
    int used = 0;
    // The %d conversion needs an int to store into, while the record's field has 64 bits; the
    // value is widened after the read succeeds.
    int postTime = 0;
    int rc = evReadNumbers(&cursor,
                           "%s offset[%d:%d]: First 7 fields: jobId idx msgIdx userId dataSize "
                           "postTime dataStatus",
                           7, "%d%d%d%d%d%d%d%n", &rec->jobId, &rec->idx, &rec->msgIdx,
                           &rec->userId, &rec->dataSize, &postTime, &rec->dataStatus, &used);
    if (rc != 0)
        return rc;
    rec->postTime = postTime;
    // From here on rd.cur is the moving position; the cursor parameter stays behind at the end of
    // the first seven numbers.
    evBodyReader rd{cursor, {}};
    if (evScratchInit(&rd.sc, rd.cur) != 0)
        return ZJQE_NO_MEM;
    rc = rd.str("desc", &rec->desc);
    if (rc == 0) {
        // Version 4 itself has no user name on the line, so the name is looked up from userId.
        // Above 4 the name is read, from 9.1 options follows it, and from 9.11 nextStatusNo comes
        // next.
        if (versionAbove(4)) {
            rc = evReadFixedString(&rd.cur, &rd.sc, "userName", rec->userName, sizeof rec->userName,
                                   true);
            if (rc == 0 && versionAtLeast(9.1))
                rc = extMsgNamedNum(&rd.cur, "options", &rec->options);
        } else if (getZQVUserByUid_(rec->userId, rec->userName, sizeof rec->userName) != 0) {
            logMessage(LOG_ERR, "%s: %s() failed. %M.", "readJobExternalMsg", "getZQVUserByUid_");
            rc = ZJQE_QWZ_LIB;
        }
    }
    // The scratch is released before rc is tested, so success and failure both pass here. Only
    // numbers remain to be read.
    evScratchFree(&rd.sc);
    if (rc != 0)
        return rc;
    rec->nextStatusNo = -1;
    if (versionAtLeast(9.11) &&
        (rc = rd.num("%s offset[%d:%d] nextStatusNo", &rec->nextStatusNo)) != 0)
        return rc;
    rec->notify_level = -1;
    // Lines older than 9.1 never set options, so this test relies on the caller passing a cleared
    // record. With options 6 the bit 4 is found, options becomes 2 and notify_level is read; with
    // options 2 nothing more is expected.
    if (rec->options & EXT_MSG_NOTIFY_LEVEL) {
        rec->options &= ~EXT_MSG_NOTIFY_LEVEL;
        return extMsgNamedNum(&rd.cur, "notify_level", &rec->notify_level);
    }
    return 0;
}

int readJobAttaData(char *cursor, jobAttaDataLog *rec) {
    int used = 0;
    int rc = evReadNumbers(&cursor,
                           "%s offset[%d:%d]: First 5 fields: jobId idx msgIdx dataSize dataStatus",
                           5, "%d%d%d%d%d%n", &rec->jobId, &rec->idx, &rec->msgIdx, &rec->dataSize,
                           &rec->dataStatus, &used);
    if (rc != 0)
        return rc;
    evScratch scratch;
    if (evScratchInit(&scratch, cursor) != 0)
        return ZJQE_NO_MEM;
    rc = evReadString(&cursor, &scratch, "fileName", &rec->fileName);
    // Released on both outcomes; fileName belongs to the record and is not touched here.
    evScratchFree(&scratch);
    return rc;
}

int writeJobSetAttr(FILE *fp, const jobSetAttrLog *rec) {
    // A space follows the port before the line end, as in " 12 0 500 6000 " and then the newline.
    if (!fp || !rec ||
        std::fprintf(fp, " %d %d %d %d ", rec->jobId, rec->idx, rec->uid, rec->port) < 0 ||
        std::fputc('\n', fp) == EOF)
        return ZJQE_SYS_CALL;
    return 0;
}

// Takes a record that is not const because the option bit is cleared in it. A missing desc is
// refused before a byte is written.
int writeJobExternalMsg(FILE *fp, jobExternalMsgLog *rec) {
    if (!fp || !rec || !rec->desc)
        return ZJQE_SYS_CALL;
    if (std::fprintf(fp, " %d %d %d %d %d %d %d", rec->jobId, rec->idx, rec->msgIdx, rec->userId,
                     rec->dataSize, extMsgLow32(rec->postTime), rec->dataStatus) < 0 ||
        writeQuotedStr(fp, rec->desc) != 0 || writeQuotedStr(fp, rec->userName) != 0 ||
        std::fprintf(fp, " %d %d", rec->options, rec->nextStatusNo) < 0)
        return ZJQE_SYS_CALL;
    // options has already been printed with the bit set, which tells the reader to expect one more
    // number; clearing it earlier would hide notify_level. With options 6, nextStatusNo -1 and
    // notify_level 3 the line ends in " 6 -1 3" and the record keeps 2.
    if (rec->options & EXT_MSG_NOTIFY_LEVEL) {
        // The bit only announces notify_level on the line.
        rec->options &= ~EXT_MSG_NOTIFY_LEVEL;
        if (std::fprintf(fp, " %d", rec->notify_level) < 0)
            return ZJQE_SYS_CALL;
    }
    // A line without its end would join the next record: a failed line
    // end is a failed write.
    return std::fputc('\n', fp) == EOF ? ZJQE_SYS_CALL : 0;
}

int writeJobAttaData(FILE *fp, const jobAttaDataLog *rec) {
    if (!fp || !rec || !rec->fileName)
        return ZJQE_SYS_CALL;
    if (std::fprintf(fp, " %d %d %d %d %d", rec->jobId, rec->idx, rec->msgIdx, rec->dataSize,
                     rec->dataStatus) < 0 ||
        writeQuotedStr(fp, rec->fileName) != 0 || std::fputc('\n', fp) == EOF)
        return ZJQE_SYS_CALL;
    return 0;
}

// Frees both strings whichever event filled the record. The pointers are cleared, so a second call
// does nothing.
void freeJobExternalMsgLog(jobExternalMsgLog *rec) {
    if (!rec)
        return;
    std::free(rec->desc);
    std::free(rec->fileName);
    rec->desc = rec->fileName = nullptr;
}

// Only desc is freed, as the message reader never stores a fileName.
void freeJobExternalMsgLogRec(logRec *rec) {
    std::free(rec->body.jobExternalMsg.desc);
    rec->body.jobExternalMsg.desc = nullptr;
}

// The counterpart for attached data, whose reader never stores a desc.
void freeJobAttaDataLogRec(logRec *rec) {
    std::free(rec->body.jobExternalMsg.fileName);
    rec->body.jobExternalMsg.fileName = nullptr;
}

// ---- Type-table adapters ----

int readJobAttrSetBody(char *cursor, logRec *rec) {
    // The adapters check nothing themselves: rec must be a valid record whose body is of the
    // matching type.
    return readJobSetAttr(cursor, &rec->body.jobSetAttr);
}
int readJobExternalMsgBody(char *cursor, logRec *rec) {
    return readJobExternalMsg(cursor, &rec->body.jobExternalMsg);
}
int readJobAttaDataBody(char *cursor, logRec *rec) {
    return readJobAttaData(cursor, &rec->body.jobExternalMsg);
}
int writeJobAttrSetBody(FILE *fp, const logRec *rec) {
    return writeJobSetAttr(fp, &rec->body.jobSetAttr);
}
// The writer clears the notify-level bit of the caller's record, as the
// line format asks; the record handed to the line writer is the caller's.
int writeJobExternalMsgBody(FILE *fp, const logRec *rec) {
    return writeJobExternalMsg(fp, const_cast<jobExternalMsgLog *>(&rec->body.jobExternalMsg));
}
int writeJobAttaDataBody(FILE *fp, const logRec *rec) {
    return writeJobAttaData(fp, &rec->body.jobExternalMsg);
}
