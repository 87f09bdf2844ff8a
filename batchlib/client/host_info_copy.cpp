// Release and deep copy of caller-owned host information records.
#include "batchlib/client/host_info_copy.h"

#include <cstdlib>
#include <cstring>

#include "baselib/cluster/host_topology.h"
#include "baselib/cluster/xtree_xdr.h"
#include "baselib/runtime/str_util.h"
#include "batchlib/codec/descriptor_records_xdr.h"
#include "batchlib/records/free_copy.h"
#include "batchlib/records/gpu_alloc.h"
#include "batchlib/records/id_lists.h"

namespace {

// Takes the address of the pointer so that the field itself can be nulled after the free; a later
// release of the same field then frees null, which does nothing.
template <class T>
void freeHostMember(T **member) {
    std::free(*member);
    *member = nullptr;
}

// A copy of a text that may be null; false only when a copy failed.
bool dupText(const char *from, char **to) {
    *to = from != nullptr ? strdup(from) : nullptr;
    return from == nullptr || *to != nullptr;
}

// The network entries, each name copied.
bool copyNetworks(hostInfoEnt *dst, const hostInfoEnt *src) {
    // With nothing to copy, dst keeps the empty array and zero count that copyHostInfoEntOwned
    // gave it before the call.
    if (src->networkInfoArray == nullptr || src->numNetwork <= 0)
        return true;
    const auto count = static_cast<std::size_t>(src->numNetwork);
    dst->networkInfoArray = static_cast<networkInfo *>(std::calloc(count, sizeof(networkInfo)));
    if (dst->networkInfoArray == nullptr)
        return false;
    // The count is stored only once the array exists, so freeHostInfoEntOwned never walks entries
    // that were not allocated.
    dst->numNetwork = src->numNetwork;
    bool ok = true;
    for (std::size_t i = 0; i < count; i++) {
        // The assignment brings over the source's netName pointer as well, and the next line
        // replaces it. dupText stands left of && so that it runs for each entry even after a
        // failure; otherwise later entries would keep the source's names and both records would
        // free them.
        dst->networkInfoArray[i] = src->networkInfoArray[i];
        ok = dupText(src->networkInfoArray[i].netName, &dst->networkInfoArray[i].netName) && ok;
    }
    return ok;
}

// The GPU data: the GPUs (each a record of its own, never shared with the
// source's), the counts and the host's pairs.
bool copyGpus(hostInfoEnt *dst, const hostInfoEnt *src) {
    const gpuHostData *from = src->gpuInfo;
    if (from == nullptr)
        return true;
    dst->gpuInfo = static_cast<gpuHostData *>(std::calloc(1, sizeof(gpuHostData)));
    if (dst->gpuInfo == nullptr)
        return false;
    // With GPUs present the whole copy is left to copyGpuHostData. Without them only the three
    // counts and the key-value pairs are carried over, and the zeroed record keeps ngpus 0 and
    // gdata null.
    if (from->ngpus > 0 && from->gdata != nullptr)
        return copyGpuHostData(dst->gpuInfo, from) == 0;
    gpuHostData *to = dst->gpuInfo;
    to->avail_shared_ngpus = from->avail_shared_ngpus;
    to->avail_excl_ngpus = from->avail_excl_ngpus;
    to->alloc_jsexcl_ngpus = from->alloc_jsexcl_ngpus;
    if (from->kvs == nullptr || from->numkvs <= 0)
        return true;
    to->kvs = copyKeyValuePair(from->kvs, from->numkvs);
    // The count follows the pointer: a failed copy leaves null pairs with a count of 0.
    to->numkvs = to->kvs != nullptr ? from->numkvs : 0;
    return to->kvs != nullptr;
}

// The attributes: the instance and each attribute's three texts.
bool copyAttributes(hostInfoEnt *dst, const hostInfoEnt *src) {
    const hostAttrInfo &from = src->hostAttrInfo;
    hostAttrInfo &to = dst->hostAttrInfo;
    bool ok = dupText(from.instanceID, &to.instanceID);
    if (from.attrs == nullptr || from.attrNum <= 0)
        return ok;
    const auto count = static_cast<std::size_t>(from.attrNum);
    to.attrs = static_cast<hostAttrEnt *>(std::calloc(count, sizeof(hostAttrEnt)));
    if (to.attrs == nullptr)
        return false;
    // Set before the texts are duplicated, so after a failed text the record still describes the
    // whole zeroed array, with null where a copy is missing.
    to.attrNum = from.attrNum;
    for (std::size_t i = 0; i < count; i++) {
        to.attrs[i].ttl = from.attrs[i].ttl;
        ok = dupText(from.attrs[i].attr, &to.attrs[i].attr) && ok;
        ok = dupText(from.attrs[i].creator, &to.attrs[i].creator) && ok;
        ok = dupText(from.attrs[i].desc, &to.attrs[i].desc) && ok;
    }
    return ok;
}

}  // namespace

