/*
 * Turns lines of an event file, or a single line in memory, into event records. Each entry point
 * works in a static slot of its own: the slot is renewed, lines starting with '#' are skipped or
 * refused, the head is parsed, and the body is read into the slot. A record returned from a slot
 * stays valid until the next call of the same entry point and must not be freed by the caller,
 * whereas the copying functions return records that the caller owns. Failures of the reading
 * functions are reported mainly through zjqerrno, which is also how the body reader signals its
 * result to the code here.
 */
#include "batchlib/events/event_entries.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "baselib/conf/conf_line.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "batchlib/events/event_fields.h"
#include "batchlib/events/event_files.h"
#include "batchlib/events/event_free.h"
#include "batchlib/events/event_head.h"
#include "batchlib/events/event_reader.h"
#include "batchlib/events/event_scramble.h"
#include "batchlib/events/event_types.h"
#include "batchlib/events/record_copy.h"
#include "batchlib/events/rsv_finish_record.h"
#include "batchlib/records/zjq_errno.h"
#include "winlib/qwz_errno.h"

namespace {

// With one slot per entry point, reading through one function does not invalidate the record last
// returned by another. No lock guards them, so calls of the same entry point must not overlap.
logRec *evEntriesNextSlot = nullptr;
logRec *evEntriesDecryptSlot = nullptr;
logRec *evEntriesRecordSlot = nullptr;
logRec *evEntriesNextRecordSlot = nullptr;
logRec *evEntriesNewJobSlot = nullptr;
logRec *evEntriesByLineSlot = nullptr;
logRec *evEntriesCopySlot = nullptr;

// Phase totals of zjq_geteventrec_decrypt, user and system seconds.
enum { EV_PHASE_READ, EV_PHASE_FREE, EV_PHASE_CALLOC, EV_PHASE_LINE, EV_PHASES };
// Sums over many calls, kept until evEntriesReportPhases prints and clears them.
double evEntriesPhaseUser[EV_PHASES];
double evEntriesPhaseSys[EV_PHASES];

// Measures the scope it is declared in: the constructor takes the starting times and the
// destructor adds the difference to the phase's totals. The braces around the calls below
// therefore decide what is timed. Whether to measure is fixed at construction, so a change of
// timeLevel in between cannot pair an end with a missing start.
struct evPhaseClock {
    int phase;
    bool on;
    rusage start{};
    explicit evPhaseClock(int p) : phase(p), on(timeLevel > 0) {
        if (on)
            getrusage(RUSAGE_SELF, &start);
    }
    ~evPhaseClock() {
        if (!on)
            return;
        rusage end{};
        getrusage(RUSAGE_SELF, &end);
        // The microsecond part may be negative and then corrects the seconds: from 1.9 s to 2.1 s
        // gives 1 - 0.8 = 0.2.
        auto secs = [](const timeval &a, const timeval &b) {
            return static_cast<double>(b.tv_sec - a.tv_sec) +
                   static_cast<double>(b.tv_usec - a.tv_usec) / 1e6;
        };
        evEntriesPhaseUser[phase] += secs(start.ru_utime, end.ru_utime);
        evEntriesPhaseSys[phase] += secs(start.ru_stime, end.ru_stime);
    }
    // A copy would run the destructor a second time and count the same interval twice.
    evPhaseClock(const evPhaseClock &) = delete;
    evPhaseClock &operator=(const evPhaseClock &) = delete;
};

// Called when no further line can be had, and clears the totals so that the next file starts from
// 0.
void evEntriesReportPhases() {
    if (timeLevel <= 0)
        return;
    static const char fn[] = "zjq_geteventrec_decrypt()";
    static const char *const formats[EV_PHASES] = {
        "%s: readEvent time u %4.2f s %4.2f", "%s: freeLogRec time u %4.2f s %4.2f",
        "%s: calloc logRec time u %4.2f s %4.2f", "%s: getNextLine_ time u %4.2f s %4.2f"};
    for (int i = 0; i < EV_PHASES; ++i) {
        logMessage(LOG_INFO, formats[i], fn, evEntriesPhaseUser[i], evEntriesPhaseSys[i]);
        evEntriesPhaseUser[i] = evEntriesPhaseSys[i] = 0;
    }
}

// A null line alone does not tell the end of the file from a lack of memory; qwzerrno does,
// provided it was reset just before the read.
int evEntriesNoLine() {
    return qwzerrno == QWZE_MALLOC ? ZJQE_NO_MEM : ZJQE_EOF;
}

}  // namespace

