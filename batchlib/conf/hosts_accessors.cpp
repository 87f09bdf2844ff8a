// Hosts reader accessors and small helpers.
#include "batchlib/conf/hosts_accessors.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "baselib/runtime/units.h"
#include "batchlib/codec/load_idx_xdr.h"
#include "batchlib/conf/file_readers.h"
#include "batchlib/conf/queue_lists.h"
#include "batchlib/conf/reader_state.h"
#include "batchlib/conf/reader_tables.h"
#include "batchlib/records/group_info.h"

namespace {

// Longest part of the option text that is read.
constexpr std::size_t SCRIPT_TEXT_MAX = 511;
// Smallest init and period values.
constexpr int SCRIPT_PERIOD_MIN = 30;

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

bool keyIs(std::string_view key, const char *name) {
    return key.size() == std::strlen(name) && strncasecmp(key.data(), name, key.size()) == 0;
}

// The number of an init or period value, or -1 when it is refused.
int periodValue(std::string_view value) {
    const std::string text(value);
    if (!isIntStr(text.c_str()))
        return -1;
    const long n = std::strtol(text.c_str(), nullptr, 10);
    return n >= SCRIPT_PERIOD_MIN ? static_cast<int>(n) : -1;
}

}  // namespace

int hasCondensedGroups() {
    return condensedGroupsSeen ? 1 : 0;
}

int getUserGroupCount() {
    return readerTabs.numUgroups;
}

int isRemoteMemberWord(const char *word, int) {
    return isRemoteMember(word);
}

int shareHostGroupMemberTexts(hostsFileConf *conf) {
    if (conf == nullptr || conf->hgroups == nullptr)
        return 1;
    const int count =
        conf->numHgroups < readerTabs.numHgroups ? conf->numHgroups : readerTabs.numHgroups;
    for (int i = 0; i < count && i < MAX_GROUPS; i++)
        if (readerTabs.hgroups[i] != nullptr)
            readerTabs.hgroups[i]->memberList = conf->hgroups[i].memberList;
    return 1;
}

namespace {

// The records copyHostGroupRec may overwrite: the host-group table's and
// the last hosts result's, which share their members.
template <class Visit>
void forEachHostGroupRecord(Visit visit) {
    for (int i = 0; i < readerTabs.numHgroups && i < MAX_GROUPS; i++)
        if (readerTabs.hgroups[i] != nullptr)
            visit(readerTabs.hgroups[i]);
    if (readerHostsConf != nullptr && readerHostsConf->hgroups != nullptr)
        for (int i = 0; i < readerHostsConf->numHgroups; i++) visit(&readerHostsConf->hgroups[i]);
}

// True when some table or result record still holds the pointer in that
// member.
template <class T>
bool stillHeld(T *groupInfoRec::*member, const T *pointer) {
    bool held = false;
    forEachHostGroupRecord([&](const groupInfoRec *g) { held = held || g->*member == pointer; });
    return held;
}

// Frees what an overwritten record held and no record holds any more; a
// pointer that several overwritten records held is freed once (freed
// remembers it).
void freeDroppedMembers(groupInfoRec *old, std::vector<const void *> *freed) {
    auto dropping = [freed](const void *pointer, bool held) {
        if (pointer == nullptr || held ||
            std::find(freed->begin(), freed->end(), pointer) != freed->end())
            return false;
        freed->push_back(pointer);
        return true;
    };
    for (char *groupInfoRec::*text :
         {&groupInfoRec::groupName, &groupInfoRec::memberList, &groupInfoRec::groupAdmin,
          &groupInfoRec::memberText, &groupInfoRec::patternIncluded,
          &groupInfoRec::patternExcluded})
        if (dropping(old->*text, stillHeld(text, old->*text)))
            std::free(old->*text);
    if (dropping(old->userShares, stillHeld(&groupInfoRec::userShares, old->userShares))) {
        for (int i = 0; i < old->numUserShares; i++) std::free(old->userShares[i].shareUser);
        std::free(old->userShares);
    }
    if (dropping(old->fsPolicies, stillHeld(&groupInfoRec::fsPolicies, old->fsPolicies))) {
        for (int i = 0; i < old->numFsPolicies; i++) std::free(old->fsPolicies[i]);
        std::free(old->fsPolicies);
    }
}

}  // namespace

int copyHostGroupRec(const groupInfoRec *group) {
    if (group == nullptr || group->groupName == nullptr)
        return 0;
    // The copy is taken first: group may be one of the records overwritten.
    const groupInfoRec copy = *group;
    const std::string name = copy.groupName;
    // Every record of the name takes the copy.  The hosts result shares its
    // members with the table; it follows the table so that the two keep
    // releasing the same texts.
    std::vector<groupInfoRec> dropped;
    forEachHostGroupRecord([&](groupInfoRec *g) {
        if (g->groupName == nullptr || name != g->groupName)
            return;
        dropped.push_back(*g);
        *g = copy;
    });
    // What they held before and nothing holds now would be lost for good.
    std::vector<const void *> freed;
    for (groupInfoRec &old : dropped) freeDroppedMembers(&old, &freed);
    return 0;
}

void freeNetworkInfo(networkInfo *entry) {
    if (entry == nullptr || entry->netName == nullptr)
        return;
    std::free(entry->netName);
    entry->netName = nullptr;
}

int parseScriptInitPeriod(const char *text, char **script, int *init, int *period) {
    if (text == nullptr)
        return -1;
    const std::string copy = std::string(text).substr(0, SCRIPT_TEXT_MAX);
    std::string scriptValue;
    bool haveScript = false;
    int initValue = -1, periodValueSeen = -1;
    std::size_t pos = 0;
    while (true) {
        while (pos < copy.size() && std::isspace(static_cast<unsigned char>(copy[pos]))) pos++;
        if (pos >= copy.size())
            break;
        const std::size_t open = copy.find('[', pos);
        if (open == std::string::npos)
            return -1;
        const std::size_t close = copy.find(']', open + 1);
        if (close == std::string::npos)
            return -1;
        const std::string_view all(copy);
        const std::string_view key = trimmed(all.substr(pos, open - pos));
        const std::string_view value = trimmed(all.substr(open + 1, close - open - 1));
        if (key.empty())
            return -1;
        if (keyIs(key, "script")) {
            scriptValue = std::string(value);
            haveScript = true;
        } else if (keyIs(key, "init") || keyIs(key, "period")) {
            const int n = periodValue(value);
            if (n < 0)
                return -1;
            (keyIs(key, "init") ? initValue : periodValueSeen) = n;
        } else {
            return -1;
        }
        pos = close + 1;
    }
    if (haveScript && script != nullptr) {
        char *dup = strdup(scriptValue.c_str());
        if (dup == nullptr)
            return -1;
        *script = dup;
    }
    if (initValue >= 0 && init != nullptr)
        *init = initValue;
    if (periodValueSeen >= 0 && period != nullptr)
        *period = periodValueSeen;
    return 0;
}
