// The reader's record tables, their name indexes and lookups, and the
// word-list helpers.
#include "batchlib/conf/reader_tables.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "baselib/conf/cluster_host.h"
#include "baselib/hostnames/host_cache.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/str_util.h"
#include "batchlib/codec/host_info_xdr.h"
#include "batchlib/codec/host_part_xdr.h"
#include "batchlib/codec/queue_info_xdr.h"
#include "batchlib/codec/user_info_xdr.h"
#include "batchlib/conf/file_readers.h"
#include "batchlib/conf/group_members.h"
#include "batchlib/conf/hooks.h"
#include "batchlib/conf/host_patterns.h"
#include "batchlib/conf/reader_state.h"
#include "batchlib/conf/record_defaults.h"
#include "batchlib/records/group_info.h"
#include "batchlib/records/zjq_errno.h"

// Holds the record tables that the configuration readers fill and answers name lookups over them.
// The add methods make room with growTable, put a complete heap record into the next slot and
// raise the count last, so a failed call leaves the count as it was. User, host and group lookups
// ask a hash index first and search the slots in order when it cannot decide. Tables, indexes and
// zjqerrno are process globals, so an index must be dropped or checked against its table whenever
// records go. The remaining helpers split, search and rebuild blank-separated word texts.
readerTables readerTabs;

