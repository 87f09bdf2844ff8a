// Job IDs, sorted circular id lists, id/value lists, key/value arrays,
// integer-array helpers, hash-table wrappers and allocated-host lists.
#include "batchlib/records/id_lists.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "batchlib/records/zjq_errno.h"

// ---- Job IDs ----

char *jobIdToStrBuf(std::int64_t jobId, char *buf) {
    int number = 0;
    int index = 0;
    unpackJobId64(jobId, &number, &index);
    if (index != 0) {
        std::snprintf(buf, JOBID_STR_LEN, "%d[%d]", number, index);
    } else {
        std::snprintf(buf, JOBID_STR_LEN, "%d", number);
    }
    return buf;
}

char *jobIdToStr(std::int64_t jobId) {
    static char text[JOBID_STR_LEN];
    return jobIdToStrBuf(jobId, text);
}

char *llongToStrBuf(std::int64_t value, char *buf) {
    std::snprintf(buf, JOBID_STR_LEN, "%" PRId64, value);
    return buf;
}

char *llongToStr(std::int64_t value) {
    static char text[JOBID_STR_LEN];
    return llongToStrBuf(value, text);
}

// ---- Sorted circular id lists ----

idListNode *newIdList(int ascending) {
    auto *head = static_cast<idListNode *>(std::malloc(sizeof(idListNode)));
    if (head == nullptr) {
        return nullptr;
    }
    head->id = ascending;
    head->next = head;
    head->prev = head;
    return head;
}

int insertIdList(idListNode *head, int id) {
    if (head == nullptr) {
        return -1;
    }
    idListNode *pos = head->next;
    for (; pos != head; pos = pos->next) {
        if (pos->id == id) {
            return 0;
        }
        if (head->id != 0 ? pos->id > id : pos->id < id) {
            break;
        }
    }
    auto *node = static_cast<idListNode *>(std::malloc(sizeof(idListNode)));
    if (node == nullptr) {
        return -1;
    }
    node->id = id;
    node->next = pos;
    node->prev = pos->prev;
    pos->prev->next = node;
    pos->prev = node;
    return 0;
}

idListNode *nextIdList(idListNode *head, idListNode *node, int *id) {
    if (head == nullptr || node == nullptr || node->next == head) {
        return nullptr;
    }
    idListNode *next = node->next;
    if (id != nullptr) {
        *id = next->id;
    }
    return next;
}

void freeIdList(idListNode *head) {
    if (head == nullptr) {
        return;
    }
    idListNode *node = head->next;
    while (node != head) {
        idListNode *next = node->next;
        std::free(node);
        node = next;
    }
    std::free(head);
}

int getIdListMin(idListNode *head, int *id) {
    if (head == nullptr || head->next == head) {
        return -1;
    }
    if (id != nullptr) {
        *id = head->id != 0 ? head->next->id : head->prev->id;
    }
    return 0;
}

int getIdListMax(idListNode *head, int *id) {
    if (head == nullptr || head->next == head) {
        return -1;
    }
    if (id != nullptr) {
        *id = head->id != 0 ? head->prev->id : head->next->id;
    }
    return 0;
}

int countIdList(idListNode *head) {
    if (head == nullptr) {
        return 0;
    }
    int count = 0;
    for (idListNode *node = head->next; node != head; node = node->next) {
        count++;
    }
    return count;
}

// ---- id/value lists ----

void addIdValuePair(idValueList **list, unsigned int id, const char *value) {
    if (list == nullptr) {
        return;
    }
    if (logClassMask & LC_TRACE) {
        logMessage(LOG_DEBUG3, "adding value pair with id:%d, value:<%s>", static_cast<int>(id),
                   value != nullptr ? value : "");
    }
    char *copy = putstr_(value);
    if (copy == nullptr) {
        return;
    }
    idValueList *l = *list;
    if (l != nullptr) {
        for (int i = 0; i < l->count; i++) {
            if (l->ids[i] == id) {
                std::free(l->values[i]);
                l->values[i] = copy;
                return;
            }
        }
    }
    bool created = false;
    if (l == nullptr) {
        l = static_cast<idValueList *>(std::calloc(1, sizeof(idValueList)));
        if (l == nullptr) {
            std::free(copy);
            return;
        }
        created = true;
    }
    std::size_t n = static_cast<std::size_t>(l->count) + 1;
    auto *ids = static_cast<unsigned int *>(std::realloc(l->ids, n * sizeof(unsigned int)));
    if (ids != nullptr) {
        l->ids = ids;
    }
    auto *values = ids != nullptr
                       ? static_cast<char **>(std::realloc(l->values, n * sizeof(char *)))
                       : nullptr;
    if (values == nullptr) {
        // The ids array may have grown; its extra slot is unused while count stays.
        std::free(copy);
        if (created) {
            std::free(l->ids);
            std::free(l);
        }
        return;
    }
    l->values = values;
    l->ids[l->count] = id;
    l->values[l->count] = copy;
    l->count++;
    *list = l;
}

