// Control pipes of processes and jobs: signal requests from other processes.
#include "baselib/proc/control_pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "baselib/proc/job_control.h"
#include "baselib/proc/job_usage.h"
#include "baselib/proc/nt_lib.h"
#include "baselib/proc/proc_table.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "winlib/job_object.h"
#include "winlib/password_pipe.h"
#include "winlib/win_error.h"

namespace {

// Carries signal and usage requests between processes over Unix sequenced-packet sockets, where
// each send is one message. A pipe made by createCntlPipe_ is polled with sigCntlPipeChk; each
// call takes at most one client and hands it to sigCntlServe, which parses the request, checks the
// client's user where the action calls for it, acts and answers. On the asking side
// sigCntlRequest_ connects, confirms the server's process id, sends the request and reads the
// answer. A usage request adds a second round, in which the client asks for a block of
// little-endian words and unpacks it into a jRusage.
constexpr int kPipeBacklog = 16;
// The pipe's default time-out: how long a busy pipe is waited for in all,
// and how long one read or write of an exchange may take.
constexpr int kPipeTimeoutMs = 30000;
// The pause between two connection attempts while the server's backlog is full.
constexpr int kBusyRetryMs = 10;

// Writes the low byte first on any machine: 258 becomes 02 01 00 00. The unsigned copy keeps the
// shifts well defined for negative values.
void putLe32(char *p, std::int32_t v) {
    auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((u >> (8 * i)) & 0xff);
}

std::int32_t getLe32(const char *p) {
    std::uint32_t u = 0;
    // Each byte goes through unsigned char first; otherwise a byte of 0x80 or more would be
    // sign-extended and spoil the higher bits.
    for (int i = 0; i < 4; ++i)
        u |= static_cast<std::uint32_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    return static_cast<std::int32_t>(u);
}

// Splits milliseconds into seconds and microseconds: 1500 becomes 1 s and 500000 us. A value of 0
// would mean waiting without limit.
void setIoTimeouts(int fd, int ms) {
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool setBlocking(int fd, bool on) {
    int fl = fcntl(fd, F_GETFL);
    if (fl < 0)
        return false;
    return fcntl(fd, F_SETFL, on ? (fl & ~O_NONBLOCK) : (fl | O_NONBLOCK)) == 0;
}

// Sends a text as one message with its terminator.
bool sendText(int fd, const char *text) {
    // The terminator is counted, so the length the receiver sees is one more than the text's.
    std::size_t n = std::strlen(text) + 1;
    ssize_t w;
    do {
        // MSG_NOSIGNAL turns a vanished peer into an error return; without it the process would
        // get SIGPIPE.
        w = send(fd, text, n, MSG_NOSIGNAL);
    } while (w < 0 && errno == EINTR);
    return w == static_cast<ssize_t>(n);
}

// Reads one message of at most CNTL_MSG_MAX bytes into buf (CNTL_MSG_MAX + 1
// bytes, terminated); its length, 0 at the end, -1 on failure.
ssize_t recvMsg(int fd, char *buf) {
    ssize_t r;
    do {
        r = recv(fd, buf, CNTL_MSG_MAX, 0);
    } while (r < 0 && errno == EINTR);
    // The buffer is terminated on failure and at the end as well, so a caller may read it as a
    // text in every case.
    buf[r > 0 ? r : 0] = '\0';
    if (r < 0)
        win::setLastErrorFromErrno(errno);
    return r;
}

// Makes a folder of the pipe tree: sticky and writable by all (as /tmp)
// when created here; an existing one that others may write must be sticky,
// so that nobody removes or replaces another user's socket.
bool ensurePipeFolder(const std::string &dir) {
    struct stat st {};
    // lstat does not follow a symbolic link, so a link in place of the folder fails the directory
    // test below.
    if (lstat(dir.c_str(), &st) != 0) {
        if (errno != ENOENT)
            return false;
        std::size_t slash = dir.rfind('/');
        if (slash != std::string::npos && slash > 0) {
            // Only one missing parent is made. If a higher level is missing too, mkdir fails and
            // so does the call.
            std::string parent = dir.substr(0, slash);
            struct stat pst {};
            if (lstat(parent.c_str(), &pst) != 0 && mkdir(parent.c_str(), 0755) != 0 &&
                errno != EEXIST)
                return false;
        }
        // EEXIST is accepted because another process may make the folder between the test and this
        // call; the checks below then apply to that folder.
        if (mkdir(dir.c_str(), 01777) != 0 && errno != EEXIST)
            return false;
        if (lstat(dir.c_str(), &st) != 0)
            return false;
        // mkdir's mode is cut by the umask, so the full mode is set again, but only on a folder
        // this user owns. The status is then read once more, since the final checks need the mode
        // as it now stands.
        if (st.st_uid == geteuid())
            chmod(dir.c_str(), 01777);
        if (lstat(dir.c_str(), &st) != 0)
            return false;
    }
    if (!S_ISDIR(st.st_mode))
        return false;
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !(st.st_mode & S_ISVTX)) {
        logMessage(LOG_ERR, "%s: pipe folder %s is writable by others and not sticky",
                   "createCntlPipe_", dir.c_str());
        return false;
    }
    return true;
}

// The socket path of a pipe name, or empty.
std::string socketPath(const char *name) {
    char path[sizeof(sockaddr_un{}.sun_path)];
    if (namedPipeSocketPath(name, path, sizeof path) != 0)
        return std::string();
    return path;
}

// The user name of the connected client, or false.
bool clientUserName(int fd, std::string *name) {
    // The kernel recorded these credentials when the connection was made, so they do not depend on
    // anything the client sends.
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    passwd pw{}, *res = nullptr;
    std::vector<char> buf(4096);
    if (getpwuid_r(cred.uid, &pw, buf.data(), buf.size(), &res) != 0 || res == nullptr)
        return false;
    *name = res->pw_name;
    return true;
}

// Passes a handler and its signal number to a new thread. The thread owns the record once it has
// started; until then the creator does.
struct handlerCall {
    procSigHandler handler;
    int sig;
};

win::DWORD signalHandlerThread(void *arg) {
    auto *call = static_cast<handlerCall *>(arg);
    call->handler(call->sig);
    delete call;
    return 0;
}

// A strict integer field of a request text.
bool takeInt(const char *&p, int *out) {
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '\0')
        return false;
    char *end = nullptr;
    // strtol reports overflow only through errno, so it is cleared first. The range test then
    // catches values that fit a long but not an int.
    errno = 0;
    long v = std::strtol(p, &end, 10);
    if (end == p || errno != 0 || v < INT_MIN || v > INT_MAX)
        return false;
    // A number must end at a blank or at the end of the text, so "7x" is refused and is not read
    // as 7.
    if (*end != '\0' && *end != ' ' && *end != '\t')
        return false;
    *out = static_cast<int>(v);
    // Moves the caller's position past the number, so repeated calls walk through the fields.
    p = end;
    return true;
}

}  // namespace

