/*
 * Reads, writes and releases the bodies of host power, host provisioning and host attribute
 * records. The readers run through hostRecWithScratch, and their name lists through hostRecNames,
 * which limits the allocation by the text left on the line and reports how many names were stored,
 * so that a release can match it. ATTR_INFO entries are visited by attrInfoSteps in both
 * directions, so reader and writer agree on which entries are on the line. A provisioning record
 * can end in a job start log, which is handed to that record's own functions.
 */
#include "batchlib/events/host_records.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "baselib/conf/conf_line.h"
#include "batchlib/codec/host_attr_free.h"
#include "batchlib/events/event_bodies.h"
#include "batchlib/events/event_codecs.h"
#include "batchlib/events/event_fields.h"
#include "batchlib/records/zjq_errno.h"

namespace {

// Distance of pos from the start of the line, counted from 0, or 0 when no line start is set;
// error texts add 1 to it.
int hostRecOffset(const char *pos) {
    return eventLineStart ? static_cast<int>(pos - eventLineStart) : 0;
}

// Reads one %d field under the given diagnostic; used only receives the %n count and is dropped.
int hostRecInt(char **cursor, const char *diag, std::int32_t *out) {
    int used = 0;
    return evReadNumbers(cursor, diag, 1, "%d%n", out, &used);
}

// Reads count names into a new array; *stored tells how many were stored,
// also after a failure.  label names element i: with indexed set as
// "<label>[i]" in the "%s offset[%d:1]: %s[%d]" form, else the label as it
// stands.  A count of 0 or less stores nothing.
int hostRecNames(char **cursor, evScratch *scratch, int count, const char *label, bool indexed,
                 std::int32_t *stored, char ***out) {
    *stored = 0;
    *out = nullptr;
    if (count <= 0)
        return 0;
    // A name takes two characters at least: no more can follow than half
    // the rest of the line.
    const std::size_t room = std::strlen(*cursor) / 2 + 1;
    // With 10 characters left, room is 6, so a count of 500 allocates 6 slots and a count of 4
    // allocates 4. A huge count on a short line thus cannot force a huge allocation.
    const std::size_t slots =
        static_cast<std::size_t>(count) < room ? static_cast<std::size_t>(count) : room;
    char **names = static_cast<char **>(std::calloc(slots, sizeof(char *)));
    if (!names)
        return ZJQE_NO_MEM;
    *out = names;
    // Runs to count, not to slots, so a list that is too long ends in an error at the first entry
    // without a slot and is not cut short silently.
    for (int i = 0; i < count; ++i) {
        char *start = *cursor;
        const std::size_t before = std::strlen(eventErrMsg);
        int rc = static_cast<std::size_t>(i) < slots
                     ? evReadString(cursor, scratch, label, &names[i])
                     : ZJQE_EVENT_FORMAT;
        // An indexed name is reported at its 1-based position also where the
        // line has ended; an unindexed one keeps the reader's own forms (the
        // 0-based position of a line that has ended there).
        if (rc == ZJQE_EVENT_FORMAT && (indexed || static_cast<std::size_t>(i) >= slots)) {
            // Drops what the reader appended for this name and keeps earlier text, so one name is
            // not reported twice.
            eventErrMsg[before] = '\0';
            if (indexed)
                eventErrAppend("%s offset[%d:1]: %s[%d]", hostRecOffset(start) + 1, label, i);
            else
                eventErrAppend("%s offset[%d:1]: %s", hostRecOffset(start) + 1, label);
        }
        if (rc != 0)
            return rc;
        *stored = i + 1;
    }
    return 0;
}

// A null array writes nothing and counts as success, which suits a list with no hosts; a null name
// inside an array is an error. A negative count writes nothing.
int hostRecWriteNames(FILE *fp, int count, char **names) {
    if (!names)
        return 0;
    for (int i = 0; i < count; ++i)
        if (!names[i] || writeQuotedStr(fp, names[i]) < 0)
            return ZJQE_SYS_CALL;
    return 0;
}

template <typename Rec, typename Fn>
int hostRecWithScratch(char *cursor, Rec *rec, Fn read) {
    // The buffer lives for one record and is freed whatever the reader returns. The reader moves
    // this function's copy of cursor, not the caller's.
    evScratch scratch;
    if (evScratchInit(&scratch, cursor) != 0)
        return ZJQE_NO_MEM;
    const int rc = read(&cursor, &scratch, rec);
    evScratchFree(&scratch);
    return rc;
}

int hostRecPower(char **cursor, evScratch *scratch, hostPowerStatusLog *rec) {
    int rc;
    if ((rc = hostRecInt(cursor, "%s offset[%d:%d]: reqId", &rec->reqId)) != 0 ||
        (rc = hostRecInt(cursor, "%s offset[%d:%d]: status", &rec->status)) != 0 ||
        (rc = hostRecInt(cursor, "%s offset[%d:%d]: trigger", &rec->trigger)) != 0 ||
        (rc = evReadString(cursor, scratch, "triggerName", &rec->triggerName)) != 0 ||
        (rc = evReadString(cursor, scratch, "message", &rec->message)) != 0 ||
        (rc = hostRecInt(cursor, "%s offset[%d:%d]: opCode", &rec->opCode)) != 0)
        return rc;
    // The announced count stays in a local; numHosts is set by hostRecNames to the number stored,
    // so it is right for the release even when the list breaks off.
    std::int32_t count = 0;
    if ((rc = hostRecInt(cursor, "%s offset[%d:%d]: numHosts", &count)) != 0)
        return rc;
    if ((rc = hostRecNames(cursor, scratch, count, "hosts", true, &rec->numHosts, &rec->hosts)) !=
        0)
        return rc;
    // Expansion needs an array, and a count of 0 or less leaves hosts null, so that case returns 0
    // directly.
    return rec->hosts ? expandLogHostList(&rec->numHosts, &rec->hosts) : 0;
}

int hostRecProv(char **cursor, evScratch *scratch, jobProvHostLog *rec) {
    int used = 0;
    int count = 0;
    int rc = evReadNumbers(cursor, "%s offset[%d:%d]: jodId idx status numHost", 4, "%d%d%d%d%n",
                           &rec->jobId, &rec->idx, &rec->status, &count, &used);
    if (rc != 0)
        return rc;
    if (count > 0) {
        if ((rc = hostRecNames(cursor, scratch, count, "hosts", true, &rec->numHost,
                               &rec->hosts)) != 0)
            return rc;
        // By now count names have been read, so count is known to fit the line and can size this
        // array directly.
        rec->hostStatusList =
            static_cast<std::int32_t *>(std::calloc(static_cast<std::size_t>(count), sizeof(int)));
        if (!rec->hostStatusList)
            return ZJQE_NO_MEM;
        // The statuses follow the whole name list rather than alternating with it: for two hosts
        // the line has both names, then both numbers, and entry i belongs to hosts[i].
        for (int i = 0; i < count; ++i)
            if ((rc = hostRecInt(cursor, "%s offset[%d:%d]: hostStatusList",
                                 &rec->hostStatusList[i])) != 0)
                return rc;
    }
    if ((rc = hostRecInt(cursor, "%s offset[%d:%d]: hasJobStartLog", &rec->hasJobStartLog)) != 0)
        return rc;
    if (rec->hasJobStartLog != 0) {
        // readJobStart gets a zeroed record, so members it does not reach before a failure are
        // null when freeJobStartLog looks at them.
        std::memset(&rec->jobStartLog, 0, sizeof rec->jobStartLog);
        // *cursor is passed by value and does not advance here, so nothing can be read after the
        // start log; it has to be the last part of the body.
        rc = readJobStart(*cursor, &rec->jobStartLog);
        // Stores the result in zjqerrno on success as well, so an earlier value is overwritten
        // with 0.
        zjqerrno = rc;
    }
    return rc;
}

int hostRecAttrChange(char **cursor, evScratch *scratch, hostAttrLog *rec) {
    int rc;
    std::int32_t count = 0;
    // count serves both lists in turn, while attrNum and hostNum receive the numbers stored. The
    // user and both lists stay in the record if a later field fails.
    if ((rc = evReadString(cursor, scratch, "user", &rec->user)) != 0 ||
        (rc = hostRecInt(cursor, "%s offset[%d:%d]: attrNum", &count)) != 0 ||
        (rc = hostRecNames(cursor, scratch, count, "attrs[i]", false, &rec->attrNum,
                           &rec->attrs)) != 0 ||
        (rc = hostRecInt(cursor, "%s offset[%d:%d]: hostNum", &count)) != 0 ||
        (rc = hostRecNames(cursor, scratch, count, "hosts", true, &rec->hostNum, &rec->hosts)) !=
            0 ||
        (rc = evReadString(cursor, scratch, "desc", &rec->desc)) != 0)
        return rc;
    return 0;
}

// Entries of ATTR_INFO are taken in the stepping of the file format: entry 0
// first; after an entry of n hosts (host array present) entry n + 1, after
// one without hosts entry 1; the list ends at uNum.  The stepping can come
// back to an entry already taken and would then never end: it stops there.
class attrInfoSteps {
  public:
    // A uNum of 0 or less gives an empty taken_, so first() returns -1 and the loops of the reader
    // and writer do not run.
    explicit attrInfoSteps(int uNum) : taken_(uNum > 0 ? static_cast<std::size_t>(uNum) : 0) {}
    // The first position, or -1 when there is none.
    int first() { return take(0); }
    // The position after the entry at pos.
    int next(const attrUserHostInfo &ent) {
        // With uNum 5: entry 0 with 2 hosts leads to 3, entry 3 without hosts leads to 1, and
        // entry 1 with 2 hosts leads to 3 again, which is taken, so the walk ends. Entries 2 and 4
        // are not on the line.
        return take(ent.hostNum >= 1 && ent.hosts ? ent.hostNum + 1 : 1);
    }

