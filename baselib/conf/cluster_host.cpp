// The Host section of a cluster file: host entries, thresholds, resources
// and run windows.
#include "baselib/conf/cluster_host.h"

#include <strings.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/conf/conf_line.h"
#include "baselib/conf/host_range.h"
#include "baselib/conf/resource_map.h"
#include "baselib/conf/resources.h"
#include "baselib/conf/time_window.h"
#include "baselib/hostnames/host_cache.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "winlib/qwz_errno.h"

namespace {

// Null until setTopologyRelease installs a hook; freeHostEntry calls it only when one is set.
std::atomic<TopologyRelease> topologyRelease{nullptr};

// Bounds the raw HOSTNAME text before a range is expanded. The test is "longer than", so 512
// characters still pass; each expanded name is checked again against HOST_NAME_SIZE.
constexpr int MAX_HOSTNAME_TEXT = 512;
constexpr int OFFICIAL_NAME_SIZE = 1025;
constexpr int NO_COUNT_LIMIT = 2147483647;
// Defaults for thresholds the line leaves out. hostSectThresholds picks among the three by index
// position; THRESHOLD_MEM rounds to -2^63 when stored as a float.
constexpr float THRESHOLD_HIGH = 2147483648.0f;
constexpr float THRESHOLD_LOW = -2147483648.0f;
constexpr float THRESHOLD_MEM = static_cast<float>(-9223372036854775807LL);

// The Host section's key table and the resource rows of its load-index keys.
sectKey *hostSectionKeys = nullptr;
// Element i is the row in info->resTable that key i was named from, or -1. The rows stay -1
// throughout when the built-in names are used.
int *hostSectionRows = nullptr;
// Number of load-index slots at the front of the table, and so also the offset at which extra()
// finds HOSTNAME.
int hostKeyCount = 0;

// Capacity of the host array; kept from one read to the next.
int hostCapacity = 32;

// The order must match extraKey, because extra() turns an enumerator into a slot number.
// buildKeyTable copies HOST_SECTION_EXTRA_KEYS - 1 of these names, so the array must hold at least
// that many.
const char *const extraKeyNames[] = {"HOSTNAME",  "MODEL",  "TYPE",   "ND", "RESOURCES",
                                     "RUNWINDOW", "REXPRI", "SERVER", "R",  "S"};
enum extraKey {
    K_HOSTNAME,
    K_MODEL,
    K_TYPE,
    K_ND,
    K_RESOURCES,
    K_RUNWINDOW,
    K_REXPRI,
    K_SERVER,
    K_R
};

// Makes the process-wide record on first use. The zeroed memory means no hosts and a count of
// zero, which addHost relies on. Null when memory runs out; a later call tries again.
clusterConf *clusterRecord() {
    if (!clusterConfRec) {
        clusterConfRec = static_cast<clusterConf *>(std::calloc(1, sizeof(clusterConf)));
        if (clusterConfRec)
            clusterConfRec->clinfo = &clusterConfInfoRec;
    }
    return clusterConfRec;
}

// The values are reachable only through the table, so they go first. The pointers are reset
// afterwards, which makes a second call harmless. A table fresh from calloc has a null first key,
// so the value walk ends at once.
void releaseKeyTable() {
    if (hostSectionKeys)
        freeKeyValues(hostSectionKeys);
    std::free(hostSectionKeys);
    std::free(hostSectionRows);
    hostSectionKeys = nullptr;
    hostSectionRows = nullptr;
    hostKeyCount = 0;
}

// Lays the table out as load-index keys, then the fixed keys, then a null key as terminator. With
// 11 load indices, HOSTNAME is slot 11 and MODEL slot 12. It is rebuilt for each section, since
// info may name other indices than last time.
bool buildKeyTable(const qwzInfo *info) {
    releaseKeyTable();
    int numIndx = info ? info->numIndx : NUM_BUILTIN_INDEX;
    if (numIndx < 0)
        numIndx = 0;
    int total = numIndx + HOST_SECTION_EXTRA_KEYS;
    hostSectionKeys =
        static_cast<sectKey *>(std::calloc(static_cast<size_t>(total), sizeof(sectKey)));
    // At least one element is requested, since calloc may return null for a zero size and that
    // would look like a failure.
    hostSectionRows = static_cast<int *>(
        std::calloc(static_cast<size_t>(numIndx > 0 ? numIndx : 1), sizeof(int)));
    if (!hostSectionKeys || !hostSectionRows) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", "do_Hosts", "calloc");
        qwzerrno = QWZE_MALLOC;
        releaseKeyTable();
        return false;
    }
    hostKeyCount = numIndx;
    // Slots that get no resource row must read as -1; a zero from calloc would point at the first
    // row.
    for (int i = 0; i < numIndx; ++i) hostSectionRows[i] = -1;
    // The clear count is the whole table, so the fixed keys also start with column -1, meaning
    // "not on the keyword line".
    initHostSectionKeys(hostSectionKeys, hostSectionRows, numIndx, total, info);
    for (int i = 0; i < HOST_SECTION_EXTRA_KEYS - 1; ++i)
        hostSectionKeys[numIndx + i].key = extraKeyNames[i];
    hostSectionKeys[total - 1].key = nullptr;
    return true;
}

