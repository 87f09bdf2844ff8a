// Job control thread: runs a program and its descendants as one job.
#include "baselib/proc/job_control.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <strings.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <new>
#include <string>
#include <thread>

#include "baselib/proc/control_pipe.h"
#include "baselib/proc/proc_table.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/units.h"
#include "winlib/job_object.h"
#include "winlib/nt_params.h"
#include "winlib/qwz_errno.h"
#include "winlib/win_error.h"

jobStateRec jobState_;

namespace {

constexpr std::uint32_t kNoThread = 0xFFFFFFFFu;
constexpr std::uint32_t kKilledCode = 0x1000007;
constexpr std::size_t kListStep = 1024;
// How often the group is looked at while events are waited for.
constexpr int kScanMs = 20;

struct jobThreadEnt {
    std::uint32_t tid;
    std::uint32_t pid;
};

// The monitor's lists and settings; used by the job thread only (the pipe
// server runs in it too).
struct jobMonitor {
    std::vector<jobThreadEnt> threads;
    std::vector<std::uint32_t> procs;
    std::deque<jobEvent> pending;
    int checkInterval = 0;  // seconds; below 1 no periodic check
    time_t lastCheck = 0;
    win::HANDLE pipe = nullptr;
    bool listFailed = false;
    long long scanMs = 0;  // how long the last scan of the group took
};
jobMonitor mon;
std::size_t listLimit = 0;

// -1 undecided, 0 debug mode, 1 kernel mode.
int qtrkMode = -1;

struct signalNameRow {
    int number;
    const char *name;
    int posix;
};

const signalNameRow signalNameTable[] = {
    {1, "SIGABRT", SIGABRT},  {2, "SIGALRM", SIGALRM},  {3, "SIGFPE", SIGFPE},
    {4, "SIGHUP", SIGHUP},    {5, "SIGILL", SIGILL},    {6, "SIGINT", SIGINT},
    {7, "SIGKILL", SIGKILL},  {8, "SIGPIPE", SIGPIPE},  {9, "SIGQUIT", SIGQUIT},
    {10, "SIGSEGV", SIGSEGV}, {11, "SIGTERM", SIGTERM}, {12, "SIGUSR1", SIGUSR1},
    {13, "SIGUSR2", SIGUSR2}, {14, "SIGCHLD", SIGCHLD}, {15, "SIGCONT", SIGCONT},
    {16, "SIGSTOP", SIGSTOP}, {17, "SIGTSTP", SIGTSTP}, {18, "SIGTTIN", SIGTTIN},
    {19, "SIGTTOU", SIGTTOU},
};

const signalNameRow *signalRow(int sig) {
    for (const auto &r : signalNameTable)
        if (r.number == sig)
            return &r;
    return nullptr;
}

void jobCloseIf(win::HANDLE h) {
    if (h != nullptr && h != win::INVALID_HANDLE_VALUE)
        win::CloseHandle(h);
}

int jobGroup() {
    return static_cast<int>(jobState_.rootPid);
}

// Appends to a list; false when it cannot grow (the job then ends).
template <class T>
bool listAppend(std::vector<T> &list, const T &value) {
    if (listLimit != 0 && list.size() >= listLimit)
        return false;
    try {
        if (list.size() == list.capacity())
            list.reserve(list.size() + kListStep);
        list.push_back(value);
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

bool listed(std::uint32_t pid) {
    return std::find(mon.procs.begin(), mon.procs.end(), pid) != mon.procs.end();
}

// The exit code of a wait status: the process's own code, or the kill code
// of the process layer for a process ended by a signal.
std::uint32_t exitCodeOf(int status) {
    if (WIFEXITED(status))
        return static_cast<std::uint32_t>(WEXITSTATUS(status));
    if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGSEGV || WTERMSIG(status) == SIGBUS))
        return 0xC0000005;
    return kKilledCode;
}

double tvSeconds(const timeval &tv) {
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
}

// Collects ended members of the job's group without blocking.
void reapGroup(std::deque<jobEvent> *out) {
    for (;;) {
        int status = 0;
        rusage ru{};
        pid_t p = wait4(-jobGroup(), &status, WNOHANG, &ru);
        if (p <= 0)
            return;
        out->push_back(jobEvent{5, static_cast<std::uint32_t>(p), static_cast<std::uint32_t>(p),
                                exitCodeOf(status), tvSeconds(ru.ru_utime),
                                tvSeconds(ru.ru_stime)});
    }
}

// Thread ids of a process, from /proc/PID/task.
void taskIds(std::uint32_t pid, std::vector<std::uint32_t> *out) {
    out->clear();
    std::string dir = "/proc/" + std::to_string(pid) + "/task";
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (e->d_name[0] >= '1' && e->d_name[0] <= '9')
                out->push_back(static_cast<std::uint32_t>(std::atoi(e->d_name)));
        closedir(d);
    }
}

