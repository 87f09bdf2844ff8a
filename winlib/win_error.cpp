// Windows and Winsock error codes: the last-error slot, the errno mapping and
// the system message texts.
#include "winlib/win_error.h"

#include <netdb.h>

#include <cerrno>

namespace win {

namespace {

// The calling thread's last error; Winsock shares the slot, as on Windows.
thread_local std::uint32_t lastError = ERROR_SUCCESS;

struct ErrnoRow {
    int err;
    std::uint32_t winCode;
    int wsaCode;  // 0: no Winsock counterpart
};

// One row per errno value the stand-ins meet.  Socket errors carry their
// Winsock code in both columns: Windows reports them so through GetLastError.
const ErrnoRow errnoRows[] = {
    {0, ERROR_SUCCESS, 0},
    {EPERM, ERROR_ACCESS_DENIED, WSAEACCES},
    {ENOENT, ERROR_FILE_NOT_FOUND, 0},
    {EINTR, ERROR_OPERATION_ABORTED, WSAEINTR},
    {EIO, ERROR_IO_DEVICE, 0},
    {EBADF, ERROR_INVALID_HANDLE, WSAEBADF},
    {ECHILD, ERROR_WAIT_NO_CHILDREN, 0},
    {EAGAIN, WSAEWOULDBLOCK, WSAEWOULDBLOCK},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY, WSAENOBUFS},
    {EACCES, ERROR_ACCESS_DENIED, WSAEACCES},
    {EFAULT, ERROR_INVALID_ADDRESS, WSAEFAULT},
    {EBUSY, ERROR_BUSY, 0},
    {EEXIST, ERROR_ALREADY_EXISTS, 0},
    {EXDEV, ERROR_NOT_SAME_DEVICE, 0},
    {ENOTDIR, ERROR_PATH_NOT_FOUND, 0},
    {EISDIR, ERROR_ACCESS_DENIED, 0},
    {EINVAL, ERROR_INVALID_PARAMETER, WSAEINVAL},
    {ENFILE, ERROR_TOO_MANY_OPEN_FILES, WSAEMFILE},
    {EMFILE, ERROR_TOO_MANY_OPEN_FILES, WSAEMFILE},
    {ENOSPC, ERROR_DISK_FULL, 0},
    {ESPIPE, ERROR_INVALID_PARAMETER, 0},
    {EROFS, ERROR_WRITE_PROTECT, 0},
    {EPIPE, ERROR_BROKEN_PIPE, WSAECONNRESET},
    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE, 0},
    {ENOSYS, ERROR_NOT_SUPPORTED, 0},
    {ENOTEMPTY, ERROR_DIR_NOT_EMPTY, 0},
    {ELOOP, ERROR_CANT_RESOLVE_FILENAME, 0},
    {ENOTSOCK, WSAENOTSOCK, WSAENOTSOCK},
    {EDESTADDRREQ, WSAEDESTADDRREQ, WSAEDESTADDRREQ},
    {EMSGSIZE, WSAEMSGSIZE, WSAEMSGSIZE},
    {EPROTOTYPE, WSAEPROTOTYPE, WSAEPROTOTYPE},
    {ENOPROTOOPT, WSAENOPROTOOPT, WSAENOPROTOOPT},
    {EPROTONOSUPPORT, WSAEPROTONOSUPPORT, WSAEPROTONOSUPPORT},
    {ESOCKTNOSUPPORT, WSAESOCKTNOSUPPORT, WSAESOCKTNOSUPPORT},
    {EOPNOTSUPP, WSAEOPNOTSUPP, WSAEOPNOTSUPP},
    {EAFNOSUPPORT, WSAEAFNOSUPPORT, WSAEAFNOSUPPORT},
    {EADDRINUSE, WSAEADDRINUSE, WSAEADDRINUSE},
    {EADDRNOTAVAIL, WSAEADDRNOTAVAIL, WSAEADDRNOTAVAIL},
    {ENETDOWN, WSAENETDOWN, WSAENETDOWN},
    {ENETUNREACH, WSAENETUNREACH, WSAENETUNREACH},
    {ENETRESET, WSAENETRESET, WSAENETRESET},
    {ECONNABORTED, WSAECONNABORTED, WSAECONNABORTED},
    {ECONNRESET, WSAECONNRESET, WSAECONNRESET},
    {ENOBUFS, WSAENOBUFS, WSAENOBUFS},
    {EISCONN, WSAEISCONN, WSAEISCONN},
    {ENOTCONN, WSAENOTCONN, WSAENOTCONN},
    {ESHUTDOWN, WSAESHUTDOWN, WSAESHUTDOWN},
    {ETIMEDOUT, WSAETIMEDOUT, WSAETIMEDOUT},
    {ECONNREFUSED, WSAECONNREFUSED, WSAECONNREFUSED},
    {EHOSTDOWN, WSAEHOSTDOWN, WSAEHOSTDOWN},
    {EHOSTUNREACH, WSAEHOSTUNREACH, WSAEHOSTUNREACH},
    {EALREADY, WSAEALREADY, WSAEALREADY},
    {EINPROGRESS, WSAEINPROGRESS, WSAEINPROGRESS},
};

