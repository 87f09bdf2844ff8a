// Lists the unfinished jobs of the caller (or of the user given, "all" for
// every user) through the batch library: one line a job with its ID, user,
// status and queue.  Library errors are reported with the library's own
// message.
#include <cstdio>
#include <cstring>

#include "batchlib/client/job_query.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/job_info.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/transport/errors.h"
#include "batchlib/transport/init.h"

namespace {

const char *statusText(int status) {
    static const struct {
        int bit;
        const char *text;
    } states[] = {{JOB_STAT_PEND, "PEND"},   {JOB_STAT_PSUSP, "PSUSP"}, {JOB_STAT_RUN, "RUN"},
                  {JOB_STAT_SSUSP, "SSUSP"}, {JOB_STAT_USUSP, "USUSP"}, {JOB_STAT_EXIT, "EXIT"},
                  {JOB_STAT_DONE, "DONE"}};
    for (const auto &s : states)
        if (status & s.bit)
            return s.text;
    return "UNKWN";
}

}  // namespace

int main(int argc, char **argv) {
    char name[] = "list_jobs";
    if (zjq_init(name) < 0) {
        std::fprintf(stderr, "list_jobs: %s\n", zjq_errmsg());
        return 1;
    }
    const char *user = argc > 1 ? argv[1] : nullptr;
    if (zjq_openjobinfo(0, nullptr, user, nullptr, nullptr, 0) == nullptr) {
        std::fprintf(stderr, "list_jobs: %s\n", zjq_errmsg());
        return zjqerrno == ZJQE_NO_JOB ? 0 : 1;
    }
    int status = 0;
    for (;;) {
        int more = 0;
        const jobInfoRec *job = zjq_readjobinfo(&more);
        if (job == nullptr) {
            if (zjqerrno != ZJQE_EOF) {
                std::fprintf(stderr, "list_jobs: %s\n", zjq_errmsg());
                status = 1;
            }
            break;
        }
        std::printf("%s %s %s %s\n", jobIdToStr(job->jobId), job->user, statusText(job->status),
                    job->submit.queue != nullptr ? job->submit.queue : "");
        if (more == 0)
            break;
    }
    zjq_closejobinfo();
    return status;
}
