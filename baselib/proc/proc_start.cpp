// Process start: argument vector and environment to a registered child.
#include "baselib/proc/proc_start.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "baselib/proc/job_control.h"
#include "baselib/proc/nt_lib.h"
#include "baselib/runtime/env_vars.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/settings.h"
#include "baselib/runtime/text.h"
#include "winlib/identity_switch.h"
#include "winlib/net_drive.h"
#include "winlib/password_store.h"
#include "winlib/qwz_errno.h"
#include "winlib/win_error.h"
#include "winlib/win_path.h"

extern char **environ;

namespace {

constexpr unsigned kJobThreadStack = 4096;
constexpr win::DWORD kJobStartMs = 150000;

bool holdsBlank(const char *s) {
    return mbStrChr(s, ' ') != nullptr;
}

}  // namespace

namespace {

// Reports errno to the parent through the pipe and ends the child.
[[noreturn]] void pstChildFail(int fd) {
    int err = errno;
    while (write(fd, &err, sizeof err) < 0 && errno == EINTR) {
    }
    _exit(127);
}

// Starts program as the token's user: the child is set up as posix_spawn
// would (standard handles, descriptors, process group, signals), takes on
// the user's groups, group and user, and only then enters the working
// directory and runs the program, so both are reached with the user's
// rights.  errno's value on failure.
int pstSpawnAsUser(const char *program, char *const args[], char *const envp[], std::uint32_t flags,
                   int inherit, const procStartupInfo *startup, const char *cwd,
                   const logonToken *token, int *pid) {
    int std3[3] = {-1, -1, -1};
    if (startup && startup->useStdHandles) {
        win::HANDLE h[3] = {startup->stdIn, startup->stdOut, startup->stdErr};
        for (int fd = 0; fd < 3; ++fd) {
            if (h[fd] == nullptr)
                continue;
            std3[fd] = win::handleFd(h[fd]);
            if (std3[fd] < 0)
                return EBADF;
        }
    }
    int errPipe[2];
    if (pipe2(errPipe, O_CLOEXEC) != 0)
        return errno;
    char *const *env = (envp && envp[0]) ? envp : environ;
    const bool newGroup = (flags & (PROC_START_NEWGROUP | PROC_START_JOB)) != 0;
    sigset_t all, saved;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &saved);
    const pid_t child = fork();
    if (child == 0) {
        // Only system calls from here on: the parent may have other threads.
        const int errFd = errPipe[1];
        for (int fd = 0; fd < 3; ++fd) {
            if (std3[fd] < 0)
                continue;
            if (std3[fd] == fd ? fcntl(fd, F_SETFD, 0) != 0 : dup2(std3[fd], fd) < 0)
                pstChildFail(errFd);
        }
        if (!inherit) {
            if (errFd > 3)
                syscall(SYS_close_range, 3u, static_cast<unsigned>(errFd - 1), 0u);
            syscall(SYS_close_range, static_cast<unsigned>(errFd + 1), ~0u, 0u);
        }
        if (newGroup && setpgid(0, 0) != 0)
            pstChildFail(errFd);
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        for (int sig = 1; sig < NSIG; ++sig) {
            struct sigaction cur {};
            if (sigaction(sig, nullptr, &cur) == 0 && cur.sa_handler != SIG_IGN &&
                cur.sa_handler != SIG_DFL)
                sigaction(sig, &dfl, nullptr);
        }
        sigaction(SIGPIPE, &dfl, nullptr);
        sigaction(SIGCHLD, &dfl, nullptr);
        if (int rc = applyLogonTokenInChild_(token); rc != 0) {
            errno = rc;
            pstChildFail(errFd);
        }
        if (cwd && *cwd && chdir(cwd) != 0)
            pstChildFail(errFd);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execvpe(program, args, env);
        pstChildFail(errFd);
    }
    const int forkErr = errno;
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    close(errPipe[1]);
    if (child < 0) {
        close(errPipe[0]);
        return forkErr;
    }
    int childErr = 0;
    ssize_t n;
    while ((n = read(errPipe[0], &childErr, sizeof childErr)) < 0 && errno == EINTR) {
    }
    close(errPipe[0]);
    if (n == static_cast<ssize_t>(sizeof childErr)) {
        // The child failed before its program ran: collect it here.
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
        return childErr != 0 ? childErr : EPERM;
    }
    *pid = child;
    return 0;
}

}  // namespace

