// The job file text.
#include "batchlib/submit/job_file.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "baselib/conf/invoke_cmd.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/xdr/header.h"
#include "batchlib/gpu/gpu_vendor.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/submit/acct_map.h"
#include "batchlib/submit/env_option.h"

extern char **environ;

namespace {

constexpr const char *kJfStartPrefix = "start /i ";
constexpr int kJfStartPrefixLen = 9;
constexpr const char *kJfTrapLines = "$ZJQ_TRAPSIGS\n$ZJQ_RCP1\n$ZJQ_RCP2\n$ZJQ_RCP3\n";
constexpr const char *kJfUserInput = "# ZJQWORK: User input\n";
constexpr const char *kJfUserEnd = "\nExitStat=$?\nwait\n# ZJQWORK: End user input\ntrue\n";
constexpr const char *kJfExitLine = "exit `expr $? \"|\" $ExitStat`\n";
constexpr const char *kJfEDataLine = "# ZJQWORK: edata\n";

// How a prefix of the variable text is compared.
enum jfMatch { JF_EXACT, JF_ANY_CASE, JF_EXACT_BATCH_ONLY };

// The variables that stay behind.
const struct {
    const char *prefix;
    jfMatch match;
} kJfExcludedVars[] = {
    {"ZJQ_JOBID=", JF_EXACT},
    {"ZJQ_HOSTS=", JF_EXACT},
    {"ZJQ_QUEUE=", JF_EXACT},
    {"ZJQ_JOBNAME=", JF_EXACT},
    {"ZJQ_TRAPSIGS=", JF_EXACT},
    {"ZJQ_JOBFILENAME=", JF_EXACT},
    {"ZJQ_RESTART=", JF_EXACT},
    {"ZJQ_EXIT_PRE_ABORT=", JF_EXACT},
    {"ZJQ_EXIT_REQUEUE=", JF_EXACT},
    {"QWZ_JOBPID=", JF_EXACT},
    {"ZJQ_INTERACTIVE=", JF_EXACT},
    {"ZJQ_ACCT_MAP=", JF_EXACT},
    {"ZJQ_JOB_STARTER=", JF_EXACT},
    {"ZJQ_EVENT_ATTRIB=", JF_EXACT},
    {"ZQV_VERSION=", JF_EXACT},
    {"ZJQ_SUB_", JF_EXACT},
    {"ZJQ_JOBGROUP=", JF_EXACT},
    {"ZJQ_INTERACTIVE_SSH=", JF_EXACT},
    {"ZJQ_XJOB_SSH=", JF_EXACT},
    {"ZJQ_INTERACTIVE_TTY=", JF_EXACT},
    {"VIRTUAL_HOSTNAME=", JF_EXACT},
    {"HOME=", JF_EXACT},
    {"PWD=", JF_EXACT},
    {"USER=", JF_EXACT},
    {"COMPUTERNAME=", JF_ANY_CASE},
    {"COMSPEC=", JF_ANY_CASE},
    {"NTRESKIT=", JF_ANY_CASE},
    {"OS2LIBPATH=", JF_ANY_CASE},
    {"PROCESSOR_ARCHITECTURE=", JF_ANY_CASE},
    {"PROCESSOR_IDENTIFIER=", JF_ANY_CASE},
    {"PROCESSOR_LEVEL=", JF_ANY_CASE},
    {"PROCESSOR_REVISION=", JF_ANY_CASE},
    {"SYSTEMDRIVE=", JF_ANY_CASE},
    {"SYSTEMROOT=", JF_ANY_CASE},
    {"TEMP=", JF_ANY_CASE},
    {"TMP=", JF_ANY_CASE},
    {"TERMCAP=", JF_EXACT_BATCH_ONLY},
    {"TERM=", JF_EXACT_BATCH_ONLY},
};

// Variables whose value also goes into the extension list.
const struct {
    const char *name;
    unsigned id;
} kJfExtensionVars[] = {
    {"ZJQ_CONTAINER_IMAGE", JF_EXT_CONTAINER_IMAGE},
    {"ZJQ_DOCKER_IMAGE_AFFINITY", JF_EXT_IMAGE_AFFINITY},
    {"ZJQ_JOBAFF_REQ", JF_EXT_JOBAFF_REQ},
};

// A shell name: a letter or underscore, then letters, digits and underscores.
bool jfIsShellName(const char *name, std::size_t len) {
    if (len == 0 || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_'))
        return false;
    for (std::size_t i = 1; i < len; ++i)
        if (!(std::isalnum(static_cast<unsigned char>(name[i])) || name[i] == '_'))
            return false;
    return true;
}

// Length of a value between single quotes, each ' written as '\''.
std::size_t jfQuotedLen(const char *value) {
    std::size_t n = 0;
    for (const char *p = value; *p != '\0'; ++p) n += *p == '\'' ? 4 : 1;
    return n;
}

char *jfPutQuoted(char *at, const char *value) {
    for (const char *p = value; *p != '\0'; ++p) {
        if (*p == '\'') {
            std::memcpy(at, "'\\''", 4);
            at += 4;
        } else {
            *at++ = *p;
        }
    }
    return at;
}

// Makes room for need more bytes after used, growing by at least 4096.
bool jfReserve(subReqBytes *out, int used, int *capacity, long need) {
    if (used + need <= *capacity)
        return true;
    const long grow = need > 4096 ? need : 4096;
    char *grown =
        static_cast<char *>(std::realloc(out->data, static_cast<std::size_t>(*capacity + grow)));
    if (grown == nullptr)
        return false;
    out->data = grown;
    *capacity += static_cast<int>(grow);
    return true;
}

void jfFree(subReqBytes *out) {
    std::free(out->data);
    out->data = nullptr;
    out->len = 0;
}

void jfRecordExtensionValue(submitJobReq *req, const char *name, const char *value) {
    for (const auto &row : kJfExtensionVars) {
        if (std::strcmp(name, row.name) == 0) {
            addIdValuePair(&req->submitExt, row.id, value);
            return;
        }
    }
    if (std::strcmp(name, "JOB_GPU_VENDOR") == 0) {
        const char *have = findIdValue(req->submitExt, JF_EXT_GPU_VENDOR);
        if (have != nullptr && std::atoi(have) > 0)
            return;
        char code[16];
        std::snprintf(code, sizeof code, "%d", getGpuVendorCode(value));
        addIdValuePair(&req->submitExt, JF_EXT_GPU_VENDOR, code);
    }
}

}  // namespace

int isJobFileExcludedVar(const submitJobReq *req, const char *variable) {
    const bool interactive = (req->options & ZJQ_SUB_INTERACTIVE) != 0;
    for (const auto &row : kJfExcludedVars) {
        const std::size_t n = std::strlen(row.prefix);
        switch (row.match) {
            case JF_EXACT:
                if (std::strncmp(variable, row.prefix, n) == 0)
                    return 1;
                break;
            case JF_ANY_CASE:
                if (strncasecmp(variable, row.prefix, n) == 0)
                    return 1;
                break;
            case JF_EXACT_BATCH_ONLY:
                if (!interactive && std::strncmp(variable, row.prefix, n) == 0)
                    return 1;
                break;
        }
    }
    return 0;
}

int addEnvToJobInfoFile(submitJobReq *req, subReqBytes *out, const char *variable, int *used,
                        int *capacity) {
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG, "%s: environment variable <%s>", "addEnvToJobInfoFile()", variable);
    if (isJobFileExcludedVar(req, variable))
        return 0;
    const char *text = variable;
    if (std::strncmp(variable, "DISPLAY=", 8) == 0)
        text = fixDisplayEnv(variable);
    char *copy = strdup(text);
    if (copy == nullptr) {
        jfFree(out);
        zjqerrno = ZJQE_NO_MEM;
        return -1;
    }
    char *eq = std::strchr(copy, '=');
    const char *value = "";
    if (eq != nullptr) {
        *eq = '\0';
        value = eq + 1;
    } else if (logClassOn(LC_TRACE)) {
        logMessage(LOG_DEBUG, "%s: environment variable <%s> doesn't have '='",
                   "addEnvToJobInfoFile()", copy);
    }
    const std::size_t nameLen = std::strlen(copy);
    // A name that is not a shell name would make the line run it as a command.
    if (!jfIsShellName(copy, nameLen)) {
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG, "%s: environment variable <%s> is not a shell name, left out",
                       "addEnvToJobInfoFile()", copy);
        std::free(copy);
        return 0;
    }
    // NAME='value'; export NAME\n
    const long cost = static_cast<long>(2 * nameLen + jfQuotedLen(value)) + 14;
    if (!jfReserve(out, *used, capacity, cost + 1)) {
        std::free(copy);
        jfFree(out);
        zjqerrno = ZJQE_NO_MEM;
        return -1;
    }
    char *at = out->data + *used;
    std::memcpy(at, copy, nameLen);
    at += nameLen;
    std::memcpy(at, "='", 2);
    at = jfPutQuoted(at + 2, value);
    std::memcpy(at, "'; export ", 10);
    at += 10;
    std::memcpy(at, copy, nameLen);
    at += nameLen;
    *at++ = '\n';
    *at = '\0';
    *used = static_cast<int>(at - out->data);
    jfRecordExtensionValue(req, copy, value);
    std::free(copy);
    return 0;
}

