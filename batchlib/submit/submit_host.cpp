// The submitting host's part of a submission request.
#include "batchlib/submit/submit_host.h"

#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/hostnames/host_cache.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/profiler.h"
#include "baselib/runtime/signals.h"
#include "baselib/runtime/text.h"
#include "baselib/runtime/tokens.h"
#include "baselib/xdr/auth_xdr.h"
#include "batchlib/client/batch_param_query.h"
#include "batchlib/client/host_lists.h"
#include "batchlib/conf/exit_values.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/submit/job_file.h"
#include "batchlib/submit/spool_files.h"
#include "batchlib/submit/submit_errors.h"
#include "batchlib/submit/task_lists.h"
#include "batchlib/transport/batch_params.h"
#include "winlib/identity.h"

namespace {

char gHostEmpty[] = "";

constexpr const char *kHostScriptMarker = "SCRIPT_\n";
constexpr const char *kHostViewPrefix = "vaultctl setview -exec \"cd $QWZ_SUBCWD;";

// A refusal with a number: set it and fail.
int hostRefuse(int err) {
    zjqerrno = err;
    return -1;
}

// A refusal for a name that is too long.
int hostRefuseTooLong(int err) {
    zjqerrno = err;
    errno = ENAMETOOLONG;
    return -1;
}

bool isHostCmdWordEnd(char c) {
    return c == '\0' || c == ';' || c == ' ' || c == '&' || c == '>' || c == '<' || c == '|' ||
           c == '\t' || c == '\n';
}

// A checked text member: present (35) and at most max characters (err).
int hostTakeText(bool set, char *text, std::size_t max, int tooLongErr, char **out) {
    if (!set) {
        *out = gHostEmpty;
        return 0;
    }
    if (text == nullptr)
        return hostRefuse(ZJQE_BAD_ARG);
    if (std::strlen(text) > max)
        return hostRefuseTooLong(tooLongErr);
    *out = text;
    return 0;
}

// The work buffers of one call: both hold the command texts.
struct hostWorkBufs {
    char *cmd = nullptr;
    char *script = nullptr;
    std::size_t size = 0;  // of each buffer
    int wordLen = 0;       // of the folded command's first word
    ~hostWorkBufs() {
        std::free(cmd);
        std::free(script);
    }
};

// The spool path of a copy result {source path, spool path}.
int hostTakeSpoolPath(char **copied, char *dest) {
    const char *path = copied[1] != nullptr ? copied[1] : "";
    const bool tooLong = std::strlen(path) > SUBMIT_PATH_BUF - 1;
    if (!tooLong)
        std::strcpy(dest, path);
    return tooLong ? hostRefuseTooLong(ZJQE_SYS_CALL) : 0;
}

// The path of the user's host file.
int hostFilePath(const submitJobReq *req, const submitReq *wire, char *out) {
    const char *name = req->hostFile;
    if (isAbsolutePath(name)) {
        std::snprintf(out, SUBMIT_PATH_BUF, "%s", name);
        return 0;
    }
    if ((req->options & ZJQ_SUB_MODIFY) != 0) {
        char dir[QWZ_WORKDIR_SIZE];
        if (getWorkDir(dir) == nullptr) {
            if ((logClassMask & LC_TRACE) != 0)
                logMessage(LOG_DEBUG, "%s: mygetwd_() failed, %m", "getOtherParams");
            return hostRefuse(ZJQE_SYS_CALL);
        }
        std::snprintf(out, SUBMIT_PATH_BUF, "%s", (std::string(dir) + "/" + name).c_str());
    } else if (wire->subcwd == nullptr) {
        std::snprintf(out, SUBMIT_PATH_BUF, "%s", name);
    } else if (wire->subcwd[0] != '\0') {
        if (isAbsolutePath(wire->subcwd))
            std::snprintf(out, SUBMIT_PATH_BUF, "%s/%s", wire->subcwd, name);
        else
            std::snprintf(out, SUBMIT_PATH_BUF, "%s/%s/%s", wire->subHomeDir, wire->subcwd, name);
    } else {
        std::snprintf(out, SUBMIT_PATH_BUF, "%s/%s", wire->subHomeDir, name);
    }
    return 0;
}

}  // namespace

int isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

int isAbsolutePath(const char *path) {
    if (path == nullptr)
        return 0;
    return path[0] == '/' || path[0] == '\\' || (isAsciiLetter(path[0]) && path[1] == ':');
}

int isDefaultSpoolDisabled() {
    const char *value = batchParams[BT_ZJQ_DISABLE_DEFAULT_SPOOL_DIR].value;
    if (value == nullptr || strcasecmp(value, "y") != 0)
        return 0;
    batchParamRec *params = zjq_getparams(nullptr, nullptr, 0);
    return params == nullptr || params->JOB_SPOOL_DIR == nullptr ||
           params->JOB_SPOOL_DIR[0] == '\0';
}

int stripHomeDirPath(char *path, const char *home) {
    if (path == nullptr)
        return -1;
    if (home == nullptr || home[0] == '\0')
        return 0;
    const std::size_t n = std::strlen(home);
    if (strncasecmp(path, home, n) != 0)
        return 0;
    const char *rest;
    if (path[n] == '\0')
        rest = path + n;
    else if (path[n] == '/' || path[n] == '\\')
        rest = path + n + 1;
    else
        return 0;
    char *copy = strdup(rest);
    if (copy == nullptr) {
        std::fprintf(stderr, "%s: %s() failed, %s.\n", "stripHomeDirPath", "calloc",
                     std::strerror(errno));
        return -1;
    }
    std::strcpy(path, copy);
    std::free(copy);
    return 0;
}

int parseRequeueExitValues(submitReq *wire, const char *text) {
    // The copy is sized from the text, so a list of any length is checked whole.
    char *copy = strdup(text != nullptr ? text : "");
    if (copy == nullptr)
        return hostRefuse(ZJQE_NO_MEM);
    wire->requeueEValues = nullptr;
    wire->requeueExitValues.numValues = 0;
    wire->requeueExitValues.values = nullptr;
    char *normal = nullptr;
    if (requeueEValuesCheck(&normal, copy, nullptr, nullptr, 0, EXIT_CALLER_CMDLINE) < 0) {
        std::free(normal);
        std::free(copy);
        return -1;
    }
    wire->requeueEValues = normal != nullptr ? normal : strdup("");
    requeueExitValue *values = nullptr;
    const int count =
        buildRequeueExitValues(&values, wire->requeueEValues, nullptr, REQUEUE_BUILD_STRICT);
    std::free(copy);
    if (count < 0 || wire->requeueEValues == nullptr) {
        std::free(values);
        std::free(wire->requeueEValues);
        wire->requeueEValues = nullptr;
        return -1;
    }
    wire->requeueExitValues.numValues = count;
    wire->requeueExitValues.values = values;
    return 0;
}

char *commandScriptPart(char *text) {
    char *first = std::strstr(text, kHostScriptMarker);
    if (first == nullptr)
        return text;
    char *script = first + std::strlen(kHostScriptMarker);
    char *second = std::strstr(script, kHostScriptMarker);
    if (second != nullptr) {
        char *cut = second;
        if (cut > script && cut[-1] == '\n')
            --cut;
        *cut = '\0';
    }
    return script;
}

void foldCommandLine(char *text) {
    char last = '\0';  // the last character that was neither a blank nor a tab
    for (char *p = text; *p != '\0'; ++p) {
        if (*p == '\n')
            *p = last == '\0' || last == ';' || last == '&' ? ' ' : ';';
        if (*p != ' ' && *p != '\t')
            last = *p;
    }
    if (last == ';') {
        char *end = std::strrchr(text, ';');
        *end = '\0';
    }
}

int commandFirstWordLen(const char *text) {
    int n = 0;
    while (!isHostCmdWordEnd(text[n])) ++n;
    return n;
}