// The state letter and process group of /proc/PID/stat; false when it
// cannot be read.  One read per process: the scan of /proc makes one for
// every process of the host.
bool jobStatOf(std::uint32_t pid, char *state, int *pgid) {
    char path[40];
    std::snprintf(path, sizeof path, "/proc/%u/stat", static_cast<unsigned>(pid));
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buf[512];
    ssize_t n = read(fd, buf, sizeof buf - 1);
    close(fd);
    if (n <= 0)
        return false;
    buf[n] = '\0';
    // The command name may hold blanks and parentheses: the fields follow
    // the last ')'.
    const char *paren = strrchr(buf, ')');
    return paren != nullptr && std::sscanf(paren + 1, " %c %*d %d", state, pgid) == 2;
}

// Whether pid is a member of the job's group that has not ended.
bool jobLiveMember(std::uint32_t pid) {
    char state = 0;
    int pgid = 0;
    return jobStatOf(pid, &state, &pgid) && pgid == jobGroup() && state != 'Z';
}

// Turns what the group looks like now into events.
void gatherEvents() {
    std::deque<jobEvent> found;
    reapGroup(&found);
    // Listed processes that are gone without being reaped here: not this
    // process's children any more, or they left the group (the job).
    for (std::uint32_t pid : mon.procs) {
        bool reaped = std::any_of(found.begin(), found.end(),
                                  [&](const jobEvent &e) { return e.pid == pid; });
        if (reaped || jobLiveMember(pid))
            continue;
        // A child of this process that ended after the reaping above is
        // collected now, so its own exit code is kept.
        int status = 0;
        rusage ru{};
        if (wait4(static_cast<pid_t>(pid), &status, WNOHANG, &ru) == static_cast<pid_t>(pid)) {
            found.push_back(jobEvent{5, pid, pid, exitCodeOf(status), tvSeconds(ru.ru_utime),
                                     tvSeconds(ru.ru_stime)});
            continue;
        }
        found.push_back(jobEvent{5, pid, kNoThread, 0xFFFFFFFFu, 0, 0});
    }
    // New members of the group.
    if (DIR *d = opendir("/proc")) {
        while (dirent *e = readdir(d)) {
            if (e->d_name[0] < '1' || e->d_name[0] > '9')
                continue;
            auto pid = static_cast<std::uint32_t>(std::atoi(e->d_name));
            char state = 0;
            int pgid = 0;
            if (listed(pid) || !jobStatOf(pid, &state, &pgid) || pgid != jobGroup())
                continue;
            if (state != 'Z') {
                found.push_back(jobEvent{3, pid, pid, 0, 0, 0});
                continue;
            }
            // A member that ended after the reaping above and before the
            // scan came to it: a child of this process is collected now, or
            // it would be left behind when the job ends.  (A zombie child
            // of another member is that member's to collect.)
            int status = 0;
            rusage ru{};
            if (wait4(static_cast<pid_t>(pid), &status, WNOHANG, &ru) == static_cast<pid_t>(pid))
                found.push_back(jobEvent{5, pid, pid, exitCodeOf(status), tvSeconds(ru.ru_utime),
                                         tvSeconds(ru.ru_stime)});
        }
        closedir(d);
    }
    // Threads that started or ended in the listed processes.
    std::vector<std::uint32_t> tids;
    for (std::uint32_t pid : mon.procs) {
        taskIds(pid, &tids);
        for (std::uint32_t tid : tids) {
            bool known = std::any_of(mon.threads.begin(), mon.threads.end(),
                                     [&](const jobThreadEnt &t) { return t.tid == tid; });
            if (!known)
                found.push_back(jobEvent{2, pid, tid, 0, 0, 0});
        }
        if (tids.empty())
            continue;
        for (const jobThreadEnt &t : mon.threads)
            if (t.pid == pid && std::find(tids.begin(), tids.end(), t.tid) == tids.end())
                found.push_back(jobEvent{4, pid, t.tid, 0, 0, 0});
    }
    // Starts before ends: a root that started a child and ended at once
    // leaves the job to the child.
    for (auto &e : found)
        if (e.kind != 5)
            mon.pending.push_back(e);
    for (auto &e : found)
        if (e.kind == 5)
            mon.pending.push_back(e);
}