// ---------------------------------------------------------------- usage block

void freeJRusageLists_(jRusage *usage) {
    // Frees the two lists but not the record itself. The cleared pointers and counts make a second
    // call harmless.
    if (usage == nullptr)
        return;
    free(usage->pidInfo);
    free(usage->pgid);
    usage->pidInfo = nullptr;
    usage->pgid = nullptr;
    usage->npids = usage->npgids = 0;
}

// Packs the record in a fixed order: mem, swap, utime, stime, the process count, the pid and pgid
// pairs, the group count, the group ids, nthreads. buf must hold jRusageBlockSize(npids) bytes.
// With 2 processes and 1 group id the fields take 28 + 16 + 4 = 48 bytes, and nthreads lies at
// offset 44.
int setJRusageToBuf(const jRusage *usage, char *buf) {
    if (logClassOn(LC_TRACE)) {
        logMessage(LOG_DEBUG, "%s: entering..", "setJRusageToBuf");
        logMessage(LOG_DEBUG,
                   "%s: mem:%ld, swap:%ld, utime:%ld, stime:%ld, npids:%d, npgids=%d, pgid[0]=%d "
                   "nthreads=%d",
                   "setJRusageToBuf", static_cast<long>(usage->mem), static_cast<long>(usage->swap),
                   static_cast<long>(usage->utime), static_cast<long>(usage->stime), usage->npids,
                   usage->npgids, usage->npgids > 0 && usage->pgid ? usage->pgid[0] : 0,
                   usage->nthreads);
    }
    int npids = usage->npids > 0 ? usage->npids : 0;
    // The group ids that fit beside the process pairs in the block.
    int room = (jRusageBlockSize(npids) - 28 - 8 * npids) / 4;
    // The block size depends on the process count alone, so group ids beyond the room left are
    // dropped and the count written is the reduced one. The 28 bytes taken off are the seven
    // single words.
    int npgids = usage->npgids > 0 ? (usage->npgids < room ? usage->npgids : room) : 0;
    char *p = buf;
    putLe32(p, usage->mem), p += 4;
    putLe32(p, usage->swap), p += 4;
    putLe32(p, usage->utime), p += 4;
    putLe32(p, usage->stime), p += 4;
    putLe32(p, npids), p += 4;
    for (int i = 0; i < npids; ++i) {
        putLe32(p, usage->pidInfo[i].pid), p += 4;
        putLe32(p, usage->pidInfo[i].pgid), p += 4;
    }
    putLe32(p, npgids), p += 4;
    for (int i = 0; i < npgids; ++i) putLe32(p, usage->pgid[i]), p += 4;
    // Follows directly after the last group id written, which is where setBufToJRusage looks for
    // it.
    putLe32(p, usage->nthreads);
    return 0;
}

