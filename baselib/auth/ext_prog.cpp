// Site programs kept in the cluster's server directory: lookup, start on
// pipes, feeding, reading, waiting and the abort value.
#include "baselib/auth/ext_prog.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/comm/fixed_io.h"
#include "baselib/proc/proc_start.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/settings.h"
#include "winlib/identity.h"
#include "winlib/qwz_errno.h"
#include "winlib/win_error.h"
#include "winlib/win_path.h"

namespace {

constexpr int CHUNK = 16384;

eData lastAborted{0, nullptr};

void clearEData(eData *d) {
    free(d->text);
    d->text = nullptr;
    d->length = 0;
}

// The first of the names that exists in dir, its Linux path in buf; 0, or -1
// with buf holding the last path tried (empty when the folder is refused).
int findProgram(const char *dir, const char *const *names, int count, char *buf, int size) {
    buf[0] = '\0';
    for (int i = 0; i < count; ++i) {
        if (serverProgramPath(dir, names[i], buf, size) != 0) {
            errno = ENOENT;
            return -1;
        }
        struct stat st;
        if (stat(buf, &st) == 0)
            return 0;
    }
    return -1;
}

// Logs why a program is not run when its folder is refused.
void logNoFolder(const char *func, const char *dir) {
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG, "%s: program folder <%s> is not an absolute path; nothing run", func,
                   dir ? dir : "");
}

// Whether the status word of procWaitChld_ counts as the abort value.
bool isAborted(int status) {
    const char *value = std::getenv("ZJQ_SUB_ABORT_VALUE");
    if (value == nullptr)
        return false;
    if ((status & 0xff) != 0)
        return true;  // ended by a signal
    return ((status >> 8) & 0xff) == std::atoi(value);
}

// A process handle of our own for a child just started (the table keeps its
// own), or null.
win::HANDLE ownProcessHandle(const procTabEnt &rec) {
    win::HANDLE mine = nullptr;
    if (rec.hProcess == nullptr || !win::DuplicateHandle(rec.hProcess, &mine))
        return nullptr;
    return mine;
}

// Ends a child that will not finish and collects it.
void killAndCollect(win::HANDLE process, int pid) {
    if (process)
        win::TerminateProcess(process, static_cast<win::DWORD>(-1));
    int status = 0;
    procWaitChld_(pid, &status, nullptr, 0);
}

// Waits for the child within timeoutMs (0: no limit) and collects its status
// word; false (the child killed) when it did not end in time.
bool waitChild(win::HANDLE process, int pid, int timeoutMs, int *status) {
    if (timeoutMs > 0 && process != nullptr &&
        win::WaitForSingleObject(process, static_cast<win::DWORD>(timeoutMs)) ==
            win::WAIT_TIMEOUT) {
        killAndCollect(process, pid);
        return false;
    }
    *status = 0;
    procWaitChld_(pid, status, nullptr, 0);
    return true;
}

}  // namespace

int serverProgramPath(const char *dir, const char *name, char *buf, int size) {
    if (dir == nullptr || dir[0] == '\0' || name == nullptr || buf == nullptr || size <= 0)
        return -1;
    std::vector<char> linuxDir(std::strlen(dir) + 1024);
    if (winPathToLinux(dir, linuxDir.data(), linuxDir.size()) == nullptr || linuxDir[0] != '/')
        return -1;
    std::string file(name);
    if (file.size() > 4 && strcasecmp(file.c_str() + file.size() - 4, ".exe") == 0)
        file.resize(file.size() - 4);
    // A path that is cut would name another program: refuse it instead.
    int n =
        std::snprintf(buf, static_cast<std::size_t>(size), "%s/%s", linuxDir.data(), file.c_str());
    if (n < 0 || n >= size) {
        buf[0] = '\0';
        return -1;
    }
    return 0;
}

