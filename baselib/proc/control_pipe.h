// Control pipes of processes and jobs: signal requests from other processes.
//
// On Linux a control pipe is a Unix-domain socket of type SOCK_SEQPACKET,
// which keeps one message per write as a message-mode pipe does, at the
// socket path that namedPipeSocketPath gives the pipe name ("\\.\pipe\NAME"
// is <pipe folder>/NAME, "\\HOST\pipe\NAME" <pipe folder>/HOST/NAME).  Only
// local sockets exist, so a pipe of another host does not open.  A full
// listen backlog is a busy pipe.  The client's identity comes from
// SO_PEERCRED and the user database.
#pragma once

#include <cstddef>
#include <cstdint>

#include "baselib/runtime/job_rusage.h"
#include "winlib/win_handles.h"

// Prefixes and format of the control-pipe names.
inline constexpr const char *PROC_CNTL_PIPE_PREFIX = "ZQVPTCntl";
inline constexpr const char *JOB_CNTL_PIPE_PREFIX = "ZQVJobCntl";
inline constexpr const char *CNTL_PIPE_NAME_FORMAT = "\\\\.\\pipe\\%s.%d";
inline constexpr const char *CNTL_PIPE_HOST_NAME_FORMAT = "\\\\%s\\pipe\\%s.%d";

// Protocol numbers.
constexpr int CNTL_REQ = 1024;         // "1024 code argument"
constexpr int CNTL_REQ_EXCEPT = 1033;  // "1033 code argument pid-to-spare"
constexpr int CNTL_REPLY = 1025;       // "1025 status"
constexpr int CNTL_USAGE = 1026;       // request code: the job's usage
constexpr int CNTL_NOTHING = 1027;     // nothing to do
constexpr int CNTL_DENIED = 1028;      // the asking user is not allowed
constexpr int CNTL_FAILED = 1029;
constexpr int CNTL_BAD_REQ = 1030;
constexpr int CNTL_SEND_USAGE = 1031;  // "1025 1031": send the usage block
constexpr int CNTL_JOB_ENDED = 1032;   // the job ended while a kill waited

// The option of sigCntlRequest_ and procGetRusage_ that names a job pipe.
constexpr int CNTL_OPT_JOB = 0x10000000;

// Largest message of a request or reply, its terminator included.
constexpr int CNTL_MSG_MAX = 64;

// The usage block of a job: a size word S, then S bytes.  A job of more
// processes than this is not reported; a larger size word is refused before
// anything is allocated.
constexpr int JRUSAGE_BLOCK_MAX_PIDS = 65536;
constexpr int jRusageBlockSize(int npids) {
    return 156 + 16 * npids;
}
constexpr int JRUSAGE_BLOCK_MAX_SIZE = jRusageBlockSize(JRUSAGE_BLOCK_MAX_PIDS);

// Creates the named control pipe (listening, not blocking); the pipe handle
// or null.  The caller closes it with closeCntlPipe_.
win::HANDLE createCntlPipe_(const char *name);
// Closes the pipe and removes its socket.
void closeCntlPipe_(win::HANDLE pipe);

// Sends a request to the control pipe of a process (or a job with
// CNTL_OPT_JOB) on the host (null: this host).  0 when carried out; 1025
// when the status was another value than the code; 1029 on a failed
// exchange; 1030 for a usage request without a record; -1 when the pipe
// cannot be opened.  Code 0 only tests that the pipe opens.
int sigCntlRequest_(const char *host, int number, int exceptPid, int code, jRusage *usage,
                    int argument, int options);

// Signals a process or job: 0 when carried out, -1 otherwise, 3 for a
// signal outside 0..31.
int procSendSignal_(int number, int exceptPid, int sig, int argument, int options);
int procSendSignalSimple_(int number, int sig, int argument, int options);

// The usage of a job (options CNTL_OPT_JOB): 0, or -1.  The caller frees the
// record's arrays.
int procGetRusage_(int number, jRusage *usage, int options);

// Serves at most one waiting request on the pipe; the served request's
// result when positive, -1 when it was -1, else 0 (also with no client).
int sigCntlPipeChk(win::HANDLE pipe, int procPipe);

// Serves one request on a connected pipe: the operation's result, -1 on a
// read or user-check failure, 0 otherwise.
int sigCntlServe(win::HANDLE conn, int procPipe);

// Checks the connected client's user against the two allowed names: 0
// allowed, 1 denied, -1 when its identity cannot be read.
int checkPipeClientUser_(win::HANDLE conn, const char *user1, const char *user2);

// Sends the job's usage block on a connected job pipe: 4, or -1.
int jobCntlUsage(win::HANDLE conn, char *buf);

// Packs the usage block body (the bytes after the size word) into buf,
// which holds jRusageBlockSize(usage->npids) bytes; 0.
int setJRusageToBuf(const jRusage *usage, char *buf);

// Unpacks a usage block body of size bytes into *usage (arrays newly
// allocated, the caller frees them); no field beyond size is read.  0, or -1
// when memory is short or the body is inconsistent.
int setBufToJRusage(const char *body, int size, jRusage *usage);

// Frees the arrays of a usage record and clears their counts.
void freeJRusageLists_(jRusage *usage);

// A request text's fields: type, code, argument and the process to spare
// (0 without).  1 for a well-formed 1024 or 1033 request, 0 otherwise.
int parseCntlRequest_(const char *msg, std::size_t len, int *type, int *code, int *argument,
                      int *exceptPid);