// The reverse of setJRusageToBuf. On success the caller owns the two lists and releases them with
// freeJRusageLists_; on failure none are left behind. Lists already in *usage are overwritten
// unfreed, so it must hold none on entry.
int setBufToJRusage(const char *body, int size, jRusage *usage) {
    const char *fn = "setBufToJRusage";
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG, "%s: entering..", fn);
    *usage = jRusage{};
    if (body == nullptr || size < 24)
        return -1;
    const char *end = body + size;
    const char *p = body;
    usage->mem = getLe32(p), p += 4;
    usage->swap = getLe32(p), p += 4;
    usage->utime = getLe32(p), p += 4;
    usage->stime = getLe32(p), p += 4;
    std::int32_t npids = getLe32(p);
    p += 4;
    // Every count is checked against the bytes left before anything is
    // allocated for it.
    if (npids < 0 || npids > (end - p) / 8)
        return -1;
    if (npids > 0) {
        usage->pidInfo = static_cast<pidInfoEnt *>(calloc(npids, sizeof(pidInfoEnt)));
        if (usage->pidInfo == nullptr) {
            logMessage(LOG_ERR, "%s: mallc: %M", fn);
            return -1;
        }
    }
    // The count is set only once its list exists, so the count and the pointer agree whenever the
    // record is freed.
    usage->npids = npids;
    for (int i = 0; i < npids; ++i) {
        usage->pidInfo[i].pid = getLe32(p);
        usage->pidInfo[i].pgid = getLe32(p + 4);
        p += 8;
    }
    // The process count was checked against the pairs alone. With a 40-byte body, 20 bytes remain
    // after the first five words and 2 pairs pass, leaving 4 bytes: enough for the group count but
    // not for nthreads, so the next check refuses it.
    if (end - p < 4) {
        freeJRusageLists_(usage);
        return -1;
    }
    std::int32_t npgids = getLe32(p);
    p += 4;
    // The group ids and nthreads after them must lie in the body.
    if (npgids < 0 || end - p < 4 || npgids > (end - p - 4) / 4) {
        freeJRusageLists_(usage);
        return -1;
    }
    if (npgids > 0) {
        usage->pgid = static_cast<std::int32_t *>(calloc(npgids, sizeof(std::int32_t)));
        if (usage->pgid == nullptr) {
            logMessage(LOG_ERR, "%s: malloc: %M", fn);
            freeJRusageLists_(usage);
            return -1;
        }
    }
    usage->npgids = npgids;
    for (int i = 0; i < npgids; ++i) usage->pgid[i] = getLe32(p), p += 4;
    usage->nthreads = getLe32(p);
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG,
                   "%s: mem:%ld, swap:%ld, utime:%ld, stime:%ld, npids:%d, npgids=%d, pgid[0]=%d "
                   "nthreads=%d",
                   fn, static_cast<long>(usage->mem), static_cast<long>(usage->swap),
                   static_cast<long>(usage->utime), static_cast<long>(usage->stime), usage->npids,
                   usage->npgids, usage->npgids > 0 ? usage->pgid[0] : 0, usage->nthreads);
    return 0;
}

