// Restart of a checkpointed job: the wire request is rebuilt from the job's
// first submission as its checkpoint log recorded it.
#include "batchlib/submit/restart_submit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/signals.h"
#include "baselib/runtime/units.h"
#include "batchlib/codec/submit_xdr.h"
#include "batchlib/events/event_entries.h"
#include "batchlib/events/event_free.h"
#include "batchlib/events/job_new_record.h"
#include "batchlib/events/job_start_record.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/submit/job_file.h"
#include "batchlib/submit/submit_host.h"
#include "batchlib/submit/submit_send.h"
#include "winlib/dir.h"

namespace {

constexpr int kRestartJobNewType = 1;
constexpr int kRestartJobStartType = 2;
constexpr int kRestartDataXferJob = 704;
constexpr std::uint32_t kRestartNotRerunnable3 = 0x100;
constexpr int kRestartPathBuf = 4096;

// Length limits of the recorded texts (characters).
struct restartLimit {
    char *jobNewLog::*member;
    std::size_t max;
};
const restartLimit kRestartLimits[] = {
    {&jobNewLog::schedHostType, 58},
    {&jobNewLog::licenseProject, 58},
    {&jobNewLog::app, 58},
    {&jobNewLog::jobFile, 254},
    {&jobNewLog::subHomeDir, 254},
    {&jobNewLog::postExecCmd, 510},
    {&jobNewLog::requeueEValues, 510},
    {&jobNewLog::jobName, 4095},
    {&jobNewLog::inFile, 4094},
    {&jobNewLog::outFile, 4094},
    {&jobNewLog::errFile, 4094},
    {&jobNewLog::inFileSpool, 4094},
    {&jobNewLog::commandSpool, 4094},
    {&jobNewLog::command, 4094},
    {&jobNewLog::cwd, 4094},
    {&jobNewLog::chkpntDir, 4094},
    {&jobNewLog::notifyCmd, 4094},
    {&jobNewLog::jobDescription, 4094},
    {&jobNewLog::subcwd, 4094},
    {&jobNewLog::outdir, 4094},
    {&jobNewLog::allocHostfilePath, 4094},
};

bool restartWithinLimits(const jobNewLog &rec) {
    if (rec.numProcessors < 0 || rec.maxNumProcessors < 0)
        return false;
    if (strnlen(rec.queue, sizeof rec.queue) > 58)
        return false;
    for (const restartLimit &l : kRestartLimits) {
        const char *text = rec.*l.member;
        if (text != nullptr && std::strlen(text) > l.max)
            return false;
    }
    return true;
}

// The texts the wire points at: one buffer per member, kept until the next
// restart so that the request may point at them too.
struct restartTexts {
    std::string jobName, queue, licenseProject, app, inFile, outFile, errFile, inFileSpool,
        commandSpool, command, chkpntDir, jobFile, cwd, subHomeDir, mailUser, projectName, jobGroup,
        loginShell, schedHostType, postExecCmd, requeueEValues, notifyCmd, jobDescription, subcwd,
        outdir, allocHostfilePath, fromHost;
    std::vector<std::string> xfNames;
    std::vector<xfRequest> xf;
};
restartTexts restartKept;

// Copies a recorded text (null as empty) into its buffer; the wire's
// pointer to it.  A text that already is the buffer stays as it is.
char *restartKeep(std::string &buf, const char *text) {
    if (text != buf.c_str())
        buf.assign(text != nullptr ? text : "");
    return buf.data();
}

// Puts the name into the request too: a heap copy in copy mode (the old
// text freed), else the wire's buffer.
bool restartSetRequestText(char **member, char *wireText, bool copyMode) {
    if (!copyMode) {
        *member = wireText;
        return true;
    }
    char *copy = strdup(wireText);
    if (copy == nullptr)
        return false;
    std::free(*member);
    *member = copy;
    return true;
}

// The array index of the job ID after the last '/' of the command, 0 when
// that is not a job ID.
int restartArrayIndex(const char *command) {
    const char *slash = std::strrchr(command, '/');
    const char *text = slash + 1;
    if (!isInt64Str(text))
        return 0;
    return jobIdIndexBits(std::strtoll(text, nullptr, 10));
}

// The job name of the restarted job: an index range becomes the element's
// index when the command names the element's job ID; the part after the
// last '/' of the name.
std::string restartJobName(const char *recorded, const char *command) {
    std::string name = recorded != nullptr ? recorded : "";
    const std::size_t open = name.find('[');
    if (open != std::string::npos && name.find('-', open) != std::string::npos &&
        std::strchr(command, '/') != nullptr) {
        name = name.substr(0, open) + "[" + std::to_string(restartArrayIndex(command)) + "]";
    }
    const std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Every unset text of the wire gets an empty one.
char restartEmptyText[1] = "";
void restartEmptyTexts(submitReq *wire) {
    char *empty = restartEmptyText;
    char **texts[] = {&wire->jobName,        &wire->queue,
                      &wire->licenseProject, &wire->app,
                      &wire->hostSpec,       &wire->dependCond,
                      &wire->timeEvent,      &wire->subHomeDir,
                      &wire->inFile,         &wire->outFile,
                      &wire->errFile,        &wire->command,
                      &wire->inFileSpool,    &wire->commandSpool,
                      &wire->chkpntDir,      &wire->jobFile,
                      &wire->fromHost,       &wire->cwd,
                      &wire->preExecCmd,     &wire->mailUser,
                      &wire->projectName,    &wire->loginShell,
                      &wire->schedHostType,  &wire->userGroup,
                      &wire->exceptList,     &wire->warningAction,
                      &wire->postExecCmd,    &wire->jobGroup,
                      &wire->requeueEValues, &wire->notifyCmd,
                      &wire->jobDescription, &wire->subcwd,
                      &wire->outdir,         &wire->allocHostfilePath};
    for (char **t : texts)
        if (*t == nullptr)
            *t = empty;
}

// Takes the file transfers over into kept storage, since the record they
// came from is released when the next record is read.
void restartKeepTransfers(submitReq *wire, const jobNewLog &rec) {
    restartKept.xfNames.clear();
    restartKept.xf.clear();
    wire->nxf = 0;
    wire->xf = nullptr;
    if ((rec.options & ZJQ_SUB_OTHER_FILES) == 0 || rec.nxf <= 0 || rec.xf == nullptr)
        return;
    restartKept.xfNames.reserve(2 * static_cast<std::size_t>(rec.nxf));
    for (int i = 0; i < rec.nxf; ++i) {
        restartKept.xfNames.emplace_back(rec.xf[i].subFn != nullptr ? rec.xf[i].subFn : "");
        restartKept.xfNames.emplace_back(rec.xf[i].execFn != nullptr ? rec.xf[i].execFn : "");
    }
    for (int i = 0; i < rec.nxf; ++i)
        restartKept.xf.push_back(xfRequest{restartKept.xfNames[2 * i].data(),
                                           restartKept.xfNames[2 * i + 1].data(),
                                           rec.xf[i].options});
    wire->nxf = rec.nxf;
    wire->xf = restartKept.xf.data();
}

}  // namespace

int findChkpntJobDir(const char *path, char *dir) {
    if (path == nullptr || dir == nullptr)
        return -1;
    const char *slash = std::strrchr(path, '/');
    if (slash != nullptr && isInt64Str(slash + 1)) {
        if (std::strlen(path) >= kRestartPathBuf)
            return -1;
        std::strcpy(dir, path);
        return 0;
    }
    nt::DIR *listing = nt::opendir(path);
    if (listing == nullptr)
        return -1;
    // A listing comes in no particular order: the entries are sorted by
    // name, so that the same directory always gives the same checkpoint.
    std::vector<std::string> names;
    for (char *name = nt::readdir(listing); name != nullptr; name = nt::readdir(listing))
        names.emplace_back(name);
    nt::closedir(listing);
    if (names.empty())
        return -1;
    const std::string last = *std::max_element(names.begin(), names.end());
    if (!isInt64Str(last.c_str()))
        return -1;
    const int n = std::snprintf(dir, kRestartPathBuf, "%s/%s", path, last.c_str());
    return n > 0 && n < kRestartPathBuf ? 0 : -1;
}

namespace {

// The job's checkpoint directory, which the wire's checkpoint directory
// points at after the call.
char restartJobDir[kRestartPathBuf];

// One restart: the request, the wire and what the call holds until it ends.
struct restartCall {
    submitJobReq *req = nullptr;
    submitReq *wire = nullptr;
    bool copyMode = false;
    char *ownResReq = nullptr;  // the wire's requirement text, this call's own
    FILE *fp = nullptr;
    logRec *rec = nullptr;  // the record read last
    int lineNum = 0;
    subReqBytes jobFile{0, nullptr};
    bool requeueParsed = false;
};

// The checkpoint log of the job and its first record, the new-job record.
bool restartReadJobNew(restartCall &c) {
    if (c.req->command == nullptr || findChkpntJobDir(c.req->command, restartJobDir) < 0) {
        zjqerrno = ZJQE_BAD_CHKLOG;
        return false;
    }
    const std::string logPath = std::string(restartJobDir) + "/chklog";
    logMessage(LOG_DEBUG1, "%s: Trying to open the chklog file <%s>", "subRestart",
               logPath.c_str());
    c.fp = std::fopen(logPath.c_str(), "r");
    if (c.fp == nullptr) {
        zjqerrno = ZJQE_BAD_CHKLOG;
        return false;
    }
    logMessage(LOG_DEBUG1, "%s: Got job log from chklog file", "subRestart");
    c.rec = readNextEventRec(c.fp, &c.lineNum);
    if (c.rec == nullptr || c.rec->type != kRestartJobNewType ||
        !restartWithinLimits(c.rec->body.jobNew)) {
        zjqerrno = ZJQE_BAD_CHKLOG;
        return false;
    }
    return true;
}

// The job name, and the recorded queue unless the request names its own.
bool restartNameAndQueue(restartCall &c, const jobNewLog &jn) {
    restartTexts &kept = restartKept;
    submitJobReq *req = c.req;
    submitReq *wire = c.wire;
    wire->jobName = restartKeep(kept.jobName, restartJobName(jn.jobName, req->command).c_str());
    if ((jn.options & ZJQ_SUB_JOB_NAME) != 0) {
        wire->options |= ZJQ_SUB_JOB_NAME;
        req->options |= ZJQ_SUB_JOB_NAME;
        if (req->jobName != wire->jobName &&
            !restartSetRequestText(&req->jobName, wire->jobName, c.copyMode)) {
            zjqerrno = ZJQE_NO_MEM;
            return false;
        }
    }
    if ((req->options & ZJQ_SUB_QUEUE) == 0) {
        wire->queue = restartKeep(kept.queue, jn.queue);
        wire->options |= ZJQ_SUB_QUEUE;
        req->options |= ZJQ_SUB_QUEUE;
        if (!restartSetRequestText(&req->queue, wire->queue, c.copyMode)) {
            zjqerrno = ZJQE_NO_MEM;
            return false;
        }
    }
    return true;
}

// License project, application, requirement, task counts, files, spooled
// copies, command, priority and checkpoint period as recorded.
bool restartRecordedTexts(restartCall &c, const jobNewLog &jn) {
    restartTexts &kept = restartKept;
    submitReq *wire = c.wire;
    if ((jn.options2 & ZJQ_SUB2_LICENSE_PROJECT) != 0) {
        wire->licenseProject = restartKeep(kept.licenseProject, jn.licenseProject);
        wire->options2 |= ZJQ_SUB2_LICENSE_PROJECT;
    }
    if ((jn.options3 & ZJQ_SUB3_APP) != 0) {
        wire->app = restartKeep(kept.app, jn.app);
        wire->options3 |= ZJQ_SUB3_APP;
    }
    if ((jn.options & ZJQ_SUB_RES_REQ) != 0 && jn.resReq != nullptr) {
        char *copy = strdup(jn.resReq);
        if (copy == nullptr) {
            zjqerrno = ZJQE_NO_MEM;
            return false;
        }
        std::free(c.ownResReq);
        c.ownResReq = copy;
        wire->resReq = copy;
        wire->options |= ZJQ_SUB_RES_REQ;
    }
    wire->numProcessors = jn.numProcessors;
    wire->maxNumProcessors = jn.maxNumProcessors;
    if ((jn.options & ZJQ_SUB_IN_FILE) != 0) {
        wire->inFile = restartKeep(kept.inFile, jn.inFile);
        wire->options |= ZJQ_SUB_IN_FILE;
    }
    if ((jn.options & ZJQ_SUB_OUT_FILE) != 0) {
        wire->outFile = restartKeep(kept.outFile, jn.outFile);
        wire->options |= ZJQ_SUB_OUT_FILE;
    }
    if ((jn.options & ZJQ_SUB_ERR_FILE) != 0) {
        wire->errFile = restartKeep(kept.errFile, jn.errFile);
        wire->options |= ZJQ_SUB_ERR_FILE;
    }
    wire->options2 |= jn.options2 & (ZJQ_SUB2_OVERWRITE_OUT_FILE | ZJQ_SUB2_OVERWRITE_ERR_FILE);
    if ((jn.options2 & ZJQ_SUB2_IN_FILE_SPOOL) != 0) {
        wire->inFileSpool = restartKeep(kept.inFileSpool, jn.inFileSpool);
        wire->options2 |= ZJQ_SUB2_IN_FILE_SPOOL;
    }
    if ((jn.options2 & ZJQ_SUB2_JOB_CMD_SPOOL) != 0) {
        wire->commandSpool = restartKeep(kept.commandSpool, jn.commandSpool);
        wire->options2 |= ZJQ_SUB2_JOB_CMD_SPOOL;
    }
    wire->command = restartKeep(kept.command, jn.command);
    if (jn.userPriority > 0)
        wire->userPriority = jn.userPriority;
    wire->chkpntPeriod = jn.chkpntPeriod;
    if ((jn.options & ZJQ_SUB_CHKPNT_PERIOD) != 0)
        wire->options |= ZJQ_SUB_CHKPNT_PERIOD;
    return true;
}

// Checkpointable into the job's directory; job file, umask and directories
// as recorded; the window signal.
bool restartCheckpointAndSignal(restartCall &c, const jobNewLog &jn) {
    restartTexts &kept = restartKept;
    submitReq *wire = c.wire;
    wire->options |= ZJQ_SUB_CHKPNT_DIR;
    wire->chkpntDir = restartKeep(kept.chkpntDir, restartJobDir);
    wire->jobFile = restartKeep(kept.jobFile, jn.jobFile);
    wire->umask = jn.umask;
    wire->cwd = restartKeep(kept.cwd, jn.cwd);
    if ((jn.options3 & ZJQ_SUB3_CWD) != 0)
        wire->options3 |= ZJQ_SUB3_CWD;
    wire->subHomeDir = restartKeep(kept.subHomeDir, jn.subHomeDir);

    wire->sigValue = (jn.options & ZJQ_SUB_WINDOW_SIG) != 0 ? sigToPortable(jn.sigValue) : 0;
    return wire->sigValue >= 0 && wire->sigValue < QWZ_NSIG_PORTABLE;
}

// Mail user, project, job group, login shell, rerunnable and hold.
bool restartUserTexts(restartCall &c, const jobNewLog &jn) {
    restartTexts &kept = restartKept;
    submitJobReq *req = c.req;
    submitReq *wire = c.wire;
    if ((jn.options & ZJQ_SUB_MAIL_USER) != 0) {
        wire->mailUser = restartKeep(kept.mailUser, jn.mailUser);
        wire->options |= ZJQ_SUB_MAIL_USER;
    } else {
        wire->mailUser = restartKeep(kept.mailUser, "");
    }
    if ((jn.options & ZJQ_SUB_PROJECT_NAME) != 0) {
        wire->projectName = restartKeep(kept.projectName, jn.projectName);
        wire->options |= ZJQ_SUB_PROJECT_NAME;
        req->options |= ZJQ_SUB_PROJECT_NAME;
        if (req->projectName != wire->projectName &&
            !restartSetRequestText(&req->projectName, wire->projectName, c.copyMode)) {
            zjqerrno = ZJQE_NO_MEM;
            return false;
        }
    } else {
        wire->projectName = restartKeep(kept.projectName, "");
    }
    if ((jn.options2 & ZJQ_SUB2_JOB_GROUP) != 0 &&
        (wire->jobGroup == nullptr || wire->jobGroup[0] == '\0')) {
        wire->jobGroup = restartKeep(kept.jobGroup, jn.jobGroup);
        wire->options2 |= ZJQ_SUB2_JOB_GROUP;
    }
    wire->options3 &= ~ZJQ_SUB3_DEFAULT_JOBGROUP;
    if ((jn.options & ZJQ_SUB_LOGIN_SHELL) != 0) {
        wire->loginShell = restartKeep(kept.loginShell, jn.loginShell);
        wire->options |= ZJQ_SUB_LOGIN_SHELL;
    } else {
        wire->loginShell = restartKeep(kept.loginShell, "");
    }
    wire->options |= jn.options & ZJQ_SUB_RERUNNABLE;
    wire->options2 |= jn.options2 & ZJQ_SUB_HOLD;
    return true;
}

// Host type, post-execution command, requeue exit values, run time estimate,
// checkpoint and migration settings, resize command, description and the
// directories as recorded.
bool restartLaterTexts(restartCall &c, const jobNewLog &jn) {
    restartTexts &kept = restartKept;
    submitReq *wire = c.wire;
    wire->schedHostType = restartKeep(kept.schedHostType, jn.schedHostType);
    if ((jn.options3 & ZJQ_SUB3_POST_EXEC) != 0) {
        wire->postExecCmd = restartKeep(kept.postExecCmd, jn.postExecCmd);
        wire->options3 |= ZJQ_SUB3_POST_EXEC;
    }
    if ((jn.options3 & ZJQ_SUB3_JOB_REQUEUE) != 0) {
        wire->requeueEValues = restartKeep(kept.requeueEValues, jn.requeueEValues);
        wire->options3 |= ZJQ_SUB3_JOB_REQUEUE;
        if (parseRequeueExitValues(wire, wire->requeueEValues) < 0)
            return false;
        c.requeueParsed = true;
    }
    if ((jn.options3 & ZJQ_SUB3_RUNTIME_ESTIMATION) != 0) {
        wire->runtimeEstimation = jn.runtimeEstimation;
        wire->options3 |= ZJQ_SUB3_RUNTIME_ESTIMATION;
        wire->options2 |= ZJQ_SUB2_CATEGORY_A;
    }
    wire->options3 |= jn.options3 & kRestartNotRerunnable3;
    wire->initChkpntPeriod = jn.initChkpntPeriod;
    if ((jn.options3 & ZJQ_SUB3_INIT_CHKPNT_PERIOD) != 0)
        wire->options3 |= ZJQ_SUB3_INIT_CHKPNT_PERIOD;
    if ((jn.options3 & ZJQ_SUB3_MIG) != 0) {
        wire->migThreshold = jn.migThreshold;
        wire->options3 |= ZJQ_SUB3_MIG;
    }
    if ((jn.options3 & ZJQ_SUB3_RESIZE_NOTIFY_CMD) != 0) {
        wire->notifyCmd = restartKeep(kept.notifyCmd, jn.notifyCmd);
        wire->options3 |= ZJQ_SUB3_RESIZE_NOTIFY_CMD;
    } else {
        wire->notifyCmd = restartKeep(kept.notifyCmd, "");
    }
    if ((jn.options3 & ZJQ_SUB_JOB_DESCRIPTION) != 0 &&
        (c.req->options3 & ZJQ_SUB_JOB_DESCRIPTION) == 0) {
        wire->jobDescription = restartKeep(kept.jobDescription, jn.jobDescription);
        wire->options3 |= ZJQ_SUB_JOB_DESCRIPTION;
    }
    wire->subcwd = restartKeep(kept.subcwd, jn.subcwd);
    wire->outdir = restartKeep(kept.outdir, jn.outdir);
    return true;
}

// The recorded host file; a data transfer job cannot be restarted.
bool restartHostFile(restartCall &c, const jobNewLog &jn) {
    submitReq *wire = c.wire;
    if ((jn.options4 & ZJQ_SUB4_HOST_FILE) != 0) {
        wire->allocHostfilePath = restartKeep(restartKept.allocHostfilePath, jn.allocHostfilePath);
        wire->allocHosts = nullptr;
        copyAllocHostInfo(&wire->allocHosts, jn.allocHosts);
        wire->options4 |= ZJQ_SUB4_HOST_FILE;
    }
    if ((jn.options4 & ZJQ_SUB4_DATA_XFER_JOB) != 0) {
        zjqerrno = kRestartDataXferJob;
        return false;
    }
    return true;
}

// The job-start record: the process group to restart and the host.
bool restartReadJobStart(restartCall &c) {
    c.rec = readNextEventRec(c.fp, &c.lineNum);
    if (c.rec == nullptr || c.rec->type != kRestartJobStartType ||
        c.rec->body.jobStart.numExHosts < 1 || c.rec->body.jobStart.execHosts == nullptr ||
        c.rec->body.jobStart.execHosts[0] == nullptr ||
        std::strlen(c.rec->body.jobStart.execHosts[0]) > 62) {
        zjqerrno = ZJQE_BAD_CHKLOG;
        return false;
    }
    c.wire->restartPid = c.rec->body.jobStart.jobPGid;
    c.wire->fromHost = restartKeep(restartKept.fromHost, c.rec->body.jobStart.execHosts[0]);
    return true;
}

// The wire request rebuilt from the checkpoint log; false when the restart
// failed.
bool restartBuild(restartCall &c) {
    if (!restartReadJobNew(c))
        return false;
    const jobNewLog &jn = c.rec->body.jobNew;
    if (!restartNameAndQueue(c, jn) || !restartRecordedTexts(c, jn) ||
        !restartCheckpointAndSignal(c, jn) || !restartUserTexts(c, jn))
        return false;
    restartKeepTransfers(c.wire, jn);
    return restartLaterTexts(c, jn) && restartHostFile(c, jn) && restartReadJobStart(c);
}

// The job file, the exchange and the submission lines.
std::int64_t restartSend(restartCall &c, submitJobReply *reply, zqvAuth *auth) {
    if (createJobInfoFile(c.req, &c.jobFile) < 0)
        return -1;
    c.wire->submitExt = c.req->submitExt;
    c.wire->extraData = c.jobFile;
    const std::int64_t result = send_batch(c.wire, nullptr, reply, auth);
    c.wire->extraData = subReqBytes{0, nullptr};
    if (result > 0 && std::getenv("VQPOST_QUIET") == nullptr)
        printSubmitted(c.req, result, reply);
    return result;
}

// What the call held is released; the wire keeps the kept texts.
void restartCleanUp(restartCall &c) {
    submitReq *wire = c.wire;
    if (c.rec != nullptr)
        freeLogRec(c.rec);
    if (c.fp != nullptr)
        std::fclose(c.fp);
    if (c.requeueParsed || (wire->options3 & ZJQ_SUB3_JOB_REQUEUE) != 0) {
        std::free(wire->requeueExitValues.values);
        wire->requeueExitValues = ::requeueExitValues{0, nullptr};
    }
    if ((wire->options4 & ZJQ_SUB4_HOST_FILE) != 0)
        freeAllocHostInfo(&wire->allocHosts);
    // The requirement text is this call's own whether or not it came from
    // the log.
    std::free(c.ownResReq);
    wire->resReq = nullptr;
    // The caller releases the wire's subcwd as its own heap text.
    if (wire->subcwd == restartKept.subcwd.data() || wire->subcwd == restartEmptyText)
        wire->subcwd = nullptr;
    if (c.jobFile.len > 0 || c.jobFile.data != nullptr)
        std::free(c.jobFile.data);
}

}  // namespace

std::int64_t subRestart(submitJobReq *req, submitReq *wire, submitJobReply *reply, zqvAuth *auth,
                        int mode, int flags) {
    restartEmptyTexts(wire);
    char *ownResReq = static_cast<char *>(std::calloc(1, 1));
    if (ownResReq == nullptr) {
        zjqerrno = ZJQE_NO_MEM;
        return -1;
    }
    wire->resReq = ownResReq;
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG, "%s: Entering this routine...", "subRestart");

    restartCall c;
    c.req = req;
    c.wire = wire;
    c.copyMode = (flags & 0x1) != 0;
    c.ownResReq = ownResReq;
    std::int64_t result = -1;
    const bool failed = !restartBuild(c);
    if (!failed && mode != 0)
        result = restartSend(c, reply, auth);
    if (failed && logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG, "%s: Restart failed", "subRestart");
    restartCleanUp(c);
    return result;
}
