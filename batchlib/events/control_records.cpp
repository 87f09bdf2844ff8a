/*
 * Reads and writes the control records for queues, hosts, host group members and host closure
 * locks. Queue and host records share one reader, while the other two have their own because their
 * fields differ. A reader moves a single cursor over the line and stops at the first error by
 * testing rc before the next step, then frees its scratch in one place. The writers put out the
 * newest layout whatever the version read. Of the four bodies, the closure lock is the one with a
 * release here, for its heap list of identifiers.
 */
#include "batchlib/events/control_records.h"

#include <cstdlib>
#include <cstring>

#include "baselib/conf/conf_line.h"
#include "baselib/runtime/log.h"
#include "batchlib/events/event_bodies.h"
#include "batchlib/events/event_fields.h"
#include "batchlib/records/zjq_errno.h"
#include "winlib/identity.h"

namespace {

// The user name of a line: read above version 4, else looked up by userId
// (the failure logged under the reader's name fn).
int ctrlReadUserName(char **cursor, evScratch *scratch, int userId, char *userName,
                     std::size_t size, const char *fn) {
    // On older lines the name is not present and the cursor must stay where it is; userId has to
    // be set before this call, as the lookup depends on it.
    if (versionAbove(4))
        return evReadFixedString(cursor, scratch, "userName", userName, size, true);
    if (getZQVUserByUid_(userId, userName, static_cast<int>(size)) != 0) {
        logMessage(LOG_ERR, "%s: %s() failed. %M.", fn, "getZQVUserByUid_");
        return ZJQE_QWZ_LIB;
    }
    return 0;
}

// The fields QUEUE_CTRL and HOST_CTRL share: opCode, the name (field, size,
// nonEmpty), userId, userName and message.
int ctrlReadCommon(char *cursor, std::int32_t *opCode, const char *field, char *name,
                   std::size_t nameSize, bool nameNonEmpty, std::int32_t *userId, char *userName,
                   char *message, const char *fn) {
    // The 1 passed below counts the %d fields; used is there to take the %n and is not looked at
    // afterwards.
    int used = 0;
    int rc = evReadNumbers(&cursor, "%s offset[%d:%d]: opCode", 1, "%d%n", opCode, &used);
    if (rc != 0)
        return rc;
    // Created after the first number, so the return above has nothing to free. From here on errors
    // go through rc to the release at the end.
    evScratch scratch;
    if (evScratchInit(&scratch, cursor) != 0)
        return ZJQE_NO_MEM;
    rc = evReadFixedString(&cursor, &scratch, field, name, nameSize, nameNonEmpty);
    if (rc == 0) {
        // Lines older than 2.2 have no userId. The -1 stored instead is also what the name lookup
        // then gets.
        if (versionAtLeast(2.2))
            rc = evReadNumbers(&cursor, "%s offset[%d:%d]: userId", 1, "%d%n", userId, &used);
        else
            *userId = -1;
    }
    // The name and the message arrive as bare pointers, so their sizes are written out here: a
    // caller must pass at least 60 bytes for userName and 512 for message.
    if (rc == 0)
        rc = ctrlReadUserName(&cursor, &scratch, *userId, userName, 60, fn);
    if (rc == 0) {
        // Emptied before the version test, so a line older than 6 leaves an empty message and not
        // old contents.
        message[0] = '\0';
        if (versionAtLeast(6))
            rc = evReadFixedString(&cursor, &scratch, "message", message, 512, false);
    }
    evScratchFree(&scratch);
    return rc;
}

}  // namespace

// The queue name may not be empty, whereas readHostCtrl accepts an empty host; otherwise the two
// records are read alike.
int readQueueCtrl(char *cursor, queueCtrlLog *rec) {
    return ctrlReadCommon(cursor, &rec->opCode, "queue", rec->queue, sizeof rec->queue, true,
                          &rec->userId, rec->userName, rec->message, "readQueueCtrl");
}

int readHostCtrl(char *cursor, hostCtrlLog *rec) {
    return ctrlReadCommon(cursor, &rec->opCode, "host", rec->host, sizeof rec->host, false,
                          &rec->userId, rec->userName, rec->message, "readHostCtrl");
}