// Accepts exactly two shapes: CNTL_REQ with three numbers in all, or CNTL_REQ_EXCEPT with four.
// Returns 1, or 0 with the outputs untouched. The type must agree with the number of fields, so a
// three-field CNTL_REQ_EXCEPT is refused.
int parseCntlRequest_(const char *msg, std::size_t len, int *type, int *code, int *argument,
                      int *exceptPid) {
    char text[CNTL_MSG_MAX + 1];
    if (msg == nullptr || len == 0 || len > CNTL_MSG_MAX)
        return 0;
    // The message need not be terminated, so it is copied and closed here. The senders' own
    // terminator ends the text earlier, and bytes after it are not looked at.
    std::memcpy(text, msg, len);
    text[len] = '\0';
    int v[4];
    int n = 0;
    const char *p = text;
    while (n < 4 && takeInt(p, &v[n])) ++n;
    while (*p == ' ' || *p == '\t' || *p == '\n') ++p;
    // Anything left over, such as a fifth number or a letter, refuses the whole request.
    if (*p != '\0')
        return 0;
    if (n == 4 && v[0] == CNTL_REQ_EXCEPT) {
        *type = v[0], *code = v[1], *argument = v[2], *exceptPid = v[3];
        return 1;
    }
    if (n == 3 && v[0] == CNTL_REQ) {
        *type = v[0], *code = v[1], *argument = v[2], *exceptPid = 0;
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------- server

win::HANDLE createCntlPipe_(const char *name) {
    if (name == nullptr || *name == '\0')
        return nullptr;
    std::string path = socketPath(name);
    if (path.empty())
        return nullptr;
    std::string base = getNamedPipeDir();
    std::size_t slash = path.rfind('/');
    std::string folder = path.substr(0, slash);
    if (!ensurePipeFolder(base) || (folder != base && !ensurePipeFolder(folder)))
        return nullptr;
    // The listening socket does not block, so the accept in sigCntlPipeChk returns at once when
    // nobody is waiting.
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return nullptr;
    // A socket left by an ended process of this user under the same name (a
    // reused process id) is removed; anything else stays and the pipe fails.
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode) || st.st_uid != geteuid() || unlink(path.c_str()) != 0) {
            close(fd);
            return nullptr;
        }
    }
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    // If bind fails, this call has not made the socket file, so only the descriptor is closed.
    // Once it has succeeded, each failure must remove the file too.
    if (bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        close(fd);
        return nullptr;
    }
    // Any user may connect; every request that acts checks the user.
    chmod(path.c_str(), 0666);
    if (listen(fd, kPipeBacklog) != 0) {
        unlink(path.c_str());
        close(fd);
        return nullptr;
    }
    // From here the handle stands for the descriptor, and closeCntlPipe_ is the way to end both
    // the handle and the socket file.
    win::HANDLE h = win::handleFromFd(fd, win::HandleKind::Pipe);
    if (h == nullptr) {
        unlink(path.c_str());
        close(fd);
    }
    return h;
}

void closeCntlPipe_(win::HANDLE pipe) {
    int fd = win::handleFd(pipe);
    if (fd >= 0) {
        // The path is not kept beside the handle; it is read back from the bound socket. This has
        // to happen before CloseHandle ends the descriptor.
        sockaddr_un addr{};
        socklen_t len = sizeof addr;
        if (getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0 &&
            addr.sun_path[0] != '\0')
            unlink(addr.sun_path);
    }
    if (pipe != nullptr)
        win::CloseHandle(pipe);
}

// 0 when the client's user is one of the two names, 1 when it is neither, -1 when the user cannot
// be found out. A null name matches nobody.
int checkPipeClientUser_(win::HANDLE conn, const char *user1, const char *user2) {
    std::string name;
    if (!clientUserName(win::handleFd(conn), &name))
        return -1;
    if ((user1 && name == user1) || (user2 && name == user2))
        return 0;
    return 1;
}

