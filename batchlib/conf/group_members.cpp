// Group member lists.
#include "batchlib/conf/group_members.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "baselib/hostnames/host_cache.h"
#include "baselib/runtime/hash_table.h"
#include "batchlib/codec/host_part_xdr.h"
#include "batchlib/conf/reader_tables.h"
#include "batchlib/records/group_info.h"
#include "batchlib/records/zjq_errno.h"

// Completed later: the group tables are not consulted yet.
char **expandGrp(const char *name, int *count, int) {
    if (name == nullptr)
        return nullptr;
    auto *members = static_cast<char **>(std::calloc(1, sizeof(char *)));
    if (members != nullptr)
        members[0] = strdup(name);
    if (members == nullptr || members[0] == nullptr) {
        std::free(members);
        zjqerrno = ZJQE_NO_MEM;
        return nullptr;
    }
    *count = 1;
    return members;
}

int groupHasHost(const char *host, const char *groupName) {
    int count = 0;
    char **members = expandGrp(groupName, &count, 2);
    int found = 0;
    for (int i = 0; members != nullptr && i < count && found == 0; i++)
        found = isSameHost_(members[i], host);
    for (int i = 0; members != nullptr && i < count; i++) std::free(members[i]);
    std::free(members);
    return found;
}

namespace {

// Calls f on each blank-separated word of text until it returns true; true
// when one did.
template <typename F>
bool groupMembersAnyWord(const char *text, F f) {
    if (text == nullptr)
        return false;
    std::string_view rest(text);
    while (!rest.empty()) {
        const auto start = rest.find_first_not_of(" \t\n");
        if (start == std::string_view::npos)
            break;
        rest.remove_prefix(start);
        const auto end = rest.find_first_of(" \t\n");
        if (f(rest.substr(0, end)))
            return true;
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end);
    }
    return false;
}

}  // namespace

// Completed later: the operating-system group database is not consulted.
struct group *confGetgrnam(const char *) {
    return nullptr;
}

// Completed later: member groups are not followed.
int isGroupMember(const char *word, const groupInfoRec *group, int kind, int allCovers) {
    if (group == nullptr || group->memberList == nullptr || word == nullptr || word[0] == '\0' ||
        word[0] == '~')
        return 0;
    if (allCovers == 1 && std::strcmp(group->memberList, "all") == 0)
        return kind != 1 || findUserGrp(word) == nullptr ? 1 : 0;
    const std::string_view wanted(word);
    return groupMembersAnyWord(group->memberList, [&](std::string_view w) { return w == wanted; })
               ? 1
               : 0;
}

int isAdminListed(const char *name, const groupInfoRec *group) {
    if (name == nullptr || group == nullptr)
        return 0;
    const std::string_view wanted(name);
    return groupMembersAnyWord(
               group->groupAdmin,
               [&](std::string_view entry) { return entry.substr(0, entry.find('[')) == wanted; })
               ? 1
               : 0;
}

// Completed later: the group is not made.
groupInfoRec *addUnixGrp(group *, const char *, const char *, int, const char *, int) {
    zjqerrno = ZJQE_ERROR_98;
    return nullptr;
}

// Completed later: the words are not checked.
int addMember(groupInfoRec *group, hTab *wordSet, int kind, const char *, int, const char *, int,
              int, char **textAsWritten) {
    std::string list = group->memberList != nullptr ? group->memberList : "";
    hWalk walk{};
    for (hEnt *e = h_iterFirst_(wordSet, &walk); e != nullptr; e = h_iterNext_(&walk))
        list += (list.empty() ? "" : " ") + std::string(e->key);
    char *copy = strdup(list.c_str());
    if (copy == nullptr) {
        zjqerrno = ZJQE_NO_MEM;
        return 0;
    }
    std::free(group->memberList);
    group->memberList = copy;
    if ((kind == 2 || kind == 4) && textAsWritten != nullptr && *textAsWritten != nullptr) {
        char **words = nullptr;
        const int count = splitWordList(*textAsWritten, &words);
        joinWordList(textAsWritten, words, count);
        freeWordArray(words, count);
        if (*textAsWritten == nullptr) {
            zjqerrno = ZJQE_NO_MEM;
            return 0;
        }
    }
    return 1;
}

// Completed later: group and partition words are not expanded.
int hostInPartition(const char *word, const hostPartitionRec *partition) {
    if (word == nullptr || partition == nullptr || partition->hostList == nullptr)
        return 0;
    if (std::strcmp(partition->hostList, "all") == 0)
        return 1;
    return groupMembersAnyWord(partition->hostList,
                               [&](std::string_view w) {
                                   return equalHostName_(std::string(w).c_str(), word) != 0;
                               })
               ? 1
               : 0;
}
