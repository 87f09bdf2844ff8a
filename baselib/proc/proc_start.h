// Process start: argument vector and environment to a registered child.
#pragma once

#include <cstdint>

#include "baselib/proc/proc_table.h"
#include "winlib/identity_switch.h"
#include "winlib/win_handles.h"

// Start flags of procStart_.
constexpr std::uint32_t PROC_START_NEWGROUP = 0x1;
constexpr std::uint32_t PROC_START_NOINHERIT = 0x2;  // also disables redirection
constexpr std::uint32_t PROC_START_JOB = 0x4;
constexpr std::uint32_t PROC_START_NEWCONSOLE = 0x20;
constexpr std::uint32_t PROC_START_DEBUG = 0x40;
constexpr std::uint32_t PROC_START_UNMANAGED = 0x80;
constexpr std::uint32_t PROC_START_SUSPENDED = 0x100;
constexpr std::uint32_t PROC_START_DETACHED = 0x200;
constexpr std::uint32_t PROC_START_CALLER_PRIO = 0x400;
constexpr std::uint32_t PROC_START_NOWINDOW = 0x800;
constexpr std::uint32_t PROC_START_BREAKAWAY = 0x1000;

// Redirection mask bits.
constexpr std::uint32_t PROC_REDIR_STDIN = 0x1;
constexpr std::uint32_t PROC_REDIR_STDOUT = 0x2;
constexpr std::uint32_t PROC_REDIR_STDERR = 0x4;

// Optional attributes of procStart_; every field may be zero.
struct procStartAttr {
    std::int32_t redirCount;
    std::uint32_t *redirMasks;  // redirCount masks
    win::HANDLE *redirHandles;  // redirCount handles, one per mask
    std::int32_t priority;      // negative: normal class; else idle class
    char *user2;                // second user allowed to control the job
    char *user1;                // first user allowed to control the job
    char *workDir;
    char *desktop;
};

// Standard handles and desktop of a child.
struct procStartupInfo {
    int useStdHandles;
    win::HANDLE stdIn;
    win::HANDLE stdOut;
    win::HANDLE stdErr;
    const char *desktop;
};

// Starts argv[0] with the arguments of argv (no shell: each element stays one
// argument) and the environment list envp (null or empty: the caller's).
// Fills *rec and registers the child unless PROC_START_UNMANAGED.  0, or an
// error number (qwzerrno is not set): 83 bad arguments, 23 memory, 86 a
// handle, 75 the process cannot be created, 48 the job thread timed out, or
// the job thread's error.
int procStart_(char *const argv[], char *const envp[], std::uint32_t flags,
               const procStartAttr *attr, procTabEnt *rec);

// The command line procStart_ shows for argv: arguments joined by one blank,
// those holding a blank wrapped in double quotes (a first argument already
// beginning with a quote is kept).  Newly allocated; the caller frees it.
// Null when memory is short.
char *procBuildCmdLine_(char *const argv[]);

// Starts a child as procStart_ does on this platform, as the token's user
// when a token is given (needs user ID 0), else as the caller; errno's value
// on failure.  *pid gets the child's pid.
int procSpawnChild_(char *const argv[], char *const envp[], std::uint32_t flags, int inherit,
                    const procStartupInfo *startup, const char *cwd, const logonToken *token,
                    int *pid);

// The Linux form of a program name: backslashes become slashes and a ".exe"
// suffix is dropped.  Newly allocated; null when memory is short.
char *procLinuxProgram_(const char *program);

// Ends the process with exit code 1.
void killSimpleProcess_(int pid);

// The user's stored encrypted password as a new 65-byte text (all zero when
// the user has no entry), or null on failure.  The caller frees it.
char *getZQVUserPass_(const char *user);