namespace {

const char tableWordBlanks[] = " \t\n\v\f\r";

// ---- Name indexes ----

int slotOf(const hEnt *e) {
    // The data pointer carries the slot plus one: slot 0 is stored as 1, so null data reads back
    // as -1, which indexPut and indexGet do not take for a slot.
    return static_cast<int>(reinterpret_cast<std::intptr_t>(e->data)) - 1;
}

// The index of a table while it exists, else null.
hTab *userIndex() {
    // A null result is a normal answer: indexPut then does nothing and indexGet returns -2, which
    // sends the caller to the linear search.
    return nameIndexes.on && h_tabReady_(&nameIndexes.userNames) ? &nameIndexes.userNames : nullptr;
}

hTab *hostIndex() {
    return nameIndexes.on && h_tabReady_(&nameIndexes.hostNames) ? &nameIndexes.hostNames : nullptr;
}

// Tables are told apart by address, so the caller must pass readerTabs.ugroups or
// readerTabs.hgroups itself; another array gets no index. The user-group index depends on
// userGroupReadIndex and not on the nameIndexes switch.
hTab *groupIndexOf(groupInfoRec *const *table) {
    if (table == readerTabs.ugroups)
        return userGroupReadIndex != nullptr && h_tabReady_(userGroupReadIndex) ? userGroupReadIndex
                                                                                : nullptr;
    if (table == readerTabs.hgroups)
        return nameIndexes.on && h_tabReady_(&nameIndexes.hostGroupNames)
                   ? &nameIndexes.hostGroupNames
                   : nullptr;
    return nullptr;
}

// Enters name at slot.  An entry already naming an earlier slot that still
// holds the name is kept, so the index answers the first match in table
// order, as the linear search does.  When an entry cannot be made the index
// is emptied: a name missing from it would make a later miss wrong.
template <class Holds>
void indexPut(hTab *idx, const char *name, int slot, Holds holds) {
    if (idx == nullptr || name == nullptr)
        return;
    int isNew = 0;
    hEnt *e = h_addEnt_(idx, name, &isNew);
    if (e == nullptr) {
        // The bucket count is read before the release so that the new empty table gets the same
        // size.
        const int buckets = idx->size;
        h_releaseTabKeepData_(idx);
        h_initTab(idx, buckets);
        return;
    }
    if (!isNew) {
        const int old = slotOf(e);
        // With a name held by slots 2 and 5, entering 5 finds old = 2, still holding the name, and
        // keeps it. Entering 1 afterwards overwrites the entry, because 2 < 1 fails.
        if (old >= 0 && old < slot && holds(old, name))
            return;
    }
    e->data = reinterpret_cast<void *>(static_cast<std::intptr_t>(slot) + 1);
}

// What the index says of name over a table of count slots: the slot holding
// it, -1 for a certain miss, or -2 when the table must be searched.  An
// entry whose slot no longer holds the name (the table was emptied and
// filled again) is dropped.
template <class Holds>
int indexGet(hTab *idx, const char *name, int count, Holds holds) {
    // Over 3 users with 3 entries an unlisted name is a certain miss (-1). With 2 entries the
    // third user may be the one wanted, so the answer is -2.
    if (idx == nullptr)
        return -2;
    hEnt *e = h_getEnt_(idx, name);
    if (e != nullptr) {
        const int slot = slotOf(e);
        // The range test must come before holds, which reads the table at that slot: after the
        // table has shrunk, an old entry can point past its end.
        if (slot >= 0 && slot < count && holds(slot, name))
            return slot;
        // The entry's data is a number cast to a pointer, so it must be removed without freeing
        // the data.
        h_removeEntKeepData_(idx, e);
    }
    // Every entry left names a record of the table, so as many entries as
    // records means the table holds no other name.
    return idx->count == count ? -1 : -2;
}

bool userAt(int slot, const char *name) {
    // The slot is not checked here; callers pass one below numUsers.
    const userInfoEnt *u = readerTabs.users[slot];
    return u != nullptr && u->user != nullptr && std::strcmp(u->user, name) == 0;
}

bool hostAt(int slot, const char *name) {
    const hostInfoEnt *h = readerTabs.hosts[slot];
    return h != nullptr && equalHostName_(h->host, name) != 0;
}

// ---- Growth and records ----

// Makes room for one more pointer in a growable table: capacity 5 at first,
// doubled after.  False, logged under fn, when memory runs out.
template <class T>
bool growTable(T **&array, int count, int &capacity, const char *fn, const char *call) {
    if (count < capacity)
        return true;
    // Capacities run 5, 10, 20 and so on. The array and its capacity are replaced together after
    // the allocation succeeds, so on failure the table keeps its old block and can still be read.
    const int wanted = capacity == 0 ? 5 : capacity * 2;
    const std::size_t bytes = static_cast<std::size_t>(wanted) * sizeof(T *);
    void *grown = myrealloc(array, bytes);
    if (grown == nullptr) {
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", fn, call, static_cast<int>(bytes));
        zjqerrno = ZJQE_NO_MEM;
        return false;
    }
    array = static_cast<T **>(grown);
    capacity = wanted;
    return true;
}

void setUserValues(userInfoEnt *u, char *name, int maxJobs, float jlp, int maxPendJobs,
                   int maxPendSlots, int priority) {
    // The record takes over name without copying it, so it must be a heap string of its own. The
    // fields not set here keep what initUserInfoEnt gave them, which is why callers run that
    // first.
    u->user = name;
    u->procJobLimit = jlp;
    u->maxJobs = maxJobs;
    u->maxPendJobs = maxPendJobs;
    u->maxPendSlots = maxPendSlots;
    u->priority = priority;
}

// The flag word a cluster host entry ends with: non-zero for a virtual node.
bool isVirtualNode(const clusterHostEntry *entry) {
    return entry != nullptr && entry->nodeFlags != 0;
}

// While the name indexes are on, the host table's slots by short name (in
// lower case, up to the first '.'): two names equalHostName_ takes for one
// host share their short name, so the first slot of a short name is where
// the first match can start.  Slots 0 to indexed-1 are entered; the index
// is emptied whenever the table loses records.
struct ReaderHostKeyIndex {
    hTab tab;
    int indexed;
    bool ready;
};
ReaderHostKeyIndex readerHostKeys{};

std::string readerHostKeyOf(const char *name) {
    std::string key;
    // "HostA.site" and "hosta" both give "hosta". The cast to unsigned char is needed because
    // tolower is undefined for negative char values other than EOF.
    for (const char *p = name; *p != '\0' && *p != '.'; ++p)
        key += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    return key;
}

// Enters the slots added since the last call.  False when the index cannot
// be used (the indexes are off, or memory ran out: it is then dropped).
bool catchUpReaderHostKeys() {
    // The index is left in place while the switch is off; the next call with it on resumes at the
    // indexed mark.
    if (!nameIndexes.on)
        return false;
    // More indexed slots than hosts means the table has lost records since, so the entries no
    // longer fit and the index starts again from slot 0.
    if (readerHostKeys.ready && readerHostKeys.indexed > readerTabs.numHosts)
        forgetHostKeys();
    if (!readerHostKeys.ready) {
        h_initTab(&readerHostKeys.tab, 43);
        readerHostKeys.indexed = 0;
        readerHostKeys.ready = true;
    }
    // With indexed at 3 and 5 hosts in the table, just slots 3 and 4 are read, so repeated lookups
    // do not rescan the table.
    for (int i = readerHostKeys.indexed; i < readerTabs.numHosts; i++) {
        const hostInfoEnt *h = readerTabs.hosts[i];
        if (h == nullptr || h->host == nullptr)
            continue;
        int isNew = 0;
        hEnt *e = h_addEnt_(&readerHostKeys.tab, readerHostKeyOf(h->host).c_str(), &isNew);
        if (e == nullptr) {
            forgetHostKeys();
            return false;
        }
        // A later slot with the same short name must not overwrite the entry: hostSlot starts its
        // search there and would miss an earlier match.
        if (isNew)
            e->data = reinterpret_cast<void *>(static_cast<std::intptr_t>(i) + 1);
    }
    readerHostKeys.indexed = readerTabs.numHosts;
    return true;
}

// The slot of the first host matching name by equalHostName_, or -1.
int hostSlot(const char *name) {
    if (name == nullptr)
        return -1;
    int from = 0;
    if (catchUpReaderHostKeys()) {
        const hEnt *e = h_getEnt_(&readerHostKeys.tab, readerHostKeyOf(name).c_str());
        // This miss is final without a search, since the catch-up has just entered the short name
        // of each named host in the table.
        if (e == nullptr)
            return -1;
        // The entry gives a starting point, not the answer. If slots 1 and 4 share a short name
        // but equalHostName_ accepts just slot 4, the search starts at 1 and goes on to 4.
        from = slotOf(e);
    }
    for (int i = from; i < readerTabs.numHosts; i++)
        if (hostAt(i, name))
            return i;
    return -1;
}

// Words of a text as views, in order.
template <class Visit>
void forEachWord(const char *text, Visit visit) {
    if (text == nullptr)
        return;
    const char *p = text + std::strspn(text, tableWordBlanks);
    while (*p != '\0') {
        const std::size_t len = std::strcspn(p, tableWordBlanks);
        // The views point into text and have no terminator, so a visitor that keeps a word must
        // copy it. Returning false from visit ends the walk.
        if (!visit(std::string_view(p, len)))
            return;
        p += len;
        p += std::strspn(p, tableWordBlanks);
    }
}

bool textHasWord(const char *text, std::string_view word) {
    bool found = false;
    forEachWord(text, [&](std::string_view w) {
        // The walk stops at the first match, so the last value stored is the answer. Whole words
        // are compared: "all" is not found in "allremote".
        found = w == word;
        return !found;
    });
    return found;
}

std::string_view withoutTilde(std::string_view w) {
    // One leading tilde is taken off: "~a" becomes "a", while "~~a" becomes "~a".
    if (!w.empty() && w.front() == '~')
        w.remove_prefix(1);
    return w;
}

}  // namespace

