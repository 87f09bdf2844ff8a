#include "batchlib/submit/env_option.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/runtime/log.h"
#include "baselib/runtime/text.h"
#include "baselib/runtime/tokens.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/submit/xvet_check.h"
#include "batchlib/submit/xvet_env.h"
#include "winlib/qwz_errno.h"

envParamSet envParams{};
hTab jobEnvTable{};

namespace {

constexpr int kEnvOptionErrno = 679;

hTab *gEnvSnapshot = nullptr;
bool gJobEnvBuilt = false;
char **gJobEnvTexts = nullptr;
jobEnvAllocFn gJobEnvAlloc = nullptr;

void *jobEnvAlloc(std::size_t size) {
    return gJobEnvAlloc != nullptr ? gJobEnvAlloc(size) : std::malloc(size);
}

const char *const kKeptEnvVars[] = {
    "VQPOST_QUIET_INFO", "ZJQ_XSNAP_METHOD", "ZJQ_XSNAP_METHOD_DIR", "ZJQ_XSNAP_KEEP_OUTPUT",
    "ZJQ_XSNAP_RSH_CMD", "ZJQ_TSJOB",        "ZQV_LOGON_DESKTOP",
};

bool envIsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

void freeJobEnvTexts() {
    if (gJobEnvTexts == nullptr)
        return;
    for (char **p = gJobEnvTexts; *p != nullptr; ++p) std::free(*p);
    std::free(gJobEnvTexts);
    gJobEnvTexts = nullptr;
}

void removeEnvEntry(hTab *table, const char *name) {
    if (table != nullptr && h_tabReady_(table))
        h_removeEnt_(table, h_getEnt_(table, name));
}

// Step 5: outside "all", the snapshot's variables leave the job environment
// unless named, changed since, or always kept.
void dropSnapshotVars() {
    hTab *snap = gEnvSnapshot;
    if (snap == nullptr || !h_tabReady_(snap))
        return;
    if (xvetSavedEnv != nullptr)
        for (char **n = xvetSavedEnv; *n != nullptr; ++n) removeEnvEntry(snap, *n);
    for (int i = 0; i < envParams.count; ++i) {
        const envParamItem &it = envParams.items[i];
        if (it.operation == ENV_OP_PASS && it.name != nullptr)
            removeEnvEntry(snap, it.name);
    }
    std::vector<hEnt *> drop;
    hWalk walk{};
    for (hEnt *e = h_iterFirst_(snap, &walk); e != nullptr; e = h_iterNext_(&walk)) {
        if (isKeptEnvVar(e->key))
            continue;
        hEnt *job = h_getEnt_(&jobEnvTable, e->key);
        if (job == nullptr)
            continue;
        const char *a = static_cast<const char *>(job->data);
        const char *b = static_cast<const char *>(e->data);
        if (strcasecmp(a != nullptr ? a : "", b != nullptr ? b : "") == 0)
            drop.push_back(job);
    }
    for (hEnt *e : drop) h_removeEnt_(&jobEnvTable, e);
}

}  // namespace

hTab *setEnvSnapshot(hTab *snapshot) {
    hTab *old = gEnvSnapshot;
    gEnvSnapshot = snapshot;
    return old;
}

int isKeptEnvVar(const char *name) {
    if (name == nullptr)
        return 0;
    for (const char *k : kKeptEnvVars)
        if (strcasecmp(k, name) == 0)
            return 1;
    return 0;
}

char *trimEnvText(char *text) {
    if (text == nullptr)
        return nullptr;
    while (envIsBlank(*text)) ++text;
    if (*text == '\0')
        return nullptr;
    char *end = text + std::strlen(text);
    while (end > text && envIsBlank(end[-1])) --end;
    *end = '\0';
    return text;
}