int writeToProgram_(std::int64_t fd, const char *data, int n) {
    // A program that has gone away must give a failed write, not end this
    // process by the broken-pipe signal.
    sigset_t pipeSet, old;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
    int cc = b_write_fix(fd, data, n);
    int saved = errno;
    if (cc != n) {
        timespec zero{0, 0};
        sigset_t pending;
        sigpending(&pending);
        if (sigismember(&pending, SIGPIPE))
            sigtimedwait(&pipeSet, nullptr, &zero);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    errno = saved;
    return cc;
}

int waitProgramOutput_(int fd, int timeoutMs) {
    if (timeoutMs <= 0)
        return 1;
    pollfd p{fd, POLLIN, 0};
    for (;;) {
        int rc = poll(&p, 1, timeoutMs);
        if (rc < 0 && errno == EINTR)
            continue;
        return rc;
    }
}

void ignoreChildExit_(int) {}

eData *lastEData_() {
    return &lastAborted;
}

int createPipes(char *const argv[], win::HANDLE *toProg, win::HANDLE *fromProg, procTabEnt *proc,
                const xidentEnv *env) {
    if (argv == nullptr || argv[0] == nullptr || toProg == nullptr || fromProg == nullptr ||
        proc == nullptr)
        return -1;
    // Both pipes are made close-on-exec: the child gets its two ends through
    // the redirection alone, and no other child inherits ours.
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) {
        logMessage(LOG_ERR, "%s: CreatePipe failed error=%d", "createPipes", errno);
        qwzerrno = QWZE_SOCK_SYS;
        return -1;
    }
    if (pipe2(out, O_CLOEXEC) != 0) {
        logMessage(LOG_ERR, "%s: CreatePipe failed error=%d", "createPipes", errno);
        close(in[0]);
        close(in[1]);
        qwzerrno = QWZE_SOCK_SYS;
        return -1;
    }
    win::HANDLE childIn = win::handleFromFd(in[0], win::HandleKind::Pipe);
    win::HANDLE mineOut = win::handleFromFd(in[1], win::HandleKind::Pipe);
    win::HANDLE mineIn = win::handleFromFd(out[0], win::HandleKind::Pipe);
    win::HANDLE childOut = win::handleFromFd(out[1], win::HandleKind::Pipe);

    putXIdentEnv(env);

    std::uint32_t masks[2] = {PROC_REDIR_STDIN, PROC_REDIR_STDOUT};
    win::HANDLE handles[2] = {childIn, childOut};
    procStartAttr attr{2, masks, handles, -1, nullptr, nullptr, nullptr, nullptr};
    int cc = procStart_(argv, nullptr, PROC_START_NOWINDOW, &attr, proc);
    win::CloseHandle(childIn);
    win::CloseHandle(childOut);
    if (cc != 0) {
        logMessage(LOG_ERR, "%s: procStart_ failed cc=%d error=%d", "createPipes", cc,
                   static_cast<int>(win::GetLastError()));
        win::CloseHandle(mineOut);
        win::CloseHandle(mineIn);
        qwzerrno = QWZE_FORK;
        return -1;
    }
    // The process table owns the record's handles; the caller gets none.
    proc->hThread = nullptr;
    proc->hJobThread = nullptr;
    *toProg = mineOut;
    *fromProg = mineIn;
    return 0;
}

