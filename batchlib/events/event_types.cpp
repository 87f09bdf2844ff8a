/*
 * Maps event type codes to their names, body readers and writers, and sends a record's body to the
 * right reader. A constant table indexed by code holds the defaults, and a parallel array of
 * overrides is consulted before it. Names are resolved through a sorted index built from the table
 * on first use. A typical read gets the code from getEventTypeByName, stores it in the record and
 * then calls readEventRecord, which picks the reader and leaves its result in zjqerrno.
 */
#include "batchlib/events/event_types.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "baselib/runtime/profiler.h"
#include "batchlib/events/event_bodies.h"
#include "batchlib/records/zjq_errno.h"

namespace {

// code, name, reader, job event, plain writer, what the plain writer does,
// scrambled writer.
const eventTypeRow eventTypeTable[EVENT_TYPE_MAX + 1] = {
    {0, nullptr, nullptr, 0, nullptr, EV_WRITE_REJECT, 0},
    {1, "JOB_NEW", readJobNewBody, 1, writeJobNewBody, EV_WRITE_BODY, 1},
    {2, "JOB_START", readJobStartBody, 1, writeJobStartBody, EV_WRITE_BODY, 1},
    {3, "JOB_STATUS", readJobStatusBody, 1, writeJobStatusBody, EV_WRITE_BODY, 1},
    {4, "JOB_SWITCH", readJobSwitchBody, 1, writeJobSwitchBody, EV_WRITE_BODY, 1},
    {5, "JOB_MOVE", readJobMoveBody, 1, writeJobMoveBody, EV_WRITE_BODY, 1},
    {6, "QUEUE_CTRL", readQueueCtrlBody, 0, writeQueueCtrlBody, EV_WRITE_BODY, 1},
    {7, "HOST_CTRL", readHostCtrlBody, 0, writeHostCtrlBody, EV_WRITE_BODY, 1},
    {8, "QHB_DIE", readQhbDieBody, 0, writeQhbDieBody, EV_WRITE_BODY, 1},
    {9, "UNFULFILL", readUnfulfillBody, 0, writeUnfulfillBody, EV_WRITE_BODY, 1},
    {10, "JOB_FINISH", readJobFinishBody, 1, writeJobFinishBody, EV_WRITE_BODY, 1},
    {11, "LOAD_INDEX", readLoadIndexBody, 0, writeLoadIndexBody, EV_WRITE_BODY, 1},
    {12, "CHKPNT", readChkpntBody, 1, writeChkpntBody, EV_WRITE_BODY, 1},
    {13, "MIG", readmigBody, 1, writeMigBody, EV_WRITE_BODY, 1},
    {14, "PRE_EXEC_START", readJobStartBody, 1, writeJobStartBody, EV_WRITE_BODY, 1},
    {15, "QHB_START", readQhbStartBody, 0, writeQhbStartBody, EV_WRITE_BODY, 1},
    {16, "JOB_ROUTE", readJobStartBody, 1, writeJobStartBody, EV_WRITE_BODY, 1},
    {17, "JOB_MODIFY", readJobNewBody, 1, writeJobNewBody, EV_WRITE_BODY, 1},
    {18, "JOB_SIGNAL", readJobSignalBody, 1, writeJobSignalBody, EV_WRITE_BODY, 1},
    {19, "CAL_NEW", readCalendarBody, 0, writeCalendarBody, EV_WRITE_BODY, 1},
    {20, "CAL_MODIFY", readCalendarBody, 0, writeCalendarBody, EV_WRITE_BODY, 1},
    {21, "CAL_DELETE", readCalendarBody, 0, writeCalendarBody, EV_WRITE_BODY, 1},
    {22, "JOB_FORWARD", readJobForwardBody, 1, writeJobForwardBody, EV_WRITE_BODY, 1},
    {23, "JOB_ACCEPT", readJobAcceptBody, 1, writeJobAcceptBody, EV_WRITE_BODY, 1},
    {24, "JOB_STAT_ACK", readJobStatAckBody, 1, writeJobStatAckBody, EV_WRITE_BODY, 1},
    {25, "JOB_EXECUTE", readJobExecuteBody, 1, writeJobExecuteBody, EV_WRITE_BODY, 1},
    {26, "JOB_MSG", readJobMsgBody, 1, writeJobMsgBody, EV_WRITE_BODY, 1},
    {27, "JOB_MSG_ACK", readJobMsgAckBody, 1, writeJobMsgAckBody, EV_WRITE_BODY, 1},
    {28, "JOB_REQUEUE", readJobRequeueBody, 1, writeJobRequeueBody, EV_WRITE_BODY, 1},
    {29, "JOB_OCCUPY_REQ", readJobOccupyReqBody, 1, writeJobOccupyReqBody, EV_WRITE_BODY, 1},
    {30, "JOB_VACATED", readJobVacatedBody, 1, writeJobVacatedBody, EV_WRITE_BODY, 1},
    {31, nullptr, nullptr, 0, nullptr, EV_WRITE_REJECT, 0},
    {32, "JOB_SIGACT", readJobSigactBody, 1, writeJobSigactBody, EV_WRITE_BODY, 1},
    {33, nullptr, nullptr, 0, nullptr, EV_WRITE_REJECT, 0},
    {34, "QND_JOB_STATUS", readQndJobStatusBody, 1, writeQndJobStatusBody, EV_WRITE_BODY, 1},
    {35, "JOB_START_ACCEPT", readJobStartAcceptBody, 1, writeJobStartAcceptBody, EV_WRITE_BODY, 1},
    {36, "CAL_UNDELETE", readCalendarBody, 0, writeCalendarBody, EV_WRITE_BODY, 1},
    {37, "JOB_CLEAN", readJobCleanBody, 1, writeJobCleanBody, EV_WRITE_BODY, 1},
    {38, "JOB_EXCEPTION", readJobExceptionBody, 1, writeJobExceptionBody, EV_WRITE_BODY, 1},
    {39, "GRP_ADD", readGrpAddBody, 0, writeGrpAddBody, EV_WRITE_BODY, 1},
    {40, "GRP_MOD", readGrpModBody, 0, writeGrpModBody, EV_WRITE_BODY, 1},
    {41, "GRP_CTRL", readGrpCtrlBody, 0, writeGrpCtrlBody, EV_WRITE_BODY, 1},
    {42, "JOB_FORCE", readJobForceBody, 1, writeJobForceBody, EV_WRITE_BODY, 1},
    {43, "LOG_SWITCH", readLogSwitchBody, 0, writeLogSwitchBody, EV_WRITE_BODY, 1},
    {44, "JOB_MODIFY2", readJobModBody, 1, writeJobModBody, EV_WRITE_BODY, 1},
    {45, "GRP_STATUS", readGrpStatusBody, 0, writeGrpStatusBody, EV_WRITE_BODY, 1},
    {46, "JOB_ATTR_SET", readJobAttrSetBody, 1, writeJobAttrSetBody, EV_WRITE_BODY, 1},
    {47, "JOB_EXT_MSG", readJobExternalMsgBody, 1, writeJobExternalMsgBody, EV_WRITE_BODY, 1},
    {48, "JOB_ATTA_DATA", readJobAttaDataBody, 1, writeJobAttaDataBody, EV_WRITE_BODY, 1},
    {49, "JOB_CHUNK", readJobChunkBody, 0, writeJobChunkBody, EV_WRITE_BODY, 1},
    {50, "QND_UNREPORTED_STATUS", readUnreportedStatusBody, 0, writeUnreportedStatusBody,
     EV_WRITE_BODY, 1},
    {51, "EVENT_ADRSV_FINISH", readAdrsvFinishBody, 0, writeAdrsvFinishBody, EV_WRITE_BODY, 0},
    {52, "EVENT_HGHOST_CTRL", readHgHostCtrlBody, 0, writeHgHostCtrlBody, EV_WRITE_BODY, 0},
    {53, "CPUPROFILE_STATUS", readCpuProfileStatusBody, 0, writeCpuProfileStatusBody, EV_WRITE_BODY,
     0},
    {54, nullptr, nullptr, 0, nullptr, EV_WRITE_REJECT, 0},
    {55, "JOB_RUN_RUSAGE", nullptr, 0, nullptr, EV_WRITE_NOTHING, 0},
    {56, nullptr, nullptr, 0, nullptr, EV_WRITE_REJECT, 0},
    {57, nullptr, nullptr, 0, nullptr, EV_WRITE_NOTHING, 0},
    {58, "METRIC_LOG", nullptr, 0, nullptr, EV_WRITE_REJECT, 0},
    {59, "TASK_FINISH", readTaskFinishBody, 1, writeTaskFinishBody, EV_WRITE_BODY, 0},
    {60, "JOB_RESIZE_NOTIFY_START", readJobResizeNotifyStartBody, 1, writeJobResizeNotifyStartBody,
     EV_WRITE_BODY, 0},
    {61, "JOB_RESIZE_NOTIFY_ACCEPT", readJobResizeNotifyAcceptBody, 1,
     writeJobResizeNotifyAcceptBody, EV_WRITE_BODY, 0},
    {62, "JOB_RESIZE_NOTIFY_DONE", readJobResizeNotifyDoneBody, 1, writeJobResizeNotifyDoneBody,
     EV_WRITE_BODY, 0},
    {63, "JOB_RESIZE_RELEASE", readJobResizeReleaseBody, 1, writeJobResizeReleaseBody,
     EV_WRITE_BODY, 0},
    {64, "JOB_RESIZE_CANCEL", readJobResizeCancelBody, 1, writeJobResizeCancelBody, EV_WRITE_BODY,
     0},
    {65, "JOB_RESIZE", readJobResizeBody, 1, writeJobResizeBody, EV_WRITE_BODY, 0},
    {66, nullptr, nullptr, 0, nullptr, EV_WRITE_REJECT, 0},
    {67, nullptr, nullptr, 0, nullptr, EV_WRITE_REJECT, 0},
    {68, "JOB_FINISH2", nullptr, 1, nullptr, EV_WRITE_NOTHING, 0},
    {69, "JOB_STARTLIMIT", nullptr, 1, nullptr, EV_WRITE_NOTHING, 0},
    {70, "JOB_STATUS2", nullptr, 1, nullptr, EV_WRITE_NOTHING, 0},
    {71, "JOB_PENDING_REASONS", nullptr, 1, nullptr, EV_WRITE_NOTHING, 0},
    {72, "JOB_SWITCH2", readJobSwitch2Body, 1, writeJobSwitch2Body, EV_WRITE_BODY, 1},
    {73, "JOB_ACCEPTACK", readJobAcceptAckBody, 1, writeJobAcceptAckBody, EV_WRITE_BODY, 1},
    {74, "JOB_PROVISION_START", readJobProvisionStartBody, 1, writeJobProvisionStartBody,
     EV_WRITE_BODY, 0},
    {75, "JOB_PROVISION_END", readJobProvisionEndBody, 1, writeJobProvisionEndBody, EV_WRITE_BODY,
     0},
    {76, "JOB_FANOUT_INFO", readJobFanoutInfoBody, 1, writeJobFanoutInfoBody, EV_WRITE_BODY, 0},
    {77, "HOST_POWER_STATUS", readHostPowerStatusBody, 0, writeHostPowerStatusBody, EV_WRITE_BODY,
     0},
    {78, "JOB_PROV_HOST", readJobProvHostBody, 1, writeJobProvHostBody, EV_WRITE_BODY, 0},
    {79, "MIG_TIMEOUT", readMigTimeoutBody, 1, writeMigTimeoutBody, EV_WRITE_BODY, 0},
    {80, "QND_ASYNC_JOB_STATUS_REQ", readQndAsyncJobStatusReqBody, 0, writeQndAsyncJobStatusReqBody,
     EV_WRITE_BODY, 1},
    {81, "QND_ASYNC_JOB_STATUS_REPLY", readQndAsyncJobStatusReplyBody, 0,
     writeQndAsyncJobStatusReplyBody, EV_WRITE_BODY, 1},
    {82, "QND_JOB_START_ACCEPT", readQndJobStartAcceptBody, 0, writeQndJobStartAcceptBody,
     EV_WRITE_BODY, 1},
    {83, "JOB_RESIZE_REQUEST", readJobResizeRequestBody, 1, writeJobResizeRequestBody,
     EV_WRITE_BODY, 0},
    {84, "JOB_DATA_STAGE", readJobDataStageBody, 1, writeJobDataStageBody, EV_WRITE_BODY, 0},
    {85, "HOST_CLOSURE_LOCK_ID_CTRL", readHostClosureLockBody, 0, writeHostClosureLockBody,
     EV_WRITE_BODY, 1},
    {86, "ATTR_CREATE", readAttrCreateBody, 0, writeAttrCreateBody, EV_WRITE_BODY, 0},
    {87, "ATTR_DELETE", readAttrDeleteBody, 0, writeAttrDeleteBody, EV_WRITE_BODY, 0},
    {88, "ATTR_INFO", readAttrInfoBody, 0, writeAttrInfoBody, EV_WRITE_BODY, 0},
};

// Replacement functions for one type. A null member means that the table's own function applies,
// and the two members are judged separately.
struct evTypeOverride {
    eventBodyReader reader;
    eventBodyWriter writer;
};
// Indexed by code like eventTypeTable. Static storage starts out zeroed, so no type is overridden
// until setEventBodyOverride is called.
evTypeOverride evTypeOverrides[EVENT_TYPE_MAX + 1];

// The named codes ordered by name, for the exact-match lookup.
struct evTypeNameIndex {
    // Just the first count entries are in use. The rest stay 0, and row 0 has no name, so sorting
    // or searching past count would hand strcmp a null pointer.
    std::array<std::int32_t, EVENT_TYPE_MAX + 1> codes{};
    int count = 0;
    evTypeNameIndex() {
        // Rows without a name, such as 31 and 57, are left out because the comparisons need a
        // text. Rows with a name but no reader, such as 58, are kept, so their names still resolve
        // to a code.
        for (const eventTypeRow &row : eventTypeTable)
            if (row.name)
                codes[count++] = row.code;
        // Sorts codes, not rows, so the table keeps its order by code. The order is strcmp's byte
        // order: JOB_STATUS (3) comes before JOB_STATUS2 (70), and both come before JOB_STAT_ACK
        // (24), since 'U' is less than '_'.
        std::sort(codes.begin(), codes.begin() + count, [](std::int32_t a, std::int32_t b) {
            return std::strcmp(eventTypeTable[a].name, eventTypeTable[b].name) < 0;
        });
    }
};

const evTypeNameIndex &evTypeIndex() {
    // Built at the first lookup and kept until the process ends. The language runs this
    // initialization once, even when two threads make the first call together.
    static const evTypeNameIndex index;
    return index;
}

// Handed by address to timedCall for the type 44 reads. It has to outlive the single call, so that
// each of them passes the same variable, which starts at 0.
std::uint32_t evTypeJobModSite;

}  // namespace

