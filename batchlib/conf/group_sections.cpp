// The group sections of the users and hosts files.
#include "batchlib/conf/group_sections.h"

#include <cstdlib>
#include <cstring>

#include "baselib/conf/section.h"
#include "baselib/runtime/log.h"
#include "batchlib/conf/reader_tables.h"
#include "batchlib/records/group_info.h"
#include "batchlib/records/zjq_errno.h"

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
    int slot = *count;
    if (insertBeforeLast != 0 && slot > 0) {
        table[slot] = table[slot - 1];
        indexGroupSlot(table, slot);
        slot--;
    }
    table[slot] = group;
    indexGroupSlot(table, slot);
    (*count)++;
    return group;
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
