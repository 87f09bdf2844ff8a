// Forwarding, virtual-machine, force-run and allocation lines of the long
// job display, and the execution-host view with hidden hypervisor names.
#include "cmd/vqshow/output/alloc_lines.h"

int getExHosts(const jobInfoRec *job, char ***hosts, int *count) {
    if (job == nullptr || hosts == nullptr || count == nullptr)
        return -1;
    *hosts = job->exHosts;
    *count = job->numExHosts;
    return 0;
}
void maskProvisioningStatus(jobInfoRec *) {}
void stripClusterFromHostNames(char **, int) {}
void prtForwardedLine(const jobInfoRec *) {}
void prtAcceptedLine(const jobInfoRec *) {}
void prtAcceptedForwardedLine(const jobInfoRec *) {}
void prtVmImageSaved(const jobInfoRec *) {}
void prtVmRestoring(const jobInfoRec *) {}
void prtVmMigrating(const jobInfoRec *) {}
void prtVmCheckpoint(const jobInfoRec *) {}
void prtVmWillStart(const jobInfoRec *) {}
void prtForceRunLine(const jobInfoRec *) {}
void prtJobPredispatched(const jobInfoRec *, int, int, int) {}
const char *vmWaitText(const jobInfoRec *) {
    return nullptr;
}
void formatTasksRequested(char *buf, const jobInfoRec *) {
    buf[0] = '\0';
}
void prtAllocatedSlots(const jobInfoRec *) {}
void prtResizedSlots(const jobInfoRec *) {}
int prtHostCountAndList(int, char **) {
    return 0;
}
void prtAllocChange(int, const char *, const allocChangeRec *) {}
void prtAdditionalSlots(const allocChangeRec *) {}
void prtSlotsReleased(const allocChangeRec *) {}
