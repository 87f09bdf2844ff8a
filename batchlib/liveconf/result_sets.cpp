// Applying an accepted live change request to the configuration model and
// the result-set records of the requests.
#include "batchlib/liveconf/result_sets.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/str_util.h"
#include "batchlib/liveconf/conf_files.h"
#include "batchlib/liveconf/model_edits.h"
#include "batchlib/liveconf/persist_state.h"
#include "batchlib/liveconf/value_layout.h"

namespace {

// Owns its records. It is null until LiC_initResultSet succeeds, and LiC_recordReq refuses
// requests until then.
linkedList *resultSet = nullptr;

}  // namespace

linkedList *LiC_getResultSet() {
    return resultSet;
}

// Deep copy: the caller keeps its own request and frees the result with LiC_freeLiveConfReq.
liveConfReq *copyLiveConfReq(const liveConfReq *req) {
    static const char fn[] = "copyLiveConfReq";
    if (req == nullptr)
        return nullptr;
    auto *copy = static_cast<liveConfReq *>(std::calloc(1, sizeof(liveConfReq)));
    if (copy == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed.", fn, "calloc");
        return nullptr;
    }
    copy->actions = req->actions;
    copy->object_type = req->object_type;
    const char *const texts[] = {req->identity, req->key_value, req->comments};
    char **const slots[] = {&copy->identity, &copy->key_value, &copy->comments};
    for (int i = 0; i < 3; ++i) {
        // Null texts stay null in the copy. The zeroed allocation lets a half-filled copy be freed
        // when a later text fails.
        if (texts[i] != nullptr && (*slots[i] = putstr_(texts[i])) == nullptr) {
            logMessage(LOG_ERR, "%s: %s() failed.", fn, "calloc");
            LiC_freeLiveConfReq(copy);
            return nullptr;
        }
    }
    return copy;
}

void LiC_clearLiveConfReq(liveConfReq *req) {
    if (req == nullptr)
        return;
    std::free(req->identity);
    std::free(req->key_value);
    std::free(req->comments);
    // Nulling the pointers makes a second clear harmless. The struct itself is left to its owner,
    // so this also suits a request that was not allocated on its own.
    req->identity = req->key_value = req->comments = nullptr;
}

void LiC_freeLiveConfReq(liveConfReq *req) {
    LiC_clearLiveConfReq(req);
    std::free(req);
}

// Frees the strings only, since entries live inside a result array that is freed as a whole.
void LiC_clearResultEntry(LiC_resultEntry *entry) {
    if (entry == nullptr)
        return;
    std::free(entry->identity);
    std::free(entry->keyValues);
    std::free(entry->impactedFile);
    entry->identity = entry->keyValues = entry->impactedFile = nullptr;
}

// Empties the record but does not free rec itself. The count keeps its value; the null results
// pointer is what stops a second call from walking the entries.
void freeLiveConfHistRec(liveConfHistRec *rec) {
    if (rec == nullptr)
        return;
    std::free(rec->version);
    std::free(rec->user);
    LiC_freeLiveConfReq(rec->request);
    for (int i = 0; rec->results != nullptr && i < rec->numResult; ++i)
        LiC_clearResultEntry(&rec->results[i]);
    std::free(rec->results);
    std::free(rec->reserved);
    rec->version = rec->user = rec->reserved = nullptr;
    rec->request = nullptr;
    rec->results = nullptr;
}

// A repeated call discards the old records without flushing them, so unsaved results must be
// flushed beforehand.
int LiC_initResultSet(const char *name) {
    if (resultSet != nullptr) {
        for (auto *r = LiC_first<LiC_resultSetRec>(resultSet); r != nullptr;) {
            // The successor is read before the record is unlinked and freed; afterwards its links
            // are gone.
            auto *next = LiC_next(resultSet, r);
            listRemoveEntry(resultSet, LiC_link(r));
            LiC_freeResultSetRec(r);
            r = next;
        }
        listDestroy(resultSet, nullptr);
    }
    resultSet = listCreate(name);
    return resultSet != nullptr ? 0 : -1;
}

LiC_resultSetRec *LiC_recordReq(liveConfReq *req) {
    static const char fn[] = "LiC_recordReq";
    if (resultSet == nullptr || req == nullptr)
        return nullptr;
    auto *rec = static_cast<LiC_resultSetRec *>(std::calloc(1, sizeof(LiC_resultSetRec)));
    if (rec == nullptr || (rec->request = copyLiveConfReq(req)) == nullptr) {
        std::free(rec);
        logMessage(LOG_ERR, "%s: %s() failed.", fn, "calloc");
        return nullptr;
    }
    // New records go to the back, while LiC_confMappingReq works on the first record.
    // LiC_dropLastResultSetRec takes from the back and so undoes the latest call.
    listInsertEntryAtBack(resultSet, LiC_link(rec));
    if (logClassOn(LC_EXEC | LC_TRACE))
        dumpLiCPsis_ResultSet(fn);
    return rec;
}

