// The resource table: built-in rows, lookup by name, predefined external
// resources and ZAN_PREDEFINED_RESOURCES.
#include "baselib/conf/resources.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/conf/params.h"
#include "baselib/conf/shared_file.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/str_util.h"

// clang-format off
const builtinResource builtinResources[NUM_BUILTIN_RESOURCES + 1] = {
    {"r15s", "15-second CPU run queue length", 1, 0, 0x47, 15},
    {"r1m", "1-minute CPU run queue length (alias: cpu)", 1, 0, 0x47, 15},
    {"r15m", "15-minute CPU run queue length", 1, 0, 0x47, 15},
    {"ut", "1-minute CPU utilization (0.0 to 1.0)", 1, 0, 0x7, 15},
    {"pg", "Paging rate (pages/second)", 1, 0, 0x7, 15},
    {"io", "Disk IO rate (Kbytes/second)", 1, 0, 0x7, 15},
    {"ls", "Number of login sessions (alias: login)", 1, 0, 0x7, 30},
    {"it", "Idle time (minutes) (alias: idle)", 1, 1, 0x7, 30},
    {"tmp", "Disk space in /tmp (Mbytes)", 1, 1, 0x7, 120},
    {"swp", "Available swap space (Mbytes) (alias: swap)", 1, 1, 0x7, 15},
    {"mem", "Available memory (Mbytes)", 1, 1, 0x7, 15},
    {"ncpus", "Number of CPUs", 1, 1, 0x105, 0},
    {"ndisks", "Number of local disks", 1, 1, 0x105, 0},
    {"maxmem", "Maximum memory (Mbytes)", 1, 1, 0x105, 0},
    {"maxswp", "Maximum swap space (Mbytes)", 1, 1, 0x105, 0},
    {"maxtmp", "Maximum /tmp space (Mbytes)", 1, 1, 0x105, 0},
    {"cpuf", "CPU factor", 1, 1, 0x105, 0},
    {"type", "Host type", 2, 2, 0x105, 0},
    {"model", "Host model", 2, 2, 0x105, 0},
    {"status", "Host status", 2, 2, 0x105, 0},
    {"rexpri", "Remote execution priority", 1, 2, 0x105, 0},
    {"server", "ZQV server host", 0, 2, 0x105, 0},
    {"hname", "Host name", 2, 2, 0x105, 0},
    // Components of the product family installed on a host.
    {"zqv_base", "ZQV base component", 0, 2, 0x115, 0},
    {"zqv_batch", "ZQV batch component", 0, 2, 0x115, 0},
    {"zqv_query", "ZQV job-query component", 0, 2, 0x115, 0},
    {"zqv_submit", "ZQV submission component", 0, 2, 0x115, 0},
    {"zqv_events", "ZQV event-log component", 0, 2, 0x115, 0},
    {"zqv_rsv", "ZQV reservation component", 0, 2, 0x115, 0},
    {"zqv_liveconf", "ZQV live-reconfiguration component", 0, 2, 0x115, 0},
    {"zqv_rexec", "ZQV remote-execution component", 0, 2, 0x115, 0},
    {"zqv_analytics", "ZQV analytics component", 0, 2, 0x115, 0},
    {"zqv_portal", "ZQV web-portal component", 0, 2, 0x115, 0},
    {"zqv_grid", "ZQV grid-orchestration component", 0, 2, 0x115, 0},
    {"zqv_win", "ZQV Windows support component", 0, 2, 0x115, 0},
    {"zqv_mc", "ZQV multi-cluster component", 0, 2, 0x115, 0},
    {nullptr, nullptr, 0, 0, 0, 0},
};