  private:
    int take(long pos) {
        // Checks the range before indexing taken_. Since a position is handed out once, a walk has
        // at most uNum steps.
        if (pos < 0 || static_cast<std::size_t>(pos) >= taken_.size() || taken_[pos])
            return -1;
        taken_[pos] = true;
        return static_cast<int>(pos);
    }
    std::vector<bool> taken_;
};

int hostRecAttrInfo(char **cursor, evScratch *scratch, attrInfo *rec) {
    int rc = evReadString(cursor, scratch, "attrName", &rec->attrName);
    if (rc != 0)
        return rc;
    int used = 0;
    int ttl = 0;
    int uNum = 0;
    // Remembers where the two numbers begin, because cursor has moved past them when the bound on
    // uNum is checked.
    const char *group = *cursor;
    if ((rc = evReadNumbers(cursor, "%s offset[%d:%d]: ttl uNum", 2, "%d%d%n", &ttl, &uNum,
                            &used)) != 0)
        return rc;
    rec->ttl = ttl;
    // Leaves uNum and uHostInfos as they were in the cleared record, even when the line has a
    // negative number.
    if (uNum <= 0)
        return 0;
    // Entries the stepping passes over are not on the line, so the line does
    // not bound the count: a count above the host list bound is refused
    // rather than allocated.
    if (uNum > EVENT_HOST_LIST_MAX) {
        eventErrAppend("%s offset[%d:%d]: ttl uNum", hostRecOffset(group) + 1, 2);
        return ZJQE_EVENT_FORMAT;
    }
    // Zeroed because the stepping can pass over entries; those keep null pointers and a hostNum of
    // 0.
    rec->uHostInfos = static_cast<attrUserHostInfo *>(
        std::calloc(static_cast<std::size_t>(uNum), sizeof(attrUserHostInfo)));
    if (!rec->uHostInfos)
        return ZJQE_NO_MEM;
    // Set before the first entry is read, so after a failure midway the record still gives the
    // full length of the array.
    rec->uNum = uNum;
    attrInfoSteps steps(uNum);
    for (int pos = steps.first(); pos >= 0;) {
        attrUserHostInfo &ent = rec->uHostInfos[pos];
        std::int32_t count = 0;
        if ((rc = evReadString(cursor, scratch, "creator", &ent.creator)) != 0 ||
            (rc = evReadString(cursor, scratch, "desc", &ent.desc)) != 0 ||
            (rc = hostRecInt(cursor, "%s offset[%d:%d]: hostNum", &count)) != 0)
            return rc;
        std::int32_t stored = 0;
        rc = hostRecNames(cursor, scratch, count, "hosts", true, &stored, &ent.hosts);
        // A count of 0 or less is kept as it stands; a failed list keeps what
        // was stored.
        ent.hostNum = count > 0 ? stored : count;
        if (rc != 0)
            return rc;
        // Must come after hostNum and hosts are stored, since the next position is worked out from
        // them.
        pos = steps.next(ent);
    }
    return 0;
}

}  // namespace

