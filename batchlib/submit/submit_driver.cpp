// The submission driver.
#include "batchlib/submit/submit_driver.h"
#include "batchlib/submit/saved_request.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "baselib/auth/krb_ticket.h"
#include "baselib/comm/socket.h"
#include "baselib/conf/conf_line.h"
#include "baselib/runtime/env_vars.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/str_util.h"
#include "baselib/runtime/text.h"
#include "baselib/runtime/units.h"
#include "baselib/xdr/auth_xdr.h"
#include "batchlib/conf/exit_values.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/submit/acct_map.h"
#include "batchlib/submit/arm_glue.h"
#include "batchlib/submit/env_option.h"
#include "batchlib/submit/job_file.h"
#include "batchlib/submit/pack_mode.h"
#include "batchlib/submit/qwio_start.h"
#include "batchlib/submit/restart_submit.h"
#include "batchlib/submit/spool_files.h"
#include "batchlib/submit/submit_common.h"
#include "batchlib/submit/submit_errors.h"
#include "batchlib/submit/submit_host.h"
#include "batchlib/submit/submit_send.h"
#include "batchlib/submit/xvet_check.h"
#include "batchlib/submit/xvet_env.h"
#include "batchlib/submit/xvet_modify.h"
#include "batchlib/transport/batch_params.h"
#include "batchlib/transport/errors.h"
#include "batchlib/transport/init.h"
#include "batchlib/transport/master_call.h"
#include "batchlib/transport/request_auth.h"
#include "winlib/console.h"
#include "winlib/identity.h"
#include "winlib/qwz_errno.h"

namespace {

// The largest int means no limit on tries: driverSubmitLoop does not count down from it.
constexpr int kDriverUnlimitedTries = 2147483647;
// The key under which the full project name travels in the extension list when the request's own
// member is too short for it.
constexpr unsigned kDriverExtFullProject = 1062;
// A longer name is refused. One above the next constant but within this one is cut in the request
// and carried whole in the extension list.
constexpr int kDriverProjectMax = 511;
constexpr int kDriverProjectWire = 59;

// The submission working directory, kept between the jobs of a pack.
char gSubmitCwd[SUBMIT_PATH_BUF];
char gCachedCwd[SUBMIT_PATH_BUF];

bool driverParamIs(int row, const char *a, const char *b = nullptr) {
    // A parameter without a value matches nothing, and the comparison ignores case.
    const char *v = batchParams[row].value;
    return v != nullptr && (strcasecmp(v, a) == 0 || (b != nullptr && strcasecmp(v, b) == 0));
}

const char *driverEnvSet(const char *name) {
    const char *v = std::getenv(name);
    // A variable set to the empty text counts as not set.
    return v != nullptr && v[0] != '\0' ? v : nullptr;
}

void driverStripIf(char *text) {
    if (text != nullptr)
        stripNewlines(text);
}

// Stores a default in a request member: a heap copy in copy mode (the old
// text freed), else the environment's own text.
bool driverPutDefault(char **member, const char *value, bool copyMode) {
    // The member then points into the environment: it must not be freed, and it holds only while
    // that variable is left alone.
    if (!copyMode) {
        *member = const_cast<char *>(value);
        return true;
    }
    // The copy is made before the old text is freed, so a failure leaves the member as it was.
    char *copy = putstr_(value);
    if (copy == nullptr)
        return false;
    std::free(*member);
    *member = copy;
    return true;
}

void driverFreeText(char **text) {
    // Null is fine, and the cleared pointer makes a second release harmless. The ways out below
    // rely on that when they free members that may never have been filled.
    std::free(*text);
    *text = nullptr;
}

void driverRestoreModifyFiles() {
    // Only a variable whose flag was raised during this submission is touched, and it is set to
    // the empty text, not removed. zjq_submit clears both flags at its start.
    if (xvetModifyFileSet)
        putEnvVar("ZJQ_SUB_MODIFY_FILE", "");
    if (xvetModifyEnvFileSet)
        putEnvVar("ZJQ_SUB_MODIFY_ENVFILE", "");
}

void driverRunPostvet(submitJobReq *req, const char *jobIdText, const char *queue) {
    makeCleanToRunXpostvet(jobIdText, queue);
    // A failure is logged and nothing more: by now the outcome of the submission is decided.
    if (runXpostvet(req) < 0)
        logMessage(LOG_WARNING, "%s: %s() failed, %s.", "zjq_submit()", "runXpostvet",
                   "jobSubmissionRequest");
}

bool driverIsThresholdError(int err) {
    // These three answers are worth waiting out in driverSubmitLoop; another error ends the
    // submission at once.
    return err == ZJQE_SUB_PEND_THRESHOLD || err == ZJQE_SUB_ACTIVE_THRESHOLD ||
           err == ZJQE_SUB_PEND_SLOTS_THRESHOLD;
}

}  // namespace

