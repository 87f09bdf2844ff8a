// Forwarding, virtual-machine, force-run and allocation lines of the long
// job display, and the execution-host view with hidden hypervisor names.
#include "cmd/vqshow/output/alloc_lines.h"

#include "baselib/runtime/or_empty.h"
#include "baselib/runtime/str_util.h"

#include <strings.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "baselib/runtime/text.h"
#include "batchlib/client/name_lists.h"
#include "batchlib/codec/job_subrecords_xdr.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/transport/batch_params.h"
#include "batchlib/transport/init.h"
#include "cmd/vqshow/output/line_printer.h"

namespace {

// Flag bits of the virtual-machine record.
constexpr int VM_PROVISIONING = 0x1;
constexpr int VM_ON_HYPERVISOR = 0x2;
constexpr int VM_IMAGE_SAVED = 0x8;
constexpr int VM_RESTORING = 0x10;
constexpr int VM_CHKPNT_START = 0x200;
constexpr int VM_CHKPNT_RESTORE = 0x800;
constexpr int VM_SHUTDOWN_RESTART = 0x2000;

constexpr int STAT_PROVISIONING = 0x20000;

bool hvNamesHidden() {
    const char *v = batchParams[BT_ZJQ_VYQ_VQSHOW_DISABLE_HV_NAME].value;
    return v != nullptr && strcasecmp(v, "y") == 0;
}

bool shortHostList() {
    const char *v = batchParams[BT_ZJQ_SHORT_HOSTLIST].value;
    return v != nullptr && std::strcmp(v, "1") == 0;
}

bool hpcMode() {
    return isHpcAllocationEnabled() != 0;
}

// The time stamp of an event line: with the year when ZJQ_DISPLAY_YEAR is y.
const char *eventTime(std::int64_t t, bool neverYear = false) {
    const char *v = batchParams[BT_ZJQ_DISPLAY_YEAR].value;
    const bool year = !neverYear && v != nullptr && strcasecmp(v, "y") == 0;
    const time_t tt = static_cast<time_t>(t);
    return getTimeText(0, year ? 1 : 3, &tt);
}

void piece(const std::string &text) {
    prtLine(text.c_str());
}

const timedStrLists *vmOf(const jobInfoRec *job) {
    return job->provisionInfo;
}

bool hasMachines(const timedStrLists *vm) {
    return vm != nullptr && vm->numVmHosts > 0;
}

// " <name>" for each name.
void plainItems(char **names, int count) {
    for (int i = 0; i < count; ++i) piece(textPrintf(" <%s>", orEmpty(names[i])));
}

// " <n*name>" for each entry.
void countedItems(const nameCountList *list) {
    for (int i = 0; i < list->count; ++i)
        piece(textPrintf(" <%d*%s>", list->counts[i], orEmpty(list->names[i])));
}

// " <name>" for each distinct name of the list; false when the list cannot
// be built.
bool distinctItems(char **names, int count) {
    const nameCountList *list = zjq_compressStrList(names, count);
    if (list == nullptr)
        return false;
    for (int i = 0; i < list->count; ++i) piece(textPrintf(" <%s>", orEmpty(list->names[i])));
    return true;
}

// The hosts as counted items when short host lists are on and there is
// more than one, else as plain items; exitOnFailure ends the program with
// 99 when the counted list cannot be built, otherwise the items are left
// out.
void hostItems(char **names, int count, bool exitOnFailure, bool countedFromOne = false) {
    if (shortHostList() && (count > 1 || (countedFromOne && count > 0))) {
        const nameCountList *list = zjq_compressStrList(names, count);
        if (list == nullptr) {
            if (exitOnFailure)
                std::exit(99);
            return;
        }
        countedItems(list);
        return;
    }
    plainItems(names, count);
}

}  // namespace

int getExHosts(const jobInfoRec *job, char ***hosts, int *count) {
    if (job == nullptr || hosts == nullptr || count == nullptr)
        return -1;
    // The parameter's text is compared only for a job with machines.
    const timedStrLists *vm = vmOf(job);
    if (hasMachines(vm) && hvNamesHidden()) {
        *hosts = vm->vmHosts;
        *count = vm->numVmHosts;
    } else {
        *hosts = job->exHosts;
        *count = job->numExHosts;
    }
    return 0;
}