// Code that removes hosts from the table must call this. catchUpReaderHostKeys notices a table
// shorter than its mark, but not one that was emptied and refilled to the same length between two
// lookups.
void forgetHostKeys() {
    if (readerHostKeys.ready)
        h_releaseTabKeepData_(&readerHostKeys.tab);
    readerHostKeys = ReaderHostKeyIndex{};
}

// ---- Name indexes ----

void indexGroupSlot(groupInfoRec *const *table, int slot) {
    hTab *idx = groupIndexOf(table);
    // Slots from MAX_GROUPS on are not indexed, and findGroupEnt cuts its count to match. The slot
    // must already hold its record, because the name is read from there.
    if (idx == nullptr || slot < 0 || slot >= MAX_GROUPS || table[slot] == nullptr)
        return;
    indexPut(idx, table[slot]->groupName, slot, [table](int s, const char *name) {
        return table[s] != nullptr && table[s]->groupName != nullptr &&
               std::strcmp(table[s]->groupName, name) == 0;
    });
}

// ---- Appending ----

bool addUser(const char *name, int maxJobs, float jlp, int maxPendJobs, int maxPendSlots,
             const char *reporter, int replace, int priority) {
    static const char fn[] = "addUser";
    if (name == nullptr)
        return false;
    // A known user is replaced when replace is set. Otherwise the call is refused: quietly and
    // with zjqerrno untouched when reporter is null, else with a log line and ZJQE_ERROR_98.
    if (userInfoEnt *old = findUserEnt(name); old != nullptr) {
        if (!replace) {
            if (reporter == nullptr)
                return false;
            logMessage(LOG_ERR,
                       "addUser: %s: User <%s> is multiply defined; retaining old definition",
                       reporter, name);
            zjqerrno = ZJQE_ERROR_98;
            return false;
        }
        // The copy comes first: name may be the record's own text.
        char *copy = strdup(name);
        if (copy == nullptr) {
            logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", fn, "malloc",
                       static_cast<int>(std::strlen(name) + 1));
            zjqerrno = ZJQE_NO_MEM;
            return false;
        }
        // The record is emptied and refilled in place, so its address and slot stay the same and
        // the user index needs no change.
        freeUserInfoEnt(old);
        initUserInfoEnt(old);
        setUserValues(old, copy, maxJobs, jlp, maxPendJobs, maxPendSlots, priority);
        return true;
    }
    // Room is made before the record is allocated, so once the record is complete no later step
    // can fail and leave it without an owner.
    if (!growTable(readerTabs.users, readerTabs.numUsers, readerTabs.userCapacity, fn, "myrealloc"))
        return false;
    auto *u = static_cast<userInfoEnt *>(std::malloc(sizeof(userInfoEnt)));
    if (u == nullptr) {
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", fn, "malloc",
                   static_cast<int>(sizeof(userInfoEnt)));
        zjqerrno = ZJQE_NO_MEM;
        return false;
    }
    initUserInfoEnt(u);
    char *copy = strdup(name);
    if (copy == nullptr) {
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", fn, "malloc",
                   static_cast<int>(std::strlen(name) + 1));
        std::free(u);
        zjqerrno = ZJQE_NO_MEM;
        return false;
    }
    setUserValues(u, copy, maxJobs, jlp, maxPendJobs, maxPendSlots, priority);
    // The count goes up once the record is complete; the failure paths above leave the number of
    // users unchanged.
    const int slot = readerTabs.numUsers++;
    readerTabs.users[slot] = u;
    indexPut(userIndex(), u->user, slot, userAt);
    return true;
}

