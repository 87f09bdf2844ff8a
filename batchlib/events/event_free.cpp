#include "batchlib/events/event_free.h"

#include <cstdlib>

#include "batchlib/events/calendar_records.h"
#include "batchlib/events/chkpnt_records.h"
#include "batchlib/events/chunk_records.h"
#include "batchlib/events/control_records.h"
#include "batchlib/events/data_stage_record.h"
#include "batchlib/events/event_bodies.h"
#include "batchlib/events/event_types.h"
#include "batchlib/events/ext_msg_records.h"
#include "batchlib/events/fanout_records.h"
#include "batchlib/events/force_record.h"
#include "batchlib/events/forward_records.h"
#include "batchlib/events/group_records.h"
#include "batchlib/events/host_records.h"
#include "batchlib/events/job_modify_record.h"
#include "batchlib/events/job_new_record.h"
#include "batchlib/events/job_status_record.h"
#include "batchlib/events/job_switch_record.h"
#include "batchlib/events/load_index_records.h"
#include "batchlib/events/message_records.h"
#include "batchlib/events/occupy_records.h"
#include "batchlib/events/qnd_status_record.h"
#include "batchlib/events/requeue_records.h"
#include "batchlib/events/resize_records.h"
#include "batchlib/events/rsv_finish_record.h"
#include "batchlib/events/signal_records.h"
#include "batchlib/events/task_finish_record.h"

