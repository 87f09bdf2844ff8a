// Classic job-information query.
#include "batchlib/client/job_query.h"

#include "batchlib/client/job_info.h"
#include "batchlib/client/zjq_errno.h"

int jobQueryLoadThresholds = 0;
int jobQueryPendTimes = 0;

jobInfoHeadGrpReply *openJobInfoCell(jobQueryReq *) {
    zjqerrno = ZJQE_NO_JOB;
    return nullptr;
}

jobInfoHead *zjq_openjobinfo_req(jobQueryReq *req) {
    jobInfoHeadGrpReply *cell = openJobInfoCell(req);
    return cell != nullptr ? cell->head : nullptr;
}

jobInfoRec *zjq_readjobinfo_cond(int *more, jobInfoHeadGrpReply *) {
    if (more != nullptr)
        *more = 0;
    zjqerrno = ZJQE_EOF;
    return nullptr;
}

jobInfoRec *zjq_readjobinfo(int *more) {
    return zjq_readjobinfo_cond(more, nullptr);
}

void zjq_closejobinfo() {}

jobInfoHeadGrpReply *openJobInfoBuild(std::int64_t, const char *, const char *, const char *,
                                      const char *, int, int) {
    zjqerrno = ZJQE_NO_JOB;
    return nullptr;
}

jobInfoHead *openJobInfoHead(std::int64_t jobId, const char *jobName, const char *user,
                             const char *queue, const char *hosts, int options, int reasonLevel) {
    jobInfoHeadGrpReply *cell =
        openJobInfoBuild(jobId, jobName, user, queue, hosts, options & ~0x200000, reasonLevel);
    return cell != nullptr ? cell->head : nullptr;
}

jobInfoHead *zjq_openjobinfo(std::int64_t jobId, const char *jobName, const char *user,
                             const char *queue, const char *hosts, int options) {
    return openJobInfoHead(jobId, jobName, user, queue, hosts, options, 0);
}

int openJobInfoCount(std::int64_t jobId, const char *jobName, const char *user, const char *queue,
                     const char *hosts, int options) {
    jobInfoHead *head = zjq_openjobinfo(jobId, jobName, user, queue, hosts, options);
    return head != nullptr ? head->numJobs : -1;
}

jobInfoHeadGrpReply *openJobInfoHeadRef(std::int64_t jobId, const char *jobName, const char *user,
                                        const char *queue, const char *hosts, int options) {
    return openJobInfoBuild(jobId, jobName, user, queue, hosts, options, 0);
}
