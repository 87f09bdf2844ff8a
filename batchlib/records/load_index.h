// The load-index names of the cluster, as the LOAD_INDEX event record holds
// them and the pending-reason texts take them.
#pragma once

// Position i is load index i (0 r15s to 10 mem built in, external indices
// from 11 on).
struct loadIndexLog {
    int nIdx;
    char **name;
};
