// Lookup tables over a job-query reply head: shared strings, reason and
// resource messages, host groups, and copies of pending-reason records.
#include "batchlib/records/str_ref_table.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "baselib/runtime/block_pool.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/str_util.h"
#include "batchlib/records/process_switches.h"
#include "batchlib/records/zjq_errno.h"

int numStrRefTabs = 0;
hTab *strRefTabs = nullptr;
hTab strRefTopTab{};
hTab reasonMsgTab{};
hTab rsrcMsgTab{};
hTab hostGroupTab{};
int hostGroupTabActive = 0;

namespace {

// Host groups whose members a job's host list is condensed into.
constexpr int GRP_OPT_CONDENSED = 0x2;
constexpr int HOST_GROUP_BUCKETS = 1000;

std::string numKey(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", n);
    return buf;
}

}  // namespace

void freeStrRefTable(StrRefTable *table) {
    if (table == nullptr)
        return;
    if (table->strings != nullptr) {
        for (int i = 0; i < table->numStrings; i++) {
            std::free(table->strings[i].str);
        }
        std::free(table->strings);
        table->strings = nullptr;
    }
    table->numStrings = 0;
}

void freeStrRefTabs() {
    if (strRefTabs == nullptr && !h_tabReady_(&strRefTopTab))
        return;
    for (int i = 0; strRefTabs != nullptr && i < numStrRefTabs; i++) {
        h_releaseTabWith_(&strRefTabs[i], H_KEEP_DATA);
    }
    std::free(strRefTabs);
    strRefTabs = nullptr;
    if (h_tabReady_(&strRefTopTab))
        h_releaseTabWith_(&strRefTopTab, H_KEEP_DATA);
    numStrRefTabs = 0;
}

int buildStrRefTab(const jobInfoHead *head) {
    static const char *const fn = "buildStrRefTab";
    if (head == nullptr || head->numStrRefTables <= 0 || head->strRefTable == nullptr)
        return -1;
    freeStrRefTabs();
    const int count = head->numStrRefTables;
    h_initTab(&strRefTopTab, count);
    strRefTabs = static_cast<hTab *>(std::calloc(count, sizeof(hTab)));
    if (!h_tabReady_(&strRefTopTab) || strRefTabs == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", fn, "malloc");
        freeStrRefTabs();
        return -1;
    }
    numStrRefTabs = count;
    for (int t = 0; t < count; t++) {
        const StrRefTable &src = head->strRefTable[t];
        hTab *tab = &strRefTabs[t];
        h_initTab(tab, src.numStrings);
        if (!h_tabReady_(tab)) {
            logMessage(LOG_ERR, "%s: %s() failed, %m.", fn, "malloc");
            freeStrRefTabs();
            return -1;
        }
        for (int i = 0; src.strings != nullptr && i < src.numStrings; i++) {
            if (src.strings[i].str == nullptr) {
                logMessage(LOG_DEBUG, "%s: %s() failed, %m.", fn, "invalid value of refString");
                continue;
            }
            int isNew = 0;
            hEnt *ent = h_addEnt_(tab, numKey(src.strings[i].stringId).c_str(), &isNew);
            if (ent == nullptr) {
                freeStrRefTabs();
                return -1;
            }
            if (isNew)
                ent->data = src.strings[i].str;
            else
                logMessage(LOG_DEBUG, "%s: %s() failed, %m.", fn, "duplicate string id");
        }
        int isNew = 0;
        hEnt *ent = h_addEnt_(&strRefTopTab, numKey(src.tableId).c_str(), &isNew);
        if (ent == nullptr) {
            freeStrRefTabs();
            return -1;
        }
        if (isNew)
            ent->data = tab;
        else
            logMessage(LOG_DEBUG, "%s: %s() failed, %m.", fn, "duplicate string table id");
    }
    return 0;
}