char *procLinuxProgram_(const char *program) {
    if (program == nullptr)
        return nullptr;
    std::vector<char> buf(strlen(program) + NT_UNIVERSAL_PATH_MAX + 1);
    if (winPathToLinux(program, buf.data(), buf.size()) == nullptr)
        return nullptr;
    std::string p(buf.data());
    if (p.size() > 4 && strcasecmp(p.c_str() + p.size() - 4, ".exe") == 0)
        p.resize(p.size() - 4);
    return strdup(p.c_str());
}

char *procBuildCmdLine_(char *const argv[]) {
    if (argv == nullptr || argv[0] == nullptr)
        return nullptr;
    size_t len = 1;
    for (int i = 0; argv[i]; ++i) len += strlen(argv[i]) + 3;
    char *line = static_cast<char *>(malloc(len));
    if (line == nullptr)
        return nullptr;
    char *p = line;
    for (int i = 0; argv[i]; ++i) {
        const char *a = argv[i];
        if (i > 0)
            *p++ = ' ';
        bool quote = holdsBlank(a) && !(i == 0 && a[0] == '"');
        if (quote)
            *p++ = '"';
        size_t n = strlen(a);
        memcpy(p, a, n);
        p += n;
        if (quote)
            *p++ = '"';
    }
    *p = '\0';
    return line;
}

int procSpawnChild_(char *const argv[], char *const envp[], std::uint32_t flags, int inherit,
                    const procStartupInfo *startup, const char *cwd, const logonToken *token,
                    int *pid) {
    char *program = procLinuxProgram_(argv[0]);
    if (program == nullptr)
        return ENOMEM;
    std::vector<char *> args;
    args.push_back(program);
    for (int i = 1; argv[i]; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    if (token != nullptr) {
        int rc =
            pstSpawnAsUser(program, args.data(), envp, flags, inherit, startup, cwd, token, pid);
        free(program);
        return rc;
    }

    posix_spawn_file_actions_t fa;
    posix_spawnattr_t sa;
    posix_spawn_file_actions_init(&fa);
    posix_spawnattr_init(&sa);
    int rc = 0;
    if (startup && startup->useStdHandles) {
        win::HANDLE std3[3] = {startup->stdIn, startup->stdOut, startup->stdErr};
        for (int fd = 0; fd < 3 && rc == 0; ++fd) {
            if (std3[fd] == nullptr)
                continue;
            int src = win::handleFd(std3[fd]);
            rc = src < 0 ? EBADF : posix_spawn_file_actions_adddup2(&fa, src, fd);
        }
    }
    // Without inheritance the child keeps only its standard descriptors.
    if (rc == 0 && !inherit)
        rc = posix_spawn_file_actions_addclosefrom_np(&fa, 3);
    if (rc == 0 && cwd && *cwd)
        rc = posix_spawn_file_actions_addchdir_np(&fa, cwd);
    short saFlags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (flags & (PROC_START_NEWGROUP | PROC_START_JOB)) {
        saFlags |= POSIX_SPAWN_SETPGROUP;
        posix_spawnattr_setpgroup(&sa, 0);
    }
    sigset_t none, deflt;
    sigemptyset(&none);
    sigemptyset(&deflt);
    sigaddset(&deflt, SIGPIPE);
    sigaddset(&deflt, SIGCHLD);
    posix_spawnattr_setsigmask(&sa, &none);
    posix_spawnattr_setsigdefault(&sa, &deflt);
    posix_spawnattr_setflags(&sa, saFlags);
    pid_t child = -1;
    if (rc == 0) {
        char *const *env = (envp && envp[0]) ? envp : environ;
        rc = posix_spawnp(&child, program, &fa, &sa, args.data(), env);
    }
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&sa);
    free(program);
    if (rc == 0)
        *pid = child;
    return rc;
}