void removeThread(std::uint32_t tid) {
    auto it = std::find_if(mon.threads.begin(), mon.threads.end(),
                           [&](const jobThreadEnt &t) { return t.tid == tid; });
    if (it != mon.threads.end())
        mon.threads.erase(it);
}

// Ends every process of the job when its lists cannot grow.
void endJobOnListFailure() {
    logMessage(LOG_ERR, "%s: cannot grow the job's lists; the job is killed", "jobCntlThrd");
    kill(-jobGroup(), SIGKILL);
    for (std::uint32_t pid : mon.procs) kill(static_cast<pid_t>(pid), SIGKILL);
}

// Collects the killed members of the group, for a bounded time (long
// enough for a loaded machine to finish their exits: one not collected is
// left a zombie once the job has ended).
void reapKilled() {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        std::deque<jobEvent> found;
        reapGroup(&found);
        for (const auto &e : found) {
            jobState_.utime += e.utime;
            jobState_.stime += e.stime;
        }
        if (kill(-jobGroup(), 0) != 0 && errno == ESRCH)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace

void jobStateClear_() {
    jobState_ = jobStateRec{};
    mon.threads.clear();
    mon.procs.clear();
    mon.pending.clear();
    mon.listFailed = false;
}

void jobSetListLimit_(std::size_t limit) {
    listLimit = limit;
}

const char *jobSignalName_(int sig) {
    const signalNameRow *r = signalRow(sig);
    return r ? r->name : nullptr;
}

int jobPosixSignal_(int sig) {
    const signalNameRow *r = signalRow(sig);
    return r ? r->posix : 0;
}

std::vector<std::uint32_t> jobListedPids_() {
    try {
        return mon.procs;
    } catch (const std::bad_alloc &) {
        return {};
    }
}

int jobListedThreads_() {
    return static_cast<int>(mon.threads.size());
}

std::uint32_t getJobRootPid_() {
    return jobState_.rootPid;
}

void getProcCommandLine(std::uint32_t pid, char *out) {
    char path[1024];
    if (out == nullptr || !getBinaryPathByPid(pid, path))
        return;
    std::snprintf(out, 300, "CommandLine: %.260s", path);
}

void logWinErrorText(const char *call) {
    if (!logClassOn(LC_TRACE))
        return;
    std::uint32_t err = win::GetLastError();
    logMessage(LOG_DEBUG, "%s() failed with error %d: %s", call, static_cast<int>(err),
               win::winErrorText(err));
}

void setJobObjChildBreak(const char *prefix) {
    const char *id = getenv("ZAN_CONTAINER_ID");
    if (id == nullptr)
        return;
    // A process leaves a process group by starting its own: nothing holds
    // it in the job, so there is no limit to lift.
    logMessage(LOG_DEBUG, "%s: job object %.40s_%.40s: processes may always leave a job here",
               "setJobObjChildBreak", prefix ? prefix : "", id);
}

int useQtrk_() {
    if (qtrkMode < 0) {
        const char *v = ntGetParam("ZQV_USE_QTRK");
        qtrkMode = (v && (strcasecmp(v, "no") == 0 || strcasecmp(v, "n") == 0)) ? 0 : 1;
    }
    return qtrkMode;
}

int waitForQTRKEvent_(jobEvent *ev, win::DWORD timeoutMs) {
    *ev = jobEvent{};
    // Kernel mode needs the process-watch driver, which never exists here.
    if (useQtrk_())
        return 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (mon.pending.empty()) {
            auto before = std::chrono::steady_clock::now();
            gatherEvents();
            mon.scanMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - before)
                             .count();
        }
        if (!mon.pending.empty()) {
            *ev = mon.pending.front();
            mon.pending.pop_front();
            return 1;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        end - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0)
            return 0;
        // A large job takes long to scan: the monitor waits four times as
        // long as its last scan took, so that it keeps to a fifth of a CPU.
        int slice = static_cast<int>(
            std::min<long long>(left, std::max<long long>(kScanMs, 4 * mon.scanMs)));
        int fd = win::handleFd(mon.pipe);
        if (fd >= 0) {
            // A waiting request ends the wait, so that it is served at once.
            pollfd pfd{fd, POLLIN, 0};
            if (poll(&pfd, 1, slice) > 0)
                return 0;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(slice));
        }
    }
}