// Serves the whole usage exchange: it answers the request, gathers the figures, waits for the
// client's second message and sends the block. The return value 4 tells sigCntlServe that the
// answer is already out; -1 makes it send a failure.
int jobCntlUsage(win::HANDLE conn, char *) {
    const char *fn = "jobCntlUsage";
    int fd = win::handleFd(conn);
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG, "%s: entering...", fn);
    char reply[32];
    std::snprintf(reply, sizeof reply, "%d %d", CNTL_REPLY, CNTL_USAGE);
    if (!sendText(fd, reply)) {
        logMessage(LOG_ERR, "%s: WriteFile() failed: %M", fn);
        return -1;
    }
    std::vector<std::uint32_t> pids = jobListedPids_();
    int jobNum = static_cast<int>(jobState_.jobNum);
    // The job's own process takes one entry besides the listed ones, so the list is cut to one
    // below the limit. Processes cut off here are missing from the sums too, while the thread
    // count still comes from jobListedThreads_.
    if (static_cast<int>(pids.size()) + 1 > JRUSAGE_BLOCK_MAX_PIDS)
        pids.resize(JRUSAGE_BLOCK_MAX_PIDS - 1);
    jRusage ru{};
    ru.npids = static_cast<int>(pids.size()) + 1;
    ru.nthreads = jobListedThreads_() + 1;
    // The times start from the totals held in jobState_, and the figures of the live processes are
    // added on top.
    ru.utime = static_cast<std::int32_t>(jobState_.utime);
    ru.stime = static_cast<std::int32_t>(jobState_.stime);
    ru.pidInfo = static_cast<pidInfoEnt *>(calloc(ru.npids, sizeof(pidInfoEnt)));
    ru.pgid = static_cast<std::int32_t *>(calloc(1, sizeof(std::int32_t)));
    if (ru.pidInfo == nullptr || ru.pgid == nullptr) {
        logMessage(LOG_ERR, "%s: malloc failed:%d", fn, errno);
        // Either allocation may have succeeded; free accepts null, so both are released without a
        // test.
        free(ru.pidInfo);
        free(ru.pgid);
        return -1;
    }
    ru.npgids = 1;
    ru.pgid[0] = jobNum;
    ru.pidInfo[0] = {jobNum, 0, jobNum, 0};
    // Adds one process to the sums, or leaves them unchanged and returns false if its facts cannot
    // be read. A process that ended meanwhile thus keeps its place in the pid list but adds
    // nothing.
    auto addFacts = [&](int pid) {
        procFacts f{};
        if (!readProcFacts(pid, &f))
            return false;
        ru.utime += static_cast<std::int32_t>(f.utime);
        ru.stime += static_cast<std::int32_t>(f.stime);
        ru.mem +=
            static_cast<std::int32_t>(jobUsageMemUnits_(static_cast<std::int64_t>(f.rssBytes)));
        // The swap figure counts resident and swapped-out bytes together, not the swapped part
        // alone.
        ru.swap += static_cast<std::int32_t>(
            jobUsageMemUnits_(static_cast<std::int64_t>(f.rssBytes + f.swapBytes)));
        return true;
    };
    if (!addFacts(jobNum))
        logMessage(LOG_ERR, "%s: getExitProcInfo failed pid=%d: %d\n", fn, jobNum, errno);
    for (std::size_t i = 0; i < pids.size(); ++i) {
        ru.pidInfo[i + 1] = {static_cast<std::int32_t>(pids[i]), 0, jobNum, 0};
        if (!addFacts(static_cast<int>(pids[i])))
            logMessage(LOG_DEBUG, "%s: getExitProcInfo failed numProc=%d\n", fn,
                       static_cast<int>(i));
    }
    char msg[CNTL_MSG_MAX + 1];
    // Only the arrival of the client's second message matters; its text is not examined.
    if (recvMsg(fd, msg) <= 0) {
        logMessage(LOG_ERR, "%s: ReadFile failed: %M", fn);
        freeJRusageLists_(&ru);
        return -1;
    }
    int s = jRusageBlockSize(ru.npids);
    // Four more bytes hold the size word, which does not count itself. calloc leaves zeros
    // wherever the packed fields do not reach.
    char *block = static_cast<char *>(calloc(1, 4 + static_cast<std::size_t>(s)));
    if (block == nullptr) {
        logMessage(LOG_ERR, "%s: malloc failed, err=%d", fn, errno);
        freeJRusageLists_(&ru);
        return -1;
    }
    putLe32(block, s);
    setJRusageToBuf(&ru, block + 4);
    freeJRusageLists_(&ru);
    logMessage(LOG_DEBUG, "msg size=%d", s);
    // The size word and the block must go out in one send, because the client reads them as one
    // message.
    ssize_t w = send(fd, block, 4 + static_cast<std::size_t>(s), MSG_NOSIGNAL);
    free(block);
    if (w != 4 + s) {
        logMessage(LOG_ERR, "%s: WriteFile failed to send rusage: %d", fn, errno);
        return -1;
    }
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG, "%s: jobCntlUsage successful", fn);
    return 4;
}

