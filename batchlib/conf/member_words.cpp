// Member-list word tests.
#include "batchlib/conf/member_words.h"

#include <cstring>
#include <set>
#include <string>
#include <string_view>

#include "batchlib/conf/file_readers.h"
#include "batchlib/conf/reader_state.h"
#include "batchlib/conf/reader_tables.h"
#include "batchlib/records/group_info.h"

namespace {

const char memberBlanks[] = " \t\n\v\f\r";

// Calls visit on each word of text until it answers true; true when one did.
template <class Visit>
bool anyWord(const char *text, Visit visit) {
    if (text == nullptr)
        return false;
    const char *p = text + std::strspn(text, memberBlanks);
    while (*p != '\0') {
        const std::size_t len = std::strcspn(p, memberBlanks);
        if (visit(std::string_view(p, len)))
            return true;
        p += len;
        p += std::strspn(p, memberBlanks);
    }
    return false;
}

using GroupsSeen = std::set<const groupInfoRec *>;

// The host group a word names, when it was not met before on this walk.
const groupInfoRec *unvisitedGroup(std::string_view word, GroupsSeen &seen) {
    const groupInfoRec *group = findHostGrp(std::string(word).c_str());
    if (group == nullptr || !seen.insert(group).second)
        return nullptr;
    return group;
}

// A word of list is "allremote" (when countOwnWords is set) or names a group
// whose members pass this test with their own words counted.
bool reachesAllRemote(const char *list, bool countOwnWords, GroupsSeen &seen) {
    return anyWord(list, [&](std::string_view w) {
        if (countOwnWords && w == "allremote")
            return true;
        const groupInfoRec *group = unvisitedGroup(w, seen);
        return group != nullptr && reachesAllRemote(group->memberList, true, seen);
    });
}

}  // namespace

int hasAllWord(const char *list) {
    return anyWord(list, [](std::string_view w) { return w == "all"; }) ? 1 : 0;
}

int allWordsExcluded(const char *list) {
    if (list == nullptr || *list == '\0')
        return 0;
    return anyWord(list, [](std::string_view w) { return w.front() != '~'; }) ? 0 : 1;
}

int hasGroupWithAllRemote(const char *list) {
    GroupsSeen seen;
    return reachesAllRemote(list, false, seen) ? 1 : 0;
}

int groupHasAllRemote(const char *list, int kind) {
    if (kind != 2)
        return 0;
    GroupsSeen seen;
    return reachesAllRemote(list, true, seen) ? 1 : 0;
}

groupInfoRec *findHostGroupInConf(const char *name) {
    if (name == nullptr || readerHostsConf == nullptr || readerHostsConf->hgroups == nullptr)
        return nullptr;
    for (int i = 0; i < readerHostsConf->numHgroups; i++) {
        groupInfoRec *group = &readerHostsConf->hgroups[i];
        if (group->groupName != nullptr && std::strcmp(group->groupName, name) == 0)
            return group;
    }
    return nullptr;
}