int jobThrdCrtEvt(const jobEvent *ev, int) {
    if (!listAppend(mon.threads, jobThreadEnt{ev->tid, ev->pid})) {
        mon.listFailed = true;
        return -1;
    }
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG3, "jobThrdCrtEvt: A new thread is created: pid=%d tid=%d",
                   static_cast<int>(ev->pid), static_cast<int>(ev->tid));
    // A thread of a stopped process does not run: nothing to suspend.
    return 0;
}

int jobProcCrtEvt(const jobEvent *ev, int stopped) {
    if (ev->tid != kNoThread && !listAppend(mon.threads, jobThreadEnt{ev->tid, ev->pid})) {
        mon.listFailed = true;
        return -1;
    }
    if (!listAppend(mon.procs, ev->pid)) {
        mon.listFailed = true;
        return -1;
    }
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG3, "jobProcCrtEvt: A new process is created: pid=%d tid=%d",
                   static_cast<int>(ev->pid), static_cast<int>(ev->tid));
    // A process that joined the group from outside while the job is stopped
    // is stopped too.
    if (stopped && kill(static_cast<pid_t>(ev->pid), SIGSTOP) != 0 && errno != ESRCH)
        return -1;
    return 0;
}

int jobThrdExtEvt(const jobEvent *ev, int) {
    removeThread(ev->tid);
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG3, "jobThrdExtEvt: A thread exit: pid=%d tid=%d",
                   static_cast<int>(ev->pid), static_cast<int>(ev->tid));
    return 0;
}

int jobProcExtEvt(const jobEvent *ev, int) {
    if (ev->pid == jobState_.rootPid) {
        jobState_.exitCode = ev->exitCode;
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG3, "jobProcExtEvt: Job root process exit: pid=%d tid=%d status=%d",
                       static_cast<int>(ev->pid), static_cast<int>(ev->tid),
                       static_cast<int>(ev->exitCode));
    }
    mon.threads.erase(std::remove_if(mon.threads.begin(), mon.threads.end(),
                                     [&](const jobThreadEnt &t) { return t.pid == ev->pid; }),
                      mon.threads.end());
    jobState_.utime += ev->utime;
    jobState_.stime += ev->stime;
    int result = 0;
    auto it = std::find(mon.procs.begin(), mon.procs.end(), ev->pid);
    if (it != mon.procs.end()) {
        mon.procs.erase(it);
        if (mon.procs.empty()) {
            jobState_.state = JOB_STATE_FINISHED;
            result = 1;
        }
    }
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG3, "jobProcExtEvt: A process exit: pid=%d tid=%d",
                   static_cast<int>(ev->pid), static_cast<int>(ev->tid));
    return result;
}