void removeIdValuePair(idValueList **list, unsigned int id) {
    if (list == nullptr || *list == nullptr) {
        return;
    }
    if (logClassMask & LC_TRACE) {
        logMessage(LOG_DEBUG, "removing value pair with id:%d", static_cast<int>(id));
    }
    idValueList *l = *list;
    for (int i = 0; i < l->count; i++) {
        if (l->ids[i] != id) {
            continue;
        }
        std::free(l->values[i]);
        int last = l->count - 1;
        l->ids[i] = l->ids[last];
        l->values[i] = l->values[last];
        l->count = last;
        if (last == 0) {
            std::free(l->ids);
            std::free(l->values);
            l->ids = nullptr;
            l->values = nullptr;
        } else {
            // Shrinking cannot lose data; a failed shrink keeps the larger block.
            auto *ids = static_cast<unsigned int *>(
                std::realloc(l->ids, static_cast<std::size_t>(last) * sizeof(unsigned int)));
            if (ids != nullptr) {
                l->ids = ids;
            }
            auto *values = static_cast<char **>(
                std::realloc(l->values, static_cast<std::size_t>(last) * sizeof(char *)));
            if (values != nullptr) {
                l->values = values;
            }
        }
        break;
    }
    if (l->count == 0) {
        std::free(l->ids);
        std::free(l->values);
        std::free(l);
        *list = nullptr;
    }
}

char *findIdValue(const idValueList *list, unsigned int id) {
    if (list == nullptr) {
        return nullptr;
    }
    for (int i = 0; i < list->count; i++) {
        if (list->ids[i] == id) {
            return list->values[i];
        }
    }
    return nullptr;
}

void freeIdValueList(idValueList **list) {
    if (list == nullptr || *list == nullptr) {
        return;
    }
    idValueList *l = *list;
    if (l->values != nullptr) {
        for (int i = 0; i < l->count; i++) {
            std::free(l->values[i]);
        }
    }
    std::free(l->values);
    std::free(l->ids);
    std::free(l);
    *list = nullptr;
}

idValueList *copyIdValueList(const idValueList *list) {
    if (list == nullptr) {
        return nullptr;
    }
    auto *copy = static_cast<idValueList *>(std::calloc(1, sizeof(idValueList)));
    if (copy == nullptr || list->count <= 0) {
        return copy;
    }
    std::size_t n = static_cast<std::size_t>(list->count);
    copy->ids = static_cast<unsigned int *>(std::calloc(n, sizeof(unsigned int)));
    copy->values = static_cast<char **>(std::calloc(n, sizeof(char *)));
    if (copy->ids == nullptr || copy->values == nullptr) {
        freeIdValueList(&copy);
        return nullptr;
    }
    copy->count = list->count;
    for (int i = 0; i < list->count; i++) {
        copy->ids[i] = list->ids[i];
        copy->values[i] = putstr_(list->values[i]);
        if (copy->values[i] == nullptr) {
            freeIdValueList(&copy);
            return nullptr;
        }
    }
    return copy;
}

void setHardMemLimit(idValueList **list) {
    addIdValuePair(list, IDV_HARD_MEM_LIMIT, "Y");
}

void clearHardMemLimit(idValueList **list) {
    addIdValuePair(list, IDV_HARD_MEM_LIMIT, "N");
}

int isHardMemLimit(const idValueList *list) {
    const char *value = findIdValue(list, IDV_HARD_MEM_LIMIT);
    return value != nullptr && std::strcmp(value, "Y") == 0 ? 1 : 0;
}

// ---- Key/value arrays ----

