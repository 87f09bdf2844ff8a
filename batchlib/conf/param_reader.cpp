// The Parameters section reader: the section frame, then every keyword that
// received a value handed, in the order of the keyword table, to the
// handler groups until one takes it.
#include <array>
#include <cstring>

#include "baselib/conf/cluster_host.h"
#include "baselib/conf/conf_cond.h"
#include "baselib/conf/section.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/text.h"
#include "batchlib/conf/hvalues.h"
#include "batchlib/conf/param_section.h"
#include "batchlib/records/zjq_errno.h"

namespace {

const char kFn[] = "do_Param";
const char kSection[] = "parameters";

using ParamGroup = ParamStep (*)(int, char *, ParamSection &);

// The groups a keyword is offered to, in turn.
const ParamGroup kGroups[] = {doParamFirstGroup, doParamOwnHandling, doParamContinued,
                              doParamTexts};

// The section's keyword table: every name, no value, position 0, and the
// terminating row.  The values are freed when the object goes.
struct ParamKeys {
    std::array<sectKey, PK_COUNT + 1> rows;
    ParamKeys() {
        for (int i = 0; i < PK_COUNT; ++i) rows[i] = {kParamKeyNames[i], nullptr, 0};
        rows[PK_COUNT] = {nullptr, nullptr, 0};
    }
    ~ParamKeys() { freeKeyValues(rows.data()); }
    ParamKeys(const ParamKeys &) = delete;
    ParamKeys &operator=(const ParamKeys &) = delete;
};

// The first group that does not answer PARAM_STEP_NOT_MINE decides.
ParamStep handleKeyword(int index, char *value, ParamSection &s) {
    for (ParamGroup group : kGroups) {
        const ParamStep step = group(index, value, s);
        if (step != PARAM_STEP_NOT_MINE)
            return step;
    }
    return PARAM_STEP_NEXT;
}

}  // namespace

bool do_Param(parsedConf *conf, const char *fileName, int *lineNum) {
    ParamKeys keys;
    batchParamRec *rec = paramRecord();
    if (conf == nullptr || rec == nullptr || lineNum == nullptr)
        return false;
    const char *file = fileName != nullptr ? fileName : "";
    char *line = getNextLineConf(conf, lineNum, 1);
    if (line != nullptr && (logClassMask & LC_EXEC) != 0)
        logMessage(LOG_DEBUG, "%s: the linep is %s, and %d \n", kFn, line,
                   static_cast<int>(std::strlen(line)));
    if (line == nullptr) {
        logMessage(LOG_ERR, "%s: File %s at line %d, premature EOF", kFn, file, *lineNum);
        zjqerrno = ZJQE_ERROR_98;
        return false;
    }
    if (isSectionEnd(line, file, lineNum, kSection)) {
        logMessage(LOG_WARNING, "%s: File %s at line %d: Empty %s section", kFn, file, *lineNum,
                   kSection);
        zjqerrno = ZJQE_ERROR_98;
        return false;
    }
    if (mbStrChr(line, '=') == nullptr) {
        logMessage(LOG_ERR,
                   "%s: File %s at line %d: Vertical parameters section is not implemented yet; "
                   "use horizontal format; ignoring section",
                   kFn, file, *lineNum);
        zjqerrno = ZJQE_ERROR_98;
        doSkipSection_conf(conf, lineNum, file, kSection);
        return false;
    }
    if (readHvalues_conf(keys.rows.data(), line, conf, lineNum, 0, kSection) < 0) {
        logMessage(LOG_ERR, "%s: File %s at line %d: Incorrect section; ignored", kFn, file,
                   *lineNum);
        zjqerrno = ZJQE_ERROR_98;
        return false;
    }
    // A value the table could not keep (its copy failed, logged there) would
    // leave its keyword silently at the default: the read ends instead.
    if (zjqerrno == ZJQE_NO_MEM)
        return false;
    // Every keyword message names the End line, whatever the keyword's own.
    ParamSection s{rec, keys.rows.data(), file, *lineNum};
    for (int i = 0; i < PK_COUNT; ++i) {
        char *value = keys.rows[i].value;
        if (value == nullptr || *value == '\0')
            continue;
        if (handleKeyword(i, value, s) == PARAM_STEP_FAIL)
            return false;
    }
    return paramClosingChecks(s);
}