void debugSleep(win::DWORD timeoutMs, int *finished) {
    win::DWORD t = timeoutMs;
    for (;;) {
        auto start = std::chrono::steady_clock::now();
        jobEvent ev{};
        if (!waitForQTRKEvent_(&ev, t))
            return;
        auto e = static_cast<win::DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                             std::chrono::steady_clock::now() - start)
                                             .count());
        int stopped = jobState_.state == JOB_STATE_STOPPED;
        switch (ev.kind) {
            case 2:
                jobThrdCrtEvt(&ev, stopped);
                break;
            case 3:
                jobProcCrtEvt(&ev, stopped);
                break;
            case 4:
                jobThrdExtEvt(&ev, stopped);
                break;
            case 5:
                if (jobProcExtEvt(&ev, stopped) == 1) {
                    *finished = 1;
                    return;
                }
                break;
            default:
                break;
        }
        if (mon.listFailed)
            return;
        if (e >= t)
            return;
        t = e;
    }
}

void jobProcessChk(int *finished) {
    if (mon.checkInterval < 1 || mon.procs.empty())
        return;
    time_t now = time(nullptr);
    if (now - mon.lastCheck < mon.checkInterval)
        return;
    mon.lastCheck = now;
    for (std::uint32_t pid : mon.procs) {
        if (jobLiveMember(pid)) {
            logMessage(LOG_DEBUG, "%s: The process <%d> is existing, ignore the check",
                       "jobProcessChk", static_cast<int>(pid));
            return;
        }
        logMessage(LOG_DEBUG, "%s: The process <%d> is gone", "jobProcessChk",
                   static_cast<int>(pid));
    }
    std::deque<jobEvent> found;
    reapGroup(&found);
    for (const auto &e : found) {
        jobState_.utime += e.utime;
        jobState_.stime += e.stime;
    }
    mon.procs.clear();
    mon.threads.clear();
    jobState_.state = JOB_STATE_FINISHED;
    *finished = 1;
}

int jobCntlStop() {
    int rc = kill(-jobGroup(), SIGSTOP) == 0 ? 0 : -1;
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG3, "jobCntlStop: Job suspended");
    jobState_.state = JOB_STATE_STOPPED;
    return rc;
}

int jobCntlCont() {
    int rc = kill(-jobGroup(), SIGCONT) == 0 ? 0 : -1;
    logMessage(LOG_DEBUG, "jobCntlCont: Job resumed");
    jobState_.state = JOB_STATE_RUNNING;
    return rc;
}

int jobCntlSig(int sig) {
    const char *fn = "jobCntlSig";
    const signalNameRow *row = signalRow(sig);
    if (row == nullptr) {
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG, "%s: signal %d out of range", fn, sig);
        return -1;
    }
    if (logClassMask & LC_SIGNAL)
        logMessage(LOG_DEBUG, "%s: signal %d <%s>", fn, sig, row->name);
    if (sig == 7 || sig == 15 || sig == 16) {
        logMessage(LOG_DEBUG, "%s: signal %d <%s> not catchable", fn, sig, row->name);
        return -1;
    }
    // The signal itself goes to every process of the group.
    if (kill(-jobGroup(), row->posix) != 0) {
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG, "%s: kill(%d, %d) failed: %m", fn, -jobGroup(), row->posix);
        return -1;
    }
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG3, "%s: signal %d <%s> posted", fn, sig, row->name);
    return 0;
}

namespace {

// Handles what has already happened: the events gathered and waiting, and
// those a few more passes find at once (no waiting for more).
void jobCatchUp(int *finished) {
    for (int pass = 0; pass < 3 && !*finished && !mon.listFailed; ++pass) {
        while (!mon.pending.empty() && !*finished && !mon.listFailed) debugSleep(0, finished);
        if (*finished || mon.listFailed)
            return;
        gatherEvents();
        if (mon.pending.empty())
            return;
    }
    while (!mon.pending.empty() && !*finished && !mon.listFailed) debugSleep(0, finished);
}

// One grace step of a kill.  Its wait shrinks to the time a fetch took, so
// a burst of ends (a whole job ending on the signal) outlasts it: the ends
// that have already come are handled before the step is over.
void jobGraceStep(win::DWORD g, int *finished) {
    debugSleep(g, finished);
    if (!*finished)
        jobCatchUp(finished);
}

// A signal to the group fails when none of its processes is left: they all
// ended and were collected.  Their ends finish the job; true when they do.
bool jobEndedWhileKilled(int *finished) {
    if (kill(-jobGroup(), 0) == 0 || errno != ESRCH)
        return false;
    jobCatchUp(finished);
    return *finished != 0;
}

}  // namespace

