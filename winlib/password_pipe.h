// The request/reply exchange with the password service over its named pipe.
//
// Named pipes are Unix-domain sequenced-packet sockets (message mode) in the
// pipe directory (setNamedPipeDir, else the environment variable
// ZQV_PIPE_DIR, else "/run/zqv/pipe"): the pipe "\\host\pipe\name" is the
// socket "<dir>/name" for the host "." (this computer), else
// "<dir>/host/name".  The client talks only to a service run by the
// administrator (user ID 0) or by its own effective user.
#pragma once

#include <cstddef>

// Results of callPasswdService beside those the service sends.
constexpr int PASSWD_PIPE_OPEN_FAILED = 9;
constexpr int PASSWD_PIPE_EXCHANGE_FAILED = 10;
constexpr int PASSWD_PIPE_BAD_REPLY = 11;
constexpr int PASSWD_PIPE_REQUEST_TOO_LONG = 12;

// Longest request text, and the size of a reply with its NUL.
constexpr std::size_t PASSWD_PIPE_REQUEST_MAX = 1020;
constexpr std::size_t PASSWD_PIPE_REPLY_SIZE = 1024;

// Sets the pipe directory (copied; null returns to the default).
void setNamedPipeDir(const char *dir);
// The pipe directory in use (valid until the next call of either).
const char *getNamedPipeDir();

// The socket path of a pipe name "\\host\pipe\name" written into out; 0, or
// -1 when the name is no pipe name, a part would leave the pipe directory
// (empty, "..", or holding '/'), or the path does not fit.
int namedPipeSocketPath(const char *pipeName, char *out, std::size_t size);

// The pipe name of the service for a request code: "\\host\pipe\service.
// passwdnpp" for codes 3 and 30, ".srvnpp" for the others; host "." when
// null or empty; blanks become '_'.  0, or -1 when it does not fit.
int passwdServicePipeName(const char *host, const char *service, int code, char *out,
                          std::size_t size);

// Sends "<code> <request>" with its NUL to the service and reads one reply.
// The reply (a NUL-terminated text) is copied into reply when it is not null
// (at least PASSWD_PIPE_REPLY_SIZE bytes).  0 when the service answered
// "4 8"; the service's result for other "4 <result>" replies; else
// PASSWD_PIPE_OPEN_FAILED, PASSWD_PIPE_EXCHANGE_FAILED, PASSWD_PIPE_BAD_REPLY
// or PASSWD_PIPE_REQUEST_TOO_LONG.
int callPasswdService(const char *host, const char *service, int code, const char *request,
                      char *reply);