int appendKeyValue(keyVal **array, int *count, const char *key, const char *value) {
    if (array == nullptr || count == nullptr || key == nullptr || value == nullptr) {
        return -1;
    }
    char *k = putstr_(key);
    char *v = putstr_(value);
    if (k == nullptr || v == nullptr) {
        std::free(k);
        std::free(v);
        return -1;
    }
    int n = *array == nullptr ? 0 : *count;
    auto *grown = static_cast<keyVal *>(
        std::realloc(*array, (static_cast<std::size_t>(n) + 1) * sizeof(keyVal)));
    if (grown == nullptr) {
        std::free(k);
        std::free(v);
        return -1;
    }
    grown[n].key = k;
    grown[n].value = v;
    *array = grown;
    *count = n + 1;
    return 0;
}

int mergeKeyValue(keyVal **array, int *count, const char *key, const char *value) {
    if (array == nullptr || count == nullptr || key == nullptr || value == nullptr ||
        *array == nullptr || *count <= 0) {
        return -1;
    }
    for (int i = 0; i < *count; i++) {
        keyVal &entry = (*array)[i];
        if (entry.key == nullptr || std::strcmp(entry.key, key) != 0) {
            continue;
        }
        char *copy = strdup(value);
        if (copy == nullptr) {
            logMessage(LOG_ERR, "%s: %s() failed, %m.", "mergeKeyValue", "strdup");
            zjqerrno = ZJQE_NO_MEM;
            return -1;
        }
        std::free(entry.value);
        entry.value = copy;
        return 0;
    }
    return appendKeyValue(array, count, key, value);
}

int removeKeyValue(keyVal **array, int *count, const char *key) {
    if (array == nullptr || count == nullptr || key == nullptr || *array == nullptr ||
        *count <= 0) {
        return -1;
    }
    int found = -1;
    for (int i = 0; i < *count; i++) {
        if ((*array)[i].key != nullptr && std::strcmp((*array)[i].key, key) == 0) {
            found = i;
            break;
        }
    }
    if (found < 0) {
        return 0;
    }
    keyVal *old = *array;
    if (*count == 1) {
        std::free(old[0].key);
        std::free(old[0].value);
        std::free(old);
        *array = nullptr;
        *count = 0;
        return 0;
    }
    auto *fresh =
        static_cast<keyVal *>(std::calloc(static_cast<std::size_t>(*count) - 1, sizeof(keyVal)));
    if (fresh == nullptr) {
        return -1;
    }
    for (int i = 0, j = 0; i < *count; i++) {
        if (i != found) {
            fresh[j++] = old[i];
        }
    }
    std::free(old[found].key);
    std::free(old[found].value);
    std::free(old);
    *array = fresh;
    *count -= 1;
    return 0;
}

int freeKeyValueArray(keyVal *array, int count) {
    if (array == nullptr || count <= 0) {
        return -1;
    }
    for (int i = 0; i < count; i++) {
        std::free(array[i].key);
        std::free(array[i].value);
        array[i].key = nullptr;
        array[i].value = nullptr;
    }
    return 0;
}

int findKeyValue(keyVal *array, int count, const char *key, char **value) {
    if (array == nullptr || count <= 0 || key == nullptr || value == nullptr) {
        return -1;
    }
    *value = nullptr;
    for (int i = 0; i < count; i++) {
        if (array[i].key != nullptr && std::strcmp(array[i].key, key) == 0) {
            *value = array[i].value;
            break;
        }
    }
    return 0;
}

keyVal *copyKeyValuePair(const keyVal *array, int count) {
    if (array == nullptr || count <= 0) {
        return nullptr;
    }
    auto *copy =
        static_cast<keyVal *>(std::calloc(static_cast<std::size_t>(count), sizeof(keyVal)));
    if (copy == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed.", "copyKeyValuePair", "calloc");
        return nullptr;
    }
    for (int i = 0; i < count; i++) {
        copy[i].key = putstr_(array[i].key);
        copy[i].value = putstr_(array[i].value);
        if (copy[i].key == nullptr || copy[i].value == nullptr) {
            logMessage(LOG_ERR, "%s: %s() failed.", "copyKeyValuePair", "putstr_");
            freeKeyValueArray(copy, i + 1);
            std::free(copy);
            return nullptr;
        }
    }
    return copy;
}

