// Readers, writers and release of the job resize records.
#include "batchlib/events/resize_records.h"

#include <cstdlib>
#include <cstring>

#include "baselib/runtime/log.h"
#include "batchlib/events/affinity_alloc.h"
#include "batchlib/events/event_bodies.h"
#include "batchlib/events/event_codecs.h"
#include "batchlib/events/event_fields.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/zjq_errno.h"

namespace {

// A reader on the body at cursor with its scratch buffer sized from there,
// so that every name of a long list is read in linear time.
struct rszReader : evBodyReader {
    // The scratch starts as nulls and is sized in init, since a constructor has no code to return
    // and rszRead must report a lack of memory.
    explicit rszReader(char *cursor) : evBodyReader{cursor, {nullptr, 0, nullptr, nullptr}} {}
    ~rszReader() { evScratchFree(&sc); }
    // A copy would hold the same scratch pointers, and both destructors would free them.
    rszReader(const rszReader &) = delete;
    rszReader &operator=(const rszReader &) = delete;
    int init() { return evScratchInit(&sc, cur); }
};

// The names of a host list whose count *count was just read, into a new
// array, then expanded.  The count is cut to the names stored after a
// failure; a negative count is a bad count (countDiag with countIndex), and
// a count the rest of the line cannot hold fails at the first name missing.
int rszReadNames(rszReader &rd, const char *name, const char *countDiag, int countIndex,
                 std::int32_t *count, char ***list) {
    const std::int32_t n = *count;
    *list = nullptr;
    *count = 0;
    // The count is 0 and the list null by now, so a refused count leaves an empty list in the
    // record.
    if (n < 0)
        return rd.refuse(countDiag, countIndex);
    if (n == 0)
        return 0;
    // Every name takes two characters at least.
    const std::size_t room = std::strlen(rd.cur) / 2 + 1;
    // Slots are the smaller of the stated count and what the text could hold, so a huge count
    // costs no huge allocation. With a count of 1000000 and 20 characters left, room is 20 / 2 + 1
    // = 11 and 11 slots are made.
    const std::size_t slots =
        static_cast<std::size_t>(n) < room ? static_cast<std::size_t>(n) : room;
    char **array = static_cast<char **>(std::calloc(slots, sizeof(char *)));
    if (!array)
        return ZJQE_NO_MEM;
    *list = array;
    // Room enough for the longest list name here with a ten-digit index, such as
    // resizeHosts4Slots[2147483646], which takes 29 characters.
    char field[64];
    for (std::int32_t i = 0; i < n; ++i) {
        std::snprintf(field, sizeof field, "%s[%d]", name, i);
        // Reached when the count exceeds the room: in the example of 11 slots, i = 11 stops here
        // before it could write past the array.
        if (static_cast<std::size_t>(i) >= slots) {
            // The position counts from 1: a cursor 40 characters into the line is reported as
            // offset 41. Without a known line start it is 1.
            eventErrAppend("%s offset[%d:1]: %s",
                           (eventLineStart ? static_cast<int>(rd.cur - eventLineStart) : 0) + 1,
                           field);
            return ZJQE_EVENT_FORMAT;
        }
        // The count grows only after a name is stored. If the third name fails, the record holds
        // count 2 and two names, which is what the release functions then see.
        const int rc = rd.str(field, &array[i]);
        if (rc != 0)
            return rc;
        *count = i + 1;
    }
    // Both go by address because the expansion may change them; afterwards use the count in the
    // record, not the number that stood on the line.
    return expandLogHostList(count, list);
}

// The affinity text of a line from 9.11: an empty text is no allocation.
int rszReadAffinity(rszReader &rd, affinityJobData **out) {
    char *text = nullptr;
    int rc = rd.str("affinity", &text);
    if (rc != 0)
        return rc;
    // An empty text leaves *out untouched, so in a cleared record the pointer stays null, the form
    // rszWriteAffinity turns back into an empty text.
    if (*text != '\0') {
        *out = parseAffinityAllocField(text);
        if (!*out)  // the parser logged why; a lack of memory is not a bad text
            rc = affinityAllocParseNoMem() ? ZJQE_NO_MEM : ZJQE_EVENT_FORMAT;
    }
    // The text is only the parser's input and is released on success and on failure alike.
    std::free(text);
    return rc;
}

// Joins job and index into the one 64-bit ID that jobIdToStr takes; used for the messages of
// rszResizeRead.
std::int64_t rszJobId(std::int32_t jobId, std::int32_t idx) {
    std::int64_t id = 0;
    packJobId64(&id, jobId, idx);
    return id;
}

// A time of the line: the low 32 bits as a signed number.
long long rszTime32(std::int64_t t) {
    // The cast to unsigned drops the high half, the second one restores the sign: 2147483648 comes
    // out as -2147483648, and -1 stays -1. The result fits the %d with which rszResizeRead scans
    // the times.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(t));
}

// A host list in the writer's form: the count and the names (joined when
// the log options ask for it); no names for a count of 0 or less.
void rszWriteHosts(evBodyWriter &w, std::int32_t count, char **names) {
    // The names go straight to the stream and not through w, so an earlier failure has to be
    // tested here; otherwise names would follow a field that was never written.
    if (w.rc != 0)
        return;
    if (count <= 0)
        w.i(count);
    else if (writeLogHostList(w.fp, count, names) != 0)
        w.rc = ZJQE_SYS_CALL;
}

// The affinity field: the allocation text, or "" for none; a record that
// cannot be turned into text fails before anything of the field is written.
void rszWriteAffinity(evBodyWriter &w, const affinityJobData *affinity) {
    // Stops before the conversion, so no text is built once an earlier field has failed.
    if (w.rc != 0)
        return;
    // The field is written even without an allocation, because the reader finds the fields after
    // it by their position.
    if (!affinity) {
        w.s("");
        return;
    }
    char *text = convertAffinityAlloc2Str(affinity);
    if (!text) {
        w.rc = ZJQE_SYS_CALL;
        return;
    }
    // The text belongs to this function, so it is freed after writing whether or not w.s
    // succeeded.
    w.s(text);
    std::free(text);
}

// Finishes a body: the line end is written only when the fields before it went through. The
// writers test no single field; the code kept in w.rc is returned here.
int rszEnd(evBodyWriter &w) {
    if (w.rc == 0 && std::fputc('\n', w.fp) == EOF)
        w.rc = ZJQE_SYS_CALL;
    return w.rc;
}

// The count is handed over before it is cleared; in the reverse order the number of names would be
// lost. Clearing both leaves an empty list in the record instead of a dangling pointer.
void rszFreeNames(std::int32_t *count, char ***list) {
    freeLogStrList(*count, *list);
    *list = nullptr;
    *count = 0;
}

// A text that was never read is null, which std::free accepts, so partly read records need no
// special case.
void rszFreeText(char **text) {
    std::free(*text);
    *text = nullptr;
}

// freeAffinityJobData releases what the structure holds; the structure itself is a separate
// allocation and goes second, while its contents can still be reached.
void rszFreeAffinity(affinityJobData **affinity) {
    if (!*affinity)
        return;
    freeAffinityJobData(*affinity);
    std::free(*affinity);
    *affinity = nullptr;
}

// ---- Readers ----

int rszRequestRead(rszReader &rd, jobResizeRequestLog *r) {
    // Receives the character count of %n and is not looked at here. The cursor goes by address, so
    // each read goes on where the one before it stopped.
    int used = 0;
    int rc = evReadNumbers(&rd.cur, "%s offset[%d:%d]: jodId idx options userId", 4, "%d%d%d%d%n",
                           &r->jobId, &r->idx, &r->options, &r->userId, &used);
    if (rc == 0)
        rc = rd.str("userName", &r->userName);
    if (rc == 0)
        rc = rd.str("resizeNotifyCmd", &r->resizeNotifyCmd);
    // nextStatusNo comes with min and max and has no version gate here, unlike in the notify,
    // cancel and release records.
    if (rc == 0)
        rc = evReadNumbers(&rd.cur, "%s offset[%d:%d] nextStatusNo", 3, "%d%d%d%n", &r->min,
                           &r->max, &r->nextStatusNo, &used);
    return rc;
}

int rszNotifyStartRead(rszReader &rd, jobResizeNotifyStartLog *r) {
    // Shared with rszReadNames below: a negative host count is reported under this text as number
    // 4, its place among the four.
    static const char *const head = "%s offset[%d:%d]: jodId idx notifyId numResizeHosts";
    int used = 0;
    int rc = evReadNumbers(&rd.cur, head, 4, "%d%d%d%d%n", &r->jobId, &r->idx, &r->notifyId,
                           &r->numResizeHosts, &used);
    if (rc != 0)
        return rc;
    // Zero must be caught here, since rszReadNames takes it as a valid empty list. A negative
    // count passes this test and is refused there.
    if (r->numResizeHosts == 0) {
        logMessage(LOG_ERR,
                   "%s: The numResizeHosts for JOB_RESIZE_NOTIFY_START is zero for job <%d>",
                   "readJobResizeNotifyStart", r->jobId);
        return ZJQE_EVENT_FORMAT;
    }
    if ((rc = rszReadNames(rd, "resizeHosts", head, 4, &r->numResizeHosts, &r->resizeHosts)) != 0)
        return rc;
    // The gates follow the order of the fields on the line. A 9.12 line gives flags and
    // nextStatusNo but no slot list; a line before 9.1 ends after the host names.
    if (versionAtLeast(9.1) && (rc = rd.num("%s offset[%d:%d]: flags", &r->flags)) != 0)
        return rc;
    // -1 marks a line too old to carry the number, so it cannot be taken for a real 0.
    r->nextStatusNo = -1;
    if (versionAtLeast(9.11) &&
        (rc = rd.num("%s offset[%d:%d] nextStatusNo", &r->nextStatusNo)) != 0)
        return rc;
    if (!versionAtLeast(9.13))
        return 0;
    static const char *const slotsDiag = "%s offset[%d:%d]: numResizeHosts4Slots";
    if ((rc = rd.num(slotsDiag, &r->numResizeHosts4Slots)) != 0)
        return rc;
    // From 9.13 on the slot list is mandatory for this event, in contrast to the release event,
    // where a count of 0 or less is accepted.
    if (r->numResizeHosts4Slots == 0) {
        logMessage(LOG_ERR,
                   "%s: The numResizeHosts4Slots for JOB_RESIZE_NOTIFY_START is zero for job <%d>",
                   "readJobResizeNotifyStart", r->jobId);
        return ZJQE_EVENT_FORMAT;
    }
    // The count was read by itself, hence index 1 where the first list has 4.
    return rszReadNames(rd, "resizeHosts4Slots", slotsDiag, 1, &r->numResizeHosts4Slots,
                        &r->resizeHosts4Slots);
}

int rszNotifyAcceptRead(rszReader &rd, jobResizeNotifyAcceptLog *r) {
    int used = 0;
    int rc = evReadNumbers(&rd.cur,
                           "%s offset[%d:%d]: jodId idx notifyId, resizeNotifyCmdPid "
                           "resizeNotifyCmdPGid status",
                           6, "%d%d%d%d%d%d%n", &r->jobId, &r->idx, &r->notifyId,
                           &r->resizeNotifyCmdPid, &r->resizeNotifyCmdPGid, &r->status, &used);
    // Preset ahead of the gate, so a line before 9.11 ends with -1 rather than the 0 of a cleared
    // record.
    r->nextStatusNo = -1;
    if (rc == 0 && versionAtLeast(9.11))
        rc = rd.num("%s offset[%d:%d] nextStatusNo", &r->nextStatusNo);
    return rc;
}

int rszNotifyDoneRead(rszReader &rd, jobResizeNotifyDoneLog *r) {
    int used = 0;
    int rc = evReadNumbers(&rd.cur, "%s offset[%d:%d]: jodId idx notifyId status", 4, "%d%d%d%d%n",
                           &r->jobId, &r->idx, &r->notifyId, &r->status, &used);
    r->nextStatusNo = -1;
    if (rc == 0 && versionAtLeast(9.11))
        rc = rd.num("%s offset[%d:%d] nextStatusNo", &r->nextStatusNo);
    return rc;
}

// The user name is the one allocation of this record; if nextStatusNo then fails, the name stays
// in the record for freeResizeCancelLog.
int rszCancelRead(rszReader &rd, jobResizeCancelLog *r) {
    int used = 0;
    int rc = evReadNumbers(&rd.cur, "%s offset[%d:%d]: jodId idx userId", 3, "%d%d%d%n", &r->jobId,
                           &r->idx, &r->userId, &used);
    if (rc == 0)
        rc = rd.str("userName", &r->userName);
    r->nextStatusNo = -1;
    if (rc == 0 && versionAtLeast(9.11))
        rc = rd.num("%s offset[%d:%d] nextStatusNo", &r->nextStatusNo);
    return rc;
}

int rszReleaseRead(rszReader &rd, jobResizeReleaseLog *r) {
    int used = 0;
    int rc = evReadNumbers(&rd.cur, "%s offset[%d:%d]: jodId idx reqId options userId", 5,
                           "%d%d%d%d%d%n", &r->jobId, &r->idx, &r->reqId, &r->options, &r->userId,
                           &used);
    // From here each step runs only while rc is 0, so the first failure falls through to the test
    // after the host count, and the fields behind it are not read.
    if (rc == 0)
        rc = rd.str("userName", &r->userName);
    if (rc == 0)
        rc = rd.str("resizeNotifyCmd", &r->resizeNotifyCmd);
    static const char *const hostsDiag = "%s offset[%d:%d]: numResizeHosts";
    if (rc == 0)
        rc = rd.num(hostsDiag, &r->numResizeHosts);
    if (rc != 0)
        return rc;
    // As in the start notice, an empty host list is a bad line and has to be refused before the
    // names are read.
    if (r->numResizeHosts == 0) {
        logMessage(LOG_ERR, "%s: The numResizeHosts for JOB_RESIZE_RELEASE is zero for job <%d>",
                   "readJobResizeRelease", r->jobId);
        return ZJQE_EVENT_FORMAT;
    }
    if ((rc = rszReadNames(rd, "resizeHosts", hostsDiag, 1, &r->numResizeHosts, &r->resizeHosts)) !=
        0)
        return rc;
    r->nextStatusNo = -1;
    if (!versionAtLeast(9.11))
        return 0;
    // Both fields came in with 9.11, the affinity text first. If the number fails, the parsed
    // allocation is already in the record and freeResizeReleaseLog releases it.
    if ((rc = rszReadAffinity(rd, &r->affinity)) != 0 ||
        (rc = rd.num("%s offset[%d:%d] nextStatusNo", &r->nextStatusNo)) != 0)
        return rc;
    if (!versionAtLeast(9.13))
        return 0;
    static const char *const slotsDiag = "%s offset[%d:%d]: numResizeHosts4Slots";
    if ((rc = rd.num(slotsDiag, &r->numResizeHosts4Slots)) != 0)
        return rc;
    // Returning early keeps a count such as -1 in the record, where rszReadNames would refuse it;
    // rszWriteHosts then writes the same -1 back.
    if (r->numResizeHosts4Slots <= 0)  // no slot list; the count stays as read
        return 0;
    return rszReadNames(rd, "resizeHosts4Slots", slotsDiag, 1, &r->numResizeHosts4Slots,
                        &r->resizeHosts4Slots);
}

int rszResizeRead(rszReader &rd, jobResizeLog *r) {
    int used = 0;
    // The times are 64 bits wide in the record but scanned with %d, so they pass through 32-bit
    // locals and are widened with their sign.
    std::int32_t start = 0;
    int rc = evReadNumbers(&rd.cur, "%s offset[%d:%d]: jodId idx startTime userId", 4, "%d%d%d%d%n",
                           &r->jobId, &r->idx, &start, &r->userId, &used);
    if (rc != 0)
        return rc;
    r->startTime = start;
    // The name goes into an array inside the record, bounded by its size. It is not an allocation,
    // which is why freeResizeLog does not release it.
    if ((rc = evReadFixedString(&rd.cur, &rd.sc, "userName", r->userName, sizeof r->userName,
                                true)) != 0)
        return rc;
    static const char *const execDiag =
        "%s offset[%d:%d]: resizeType lastResizeStartTime lastResizeFinishTime numExecHosts";
    std::int32_t lastStart = 0;
    std::int32_t lastFinish = 0;
    if ((rc = evReadNumbers(&rd.cur, execDiag, 4, "%d%d%d%d%n", &r->resizeType, &lastStart,
                            &lastFinish, &r->numExecHosts, &used)) != 0)
        return rc;
    r->lastResizeStartTime = lastStart;
    r->lastResizeFinishTime = lastFinish;
    // An execution host list cannot be empty for a resize; the check stands before rszReadNames,
    // which would let 0 pass.
    if (r->numExecHosts == 0) {
        logMessage(LOG_ERR, "%s: The number of execution hosts is zero for job <%s>",
                   "readJobResize", jobIdToStr(rszJobId(r->jobId, r->idx)));
        return ZJQE_EVENT_FORMAT;
    }
    // The host count was the fourth number of the group just read, hence index 4.
    if ((rc = rszReadNames(rd, "execHosts", execDiag, 4, &r->numExecHosts, &r->execHosts)) != 0)
        return rc;
    static const char *const hostsDiag = "%s offset[%d:%d]: numResizeHosts";
    if ((rc = rd.num(hostsDiag, &r->numResizeHosts)) != 0)
        return rc;
    if (r->numResizeHosts == 0) {
        logMessage(LOG_ERR, "%s: The numResizeHosts for JOB_RESIZE is zero for job <%d>",
                   "readJobResize", r->jobId);
        return ZJQE_EVENT_FORMAT;
    }
    if ((rc = rszReadNames(rd, "resizeHosts", hostsDiag, 1, &r->numResizeHosts, &r->resizeHosts)) !=
        0)
        return rc;
    // The affinity text stands between the resize hosts and the slot lists, so on a 9.11 line it
    // is the last field read.
    if (versionAtLeast(9.11) && (rc = rszReadAffinity(rd, &r->affinity)) != 0)
        return rc;
    if (!versionAtLeast(9.13))
        return 0;
    static const char *const allocDiag = "%s offset[%d:%d]: numAllocSlots";
    if ((rc = rd.num(allocDiag, &r->numAllocSlots)) != 0)
        return rc;
    // The allocated slots may not be empty, while numResizeSlots below has no such check: 0 there
    // gives a null list and the reading goes on.
    if (r->numAllocSlots == 0) {
        logMessage(LOG_ERR, "%s: The number of slot execution hosts is zero for job <%s>",
                   "readJobResize", jobIdToStr(rszJobId(r->jobId, r->idx)));
        return ZJQE_EVENT_FORMAT;
    }
    if ((rc = rszReadNames(rd, "allocSlots", allocDiag, 1, &r->numAllocSlots, &r->allocSlots)) != 0)
        return rc;
    static const char *const slotsDiag = "%s offset[%d:%d]: numResizeSlots";
    if ((rc = rd.num(slotsDiag, &r->numResizeSlots)) != 0 ||
        (rc = rszReadNames(rd, "resizeSlots", slotsDiag, 1, &r->numResizeSlots, &r->resizeSlots)) !=
            0)
        return rc;
    // When the flag reads 0, rc is 0 as well, so this return is also the normal end of a record
    // without a trigger.
    if ((rc = rd.num("%s offset[%d:%d]: hasTrigger", &r->hasTrigger)) != 0 || r->hasTrigger == 0)
        return rc;
    r->trigger = static_cast<jobResizeTrigger *>(std::calloc(1, sizeof(jobResizeTrigger)));
    if (!r->trigger) {
        // Flag and pointer are kept in step: writeJobResize fails on a record whose flag is set
        // while the trigger is null.
        r->hasTrigger = 0;
        return ZJQE_NO_MEM;
    }
    // If a number is missing, the trigger stays attached to the record and is released by
    // freeResizeLog.
    return evReadNumbers(&rd.cur, "%s offset[%d:%d] trigger", 3, "%d%d%d%n", &r->trigger->value[0],
                         &r->trigger->value[1], &r->trigger->value[2], &used);
}

// The frame around each reader: it checks the arguments, sizes the scratch buffer from the cursor,
// runs read and frees the buffer when rd goes out of scope, after a failure too. What read stored
// before failing stays in rec, so the caller has to release it. The caller's own cursor does not
// move.
template <typename Body, typename Read>
int rszRead(char *cursor, Body *rec, Read read) {
    if (!cursor || !rec)
        return ZJQE_EVENT_FORMAT;
    rszReader rd(cursor);
    // The only failure init is taken to have is a lack of memory, whatever code it returned.
    if (rd.init() != 0)
        return ZJQE_NO_MEM;
    return read(rd, rec);
}

}  // namespace

