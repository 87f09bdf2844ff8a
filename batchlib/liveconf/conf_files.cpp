// Live reconfiguration's configuration files and the texts it shows about
// them.
#include "batchlib/liveconf/conf_files.h"

// Completed later: no row is appended yet.
int LiC_supportMatrixRow(int, const char *, char **) {
    return 0;
}