// Valid only after buildKeyTable succeeded; it does not check the table or the range.
sectKey &extra(int which) {
    return hostSectionKeys[hostKeyCount + which];
}

// Whole words are compared, case included, so "!vnode" does not match "vnode". The text is copied
// because getNextWord works through a writable cursor; null text has no words.
bool hasWord(const char *text, const char *word) {
    std::string copy(text ? text : "");
    char *cursor = copy.data();
    char *w;
    while ((w = getNextWord(&cursor)) != nullptr) {
        if (std::strcmp(w, word) == 0)
            return true;
    }
    return false;
}

// What one host line gives every host it names.
struct HostLine {
    std::string model, type;
    // Kept when the section has no ND column. A column that is present but empty gives 0 instead,
    // through atoi.
    int nDisks = 2147483647;
    std::vector<float> thresholds;
    std::vector<std::string> resources;
    // Tells a host without windows, whose entry keeps a null pointer, from one with a window text.
    bool hasWindows = false;
    std::string windows;
    int rexPriority = 0;
    // Applies only when neither R nor SERVER is read.
    int isServer = 1;
};

// A fresh entry for one host of the line; false when memory runs out.
bool makeEntry(const HostLine &hl, const char *name, clusterHostEntry *e) {
    // The caller passes an uninitialised entry. Zeroing it first terminates the name that strncpy
    // copies and leaves every pointer null, so that a partly filled entry can be handed to
    // freeHostEntry below.
    clearHostEntry(e);
    std::strncpy(e->hostName, name, HOST_NAME_SIZE - 1);
    e->hostModel = strdup(hl.model.c_str());
    e->hostType = strdup(hl.type.c_str());
    e->nDisks = hl.nDisks;
    e->nIndx = static_cast<int>(hl.thresholds.size());
    // With no load indices one float is still allocated, because a null busyThreshold is treated
    // as an allocation failure further down.
    size_t n = hl.thresholds.empty() ? 1 : hl.thresholds.size();
    e->busyThreshold = static_cast<float *>(std::malloc(n * sizeof(float)));
    if (e->busyThreshold && !hl.thresholds.empty())
        std::memcpy(e->busyThreshold, hl.thresholds.data(), hl.thresholds.size() * sizeof(float));
    if (hl.hasWindows)
        e->windows = strdup(hl.windows.c_str());
    e->isServer = static_cast<char>(hl.isServer);
    e->rexPriority = hl.rexPriority;
    if (!e->hostModel || !e->hostType || !e->busyThreshold || (hl.hasWindows && !e->windows)) {
        freeHostEntry(e);
        return false;
    }
    return true;
}