int dupKeyValueArray(keyVal **dst, int *dstCount, const keyVal *src, int srcCount) {
    if (dst == nullptr || dstCount == nullptr || *dst != nullptr || *dstCount != 0 ||
        src == nullptr || srcCount <= 0) {
        return -1;
    }
    for (int i = 0; i < srcCount; i++) {
        if (src[i].key == nullptr || src[i].value == nullptr) {
            return -1;
        }
    }
    keyVal *copy = copyKeyValuePair(src, srcCount);
    if (copy == nullptr) {
        return -1;
    }
    *dst = copy;
    *dstCount = srcCount;
    return 0;
}

int replaceKeyValueArray(keyVal **dst, int *dstCount, const keyVal *src, int srcCount) {
    if (dst == nullptr || dstCount == nullptr) {
        return -1;
    }
    if (*dst != nullptr && *dstCount != 0) {
        freeKeyValueArray(*dst, *dstCount);
        std::free(*dst);
        *dst = nullptr;
        *dstCount = 0;
    }
    if (src != nullptr && srcCount > 0) {
        return dupKeyValueArray(dst, dstCount, src, srcCount);
    }
    return -1;
}

namespace {

struct JobCtrlKeys {
    int action;
    const char *reasonKey;
    const char *hostKey;
};

const JobCtrlKeys jobCtrlKeyTable[] = {
    {JOBCTRL_ACT_KILL, "KILL_REASON", "KILL_ISSUE_HOST"},
    {JOBCTRL_ACT_SUSPEND, "SUSPEND_REASON", "SUSPEND_ISSUE_HOST"},
    {JOBCTRL_ACT_RESUME, "RESUME_REASON", "RESUME_ISSUE_HOST"},
};

const JobCtrlKeys *jobCtrlKeysOf(int action) {
    for (const JobCtrlKeys &row : jobCtrlKeyTable) {
        if (row.action == action) {
            return &row;
        }
    }
    return nullptr;
}

// The value of the last entry with the key, or null.
const char *lastValueOf(const keyVal *array, int count, const char *key) {
    const char *value = nullptr;
    for (int i = 0; i < count; i++) {
        if (array[i].key != nullptr && std::strcmp(array[i].key, key) == 0) {
            value = array[i].value != nullptr ? array[i].value : "";
        }
    }
    return value;
}

// Sets the key in the destination: merged into a non-empty array, appended
// to an empty one.
int putKey(keyVal **dst, int *dstCount, const char *key, const char *value) {
    if (*dst != nullptr && *dstCount > 0) {
        return mergeKeyValue(dst, dstCount, key, value);
    }
    return appendKeyValue(dst, dstCount, key, value);
}

void dropKey(keyVal **dst, int *dstCount, const char *key) {
    if (*dst != nullptr && *dstCount > 0) {
        removeKeyValue(dst, dstCount, key);
    }
}

}  // namespace

int setJobCtrlReasonKeys(keyVal **dst, int *dstCount, const keyVal *src, int srcCount, int action) {
    const JobCtrlKeys *keys = jobCtrlKeysOf(action);
    if (keys == nullptr || dst == nullptr || dstCount == nullptr || src == nullptr ||
        srcCount <= 0) {
        return -1;
    }
    const char *reason = lastValueOf(src, srcCount, keys->reasonKey);
    const char *host = lastValueOf(src, srcCount, keys->hostKey);
    if (reason != nullptr && host != nullptr) {
        putKey(dst, dstCount, keys->reasonKey, reason);
        putKey(dst, dstCount, keys->hostKey, host);
    } else if (reason != nullptr) {
        dropKey(dst, dstCount, keys->hostKey);
        putKey(dst, dstCount, keys->reasonKey, reason);
    } else if (host != nullptr) {
        dropKey(dst, dstCount, keys->reasonKey);
        putKey(dst, dstCount, keys->hostKey, host);
    } else {
        dropKey(dst, dstCount, keys->reasonKey);
        dropKey(dst, dstCount, keys->hostKey);
    }
    return 0;
}

// ---- Integer arrays ----

