// The exit statuses of vqshow's query paths.
#include "cmd/vqshow/exit_status.h"

#include <cstdlib>

#include "batchlib/records/zjq_errno.h"
#include "batchlib/transport/batch_params.h"
#include "cmd/vqshow/batch_param_values.h"

namespace qpath {

int noJobStatus(const RunOptions &o) {
    if (o.numJobArgs == 0 && zjqerrno == ZJQE_NO_JOB &&
        !isY(param(BT_ZJQ_VQSHOW_CONSISTENT_EXIT_CODE)))
        return 0;
    return EXIT_FAIL;
}

[[noreturn]] void finish(int status) {
    std::exit(status);
}

}  // namespace qpath