int checkSuccessExitValues(char *text) {
    // The words are taken from a copy, since the caller's text belongs to the environment. A null
    // text counts as empty and ends in ZJQE_SUB_EXIT_VALUE_NONE.
    char *copy = strdup(text != nullptr ? text : "");
    if (copy == nullptr) {
        zjqerrno = ZJQE_NO_MEM;
        return -1;
    }
    std::set<int> seen;
    int words = 0;
    int rc = 0;
    char *cursor = copy;
    for (char *word; (word = getNextExitValueWord(&cursor)) != nullptr; ++words) {
        // A word that is no integer gets the same marker, 2147483647, that stands for a value out
        // of range, so one test below covers both.
        const int value = isIntStr(word) ? strToIntInRange(word, 256, -1) : 2147483647;
        if (value == 2147483647) {
            std::fprintf(stderr, "%s: ", word);
            zjqerrno = ZJQE_SUB_EXIT_VALUE_RANGE;
            rc = -1;
            break;
        }
        // Repeats are found by value. For the words 3, 7 and 3 the third insertion fails, "3: " is
        // printed and ZJQE_SUB_EXIT_VALUE_REPEAT is set.
        if (!seen.insert(value).second) {
            std::fprintf(stderr, "%s: ", word);
            zjqerrno = ZJQE_SUB_EXIT_VALUE_REPEAT;
            rc = -1;
            break;
        }
    }
    // The count is looked at only without an earlier error, because a break out of the loop skips
    // the increment for the bad word.
    if (rc == 0 && words == 0) {
        std::fprintf(stderr, "%s: ", text != nullptr ? text : "");
        zjqerrno = ZJQE_SUB_EXIT_VALUE_NONE;
        rc = -1;
    }
    std::free(copy);
    return rc;
}

int getUserTGT(subReqBytes *tgt) {
    // Cleared first, so that both early returns hand back an empty ticket. The result is 0 in each
    // case: a missing ticket does not stop the submission, and the caller tells by the length.
    tgt->len = 0;
    tgt->data = nullptr;
    const bool krbLog = logClassFlags[LC2_KRB] != 0;
    if (krb5Init(batchParams[BT_ZJQ_KRB_LIB_PATH].value, 0) < 0) {
        if (krbLog)
            logMessage(LOG_DEBUG,
                       "%s: initialize krb5 lib error!but job submission proceeds as normal",
                       "getUserTGT");
        return 0;
    }
    krb5TicketBlob blob{0, nullptr};
    if (krb5_getforwardable_ticket(&blob) < 0) {
        if (krbLog)
            logMessage(LOG_DEBUG,
                       "%s: get forwardable TGT error!but job submission proceeds as normal",
                       "getUserTGT");
        return 0;
    }
    // The ticket's buffer is handed over, not copied; driverFinish frees it after the submission.
    tgt->len = blob.length;
    tgt->data = blob.data;
    return 0;
}

void freeXvetEnvContent(linkedList **vars) {
    // The saved environment is an array ended by a null pointer. Clearing the global afterwards
    // lets the several failure paths call this more than once.
    if (xvetSavedEnv != nullptr) {
        for (char **v = xvetSavedEnv; *v != nullptr; ++v) std::free(*v);
        std::free(xvetSavedEnv);
        xvetSavedEnv = nullptr;
    }
    // The driver's own calls pass null and so release only the saved environment.
    if (vars == nullptr || *vars == nullptr)
        return;
    linkedList *list = *vars;
    // The list is circular, with the head as its end mark: the walk stops when a link leads back
    // to the head. An entry is read as an xvetEnvVarEnt through its links, so these must stay at
    // the front of that type.
    for (listEntry *e = list->forw; e != reinterpret_cast<listEntry *>(list);) {
        // Read before the entry is freed below; the name likewise serves to empty its variable
        // before it goes.
        listEntry *next = e->forw;
        auto *ent = reinterpret_cast<xvetEnvVarEnt *>(e);
        putEnvVar(ent->name, "");
        std::free(ent->name);
        std::free(ent);
        e = next;
    }
    std::free(list->name);
    std::free(list);
    *vars = nullptr;
}

int removeSpooledFile(char *host, char *spoolFile) {
    // The unique directory goes with its file.
    std::string dir = spoolFile != nullptr ? spoolFile : "";
    // Both kinds of separator count. From "/spool/a/in" the directory "/spool/a" is left; a text
    // without a separator is passed on whole.
    const std::size_t cut = dir.find_last_of("/\\");
    if (cut != std::string::npos)
        dir.resize(cut);
    // A null spool file is handed on as null, so that removeSpoolFile refuses it with its own
    // error number.
    return removeSpoolFile(host, spoolFile != nullptr ? dir.c_str() : nullptr) == 0 ? 0 : -1;
}

