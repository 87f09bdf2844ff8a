// The event record: one line of an event file as the library holds it, with
// the head (version text, type code, event time) and the per-type body.
#pragma once

#include <cstdint>
#include <cstdio>

#include "batchlib/events/calendar_records.h"
#include "batchlib/events/chkpnt_records.h"
#include "batchlib/events/chunk_records.h"
#include "batchlib/events/control_records.h"
#include "batchlib/events/daemon_records.h"
#include "batchlib/events/data_stage_record.h"
#include "batchlib/events/ext_msg_records.h"
#include "batchlib/events/fanout_records.h"
#include "batchlib/events/force_record.h"
#include "batchlib/events/forward_records.h"
#include "batchlib/events/group_records.h"
#include "batchlib/events/host_records.h"
#include "batchlib/events/job_modify_record.h"
#include "batchlib/events/job_new_record.h"
#include "batchlib/events/job_provision_record.h"
#include "batchlib/events/job_start_record.h"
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

// The bodies of the event types.  Each record family adds its own member as
// its reader and writer land; a type without a member keeps a zeroed body.
union logBody {
    std::uint8_t none;
    jobNewLog jobNew;                    // JOB_NEW, JOB_MODIFY
    jobModLog jobMod;                    // JOB_MODIFY2
    qhbStartLog qhbStart;                // QHB_START
    qhbDieLog qhbDie;                    // QHB_DIE
    logSwitchLog logSwitch;              // LOG_SWITCH
    calendarLog calendar;                // CAL_NEW, CAL_MODIFY, CAL_DELETE, CAL_UNDELETE
    jgrpLog jgrp;                        // GRP_ADD, GRP_MOD
    jgrpCtrlLog jgrpCtrl;                // GRP_CTRL
    jgrpStatusLog jgrpStatus;            // GRP_STATUS
    queueCtrlLog queueCtrl;              // QUEUE_CTRL
    hostCtrlLog hostCtrl;                // HOST_CTRL
    hgHostCtrlLog hgHostCtrl;            // EVENT_HGHOST_CTRL
    hostClosureLockLog hostClosureLock;  // HOST_CLOSURE_LOCK_ID_CTRL
    jobMsgLog jobMsg;                    // JOB_MSG
    jobMsgAckLog jobMsgAck;              // JOB_MSG_ACK
    requeueLog requeue;                  // JOB_REQUEUE
    jobCleanLog jobClean;                // JOB_CLEAN
    jobExceptionLog jobException;        // JOB_EXCEPTION
    unfulfillLog unfulfill;              // UNFULFILL
    loadIndexLog loadIndex;              // LOAD_INDEX
    adrsvFinishLog adrsvFinish;          // EVENT_ADRSV_FINISH
    jobForwardLog jobForward;            // JOB_FORWARD
    jobAcceptLog jobAccept;              // JOB_ACCEPT
    statusAckLog statusAck;              // JOB_STAT_ACK
    jobAcceptAckLog jobAcceptAck;        // JOB_ACCEPTACK
    hostPowerStatusLog hostPowerStatus;  // HOST_POWER_STATUS
    jobProvHostLog jobProvHost;          // JOB_PROV_HOST
    attrChangeLog attrChange;            // ATTR_CREATE, ATTR_DELETE
    attrInfoLog attrInfo;                // ATTR_INFO
    jobStartLog jobStart;                // JOB_START, PRE_EXEC_START, JOB_ROUTE
    jobStartAcceptLog jobStartAccept;
    jobExecuteLog jobExecute;
    jobProvisionStartLog jobProvisionStart;
    jobProvisionEndLog jobProvisionEnd;
    jobSwitchLog jobSwitch;                          // JOB_SWITCH
    jobSwitch2Log jobSwitch2;                        // JOB_SWITCH2
    jobMoveLog jobMove;                              // JOB_MOVE
    jobStatusLog jobStatus;                          // JOB_STATUS
    qndJobStatusLog qndJobStatus;                    // QND_JOB_STATUS
    unreportedStatusLog unreportedStatus;            // QND_UNREPORTED_STATUS
    qndAsyncStatusReqLog qndAsyncStatusReq;          // QND_ASYNC_JOB_STATUS_REQ
    qndAsyncStatusReplyLog qndAsyncStatusReply;      // QND_ASYNC_JOB_STATUS_REPLY
    qndJobStartAcceptLog qndJobStartAccept;          // QND_JOB_START_ACCEPT
    chkpntLog chkpnt;                                // CHKPNT
    migLog mig;                                      // MIG
    signalLog signal;                                // JOB_SIGNAL
    jobSigactLog jobSigact;                          // JOB_SIGACT
    jobForceLog jobForce;                            // JOB_FORCE
    jobFanoutInfoLog jobFanoutInfo;                  // JOB_FANOUT_INFO
    migTimeoutLog migTimeout;                        // MIG_TIMEOUT
    jobFinishLog jobFinish;                          // JOB_FINISH
    taskFinishLog taskFinish;                        // TASK_FINISH
    jobResizeRequestLog jobResizeRequest;            // JOB_RESIZE_REQUEST
    jobResizeNotifyStartLog jobResizeNotifyStart;    // JOB_RESIZE_NOTIFY_START
    jobResizeNotifyAcceptLog jobResizeNotifyAccept;  // JOB_RESIZE_NOTIFY_ACCEPT
    jobResizeNotifyDoneLog jobResizeNotifyDone;      // JOB_RESIZE_NOTIFY_DONE
    jobResizeCancelLog jobResizeCancel;              // JOB_RESIZE_CANCEL
    jobResizeReleaseLog jobResizeRelease;            // JOB_RESIZE_RELEASE
    jobResizeLog jobResize;                          // JOB_RESIZE
    jobDataStageLog jobDataStage;                    // JOB_DATA_STAGE
    jobSetAttrLog jobSetAttr;                        // JOB_ATTR_SET
    jobExternalMsgLog jobExternalMsg;                // JOB_EXT_MSG, JOB_ATTA_DATA
    jobOccupyReqLog jobOccupyReq;                    // JOB_OCCUPY_REQ
    jobVacatedLog jobVacated;                        // JOB_VACATED
    jobChunkLog jobChunk;                            // JOB_CHUNK
    cpuProfileLog cpuProfile;                        // CPUPROFILE_STATUS
};

struct logRec {
    char version[12];  // the head's version text, at most 11 characters
    std::int32_t type;
    std::int64_t eventTime;
    logBody body;
};

// Limits of the head as the readers enforce them.
constexpr int EVENT_NAME_MAX = 59;     // characters of an event name
constexpr int EVENT_VERSION_MAX = 11;  // characters of a version text
constexpr int EVENT_MSG_SIZE = 1024;   // bytes of the diagnostic text

// The newest record layout; every writer writes it and names it in the head.
constexpr const char *EVENT_NEWEST_VERSION = "10.108";

// A body reader of the type table: reads the body at cursor into the body
// member of rec that belongs to rec->type; 0, 46, 55 or another batch error.
using eventBodyReader = int (*)(char *cursor, logRec *rec);
// A body writer: writes the body of rec, each field behind one blank, and
// the line end; 0 or the batch error of the failure (54 for a failed write).
using eventBodyWriter = int (*)(FILE *fp, const logRec *rec);
// A release routine of the record release table.
using eventBodyRelease = void (*)(logRec *rec);
