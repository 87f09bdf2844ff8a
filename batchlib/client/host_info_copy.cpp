// Release and deep copy of caller-owned host information records.
#include "batchlib/client/host_info_copy.h"

#include <cstdlib>

#include "baselib/runtime/str_util.h"
#include "batchlib/records/free_copy.h"

namespace {

template <class T>
void freeHostMember(T **member) {
    std::free(*member);
    *member = nullptr;
}

}  // namespace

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
}

void freeHostInfoEntReply(hostInfoEntReply *reply) {
    if (reply == nullptr)
        return;
    for (int i = 0; reply->hosts != nullptr && i < reply->numHosts; i++)
        freeHostInfoEntMembers(&reply->hosts[i]);
    freeHostMember(&reply->hosts);
    reply->numHosts = 0;
}

int copyHostInfoEnt(hostInfoEnt *dst, const hostInfoEnt *src) {
    if (dst == nullptr || src == nullptr)
        return -1;
    *dst = *src;
    dst->numNetwork = 0;
    dst->networkInfoArray = nullptr;
    dst->affinity = nullptr;
    dst->topology = nullptr;
    dst->gpuInfo = nullptr;
    dst->hostAttrInfo = hostAttrInfo{};
    const int n = src->numLoadIndices;
    const int words = n >= 0 ? n / 32 + 1 : 0;
    dst->host = putstr_(src->host);
    dst->windows = putstr_(src->windows);
    dst->textFigure = putstr_(src->textFigure);
    dst->busySched = src->busySched != nullptr ? dupIntArray(words, src->busySched) : nullptr;
    dst->busyStop = src->busyStop != nullptr ? dupIntArray(words, src->busyStop) : nullptr;
    dst->loadSched = dupFloatArray(n, src->loadSched);
    dst->loadStop = dupFloatArray(n, src->loadStop);
    dst->figureA = dupFloatArray(n, src->figureA);
    dst->figureB = dupFloatArray(n, src->figureB);
    const void *copies[] = {dst->host,      dst->windows,  dst->textFigure,
                            dst->busySched, dst->busyStop, dst->loadSched,
                            dst->loadStop,  dst->figureA,  dst->figureB};
    for (const void *copy : copies)
        if (copy == nullptr)
            return -1;
    return 0;
}
