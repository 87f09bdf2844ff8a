// The batch library's parameter table: every setting it reads is a named
// text value in batchParams, read by its fixed row number
// (batchParams[BT_ZJQ_SHAREDIR].value).  zjq_init fills it.
#pragma once

#include "baselib/conf/params.h"

// The rows of batchParams in their fixed order.
#define ZJQ_BATCH_PARAMS(X)                      \
    X(ZJQ_DEBUG)                                 \
    X(ZJQ_SHAREDIR)                              \
    X(ZJQ_QND_PORT)                              \
    X(ZJQ_QHB_PORT)                              \
    X(ZJQ_DEBUG_CMD)                             \
    X(ZJQ_TIME_CMD)                              \
    X(ZJQ_CMD_LOGDIR)                            \
    X(ZJQ_CMD_LOG_MASK)                          \
    X(ZQV_LOG_MASK)                              \
    X(ZJQ_API_CONNTIMEOUT)                       \
    X(ZJQ_API_RECVTIMEOUT)                       \
    X(ZQV_SERVERDIR)                             \
    X(ZJQ_MODE)                                  \
    X(ZJQ_SHORT_HOSTLIST)                        \
    X(ZJQ_QUERY_PORT)                            \
    X(ZQV_INTERACTIVE_STDERR)                    \
    X(ZJQ_LONG_MSGLIST)                          \
    X(ZJQ_32_PAREN_ESC)                          \
    X(ZJQ_SHORT_PROCINFO)                        \
    X(ZJQ_API_QUOTE_CMD)                         \
    X(ZQV_HPC_EXTENSIONS)                        \
    X(ZJQ_QHB_BUSY_MSG)                          \
    X(ZJQ_QHB_DOWN_MSG)                          \
    X(ZJQ_QHB_CONNECT_FAIL_MSG)                  \
    X(ZJQ_ENABLE_SUB_HANDSHAKE)                  \
    X(ZJQ_DISABLE_DEFAULT_SPOOL_DIR)             \
    X(ZQV_UNIT_FOR_LIMITS)                       \
    X(ZJQ_API_QUOTE_CMD_INVALID_CHARS)           \
    X(ZJQ_COMM_INTEGRITY_CHECK)                  \
    X(ZJQ_JOBID_DISP_LENGTH)                     \
    X(ZJQ_API_VERBOSE)                           \
    X(ZQV_QWIO_PORT_RANGE)                       \
    X(ZJQ_VQSHOW_CONSISTENT_EXIT_CODE)           \
    X(ZJQ_QDEALER_PORT)                          \
    X(ZQV_LIBDIR)                                \
    X(ZJQ_MAX_ASKED_HOSTS_NUMBER)                \
    X(ZJQ_QDEALER_HOST)                          \
    X(ZJQ_VQPOST_ERR_RETRY)                      \
    X(ZQV_CACHE_MASTER_NAME)                     \
    X(ZJQ_VQPOST_REJECT_COMMA)                   \
    X(ZJQ_DISPLAY_YEAR)                          \
    X(ZJQ_VQSHOW_DISPLAY_ENH)                    \
    X(ZQV_MASTER_LIST)                           \
    X(ZJQ_PACK_MXVET)                            \
    X(ZJQ_MAX_PACK_JOBS)                         \
    X(ZJQ_PACK_SKIP_ERROR)                       \
    X(ZJQ_VQSHOW_CONDENSED)                      \
    X(ZQV_QKW)                                   \
    X(ZJQ_QUERY_PORT_ENH)                        \
    X(ZJQ_QUERY_ENH)                             \
    X(ZJQ_VYQ_VQSHOW_DISABLE_HV_NAME)            \
    X(ZJQ_VQSHOW_DISPLAY_OLD_PGIDLIST)           \
    X(ZJQ_KRB_TGT_FWD)                           \
    X(ZJQ_KRB_LIB_PATH)                          \
    X(ZJQ_VYQ_DISP_PROVISION_TIME)               \
    X(ZJQ_XIDENT_EACH_SUBPACK)                   \
    X(ZJQ_QRD_PORT)                              \
    X(ZJQ_QRD_CLUSTER)                           \
    X(ZJQ_XVET_METHOD)                           \
    X(ZQV_FORWARD_USER_TGT)                      \
    X(ZJQ_VQSHOW_FORMAT)                         \
    X(ZQV_INCLUDE_CLUSTERNAME)                   \
    X(ZJQ_XIDENT_DATA_REUSE)                     \
    X(ZJQ_SUB_ADDITIONAL_REMOVAL_FROM_PARAMFILE) \
    X(ZJQ_VQSHOW_EXPAND_JOBID)                   \
    X(ZJQ_ENABLE_HPC_ALLOCATION)                 \
    X(ZJQ_DATA_SIGNATURE_CMD)                    \
    X(ZJQ_QUERY_RETRY_INTERVAL_STEP)             \
    X(ZJQ_QHB_QUERY_RETRY_MSG)                   \
    X(ZJQ_KRB_VELOS_LOAD_TNW_ZKT)                \
    X(ZJQ_SUPPRESS_CUSTOM_REASONS)               \
    X(ZJQ_VQSHOW_PENDREASON_LEVEL)               \
    X(ZJQ_XVET_SINGLE_QUOTE)                     \
    X(ZJQ_QLK_RECALLED_JOBS_HIDE)                \
    X(ZJQ_VQLEDGER_REQUEUE_JOB_DOUBLE_COUNTING)  \
    X(ZJQ_RESUME_ONLY_SUSPEND_JOB)               \
    X(ZJQ_VQAWAIT_REREG_INTERVAL)                \
    X(ZJQ_VQLINES_FORMAT)                        \
    X(ZJQ_VQNODES_FORMAT)                        \
    X(ZJQ_HMS_TIME_FORMAT)                       \
    X(ZQV_PROXY_HOSTS)                           \
    X(ZQV_PROXY_PORT)                            \
    X(ZQV_PROXY_BYPASS)                          \
    X(ZJQ_GPU_NEW_SYNTAX)                        \
    X(ZQV_UGROUP_TRANSFER)                       \
    X(ZJQ_QHX_JOBS)                              \
    X(ZJQ_QXW_DEFAULT)                           \
    X(ZJQ_STEP_CGROUP_DEFAULT)                   \
    X(ZJQ_EASY_PTILE)                            \
    X(ZQV_QUERY_VTG_FUNCTIONS)                   \
    X(ZQV_QUERY_VTG_SERVERS)                     \
    X(ZJQ_XREROUTE_METHOD)                       \
    X(ZQV_DATA_SSH_CMD)                          \
    X(ZQV_DATA_SCP_CMD)                          \
    X(ZJQ_DISPLAY_SCHED_PARAMS)                  \
    X(ZJQ_QHX_DEFAULT_SMT)                       \
    X(ZJQ_VQACCOUNTS_FORMAT)                     \
    X(ZQV_DATA_DO_CHECK)                         \
    X(ZQV_DATA_VQPOST_CHKSUM)                    \
    X(ZQV_DATA_NO_SSH_CHK_HOSTS)                 \
    X(ZJQ_KUBE_ENABLE)                           \
    X(ZQV_DISPLAY_RESOURCE_LOCATION)             \
    X(ZJQ_DISABLE_PACK_HCLOSE)                   \
    X(ZJQ_UNIT_FOR_JOBS_DISPLAY)                 \
    X(ZQV_AUTH_QUERY_COMMANDS)                   \
    X(ZJQ_KRB_IMPERSONATE)                       \
    X(ZQV_AUTH)

enum BatchParamRow {
#define ZJQ_BATCH_PARAM_ROW(n) BT_##n,
    ZJQ_BATCH_PARAMS(ZJQ_BATCH_PARAM_ROW)
#undef ZJQ_BATCH_PARAM_ROW
        BT_COUNT
};

// The batch table (BT_COUNT rows and the closing row with a null name).
extern confParamEnt batchParams[BT_COUNT + 1];
