// The group sections of the users and hosts files.
#include "batchlib/conf/group_sections.h"

#include <cstdlib>
#include <cstring>

#include "baselib/conf/section.h"
#include "baselib/runtime/hash_table.h"
#include "baselib/runtime/log.h"
#include "batchlib/conf/reader_state.h"
#include "batchlib/conf/reader_tables.h"
#include "batchlib/records/group_info.h"
#include "batchlib/records/zjq_errno.h"

namespace {

// The index addGroup enters a group of that table in, or null.
hTab *gsIndexOf(groupInfoRec *const *table) {
    if (table == userGroupTable())
        return userGroupReadIndex != nullptr && h_tabReady_(userGroupReadIndex) != 0
                   ? userGroupReadIndex
                   : nullptr;
    if (table == hostGroupTable())
        return nameIndexes.on != 0 && h_tabReady_(&nameIndexes.hostGroupNames) != 0
                   ? &nameIndexes.hostGroupNames
                   : nullptr;
    return nullptr;
}

}  // namespace

groupInfoRec *addGroup(groupInfoRec **table, const char *name, int *count, int insertBeforeLast) {
    if (table == nullptr || name == nullptr || count == nullptr || *count < 0 ||
        *count >= MAX_GROUPS)
        return nullptr;
    auto *group = static_cast<groupInfoRec *>(std::calloc(1, sizeof(groupInfoRec)));
    if (group != nullptr)
        group->groupName = strdup(name);
    if (group == nullptr || group->groupName == nullptr) {
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", "addGroup", "malloc",
                   static_cast<int>(sizeof(groupInfoRec)));
        std::free(group);
        zjqerrno = ZJQE_NO_MEM;
        return nullptr;
    }
    const int last = *count;
    int slot = last;
    if (insertBeforeLast != 0 && last > 0) {
        slot = last - 1;
        table[last] = table[slot];
    }
    table[slot] = group;
    hTab *index = gsIndexOf(table);
    if (index != nullptr) {
        if (slot != last)
            indexGroupSlot(table, last);
        indexGroupSlot(table, slot);
        // The index empties itself when it cannot take a name.
        if (h_getEnt_(index, name) == nullptr) {
            logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", "addGroup", "h_addEnt_",
                       static_cast<int>(std::strlen(name) + 1));
            table[slot] = slot != last ? table[last] : nullptr;
            table[last] = nullptr;
            std::free(group->groupName);
            std::free(group);
            zjqerrno = ZJQE_NO_MEM;
            return nullptr;
        }
        if (table == userGroupTable())
            group->options =
                (group->options | GROUP_USER_INDEXED | GROUP_USER_INDEXED_MARK) & ~GROUP_REMOVED;
        else
            group->options |= GROUP_HOST_INDEXED;
    }
    (*count)++;
    return group;
}

void unindexGroup(groupInfoRec *group) {
    if (group == nullptr || group->groupName == nullptr)
        return;
    hTab *index = nullptr;
    if ((group->options & GROUP_USER_INDEXED) != 0)
        index = gsIndexOf(userGroupTable());
    else if ((group->options & GROUP_HOST_INDEXED) != 0)
        index = gsIndexOf(hostGroupTable());
    if (index != nullptr)
        h_removeEntKeepData_(index, h_getEnt_(index, group->groupName));
}

// Completed later: the section is skipped.
bool do_Groups(groupInfoRec **table, parsedConf *conf, const char *fileName, int *lineNum, int *,
               int options) {
    const char *section = (options & GROUP_SECTION_CU) != 0 ? "ComputeUnit"
                          : table == userGroupTable()       ? "usergroup"
                                                            : "hostgroup";
    doSkipSection_conf(conf, lineNum, fileName, section);
    return false;
}
