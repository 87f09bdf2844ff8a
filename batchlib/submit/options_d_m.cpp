// The submission options of the letter groups d to m.
#include "batchlib/submit/option_frame.h"

// Completed later: every option of the group raises.
int subOptGroupDtoM(SubOptState &st) {
    return subOptRaise(st);
}