int jobCntlKill(int graceMs) {
    win::DWORD g = graceMs > 0 ? static_cast<win::DWORD>(graceMs) : 0;
    int finished = 0;
    jobCntlCont();
    if (jobCntlSig(6) != 0)
        return jobEndedWhileKilled(&finished) ? 1 : -1;
    jobGraceStep(g, &finished);
    if (finished)
        return 1;
    if (jobCntlSig(11) != 0)
        return jobEndedWhileKilled(&finished) ? 1 : -1;
    jobGraceStep(g, &finished);
    if (finished)
        return 1;
    jobCntlStop();
    jobGraceStep(g, &finished);
    if (finished)
        return 1;
    kill(-jobGroup(), SIGKILL);
    for (std::uint32_t pid : mon.procs)
        if (kill(static_cast<pid_t>(pid), SIGKILL) != 0 && errno != ESRCH)
            logMessage(LOG_ERR, "jobCntlKill: TerminateProcess failed: %m");
    reapKilled();
    mon.procs.clear();
    mon.threads.clear();
    mon.pending.clear();
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG3, "jobCntlKill: Job is killed");
    jobState_.state = JOB_STATE_KILLED;
    return 2;
}

int jobCntlKillExcept(int pid) {
    for (std::uint32_t p : mon.procs) {
        if (static_cast<int>(p) == pid)
            continue;
        if (kill(static_cast<pid_t>(p), SIGKILL) != 0)
            logMessage(LOG_ERR, "%s: TerminateProcess(%d) failed: %m", "jobCntlKillExcept",
                       static_cast<int>(p));
        else
            logMessage(LOG_DEBUG, "%s: Terminated process <%d>", "jobCntlKillExcept",
                       static_cast<int>(p));
    }
    return 0;
}

void jobRecordRelease_(jobRecord *rec) {
    if (rec == nullptr || --rec->refs > 0)
        return;
    jobCloseIf(rec->startup.stdIn);
    jobCloseIf(rec->startup.stdOut);
    jobCloseIf(rec->startup.stdErr);
    closeLogonToken_(rec->token);
    delete rec;
}

namespace {

// Ends a start that failed: the error goes back to procStart_.
win::DWORD jobStartFailed(jobRecord *rec, int error, logonToken *token) {
    closeLogonToken_(token);
    if (mon.pipe != nullptr) {
        closeCntlPipe_(mon.pipe);
        mon.pipe = nullptr;
    }
    rec->error = error;
    win::SetEvent(jobCreatedEvent_);
    jobRecordRelease_(rec);
    return 0;
}

}  // namespace