int getEDataTimed(eData *out, char *const argv[], const xidentEnv *env, int timeoutMs) {
    if (out == nullptr || argv == nullptr || argv[0] == nullptr) {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    clearEData(&lastAborted);
    out->length = 0;
    out->text = nullptr;
    procSigHandler previous = procSignal_(PROC_SIGCHLD, ignoreChildExit_);

    win::HANDLE toProg = nullptr, fromProg = nullptr;
    procTabEnt rec{};
    if (createPipes(argv, &toProg, &fromProg, &rec, env) != 0) {
        logMessage(LOG_ERR, "%s: %s() failed. %M.", "getEData", "createPipes");
        qwzerrno = QWZE_PIPE;
        procSignal_(PROC_SIGCHLD, previous);
        return -1;
    }
    const int pid = static_cast<int>(rec.pid);
    win::HANDLE process = ownProcessHandle(rec);
    const int fd = win::handleFd(fromProg);
    if (fd < 0) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", "getEData", "_open_osfhandle");
        qwzerrno = QWZE_PIPE;
        win::CloseHandle(toProg);
        win::CloseHandle(fromProg);
        killAndCollect(process, pid);
        if (process)
            win::CloseHandle(process);
        procSignal_(PROC_SIGCHLD, previous);
        return -1;
    }
    // The program reads end of file at once.
    win::CloseHandle(toProg);

    // Ends the run without output: memory or time-out.
    auto fail = [&](char *buf, int err) {
        qwzerrno = err;
        free(buf);
        win::CloseHandle(fromProg);
        killAndCollect(process, pid);
        if (process)
            win::CloseHandle(process);
        procSignal_(PROC_SIGCHLD, previous);
        out->length = 0;
        out->text = nullptr;
        return -1;
    };

    char *buf = static_cast<char *>(malloc(CHUNK + 1));
    if (buf == nullptr) {
        if (logClassOn(LC_TRACE | LC_AUTH))
            logMessage(LOG_DEBUG, "%s: malloc failed: %m", "getEData");
        return fail(nullptr, QWZE_MALLOC);
    }
    int length = 0;
    int chunkEnd = CHUNK;
    for (;;) {
        if (length == chunkEnd) {
            char *grown =
                static_cast<char *>(realloc(buf, static_cast<std::size_t>(length) + CHUNK + 1));
            if (grown == nullptr) {
                if (logClassOn(LC_TRACE | LC_AUTH))
                    logMessage(LOG_DEBUG, "%s: realloc failed: %m", "getEData");
                return fail(buf, QWZE_MALLOC);
            }
            buf = grown;
            chunkEnd = length + CHUNK;
        }
        int ready = waitProgramOutput_(fd, timeoutMs);
        if (ready == 0) {
            logMessage(LOG_ERR, "%s: <%s> wrote nothing for %d ms; stopped", "getEData", argv[0],
                       timeoutMs);
            return fail(buf, QWZE_TIME_OUT);
        }
        ssize_t cc = read(fd, buf + length, static_cast<std::size_t>(chunkEnd - length));
        if (cc == 0)
            break;
        if (cc < 0) {
            if (logClassOn(LC_TRACE | LC_AUTH))
                logMessage(LOG_DEBUG, "%s: read error: %m", "getEData");
            if (errno == EINTR)
                continue;
            logMessage(LOG_ERR, "%s: <%s> read(%d): %m", "getEData", argv[0], chunkEnd - length);
            break;
        }
        length += static_cast<int>(cc);
    }
    win::CloseHandle(fromProg);
    buf[length] = '\0';
    int status = 0;
    bool ended = waitChild(process, pid, timeoutMs, &status);
    if (process)
        win::CloseHandle(process);
    procSignal_(PROC_SIGCHLD, previous);
    if (!ended) {
        logMessage(LOG_ERR, "%s: <%s> did not end within %d ms; stopped", "getEData", argv[0],
                   timeoutMs);
        free(buf);
        qwzerrno = QWZE_TIME_OUT;
        return -1;
    }

    if (isAborted(status)) {
        if (length > 0) {
            char *copy = static_cast<char *>(malloc(static_cast<std::size_t>(length) + 1));
            if (copy == nullptr) {
                if (logClassOn(LC_TRACE | LC_AUTH))
                    logMessage(LOG_DEBUG, "%s: malloc failed: %m", "getEData");
                qwzerrno = QWZE_MALLOC;
            } else {
                std::memcpy(copy, buf, static_cast<std::size_t>(length) + 1);
                lastAborted.text = copy;
                lastAborted.length = length;
            }
        }
        free(buf);
        return -1;
    }
    if (length == 0) {
        free(buf);
        return 0;
    }
    out->length = length;
    out->text = buf;
    return 0;
}

int getEData(eData *out, char *const argv[], const xidentEnv *env) {
    return getEDataTimed(out, argv, env, 0);
}