int uniqIntArray(int *array, int *length) {
    if (array == nullptr || length == nullptr || *length <= 0) {
        return 0;
    }
    int kept = 0;
    for (int i = 0; i < *length; i++) {
        bool seen = false;
        for (int j = 0; j < kept; j++) {
            if (array[j] == array[i]) {
                seen = true;
                break;
            }
        }
        if (!seen) {
            array[kept++] = array[i];
        }
    }
    int removed = kept < *length;
    *length = kept;
    return removed;
}

int isValueInSortedList(int low, int high, int count, const int *array) {
    if (count < 1 || array == nullptr) {
        return 1;
    }
    if (low != high || low < array[0] || low > array[count - 1]) {
        return 0;
    }
    // Binary search over the ascending array.
    int lo = 0;
    int hi = count - 1;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        if (array[mid] == low) {
            return 1;
        }
        if (array[mid] < low) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return 0;
}

int intGreaterCmp(const void *a, const void *b) {
    return *static_cast<const int *>(a) > *static_cast<const int *>(b) ? 1 : 0;
}

// ---- Hash-table wrappers ----

void initHashTab(hTab *table) {
    if (table != nullptr) {
        h_initTab(table, 50);
    }
}

hEnt *addNewHashEnt(hTab *table, const char *key) {
    if (table == nullptr || key == nullptr) {
        return nullptr;
    }
    int isNew = 0;
    hEnt *ent = h_addEnt_(table, key, &isNew);
    return ent != nullptr && isNew ? ent : nullptr;
}

hEnt *getHashEnt(hTab *table, const char *key) {
    if (table == nullptr || key == nullptr) {
        return nullptr;
    }
    return h_getEnt_(table, key);
}

bool removeHashEnt(hTab *table, const char *key) {
    hEnt *ent = getHashEnt(table, key);
    if (ent == nullptr) {
        return false;
    }
    ent->data = nullptr;
    h_removeEnt_(table, ent);
    return true;
}

hEnt *addNewHashEntById(hTab *table, std::int64_t id) {
    char key[JOBID_STR_LEN];
    return addNewHashEnt(table, llongToStrBuf(id, key));
}

hEnt *getHashEntById(hTab *table, std::int64_t id) {
    char key[JOBID_STR_LEN];
    return getHashEnt(table, llongToStrBuf(id, key));
}

bool removeHashEntById(hTab *table, std::int64_t id) {
    char key[JOBID_STR_LEN];
    return removeHashEnt(table, llongToStrBuf(id, key));
}

// ---- Allocated hosts ----

void copyAllocHostInfo(allocHostInfo **dst, const allocHostInfo *src) {
    if (dst == nullptr || src == nullptr) {
        return;
    }
    *dst = nullptr;
    if (src->count < 1) {
        return;
    }
    std::size_t n = static_cast<std::size_t>(src->count);
    auto *copy = static_cast<allocHostInfo *>(std::calloc(1, sizeof(allocHostInfo)));
    if (copy != nullptr) {
        copy->allocHosts = static_cast<char **>(std::calloc(n, sizeof(char *)));
        copy->numSlots = static_cast<int *>(std::calloc(n, sizeof(int)));
    }
    if (copy == nullptr || copy->allocHosts == nullptr || copy->numSlots == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", "copyAllocHostInfo", "calloc");
        freeAllocHostInfo(&copy);
        return;
    }
    copy->count = src->count;
    for (int i = 0; i < src->count; i++) {
        copy->numSlots[i] = src->numSlots != nullptr ? src->numSlots[i] : 0;
        const char *name = src->allocHosts != nullptr ? src->allocHosts[i] : nullptr;
        copy->allocHosts[i] = strdup(name != nullptr ? name : "");
        if (copy->allocHosts[i] == nullptr) {
            logMessage(LOG_ERR, "%s: %s() failed, %m.", "copyAllocHostInfo", "calloc");
            freeAllocHostInfo(&copy);
            return;
        }
    }
    *dst = copy;
}

void freeAllocHostInfo(allocHostInfo **list) {
    if (list == nullptr || *list == nullptr) {
        return;
    }
    allocHostInfo *l = *list;
    if (l->count > 0 && l->allocHosts != nullptr) {
        for (int i = 0; i < l->count; i++) {
            std::free(l->allocHosts[i]);
        }
    }
    std::free(l->allocHosts);
    std::free(l->numSlots);
    std::free(l);
    *list = nullptr;
}