const char *getStrFromStringTable(int tableId, int stringId) {
    if (stringId < 0 || !h_tabReady_(&strRefTopTab))
        return nullptr;
    hEnt *top = h_getEnt_(&strRefTopTab, numKey(tableId).c_str());
    if (top == nullptr || top->data == nullptr)
        return nullptr;
    hEnt *ent = h_getEnt_(static_cast<hTab *>(top->data), numKey(stringId).c_str());
    return ent != nullptr ? static_cast<const char *>(ent->data) : nullptr;
}

namespace {

// Empties an existing table keeping its texts, or creates it.
bool resetMsgTab(hTab *tab, int buckets) {
    if (h_tabReady_(tab))
        h_releaseTabWith_(tab, H_KEEP_DATA);
    h_initTab(tab, buckets);
    return h_tabReady_(tab) != 0;
}

}  // namespace

int buildReasonMsgTab(const jobInfoHead *head) {
    if (head == nullptr)
        return -1;
    if (head->numReasonMsgConf <= 0 || head->reasonMsgConf == nullptr)
        return 0;
    int buckets = 0;
    for (int i = 0; i < head->numReasonMsgConf; i++) {
        if (head->reasonMsgConf[i].reasonIdCnt > 0)
            buckets += head->reasonMsgConf[i].reasonIdCnt;
    }
    if (!resetMsgTab(&reasonMsgTab, buckets)) {
        zjqerrno = ZJQE_NO_MEM;
        return -1;
    }
    for (int i = 0; i < head->numReasonMsgConf; i++) {
        const ReasonMsgConf &c = head->reasonMsgConf[i];
        for (int j = 0; c.reasonIds != nullptr && j < c.reasonIdCnt; j++) {
            hEnt *ent = h_addEnt_(&reasonMsgTab, numKey(c.reasonIds[j]).c_str(), nullptr);
            if (ent == nullptr) {
                zjqerrno = ZJQE_NO_MEM;
                return -1;
            }
            ent->data = c.message;
        }
    }
    return 0;
}

int buildRsrcMsgTab(const jobInfoHead *head) {
    if (head == nullptr)
        return -1;
    if (head->numRsrcMsgConf <= 0 || head->rsrcMsgConf == nullptr)
        return 0;
    if (!resetMsgTab(&rsrcMsgTab, head->numRsrcMsgConf)) {
        zjqerrno = ZJQE_NO_MEM;
        return -1;
    }
    for (int i = 0; i < head->numRsrcMsgConf; i++) {
        const ResourceMsgConf &c = head->rsrcMsgConf[i];
        if (c.rsrcName == nullptr)
            continue;
        hEnt *ent = h_addEnt_(&rsrcMsgTab, c.rsrcName, nullptr);
        if (ent == nullptr) {
            zjqerrno = ZJQE_NO_MEM;
            return -1;
        }
        ent->data = c.rsrcMsg;
    }
    return 0;
}

void freeMsgTabs() {
    if (h_tabReady_(&reasonMsgTab))
        h_releaseTabWith_(&reasonMsgTab, H_KEEP_DATA);
    if (h_tabReady_(&rsrcMsgTab))
        h_releaseTabWith_(&rsrcMsgTab, H_KEEP_DATA);
}

void freeReasonInfoCopy(pendingReasonInfo *info) {
    if (info == nullptr)
        return;
    if (info->entries != nullptr) {
        for (int i = 0; i < info->count; i++) {
            std::free(info->entries[i].ids);
        }
        std::free(info->entries);
    }
    std::free(info->text);
    std::free(info);
}