int createQwioListenSock(int *port) {
    int first = 0, last = 0;
    const char *range = batchParams[BT_ZQV_QWIO_PORT_RANGE].value;
    // Both bounds are put back to 0 unless two numbers were read, because sscanf may have stored
    // the first before failing: "6000 x" would otherwise leave 6000 and 0.
    if (range != nullptr && std::sscanf(range, "%d %d", &first, &last) != 2)
        first = last = 0;
    // This socket only finds out whether IPv6 sockets can be made here, and is closed before the
    // real one is created. Without IPv6 the listener uses IPv4.
    const int probe = socket(AF_INET6, SOCK_STREAM, 0);
    const int family = probe >= 0 ? AF_INET6 : AF_INET;
    if (probe >= 0)
        close(probe);
    const int sock = createSock2PortRange(family, first, last);
    if (sock < 0) {
        zjqerrno = ZJQE_QWZ_LIB;
        return -1;
    }
    // Large enough for either address family. The socket is asked for its port because the caller
    // knows at most a range, and the port is turned into host byte order below.
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (getsockname(sock, reinterpret_cast<sockaddr *>(&addr), &len) < 0) {
        // Closed here, since a caller that gets -1 has no descriptor to close.
        close(sock);
        qwzerrno = 7;
        zjqerrno = ZJQE_QWZ_LIB;
        return -1;
    }
    *port = family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6 *>(&addr)->sin6_port)
                               : ntohs(reinterpret_cast<sockaddr_in *>(&addr)->sin_port);
    return sock;
}

int createQwioSock(submitReq *wire) {
    int port = 0;
    const int sock = createQwioListenSock(&port);
    if (sock < 0)
        return -1;
    // The port travels in the request, so this must run before the request is sent. The caller
    // owns the returned socket.
    wire->qwioPort = port;
    return sock;
}

namespace {

// The external check before submission.  For a job of a pack file its output
// goes to the null device (the platform's "NUL"), so the pack's own output
// stays readable; a null device that does not open leaves the output alone.
int runPackAwareXvet(submitJobReq *req) {
    if (!packMode)
        return runBatchXvet(getXvetEData(), req, 0);
    // Text still buffered must reach the real output before the descriptors are switched, or it
    // would end up in the null device.
    std::fflush(stdout);
    std::fflush(stderr);
    // Close-on-exec applies to this descriptor alone. The copies dup2 puts on 1 and 2 do not carry
    // the flag, so programs started by the check write to the null device as well.
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    int savedOut = -1, savedErr = -1;
    if (null < 0) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", "getUserInfo()", "open");
    } else {
        savedOut = dup(STDOUT_FILENO);
        savedErr = dup(STDERR_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        close(null);
    }
    const int rc = runBatchXvet(getXvetEData(), req, 0);
    // Flushed before the descriptors are put back, so that what the check left in the buffers is
    // dropped with the rest of its output.
    std::fflush(stdout);
    std::fflush(stderr);
    // Still -1 when the null device did not open, and then there is nothing to put back.
    if (savedOut >= 0) {
        dup2(savedOut, STDOUT_FILENO);
        close(savedOut);
    }
    if (savedErr >= 0) {
        dup2(savedErr, STDERR_FILENO);
        close(savedErr);
    }
    return rc;
}

}  // namespace

int getUserInfo(submitReq *wire, submitJobReq *req) {
    char user[512];
    // The name is needed for the account map at the end, but it is fetched first, so even a job
    // that takes the kept directory fails without a user.
    if (getZQVUser_(user, sizeof user) < 0) {
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG, "%s: getZQVUser_() failed, qwzerrno=%d, errno=%d",
                       "getUserInfo()", qwzerrno, errno);
        return -1;
    }
    // The working-directory buffer: the caller's (a pack gives each job its
    // own), else the driver's.
    if (wire->cwd == nullptr)
        wire->cwd = gSubmitCwd;
    char *cwd = wire->cwd;
    // The later jobs of a pack file without per-job checks take the
    // directory an earlier job found, and no check or account map.
    if (packMode && !packMxvet && gCachedCwd[0] != '\0') {
        std::snprintf(cwd, SUBMIT_PATH_BUF, "%s", gCachedCwd);
        // The wire needs a heap copy of its own, because the driver frees subcwd, while cwd points
        // at a buffer that is not freed here.
        char *cached = strdup(cwd);
        if (cached == nullptr) {
            zjqerrno = ZJQE_NO_MEM;
            return -1;
        }
        std::free(wire->subcwd);
        wire->subcwd = cached;
        return 0;
    }
    char dir[QWZ_WORKDIR_SIZE];
    if (getWorkDir(dir) == nullptr) {
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG, "%s: mygetwd_() failed, %m", "getUserInfo()");
        zjqerrno = ZJQE_SYS_CALL;
        return -1;
    }
    std::snprintf(cwd, SUBMIT_PATH_BUF, "%s", dir);
    char *sub = strdup(cwd);
    if (sub == nullptr) {
        zjqerrno = ZJQE_NO_MEM;
        return -1;
    }
    std::free(wire->subcwd);
    wire->subcwd = sub;
    // Kept before the external check runs, so a pack job refused by that check still leaves the
    // directory for the jobs after it. The precision caps the kept path at 4095 characters.
    std::snprintf(gCachedCwd, sizeof gCachedCwd, "%.4095s", cwd);
    // In a pack without per-job checks even the first job, which finds the directory itself, goes
    // unchecked.
    if (isXvetRequired(req, 0) && (!packMode || packMxvet) && runPackAwareXvet(req) < 0) {
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG, "%s: runBatchXvet() failed, zjqerrno=%d qwzerrno=%d",
                       "getUserInfo()", zjqerrno, qwzerrno);
        return -1;
    }
    int error = 0;
    // The map text is process-wide and replaced on each full pass. The lookup's error value is not
    // consulted, so it does not end the submission.
    std::free(acctMapText);
    acctMapText = acctMapGet(&error, user);
    return 0;
}

