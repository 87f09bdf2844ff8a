// The batch parameter record (reply body of opcode 20): its older members as
// fixed, version-gated fields and its newer members, which travel as one
// keyword/value list from version 19 on.
#pragma once

#include <rpc/xdr.h>

#include <cstdint>

#include "baselib/conf/pkvps.h"
#include "baselib/xdr/header.h"

// The cluster's batch configuration.  Text members are owned heap texts;
// integer members use 2147483647 for "not defined", float members
// 2147483648.0.  The fixed members come first, in their wire order; the
// keyword members follow in the order of the keyword table
// (batch_param_keys.h).
struct batchParamRec {
    // ---- fixed part ----
    char *DEFAULT_QUEUE;
    char *DEFAULT_HOST_SPEC;
    int QHB_SLEEP_TIME;
    int QND_SLEEP_TIME;
    int JOB_ACCEPT_INTERVAL;  // the number; its unit is jobAcceptIntervalUnit
    int MAX_RETRY;
    int MAX_QND_FAIL;
    int PREEM_PERIOD;
    int CLEAN_PERIOD;
    int MAX_JOB_NUM;
    float HIST_HOURS;
    int PG_SUSP_IT;
    char *DEFAULT_PROJECT;
    int MAX_JOB_ARRAY_SIZE;
    int JOB_TERMINATE_INTERVAL;
    int DISABLE_UACCT_MAP;  // 0 or 1
    int FY_START;           // configured month minus 1
    int ENFORCE_FAIRSHARE_PROJ;
    char *JOB_SPOOL_DIR;
    int MAX_USER_PRIORITY;
    int JOB_PRIORITY_OVER_TIME;   // first value
    int JOB_PRIORITY_OVER_TIME2;  // second value
    char *JOB_ATTA_DIR;
    int MAX_JOB_MSG_NUM;
    int MAX_JOB_ATTA_SIZE;
    int QHB_REFRESH_TIME;  // first value, 5..300
    int QLK_RUSAGE_UPDATE_INTERVAL;
    char *SYSTEM_MAPPING_ACCOUNT;
    int MAX_JOBID;
    char *PREEMPTABLE_RESOURCES;
    int PREEMPTION_WAIT_TIME;
    int MAX_ACCT_ARCHIVE_FILE;
    int ACCT_ARCHIVE_AGE;
    int ACCT_ARCHIVE_SIZE;
    int NQS_QUEUES_FLAGS;
    int NQS_REQUESTS_FLAGS;
    int MAX_PREEXEC_RETRY;  // also set by REMOTE_MAX_PREEXEC_RETRY
    int ENABLE_AUTOADJUST;
    int AUTOADJUST_AT_NUM_PEND;
    float AUTOADJUST_AT_PERCENT;
    int JOB_DEP_LAST_SUB;
    float RUN_TIME_FACTOR;
    int SHARED_RESOURCE_UPDATE_FACTOR;
    float RUN_JOB_FACTOR;
    float CPU_TIME_FACTOR;
    float COMMITTED_RUN_TIME_FACTOR;
    int ENABLE_HIST_RUN_TIME;
    int QLK_RECLAIM_DELAY;
    int SLOT_RESOURCE_RESERVE;  // also the RESOURCE_RESERVE_PER_SLOT/TASK settings
    int CHUNK_JOB_DURATION;     // seconds
    int USER_ADVANCE_RESERVATION;
    int ENABLE_USER_RESUME;
    int JOB_SCHEDULING_INTERVAL;
    int PEND_REASON_MAX_JOBS;
    int PEND_REASON_UPDATE_INTERVAL;
    int QLK_PENDING_REASON_UPDATE_INTERVAL;
    int QLK_PENDING_REASON_PKG_SIZE;
    int NO_PREEMPT_RUN_TIME;
    int NO_PREEMPT_FINISH_TIME;
    char *ACCT_ARCHIVE_TIME;
    int ABS_RUNLIMIT;
    int JOB_EXIT_RATE_DURATION;   // first value
    int JOB_EXIT_RATE_DURATION2;  // second value
    int SUB_TRY_INTERVAL;
    int MAX_PEND_JOBS;
    int MAX_CONCURRENT_JOB_QUERY;
    int MIN_SWITCH_PERIOD;
    int CONDENSE_PENDING_REASONS;
    int PARALLEL_SCHED_BY_SLOT;         // 0 or 1
    int JOB_POSITION_CONTROL_BY_ADMIN;  // 0 or 1
    int PREEMPT_FOR;
    int DETECT_IDLE_JOB_AFTER;
    int MAX_INFO_DIRS;
    int MAX_QND_CONNS;
    int EVENT_UPDATE_INTERVAL;
    int minQhbRefreshTime;  // second value, 0..300
    char *DEFAULT_APPLICATION;
    char *EVENT_STREAM_FILE;
    int ENABLE_EVENT_STREAM;
    int MAX_EVENT_STREAM_SIZE;
    int ZJQ_SYNC_HOST_STAT_HXD;
    char *ENABLE_DEFAULT_ZAN_SLA;
    int SLA_TIMER;
    int QHB_ZAN_TIME2LIVE;
    int QHB_ZAN_CONNECT_TIMEOUT;
    int QHB_ZAN_READ_TIMEOUT;
    int QHB_USE_ZAN_MXJ;
    int QHB_ZAN_RECLAIM_BY_QUEUE;
    char *QHB_QUERY_CPUS;
    int MAX_JOBINFO_QUERY_PERIOD;
    char *EXIT_RATE_TYPE;
    float GLOBAL_EXIT_RATE;
    int ENABLE_EXIT_RATE_PER_SLOT;
    int SCHED_METRIC_ENABLE;
    int SCHED_METRIC_SAMPLE_PERIOD;
    int jobAcceptIntervalUnit;  // 0 no suffix, 1 seconds, 2 minutes
    // ---- keyword part ----
    int LOCAL_MAX_PREEXEC_RETRY;
    int MAX_PEND_SLOTS;
    int ZJQ_STOP_ASKING_LICENSES_TO_QWZ;
    int EXPIRED_TIME;
    int DEFAULT_SLA_VELOCITY;
    int NEWJOB_REFRESH;
    int PREEMPT_JOBTYPE;
    char *DEFAULT_JOBGROUP;
    int JOB_RUNLIMIT_RATIO;
    int JOB_INCLUDE_POSTPROC;
    int JOB_POSTPROC_TIMEOUT;
    int SPRUN_UPDATE_SUMMARY_INTERVAL;
    int SPRUN_UPDATE_SUMMARY_BY_TASK;
    int SPRUN_REQUEUE_LIMIT;
    int SPRUN_RETRY_LIMIT;
    int SPRUN_MAX_TASKS;
    int SPRUN_MAX_RUNTIME;
    char *SPRUN_ACCT_DIR;
    int JOB_GROUP_CLEAN;
    int MAX_JOB_PREEMPT;
    int MAX_JOB_REQUEUE;
    int NO_PREEMPT_RUN_TIME_PERCENT;
    int NO_PREEMPT_FINISH_TIME_PERCENT;
    int SLOT_RESERVE_JLU_QLIMIT;
    int THRESHOLD_JOBS_DISPATCHED_PER_SESSION;
    int USE_SUSP_SLOTS;
    int MAX_EVENT_STREAM_FILE_NUMBER;
    int PRIVILEGED_USER_FORCE_VQTERM;
    int QLK_SCHEDULING_ENHANCE;
    int QLK_UPDATE_INTERVAL;
    int ENABLE_HOST_INTERSECTION;
    int ENFORCE_ONE_UG_LIMITS;
    char *COMPUTE_UNIT_TYPES;
    float FAIRSHARE_ADJUSTMENT_FACTOR;
    int SIM_CPU_FACTOR;
    int EXTEND_JOB_EXCEPTION_NOTIFY;
    char *PREEXEC_EXCLUDE_HOST_EXIT_VALUES;
    int RUN_TIME_DECAY;
    int ADVRSV_USER_LIMIT;
    int NO_PREEMPT_INTERVAL;
    int MAX_TOTAL_TIME_PREEMPT;
    int VQLIVE_DUPLICATE_UNIX_UG;
    int STRICT_UG_CONTROL;
    char *DEFAULT_USER_GROUP;
    int ENFORCE_UG_TREE;
    int PREEMPT_DELAY;
    int JOB_PREPROC_TIMEOUT;
    char *ALLOW_EVENT_TYPE;
    int RUNTIME_LOG_INTERVAL;
    char *GROUP_PEND_JOBS_BY;
    char *PENDING_REASONS_EXCLUDE;
    char *PENDING_TIME_RANKING;
    int INCLUDE_DETAIL_REASONS;
    char *PENDING_REASONS_TMP_DIR;
    int REMOVE_HUNG_JOBS_FOR;
    char *QKW_RES_RATIO;
    int QKW_RES_UPDATE_INTERVAL;
    int DEP_JOBS_EVAL;
    float FWD_PEND_JOB_FACTOR;
    int SCHEDULER_THREADS;
    char *VQSHOW_RES_REQ_DISPLAY;
    int JOB_SWITCH2_EVENT;
    char *ENABLE_DIAGNOSE;
    char *DIAGNOSE_LOGDIR;
    char *QLK_RESOURCE_MATCHING_CRITERIA;
    int XMEMBERS_UPDATE_INTERVAL;
    int XMEMBERS_UPDATE_INTERVAL_UNIT;
    int SCHED_PER_JOB_SORT;
    char *DEFAULT_JOB_CWD;
    int JOB_CWD_TTL;
    int VYQ_VMJOB_MEM_REQ;
    int VYQ_VM_MEMSIZE_STEP;
    int VYQ_JOB_DISPATCH_RETRY_NUM;
    int VYQ_JOBVM_RESTORE_DELAY_TIME;
    int VYQ_PERMIT_ALTERNATIVE_RESREQ;
    char *DEFAULT_JOB_OUTDIR;
    int VQMOVE_MODIFY_RUSAGE;
    int RESIZABLE_JOBS;
    int ZAN_SLOTBASED_VELOCITY_SLA;
    int RELEASE_MEM_FOR_SUSP_JOBS;
    int STRIPING_WITH_MINIMUM_NETWORK;
    int MAX_PROTOCOL_INSTANCES;
    int JOB_DISTRIBUTE_ON_HOST;
    char *DEFAULT_RESREQ_ORDER;
    int VYQ_TIMEOUT_WAITING_QND_START;
    int MAX_CONCURRENT_QUERY;
    int CLEAN_PERIOD_DONE;
    int POWER_SUSPEND_TIMEOUT;
    char *REMOVE_HUNG_JOBS_FOR_STR;
    int POWER_STATUS_LOG_MAX;
    int POWER_ON_WAIT;
    char *POWER_SUSPEND_CMD;
    char *POWER_RESUME_CMD;
    char *POWER_RESET_CMD;
    int MAX_JOB_PREEMPT_RESET;
    int SECURE_JOB_INFO_LEVEL;
    int ENABLE_JOB_INFO_BY_ADMIN_ROLE;
    int SECURE_INFODIR_USER_ACCESS;
    char *PERFORMANCE_THRESHOLD_FILE;
    int ORPHAN_JOB_TERM_GRACE_PERIOD;
    int LOCAL_MAX_PREEXEC_RETRY_ACTION;
    int VRX_UPDATE_SUMMARY_INTERVAL;
    int VYQ_HOST_DEFRAG_MAX_CONCURRENT_NUM_JOBS;
    int VYQ_HOST_DEFRAG_ACCT_DISABLE;
    int ADAPTIVE_CHUNKING;
    int QLK_SORT_BY_SUBMIT_TIME;
    int ESTIMATOR_MAX_TIME_PREDICTION;
    int ESTIMATOR_MAX_JOBS_PREDICTION;
    int ESTIMATOR_MAX_RUNTIME_PREDICTION;
    int ESTIMATOR_SIM_MAX_STEP_TIME;
    int ESTIMATOR_MAX_JOBS_PER_REPORT;
    int ESTIMATOR_REPORT_INTERVAL;
    int ESTIMATOR_SIM_ROUND_UP_TIME;
    int ESTIMATOR_SIM_START_INTERVAL;
    int ELIGIBLE_PENDINFO_SNAPSHOT_INTERVAL;
    int TRACK_ELIGIBLE_PENDINFO;
    char *ESTIMATOR_CPUS;
    std::int64_t JOB_INFO_MEMORY_CACHE_SIZE;
    int JOB_INFO_EVENT_DUMP_INTERVAL;
    int RELAX_JOB_DISPATCH_ORDER;
    int MIN_ALLOC_REUSE_TIME;
    int MAX_ALLOC_REUSE_TIME;
    int RESIZABLE_JOBS_CMPND_RESREQ;
    int JOB_ARRAY_EVENTS_COMBINE;
    int MAX_JOB_RESERVED;
    int EVALUATE_JOB_DEPENDENCY_TIMEOUT;
    int DEFAULT_VQAWAIT_TIMEOUT;
    int EVALUATE_WAIT_CONDITION_TIMEOUT;
    float FWD_JOB_FACTOR;
    int XWARDEN_TRIGGER_INTERVAL;
    int PERSIST_LIVE_CONF;
    int ALLOCATION_PLANNER;
    int ALLOC_PLANNER_WINDOW;
    int ALLOC_PLANNER_MAX_TIME;
    int ENABLE_RESERVE;
    int PLAN_DELAY;
    int PLAN_MAX_JOBS;
    int ESTIMATED_RUNTIME;
    char *HOSTSPEC_ESTIMATED_RUNTIME;
    int RC_MAX_REQUESTS;
    int PLAN_RSCHED_TIME;
    int ENFORCE_SECURE_PATH;
    int AR_RUNLIMIT_CHECK;
    char *AR_AVAILABLE_STATUS;
    int AR_ACCESS_CHECK;
    int KILL_JOBS_OVER_RUNLIMIT_INTERVAL;
    int KILL_JOBS_OVER_RUNLIMIT_WAITTIME;
    float GPU_RUN_TIME_FACTOR;
    int ENABLE_GPU_HIST_RUN_TIME;
    int validSmtCount;
    int *validSmtList;
    int DOCKER_IMAGE_AFFINITY;
    int GPU_REQ_MERGE;
    int SHARE_HOSTS_FOR_COMPOUND_RESREQ;
    int KB_RECV_TIMEOUT;
    int ATTR_MAX_NUM;
    int ATTR_TTL;
    char *ATTR_CREATE_USERS;
    int SAME_JOB_AFFINITY;
    int SIMPLIFIED_GUARANTEE;
    int RSV_PREFER_GPU_HOSTS;
    int RELAX_JOB_DISPATCH_ORDER_SHARE;
    char *ROUNDUP_DIGITS;
    int JOB_DISPATCH_PACK_SIZE;
    int MAX_JOB_SCHEDULING_INTERVAL;
    char *RESCHED_UPON_QHX_SETUP_ERROR;
    int GLOBAL_LIMITS;
    int DEFAULT_RC_ACCOUNT_PER_PROJECT;
    int ENABLE_RC_ACCOUNT_REQUEST_BY_USER;
    int SCH_QRD_TIMEOUT;
    int MAX_IDLE_JOBS_REPORT;
    // ---- parameters file members the codec does not carry ----
    int RETRY_INTERVAL;
    int QCRIER_CHK_INTVL;
    int RUSAGE_UPDATE_RATE;
    int RUSAGE_UPDATE_PERCENT;
    int COND_CHECK_TIME;
    int EVENT_WATCH_TIME;
    int MAX_SCHED_STAY;
    int FRESH_PERIOD;
    int RSCHED_INTERVAL;
    std::int64_t EXCEPT_REPLAY_PERIOD;
    int JOB_RUN_TIMES;
    int DB_DEFAULT_INTVAL;
    int DB_HJOB_COUNT_INTVAL;
    int DB_QJOB_COUNT_INTVAL;
    int DB_UJOB_COUNT_INTVAL;
    int DB_JOB_RES_USAGE_INTVAL;
    int DB_LOAD_INTVAL;
    int DB_JOB_INFO_INTVAL;
    char *DB_SELECT_LOAD;
    int CHECK_PROJECT_UGRPMEMBERSHIP;
    int JOB_SYN_JGRP;
    int SCHE_RAW_LOAD;
    int PRE_EXEC_DELAY;
    float WAIT_TIME_FACTOR;
    int PEND_REASON_UPDATEALL_INTERVAL;
    int XWARDEN_TRIGGER_DURATION;
    int USE_SYMBOLIC_JOB_PRIORITY;
    int JOB_PRIORITY_MAPPING_ROUNDING;
    char *JOB_PRIORITY_MAPPING;
    int MAX_JOB_NAME_DEP;
    int LOG_RUNTIME_EST_EXCEEDED;
    int IGNORE_HOSTNAME_CHECK;
    int CU_INTERACTION_WITH_HOST_PREF;
    int LOG_JOB_SIGNAL_FOR_HOST_UNAVAIL;
    int DISABLE_STREAM_METRIC_LOG;
    float apsFactorLimit;  // upper bound of absolute-priority factors; no keyword sets it
};

// Codes the record for a peer of header version hdr->version.
//   Encode: the fixed fields, then (from version 19) pairs when not null;
//     pairs is normally the list convertParamInfoToPKVPs made of rec.
//   Decode: first releases the text members rec still holds; pairs, when not
//     null, receives the decoded list (the caller frees it with freePKVPs),
//     else a list of the codec's own is used and released.  Keyword members
//     get their defaults and then the values of the pairs.
//   Free: releases the text members of the fixed part.
// 1, or 0 at the first failed field (members decoded before stay in rec).
bool_t xdr_batchParamRec(XDR *xdrs, batchParamRec *rec, PKVPs *pairs, ZQVHeader *hdr);

// Releases every owned text and validSmtList of rec and clears
// them; the record itself stays with its owner.  Safe to run twice.
void freeBatchParamRec(batchParamRec *rec);
