// Group expansion, the operating-system group lookup and the membership
// tests of member lists.
#include "batchlib/conf/group_members.h"

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "baselib/hostnames/host_cache.h"
#include "baselib/runtime/hash_table.h"
#include "baselib/runtime/log.h"
#include "batchlib/codec/host_part_xdr.h"
#include "batchlib/conf/hooks.h"
#include "batchlib/conf/member_words.h"
#include "batchlib/conf/queue_lists.h"
#include "batchlib/conf/reader_state.h"
#include "batchlib/conf/reader_tables.h"
#include "batchlib/conf/share_lists.h"
#include "batchlib/records/group_info.h"
#include "batchlib/records/zjq_errno.h"
#include "winlib/dir_lookup.h"

namespace {

const char gmBlanks[] = " \t\n\v\f\r";

// Calls visit on each word of text until it answers true; true when one did.
template <class Visit>
bool gmAnyWord(const char *text, Visit visit) {
    if (text == nullptr)
        return false;
    // Leading blanks go first, and line ends count as blanks, so visit gets words of at least one
    // character: " h1  h2\n" gives "h1" and "h2". A text of blanks alone ends the walk before the
    // first call.
    const char *p = text + std::strspn(text, gmBlanks);
    while (*p != '\0') {
        const std::size_t len = std::strcspn(p, gmBlanks);
        // The view points into text and has no null at its end. Visitors that call C string
        // functions have to copy it into a std::string first, and text must stay unchanged while
        // the walk runs.
        if (visit(std::string_view(p, len)))
            return true;
        p += len;
        p += std::strspn(p, gmBlanks);
    }
    return false;
}

groupInfoRec *gmGroupOfKind(std::string_view word, int kind) {
    // The lookups need a null-terminated name, hence the copy. A kind other than MEMBER_LIST_USERS
    // searches the host groups, and partitions are not looked at here.
    const std::string name(word);
    return kind == MEMBER_LIST_USERS ? findUserGrp(name.c_str()) : findHostGrp(name.c_str());
}

// Local to this file and reached through the setter and getter below; a value set once stays in
// force until the next set call.
int skipUserDupCheck = 0;

// ---- expandGrp ----

void gmNoMemory(const char *call, std::size_t size) {
    logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", "expandGrp", call, static_cast<int>(size));
    zjqerrno = ZJQE_NO_MEM;
}

// A growing array of owned names.
struct gmNames {
    // The first count slots of names hold heap strings owned by this struct. There is no
    // destructor, so each path must either call release or hand the array on.
    char **names = nullptr;
    int count = 0;
    int capacity = 0;

