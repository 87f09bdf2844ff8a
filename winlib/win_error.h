// Windows and Winsock error codes of the platform layer.
//
// The Parts read failures as Windows error codes (GetLastError) and Winsock
// codes (10035 would block, 10054 reset, 10060 timed out, 10061 refused ...).
// On Linux the stand-ins set them from errno through one mapping table.
#pragma once

#include <cstdint>

namespace win {

// The calling thread's last Windows error.
std::uint32_t GetLastError();
void SetLastError(std::uint32_t code);

// Winsock's last error: the same per-thread slot, as on the platform.
int WSAGetLastError();
void WSASetLastError(int code);

// Windows error codes the stand-ins report.
constexpr std::uint32_t ERROR_SUCCESS = 0;
constexpr std::uint32_t ERROR_FILE_NOT_FOUND = 2;
constexpr std::uint32_t ERROR_PATH_NOT_FOUND = 3;
constexpr std::uint32_t ERROR_ACCESS_DENIED = 5;
constexpr std::uint32_t ERROR_INVALID_HANDLE = 6;
constexpr std::uint32_t ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr std::uint32_t ERROR_INVALID_PARAMETER = 87;
constexpr std::uint32_t ERROR_BROKEN_PIPE = 109;
constexpr std::uint32_t ERROR_INSUFFICIENT_BUFFER = 122;
constexpr std::uint32_t ERROR_ALREADY_EXISTS = 183;
constexpr std::uint32_t ERROR_NO_MORE_ITEMS = 259;

// Winsock error codes.
constexpr int WSAEINTR = 10004;
constexpr int WSAEBADF = 10009;
constexpr int WSAEACCES = 10013;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEMFILE = 10024;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEINPROGRESS = 10036;
constexpr int WSAEALREADY = 10037;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAEMSGSIZE = 10040;
constexpr int WSAEADDRINUSE = 10048;
constexpr int WSAEADDRNOTAVAIL = 10049;
constexpr int WSAENETDOWN = 10050;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAEISCONN = 10056;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSAHOST_NOT_FOUND = 11001;

// The Windows error code for an errno value (file and system calls).
std::uint32_t winErrorFromErrno(int err);
// The Winsock error code for an errno value of a socket call.
int wsaErrorFromErrno(int err);
// Sets both last-error slots from errno after a failed call; returns the
// Winsock code.
int setLastErrorFromErrno(int err);

}  // namespace win
