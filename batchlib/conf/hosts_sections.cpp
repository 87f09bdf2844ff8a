// The Host and HostPartition sections of the hosts file.
#include "batchlib/conf/hosts_sections.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "baselib/conf/cluster_host.h"
#include "baselib/conf/conf_cond.h"
#include "baselib/conf/section.h"
#include "baselib/conf/shared_file.h"
#include "baselib/conf/time_window.h"
#include "baselib/hostnames/host_cache.h"
#include "baselib/runtime/hash_table.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/units.h"
#include "batchlib/client/host_lists.h"
#include "batchlib/codec/host_info_xdr.h"
#include "batchlib/conf/file_readers.h"
#include "batchlib/conf/host_affinity.h"
#include "batchlib/conf/host_patterns.h"
#include "batchlib/conf/jobvm_hosts.h"
#include "batchlib/conf/load_thresholds.h"
#include "batchlib/conf/reader_state.h"
#include "batchlib/conf/reader_tables.h"
#include "batchlib/conf/record_defaults.h"
#include "batchlib/conf/section_messages.h"
#include "batchlib/records/zjq_errno.h"
#include "winlib/qwz_errno.h"

namespace {

const char hostSectionFn[] = "do_Hosts";

// The keys after the load-index columns, in table order.
enum HostKey {
    HK_HOST_NAME,
    HK_MXJ,
    HK_RUN_WINDOW,
    HK_MIG,
    HK_CHKPNT,
    HK_JLU,
    HK_EXIT_RATE,
    HK_DISPATCH_WINDOW,
    HK_AFFINITY,
    HK_COUNT
};
const char *const hostSectionKeyNames[HK_COUNT] = {
    "HOST_NAME", "MXJ",       "RUN_WINDOW",      "MIG",     "CHKPNT",
    "JL/U",      "EXIT_RATE", "DISPATCH_WINDOW", "AFFINITY"};

constexpr float HOST_UNDEF_FLOAT = 2147483648.0f;
// MIG is a number of minutes that still fits in seconds.
constexpr int HOST_MIG_UPPER = 35791394;
constexpr int HOST_NAME_BUFFER = 1025;

// The key table of the last call: the load-index columns, the keys above
// and the ending row.  Replaced by every call.
sectKey *hostSectionTable = nullptr;
int hostSectionIndices = 0;

bool buildHostSectionTable(const qwzInfo *info) {
    if (hostSectionTable != nullptr)
        freeKeyValues(hostSectionTable);
    std::free(hostSectionTable);
    hostSectionIndices = info->numIndx > 0 ? info->numIndx : 0;
    const int total = hostSectionIndices + HK_COUNT + 1;
    hostSectionTable =
        static_cast<sectKey *>(std::calloc(static_cast<std::size_t>(total), sizeof(sectKey)));
    if (hostSectionTable == nullptr)
        return false;
    initHostSectionKeys(hostSectionTable, nullptr, hostSectionIndices, total, info);
    for (int i = 0; i < HK_COUNT; i++) {
        hostSectionTable[hostSectionIndices + i].key = hostSectionKeyNames[i];
        hostSectionTable[hostSectionIndices + i].value = nullptr;
        hostSectionTable[hostSectionIndices + i].column = -1;
    }
    hostSectionTable[total - 1] = sectKey{nullptr, nullptr, -1};
    return true;
}

sectKey &hostKey(int which) {
    return hostSectionTable[hostSectionIndices + which];
}

// The value of a key when its column is present and the value not empty.
const char *hostKeyValue(int which) {
    const sectKey &key = hostKey(which);
    return key.column >= 0 && key.value != nullptr && key.value[0] != '\0' ? key.value : nullptr;
}

bool hostSameText(const char *a, const char *b) {
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

// The CPU factor that the shared information lists for a model.
float hostModelFactor(const qwzInfo *info, const char *model) {
    for (int i = 0; model != nullptr && i < info->nModels && i < MAX_HOST_MODELS; i++)
        if (std::strcmp(info->hostModels[i], model) == 0)
            return info->cpuFactor[i];
    return HOST_UNDEF_FLOAT;
}

// Everything one call holds: the working sets, the cluster hosts a type or
// model row collects and the row being read.  Released on every exit.
struct HostSectionRead {
    parsedConf *conf;
    const char *fileName;
    int *lineNum;
    qwzInfo *info;
    int options;
    clusterConf *cluster = &readerClusterConf;

    hTab names{};      // names recorded so far
    hTab explicit_{};  // hosts named by checked rows
    hTab types{};
    hTab models{};
    std::vector<clusterHostEntry *> collected;
    std::vector<char> isCollected;  // per cluster host, for the row being read
    std::unordered_map<std::string, std::vector<int>> clusterByShortName;
    bool firstRowFlag = false;

    hostInfoEnt row{};
    char rowName[HOST_NAME_BUFFER] = "";

    HostSectionRead(parsedConf *c, const char *f, int *l, qwzInfo *i, int o)
        : conf(c), fileName(f), lineNum(l), info(i), options(o) {
        initHostInfoEnt(&row);
    }
    ~HostSectionRead() {
        releaseRow();
        h_releaseTab_(&names);
        h_releaseTab_(&explicit_);
        h_releaseTab_(&types);
        h_releaseTab_(&models);
        freeKeyValues(hostSectionTable);
    }
    HostSectionRead(const HostSectionRead &) = delete;
    HostSectionRead &operator=(const HostSectionRead &) = delete;

    // The row record's owned members go; its name is the section's buffer.
    void releaseRow() {
        row.host = nullptr;
        freeHostInfoEnt(&row);
        initHostInfoEnt(&row);
    }

    const char *rowFile() const { return getConfFileName(conf); }

    void noMemory(const char *call, std::size_t size) const {
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", hostSectionFn, call, static_cast<int>(size));
        zjqerrno = ZJQE_NO_MEM;
    }
};

bool hostEntryIsOf(const clusterHostEntry &host, const char *name) {
    return hostSameText(host.hostType, name) || hostSameText(host.hostModel, name);
}

// Adds each server host whose type or model is name to the collection, once.
void collectHostsOf(HostSectionRead &s, const char *name) {
    for (int i = 0; i < s.cluster->numHosts && s.cluster->hosts != nullptr; i++) {
        clusterHostEntry *host = &s.cluster->hosts[i];
        if (!host->isServer || !hostEntryIsOf(*host, name) || s.isCollected[i])
            continue;
        s.isCollected[i] = 1;
        s.collected.push_back(host);
    }
}

// The first cluster host whose name equals name by equalHostName_.  Names
// that are equal so share their part before the first '.' (without regard
// to case), which keys an index of the cluster hosts made at the first call.
std::string hostShortKey(const char *name) {
    std::string key;
    for (const char *p = name; *p != '\0' && *p != '.'; p++)
        key += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    return key;
}

clusterHostEntry *findClusterHost(HostSectionRead &s, const char *name) {
    if (s.cluster->hosts == nullptr || s.cluster->numHosts <= 0)
        return nullptr;
    if (s.clusterByShortName.empty())
        for (int i = 0; i < s.cluster->numHosts; i++)
            s.clusterByShortName[hostShortKey(s.cluster->hosts[i].hostName)].push_back(i);
    const auto it = s.clusterByShortName.find(hostShortKey(name));
    if (it == s.clusterByShortName.end())
        return nullptr;
    for (int i : it->second)
        if (equalHostName_(s.cluster->hosts[i].hostName, name))
            return &s.cluster->hosts[i];
    return nullptr;
}

// How a row, or a step of it, ends: the next row, a failure that ends the
// section, or (for a step) the row goes on.
enum class HostRow { Next, Fail, Go };

// Adds a piece of a bracket expression and a blank to the hosts-pattern
// text.  False when the text could not grow.
bool addHostsPattern(const char *piece) {
    const std::string text = std::string(piece) + " ";
    zjqerrno = 0;
    batchHostsPatternText = mycat(batchHostsPatternText, text.c_str(), hostSectionFn);
    return zjqerrno != ZJQE_NO_MEM;
}

// The row's names: the condensed expression's names, each host checked and
// kept once in the section, type and model names marked and their hosts
// collected.  Fail only when memory ran out; an empty list skips the row.
HostRow hostRowNames(HostSectionRead &s, const char *value, int *marks,
                     std::vector<std::string> *names) {
    std::vector<std::string> written;
    const bool condensed = std::strchr(value, '[') != nullptr;
    if (condensed) {
        int count = 0;
        int error = 0;
        const int kept = zjqerrno;
        char **list = expandCondensedHosts(value, &count, INT_MAX, &error);
        if (list == nullptr) {
            if (zjqerrno == ZJQE_NO_MEM)
                return HostRow::Fail;
            logMessage(LOG_ERR,
                       "%s: File %s at line %d: Invalid host/type/model name <%s>; ignoring line",
                       hostSectionFn, s.rowFile(), *s.lineNum, value);
            if ((logClassMask & LC_TRACE) != 0)
                logMessage(LOG_DEBUG, "%s: expand %s failed, zjqerrno=%d, result=%d", s.fileName,
                           value, zjqerrno, error);
            zjqerrno = ZJQE_ERROR_98;
            return HostRow::Next;
        }
        zjqerrno = kept;
        for (int i = 0; i < count; i++) written.emplace_back(list[i] != nullptr ? list[i] : "");
        freeWordArray(list, count);

        const int held = zjqerrno;
        if (hasSeveralBrackets(value)) {
            int pieces = 0;
            char **split = splitCondensedHosts(value, &pieces, INT_MAX, &error);
            if (split == nullptr && zjqerrno == ZJQE_NO_MEM)
                return HostRow::Fail;
            bool grown = true;
            for (int i = 0; split != nullptr && i < pieces && grown; i++)
                grown = addHostsPattern(split[i]);
            if (split == nullptr)
                grown = addHostsPattern(value);
            freeWordArray(split, pieces);
            if (!grown)
                return HostRow::Fail;
        } else if (!addHostsPattern(value)) {
            return HostRow::Fail;
        }
        zjqerrno = held;
    } else {
        written.emplace_back(value);
    }

    for (const std::string &name : written) {
        if (ns_isNoLookup_()) {
            if (h_getEnt_(&s.models, name.c_str()) != nullptr) {
                *marks |= PREDEF_HOST_MODEL;
                collectHostsOf(s, name.c_str());
            } else if (h_getEnt_(&s.types, name.c_str()) != nullptr) {
                *marks |= PREDEF_HOST_TYPE;
                collectHostsOf(s, name.c_str());
            }
        }
        char official[HOST_NAME_BUFFER];
        const char *found = ns_getHostNameByName_(name.c_str(), official, sizeof official);
        if (found == nullptr && s.options != 0) {
            const bool model = h_getEnt_(&s.models, name.c_str()) != nullptr;
            const bool type = h_getEnt_(&s.types, name.c_str()) != nullptr;
            if (!model && !type) {
                logMessage(LOG_ERR,
                           "%s: File %s at line %d: Invalid host/type/model name <%s>; ignoring "
                           "line",
                           hostSectionFn, s.rowFile(), *s.lineNum, name.c_str());
                zjqerrno = ZJQE_ERROR_98;
                continue;
            }
            if (model)
                *marks |= PREDEF_HOST_MODEL;
            if (type)
                *marks |= PREDEF_HOST_TYPE;
            collectHostsOf(s, name.c_str());
        }
        const char *kept = found != nullptr ? found : name.c_str();
        int isNew = 0;
        if (h_addEnt_(&s.names, kept, &isNew) == nullptr) {
            s.noMemory("malloc", std::strlen(kept) + 1);
            return HostRow::Fail;
        }
        if (!isNew) {
            logMessage(LOG_ERR,
                       "%s: File %s at line %d: Host name <%s> multiply specified; ignoring line",
                       hostSectionFn, s.rowFile(), *s.lineNum, kept);
            zjqerrno = ZJQE_ERROR_98;
            continue;
        }
        names->emplace_back(kept);
    }
    return HostRow::Next;
}

// An integer column from 0 to upper - 1; INT_MAX (logged) for anything else.
int hostIntValue(HostSectionRead &s, const char *value, int upper, const char *key,
                 const char *format) {
    const int result = strToIntInRange(value, upper, -1);
    if (result == INT_MAX || result >= upper) {
        logMessage(LOG_ERR, format, hostSectionFn, s.rowFile(), *s.lineNum, value, key);
        zjqerrno = ZJQE_ERROR_98;
        return INT_MAX;
    }
    return result;
}

// A time window column into *windows (the old text freed); a refused
// window costs that window and sets 98.  False when memory ran out: the
// window parser then gives no text without marking a refused window.
bool hostWindow(HostSectionRead &s, const char *value, char **windows) {
    qwzerrno = QWZE_NO_ERR;
    std::free(*windows);
    *windows = validWindow(value, s.fileName, s.lineNum, "Host");
    if (qwzerrno == QWZE_CONF_SYNTAX) {
        qwzerrno = QWZE_NO_ERR;
        zjqerrno = ZJQE_ERROR_98;
        return true;
    }
    if (*windows == nullptr) {
        s.noMemory("malloc", std::strlen(value) + 1);
        return false;
    }
    return true;
}

// The values of the columns into the row record.  Fail when memory ran out.
HostRow hostRowValues(HostSectionRead &s, bool isDefault, int marks) {
    hostInfoEnt &row = s.row;
    if (const char *mxj = hostKeyValue(HK_MXJ)) {
        if (std::strcmp(mxj, "!") == 0) {
            row.maxJobs = -1;
        } else {
            row.maxJobs = hostIntValue(s, mxj, INT_MAX, "MXJ",
                                       "%s: File %s at line %d: Invalid value <%s> for key <%s>; "
                                       "ignored.");
            if (marks != 0) {
                predefPtileEnt ptile{hostKey(HK_HOST_NAME).value, row.maxJobs};
                const int held = zjqerrno;
                zjqerrno = 0;
                handlePredefinedPtile(&ptile, PREDEF_PTILE_ADD, marks);
                if (zjqerrno == ZJQE_NO_MEM)
                    return HostRow::Fail;
                zjqerrno = held;
            }
        }
    }
    if (const char *jlu = hostKeyValue(HK_JLU))
        row.maxUserJobs =
            hostIntValue(s, jlu, INT_MAX, "JL/U",
                         "%s: File %s at line %d: Invalid value <%s> for key <%s>; ignored.");
    if (isDefault)
        setDefaultHostJlu(row.maxUserJobs);
    if (const char *run = hostKeyValue(HK_RUN_WINDOW); run && !hostWindow(s, run, &row.windows))
        return HostRow::Fail;
    if (const char *dispatch = hostKeyValue(HK_DISPATCH_WINDOW);
        dispatch && !hostWindow(s, dispatch, &row.windows))
        return HostRow::Fail;
    if (const char *chkpnt = hostKeyValue(HK_CHKPNT)) {
        if (std::strcmp(chkpnt, "C") == 0) {
            row.chkpnt = -2;
        } else {
            logMessage(LOG_ERR, "%s: File %s at line %d: Invalid value <%s> for key <%s>",
                       hostSectionFn, s.rowFile(), *s.lineNum, chkpnt, "CHKPNT");
            zjqerrno = ZJQE_ERROR_98;
        }
    }
    if (const char *mig = hostKeyValue(HK_MIG))
        row.migThreshold = hostIntValue(s, mig, HOST_MIG_UPPER, "MIG",
                                        "%s: File %s at line %d: Invalid value <%s> for key <%s>; "
                                        "no MIG threshold is assumed");
    if (const char *rate = hostKeyValue(HK_EXIT_RATE)) {
        row.exitRate = strToFloatInRange(rate, HOST_UNDEF_FLOAT, 0.0f);
        if (row.exitRate >= HOST_UNDEF_FLOAT) {
            logMessage(LOG_ERR,
                       "%s: File %s at line %d: Invalid value <%s> for key <%s>; no job exit rate "
                       "threshold is assumed",
                       hostSectionFn, s.rowFile(), *s.lineNum, rate, "EXIT_RATE");
            zjqerrno = ZJQE_ERROR_98;
            row.exitRate = HOST_UNDEF_FLOAT;
        }
    }
    if (const char *affinity = hostKeyValue(HK_AFFINITY)) {
        qwzerrno = QWZE_NO_ERR;
        row.affinity = parseAffinityColumn(affinity, s.fileName, *s.lineNum, "Host");
        if (row.affinity == nullptr) {
            s.noMemory("malloc", std::strlen(affinity) + 1);
            return HostRow::Fail;
        }
        if (qwzerrno == QWZE_CONF_SYNTAX) {
            qwzerrno = QWZE_NO_ERR;
            zjqerrno = ZJQE_ERROR_98;
        }
    }
    if (isDefault)
        setDefaultHostExitRate(row.exitRate);

    const int n = s.info->numIndx;
    if (n > 0) {
        const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(float);
        row.loadSched = static_cast<float *>(std::malloc(bytes));
        row.loadStop = static_cast<float *>(std::malloc(bytes));
        if (row.loadSched == nullptr || row.loadStop == nullptr) {
            s.noMemory("malloc", bytes);
            return HostRow::Fail;
        }
        getThresh(s.info, hostSectionTable, row.loadSched, row.loadStop, s.rowFile(), s.lineNum,
                  " in section Host ending");
        row.numLoadIndices = n;
    }
    return HostRow::Next;
}

// Row reset: the previous row's record and its collected hosts go.
void hostRowReset(HostSectionRead &s) {
    s.releaseRow();
    for (const clusterHostEntry *host : s.collected)
        s.isCollected[static_cast<std::size_t>(host - s.cluster->hosts)] = 0;
    s.collected.clear();
}

// The values of the line under their keys; Next for a line that does not
// match the keys or names a virtual-machine job host.
HostRow hostRowSplit(HostSectionRead &s, char *line) {
    qwzerrno = QWZE_NO_ERR;
    if (readSectionValues(hostSectionTable, line) < 0) {
        // A value that could not be copied is a lack of memory, not a bad
        // row.
        if (qwzerrno == QWZE_MALLOC || qwzerrno == QWZE_NO_MEM) {
            s.noMemory("malloc", std::strlen(line) + 1);
            return HostRow::Fail;
        }
        logMessage(LOG_ERR,
                   "%s: File %s at line %d: Values do not match keys in Host section; ignoring "
                   "line",
                   hostSectionFn, s.rowFile(), *s.lineNum);
        zjqerrno = ZJQE_ERROR_98;
        return HostRow::Next;
    }
    const char *value = hostKey(HK_HOST_NAME).value != nullptr ? hostKey(HK_HOST_NAME).value : "";
    if (isJobvmEnabled() && isJobvmHost(value)) {
        logMessage(LOG_WARNING,
                   "%s: File %s at line %d: jobvm <%s> cannot be specified. Ignoring line.",
                   hostSectionFn, s.rowFile(), *s.lineNum, value);
        zjqerrno = ZJQE_ERROR_98;
        return HostRow::Next;
    }
    return HostRow::Go;
}

// The names of the row, or "default" once in the section; an empty list
// skips the row.
HostRow hostRowNamesOrDefault(HostSectionRead &s, const char *value, bool isDefault, int *marks,
                              std::vector<std::string> *names) {
    if (!isDefault) {
        if (value[0] == '\0') {
            // A row without a host name cannot be stored under any name.
            logMessage(LOG_ERR,
                       "%s: File %s at line %d: Invalid host/type/model name <%s>; ignoring line",
                       hostSectionFn, s.rowFile(), *s.lineNum, value);
            zjqerrno = ZJQE_ERROR_98;
            return HostRow::Next;
        }
        return hostRowNames(s, value, marks, names);
    }
    int isNew = 0;
    if (h_addEnt_(&s.names, "default", &isNew) == nullptr) {
        s.noMemory("malloc", sizeof "default");
        return HostRow::Fail;
    }
    if (!isNew) {
        logMessage(LOG_ERR,
                   "%s: File %s at line %d: Host name <%s> multiply specified; ignoring line",
                   hostSectionFn, s.rowFile(), *s.lineNum, "default");
        zjqerrno = ZJQE_ERROR_98;
        return HostRow::Next;
    }
    names->emplace_back("default");
    return HostRow::Next;
}

// A host the row's values go to.
struct HostRowTarget {
    clusterHostEntry *entry;
    std::string name;
};

// The cluster hosts a checked row names, each a server, entered in the set
// of explicitly named hosts.
HostRow hostRowNamedTargets(HostSectionRead &s, const std::vector<std::string> &names,
                            std::vector<HostRowTarget> *targets) {
    for (const std::string &name : names) {
        clusterHostEntry *host = findClusterHost(s, name.c_str());
        if (host == nullptr) {
            logMessage(LOG_ERR, "%s: File %s at line %d: Can't find the information of host <%s>",
                       hostSectionFn, s.rowFile(), *s.lineNum, name.c_str());
            zjqerrno = ZJQE_ERROR_98;
            continue;
        }
        if (!host->isServer) {
            logMessage(LOG_ERR, "%s: File %s at line %d: Host <%s> is not a server;ignoring",
                       hostSectionFn, s.rowFile(), *s.lineNum, name.c_str());
            zjqerrno = ZJQE_ERROR_98;
            continue;
        }
        targets->push_back({host, host->hostName});
        if (h_addEnt_(&s.explicit_, host->hostName, nullptr) == nullptr) {
            s.noMemory("malloc", std::strlen(host->hostName) + 1);
            return HostRow::Fail;
        }
    }
    return HostRow::Next;
}

// The hosts the row's values go to, and whether they replace a record; Next
// when a checked row named no host of the cluster.
HostRow hostRowTargets(HostSectionRead &s, bool isDefault, bool typeOrModel,
                       const std::vector<std::string> &names, std::vector<HostRowTarget> *targets,
                       int *replace) {
    *replace = 1;
    if (s.options == 0) {
        targets->push_back({nullptr, names.front()});
        if (h_addEnt_(&s.explicit_, names.front().c_str(), nullptr) == nullptr) {
            s.noMemory("malloc", names.front().size() + 1);
            return HostRow::Fail;
        }
        return HostRow::Go;
    }
    if (isDefault || s.firstRowFlag) {
        for (int i = 0; i < s.cluster->numHosts && s.cluster->hosts != nullptr; i++) {
            clusterHostEntry *host = &s.cluster->hosts[i];
            if (!host->isServer || (isJobvmEnabled() && isJobvmHost(host->hostName)))
                continue;
            targets->push_back({host, host->hostName});
        }
        *replace = 0;
        s.firstRowFlag = false;
    } else if (typeOrModel) {
        for (clusterHostEntry *host : s.collected) targets->push_back({host, host->hostName});
    } else {
        if (hostRowNamedTargets(s, names, targets) == HostRow::Fail)
            return HostRow::Fail;
        if (targets->empty() && !isDefault)
            return HostRow::Next;
    }
    return HostRow::Go;
}

// The "default" row stored as the default host record, once over the
// sections; Next when a later section repeats it.
HostRow hostRowStoreDefault(HostSectionRead &s) {
    if ((s.options & HOST_SECTION_LATER) != 0 && assignHostDefaultValue(nullptr, 0) == 0) {
        logMessage(LOG_ERR,
                   "%s: File %s at line %d: Host name <%s> multiply specified; ignoring line",
                   hostSectionFn, s.rowFile(), *s.lineNum, "default");
        zjqerrno = ZJQE_ERROR_98;
        return HostRow::Next;
    }
    std::snprintf(s.rowName, sizeof s.rowName, "%s", "default");
    s.row.host = s.rowName;
    if (assignHostDefaultValue(&s.row, 1) != 0) {
        s.row.host = nullptr;
        zjqerrno = ZJQE_NO_MEM;
        return HostRow::Fail;
    }
    s.row.host = nullptr;
    return HostRow::Go;
}

// The row record stored for every target, and kept for a host type or
// model under the row's name.
HostRow hostRowStore(HostSectionRead &s, const std::vector<HostRowTarget> &targets,
                     bool typeOrModel, int replace) {
    for (const HostRowTarget &target : targets) {
        // A host named on a row of its own keeps that row's values.  An
        // unchecked row is always stored under its first name.
        if (typeOrModel && target.entry != nullptr &&
            h_getEnt_(&s.explicit_, target.name.c_str()) != nullptr)
            continue;
        std::snprintf(s.rowName, sizeof s.rowName, "%s", target.name.c_str());
        s.row.host = s.rowName;
        if (target.entry != nullptr)
            s.row.cpuFactor = hostModelFactor(s.info, target.entry->hostModel);
        if (addHost(&s.row, target.entry, replace) == 0) {
            if (zjqerrno != ZJQE_NO_MEM)
                zjqerrno = ZJQE_NO_MEM;
            return HostRow::Fail;
        }
    }
    if (typeOrModel) {
        predefHostEnt entry{hostKey(HK_HOST_NAME).value, &s.row};
        if (predefinedThresholdTypeModel(&entry, PREDEF_HOST_ADD, nullptr, nullptr) < 0 &&
            zjqerrno == ZJQE_NO_MEM)
            return HostRow::Fail;
    }
    return HostRow::Next;
}

// One data row.
HostRow readHostRow(HostSectionRead &s, char *line) {
    hostRowReset(s);
    if (const HostRow split = hostRowSplit(s, line); split != HostRow::Go)
        return split;
    const char *value = hostKey(HK_HOST_NAME).value != nullptr ? hostKey(HK_HOST_NAME).value : "";
    const bool isDefault = std::strcmp(value, "default") == 0;
    int marks = 0;
    std::vector<std::string> names;
    if (hostRowNamesOrDefault(s, value, isDefault, &marks, &names) == HostRow::Fail)
        return HostRow::Fail;
    if (names.empty())
        return HostRow::Next;
    const bool typeOrModel = marks != 0;
    if (hostRowValues(s, isDefault, marks) == HostRow::Fail)
        return HostRow::Fail;

    std::vector<HostRowTarget> targets;
    int replace = 1;
    if (const HostRow found = hostRowTargets(s, isDefault, typeOrModel, names, &targets, &replace);
        found != HostRow::Go)
        return found;
    if (isDefault) {
        if (const HostRow stored = hostRowStoreDefault(s); stored != HostRow::Go)
            return stored;
    }
    return hostRowStore(s, targets, typeOrModel, replace);
}

}  // namespace

bool do_Hosts(parsedConf *conf, const char *fileName, int *lineNum, qwzInfo *info, int options) {
    if (conf == nullptr || info == nullptr || lineNum == nullptr)
        return false;
    if (!buildHostSectionTable(info)) {
        // Going on would lose the section without a word: the read fails.
        logMessage(LOG_ERR, "%s: %s() failed, %m.", hostSectionFn, "malloc");
        zjqerrno = ZJQE_NO_MEM;
        return false;
    }
    HostSectionRead s(conf, fileName, lineNum, info, options);
    for (int i = 0; i < s.cluster->numHosts && s.cluster->hosts != nullptr; i++)
        if (s.cluster->hosts[i].nodeFlags != 0)
            s.firstRowFlag = true;

    char *line = verticalSectionKeyLine(conf, hostSectionFn, fileName, lineNum, "host");
    if (line == nullptr)
        return false;
    const bool mapped = mapSectionKeys(hostSectionTable, line, 0) != 0;
    if (!mapped || hostKey(HK_HOST_NAME).column < 0) {
        logMessage(LOG_ERR,
                   mapped ? "%s: File %s at line %d: Hostname required for Host section; ignoring "
                            "section"
                          : "%s: File %s at line %d: Keyword line format error for Host "
                            "section; ignoring section",
                   hostSectionFn, s.rowFile(), *lineNum);
        doSkipSection_conf(conf, lineNum, fileName, "host");
        zjqerrno = ZJQE_ERROR_98;
        return false;
    }

    h_initTab(&s.names, 32);
    h_initTab(&s.explicit_, 32);
    h_initTab(&s.types, 32);
    h_initTab(&s.models, 32);
    const std::size_t room =
        static_cast<std::size_t>(s.cluster->numHosts > 0 ? s.cluster->numHosts : 0);
    bool ready = s.names.buckets != nullptr && s.explicit_.buckets != nullptr &&
                 s.types.buckets != nullptr && s.models.buckets != nullptr;
    for (int i = 0; ready && i < info->nTypes && i < MAX_HOST_TYPES; i++)
        ready = h_addEnt_(&s.types, info->hostTypes[i], nullptr) != nullptr;
    for (int i = 0; ready && i < info->nModels && i < MAX_HOST_MODELS; i++)
        ready = h_addEnt_(&s.models, info->hostModels[i], nullptr) != nullptr;
    if (!ready) {
        s.noMemory("malloc", room * sizeof(clusterHostEntry));
        return false;
    }
    s.collected.reserve(room);
    s.isCollected.assign(room, 0);

    for (;;) {
        line = getNextLineConf(conf, lineNum, 1);
        if (line == nullptr) {
            logMessage(LOG_ERR, "%s: File %s at line %d, premature EOF", hostSectionFn, fileName,
                       *lineNum);
            zjqerrno = ZJQE_ERROR_98;
            return true;
        }
        if (isSectionEnd(line, fileName, lineNum, "host"))
            break;
        if (readHostRow(s, line) == HostRow::Fail) {
            zjqerrno = ZJQE_NO_MEM;
            return false;
        }
    }
    if (isJobvmEnabled() && ac_addJobvmHost(info, &s.names) != 0)
        return false;
    return true;
}
