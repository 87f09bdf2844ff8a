// Process-layer start-up, threads, handle inheritance and locks.
#include "baselib/proc/nt_lib.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "baselib/proc/proc_table.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "winlib/qwz_errno.h"
#include "winlib/security.h"
#include "winlib/win_error.h"

extern char **environ;

long qwzClockTicks_ = -1;

namespace {

// Set when the program starts; cleared once initNtLib_ has fully succeeded.
bool initPending = true;
// The manager is started once even when a later step of a start-up fails
// and the next call runs the steps again.
bool managerStarted = false;
std::mutex initLock;
int vistaWorkstation = 0;
std::atomic<NtLibStartStep> channelTableStart{nullptr};

// The platform this layer presents: the NT family, version 10.0.
constexpr unsigned kPlatformMajor = 10;
constexpr unsigned kPlatformMinor = 0;

long clockTicks() {
    long t = sysconf(_SC_CLK_TCK);
    return t > 0 ? t : 1;
}

}  // namespace

NtLibStartStep setChannelTableStart(NtLibStartStep step) {
    return channelTableStart.exchange(step);
}

int initNtLib_() {
    std::lock_guard<std::mutex> g(initLock);
    if (!initPending)
        return 0;
    qwzClockTicks_ = clockTicks();
    // Sockets need no start-up on this platform.
    NtLibStartStep tableStart = channelTableStart.load();
    if (tableStart != nullptr && tableStart() < 0) {
        qwzerrno = QWZE_MALLOC;
        return -1;
    }
    if (!managerStarted) {
        int rc = procInit_(nullptr);
        if (rc != 0) {
            qwzerrno = rc;
            return -1;
        }
        managerStarted = true;
    }
    // There is no COM to initialise here.
    unsigned major = 0;
    if (getVerInfo(&major, nullptr) != 0) {
        fputs("A system call failed", stderr);
        return -1;
    }
    if (major < 5) {
        fputs("This program is not designed for your version of Windows\n", stderr);
        return -1;
    }
    // Only version 6.0 has a workstation flag to set, and this is not it.
    vistaWorkstation = 0;
    initPending = false;
    return 0;
}

int getVerInfo(unsigned *major, unsigned *minor) {
    if (major)
        *major = kPlatformMajor;
    if (minor)
        *minor = kPlatformMinor;
    return 0;
}

int isVistaWorkstation_() {
    return vistaWorkstation;
}

win::HANDLE thrdBeginEx_(void *, unsigned stackSize, thrdRoutine_t routine, void *arg, unsigned,
                         std::uint32_t *threadId) {
    // Asking for the ID makes the caller wait for the thread to run: only
    // when the caller wants it.
    win::DWORD tid = 0;
    win::HANDLE h =
        win::CreateThread(stackSize, routine, arg, threadId != nullptr ? &tid : nullptr);
    if (h == nullptr)
        return nullptr;
    if (threadId)
        *threadId = tid;
    return h;
}

win::HANDLE thrdBegin_(thrdRoutine_t routine, unsigned stackSize, void *arg) {
    return thrdBeginEx_(nullptr, stackSize, routine, arg, 0, nullptr);
}

namespace {

// Priority classes and the nice values that stand for them.
struct classRow {
    win::DWORD cls;
    int nice;
};
const classRow classTable[] = {
    {win::IDLE_PRIORITY_CLASS, 19},  {win::BELOW_NORMAL_PRIORITY_CLASS, 10},
    {win::NORMAL_PRIORITY_CLASS, 0}, {win::ABOVE_NORMAL_PRIORITY_CLASS, -5},
    {win::HIGH_PRIORITY_CLASS, -10}, {win::REALTIME_PRIORITY_CLASS, -20},
};

// Thread priorities and the nice steps they add to the process's value.
struct threadPrioRow {
    int priority;
    int niceDelta;
};
const threadPrioRow threadPrioTable[] = {
    {win::THREAD_PRIORITY_IDLE, 19},           {win::THREAD_PRIORITY_LOWEST, 4},
    {win::THREAD_PRIORITY_BELOW_NORMAL, 2},    {win::THREAD_PRIORITY_NORMAL, 0},
    {win::THREAD_PRIORITY_ABOVE_NORMAL, -2},   {win::THREAD_PRIORITY_HIGHEST, -4},
    {win::THREAD_PRIORITY_TIME_CRITICAL, -20},
};

// The row nearest to a nice value (or step).
template <class Row, size_t N, class Key>
const Row &nearestRow(const Row (&table)[N], int value, Key key) {
    const Row *best = &table[0];
    for (const Row &r : table)
        if (std::abs(key(r) - value) < std::abs(key(*best) - value))
            best = &r;
    return *best;
}

int clampNice(int n) {
    return n < -20 ? -20 : (n > 19 ? 19 : n);
}

// The nice value of a process or thread id; false on failure.
bool readNice(int id, int *nice) {
    errno = 0;
    int n = getpriority(PRIO_PROCESS, static_cast<id_t>(id));
    if (n == -1 && errno != 0)
        return false;
    *nice = n;
    return true;
}

bool writeNice(int id, int nice) {
    return setpriority(PRIO_PROCESS, static_cast<id_t>(id), clampNice(nice)) == 0;
}

const classRow *classByValue(win::DWORD cls) {
    for (const classRow &r : classTable)
        if (r.cls == cls)
            return &r;
    return nullptr;
}

const threadPrioRow *threadPrioByValue(int priority) {
    for (const threadPrioRow &r : threadPrioTable)
        if (r.priority == priority)
            return &r;
    return nullptr;
}

}  // namespace

