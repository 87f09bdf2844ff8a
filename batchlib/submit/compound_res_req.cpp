// Checks of compound and alternative resource requirements.
#include "batchlib/submit/compound_res_req.h"

// Completed later: the checks; every text fails for now.
int checkCompoundResReq_r(char *, float *, int) {
    return -1;
}
int checkAlternativeResReq_r(char *, float *, int) {
    return -1;
}
int genRTreeNode_r(const char *, float *, int, int, int, int, int) {
    return -1;
}
int extractGlobalSame_r(char *, char **same) {
    if (same != nullptr)
        *same = nullptr;
    return -1;
}
int extractGlobalSame4Alt_r(char *, char **same) {
    if (same != nullptr)
        *same = nullptr;
    return -1;
}
int getNextResTerm_r(char *, int *, char **, char **) {
    return -1;
}
int getNextAlternativeResTerm_r(char *, int *, int *, char **, char **) {
    return -1;
}
int isGlobalSameSection_r(const char *) {
    return 0;
}
int isAlternativeTermEnd_r(const char *, const char *) {
    return 0;
}
int trimTextCursor_r(char **) {
    return -1;
}
