// The User and UserMap sections of the users file.
#include "batchlib/conf/users_sections.h"

#include "baselib/conf/section.h"

// Completed later: the section is skipped.
bool do_Users(parsedConf *conf, const char *fileName, int *lineNum, int) {
    doSkipSection_conf(conf, lineNum, fileName, "user");
    return false;
}

// Completed later: the section is skipped.
int do_UserMapping(parsedConf *conf, const char *fileName, int *lineNum, int) {
    if (conf == nullptr)
        return 0;
    doSkipSection_conf(conf, lineNum, fileName, "usermap");
    return 0;
}
