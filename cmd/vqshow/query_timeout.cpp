// The time-out of vqshow's job query: the alarm's handler.
#include "cmd/vqshow/query_timeout.h"

#include <unistd.h>

#include "batchlib/client/job_query.h"
#include "cmd/vqshow/output/output_buffer.h"

void jobInfoTimeoutHandler(int) {
    // _exit leaves what the output buffer holds unwritten: what stdout's
    // default buffer would have written by now goes out first, as it would
    // have.
    outWriteDefaultPart();
    static const char msg[] = "Timeout receiving job information from the server.\n";
    ssize_t ignored = write(STDERR_FILENO, msg, sizeof msg - 1);
    (void)ignored;
    zjq_closejobinfo();
    _exit(255);
}