int getProcPriority_(int pid, win::DWORD *cls) {
    int nice = 0;
    if (pid <= 0 || cls == nullptr || !readNice(pid, &nice))
        return QWZE_MISC_SYS;
    *cls = nearestRow(classTable, nice, [](const classRow &r) { return r.nice; }).cls;
    return 0;
}

int setProcPriority_(int pid, win::DWORD cls) {
    const classRow *row = classByValue(cls);
    if (pid <= 0 || row == nullptr || !writeNice(pid, row->nice))
        return QWZE_MISC_SYS;
    return 0;
}

int getProcHandlePriority_(win::HANDLE process, win::DWORD *cls) {
    return getProcPriority_(win::processId(process), cls);
}

int setProcHandlePriority_(win::HANDLE process, win::DWORD cls) {
    return setProcPriority_(win::processId(process), cls);
}

int getThrdPriority_(win::HANDLE thread, int *priority) {
    int tid = static_cast<int>(win::GetThreadId(thread));
    int base = 0, nice = 0;
    if (tid == 0 || priority == nullptr || !readNice(getpid(), &base) || !readNice(tid, &nice))
        return QWZE_MISC_SYS;
    *priority = nearestRow(threadPrioTable, nice - base, [](const threadPrioRow &r) {
                    return r.niceDelta;
                }).priority;
    return 0;
}

namespace {

// Sets the priority of the thread with that id; 0 or 86.
int setTidPriority(int tid, int priority) {
    const threadPrioRow *row = threadPrioByValue(priority);
    int base = 0;
    if (tid == 0 || row == nullptr || !readNice(getpid(), &base) ||
        !writeNice(tid, base + row->niceDelta))
        return QWZE_MISC_SYS;
    return 0;
}

}  // namespace

int setThrdPriority_(win::HANDLE thread, int priority) {
    return setTidPriority(static_cast<int>(win::GetThreadId(thread)), priority);
}

const char *getVxdDesktop() {
    static const char name[] = "ZQVVXDDESKTOP";
    return name;
}

namespace {

// A thread with attributes sets its own priority before its routine runs,
// as a thread created suspended would have it set; the starter waits for
// the answer.
struct prioStartRec {
    thrdRoutine_t routine;
    void *arg;
    int priority;
    int result;
    win::HANDLE ready;
};

win::DWORD prioTrampoline(void *raw) {
    auto *ps = static_cast<prioStartRec *>(raw);
    thrdRoutine_t routine = ps->routine;
    void *arg = ps->arg;
    int rc = setTidPriority(static_cast<int>(win::GetCurrentThreadId()), ps->priority);
    ps->result = rc;
    win::SetEvent(ps->ready);  // the starter may free the record from here on
    if (rc != 0)
        return 0;
    return routine(arg);
}

}  // namespace

