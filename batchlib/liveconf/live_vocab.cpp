// Object types, actions and the support matrix of live reconfiguration, and
// the request checks and helpers built on them alone.
#include "batchlib/liveconf/live_vocab.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "batchlib/client/job_text.h"
#include "batchlib/liveconf/conf_files.h"
#include "batchlib/records/live_msg.h"
#include "batchlib/records/zjq_errno.h"

namespace {

const char *const liveObjectNames[LIC_OBJ_COUNT] = {
    "user",          "usergroup",
    "host",          "hostgroup",
    "hostpartition", "queue",
    "limit",         "application",
    "computeunit",   "gpool",
    "serviceclass",  "advance reservation",
    "resourceMap",   "resource reservation",
    "host",
};

const char *const liveActionNames[] = {
    "addmember", "rmmember", "update", "create", "delete", "delete", "disable", "set",
};
static_assert(std::size(liveActionNames) == LIC_ACT_SET + 1);

// Rows: object types 0 to 14; columns: addmember, rmmember, update, create,
// delete, set.
const int liveSupportMatrix[LIC_OBJ_COUNT][LIC_COL_COUNT] = {
    {0, 0, 1, 0, 0, 1},  // user
    {1, 1, 1, 1, 1, 1},  // usergroup
    {0, 0, 1, 1, 0, 0},  // host ("add")
    {1, 1, 1, 0, 0, 0},  // hostgroup
    {0, 0, 0, 0, 0, 0},  // hostpartition
    {1, 1, 1, 0, 0, 0},  // queue
    {1, 1, 1, 1, 1, 1},  // limit
    {0, 0, 0, 0, 0, 0},  // application
    {0, 0, 0, 0, 0, 0},  // computeunit
    {1, 1, 1, 0, 0, 0},  // gpool
    {1, 1, 1, 1, 1, 0},  // serviceclass
    {0, 0, 1, 1, 1, 0},  // advance reservation
    {1, 1, 1, 1, 1, 0},  // resourceMap
    {1, 1, 1, 1, 1, 0},  // resource reservation
    {1, 1, 1, 1, 1, 0},  // host (second type)
};

// The object types of the matrix text's first block, in their order.
const int liveMatrixFirstRows[] = {LIC_OBJ_USER,        LIC_OBJ_USERGROUP, LIC_OBJ_HOSTGROUP,
                                   LIC_OBJ_QUEUE,       LIC_OBJ_LIMIT,     LIC_OBJ_GPOOL,
                                   LIC_OBJ_SERVICECLASS};

int liveResultMode = 0;

// Appends the matrix header with the create column's name.
int appendMatrixHeader(char **text, const char *prefix, const char *createName) {
    return appendFmtStr(text, "%s%-10s%-10s%-10s%-10s%-10s%-10s\n", prefix, "addmember", "rmmember",
                        "update", createName, "delete", "set");
}

const char *orNullName(const char *text) {
    return text != nullptr ? text : "NULL";
}

}  // namespace

int LiC_actionColumn(int action) {
    switch (action) {
        case LIC_ACT_ADDMEMBER:
        case LIC_ACT_RMMEMBER:
        case LIC_ACT_UPDATE:
        case LIC_ACT_CREATE:
        case LIC_ACT_DELETE:
            return action;
        case LIC_ACT_DELETE2:
            return LIC_COL_DELETE;
        case LIC_ACT_SET:
            return LIC_COL_SET;
        default:
            return -1;
    }
}

const char *LiC_objectTypeName(int objectType) {
    if (objectType < 0 || objectType >= LIC_OBJ_COUNT)
        return "unknown";
    return liveObjectNames[objectType];
}

const char *LiC_actionName(int action, int objectType) {
    if (action < 0 || action > LIC_ACT_SET)
        return "unknown";
    if (action == LIC_ACT_CREATE && objectType == LIC_OBJ_HOST)
        return "add";
    return liveActionNames[action];
}

int LiC_isActionAllowed(int objectType, int action) {
    if (objectType < 0 || objectType >= LIC_OBJ_COUNT)
        return 0;
    const int column = LiC_actionColumn(action);
    return column < 0 ? 0 : liveSupportMatrix[objectType][column];
}

char *LiC_supportMatrixText(const char *prefix) {
    if (prefix == nullptr)
        prefix = "";
    char *text = nullptr;
    bool ok = appendMatrixHeader(&text, prefix, "create") == 0;
    for (int type : liveMatrixFirstRows) ok = ok && LiC_supportMatrixRow(type, prefix, &text) == 0;
    ok = ok && appendFmtStr(&text, "\n") == 0;
    ok = ok && appendMatrixHeader(&text, prefix, "add") == 0;
    ok = ok && LiC_supportMatrixRow(LIC_OBJ_HOST, prefix, &text) == 0;
    if (!ok) {
        std::free(text);
        return nullptr;
    }
    return text;
}

