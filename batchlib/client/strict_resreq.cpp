#include "batchlib/client/strict_resreq.h"

int strictResReqFlag = 0;