// Records the resources of a host just added; 0, or 255 when a resource-map
// entry could not be made, or 23 for a host list that could not grow.
int recordResources(const HostLine &hl, clusterHostEntry *host, const char *path, int *lineNum) {
    static const char fn[] = "do_Hosts";
    int line = lineNum ? *lineNum : 0;
    std::vector<std::string> booleans;
    // Each word is a name or name=value, split at the first '='. Boolean resources known to the
    // resource table end up on the host entry; all other words, unknown names included, become
    // resource-map entries.
    for (const std::string &word : hl.resources) {
        std::string name = word, value;
        bool hasValue = false;
        std::string::size_type eq = word.find('=');
        if (eq != std::string::npos) {
            name = word.substr(0, eq);
            value = word.substr(eq + 1);
            hasValue = true;
            // The location text built below uses these characters to separate the value from the
            // host, so a value containing them could not be told apart from the rest.
            if (value.find_first_of("@[]") != std::string::npos) {
                logMessage(LOG_ERR,
                           "%s: %s(%d): character \"@\", \"[\", and \"]\" are not allowed in <%s> "
                           "of resource <%s>; ignoring the resource",
                           fn, path, line, value.c_str(), name.c_str());
                continue;
            }
        }
        // A leading '!' is skipped for the lookup only; the stored name keeps it.
        const char *bare = name.c_str() + (name[0] == '!' ? 1 : 0);
        int row = findResource(bare);
        if (row < 0 || qwzInfoRec.resTable[row].valueType != RES_BOOLEAN) {
            // For host hosta, the word "lic=4" gives the location "4@[hosta]", and plain "lic"
            // gives "[hosta]".
            std::string location = hasValue ? value + "@[" + host->hostName + "]"
                                            : std::string("[") + host->hostName + "]";
            sectKey keys[] = {{"RESOURCENAME", strdup(name.c_str()), 0},
                              {"LOCATION", strdup(location.c_str()), 1},
                              {nullptr, nullptr, -1}};
            if (!keys[0].value || !keys[1].value || doresourcemap(keys, path, lineNum) < 0) {
                std::free(keys[0].value);
                std::free(keys[1].value);
                logMessage(LOG_ERR, "%s: %s() failed.", path, "malloc");
                return 255;
            }
            continue;
        }
        if (hasValue)
            logMessage(LOG_ERR,
                       "%s: %s(%d): boolean resource <%s> cannot have value <%s>; ignoring the "
                       "value",
                       fn, path, line, bare, value.c_str());
        booleans.push_back(name);
    }
    // The entry came in with a null list and a zero count, which already says "no boolean
    // resources".
    if (booleans.empty())
        return 0;
    auto **list = static_cast<char **>(std::calloc(booleans.size(), sizeof(char *)));
    if (!list) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", fn, "calloc");
        return QWZE_MALLOC;
    }
    for (size_t i = 0; i < booleans.size(); ++i) {
        list[i] = strdup(booleans[i].c_str());
        if (!list[i]) {
            logMessage(LOG_ERR, "%s: %s() failed, %m.", fn, "malloc");
            freeStringArray(list, static_cast<int>(booleans.size()));
            return QWZE_MALLOC;
        }
    }
    // The list is attached only when complete, so the host entry never holds a count that
    // disagrees with its list.
    host->resList = list;
    host->nRes = static_cast<int>(booleans.size());
    return 0;
}

}  // namespace

// Names the leading slots from the rows that are both dynamic and numeric, in table order,
// stopping at the smaller of numIndx and leading. Without info the dynamic built-in resources are
// used and rowIndex is left untouched. The names are borrowed, which is why freeKeyValues releases
// values only.
void initHostSectionKeys(sectKey *keys, int *rowIndex, int leading, int clearCount,
                         const qwzInfo *info) {
    if (!keys)
        return;
    // Every leading slot starts with the empty name, so that a table with
    // fewer load indices than slots still reaches its later keys.
    for (int i = 0; i < leading; ++i) keys[i].key = "";
    // Values are overwritten without being freed, so the slots must not own any text when this is
    // called.
    for (int i = 0; i < clearCount; ++i) {
        keys[i].value = nullptr;
        keys[i].column = -1;
    }
    int named = 0;
    if (info) {
        for (int i = 0;
             info->resTable && i < info->nRes && named < info->numIndx && named < leading; ++i) {
            const resourceEntry &row = info->resTable[i];
            if ((row.flags & RESF_DYNAMIC) && row.valueType == RES_NUMERIC) {
                keys[named].key = row.name;
                if (rowIndex)
                    rowIndex[named] = i;
                ++named;
            }
        }
    } else {
        for (int i = 0; builtinResources[i].name && named < leading; ++i) {
            if (builtinResources[i].flags & RESF_DYNAMIC)
                keys[named++].key = builtinResources[i].name;
        }
    }
}

