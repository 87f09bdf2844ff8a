// The modified-environment file of the external submission check.
#include "batchlib/submit/xvet_env.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/conf/conf_line.h"
#include "baselib/runtime/env_vars.h"
#include "baselib/runtime/log.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/submit/xvet_check.h"

extern char **environ;

namespace {

constexpr const char *kXeSeparators = " \t=!@#$%^&*()";
constexpr int kXeSavedRoom = 50;

// The names whose values are also job attributes.
const struct {
    const char *name;
    unsigned id;
} kXeAttributes[] = {
    {"ZJQ_CONTAINER_IMAGE", 1083},
    {"ZJQ_DOCKER_IMAGE_AFFINITY", 1091},
    {"ZJQ_JOBAFF_REQ", 1104},
    {"JOB_GPU_VENDOR", 1111},
};

// The first word of the separator set; cursor is left behind it.
std::string xeFirstWord(char **cursor) {
    char *p = *cursor;
    while (*p != '\0' && std::strchr(kXeSeparators, *p) != nullptr) ++p;
    char *end = p;
    while (*end != '\0' && std::strchr(kXeSeparators, *end) == nullptr) ++end;
    *cursor = end;
    return std::string(p, end);
}

void xeReleaseSaved() {
    if (xvetSavedEnv == nullptr)
        return;
    for (char **v = xvetSavedEnv; *v != nullptr; ++v) std::free(*v);
    std::free(xvetSavedEnv);
    xvetSavedEnv = nullptr;
}

void xeRecordName(linkedList *vars, const std::string &name) {
    auto *ent = static_cast<xvetEnvVarEnt *>(std::calloc(1, sizeof(xvetEnvVarEnt)));
    char *copy = ent != nullptr ? strdup(name.c_str()) : nullptr;
    if (copy == nullptr) {
        std::free(ent);
        logMessage(LOG_ERR, "%s: %s() failed, %m.", "xvetModifyEnv()", "malloc");
        return;
    }
    ent->name = copy;
    listInsertEntryAtBack(vars, &ent->link);
}

}  // namespace

void xvetApplyEnvLines(FILE *fp, linkedList *vars, submitJobReq *req) {
    int lineNum = 0;
    for (char *line; (line = getNextNonBlankLine(fp, &lineNum, 1)) != nullptr;) {
        char *cursor = line;
        const std::string name = xeFirstWord(&cursor);
        char *eq = std::strchr(cursor, '=');
        if (name.empty() || eq == nullptr)
            continue;
        cursor = eq + 1;
        const char *word = getNextWordGroup(&cursor, '"', '"');
        const std::string value = word != nullptr ? word : "";
        if (req != nullptr && word != nullptr)
            for (const auto &attr : kXeAttributes)
                if (name == attr.name)
                    addIdValuePair(&req->submitExt, attr.id, value.c_str());
        putEnvVar(name.c_str(), value.c_str());
        if (vars != nullptr)
            xeRecordName(vars, name);
    }
}

void xvetModifyEnv(linkedList **vars, submitJobReq *req) {
    const std::string path = xvetDeltaFilePath(1);
    linkedList *list = nullptr;
    if (vars != nullptr) {
        list = listCreate("xvet envs");
        *vars = list;
    }
    FILE *fp = openXvetDeltaFile(path, "xvetModifyEnv");
    if (fp == nullptr)
        return;
    xvetApplyEnvLines(fp, list, req);
    std::fclose(fp);
    unlink(path.c_str());
}

int saveXvetEnvNames(FILE *fp) {
    int room = kXeSavedRoom;
    int count = 0;
    int lineNum = 0;
    for (char *line; (line = getNextNonBlankLine(fp, &lineNum, 1)) != nullptr;) {
        char *cursor = line;
        const std::string name = xeFirstWord(&cursor);
        if (name.empty())
            continue;
        if (count == room) {
            auto *grown = static_cast<char **>(
                std::calloc(static_cast<std::size_t>(room) * 2 + 1, sizeof(char *)));
            if (grown == nullptr) {
                xeReleaseSaved();
                return -1;
            }
            std::memcpy(grown, xvetSavedEnv, static_cast<std::size_t>(count) * sizeof(char *));
            std::free(xvetSavedEnv);
            xvetSavedEnv = grown;
            room *= 2;
        }
        if ((xvetSavedEnv[count] = strdup(name.c_str())) == nullptr) {
            xeReleaseSaved();
            zjqerrno = ZJQE_NO_MEM;
            return -1;
        }
        ++count;
    }
    return 0;
}

int saveXvetEnvContent() {
    xeReleaseSaved();
    xvetSavedEnv = static_cast<char **>(std::calloc(kXeSavedRoom + 1, sizeof(char *)));
    if (xvetSavedEnv == nullptr) {
        zjqerrno = ZJQE_NO_MEM;
        return -1;
    }
    FILE *fp = openXvetDeltaFile(xvetDeltaFilePath(1), "saveXvetEnvContent");
    if (fp == nullptr)
        return 0;
    const int rc = saveXvetEnvNames(fp);
    std::fclose(fp);
    return rc;
}

int saveProcessEnvVars(hTab *table) {
    if (table == nullptr)
        return -1;
    h_initTab(table, 50);
    if (environ == nullptr)
        return 0;
    for (char **e = environ; *e != nullptr; ++e) {
        const char *eq = std::strchr(*e, '=');
        if (eq == nullptr)
            continue;
        const std::string name(*e, static_cast<std::size_t>(eq - *e));
        int isNew = 0;
        hEnt *ent = h_addEnt_(table, name.c_str(), &isNew);
        if (ent == nullptr) {
            zjqerrno = ZJQE_NO_MEM;
            h_releaseTab_(table);
            return -1;
        }
        if (!isNew) {
            logMessage(LOG_DEBUG, "%s: %s appears once again", "saveProcessEnvVars()", *e);
            continue;
        }
        if ((ent->data = strdup(eq + 1)) == nullptr) {
            zjqerrno = ZJQE_NO_MEM;
            h_releaseTab_(table);
            return -1;
        }
    }
    return 0;
}
