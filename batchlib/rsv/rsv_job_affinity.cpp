// Release of a job's per-host affinity allocations.
#include "batchlib/rsv/rsv_job_affinity.h"

#include <cstdlib>

#include "baselib/runtime/hash_table.h"
#include "batchlib/records/zjq_errno.h"

namespace {

// Frees one host's allocation and leaves the slot empty.
void freeAffinityHost(namedFloatList *host) {
    // The count is trusted only while the array exists, so a slot that was already emptied passes
    // through here unchanged: its count may be read, but no element is.
    for (int i = 0; host->array != nullptr && i < host->count; i++) std::free(host->array[i].text);
    std::free(host->array);
    std::free(host->name);
    *host = namedFloatList{};
}

// A slot needs both pointers null to count as empty, which is the state freeAffinityHost leaves
// behind.
bool affinityHostEmpty(const namedFloatList &host) {
    return host.name == nullptr && host.array == nullptr;
}

}  // namespace

void freeJobAffinityAllocs(jobInfoReply *job) {
    if (job == nullptr)
        return;
    for (int i = 0; job->affinityHosts != nullptr && i < job->numAffinityHosts; i++)
        freeAffinityHost(&job->affinityHosts[i]);
    std::free(job->affinityHosts);
    job->affinityHosts = nullptr;
    job->numAffinityHosts = 0;
}

int removeJobAffinityHosts(jobInfoReply *job, const rsvHostGroupList *hosts) {
    if (job == nullptr || hosts == nullptr || job->affinityHosts == nullptr ||
        job->numAffinityHosts <= 0)
        return 0;
    // The table serves as a set of host names: the entries carry null data, so it is released with
    // H_KEEP_DATA.
    hTab names{};
    h_initTab(&names, 0);
    for (int g = 0; hosts->groups != nullptr && g < hosts->numGroups; g++) {
        const rsvHostGroup &group = hosts->groups[g];
        for (int h = 0; group.hosts != nullptr && h < group.numHosts; h++) {
            const char *name = group.hosts[h].hostName;
            // The set is completed before any slot is touched; running out of memory here
            // therefore leaves the job as it was.
            if (name != nullptr && h_addEnt_(&names, name, nullptr) == nullptr) {
                h_releaseTabWith_(&names, H_KEEP_DATA);
                zjqerrno = ZJQE_NO_MEM;
                return -1;
            }
        }
    }
    // Slots emptied by an earlier call count too, so the array goes once the last named host has
    // left, even over several calls.
    bool allEmpty = true;
    for (int i = 0; i < job->numAffinityHosts; i++) {
        namedFloatList &host = job->affinityHosts[i];
        if (host.name != nullptr && h_getEnt_(&names, host.name) != nullptr)
            freeAffinityHost(&host);
        allEmpty = allEmpty && affinityHostEmpty(host);
    }
    h_releaseTabWith_(&names, H_KEEP_DATA);
    if (allEmpty) {
        std::free(job->affinityHosts);
        job->affinityHosts = nullptr;
        job->numAffinityHosts = 0;
    }
    return 0;
}
