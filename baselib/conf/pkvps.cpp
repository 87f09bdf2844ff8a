// Parameter collection: name and value pairs of the parameters in force.
#include "baselib/conf/pkvps.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "baselib/runtime/hash_table.h"
#include "baselib/runtime/log.h"
#include "winlib/qwz_errno.h"

namespace {

int countRows(const confParamEnt *list) {
    int n = 0;
    for (; list != nullptr && list->name != nullptr; ++list) ++n;
    return n;
}

bool addRows(PKVPs *out, const confParamEnt *list) {
    for (; list != nullptr && list->name != nullptr; ++list) {
        if (list->value == nullptr)
            continue;
        PKVP &entry = out->entries[out->count];
        entry.key = strdup(list->name);
        entry.value = strdup(list->value);
        if (entry.key == nullptr || entry.value == nullptr)
            return false;
        out->count++;
    }
    return true;
}

}  // namespace

int collect_conf_params(PKVPs *out, const confParamEnt *list) {
    if (out == nullptr) {
        logMessage(LOG_ERR, "%s failed.", "collect_conf_params()");
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    int rows = countRows(list) + countRows(baseParams);
    *out = PKVPs{};
    out->entries = static_cast<PKVP *>(std::calloc(static_cast<size_t>(rows) + 1, sizeof(PKVP)));
    if (out->entries == nullptr || !addRows(out, list) || !addRows(out, baseParams)) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", "collect_conf_params", "malloc");
        if (out->entries != nullptr) {
            // The pair being filled when memory ran out is counted too.
            PKVP &last = out->entries[out->count];
            std::free(last.key);
            std::free(last.value);
        }
        freePKVPs(out);
        qwzerrno = QWZE_MALLOC;
        return -1;
    }
    time_t now = time(nullptr);
    char stamp[64];
    const char *text = ctime_r(&now, stamp) != nullptr ? stamp : "";
    out->text = strdup(text);
    if (out->text == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", "collect_conf_params", "malloc");
        freePKVPs(out);
        qwzerrno = QWZE_MALLOC;
        return -1;
    }
    return 0;
}

void freePKVPs(PKVPs *pairs) {
    if (pairs == nullptr)
        return;
    for (int i = 0; pairs->entries != nullptr && i < pairs->count; ++i) {
        std::free(pairs->entries[i].key);
        std::free(pairs->entries[i].value);
        std::free(pairs->entries[i].extra);
    }
    std::free(pairs->entries);
    std::free(pairs->text);
    pairs->entries = nullptr;
    pairs->text = nullptr;
    pairs->count = 0;
}

int indexPKVPs(PKVPs *pairs, hTab *tab) {
    if (pairs == nullptr || tab == nullptr) {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    h_initTab(tab, 277);
    for (int i = 0; i < pairs->count; ++i) {
        PKVP &entry = pairs->entries[i];
        if (entry.key == nullptr || entry.value == nullptr)
            continue;
        int isNew = 0;
        hEnt *ent = h_addEnt_(tab, entry.key, &isNew);
        if (ent != nullptr && isNew)
            ent->data = &entry;
    }
    return 0;
}

int removePKVPKeys(const char *const *names, hTab *tab, int check) {
    if (names == nullptr || tab == nullptr) {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    if (check) {
        hEnt *ent = h_getEnt_(tab, "ZQV_ENABLE_ZAN");
        const PKVP *zan = ent != nullptr ? static_cast<const PKVP *>(ent->data) : nullptr;
        if (zan != nullptr && (zan->flags & 0x1) != 0 && zan->value != nullptr &&
            strcasecmp(zan->value, "n") == 0)
            return 0;
    }
    for (; *names != nullptr; ++names)
        if (hEnt *ent = h_getEnt_(tab, *names); ent != nullptr)
            h_removeEntKeepData_(tab, ent);
    return 0;
}

int printPKVPs(hTab *tab, const char *const *names) {
    if (tab == nullptr) {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    if (names != nullptr) {
        for (; *names != nullptr; ++names) {
            hEnt *ent = h_getEnt_(tab, *names);
            if (ent == nullptr || ent->data == nullptr)
                continue;
            const PKVP *pair = static_cast<const PKVP *>(ent->data);
            std::printf("\t%s = %s\n", pair->key, pair->value != nullptr ? pair->value : "");
        }
        return 0;
    }
    hWalk walk;
    for (hEnt *ent = h_iterFirst_(tab, &walk); ent != nullptr; ent = h_iterNext_(&walk)) {
        const PKVP *pair = static_cast<const PKVP *>(ent->data);
        if (pair != nullptr)
            std::printf("\t%s = %s\n", pair->key, pair->value != nullptr ? pair->value : "");
    }
    return 0;
}

int comparePKVPKeys(const void *a, const void *b) {
    const PKVP *x = *static_cast<PKVP *const *>(a);
    const PKVP *y = *static_cast<PKVP *const *>(b);
    int rc = std::strcmp(x->key != nullptr ? x->key : "", y->key != nullptr ? y->key : "");
    return rc < 0 ? -1 : (rc > 0 ? 1 : 0);
}

PKVP **sortPKVPs(hTab *tab, int *count) {
    if (tab == nullptr || count == nullptr) {
        qwzerrno = QWZE_BAD_ARGS;
        return nullptr;
    }
    int capacity = 100;
    int n = 0;
    auto **array =
        static_cast<PKVP **>(std::malloc(sizeof(PKVP *) * static_cast<size_t>(capacity)));
    if (array == nullptr) {
        qwzerrno = QWZE_NO_MEM;
        return nullptr;
    }
    hWalk walk;
    for (hEnt *ent = h_iterFirst_(tab, &walk); ent != nullptr; ent = h_iterNext_(&walk)) {
        if (ent->data == nullptr)
            continue;
        if (n == capacity) {
            capacity += 100;
            void *grown = std::realloc(array, sizeof(PKVP *) * static_cast<size_t>(capacity));
            if (grown == nullptr) {
                std::free(array);
                qwzerrno = QWZE_NO_MEM;
                return nullptr;
            }
            array = static_cast<PKVP **>(grown);
        }
        array[n++] = static_cast<PKVP *>(ent->data);
    }
    std::qsort(array, static_cast<size_t>(n), sizeof(PKVP *), comparePKVPKeys);
    *count = n;
    return array;
}

void printPKVPArray(PKVP **pairs, int count) {
    for (int i = 0; pairs != nullptr && i < count; ++i)
        if (pairs[i] != nullptr)
            std::printf("\t%s = %s\n", pairs[i]->key,
                        pairs[i]->value != nullptr ? pairs[i]->value : "");
}