std::int64_t subJob(submitJobReq *req, submitReq *wire, submitJobReply *reply, zqvAuth *auth) {
    // Two path slots side by side, the second starting at SUBMIT_PATH_BUF. getOtherParams gets the
    // buffer, and the clean-up after a failed submission reads both slots.
    static char spoolNames[2 * SUBMIT_PATH_BUF];
    static char homeDir[SUBMIT_PATH_BUF];
    // An empty slot means nothing to remove. Without this reset a retry could go after the spool
    // files of the try before.
    spoolNames[0] = spoolNames[SUBMIT_PATH_BUF] = '\0';
    homeDir[0] = '\0';
    wire->subHomeDir = homeDir;
    std::int64_t result = -1;
    int sock = -1;
    if ((req->options & ZJQ_SUB_RES_REQ) != 0 && req->resReq != nullptr) {
        // Only room for the requirement is made here, with one character for the terminator. The
        // buffer is released at the end, and a retry allocates a new one.
        wire->resReq = static_cast<char *>(std::malloc(std::strlen(req->resReq) + 1));
        if (wire->resReq == nullptr) {
            zjqerrno = ZJQE_NO_MEM;
            return -1;
        }
    }
    // From here a failure clears this flag and does not return, so that each later step is skipped
    // and control still reaches the shared release at the end.
    bool ok = true;
    if (getOtherParams(req, wire, reply, auth, spoolNames) < 0) {
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG, "%s: getOtherParams() failed, zjqerrno=%d qwzerrno=%d errno=%d",
                       "subJob()", zjqerrno, qwzerrno, errno);
        ok = false;
    } else if (req->subEnvVars != nullptr && (req->options4 & ZQV_SUB4_SUB_ENV_VARS) != 0 &&
               processEnvVarRequest(req->subEnvVars) != 0) {
        ok = false;
    }
    subReqBytes jobFile{0, nullptr};
    if (ok && createJobInfoFile(req, &jobFile) < 0) {
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG, "%s: createJobInfoFile() failed, zjqerrno=%d", "subJob()",
                       zjqerrno);
        ok = false;
    }
    // Taken again from the request, so that entries added since getCommonParams travel too.
    wire->submitExt = req->submitExt;
    const bool interactive = (req->options & ZJQ_SUB_INTERACTIVE) != 0;
    const bool waiting = (req->options2 & ZJQ_SUB2_BLOCK) != 0;
    if (ok && interactive) {
        // The terminal option is dropped only when neither standard input nor standard output is a
        // terminal; one of them is enough to keep it. The request itself keeps its bit.
        if ((wire->options & ZJQ_SUB_PTY) != 0 && !isatty(0) && !isatty(1))
            wire->options &= ~ZJQ_SUB_PTY;
        if ((req->options3 & ZJQ_SUB3_INTERACTIVE_SSH) != 0)
            putEnvVar("ZJQ_INTERACTIVE_SSH", "Y");
        // The exclusive form sets both variables, the plain one only the first.
        if ((req->options3 & (ZJQ_SUB3_XFJOB | ZJQ_SUB3_XFJOB_EXCLUSIVE)) != 0)
            putEnvVar("ZJQ_XFJOB", "Y");
        if ((req->options3 & ZJQ_SUB3_XFJOB_EXCLUSIVE) != 0)
            putEnvVar("ZJQ_XFJOB_EXCLUSIVE", "Y");
    }
    if (ok && (interactive || waiting)) {
        // The listener has to exist before the send, because its port goes out with the request.
        sock = createQwioSock(wire);
        if (sock < 0) {
            if (logClassOn(LC_TRACE))
                logMessage(LOG_DEBUG, "%s: createQwioSock() failed, zjqerrno=%d qwzerrno=%d",
                           "subJob()", zjqerrno, qwzerrno);
            ok = false;
        }
    }
    if (ok) {
        // The job file is lent to the wire for this one call. The member is emptied right after,
        // before the buffer is freed, so no stale pointer is left for a retry.
        wire->extraData = jobFile;
        result = send_batch(wire, nullptr, reply, auth);
        wire->extraData = subReqBytes{0, nullptr};
    }
    std::free(jobFile.data);
    // Only a positive job id counts as accepted here. A result of 0 passes both this block and the
    // spool file clean-up below.
    if (result > 0) {
        bool print = true;
        // If the break handler cannot be installed, neither the message nor the input/output phase
        // follows, but the job id is still returned.
        if (interactive && !win::SetConsoleCtrlHandler(ignoreConsoleBreak, TRUE))
            print = false;
        if (print && std::getenv("VQPOST_QUIET") == nullptr)
            printSubmitted(req, result, reply);
        if (print && interactive) {
            // With JOBID_FD set, the job id goes to that descriptor as raw bytes and four bytes
            // must come back; a short write or read means no hand-over. Without the variable the
            // hand-over counts as granted.
            const char *fdText = std::getenv("JOBID_FD");
            bool handOver = true;
            if (fdText != nullptr) {
                const int fd = std::atoi(fdText);
                char ack[4];
                handOver = write(fd, &result, sizeof result) == sizeof result &&
                           read(fd, ack, sizeof ack) == 4;
                close(fd);
            }
            // A detached interactive job skips this and returns its id. Otherwise the input/output
            // phase takes over the process, which ends here should the call return, so the release
            // code below is not reached.
            if (handOver && (req->options2 & ZJQ_SUB2_INTERACTIVE_DETACH) == 0) {
                win::AllocConsole();
                runXpostvetAndStartQwio(req, reply, wire, sock, result);
                std::exit(-1);
            }
        } else if (print && waiting) {
            runXpostvetAndStartQwio(req, reply, wire, sock, result);
            std::exit(-1);
        }
    }
    // Reached with an open listener after a failed send, for a detached job, or when the hand-over
    // did not succeed.
    if (sock >= 0)
        close(sock);
    // Spool files are of no use to a job that was not accepted. A file that cannot be removed is
    // only reported, and the submission's result stays the same.
    if (result < 0) {
        for (char *spooled : {spoolNames, spoolNames + SUBMIT_PATH_BUF}) {
            if (spooled[0] == '\0')
                continue;
            // The name lies in a static buffer that the next call overwrites, so it is used up
            // within this round.
            const char *host = getSpoolHostBySpoolFile(spooled);
            if (removeSpooledFile(const_cast<char *>(host != nullptr ? host : ""), spooled) < 0)
                std::fprintf(
                    stderr,
                    "Submission failed, and the spooled file <%s> can not be removed on host <%s>, "
                    "please manually remove it\n",
                    spooled, host != nullptr ? host : "");
        }
    }
    releaseJobEnvTable();
    // Without this option the requeue members are left as they are.
    if ((wire->options3 & ZJQ_SUB3_JOB_REQUEUE) != 0) {
        driverFreeText(&wire->requeueEValues);
        std::free(wire->requeueExitValues.values);
        wire->requeueExitValues = ::requeueExitValues{0, nullptr};
    }
    // The pointers are cleared as well as freed, because driverSubmitLoop may call this function
    // again with the same wire request.
    driverFreeText(&wire->resReq);
    driverFreeText(&wire->allocHostfilePath);
    freeAllocHostInfo(&wire->allocHosts);
    driverFreeText(&wire->command);
    return result;
}