// Stores a deep or shallow copy as copyHostInfo makes it, and the result is 1 when the host is in
// the table afterwards, whether added, replaced or kept. A null record or a failed allocation
// gives 0. clusterHost may be null; it supplies a name for the lookup and the virtual-node mark.
int addHost(hostInfoEnt *host, clusterHostEntry *clusterHost, int replace) {
    static const char fn[] = "addHost";
    if (host == nullptr)
        return 0;
    // The caller keeps its record on every path, this one too: its members
    // may be the caller's own buffers.
    if (!growTable(readerTabs.hosts, readerTabs.numHosts, readerTabs.hostCapacity, fn, "realloc"))
        return 0;
    hostInfoEnt *old = nullptr;
    // The cluster entry's name is used when the record has none of its own; a record with a name
    // is looked up by that name.
    if (host->host == nullptr && clusterHost != nullptr)
        old = findHostEnt(clusterHost->hostName);
    if (old == nullptr && host->host != nullptr)
        old = findHostEnt(host->host);
    int slot = readerTabs.numHosts;
    if (old != nullptr) {
        // The mark goes onto the existing record before replace is tested, so a call that keeps
        // the old definition can still turn the host into a virtual node.
        if (isVirtualNode(clusterHost))
            old->attr |= HOST_ATTR_VIRTUAL_NODE;
        if (!replace)
            return 1;
        hostInfoEnt **const hosts = readerTabs.hosts;
        // The replacement must go into the same slot, because the name indexes refer to hosts by
        // slot number.
        slot = static_cast<int>(std::find(hosts, hosts + readerTabs.numHosts, old) - hosts);
    }
    auto *copy = static_cast<hostInfoEnt *>(std::malloc(sizeof(hostInfoEnt)));
    if (copy == nullptr) {
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", fn, "malloc",
                   static_cast<int>(sizeof(hostInfoEnt)));
        zjqerrno = ZJQE_NO_MEM;
        return 0;
    }
    initHostInfoEnt(copy);
    if (copyHostInfo(copy, host) != 0) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", fn, "copyHostInfo");
        std::free(copy);
        return 0;
    }
    if (isVirtualNode(clusterHost)) {
        copy->attr |= HOST_ATTR_VIRTUAL_NODE;
        // For a virtual node this overrides the job limit that came with the passed record.
        copy->maxJobs = -1;
    }
    // The new copy is complete before the old record goes: the passed
    // record may share texts with it.  The old record's members that the
    // last read's result still holds stay with the result, which frees
    // them when it is emptied.
    if (old != nullptr) {
        const hostsFileConf *result = readerHostsConf;
        // The result's array is matched to the table by slot number. A slot at or past
        // result->numHosts has no counterpart there, so twin is null.
        const hostInfoEnt *twin =
            result != nullptr && result->hosts != nullptr && slot < result->numHosts
                ? &result->hosts[slot]
                : nullptr;
        freeUnsharedHost(readerTabs.hosts[slot], twin, nullptr);
        std::free(readerTabs.hosts[slot]);
    } else {
        slot = readerTabs.numHosts++;
    }
    readerTabs.hosts[slot] = copy;
    // For a replacement the entry may already name this slot; the test for an earlier slot then
    // fails and the same number is written again.
    indexPut(hostIndex(), copy->host, slot, hostAt);
    return 1;
}