    void release() {
        freeWordArray(names, count);
        names = nullptr;
        count = capacity = 0;
    }
    // Takes text over; false (text freed) when the array cannot grow.
    bool take(char *text) {
        if (count == capacity) {
            // Capacity runs 0, 8, 16, 32, so the ninth name causes the second allocation.
            const int wanted = capacity == 0 ? 8 : capacity * 2;
            const std::size_t bytes = static_cast<std::size_t>(wanted) * sizeof(char *);
            void *grown = std::realloc(names, bytes);
            // A failed realloc leaves the old array valid, so names and count stay as they were
            // and the owner can still release them. Only the text just offered is freed here.
            if (grown == nullptr) {
                gmNoMemory(names == nullptr ? "malloc" : "realloc", bytes);
                std::free(text);
                return false;
            }
            names = static_cast<char **>(grown);
            capacity = wanted;
        }
        names[count++] = text;
        return true;
    }
    bool add(std::string_view word) {
        char *copy = strndup(word.data(), word.size());
        if (copy == nullptr) {
            gmNoMemory("malloc", word.size() + 1);
            return false;
        }
        return take(copy);
    }
    // Replaces everything with the one name "all".
    bool becomeAll() {
        // Releasing first means that a failed add leaves an empty object, and the caller can
        // return without freeing anything.
        release();
        return add("all");
    }
};

// Tells the daemon's group-expansion hook about a pattern host group, the
// first time in a read that it is expanded.  Without the reader's hashed
// tables nothing can be remembered, and the hook hears of every expansion.
void gmTellExpandHook(groupInfoRec *group) {
    const GroupExpandHook hook = getGroupExpandHook();
    if (hook == nullptr || (group->options & GROUP_HAS_PATTERNS) == 0)
        return;
    hTab *told = &nameIndexes.expandedGroups;
    // A group is skipped only when the table already held its name. If the entry cannot be added,
    // the hook is called anyway: a repeated call is accepted, a missed one is not.
    if (nameIndexes.on && h_tabReady_(told) && group->groupName != nullptr) {
        int isNew = 0;
        if (h_addEnt_(told, group->groupName, &isNew) != nullptr && isNew == 0)
            return;
    }
    hook(group, 0);
}

// Names means out holds what was found, perhaps nothing. All means the whole expansion is "all"
// and the names gathered so far no longer count. Nothing means no member list, or a group already
// met. Failed means memory ran out, with zjqerrno set.
enum class gmExpand { Names, All, Nothing, Failed };

// Expands name into out.  met holds the groups met so far in this
// expansion, whether under way (a cycle) or done: a group met again adds
// nothing, so a group named twice, at any depth, is expanded once.
gmExpand gmExpandInto(const char *name, int kind, gmNames &out,
                      std::unordered_set<const void *> &met) {
    const char *text = nullptr;
    const void *self = nullptr;
    if (kind == MEMBER_LIST_USERS) {
        groupInfoRec *g = findUserGrp(name);
        if (g != nullptr) {
            // The record's address is its identity in met. A user group, a host group and a
            // partition are different record types, which is why met holds untyped pointers.
            self = g;
            text = g->memberList;
        }
    } else if (groupInfoRec *g = findHostGrp(name); g != nullptr) {
        logMessage(LOG_DEBUG3, "expandGrp: word <%s> is a GROUP", name);
        gmTellExpandHook(g);
        self = g;
        // The list is read after the hook has run, so the expansion starts from the list as the
        // hook left it.
        text = g->memberList;
    } else if (hostPartitionRec *p = findHpartEnt(name); p != nullptr) {
        logMessage(LOG_DEBUG3, "expandGrp: word <%s> is a PARTITION", name);
        self = p;
        text = p->hostList;
        // An empty host list is treated like a missing one, so an empty partition answers Nothing.
        if (text != nullptr && *text == '\0')
            text = nullptr;
    }
    // No group or partition has this name, so it stands for itself: expanding "h1" gives the
    // single name "h1".
    if (self == nullptr)
        return out.add(name) ? gmExpand::Names : gmExpand::Failed;
    if (text == nullptr)
        return gmExpand::Nothing;
    if (met.count(self) != 0)
        return gmExpand::Nothing;
    // This matches a list of exactly "all". Such a group need not enter met, because the All
    // answer ends every level of the expansion.
    if (std::strcmp(text, "all") == 0)
        return gmExpand::All;
    // The group is entered before its members are walked, so a member that leads back to it finds
    // it in met. With g1 = "h1 g2" and g2 = "g1 h2", g1 expands to h1 h2.
    met.insert(self);
    gmExpand result = gmExpand::Names;
    gmAnyWord(text, [&](std::string_view w) {
        const std::string word(w);
        const bool isGroup = kind == MEMBER_LIST_USERS ? findUserGrp(word.c_str()) != nullptr
                                                       : findHostGrp(word.c_str()) != nullptr ||
                                                             findHpartEnt(word.c_str()) != nullptr;
        // A plain name goes straight into out, and a recursive call with its own array is made
        // only for groups and partitions.
        if (!isGroup) {
            if (!out.add(w))
                result = gmExpand::Failed;
            return result == gmExpand::Failed;
        }
        gmNames inner;
        const gmExpand got = gmExpandInto(word.c_str(), kind, inner, met);
        if (got == gmExpand::Failed || got == gmExpand::All) {
            result = got;
            inner.release();
            return true;
        }
        // A list such as "all h1" is not exactly "all" but returns with "all" as its first name;
        // it widens the whole result too.
        if (got == gmExpand::Names && inner.count > 0 && std::strcmp(inner.names[0], "all") == 0) {
            result = gmExpand::All;
            inner.release();
            return true;
        }
        for (int i = 0; i < inner.count; i++) {
            // Each string changes owner here, from inner to out. When take fails it has already
            // freed string i, so only the strings from i + 1 on are left to free.
            if (!out.take(inner.names[i])) {
                for (int j = i + 1; j < inner.count; j++) std::free(inner.names[j]);
                inner.count = 0;
                result = gmExpand::Failed;
                break;
            }
        }
        // The strings now belong to out or are freed, so only the array itself goes. Calling
        // release here would free names that out still uses. After Nothing the pointer is null,
        // which free accepts.
        std::free(inner.names);
        return result == gmExpand::Failed;
    });
    return result;
}

// Drops the names met before in the array, keeping the first of each in
// its place.
void gmDropRepeats(gmNames &out) {
    // The views point at the kept strings, which outlive the set. A repeated string is not stored
    // in the set, so freeing it leaves no dangling view.
    std::unordered_set<std::string_view> seen;
    int kept = 0;
    for (int i = 0; i < out.count; i++) {
        // With h1 h2 h1 h3 the third string is freed, h3 moves to slot 2, and count becomes 3. The
        // slots behind count keep stale pointers and must not be read.
        if (seen.insert(out.names[i]).second)
            out.names[kept++] = out.names[i];
        else
            std::free(out.names[i]);
    }
    out.count = kept;
}

// ---- Walks through member groups ----

// The search of groupHasAll and groupHasStarOrExcl: true when a member word
// (of the groups a word of text names, at any depth) passes test, or a
// group is met again on its own path.
template <class Test>
bool gmReaches(const char *text, int kind, Test test, std::vector<const groupInfoRec *> &path,
               std::set<const groupInfoRec *> &cleared) {
    return gmAnyWord(text, [&](std::string_view w) {
        // An exclusion does not bring a group in, so the group behind "~g1" is not entered.
        if (!w.empty() && w.front() == '~')
            return false;
        const groupInfoRec *g = gmGroupOfKind(w, kind);
        if (g == nullptr || cleared.count(g) != 0)
            return false;
        // path holds the groups between the starting text and this word. Meeting one of them again
        // is a cycle and answers true, which also keeps the recursion finite.
        for (const groupInfoRec *on : path)
            if (on == g)
                return true;
        // The test runs on the words of a group, not on those of the starting text; callers check
        // that text themselves beforehand.
        if (gmAnyWord(g->memberList, test))
            return true;
        path.push_back(g);
        const bool found = gmReaches(g->memberList, kind, test, path, cleared);
        path.pop_back();
        if (!found)
            cleared.insert(g);
        return found;
    });
}

// A remote member of a host list that holds "allremote".
bool gmRemoteCovered(const char *word, const groupInfoRec *group) {
    return isRemoteMember(word) != 0 && hasAllRemoteWord(group->memberList) != 0;
}

bool gmWordEquals(std::string_view listed, const char *word, int kind) {
    if (kind == MEMBER_LIST_USERS)
        return listed == word;
    // Host names go through equalHostName_, which needs a null-terminated string; user names must
    // match exactly, byte for byte.
    return equalHostName_(std::string(listed).c_str(), word) != 0;
}

// The tests isGroupMember and isListedMember share before recursion: the
// "all" rule, then the group's own words, then the "allremote" rule.
int gmListed(const char *word, const groupInfoRec *group, int kind, int allCovers) {
    // The strcmp needs a non-null member list, which the callers ensure. For users, a word that
    // names a group is not covered by "all" and goes on to the word comparison, so it counts only
    // when listed itself.
    if (allCovers == 1 && std::strcmp(group->memberList, "all") == 0 &&
        (kind != MEMBER_LIST_USERS || isUserGroupName(word) == 0))
        return 1;
    if (gmAnyWord(group->memberList,
                  [&](std::string_view w) { return gmWordEquals(w, word, kind); }))
        return 1;
    if (kind == MEMBER_LIST_HOSTS && gmRemoteCovered(word, group))
        return 2;
    return 0;
}

int gmMemberOf(const char *word, const groupInfoRec *group, int kind, int allCovers,
               std::set<const groupInfoRec *> &seen) {
    // seen spans the whole search, not just the current path. A second visit to a group could find
    // nothing new, so it answers 0, and cycles end here.
    if (!seen.insert(group).second)
        return 0;
    const int listed = gmListed(word, group, kind, allCovers);
    if (listed != 0)
        return listed;
    int found = 0;
    gmAnyWord(group->memberList, [&](std::string_view w) {
        const groupInfoRec *inner = gmGroupOfKind(w, kind);
        // A group without a member list is passed over, because gmListed reads the list unchecked.
        // The first non-zero answer, 1 or 2, ends the walk and is returned unchanged.
        if (inner != nullptr && inner->memberList != nullptr)
            found = gmMemberOf(word, inner, kind, allCovers, seen);
        return found != 0;
    });
    return found;
}

// How much of its table a member index holds: the members of the first
// covered slots, -1 when unknown.  The bucket array and the entry count seen
// last tell whether someone else changed or remade the index since.
struct gmIndexCover {
    // A covered value of 3 means that the words of slots 0, 1 and 2 are in the index. The pointer
    // to the index serves as the key of the record.
    const hTab *index;
    const void *buckets;
    int entries;
    int covered;
};
gmIndexCover gmCovers[2] = {{nullptr, nullptr, 0, -1}, {nullptr, nullptr, 0, -1}};

gmIndexCover *gmCoverOf(const hTab *index, bool make) {
    for (gmIndexCover &c : gmCovers)
        if (c.index == index)
            return &c;
    if (!make)
        return nullptr;
    for (gmIndexCover &c : gmCovers) {
        if (c.index == nullptr) {
            c.index = index;
            return &c;
        }
    }
    return &gmCovers[0];
}

// The number of leading slots the index holds, or -1.
int gmCovered(const hTab *index) {
    const gmIndexCover *c = gmCoverOf(index, false);
    // Any doubt gives -1: no record, tables switched off, or a bucket array or entry count that
    // differs from the one noted. Callers then fall back to searching the group table.
    if (c == nullptr || c->covered < 0 || nameIndexes.on == 0 || h_tabReady_(index) == 0 ||
        c->buckets != index->buckets || c->entries != index->count)
        return -1;
    return c->covered;
}

bool gmBadWord(const char *word, const groupInfoRec *group) {
    return group == nullptr || group->memberList == nullptr || word == nullptr || word[0] == '\0' ||
           word[0] == '~';
}

}  // namespace

