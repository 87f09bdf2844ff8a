// Fixed-length I/O: exact transfers of n bytes over sockets, pipes and files,
// blocking, non-blocking (paced by the I/O time-out) and waited, with the
// one-socket select, connects, accept and a millisecond sleep.
//
// Handles are descriptors: sockets use send and receive, other handles the
// file read and write.  The exact transfers return n on success and 0 on
// failure with errno set to a Winsock code (10054 reset or closed, 10060 timed
// out) or to the system error as each call says; 0 bytes asked returns 0.
#pragma once

#include <sys/socket.h>
#include <sys/time.h>

#include <cstdint>

// One file read of up to n bytes: the count read (0 at end of file), or 0
// with errno 10054 when the read failed.
int b_read_fix(std::int64_t handle, char *buf, int n);
// One send (socket) or file write: n when all went, else 0 with errno the
// system error.
int b_write_fix(std::int64_t handle, const char *data, int n);
// Blocking exact receive and send.  The receive gathers short reads until n
// bytes are in and stops at the end of the stream (errno 10054); failed
// receives are retried at most 3000 times (300000 for 3072001 bytes or
// more).  The send makes at most 3000 calls.
int b_recv_fix(std::int64_t sock, char *buf, int n);
int b_send_fix(std::int64_t sock, const char *data, int n);

// Non-blocking exact transfers retried every twentieth of the I/O time-out
// until it passes (errno 10060).  A broken pipe on write is errno EPIPE with
// qwzerrno 42.
int nb_read_fix(std::int64_t handle, char *buf, int n);
int nb_write_fix(std::int64_t handle, const char *data, int n);
// The same with a time-out in milliseconds, retried every half time-out.
int nb_read_timeout(std::int64_t handle, char *buf, int n, int timeoutMs);
int nb_write_timeout(std::int64_t handle, const char *data, int n, int timeoutMs);
// Non-blocking socket forms paced by the I/O time-out.
int nb_recv_fix(std::int64_t sock, char *buf, int n);
int nb_send_fix(std::int64_t sock, const char *data, int n);
// Waits for readable (at most seconds each time) before every receive; a
// failed wait is qwzerrno 71, an expired one 12; both give 0.
int nb_recv_timeout(std::int64_t sock, char *buf, int n, int seconds);

// Event bits of selectEvents_.
constexpr int SELECT_READ = 1;
constexpr int SELECT_WRITE = 2;
constexpr int SELECT_EXCEPT = 4;

// Select on one socket for the events of *mask (null time-out: no limit);
// *mask becomes the events found.  The select count (0 on time-out), or -1
// (qwzerrno 3 for a null mask or negative handle).
int selectEvents_(std::int64_t sock, int *mask, timeval *timeout);
int waitReadable_(std::int64_t sock, timeval *timeout);
// 0 readable; -1 with qwzerrno 71 (select failed) or 12 (time-out).  0
// seconds waits without limit.
int waitReadableSec_(std::int64_t sock, int seconds);

// connect(); 0, or -1 with errno the Winsock code.
int connectSock_(std::int64_t sock, const sockaddr *addr, int addrLen);
// Connects a non-blocking socket within seconds (negative: no limit); 0 or
// -1 (qwzerrno 3 bad arguments, 12 time-out, 71 select failed).
int connectTimed_(std::int64_t sock, const sockaddr *addr, int addrLen, int seconds);
// accept(); the new socket (not inherited by children), or -1 with errno the
// Winsock code.
std::int64_t acceptSock_(std::int64_t sock, sockaddr *addr, socklen_t *addrLen);

// The I/O time-out in milliseconds: ZQV_IO_TIMEOUT seconds, 20 s when it is
// missing or not a positive number; computed once.
int getIoTimeout_();
// Sleeps ms milliseconds; nothing for 0 or less.
void sleepMs_(int ms);

// The clock (milliseconds from any fixed point) and the pause between
// attempts of the paced non-blocking transfers: the steady clock and
// sleepMs_ unless a test puts its own in (null restores the real one).
using transferClockFn = long long (*)();
using transferPauseFn = void (*)(int ms);
void setTransferClock_(transferClockFn nowMs, transferPauseFn pause);
// Applies a set holding the one signal through the signal emulation.
void blockSignal_(int sig);