int readJobResizeRequest(char *cursor, jobResizeRequestLog *rec) {
    return rszRead(cursor, rec, rszRequestRead);
}
int readJobResizeNotifyStart(char *cursor, jobResizeNotifyStartLog *rec) {
    return rszRead(cursor, rec, rszNotifyStartRead);
}
int readJobResizeNotifyAccept(char *cursor, jobResizeNotifyAcceptLog *rec) {
    return rszRead(cursor, rec, rszNotifyAcceptRead);
}
int readJobResizeNotifyDone(char *cursor, jobResizeNotifyDoneLog *rec) {
    return rszRead(cursor, rec, rszNotifyDoneRead);
}
int readJobResizeCancel(char *cursor, jobResizeCancelLog *rec) {
    return rszRead(cursor, rec, rszCancelRead);
}
int readJobResizeRelease(char *cursor, jobResizeReleaseLog *rec) {
    return rszRead(cursor, rec, rszReleaseRead);
}
int readJobResize(char *cursor, jobResizeLog *rec) {
    return rszRead(cursor, rec, rszResizeRead);
}

// ---- Writers ----

int writeJobResizeRequest(FILE *fp, const jobResizeRequestLog *rec) {
    // A missing stream or record is reported like a failed write, before anything is put out.
    if (!fp || !rec)
        return ZJQE_SYS_CALL;
    // The order of the calls is the format: the reader knows the fields by position alone, so a
    // change here needs the same change in rszRequestRead.
    evBodyWriter w{fp};
    w.i(rec->jobId);
    w.i(rec->idx);
    w.i(rec->options);
    w.i(rec->userId);
    w.s(rec->userName);
    w.s(rec->resizeNotifyCmd);
    w.i(rec->min);
    w.i(rec->max);
    w.i(rec->nextStatusNo);
    return rszEnd(w);
}