char **expandGrp(const char *name, int *count, int kind) {
    if (name == nullptr || count == nullptr)
        return nullptr;
    gmNames out;
    std::unordered_set<const void *> met;
    switch (gmExpandInto(name, kind, out, met)) {
        case gmExpand::Failed:
            out.release();
            return nullptr;
        case gmExpand::Nothing:
            out.release();
            return nullptr;
        case gmExpand::All:
            // becomeAll drops the names gathered before "all" turned up, so the caller gets a
            // single element.
            if (!out.becomeAll())
                return nullptr;
            break;
        case gmExpand::Names:
            // An empty member list, or one whose groups add nothing, ends as null too, so a
            // non-null result holds at least one name.
            if (out.count == 0) {
                out.release();
                return nullptr;
            }
            gmDropRepeats(out);
            break;
    }
    *count = out.count;
    return out.names;
}

struct group *confGetgrnam(const char *name) {
    if (name == nullptr || *name == '\0')
        return nullptr;
    return getgrnamRetry(name);
}

void setSkipUserDupCheck(int value) {
    skipUserDupCheck = value;
}

int getSkipUserDupCheck() {
    return skipUserDupCheck;
}

int isGroupMember(const char *word, const groupInfoRec *group, int kind, int allCovers) {
    if (gmBadWord(word, group))
        return 0;
    std::set<const groupInfoRec *> seen;
    return gmMemberOf(word, group, kind, allCovers, seen);
}

