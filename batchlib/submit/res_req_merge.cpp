#include "batchlib/submit/res_req_merge.h"

#include <cstdlib>

#include "batchlib/records/zjq_errno.h"

rusageAltList resReqRusageAlts = {nullptr, 0};

const char *resReqSectionKeyword(int) {
    return nullptr;
}
int resetRusageAltList(rusageAltList *) {
    zjqerrno = 55;
    return -1;
}
void freeRusageAltList(rusageAltList *) {}
void initResReqMergeState(resReqMergeState *) {}
void freeResReqMergeState(resReqMergeState *) {}
int splitReqSections(const char *, char **, int *) {
    return -1;
}
int sortBySections(const char *, char **, int *, int *, char ***, int *) {
    zjqerrno = 35;
    return -1;
}
char *mergeSections(char **, const int *) {
    zjqerrno = 55;
    return nullptr;
}
int mergeRusageAlternatives(char *, char ***, int *) {
    return -1;
}
int isCompoundResReq(const char *) {
    return 0;
}
int isMultiPhaseRusage(char *) {
    return 0;
}
int checkMultiResReqCompat(int, int, int, char *) {
    return 1;
}
char *replaceDashwithTypeEqualAny(char *) {
    return nullptr;
}
int hasSlotsKeyword(const char *) {
    return 0;
}
int checkBangAtStart(const char *, int *) {
    return 0;
}
void trimWhiteSpace(char *) {}
int isBlankStr(const char *) {
    return 1;
}
char *catWithBlank(char *owned, const char *) {
    return owned;
}
char *dupTrimWs(const char *) {
    return nullptr;
}
int parseExclUserGroups(const char *, char ***, int *) {
    return -1;
}
