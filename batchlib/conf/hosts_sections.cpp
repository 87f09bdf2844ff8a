// The Host and HostPartition sections of the hosts file.
#include "batchlib/conf/hosts_sections.h"

#include "baselib/conf/section.h"

// Completed later: the section is skipped.
bool do_Hosts(parsedConf *conf, const char *fileName, int *lineNum, qwzInfo *, int) {
    doSkipSection_conf(conf, lineNum, fileName, "host");
    return false;
}
