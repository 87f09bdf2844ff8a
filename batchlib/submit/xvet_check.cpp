// The seams of the external submission check, in their simplest case: no
// check program is configured.
#include "batchlib/submit/xvet_check.h"

namespace {
xvetEData gXvetEData{0, nullptr};
}  // namespace

int xvetModifyFileSet = 0;
int xvetModifyEnvFileSet = 0;
char **xvetSavedEnv = nullptr;

xvetEData *getXvetEData() {
    return &gXvetEData;
}

int makeCleanToRunXvet() {
    return 0;
}

int isXvetRequired(int) {
    return 0;
}

int runBatchXvet(xvetEData *, submitJobReq *) {
    return 0;
}

int xvetModifyJobOption(submitJobReq *, int) {
    return 0;
}

int saveXvetEnvContent() {
    return 0;
}

int xvetModifyEnv(linkedList *) {
    return 0;
}

int makeCleanToRunXpostvet(const char *, const char *) {
    return 0;
}

int runXpostvet() {
    return 0;
}