void maskProvisioningStatus(jobInfoRec *job) {
    if (job == nullptr || job->status != JOB_STAT_RUN)
        return;
    // The parameter's text is compared only for a job being provisioned.
    const timedStrLists *vm = vmOf(job);
    if (vm != nullptr && (vm->flags & VM_PROVISIONING) && (vm->flags & VM_ON_HYPERVISOR) &&
        hvNamesHidden())
        job->status = JOB_STAT_PEND;
}

void stripClusterFromHostNames(char **names, int count) {
    if (names == nullptr)
        return;
    for (int i = 0; i < count; ++i) {
        if (names[i] == nullptr)
            continue;
        if (char *at = mbStrChr(names[i], '@'))
            *at = '\0';
    }
}

void prtForwardedLine(const jobInfoRec *job) {
    if (job->forwardTime == 0)
        return;
    std::string line =
        textPrintf("%s: Job <%s> forwarded to cluster <%s>", eventTime(job->forwardTime),
                   jobIdToStr(job->jobId), orEmpty(job->fwdCluster));
    if (job->dstJobId != -1)
        line += textPrintf(" as Job <%s>", jobIdToStr(job->dstJobId));
    piece(line);
    piece(";\n");
}

void prtAcceptedLine(const jobInfoRec *job) {
    if (job->forwardTime == 0)
        return;
    char local[JOBID_STR_LEN];
    jobIdToStrBuf(job->jobId, local);
    piece(textPrintf("%s: Job <%s> of cluster <%s> accepted as Job <%s>",
                     eventTime(job->forwardTime), jobIdToStr(job->srcJobId),
                     orEmpty(job->srcCluster), local));
    piece(";\n");
}

void prtAcceptedForwardedLine(const jobInfoRec *job) {
    if (job->forwardTime == 0)
        return;
    char local[JOBID_STR_LEN];
    jobIdToStrBuf(job->jobId, local);
    std::string line = textPrintf(
        "%s: Job <%s> of cluster <%s> accepted as Job <%s>, and forwarded to cluster <%s>",
        eventTime(job->forwardTime), jobIdToStr(job->srcJobId), orEmpty(job->srcCluster), local,
        orEmpty(job->fwdCluster));
    if (job->dstJobId != -1)
        line += textPrintf(" as Job <%s>", jobIdToStr(job->dstJobId));
    piece(line);
    piece(";\n");
}

void prtVmImageSaved(const jobInfoRec *job) {
    const timedStrLists *vm = vmOf(job);
    if (!hasMachines(vm) || !(vm->flags & VM_IMAGE_SAVED))
        return;
    piece(textPrintf("%s: %s", eventTime(vm->imageSaveTime), "Job virtual machine image saved,"));
    distinctItems(vm->vmHosts, vm->numVmHosts);
    piece(", waiting for re-scheduled");
    piece(";\n");
}

void prtVmRestoring(const jobInfoRec *job) {
    const timedStrLists *vm = vmOf(job);
    if (!hasMachines(vm) || !(vm->flags & VM_RESTORING))
        return;
    piece(textPrintf("%s: %s", eventTime(vm->eventTime), "Restoring job virtual machine "));
    distinctItems(vm->vmHosts, vm->numVmHosts);
    if (!hvNamesHidden()) {
        piece(" on host");
        if (job->numExHosts > 1)
            piece(textPrintf(" %d %s", job->numExHosts, "Hosts/Processors"));
        hostItems(job->exHosts, job->numExHosts, false);
    }
    piece(textPrintf(", waiting for request <%s> complete", orEmpty(vm->provisionReq)));
    piece(";\n");
}