// On success the table's flat copy owns the members, so the caller must not free them; on failure
// they are freed here, again leaving the caller nothing to free. A null queue counts as success
// and adds nothing. Duplicate names are not checked: do_Queues does that through findQueueEnt
// beforehand.
bool addQueue(queueInfoEnt *queue) {
    static const char fn[] = "addQueue";
    if (queue == nullptr)
        return true;
    if (!growTable(readerTabs.queues, readerTabs.numQueues, readerTabs.queueCapacity, fn,
                   "myrealloc")) {
        // growTable has already logged the failure and set ZJQE_NO_MEM, which zjq_readqueue uses
        // to end the whole read.
        freeQueueInfoEnt(queue);
        return false;
    }
    auto *block = static_cast<queueInfoEnt *>(std::malloc(sizeof(queueInfoEnt)));
    if (block == nullptr) {
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", fn, "malloc",
                   static_cast<int>(sizeof(queueInfoEnt)));
        freeQueueInfoEnt(queue);
        zjqerrno = ZJQE_NO_MEM;
        return false;
    }
    *block = *queue;
    readerTabs.queues[readerTabs.numQueues++] = block;
    return true;
}

// Ownership passes as in addQueue: the members belong to the table on success and are freed on
// failure. A null record, however, is reported as false.
bool addHpart(hostPartitionRec *hpart) {
    static const char fn[] = "addHpart";
    if (hpart == nullptr)
        return false;
    if (!growTable(readerTabs.hparts, readerTabs.numHparts, readerTabs.hpartCapacity, fn,
                   "myrealloc")) {
        freeHpartRec(hpart);
        return false;
    }
    auto *block = static_cast<hostPartitionRec *>(std::malloc(sizeof(hostPartitionRec)));
    if (block == nullptr) {
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", fn, "malloc",
                   static_cast<int>(sizeof(hostPartitionRec)));
        freeHpartRec(hpart);
        zjqerrno = ZJQE_NO_MEM;
        return false;
    }
    *block = *hpart;
    readerTabs.hparts[readerTabs.numHparts++] = block;
    return true;
}

int isHostName(const char *name) {
    if (name == nullptr)
        return 0;
    // Several names can lead to one host here, so an entry count equal to the host count proves no
    // miss. Hence -1 and -2 are treated alike and both go on to hostSlot.
    if (indexGet(hostIndex(), name, readerTabs.numHosts, hostAt) >= 0)
        return 1;
    const int slot = hostSlot(name);
    if (slot >= 0) {
        // The name as asked and the record's own name are both entered, so asking again in either
        // form is answered by the index.
        indexPut(hostIndex(), name, slot, hostAt);
        indexPut(hostIndex(), readerTabs.hosts[slot]->host, slot, hostAt);
        return 1;
    }
    logMessage(LOG_DEBUG3, "isHostName: <%s> is not a zjqwork server host name", name);
    return 0;
}

// ---- Lookups ----

userInfoEnt *findUserEnt(const char *name) {
    if (name == nullptr)
        return nullptr;
    // Three answers are possible: a slot, a certain miss, or -2, which leads to the search below.
    const int known = indexGet(userIndex(), name, readerTabs.numUsers, userAt);
    if (known >= 0)
        return readerTabs.users[known];
    if (known == -1)
        return nullptr;
    for (int i = 0; i < readerTabs.numUsers; i++) {
        if (userAt(i, name)) {
            // A user found by searching is entered, so the index fills up through lookups too, not
            // just through addUser.
            indexPut(userIndex(), name, i, userAt);
            return readerTabs.users[i];
        }
    }
    return nullptr;
}

groupInfoRec *findGroupEnt(groupInfoRec *const *table, const char *name, int count) {
    if (table == nullptr || name == nullptr)
        return nullptr;
    // indexGroupSlot enters no slot from MAX_GROUPS on, so the count is cut to the same bound
    // before indexGet compares it with the number of entries.
    if (count > MAX_GROUPS && groupIndexOf(table) != nullptr)
        count = MAX_GROUPS;
    auto holds = [table](int s, const char *n) {
        return table[s] != nullptr && table[s]->groupName != nullptr &&
               std::strcmp(table[s]->groupName, n) == 0;
    };
    if (hTab *idx = groupIndexOf(table); idx != nullptr) {
        const int known = indexGet(idx, name, count, holds);
        if (known >= 0)
            return table[known];
        if (known == -1)
            return nullptr;
    }
    // Unlike findUserEnt, this search does not enter what it finds; group names reach the index
    // through indexGroupSlot.
    for (int i = 0; i < count; i++)
        if (holds(i, name))
            return table[i];
    return nullptr;
}

groupInfoRec *findUserGrp(const char *name) {
    return findGroupEnt(readerTabs.ugroups, name, readerTabs.numUgroups);
}

groupInfoRec *findHostGrp(const char *name) {
    return findGroupEnt(readerTabs.hgroups, name, readerTabs.numHgroups);
}

hostPartitionRec *findHpartEnt(const char *name) {
    if (name == nullptr)
        return nullptr;
    // Host partitions have no index, so the cost grows with the table; the first match in slot
    // order wins.
    for (int i = 0; i < readerTabs.numHparts; i++) {
        hostPartitionRec *p = readerTabs.hparts[i];
        if (p != nullptr && std::strcmp(p->hostPart, name) == 0)
            return p;
    }
    return nullptr;
}

