// The four-text entry reply and the resource-pool reply, read into process
// storage.
#include "batchlib/codec/pool_reply_xdr.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/codec/codec_conventions.h"
#include "batchlib/codec/counted_lists.h"
#include "batchlib/records/zjq_errno.h"

namespace {

// Least wire bytes of a four-text entry, a pool entry (up to its sub-entry
// count and second float) and a sub-entry.
constexpr unsigned FOUR_TEXT_MIN = 2 * 4 + 8 * 4;
constexpr unsigned POOL_ENT_MIN = 4 + 4 + 3 * 4 + 8 * 4 + 4 + 4;
constexpr unsigned POOL_SUB_MIN = 2 * 4 + 4 + 3 * 4;

// The entries of each reader's last call.
fourTextEnt *fourTextKept = nullptr;
int fourTextKeptCount = 0;
poolEnt *poolKept = nullptr;
int poolKeptCount = 0;

void freeFourTextEnt(fourTextEnt *e) {
    for (char **t : {&e->text1, &e->text2, &e->text3, &e->text4}) codecFreeText_(t);
}

void freePoolExtra(poolEnt *e) {
    if (e->extra != nullptr) {
        std::free(e->extra->name);
        std::free(e->extra);
        e->extra = nullptr;
    }
}

void freePoolEnt(poolEnt *e) {
    for (char **t : {&e->name, &e->text2, &e->text3, &e->text4, &e->text5}) codecFreeText_(t);
    for (int i = 0; e->subs != nullptr && i < e->numSubs; i++) std::free(e->subs[i].subName);
    codecFreeArray_(&e->subs);
    e->numSubs = 0;
    freePoolExtra(e);
}

template <class T>
void releaseKept(T **kept, int *keptCount, void (*freeEnt)(T *)) {
    for (int i = 0; *kept != nullptr && i < *keptCount; i++) freeEnt(&(*kept)[i]);
    codecFreeArray_(kept);
    *keptCount = 0;
}

void closeStream(XDR *xdrs) {
    if (xdrs->x_ops != nullptr && xdrs->x_ops->x_destroy != nullptr)
        xdr_destroy(xdrs);
}

// Each entry reader gives 0, or the batch error number of its failure.
int readFourTextEnt(XDR *xdrs, fourTextEnt *e, int version) {
    if (!xdr_dynString(xdrs, &e->text1) || !xdr_dynString(xdrs, &e->text2) ||
        !codecInts_(xdrs, 8, e->values))
        return ZJQE_XDR;
    if (version >= 17) {
        if (!xdr_dynString(xdrs, &e->text3))
            return ZJQE_XDR;
    } else if ((e->text3 = strdup("")) == nullptr) {
        return ZJQE_NO_MEM;
    }
    if (version < 19) {
        e->value15 = INT_MAX;  // text4 stays null, values 8 to 13 stay 0
        return 0;
    }
    if (!xdr_int(xdrs, &e->value15) || !xdr_dynString(xdrs, &e->text4) ||
        !codecInts_(xdrs, 6, e->values + 8))
        return ZJQE_XDR;
    return 0;
}

bool readPoolSubEnt(XDR *xdrs, poolSubEnt *s, int version) {
    if (!xdr_int(xdrs, &s->subValue1) || !xdr_int(xdrs, &s->subType) ||
        !xdr_dynString(xdrs, &s->subName) || !xdr_int(xdrs, &s->subValue2) ||
        !xdr_int(xdrs, &s->subValue3) || !xdr_int(xdrs, &s->subValue4))
        return false;
    if (version >= 15 && (s->subType == 1 || s->subType == 2))
        return xdr_int(xdrs, &s->subValue5);
    s->subValue5 = 0;
    return true;
}

int readPoolEnt(XDR *xdrs, poolEnt *e, int version) {
    if (!xdr_dynString(xdrs, &e->name) || !xdr_float(xdrs, &e->float1) ||
        !xdr_dynString(xdrs, &e->text2) || !xdr_dynString(xdrs, &e->text3) ||
        !xdr_dynString(xdrs, &e->text4) || !codecInts_(xdrs, 8, e->values))
        return ZJQE_XDR;
    int numSubs = 0;
    if (!xdr_int(xdrs, &numSubs) || !xdr_float(xdrs, &e->float2) || numSubs < 0 ||
        !codecCountOk_(xdrs, numSubs, POOL_SUB_MIN))
        return ZJQE_XDR;
    bool noMem = false;
    e->subs = codecCallocArray_<poolSubEnt>(xdrs, numSubs, POOL_SUB_MIN, &noMem);
    if (noMem)
        return ZJQE_NO_MEM;
    e->numSubs = numSubs;
    for (int i = 0; i < numSubs; i++)
        if (!readPoolSubEnt(xdrs, &e->subs[i], version))
            return ZJQE_XDR;
    if (version >= 19 && !codecInts_(xdrs, 6, e->values + 8))
        return ZJQE_XDR;
    if (version >= 24 && (!xdr_dynString(xdrs, &e->text5) || !xdr_int(xdrs, &e->value)))
        return ZJQE_XDR;
    return 0;
}

// The steps both readers share: release the last call's entries, read the
// count and the entries, then what follows them (after returns 0 or a batch
// error number).  The stream is closed on every path.
template <class T>
T *readKeptReply(XDR *xdrs, int *count, ZQVHeader *hdr, T **kept, int *keptCount, unsigned minBytes,
                 int (*readEnt)(XDR *, T *, int), void (*freeEnt)(T *),
                 int (*after)(XDR *, T *, int, ZQVHeader *)) {
    int ignored = 0;
    if (count == nullptr)
        count = &ignored;
    releaseKept(kept, keptCount, freeEnt);
    *count = 0;
    if (xdrs == nullptr) {
        zjqerrno = ZJQE_XDR;
        return nullptr;
    }
    int n = 0;
    int failure = ZJQE_XDR;
    if (xdr_int(xdrs, &n) && n == 0) {
        zjqerrno = ZJQE_NO_ERROR;
        closeStream(xdrs);
        return nullptr;
    }
    if (n > 0 && codecCountOk_(xdrs, n, minBytes)) {
        bool noMem = false;
        *kept = codecCallocArray_<T>(xdrs, n, minBytes, &noMem);
        failure = noMem ? ZJQE_NO_MEM : 0;
    }
    if (failure == 0) {
        *keptCount = n;
        const int version = codecVersion_(hdr);
        for (int i = 0; failure == 0 && i < n; i++) failure = readEnt(xdrs, &(*kept)[i], version);
        if (failure == 0 && after != nullptr)
            failure = after(xdrs, *kept, n, hdr);
    }
    closeStream(xdrs);
    if (failure != 0) {
        releaseKept(kept, keptCount, freeEnt);
        zjqerrno = failure;
        return nullptr;
    }
    *count = n;
    return *kept;
}

// After the pool entries: the extra records, then the guaranteed-pool
// reply, whose figures are merged when it decodes.
int poolTail(XDR *xdrs, poolEnt *entries, int n, ZQVHeader *hdr) {
    const int before = zjqerrno;
    zjqerrno = ZJQE_XDR;
    if (xdr_poolEntExtra(xdrs, n, entries, hdr) != 0)
        return zjqerrno;
    zjqerrno = before;
    useTrailingGuarPools(xdrs, hdr, [&](guarPoolEnt *pools, int numPools) {
        mergeGuarPoolEnts(entries, n, pools, numPools);
    });
    return 0;
}

}  // namespace