int LiC_checkIdentity(liveConfReq *req, char **replyText) {
    if (req == nullptr || replyText == nullptr || *replyText == nullptr)
        return -1;
    if (req->identity != nullptr && std::strcmp(req->identity, "-") == 0) {
        LiC_appendMsg(LOG_DEBUG, "LiC_checkIdentity", replyText,
                      "<%s> is not a vaild value for object <%s>", req->identity,
                      LiC_objectTypeName(req->object_type));
        zjqerrno = ZJQE_LIVE_REJECTED;
        return -1;
    }
    return 0;
}

int LiC_checkObjectActions(liveConfReq *req, char **replyText) {
    static const char fn[] = "LiC_checkObjectActions";
    if (req == nullptr || req->actions < 0 || req->actions > LIC_ACT_SET || req->object_type < 0 ||
        req->object_type >= LIC_OBJ_COUNT) {
        LiC_appendMsg(LOG_DEBUG, fn, replyText, "invalid Live Reconfig Request");
        dump_liveconfigReq(req);
        return 0;
    }
    if (!LiC_isActionAllowed(req->object_type, req->actions)) {
        LiC_appendMsg(LOG_DEBUG, fn, replyText,
                      "Live reconfiguration does not support <%s> for the object <%s> ",
                      LiC_actionName(req->actions, req->object_type),
                      LiC_objectTypeName(req->object_type));
        return 0;
    }
    return 1;
}

int LiC_isDeleteUserGroup(const liveConfReq *req) {
    return req != nullptr && req->actions == LIC_ACT_DELETE &&
           req->object_type == LIC_OBJ_USERGROUP;
}

int LiC_isDeleteHost(const liveConfReq *req) {
    return req != nullptr && req->actions == LIC_ACT_DELETE && req->object_type == LIC_OBJ_HOST;
}

int LiC_isDeleteServiceClass(const liveConfReq *req) {
    return req != nullptr && req->actions == LIC_ACT_DELETE &&
           req->object_type == LIC_OBJ_SERVICECLASS;
}

int LiC_isSpecialDelete(const liveConfReq *req) {
    return LiC_isDeleteUserGroup(req) || LiC_isDeleteHost(req) || LiC_isDeleteServiceClass(req);
}

void LiC_stripLeadingSeparators(char *text) {
    if (text == nullptr)
        return;
    std::size_t skip = 0;
    while (text[skip] == ';' || std::isspace(static_cast<unsigned char>(text[skip]))) ++skip;
    if (skip > 0)
        std::memmove(text, text + skip, std::strlen(text + skip) + 1);
}

void dump_liveconfigReq(const liveConfReq *req) {
    static const char fn[] = "dump_liveconfigReq";
    if (!logClassFlags[LC2_LIVECONF])
        return;
    if (req == nullptr) {
        logMessage(LOG_DEBUG, "%s: recieving a NULL Live Reconfig request", fn);
        return;
    }
    logMessage(LOG_DEBUG, "%s: recieving a Live Reconfig request", fn);
    logMessage(LOG_DEBUG, "%s: identity = %s (%s)", fn, orNullName(req->identity),
               LiC_objectTypeName(req->object_type));
    logMessage(LOG_DEBUG, "%s: action = %s", fn, LiC_actionName(req->actions, req->object_type));
    logMessage(LOG_DEBUG, "%s: key-value string = %s", fn, orNullName(req->key_value));
    logMessage(LOG_DEBUG, "%s: comments string = %s", fn, orNullName(req->comments));
    logMessage(LOG_DEBUG, "%s: seq number = [%d]", fn, req->seqNumber);
}

void LiC_setResultMode(int mode) {
    liveResultMode = mode;
}

int LiC_getResultMode() {
    return liveResultMode;
}

void freeupZqvLiveConf(zqvLiveConfReply *reply) {
    if (reply == nullptr)
        return;
    std::free(reply->text);
    reply->text = nullptr;
    if (reply->count <= 0)
        return;
    if (reply->keys == nullptr || reply->values == nullptr) {
        logMessage(LOG_ERR, "%s: invalid parameter: %d entries without their keys or values",
                   "freeupZqvLiveConf", reply->count);
        return;
    }
    for (int i = 0; i < reply->count; ++i) {
        std::free(reply->keys[i]);
        std::free(reply->values[i]);
    }
    std::free(reply->keys);
    std::free(reply->values);
    reply->keys = nullptr;
    reply->values = nullptr;
    reply->count = 0;
}