const ErrnoRow *findErrno(int err) {
    for (const ErrnoRow &row : errnoRows)
        if (row.err == err)
            return &row;
    return nullptr;
}

struct TextRow {
    std::uint32_t code;
    const char *text;
};

// The system's message texts of the codes above.
const TextRow textRows[] = {
    {ERROR_SUCCESS, "The operation completed successfully."},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
    {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file."},
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_INVALID_HANDLE, "The handle is invalid."},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory resources are available to process this command."},
    {ERROR_NOT_SAME_DEVICE, "The system cannot move the file to a different disk drive."},
    {ERROR_NO_MORE_FILES, "There are no more files."},
    {ERROR_WRITE_PROTECT, "The media is write protected."},
    {ERROR_GEN_FAILURE, "A device attached to the system is not functioning."},
    {ERROR_NOT_SUPPORTED, "The request is not supported."},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
    {ERROR_BROKEN_PIPE, "The pipe has been ended."},
    {ERROR_DISK_FULL, "There is not enough space on the disk."},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small."},
    {ERROR_WAIT_NO_CHILDREN, "There are no child processes to wait for."},
    {ERROR_DIR_NOT_EMPTY, "The directory is not empty."},
    {ERROR_BUSY, "The requested resource is in use."},
    {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
    {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long."},
    {ERROR_NO_MORE_ITEMS, "No more data is available."},
    {ERROR_DIRECTORY, "The directory name is invalid."},
    {ERROR_INVALID_ADDRESS, "Attempt to access invalid address."},
    {ERROR_OPERATION_ABORTED,
     "The I/O operation has been aborted because of either a thread exit or an application "
     "request."},
    {ERROR_IO_DEVICE, "The request could not be performed because of an I/O device error."},
    {ERROR_TIMEOUT, "This operation returned because the timeout period expired."},
    {ERROR_CANT_RESOLVE_FILENAME, "The name of the file cannot be resolved by the system."},
    {WSAEINTR, "A blocking operation was interrupted by a call to WSACancelBlockingCall."},
    {WSAEBADF, "The file handle supplied is not valid."},
    {WSAEACCES,
     "An attempt was made to access a socket in a way forbidden by its access permissions."},
    {WSAEFAULT,
     "The system detected an invalid pointer address in attempting to use a pointer argument in "
     "a call."},
    {WSAEINVAL, "An invalid argument was supplied."},
    {WSAEMFILE, "Too many open sockets."},
    {WSAEWOULDBLOCK, "A non-blocking socket operation could not be completed immediately."},
    {WSAEINPROGRESS, "A blocking operation is currently executing."},
    {WSAEALREADY,
     "An operation was attempted on a non-blocking socket that already had an operation in "
     "progress."},
    {WSAENOTSOCK, "An operation was attempted on something that is not a socket."},
    {WSAEDESTADDRREQ, "A required address was omitted from an operation on a socket."},
    {WSAEMSGSIZE,
     "A message sent on a datagram socket was larger than the internal message buffer or some "
     "other network limit, or the buffer used to receive a datagram into was smaller than the "
     "datagram itself."},
    {WSAEPROTOTYPE,
     "A protocol was specified in the socket function call that does not support the semantics "
     "of the socket type requested."},
    {WSAENOPROTOOPT,
     "An unknown, invalid, or unsupported option or level was specified in a getsockopt or "
     "setsockopt call."},
    {WSAEPROTONOSUPPORT,
     "The requested protocol has not been configured into the system, or no implementation for "
     "it exists."},
    {WSAESOCKTNOSUPPORT,
     "The support for the specified socket type does not exist in this address family."},
    {WSAEOPNOTSUPP, "The attempted operation is not supported for the type of object referenced."},
    {WSAEAFNOSUPPORT, "An address incompatible with the requested protocol was used."},
    {WSAEADDRINUSE,
     "Only one usage of each socket address (protocol/network address/port) is normally "
     "permitted."},
    {WSAEADDRNOTAVAIL, "The requested address is not valid in its context."},
    {WSAENETDOWN, "A socket operation encountered a dead network."},
    {WSAENETUNREACH, "A socket operation was attempted to an unreachable network."},
    {WSAENETRESET,
     "The connection has been broken due to keep-alive activity detecting a failure while the "
     "operation was in progress."},
    {WSAECONNABORTED,
     "An established connection was aborted by the software in your host machine."},
    {WSAECONNRESET, "An existing connection was forcibly closed by the remote host."},
    {WSAENOBUFS,
     "An operation on a socket could not be performed because the system lacked sufficient "
     "buffer space or because a queue was full."},
    {WSAEISCONN, "A connect request was made on an already connected socket."},
    {WSAENOTCONN,
     "A request to send or receive data was disallowed because the socket is not connected and "
     "(when sending on a datagram socket using a sendto call) no address was supplied."},
    {WSAESHUTDOWN,
     "A request to send or receive data was disallowed because the socket had already been shut "
     "down in that direction with a previous shutdown call."},
    {WSAETIMEDOUT,
     "A connection attempt failed because the connected party did not properly respond after a "
     "period of time, or established connection failed because connected host has failed to "
     "respond."},
    {WSAECONNREFUSED,
     "No connection could be made because the target machine actively refused it."},
    {WSAEHOSTDOWN, "A socket operation failed because the destination host was down."},
    {WSAEHOSTUNREACH, "A socket operation was attempted to an unreachable host."},
    {WSATYPE_NOT_FOUND, "The specified class was not found."},
    {WSAHOST_NOT_FOUND, "No such host is known."},
    {WSATRY_AGAIN,
     "This is usually a temporary error during hostname resolution and means that the local "
     "server did not receive a response from an authoritative server."},
    {WSANO_RECOVERY, "A non-recoverable error occurred during a database lookup."},
};

}  // namespace

std::uint32_t GetLastError() {
    return lastError;
}

void SetLastError(std::uint32_t code) {
    lastError = code;
}

int WSAGetLastError() {
    return static_cast<int>(lastError);
}

void WSASetLastError(int code) {
    lastError = static_cast<std::uint32_t>(code);
}

std::uint32_t winErrorFromErrno(int err) {
    const ErrnoRow *row = findErrno(err);
    return row != nullptr ? row->winCode : ERROR_GEN_FAILURE;
}

int wsaErrorFromErrno(int err) {
    const ErrnoRow *row = findErrno(err);
    if (row == nullptr || (row->wsaCode == 0 && err != 0))
        return WSAEINVAL;
    return row->wsaCode;
}

int setLastErrorFromErrno(int err) {
    SetLastError(winErrorFromErrno(err));
    return wsaErrorFromErrno(err);
}

int wsaErrorFromGai(int gaiCode, int err) {
    switch (gaiCode) {
        case 0:
            return 0;
        case EAI_NONAME:
#ifdef EAI_NODATA
        case EAI_NODATA:
#endif
            return WSAHOST_NOT_FOUND;
        case EAI_AGAIN:
            return WSATRY_AGAIN;
        case EAI_FAIL:
            return WSANO_RECOVERY;
        case EAI_MEMORY:
            return static_cast<int>(ERROR_NOT_ENOUGH_MEMORY);
        case EAI_SERVICE:
            return WSATYPE_NOT_FOUND;
        case EAI_FAMILY:
            return WSAEAFNOSUPPORT;
        case EAI_SOCKTYPE:
            return WSAESOCKTNOSUPPORT;
        case EAI_SYSTEM:
            return wsaErrorFromErrno(err);
        default:
            return WSAEINVAL;
    }
}

const char *winErrorText(std::uint32_t code) {
    for (const TextRow &row : textRows)
        if (row.code == code)
            return row.text;
    return "";
}

}  // namespace win