namespace {

struct stdStreamRow {
    std::uint32_t bit;
    const char *failure;
};

const stdStreamRow stdStreamTable[] = {
    {PROC_REDIR_STDIN, "%s: SetStdHandle(STD_INPUT_HANDLE, %d) failed: %N"},
    {PROC_REDIR_STDOUT, "%s: SetStdHandle(STD_OUTPUT_HANDLE, %d) failed: %N"},
    {PROC_REDIR_STDERR, "%s: SetStdHandle(STD_ERROR_HANDLE, %d) failed: %N"},
};

// Fills the child's standard handles from the redirection entries: the first
// entry naming a stream gives its handle.  0 or 86.
int setRedirection(const procStartAttr *attr, procStartupInfo *si) {
    win::HANDLE *slots[3] = {&si->stdIn, &si->stdOut, &si->stdErr};
    std::uint32_t taken = 0;
    for (int i = 0; i < attr->redirCount; ++i) {
        std::uint32_t mask = attr->redirMasks ? attr->redirMasks[i] : 0;
        if ((mask & 0x7) == 0)
            continue;
        si->useStdHandles = 1;
        for (int s = 0; s < 3; ++s) {
            const stdStreamRow &row = stdStreamTable[s];
            if (!(mask & row.bit) || (taken & row.bit))
                continue;
            win::HANDLE h = attr->redirHandles ? attr->redirHandles[i] : nullptr;
            if (win::handleFd(h) < 0) {
                win::SetLastError(win::ERROR_INVALID_HANDLE);
                logMessage(LOG_ERR, row.failure, "procStart_", win::handleFd(h));
                return QWZE_MISC_SYS;
            }
            *slots[s] = h;
            taken |= row.bit;
        }
    }
    return 0;
}

// Hands the start to a job control thread.  0 or an error number.
int startJob(char *const argv[], char *const envp[], const char *cmdLine, std::uint32_t flags,
             int inherit, const procStartAttr *attr, const procStartupInfo &si, procTabEnt *rec) {
    auto *job = new (std::nothrow) jobRecord;
    if (job == nullptr)
        return QWZE_MALLOC;
    try {
        job->jobNum = static_cast<std::uint32_t>(getpid());
        job->token = hCurrentUserToken_;
        hCurrentUserToken_ = nullptr;
        if (attr && attr->user1)
            snprintf(job->user1, sizeof job->user1, "%s", attr->user1);
        if (attr && attr->user2)
            snprintf(job->user2, sizeof job->user2, "%s", attr->user2);
        job->cmdLine = cmdLine;
        for (int i = 0; argv[i]; ++i) job->args.emplace_back(argv[i]);
        for (int i = 0; envp && envp[i]; ++i) job->env.emplace_back(envp[i]);
        if (attr && attr->workDir)
            job->cwd = attr->workDir;
    } catch (...) {
        delete job;
        return QWZE_MALLOC;
    }
    job->inherit = inherit;
    job->creationFlags = flags;
    // The record keeps handles of its own: the caller may close its handles
    // once procStart_ has returned, even after a time-out.
    job->startup.useStdHandles = si.useStdHandles;
    if (si.stdIn)
        win::DuplicateHandle(si.stdIn, &job->startup.stdIn);
    if (si.stdOut)
        win::DuplicateHandle(si.stdOut, &job->startup.stdOut);
    if (si.stdErr)
        win::DuplicateHandle(si.stdErr, &job->startup.stdErr);
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG3, "procStart_: Create a job : idUpg = %d",
                   static_cast<int>(job->jobNum));
    putEnvVar("ZQV_ID_UPG", std::to_string(job->jobNum).c_str());
    // A new thread takes on the credentials of the thread that makes it: the
    // job thread is made as this process, as on the platform, even when the
    // caller acts as a user.
    logonToken *acting = threadImpersonationToken_();
    if (acting != nullptr && !revertToSelf_()) {
        closeLogonToken_(acting);
        acting = nullptr;
    }
    win::HANDLE thread = thrdBegin_(jobCntlThrd, kJobThreadStack, job);
    if (acting != nullptr) {
        impersonateLoggedOnUser_(acting);
        closeLogonToken_(acting);
    }
    if (thread == nullptr || thread == win::INVALID_HANDLE_VALUE) {
        job->refs = 1;
        jobRecordRelease_(job);
        return QWZE_MISC_SYS;
    }
    if (win::WaitForSingleObject(jobCreatedEvent_, kJobStartMs) != win::WAIT_OBJECT_0) {
        logMessage(LOG_ERR, "procStart_: Timeout of creating a job");
        win::CloseHandle(thread);
        jobRecordRelease_(job);
        return QWZE_WAIT_SYS;
    }
    win::ResetEvent(jobCreatedEvent_);
    int err = job->error;
    if (err != 0) {
        logMessage(LOG_ERR, "procStart_: Error of creating a job: %d", err);
        win::CloseHandle(thread);
        jobRecordRelease_(job);
        return err;
    }
    rec->tid = job->tid;
    rec->hThread = job->hThread;
    rec->pid = job->pid;
    rec->hProcess = job->hProcess;
    rec->jobNum = job->jobNum;
    rec->hJobThread = thread;
    rec->flags = PROC_RUNNING | PROC_JOB;
    jobRecordRelease_(job);
    return 0;
}

