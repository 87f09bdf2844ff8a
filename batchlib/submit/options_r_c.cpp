// The submission options -R to -Z and of the letter groups a, b and c.
#include "batchlib/submit/option_frame.h"

// Completed later: every option of the group raises.
int subOptGroupRtoC(SubOptState &st) {
    return subOptRaise(st);
}

// Completed later with the -R merge.
int subOptMergeLastReq(SubOptState & /*st*/) {
    return 0;
}
