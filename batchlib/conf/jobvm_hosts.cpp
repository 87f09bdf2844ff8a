// Virtual-machine job hosts and predefined host-type values.
#include "batchlib/conf/jobvm_hosts.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "baselib/conf/cluster_host.h"
#include "baselib/conf/shared_file.h"
#include "baselib/runtime/log.h"
#include "batchlib/conf/hooks.h"
#include "batchlib/conf/load_thresholds.h"
#include "batchlib/conf/reader_tables.h"
#include "batchlib/conf/record_defaults.h"
#include "batchlib/records/small_parsers.h"
#include "batchlib/records/zjq_errno.h"

namespace {

hTab jobvmHosts{};
bool jobvmHostsExist = false;

struct PtileTable {
    const char *kind;
    int room;
    int count = 0;
    predefPtileEnt entries[PREDEF_MODEL_ROOM] = {};
};

PtileTable typeTable{"host type", PREDEF_TYPE_ROOM};
PtileTable modelTable{"host model", PREDEF_MODEL_ROOM};

struct HostTable {
    int count = 0;
    predefHostEnt entries[PREDEF_HOST_ROOM] = {};
};

HostTable hostTable;

bool isValidPtile(int value) {
    return value >= 1 && value <= INT_MAX - 1;
}

void logTableFull(const char *fn, const char *kind, int room, const char *name) {
    logMessage(LOG_ERR, "%s: The table of predefined %s values is full (%d entries); <%s> ignored",
               fn, kind, room, name);
}

// Appends a copy of the entry; false when the table is full or memory ran
// out (both logged).
bool appendPtile(PtileTable &table, const predefPtileEnt &entry) {
    static const char fn[] = "handlePredefinedPtile";
    if (table.count >= table.room) {
        logTableFull(fn, table.kind, table.room, entry.name);
        return false;
    }
    char *name = strdup(entry.name);
    if (name == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", fn, "strdup");
        zjqerrno = ZJQE_NO_MEM;
        return false;
    }
    table.entries[table.count++] = predefPtileEnt{name, entry.value};
    return true;
}

void clearPtiles(PtileTable &table) {
    for (int i = 0; i < table.count; i++) {
        std::free(table.entries[i].name);
        table.entries[i] = predefPtileEnt{};
    }
    table.count = 0;
}

// Copies the table into a new array for the caller: the number copied, 0
// when empty or when memory ran out.
int copyPtiles(const PtileTable &table, predefPtileEnt **out) {
    if (out == nullptr || table.count == 0)
        return 0;
    auto *copies = static_cast<predefPtileEnt *>(
        std::calloc(static_cast<std::size_t>(table.count), sizeof(predefPtileEnt)));
    if (copies == nullptr)
        return 0;
    for (int i = 0; i < table.count; i++) {
        copies[i].name = strdup(table.entries[i].name);
        copies[i].value = table.entries[i].value;
        if (copies[i].name == nullptr) {
            for (int j = 0; j < i; j++) std::free(copies[j].name);
            std::free(copies);
            return 0;
        }
    }
    *out = copies;
    return table.count;
}

void updatePtile(PtileTable &table, const predefPtileEnt &entry) {
    for (int i = 0; i < table.count; i++) {
        if (std::strcmp(table.entries[i].name, entry.name) != 0)
            continue;
        if (isValidPtile(entry.value)) {
            table.entries[i].value = entry.value;
            return;
        }
        std::free(table.entries[i].name);
        std::memmove(&table.entries[i], &table.entries[i + 1],
                     static_cast<std::size_t>(table.count - i - 1) * sizeof(predefPtileEnt));
        table.entries[--table.count] = predefPtileEnt{};
        return;
    }
    if (isValidPtile(entry.value))
        appendPtile(table, entry);
}

// A new record and name copy of a predefined row; false (logged, zjqerrno
// 55) when memory ran out.
bool copyHostEnt(const char *name, const hostInfoEnt *host, predefHostEnt *out) {
    auto *copy = static_cast<hostInfoEnt *>(std::malloc(sizeof(hostInfoEnt)));
    char *nameCopy = strdup(name);
    if (copy != nullptr && nameCopy != nullptr) {
        initHostInfoEnt(copy);
        if (host == nullptr || copyHostInfo(copy, host) == 0) {
            *out = predefHostEnt{nameCopy, copy};
            return true;
        }
    }
    logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", "predefinedThresholdTypeModel", "malloc", 256);
    std::free(copy);
    std::free(nameCopy);
    zjqerrno = ZJQE_NO_MEM;
    return false;
}

void releaseHostEnt(predefHostEnt &entry) {
    std::free(entry.name);
    freeHostInfoEnt(entry.host);
    std::free(entry.host);
    entry = predefHostEnt{};
}

int addHostEnt(const predefHostEnt &entry) {
    if (entry.name == nullptr)
        return 0;
    if (hostTable.count >= PREDEF_HOST_ROOM) {
        logTableFull("predefinedThresholdTypeModel", "host row", PREDEF_HOST_ROOM, entry.name);
        return -1;
    }
    if (!copyHostEnt(entry.name, entry.host, &hostTable.entries[hostTable.count]))
        return -1;
    hostTable.count++;
    return 0;
}

bool keeps(int value) {
    return value == PREDEF_KEEP;
}
bool keepsThreshold(float value) {
    return value == -2.0f || value == -3.0f;
}

void updateHostEnt(hostInfoEnt *stored, const hostInfoEnt *given) {
    if (!keeps(given->maxJobs))
        stored->maxJobs = given->maxJobs;
    if (!keeps(given->maxUserJobs))
        stored->maxUserJobs = given->maxUserJobs;
    if (!floatEqual(given->exitRate, -2.0f))
        stored->exitRate = given->exitRate;
    const int n = given->numLoadIndices < stored->numLoadIndices ? given->numLoadIndices
                                                                 : stored->numLoadIndices;
    for (int i = 0; i < n; i++) {
        if (given->loadSched != nullptr && stored->loadSched != nullptr &&
            !keepsThreshold(given->loadSched[i]))
            stored->loadSched[i] = given->loadSched[i];
        if (given->loadStop != nullptr && stored->loadStop != nullptr &&
            !keepsThreshold(given->loadStop[i]))
            stored->loadStop[i] = given->loadStop[i];
    }
}

// The update markers of a record that is added rather than merged become
// the undefined values.
void unmarkHostEnt(hostInfoEnt *host) {
    if (keeps(host->maxJobs))
        host->maxJobs = INT_MAX;
    if (keeps(host->maxUserJobs))
        host->maxUserJobs = INT_MAX;
    if (floatEqual(host->exitRate, -2.0f))
        host->exitRate = 2147483648.0f;
    for (float *values : {host->loadSched, host->loadStop}) {
        for (int i = 0; values != nullptr && i < host->numLoadIndices; i++) {
            if (values[i] == -2.0f)
                values[i] = 2147483648.0f;
            else if (values[i] == -3.0f)
                values[i] = -2147483648.0f;
        }
    }
}

// The CPU factor of a cluster host's model, undefined for an unlisted one.
float modelFactor(const qwzInfo *info, const clusterHostEntry &host) {
    for (int i = 0; host.hostModel != nullptr && i < info->nModels && i < MAX_HOST_MODELS; i++)
        if (std::strcmp(info->hostModels[i], host.hostModel) == 0)
            return info->cpuFactor[i];
    return 2147483648.0f;
}

}  // namespace