void freeHostInfoEntOwned(hostInfoEnt *ent) {
    if (ent == nullptr)
        return;
    // The names go first, while the array that holds their pointers still exists.
    for (int i = 0; ent->networkInfoArray != nullptr && i < ent->numNetwork; i++)
        std::free(ent->networkInfoArray[i].netName);
    freeHostMember(&ent->networkInfoArray);
    ent->numNetwork = 0;
    freeHostMember(&ent->affinity);
    xtreeFree_(ent->topology);
    ent->topology = nullptr;
    // Releases what the GPU record holds; the record itself is a separate calloc block from
    // copyGpus and is freed by the next statement.
    if (ent->gpuInfo != nullptr)
        freeGpuHostData(ent->gpuInfo);
    freeHostMember(&ent->gpuInfo);
    freeHostAttrInfo(&ent->hostAttrInfo);
    ent->hostAttrInfo = hostAttrInfo{};
}

// dst and src must be different records: dst's members are cleared before src's are read, so
// copying a record onto itself would lose them.
int copyHostInfoEntOwned(hostInfoEnt *dst, const hostInfoEnt *src) {
    if (dst == nullptr || src == nullptr)
        return -1;
    // Cleared without freeing because copyHostInfoEnt arrives here with dst as a plain assignment
    // of src, whose pointers are still src's. It also lets the helpers return early and leave a
    // member empty.
    dst->numNetwork = 0;
    dst->networkInfoArray = nullptr;
    dst->affinity = nullptr;
    dst->topology = nullptr;
    dst->gpuInfo = nullptr;
    dst->hostAttrInfo = hostAttrInfo{};
    bool ok = copyNetworks(dst, src);
    // Each copy is made before ok is consulted, so one failure does not stop the others; the
    // members that could be copied are all there when -1 is returned.
    ok = dupText(src->affinity, &dst->affinity) && ok;
    if (src->topology != nullptr) {
        dst->topology = xtreeCopy_(src->topology);
        ok = dst->topology != nullptr && ok;
    }
    ok = copyGpus(dst, src) && ok;
    ok = copyAttributes(dst, src) && ok;
    return ok ? 0 : -1;
}

// Each member is freed as a heap block of its own; the record itself stays with the caller, since
// it may be an element of an array, as in freeHostInfoEntReply.
void freeHostInfoEntMembers(hostInfoEnt *ent) {
    if (ent == nullptr)
        return;
    freeHostMember(&ent->host);
    freeHostMember(&ent->busySched);
    freeHostMember(&ent->busyStop);
    freeHostMember(&ent->loadSched);
    freeHostMember(&ent->loadStop);
    freeHostMember(&ent->figureA);
    freeHostMember(&ent->figureB);
    freeHostMember(&ent->windows);
    freeHostMember(&ent->textFigure);
    freeHostInfoEntOwned(ent);
}

void freeHostInfoEntReply(hostInfoEntReply *reply) {
    if (reply == nullptr)
        return;
    // Entries are emptied before the array that holds them is freed; the reply structure itself is
    // not freed.
    for (int i = 0; reply->hosts != nullptr && i < reply->numHosts; i++)
        freeHostInfoEntMembers(&reply->hosts[i]);
    freeHostMember(&reply->hosts);
    reply->numHosts = 0;
}

int copyHostInfoEnt(hostInfoEnt *dst, const hostInfoEnt *src) {
    if (dst == nullptr || src == nullptr)
        return -1;
    *dst = *src;
    // The result is kept for the end instead of returning at once: the pointers replaced below are
    // still src's at this point, and a caller releasing the partial copy would free src's memory.
    const bool ownedCopied = copyHostInfoEntOwned(dst, src) == 0;
    const int n = src->numLoadIndices;
    // A mark set takes 32 indices to the word, with one word more than n / 32: 11 indices give 1
    // word, 32 give 2 and 40 give 2. A negative n gives 0.
    const int words = n >= 0 ? n / 32 + 1 : 0;
    dst->host = putstr_(src->host);
    dst->windows = putstr_(src->windows);
    dst->textFigure = putstr_(src->textFigure);
    // A null mark set stays null in dst and makes the check below return -1, although nothing
    // failed to allocate.
    dst->busySched = src->busySched != nullptr ? dupIntArray(words, src->busySched) : nullptr;
    dst->busyStop = src->busyStop != nullptr ? dupIntArray(words, src->busyStop) : nullptr;
    dst->loadSched = dupFloatArray(n, src->loadSched);
    dst->loadStop = dupFloatArray(n, src->loadStop);
    dst->figureA = dupFloatArray(n, src->figureA);
    dst->figureB = dupFloatArray(n, src->figureB);
    // Checked only after the nine assignments, so on -1 each of these pointers is either dst's own
    // or null and freeHostInfoEntMembers can release the partial copy.
    const void *copies[] = {dst->host,      dst->windows,  dst->textFigure,
                            dst->busySched, dst->busyStop, dst->loadSched,
                            dst->loadStop,  dst->figureA,  dst->figureB};
    for (const void *copy : copies)
        if (copy == nullptr)
            return -1;
    return ownedCopied ? 0 : -1;
}
