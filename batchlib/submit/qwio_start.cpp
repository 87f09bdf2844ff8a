// The start of the interactive-job I/O program.
#include "batchlib/submit/qwio_start.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/conf/params.h"
#include "baselib/proc/proc_start.h"
#include "baselib/proc/proc_table.h"
#include "baselib/runtime/env_vars.h"
#include "baselib/runtime/errors.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "batchlib/codec/submit_xdr.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/submit/xvet_check.h"
#include "winlib/identity.h"
#include "winlib/posix.h"
#include "winlib/qwz_errno.h"

namespace {

// qwio's command line, written before the exit handler is installed and
// not changed afterwards.
std::vector<std::string> gQwioArgs;
std::vector<char *> gQwioArgv;

void qwioExitHandlerEntry(int sig) {
    qwioChildExitHandler(sig);
}

// Starts qwio with the kept command line; the process library's result.
int qwioStartKept() {
    procTabEnt rec{};
    return procStart_(gQwioArgv.data(), nullptr, 0, nullptr, &rec);
}

}  // namespace

char *replaceAllPattern(const char *text, const char *pattern, const char *replacement) {
    if (text == nullptr || pattern == nullptr || replacement == nullptr || pattern[0] == '\0')
        return nullptr;
    const std::size_t plen = std::strlen(pattern), rlen = std::strlen(replacement);
    std::size_t count = 0;
    for (const char *p = std::strstr(text, pattern); p != nullptr;
         p = std::strstr(p + plen, pattern))
        ++count;
    char *out = static_cast<char *>(std::calloc(std::strlen(text) + count * rlen + 1, 1));
    if (out == nullptr)
        return nullptr;
    char *w = out;
    for (const char *p = text;;) {
        const char *at = std::strstr(p, pattern);
        if (at == nullptr) {
            std::strcpy(w, p);
            break;
        }
        std::memcpy(w, p, static_cast<std::size_t>(at - p));
        w += at - p;
        std::memcpy(w, replacement, rlen);
        w += rlen;
        p = at + plen;
    }
    return out;
}

void runXpostvetAndStartQwio(submitJobReq *req, submitJobReply *reply, submitReq *wire, int sock,
                             std::int64_t jobId) {
    char jobIdText[512];
    if (jobId < 0)
        std::snprintf(jobIdText, sizeof jobIdText, "%d", -1);
    else
        std::snprintf(jobIdText, sizeof jobIdText, "%lld", static_cast<long long>(jobId));
    const char *queue =
        jobId < 0 || reply == nullptr || reply->queue == nullptr ? "" : reply->queue;
    makeCleanToRunXpostvet(jobIdText, queue);
    if (runXpostvet(req) < 0 && (logClassMask & (LC_EXEC | LC_TRACE)) != 0)
        logMessage(LOG_WARNING, "%s: runXpostvet() failed, zjqerrno=%d qwzerrno=%d",
                   "runXpostvetAndStartQwio", zjqerrno, qwzerrno);
    startQwio(wire, sock, jobId);
}

void startQwio(submitReq *wire, int sock, std::int64_t jobId) {
    nt::setuid(static_cast<uid_t>(nt::getuid()));
    if (initenv_(nullptr, nullptr) < 0) {
        printLibError("initenv qwio");
        std::exit(-1);
    }
    const std::string jobText = llongToStr(jobId);
    if ((wire->options2 & ZJQ_SUB2_BLOCK) != 0)
        putEnvVar("VQPOST_BLOCK", jobText.c_str());
    putEnvVar("ZJQ_JOBID", jobText.c_str());
    const char *userDie = std::getenv("ZQV_QWIO_DIE_CMD");
    char *die = userDie != nullptr && userDie[0] != '\0'
                    ? replaceAllPattern(userDie, "%J", jobText.c_str())
                    : nullptr;
    const std::string dieCmd = die != nullptr ? die : "vqterm " + jobText;
    std::free(die);
    putEnvVar("ZQV_QWIO_DIE_CMD", dieCmd.c_str());
    if ((logClassMask & LC_TRACE) != 0)
        logMessage(LOG_DEBUG, "Environment variable ZQV_QWIO_DIE_CMD value : %s", dieCmd.c_str());

    const char *serverDir = baseParams[BP_ZQV_SERVERDIR].value;
    const char *mode = (wire->options & ZJQ_SUB_PTY) == 0         ? "0"
                       : (wire->options & ZJQ_SUB_PTY_SHELL) != 0 ? "2"
                                                                  : "1";
    gQwioArgs = {std::string(serverDir != nullptr ? serverDir : "") + "/qwio", "-N",
                 std::to_string(sock), mode};
    gQwioArgv.clear();
    for (std::string &a : gQwioArgs) gQwioArgv.push_back(a.data());
    gQwioArgv.push_back(nullptr);

    // qwio takes the listening socket over by its number.
    if (const int fdFlags = fcntl(sock, F_GETFD); fdFlags >= 0)
        fcntl(sock, F_SETFD, fdFlags & ~FD_CLOEXEC);
    procSignal_(PROC_SIGCHLD, qwioExitHandlerEntry);
    if (qwioStartKept() != 0) {
        logMessage(LOG_ERR, "startQwio: Requeue Failed! Can't start process %s: %N", gQwioArgv[0]);
        std::exit(-1);
    }
    // The exit handler ends the process.
    for (;;) pause();
}

int qwioChildExitHandler(int) {
    int status = 0;
    // Without qwio's status the process would wait for ever.
    if (procWaitChld_(0, &status, nullptr, 0) < 0)
        std::exit(-1);
    const int code = (status >> 8) & 0xff;
    if (code != 127)
        std::exit(code);
    // The job was requeued: qwio serves it again.
    if (qwioStartKept() != 0) {
        logMessage(LOG_ERR, "Can't start process %s: %N", gQwioArgv[0]);
        std::exit(-1);
    }
    return 0;
}