int writeJobResizeNotifyStart(FILE *fp, const jobResizeNotifyStartLog *rec) {
    if (!fp || !rec)
        return ZJQE_SYS_CALL;
    evBodyWriter w{fp};
    w.i(rec->jobId);
    w.i(rec->idx);
    w.i(rec->notifyId);
    // Writes the count and the names together, so there is no separate call for numResizeHosts.
    rszWriteHosts(w, rec->numResizeHosts, rec->resizeHosts);
    // flags, nextStatusNo and the slot list are written without a version gate, so the line has
    // the layout that the reader expects from 9.13 on.
    w.i(rec->flags);
    w.i(rec->nextStatusNo);
    rszWriteHosts(w, rec->numResizeHosts4Slots, rec->resizeHosts4Slots);
    return rszEnd(w);
}

int writeJobResizeNotifyAccept(FILE *fp, const jobResizeNotifyAcceptLog *rec) {
    if (!fp || !rec)
        return ZJQE_SYS_CALL;
    evBodyWriter w{fp};
    // The order in the braces is the order on the line and has to match the scan in
    // rszNotifyAcceptRead.
    for (const std::int32_t v : {rec->jobId, rec->idx, rec->notifyId, rec->resizeNotifyCmdPid,
                                 rec->resizeNotifyCmdPGid, rec->status, rec->nextStatusNo})
        w.i(v);
    return rszEnd(w);
}