int trimAllStrings(char **texts, int *count) {
    if (count != nullptr)
        *count = 0;
    if (texts == nullptr)
        return -1;
    int kept = 0;
    for (char **p = texts; *p != nullptr; ++p) {
        char *t = trimEnvText(*p);
        *p = nullptr;
        if (t != nullptr)
            texts[kept++] = t;
    }
    if (count != nullptr)
        *count = kept;
    return 0;
}

int getItemInfo(char *text, envParamItem *item) {
    if (text == nullptr || *text == '\0' || item == nullptr)
        return -1;
    char *eq = mbStrChr(text, '=');
    char *name = text;
    char *value = nullptr;
    if (text[0] == '~') {
        item->operation = ENV_OP_LEAVE_OUT;
        name = text + 1;
        if (eq != nullptr) {
            item->operation = ENV_OP_LEAVE_OUT_SET;
            value = eq + 1;
        }
    } else if (eq != nullptr) {
        item->operation = ENV_OP_SET;
        value = eq + 1;
        *eq = '\0';
    } else {
        item->operation = ENV_OP_PASS;
    }
    item->valid = 1;
    item->name = trimEnvText(name);
    item->value = trimEnvText(value);
    if (item->value != nullptr) {
        const std::size_t n = std::strlen(item->value);
        if (n >= 2 && item->value[0] == '\'' && item->value[n - 1] == '\'') {
            item->value[n - 1] = '\0';
            item->value = trimEnvText(item->value + 1);
        }
    }
    return 0;
}

int getAllEnvNameValue(char *text, envParamSet *set) {
    static const char fn[] = "getAllEnvNameValue()";
    if (text == nullptr || *text == '\0' || set == nullptr) {
        logMessage(LOG_DEBUG, "%s: empty source string", fn);
        return -1;
    }
    qwzerrno = 0;
    int n = 0;
    char **words = splitString(text, ',', &n);
    if (words == nullptr) {
        if (qwzerrno == QWZE_MALLOC)
            zjqerrno = ZJQE_NO_MEM;
        logMessage(LOG_DEBUG, "%s: splitString() failed", fn);
        return -1;
    }
    trimAllStrings(words, &n);
    if (n == 0) {
        logMessage(LOG_DEBUG, "%s: trimAllStrings() failed, there is no valid parameters", fn);
        std::free(words);
        return -1;
    }
    auto *items =
        static_cast<envParamItem *>(std::calloc(static_cast<std::size_t>(n), sizeof(envParamItem)));
    if (items == nullptr) {
        zjqerrno = ZJQE_NO_MEM;
        logMessage(LOG_DEBUG, "%s: calloc() failed", fn);
        std::free(words);
        return -1;
    }
    int filled = 0;
    for (int i = 0; i < n; ++i) {
        if (getItemInfo(words[i], &items[filled]) < 0) {
            logMessage(LOG_DEBUG, "%s: getItemInfo() failed, envsArray[%d] should not be NULL", fn,
                       i);
            continue;
        }
        ++filled;
    }
    set->count = filled;
    set->items = items;
    std::free(words);
    return 0;
}

