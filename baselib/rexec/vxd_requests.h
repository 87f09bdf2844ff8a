// The requests a client sends to the remote-execution daemon: task start,
// environment, terminal settings, signals, working directory, the task value
// query, resource usage and request 106, and the ticket forwarding that the
// environment request may carry.
//
// A routine that takes a host uses the host's connection, opening one with
// vxdConnectDefault unless it says the connection must exist, and reads the
// pending connect acknowledgement before its first request.  A failed send
// closes the socket and drops the connection.  Results: 0 (or a value), -1
// (or null) with qwzerrno set.
#pragma once

#include <sys/time.h>

#include "baselib/rexec/vxd_xdr.h"
#include "baselib/runtime/job_rusage.h"

struct vxdWaiter;

// Options of the signal and usage requests.
constexpr int VXD_OPT_TASK_ID = 0x1;    // the id is a task ID of this client
constexpr int VXD_OPT_VERBATIM = 0x2;   // the id is used unchanged
constexpr int VXD_OPT_KEEP_CONN = 0x4;  // keep the connection on a failed signal

// Sends a task start (code 3 or 104) on sock.  The mask field is set to the
// process's file-creation mask and every limit to unlimited.  With listenSock
// the daemon's call-back connection is accepted in its place (time-out or
// none).  The reply is not read here.  0 or -1.
int vxdStartTask(int sock, int opCode, vxdTaskReq *req, int *listenSock, timeval *timeout);

// Sends env (null-terminated) to host's daemon: mode 1 acknowledged (request
// 4, the acknowledgement is read), mode 2 not (request 14).  A null env does
// nothing.  0 or -1.
int rsetenv_(const char *host, char **env, int mode);

// Sends the whole process environment with mode 1, first setting
// ZQV_ENCODED_TGT_DATA when ZJQ_KRB_TGT_FWD is y or Y.
int vxdSendEnvironment(const char *host);

// Fills the terminal record once per process and sends it on sock: request 15
// when async, else 5 (whose acknowledgement the caller reads).  The modes
// come from standard output when useStdout is set.  0 or -1.
int vxdTerminalRequest(int sock, int useStdout, int stdoutNotTty, int async);
// vxdTerminalRequest with the acknowledged code.
int vxdTerminalRequestSync(int sock, int useStdout, int stdoutNotTty);

// Sends the terminal settings to host's daemon unless neither standard input
// nor standard output is a terminal (then 0, nothing sent).  The synchronous
// form reads the acknowledgement.
int vxdSendTerminal(const char *host, int async);
int vxdSendTerminalSync(const char *host);
int vxdSendTerminalAsync(const char *host);

// Signals remote tasks.  options: VXD_OPT_TASK_ID, VXD_OPT_VERBATIM,
// VXD_OPT_KEEP_CONN.  The host's connection must exist (42).  A signal
// outside 0..19 or options without an id kind give 3 before anything is sent.
int vxdSignalRequest(const char *host, int id, int sig, int options, timeval *timeout);
// Options 0 mean VXD_OPT_TASK_ID.  Without a host, id 0 goes to every
// connected host, stopping at the first failure.
int vxdSignalHost(const char *host, int id, int sig, int options);
// Task ID 0 signals every connected host; otherwise the task's host.
int vxdSignalTask(int taskId, int sig);

// Changes the remote working directory; it must be absolute ("/...", "x:...",
// or "\\\\..."), else 3 without sending.  0; -2 when the daemon says the
// directory may not be accessible (qwzerrno 55); -1.
int vxdChdir(const char *host, const char *dir);

// Request 9: sends {task ID, value} and returns the second int of the reply.
int vxdReq9Task(int taskId);
// Returns the waiter; the reply's value goes to *result.
vxdWaiter *vxdReq9TaskAsync(int taskId, int *result);
int vxdReq9Sock(int sock, int taskId, int value);

// Request 10: the resource usage of a task of this client (options 0 or bit 0:
// the id is a task ID, else passed unchanged) or of an id on a host.  The
// usage record is the caller's; the done routine (may be null) runs when the
// reply has been decoded.
int vxdTaskUsage(int taskId, jRusage *usage, int options);
vxdWaiter *vxdTaskUsageAsync(int taskId, jRusage *usage, int (*done)(vxdWaiter *, void *),
                             void *userData, int options);
int vxdUsageById(const char *host, int id, jRusage *usage, int options);
int vxdUsageByIdTimed(const char *host, int id, jRusage *usage, int options, timeval *timeout);
vxdWaiter *vxdUsageByIdAsync(const char *host, int taskId, int id, jRusage *usage,
                             int (*done)(vxdWaiter *, void *), void *userData);

// Sends a text to host's daemon and reads the acknowledgement; a connection
// opened for the call is closed afterwards.  0 or -1.
int vxdRequest106(const char *host, const char *text);

// Test seams: the terminal test of standard input and output (isatty when
// null), and forgetting the terminal record filled once per process.
using vxdTtyProbe = int (*)(int fd);
void setVxdTtyProbe_(vxdTtyProbe probe);
void vxdResetTerminal_();

// Sets ZQV_ENCODED_TGT_DATA to the forwardable ticket-granting ticket as
// text (empty when any step fails); always 0.
int base_setTGTdataenv();