fourTextEnt *xdr_fourTextEntReply(XDR *xdrs, int *count, ZQVHeader *hdr) {
    return readKeptReply<fourTextEnt>(xdrs, count, hdr, &fourTextKept, &fourTextKeptCount,
                                      FOUR_TEXT_MIN, readFourTextEnt, freeFourTextEnt, nullptr);
}

poolEnt *xdr_poolEntReply(XDR *xdrs, int *count, ZQVHeader *hdr) {
    return readKeptReply<poolEnt>(xdrs, count, hdr, &poolKept, &poolKeptCount, POOL_ENT_MIN,
                                  readPoolEnt, freePoolEnt, poolTail);
}

int xdr_poolEntExtra(XDR *xdrs, int numEntries, poolEnt *entries, ZQVHeader *hdr) {
    if (xdrs == nullptr)
        return -1;
    if (codecVersion_(hdr) < 17)
        return 0;
    int n = 0;
    if (!xdr_int(xdrs, &n) || n < 0 || !codecCountOk_(xdrs, n, CODEC_STR_MIN))
        return -1;
    for (int i = 0; i < n; i++) {
        char *name = nullptr;
        if (!xdr_dynString(xdrs, &name))
            return -1;
        poolEnt *target = nullptr;
        for (int k = 0; entries != nullptr && k < numEntries && target == nullptr; k++)
            if (entries[k].name != nullptr && std::strcmp(entries[k].name, name) == 0)
                target = &entries[k];
        if (target == nullptr) {
            std::free(name);  // no entry of that name: read and dropped
            continue;
        }
        auto *extra = static_cast<poolEntExtra *>(std::calloc(1, sizeof(poolEntExtra)));
        if (extra == nullptr) {
            std::free(name);
            zjqerrno = ZJQE_NO_MEM;
            return -1;
        }
        extra->name = name;
        freePoolExtra(target);
        target->extra = extra;
    }
    return 0;
}

void mergeGuarPoolEnts(poolEnt *entries, int numEntries, const guarPoolEnt *pools, int numPools) {
    if (entries == nullptr || pools == nullptr || numEntries <= 0 || numPools <= 0)
        return;
    for (int i = 0; i < numEntries; i++) {
        poolEnt &e = entries[i];
        if (e.numSubs != 1 || e.subs == nullptr || e.subs[0].subType != 3 || e.name == nullptr)
            continue;
        for (int p = 0; p < numPools; p++) {
            const guarPoolEnt &g = pools[p];
            if (g.poolName == nullptr || std::strcmp(g.poolName, e.name) != 0)
                continue;
            std::memcpy(e.guarFigures, g.poolValues, sizeof g.poolValues);
            e.guarFigures[6] = g.poolValue6;
            e.guarFigures[7] = g.poolValue7;
            e.guarFigures[8] = g.poolValue8;
            e.numGuarFigures = POOL_GUAR_FIGURES;
            break;
        }
    }
}
