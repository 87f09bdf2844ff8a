// POSIX calls as the platform layer answers them, and the small process
// helpers of the Windows support library.
#include "winlib/posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "winlib/accounts.h"
#include "winlib/nt_log.h"
#include "winlib/nt_params.h"
#include "winlib/win_error.h"

namespace nt {

uid_t geteuid() {
    return 100;
}

gid_t getgid() {
    return 0;
}

int setuid(uid_t) {
    return 0;
}

int seteuid(uid_t) {
    return 0;
}

int setreuid(uid_t, uid_t) {
    return 0;
}

int getgroups(int, gid_t[]) {
    return 0;
}

int chown(const char *, uid_t, gid_t) {
    return -1;
}

pid_t fork() {
    return -1;
}

pid_t tcgetpgrp(int) {
    return ::getpid();
}

pid_t getpgrp() {
    return ::getpid();
}

int tcgetattr(int, ::termios *) {
    return 0;
}

int sigprocmask(int, const ::sigset_t *, ::sigset_t *) {
    return 0;
}

int sigemptyset(::sigset_t *) {
    return 0;
}

int sigaddset(::sigset_t *, int) {
    return 0;
}

unsigned alarm(unsigned) {
    return 0;
}

long sysconf(int name) {
    switch (name) {
        case 3:
            return 1;
        case 5:
            return 2048;
        case 6:
            return 0;
        default:
            std::printf("sysconf %d not done.\n", name);
            return 0;
    }
}

}  // namespace nt

int statusLowByte(int value) {
    return value & 0xFF;
}

int exitCodeToStatus(int value) {
    return static_cast<int>(static_cast<unsigned>(value) * 256u);
}

namespace {

struct ExitCodeRange {
    std::uint32_t first;
    std::uint32_t last;
    int status;  // the library's signal number
};

// Exit codes of processes ended by an exception or a kill, and the signal
// each stands for.
const ExitCodeRange exitCodeRanges[] = {
    {0x01000007, 0x01000007, 7},  // job object ended by the process layer
    {0x80000001, 0x80000004, 11}, {0xC0000006, 0xC0000006, 11}, {0xC0000025, 0xC0000026, 11},
    {0xC000008C, 0xC000008C, 11}, {0xC0000005, 0xC0000005, 10}, {0xC0000094, 0xC0000095, 10},
    {0xC00000FD, 0xC00000FD, 10}, {0xC00002C9, 0xC00002C9, 10}, {0xC000001D, 0xC000001D, 5},
    {0xC0000096, 0xC0000096, 5},  {0xC000008D, 0xC0000093, 3},  {0xC00002B4, 0xC00002B5, 3},
    {0xC000013A, 0xC000013A, 6},  // console interrupt
};

}  // namespace

int exitCodeToWaitStatus(std::uint32_t code) {
    for (const ExitCodeRange &row : exitCodeRanges)
        if (code >= row.first && code <= row.last)
            return row.status;
    return static_cast<int>(code * 256u);
}

// The system root: SYSTEMROOT, else the root of the Linux file tree (the
// Windows default "c:\\" would be a folder relative to where a command runs).
const char *getSystemRoot() {
    const char *root = std::getenv("SYSTEMROOT");
    return root != nullptr ? root : "/";
}

struct NtToken {
    win::SID user;
};

int getMyToken(NtToken **token) {
    // The process token of the stand-in is always readable; it carries the
    // user the process runs as.
    NtToken *made = new (std::nothrow) NtToken;
    if (made == nullptr) {
        win::SetLastError(win::ERROR_NOT_ENOUGH_MEMORY);
        if (ntLogClassOn(NT_LC_MEMORY))
            ntLog(LOG_ERR, "%s: OpenProcessToken err %ld", "getMyToken",
                  static_cast<long>(win::GetLastError()));
        return 0;
    }
    win::processTokenUser(&made->user);
    *token = made;
    return 1;
}

void closeMyToken(NtToken *token) {
    delete token;
}

bool tokenUser(const NtToken *token, win::SID *user) {
    if (token == nullptr || !win::IsValidSid(&token->user))
        return false;
    *user = token->user;
    return true;
}

int getProcessBaseName(int pid, char *name) {
    if (pid <= 0 || name == nullptr)
        return 0;
    std::string link = "/proc/" + std::to_string(pid) + "/exe";
    char target[4096];
    ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0)
        return 0;
    target[n] = '\0';
    // An executable replaced while running is named "path (deleted)".
    static const char deleted[] = " (deleted)";
    std::size_t len = static_cast<std::size_t>(n);
    if (len > sizeof deleted - 1 && std::strcmp(target + len - (sizeof deleted - 1), deleted) == 0)
        target[len - (sizeof deleted - 1)] = '\0';
    const char *slash = std::strrchr(target, '/');
    const char *base = slash != nullptr ? slash + 1 : target;
    if (*base == '\0')
        return 0;
    std::size_t baseLen = std::strlen(base);
    if (baseLen >= static_cast<std::size_t>(NT_PROCESS_NAME_SIZE))
        return 0;
    std::memcpy(name, base, baseLen + 1);
    return 1;
}

int getProcessBaseNameByHandle(win::HANDLE process, char *name) {
    if (process == nullptr || process == win::INVALID_HANDLE_VALUE)
        return 0;
    return getProcessBaseName(win::processId(process), name);
}

char *getUniversalCwd(char *path) {
    if (::getcwd(path, NT_PROCESS_NAME_SIZE) == nullptr)
        path[0] = '\0';
    return path;
}

win::HANDLE getOsHandle(int fd, int inherit) {
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return nullptr;
    win::HandleKind kind = S_ISSOCK(st.st_mode)   ? win::HandleKind::Socket
                           : S_ISFIFO(st.st_mode) ? win::HandleKind::Pipe
                                                  : win::HandleKind::File;
    if (inherit) {
        int copy = ::dup(fd);  // dup() clears close-on-exec: inheritable
        if (copy < 0) {
            win::setLastErrorFromErrno(errno);
            return nullptr;
        }
        return win::handleFromFd(copy, kind);
    }
    int flags = ::fcntl(fd, F_GETFD);
    if (flags < 0 || ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC) != 0)
        return nullptr;
    return win::handleFromFd(fd, kind);
}

char *getLocalComputerName(char *name) {
    win::DWORD size = NT_COMPUTER_NAME_SIZE;
    if (!win::GetComputerName(name, &size)) {
        name[0] = '\0';
        return name;
    }
    for (char *p = name; *p != '\0'; ++p)
        *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    if (ntLogClassOn(NT_LC_TRACE))
        ntLog(LOG_DEBUG, "Current computer: %s", name);
    return name;
}

char *pathToBackslashes(char *path) {
    for (char *p = path; p != nullptr && *p != '\0'; ++p)
        if (*p == '/')
            *p = '\\';
    return path;
}

char *pathToSlashes(char *path) {
    for (char *p = path; p != nullptr && *p != '\0'; ++p)
        if (*p == '\\')
            *p = '/';
    return path;
}
