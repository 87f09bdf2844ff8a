// Application response measurement around a submission in the simplest case.
#include "batchlib/submit/arm_glue.h"

void exportArmParentCorrelator(submitJobReq *) {}
