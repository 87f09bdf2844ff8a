// What the command says when a query matched nothing.
#include "cmd/vqshow/not_found.h"

#include <cstdio>

#include "batchlib/client/errors.h"
#include "batchlib/client/id_lists.h"
#include "batchlib/client/zjq_errno.h"

// Completed later with the filter texts, job states and JSON records; until
// then the plain job line or the batch error.
void prtJobNotFound(std::int64_t jobId, const char *, const char *, const char *, const char *, int,
                    const char *, const char *, const char *, int, const char *, char **) {
    if (zjqerrno == ZJQE_NO_JOB && jobId != 0) {
        std::fprintf(stderr, "Job <%s> is not found\n", jobIdToStr(jobId));
        return;
    }
    if (zjqerrno == ZJQE_NO_JOB) {
        std::fputs("No job found\n", stderr);
        return;
    }
    zjq_printerr(nullptr);
}

void prtNameNotFound(const char *, const char *, const char *, const char *, const char *, int,
                     const char *, const char *, int) {}

void setNotFoundRecords(json_object *) {}