int isListedMember(const char *word, const groupInfoRec *group, int kind, int allCovers) {
    if (gmBadWord(word, group))
        return 0;
    return gmListed(word, group, kind, allCovers);
}

int isUserGroupName(const char *name) {
    if (name == nullptr || *name == '\0')
        return 0;
    // The configured groups are asked first; the second lookup runs only for a name not found
    // among them.
    return findUserGrp(name) != nullptr || lookupShareOwnerGroup(name) != nullptr ? 1 : 0;
}

int hostInPartition(const char *word, const hostPartitionRec *partition) {
    if (word == nullptr || partition == nullptr || partition->hostList == nullptr)
        return 0;
    // "allremote" is no ordinary host: a partition of "all" does not cover it by this shortcut,
    // and it has to match through the list.
    const bool remote = std::strcmp(word, "allremote") == 0;
    if (!remote && std::strcmp(partition->hostList, "all") == 0)
        return 1;
    int count = 0;
    char **names = expandGrp(word, &count, MEMBER_LIST_HOSTS);
    if (names == nullptr)
        return 0;
    // A word that expands to "all" shares a host with whatever the partition lists, so no
    // comparison is needed.
    bool shared = !remote && count > 0 && std::strcmp(names[0], "all") == 0;
    for (int i = 0; !shared && i < count; i++) {
        // Each expanded name is compared with the listed words and then with the host groups they
        // name. If the word expands to h1 h2 and the list is "h2 g3", h1 is tried against h2 and
        // g3 first, then h2 matches.
        shared = gmAnyWord(partition->hostList, [&](std::string_view w) {
            if (gmWordEquals(w, names[i], MEMBER_LIST_HOSTS))
                return true;
            const groupInfoRec *g = gmGroupOfKind(w, MEMBER_LIST_HOSTS);
            return g != nullptr && isGroupMember(names[i], g, MEMBER_LIST_HOSTS, 1) != 0;
        });
    }
    freeWordArray(names, count);
    return shared ? 1 : 0;
}

