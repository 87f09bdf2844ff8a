// Building member lists: the group member step, the word checks of
// addMember and operating-system groups made user groups.
#include <grp.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "baselib/hostnames/host_cache.h"
#include "baselib/runtime/hash_table.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/str_util.h"
#include "batchlib/conf/cu_members.h"
#include "batchlib/conf/file_readers.h"
#include "batchlib/conf/group_members.h"
#include "batchlib/conf/group_sections.h"
#include "batchlib/conf/host_patterns.h"
#include "batchlib/conf/jobvm_hosts.h"
#include "batchlib/conf/member_words.h"
#include "batchlib/conf/queue_lists.h"
#include "batchlib/conf/reader_state.h"
#include "batchlib/conf/reader_tables.h"
#include "batchlib/conf/record_defaults.h"
#include "batchlib/records/group_info.h"
#include "batchlib/records/zjq_errno.h"
#include "winlib/identity.h"

namespace {

// The same six characters separate words in member_words.cpp, so hasAllWord and mlWords split a
// list alike. If one set changes alone, a word tested there may not be the word stored here.
const char mlBlanks[] = " \t\n\v\f\r";

// Member and administrator names of user groups are at most this long.
constexpr std::size_t ML_MAX_USER_WORD = 511;

// Copies each run of non-blank characters, so no word is ever empty: "  a   b " gives "a" and "b",
// and a null or blank text gives no words. addMember relies on this when it empties a word to mark
// it as taken out.
std::vector<std::string> mlWords(const char *text) {
    std::vector<std::string> words;
    if (text == nullptr)
        return words;
    const char *p = text + std::strspn(text, mlBlanks);
    while (*p != '\0') {
        const std::size_t len = std::strcspn(p, mlBlanks);
        words.emplace_back(p, len);
        p += len;
        p += std::strspn(p, mlBlanks);
    }
    return words;
}

// Call this straight after the failed allocation, because %m prints the current errno and another
// library call in between may change it. It only logs and sets zjqerrno; the caller still has to
// return its own failure.
void mlNoMemory(const char *fn, const char *call, std::size_t size) {
    logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", fn, call, static_cast<int>(size));
    zjqerrno = ZJQE_NO_MEM;
}

// Replaces *text with a new heap copy of value; false (logged under fn,
// zjqerrno 55, *text unchanged) when memory runs out.
bool mlSetText(char **text, const std::string &value, const char *fn) {
    char *copy = strdup(value.c_str());
    if (copy == nullptr) {
        mlNoMemory(fn, "malloc", value.size() + 1);
        return false;
    }
    std::free(*text);
    *text = copy;
    return true;
}

// The words of a list as written, each followed by one blank.
std::string mlJoined(const std::vector<std::string> &words) {
    std::string joined;
    for (const std::string &w : words) {
        // An empty string stands for a word that addMember has taken out, so {"a", "", "b"} gives
        // "a b " with no doubled blank.
        if (!w.empty()) {
            joined += w;
            joined += ' ';
        }
    }
    return joined;
}

// Rewrites *text from words; an empty list leaves it null.
bool mlRewrite(char **text, const std::vector<std::string> &words) {
    const std::string joined = mlJoined(words);
    // The joined text is empty when there are no words or when each one was blanked out.
    if (joined.empty()) {
        std::free(*text);
        *text = nullptr;
        return true;
    }
    return mlSetText(text, joined, "addMember");
}

// Appends word to the member list after one blank; false (logged, zjqerrno
// 55, the list unchanged) when memory runs out.
bool mlAppendMember(groupInfoRec *group, const std::string &word) {
    // The first member makes the list, without a leading blank.
    if (group->memberList == nullptr) {
        auto *list = static_cast<char *>(std::malloc(word.size() + 1));
        if (list == nullptr) {
            mlNoMemory("addMember", "malloc", word.size() + 1);
            return false;
        }
        std::memcpy(list, word.c_str(), word.size() + 1);
        group->memberList = list;
        return true;
    }
    const std::size_t old = std::strlen(group->memberList);
    // Old text, one blank, the word and the closing NUL: appending "cd" to "a b" needs 3 + 1 + 2 +
    // 1 = 7 bytes. The blank then overwrites the old NUL at index 3, and "cd" with its own NUL
    // starts at index 4.
    const std::size_t size = old + 1 + word.size() + 1;
    auto *list = static_cast<char *>(myrealloc(group->memberList, size));
    if (list == nullptr) {
        mlNoMemory("addMember", "myrealloc", size);
        return false;
    }
    list[old] = ' ';
    std::memcpy(list + old + 1, word.c_str(), word.size() + 1);
    group->memberList = list;
    return true;
}

// The words of a set in its iteration order, "allremote" first of the two
// when it holds both "all" and "allremote".
std::vector<std::string> mlSetOrder(hTab *wordSet) {
    // The keys are copied, so the caller's loop works on these strings and no longer walks the
    // table.
    std::vector<std::string> order;
    hWalk walk{};
    for (hEnt *e = h_iterFirst_(wordSet, &walk); e != nullptr; e = h_iterNext_(&walk))
        order.emplace_back(e->key);
    // The size of the list serves as "not found", since no valid index can equal it.
    std::size_t all = order.size(), remote = order.size();
    for (std::size_t i = 0; i < order.size(); i++) {
        if (order[i] == "all")
            all = i;
        else if (order[i] == "allremote")
            remote = i;
    }
    // Only the two special words trade places, and the others keep their positions: "all", "h1",
    // "allremote" becomes "allremote", "h1", "all". With just one of them present nothing moves.
    if (all < order.size() && remote < order.size()) {
        order[std::min(all, remote)] = "allremote";
        order[std::max(all, remote)] = "all";
    }
    return order;
}

// What the checks of a user-list word decided.
enum class mlVerdict { Accept, Skip, NoMemory };

// check is the name to look up, word the form to be stored; they differ only when addMember
// stripped a leading '~'. The tests run from the group's own name through known groups and
// accounts to the operating system's groups. Accept can come with zjqerrno 98, so the errno alone
// does not mean that the word was dropped.
mlVerdict mlCheckUserWord(groupInfoRec *group, const std::string &word, const std::string &check,
                          const char *file, const char *suffix, int lineNo, int options) {
    const char *groupName = group->groupName;
    if (groupName != nullptr && check == groupName) {
        logMessage(LOG_ERR, "%s: File %s at line %d: Recursive member in Unix group <%s>; ignored",
                   "addMember", file, lineNo, check.c_str());
        zjqerrno = ZJQE_ERROR_98;
        return mlVerdict::Skip;
    }
    // A known user group or an account ends the checks here. A name that is both an account and an
    // operating-system group therefore stays a plain word and is not expanded.
    if (findUserGrp(check.c_str()) != nullptr || getpwzqvuserEnh(check.c_str()) != nullptr)
        return mlVerdict::Accept;
    // One trailing '/' is cut for the system lookup only: "staff/" is looked up as "staff", while
    // the messages and the group made by addUnixGrp keep the slash.
    std::string osName = check;
    if (!osName.empty() && osName.back() == '/')
        osName.pop_back();
    struct group *os = confGetgrnam(osName.c_str());
    if (os == nullptr) {
        // Kept: it may be an account of another domain.
        if (groupName != nullptr)
            logMessage(LOG_WARNING,
                       "%s: File %s%s at line %d: Unknown user <%s> in group <%s>; Maybe a "
                       "windows user or of another domain.",
                       "addMember", file, suffix, lineNo, check.c_str(), groupName);
        else
            logMessage(LOG_WARNING,
                       "%s: File %s%s at line %d: Unknown user or group <%s>; Maybe a windows "
                       "user or of another domain.",
                       "addMember", file, suffix, lineNo, check.c_str());
        zjqerrno = ZJQE_ERROR_98;
        return mlVerdict::Accept;
    }
    // Without this option the name of an operating-system group is stored as a plain word and no
    // user group is made for it.
    if ((options & MEMBER_ADD_UNIX_GROUPS) == 0)
        return mlVerdict::Accept;
    // This leads back into addMember for the new group's members. addUnixGrp passes on only names
    // that have an account, so the nested checks normally end at the account test above instead of
    // making further groups.
    if (addUnixGrp(os, word.c_str(), file, lineNo, suffix, 1) != nullptr)
        return mlVerdict::Accept;
    // A null result has several causes. Lack of memory must stop the whole list, while a full
    // table or a group with no usable members costs only this word.
    if (zjqerrno == ZJQE_NO_MEM)
        return mlVerdict::NoMemory;
    logMessage(LOG_WARNING,
               "%s: File %s at line %d: No valid users defined in Unix group <%s>; ignored",
               "addMember", file, lineNo, check.c_str());
    zjqerrno = ZJQE_ERROR_98;
    return mlVerdict::Skip;
}

// The order of the tests matters: names that cannot or need not be resolved are accepted before
// the name lookup, which would refuse them as bad hosts. *isPartition is written only when
// partitions are loaded, so the caller must set it to false first.
mlVerdict mlCheckHostWord(groupInfoRec *group, const std::string &check, const char *file,
                          const char *suffix, int lineNo, int options, bool *isPartition) {
    // A group without a name is treated as "", because the messages and the jobvm check below take
    // the name as a string.
    const char *groupName = group->groupName != nullptr ? group->groupName : "";
    if (check == groupName) {
        logMessage(LOG_ERR, "%s: File %s at line %d: Recursive member in Unix group <%s>; ignored",
                   "addMember", file, lineNo, check.c_str());
        zjqerrno = ZJQE_ERROR_98;
        return mlVerdict::Skip;
    }
    if (findHostGrp(check.c_str()) != nullptr)
        return mlVerdict::Accept;
    if (hpartTableCount() > 0) {
        // The partitions were read first: a partition is a member, and the
        // rest is taken as written.
        *isPartition = findHpartEnt(check.c_str()) != nullptr;
        return mlVerdict::Accept;
    }
    // Four kinds of word go in unresolved: one with '@' in a compute-unit row, a remote member, a
    // host pattern, and any word when the caller turned host checks off.
    if (((options & MEMBER_CU_ROW) != 0 && check.find('@') != std::string::npos) ||
        isRemoteMember(check.c_str()) != 0 || isHostPattern(check.c_str()) != 0 ||
        (options & MEMBER_NO_HOST_CHECKS) != 0)
        return mlVerdict::Accept;
    char official[1025];
    if (ns_getHostNameByName_(check.c_str(), official, sizeof official) == nullptr) {
        logMessage(LOG_ERR,
                   "%s: File %s%s at line %d: Bad host/group name <%s> in group <%s>; entry <%s> "
                   "ignored",
                   "addMember", file, suffix, lineNo, check.c_str(), groupName, check.c_str());
        zjqerrno = ZJQE_ERROR_98;
        return mlVerdict::Skip;
    }
    // The host table is searched by the official name, so an alias in the list still finds its
    // host. An empty table cannot answer the question, and the test is then left out.
    if (hostTableCount() > 0 && findHostEnt(official) == nullptr) {
        logMessage(LOG_ERR,
                   "%s: File %s%s at line %d: Host <%s> is not used by the batch system; ignored",
                   "addMember", file, suffix, lineNo, check.c_str());
        zjqerrno = ZJQE_ERROR_98;
        return mlVerdict::Skip;
    }
    if (isStaticServerHost(official) == 0) {
        // Pattern groups name hosts of every kind; their others go silently.
        if ((group->options & GROUP_HAS_PATTERNS) == 0) {
            logMessage(LOG_ERR,
                       "%s: File %s%s at line %d: Host <%s> is not a static server; ignored",
                       "addMember", file, suffix, lineNo, check.c_str());
            zjqerrno = ZJQE_ERROR_98;
        }
        return mlVerdict::Skip;
    }
    if (check_if_member_is_a_jobvm(groupName, check.c_str(), file, lineNo) != 0) {
        zjqerrno = ZJQE_ERROR_98;
        return mlVerdict::Skip;
    }
    return mlVerdict::Accept;
}

// Takes the group out of its table again, the groups after it moving down
// one place, and frees it.
void mlDropGroup(groupInfoRec **table, int *count, groupInfoRec *group) {
    // The slot has to be searched for, because a group inserted before the last one is not at the
    // end of the table. A group that is not in the table is left alone and not freed.
    int slot = -1;
    for (int i = 0; i < *count; i++)
        if (table[i] == group)
            slot = i;
    if (slot < 0)
        return;
    // The index entry goes first, while the record still exists. destroyGroupInfoRec then releases
    // what the record holds, and free the record itself.
    unindexGroup(group);
    destroyGroupInfoRec(group);
    std::free(group);
    // Each group that moves is indexed again under its new slot, otherwise name lookups would
    // still lead to the old place. With four groups and slot 1, groups 2 and 3 move to 1 and 2,
    // entry 3 becomes null and the count 3.
    for (int i = slot; i + 1 < *count; i++) {
        table[i] = table[i + 1];
        indexGroupSlot(table, i);
    }
    table[--(*count)] = nullptr;
}

// Appends a shallow copy of group, at slot of the user-group table, to the
// users configuration a finished read returned, unless a group of that name
// is there.  False when memory runs out.
bool mlAppendToUsersResult(const groupInfoRec *group, int slot) {
    // True means only that memory did not run out; the group may still have been left out. With
    // five result elements, a group at slot 5 is appended, while one at slot 4 is not.
    usersFileConf *users = readerUsersConf;
    // During a users read the result is built from the tables at its end.
    // Result element i shares the members of table slot i (the next read
    // releases them so), so only a group that extends both in step is
    // added; any other stays the table's own.
    if (users == nullptr || userGroupReadIndex != nullptr || slot != users->numUgroups)
        return true;
    for (int i = 0; users->ugroups != nullptr && i < users->numUgroups; i++)
        if (users->ugroups[i].groupName != nullptr &&
            std::strcmp(users->ugroups[i].groupName, group->groupName) == 0)
            return true;
    const std::size_t bytes =
        static_cast<std::size_t>(users->numUgroups + 1) * sizeof(groupInfoRec);
    auto *grown = static_cast<groupInfoRec *>(myrealloc(users->ugroups, bytes));
    if (grown == nullptr) {
        mlNoMemory("addUnixGrp", "malloc", bytes);
        return false;
    }
    grown[users->numUgroups] = *group;
    users->ugroups = grown;
    users->numUgroups++;
    return true;
}

}  // namespace

