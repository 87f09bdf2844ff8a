// Lookup tables over a job-query reply head: shared strings, reason and
// resource messages, host groups, and copies of pending-reason records.
#include "batchlib/records/str_ref_table.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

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

void replaceWith(char **host, const char *group) {
    char *copy = putstr_(group);
    if (copy == nullptr)
        return;
    poolFree(*host);  // a record's host may be a text of its reader's arena
    *host = copy;
}

// The entries of the table's "all" and "allremote" keys, which every host
// without an entry of its own is looked up under: found once per table (the
// table's buckets and count tell whether it is still the one they were
// found in).
struct GroupFallbacks {
    const hLinks *buckets = nullptr;
    std::int32_t count = -1;
    hEnt *all = nullptr;
    hEnt *allRemote = nullptr;
};
GroupFallbacks groupFallbacks;

const GroupFallbacks &fallbacksOf(const hTab &tab) {
    GroupFallbacks &f = groupFallbacks;
    if (f.buckets != tab.buckets || f.count != tab.count) {
        f.all = h_getEnt_(&tab, "all");
        f.allRemote = h_getEnt_(&tab, "allremote");
        f.buckets = tab.buckets;
        f.count = tab.count;
    }
    return f;
}

// The group name that replaces host by the table (its own entry, else the
// "all" or "allremote" fallback; an entry without a name gives ""), or null.
const char *groupNameOf(const hEnt *ent) {
    return ent->data != nullptr ? static_cast<const char *>(ent->data) : "";
}

const char *groupOfHost(const char *host, bool large) {
    if (const hEnt *ent = h_getEnt_(&hostGroupTab, host))
        return groupNameOf(ent);
    const GroupFallbacks &fallbacks = fallbacksOf(hostGroupTab);
    const bool nameAt = hasAt(host);
    if (const hEnt *all = fallbacks.all) {
        const bool groupAt = hasAt(static_cast<const char *>(all->data));
        return (!nameAt && !groupAt) || (large && nameAt && groupAt)
                   ? static_cast<const char *>(all->data)
                   : nullptr;
    }
    if (nameAt && fallbacks.allRemote != nullptr)
        return groupNameOf(fallbacks.allRemote);
    return nullptr;
}

// Room for the name of a replaced host kept for the next one.
constexpr std::size_t kLastHostRoom = 256;

// The hosts of one list by the table.  A job's list names a host once per
// slot, so the answer for the host before is kept (the table cannot change
// meanwhile) and a name like it takes that answer.
void replaceByTable(int count, char **hosts, bool large) {
    const char *lastName = nullptr;  // the name the last host had, or null
    const char *lastGroup = nullptr;
    char replacedName[kLastHostRoom];
    for (int h = 0; h < count; h++) {
        if (hosts[h] == nullptr)
            continue;
        const char *group = lastName != nullptr && std::strcmp(lastName, hosts[h]) == 0
                                ? lastGroup
                                : groupOfHost(hosts[h], large);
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
        replaceWith(&hosts[h], group);
    }
}

}  // namespace

void freeHostGroupTab() {
    if (h_tabReady_(&hostGroupTab))
        h_releaseTab_(&hostGroupTab);
    hostGroupTabActive = 0;
    groupFallbacks = GroupFallbacks{};
}

void buildHostGroupTab(const jobInfoHeadGrpReply *cell) {
    const groupInfoReply *groups = groupsOf(cell);
    if (groups == nullptr)
        return;
    freeHostGroupTab();
    h_initTab(&hostGroupTab, HOST_GROUP_BUCKETS);
    hostGroupTabActive = 1;
    for (int i = 0; i < groups->numGroups; i++) {
        const groupInfoRec &g = groups->groupEntries[i];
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

void replaceHostsByGroups(int count, char **hosts, const jobInfoHeadGrpReply *cell) {
    const groupInfoReply *groups = groupsOf(cell);
    if (groups == nullptr || hosts == nullptr)
        return;
    const bool large = isLargeClusterMode() != 0;
    if (hostGroupTabActive && h_tabReady_(&hostGroupTab)) {
        replaceByTable(count, hosts, large);
        return;
    }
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
                replaceWith(&hosts[h], g.groupName);
                break;
            }
        }
    }
}