int writeJobResizeNotifyDone(FILE *fp, const jobResizeNotifyDoneLog *rec) {
    if (!fp || !rec)
        return ZJQE_SYS_CALL;
    // Same scheme with five numbers; nextStatusNo stays last, since the reader looks for it after
    // the first four.
    evBodyWriter w{fp};
    for (const std::int32_t v :
         {rec->jobId, rec->idx, rec->notifyId, rec->status, rec->nextStatusNo})
        w.i(v);
    return rszEnd(w);
}

int writeJobResizeCancel(FILE *fp, const jobResizeCancelLog *rec) {
    if (!fp || !rec)
        return ZJQE_SYS_CALL;
    evBodyWriter w{fp};
    w.i(rec->jobId);
    w.i(rec->idx);
    w.i(rec->userId);
    w.s(rec->userName);
    // Written even when it is the -1 left by an older line, so the field is never missing.
    w.i(rec->nextStatusNo);
    return rszEnd(w);
}

int writeJobResizeRelease(FILE *fp, const jobResizeReleaseLog *rec) {
    if (!fp || !rec)
        return ZJQE_SYS_CALL;
    evBodyWriter w{fp};
    for (const std::int32_t v : {rec->jobId, rec->idx, rec->reqId, rec->options, rec->userId})
        w.i(v);
    w.s(rec->userName);
    w.s(rec->resizeNotifyCmd);
    rszWriteHosts(w, rec->numResizeHosts, rec->resizeHosts);
    // Affinity goes before nextStatusNo, as rszReleaseRead expects; swapped, the reader would take
    // a number for the text.
    rszWriteAffinity(w, rec->affinity);
    w.i(rec->nextStatusNo);
    rszWriteHosts(w, rec->numResizeHosts4Slots, rec->resizeHosts4Slots);
    return rszEnd(w);
}