// The walk ends at a null key, not at an empty name, so unnamed leading slots are passed over
// correctly. Columns are kept: the mapping from the keyword line must last for all the host lines
// that follow.
void freeKeyValues(sectKey *keys) {
    for (sectKey *k = keys; k && k->key; ++k) {
        std::free(k->value);
        k->value = nullptr;
    }
}

// The default is used when the key is not on the keyword line (column -1) or its value is null or
// empty. Text that is not a number becomes 0, not the default. The upper bound of index is the
// caller's duty.
void setHostThreshold(int index, clusterHostEntry *entry, int column, const char *value,
                      float def) {
    if (!entry || !entry->busyThreshold || index < 0)
        return;
    if (column == -1 || !value || !*value) {
        entry->busyThreshold[index] = def;
        return;
    }
    entry->busyThreshold[index] = static_cast<float>(std::strtod(value, nullptr));
}

// Takes over what the entry owns, whatever the outcome: on success the pointers move into the host
// array, on failure they are freed. False means either a duplicate or no memory; only the latter
// sets qwzerrno, so callers that need to know must reset it beforehand.
bool addHost(clusterHostEntry *entry, const char *path, int *lineNum) {
    static const char fn[] = "do_Hosts";
    clusterConf *conf = clusterRecord();
    if (!conf) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", fn, "calloc");
        qwzerrno = QWZE_MALLOC;
        freeHostEntry(entry);
        return false;
    }
    // The first definition of a host wins; the later one is dropped with a warning.
    for (int i = 0; conf->hosts && i < conf->numHosts; ++i) {
        if (equalHostName_(conf->hosts[i].hostName, entry->hostName)) {
            logMessage(LOG_WARNING, "%s: %s(%d): host <%s> redefined, using previous definition",
                       fn, path ? path : "", lineNum ? *lineNum : 0, entry->hostName);
            freeHostEntry(entry);
            return false;
        }
    }
    // A missing array is allocated at the remembered capacity, a full one is doubled: 32 hosts fit
    // at first, and the 33rd grows the array to 64.
    if (!conf->hosts || conf->numHosts >= hostCapacity) {
        int want = conf->hosts ? hostCapacity * 2 : hostCapacity;
        if (want < conf->numHosts + 1)
            want = conf->numHosts + 1;
        // The result goes to a separate pointer, because on failure realloc leaves the old array
        // in place and the hosts read so far must stay reachable.
        auto *grown = static_cast<clusterHostEntry *>(
            std::realloc(conf->hosts, sizeof(clusterHostEntry) * static_cast<size_t>(want)));
        if (!grown) {
            logMessage(LOG_ERR, "%s: %s() failed, %m.", fn, "realloc");
            qwzerrno = QWZE_MALLOC;
            freeHostEntry(entry);
            return false;
        }
        conf->hosts = grown;
        hostCapacity = want;
    }
    // A plain byte copy moves the owned pointers. Clearing the source afterwards leaves a single
    // owner, so freeing the caller's entry cannot release them twice.
    std::memcpy(&conf->hosts[conf->numHosts], entry, sizeof *entry);
    ++conf->numHosts;
    clearHostEntry(entry);
    return true;
}

// Frees nothing; use it only on an entry that owns nothing or whose contents have been moved
// elsewhere.
void clearHostEntry(clusterHostEntry *entry) {
    std::memset(entry, 0, sizeof *entry);
}