int groupHasHost(const char *host, const char *groupName) {
    int count = 0;
    // A groupName that is no group expands to itself, so the question becomes whether the two
    // names mean the same host. A null expansion answers 0.
    char **members = expandGrp(groupName, &count, MEMBER_LIST_HOSTS);
    int found = 0;
    for (int i = 0; members != nullptr && i < count && found == 0; i++)
        found = isSameHost_(members[i], host);
    freeWordArray(members, members != nullptr ? count : 0);
    return found != 0 ? 1 : 0;
}

int isAdminListed(const char *name, const groupInfoRec *group) {
    if (name == nullptr || group == nullptr)
        return 0;
    const std::string_view wanted(name);
    return gmAnyWord(
               group->groupAdmin,
               [&](std::string_view entry) { return entry.substr(0, entry.find('[')) == wanted; })
               ? 1
               : 0;
}

int groupHasAll(const char *text, int kind) {
    auto isAll = [](std::string_view w) { return w == "all"; };
    if (gmAnyWord(text, isAll))
        return 1;
    std::vector<const groupInfoRec *> path;
    std::set<const groupInfoRec *> cleared;
    // With text "g1", g1 = "g2 h1" and g2 = "all", the check above fails, the words of g1 fail,
    // and the step into g2 finds "all".
    return gmReaches(text, kind, isAll, path, cleared) ? 1 : 0;
}