int thrdStart_(thrdRoutine_t routine, void *arg, void *, const threadAttr *attr, threadRec *rec) {
    if (routine == nullptr || rec == nullptr) {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    std::uint32_t tid = 0;
    win::HANDLE h = nullptr;
    if (attr == nullptr) {
        h = thrdBeginEx_(nullptr, 0, routine, arg, 0, &tid);
    } else {
        prioStartRec ps{routine, arg, attr->priority, QWZE_MISC_SYS,
                        win::CreateEvent(1, 0, nullptr)};
        if (ps.ready != nullptr)
            h = thrdBeginEx_(nullptr, attr->stackSize, prioTrampoline, &ps, 0, &tid);
        if (h != nullptr && h != win::INVALID_HANDLE_VALUE) {
            win::WaitForSingleObject(ps.ready, win::INFINITE);
            if (ps.result != 0) {
                // The routine was not called; the thread ends at once.
                win::WaitForSingleObject(h, win::INFINITE);
                win::CloseHandle(h);
                h = nullptr;
            }
        }
        if (ps.ready != nullptr)
            win::CloseHandle(ps.ready);
    }
    if (h == nullptr || h == win::INVALID_HANDLE_VALUE) {
        qwzerrno = QWZE_THRD_SYS;
        return -1;
    }
    rec->handle = h;
    rec->threadId = tid;
    return 0;
}

win::HANDLE waitThreadExit_(win::HANDLE thread, win::DWORD *code) {
    win::DWORD dummy;
    if (code == nullptr)
        code = &dummy;
    if (thread == nullptr) {
        *code = QWZE_BAD_ARGS;
        return nullptr;
    }
    if (win::WaitForSingleObject(thread, win::INFINITE) != win::WAIT_OBJECT_0 ||
        !win::GetExitCodeThread(thread, code)) {
        *code = QWZE_MISC_SYS;
        return nullptr;
    }
    return thread;
}

namespace {

int replaceHandle(win::HANDLE *handle, bool inherit) {
    if (handle == nullptr) {
        qwzerrno = QWZE_MISC_SYS;
        return -1;
    }
    win::HANDLE dup = nullptr;
    if (!win::DuplicateHandle(*handle, &dup)) {
        qwzerrno = QWZE_MISC_SYS;
        return -1;
    }
    if (inherit && win::handleFd(dup) >= 0 && !win::setHandleInherit(dup, 1)) {
        win::CloseHandle(dup);
        qwzerrno = QWZE_MISC_SYS;
        return -1;
    }
    win::CloseHandle(*handle);
    *handle = dup;
    return 0;
}

}  // namespace

int dupHandleNoInherit_(win::HANDLE *handle) {
    return replaceHandle(handle, false);
}

int dupHandleInherit_(win::HANDLE *handle) {
    return replaceHandle(handle, true);
}

int dupSocketInherit_(win::HANDLE *socket) {
    return replaceHandle(socket, true);
}

int clearHandleInherit_(win::HANDLE *handle) {
    if (handle == nullptr || *handle == nullptr || *handle == win::INVALID_HANDLE_VALUE) {
        qwzerrno = QWZE_MISC_SYS;
        return -1;
    }
    // Events, threads and processes are never inherited.
    if (win::handleFd(*handle) < 0)
        return 0;
    if (!win::setHandleInherit(*handle, 0)) {
        qwzerrno = QWZE_MISC_SYS;
        return -1;
    }
    return 0;
}

int isSocket_(win::HANDLE handle) {
    int fd =
        (handle == nullptr || handle == win::INVALID_HANDLE_VALUE) ? -1 : win::handleFd(handle);
    int type = 0;
    socklen_t len = sizeof type;
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) == 0)
        return 1;
    return errno == ENOTSOCK ? 0 : 1;
}

void initMutex_(win::CRITICAL_SECTION *lock) {
    win::InitializeCriticalSection(lock);
}

void lockMutex_(win::CRITICAL_SECTION *lock) {
    win::EnterCriticalSection(lock);
}

void unlockMutex_(win::CRITICAL_SECTION *lock) {
    win::LeaveCriticalSection(lock);
}

namespace {

constexpr size_t kPathBuf = 1024;

void copyBounded(char *dst, const char *src) {
    size_t n = strnlen(src, kPathBuf - 1);
    memcpy(dst, src, n);
    dst[n] = '\0';
}

}  // namespace

char *getWinHomeDir() {
    static char home[kPathBuf];
    const char *drive = getenv("HOMEDRIVE");
    const char *path = getenv("HOMEPATH");
    if (drive == nullptr || path == nullptr)
        return nullptr;
    std::string both = std::string(drive) + path;
    copyBounded(home, both.c_str());
    return home;
}

char *toBackslashPath(const char *path) {
    static char converted[kPathBuf];
    if (path == nullptr)
        return nullptr;
    copyBounded(converted, path);
    for (char *p = converted; *p; ++p)
        if (*p == '/')
            *p = '\\';
    return converted;
}

void slashToBackslash(char *text) {
    if (text == nullptr)
        return;
    for (size_t i = 0; i < 4096 && text[i] != '\0'; ++i)
        if (text[i] == '/')
            text[i] = '\\';
}

int isProcessAlive_(int pid) {
    if (pid <= 0)
        return -1;
    // Looks at the process without collecting it, so that a child's exit
    // code stays for its own waiter.
    int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0)
        return errno == ESRCH ? -1 : (kill(pid, 0) == 0 ? 0 : -1);
    pollfd p{fd, POLLIN, 0};
    int r = poll(&p, 1, 0);
    close(fd);
    return r == 0 ? 0 : -1;
}

