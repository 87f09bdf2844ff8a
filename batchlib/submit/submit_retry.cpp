#include "batchlib/submit/submit_retry.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/units.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/submit/submit_driver.h"
#include "batchlib/transport/batch_params.h"
#include "batchlib/transport/daemon_ports.h"
#include "batchlib/transport/master_call.h"
#include "winlib/qwz_errno.h"

namespace {

// The error types by word, each standing for a qwzerrno value.
struct RetryErrType {
    const char *word;
    int value;
};
const RetryErrType kRetryErrTypes[] = {
    {"BAD_XDR", 1}, {"MSG_SYS", 2}, {"TIMEOUT", 12}, {"INTERNAL", 83}, {"ALL", RETRY_ERR_TYPE_ALL},
};

const RetryErrType *retryTypeByWord(const char *word) {
    for (const RetryErrType &t : kRetryErrTypes)
        if (std::strcmp(t.word, word) == 0)
            return &t;
    return nullptr;
}

// A decimal number of digits only from 1 to 154, else 0.
int retryTypeNumber(const char *word) {
    if (word[0] == '\0' || std::strlen(word) > 9)
        return 0;
    for (const char *p = word; *p != '\0'; ++p)
        if (*p < '0' || *p > '9')
            return 0;
    const int v = std::atoi(word);
    return v >= 1 && v <= RETRY_ERR_TYPE_ALL ? v : 0;
}

// A count word: a decimal integer of 0 or more, else -1.
int retryCountOf(const char *word) {
    if (word == nullptr || !isIntStr(word))
        return -1;
    const int v = std::atoi(word);
    return v >= 0 ? v : -1;
}

// Appends text to buf at *used, a blank first unless it is the first entry.
void retryAppend(char *buf, std::size_t *used, const char *text) {
    if (*used > 0)
        buf[(*used)++] = ' ';
    const std::size_t n = std::strlen(text);
    std::memcpy(buf + *used, text, n);
    *used += n;
    buf[*used] = '\0';
}

// A decimal integer text of the ZJQ_VQPOST_XDR_RETRY value when it is one
// of 0 or more, else -1.
int retryXdrCount(const char *text) {
    return text != nullptr ? retryCountOf(text) : -1;
}

submitTryFn gSubmitTry = zjq_submit;

std::int64_t retryOneTry(submitJobReq *req, submitJobReply *reply, int flags) {
    const bool cache = cacheMasterNameEnabled() != 0;
    if (cache)
        getMasterNameCached();
    const std::int64_t result = gSubmitTry(req, reply, flags);
    if (cache)
        freeCachedMasterName();
    return result;
}

}  // namespace

submitTryFn setSubmitTry_(submitTryFn fn) {
    const submitTryFn old = gSubmitTry;
    gSubmitTry = fn != nullptr ? fn : zjq_submit;
    return old;
}

int cacheMasterNameEnabled() {
    const char *v = batchParams[BT_ZQV_CACHE_MASTER_NAME].value;
    return v != nullptr && strcasecmp(v, "N") == 0 ? 0 : 1;
}

int isValidRetryErrType(const char *word) {
    if (word == nullptr)
        return 0;
    return retryTypeByWord(word) != nullptr || retryTypeNumber(word) != 0 ? 1 : 0;
}

const char *getRetryErrTypeName(int value) {
    static char number[16];
    if (value == 0)
        return "";
    for (const RetryErrType &t : kRetryErrTypes)
        if (t.value == value && value != RETRY_ERR_TYPE_ALL)
            return t.word;
    std::snprintf(number, sizeof number, "%d", value);
    return number;
}

int isRetryErrorType(const char *types, int value) {
    if (types == nullptr || value == 0)
        return 0;
    const char *p = types;
    while (*p != '\0') {
        while (*p == ' ') ++p;
        if (*p == '\0')
            break;
        char *end = nullptr;
        const long v = std::strtol(p, &end, 10);
        if (end == p)
            break;
        if (v == value || v == RETRY_ERR_TYPE_ALL) {
            if (logClassOn(LC_TRACE))
                logMessage(LOG_DEBUG, "%s: Error type <%s> is defined in ZJQ_VQPOST_ERR_RETRY.",
                           "isRetryErrorType", getRetryErrTypeName(value));
            return 1;
        }
        p = end;
    }
    logMessage(LOG_ERR, "%s: Error type <%s> is not defined in ZJQ_VQPOST_ERR_RETRY.",
               "isRetryErrorType", getRetryErrTypeName(value));
    return 0;
}