// The row belongs to the static table: callers never free it, and it stays valid throughout. A
// code in range can still give a row without name or functions, such as 31, so callers must test
// the members they use, not just the pointer.
const eventTypeRow *eventTypeRowOf(int code) {
    if (code < 1 || code > EVENT_TYPE_MAX)
        return nullptr;
    // The code is used directly as the index, so each row must stand at the position of its code.
    // A new type goes in at its own number, and a retired one leaves an empty row behind instead
    // of closing the gap.
    return &eventTypeTable[code];
}

// Finds the code by binary search; the match is exact and case-sensitive. isJob may be null, and
// it is set to 0 first, so a failed lookup never leaves an old value there. zjqerrno is written on
// failure only, so callers should go by the -1 and not by zjqerrno.
int getEventTypeByName(const char *name, int *isJob) {
    if (isJob)
        *isJob = 0;
    if (name) {
        const evTypeNameIndex &index = evTypeIndex();
        const std::int32_t *end = index.codes.data() + index.count;
        const std::int32_t *it =
            std::lower_bound(index.codes.data(), end, name, [](std::int32_t code, const char *key) {
                // Must compare in the same way as the sort in evTypeNameIndex, or the search could
                // miss names that are present.
                return std::strcmp(eventTypeTable[code].name, key) < 0;
            });
        // lower_bound gives the first name not less than the one sought, which need not be equal:
        // "MIG_" lands on MIG_TIMEOUT and is refused here. A name after the last entry, such as
        // "ZZZ", gives end, which must not be dereferenced, so that test comes first.
        if (it != end && std::strcmp(eventTypeTable[*it].name, name) == 0) {
            if (isJob)
                *isJob = isJobEventType(*it);
            return *it;
        }
    }
    zjqerrno = ZJQE_UNKNOWN_EVENT;
    return -1;
}

