// Batch library initialisation and the settings derived from its parameters.
#include "batchlib/client/init.h"

int connTimeout = 10;
int recvTimeout = 0;
int zjqMode = 1;
int maxAskedHosts = 512;
int commIntegrityCheck = 0;
int displayYear = 0;
int showProvisionTime = 0;
int krbImpersonate = 0;
int hideRecalledJobs = 0;
int packMxvet = 1;
int packSkipError = 0;
int packMaxJobs = 0;
int hpcExtensionMask = 0x8008;
int requestCommand = 0;
int cadenzaCommand = 0;

int zjq_init(char *) {
    return -1;
}
int ensureBatchParams() {
    return 0;
}
int parseHpcExtensions(const char *) {
    return 0x8008;
}
int isOutsideLargeCluster() {
    return 0;
}
int hasLargeClusterEnv() {
    return 0;
}
const char *getLargeClusterName() {
    return nullptr;
}
int isLargeClusterHere() {
    return 0;
}
int isSubmitClusterEnv() {
    return 0;
}
int isHpcAllocationEnabled() {
    return 0;
}