namespace {

// The one piped command of cmdPipeOpen_.
win::HANDLE pipeProcess = nullptr;
win::HANDLE pipeThread = nullptr;

// Splits a command line into words: blanks separate, double quotes group.
std::vector<std::string> splitCommandLine(const char *cmd) {
    std::vector<std::string> words;
    std::string cur;
    bool inWord = false, quoted = false;
    for (const char *p = cmd; *p; ++p) {
        if (*p == '"') {
            quoted = !quoted;
            inWord = true;
        } else if ((*p == ' ' || *p == '\t') && !quoted) {
            if (inWord)
                words.push_back(cur);
            cur.clear();
            inWord = false;
        } else {
            cur += *p;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(cur);
    return words;
}

}  // namespace

FILE *cmdPipeOpen_(const char *cmd) {
    if (cmd == nullptr) {
        qwzerrno = QWZE_FORK;
        return nullptr;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        qwzerrno = QWZE_MISC_SYS;
        return nullptr;
    }
    // The command line is split into its words and run without a shell.
    std::vector<std::string> words = splitCommandLine(cmd);
    std::vector<char *> argv;
    for (auto &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 2);
    pid_t pid = -1;
    int rc =
        words.empty() ? ENOENT : posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        qwzerrno = QWZE_FORK;
        return nullptr;
    }
    FILE *fp = fdopen(fds[0], "r");
    if (fp == nullptr) {
        close(fds[0]);
        qwzerrno = QWZE_MISC_SYS;
        return nullptr;
    }
    pipeProcess = win::processHandleFromPid(pid);
    if (pipeProcess)
        win::DuplicateHandle(pipeProcess, &pipeThread);
    return fp;
}

int cmdPipeClose_(FILE *stream) {
    int code = -1;
    win::DWORD exitCode = 0;
    if (pipeProcess && win::GetExitCodeProcess(pipeProcess, &exitCode))
        code = static_cast<int>(exitCode);
    if (stream)
        fclose(stream);
    if (pipeProcess)
        win::CloseHandle(pipeProcess);
    if (pipeThread)
        win::CloseHandle(pipeThread);
    pipeProcess = pipeThread = nullptr;
    return code;
}

int EnablePrivilege(const char *privilege) {
    // Processes here carry no token privileges, so none can be enabled.
    (void)privilege;
    logMessage(LOG_ERR, "EnablePrivilege: AdjustTokenPrivileges failed: Error %d", 1300);
    return 0;
}

namespace {

struct privilegeRow {
    const char *name;
    const char *failure;
};

const privilegeRow privilegeTable[] = {
    {"SeTcbPrivilege", "%s: Unable to enable \"Act as part of the operating system \" privilege"},
    {"SeIncreaseQuotaPrivilege", "%s: Unable to enable \")Increase quotas\" privilege"},
    {"SeAssignPrimaryTokenPrivilege",
     "%s: Unable to enable \"Replace a process level token\" privilege"},
    {"SeDebugPrivilege", "%s: Unable to enable \"Debug program\" privilege"},
};

}  // namespace

int procEnablePriv_() {
    if (logClassMask & LC_TRACE) {
        passwd pw{}, *res = nullptr;
        char buf[1024];
        char user[129] = "";
        if (getpwuid_r(geteuid(), &pw, buf, sizeof buf, &res) == 0 && res != nullptr)
            snprintf(user, sizeof user, "%s", res->pw_name);
        logMessage(LOG_DEBUG, "Enabling privileges for user %s", user);
    }
    for (const auto &row : privilegeTable)
        if (!EnablePrivilege(row.name))
            logMessage(LOG_ERR, row.failure, "procEnablePriv_");
    return 0;
}

int setObjAllAccess(void *object) {
    auto *sd =
        static_cast<win::SECURITY_DESCRIPTOR *>(std::malloc(sizeof(win::SECURITY_DESCRIPTOR)));
    if (sd == nullptr) {
        logMessage(LOG_ERR, "setObjAllAccess: LocalAlloc failed");
        return 0;
    }
    int ok = 0;
    win::SECURITY_INFORMATION info = win::DACL_SECURITY_INFORMATION;
    if (!win::InitializeSecurityDescriptor(sd, win::SECURITY_DESCRIPTOR_REVISION))
        logMessage(LOG_ERR, "setObjAllAccess: InitializeSecurityDescriptor failed");
    else if (!win::SetSecurityDescriptorDacl(sd, 1, nullptr, 0))
        logMessage(LOG_ERR, "setObjAllAccess: SetSecurityDescriptorDacl failed");
    else if (!win::SetUserObjectSecurity(object, &info, sd))
        logMessage(LOG_ERR, "setObjAllAccess: SetUserObjectSecurity failed");
    else
        ok = 1;
    std::free(sd);
    return ok;
}

int setStationDesktopAllAccess() {
    if (!setObjAllAccess(win::GetProcessWindowStation()))
        return 0;
    return setObjAllAccess(win::GetThreadDesktop(win::GetCurrentThreadId())) ? 1 : 0;
}