// The pointer is the table's own record. A later addHost with replace set frees that record, so it
// must not be kept across such a call.
hostInfoEnt *findHostEnt(const char *name) {
    const int slot = hostSlot(name);
    return slot >= 0 ? readerTabs.hosts[slot] : nullptr;
}

queueInfoEnt *findQueueEnt(const char *name) {
    if (name == nullptr)
        return nullptr;
    for (int i = 0; i < readerTabs.numQueues; i++) {
        queueInfoEnt *q = readerTabs.queues[i];
        // The comparison is exact, so "Night" and "night" are two queues and do_Queues accepts
        // both.
        if (q != nullptr && q->queue != nullptr && std::strcmp(q->queue, name) == 0)
            return q;
    }
    return nullptr;
}

const char *findCluster(const char *name) {
    if (name == nullptr) {
        logMessage(LOG_ERR, "%s: %s is Null", "findCluster", "clusterName");
        return nullptr;
    }
    // The names belong to the caller's configuration, which readerSharedConf merely points to, so
    // the result must not be freed and lasts as long as that configuration. Before a reader has
    // been given one, clusterNames is null and the loop does not start.
    for (int i = 0; readerSharedConf.clusterNames != nullptr && i < readerSharedConf.numClusters;
         i++) {
        const char *cluster = readerSharedConf.clusterNames[i];
        if (cluster != nullptr && std::strcmp(cluster, name) == 0)
            return cluster;
    }
    return nullptr;
}

char isStaticServerHost(const char *name) {
    for (int i = 0; readerClusterConf.hosts != nullptr && i < readerClusterConf.numHosts; i++)
        if (equalHostName_(readerClusterConf.hosts[i].hostName, name))
            return readerClusterConf.hosts[i].isServer;
    return 0;
}

// ---- Exported wrappers ----

groupInfoRec *lookupHostGrp(const char *name) {
    return findHostGrp(name);
}

hostPartitionRec *lookupHpart(const char *name) {
    return findHpartEnt(name);
}

int matchHostRegExp(const char *pattern, const char *hostName) {
    const RegExpMatchHook match = getRegExpMatchHook();
    if (pattern == nullptr || *pattern == '\0' || hostName == nullptr || *hostName == '\0' ||
        match == nullptr)
        return 0;
    // Without a registered hook the method has already returned 0, so callers cannot tell a
    // missing matcher from a pattern that does not match.
    return match(pattern, hostName);
}

char *toHostRegExp(const char *pattern) {
    if (pattern == nullptr || *pattern == '\0')
        return nullptr;
    return convertToRegExp(pattern);
}

char *expandHostPatternList(const char *pattern, int *count) {
    // On this path count is not written, so a caller that reads it must set it beforehand.
    if (pattern == nullptr || *pattern == '\0')
        return nullptr;
    int alternatives = 0;
    char *list = splitBracketList(pattern, &alternatives);
    if (count != nullptr)
        *count = alternatives;
    return list;
}

int expandHostgroup(char **result, const char *groupName) {
    static const char fn[] = "expandHostgroup";
    std::size_t size = 512;
    auto *text = static_cast<char *>(std::calloc(size, 1));
    if (text == nullptr) {
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", fn, "calloc", static_cast<int>(size));
        zjqerrno = ZJQE_NO_MEM;
        return -1;
    }
    int count = 0;
    // When no members come back the loop is skipped and the caller gets an empty string with
    // status 0, because the buffer was zeroed at the start.
    char **members = expandGrp(groupName, &count, 2);
    std::size_t used = 0;
    int status = 0;
    for (int i = 0; members != nullptr && i < count; i++) {
        const std::size_t len = std::strlen(members[i]);
        // The 2 covers the blank and the terminator. With used = 508 and a 5-letter name, 515
        // exceeds 512, so the buffer grows to 519.
        if (used + len + 2 > size) {
            void *grown = std::realloc(text, size + len + 2);
            if (grown == nullptr) {
                logMessage(LOG_ERR, "%s: %s() failed, %m.", fn, "realloc");
                zjqerrno = ZJQE_NO_MEM;
                status = -1;
                // Leaving the loop instead of returning lets the member array be freed below;
                // realloc has left the old text valid, and it is freed there too.
                break;
            }
            text = static_cast<char *>(grown);
            size += len + 2;
        }
        std::memcpy(text + used, members[i], len);
        used += len;
        text[used++] = ' ';
        text[used] = '\0';
    }
    freeWordArray(members, count);
    if (status != 0) {
        std::free(text);
        return -1;
    }
    *result = text;
    return 0;
}

// ---- Word lists ----

