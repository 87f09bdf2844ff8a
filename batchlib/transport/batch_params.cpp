// The batch library's parameter table.
#include "batchlib/transport/batch_params.h"

confParamEnt batchParams[BT_COUNT + 1] = {
#define ZJQ_BATCH_PARAM_ENT(n) {#n, nullptr},
    ZJQ_BATCH_PARAMS(ZJQ_BATCH_PARAM_ENT)
#undef ZJQ_BATCH_PARAM_ENT
        {nullptr, nullptr},
};

static_assert(BT_COUNT == 107);