void prtVmMigrating(const jobInfoRec *job) {
    const timedStrLists *vm = vmOf(job);
    if (vm == nullptr || !(vm->flags & VM_MIGRATING))
        return;
    std::string line = textPrintf("%s: %s", eventTime(vm->eventTime), "Job is being migrated");
    if (job->numExHosts >= 2)
        line += textPrintf(" from <%s> to <%s>;\n", orEmpty(job->exHosts[0]),
                           orEmpty(job->exHosts[job->numExHosts / 2]));
    else
        line += ";\n";
    piece(line);
}

void prtVmCheckpoint(const jobInfoRec *job) {
    const timedStrLists *vm = vmOf(job);
    if (!hasMachines(vm))
        return;
    const char *text = nullptr;
    if (vm->flags & VM_CHKPNT_START)
        text = "VYQ job virtual machine checkpoint starting;\n";
    else if (vm->flags & VM_CHKPNT_RESTORE)
        text = "VYQ job virtual machine is being restored from the last checkpoint;\n";
    else if (vm->flags & VM_SHUTDOWN_RESTART)
        text = "VYQ job virtual machine is shutting down to restart;\n";
    if (text != nullptr)
        piece(textPrintf("%s: %s", eventTime(vm->eventTime), text));
}

void prtVmWillStart(const jobInfoRec *job) {
    if (!(job->status & STAT_PROVISIONING))
        return;
    const nameCountList *list = zjq_compressStrList(job->exHosts, job->numExHosts);
    if (list == nullptr)
        std::exit(99);
    piece(textPrintf("%s: Will start on %d Hosts", eventTime(job->submitTime), list->count));
    for (int i = 0; i < list->count; ++i) piece(textPrintf(" <%s>", orEmpty(list->names[i])));
    piece(". Waiting for machine provisioning;\n");
}

const char *vmWaitText(const jobInfoRec *job) {
    static char text[64];
    const timedStrLists *vm = vmOf(job);
    if (!hvNamesHidden() || vm == nullptr || !(vm->flags & VM_ON_HYPERVISOR) ||
        !(vm->flags & VM_PROVISIONING))
        return nullptr;
    std::snprintf(text, sizeof text, "%s",
                  vm->numVmHosts > 0 ? " Waiting for virtual machine to start up\n"
                                     : " Waiting for provision request to finish\n");
    return text;
}

void prtForceRunLine(const jobInfoRec *job) {
    if (job->forceRunUser == nullptr || job->forceRunUser[0] == '\0')
        return;
    piece(textPrintf("%s: Job <%s> is in vqforce processing by <%s>",
                     eventTime(job->forceRunTime, true), jobIdToStr(job->jobId),
                     job->forceRunUser));
    piece(";\n");
}

void prtJobPredispatched(const jobInfoRec *job, int kind, int, int) {
    const timedStrLists *vm = vmOf(job);
    if (kind != 1 || !hvNamesHidden() || vm == nullptr || !(vm->flags & VM_ON_HYPERVISOR))
        return;
    // Both lists are taken apart before printing, since the compressed list
    // of the library is replaced by its next call.
    struct counted {
        int count;
        std::string name;
    };
    auto take = [](char **names, int n) {
        std::vector<counted> out;
        const nameCountList *list = zjq_compressStrList(names, n);
        if (list == nullptr)
            std::exit(99);
        for (int i = 0; i < list->count; ++i)
            out.push_back({list->counts[i], orEmpty(list->names[i])});
        return out;
    };
    std::vector<counted> hypervisors, machines;
    if (job->numExHosts > 1)
        hypervisors = take(job->exHosts, job->numExHosts);
    if (vm->numVmHosts > 1)
        machines = take(vm->vmHosts, vm->numVmHosts);
    if (job->startTime == 0 || job->numExHosts <= 0)
        return;

    std::string line =
        textPrintf("%s: %s", eventTime(std::max(job->startTime, job->submitTime)), "Allocated on");
    if (hypervisors.size() > 1)
        line += textPrintf(" %d %s", job->numExHosts, "Hypervisors");
    else
        line += textPrintf(" %s", "Hypervisor");
    if (job->numExHosts > 1) {
        for (const counted &h : hypervisors)
            line += textPrintf(" <%d*%s>", h.count, h.name.c_str());
    } else {
        line += textPrintf(" <%s>", orEmpty(job->exHosts[0]));
    }
    if ((vm->flags & VM_PROVISIONING) && vm->numVmHosts > 0) {
        line += textPrintf(", %s", vm->numVmHosts > 1 ? "waiting for virtual machines"
                                                      : "waiting for virtual machine");
        if (shortHostList() && vm->numVmHosts > 1) {
            for (const counted &m : machines)
                line += textPrintf(" <%d*%s>", m.count, m.name.c_str());
        } else {
            for (int i = 0; i < vm->numVmHosts; ++i)
                line += textPrintf(" <%s>", orEmpty(vm->vmHosts[i]));
        }
        line += textPrintf(" %s", "to start up");
    } else if ((vm->flags & VM_PROVISIONING) && vm->provisionReq != nullptr) {
        line += textPrintf(", %s <%s> %s", "waiting for provision request", vm->provisionReq,
                           "to finish");
    }
    line += ";\n";
    piece(line);
}

