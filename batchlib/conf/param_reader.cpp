#include "batchlib/conf/param_section.h"

// Completed later: no section is read yet.
bool do_Param(parsedConf *, const char *, int *) {
    return false;
}