int writeJobResize(FILE *fp, const jobResizeLog *rec) {
    if (!fp || !rec)
        return ZJQE_SYS_CALL;
    evBodyWriter w{fp};
    w.i(rec->jobId);
    w.i(rec->idx);
    // Cut to 32 bits like the two times below, because the reader scans all three into 32-bit
    // integers.
    w.i(rszTime32(rec->startTime));
    w.i(rec->userId);
    w.s(rec->userName);
    w.i(rec->resizeType);
    w.i(rszTime32(rec->lastResizeStartTime));
    w.i(rszTime32(rec->lastResizeFinishTime));
    rszWriteHosts(w, rec->numExecHosts, rec->execHosts);
    rszWriteHosts(w, rec->numResizeHosts, rec->resizeHosts);
    rszWriteAffinity(w, rec->affinity);
    rszWriteHosts(w, rec->numAllocSlots, rec->allocSlots);
    rszWriteHosts(w, rec->numResizeSlots, rec->resizeSlots);
    // The flag tells the reader whether three more numbers follow, so it has to come right before
    // them.
    w.i(rec->hasTrigger);
    if (rec->hasTrigger != 0) {
        if (!rec->trigger) {
            // A code set by an earlier field is kept; this one is stored only when nothing has
            // failed yet.
            if (w.rc == 0)
                w.rc = ZJQE_SYS_CALL;
        } else {
            for (const std::int32_t v : rec->trigger->value) w.i(v);
        }
    }
    return rszEnd(w);
}

