// The run of the master check program and the variables and delta files of
// its exchange with the submission client.
#include "batchlib/submit/xvet_check.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "baselib/hostnames/host_cache.h"
#include "baselib/runtime/env_vars.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/settings.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/submit/pack_mode.h"
#include "batchlib/submit/xvet_param_file.h"
#include "batchlib/transport/batch_params.h"
#include "batchlib/transport/init.h"
#include "winlib/identity.h"

namespace {

constexpr unsigned kXvetExtMethods = 1060;
constexpr unsigned kXvetExtPackAdditional = 1004;
constexpr std::size_t kXvetMaxUniqueWords = 16416;

eData gXvetEData{0, nullptr};

const char *xvetBatchParam(int row) {
    const char *v = batchParams[row].value;
    return v != nullptr && v[0] != '\0' ? v : nullptr;
}

// Removes the file a variable names, when the variable is set.
void xvetRemoveNamedBy(const char *variable) {
    const char *path = std::getenv(variable);
    if (path != nullptr && path[0] != '\0')
        unlink(path);
}

void xvetFreeOutput(eData *out) {
    if (out->length > 0 || out->text != nullptr)
        std::free(out->text);
    out->text = nullptr;
    out->length = 0;
}

}  // namespace

int xvetModifyFileSet = 0;
int xvetModifyEnvFileSet = 0;
char **xvetSavedEnv = nullptr;

eData *getXvetEData() {
    return &gXvetEData;
}

std::string xvetDeltaFilePath(int env) {
    const char *kind = env ? "env" : "parm";
    const char *host = qwz_getmyhostname2();
    std::string path = std::string(getTempDir()) + "/.zjqsubdelta" + kind + "." +
                       std::to_string(getpid()) + "." + std::to_string(nt::getuid());
    if (host != nullptr)
        path += std::string(".") + host;
    return path;
}

FILE *openXvetDeltaFile(const std::string &path, const char *func) {
    // A delta file lies at a predictable path in a shared folder, so it is
    // applied only when it is the submitting user's own regular file that
    // nobody else can write.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ELOOP)
            logMessage(LOG_WARNING,
                       "%s: %s is a symbolic link, the changes in it will not be applied.", func,
                       path.c_str());
        return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        logMessage(LOG_WARNING,
                   "%s: %s is not a regular file of the submitting user that only this user can "
                   "write, the changes in it will not be applied.",
                   func, path.c_str());
        close(fd);
        return nullptr;
    }
    FILE *fp = fdopen(fd, "r");
    if (fp == nullptr)
        close(fd);
    return fp;
}

bool xvetServerFileExists(const char *name) {
    const char *dir = xvetBatchParam(BT_ZQV_SERVERDIR);
    if (dir == nullptr)
        return false;
    std::vector<char> path(std::strlen(dir) + std::strlen(name) + 1024);
    if (serverProgramPath(dir, name, path.data(), static_cast<int>(path.size())) != 0)
        return false;
    struct stat st;
    return stat(path.data(), &st) == 0;
}

int runBatchXvet(eData *out, submitJobReq *req, int mode) {
    const char *quote = batchParams[BT_ZJQ_XVET_SINGLE_QUOTE].value;
    const bool singleQuote = quote != nullptr && strcasecmp(quote, "y") == 0;
    if (!xvetServerFileExists("mxvet.exe"))
        return 0;
    std::string parmFile;
    if (writeXvetParamFile(req, mode, singleQuote, &parmFile) < 0)
        return -1;
    putEnvVar("ZJQ_SUB_ABORT_VALUE", "97");
    putEnvVar("ZJQ_SUB_PARM_FILE", parmFile.c_str());
    if (mode == 2) {
        putEnvVar("ZJQ_SWITCH_ABORT_VALUE", "97");
        putEnvVar("ZJQ_SWITCH_PARM_FILE", parmFile.c_str());
    }
    for (int row :
         {BT_ZJQ_XVET_METHOD, BT_ZJQ_XREROUTE_METHOD, BT_ZJQ_SUB_ADDITIONAL_REMOVAL_FROM_PARAMFILE})
        if (const char *v = xvetBatchParam(row); v != nullptr)
            putEnvVar(batchParams[row].name, v);
    if (mode != 2)
        putEnvVar("ZJQ_SWITCH", "");
    const int rc = runMXvet_(out, nullptr);
    if (rc < 0 && logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG, "%s: runXvet_() failed %d: %M", "runBatchXvet", rc);
    unlink(parmFile.c_str());
    if (rc == -2) {
        zjqerrno = ZJQE_SUB_XVET_ABORT;
        xvetRemoveNamedBy("ZJQ_SUB_MODIFY_FILE");
        xvetRemoveNamedBy("ZJQ_SUB_MODIFY_ENVFILE");
        return -1;
    }
    return 0;
}

