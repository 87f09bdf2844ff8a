// The group sections of the users and hosts files.
#include "batchlib/conf/group_sections.h"

#include "baselib/conf/section.h"
#include "batchlib/conf/reader_tables.h"

// Completed later: the section is skipped.
bool do_Groups(groupInfoRec **table, parsedConf *conf, const char *fileName, int *lineNum, int *,
               int options) {
    const char *section = (options & GROUP_SECTION_CU) != 0 ? "ComputeUnit"
                          : table == userGroupTable()       ? "usergroup"
                                                            : "hostgroup";
    doSkipSection_conf(conf, lineNum, fileName, section);
    return false;
}
