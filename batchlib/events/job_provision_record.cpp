// Readers, writers and release of the job provisioning records.
#include "batchlib/events/job_provision_record.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "baselib/conf/conf_line.h"
#include "batchlib/events/event_bodies.h"
#include "batchlib/events/event_codecs.h"
#include "batchlib/events/event_fields.h"
#include "batchlib/records/zjq_errno.h"

namespace {

// The 0-based offset of pos in the line being read (0 without a line).
int provOffset(const char *pos) {
    return eventLineStart ? static_cast<int>(pos - eventLineStart) : 0;
}

// jobId, idx and the request ID, common to both bodies.
int provReadHead(char **c, evScratch *scratch, std::int32_t *jobId, std::int32_t *idx,
                 char **reqid) {
    // The 2 counts only the conversions that store a field; %n is not one of them, though it still
    // needs its own pointer, used.
    int used = 0;
    int rc = evReadNumbers(c, "%s offset[%d:%d]: jodId idx", 2, "%d%d%n", jobId, idx, &used);
    // The request ID is read only after both numbers parsed, so on a bad number *reqid keeps the
    // value it had.
    if (rc == 0)
        rc = evReadString(c, scratch, "provision_reqid", reqid);
    return rc;
}

// count quoted names into a new array; the count is cut to the names
// stored after a failure, and a list that cannot fit the line is refused.
int provReadNames(char **c, evScratch *scratch, const char *name, std::int32_t *count,
                  char ***list) {
    // The count comes in as the line's number and goes out as the names stored. It is zeroed first
    // so that each early return leaves an empty list.
    const int n = *count;
    *list = nullptr;
    *count = 0;
    // A negative count is accepted like 0: no name is read and the cursor stays where it is.
    if (n <= 0)
        return 0;
    // A quoted name takes at least its two quotes, so the rest of the line bounds the array,
    // whatever the count says. With 10 characters left and a count of 1000000, 6 slots are
    // allocated.
    const std::size_t room = std::strlen(*c) / 2 + 1;
    const std::size_t slots =
        static_cast<std::size_t>(n) < room ? static_cast<std::size_t>(n) : room;
    // Zeroed slots keep the unread names null. The array is handed to the caller before the first
    // name is read, so the names of a failed read can still be released.
    char **array = static_cast<char **>(std::calloc(slots, sizeof(char *)));
    if (!array)
        return ZJQE_NO_MEM;
    *list = array;
    char field[64];
    for (int i = 0; i < n; ++i) {
        std::snprintf(field, sizeof field, "%s[%d]", name, i);
        // Keeps i inside the array when the count was larger than the room; the offset is reported
        // 1-based.
        if (static_cast<std::size_t>(i) >= slots) {
            eventErrAppend("%s offset[%d:1]: %s", provOffset(*c) + 1, field);
            return ZJQE_EVENT_FORMAT;
        }
        // If the third name fails, i is 2 and the count stays 2, covering the names read before
        // it.
        const int rc = evReadString(c, scratch, field, &array[i]);
        if (rc != 0)
            return rc;
        *count = i + 1;
    }
    // Count and list are passed by address, so code after this must use them as they stand then,
    // not the number from the line.
    return expandLogHostList(count, list);
}

// Reads in line order and stops at the first error. Fields not reached are not touched, so the
// record has to be cleared beforehand or its release would free stray pointers.
int provStartRead(char **c, jobProvisionStartLog *rec, evScratch *scratch) {
    int rc = provReadHead(c, scratch, &rec->jobId, &rec->idx, &rec->provision_reqid);
    if (rc != 0)
        return rc;
    int used = 0;
    if ((rc = evReadNumbers(c, "%s offset[%d:%d]: provisionFlags, hasJobStartLog", 2, "%d%d%n",
                            &rec->provisionFlags, &rec->hasJobStartLog, &used)) != 0)
        return rc;
    if (rec->hasJobStartLog) {
        // The start reader says where its fields ended; the host follows.
        char *end = *c;
        // end starts at the current position, so the cursor stays valid even if the reader returns
        // without setting it.
        rc = readJobStartEnd(*c, &rec->jobStartLog, &end);
        *c = end;
        if (rc != 0) {
            zjqerrno = rc;
            return rc;
        }
    }
    // A 9.0 line with the bit set is read without a host, and liveMigrateHost keeps its cleared
    // value.
    if (versionAtLeast(9.1) && (rec->provisionFlags & PROVISION_LIVE_MIGRATE))
        rc = evReadString(c, scratch, "liveMigrateHost", &rec->liveMigrateHost);
    return rc;
}

// Each host list directly follows its own count, so numHosts can be read only after the execHosts
// names are consumed.
int provEndRead(char **c, jobProvisionEndLog *rec, evScratch *scratch) {
    int rc = provReadHead(c, scratch, &rec->jobId, &rec->idx, &rec->provision_reqid);
    if (rc != 0)
        return rc;
    int used = 0;
    if ((rc = evReadNumbers(c, "%s offset[%d:%d]: provisionFlags, state, numExecHosts", 3,
                            "%d%d%d%n", &rec->provisionFlags, &rec->state, &rec->numExecHosts,
                            &used)) != 0)
        return rc;
    if ((rc = provReadNames(c, scratch, "execHosts", &rec->numExecHosts, &rec->execHosts)) != 0)
        return rc;
    if ((rc = evReadNumbers(c, "%s offset[%d:%d]: numHosts", 1, "%d%n", &rec->numHosts, &used)) !=
        0)
        return rc;
    if ((rc = provReadNames(c, scratch, "hosts", &rec->numHosts, &rec->hosts)) != 0)
        return rc;
    if (rec->provisionFlags & PROVISION_LIVE_MIGRATE)
        rc = evReadString(c, scratch, "liveMigrateHost", &rec->liveMigrateHost);
    return rc;
}

// The names are freed while the count still tells how many there are; clearing it first would lose
// them.
void provFreeNames(std::int32_t *count, char ***list) {
    freeLogStrList(*count, *list);
    *list = nullptr;
    *count = 0;
}

}  // namespace