int checkEnvParamValidation(envParamSet *set) {
    static const char fn[] = "checkEnvParamValidation()";
    if (set == nullptr) {
        logMessage(LOG_DEBUG, "%s: invalid parameter", fn);
        return -1;
    }
    for (int i = 0; i < set->count; ++i) {
        const envParamItem &it = set->items[i];
        if (it.name == nullptr) {
            logMessage(LOG_DEBUG, "%s: variable name can't be empty", fn);
            return -1;
        }
        if (strcasecmp(it.name, "all") == 0) {
            set->mode |= ENV_MODE_ALL;
            if (it.operation != ENV_OP_PASS) {
                logMessage(LOG_DEBUG, "%s: \"all\" is a reserved word", fn);
                return -1;
            }
        } else if (strcasecmp(it.name, "none") == 0) {
            set->mode |= ENV_MODE_NONE;
            if (it.operation != ENV_OP_PASS) {
                logMessage(LOG_DEBUG, "%s: \"none\" is a reserved word", fn);
                return -1;
            }
        } else if (it.operation != ENV_OP_PASS && it.operation != ENV_OP_LEAVE_OUT &&
                   it.operation != ENV_OP_SET) {
            logMessage(LOG_DEBUG, "%s: invalid operation: %s", fn, it.name);
            return -1;
        } else if (it.operation == ENV_OP_SET && it.value == nullptr) {
            logMessage(LOG_DEBUG, "%s: the value of variable can't be empty", fn);
            return -1;
        }
    }
    int kept = 0;
    for (int i = 0; i < set->count; ++i) {
        const envParamItem &it = set->items[i];
        if (strcasecmp(it.name, "all") != 0 && strcasecmp(it.name, "none") != 0)
            set->items[kept++] = it;
    }
    set->count = kept;
    for (int i = 0; i < set->count; ++i) {
        const envParamItem &it = set->items[i];
        switch (set->mode) {
            case 0:
                if (it.operation != ENV_OP_PASS && it.operation != ENV_OP_SET) {
                    logMessage(LOG_DEBUG, "%s: invalid operation: ~%s", fn, it.name);
                    return -1;
                }
                break;
            case ENV_MODE_NONE:
                logMessage(LOG_DEBUG, "%s: \"none\" must be used alone", fn);
                return -1;
            case ENV_MODE_ALL:
                if (it.operation != ENV_OP_LEAVE_OUT && it.operation != ENV_OP_SET) {
                    logMessage(LOG_DEBUG, "%s: invalid operation: %s", fn, it.name);
                    return -1;
                }
                break;
            default:
                break;
        }
    }
    if (set->mode == (ENV_MODE_ALL | ENV_MODE_NONE)) {
        logMessage(LOG_DEBUG, "%s: invalid case: %d", fn, set->mode);
        return -1;
    }
    return 0;
}

void freeEnvParamSet(envParamSet *set) {
    std::free(set->text);
    std::free(set->items);
    *set = envParamSet{};
}

int parseEnvParam(const char *text) {
    static const char fn[] = "parseEnvParam()";
    zjqerrno = kEnvOptionErrno;
    if (text == nullptr || *text == '\0') {
        logMessage(LOG_DEBUG, "%s: invalid parameters", fn);
        return -1;
    }
    envParams.text = strdup(text);
    if (envParams.text == nullptr) {
        zjqerrno = ZJQE_NO_MEM;
        logMessage(LOG_DEBUG, "%s: strdup() failed", fn);
        return -1;
    }
    if (getAllEnvNameValue(envParams.text, &envParams) < 0) {
        freeEnvParamSet(&envParams);
        logMessage(LOG_DEBUG, "%s: getAllEnvNameValue() failed", fn);
        return -1;
    }
    if (checkEnvParamValidation(&envParams) < 0) {
        freeEnvParamSet(&envParams);
        logMessage(LOG_DEBUG, "%s: checkEnvParamValidation() failed", fn);
        return -1;
    }
    return 0;
}

int addValidEnvOptionToProcEnv() {
    static const char fn[] = "addValidEnvOptionToProcEnv";
    for (int i = 0; i < envParams.count; ++i) {
        const envParamItem &it = envParams.items[i];
        if (!it.valid || it.name == nullptr)
            continue;
        hEnt *e = h_getEnt_(&jobEnvTable, it.name);
        switch (it.operation) {
            case ENV_OP_PASS:
                if (e == nullptr) {
                    zjqerrno = kEnvOptionErrno;
                    logMessage(LOG_DEBUG, "%s: there is no environment variable named %s", fn,
                               it.name);
                    return -1;
                }
                break;
            case ENV_OP_LEAVE_OUT:
                h_removeEnt_(&jobEnvTable, e);
                break;
            case ENV_OP_SET: {
                h_removeEnt_(&jobEnvTable, e);
                char *value = strdup(it.value != nullptr ? it.value : "");
                if (value == nullptr) {
                    zjqerrno = ZJQE_NO_MEM;
                    logMessage(LOG_DEBUG, "%s: strdup failed", fn);
                    return -1;
                }
                int isNew = 0;
                hEnt *added = h_addEnt_(&jobEnvTable, it.name, &isNew);
                if (added == nullptr) {
                    std::free(value);
                    logMessage(LOG_DEBUG, "%s: add %s=%s failed", fn, it.name, it.value);
                    return -1;
                }
                added->data = value;
                break;
            }
            default:
                logMessage(LOG_DEBUG, "%s: invalid operation", fn);
                return -1;
        }
    }
    return 0;
}