int runEClientTimed(eData *out, char *const argv[], const xidentEnv *env, int timeoutMs) {
    char user[ZQV_AUTH_NAME_MAX];
    if (getZQVUser_(user, sizeof user) != 0)
        return -1;
    return getEDataTimed(out, argv, env, timeoutMs);
}

int runEClient(eData *out, char *const argv[], const xidentEnv *env) {
    return runEClientTimed(out, argv, env, 0);
}

namespace {

// One submission-check program: its names, its function's name for the log
// and the log line of a missing program.
struct VetProgram {
    const char *func;
    const char *pathFmt;
    const char *missingFmt;
    const char *const *names;
    int count;
    bool logName;  // the missing-program line names the last file name
};

const char *const xvetNames[] = {"xvet.exe", "xvet.bat"};
const char *const mxvetNames[] = {"mxvet.exe", "mxvet.bat", "mxvet.cmd"};

const VetProgram vetPrograms[] = {
    {"runXvet", "runXvet(): xvet=<%s>", "runXvet: stat(%s) failed: %m", xvetNames, 2, false},
    {"runMXvet_", "runMXvet_(): mxvet=<%s>", "runMXvet_(): stat(%s) failed: %m", mxvetNames, 3,
     true},
};

int runVet(const VetProgram &prog, eData *out, const char *dir) {
    out->length = 0;
    out->text = nullptr;
    const char *folder = dir ? dir : baseParamValue("ZQV_SERVERDIR");
    char path[1024];
    if (serverProgramPath(folder, prog.names[0], path, sizeof path) != 0) {
        logNoFolder(prog.func, folder);
        qwzerrno = QWZE_XVET;
        return -1;
    }
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG, prog.pathFmt, path);
    if (findProgram(folder, prog.names, prog.count, path, sizeof path) != 0) {
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG, prog.missingFmt,
                       prog.logName ? prog.names[prog.count - 1] : path);
        qwzerrno = QWZE_XVET;
        return -1;
    }
    char rOpt[] = "-r";
    char *argv[] = {path, dir ? rOpt : nullptr, nullptr};
    if (runEClient(out, argv, nullptr) != 0) {
        if (prog.logName)
            logMessage(LOG_DEBUG, "runMXvet_(): runEClient <%s>", path);
        return -2;
    }
    return 0;
}

}  // namespace

