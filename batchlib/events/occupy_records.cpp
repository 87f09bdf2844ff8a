#include "batchlib/events/occupy_records.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "baselib/conf/conf_line.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/return_if_error.h"
#include "baselib/runtime/str_util.h"
#include "batchlib/events/event_bodies.h"
#include "batchlib/events/event_fields.h"
#include "batchlib/events/event_record.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/zjq_errno.h"
#include "winlib/identity.h"

namespace {

int occOffset(const char *cursor) {
    return (eventLineStart && cursor ? static_cast<int>(cursor - eventLineStart) : 0) + 1;
}

// Moves the cursor past one separator after a field, as the number
// readers do.
void occStep(char **cursor) {
    if (**cursor != '\0')
        ++*cursor;
}

// One blank-delimited word into buf (OCCUPY_WORD_MAX + 1 bytes), the cursor
// moved past it: 1, 0 when no word is left, -1 when the word is longer than
// OCCUPY_WORD_MAX (the cursor stays).
int occWord(char **cursor, char *buf) {
    const char *p = *cursor;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    const char *start = p;
    while (*p != '\0' && !std::isspace(static_cast<unsigned char>(*p))) ++p;
    const std::size_t len = static_cast<std::size_t>(p - start);
    if (len == 0)
        return 0;
    if (len > static_cast<std::size_t>(OCCUPY_WORD_MAX))
        return -1;
    std::memcpy(buf, start, len);
    buf[len] = '\0';
    *cursor = const_cast<char *>(p);
    occStep(cursor);
    return 1;
}

// A number of the request's group; false when none is at the cursor.
bool occNumber(char **cursor, long long *v) {
    const char *p = *cursor;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (*p == '\0')
        return false;
    char *end = nullptr;
    *v = std::strtoll(p, &end, 10);
    if (end == p)
        return false;
    *cursor = end;
    occStep(cursor);
    return true;
}

// The user name: from the line above version 4, else the name of userId
// (53 with the failure logged under the reader's name).
int occUserName(char **cursor, std::int32_t userId, char *name, const char *fn) {
    if (versionAbove(4)) {
        evScratch sc;
        if (evScratchInit(&sc, *cursor) != 0)
            return ZJQE_NO_MEM;
        const int rc = evReadFixedString(cursor, &sc, "userName", name, 60, true);
        evScratchFree(&sc);
        return rc;
    }
    if (getZQVUserByUid_(userId, name, 60) != 0) {
        logMessage(LOG_ERR, "%s: %s() failed. %M.", fn, "getZQVUserByUid_");
        return ZJQE_QWZ_LIB;
    }
    return 0;
}

// The array index above version 3 (else 0) and the user name.
int occTail(char **cursor, std::int32_t userId, std::int32_t *idx, char *name, const char *fn) {
    *idx = 0;
    int used = 0;
    if (versionAbove(3))
        RETURN_IF_ERROR(evReadNumbers(cursor, "%s offset[%d:%d]: idx", 1, "%d%n", idx, &used));
    return occUserName(cursor, userId, name, fn);
}

// The fields of one request into a new element e.
int occReadRequest(char **cursor, occupyReqEnt *e, char *word) {
    char *start = *cursor;
    int got = 0;
    long long jid = 0;
    long long hosts = 0;
    if (occWord(cursor, word) == 1) {
        got = 1;
        if (occNumber(cursor, &jid)) {
            got = 2;
            if (occNumber(cursor, &hosts))
                got = 3;
        }
    }
    // A host count outside 0 to 2147483647 names no hosts a line could hold.
    if (got < 3 || hosts < 0 || hosts > 2147483647LL) {
        eventErrAppend("%s offset[%d:%d]: execCluster execJid numOccupyHosts", occOffset(start),
                       got < 3 ? got + 1 : 3);
        return ZJQE_EVENT_FORMAT;
    }
    e->execJid = jid;
    e->execCluster = putstr_(word);
    if (!e->execCluster)
        return ZJQE_NO_MEM;
    const auto n = static_cast<std::int32_t>(hosts);
    if (n <= 0)
        return 0;
    // Every host takes two characters at least: a huge count from the file
    // allocates only what the rest of the line can fill.
    const std::size_t room = std::strlen(*cursor) / 2 + 1;
    const std::size_t slots =
        static_cast<std::size_t>(n) < room ? static_cast<std::size_t>(n) : room;
    e->occupyHosts = static_cast<char **>(std::calloc(slots, sizeof(char *)));
    if (!e->occupyHosts)
        return ZJQE_NO_MEM;
    for (std::int32_t i = 0; i < n; ++i) {
        if (static_cast<std::size_t>(i) >= slots || occWord(cursor, word) != 1) {
            eventErrAppend("%s offset[%d:%d]: occupyHosts[%d]", occOffset(*cursor), 1, i);
            return ZJQE_EVENT_FORMAT;
        }
        e->occupyHosts[i] = putstr_(word);
        if (!e->occupyHosts[i])
            return ZJQE_NO_MEM;
        e->numOccupyHosts = i + 1;
    }
    return 0;
}

// A word the reader takes back as it was: present, not empty, no blank in it
// and not longer than the reader's buffer.
bool occWordOk(const char *w) {
    if (!w || *w == '\0')
        return false;
    std::size_t len = 0;
    for (const char *p = w; *p; ++p, ++len)
        if (std::isspace(static_cast<unsigned char>(*p)))
            return false;
    return len <= static_cast<std::size_t>(OCCUPY_WORD_MAX);
}

struct occCheck {
    int count = 0;
    bool ok = true;
};

void occCheckEnt(void *data, void *user) {
    auto *ck = static_cast<occCheck *>(user);
    ++ck->count;
    const auto *e = static_cast<const occupyReqEnt *>(data);
    if (!e || !occWordOk(e->execCluster) || e->numOccupyHosts < 0 ||
        (e->numOccupyHosts > 0 && !e->occupyHosts)) {
        ck->ok = false;
        return;
    }
    for (std::int32_t i = 0; i < e->numOccupyHosts; ++i)
        if (!occWordOk(e->occupyHosts[i]))
            ck->ok = false;
}

struct occWrite {
    FILE *fp;
    bool ok = true;
};

void occWriteEnt(void *data, void *user) {
    auto *w = static_cast<occWrite *>(user);
    const auto *e = static_cast<const occupyReqEnt *>(data);
    if (!w->ok)
        return;
    char jid[JOBID_STR_LEN];
    if (std::fprintf(w->fp, " %s %s %d", e->execCluster, llongToStrBuf(e->execJid, jid),
                     e->numOccupyHosts) < 0) {
        w->ok = false;
        return;
    }
    for (std::int32_t i = 0; i < e->numOccupyHosts && w->ok; ++i)
        if (std::fprintf(w->fp, " %s", e->occupyHosts[i]) < 0)
            w->ok = false;
}

}  // namespace