int groupHasStarOrExcl(const char *text, int kind) {
    // In the text itself exclusions count only when every word is one, so "h1 ~h2" does not answer
    // here. Inside a named group a single "~" word is enough.
    if (hasStarWord(text) != 0 || allWordsExcluded(text) != 0)
        return 1;
    auto starOrExcl = [](std::string_view w) { return w == "*" || w.front() == '~'; };
    std::vector<const groupInfoRec *> path;
    std::set<const groupInfoRec *> cleared;
    return gmReaches(text, kind, starOrExcl, path, cleared) ? 1 : 0;
}

int isMemberOfEarlier(const char *name, groupInfoRec *const *table, int count,
                      const hTab *memberIndex) {
    if (name == nullptr || table == nullptr)
        return 0;
    // A hit in the index is final even when its cover is unknown. A miss counts only if the index
    // is known to hold exactly the first count slots; otherwise the table is searched.
    if (memberIndex != nullptr && h_tabReady_(memberIndex) && h_getEnt_(memberIndex, name))
        return 1;
    if (memberIndex != nullptr && count > 0 && gmCovered(memberIndex) == count)
        return 0;
    const std::string_view wanted(name);
    for (int i = 0; i < count && i < MAX_GROUPS; i++) {
        if (table[i] != nullptr &&
            gmAnyWord(table[i]->memberList, [&](std::string_view w) { return w == wanted; }))
            return 1;
    }
    return 0;
}

int isAdminOfEarlier(const char *name, groupInfoRec *const *table, int count) {
    if (name == nullptr || table == nullptr)
        return 0;
    const std::string_view wanted(name);
    for (int i = 0; i < count && i < MAX_GROUPS; i++) {
        if (table[i] != nullptr &&
            gmAnyWord(table[i]->groupAdmin, [&](std::string_view w) { return w == wanted; }))
            return 1;
    }
    return 0;
}

void resetMemberIndex(hTab *memberIndex) {
    if (memberIndex == nullptr)
        return;
    gmIndexCover *c = gmCoverOf(memberIndex, true);
    // The cover is made unknown before the early returns, so an index that cannot be rebuilt is
    // not trusted for a miss.
    c->covered = -1;
    if (nameIndexes.on == 0 || h_tabReady_(memberIndex) == 0)
        return;
    h_releaseTab_(memberIndex);
    h_initTab(memberIndex, 43);
    if (h_tabReady_(memberIndex) == 0)
        return;
    c->buckets = memberIndex->buckets;
    c->entries = memberIndex->count;
    c->covered = 0;
}

void indexGroupMembers(hTab *memberIndex, groupInfoRec *const *table, int slot) {
    if (memberIndex == nullptr || table == nullptr || slot < 0 || slot >= MAX_GROUPS ||
        table[slot] == nullptr || nameIndexes.on == 0 || h_tabReady_(memberIndex) == 0)
        return;
    // The cover must be read before words are added, since the additions change the entry count
    // and would make the index look altered by someone else.
    const int covered = gmCovered(memberIndex);
    bool complete = true;
    gmAnyWord(table[slot]->memberList, [&](std::string_view w) {
        complete = h_addEnt_(memberIndex, std::string(w).c_str(), nullptr) != nullptr;
        return !complete;
    });
    gmIndexCover *c = gmCoverOf(memberIndex, true);
    // Both values are noted after the additions, so the changes made here are not taken for
    // outside ones. If covered was 3, slot 3 makes it 4, while slot 5 makes it -1, which lasts
    // until resetMemberIndex.
    c->buckets = memberIndex->buckets;
    c->entries = memberIndex->count;
    // A word left out, or a slot out of order, leaves the table to be searched.
    c->covered = complete && covered == slot ? slot + 1 : -1;
}