// ---- Release ----

void freeResizeRequestLog(jobResizeRequestLog *rec) {
    // The release functions free what the record points to and leave the record itself to its
    // owner. The accept and done records have none, since their fields are plain numbers.
    if (!rec)
        return;
    rszFreeText(&rec->userName);
    rszFreeText(&rec->resizeNotifyCmd);
}

void freeResizeNotifyStartLog(jobResizeNotifyStartLog *rec) {
    if (!rec)
        return;
    // The two lists are separate allocations with their own counts, and either may be empty when
    // reading stopped early.
    rszFreeNames(&rec->numResizeHosts, &rec->resizeHosts);
    rszFreeNames(&rec->numResizeHosts4Slots, &rec->resizeHosts4Slots);
}

void freeResizeCancelLog(jobResizeCancelLog *rec) {
    if (!rec)
        return;
    rszFreeText(&rec->userName);
}

void freeResizeReleaseLog(jobResizeReleaseLog *rec) {
    if (!rec)
        return;
    rszFreeText(&rec->userName);
    rszFreeText(&rec->resizeNotifyCmd);
    rszFreeNames(&rec->numResizeHosts, &rec->resizeHosts);
    // May be null, from a line before 9.11 or with an empty text; rszFreeAffinity then does
    // nothing.
    rszFreeAffinity(&rec->affinity);
    rszFreeNames(&rec->numResizeHosts4Slots, &rec->resizeHosts4Slots);
}