void LiC_removeResultSetRec(LiC_resultSetRec *rec) {
    if (rec == nullptr || resultSet == nullptr)
        return;
    listRemoveEntry(resultSet, LiC_link(rec));
    LiC_freeResultSetRec(rec);
}

void LiC_dropLastResultSetRec() {
    LiC_removeResultSetRec(LiC_last<LiC_resultSetRec>(resultSet));
}

// Returns a new string the caller frees, or null when the item, the key or the value text is
// missing.
char *LiC_getItemAttrValue(int objectType, const char *name, const char *key) {
    LiC_itemEntry *item = LiC_findItemByName(objectType, name);
    LiC_itemInfoEntry *begin = nullptr, *end = nullptr;
    if (item == nullptr || LiC_findEntryFromItem(item, key, &begin, &end) != 0)
        return nullptr;
    linkedList *list = item->valueList;
    // In a section of format 'H' a FAIRSHARE value may go on past the end the lookup gave. The end
    // moves to the last value entry before the next key, so that the whole value is joined.
    if (std::strcmp(key, "FAIRSHARE") == 0 && item->section->format == 'H') {
        for (auto *e = LiC_next(list, end); e != nullptr && e->type != LIC_TOK_KEY;
             e = LiC_next(list, e))
            if (LiC_isValueEntry(e))
                end = e;
    }
    // The stop entry is exclusive. When the value runs to the end of the list, the list header
    // itself serves as the stop.
    LiC_itemInfoEntry *stop = LiC_next(list, end);
    char *joined = LiC_getStringFromItemInfoEntry(
        begin, stop != nullptr ? stop : reinterpret_cast<LiC_itemInfoEntry *>(list));
    if (joined == nullptr)
        return nullptr;
    int len = 0;
    const char *start = LiC_trimName(joined, &len);
    char *value = nullptr;
    if (start != nullptr) {
        value = static_cast<char *>(std::malloc(static_cast<std::size_t>(len) + 1));
        if (value != nullptr) {
            std::memcpy(value, start, static_cast<std::size_t>(len));
            value[len] = '\0';
        }
    }
    std::free(joined);
    return value;
}

// Joins continued lines for the history: a backslash followed by blanks is dropped together with
// all those blanks. For example, "a \", a line end and two spaces before "b" become "a b". A
// backslash before any other character stays.
char *LiC_queryItemAttrValue4Hist(int objectType, const char *name, const char *key) {
    char *value = LiC_getItemAttrValue(objectType, name, key);
    if (value == nullptr)
        return nullptr;
    std::string out;
    for (const char *p = value; *p != '\0'; ++p) {
        if (*p == '\\' && LiC_isSpace(static_cast<unsigned char>(p[1]))) {
            while (LiC_isSpace(static_cast<unsigned char>(p[1]))) ++p;
            continue;
        }
        out += *p;
    }
    std::free(value);
    char *copy = putstr_(out.c_str());
    if (copy == nullptr)
        logMessage(LOG_ERR, "%s: %s() failed.", "LiC_queryItemAttrValue4Hist", "calloc");
    return copy;
}