int isJobvmEnabled() {
    const VmJobEnabledHook hook = getVmJobEnabledHook();
    return hook != nullptr && hook() != 0 ? 1 : 0;
}

void freeJobvmHostsTab() {
    if (jobvmHostsExist)
        h_releaseTabKeepData_(&jobvmHosts);
    jobvmHostsExist = false;
}

int init_jobvmHostsTab(clusterConf *conf) {
    freeJobvmHostsTab();
    if (!isJobvmEnabled())
        return 0;
    if (conf == nullptr)
        return -1;
    for (int i = 0; i < conf->numHosts && conf->hosts != nullptr; i++) {
        clusterHostEntry &host = conf->hosts[i];
        bool carries = false;
        for (int r = 0; r < host.nRes && host.resList != nullptr && !carries; r++)
            carries = host.resList[r] != nullptr && std::strcmp(host.resList[r], "jobvm") == 0;
        if (!carries)
            continue;
        if (!jobvmHostsExist) {
            h_initTab(&jobvmHosts, 1000);
            if (jobvmHosts.buckets == nullptr) {
                logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", "init_jobvmHostsTab", "calloc", 48);
                zjqerrno = ZJQE_ERROR_97;
                return -1;
            }
            jobvmHostsExist = true;
        }
        int isNew = 0;
        hEnt *e = h_addEnt_(&jobvmHosts, host.hostName, &isNew);
        if (e != nullptr && isNew)
            e->data = &host;
    }
    return 0;
}

int isJobvmHost(const char *name) {
    return name != nullptr && *name != '\0' && jobvmHostsExist &&
                   h_getEnt_(&jobvmHosts, name) != nullptr
               ? 1
               : 0;
}

int check_if_member_is_a_jobvm(const char *group, const char *name, const char *fileName,
                               int lineNum) {
    if (!isJobvmEnabled() || group == nullptr || name == nullptr || fileName == nullptr ||
        !isJobvmHost(name))
        return 0;
    logMessage(LOG_WARNING,
               "%s: File %s at line %d: jobvm <%s> cannot be specified. Ignoring line.",
               "check_if_member_is_a_jobvm", fileName, lineNum, name);
    return 1;
}