// Handles one request on a connected pipe. status is what the client is told, result what the
// caller gets; a finished action echoes the request code as its status, which sigCntlRequest_
// takes as success. procPipe chooses between acting on this process and acting on the job.
int sigCntlServe(win::HANDLE conn, int procPipe) {
    int fd = win::handleFd(conn);
    char msg[CNTL_MSG_MAX + 1];
    ssize_t n = recvMsg(fd, msg);
    int status = 0;
    int result = 0;
    bool killSelf = false;
    int type = 0, code = 0, arg = 0, except = 0;
    // Sets the refusal or failure status itself and returns true only for an allowed user, so the
    // branches below need no else.
    auto checkUser = [&](const char *u1, const char *u2) {
        int c = checkPipeClientUser_(conn, u1, u2);
        if (c == 1) {
            logMessage(LOG_DEBUG, "sigCntlServe: Request denied");
            status = CNTL_DENIED;
        } else if (c < 0) {
            status = CNTL_FAILED;
            result = -1;
        }
        return c == 0;
    };
    if (n <= 0) {
        status = CNTL_FAILED;
        result = -1;
    } else if (!parseCntlRequest_(msg, static_cast<std::size_t>(n), &type, &code, &arg, &except)) {
        status = CNTL_BAD_REQ;
    } else if (except != 0 && code != 7) {
        status = CNTL_FAILED;
    } else {
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG3, "sigCntlServe: Handle request %d", code);
        char pu1[512], pu2[512];
        procCntlPipeUsers_(pu1, pu2, sizeof pu1);
        const char *u1 = procPipe ? pu1 : jobState_.user1;
        const char *u2 = procPipe ? pu2 : jobState_.user2;
        int op = 0;
        bool haveOp = false;
        if (code == 7) {
            if (checkUser(u1, u2)) {
                if (procPipe) {
                    logMessage(LOG_DEBUG, "sigCntlServe: This process is killed");
                    // The kill waits until the reply has gone out, since a dead process could not
                    // answer.
                    killSelf = true;
                    op = 0;
                } else {
                    op = except != 0 ? jobCntlKillExcept(except) : jobCntlKill(arg);
                }
                haveOp = true;
            }
        } else if ((code == 15 || code == 16) && procPipe) {
            logMessage(LOG_DEBUG, "sigCntlServe: Signal %d of a process is not supported now",
                       code);
            status = CNTL_BAD_REQ;
        } else if (code == 15) {
            // A job already in the wanted state is answered without checking the user, as nothing
            // is changed; the stop request below works the same way.
            if (jobState_.state == JOB_STATE_RUNNING)
                status = CNTL_NOTHING;
            else if (checkUser(u1, u2))
                op = jobCntlCont(), haveOp = true;
        } else if (code == 16) {
            if (jobState_.state == JOB_STATE_STOPPED)
                status = CNTL_NOTHING;
            else if (checkUser(u1, u2))
                op = jobCntlStop(), haveOp = true;
        } else if (code == CNTL_USAGE) {
            if (procPipe)
                status = CNTL_BAD_REQ;
            else
                op = jobCntlUsage(conn, nullptr), haveOp = true;
        } else if (procPipe) {
            if (code < 1 || code > 31) {
                status = CNTL_BAD_REQ;
            } else if (checkUser(u1, u2)) {
                procSigHandler h = procSigHandlerOf_(code);
                op = 0;
                // A default or ignored signal runs nothing and is still answered as done, because
                // op stays 0.
                if (h != PROC_SIG_DFL && h != PROC_SIG_IGN) {
                    auto *call = new (std::nothrow) handlerCall{h, code};
                    // The handler gets its own thread, so the reply need not wait for it to
                    // finish.
                    win::HANDLE t = call ? thrdBegin_(signalHandlerThread, 4096, call) : nullptr;
                    if (t == nullptr || t == win::INVALID_HANDLE_VALUE) {
                        // The thread did not start, so the record still belongs to this side and
                        // is freed here.
                        delete call;
                        op = -1;
                    } else {
                        // Gives up only the handle; the thread runs on and is not waited for.
                        win::CloseHandle(t);
                    }
                }
                haveOp = true;
            }
        } else if (checkUser(u1, u2)) {
            op = jobCntlSig(code), haveOp = true;
        }
        // Without an action the status set by the checks above stands, and result keeps its value.
        if (haveOp) {
            result = op;
            if (op == -1)
                status = CNTL_FAILED;
            else if (op == 1)
                status = CNTL_JOB_ENDED;
            else if (op == 4)
                return 0;
            else
                status = code;
        }
    }
    char reply[32];
    std::snprintf(reply, sizeof reply, "%d %d", CNTL_REPLY, status);
    sendText(fd, reply);
    if (killSelf) {
        // Ended by a signal, the process reads as killed by the process
        // layer (exit code 0x1000007) to whoever waits for it.
        kill(getpid(), SIGKILL);
        // Holds the process here until the signal takes effect, so the caller does not carry on
        // after a reported kill.
        for (;;) pause();
    }
    return result;
}