// The new record comes zeroed, which the body readers need: they leave out fields that a line does
// not carry. The slot is set to null before the allocation, so a failure leaves no pointer to the
// released record.
logRec *renewEventSlot(logRec **slot) {
    if (*slot) {
        freeLogRec(*slot);
        std::free(*slot);
        *slot = nullptr;
    }
    *slot = static_cast<logRec *>(std::calloc(1, sizeof(logRec)));
    if (!*slot)
        zjqerrno = ZJQE_NO_MEM;
    return *slot;
}

// The line number rises by one per call, before the read, so it also rises at the end of the file
// and does not count skipped '#' lines separately.
logRec *readEventFromFile(logRec **slot, FILE *fp, int *lineNum, char *lineCopy, int unscramble,
                          const char *fn) {
    logRec *rec;
    // The old record is released here rather than in renewEventSlot, so that freeing and
    // allocating are timed as separate phases; the slot is then null and the renewal only
    // allocates.
    if (unscramble) {
        {
            evPhaseClock c(EV_PHASE_FREE);
            if (*slot) {
                freeLogRec(*slot);
                std::free(*slot);
                *slot = nullptr;
            }
        }
        evPhaseClock c(EV_PHASE_CALLOC);
        rec = renewEventSlot(slot);
    } else {
        rec = renewEventSlot(slot);
    }
    if (!rec)
        return nullptr;
    if (lineNum)
        ++*lineNum;
    char *line;
    for (;;) {
        // Reset before every attempt, since an old memory error would otherwise make a plain end
        // of file look like one.
        qwzerrno = QWZE_NO_ERR;
        {
            evPhaseClock c(EV_PHASE_LINE);
            // A missing file counts as one without lines and ends in ZJQE_EOF.
            line = fp ? getNextLine_(fp, 0) : nullptr;
        }
        if (!line) {
            zjqerrno = evEntriesNoLine();
            if (unscramble)
                evEntriesReportPhases();
            return nullptr;
        }
        if (line[0] != '#')
            break;
    }
    const bool trace = (logClassMask & LC_TRACE) != 0;
    if (trace)
        logMessage(LOG_DEBUG2, "%s: line=%s", fn, line);
    if (lineCopy)
        std::strcpy(lineCopy, line);
    char *body = nullptr;
    // For a line starting with '_', decryptLine takes the place of the head parser and supplies
    // the body. When it fails, zjqerrno is left as it stands after that call.
    if (unscramble && line[0] == '_') {
        body = line;
        if (decryptLine(&body, rec) < 0)
            return nullptr;
    } else {
        const evHeadRules rules{EV_HEAD_VERSION_FIRST, 0, fn, 0};
        const int rc = parseEventHead(line, rec, rules, &body);
        if (rc != 0) {
            zjqerrno = rc;
            return nullptr;
        }
    }
    if (trace)
        logMessage(LOG_DEBUG2, "%s: log.type=%x", fn, rec->type);
    // The result of the body reader is taken from zjqerrno alone, so a value left from earlier
    // work would make a good record look failed.
    zjqerrno = 0;
    {
        evPhaseClock c(EV_PHASE_READ);
        readEventRecord(body, rec);
    }
    return zjqerrno == 0 ? rec : nullptr;
}

logRec *readNextEventRec(FILE *fp, int *lineNum) {
    return readEventFromFile(&evEntriesNextSlot, fp, lineNum, nullptr, 0, "readNextEventRec");
}