// Each public reader names its field function and leaves the buffer to the template.
int readHostPowerStatus(char *cursor, hostPowerStatusLog *rec) {
    return hostRecWithScratch(cursor, rec, hostRecPower);
}
int readJobProvHost(char *cursor, jobProvHostLog *rec) {
    return hostRecWithScratch(cursor, rec, hostRecProv);
}
int readHostAttrLog(char *cursor, hostAttrLog *rec) {
    return hostRecWithScratch(cursor, rec, hostRecAttrChange);
}
int readAttrChangeFields(char *cursor, attrChangeLog *rec) {
    return readHostAttrLog(cursor, rec);
}
// The creation time is taken from the event's own time, not from the body, and is set first, so it
// is there even if the fields fail.
int readAttrCreate(char *cursor, attrChangeLog *rec, std::int64_t eventTime) {
    rec->createTime = eventTime;
    return readAttrChangeFields(cursor, rec);
}
// Reads the same fields as a creation but leaves createTime untouched.
int readAttrDelete(char *cursor, attrChangeLog *rec) {
    return readAttrChangeFields(cursor, rec);
}
int readAttrInfo(char *cursor, attrInfoLog *rec) {
    return hostRecWithScratch(cursor, rec, hostRecAttrInfo);
}

int writeHostPowerStatus(FILE *fp, const hostPowerStatusLog *rec) {
    if (!rec->triggerName || !rec->message || (rec->numHosts > 0 && !rec->hosts))
        return ZJQE_SYS_CALL;
    // No host count is printed here: the number that hostRecPower reads after opCode is left to
    // writeLogHostList, along with the names.
    if (std::fprintf(fp, " %d %d %d", rec->reqId, rec->status, rec->trigger) < 0 ||
        writeQuotedStr(fp, rec->triggerName) < 0 || writeQuotedStr(fp, rec->message) < 0 ||
        std::fprintf(fp, " %d", rec->opCode) < 0 ||
        writeLogHostList(fp, rec->numHosts > 0 ? rec->numHosts : 0, rec->hosts) != 0 ||
        std::fputs("\n", fp) < 0)
        return ZJQE_SYS_CALL;
    return 0;
}