// Each word of the set passes the same steps: the check for its kind, the duplicate test, the
// compute-unit test and the append to group->memberList. Returns 1 when the list was worked
// through, even if words were refused, and 0 only when memory ran out. A caller that needs to know
// about refused words has to look at zjqerrno. A null group or set counts as nothing to do.
int addMember(groupInfoRec *group, hTab *wordSet, int kind, const char *fileName, int lineNo,
              const char *fileSuffix, int options, int allCovers, char **textAsWritten) {
    if (group == nullptr || wordSet == nullptr)
        return 1;
    const char *file = fileName != nullptr ? fileName : "";
    const char *suffix = fileSuffix != nullptr ? fileSuffix : "";
    // The words as written, for the final rewrite and for taking out a word
    // that could not be stored.
    std::vector<std::string> written;
    const bool haveWritten =
        textAsWritten != nullptr && *textAsWritten != nullptr && **textAsWritten != '\0';
    if (haveWritten)
        written = mlWords(*textAsWritten);

    for (const std::string &word : mlSetOrder(wordSet)) {
        const bool tilde = !word.empty() && word.front() == '~';
        // With MEMBER_KEEP_EXCLUSIONS, "~hostA" is checked as "hostA", yet the duplicate test and
        // the stored list use "~hostA". Without that option the '~' is part of the checked name.
        const std::string check =
            tilde && (options & MEMBER_KEEP_EXCLUSIONS) != 0 ? word.substr(1) : word;
        bool isPartition = false;
        mlVerdict verdict = mlVerdict::Accept;
        // Options of 0 turn off the word checks altogether, and "all" is never looked up as a
        // name. The duplicate test below still applies to both.
        if (options != 0 && check != "all") {
            if (kind == MEMBER_LIST_USERS)
                verdict = mlCheckUserWord(group, word, check, file, suffix, lineNo, options);
            else if (kind == MEMBER_LIST_HOSTS)
                verdict =
                    mlCheckHostWord(group, check, file, suffix, lineNo, options, &isPartition);
        }
        if (verdict == mlVerdict::NoMemory)
            return 0;
        if (verdict == mlVerdict::Skip)
            continue;
        // Duplicates are kept for partitions, when host checks are off, and for users while
        // getSkipUserDupCheck says so.
        const bool dupTest = (options & MEMBER_NO_HOST_CHECKS) == 0 && !isPartition &&
                             !(kind == MEMBER_LIST_USERS && getSkipUserDupCheck() != 0);
        if (dupTest && isListedMember(word.c_str(), group, kind, allCovers) != 0)
            continue;
        // In a compute-unit row only words without '@' are tested here. checkCU_member takes the
        // line number by pointer, so it gets a copy and lineNo stays as it was for the messages of
        // later words.
        if ((options & MEMBER_CU_ROW) != 0 && (group->options & GROUP_IS_CU) != 0 &&
            word.find('@') == std::string::npos) {
            int line = lineNo;
            if (checkCU_member(group, word.c_str(), file, &line, options, 1) == 0)
                continue;
        }
        // The word could not be stored, so its first occurrence is also taken out of the text as
        // written. Words not reached yet stay in that text.
        if (!mlAppendMember(group, word)) {
            if (haveWritten) {
                for (std::string &w : written) {
                    if (w == word) {
                        w.clear();
                        break;
                    }
                }
                // The rewrite may fail as well and set zjqerrno; the caller should see the error
                // of the append.
                const int kept = zjqerrno;
                mlRewrite(textAsWritten, written);
                zjqerrno = kept;
            }
            return 0;
        }
    }
    // Host and partition texts are rewritten with one blank after each word, so "h1   h2" becomes
    // "h1 h2 ". Refused words remain in the text and are missing only from memberList. User lists
    // keep their text untouched.
    if (haveWritten && (kind == MEMBER_LIST_HOSTS || kind == MEMBER_LIST_PARTITION) &&
        !mlRewrite(textAsWritten, written))
        return 0;
    return 1;
}