// Starts a plain child, as the caller or as the token's user.  0 or 75.
int startPlain(char *const argv[], char *const envp[], std::uint32_t flags, int inherit,
               const procStartupInfo *si, const char *cwd, const logonToken *token,
               procTabEnt *rec) {
    int pid = -1;
    int rc = procSpawnChild_(argv, envp, flags, inherit, si, cwd, token, &pid);
    if (rc != 0) {
        win::setLastErrorFromErrno(rc);
        return QWZE_FORK;
    }
    win::HANDLE h = win::processHandleFromPid(pid);
    win::HANDLE t = nullptr;
    if (h == nullptr || !win::DuplicateHandle(h, &t)) {
        // A child nobody could wait for: end it rather than leave it behind.
        kill(pid, SIGKILL);
        if (h)
            win::CloseHandle(h);
        return QWZE_MISC_SYS;
    }
    // A Linux child has no separate first-thread object: its thread handle
    // is a second handle to the process.
    rec->tid = static_cast<std::uint32_t>(pid);
    rec->hThread = t;
    rec->pid = static_cast<std::uint32_t>(pid);
    rec->hProcess = h;
    rec->jobNum = 0;
    rec->hJobThread = nullptr;
    rec->flags = PROC_RUNNING;
    return 0;
}

}  // namespace

int procStart_(char *const argv[], char *const envp[], std::uint32_t flags,
               const procStartAttr *attr, procTabEnt *rec) {
    if (argv == nullptr || argv[0] == nullptr || rec == nullptr)
        return QWZE_INTERNAL;
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG2, "%s: setting up cmd buffers", "procStart_");
    // The command line is for logs and the job record; the child gets the
    // argument vector itself, so nothing in an argument is re-parsed.
    std::unique_ptr<char, decltype(&free)> cmdLine(procBuildCmdLine_(argv), &free);
    if (!cmdLine)
        return QWZE_MALLOC;
    const int inherit = (flags & PROC_START_NOINHERIT) ? 0 : 1;
    *rec = procTabEnt{};
    int rc;
    if (attr == nullptr) {
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG2, "procStart_: simple case: before creating process cmd=%s",
                       cmdLine.get());
        rc = startPlain(argv, envp, flags, inherit, nullptr, nullptr, nullptr, rec);
    } else {
        procStartupInfo si{};
        if (attr->redirCount > 0 && inherit) {
            rc = setRedirection(attr, &si);
            if (rc != 0)
                return rc;
        }
        si.desktop = attr->desktop;
        if (flags & PROC_START_JOB) {
            rc = startJob(argv, envp, cmdLine.get(), flags, inherit, attr, si, rec);
        } else if (hCurrentUserToken_ != nullptr) {
            // As the user of the kept token, which stays with identity
            // switching.
            rc =
                startPlain(argv, envp, flags, inherit, &si, attr->workDir, hCurrentUserToken_, rec);
            if (rc == QWZE_FORK)
                logMessage(LOG_ERR,
                           getLogonSessionId_() != 0 ? "%s: CreateProcessAsUserW failed %N"
                                                     : "%s: CreateProcessAsUser failed %N",
                           "procStart_");
        } else {
            rc = startPlain(argv, envp, flags, inherit, &si, attr->workDir, nullptr, rec);
        }
    }
    if (rc != 0)
        return rc;
    // The idle class is set on the started child; the normal class is the
    // one it inherited (raising it back would need privileges).
    if (attr && !(flags & PROC_START_CALLER_PRIO) && attr->priority >= 0 &&
        setProcPriority_(static_cast<int>(rec->pid), win::IDLE_PRIORITY_CLASS) != 0 &&
        errno != ESRCH) {
        logMessage(LOG_ERR, "%s: SetPriorityClass failed: %N", "procStart_");
    }
    if (flags & PROC_START_UNMANAGED) {
        logMessage(LOG_DEBUG, "procStart_: started unmanaged process %d..",
                   static_cast<int>(rec->pid));
    } else {
        procRegister_(rec, flags);
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG2,
                       "procStart_: finished registering for process id %d handle %#x..",
                       static_cast<int>(rec->pid), 0u);
    }
    return 0;
}