// Takes one waiting client, serves it and disconnects. Returns a positive result of sigCntlServe
// as it is, -1 for a failure, and 0 for everything else, including nobody waiting.
int sigCntlPipeChk(win::HANDLE pipe, int procPipe) {
    int lfd = win::handleFd(pipe);
    if (lfd < 0)
        return 0;
    int cfd = accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC);
    if (cfd < 0)
        return 0;
    // Reads and writes on the connection are meant to wait, bounded by the time-outs set next,
    // unlike those on the listening socket.
    setBlocking(cfd, true);
    setIoTimeouts(cfd, kPipeTimeoutMs);
    // A client that has already gone sends nothing: disconnect.
    char peek;
    pollfd pfd{cfd, POLLIN, 0};
    // A peek of 0 bytes means the client closed without a request, which is what a request with
    // code 0 does. The peek leaves a real message in place for sigCntlServe.
    if (poll(&pfd, 1, kPipeTimeoutMs) > 0 && recv(cfd, &peek, 1, MSG_PEEK) == 0) {
        close(cfd);
        return 0;
    }
    win::HANDLE conn = win::handleFromFd(cfd, win::HandleKind::Pipe);
    if (conn == nullptr) {
        close(cfd);
        return 0;
    }
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG3, "sigCntlPipeChk: Pipe connected");
    int r = sigCntlServe(conn, procPipe);
    win::CloseHandle(conn);
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG3, "sigCntlPipeChk: Pipe disconnected");
    return r > 0 ? r : (r == -1 ? -1 : 0);
}

// ---------------------------------------------------------------- client

int sigCntlRequest_(const char *host, int number, int exceptPid, int code, jRusage *usage,
                    int argument, int options) {
    // Returns 0 for success, -1 when the pipe cannot be opened or belongs to another process, and
    // otherwise a CNTL code. With code 0 it only tests that the named process serves its pipe.
    const char *fn = "sigCntlRequest_";
    if (code == CNTL_USAGE && usage == nullptr)
        return CNTL_BAD_REQ;
    const char *prefix = (options & CNTL_OPT_JOB) ? JOB_CNTL_PIPE_PREFIX : PROC_CNTL_PIPE_PREFIX;
    char name[600];
    if (host && *host)
        std::snprintf(name, sizeof name, CNTL_PIPE_HOST_NAME_FORMAT, host, prefix, number);
    else
        std::snprintf(name, sizeof name, CNTL_PIPE_NAME_FORMAT, prefix, number);
    std::string path = socketPath(name);
    // Its log line prints the last error, so each path must set that before calling it.
    auto cannotOpen = [&]() {
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG,
                       "sigCntlRequest_: Can't open pipe <%s>: %N or the file was deleted when "
                       "corresponding job<PID = %d> was killed",
                       name, number);
        return -1;
    };
    if (path.empty()) {
        win::SetLastError(win::ERROR_FILE_NOT_FOUND);
        return cannotOpen();
    }
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    // A full backlog is a busy pipe: tried again until the pipe's time-out.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kPipeTimeoutMs);
    int fd = -1;
    for (;;) {
        // Every attempt uses a new socket, closed again on failure. It does not block, so a full
        // backlog shows as EAGAIN and the deadline stays in force.
        fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            win::setLastErrorFromErrno(errno);
            return cannotOpen();
        }
        if (connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0)
            break;
        int err = errno;
        close(fd);
        fd = -1;
        win::setLastErrorFromErrno(err);
        // Errors such as a missing socket file end the search at once; only a full backlog or an
        // interruption is worth another try.
        if ((err != EAGAIN && err != EINTR) || std::chrono::steady_clock::now() >= deadline)
            return cannotOpen();
        std::this_thread::sleep_for(std::chrono::milliseconds(kBusyRetryMs));
    }
    // The server must be the process the pipe name names: a name taken by
    // another process receives nothing.
    ucred cred{};
    socklen_t clen = sizeof cred;
    // For a connected client these are the credentials of the process that called listen, so its
    // id can be compared with the number in the pipe name.
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &clen) != 0 || cred.pid != number) {
        close(fd);
        logMessage(LOG_ERR, "%s: pipe <%s> is not served by process %d", fn, name, number);
        win::SetLastError(win::ERROR_ACCESS_DENIED);
        return cannotOpen();
    }
    if (code == 0) {
        close(fd);
        return 0;
    }
    setBlocking(fd, true);
    // A kill answers after its grace steps: the reply may take three times
    // the grace time.
    long waitMs = kPipeTimeoutMs;
    // With a grace time of 5000 ms the wait is 30000 + 15000 = 45000 ms. The long factor and the
    // later clamp keep a large argument from overflowing the int that setIoTimeouts takes.
    if (code == 7 && argument > 0)
        waitMs += 3L * argument;
    setIoTimeouts(fd, waitMs > INT_MAX ? INT_MAX : static_cast<int>(waitMs));
    char req[CNTL_MSG_MAX];
    if (exceptPid != 0)
        std::snprintf(req, sizeof req, "%d %d %d %d", CNTL_REQ_EXCEPT, code, argument, exceptPid);
    else
        std::snprintf(req, sizeof req, "%d %d %d", CNTL_REQ, code, argument);
    int rc = 0;
    char *block = nullptr;
    char reply[CNTL_MSG_MAX + 1];
    int type = 0, status = 0;
    if (!sendText(fd, req)) {
        win::setLastErrorFromErrno(errno);
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG, "%s: WriteFile(%s, %s) failed: %N", fn, name, req);
        rc = CNTL_FAILED;
    } else if (recvMsg(fd, reply) <= 0) {
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG, "%s: ReadFile(%s) failed: %N", fn, name);
        rc = CNTL_FAILED;
    } else if (std::sscanf(reply, "%d %d", &type, &status) != 2 || type != CNTL_REPLY) {
        rc = CNTL_FAILED;
    } else if (status != code) {
        rc = CNTL_REPLY;
    } else if (code == CNTL_USAGE) {
        char ask[32];
        std::snprintf(ask, sizeof ask, "%d %d", CNTL_REPLY, CNTL_SEND_USAGE);
        char sizeWord[4];
        ssize_t full = -1;
        if (!sendText(fd, ask)) {
            logMessage(LOG_ERR, "%s: WriteFile ask JRusage failed: %d", fn, errno);
            rc = CNTL_FAILED;
        } else {
            // The block is one message: its size word is looked at first.
            do {
                // MSG_PEEK leaves the message queued, and MSG_TRUNC makes the call return its full
                // length although only four bytes are stored.
                full = recv(fd, sizeWord, sizeof sizeWord, MSG_PEEK | MSG_TRUNC);
            } while (full < 0 && errno == EINTR);
            std::int32_t s = full >= 4 ? getLe32(sizeWord) : 0;
            // The size comes from the other process, so it must be positive and within the limit
            // before memory is allocated for it.
            if (full < 4 || s <= 0 || s > JRUSAGE_BLOCK_MAX_SIZE) {
                logMessage(LOG_ERR, "%s: ReadFile() reading msg size: %d, err=%d", fn,
                           static_cast<int>(s), errno);
                rc = CNTL_FAILED;
            } else if ((block = static_cast<char *>(malloc(4 + static_cast<std::size_t>(s)))) ==
                       nullptr) {
                logMessage(LOG_ERR, "%s: malloc failed to allocate msg buffer, err=%d", fn, errno);
                rc = CNTL_FAILED;
            } else {
                ssize_t got;
                do {
                    got = recv(fd, block, 4 + static_cast<std::size_t>(s), MSG_TRUNC);
                } while (got < 0 && errno == EINTR);
                // MSG_TRUNC reports the true length, so a message longer than its size word claims
                // is refused just like a shorter one.
                if (got != 4 + s) {
                    logMessage(LOG_ERR, "%s: ReadFile JRusage failed: %d", fn, errno);
                    rc = CNTL_FAILED;
                } else if (setBufToJRusage(block + 4, s, usage) != 0) {
                    rc = CNTL_FAILED;
                }
            }
        }
    }
    free(block);
    close(fd);
    return rc;
}