logRec *zjq_geteventrec_decrypt(FILE *fp, int *lineNum) {
    return readEventFromFile(&evEntriesDecryptSlot, fp, lineNum, nullptr, 1,
                             "zjq_geteventrec_decrypt");
}

namespace {

// Differs from readEventFromFile in its line reader, in the texts it asks of the head parser and
// in handing out the line as a heap string.
logRec *evEntriesReadRecord(logRec **slot, FILE *fp, int *lineNum, char **lineCopy) {
    logRec *rec = renewEventSlot(slot);
    if (!rec)
        return nullptr;
    if (lineNum)
        ++*lineNum;
    // The line reader wants a counter, but its value is dropped: the caller's number has already
    // been raised by one for this call.
    int ownCount = 0;
    char *line;
    for (;;) {
        qwzerrno = QWZE_NO_ERR;
        line = fp ? readEventLine(fp, &ownCount, 0) : nullptr;
        if (!line) {
            zjqerrno = evEntriesNoLine();
            return nullptr;
        }
        if (line[0] != '#')
            break;
    }
    if (lineCopy) {
        // *lineCopy must be null or a heap string on entry, because it is freed and replaced; the
        // caller owns the new one. The copy is made first, so a lack of memory leaves the old
        // string in place. It is handed over even if parsing then fails.
        char *copy = strdup(line);
        if (!copy) {
            zjqerrno = ZJQE_NO_MEM;
            return nullptr;
        }
        std::free(*lineCopy);
        *lineCopy = copy;
    }
    static const char fn[] = "zjq_geteventrecord()";
    const bool trace = (logClassMask & LC_TRACE) != 0;
    if (trace)
        logMessage(LOG_DEBUG3, "%s: line=%s", fn, line);
    const evHeadRules rules{
        EV_HEAD_VERSION_FIRST,
        EV_HEAD_TEXT_NAME | EV_HEAD_TEXT_VERSION | EV_HEAD_TEXT_VERSION_VALUE | EV_HEAD_TEXT_TIME,
        fn, 0};
    char *body = nullptr;
    const int rc = parseEventHead(line, rec, rules, &body);
    if (rc != 0) {
        zjqerrno = rc;
        return nullptr;
    }
    if (trace)
        logMessage(LOG_DEBUG2, "%s: log.type=%x", fn, rec->type);
    zjqerrno = 0;
    readEventRecord(body, rec);
    return zjqerrno == 0 ? rec : nullptr;
}

}  // namespace

logRec *zjq_geteventrecord(FILE *fp, int *lineNum, char **lineCopy) {
    return evEntriesReadRecord(&evEntriesRecordSlot, fp, lineNum, lineCopy);
}

logRec *readNextEventRecord(FILE *fp, int *lineNum) {
    return evEntriesReadRecord(&evEntriesNextRecordSlot, fp, lineNum, nullptr);
}

// This library keeps one record layout: the older layout of a record is its
// copy, made for the types the copy admits.
int convertLogRecToOldLayout(logRec *newRec, const logRec *rec) {
    return copyEventRecord(newRec, rec);
}

namespace {

// A new record the caller owns, filled from rec by the record copy.  A type
// the copy does not admit leaves it cleared (its type stays 0); a copy that
// fails part-way is released and gives null with zjqerrno 55.
logRec *evEntriesOwnCopy(const logRec *rec) {
    auto *copy = static_cast<logRec *>(std::calloc(1, sizeof(logRec)));
    if (!copy) {
        zjqerrno = ZJQE_NO_MEM;
        return nullptr;
    }
    // The type tells the two failures apart: still 0 means that the copy was refused before it
    // began, anything else that it broke off with parts to release.
    if (copyEventRecord(copy, rec) != 0 && copy->type != 0) {
        freeLogRec(copy);
        std::free(copy);
        zjqerrno = ZJQE_NO_MEM;
        return nullptr;
    }
    return copy;
}

}  // namespace

// A record of type 0 can come back for an event that the copy does not admit, so callers have to
// check the type as well as the pointer. The result is released with freeLogRec and then free.
logRec *readNextEventRecOldLayout(FILE *fp, int *lineNum) {
    const logRec *rec = zjq_geteventrec(fp, lineNum, nullptr);
    if (!rec)
        return nullptr;
    return evEntriesOwnCopy(rec);
}