int processEnvVarRequest(const char *text) {
    static const char fn[] = "processEnvVarRequest()";
    zjqerrno = kEnvOptionErrno;
    if (text == nullptr || *text == '\0') {
        logMessage(LOG_DEBUG, "%s: the parameter for -env is NULL or empty", fn);
        return -1;
    }
    freeEnvParamSet(&envParams);
    if (parseEnvParam(text) < 0) {
        logMessage(LOG_DEBUG, "%s: process submission environment variables failed: %s", fn, text);
        return -1;
    }
    releaseJobEnvTable();
    if (saveProcessEnvVars(&jobEnvTable) < 0) {
        freeEnvParamSet(&envParams);
        logMessage(LOG_DEBUG, "%s: saveProcessEnvVars() failed", fn);
        return -1;
    }
    gJobEnvBuilt = true;
    if (xvetSavedEnv != nullptr)
        for (char **n = xvetSavedEnv; *n != nullptr; ++n)
            for (int i = 0; i < envParams.count; ++i) {
                envParamItem &it = envParams.items[i];
                if ((it.operation == ENV_OP_LEAVE_OUT || it.operation == ENV_OP_SET) &&
                    it.name != nullptr && strcasecmp(it.name, *n) == 0)
                    it.valid = 0;
            }
    if ((envParams.mode & ENV_MODE_ALL) == 0)
        dropSnapshotVars();
    if (envParams.count > 0 && addValidEnvOptionToProcEnv() < 0) {
        freeEnvParamSet(&envParams);
        releaseJobEnvTable();
        return -1;
    }
    freeEnvParamSet(&envParams);
    return 0;
}

char **getJobEnvVars() {
    freeJobEnvTexts();
    std::vector<std::string> texts;
    hWalk walk{};
    for (hEnt *e = gJobEnvBuilt ? h_iterFirst_(&jobEnvTable, &walk) : nullptr; e != nullptr;
         e = h_iterNext_(&walk))
        texts.push_back(std::string(e->key) + "=" +
                        (e->data != nullptr ? static_cast<const char *>(e->data) : ""));
    const std::size_t bytes = (texts.size() + 1) * sizeof(char *);
    gJobEnvTexts = static_cast<char **>(jobEnvAlloc(bytes));
    if (gJobEnvTexts == nullptr) {
        zjqerrno = ZJQE_NO_MEM;
        return nullptr;
    }
    std::memset(gJobEnvTexts, 0, bytes);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        char *copy = static_cast<char *>(jobEnvAlloc(texts[i].size() + 1));
        if (copy == nullptr) {
            freeJobEnvTexts();
            zjqerrno = ZJQE_NO_MEM;
            return nullptr;
        }
        std::memcpy(copy, texts[i].c_str(), texts[i].size() + 1);
        gJobEnvTexts[i] = copy;
    }
    return gJobEnvTexts;
}

jobEnvAllocFn setJobEnvAlloc_(jobEnvAllocFn fn) {
    jobEnvAllocFn old = gJobEnvAlloc;
    gJobEnvAlloc = fn;
    return old;
}

void releaseJobEnvTable() {
    if (gJobEnvBuilt || h_tabReady_(&jobEnvTable))
        h_releaseTab_(&jobEnvTable);
    gJobEnvBuilt = false;
    freeJobEnvTexts();
}