namespace {

// One release routine per type code; the types whose bodies own nothing
// have the empty entry.
// clang-format off
const eventBodyRelease eventReleaseTable[EVENT_TYPE_MAX + 1] = {
    freeEmptyLog,               // 0 (no name)
    freeJobNewLogRec,           // 1 JOB_NEW
    freeJobStartBody,           // 2 JOB_START
    freeJobStatusLogRec,        // 3 JOB_STATUS
    freeJobSwitchLogRec,        // 4 JOB_SWITCH
    freeJobMoveLogRec,          // 5 JOB_MOVE
    freeEmptyLog,               // 6 QUEUE_CTRL
    freeEmptyLog,               // 7 HOST_CTRL
    freeEmptyLog,               // 8 QHB_DIE
    freeEmptyLog,               // 9 UNFULFILL
    freeJobFinishLogRec,        // 10 JOB_FINISH
    freeLoadIndexLogRec,  // 11 LOAD_INDEX
    freeChkpntLogRec,  // 12 CHKPNT
    freeMigLogRec,  // 13 MIG
    freeJobStartBody,           // 14 PRE_EXEC_START
    freeEmptyLog,               // 15 QHB_START
    freeJobStartBody,           // 16 JOB_ROUTE
    freeJobNewLogRec,           // 17 JOB_MODIFY
    freeSignalLogRec,  // 18 JOB_SIGNAL
    freeCalendarLogRec,  // 19 CAL_NEW
    freeCalendarLogRec,  // 20 CAL_MODIFY
    freeCalendarLogRec,  // 21 CAL_DELETE
    freeJobForwardLogRec,  // 22 JOB_FORWARD
    freeJobAcceptLogRec,  // 23 JOB_ACCEPT
    freeStatusAckLogRec,  // 24 JOB_STAT_ACK
    freeJobExecuteBody,         // 25 JOB_EXECUTE
    freeJobMsgLogRec,  // 26 JOB_MSG
    freeJobMsgLogRec,  // 27 JOB_MSG_ACK
    freeEmptyLog,               // 28 JOB_REQUEUE
    freeJobOccupyReqLogRec,  // 29 JOB_OCCUPY_REQ
    freeEmptyLog,               // 30 JOB_VACATED
    freeEmptyLog,               // 31 (no name)
    freeJobSigactLogRec,  // 32 JOB_SIGACT
    freeEmptyLog,               // 33 (no name)
    freeQndJobStatusLogRec,     // 34 QND_JOB_STATUS
    freeJobStartAcceptBody,     // 35 JOB_START_ACCEPT
    freeCalendarLogRec,  // 36 CAL_UNDELETE
    freeJobCleanLogRec,  // 37 JOB_CLEAN
    freeEmptyLog,               // 38 JOB_EXCEPTION
    freeJgrpLogRec,  // 39 GRP_ADD
    freeJgrpLogRec,  // 40 GRP_MOD
    freeJgrpCtrlLogRec,  // 41 GRP_CTRL
    freeJobForceLogRec,  // 42 JOB_FORCE
    freeEmptyLog,               // 43 LOG_SWITCH
    freeJobModLogRec,           // 44 JOB_MODIFY2
    freeJgrpStatusLogRec,  // 45 GRP_STATUS
    freeEmptyLog,               // 46 JOB_ATTR_SET
    freeJobExternalMsgLogRec,  // 47 JOB_EXT_MSG
    freeJobAttaDataLogRec,  // 48 JOB_ATTA_DATA
    freeJobChunkLogRec,  // 49 JOB_CHUNK
    freeUnreportedStatusLogRec,  // 50 QND_UNREPORTED_STATUS
    freeAdrsvFinishLogRec,  // 51 EVENT_ADRSV_FINISH
    freeEmptyLog,               // 52 EVENT_HGHOST_CTRL
    freeEmptyLog,               // 53 CPUPROFILE_STATUS
    freeEmptyLog,               // 54 (no name)
    freeEmptyLog,               // 55 JOB_RUN_RUSAGE
    freeEmptyLog,               // 56 (no name)
    freeEmptyLog,               // 57 (no name)
    freeEmptyLog,               // 58 METRIC_LOG
    freeTaskFinishLogRec,       // 59 TASK_FINISH
    freeResizeNotifyStartLogRec,  // 60 JOB_RESIZE_NOTIFY_START
    freeEmptyLog,               // 61 JOB_RESIZE_NOTIFY_ACCEPT
    freeEmptyLog,               // 62 JOB_RESIZE_NOTIFY_DONE
    freeResizeReleaseLogRec,  // 63 JOB_RESIZE_RELEASE
    freeResizeCancelLogRec,  // 64 JOB_RESIZE_CANCEL
    freeResizeLogRec,  // 65 JOB_RESIZE
    freeEmptyLog,               // 66 (no name)
    freeEmptyLog,               // 67 (no name)
    freeEmptyLog,               // 68 JOB_FINISH2
    freeEmptyLog,               // 69 JOB_STARTLIMIT
    freeEmptyLog,               // 70 JOB_STATUS2
    freeEmptyLog,               // 71 JOB_PENDING_REASONS
    freeJobSwitch2LogRec,       // 72 JOB_SWITCH2
    freeJobAcceptAckLogRec,  // 73 JOB_ACCEPTACK
    freeJobProvisionStartBody,  // 74 JOB_PROVISION_START
    freeJobProvisionEndBody,    // 75 JOB_PROVISION_END
    freeJobFanoutInfoLogRec,  // 76 JOB_FANOUT_INFO
    freeHostPowerStatusLogRec,  // 77 HOST_POWER_STATUS
    freeProvHostLogRec,  // 78 JOB_PROV_HOST
    freeEmptyLog,               // 79 MIG_TIMEOUT
    freeQndAsyncStatusReqLogRec,  // 80 QND_ASYNC_JOB_STATUS_REQ
    freeEmptyLog,               // 81 QND_ASYNC_JOB_STATUS_REPLY
    freeEmptyLog,               // 82 QND_JOB_START_ACCEPT
    freeResizeRequestLogRec,  // 83 JOB_RESIZE_REQUEST
    freeDataStageLogRec,  // 84 JOB_DATA_STAGE
    freeHostClosureLockLogRec,  // 85 HOST_CLOSURE_LOCK_ID_CTRL
    freeAttrChangeLogRec,  // 86 ATTR_CREATE
    freeAttrChangeLogRec,  // 87 ATTR_DELETE
    freeAttrInfoLogRec,  // 88 ATTR_INFO
};
// clang-format on

}  // namespace

void freeEmptyLog(logRec *) {}

void freeLogRec(logRec *rec) {
    if (!rec || rec->type < 0 || rec->type > EVENT_TYPE_MAX)
        return;
    eventReleaseTable[rec->type](rec);
}

void freeAdrsvFinishRec(logRec *rec) {
    if (!rec || rec->type != 51)
        return;
    freeLogRec(rec);
    std::free(rec);
}

void freeHostClosureLockLog(hostClosureLockLog *body) {
    freeHostClosureLock(body);
}

void freeHostClosureLockRec(hostClosureLockLog *body) {
    if (!body)
        return;
    freeHostClosureLockLog(body);
    std::free(body);
}