win::DWORD jobCntlThrd(void *arg) {
    auto *rec = static_cast<jobRecord *>(arg);
    const char *fn = "jobCntlThrd";
    mon.checkInterval = 0;
    if (const char *v = ntGetParam("ZQV_JOB_PROC_CHKINTERVAL")) {
        int n = strToIntInRange(v, 2147483647, -1);
        if (n == 2147483647)
            logMessage(LOG_WARNING, "%s: invalid value of ZQV_JOB_PROC_CHKINTERVAL %s, ignored", fn,
                       v);
        else
            mon.checkInterval = n;
    }
    rec->error = 0;
    // The start token is the thread's from here on: closed on every path.
    logonToken *token = rec->token;
    rec->token = nullptr;
    if (jobState_.state != JOB_STATE_NONE)
        return jobStartFailed(rec, QWZE_BAD_ARGS, token);
    jobStateClear_();
    try {
        mon.threads.reserve(kListStep);
        mon.procs.reserve(kListStep);
    } catch (const std::bad_alloc &) {
        return jobStartFailed(rec, QWZE_MALLOC, token);
    }
    passwd pw{}, *res = nullptr;
    char pwbuf[2048];
    if (getpwuid_r(geteuid(), &pw, pwbuf, sizeof pwbuf, &res) != 0 || res == nullptr)
        return jobStartFailed(rec, QWZE_MISC_SYS, token);
    std::snprintf(jobState_.user1, sizeof jobState_.user1, "%.511s",
                  rec->user1[0] ? rec->user1 : res->pw_name);
    std::snprintf(jobState_.user2, sizeof jobState_.user2, "%.511s",
                  rec->user2[0] ? rec->user2 : res->pw_name);
    char name[128];
    std::snprintf(name, sizeof name, CNTL_PIPE_NAME_FORMAT, JOB_CNTL_PIPE_PREFIX,
                  static_cast<int>(rec->jobNum));
    mon.pipe = createCntlPipe_(name);
    if (mon.pipe == nullptr)
        return jobStartFailed(rec, QWZE_MISC_SYS, token);
    if (useQtrk_()) {
        // There is no process-watch device on this platform.
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG, "jobCntlThrd: Use Debug-Mode QTRK");
        qtrkMode = 0;
    }
    // Orphans of the job stay this process's children, so the group can be
    // waited for to its end.
    prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
    std::vector<char *> argv;
    for (auto &a : rec->args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char *> envp;
    for (auto &e : rec->env) envp.push_back(e.data());
    envp.push_back(nullptr);
    int pid = -1;
    int rc = procSpawnChild_(argv.data(), rec->env.empty() ? nullptr : envp.data(),
                             rec->creationFlags | PROC_START_NEWGROUP, rec->inherit, &rec->startup,
                             rec->cwd.empty() ? nullptr : rec->cwd.c_str(), token, &pid);
    if (rc != 0) {
        if (rc == EACCES)
            logMessage(LOG_ERR,
                       "The job cannot run unless the execution user name has read and execute "
                       "permissions on cmd.exe.");
        return jobStartFailed(rec, QWZE_MISC_SYS, token);
    }
    // The root runs as the token's user now; nothing else starts with it.
    closeLogonToken_(token);
    jobState_.jobNum = rec->jobNum;
    jobState_.rootPid = static_cast<std::uint32_t>(pid);
    jobState_.state = JOB_STATE_RUNNING;
    mon.procs.push_back(static_cast<std::uint32_t>(pid));
    mon.threads.push_back(
        jobThreadEnt{static_cast<std::uint32_t>(pid), static_cast<std::uint32_t>(pid)});
    // The handles returned name the root; the job thread alone collects it.
    if (win::HANDLE root = win::processHandleFromPid(pid)) {
        win::DuplicateHandle(root, &rec->hProcess);
        win::DuplicateHandle(root, &rec->hThread);
        win::CloseHandle(root);
    }
    rec->pid = rec->tid = static_cast<std::uint32_t>(pid);
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG3, "%s: A job started: idUpg = %d, rootPid = %d, cmd = %s", fn,
                   static_cast<int>(rec->jobNum), pid, rec->cmdLine.c_str());
    win::SetEvent(jobCreatedEvent_);
    jobRecordRelease_(rec);

    for (;;) {
        int finished = 0;
        debugSleep(1000, &finished);
        if (mon.listFailed) {
            endJobOnListFailure();
            reapKilled();
            mon.procs.clear();
            mon.threads.clear();
            jobState_.exitCode = kKilledCode;
            jobState_.state = JOB_STATE_KILLED;
            break;
        }
        if (finished)
            break;
        jobProcessChk(&finished);
        if (finished)
            break;
        int r = sigCntlPipeChk(mon.pipe, 0);
        if (r == 1 || r == 2) {
            if (logClassOn(LC_TRACE))
                logMessage(LOG_DEBUG3, "%s: Job finished", fn);
            break;
        }
    }
    closeCntlPipe_(mon.pipe);
    mon.pipe = nullptr;
    mon.pending.clear();
    mon.threads = {};
    mon.procs = {};
    return 0;
}