// Appends one entry to the record. For most requests the values come from the model, not from the
// request, so it must run after LiC_applyAction to show the new state.
int LiC_collectResults(LiC_resultSetRec *rec, liveConfReq *req, sectKey *keyTable,
                       std::int64_t stamp, const char *caller) {
    static const char fn[] = "LiC_collectResults";
    if (logClassOn(LC_EXEC | LC_TRACE))
        dumpLiCPsis_ResultSet("Before LiC_collectResults");
    if (rec == nullptr)
        rec = LiC_first<LiC_resultSetRec>(resultSet);
    if (rec == nullptr || req == nullptr)
        return -1;
    // Grows by one entry per call. On failure the old array is still valid and the count is
    // unchanged.
    auto *grown = static_cast<LiC_resultEntry *>(std::realloc(
        rec->results, static_cast<std::size_t>(rec->resultCount + 1) * sizeof(LiC_resultEntry)));
    if (grown == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed.", fn, "realloc");
        return -1;
    }
    rec->results = grown;
    LiC_resultEntry &entry = rec->results[rec->resultCount++];
    // realloc leaves the added entry uninitialized, and LiC_setKeyValues builds on the keyValues
    // pointer, which must start as null.
    std::memset(&entry, 0, sizeof entry);
    entry.object = req->object_type;
    entry.identity = putstr_(req->identity);
    // Actions 0 and 1 are both recorded as 2; other actions keep their number.
    entry.action = req->actions == 0 || req->actions == 1 ? 2 : req->actions;
    for (int i = 0; keyTable != nullptr && keyTable[i].key != nullptr; ++i) {
        if (keyTable[i].value == nullptr)
            continue;
        const char *key = keyTable[i].key;
        char *current = nullptr;
        // For action 3 on object type 14 the request's own values are recorded, with "-" standing
        // for an empty one, and the model is not asked.
        if (req->actions == 3 && req->object_type == 14) {
            LiC_setKeyValues(&entry.keyValues, key,
                             keyTable[i].value[0] != '\0' ? keyTable[i].value : "-");
            continue;
        }
        // Keys containing NAME anywhere are left out except under action 3.
        if (req->actions != 3 && std::strstr(key, "NAME") != nullptr)
            continue;
        current = LiC_queryItemAttrValue4Hist(req->object_type, req->identity, key);
        LiC_setKeyValues(&entry.keyValues, key, current != nullptr ? current : "-");
        std::free(current);
    }
    LiC_objectConf *conf = LiC_getObjectConf(req->object_type);
    if (conf == nullptr) {
        // The entry added above stays in the record, with no impacted file, although the call
        // fails.
        rec->flags |= LIC_RES_NO_CONF;
        logMessage(LOG_ERR, "%s: %s() failed.", fn, "LiC_getObjectConf");
        LiC_setInternalFailure();
        return -1;
    }
    entry.impactedFile = putstr_(conf->fileName);
    // The record keeps the latest stamp of its entries but the first non-empty caller.
    if (stamp > rec->stamp)
        rec->stamp = stamp;
    if (caller != nullptr && (rec->caller == nullptr || rec->caller[0] == '\0')) {
        std::free(rec->caller);
        rec->caller = putstr_(caller);
    }
    if (logClassOn(LC_EXEC | LC_TRACE))
        dumpLiCPsis_ResultSet("After LiC_collectResults");
    return 0;
}

// Modes 0, 1 and 2 apply the request and write the file; 3, 4 and 5 skip that. Modes 4 and 5 also
// collect no results. Then 1 and 4 mark the record succeeded, 2 and 5 mark it failed, and these
// four flush; 0 and 3 return with the record still open. An out-of-range mode such as 7 acts as 0.
int LiC_confMappingReq(sectKey *keyTable, void *, liveConfReq *req, char format, int mode) {
    static const char fn[] = "LiC_confMappingReq";
    if (!LiC_isPersistOn())
        return 0;
    if (mode < 0 || mode > 5)
        mode = 0;
    int rc = 0;
    if (mode != 3 && mode != 4 && mode != 5 && req != nullptr) {
        const bool applied = LiC_applyAction(keyTable, req, format) == 0;
        if (!applied) {
            LiC_setInternalFailure();
            logMessage(LOG_WARNING,
                       "%s: Failed to handle request. actions<%d>, object_type<%d>, identity<%s>, "
                       "key_value<%s>",
                       fn, req->actions, req->object_type,
                       req->identity != nullptr ? req->identity : "",
                       req->key_value != nullptr ? req->key_value : "");
            // A failure turns the mode into 2, so even a mode 0 call is collected, marked failed
            // and flushed at once, and returns -1.
            mode = 2;
            rc = -1;
        }
        LiC_objectConf *conf = LiC_getObjectConf(req->object_type);
        if (conf == nullptr) {
            logMessage(LOG_ERR, "%s: %s() failed.", fn, "LiC_getObjectConf");
            LiC_setInternalFailure();
            mode = 2;
            rc = -1;
        } else if (applied && LiC_writeBackConfFile(conf) != 0) {
            const char *dir = LiC_getWorkingDir();
            const std::string path =
                dir != nullptr ? std::string(dir) + "/" + conf->fileName
                               : std::string(conf->fileName != nullptr ? conf->fileName : "");
            logMessage(LOG_ERR, "%s: dump file failed. file name:<%s>", fn, path.c_str());
            mode = 2;
            rc = -1;
        }
    }
    // Results are collected even after a failure, so the record shows which request failed.
    LiC_resultSetRec *rec = LiC_first<LiC_resultSetRec>(resultSet);
    if (mode != 4 && mode != 5 && rec != nullptr && req != nullptr)
        LiC_collectResults(rec, req, keyTable, LiC_getRequestStamp(), LiC_getRequesterName());
    if (mode == 1 || mode == 4)
        rec != nullptr ? void(rec->flags |= LIC_RES_SUCCEEDED) : void();
    else if (mode == 2 || mode == 5)
        rec != nullptr ? void(rec->flags |= LIC_RES_FAILED) : void();
    else
        return rc;
    // A failed flush makes the call return -1 even when the change itself was applied and written.
    if (LiC_flushResultSet(0) != 0)
        rc = -1;
    return rc;
}
