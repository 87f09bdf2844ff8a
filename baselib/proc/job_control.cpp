// Job control thread: runs a program and its descendants as one job.
#include "baselib/proc/job_control.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "baselib/proc/proc_table.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "winlib/qwz_errno.h"

jobStateRec jobState_;

void jobStateClear_() {
    jobState_ = jobStateRec{};
}

namespace {

void closeIf(win::HANDLE h) {
    if (h != nullptr && h != win::INVALID_HANDLE_VALUE)
        win::CloseHandle(h);
}

// True while a process of the group is left.
bool groupAlive(int pgid) {
    return kill(-pgid, 0) == 0 || errno == EPERM;
}

}  // namespace

void jobRecordRelease_(jobRecord *rec) {
    if (rec == nullptr || --rec->refs > 0)
        return;
    closeIf(rec->startup.stdIn);
    closeIf(rec->startup.stdOut);
    closeIf(rec->startup.stdErr);
    delete rec;
}

// Completed later with the job monitor and its control pipe: the job is the
// root process and its process group; it ends when the group is empty.
win::DWORD jobCntlThrd(void *arg) {
    auto *rec = static_cast<jobRecord *>(arg);
    rec->error = 0;
    // The start token is the thread's from here on: closed on every path.
    win::HANDLE token = rec->token;
    rec->token = nullptr;
    if (jobState_.state != JOB_STATE_NONE) {
        closeIf(token);
        rec->error = QWZE_BAD_ARGS;
        win::SetEvent(jobCreatedEvent_);
        jobRecordRelease_(rec);
        return 0;
    }
    jobStateClear_();
    if (token != nullptr) {
        closeIf(token);
        // Starting as another user is not possible here; never fall back to
        // starting as this process.
        rec->error = QWZE_MISC_SYS;
        win::SetEvent(jobCreatedEvent_);
        jobRecordRelease_(rec);
        return 0;
    }
    std::vector<char *> argv;
    for (auto &a : rec->args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char *> envp;
    for (auto &e : rec->env) envp.push_back(e.data());
    envp.push_back(nullptr);
    int pid = -1;
    int rc = procSpawnChild_(argv.data(), rec->env.empty() ? nullptr : envp.data(),
                             rec->creationFlags | PROC_START_NEWGROUP, rec->inherit, &rec->startup,
                             rec->cwd.empty() ? nullptr : rec->cwd.c_str(), &pid);
    win::HANDLE root = rc == 0 ? win::processHandleFromPid(pid) : nullptr;
    if (root == nullptr) {
        rec->error = QWZE_MISC_SYS;
        win::SetEvent(jobCreatedEvent_);
        jobRecordRelease_(rec);
        return 0;
    }
    jobState_.jobNum = rec->jobNum;
    jobState_.rootPid = static_cast<std::uint32_t>(pid);
    jobState_.state = JOB_STATE_RUNNING;
    win::DuplicateHandle(root, &rec->hProcess);
    win::DuplicateHandle(root, &rec->hThread);
    rec->pid = rec->tid = static_cast<std::uint32_t>(pid);
    if (logClassMask & LC_TRACE)
        logMessage(LOG_DEBUG3, "%s: A job started: idUpg = %d, rootPid = %d, cmd = %s",
                   "jobCntlThrd", static_cast<int>(rec->jobNum), pid, rec->cmdLine.c_str());
    win::SetEvent(jobCreatedEvent_);
    jobRecordRelease_(rec);

    win::WaitForSingleObject(root, win::INFINITE);
    win::DWORD code = 0;
    win::GetExitCodeProcess(root, &code);
    double ut = 0, st = 0;
    if (win::getProcessUsage(root, &ut, &st, nullptr)) {
        jobState_.utime += ut;
        jobState_.stime += st;
    }
    while (groupAlive(pid)) usleep(100 * 1000);
    jobState_.exitCode = code;
    jobState_.state = JOB_STATE_FINISHED;
    win::CloseHandle(root);
    return 0;
}