int getRetryTimesAndTypes(char **types) {
    static const char fname[] = "getRetryTimesAndTypes";
    *types = nullptr;
    const char *value = batchParams[BT_ZJQ_VQPOST_ERR_RETRY].value;
    if (value == nullptr)
        return 0;
    const std::size_t len = std::strlen(value);
    // Every entry of the description is a word of the value with at most a
    // colon and a two-digit number added, and a blank before it.
    char *list = static_cast<char *>(std::calloc(len + 1, 1));
    char *desc = static_cast<char *>(std::calloc(5 * len + 1, 1));
    char *work = static_cast<char *>(std::malloc(len + 1));
    if (list == nullptr || desc == nullptr || work == nullptr) {
        zjqerrno = ZJQE_NO_MEM;
        logMessage(LOG_ERR, "%s: %s() failed.", fname, "malloc");
        std::free(list);
        std::free(desc);
        std::free(work);
        return -1;
    }
    std::memcpy(work, value, len + 1);
    std::size_t listUsed = 0;
    std::size_t descUsed = 0;
    int count = 0;
    bool found = false;
    bool all = false;
    char *save = nullptr;
    bool inTypes = false;
    for (char *w = strtok_r(work, "[ ", &save); w != nullptr;
         w = strtok_r(nullptr, inTypes ? "[ ]" : "[ ", &save)) {
        if (std::strcmp(w, "RETRY_CNT") == 0) {
            const int c = retryCountOf(strtok_r(nullptr, "[ ]", &save));
            if (c >= 0)
                count = c;
            continue;
        }
        if (!inTypes) {
            inTypes = std::strcmp(w, "ERR_TYPE") == 0;
            continue;
        }
        if (!isValidRetryErrType(w))
            continue;
        found = true;
        char entry[32];
        char number[16];
        if (const RetryErrType *t = retryTypeByWord(w); t != nullptr) {
            std::snprintf(number, sizeof number, "%d", t->value);
            if (t->value == RETRY_ERR_TYPE_ALL) {
                all = true;
                std::snprintf(entry, sizeof entry, "%s", w);
            } else {
                std::snprintf(entry, sizeof entry, "%s:%d", w, t->value);
            }
        } else {
            const int v = retryTypeNumber(w);
            all = all || v == RETRY_ERR_TYPE_ALL;
            std::snprintf(number, sizeof number, "%d", v);
            std::snprintf(entry, sizeof entry, "%s", w);
        }
        retryAppend(list, &listUsed, number);
        retryAppend(desc, &descUsed, entry);
    }
    std::free(work);
    if (found) {
        if (count == 0) {
            count = RETRY_CNT_DEFAULT;
            logMessage(LOG_WARNING,
                       "%s: The format for RETRY_CNT is not valid. The default value (%d) will be "
                       "used instead.",
                       fname, RETRY_CNT_DEFAULT);
        } else if (count > RETRY_CNT_MAX) {
            count = RETRY_CNT_MAX;
            logMessage(LOG_WARNING,
                       "%s: The configured number of retries in ZJQ_VQPOST_ERR_RETRY exceeds the "
                       "maximum value. The maximum value (%d) will be used instead.",
                       fname, RETRY_CNT_MAX);
        }
    }
    if (all) {
        std::snprintf(list, len + 1, "%d", RETRY_ERR_TYPE_ALL);
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG, "%s: Type ALL is enabled", fname);
    }
    *types = list;
    if (found) {
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG,
                       "%s: ZJQ_VQPOST_ERR_RETRY is defined as <%s>, retry times is <%d>, retry "
                       "type (and error number) is <%s>.",
                       fname, value, count, desc);
        std::free(desc);
        return count;
    }
    logMessage(LOG_WARNING, "%s: No valid error type defined in ZJQ_VQPOST_ERR_RETRY <%s>.", fname,
               value);
    std::free(desc);
    return 0;
}

std::int64_t zjq_submit_withretry(submitJobReq *req, submitJobReply *reply, int flags) {
    static const char fname[] = "zjq_submit_withretry()";
    std::int64_t result = retryOneTry(req, reply, flags);
    if (result >= 0)
        return result;
    char *types = nullptr;
    int n = getRetryTimesAndTypes(&types);
    if (n < 0) {
        std::free(types);
        return -1;
    }
    const char *xdrText = std::getenv("ZJQ_VQPOST_XDR_RETRY");
    if (xdrText == nullptr && n == 0) {
        std::free(types);
        return result;
    }
    const int xdrCount = retryXdrCount(xdrText);
    if (xdrCount >= 0 && qwzerrno == 1 && !isRetryErrorType(types, 1)) {
        n = xdrCount;
        if (n == 0) {
            n = RETRY_CNT_DEFAULT;
        } else if (n > RETRY_CNT_MAX) {
            n = RETRY_CNT_MAX;
            logMessage(LOG_WARNING,
                       "%s: The configured number of retries in ZJQ_VQPOST_XDR_RETRY exceeds the "
                       "maximum value. The maximum value (%d) will be used instead.",
                       fname, RETRY_CNT_MAX);
        }
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG,
                       "%s: ZJQ_VQPOST_XDR_RETRY is defined and retry time is changed to <%d>.",
                       fname, n);
    }
    const int total = n;
    while (result < 0) {
        if (n < 1)
            break;
        if (!(xdrText != nullptr && qwzerrno == 1) && !isRetryErrorType(types, qwzerrno))
            break;
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG,
                       "%s: Encountered the error <%s>. Your request will be submitted again in 3 "
                       "seconds unless it has reached its retry limit. Retries/Total: <%d/%d>.",
                       fname, getRetryErrTypeName(qwzerrno), total - n, total);
        retrySleep_(3);
        --n;
        result = retryOneTry(req, reply, flags);
    }
    std::free(types);
    return result;
}