int runXvet(eData *out, const char *dir) {
    if (out == nullptr) {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    return runVet(vetPrograms[0], out, dir);
}

int runMXvet_(eData *out, const char *dir) {
    if (out == nullptr) {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    return runVet(vetPrograms[1], out, dir);
}

int runXrunwrap(const char *option, int id, const eData *input, const char *dir) {
    static const char *const names[] = {"xrunwrap.exe", "xrunwrap.bat"};
    const bool rOption = option != nullptr && std::strcmp(option, "-r") == 0;
    const char *folder = rOption ? dir : baseParamValue("ZQV_SERVERDIR");
    const int inputLen = input && input->text ? input->length : 0;
    char path[1024];
    if (serverProgramPath(folder, names[0], path, sizeof path) != 0) {
        logNoFolder("runXrunwrap", folder);
        qwzerrno = QWZE_XVET;
        return -1;
    }
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG,
                   "%s: xrunwrap path, option and data length of job/task <%d> are <%s>, <%s> and "
                   "<%d>",
                   "runXrunwrap", id, path, option ? option : "", inputLen);
    if (findProgram(folder, names, 2, path, sizeof path) != 0) {
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG, "%s: Job/task <%d> xrunwrap will not be run, stat(%s) failed: %m",
                       "runXrunwrap", id, path);
        qwzerrno = QWZE_XVET;
        return -1;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        qwzerrno = QWZE_PIPE;
        return -1;
    }
    fcntl(fds[1], F_SETPIPE_SZ, CHUNK);
    procSigHandler previous = procSignal_(PROC_SIGCHLD, PROC_SIG_DFL);
    win::HANDLE childIn = win::handleFromFd(fds[0], win::HandleKind::Pipe);
    std::uint32_t mask = PROC_REDIR_STDIN;
    procStartAttr attr{1, &mask, &childIn, -1, nullptr, nullptr, nullptr, nullptr};
    char rOpt[] = "-r";
    char *argv[] = {path, rOption ? rOpt : nullptr, nullptr};
    procTabEnt rec{};
    int cc = procStart_(argv, nullptr, PROC_START_BREAKAWAY, &attr, &rec);
    win::CloseHandle(childIn);
    if (cc != 0) {
        logMessage(LOG_ERR, "%s: procStart_ failed cc=%d error=%d: %N", "runXrunwrap", cc,
                   static_cast<int>(win::GetLastError()));
        close(fds[1]);
        procSignal_(PROC_SIGCHLD, previous);
        qwzerrno = QWZE_FORK;
        return -1;
    }
    if (inputLen > 0 && writeToProgram_(fds[1], input->text, inputLen) != inputLen &&
        std::strcmp(option ? option : "", "-p") != 0)
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", "runXrunwrap", "b_write_fix", inputLen);
    close(fds[1]);
    int status = 0;
    int waited = procWaitChld_(static_cast<int>(rec.pid), &status, nullptr, 0);
    procSignal_(PROC_SIGCHLD, previous);
    // The wrapper's verdict is its exit status: anything but a normal end
    // with 0 is a failure the caller must see.
    if (waited < 0 || status != 0) {
        logMessage(LOG_ERR, "%s: Job/task <%d> xrunwrap <%s> ended with status %d", "runXrunwrap",
                   id, path, waited < 0 ? -1 : status);
        return -1;
    }
    return 0;
}

char *runXMembers(const char *option, const char *group, char **errText) {
    static const char *const names[] = {"xmembers.exe", "xmembers.bat"};
    char user[ZQV_AUTH_NAME_MAX];
    const char *manager = std::getenv("ZJQ_MANAGERID");
    if (nt::getuid() == 0 && manager != nullptr) {
        int uid = std::atoi(manager);
        if (getZQVUserByUid_(uid, user, sizeof user) != 0) {
            logMessage(LOG_ERR, "%s: %s(%d) failed. %M.", "runXMembers", "getZQVUserByUid_", uid);
            return nullptr;
        }
    } else if (getZQVUser_(user, sizeof user) != 0) {
        logMessage(LOG_ERR, "%s: %s() failed. %M.", "runXMembers", "getZQVUser_");
        return nullptr;
    }
    const char *folder = baseParamValue("ZQV_SERVERDIR");
    char path[1024];
    if (findProgram(folder, names, 2, path, sizeof path) != 0) {
        if (path[0] == '\0') {
            logNoFolder("runXMembers", folder);
            std::snprintf(path, sizeof path, "%s/%s", folder ? folder : "", "xmembers");
        }
        if (errText == nullptr) {
            logMessage(LOG_ERR, "%s: <%s> failed: %m", "runXMembers", path);
            return nullptr;
        }
        const char *reason = std::strerror(errno);
        std::size_t size = std::strlen(path) + std::strlen(reason) + 32;
        char *text = static_cast<char *>(malloc(size));
        if (text == nullptr) {
            if (logClassOn(LC_TRACE | LC_AUTH))
                logMessage(LOG_DEBUG, "%s: malloc failed: %m", "runXMembers");
            qwzerrno = QWZE_MALLOC;
            return nullptr;
        }
        std::snprintf(text, size, "Checking file %s, %s", path, reason);
        *errText = text;
        return nullptr;
    }
    std::string opt(option ? option : ""), grp(group ? group : "");
    char *argv[] = {path, opt.data(), grp.data(), nullptr};
    eData out{0, nullptr};
    if (getEData(&out, argv, nullptr) != 0) {
        logMessage(LOG_ERR, "%s: %s(%s) failed, %m.", "runXMembers", "getEData", path);
        return nullptr;
    }
    return out.length > 0 ? out.text : nullptr;
}