int copyReasonInfo(pendingReasonInfo *dst, const pendingReasonInfo *src) {
    static const char *const fn = "copyReasonInfo";
    if (dst == nullptr || src == nullptr) {
        logMessage(LOG_ERR, "%s: The input parameters are invalid.", fn);
        freeReasonInfoCopy(dst);
        return -1;
    }
    *dst = *src;
    dst->entries = nullptr;
    // The copy owns its text: sharing the source's would free it twice.
    dst->text = nullptr;
    auto noMem = [&] {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", fn, "calloc");
        freeReasonInfoCopy(dst);
        return -1;
    };
    if (src->text != nullptr && (dst->text = putstr_(src->text)) == nullptr) {
        dst->count = 0;
        return noMem();
    }
    if (src->count <= 0 || src->entries == nullptr) {
        dst->count = src->count > 0 ? 0 : src->count;
        return 0;
    }
    dst->entries = static_cast<reasonRefEntry *>(std::calloc(src->count, sizeof(reasonRefEntry)));
    if (dst->entries == nullptr) {
        dst->count = 0;
        return noMem();
    }
    for (int i = 0; i < src->count; i++) {
        const reasonRefEntry &s = src->entries[i];
        reasonRefEntry &d = dst->entries[i];
        d = s;
        d.ids = nullptr;
        if (s.count > 0 && s.ids != nullptr) {
            d.ids = static_cast<int *>(std::calloc(s.count, sizeof(int)));
            if (d.ids == nullptr)
                return noMem();
            std::memcpy(d.ids, s.ids, sizeof(int) * static_cast<std::size_t>(s.count));
        } else if (s.ids == nullptr && s.count > 0) {
            d.count = 0;
        }
    }
    return 0;
}

// ---- Host groups ----

namespace {

bool hasAt(std::string_view s) {
    return s.find('@') != std::string_view::npos;
}

// Calls fn(word) for each blank-separated word of text until fn returns true.
template <class Fn>
bool forEachWord(const char *text, Fn fn) {
    std::string_view rest = text != nullptr ? text : "";
    while (!rest.empty()) {
        std::size_t start = rest.find_first_not_of(" \t\n");
        if (start == std::string_view::npos)
            break;
        rest.remove_prefix(start);
        std::size_t end = rest.find_first_of(" \t\n");
        std::string_view word = rest.substr(0, end);
        if (fn(word))
            return true;
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end);
    }
    return false;
}

const groupInfoReply *groupsOf(const jobInfoHeadGrpReply *cell) {
    if (cell == nullptr || cell->groups == nullptr || cell->groups->groupEntries == nullptr)
        return nullptr;
    return cell->groups;
}

bool isCondensed(const groupInfoRec &g) {
    return (g.options & GRP_OPT_CONDENSED) != 0 && g.groupName != nullptr;
}

// arena: the record-text arena the host may be a text of (or null, when
// the caller has a scope of it open or the host is a heap block).
void replaceWith(char **host, const char *group, PoolTextArena *arena) {
    char *copy = putstr_(group);
    if (copy == nullptr)
        return;
    if (arena != nullptr) {
        PoolRecordTexts texts(arena, false);
        poolFree(*host);
    } else {
        poolFree(*host);
    }
    *host = copy;
}

// The group name an entry gives ("" for an entry without a name).
const char *groupNameOf(const hEnt *ent) {
    return ent->data != nullptr ? static_cast<const char *>(ent->data) : "";
}

