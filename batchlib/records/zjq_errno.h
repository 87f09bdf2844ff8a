// The batch library's process-wide error number and the named values the
// library code sets.  The texts of all 872 numbers are looked up through
// batchlib/client/errors.h.
#pragma once

extern int zjqerrno;

// The address of zjqerrno.
int *zjq_errnoAddr();

enum ZjqErrno {
    ZJQE_NO_ERROR = 0,
    ZJQE_NO_JOB = 1,
    ZJQE_PERMISSION = 17,
    ZJQE_BAD_QUEUE = 18,
    ZJQE_BAD_HOST = 23,
    ZJQE_BAD_GROUP = 28,
    ZJQE_BAD_CHKLOG = 32,
    ZJQE_BAD_ARG = 35,
    ZJQE_BAD_TIME = 36,
    ZJQE_START_TIME = 37,
    ZJQE_UNKNOWN_EVENT = 45,
    ZJQE_EVENT_FORMAT = 46,
    ZJQE_EOF = 47,
    ZJQE_QHB_INTERNAL = 50,
    ZJQE_INTERNAL = 52,
    ZJQE_QWZ_LIB = 53,
    ZJQE_SYS_CALL = 54,
    ZJQE_NO_MEM = 55,
    ZJQE_SERVICE = 56,
    ZJQE_NO_ENV = 57,
    ZJQE_PROTOCOL = 60,
    ZJQE_XDR = 61,
    ZJQE_MSG_TIMEOUT = 63,
    ZJQE_CONN_TIMEOUT = 64,
    ZJQE_CONN_REFUSED = 65,
    ZJQE_NOT_CONNECTED = 67,
    ZJQE_BAD_CLUSTER = 83,
    ZJQE_BAD_RESREQ = 95,
    ZJQE_ERROR_97 = 97,
    ZJQE_ERROR_98 = 98,
    ZJQE_BAD_JOBGROUP = 129,
    ZJQE_BAD_REGEX = 249,
    ZJQE_DESC_TOO_LONG = 410,
    ZJQE_LIVE_REJECTED = 431,
    ZJQE_NO_MATCH_JOB = 463,
    ZJQE_EMBEDDED_CMD = 473,
    ZJQE_BAD_HOSTFILE_ACCESS = 653,
    ZJQE_BAD_HOSTFILE_FORMAT = 654,
    ZJQE_BAD_GPU_REQ = 755,
    ZJQE_EXT_LIB = 865,
    ZJQE_NERR = 872  // one past the last number with a text
};