// Collects the words in a set first and hands them to addMember in one call. Returns 0, also when
// no word was left to add, and -1 when memory ran out.
int addGroupMembers(groupInfoRec *group, const char *memberText, const char *fileName, int lineNo,
                    int kind, int options, int allRemoteOnly, int resolveResult) {
    // memberText may be the record's own text as written, which changes below.
    const std::string text = memberText != nullptr ? memberText : "";
    hTab set{};
    h_initTab(&set, 16);
    if (h_tabReady_(&set) == 0) {
        mlNoMemory("addGroupMembers", "malloc", 16 * sizeof(void *));
        return -1;
    }
    bool ok = true;
    // After the first failure ok stays false and later calls do nothing, so the code below may go
    // on calling this without a test of its own.
    auto enter = [&](const std::string &word) {
        if (ok && h_addEnt_(&set, word.c_str(), nullptr) == nullptr) {
            mlNoMemory("addGroupMembers", "malloc", word.size() + 1);
            ok = false;
        }
    };
    const bool tilde = text.find('~') != std::string::npos;
    // For hosts a '~' anywhere in the text turns the shortcut off: "all ~h1" is entered as the two
    // words "all" and "~h1". For users "all" wins even beside an exclusion.
    const bool allWord = hasAllWord(text.c_str()) != 0 && (kind == MEMBER_LIST_USERS || !tilde);
    const bool starWord = hasStarWord(text.c_str()) != 0 && !tilde;
    // A resolveResult of -3 is what resolveBatchNegHosts returns when the exclusions leave no
    // host; the words of the text must not come back in through this loop.
    if (!allWord && !starWord && allRemoteOnly == 0 && resolveResult != -3) {
        for (const std::string &word : mlWords(text.c_str())) {
            // Host patterns, and user names over the length limit, are passed over here without a
            // message.
            if (isHostPattern(word.c_str()) != 0)
                continue;
            if (kind == MEMBER_LIST_USERS && word.size() > ML_MAX_USER_WORD)
                continue;
            enter(word);
        }
    }
    // "all" replaces the other words: from "h1 all allremote" the set receives "allremote" and
    // "all", and the text becomes "all allremote ". A star is kept as "* " in the text but entered
    // as "all".
    if (ok && (allWord || starWord)) {
        std::string asWritten = allWord ? "all " : "* ";
        if (hasAllRemoteWord(text.c_str()) != 0) {
            asWritten += "allremote ";
            enter("allremote");
        }
        enter("all");
        ok = ok && mlSetText(&group->memberText, asWritten, "addGroupMembers");
    }
    if (ok && allRemoteOnly != 0) {
        enter("allremote");
        ok = ok && mlSetText(&group->memberText, "allremote ", "addGroupMembers");
    }
    // The record's own text is passed along, so addMember can rewrite it together with the member
    // list.
    if (ok && h_tabEmpty_(&set) == 0)
        ok =
            addMember(group, &set, kind, fileName, lineNo, "", options, 1, &group->memberText) != 0;
    h_releaseTab_(&set);
    return ok ? 0 : -1;
}