namespace {

// One zjq_submit call: the request, the wire request built from it and the
// authentication data, and whether the default queue was put in.
struct driverCall {
    submitJobReq *req = nullptr;
    submitJobReply *reply = nullptr;
    int flags = 0;
    // Tells who owns the request's texts: in copy mode a replaced text is freed and the default is
    // a heap copy.
    bool copyMode = false;
    bool restart = false;
    // Set only when the driver itself put the queue in, so that a queue given by the caller is
    // never taken out.
    bool defaultQueue = false;
    zqvAuth auth{};
    // Zeroed at the start, which getCommonParams and getUserInfo depend on: they free old members
    // and test the directory buffer for null.
    submitReq wire{};
};

// Newline characters out of the request's texts.
void driverStripRequest(submitJobReq *req) {
    // The texts are changed in place, before lengths are checked and before defaults come in, so
    // text from the environment is not cleaned here.
    for (char *t : {req->resReq,    req->dependCond,    req->preExecCmd,     req->mailUser,
                    req->timeEvent, req->jobName,       req->queue,          req->inFile,
                    req->outFile,   req->errFile,       req->chkpntDir,      req->projectName,
                    req->userGroup, req->rsvId,         req->jobGroup,       req->sla,
                    req->extsched,  req->warningAction, req->licenseProject, req->app,
                    req->cwd,       req->postExecCmd,   req->requeueEValues, req->networkReq,
                    req->notifyCmd, req->jobDescription})
        driverStripIf(t);
    // A null list is skipped whatever its count says.
    for (int i = 0; req->askedHosts != nullptr && i < req->numAskedHosts; ++i)
        driverStripIf(req->askedHosts[i]);
    for (int i = 0; req->askedClusters != nullptr && i < req->numAskedClusters; ++i)
        driverStripIf(req->askedClusters[i]);
}

// Wire members the calls below allocate, released on every way out.
void driverFreeWire(driverCall &c) {
    driverFreeText(&c.wire.subcwd);
    driverFreeText(&c.wire.dataGrp);
    driverFreeText(&c.wire.network.protocols);
}

// The default queue of the environment for a request without a queue;
// false when memory runs out.
bool driverApplyDefaultQueue(driverCall &c) {
    const char *defQueue = driverEnvSet("ZJQ_DEFAULTQUEUE");
    // Once the bit is set a further call changes nothing, so the two places that apply the default
    // can both run in one submission.
    if ((c.req->options & ZJQ_SUB_QUEUE) != 0 || defQueue == nullptr)
        return true;
    if (!driverPutDefault(&c.req->queue, defQueue, c.copyMode))
        return false;
    c.req->options |= ZJQ_SUB_QUEUE;
    c.defaultQueue = true;
    return true;
}

// Takes the default queue out of the request again.  The pointer is cleared
// in both modes, so that a later free of the request cannot free the text
// twice.
void driverDropDefaultQueue(driverCall &c) {
    if (!c.defaultQueue)
        return;
    // Outside copy mode the text belongs to the environment and must not be freed.
    if (c.copyMode)
        std::free(c.req->queue);
    c.req->queue = nullptr;
    c.req->options &= ~ZJQ_SUB_QUEUE;
    c.defaultQueue = false;
}

std::int64_t driverFail(driverCall &c) {
    // For failures before the submission loop; zjqerrno keeps what the failing step set.
    driverFreeWire(c);
    driverDropDefaultQueue(c);
    return -1;
}

// The defaults of the environment: user group, resource requirement and
// queue; -1 when the request cannot take them.
int driverDefaults(driverCall &c) {
    submitJobReq *req = c.req;
    const char *defGroup = driverEnvSet("ZJQ_DEFAULT_USERGROUP");
    if ((req->options & ZJQ_SUB_USER_GROUP) == 0 && defGroup != nullptr) {
        if (!driverPutDefault(&req->userGroup, defGroup, c.copyMode)) {
            zjqerrno = ZJQE_NO_MEM;
            return -1;
        }
        req->options |= ZJQ_SUB_USER_GROUP;
    }
    // Runs whether or not the request names a group of its own: a default group that is also
    // excluded is refused.
    if ((req->options4 & ZJQ_SUB4_EXCLUDE_USER_GROUPS) != 0 && defGroup != nullptr) {
        for (int i = 0; req->excludeUsrGroups != nullptr && i < req->numExcludeUsrGroups; ++i)
            if (req->excludeUsrGroups[i] != nullptr &&
                std::strcmp(req->excludeUsrGroups[i], defGroup) == 0) {
                zjqerrno = ZJQE_SUB_EXCLUDE_DEFAULT_GROUP;
                return -1;
            }
    }
    const char *defResReq = driverEnvSet("ZJQ_DEFAULT_RESREQ");
    if ((req->options & ZJQ_SUB_RES_REQ) == 0 && defResReq != nullptr) {
        // A heap copy in both modes, unlike the group and the queue; only the old text's release
        // depends on the mode.
        char *copy = strdup(defResReq);
        if (copy == nullptr) {
            zjqerrno = ZJQE_NO_MEM;
            return -1;
        }
        if (c.copyMode)
            std::free(req->resReq);
        req->resReq = copy;
        req->options |= ZJQ_SUB_RES_REQ;
    }
    // For a restart the default queue waits until the trial call of subRestart is over;
    // driverFirstPassAndCheck applies it then.
    if (!c.restart && !driverApplyDefaultQueue(c)) {
        zjqerrno = ZJQE_NO_MEM;
        return -1;
    }
    if (std::getenv("VQPOST_CHK_RESREQ") != nullptr)
        req->options3 |= ZJQ_SUB3_CHK_RESREQ;
    return 0;
}

void driverLogCommonFailed() {
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG, "%s: getCommonParams() failed, zjqerrno=%d qwzerrno=%d",
                   "zjq_submit()", zjqerrno, qwzerrno);
}