int splitWordList(const char *text, char ***words) {
    *words = nullptr;
    // The text is walked twice, first to size the array and then to copy the words. Empty text and
    // failed memory both give 0 with a null array; zjqerrno is set for the second and is not
    // cleared here for the first.
    int count = 0;
    forEachWord(text, [&](std::string_view) {
        count++;
        return true;
    });
    if (count == 0)
        return 0;
    auto *list = static_cast<char **>(std::calloc(static_cast<std::size_t>(count), sizeof(char *)));
    if (list == nullptr) {
        zjqerrno = ZJQE_NO_MEM;
        return 0;
    }
    int n = 0;
    bool failed = false;
    forEachWord(text, [&](std::string_view w) {
        list[n] = strndup(w.data(), w.size());
        failed = list[n] == nullptr;
        // The count also rises for a copy that failed, so freeWordArray gets that null slot as
        // well, which free accepts.
        n++;
        return !failed;
    });
    if (failed) {
        freeWordArray(list, n);
        zjqerrno = ZJQE_NO_MEM;
        return 0;
    }
    *words = list;
    return count;
}

int joinWordList(char **text, char *const *words, int count) {
    // The old text goes first, so the words must not point into it; splitWordList hands out copies
    // and meets this.
    std::free(*text);
    *text = nullptr;
    if (words == nullptr || count <= 0)
        return 1;
    std::string joined;
    for (int i = 0; i < count; i++) {
        // Null words are skipped, which removeWordFromText relies on: {"a", null, "b"} becomes "a
        // b ", with a blank after the last word. If no word is left, the text stays null.
        if (words[i] != nullptr) {
            joined += words[i];
            joined += ' ';
        }
    }
    if (!joined.empty())
        *text = strdup(joined.c_str());
    return 1;
}

int findWordInList(char *const *words, int count, const char *word, int hostFlag) {
    if (words == nullptr || word == nullptr)
        return -1;
    const std::string wanted(withoutTilde(word));
    for (int i = 0; i < count; i++) {
        if (words[i] == nullptr)
            continue;
        std::string_view w = withoutTilde(words[i]);
        // A list word is compared without its tilde and without what follows '+', so "~hostA+2"
        // matches "hostA". The searched word loses just its tilde, so pass it without a '+' part.
        w = w.substr(0, w.find('+'));
        // The shortened view has no terminator of its own, so a string is made for isSameHost_.
        if (hostFlag ? isSameHost_(std::string(w).c_str(), wanted.c_str()) != 0 : w == wanted)
            return i;
    }
    return -1;
}

int removeWordFromText(char **text, const char *word, int hostFlag) {
    if (text == nullptr || *text == nullptr || word == nullptr)
        return 0;
    char **words = nullptr;
    const int count = splitWordList(*text, &words);
    const int at = findWordInList(words, count, word, hostFlag);
    if (at >= 0) {
        std::free(words[at]);
        words[at] = nullptr;
        // Only the first match is dropped. Rebuilding also turns the blanks between words into
        // single spaces, and removing the sole word leaves *text null. When the word is absent the
        // text is untouched and the result is still 1.
        joinWordList(text, words, count);
    }
    freeWordArray(words, count);
    return 1;
}

int addWordToText(char **text, const char *word, int hostFlag) {
    if (text == nullptr || *text == nullptr || word == nullptr)
        return 0;
    char **words = nullptr;
    const int count = splitWordList(*text, &words);
    // Presence follows findWordInList, so "c" is not added to a text that already holds "~c" or
    // "c+1".
    const bool present = findWordInList(words, count, word, hostFlag) >= 0;
    freeWordArray(words, count);
    if (present)
        return 1;
    std::string grown = *text;
    // "a b" plus "c" becomes "a b c ". Without this blank the new word would run into the last
    // one; a text already ending in a space gets no second.
    if (!grown.empty() && grown.back() != ' ')
        grown += ' ';
    grown += word;
    grown += ' ';
    char *copy = strdup(grown.c_str());
    if (copy == nullptr) {
        // The old text stays in place and the result is 1 as on success, so zjqerrno is what tells
        // the caller.
        zjqerrno = ZJQE_NO_MEM;
        return 1;
    }
    std::free(*text);
    *text = copy;
    return 1;
}

int isWordInText(const char *text, const char *word) {
    char **words = nullptr;
    const int count = splitWordList(text, &words);
    // Going through findWordInList makes "~a" and "a+3" count as "a", unlike the exact match of
    // textHasWord. Null text yields no words and so 0.
    const int at = findWordInList(words, count, word, 0);
    freeWordArray(words, count);
    return at >= 0 ? 1 : 0;
}

int hasStarWord(const char *text) {
    // The star must stand alone as a word; "host*" does not count.
    return textHasWord(text, "*") ? 1 : 0;
}