int writeJobProvHost(FILE *fp, const jobProvHostLog *rec) {
    // A negative number is written as 0, so the printed count agrees with the loops below, which
    // then write no names and no statuses.
    const int count = rec->numHost > 0 ? rec->numHost : 0;
    if (count > 0 && (!rec->hosts || !rec->hostStatusList))
        return ZJQE_SYS_CALL;
    if (std::fprintf(fp, " %d %d %d %d", rec->jobId, rec->idx, rec->status, count) < 0 ||
        hostRecWriteNames(fp, count, rec->hosts) != 0)
        return ZJQE_SYS_CALL;
    for (int i = 0; i < count; ++i)
        if (std::fprintf(fp, " %d", rec->hostStatusList[i]) < 0)
            return ZJQE_SYS_CALL;
    if (std::fprintf(fp, " %d", rec->hasJobStartLog) < 0)
        return ZJQE_SYS_CALL;
    if (rec->hasJobStartLog == 1) {
        const int rc = writeJobStartFields(fp, &rec->jobStartLog, 0);
        if (rc != 0)
            return rc;
    }
    return std::fputs("\n", fp) < 0 ? ZJQE_SYS_CALL : 0;
}

int writeHostAttrLog(FILE *fp, const hostAttrLog *rec) {
    if (!rec->user || !rec->desc)
        return ZJQE_SYS_CALL;
    // Follows the reading order of hostRecAttrChange: user, attribute count and names, host count
    // and names, desc.
    if (writeQuotedStr(fp, rec->user) < 0 || std::fprintf(fp, " %d", rec->attrNum) < 0 ||
        hostRecWriteNames(fp, rec->attrNum, rec->attrs) != 0 ||
        std::fprintf(fp, " %d", rec->hostNum) < 0 ||
        hostRecWriteNames(fp, rec->hostNum, rec->hosts) != 0 || writeQuotedStr(fp, rec->desc) < 0 ||
        std::fputs("\n", fp) < 0)
        return ZJQE_SYS_CALL;
    return 0;
}
// Creation and deletion both write through here and print the same body; createTime is not part of
// it.
int writeAttrChangeFields(FILE *fp, const attrChangeLog *rec) {
    return writeHostAttrLog(fp, rec);
}
int writeAttrCreate(FILE *fp, const attrChangeLog *rec) {
    return writeAttrChangeFields(fp, rec);
}
int writeAttrDelete(FILE *fp, const attrChangeLog *rec) {
    return writeAttrChangeFields(fp, rec);
}