// Returns 3 for a signal outside 0 to 31, 0 when the request was carried out and -1 for every
// other outcome. Signal 0 only tests that the process can be reached.
int procSendSignal_(int number, int exceptPid, int sig, int argument, int options) {
    if (sig < 0 || sig > 31)
        return 3;
    if (logClassMask & LC_SIGNAL)
        logMessage(LOG_DEBUG, "procSendSignal_: Send %d to job %d", sig, number);
    int r = sigCntlRequest_(nullptr, number, exceptPid, sig, nullptr, argument, options);
    return r == 0 ? 0 : -1;
}

int procSendSignalSimple_(int number, int sig, int argument, int options) {
    return procSendSignal_(number, 0, sig, argument, options);
}

// Usage is served on job pipes alone, so the job option is required. If the request fails for
// whatever reason, the figures are taken through getJRusageForPid_ with the same number.
int procGetRusage_(int number, jRusage *usage, int options) {
    if (!(options & CNTL_OPT_JOB)) {
        logMessage(LOG_ERR, "%s: Invalid option. options - 0x%x", "procGetRusage_", options);
        return -1;
    }
    if (sigCntlRequest_(nullptr, number, 0, CNTL_USAGE, usage, 0, options) == 0)
        return 0;
    return getJRusageForPid_(static_cast<std::uint32_t>(number), usage) ? 0 : -1;
}