// A read-only index of the host-group table, made when the table is built
// and only read while jobs are filled (by any number of threads at once):
// the table's keys in an open-addressed array probed by one pass over the
// host name, and the entries of the "all" and "allremote" keys, under which
// every host without an entry of its own is looked up.  It answers for the
// table it was made from only (the table's buckets and count tell).
struct HostGroupIndex {
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t len = 0;
        const char *key = nullptr;  // null: an empty slot
        const char *group = nullptr;
    };
    const hLinks *buckets = nullptr;
    std::int32_t count = -1;
    std::vector<Slot> slots;  // a power of two, at most half full
    std::uint32_t mask = 0;
    const hEnt *all = nullptr;
    const hEnt *allRemote = nullptr;
    bool allGroupAt = false;  // the "all" entry's group names a cluster
    // The first two bytes of every key (the second may be the end), one bit
    // a pair: a host whose pair has no bit has no entry, which a listing's
    // hosts outside every group learn without hashing their names.
    static constexpr std::size_t kPairWords = 65536 / 64;
    std::vector<std::uint64_t> pairs;

    static std::uint32_t pairOf(const char *text) {
        const auto first = static_cast<unsigned char>(text[0]);
        return first == 0 ? 0 : (first << 8) | static_cast<unsigned char>(text[1]);
    }
    void addPair(const char *key) {
        const std::uint32_t p = pairOf(key);
        pairs[p >> 6] |= std::uint64_t{1} << (p & 63);
    }
    // False when no key starts as text does (true without the bits).
    bool mayHold(const char *text) const {
        if (pairs.empty())
            return true;
        const std::uint32_t p = pairOf(text);
        return (pairs[p >> 6] >> (p & 63) & 1) != 0;
    }
    // Whether a host outside the table's keys still finds a group.
    bool hasFallbacks() const { return all != nullptr || allRemote != nullptr; }

    bool answersFor(const hTab &tab) const {
        return buckets == tab.buckets && count == tab.count && buckets != nullptr;
    }
    // The pair bits when they alone tell that a host has no group (no
    // fallback entry), else null; they hold while the index answers for
    // the table.
    const std::uint64_t *tellingPairs = nullptr;
};

// Whether any host of the list starts as a key does, by the pair bits.
bool anyMayHold(const std::uint64_t *pairs, int count, char *const *hosts) {
    for (int h = 0; h < count; h++) {
        const char *host = hosts[h];
        if (host == nullptr)
            continue;
        const std::uint32_t p = HostGroupIndex::pairOf(host);
        if ((pairs[p >> 6] >> (p & 63) & 1) != 0)
            return true;
    }
    return false;
}
HostGroupIndex hostGroupIndex;

// FNV-1a over the text, with its length.
std::uint32_t hashWithLength(const char *text, std::uint32_t *len) {
    std::uint32_t h = 2166136261u;
    const char *p = text;
    for (; *p != '\0'; ++p) h = (h ^ static_cast<unsigned char>(*p)) * 16777619u;
    *len = static_cast<std::uint32_t>(p - text);
    return h;
}

// Indexes the built table; an index that cannot be made stays empty, and
// the lookups then go to the table itself.
void indexHostGroupTab() {
    HostGroupIndex &x = hostGroupIndex;
    x = HostGroupIndex{};
    if (!h_tabReady_(&hostGroupTab))
        return;
    try {
        std::size_t size = 8;
        while (size < 2 * static_cast<std::size_t>(hostGroupTab.count)) size *= 2;
        x.slots.resize(size);
        x.pairs.assign(HostGroupIndex::kPairWords, 0);
    } catch (const std::bad_alloc &) {
        x = HostGroupIndex{};
        return;
    }
    x.mask = static_cast<std::uint32_t>(x.slots.size() - 1);
    hWalk walk{};
    for (hEnt *ent = h_iterFirst_(&hostGroupTab, &walk); ent != nullptr; ent = h_iterNext_(&walk)) {
        std::uint32_t len = 0;
        const std::uint32_t hash = hashWithLength(ent->key, &len);
        std::uint32_t i = hash & x.mask;
        while (x.slots[i].key != nullptr) i = (i + 1) & x.mask;
        x.slots[i] = HostGroupIndex::Slot{hash, len, ent->key, groupNameOf(ent)};
        x.addPair(ent->key);
    }
    x.all = h_getEnt_(&hostGroupTab, "all");
    x.allRemote = h_getEnt_(&hostGroupTab, "allremote");
    x.allGroupAt =
        x.all != nullptr && x.all->data != nullptr && hasAt(static_cast<const char *>(x.all->data));
    x.buckets = hostGroupTab.buckets;
    x.count = hostGroupTab.count;
    if (!x.hasFallbacks())
        x.tellingPairs = x.pairs.data();
}

