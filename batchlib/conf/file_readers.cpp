#include "batchlib/conf/param_section.h"

// Completed later: the reader keeps no parameters record yet.
batchParamRec *paramRecord() {
    return nullptr;
}