// Has its own sequence because grpname stands between host and userId. Unlike the shared reader it
// takes userId at every version, while userName and message keep their version gates.
int readHgHostCtrl(char *cursor, hgHostCtrlLog *rec) {
    int used = 0;
    int rc = evReadNumbers(&cursor, "%s offset[%d:%d]: opCode", 1, "%d%n", &rec->opCode, &used);
    if (rc != 0)
        return rc;
    evScratch scratch;
    if (evScratchInit(&scratch, cursor) != 0)
        return ZJQE_NO_MEM;
    rc = evReadFixedString(&cursor, &scratch, "host", rec->host, sizeof rec->host, false);
    if (rc == 0)
        rc = evReadFixedString(&cursor, &scratch, "grpname", rec->grpname, sizeof rec->grpname,
                               false);
    if (rc == 0)
        rc = evReadNumbers(&cursor, "%s offset[%d:%d]: userId", 1, "%d%n", &rec->userId, &used);
    if (rc == 0)
        rc = ctrlReadUserName(&cursor, &scratch, rec->userId, rec->userName, sizeof rec->userName,
                              "readHostCtrl");
    if (rc == 0) {
        rec->message[0] = '\0';
        if (versionAtLeast(6))
            rc = evReadFixedString(&cursor, &scratch, "message", rec->message, sizeof rec->message,
                                   false);
    }
    evScratchFree(&scratch);
    return rc;
}

// Clears the record itself, so the caller need not. A record that still owns identifiers must be
// released first, or the memset drops the pointers to them.
int readHostClosureLock(char *cursor, hostClosureLockLog *rec) {
    if (!cursor || !rec)
        return ZJQE_EVENT_FORMAT;
    std::memset(rec, 0, sizeof *rec);
    int used = 0;
    int rc = evReadNumbers(&cursor, "%s offset[%d:%d]: opCode", 1, "%d%n", &rec->opCode, &used);
    if (rc != 0)
        return rc;
    // Kept in a local: numLockIds in the record stays 0 until identifiers are stored.
    int count = 0;
    rc = evReadNumbers(&cursor, "%s offset[%d:%d]: numLockIds", 1, "%d%n", &count, &used);
    if (rc != 0)
        return rc;
    evScratch scratch;
    if (evScratchInit(&scratch, cursor) != 0)
        return ZJQE_NO_MEM;
    if (count > 0) {
        // Every identifier takes three characters at least ("x" quoted): a
        // huge count from the file allocates only what the line can hold.
        const std::size_t room = std::strlen(cursor) / 3 + 1;
        // With 12 characters left, room is 12 / 3 + 1 = 5, so a count of 100000 allocates 5
        // pointers and a count of 2 allocates 2.
        const std::size_t slots =
            static_cast<std::size_t>(count) < room ? static_cast<std::size_t>(count) : room;
        rec->lockIds = static_cast<char **>(std::calloc(slots, sizeof(char *)));
        if (!rec->lockIds) {
            evScratchFree(&scratch);
            return ZJQE_NO_MEM;
        }
        // The count grows with the identifiers stored, so a failed line is
        // released as far as it was read.
        for (int i = 0; i < count && rc == 0; ++i) {
            // Remembered because the read moves the cursor; the messages for a missing or an empty
            // identifier give the place where it began.
            const char *start = cursor;
            if (static_cast<std::size_t>(i) >= slots) {
                eventErrAppend("%s offset[%d:1]: %s",
                               eventLineStart ? static_cast<int>(start - eventLineStart) + 1 : 1,
                               "lockIds");
                rc = ZJQE_EVENT_FORMAT;
                break;
            }
            rc = evReadString(&cursor, &scratch, "lockIds", &rec->lockIds[i]);
            // Counted before the test for an empty identifier. The empty string is already on the
            // heap, and the release frees it only if the count includes it.
            if (rc == 0)
                rec->numLockIds = i + 1;
            if (rc == 0 && rec->lockIds[i][0] == '\0') {
                eventErrAppend("%s offset[%d:1]: %s",
                               eventLineStart ? static_cast<int>(start - eventLineStart) + 1 : 1,
                               "lockIds");
                rc = ZJQE_EVENT_FORMAT;
            }
        }
    } else {
        // A count of 0 or less is kept as read with a null array, and the writer's loop then does
        // not run.
        rec->numLockIds = count;
    }
    // The fields from here on are read without version gates, so userName always comes from the
    // line and is never looked up.
    if (rc == 0)
        rc = evReadFixedString(&cursor, &scratch, "host", rec->host, sizeof rec->host, false);
    if (rc == 0)
        rc = evReadNumbers(&cursor, "%s offset[%d:%d]: userId", 1, "%d%n", &rec->userId, &used);
    if (rc == 0)
        rc = evReadFixedString(&cursor, &scratch, "userName", rec->userName, sizeof rec->userName,
                               true);
    if (rc == 0)
        rc = evReadFixedString(&cursor, &scratch, "message", rec->message, sizeof rec->message,
                               false);
    evScratchFree(&scratch);
    return rc;
}

