// POSIX calls as the platform layer answers them: a process is never the
// superuser, never forks and always owns its terminal; signal masks, log
// masks and timers have no effect.  Also the small process helpers that the
// rest of the Windows support library shares.
#pragma once

#include <sys/types.h>

#include <csignal>
#include <cstdint>

#include "winlib/win_handles.h"

struct termios;

namespace win {
struct SID;
}

namespace nt {

// Identity stubs: the effective user is never the superuser.
uid_t geteuid();  // always 100
gid_t getgid();   // always 0
// Identity switching goes through logon tokens instead: these do nothing and
// return 0.
int setuid(uid_t uid);
int seteuid(uid_t uid);
int setreuid(uid_t ruid, uid_t euid);
// No supplementary groups: returns 0 and leaves the list untouched.
int getgroups(int size, gid_t list[]);
// Always fails with -1 and sets nothing.
int chown(const char *path, uid_t uid, gid_t gid);
// Never creates a child: always -1.
pid_t fork();

// The process always owns its terminal: both give the current process ID.
pid_t tcgetpgrp(int fd);
pid_t getpgrp();
// Returns 0 and leaves the record untouched.
int tcgetattr(int fd, ::termios *attributes);

// Signal sets and masks have no effect: each returns 0.
int sigprocmask(int how, const ::sigset_t *set, ::sigset_t *oldset);
int sigemptyset(::sigset_t *set);
int sigaddset(::sigset_t *set, int signo);

// No timer is set: returns 0.
unsigned alarm(unsigned seconds);

// System limits: name 3 gives 1, name 5 gives 2048 (the descriptor-table
// size), name 6 gives 0; any other name prints "sysconf %d not done.\n" on
// standard output and gives 0.
long sysconf(int name);

}  // namespace nt

// The low 8 bits of a status value.
int statusLowByte(int value);
// An exit code as a wait status: the value times 256.
int exitCodeToStatus(int value);

// A POSIX-style wait status for a Windows process exit code: the library's
// signal number for the exception and kill codes, else the code times 256.
int exitCodeToWaitStatus(std::uint32_t code);

// The value of SYSTEMROOT, or "/" (the Linux system root) when it is unset.
// text or a static one; not to be freed.
const char *getSystemRoot();

// The identity the process runs as, standing in for its access token.
struct NtToken;
// Opens the token of the process (or, when that is refused, of the calling
// thread): 1 and *token, which the caller releases with closeMyToken; 0 when
// neither can be had.
int getMyToken(NtToken **token);
void closeMyToken(NtToken *token);
// The user of a token; false when it has none.
bool tokenUser(const NtToken *token, win::SID *user);

// Capacity of the name buffers of the process helpers.
constexpr int NT_PROCESS_NAME_SIZE = 1024;
// The base file name of a process's executable ("qhubd"), written into name
// (NT_PROCESS_NAME_SIZE bytes): 1, or 0 when the process cannot be opened or
// its executable cannot be named.
int getProcessBaseName(int pid, char *name);
// The same for an open process handle.
int getProcessBaseNameByHandle(win::HANDLE process, char *name);

// The current directory (NT_PROCESS_NAME_SIZE bytes) in its universal form;
// directories here are never on mapped drives, so it is unchanged.  Returns
// path; an empty text when the directory cannot be had.
char *getUniversalCwd(char *path);

// The handle behind a descriptor.  With inherit non-zero a new inheritable
// handle over a duplicate of the descriptor (0 when duplicating fails);
// otherwise a handle that owns the descriptor itself, made non-inheritable.
// 0 when the descriptor is not open.  The caller closes the handle.
win::HANDLE getOsHandle(int fd, int inherit);

// Capacity of the computer-name buffer.
constexpr int NT_COMPUTER_NAME_SIZE = 512;
// The computer name in lower case, written into name (NT_COMPUTER_NAME_SIZE
// bytes); returns name (an empty text when it cannot be had).
char *getLocalComputerName(char *name);

// Turn every '/' into '\' or every '\' into '/' in place; return path.
char *pathToBackslashes(char *path);
char *pathToSlashes(char *path);
