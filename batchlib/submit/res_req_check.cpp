// Client-side checks of resource requirement texts.
#include "batchlib/submit/res_req_check.h"

#include <cstdlib>

// Completed later: the checks; every text fails for now.
int getMaxValFromRusage_r(const char *, const submitJobReq *, float *) {
    return -1;
}
int checkResReqStr_r(const char *) {
    return RESREQ_CLASS_UNBALANCED;
}
int isAlternativeResReq_r(const char *) {
    return 0;
}
int checkResReq_r(const char *, float *, int) {
    return -1;
}
int parseResReq_r(const char *, float *, int) {
    return -1;
}
int parseSection_new_r(const char *, char **) {
    return -1;
}
int fillSections_r(const char *, char **) {
    return -1;
}
int parseSection_r(const char *, char **) {
    return -1;
}
int getNextSection_r(char *, char **, char **) {
    return RESREQ_PIECE_END;
}
int parseUsage_r(const char *, float *, int) {
    return -1;
}
int parseUsageTerm_r(const char *, float *) {
    return RESREQ_ERR_USAGE;
}
int parseUsageValues_r(char **, int *, float **) {
    return -1;
}
int parseUsageDuration_r(char **, int *, float **) {
    return -1;
}
void trimWsInPlace(char **) {}
void *resReqMalloc_r(size_t size, const char *) {
    return std::malloc(size);
}
void *resReqCalloc_r(size_t count, size_t size, const char *) {
    return std::calloc(count, size);
}