void makeCleanToRunXvet() {
    const std::string parm = xvetDeltaFilePath(0);
    const std::string env = xvetDeltaFilePath(1);
    unlink(parm.c_str());
    unlink(env.c_str());
    putEnvVar("ZJQ_SUB_MODIFY_FILE", parm.c_str());
    xvetModifyFileSet = 1;
    putEnvVar("ZJQ_SUB_MODIFY_ENVFILE", env.c_str());
    xvetModifyEnvFileSet = 1;
    putEnvVar("ZJQ_SUB_POST", "N");
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG3, "%s: \"ZJQ_SUB_POST=N\" inserted as environment variable.",
                   "makeCleanToRunXvet()");
}

void makeCleanToRunXpostvet(const char *jobIdText, const char *queue) {
    const char *func = "makeCleanToRunXpostvet()";
    const std::string err = std::to_string(zjqerrno);
    putEnvVar("ZJQ_SUB_MODIFY_FILE", "");
    xvetModifyFileSet = 0;
    putEnvVar("ZJQ_SUB_MODIFY_ENVFILE", "");
    xvetModifyEnvFileSet = 0;
    const bool trace = logClassOn(LC_TRACE);
    putEnvVar("ZJQ_SUB_POST", "Y");
    if (trace)
        logMessage(LOG_DEBUG3, "%s: \"ZJQ_SUB_POST=Y\" inserted as environment variable.", func);
    putEnvVar("ZJQ_SUB_JOB_ID", jobIdText != nullptr ? jobIdText : "");
    if (trace)
        logMessage(LOG_DEBUG3, "%s: \"ZJQ_SUB_JOB_ID=%s\" inserted as environment variable.", func,
                   jobIdText != nullptr ? jobIdText : "");
    putEnvVar("ZJQ_SUB_JOB_QUEUE", queue != nullptr ? queue : "");
    if (trace)
        logMessage(LOG_DEBUG3, "%s: \"ZJQ_SUB_JOB_QUEUE=%s\" inserted as environment variable.",
                   func, queue != nullptr ? queue : "");
    putEnvVar("ZJQ_SUB_JOB_ERR", err.c_str());
    if (trace)
        logMessage(LOG_DEBUG, "%s: \"ZJQ_SUB_JOB_ERR=%s\" inserted as environment variable.", func,
                   err.c_str());
}

int runXpostvet(submitJobReq *req) {
    if (packMode && !packMxvet)
        return 0;
    if (!isXvetRequired(req, 1))
        return 0;
    std::fflush(stdout);
    std::fflush(stderr);
    const int savedOut = dup(STDOUT_FILENO);
    const int savedErr = dup(STDERR_FILENO);
    eData out{0, nullptr};
    const int rc = req == nullptr ? -1 : runBatchXvet(&out, req, 0);
    std::fflush(stdout);
    std::fflush(stderr);
    for (auto [saved, fd] :
         {std::pair{savedOut, STDOUT_FILENO}, std::pair{savedErr, STDERR_FILENO}})
        if (saved >= 0) {
            dup2(saved, fd);
            close(saved);
        }
    xvetFreeOutput(&out);
    return rc < 0 ? -1 : 0;
}

int isWordInList(char **words, int count, const char *word) {
    for (int i = 0; i < count; ++i)
        if (words[i] != nullptr && std::strcmp(words[i], word) == 0)
            return 1;
    return 0;
}

void appendUniqueWords(char *text, std::string *out) {
    std::vector<char *> taken;
    char *save = nullptr;
    for (char *w = strtok_r(text, " ", &save); w != nullptr && taken.size() < kXvetMaxUniqueWords;
         w = strtok_r(nullptr, " ", &save))
        if (!isWordInList(taken.data(), static_cast<int>(taken.size()), w))
            taken.push_back(w);
    for (char *w : taken) {
        out->append(w);
        out->push_back(' ');
    }
}

int isXvetRequired(submitJobReq *req, int post) {
    if (const char *methods = xvetBatchParam(BT_ZJQ_XVET_METHOD); methods != nullptr) {
        if (post == 1)
            return 1;
        if (req == nullptr || findIdValue(req->submitExt, kXvetExtMethods) != nullptr)
            return 1;
        std::string copy(methods);
        std::string unique;
        appendUniqueWords(copy.data(), &unique);
        if (!unique.empty())
            unique.pop_back();
        addIdValuePair(&req->submitExt, kXvetExtMethods, unique.c_str());
        return 1;
    }
    if (packMode) {
        if (req != nullptr && findIdValue(req->submitExt, kXvetExtPackAdditional) != nullptr)
            return 1;
    } else if (xvetAdditionalMethod() != nullptr) {
        return 1;
    }
    return xvetProgramExists(post);
}

int xvetProgramExists(int post) {
    static const char *const kCheck[] = {"xvet.exe", "xvet.bat", "xvet.cmd"};
    static const char *const kPost[] = {"xpostvet.exe", "xpostvet.bat", "xpostvet.cmd"};
    for (const char *name : post ? kPost : kCheck)
        if (xvetServerFileExists(name))
            return 1;
    return 0;
}
