// The interactive I/O program qwio: its start, the task notices and the
// control messages sent to it over the client end of a socket pair.
//
// Messages are 32-bit words in the host's byte order; replies are 8 bytes
// {code, value}.  Every control routine returns 0 (qwioGetStdin: the number
// of IDs), or -1 with qwzerrno set: 13 when no I/O program was started, 2 for
// a short write or read, 71 when no reply came within 120 seconds (or the
// wait failed), 47 for a reply of another code than the one expected.
#pragma once

#include <cstdint>

// Most task IDs one setstdin message carries.
constexpr int QWIO_MAX_STDIN_IDS = 64;

// Starts the I/O program once per process (nothing when it runs): a socket
// pair, then ZQV_SERVERDIR's qwio with its end's number and the mode ("2"
// with options 0x1 and 0x8, "1" with 0x1 alone, "0" otherwise); it gets this
// process's ID and answers with its listening port.  0; -1 with qwzerrno 7
// (no socket pair) or 2 (the start exchange failed); -2 with qwzerrno 75 when
// the program could not be started.
int qwioStart(int options);

// Whether the I/O program runs, and its listening port (network order).
bool qwioStarted();
std::uint16_t qwioPort();

// Message 0: a task was started on the remote host whose IPv4 address
// (network order, 0 for another family) is given.  No reply is read; 0, or
// -1 with qwzerrno 2 for a short write (13 when no I/O program runs).
int qwioNotifyTask(int taskId, std::uint32_t addr);

// Has qwioStop run at process exit; once per process.
void qwioStopAtExit();

// Messages 2 (flag set) and 3; the reply is code 3.  12 when no reply came.
int qwioCtlOnOff(int flag);
// Message 4 with the value and count IDs (0 to 64; a list is needed when the
// count is not 0, else 49 before sending); reply 5, or 4 for 49.
int qwioSetStdin(int value, int count, const int *taskIds);
// Message 5 with the value; the reply's task IDs are copied into taskIds
// when they fit in maxIds, else 50 and nothing is copied (the reply is read
// to its end, so the socket stays usable).  The number of IDs.
int qwioGetStdin(int value, int *taskIds, int maxIds);
// Sends the stop code (6) and waits for it back; the program then counts as
// stopped.  0, or -1 with qwzerrno set (13 when no I/O program was started).
int qwioStop();
// Message 7; the reply is code 6.
int qwioCtl7();
// Message 8 with the value and the text with its terminator (none for an
// empty or absent text); reply 8, or 7 for 49.
int qwioCtl8(int value, const char *text);
// Message 9 with the number (negative: 3 before sending); reply 10, or 9
// for 49.
int qwioCtl9(int number);

// Test seam: takes sock as the client end of an I/O program whose start
// exchange is done (the program's port given); -1 forgets the program as at
// process start, without a message.  The socket is the caller's to close
// when forgotten.
void qwioAdopt_(int sock, std::uint16_t port);