// The group name that replaces host by the table (its own entry, else the
// "all" or "allremote" fallback; an entry without a name gives ""), or null.
const char *byFallbacks(const char *host, bool large, const hEnt *all, bool allGroupAt,
                        const hEnt *allRemote) {
    const bool nameAt = hasAt(host);
    if (all != nullptr) {
        return (!nameAt && !allGroupAt) || (large && nameAt && allGroupAt)
                   ? static_cast<const char *>(all->data)
                   : nullptr;
    }
    if (nameAt && allRemote != nullptr)
        return groupNameOf(allRemote);
    return nullptr;
}

const char *groupOfHost(const char *host, bool large) {
    const HostGroupIndex &x = hostGroupIndex;
    if (x.answersFor(hostGroupTab)) {
        if (!x.mayHold(host) && !x.hasFallbacks())
            return nullptr;
        std::uint32_t len = 0;
        const std::uint32_t hash = hashWithLength(host, &len);
        for (std::uint32_t i = hash & x.mask; x.slots[i].key != nullptr; i = (i + 1) & x.mask) {
            const HostGroupIndex::Slot &s = x.slots[i];
            if (s.hash == hash && s.len == len && std::memcmp(s.key, host, len) == 0)
                return s.group;
        }
        if (x.all == nullptr && x.allRemote == nullptr)
            return nullptr;
        return byFallbacks(host, large, x.all, x.allGroupAt, x.allRemote);
    }
    // A table the index was not made from: looked up as it is.
    if (const hEnt *ent = h_getEnt_(&hostGroupTab, host))
        return groupNameOf(ent);
    const hEnt *all = h_getEnt_(&hostGroupTab, "all");
    return byFallbacks(
        host, large, all,
        all != nullptr && all->data != nullptr && hasAt(static_cast<const char *>(all->data)),
        h_getEnt_(&hostGroupTab, "allremote"));
}

// Room for the name of a replaced host kept for the next one.
constexpr std::size_t kLastHostRoom = 256;

// The hosts of one list by the table.  A job's list names a host once per
// slot, so the answer for the host before is kept (the table cannot change
// meanwhile) and a name like it takes that answer.  The names are kept on
// the caller's stack, so lists of different records may be replaced on
// several threads at once.
void replaceByTable(int count, char **hosts, PoolTextArena *arena) {
    const char *lastName = nullptr;  // the name the last host had, or null
    const char *lastGroup = nullptr;
    char replacedName[kLastHostRoom];
    const HostGroupIndex &x = hostGroupIndex;
    // Hosts no key starts like are passed over at once when no fallback
    // entry can name their group.
    const bool pairsTell = x.answersFor(hostGroupTab) && !x.hasFallbacks();
    for (int h = 0; h < count; h++) {
        if (hosts[h] == nullptr)
            continue;
        if (pairsTell && !x.mayHold(hosts[h])) {
            lastName = hosts[h];
            lastGroup = nullptr;
            continue;
        }
        const char *group = lastName != nullptr && std::strcmp(lastName, hosts[h]) == 0
                                ? lastGroup
                                : groupOfHost(hosts[h], isLargeClusterMode() != 0);
        lastGroup = group;
        if (group == nullptr) {
            lastName = hosts[h];
            continue;
        }
        // The cell is about to change: the name is kept aside.
        const std::size_t len = std::strlen(hosts[h]);
        lastName = nullptr;
        if (len < sizeof replacedName) {
            std::memcpy(replacedName, hosts[h], len + 1);
            lastName = replacedName;
        }
        replaceWith(&hosts[h], group, arena);
    }
}