void killSimpleProcess_(int pid) {
    win::HANDLE h = win::processHandleFromPid(pid);
    if (h == nullptr) {
        logMessage(LOG_ERR, "killSimpleProcess_: OpenProcess() fail!");
        return;
    }
    if (!win::TerminateProcess(h, 1)) {
        logMessage(LOG_ERR, "killSimpleProcess_: TerminateProcess() fail!");
    } else if (logClassMask & (LC_EXEC | LC_TRACE)) {
        logMessage(LOG_DEBUG, "Process <%d> is killed!", pid);
    }
    win::CloseHandle(h);
}

namespace {

constexpr int kOpenAttempts = 11;
constexpr unsigned kRetryMs = 1000;

std::string passwdStorePath() {
    const char *dir = baseParamValue("ZQV_PASSWD_DIR");
    if (dir == nullptr)
        dir = baseParamValue("ZAN_ZQV_CONFDIR");
    if (dir == nullptr)
        dir = baseParamValue("ZQV_CONFDIR");
    // The Linux form of the directory, then the store's file name.
    std::string path;
    if (dir != nullptr) {
        std::vector<char> buf(strlen(dir) + NT_UNIVERSAL_PATH_MAX + 1);
        if (winPathToLinux(dir, buf.data(), buf.size()) != nullptr)
            path = buf.data();
    }
    return path + "/" + PASSWD_STORE_FILE;
}

}  // namespace

char *getZQVUserPass_(const char *user) {
    static const char fn[] = "getZQVUserPass_";
    if (user == nullptr)
        return nullptr;
    const std::string path = passwdStorePath();
    FILE *fp = nullptr;
    int err = 0;
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        fp = fopen(path.c_str(), "rb");
        if (fp != nullptr)
            break;
        err = errno;
        if (attempt + 1 < kOpenAttempts)
            usleep(kRetryMs * 1000);
    }
    if (fp == nullptr) {
        errno = err;
        if (err == ENOENT)
            logMessage(LOG_ERR, "%s: Password file <%s> doesn't exist", fn, path.c_str());
        else
            logMessage(LOG_ERR, "%s: Failed to open password file <%s>: %m", fn, path.c_str());
        return nullptr;
    }
    char *result = static_cast<char *>(calloc(1, sizeof(userPasswdRec::passwd) + 1));
    if (result == nullptr) {
        logMessage(LOG_ERR, "%s: malloc failed", fn);
        fclose(fp);
        return nullptr;
    }
    const size_t userLen = strlen(user);
    userPasswdRec r;
    for (;;) {
        if (fread(&r, sizeof r, 1, fp) != 1) {
            if (ferror(fp)) {
                logMessage(LOG_ERR, "%s: password file <%s> corrupted: %m", fn, path.c_str());
                free(result);
                fclose(fp);
                return nullptr;
            }
            break;
        }
        size_t n = strnlen(r.user, sizeof r.user);
        if (n == userLen && strncasecmp(r.user, user, n) == 0) {
            memcpy(result, r.passwd, sizeof r.passwd);
            break;
        }
    }
    fclose(fp);
    return result;
}