int readJobProvisionStart(char *cursor, jobProvisionStartLog *rec) {
    if (!cursor || !rec)
        return ZJQE_EVENT_FORMAT;
    evScratch scratch{};
    if (evScratchInit(&scratch, cursor) != 0)
        return ZJQE_NO_MEM;
    char *c = cursor;
    const int rc = provStartRead(&c, rec, &scratch);
    // Released on success and failure alike, since provStartRead hands its errors back here.
    evScratchFree(&scratch);
    return rc;
}

int readJobProvisionEnd(char *cursor, jobProvisionEndLog *rec) {
    if (!cursor || !rec)
        return ZJQE_EVENT_FORMAT;
    evScratch scratch{};
    if (evScratchInit(&scratch, cursor) != 0)
        return ZJQE_NO_MEM;
    char *c = cursor;
    const int rc = provEndRead(&c, rec, &scratch);
    evScratchFree(&scratch);
    return rc;
}

int writeJobProvisionStart(FILE *fp, const jobProvisionStartLog *rec) {
    if (!fp || !rec)
        return ZJQE_SYS_CALL;
    // The || chain runs left to right, so the fields go out in the order the reader expects and
    // the first failure stops the rest. What was already written stays in the stream.
    if (std::fprintf(fp, " %d %d", rec->jobId, rec->idx) < 0 ||
        writeQuotedStr(fp, rec->provision_reqid ? rec->provision_reqid : "") != 0 ||
        std::fprintf(fp, " %d %d", rec->provisionFlags, rec->hasJobStartLog) < 0)
        return ZJQE_SYS_CALL;
    if (rec->hasJobStartLog) {
        // The nested writer's own code is passed on, not replaced by ZJQE_SYS_CALL.
        const int rc = writeJobStartFields(fp, &rec->jobStartLog, 0);
        if (rc != 0) {
            zjqerrno = rc;
            return rc;
        }
    }
    // A record read from a line older than 9.1 has the bit but no host: the
    // newest layout still needs the field, so it is written empty.
    if ((rec->provisionFlags & PROVISION_LIVE_MIGRATE) &&
        writeQuotedStr(fp, rec->liveMigrateHost ? rec->liveMigrateHost : "") != 0)
        return ZJQE_SYS_CALL;
    // Success means that stdio accepted the line; buffered text can still fail at a later flush.
    return std::fputc('\n', fp) == EOF ? ZJQE_SYS_CALL : 0;
}