// Makes a user group from the operating-system group's members that have an account. The group is
// created first and dropped again when no member could be stored. On success the returned record
// belongs to the user-group table; null means that no usable group was made.
groupInfoRec *addUnixGrp(group *osGroup, const char *name, const char *fileName, int lineNo,
                         const char *fileSuffix, int insertBeforeLast) {
    if (osGroup == nullptr || osGroup->gr_name == nullptr)
        return nullptr;
    const char *file = fileName != nullptr ? fileName : "";
    const char *suffix = fileSuffix != nullptr ? fileSuffix : "";
    groupInfoRec **table = userGroupTable();
    int *count = userGroupTableCount();
    // A full table is refused before anything is created, so there is nothing to undo.
    if (*count >= MAX_GROUPS) {
        logMessage(LOG_ERR,
                   "addUnixGrp: File %s at line %d: numofugroups <%d> is equal to or greater than "
                   "MAX_GROUPS <%d>; ignoring the group <%s>",
                   file, lineNo, *count, MAX_GROUPS, osGroup->gr_name);
        zjqerrno = ZJQE_ERROR_98;
        return nullptr;
    }
    // The lookup's record is overwritten by the next lookup: its members are
    // taken first.
    const std::string osName = osGroup->gr_name;
    std::vector<std::string> osMembers;
    for (char **m = osGroup->gr_mem; m != nullptr && *m != nullptr; m++) osMembers.emplace_back(*m);

    groupInfoRec *created =
        addGroup(table, name != nullptr ? name : osName.c_str(), count, insertBeforeLast);
    if (created == nullptr)
        return nullptr;
    hTab set{};
    h_initTab(&set, 43);
    bool ok = h_tabReady_(&set) != 0;
    if (!ok)
        mlNoMemory("addUnixGrp", "malloc", 43 * sizeof(void *));
    for (const std::string &member : osMembers) {
        if (!ok)
            break;
        // A member without an account is logged and left out; the others still make the group.
        // With "u1" and "u2", of which only "u1" has an account, the member list is "u1".
        if (getpwzqvuserEnh(member.c_str()) == nullptr) {
            logMessage(
                LOG_ERR,
                "addUnixGrp: File %s%s at line %d: Bad user name <%s> in group <%s>; ignored", file,
                suffix, lineNo, member.c_str(), created->groupName);
            zjqerrno = ZJQE_ERROR_98;
            continue;
        }
        if (h_addEnt_(&set, member.c_str(), nullptr) == nullptr) {
            mlNoMemory("addUnixGrp", "malloc", member.size() + 1);
            ok = false;
        }
    }
    if (ok && h_tabEmpty_(&set) == 0 &&
        addMember(created, &set, MEMBER_LIST_USERS, file, lineNo, suffix, MEMBER_ADD_UNIX_GROUPS, 1,
                  &created->memberText) == 0) {
        logMessage(LOG_DEBUG, "addUnixGrp: addMember failed");
        ok = false;
    }
    h_releaseTab_(&set);
    // The list is tested as well as ok, because addMember also succeeds when it stored nothing.
    if (ok && created->memberList != nullptr) {
        int slot = 0;
        while (slot < *count && table[slot] != created) slot++;
        // Its members count for the forward-reference test like any group's.
        indexGroupMembers(&nameIndexes.groupMembers, table, slot);
        if (!mlAppendToUsersResult(created, slot))
            return nullptr;
        return created;
    }
    // Reached after a failure and when no member was stored, so the table keeps no group without
    // members.
    mlDropGroup(table, count, created);
    return nullptr;
}