void appendEData(subReqBytes *out, const eData *edata) {
    const int edLen =
        edata != nullptr && edata->text != nullptr && edata->length > 0 ? edata->length : 0;
    char *text = out->data;
    std::size_t used = std::strlen(text);
    used += static_cast<std::size_t>(std::sprintf(text + used, "%s%d\n", kJfEDataLine, edLen));
    if (edLen > 0)
        std::memcpy(text + used + 1, edata->text, static_cast<std::size_t>(edLen));
    out->len = static_cast<int>(used) + 1 + edLen;
}

int createJobInfoFile(submitJobReq *req, subReqBytes *out) {
    out->data = nullptr;
    out->len = 0;
    const char *command = findIdValue(req->submitExt, JF_EXT_COMMAND);
    const bool fromExt = command != nullptr;
    if (!fromExt)
        command = req->command != nullptr ? req->command : "";
    const bool prefix = (req->options2 & ZJQ_SUB2_INTERACTIVE_DETACH) != 0 &&
                        std::strncmp(command, "start ", 6) != 0;
    const bool trace = logClassOn(LC_TRACE);
    if (trace)
        logMessage(LOG_DEBUG, "%s: Entering this routine...", "createJobInfoFile");
    const eData *edata = getXvetEData();
    const long edLen = edata->text != nullptr && edata->length > 0 ? edata->length : 0;
    const long cmdLen = static_cast<long>(std::strlen(command));
    const long prefixLen = prefix ? kJfStartPrefixLen : 0;
    char version[16];
    std::snprintf(version, sizeof version, "%d", ZQV_HDR_VERSION);
    long size = cmdLen + prefixLen + edLen + 339 + static_cast<long>(std::strlen(version)) + 36;
    char *acct = acctMapText;
    if (acct != nullptr)
        size += static_cast<long>(jfQuotedLen(acct)) + 38;
    if (size < 4096)
        size = 4096;
    int capacity = static_cast<int>(size);
    out->data = static_cast<char *>(std::malloc(static_cast<std::size_t>(capacity)));
    if (out->data == nullptr) {
        zjqerrno = ZJQE_NO_MEM;
        return -1;
    }
    char *at = out->data;
    at += std::sprintf(at, "#! /bin/sh\n\n");
    if (acct != nullptr) {
        at += std::sprintf(at, "ZJQ_ACCT_MAP='");
        at = jfPutQuoted(at, acct);
        at += std::sprintf(at, "'; export ZJQ_ACCT_MAP\n");
        std::free(acct);
        acctMapText = nullptr;
    }
    at += std::sprintf(at, "ZQV_VERSION='%s'; export ZQV_VERSION\n", version);
    int used = static_cast<int>(at - out->data);

    // With -env only the job environment the option built goes into the
    // file; without its texts the file cannot be written.
    char **vars = environ;
    if (req->subEnvVars != nullptr && (req->options4 & ZQV_SUB4_SUB_ENV_VARS) != 0) {
        vars = getJobEnvVars();
        if (vars == nullptr) {
            logMessage(LOG_DEBUG, "%s: calloc failed", "createJobInfoFile");
            jfFree(out);
            zjqerrno = ZJQE_NO_MEM;
            return -1;
        }
    }
    int numEnv = 0;
    for (char **v = vars; v != nullptr && *v != nullptr; ++v, ++numEnv) {
        if (addEnvToJobInfoFile(req, out, *v, &used, &capacity) < 0)
            return -1;
        if (trace)
            logMessage(LOG_DEBUG, "%s:length=%d, size=%d, jf->len=%d, numEnv=%d",
                       "createJobInfoFile", used, capacity, out->len, numEnv);
    }
    const long tail = cmdLen + prefixLen + edLen + 226;
    if (!jfReserve(out, used, &capacity, tail)) {
        jfFree(out);
        zjqerrno = ZJQE_NO_MEM;
        return -1;
    }
    if (trace)
        logMessage(LOG_DEBUG, "%s:length=%d, size=%d, jf->len=%d, numEnv=%d", "createJobInfoFile",
                   used, capacity, out->len, numEnv);
    at = out->data + used;
    at += std::sprintf(at, "%s%s%s", kJfTrapLines, kJfUserInput, prefix ? kJfStartPrefix : "");
    std::memcpy(at, command, static_cast<std::size_t>(cmdLen));
    at += cmdLen;
    std::sprintf(at, "%s%s", kJfUserEnd, kJfExitLine);
    appendEData(out, edata);
    if (fromExt)
        removeIdValuePair(&req->submitExt, JF_EXT_COMMAND);
    return 0;
}