logRec *getEventRecCopy(FILE *fp, int *lineNum) {
    const logRec *rec =
        readEventFromFile(&evEntriesCopySlot, fp, lineNum, nullptr, 0, "getEventRecCopy");
    if (!rec)
        return nullptr;
    return evEntriesOwnCopy(rec);
}

logRec *zjq_getnewjob_from_string(char *line) {
    static const char fn[] = "zjq_getnewjob_from_string";
    // The slot is renewed before the line is looked at, so even a call with an empty line ends the
    // life of the record returned before.
    logRec *rec = renewEventSlot(&evEntriesNewJobSlot);
    if (!rec)
        return nullptr;
    eventStateReset(line);
    if (!line || *line == '\0') {
        zjqerrno = ZJQE_EVENT_FORMAT;
        return nullptr;
    }
    const evHeadRules rules{EV_HEAD_VERSION_FIRST, EV_HEAD_TEXT_VERSION_VALUE | EV_HEAD_TEXT_TIME,
                            fn, 0};
    char *body = nullptr;
    const int rc = parseEventHead(line, rec, rules, &body);
    if (rc != 0) {
        zjqerrno = rc;
        return nullptr;
    }
    const bool trace = (logClassMask & LC_TRACE) != 0;
    if (trace)
        logMessage(LOG_DEBUG3, "%s: log.type=%x, Event Sting = %s", fn, rec->type, body);
    // Checked between head and body, so the body of any other type is never read.
    if (rec->type != 1 && rec->type != 23) {
        logMessage(LOG_ERR, "%s: Unsupported Job Event in Child QHB%d", fn, rec->type);
        zjqerrno = ZJQE_UNKNOWN_EVENT;
        return nullptr;
    }
    const eventBodyReader reader = eventReaderOf(rec->type);
    // A type without a registered reader counts as success, and the record then holds the head
    // alone.
    const int result = reader ? reader(body, rec) : 0;
    if (result != 0) {
        zjqerrno = result;
        if (trace)
            logMessage(LOG_DEBUG3, "%s: %s() failed, %m.", fn,
                       rec->type == 1 ? "readJobNew" : "readJobAccept");
        return nullptr;
    }
    return rec;
}

int zjq_geteventrecbyline(char *line, logRec *rec) {
    logRec *own = renewEventSlot(&evEntriesByLineSlot);
    if (!own) {
        logMessage(LOG_ERR, "%s: fail to allocate memory for event record struct",
                   "zjq_geteventrecbyline()");
        return -1;
    }
    if (!line || line[0] == '#') {
        zjqerrno = ZJQE_EVENT_FORMAT;
        logMessage(LOG_DEBUG2, "zjq_geteventrecbyline: readEventRecord fail");
        return -1;
    }
    if (zjq_readeventrecord(line, own) != 0)
        return -1;
    // This is a flat copy: its pointers still lead to memory owned by the slot. The caller must
    // not release them, and they go stale at the next call.
    if (rec)
        *rec = *own;
    return 0;
}

// Copies the version, type and time of the head and the reservation-finish body. The type is not
// checked, so the caller must pass a record that really holds this body. Null means a missing
// record or no memory; zjqerrno is not set here.
logRec *copyRsvFinishLogRec(const logRec *rec) {
    if (!rec)
        return nullptr;
    logRec *copy = static_cast<logRec *>(std::calloc(1, sizeof(logRec)));
    if (!copy)
        return nullptr;
    std::memcpy(copy->version, rec->version, sizeof copy->version);
    copy->type = rec->type;
    copy->eventTime = rec->eventTime;
    if (copyAdrsvFinishLog(&copy->body.adrsvFinish, &rec->body.adrsvFinish) != 0) {
        // What was copied is released with the copy.
        freeAdrsvFinishLog(&copy->body.adrsvFinish);
        std::free(copy);
        return nullptr;
    }
    return copy;
}
