// Forwarding, virtual-machine, force-run and allocation lines of the long
// job display, and the view of a job's execution hosts when hypervisor
// names are hidden.
#pragma once

#include "batchlib/records/job_info.h"

// The execution hosts of the job: its virtual machines when
// ZJQ_VYQ_VQSHOW_DISABLE_HV_NAME is y and it has at least one, else exHosts.
// The array stays the job's.  0, or -1 when an argument is missing.
int getExHosts(const jobInfoRec *job, char ***hosts, int *count);
// getExHosts of a job (not null), without a call when it has no virtual
// machines.
inline void jobExHosts(const jobInfoRec *job, char ***hosts, int *count) {
    if (job->provisionInfo == nullptr) {
        *hosts = job->exHosts;
        *count = job->numExHosts;
        return;
    }
    getExHosts(job, hosts, count);
}

// With hidden hypervisor names, a running job whose virtual machines are
// still being provisioned (flags 0x1 and 0x2) is shown as pending.
void maskProvisioningStatus(jobInfoRec *job);

// Cuts every name at its first "@", in place.
void stripClusterFromHostNames(char **names, int count);

// Event lines, each through prtLine and ended by ";\n"; nothing when the
// job has no such event.
void prtForwardedLine(const jobInfoRec *job);
void prtAcceptedLine(const jobInfoRec *job);
void prtAcceptedForwardedLine(const jobInfoRec *job);
void prtVmImageSaved(const jobInfoRec *job);
void prtVmRestoring(const jobInfoRec *job);
void prtVmMigrating(const jobInfoRec *job);
void prtVmCheckpoint(const jobInfoRec *job);
void prtVmWillStart(const jobInfoRec *job);
void prtForceRunLine(const jobInfoRec *job);

// The allocation on hypervisors before the virtual machines start; prints
// only for kind 1.  pid and flag are not used.
void prtJobPredispatched(const jobInfoRec *job, int kind, int pid, int flag);

// The waiting text of a job in virtual machines (a static text), or null.
const char *vmWaitText(const jobInfoRec *job);

// ", N Task(s)" or ", N-M Processors Requested" and the like into buf
// (at least 64 bytes).
void formatTasksRequested(char *buf, const jobInfoRec *job);

// The slot lists after a start line and after a resize line (HPC mode).
void prtAllocatedSlots(const jobInfoRec *job);
void prtResizedSlots(const jobInfoRec *job);

// One change of a running job's allocation, as a resize event tells it.
struct allocChangeRec {
    int numTasks;  // tasks added or released
    int numHosts;  // hosts added or released
    char **hosts;
    int numSlots;      // slots added or released
    char **slotHosts;  // numSlots entries
};

// " N Hosts/Processors" (outside HPC mode) and the hosts as " <%s>" or
// " <%d*%s>" items; returns the number of items printed.
int prtHostCountAndList(int count, char **hosts);
// A release (kind 0 or less) or an addition, headed by timeText.
void prtAllocChange(int kind, const char *timeText, const allocChangeRec *rec);
void prtAdditionalSlots(const allocChangeRec *rec);
void prtSlotsReleased(const allocChangeRec *rec);
