#include "batchlib/conf/param_section.h"

// Completed later: no keyword of this group is handled yet.
ParamStep doParamFirstGroup(int, char *, ParamSection &) {
    return PARAM_STEP_NOT_MINE;
}
