// Horizontal section values.
#include "batchlib/conf/hvalues.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/conf/cluster_host.h"
#include "baselib/conf/conf_cond.h"
#include "baselib/conf/conf_line.h"
#include "baselib/conf/section.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "batchlib/records/zjq_errno.h"

namespace {

// Keywords whose values may hold runs of any length.
const char *const unlimitedValueKeys[] = {
    "RES_REQ",   "RES_SELECT",           "NETWORK_REQ", "RESUME_COND",
    "STOP_COND", "DEFAULT_RESREQ_ORDER", "QHX_REQ",
};

// The file the current line came from.
const char *currentFileName(const parsedConf *conf) {
    const confLineStore *store = conf->confhandle;
    if (store == nullptr)
        return "";
    if (store->curNode != nullptr && store->curNode->fileName != nullptr)
        return store->curNode->fileName;
    return store->fileName != nullptr ? store->fileName : "";
}

// Cuts the value after the first blank-ended run longer than the limit
// (reported once); the run after the last blank is not tested.
void limitValueRuns(std::string &value, const std::string &keyword, const char *file, int line) {
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < value.size(); i++) {
        if (value[i] != ' ')
            continue;
        const std::size_t runLen = i - runStart;
        if (!ingoreCheckSpecKeyValueLen(keyword.c_str()) && runLen > HVALUE_RUN_MAX) {
            logMessage(LOG_ERR,
                       "%s: %s(%d): the seriate characters of %s is too long, the number of "
                       "seriate characters must be less than or equal to %d",
                       "readHvalues_conf", file, line, keyword.c_str(), HVALUE_RUN_MAX);
            zjqerrno = ZJQE_ERROR_98;
            value.resize(runStart + HVALUE_RUN_MAX + 1);
            return;
        }
        runStart = i + 1;
    }
}

// One setting line into the table.
void readHvalueLine(sectKey *keys, const char *line, const char *file, int lineNum,
                    const char *section) {
    static const char fn[] = "readHvalues_conf";
    std::string work = line;
    char *cursor = work.data();
    const char *first = getNextWord(&cursor);
    std::string keyword = first != nullptr ? first : "";
    keyword = keyword.substr(0, keyword.find('='));
    const char *eq = std::strchr(line, '=');
    if (eq == nullptr) {
        logMessage(LOG_ERR,
                   "%s: %s(%d): missing '=' after keyword %s, section %s ignoring the line", fn,
                   file, lineNum, keyword.c_str(), section);
        zjqerrno = ZJQE_ERROR_98;
        return;
    }
    std::string value = eq + 1;
    value.erase(0, std::min(value.find_first_not_of(' '), value.size()));
    if (value.empty()) {
        logMessage(LOG_ERR, "%s: %s(%d): null value after keyword %s, section %s ignoring the line",
                   fn, file, lineNum, keyword.c_str(), section);
        zjqerrno = ZJQE_ERROR_98;
        return;
    }
    if (value[0] == '(') {
        value.erase(0, 1);
        if (const std::size_t close = value.rfind(')'); close != std::string::npos)
            value.resize(close);
    }
    limitValueRuns(value, keyword, file, lineNum);
    if (findKeyIndex(keys, keyword.c_str()) < 0) {
        logMessage(LOG_ERR, "%s: %s(%d): bad keyword %s in section %s, ignoring the line", fn, file,
                   lineNum, keyword.c_str(), section);
        zjqerrno = ZJQE_ERROR_98;
        return;
    }
    if (setKeyValueByName(keys, keyword.c_str(), value.c_str()) != 0) {
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", fn, "strdup",
                   static_cast<int>(value.size() + 1));
        zjqerrno = ZJQE_NO_MEM;
    }
}

}  // namespace

int ingoreCheckSpecKeyValueLen(const char *keyword) {
    if (keyword == nullptr)
        return 0;
    for (const char *key : unlimitedValueKeys) {
        if (std::strcmp(key, keyword) == 0) {
            if (logClassMask & LC_TRACE)
                logMessage(LOG_DEBUG, "%s: ignore check <%s> value's size",
                           "ingoreCheckSpecKeyValueLen", keyword);
            return 1;
        }
    }
    return 0;
}

void reportObsoleteParam(const char *reporter, const char *fileName, int lineNum,
                         const char *keyword) {
    logMessage(LOG_ERR,
               "%s: File %s in section Parameters ending at line %d: %s is obsolete. This "
               "parameter will be ignored.",
               reporter != nullptr ? reporter : "", fileName != nullptr ? fileName : "", lineNum,
               keyword != nullptr ? keyword : "");
    zjqerrno = ZJQE_ERROR_98;
}

int readHvalues_conf(sectKey *keys, char *line, parsedConf *conf, int *lineNum, int required,
                     const char *sectionName) {
    static const char fn[] = "readHvalues_conf";
    if (keys == nullptr || line == nullptr || conf == nullptr || lineNum == nullptr)
        return -1;
    const char *section = sectionName != nullptr ? sectionName : "";
    for (char *current = line;;) {
        readHvalueLine(keys, current, currentFileName(conf), *lineNum, section);
        current = getNextLineConf(conf, lineNum, 1);
        if (current == nullptr) {
            logMessage(LOG_ERR, "%s: %s(%d): Premature EOF in section %s", fn,
                       currentFileName(conf), *lineNum, section);
            return -1;
        }
        if (!isSectionEnd(current, currentFileName(conf), lineNum, section))
            continue;
        if (!required)
            return 0;
        bool missing = false;
        for (sectKey *k = keys; k->key != nullptr; k++) {
            if (k->value == nullptr) {
                logMessage(LOG_ERR,
                           "%s: %s(%d): required keyword %s is missing in section %s, ignoring "
                           "the section",
                           fn, currentFileName(conf), *lineNum, k->key, section);
                missing = true;
            }
        }
        if (!missing)
            return 0;
        freeKeyValues(keys);
        return -1;
    }
}