void formatTasksRequested(char *buf, const jobInfoRec *job) {
    const int lo = job->submit.numProcessors;
    const int hi = job->submit.maxNumProcessors;
    const char *what = hpcMode() ? "Task(s)" : "Processors Requested";
    if (lo == hi)
        std::snprintf(buf, 64, ", %d %s", lo, what);
    else
        std::snprintf(buf, 64, ", %d-%d %s", lo, hi, what);
}

void prtAllocatedSlots(const jobInfoRec *job) {
    if (!hpcMode())
        return;
    char **slots = job->allocSlots;
    int count = job->numAllocSlots;
    if (job->numResizeHosts > 0 && job->lastResizeTime != 0) {
        slots = job->resizeSlotHosts;
        count = job->numResizeSlotHosts;
    }
    piece(textPrintf(", Allocated %d Slot(s) on Host(s)", count));
    hostItems(slots, count, false);
}

void prtResizedSlots(const jobInfoRec *job) {
    if (!hpcMode())
        return;
    piece(textPrintf(", Allocated %d Slot(s) on Host(s)", job->numAllocSlots));
    hostItems(job->allocSlots, job->numAllocSlots, false, true);
}

int prtHostCountAndList(int count, char **hosts) {
    if (count < 1)
        return 0;
    if (!hpcMode())
        piece(textPrintf(" %d %s", count, "Hosts/Processors"));
    if (shortHostList() && count > 1) {
        const nameCountList *list = zjq_compressStrList(hosts, count);
        if (list == nullptr)
            std::exit(99);
        countedItems(list);
        return list->count;
    }
    plainItems(hosts, count);
    return count;
}

void prtAllocChange(int kind, const char *timeText, const allocChangeRec *rec) {
    const bool hpc = hpcMode();
    if (kind <= 0) {
        if (hpc)
            piece(textPrintf("%-12.24s: Release allocation for %d Task(s) on Host(s)", timeText,
                             rec->numTasks));
        else
            piece(textPrintf("%-12.24s: Release allocation on", timeText));
        prtHostCountAndList(rec->numHosts, rec->hosts);
        return;
    }
    if (hpc)
        piece(textPrintf("%-12.24s: Added %d Task(s) on Host(s)", timeText, rec->numTasks));
    else
        piece(textPrintf("%-12.24s: Additional allocation on", timeText));
    prtHostCountAndList(rec->numHosts, rec->hosts);
    if (hpc)
        prtAdditionalSlots(rec);
}

void prtAdditionalSlots(const allocChangeRec *rec) {
    piece(textPrintf(", %d additional Slot(s) allocated on", rec->numSlots));
    hostItems(rec->slotHosts, rec->numSlots, true);
}

void prtSlotsReleased(const allocChangeRec *rec) {
    if (!hpcMode())
        return;
    if (rec->numSlots != 0)
        piece(textPrintf(", %d Slot(s) released on", rec->numSlots));
    else
        piece(textPrintf(", %d Slot(s) released", rec->numSlots));
    hostItems(rec->slotHosts, rec->numSlots, true);
}