int ac_addJobvmHost(const qwzInfo *info, const hTab *nameSet) {
    if (!isJobvmEnabled() || !jobvmHostsExist || info == nullptr)
        return 0;
    hostInfoEnt record;
    initHostInfoEnt(&record);
    record.numLoadIndices = info->numIndx;
    const std::size_t n = info->numIndx > 0 ? static_cast<std::size_t>(info->numIndx) : 1;
    record.loadSched = static_cast<float *>(std::malloc(n * sizeof(float)));
    record.loadStop = static_cast<float *>(std::malloc(n * sizeof(float)));
    if (record.loadSched == nullptr || record.loadStop == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", "ac_addJobvmHost", "malloc");
        std::free(record.loadSched);
        std::free(record.loadStop);
        zjqerrno = ZJQE_NO_MEM;
        return -1;
    }
    initLoadThresholds(info, record.loadSched, record.loadStop);
    int result = 0;
    hWalk walk;
    for (hEnt *e = h_iterFirst_(&jobvmHosts, &walk); e != nullptr; e = h_iterNext_(&walk)) {
        if (nameSet != nullptr && nameSet->buckets != nullptr &&
            h_getEnt_(nameSet, e->key) != nullptr)
            continue;
        auto *host = static_cast<clusterHostEntry *>(e->data);
        record.host = host->hostName;
        record.cpuFactor = modelFactor(info, *host);
        record.maxJobs = -1;
        if (addHost(&record, host, 0) == 0) {
            result = -1;
            break;
        }
    }
    std::free(record.loadSched);
    std::free(record.loadStop);
    return result;
}

int handlePredefinedPtile(void *entry, int action, int bits) {
    const bool types = (bits & PREDEF_HOST_TYPE) != 0;
    const bool models = (bits & PREDEF_HOST_MODEL) != 0;
    PtileTable &searched = types ? typeTable : modelTable;
    auto *ent = static_cast<predefPtileEnt *>(entry);
    switch (action) {
        case PREDEF_PTILE_ADD:
            if (ent != nullptr && ent->name != nullptr && isValidPtile(ent->value) &&
                (types || models))
                appendPtile(searched, *ent);
            break;
        case PREDEF_PTILE_GET:
            if (!types && !models)
                return 0;
            return copyPtiles(searched, static_cast<predefPtileEnt **>(entry));
        case PREDEF_PTILE_CLEAR:
            if (types)
                clearPtiles(typeTable);
            if (models)
                clearPtiles(modelTable);
            break;
        case PREDEF_PTILE_UPDATE:
            if (ent != nullptr && ent->name != nullptr)
                updatePtile(searched, *ent);
            break;
        default:
            logMessage(LOG_DEBUG, "%s:Bad action(%d), ignored.", "handlePredefinedPtile", action);
            return 0;
    }
    return models ? modelTable.count : typeTable.count;
}

int predefinedThresholdTypeModel(predefHostEnt *entry, int action, const char *typeName,
                                 const char *modelName) {
    switch (action) {
        case PREDEF_HOST_ADD:
            return entry != nullptr ? addHostEnt(*entry) : 0;
        case PREDEF_HOST_GET:
            if (entry == nullptr || (typeName == nullptr && modelName == nullptr))
                return -1;
            for (int i = hostTable.count - 1; i >= 0; i--) {
                const char *name = hostTable.entries[i].name;
                if ((typeName != nullptr && std::strcmp(name, typeName) == 0) ||
                    (modelName != nullptr && std::strcmp(name, modelName) == 0))
                    return copyHostEnt(name, hostTable.entries[i].host, entry) ? i : -1;
            }
            return -1;
        case PREDEF_HOST_CLEAR:
            for (int i = 0; i < hostTable.count; i++) releaseHostEnt(hostTable.entries[i]);
            hostTable.count = 0;
            return 0;
        case PREDEF_HOST_UPDATE:
            if (entry == nullptr || entry->name == nullptr || entry->host == nullptr)
                return 0;
            for (int i = 0; i < hostTable.count; i++) {
                if (std::strcmp(hostTable.entries[i].name, entry->name) == 0) {
                    updateHostEnt(hostTable.entries[i].host, entry->host);
                    return 0;
                }
            }
            unmarkHostEnt(entry->host);
            addHostEnt(*entry);
            return 0;
        case PREDEF_HOST_COUNT:
            return hostTable.count;
        default:
            logMessage(LOG_DEBUG, "%s:Bad action(%d), ignored.", "predefinedThresholdTypeModel",
                       action);
            return -1;
    }
}