// The first pass of the common part, the user and the external check with
// the changes it asks for; -1 when the submission ends.
int driverFirstPassAndCheck(driverCall &c) {
    submitJobReq *req = c.req;
    if (getCommonParams(req, &c.wire, c.reply) < 0) {
        driverLogCommonFailed();
        return -1;
    }
    makeCleanToRunXvet();
    if (c.restart) {
        // A trial call on a copy, so that members it assigns do not change the real wire request;
        // what the pointers lead to is still shared. Its result is ignored and zjqerrno cleared,
        // since the call that counts comes in driverSubmitLoop with 1 in place of 0.
        submitReq prep = c.wire;
        subRestart(req, &prep, c.reply, &c.auth, 0, c.flags);
        zjqerrno = 0;
    }
    if (getUserInfo(&c.wire, req) < 0) {
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG, "%s: getUserInfo() failed, zjqerrno=%d qwzerrno=%d",
                       "zjq_submit()", zjqerrno, qwzerrno);
        driverRestoreModifyFiles();
        return -1;
    }
    // Takes effect for a restart; otherwise driverDefaults has already done the work.
    if (!driverApplyDefaultQueue(c)) {
        zjqerrno = ZJQE_NO_MEM;
        driverRestoreModifyFiles();
        return -1;
    }
    // Changes the request after the first pass, so the wire no longer matches it. That is why a
    // second getCommonParams pass follows.
    xvetModifyJobOption(req, c.flags);
    if (req->subEnvVars != nullptr && (req->options4 & ZQV_SUB4_SUB_ENV_VARS) != 0) {
        // Has to come before xvetModifyEnv below. freeXvetEnvContent releases the saved
        // environment.
        if (saveXvetEnvContent() < 0) {
            if (logClassOn(LC_TRACE))
                logMessage(LOG_DEBUG, "%s: saveXvetEnvContent() failed", "zjq_submit()");
            return -1;
        }
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG, "%s: the paramemter for -env is: %s", "zjq_submit()",
                       req->subEnvVars);
    }
    xvetModifyEnv(nullptr, nullptr);
    return 0;
}