int writeJobProvisionEnd(FILE *fp, const jobProvisionEndLog *rec) {
    if (!fp || !rec)
        return ZJQE_SYS_CALL;
    if (std::fprintf(fp, " %d %d", rec->jobId, rec->idx) < 0 ||
        writeQuotedStr(fp, rec->provision_reqid ? rec->provision_reqid : "") != 0 ||
        std::fprintf(fp, " %d %d", rec->provisionFlags, rec->state) < 0)
        return ZJQE_SYS_CALL;
    // execHosts goes first, then hosts, as provEndRead takes them. The pairs copy only counts and
    // pointers, not names.
    for (const auto &list : {std::make_pair(rec->numExecHosts, rec->execHosts),
                             std::make_pair(rec->numHosts, rec->hosts)}) {
        // A count of 0 or less is written as 0, which provReadNames reads back as an empty list.
        const int rc = list.first > 0 ? writeLogHostList(fp, list.first, list.second)
                                      : (std::fprintf(fp, " 0") < 0 ? -1 : 0);
        if (rc != 0)
            return ZJQE_SYS_CALL;
    }
    // A record read from a line older than 9.1 has the bit but no host: the
    // newest layout still needs the field, so it is written empty.
    if ((rec->provisionFlags & PROVISION_LIVE_MIGRATE) &&
        writeQuotedStr(fp, rec->liveMigrateHost ? rec->liveMigrateHost : "") != 0)
        return ZJQE_SYS_CALL;
    return std::fputc('\n', fp) == EOF ? ZJQE_SYS_CALL : 0;
}

void freeProvisionStartLog(jobProvisionStartLog *rec) {
    if (!rec)
        return;
    std::free(rec->provision_reqid);
    rec->provision_reqid = nullptr;
    // Called whatever hasJobStartLog says, so jobStartLog must be cleared even when the line had
    // none.
    freeJobStartLog(&rec->jobStartLog);
    std::free(rec->liveMigrateHost);
    rec->liveMigrateHost = nullptr;
}

// Also fits a record whose read failed part-way, because each count matches the names stored. The
// cleared pointers make a second call harmless.
void freeProvisionEndLog(jobProvisionEndLog *rec) {
    if (!rec)
        return;
    std::free(rec->provision_reqid);
    rec->provision_reqid = nullptr;
    provFreeNames(&rec->numExecHosts, &rec->execHosts);
    provFreeNames(&rec->numHosts, &rec->hosts);
    std::free(rec->liveMigrateHost);
    rec->liveMigrateHost = nullptr;
}

// ---- Entries of the event type and release tables ----

int readJobProvisionStartBody(char *cursor, logRec *rec) {
    return readJobProvisionStart(cursor, &rec->body.jobProvisionStart);
}
// These entries pick the body member without checking the record's event type, so the caller must
// have matched it already; rec must not be null.
int readJobProvisionEndBody(char *cursor, logRec *rec) {
    return readJobProvisionEnd(cursor, &rec->body.jobProvisionEnd);
}
int writeJobProvisionStartBody(FILE *fp, const logRec *rec) {
    return writeJobProvisionStart(fp, &rec->body.jobProvisionStart);
}
int writeJobProvisionEndBody(FILE *fp, const logRec *rec) {
    return writeJobProvisionEnd(fp, &rec->body.jobProvisionEnd);
}
void freeJobProvisionStartBody(logRec *rec) {
    freeProvisionStartLog(&rec->body.jobProvisionStart);
}
void freeJobProvisionEndBody(logRec *rec) {
    freeProvisionEndLog(&rec->body.jobProvisionEnd);
}