// Returns the previous hook, so that a caller can put it back later.
TopologyRelease setTopologyRelease(TopologyRelease release) {
    return topologyRelease.exchange(release);
}

// Releases what the entry owns but not the entry itself, which may be an array element or a local.
// The pointers are reset so that the entry can be freed again.
void freeHostEntry(clusterHostEntry *entry) {
    if (!entry)
        return;
    std::free(entry->hostType);
    std::free(entry->hostModel);
    for (int i = 0; entry->resList && i < entry->nRes; ++i) std::free(entry->resList[i]);
    std::free(entry->resList);
    std::free(entry->windows);
    std::free(entry->busyThreshold);
    // The hook is loaded once, so the pointer tested is the pointer called even if another is
    // installed meanwhile. It is called for a null topology too and must accept one.
    if (TopologyRelease release = topologyRelease.load())
        release(entry->topology);
    entry->hostType = entry->hostModel = entry->windows = nullptr;
    entry->resList = nullptr;
    entry->nRes = 0;
    entry->busyThreshold = nullptr;
    entry->topology = nullptr;
}

namespace {

constexpr char kHostSectFn[] = "do_Hosts";
constexpr char kHostSectName[] = "host";

// Ends the section after an allocation failure.
unsigned char hostSectOutOfMemory(FILE *fp, int *lineNum, const char *file, const char *allocator) {
    // Logged before anything is freed or read, because %m prints the current errno and later calls
    // may change it.
    logMessage(LOG_ERR, "%s: %s() failed, %m.", kHostSectFn, allocator);
    qwzerrno = QWZE_MALLOC;
    freeKeyValues(hostSectionKeys);
    // Reads past the rest of the section, so that its remaining host lines are not taken for
    // something else.
    doSkipSection(fp, lineNum, file, kHostSectName);
    return 0;
}

// The first line of the section, the keyword line; false when the section
// is refused.  readR tells whether the R column is read.
bool hostSectKeyLine(FILE *fp, const char *file, int *lineNum, bool *readR) {
    const char *fn = kHostSectFn;
    const char *section = kHostSectName;
    char *line = getNextNonBlankLine(fp, lineNum, 1);
    if (!line) {
        logMessage(LOG_ERR, "%s: %s(%d): Premature EOF in section %s", fn, file, *lineNum, section);
        return false;
    }
    // The end line has already been read here, so unlike the refusals below this one must not skip
    // any further.
    if (isSectionEnd(line, file, lineNum, section)) {
        logMessage(LOG_ERR, "%s: %s(%d): empty host section", fn, file, *lineNum);
        return false;
    }
    // An '=' on the first line marks the key = value layout, which is not read; a keyword line
    // holds bare key names.
    if (std::strchr(line, '=')) {
        logMessage(LOG_ERR,
                   "%s: File %s at line %d: Horizontal %s section not implemented yet; use "
                   "vertical format; section ignored",
                   fn, file, *lineNum, section);
        doSkipSection(fp, lineNum, file, section);
        return false;
    }
    if (!mapSectionKeys(hostSectionKeys, line, 0)) {
        logMessage(LOG_ERR,
                   "%s: %s(%d): keyword line format error for section host, ignoring section", fn,
                   file, *lineNum);
        doSkipSection(fp, lineNum, file, section);
        return false;
    }
    // Columns start at -1, so a negative one after mapping means the key was not on the line.
    for (int which : {K_HOSTNAME, K_MODEL, K_TYPE, K_RESOURCES}) {
        if (extra(which).column < 0) {
            logMessage(LOG_ERR,
                       "%s: %s(%d): keyword line: key %s is missing in section host, ignoring "
                       "section",
                       fn, file, *lineNum, extra(which).key);
            doSkipSection(fp, lineNum, file, section);
            return false;
        }
    }
    *readR = extra(K_R).column >= 0;
    // SERVER takes precedence: with both columns present, R is reported and then ignored.
    if (*readR && extra(K_SERVER).column >= 0) {
        logMessage(LOG_WARNING,
                   "%s: %s(%d): keyword line: conflicting keyword definition: you cannot define "
                   "both 'R' and 'SERVER'. 'R' ignored",
                   fn, file, *lineNum);
        *readR = false;
    }
    return true;
}

// The official name of a host, or the name itself for a virtual node; false
// (reported) when it does not resolve.
bool hostSectName(const char *name, bool vnode, const char *file, int *lineNum,
                  std::vector<std::string> *names) {
    // A virtual node's name is taken as written, without a lookup.
    if (vnode) {
        names->emplace_back(name);
        return true;
    }
    char official[OFFICIAL_NAME_SIZE];
    if (!ns_getHostNameByName_(name, official, sizeof official)) {
        logMessage(LOG_ERR, "%s: %s(%d): Invalid hostname %s in section host. Ignoring host",
                   kHostSectFn, file, *lineNum, name);
        return false;
    }
    names->emplace_back(official);
    return true;
}

// The load thresholds of the line, filled through a scratch entry.
void hostSectThresholds(HostLine &hl, const qwzInfo *info, int numIndx, int numUsrIndx,
                        const char *file, int *lineNum) {
    const sectKey *keys = hostSectionKeys;
    hl.thresholds.assign(static_cast<size_t>(numIndx), 0.0f);
    clusterHostEntry scratch{};
    // The scratch entry borrows the vector's buffer so that setHostThreshold can write straight
    // into it. It must not be passed to freeHostEntry, which would free memory the vector owns.
    scratch.busyThreshold = hl.thresholds.data();
    // Chooses the default for index i. The first seven get the high default, 7 the low one, 8 to
    // 10 the memory one, and user indices the low one when their resource has a nonzero orderType.
    // Indices past the user ones ignore the line: with numIndx 13 and numUsrIndx 1, index 11 is
    // read and 12 just gets the high default.
    auto fill = [&](int i) {
        float def = THRESHOLD_HIGH;
        bool read = true;
        if (i == 7)
            def = THRESHOLD_LOW;
        else if (i >= 8 && i <= 10)
            def = THRESHOLD_MEM;
        else if (i >= 11 && i < 11 + numUsrIndx) {
            int row = hostSectionRows[i];
            def = (row >= 0 && info && info->resTable[row].orderType != 0) ? THRESHOLD_LOW
                                                                           : THRESHOLD_HIGH;
        } else if (i >= 11) {
            read = false;
        }
        setHostThreshold(i, &scratch, read ? keys[i].column : -1, keys[i].value, def);
    };
    for (int i = 0; i < numIndx && i < 4; ++i) fill(i);
    // A ut above 1 is taken as a percentage: 90 becomes 0.9, while 1 stays 1. The upper test keeps
    // the unset default from being divided too.
    if (numIndx > 3 && hl.thresholds[3] > 1.0f && hl.thresholds[3] < THRESHOLD_HIGH) {
        double ut = hl.thresholds[3];
        logMessage(LOG_INFO,
                   "%s: %s(%d): value for threshold ut <%2.2f> is greater than 1, assumming "
                   "<%5.1f%%>",
                   kHostSectFn, file, *lineNum, ut, ut);
        hl.thresholds[3] = static_cast<float>(ut / 100.0);
    }
    for (int i = 4; i < numIndx; ++i) fill(i);
}

// The resource words of the line, each kept once.
void hostSectResources(HostLine &hl, const char *hostText, const char *file, int *lineNum) {
    std::string words(extra(K_RESOURCES).value ? extra(K_RESOURCES).value : "");
    char *cursor = words.data();
    char *w;
    while ((w = getNextWord(&cursor)) != nullptr) {
        bool seen = false;
        // Whole words are compared, so "lic=1" and "lic=2" both stay, as do "a" and "!a".
        for (const std::string &r : hl.resources) seen = seen || r == w;
        if (seen) {
            logMessage(LOG_ERR,
                       "%s: %s(%d): Resource <%s> multiply specified for host %s in "
                       "section host. Ignored.",
                       kHostSectFn, file, *lineNum, w, hostText);
            continue;
        }
        hl.resources.emplace_back(w);
    }
}

// Remote execution priority, the server flag and the run windows; false
// when memory ran out.
bool hostSectFlagsAndWindows(HostLine &hl, bool readR, const char *file, int *lineNum) {
    // Here and below, a column that is present but empty yields 0 through atoi. An empty SERVER
    // value therefore turns the server flag off instead of keeping its default of 1.
    if (extra(K_REXPRI).column >= 0)
        hl.rexPriority = std::atoi(extra(K_REXPRI).value ? extra(K_REXPRI).value : "");
    if (readR)
        hl.isServer = std::atoi(extra(K_R).value ? extra(K_R).value : "");
    if (extra(K_SERVER).column >= 0)
        hl.isServer = std::atoi(extra(K_SERVER).value ? extra(K_SERVER).value : "");
    const char *windowText = extra(K_RUNWINDOW).value;
    if (extra(K_RUNWINDOW).column >= 0 && windowText && *windowText) {
        // validWindow returns null both for a text without a valid window and for lack of memory.
        // Clearing errno first makes ENOMEM afterwards a reliable sign of the second case.
        errno = 0;
        char *windows = validWindow(windowText, file, lineNum, "Host");
        if (windows) {
            hl.hasWindows = true;
            hl.windows = windows;
            std::free(windows);
        } else if (errno == ENOMEM) {
            return false;
        }
        // A window list without one valid window was reported by
        // validWindow; the host is kept without windows.
    }
    return true;
}

// The names of a host range; false (reported) when it cannot be expanded.
bool hostSectRangeNames(const char *hostText, bool vnode, const char *file, int *lineNum,
                        std::vector<std::string> *names) {
    int count = 0, error = 0;
    char **expanded = expandCondensedHosts_(hostText, &count, NO_COUNT_LIMIT, &error);
    if (!expanded) {
        logMessage(LOG_ERR, "%s: %s(%d): Invalid hostname %s in section host. Ignoring host",
                   kHostSectFn, file, *lineNum, hostText);
        if (logClassMask & LC_EXEC)
            logMessage(LOG_DEBUG, "%s: hostList is NULL, result=%d", file, error);
        return false;
    }
    // A name that does not resolve is reported and passed over.
    for (int i = 0; i < count; ++i) (void)hostSectName(expanded[i], vnode, file, lineNum, names);
    freeStringArray(expanded, count);
    return true;
}

// How adding the hosts of a line ended.
enum class HostSectAdd { Done, NoMemory, MapFailed };

// One entry per host name of the line, with its resources.  allocator names
// the call that failed for NoMemory.
HostSectAdd hostSectAddHosts(const HostLine &hl, const std::vector<std::string> &names,
                             const char *file, int *lineNum, const char **allocator) {
    // Hosts already added stay in the record when a later name of the same line fails.
    for (const std::string &name : names) {
        // A name of exactly HOST_NAME_SIZE characters would leave no room for the terminator.
        if (name.size() >= HOST_NAME_SIZE) {
            logMessage(LOG_ERR, "%s: %s(%d): too long host name, ignored.", kHostSectFn, file,
                       *lineNum);
            continue;
        }
        clusterHostEntry entry;
        if (!makeEntry(hl, name.c_str(), &entry)) {
            *allocator = "malloc";
            return HostSectAdd::NoMemory;
        }
        // addHost does not touch qwzerrno for a duplicate, so a leftover QWZE_MALLOC would make a
        // redefined host look like an allocation failure.
        qwzerrno = QWZE_NO_ERR;
        if (!addHost(&entry, file, lineNum)) {
            if (qwzerrno == QWZE_MALLOC) {
                *allocator = "realloc";
                return HostSectAdd::NoMemory;
            }
            // A redefined host is passed over before its resources are recorded, so they do not
            // reach the earlier definition.
            continue;
        }
        // addHost appends and empties the local entry, so the resources must go to the stored one.
        // This pointer holds only until the next addHost, which may move the array.
        clusterHostEntry *added = &clusterConfRec->hosts[clusterConfRec->numHosts - 1];
        int rc = recordResources(hl, added, file, lineNum);
        if (rc == 255)
            return HostSectAdd::MapFailed;
        if (rc != 0) {
            *allocator = "calloc";
            return HostSectAdd::NoMemory;
        }
    }
    return HostSectAdd::Done;
}

}  // namespace

