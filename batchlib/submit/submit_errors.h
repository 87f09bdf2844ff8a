// The batch error numbers the submission client sets beyond the named ones
// of the error enumeration.
#pragma once

enum SubmitErrno {
    ZJQE_SUB_TERM_BEFORE_BEGIN = 37,  // "Start time is later than termination time"
    ZJQE_SUB_EMPTY_JOB = 40,          // "Empty job"
    ZJQE_SUB_SIGNAL = 41,             // "Signal not supported"
    ZJQE_SUB_JOB_NAME = 42,           // "Bad job name"
    ZJQE_SUB_WARN_TIME = 187,
    ZJQE_SUB_WARN_ACTION = 224,
    ZJQE_SUB_EXTSCHED = 225,
    ZJQE_SUB_PEND_THRESHOLD = 229,
    ZJQE_SUB_SPOOL_DISABLED = 265,
    ZJQE_SUB_CWD_TOO_LONG = 291,
    ZJQE_SUB_EXIT_VALUE_RANGE = 296,
    ZJQE_SUB_EXIT_VALUE_REPEAT = 297,
    ZJQE_SUB_EXIT_VALUE_NONE = 298,
    ZJQE_SUB_NOTIFY_CMD = 356,
    ZJQE_SUB_NETWORK_CHKPNT = 600,
    ZJQE_SUB_HOSTFILE_USER = 657,
    ZJQE_SUB_HOSTFILE_HPC = 685,
    ZJQE_SUB_DATA_REQ = 718,
    ZJQE_SUB_ORPHAN_NO_DEPEND = 725,
    ZJQE_SUB_ACTIVE_THRESHOLD = 746,
    ZJQE_SUB_GPU_OLD_SYNTAX = 759,
    ZJQE_SUB_GPU_NO_SYNTAX = 760,
    ZJQE_SUB_PEND_SLOTS_THRESHOLD = 764,
    ZJQE_SUB_EXCLUDE_DEFAULT_GROUP = 829,
    ZJQE_SUB_EXCLUDE_AND_GROUP = 830,
};
