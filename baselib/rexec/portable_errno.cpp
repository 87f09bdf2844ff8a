// Portable error numbers.  The table's rows are named by the error they stand
// for; where the name is a sockets error with no plain errno of the same name
// on the daemon's platform, the row also keeps the sockets code that the
// other side reports.
#include "baselib/rexec/portable_errno.h"

#include <cerrno>

namespace {

// The local errno of each portable number, by name; the index is the
// portable number.  Rows 0 to 25 and 27 to 34 are the classic numbers that
// both platforms share.
struct portableErrnoRow {
    int local;    // errno on this system
    int winsock;  // the sockets code of that error, 0 for none
};
const portableErrnoRow portableErrnoTable[PORTABLE_ERRNO_COUNT] = {
    {0, 0},                    // 0
    {EPERM, 0},                // 1
    {ENOENT, 0},               // 2
    {ESRCH, 0},                // 3
    {EINTR, 0},                // 4
    {EIO, 0},                  // 5
    {ENXIO, 0},                // 6
    {E2BIG, 0},                // 7
    {ENOEXEC, 0},              // 8
    {EBADF, 0},                // 9
    {ECHILD, 0},               // 10
    {EAGAIN, 0},               // 11
    {ENOMEM, 0},               // 12
    {EACCES, 0},               // 13
    {EFAULT, 0},               // 14
    {15, 0},                   // 15 (no name on the other platform)
    {EBUSY, 0},                // 16
    {EEXIST, 0},               // 17
    {EXDEV, 0},                // 18
    {ENODEV, 0},               // 19
    {ENOTDIR, 0},              // 20
    {EISDIR, 0},               // 21
    {EINVAL, 0},               // 22
    {ENFILE, 0},               // 23
    {EMFILE, 0},               // 24
    {ENOTTY, 0},               // 25
    {ETXTBSY, 0},              // 26
    {EFBIG, 0},                // 27
    {ENOSPC, 0},               // 28
    {ESPIPE, 0},               // 29
    {EROFS, 0},                // 30
    {EMLINK, 0},               // 31
    {EPIPE, 0},                // 32
    {EDOM, 0},                 // 33
    {ERANGE, 0},               // 34
    {EWOULDBLOCK, 0},          // 35
    {EINPROGRESS, 0},          // 36
    {EALREADY, 0},             // 37
    {ENOTSOCK, 0},             // 38
    {EDESTADDRREQ, 0},         // 39
    {EMSGSIZE, 0},             // 40
    {EPROTOTYPE, 0},           // 41
    {ENOPROTOOPT, 0},          // 42
    {EPROTONOSUPPORT, 0},      // 43
    {ESOCKTNOSUPPORT, 10044},  // 44
    {EOPNOTSUPP, 0},           // 45
    {EPFNOSUPPORT, 10046},     // 46
    {EAFNOSUPPORT, 0},         // 47
    {EADDRINUSE, 0},           // 48
    {EADDRNOTAVAIL, 0},        // 49
    {ENETDOWN, 0},             // 50
    {ENETUNREACH, 0},          // 51
    {ENETRESET, 0},            // 52
    {ECONNABORTED, 0},         // 53
    {ECONNRESET, 0},           // 54
    {ENOBUFS, 0},              // 55
    {EISCONN, 0},              // 56
    {ENOTCONN, 0},             // 57
    {ESHUTDOWN, 10058},        // 58
    {ETOOMANYREFS, 10059},     // 59
    {ETIMEDOUT, 0},            // 60
    {ECONNREFUSED, 0},         // 61
    {ELOOP, 0},                // 62
    {ENAMETOOLONG, 0},         // 63
    {EHOSTDOWN, 10064},        // 64
    {EHOSTUNREACH, 0},         // 65
    {ENOTEMPTY, 0},            // 66
    {ESTALE, 10070},           // 67
    {EREMOTE, 10071},          // 68
    {EDEADLK, 0},              // 69
    {ENOLCK, 0},               // 70
    {ENOSYS, 0},               // 71
};

}  // namespace

int portableToErrno(int portable) {
    if (portable < 0 || portable >= PORTABLE_ERRNO_COUNT)
        return portable;
    return portableErrnoTable[portable].local;
}

int errnoToPortable(int localErrno) {
    if (localErrno < 0)
        return localErrno;
    for (int i = 0; i < PORTABLE_ERRNO_COUNT; ++i) {
        if (portableErrnoTable[i].local == localErrno)
            return i;
    }
    // The library reports some socket failures with their sockets code.
    for (int i = 0; i < PORTABLE_ERRNO_COUNT; ++i) {
        if (portableErrnoTable[i].winsock != 0 && portableErrnoTable[i].winsock == localErrno)
            return i;
    }
    return localErrno >= PORTABLE_ERRNO_COUNT ? localErrno : 0;
}