// Returns 1 when the section was read, also when the file ended early; 0 when it was refused or
// memory ran out; 255 when a resource-map entry failed. path and info may be null, but lineNum is
// dereferenced and must not be.
unsigned char do_Hosts(FILE *fp, const char *path, int *lineNum, qwzInfo *info) {
    const char *fn = kHostSectFn;
    const char *file = path ? path : "";
    if (!buildKeyTable(info))
        return 0;
    sectKey *keys = hostSectionKeys;
    const int numIndx = hostKeyCount;
    const int numUsrIndx = info ? info->numUsrIndx : 0;
    bool readR = false;
    if (!hostSectKeyLine(fp, file, lineNum, &readR))
        return 0;

    char *line;
    while ((line = getNextNonBlankLine(fp, lineNum, 1)) != nullptr) {
        // Freeing at the top of the loop covers every path that skips a line with continue, and
        // the section end as well.
        freeKeyValues(keys);
        if (isSectionEnd(line, file, lineNum, kHostSectName))
            return 1;
        if (readSectionValues(keys, line) < 0) {
            logMessage(LOG_ERR,
                       "%s: %s(%d): values do not match keys for section host, ignoring line", fn,
                       file, *lineNum);
            continue;
        }
        const char *hostText = extra(K_HOSTNAME).value ? extra(K_HOSTNAME).value : "";
        if (std::strlen(hostText) > MAX_HOSTNAME_TEXT) {
            logMessage(LOG_ERR, "%s: %s(%d): too long host name, ignored.", fn, file, *lineNum);
            continue;
        }
        // Must be known before any name is looked up, since it decides whether lookups happen at
        // all.
        bool vnode = hasWord(extra(K_RESOURCES).value, "vnode");
        bool range = std::strchr(hostText, '[') != nullptr;
        std::vector<std::string> names;
        // A single name is resolved before the other columns are examined, so an unknown host
        // yields one message only. Ranges are expanded after them, further down.
        if (!range && !hostSectName(hostText, vnode, file, lineNum, &names))
            continue;

        HostLine hl;
        hl.model = extra(K_MODEL).value ? extra(K_MODEL).value : "";
        hl.type = extra(K_TYPE).value ? extra(K_TYPE).value : "";
        if (extra(K_ND).column >= 0)
            hl.nDisks = std::atoi(extra(K_ND).value ? extra(K_ND).value : "");
        hostSectThresholds(hl, info, numIndx, numUsrIndx, file, lineNum);
        hostSectResources(hl, hostText, file, lineNum);
        if (!hostSectFlagsAndWindows(hl, readR, file, lineNum))
            return hostSectOutOfMemory(fp, lineNum, file, "malloc");
        if (range && !hostSectRangeNames(hostText, vnode, file, lineNum, &names))
            continue;

        const char *allocator = nullptr;
        switch (hostSectAddHosts(hl, names, file, lineNum, &allocator)) {
            case HostSectAdd::Done:
                break;
            case HostSectAdd::NoMemory:
                return hostSectOutOfMemory(fp, lineNum, file, allocator);
            case HostSectAdd::MapFailed:
                // Unlike the out-of-memory path, this one leaves the remaining lines of the
                // section unread.
                freeKeyValues(keys);
                return 255;
        }
    }
    // Hosts read before the early end of file are kept, and the section counts as read.
    freeKeyValues(keys);
    logMessage(LOG_ERR, "%s: %s(%d): Premature EOF in section %s", fn, file, *lineNum,
               kHostSectName);
    return 1;
}
