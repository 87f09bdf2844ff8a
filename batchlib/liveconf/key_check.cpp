// The check of a request's key-value string against its object type: the
// split into the object type's key table, the keys against the action,
// every value through the value checker and the object type's own check.
#include <strings.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "baselib/conf/params.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/units.h"
#include "batchlib/liveconf/key_tables.h"
#include "batchlib/liveconf/live_vocab.h"
#include "batchlib/liveconf/value_check.h"
#include "batchlib/records/live_msg.h"
#include "batchlib/records/zjq_errno.h"

namespace {

const char keyCheckFn[] = "LiC_parseCheckKeyValues";

bool keyValuesEmpty(const char *keyValues) {
    return keyValues == nullptr || *keyValues == '\0';
}

// True when the whole text is a decimal integer that fits 64 bits.
bool isPlainInt64(const char *text) {
    if (*text == '\0')
        return false;
    char *end = nullptr;
    errno = 0;
    (void)std::strtoll(text, &end, 10);
    return errno == 0 && end != text && *end == '\0';
}

// MEM, TMP and SWP of a limit given with a unit become plain numbers in the
// limit unit (TMP in MB unless ZQV_ENABLE_TMP_UNIT is "Y").  The value is
// read where it is, whatever its length; a value that does not convert is
// left for the limit check to refuse.
void normaliseLimitUnits(sectKey *keyTable) {
    for (const char *key : {"MEM", "TMP", "SWP"}) {
        const int row = findKeyIndex(keyTable, key);
        if (row < 0 || keyTable[row].value == nullptr || *keyTable[row].value == '\0' ||
            isPlainInt64(keyTable[row].value))
            continue;
        int unit = 0;  // the configured unit for limits
        if (std::strcmp(key, "TMP") == 0) {
            const char *tmpUnit = baseParams[BP_ZQV_ENABLE_TMP_UNIT].value;
            if (tmpUnit == nullptr || strcasecmp(tmpUnit, "Y") != 0)
                unit = UNIT_MB;
        }
        const std::int64_t converted = convUnitString2Int(keyTable[row].value, unit);
        if (converted < 0)
            continue;
        char number[32];
        std::snprintf(number, sizeof number, "%lld", static_cast<long long>(converted));
        char *copy = strdup(number);
        if (copy == nullptr)
            continue;  // the value stays as written
        std::free(keyTable[row].value);
        keyTable[row].value = copy;
    }
}

// "usershares" or any other case of the word becomes "USER_SHARES".
void normaliseFairShareWord(sectKey *keyTable) {
    const int row = findKeyIndex(keyTable, "FAIRSHARE");
    if (row < 0 || keyTable[row].value == nullptr)
        return;
    char *value = keyTable[row].value;
    if (strncasecmp(value, "USER_SHARES", 11) == 0)
        std::memcpy(value, "USER_SHARES", 11);
}

// The steps up to the object check; -1 on a refusal, -2 when memory ran out.
int checkKeyValues(liveConfReq *req, const LiC_objectCheckRow *row, sectKey **keyTable,
                   int clientFlag, char **replyText) {
    bool required = true;
    switch (req->actions) {
        case LIC_ACT_UPDATE:
            if ((req->object_type == LIC_OBJ_HOSTGROUP || req->object_type == LIC_OBJ_USERGROUP) &&
                keyValuesEmpty(req->key_value))
                return 0;
            break;
        case LIC_ACT_CREATE:
            if (req->identity != nullptr && std::strchr(req->identity, '#') != nullptr) {
                LiC_appendMsg(LOG_DEBUG, keyCheckFn, replyText,
                              "Cannot create or add an object with special character \"#\" ");
                return -1;
            }
            if (req->object_type == LIC_OBJ_LIMIT)
                required = req->key_value == nullptr;
            else if (req->object_type == LIC_OBJ_HOST && keyValuesEmpty(req->key_value))
                return row->check(req, nullptr, replyText, clientFlag);
            else if (req->object_type == LIC_OBJ_SERVICECLASS)
                required = false;
            break;
        case LIC_ACT_DELETE:
        case LIC_ACT_DELETE2:
            return 0;
        default:
            break;
    }
    if (required && keyValuesEmpty(req->key_value)) {
        LiC_appendMsg(LOG_DEBUG, keyCheckFn, replyText, "Key-value string required.");
        return -1;
    }

    *keyTable = row->keyTable();
    if (*keyTable == nullptr) {
        zjqerrno = ZJQE_NO_MEM;
        return -2;
    }
    if (LiC_readKeyValueString(*keyTable, req->key_value, replyText) < 0)
        return -1;
    if (req->object_type == LIC_OBJ_LIMIT)
        normaliseLimitUnits(*keyTable);
    int rowCount = 0;
    const LiC_keyActions *actions = row->actions(&rowCount);
    if (!LiC_checkKeywordsActions(actions, rowCount, *keyTable, req, replyText))
        return -1;
    if (req->object_type == LIC_OBJ_QUEUE)
        normaliseFairShareWord(*keyTable);

    bool valuesPass = true;
    for (int i = 0; (*keyTable)[i].key != nullptr; ++i) {
        const char *key = (*keyTable)[i].key;
        if ((*keyTable)[i].value == nullptr || std::strcmp(key, "GOALS") == 0 ||
            std::strcmp(key, "ACCESS_CONTROL") == 0)
            continue;
        if (LiC_checkValue(*keyTable, i, req, replyText) != 1)
            valuesPass = false;
    }
    if (valuesPass)
        return row->check(req, *keyTable, replyText, clientFlag);

    // The refused values go; the object check still adds its messages.
    for (int i = 0; (*keyTable)[i].key != nullptr; ++i)
        if (std::strstr(*replyText, (*keyTable)[i].key) != nullptr)
            LiC_clearKeyValue(*keyTable, i);
    row->check(req, *keyTable, replyText, clientFlag);
    return -1;
}

}  // namespace

int LiC_parseCheckKeyValues(liveConfReq *req, sectKey **keyTable, int clientFlag,
                            char **replyText) {
    if (keyTable != nullptr)
        *keyTable = nullptr;
    const LiC_objectCheckRow *row =
        req != nullptr ? LiC_objectCheckTable(req->object_type) : nullptr;
    int result = -1;
    if (req == nullptr || keyTable == nullptr || replyText == nullptr || *replyText == nullptr ||
        row == nullptr) {
        result = -1;
    } else if (row->keyTable == nullptr) {
        // Advance reservations, resource maps, resource reservations and the
        // second host type have no key tables here: qhubd checks their keys.
        if (logClassFlags[LC2_LIVECONF])
            logMessage(LOG_DEBUG, "%s: keys of object type <%s> are passed on unchecked",
                       keyCheckFn, LiC_objectTypeName(req->object_type));
        result = 0;
    } else {
        result = checkKeyValues(req, row, keyTable, clientFlag, replyText);
    }
    if (result == -2)
        return -1;  // no key table: zjqerrno 55
    if (result == -1)
        zjqerrno = ZJQE_LIVE_REJECTED;
    return result;
}