namespace {

// The job name and the files that come with the request; the input file may
// be spooled into the first half of the spool-name area.
int hostNamesAndFiles(submitJobReq *req, submitReq *wire, char *inSpool) {
    const std::uint32_t o = req->options;
    if ((o & ZJQ_SUB_JOB_NAME) != 0) {
        if (req->jobName == nullptr || std::strlen(req->jobName) > 4094)
            return hostRefuse(ZJQE_SUB_JOB_NAME);
        wire->jobName = req->jobName;
    } else {
        wire->jobName = gHostEmpty;
    }
    wire->inFileSpool = gHostEmpty;
    wire->commandSpool = gHostEmpty;
    if ((o & ZJQ_SUB_IN_FILE) != 0) {
        if (hostTakeText(true, req->inFile, 4094, ZJQE_SYS_CALL, &wire->inFile) < 0)
            return -1;
    } else if ((req->options2 & ZJQ_SUB2_IN_FILE_SPOOL) != 0) {
        if (req->inFile == nullptr)
            return hostRefuse(ZJQE_BAD_ARG);
        if (std::strlen(req->inFile) > 4094)
            return hostRefuseTooLong(ZJQE_SYS_CALL);
        if (isDefaultSpoolDisabled())
            return hostRefuse(ZJQE_SUB_SPOOL_DISABLED);
        char **copied = copyFileToSpool(req->inFile, 0);
        if (copied == nullptr || hostTakeSpoolPath(copied, inSpool) < 0)
            return -1;
        wire->inFileSpool = inSpool;
        wire->inFile = req->inFile;
    } else {
        wire->inFile = gHostEmpty;
    }
    if (hostTakeText((o & ZJQ_SUB_MAIL_USER) != 0, req->mailUser, 511, ZJQE_SYS_CALL,
                     &wire->mailUser) < 0 ||
        hostTakeText((o & ZJQ_SUB_PROJECT_NAME) != 0, req->projectName, 511, ZJQE_BAD_ARG,
                     &wire->projectName) < 0 ||
        hostTakeText((o & ZJQ_SUB_OUT_FILE) != 0, req->outFile, 4094, ZJQE_SYS_CALL,
                     &wire->outFile) < 0 ||
        hostTakeText((o & ZJQ_SUB_ERR_FILE) != 0, req->errFile, 4094, ZJQE_SYS_CALL,
                     &wire->errFile) < 0)
        return -1;
    return 0;
}

// Checkpoint period and directory, migration threshold and resize command.
int hostCheckpoint(const submitJobReq *req, submitReq *wire) {
    const std::uint32_t o = req->options;
    if ((o & ZJQ_SUB_CHKPNT_PERIOD) != 0) {
        if ((o & ZJQ_SUB_CHKPNT_DIR) == 0 || req->chkpntPeriod < 0)
            return -1;
        wire->chkpntPeriod = static_cast<time_t>(req->chkpntPeriod);
    } else {
        wire->chkpntPeriod = 0;
    }
    if ((o & ZJQ_SUB_CHKPNT_DIR) != 0) {
        if (hostTakeText(true, req->chkpntDir, 4000, ZJQE_SYS_CALL, &wire->chkpntDir) < 0)
            return -1;
        wire->options |= ZJQ_SUB_CHKPNT_DIR;
        if ((wire->options4 & ZJQ_SUB4_NETWORK) != 0)
            return hostRefuse(ZJQE_SUB_NETWORK_CHKPNT);
    } else {
        wire->chkpntDir = gHostEmpty;
    }
    if ((req->options3 & ZJQ_SUB3_INIT_CHKPNT_PERIOD) != 0) {
        if ((o & ZJQ_SUB_CHKPNT_DIR) == 0 || req->initChkpntPeriod < 0)
            return -1;
        wire->initChkpntPeriod = req->initChkpntPeriod;
    } else {
        wire->initChkpntPeriod = 0;
    }
    if ((req->options3 & ZJQ_SUB3_MIG) != 0) {
        if (req->migThreshold < 0)
            return -1;
        wire->migThreshold = req->migThreshold;
    } else {
        wire->migThreshold = -1;
    }
    return hostTakeText((req->options3 & ZJQ_SUB3_RESIZE_NOTIFY_CMD) != 0, req->notifyCmd, 4094,
                        ZJQE_SYS_CALL, &wire->notifyCmd);
}

// Task counts and the login shell.
int hostTaskCounts(submitJobReq *req, submitReq *wire) {
    if (req->numProcessors < 0 || req->maxNumProcessors < req->numProcessors)
        return hostRefuse(ZJQE_BAD_ARG);
    if (req->numProcessors == 0 && req->maxNumProcessors == 0) {
        req->options2 |= ZJQ_SUB2_USE_DEF_PROCLIMIT;
        wire->options2 |= ZJQ_SUB2_USE_DEF_PROCLIMIT;
    }
    if (req->numProcessors == SUB_PROC_RESET_XVET || req->maxNumProcessors == SUB_PROC_RESET_XVET) {
        wire->numProcessors = wire->maxNumProcessors = SUB_PROC_RESET_XVET;
    } else {
        wire->numProcessors = req->numProcessors != 0 ? req->numProcessors : 1;
        wire->maxNumProcessors = req->maxNumProcessors != 0 ? req->maxNumProcessors : 1;
    }
    if ((req->options & ZJQ_SUB_LOGIN_SHELL) != 0) {
        if (req->loginShell == nullptr)
            return hostRefuse(ZJQE_BAD_ARG);
        if (std::strlen(req->loginShell) > 58)
            return hostRefuseTooLong(ZJQE_BAD_ARG);
        wire->loginShell = req->loginShell;
    } else {
        wire->loginShell = gHostEmpty;
    }
    wire->schedHostType = gHostEmpty;
    wire->jobFile = gHostEmpty;
    wire->restartPid = 0;
    return 0;
}

// The command folded into one line in the work buffers, its first word, and
// the folded replacement command.
int hostFoldCommand(submitJobReq *req, submitReq *wire, hostWorkBufs *work) {
    if (req->command == nullptr)
        return hostRefuse(ZJQE_SUB_EMPTY_JOB);
    const std::size_t cmdSize = std::strlen(req->command) + 1;
    work->size = cmdSize > SUBMIT_PATH_BUF ? cmdSize : SUBMIT_PATH_BUF;
    work->cmd = static_cast<char *>(std::malloc(work->size));
    work->script = static_cast<char *>(std::malloc(work->size));
    if (work->cmd == nullptr || work->script == nullptr)
        return hostRefuse(ZJQE_NO_MEM);
    std::memcpy(work->cmd, req->command, cmdSize);
    std::strcpy(work->script, commandScriptPart(work->cmd));
    foldCommandLine(work->script);
    work->wordLen = commandFirstWordLen(work->script);
    if (work->wordLen == 0 && work->script[0] != ' ')
        return hostRefuse(ZJQE_SUB_EMPTY_JOB);
    std::free(wire->command);
    wire->command = strdup(work->script);
    if (wire->command == nullptr)
        return hostRefuse(ZJQE_NO_MEM);
    if ((req->options2 & ZJQ_SUB2_MODIFY_CMD) != 0 && req->newCommand != nullptr) {
        if (commandFirstWordLen(req->newCommand) == 0 && req->newCommand[0] != ' ')
            return hostRefuse(ZJQE_SUB_EMPTY_JOB);
        foldCommandLine(req->newCommand);
    }
    return 0;
}

// The request's command with its spooled word replaced by the spool path,
// handed to the job file through the command extension value so that the job
// runs the spooled copy.  The request keeps its own command: a retry of the
// submission spools the user's file again (the failed try's copy is removed),
// and a longer text never takes the place of a string whose owner the call
// does not know.
int hostRunSpooledCopy(submitJobReq *req, const std::string &word, const char *cmdSpool) {
    char *at = std::strstr(req->command, word.c_str());
    if (at == nullptr)
        return 0;
    const std::size_t pre = static_cast<std::size_t>(at - req->command);
    const std::string grown =
        std::string(req->command, pre) + cmdSpool + std::string(at + word.size());
    addIdValuePair(&req->submitExt, JF_EXT_COMMAND, grown.c_str());
    const char *kept = findIdValue(req->submitExt, JF_EXT_COMMAND);
    if (kept == nullptr || grown != kept)
        return hostRefuse(ZJQE_NO_MEM);
    return 0;
}

// The command file spooled into the second half of the spool-name area, or
// the replacement command taken as it is.
int hostSpoolCommand(submitJobReq *req, submitReq *wire, hostWorkBufs *work, char *cmdSpool) {
    if ((req->options2 & ZJQ_SUB2_JOB_CMD_SPOOL) == 0) {
        if ((req->options2 & ZJQ_SUB2_MODIFY_CMD) != 0 && req->newCommand != nullptr) {
            char *copy = strdup(req->newCommand);
            if (copy == nullptr)
                return hostRefuse(ZJQE_NO_MEM);
            std::free(wire->command);
            wire->command = copy;
        }
        return 0;
    }
    if (isDefaultSpoolDisabled())
        return hostRefuse(ZJQE_SUB_SPOOL_DISABLED);
    const bool modify = (req->options & ZJQ_SUB_MODIFY) != 0;
    const char *from = nullptr;
    int len = 0;
    if (modify) {
        char *copy = strdup(req->newCommand != nullptr ? req->newCommand : "");
        if (copy == nullptr)
            return hostRefuse(ZJQE_NO_MEM);
        std::free(wire->command);
        wire->command = copy;
        from = req->newCommand != nullptr ? req->newCommand : "";
        len = commandFirstWordLen(from);
    } else {
        std::strcpy(work->cmd, req->command);
        from = getNextCmdWord(commandScriptPart(work->cmd), &len);
    }
    if (from == nullptr)
        return hostRefuse(ZJQE_SUB_EMPTY_JOB);
    std::string word(from, static_cast<std::size_t>(len));
    char **copied = copyFileToSpool(word.c_str(), 1);
    if (copied == nullptr || hostTakeSpoolPath(copied, cmdSpool) < 0)
        return -1;
    wire->commandSpool = cmdSpool;
    return modify ? 0 : hostRunSpooledCopy(req, word, cmdSpool);
}

// The command name the task lists know.
std::string hostTaskName(const hostWorkBufs &work) {
    const char *view = std::strstr(work.script, kHostViewPrefix);
    std::string taskName;
    if (view != nullptr && std::strlen(view) > 40) {
        const char *from = view + 40;
        taskName.assign(from, std::strcspn(from, " "));
    } else {
        taskName.assign(work.script, static_cast<std::size_t>(work.wordLen));
    }
    if (taskName.size() >= work.size)
        taskName.resize(work.size - 1);
    return taskName;
}

// Submission host, resource requirement, umask and file transfers.
int hostSubmissionHost(const submitJobReq *req, submitReq *wire, const std::string &taskName) {
    const std::uint32_t o = req->options;
    const char *myHost = qwz_getmyhostname2();
    if (myHost == nullptr)
        return hostRefuse(ZJQE_QWZ_LIB);
    if ((o & ZJQ_SUB_RES_REQ) != 0 && req->resReq != nullptr && wire->resReq != nullptr) {
        std::strcpy(wire->resReq, req->resReq);
    } else if (wire->resReq == nullptr) {
        char *listed = nullptr;
        isEligibleRemoteTask(taskName.c_str(), &listed, 2);
        wire->resReq = listed != nullptr ? listed : strdup("");
        if (wire->resReq == nullptr)
            return hostRefuse(ZJQE_NO_MEM);
    }
    wire->fromHost = const_cast<char *>(myHost);
    const mode_t mask = umask(077);
    umask(mask);
    wire->umask = static_cast<std::int32_t>(mask);
    if ((o & ZJQ_SUB_OTHER_FILES) != 0 && req->nxf > 0) {
        wire->nxf = req->nxf;
        wire->xf = req->xf;
    } else {
        wire->nxf = 0;
        wire->xf = nullptr;
    }
    return 0;
}

// The home directory of the authenticated user.
int hostAccountHome(const zqvAuth *auth, std::string *home) {
    nt::passwd *pw = getpwnamWithHome(auth != nullptr ? auth->username : nullptr);
    if (pw == nullptr || pw->pw_dir == nullptr)
        return hostRefuse(ZJQE_SYS_CALL);
    if (std::strlen(pw->pw_dir) >= 255)
        return hostRefuseTooLong(ZJQE_SYS_CALL);
    *home = pw->pw_dir;
    return 0;
}

// The job's working directory, and both directories made relative to home.
int hostWorkingDir(submitJobReq *req, submitReq *wire, const std::string &home) {
    const char *jobDir = req->cwd;
    if ((req->options3 & ZJQ_SUB3_CWD) == 0 &&
        (req->options & (ZJQ_SUB_MODIFY | ZJQ_SUB_MODIFY_ONCE)) == 0) {
        const char *env = std::getenv("ZJQ_JOB_CWD");
        if (env != nullptr && env[0] != '\0') {
            jobDir = env;
            req->options3 |= ZJQ_SUB3_CWD;
            wire->options3 |= ZJQ_SUB3_CWD;
        }
    }
    if ((req->options3 & ZJQ_SUB3_CWD) != 0 && jobDir != nullptr) {
        const std::size_t n = std::strlen(jobDir);
        if (isAbsolutePath(jobDir)) {
            if (n > SUBMIT_PATH_BUF - 1)
                return hostRefuse(ZJQE_SUB_CWD_TOO_LONG);
            std::strcpy(wire->cwd, jobDir);
        } else {
            const std::size_t have = std::strlen(wire->cwd);
            if (have + n + 2 > SUBMIT_PATH_BUF - 2)
                return hostRefuse(ZJQE_SUB_CWD_TOO_LONG);
            wire->cwd[have] = '/';
            std::strcpy(wire->cwd + have + 1, jobDir);
        }
    }
    if (stripHomeDirPath(wire->cwd, home.c_str()) < 0)
        return hostRefuse(ZJQE_NO_MEM);
    if (wire->subcwd != nullptr && wire->subcwd[0] != '\0' &&
        stripHomeDirPath(wire->subcwd, home.c_str()) < 0)
        return hostRefuse(ZJQE_NO_MEM);
    return 0;
}

// Requeue exit values, the home directory, the window signal and the warning.
int hostRequeueAndSignals(const submitJobReq *req, submitReq *wire, const std::string &home) {
    if ((req->options3 & ZJQ_SUB3_JOB_REQUEUE) != 0) {
        if (parseRequeueExitValues(wire, req->requeueEValues) < 0)
            return -1;
    } else {
        wire->requeueEValues = gHostEmpty;
        wire->requeueExitValues.numValues = 0;
        wire->requeueExitValues.values = nullptr;
    }
    std::snprintf(wire->subHomeDir, SUBMIT_PATH_BUF, "%s", home.c_str());
    if ((req->options & ZJQ_SUB_WINDOW_SIG) != 0) {
        wire->sigValue = sigToPortable(req->sigValue);
        if (wire->sigValue < 0 || wire->sigValue > 31)
            return hostRefuse(ZJQE_SUB_SIGNAL);
    } else {
        wire->sigValue = 0;
    }
    if (wire->warningAction != nullptr && wire->warningAction[0] != '\0' &&
        sigNameToNum(wire->warningAction) < 0)
        return hostRefuse(ZJQE_SUB_WARN_ACTION);
    if (wire->warningTimePeriod != -1 && wire->warningTimePeriod <= 0)
        return hostRefuse(ZJQE_SUB_WARN_TIME);
    return 0;
}

// The hosts of the user's host file, which then give both task counts.
int hostAllocHosts(submitJobReq *req, submitReq *wire, submitJobReply *reply) {
    wire->allocHosts = nullptr;
    if ((req->options4 & ZJQ_SUB4_HOST_FILE) == 0 || req->hostFile == nullptr ||
        req->hostFile[0] == '\0') {
        std::free(wire->allocHostfilePath);
        wire->allocHostfilePath = strdup("");
        if (wire->allocHostfilePath == nullptr)
            return hostRefuse(ZJQE_NO_MEM);
        return 0;
    }
    char path[SUBMIT_PATH_BUF];
    if (hostFilePath(req, wire, path) < 0)
        return -1;
    std::free(wire->allocHostfilePath);
    wire->allocHostfilePath = strdup(path);
    if (wire->allocHostfilePath == nullptr)
        return hostRefuse(ZJQE_NO_MEM);
    const bool counts =
        (req->numProcessors != 0 || req->maxNumProcessors != 0) &&
        !(wire->numProcessors == SUB_PROC_RESET_XVET &&
          wire->maxNumProcessors == SUB_PROC_RESET_XVET) &&
        !(wire->numProcessors == SUB_PROC_RESET && wire->maxNumProcessors == SUB_PROC_RESET);
    if ((req->options & ZJQ_SUB_HOSTS) != 0 || counts) {
        const char *hpc = batchParams[BT_ZJQ_ENABLE_HPC_ALLOCATION].value;
        return hostRefuse(hpc != nullptr && strcasecmp(hpc, "Y") == 0 ? ZJQE_SUB_HOSTFILE_HPC
                                                                      : ZJQE_SUB_HOSTFILE_USER);
    }
    // The read is timed like the library's other calls.
    static std::uint32_t site = 0;
    timingBracket timing;
    timingBegin(&timing, 0, timeLevel, &site, "getAllocHosts");
    const int hosts = readHostFile(path, &wire->allocHosts, &reply->errorItem);
    timingEnd(&timing);
    if (hosts < 1)
        return -1;
    wire->numProcessors = wire->maxNumProcessors = hosts;
    req->options2 &= ~ZJQ_SUB2_USE_DEF_PROCLIMIT;
    wire->options2 &= ~ZJQ_SUB2_USE_DEF_PROCLIMIT;
    return 0;
}

}  // namespace