int readJobOccupyReq(char *cursor, jobOccupyReqLog *rec) {
    static const char first3[] = "%s offset[%d:%d]: First 3 fields: jobId userId numOccupyRequests";
    char *start = cursor;
    int used = 0;
    RETURN_IF_ERROR(evReadNumbers(&cursor, first3, 3, "%d%d%d%n", &rec->jobId, &rec->userId,
                                  &rec->numOccupyRequests, &used));
    // A negative count could be neither read nor written back.
    if (rec->numOccupyRequests < 0) {
        rec->numOccupyRequests = 0;
        eventErrAppend(first3, occOffset(start), 3);
        return ZJQE_EVENT_FORMAT;
    }
    if (tsListCreate(&rec->occupyReqList, matchOccupyReqEnt, freeOccupyReqEnt) != 0) {
        rec->occupyReqList = nullptr;
        return ZJQE_NO_MEM;
    }
    char word[OCCUPY_WORD_MAX + 1];
    for (std::int32_t i = 0; i < rec->numOccupyRequests; ++i) {
        auto *e = static_cast<occupyReqEnt *>(std::calloc(1, sizeof(occupyReqEnt)));
        if (!e)
            return ZJQE_NO_MEM;
        e->jobId = rec->jobId;
        int rc = occReadRequest(&cursor, e, word);
        if (rc == 0 && tsListPushBack(e, rec->occupyReqList) != 0)
            rc = ZJQE_NO_MEM;
        if (rc != 0) {
            // An element that fails part-way is not added to the list.
            freeOccupyReqEnt(e);
            return rc;
        }
    }
    return occTail(&cursor, rec->userId, &rec->idx, rec->userName, "readJobOccupyReq");
}

int readJobVacated(char *cursor, jobVacatedLog *rec) {
    int used = 0;
    RETURN_IF_ERROR(evReadNumbers(&cursor, "%s offset[%d:%d]: jobId userId", 2, "%d%d%n",
                                  &rec->jobId, &rec->userId, &used));
    return occTail(&cursor, rec->userId, &rec->idx, rec->userName, "readJobVacated");
}

int writeJobOccupyReq(FILE *fp, const jobOccupyReqLog *rec) {
    if (!fp || !rec)
        return ZJQE_SYS_CALL;
    // The list is checked whole before anything is written, so a record
    // that cannot be written leaves no partial line.
    occCheck ck;
    if (rec->occupyReqList)
        tsListForEach(rec->occupyReqList, occCheckEnt, &ck);
    if (ck.count != rec->numOccupyRequests)
        return ZJQE_QHB_INTERNAL;
    if (!ck.ok)
        return ZJQE_SYS_CALL;
    if (std::fprintf(fp, " %d %d %d", rec->jobId, rec->userId, rec->numOccupyRequests) < 0)
        return ZJQE_SYS_CALL;
    occWrite w{fp};
    if (rec->occupyReqList)
        tsListForEach(rec->occupyReqList, occWriteEnt, &w);
    if (!w.ok || std::fprintf(fp, " %d", rec->idx) < 0 || writeQuotedStr(fp, rec->userName) != 0 ||
        std::fputc('\n', fp) == EOF)
        return ZJQE_SYS_CALL;
    return 0;
}

int writeJobVacated(FILE *fp, const jobVacatedLog *rec) {
    if (!fp || !rec || std::fprintf(fp, " %d %d %d", rec->jobId, rec->userId, rec->idx) < 0 ||
        writeQuotedStr(fp, rec->userName) != 0 || std::fputc('\n', fp) == EOF)
        return ZJQE_SYS_CALL;
    return 0;
}

void freeJobOccupyReqLog(jobOccupyReqLog *rec) {
    if (!rec)
        return;
    tsListDestroy(rec->occupyReqList);
    rec->occupyReqList = nullptr;
}

void freeJobOccupyReqLogRec(logRec *rec) {
    freeJobOccupyReqLog(&rec->body.jobOccupyReq);
}

// ---- Type-table adapters ----

int readJobOccupyReqBody(char *cursor, logRec *rec) {
    return readJobOccupyReq(cursor, &rec->body.jobOccupyReq);
}
int readJobVacatedBody(char *cursor, logRec *rec) {
    return readJobVacated(cursor, &rec->body.jobVacated);
}
int writeJobOccupyReqBody(FILE *fp, const logRec *rec) {
    return writeJobOccupyReq(fp, &rec->body.jobOccupyReq);
}
int writeJobVacatedBody(FILE *fp, const logRec *rec) {
    return writeJobVacated(fp, &rec->body.jobVacated);
}