// The chain stops at the first failed write, which can leave a partial line in the file. The order
// must stay that of ctrlReadCommon: opCode, name, userId, userName, message.
int writeQueueCtrl(FILE *fp, const queueCtrlLog *rec) {
    if (std::fprintf(fp, " %d", rec->opCode) < 0 || writeQuotedStr(fp, rec->queue) < 0 ||
        std::fprintf(fp, " %d", rec->userId) < 0 || writeQuotedStr(fp, rec->userName) < 0 ||
        writeQuotedStr(fp, rec->message) < 0 || std::fputs("\n", fp) < 0)
        return ZJQE_SYS_CALL;
    return 0;
}

int writeHostCtrl(FILE *fp, const hostCtrlLog *rec) {
    if (std::fprintf(fp, " %d", rec->opCode) < 0 || writeQuotedStr(fp, rec->host) < 0 ||
        std::fprintf(fp, " %d", rec->userId) < 0 || writeQuotedStr(fp, rec->userName) < 0 ||
        writeQuotedStr(fp, rec->message) < 0 || std::fputs("\n", fp) < 0)
        return ZJQE_SYS_CALL;
    return 0;
}

// As for the host record, with grpname directly after host, where readHgHostCtrl takes it.
int writeHgHostCtrl(FILE *fp, const hgHostCtrlLog *rec) {
    if (std::fprintf(fp, " %d", rec->opCode) < 0 || writeQuotedStr(fp, rec->host) < 0 ||
        writeQuotedStr(fp, rec->grpname) < 0 || std::fprintf(fp, " %d", rec->userId) < 0 ||
        writeQuotedStr(fp, rec->userName) < 0 || writeQuotedStr(fp, rec->message) < 0 ||
        std::fputs("\n", fp) < 0)
        return ZJQE_SYS_CALL;
    return 0;
}

int writeHostClosureLock(FILE *fp, const hostClosureLockLog *rec) {
    if (std::fprintf(fp, " %d %d", rec->opCode, rec->numLockIds) < 0)
        return ZJQE_SYS_CALL;
    // The count is already on the line when a missing identifier is found, so this error leaves a
    // partial line, and the caller cannot take 54 to mean that nothing was written.
    for (int i = 0; i < rec->numLockIds; ++i)
        if (!rec->lockIds || !rec->lockIds[i] || writeQuotedStr(fp, rec->lockIds[i]) < 0)
            return ZJQE_SYS_CALL;
    if (writeQuotedStr(fp, rec->host) < 0 || std::fprintf(fp, " %d", rec->userId) < 0 ||
        writeQuotedStr(fp, rec->userName) < 0 || writeQuotedStr(fp, rec->message) < 0 ||
        std::fputs("\n", fp) < 0)
        return ZJQE_SYS_CALL;
    return 0;
}

void freeHostClosureLock(hostClosureLockLog *rec) {
    if (!rec || !rec->lockIds)
        return;
    // Slots past a reader's failure are null; free(nullptr) passes them over.
    for (int i = 0; i < rec->numLockIds; ++i) {
        std::free(rec->lockIds[i]);
        rec->lockIds[i] = nullptr;
    }
    std::free(rec->lockIds);
    // The null array marks the record as released: a second call returns at the first test,
    // although numLockIds keeps its value.
    rec->lockIds = nullptr;
}

void freeHostClosureLockLogRec(logRec *rec) {
    freeHostClosureLock(&rec->body.hostClosureLock);
}

// Adapters with a common signature on logRec. They pass on the result unchanged and rely on the
// caller to match the function to the record's type.
int readQueueCtrlBody(char *cursor, logRec *rec) {
    return readQueueCtrl(cursor, &rec->body.queueCtrl);
}
int readHostCtrlBody(char *cursor, logRec *rec) {
    return readHostCtrl(cursor, &rec->body.hostCtrl);
}
int readHgHostCtrlBody(char *cursor, logRec *rec) {
    return readHgHostCtrl(cursor, &rec->body.hgHostCtrl);
}
int readHostClosureLockBody(char *cursor, logRec *rec) {
    return readHostClosureLock(cursor, &rec->body.hostClosureLock);
}
int writeQueueCtrlBody(FILE *fp, const logRec *rec) {
    return writeQueueCtrl(fp, &rec->body.queueCtrl);
}
int writeHostCtrlBody(FILE *fp, const logRec *rec) {
    return writeHostCtrl(fp, &rec->body.hostCtrl);
}
int writeHgHostCtrlBody(FILE *fp, const logRec *rec) {
    return writeHgHostCtrl(fp, &rec->body.hgHostCtrl);
}
int writeHostClosureLockBody(FILE *fp, const logRec *rec) {
    return writeHostClosureLock(fp, &rec->body.hostClosureLock);
}