int writeAttrInfo(FILE *fp, const attrInfoLog *rec) {
    if (!rec->attrName)
        return ZJQE_SYS_CALL;
    if (writeQuotedStr(fp, rec->attrName) < 0 ||
        std::fprintf(fp, " %d %d", static_cast<int>(rec->ttl), rec->uNum) < 0)
        return ZJQE_SYS_CALL;
    if (rec->uHostInfos && rec->uNum > 0) {
        // Uses the same stepping as the reader, so entries the reader would pass over are not
        // written, though uNum still gives the length of the whole array.
        attrInfoSteps steps(rec->uNum);
        for (int pos = steps.first(); pos >= 0;) {
            const attrUserHostInfo &ent = rec->uHostInfos[pos];
            // The null checks come first in the chain, so a missing string stops before this entry
            // prints anything; the fields before it are already on the line.
            if (!ent.creator || !ent.desc || writeQuotedStr(fp, ent.creator) < 0 ||
                writeQuotedStr(fp, ent.desc) < 0 || std::fprintf(fp, " %d", ent.hostNum) < 0 ||
                hostRecWriteNames(fp, ent.hostNum, ent.hosts) != 0)
                return ZJQE_SYS_CALL;
            pos = steps.next(ent);
        }
    }
    return std::fputs("\n", fp) < 0 ? ZJQE_SYS_CALL : 0;
}

void freeHostPowerStatusLog(hostPowerStatusLog *rec) {
    if (!rec)
        return;
    std::free(rec->triggerName);
    std::free(rec->message);
    rec->triggerName = rec->message = nullptr;
    // Needs numHosts as the reader left it, the number of hosts held; it is reset only after the
    // list is gone.
    if (rec->hosts)
        freeLogStrList(rec->numHosts, rec->hosts);
    rec->hosts = nullptr;
    rec->numHosts = 0;
}

void freeProvHostLog(jobProvHostLog *rec) {
    if (!rec)
        return;
    if (rec->hosts)
        freeLogStrList(rec->numHost, rec->hosts);
    rec->hosts = nullptr;
    std::free(rec->hostStatusList);
    rec->hostStatusList = nullptr;
    // Called without looking at hasJobStartLog, so the embedded start log must have been cleared
    // even in a record that has none.
    freeJobStartLog(&rec->jobStartLog);
}

void freeAttrChangeLog(attrChangeLog *rec) {
    if (!rec)
        return;
    std::free(rec->user);
    std::free(rec->desc);
    rec->user = rec->desc = nullptr;
    // The two lists have separate counts, attrNum and hostNum, and must be freed with their own;
    // the pointers are cleared after both.
    if (rec->attrs)
        freeLogStrList(rec->attrNum, rec->attrs);
    if (rec->hosts)
        freeLogStrList(rec->hostNum, rec->hosts);
    rec->attrs = rec->hosts = nullptr;
}

void freeHostPowerStatusLogRec(logRec *rec) {
    freeHostPowerStatusLog(&rec->body.hostPowerStatus);
}
void freeProvHostLogRec(logRec *rec) {
    freeProvHostLog(&rec->body.jobProvHost);
}
// Serves creation and deletion records, which both keep their fields in body.attrChange.
void freeAttrChangeLogRec(logRec *rec) {
    freeAttrChangeLog(&rec->body.attrChange);
}
void freeAttrInfoLogRec(logRec *rec) {
    freeAttrInfo(&rec->body.attrInfo);
}

int readHostPowerStatusBody(char *cursor, logRec *rec) {
    return readHostPowerStatus(cursor, &rec->body.hostPowerStatus);
}
int readJobProvHostBody(char *cursor, logRec *rec) {
    return readJobProvHost(cursor, &rec->body.jobProvHost);
}
// The one Body reader here that needs a field outside the body: eventTime must be filled in before
// this call, or createTime takes a stale value.
int readAttrCreateBody(char *cursor, logRec *rec) {
    return readAttrCreate(cursor, &rec->body.attrChange, rec->eventTime);
}
int readAttrDeleteBody(char *cursor, logRec *rec) {
    return readAttrDelete(cursor, &rec->body.attrChange);
}
int readAttrInfoBody(char *cursor, logRec *rec) {
    return readAttrInfo(cursor, &rec->body.attrInfo);
}
// The Body writers pass the record as const and return the typed writer's code unchanged.
int writeHostPowerStatusBody(FILE *fp, const logRec *rec) {
    return writeHostPowerStatus(fp, &rec->body.hostPowerStatus);
}
int writeJobProvHostBody(FILE *fp, const logRec *rec) {
    return writeJobProvHost(fp, &rec->body.jobProvHost);
}
int writeAttrCreateBody(FILE *fp, const logRec *rec) {
    return writeAttrCreate(fp, &rec->body.attrChange);
}
int writeAttrDeleteBody(FILE *fp, const logRec *rec) {
    return writeAttrDelete(fp, &rec->body.attrChange);
}
int writeAttrInfoBody(FILE *fp, const logRec *rec) {
    return writeAttrInfo(fp, &rec->body.attrInfo);
}