void freeResizeLog(jobResizeLog *rec) {
    if (!rec)
        return;
    rszFreeNames(&rec->numExecHosts, &rec->execHosts);
    rszFreeNames(&rec->numResizeHosts, &rec->resizeHosts);
    rszFreeAffinity(&rec->affinity);
    rszFreeNames(&rec->numAllocSlots, &rec->allocSlots);
    rszFreeNames(&rec->numResizeSlots, &rec->resizeSlots);
    // The trigger is a single block that holds its three values inside, so one free is enough.
    // Null, for a record without one, is accepted.
    std::free(rec->trigger);
    rec->trigger = nullptr;
}

// The LogRec forms take the whole event record and pass on the one body member they stand for. The
// caller must pick the function by the event's type, as nothing here checks it.
void freeResizeRequestLogRec(logRec *rec) {
    freeResizeRequestLog(&rec->body.jobResizeRequest);
}
void freeResizeNotifyStartLogRec(logRec *rec) {
    freeResizeNotifyStartLog(&rec->body.jobResizeNotifyStart);
}
void freeResizeCancelLogRec(logRec *rec) {
    freeResizeCancelLog(&rec->body.jobResizeCancel);
}
void freeResizeReleaseLogRec(logRec *rec) {
    freeResizeReleaseLog(&rec->body.jobResizeRelease);
}
void freeResizeLogRec(logRec *rec) {
    freeResizeLog(&rec->body.jobResize);
}