// The project name within its limits, and the second pass of the common
// part over the request as the check left it.
int driverProjectAndSecondPass(driverCall &c) {
    submitJobReq *req = c.req;
    if ((req->options & ZJQ_SUB_PROJECT_NAME) != 0 && req->projectName != nullptr) {
        const std::size_t n = std::strlen(req->projectName);
        // A name of 511 characters passes, one of 512 does not.
        if (n > kDriverProjectMax) {
            std::fprintf(stderr,
                         "%s: The length of the project name cannot exceed 511 characters.\n",
                         req->projectName);
            driverRestoreModifyFiles();
            freeXvetEnvContent(nullptr);
            return -1;
        }
        if (n > kDriverProjectWire) {
            // The full name is handed on before the cut and before the second pass picks up the
            // list. A name of 60 characters goes whole into the extension, and the request keeps
            // its first 59.
            addIdValuePair(&req->submitExt, kDriverExtFullProject, req->projectName);
            req->projectName[kDriverProjectWire] = '\0';
        }
    }
    driverFreeText(&c.wire.dataGrp);
    // Rebuilds the common part from the changed request, with the same refusals as the first pass,
    // so a bad change made by the check is caught here.
    if (getCommonParams(req, &c.wire, c.reply) < 0) {
        driverLogCommonFailed();
        driverRestoreModifyFiles();
        freeXvetEnvContent(nullptr);
        return -1;
    }
    return 0;
}

// Interactive standard error, the success exit values and the GPU syntax.
int driverSettingChecks(driverCall &c) {
    if (driverParamIs(BT_ZQV_INTERACTIVE_STDERR, "y") ||
        driverParamIs(BT_ZQV_INTERACTIVE_STDERR, "n")) {
        // The variable gets a lower-case letter however the parameter is written; with any other
        // value it is left as it is.
        const char *v = driverParamIs(BT_ZQV_INTERACTIVE_STDERR, "y") ? "y" : "n";
        if (putEnvVar("ZQV_INTERACTIVE_STDERR", v) != 0)
            logMessage(LOG_ERR, "%s: %s() failed, %s.", "zjq_submit()", "putenv",
                       "ZQV_INTERACTIVE_STDERR");
    }
    if (char *exitValues = std::getenv("ZJQ_SUCCESS_EXIT_VALUES"); exitValues != nullptr) {
        bool bad = false;
        // Up to 511 characters are accepted, and the length is tested before the words are looked
        // at.
        if (std::strlen(exitValues) >= 512) {
            std::fprintf(stderr, "%s: ZJQ_SUCCESS_EXIT_VALUES is too long", exitValues);
            bad = true;
        } else if (checkSuccessExitValues(exitValues) < 0) {
            bad = true;
        }
        if (bad) {
            freeXvetEnvContent(nullptr);
            driverRestoreModifyFiles();
            return -1;
        }
    }
    const bool newGpuSyntax = driverParamIs(BT_ZJQ_GPU_NEW_SYNTAX, "y", "extend");
    // Reads the wire's options, which the second pass has just taken from the request.
    if (!newGpuSyntax && (c.wire.options4 & ZJQ_SUB4_GPU_REQ) != 0) {
        zjqerrno = ZJQE_SUB_GPU_NO_SYNTAX;
        return -1;
    }
    const char *resReq = c.req->resReq;
    // A plain substring search, so one of these names anywhere in the requirement is enough to
    // refuse it under the new syntax.
    if (newGpuSyntax && (c.wire.options & ZJQ_SUB_RES_REQ) != 0 && resReq != nullptr &&
        (std::strstr(resReq, "ngpus_shared") != nullptr ||
         std::strstr(resReq, "ngpus_excl_t") != nullptr ||
         std::strstr(resReq, "ngpus_excl_p") != nullptr)) {
        zjqerrno = ZJQE_SUB_GPU_OLD_SYNTAX;
        return -1;
    }
    return 0;
}

// The authentication data and the forwarded ticket.
int driverAuthenticate(driverCall &c) {
    if (authTicketTokens_(&c.auth, nullptr, nullptr, nullptr) == -1) {
        // The after-submission program and the releases below may overwrite both numbers, and the
        // caller should see the authentication error.
        const int savedZjq = zjqerrno;
        const int savedQwz = qwzerrno;
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG, "%s: authTicketTokens_() failed, zjqerrno=%d qwzerrno=%d",
                       "zjq_submit()", zjqerrno, qwzerrno);
        // The program runs for this failure too, with -1 as the job id and an empty queue.
        driverRunPostvet(c.req, "-1", "");
        freeXvetEnvContent(nullptr);
        zjqerrno = savedZjq;
        qwzerrno = savedQwz;
        driverFreeText(&c.auth.data);
        return -1;
    }
    c.wire.extraData2 = subReqBytes{0, nullptr};
    // Either parameter asks for forwarding. The result needs no test, because without a ticket the
    // member simply stays empty.
    if (driverParamIs(BT_ZJQ_KRB_TGT_FWD, "y") || driverParamIs(BT_ZQV_FORWARD_USER_TGT, "y"))
        getUserTGT(&c.wire.extraData2);
    return 0;
}

