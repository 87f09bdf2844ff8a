// Remote command execution: starting a command on another host through its
// remote-execution daemon, with the interactive I/O program serving the
// task's input and output.
#pragma once

#include <cstdint>

// Options of qwz_rexecv.
constexpr int QWZ_REXEC_PTY = 0x1;          // the task uses a terminal
constexpr int QWZ_REXEC_TASK_PORT = 0x4;    // the task reports a listening port
constexpr int QWZ_REXEC_SHELL_MODE = 0x8;   // implies 0x1; I/O program mode "2"
constexpr int QWZ_REXEC_TASK_DATA = 0x10;   // the task's data comes through the connection
constexpr int QWZ_REXEC_NEG_TASKID = 0x40;  // the starting call tells the I/O program -ID
constexpr int QWZ_REXEC_ASYNC_TERM = 0x80;  // terminal settings without acknowledgement
constexpr int QWZ_REXEC_STDERR = 0x100;     // added with ZQV_INTERACTIVE_STDERR y

// Longest working-directory override.
constexpr int VXD_REMOTE_CWD_MAX = 1023;

// Starts argv on the host with the start request opCode (3 or 104); env, when
// given, is sent first (not acknowledged).  The I/O program is started by the
// first call of the process.  The task ID (1 for the first task), or -1 with
// qwzerrno set: 13 when there is no qwio in ZQV_SERVERDIR, 12 or 71 for a
// connect acknowledgement that does not come, 41 for no working directory, 7
// when the connection has no peer address, 2, 23, 75, or those of the
// connection and request layers.  A failure after the connection was made
// closes and drops it, except a failed start of the I/O program.
int qwz_rexecv(const char *host, char **argv, int options, char **env, int opCode);
// qwz_rexecv with request 3 / 104.
int qwzRexecvExec(const char *host, char **argv, int options, char **env);
int qwzRexecvExec104(const char *host, char **argv, int options, char **env);
// qwzRexecvExec with a copy of the process environment.
int qwzRexecvWithEnv(const char *host, char **argv, int options);

// Sets the working directory sent with every later task instead of the
// current one; null or empty clears it.  0, or -1 with qwzerrno 3 for a
// directory longer than VXD_REMOTE_CWD_MAX (the override is left as it was).
int vxdSetRemoteCwd(const char *dir);

// Reads the task-start reply of the current reference code on sock: the port
// the task listens on, in network order, from the reply's opcode field.  0 on
// failure.
std::uint16_t vxdReadTaskPort(int sock);

// Test seam: the task counter and the working-directory override as at
// process start.
void qwzRexecReset_();