// ---- Entries of the event type table ----

int readJobResizeRequestBody(char *cursor, logRec *rec) {
    // These entries give the typed functions one common signature over logRec. Like the release
    // forms they trust the caller's choice of event type.
    return readJobResizeRequest(cursor, &rec->body.jobResizeRequest);
}
int readJobResizeNotifyStartBody(char *cursor, logRec *rec) {
    return readJobResizeNotifyStart(cursor, &rec->body.jobResizeNotifyStart);
}
int readJobResizeNotifyAcceptBody(char *cursor, logRec *rec) {
    return readJobResizeNotifyAccept(cursor, &rec->body.jobResizeNotifyAccept);
}
int readJobResizeNotifyDoneBody(char *cursor, logRec *rec) {
    return readJobResizeNotifyDone(cursor, &rec->body.jobResizeNotifyDone);
}
int readJobResizeCancelBody(char *cursor, logRec *rec) {
    return readJobResizeCancel(cursor, &rec->body.jobResizeCancel);
}
int readJobResizeReleaseBody(char *cursor, logRec *rec) {
    return readJobResizeRelease(cursor, &rec->body.jobResizeRelease);
}
int readJobResizeBody(char *cursor, logRec *rec) {
    return readJobResize(cursor, &rec->body.jobResize);
}
// The writing entries mirror the reading ones, with a const record: writing changes nothing in it,
// so it can still be used or released afterwards.
int writeJobResizeRequestBody(FILE *fp, const logRec *rec) {
    return writeJobResizeRequest(fp, &rec->body.jobResizeRequest);
}
int writeJobResizeNotifyStartBody(FILE *fp, const logRec *rec) {
    return writeJobResizeNotifyStart(fp, &rec->body.jobResizeNotifyStart);
}
int writeJobResizeNotifyAcceptBody(FILE *fp, const logRec *rec) {
    return writeJobResizeNotifyAccept(fp, &rec->body.jobResizeNotifyAccept);
}
int writeJobResizeNotifyDoneBody(FILE *fp, const logRec *rec) {
    return writeJobResizeNotifyDone(fp, &rec->body.jobResizeNotifyDone);
}
int writeJobResizeCancelBody(FILE *fp, const logRec *rec) {
    return writeJobResizeCancel(fp, &rec->body.jobResizeCancel);
}
int writeJobResizeReleaseBody(FILE *fp, const logRec *rec) {
    return writeJobResizeRelease(fp, &rec->body.jobResizeRelease);
}
int writeJobResizeBody(FILE *fp, const logRec *rec) {
    return writeJobResize(fp, &rec->body.jobResize);
}