const builtinResource predefinedExtResources[NUM_PREDEFINED_EXT_RESOURCES + 1] = {
    {"tlu", "Time span since last update (Seconds)", 1, 0, 0x106, 15},
    {"llu", "Last date and time of HXD update (Seconds)", 1, 0, 0x106, 15},
    {"nprocs", "Number of physical processors", 1, 1, 0x105, 0},
    {"ncores", "Number of cores per physical processor", 1, 1, 0x105, 0},
    {"nthreads", "Number of threads per processor core", 1, 1, 0x105, 0},
    {"setnprocs", "Set the number of processors", 1, 1, 0x305, 0},
    {"setncores", "Set the total number of cores", 1, 1, 0x305, 0},
    {nullptr, nullptr, 0, 0, 0, 0},
};

predefinedExtResMapEnt predefinedExtResMap[NUM_PREDEFINED_EXT_RESOURCES] = {
    {"tlu", "[default]", 0},
    {"llu", "[default]", 0},
    {"nprocs", nullptr, 1},
    {"ncores", nullptr, 1},
    {"nthreads", nullptr, 1},
    {"setnprocs", nullptr, 0},
    {"setncores", nullptr, 0},
};
// clang-format on

namespace {

// Rows the process-wide table can hold.
int resTableCapacity = 0;
// ZAN_PREDEFINED_RESOURCES has been applied.
bool predefinedLoaded = false;
// setnprocs or setncores was enabled.
bool procSettingOn = false;

void copyRow(resourceEntry *row, const builtinResource &src) {
    std::memset(row, 0, sizeof *row);
    copyBounded_(row->name, src.name, sizeof row->name);
    copyBounded_(row->description, src.description ? src.description : "", sizeof row->description);
    row->valueType = src.valueType;
    row->orderType = src.orderType;
    row->flags = src.flags;
    row->interval = src.interval;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

int isProcSettingEnabled() {
    return procSettingOn ? 1 : 0;
}

int getResTableCapacity() {
    return resTableCapacity;
}

void freeResTable() {
    std::free(qwzInfoRec.resTable);
    qwzInfoRec.resTable = nullptr;
    qwzInfoRec.nRes = 0;
    qwzInfoRec.numIndx = 0;
    qwzInfoRec.numUsrIndx = 0;
    resTableCapacity = 0;
}

int initResTable() {
    auto *table = static_cast<resourceEntry *>(
        std::malloc(sizeof(resourceEntry) * static_cast<size_t>(RES_TABLE_INITIAL_SIZE)));
    if (table == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", "initResTable", "malloc");
        return -1;
    }
    int n = 0;
    int dynamic = 0;
    for (; builtinResources[n].name != nullptr; ++n) {
        copyRow(&table[n], builtinResources[n]);
        if (builtinResources[n].flags & RESF_DYNAMIC)
            ++dynamic;
    }
    qwzInfoRec.resTable = table;
    qwzInfoRec.nRes = n;
    qwzInfoRec.numIndx = dynamic;
    qwzInfoRec.numUsrIndx = 0;
    resTableCapacity = RES_TABLE_INITIAL_SIZE;
    return 0;
}

resourceEntry *nextResourceRow(qwzInfo *info) {
    if (info == nullptr || info->nRes < 0)
        return nullptr;
    // The process-wide table doubles; any other table (a private copy) is
    // sized exactly and grows by one row.
    bool global = info == &qwzInfoRec;
    int capacity = global ? resTableCapacity : info->nRes;
    if (info->resTable == nullptr)
        capacity = 0;
    if (info->nRes >= capacity) {
        int wanted =
            global ? (capacity > 0 ? capacity * 2 : RES_TABLE_INITIAL_SIZE) : info->nRes + 1;
        auto *grown = static_cast<resourceEntry *>(
            std::realloc(info->resTable, sizeof(resourceEntry) * static_cast<size_t>(wanted)));
        if (grown == nullptr)
            return nullptr;
        info->resTable = grown;
        if (global)
            resTableCapacity = wanted;
    }
    resourceEntry *row = &info->resTable[info->nRes];
    std::memset(row, 0, sizeof *row);
    return row;
}

int findResource(const char *name) {
    if (name == nullptr || qwzInfoRec.resTable == nullptr)
        return -1;
    for (int i = 0; i < qwzInfoRec.nRes; ++i) {
        if (std::strcmp(qwzInfoRec.resTable[i].name, name) == 0)
            return i;
    }
    return -1;
}

int splitBlankWords(char *text, int *count, char ***words, int limit) {
    if (count)
        *count = 0;
    if (words)
        *words = nullptr;
    if (text == nullptr || words == nullptr || limit < 1)
        return 0;
    size_t len = std::strlen(text);
    size_t room = len / 2 + 1;
    if (room > static_cast<size_t>(limit))
        room = static_cast<size_t>(limit);
    auto **array = static_cast<char **>(std::malloc(room * sizeof(char *)));
    if (array == nullptr)
        return 0;
    int n = 0;
    if (len == 0) {
        array[n++] = text;
    } else {
        char *p = text;
        while (static_cast<size_t>(n) < room) {
            while (*p != '\0' && isBlank(*p)) ++p;
            if (*p == '\0')
                break;
            array[n++] = p;
            while (*p != '\0' && !isBlank(*p)) ++p;
            if (*p == '\0')
                break;
            *p++ = '\0';
        }
    }
    *words = array;
    if (count)
        *count = n;
    return n;
}

void loadPredefinedResSetting() {
    if (predefinedLoaded)
        return;
    predefinedLoaded = true;
    const char *value = baseParams[BP_ZAN_PREDEFINED_RESOURCES].value;
    if (value == nullptr)
        return;
    std::string text(value, strnlen(value, 1023));
    bool matched = false;
    char **words = nullptr;
    int n = 0;
    if (!text.empty())
        splitBlankWords(text.data(), &n, &words, 256);
    for (int w = 0; w < n; ++w) {
        for (int r = 0; r < NUM_PREDEFINED_EXT_RESOURCES; ++r) {
            if (strcasecmp(predefinedExtResources[r].name, words[w]) != 0)
                continue;
            predefinedExtResMap[r].enabled = 1;
            matched = true;
            if (std::strcmp(predefinedExtResources[r].name, "setnprocs") == 0 ||
                std::strcmp(predefinedExtResources[r].name, "setncores") == 0)
                procSettingOn = true;
        }
    }
    std::free(words);
    if (!matched && (logClassMask & LC_EXEC))
        logMessage(LOG_DEBUG, "There is no valid predefined resource in ZAN_PREDEFINED_RESOURCES");
}

int isPredefinedExtRes(const char *name) {
    loadPredefinedResSetting();
    if (name == nullptr)
        return 0;
    for (int r = 0; r < NUM_PREDEFINED_EXT_RESOURCES; ++r) {
        if (std::strcmp(predefinedExtResources[r].name, name) == 0)
            return predefinedExtResMap[r].enabled &&
                           !(predefinedExtResources[r].flags & RESF_MAP_ALLOWED)
                       ? 1
                       : 0;
    }
    return 0;
}

int qwz_addBuiltInExtRes() {
    for (int r = 0; r < NUM_PREDEFINED_EXT_RESOURCES; ++r) {
        if (!predefinedExtResMap[r].enabled)
            continue;
        const builtinResource &src = predefinedExtResources[r];
        if (findResource(src.name) >= 0) {
            logMessage(LOG_WARNING,
                       "%s: resource %s has defined in external resource, xhxd will override "
                       "predefined external resource",
                       "qwz_addBuiltInExtRes", src.name);
            continue;
        }
        resourceEntry *row = nextResourceRow(&qwzInfoRec);
        if (row == nullptr) {
            logMessage(LOG_ERR, "%s: %s() failed, %m.", "qwz_addBuiltInExtRes", "realloc");
            break;
        }
        copyRow(row, src);
        row->flags = RESF_GLOBAL;
        if (row->interval > 0 && row->valueType == RES_NUMERIC) {
            row->flags |= RESF_DYNAMIC;
            ++qwzInfoRec.numIndx;
            ++qwzInfoRec.numUsrIndx;
        }
        ++qwzInfoRec.nRes;
    }
    return 1;
}
