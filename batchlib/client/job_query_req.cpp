// The job-query condition checks and the request helpers.
#include "batchlib/client/job_query_req.h"

int checkJobQueryReq(const jobQueryCond *cond) {
    return cond == nullptr ? 35 : 0;
}
void addIdValuePairIfSet(idValueList **, unsigned, const char *) {}
void normaliseQueryHosts(const char *, char **, int *, char **) {}
char *buildQueryHostText(const char *, char **, int) {
    return nullptr;
}
int appendQueryCondText(char **, const char *, const char *, int *, int *) {
    return 0;
}
int jobQueryReqSize(const jobQueryReq *) {
    return 0;
}
void initJobInfoQueryReq(jobInfoQueryReq *) {}
int freeJobQueryReq(jobInfoQueryReq *) {
    return 0;
}
