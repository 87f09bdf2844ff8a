#include "batchlib/submit/job_affinity.h"

#include <cstdarg>
#include <cstdio>

namespace {
char jobAffMsg[JOBAFF_MSG_SIZE];
}

int parseJobAffReq(const char *, jobAffReq **, int) {
    return JOBAFF_SYNTAX;
}
char *jobAffErrorText() {
    return jobAffMsg;
}
int jobAffSetError(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    const int n = std::vsnprintf(jobAffMsg, sizeof jobAffMsg, fmt, ap);
    va_end(ap);
    return n;
}
char *dumpJobAffReq(const jobAffReq *, int) {
    return nullptr;
}
void freeJobAffReqRec(jobAffReq *) {}
void freeJobAffAttrList(jobAffAttrList *) {}
int jobAffSkipSpaces(char **) {
    return -1;
}