int hasAllRemoteWord(const char *text) {
    return textHasWord(text, "allremote") ? 1 : 0;
}

void freeWordArray(char **words, int count) {
    if (words == nullptr || count <= 0)
        return;
    // Null slots are allowed, so an array that was only partly filled can be passed with the
    // number of slots reached.
    for (int i = 0; i < count; i++) std::free(words[i]);
    std::free(words);
}

int isAllWordOnly(const char *expression, int *seen) {
    int count = 0;
    char **members = expandGrp(expression, &count, 2);
    if (members == nullptr)
        return 0;
    // Only the first member is looked at, so an expansion that begins with "all" counts even if
    // more names follow.
    const bool all = count > 0 && std::strcmp(members[0], "all") == 0;
    freeWordArray(members, count);
    if (!all)
        return 0;
    // The caller keeps seen across calls and must start it at a value other than 1. The first
    // "all" sets it and returns 0, a second one returns -1; the result therefore reports a repeat,
    // not whether "all" was found.
    if (*seen == 1)
        return -1;
    *seen = 1;
    return 0;
}

nameList *cloneNameList(const nameList *list) {
    if (list == nullptr)
        return nullptr;
    auto *copy = static_cast<nameList *>(std::calloc(1, sizeof(nameList)));
    if (copy == nullptr)
        return nullptr;
    // number is copied as it stands; how many names are cloned is decided by the null that ends
    // the names array.
    copy->number = list->number;
    copy->name = list->name != nullptr ? strdup(list->name) : nullptr;
    bool failed = list->name != nullptr && copy->name == nullptr;
    int n = 0;
    while (list->names != nullptr && list->names[n] != nullptr) n++;
    if (!failed && list->names != nullptr) {
        copy->names =
            static_cast<char **>(std::calloc(static_cast<std::size_t>(n) + 1, sizeof(char *)));
        // The zeroed array has one slot more than there are names, so it ends in null even when a
        // copy fails halfway, and freeNameList can stop at the right place.
        failed = copy->names == nullptr;
        for (int i = 0; !failed && i < n; i++) {
            copy->names[i] = strdup(list->names[i]);
            failed = copy->names[i] == nullptr;
        }
    }
    if (failed) {
        freeNameList(copy);
        // Null is also the answer for a null list, so a caller tells a memory failure by having
        // passed a list; zjqerrno is not set here.
        return nullptr;
    }
    return copy;
}

void freeNameList(nameList *list) {
    if (list == nullptr)
        return;
    std::free(list->name);
    // The walk ends at the null entry and ignores number, so a names array must be
    // null-terminated.
    for (int i = 0; list->names != nullptr && list->names[i] != nullptr; i++)
        std::free(list->names[i]);
    std::free(list->names);
    std::free(list);
}

// ---- Tables ----

groupInfoRec **userGroupTable() {
    // This is the reader's own array, not a copy, so passing it to findGroupEnt or indexGroupSlot
    // lets groupIndexOf recognise it by address.
    return readerTabs.ugroups;
}

int *userGroupTableCount() {
    // The address is handed out so that a caller can change the count in place; it must match the
    // filled slots, since findUserGrp searches that many.
    return &readerTabs.numUgroups;
}

groupInfoRec **hostGroupTable() {
    return readerTabs.hgroups;
}

int *hostGroupTableCount() {
    return &readerTabs.numHgroups;
}

int userTableCount() {
    return readerTabs.numUsers;
}

userInfoEnt *userTableRecord(int index) {
    // The record still belongs to the table and must not be freed by the caller. addUser with
    // replace set refills it in place, so its texts can change under a kept pointer.
    return index >= 0 && index < readerTabs.numUsers ? readerTabs.users[index] : nullptr;
}

int hostTableCount() {
    return readerTabs.numHosts;
}

hostInfoEnt *hostTableRecord(int index) {
    // Slot numbers run from 0 to hostTableCount() - 1 and a replaced host keeps its number, so an
    // index lasts longer than the pointer returned here.
    return index >= 0 && index < readerTabs.numHosts ? readerTabs.hosts[index] : nullptr;
}

int hpartTableCount() {
    return readerTabs.numHparts;
}

hostPartitionRec *hpartTableRecord(int index) {
    return index >= 0 && index < readerTabs.numHparts ? readerTabs.hparts[index] : nullptr;
}

int userMappingTableCount() {
    return readerTabs.numUserMaps;
}

userMapEnt *userMappingTableRecord(int index) {
    // With 3 mappings, indexes 0 to 2 return the stored pointer, while -1 and 3 give null.
    return index >= 0 && index < readerTabs.numUserMaps ? readerTabs.userMaps[index] : nullptr;
}