// Adds each member of the condensed groups under its group's name (the
// first group that lists a host wins); stops when memory runs out.
void fillHostGroupTab(const groupInfoReply &groups) {
    for (int i = 0; i < groups.numGroups; i++) {
        const groupInfoRec &g = groups.groupEntries[i];
        if (!isCondensed(g) || g.memberList == nullptr || std::strcmp(g.memberList, "-") == 0)
            continue;
        bool stop = forEachWord(g.memberList, [&](std::string_view word) {
            std::string key(word);
            if (h_getEnt_(&hostGroupTab, key.c_str()) != nullptr)
                return false;  // the first group that lists a host wins
            char *name = putstr_(g.groupName);
            hEnt *ent = name != nullptr ? h_addEnt_(&hostGroupTab, key.c_str(), nullptr) : nullptr;
            if (ent == nullptr) {
                std::free(name);
                zjqerrno = ZJQE_NO_MEM;
                return true;
            }
            ent->data = name;
            return false;
        });
        if (stop)
            return;
    }
}

}  // namespace

void freeHostGroupTab() {
    if (h_tabReady_(&hostGroupTab))
        h_releaseTab_(&hostGroupTab);
    hostGroupTabActive = 0;
    hostGroupIndex = HostGroupIndex{};
}

void buildHostGroupTab(const jobInfoHeadGrpReply *cell) {
    const groupInfoReply *groups = groupsOf(cell);
    if (groups == nullptr)
        return;
    freeHostGroupTab();
    h_initTab(&hostGroupTab, HOST_GROUP_BUCKETS);
    hostGroupTabActive = 1;
    fillHostGroupTab(*groups);
    indexHostGroupTab();
}

void replaceHostsByGroups(int count, char **hosts, const jobInfoHeadGrpReply *cell) {
    replaceHostsByGroups(count, hosts, cell, nullptr);
}

namespace {

// replaceHostsByGroups for a list of hosts and the cell's groups.
[[gnu::noinline]] void replaceHosts(int count, char **hosts, const groupInfoReply *groups,
                                    PoolTextArena *arena) {
    // An index that answers for the table tells that the table is ready.
    if (hostGroupTabActive &&
        (hostGroupIndex.answersFor(hostGroupTab) || h_tabReady_(&hostGroupTab))) {
        replaceByTable(count, hosts, arena);
        return;
    }
    const bool large = isLargeClusterMode() != 0;
    for (int h = 0; h < count; h++) {
        if (hosts[h] == nullptr)
            continue;
        std::string_view name = hosts[h];
        const bool nameAt = hasAt(name);
        // No table: scan the condensed groups, comparing without the cluster.
        std::string_view bare = name.substr(0, name.find('@'));
        for (int i = 0; i < groups->numGroups; i++) {
            const groupInfoRec &g = groups->groupEntries[i];
            if (!isCondensed(g) || g.memberList == nullptr)
                continue;
            const bool groupAt = hasAt(g.groupName);
            bool match = forEachWord(g.memberList, [&](std::string_view word) {
                if (word == bare)
                    return true;
                if (word == "all" && !nameAt && !groupAt)
                    return true;
                if (word == "allremote" && nameAt)
                    return true;
                return large && word == "all" && nameAt && groupAt;
            });
            if (match) {
                replaceWith(&hosts[h], g.groupName, arena);
                break;
            }
        }
    }
}

}  // namespace

void replaceHostsByGroups(int count, char **hosts, const jobInfoHeadGrpReply *cell,
                          PoolTextArena *arena) {
    // Most hosts of a listing are in no group: a list none of whose hosts
    // starts as a key of the table does is left as it is at once (whatever
    // the groups, nothing would replace them), when no fallback entry could
    // name a group.
    const groupInfoReply *groups = groupsOf(cell);
    if (groups == nullptr || hosts == nullptr || count <= 0)
        return;
    const HostGroupIndex &x = hostGroupIndex;
    if (hostGroupTabActive && x.tellingPairs != nullptr && x.answersFor(hostGroupTab) &&
        !anyMayHold(x.tellingPairs, count, hosts))
        return;
    replaceHosts(count, hosts, groups, arena);
}
