#include "batchlib/conf/param_section.h"

// Completed later: no keyword of this group is handled yet.
ParamStep doParamContinued(int, char *, ParamSection &) {
    return PARAM_STEP_NOT_MINE;
}

// Completed later: no closing check runs yet.
bool paramClosingChecks(ParamSection &) {
    return true;
}
