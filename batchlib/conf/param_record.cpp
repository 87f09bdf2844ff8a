#include "batchlib/conf/param_record.h"

// Completed later: no default is set yet.
void initBatchParamRec(batchParamRec *) {}
