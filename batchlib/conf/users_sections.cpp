// The User and UserMap sections of the users file.
#include "batchlib/conf/users_sections.h"

#include "baselib/conf/section.h"

// Completed later: the section is skipped.
bool do_Users(parsedConf *conf, const char *fileName, int *lineNum, int) {
    doSkipSection_conf(conf, lineNum, fileName, "user");
    return false;
}