// Goes by the table's flag and not by the name: JOB_CHUNK (49) gives 0, while TASK_FINISH (59)
// gives 1. Codes out of range, including the -1 of a failed lookup, give 0.
int isJobEventType(int code) {
    const eventTypeRow *row = eventTypeRowOf(code);
    return row && row->jobEvent ? 1 : 0;
}

eventBodyReader eventReaderOf(int code) {
    // The row lookup also checks the range for evTypeOverrides[code] below, so it has to come
    // first. The result is null when neither the override nor the table has a reader, as for
    // METRIC_LOG (58) by default.
    const eventTypeRow *row = eventTypeRowOf(code);
    if (!row)
        return nullptr;
    return evTypeOverrides[code].reader ? evTypeOverrides[code].reader : row->reader;
}

// Used by the scrambled writer too, so an override changes the body of scrambled lines as well. It
// does not change the row's scrambled flag: a type with 0 there, such as 51, is still refused by
// zjq_puteventrec_encrypt.
eventBodyWriter eventWriterOf(int code) {
    const eventTypeRow *row = eventTypeRowOf(code);
    if (!row)
        return nullptr;
    return evTypeOverrides[code].writer ? evTypeOverrides[code].writer : row->writer;
}

// Both members are replaced on every call. Passing null for one brings back the table's function,
// even if an earlier call had overridden it; passing null for both removes the override. A code
// out of range is ignored without an error.
void setEventBodyOverride(int code, eventBodyReader reader, eventBodyWriter writer) {
    if (code < 1 || code > EVENT_TYPE_MAX)
        return;
    evTypeOverrides[code].reader = reader;
    evTypeOverrides[code].writer = writer;
}

// Expects rec->type to be set and cursor to stand at the body, as decryptLine leaves them. The
// outcome is reported through zjqerrno alone. With a null rec or a type without a reader nothing
// is read and zjqerrno keeps its earlier value, so a caller that needs to notice this must check
// for a reader itself.
void readEventRecord(char *cursor, logRec *rec) {
    if (!rec)
        return;
    const eventBodyReader reader = eventReaderOf(rec->type);
    if (!reader)
        return;
    // The reader was chosen above, so an override for type 44 is timed as well.
    if (rec->type == 44) {
        // The largest record of the log: its reading is timed.
        timedCall(1, &evTypeJobModSite, "readJobMod", [&] { zjqerrno = reader(cursor, rec); });
        // Without this return the body would be read a second time into the same record.
        return;
    }
    zjqerrno = reader(cursor, rec);
}