// The submission, tried again while the master answers with a threshold.
std::int64_t driverSubmitLoop(driverCall &c) {
    // Counted down before each try: with ZJQ_NTRIES at 3 the counter reads 2, 1 and 0, and the
    // loop ends after the third. A value of 0, or text that atoi reads as 0, still gives one try.
    int triesLeft = kDriverUnlimitedTries;
    if (const char *tries = std::getenv("ZJQ_NTRIES"); tries != nullptr)
        triesLeft = std::atoi(tries);
    exportArmParentCorrelator(c.req);
    if (c.restart)
        driverFreeText(&c.wire.subcwd);

    std::int64_t result = -1;
    submitJobReply *reply = c.reply;
    for (;;) {
        if (triesLeft != kDriverUnlimitedTries)
            --triesLeft;
        result = c.restart ? subRestart(c.req, &c.wire, reply, &c.auth, 1, c.flags)
                           : subJob(c.req, &c.wire, reply, &c.auth);
        // Three ways out: a result that is not negative, no tries left, or an error that waiting
        // does not cure.
        if (result >= 0 || triesLeft <= 0 || !driverIsThresholdError(zjqerrno))
            break;
        // A pause the master asks for that is not a whole positive number of
        // seconds would loop without a pause or sleep for ever: 1 second.
        const int pause = reply->errorItem >= 1 ? reply->errorItem : 1;
        if (std::getenv("VQPOST_QUIET_INFO") == nullptr) {
            if (reply->errorText != nullptr)
                std::fprintf(stderr, "%s: ", reply->errorText);
            std::fprintf(stderr, "%s. Retrying in %d seconds...\n", zjq_errmsg(), pause);
        }
        // Freed after printing and before the next try, so that a new answer does not overwrite a
        // pointer still in use. After the last try the text stays in the reply for the caller.
        driverFreeText(&reply->errorText);
        retrySleep_(pause);
    }
    return result;
}

// The after-submission program and the release of what the call held.
void driverFinish(driverCall &c, std::int64_t result) {
    char jobIdText[512];
    // A negative result is shown to the after-submission program as -1.
    std::snprintf(jobIdText, sizeof jobIdText, "%lld",
                  static_cast<long long>(result < 0 ? -1 : result));
    // Must come before the releases below: the program gets the request while the default queue is
    // still in it.
    driverRunPostvet(c.req, jobIdText,
                     result >= 0 && c.reply->queue != nullptr ? c.reply->queue : "");
    freeXvetEnvContent(nullptr);
    freeAfsTokens(&c.wire.tokens);
    driverFreeText(&c.auth.data);
    driverFreeText(&c.wire.extraData2.data);
    c.wire.extraData2.len = 0;
    driverFreeWire(c);
    // Takes the driver's queue out again, so the caller gets the request back without it and a
    // later submission reads the environment anew.
    driverDropDefaultQueue(c);
    driverRestoreModifyFiles();
}

}  // namespace

std::int64_t zjq_submit(submitJobReq *req, submitJobReply *reply, int flags) {
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG, "%s: Entering this routine...", "zjq_submit()");
    if (req == nullptr || reply == nullptr) {
        zjqerrno = ZJQE_BAD_ARG;
        return -1;
    }
    driverCall c;
    c.req = req;
    c.reply = reply;
    c.flags = flags;
    c.copyMode = (flags & ZJQ_SUBMIT_COPY) != 0;
    // Done before driverDefaults, which compares these names exactly with the default group; a
    // stray newline would hide a match.
    for (int i = 0; req->excludeUsrGroups != nullptr && i < req->numExcludeUsrGroups; ++i)
        driverStripIf(req->excludeUsrGroups[i]);
    // The flags are process-wide. Left over from an earlier submission, they would make
    // driverRestoreModifyFiles empty variables this one never set.
    xvetModifyFileSet = xvetModifyEnvFileSet = 0;
    // The preset for refusals in getCommonParams that set no number of their own.
    zjqerrno = ZJQE_BAD_ARG;
    driverStripRequest(req);
    c.restart = (req->options & ZJQ_SUB_RESTART) != 0;
    // Returns without driverFail: the wire holds nothing yet, and the default queue is the last
    // step there that can fail.
    if (driverDefaults(c) < 0)
        return -1;
    // The order is fixed: the second pass needs the request as the check left it, the setting
    // checks read the wire that pass filled, and the ticket must go in after the pass that clears
    // its member.
    if (driverFirstPassAndCheck(c) < 0 || driverProjectAndSecondPass(c) < 0 ||
        driverSettingChecks(c) < 0 || driverAuthenticate(c) < 0)
        return driverFail(c);
    const std::int64_t result = driverSubmitLoop(c);
    // Runs for a failed submission as well, so the after-submission program and the releases do
    // not depend on the result.
    driverFinish(c, result);
    return result;
}