int getOtherParams(submitJobReq *req, submitReq *wire, submitJobReply *reply, zqvAuth *auth,
                   char *spoolNames) {
    char *inSpool = spoolNames;
    char *cmdSpool = spoolNames + SUBMIT_PATH_BUF;
    if (hostNamesAndFiles(req, wire, inSpool) < 0 || hostCheckpoint(req, wire) < 0 ||
        hostTaskCounts(req, wire) < 0)
        return -1;

    hostWorkBufs work;
    if (hostFoldCommand(req, wire, &work) < 0 || hostSpoolCommand(req, wire, &work, cmdSpool) < 0)
        return -1;
    wire->apsString = (req->options3 & ZJQ_SUB3_ABSOLUTE_PRIORITY) != 0 &&
                              req->spsString != nullptr &&
                              (req->delOptions3 & ZJQ_SUB3_ABSOLUTE_PRIORITY) == 0
                          ? req->spsString
                          : gHostEmpty;
    if (hostSubmissionHost(req, wire, hostTaskName(work)) < 0)
        return -1;

    std::string home;
    if (hostAccountHome(auth, &home) < 0 || hostWorkingDir(req, wire, home) < 0 ||
        hostRequeueAndSignals(req, wire, home) < 0 || hostAllocHosts(req, wire, reply) < 0)
        return -1;
    if ((req->options4 & (ZJQ_SUB4_DATA_REQ | ZJQ_SUB4_DATA_USER_GROUP)) != 0)
        return hostRefuse(ZJQE_SUB_DATA_REQ);
    return 0;
}
