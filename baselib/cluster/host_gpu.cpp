// Host GPU information: records, codecs, expansion and partition routines.
#include "baselib/cluster/host_gpu.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "baselib/cluster/cluster_info.h"
#include "baselib/cluster/host_info.h"
#include "baselib/cluster/host_topology.h"
#include "baselib/cluster/hxd_call.h"
#include "baselib/cluster/hxd_request.h"
#include "baselib/cluster/record_xdr.h"
#include "baselib/hostnames/host_cache.h"
#include "baselib/runtime/errors.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/xdr/xdr_blocks.h"
#include "winlib/nt_log.h"
#include "winlib/qwz_errno.h"

// ---- Descriptor tables ----

namespace {

const fieldTypeInfo *const kInt = &fieldTypeTable[FTI_INT];
const fieldTypeInfo *const kFloat = &fieldTypeTable[FTI_FLOAT];
const fieldTypeInfo *const kString = &fieldTypeTable[FTI_STRING];
const fieldTypeInfo *const kChars = &fieldTypeTable[FTI_CHAR_ARRAY];
const fieldTypeInfo *const kXtree = &fieldTypeTable[FTI_XTREE];

// The record a gpuTop pointer points to: one tree node.
struct gpuTopHolder {
    xtree_t data;
};
static_assert(sizeof(gpuTopHolder) == sizeof(xtree_t));

// One element of the reply's pointer array.
struct gpuInfoHolder {
    hostGpuInfo *gpuInfo;
};
static_assert(sizeof(gpuInfoHolder) == sizeof(hostGpuInfo *));

const STRUCTINFO giProfileInfo[] = {
    {0, "id", offsetof(gpuGiProfile, id), FIELDTYPE_ELEM, kInt, nullptr},
    {1, "sliceCount", offsetof(gpuGiProfile, sliceCount), FIELDTYPE_ELEM, kInt, nullptr},
    {2, "mem", offsetof(gpuGiProfile, mem), FIELDTYPE_ELEM, kFloat, nullptr},
    {3, "name", offsetof(gpuGiProfile, name), FIELDTYPE_ELEM, kString, nullptr},
    {-1, nullptr, sizeof(gpuGiProfile), FIELDTYPE_END, nullptr, nullptr},
};

const STRUCTINFO gpuInstInfo[] = {
    {0, "id", offsetof(gpuGpuInst, id), FIELDTYPE_ELEM, kInt, nullptr},
    {1, "name", offsetof(gpuGpuInst, name), FIELDTYPE_ELEM, kString, nullptr},
    {2, "profileId", offsetof(gpuGpuInst, profileId), FIELDTYPE_ELEM, kInt, nullptr},
    {3, "start", offsetof(gpuGpuInst, start), FIELDTYPE_ELEM, kInt, nullptr},
    {4, "size", offsetof(gpuGpuInst, size), FIELDTYPE_ELEM, kInt, nullptr},
    {5, "mem", offsetof(gpuGpuInst, mem), FIELDTYPE_ELEM, kFloat, nullptr},
    {-1, nullptr, sizeof(gpuGpuInst), FIELDTYPE_END, nullptr, nullptr},
};

const STRUCTINFO comInstInfo[] = {
    {0, "index", offsetof(gpuComInst, index), FIELDTYPE_ELEM, kInt, nullptr},
    {1, "name", offsetof(gpuComInst, name), FIELDTYPE_ELEM, kString, nullptr},
    {2, "id", offsetof(gpuComInst, id), FIELDTYPE_ELEM, kInt, nullptr},
    {3, "size", offsetof(gpuComInst, size), FIELDTYPE_ELEM, kInt, nullptr},
    {4, "giId", offsetof(gpuComInst, giId), FIELDTYPE_ELEM, kInt, nullptr},
    {-1, nullptr, sizeof(gpuComInst), FIELDTYPE_END, nullptr, nullptr},
};

const STRUCTINFO gpuTopHolderInfo[] = {
    {0, "data", offsetof(gpuTopHolder, data), FIELDTYPE_ELEM, kXtree, nullptr},
    {-1, nullptr, sizeof(gpuTopHolder), FIELDTYPE_END, nullptr, nullptr},
};

}  // namespace

const STRUCTINFO gpuKvsPairInfo[] = {
    {0, "key", offsetof(gpuKvsPair, key), FIELDTYPE_ELEM, kString, nullptr},
    {1, "val", offsetof(gpuKvsPair, val), FIELDTYPE_ELEM, kString, nullptr},
    {-1, nullptr, sizeof(gpuKvsPair), FIELDTYPE_END, nullptr, nullptr},
};

const STRUCTINFO gpuMigInfoInfo[] = {
    {0, "nGiProfile", offsetof(gpuMigInfo, nGiProfile), FIELDTYPE_ELEM, kInt, nullptr},
    {1, "giProfile", offsetof(gpuMigInfo, giProfile), 0, nullptr, giProfileInfo},
    {2, "nGpuInst", offsetof(gpuMigInfo, nGpuInst), FIELDTYPE_ELEM, kInt, nullptr},
    {3, "gpuInst", offsetof(gpuMigInfo, gpuInst), 2, nullptr, gpuInstInfo},
    {4, "nComInst", offsetof(gpuMigInfo, nComInst), FIELDTYPE_ELEM, kInt, nullptr},
    {5, "comInst", offsetof(gpuMigInfo, comInst), 4, nullptr, comInstInfo},
    {-1, nullptr, sizeof(gpuMigInfo), FIELDTYPE_END, nullptr, nullptr},
};

const STRUCTINFO gpuAttrInfo[] = {
    {0, "gID", offsetof(gpuAttr, gID), FIELDTYPE_ELEM, kInt, nullptr},
    {1, "gBrand", offsetof(gpuAttr, gBrand), FIELDTYPE_ELEM, kChars, nullptr},
    {2, "gModel", offsetof(gpuAttr, gModel), FIELDTYPE_ELEM, kChars, nullptr},
    {3, "gFactor", offsetof(gpuAttr, gFactor), FIELDTYPE_ELEM, kChars, nullptr},
    {4, "gTotalMem", offsetof(gpuAttr, gTotalMem), FIELDTYPE_ELEM, kFloat, nullptr},
    {5, "gBusId", offsetof(gpuAttr, gBusId), FIELDTYPE_ELEM, kChars, nullptr},
    {6, "nvlinkMaskC", offsetof(gpuAttr, nvlinkMaskC), FIELDTYPE_ELEM, kInt, nullptr},
    {7, "nvlinkMasks", offsetof(gpuAttr, nvlinkMasks), 6, kInt, nullptr},
    {8, "gvendor", offsetof(gpuAttr, gvendor), FIELDTYPE_ELEM, kInt, nullptr},
    {9, "gNumkvs", offsetof(gpuAttr, gNumkvs), FIELDTYPE_ELEM, kInt, nullptr},
    {10, "gKvs", offsetof(gpuAttr, gKvs), 9, nullptr, gpuKvsPairInfo},
    {11, "driverVersion", offsetof(gpuAttr, driverVersion), FIELDTYPE_ELEM, kChars, nullptr},
    {12, "gFlag", offsetof(gpuAttr, gFlag), FIELDTYPE_ELEM, kInt, nullptr},
    {13, "migInfo", offsetof(gpuAttr, migInfo), FIELDTYPE_PTR, nullptr, gpuMigInfoInfo},
    {-1, nullptr, sizeof(gpuAttr), FIELDTYPE_END, nullptr, nullptr},
};

const STRUCTINFO gpuLoadInfo[] = {
    {0, "gMode", offsetof(gpuLoad, gMode), FIELDTYPE_ELEM, kInt, nullptr},
    {1, "gUsedMem", offsetof(gpuLoad, gUsedMem), FIELDTYPE_ELEM, kFloat, nullptr},
    {2, "gStatus", offsetof(gpuLoad, gStatus), FIELDTYPE_ELEM, kInt, nullptr},
    {3, "gError", offsetof(gpuLoad, gError), FIELDTYPE_ELEM, kChars, nullptr},
    {4, "gPstate", offsetof(gpuLoad, gPstate), FIELDTYPE_ELEM, kInt, nullptr},
    {5, "gTemp", offsetof(gpuLoad, gTemp), FIELDTYPE_ELEM, kInt, nullptr},
    {6, "gEcc", offsetof(gpuLoad, gEcc), FIELDTYPE_ELEM, kFloat, nullptr},
    {7, "gUt", offsetof(gpuLoad, gUt), FIELDTYPE_ELEM, kFloat, nullptr},
    {8, "gMut", offsetof(gpuLoad, gMut), FIELDTYPE_ELEM, kFloat, nullptr},
    {9, "gPower", offsetof(gpuLoad, gPower), FIELDTYPE_ELEM, kFloat, nullptr},
    {10, "gNumkvs", offsetof(gpuLoad, gNumkvs), FIELDTYPE_ELEM, kInt, nullptr},
    {11, "gKvs", offsetof(gpuLoad, gKvs), 10, nullptr, gpuKvsPairInfo},
    {-1, nullptr, sizeof(gpuLoad), FIELDTYPE_END, nullptr, nullptr},
};

const STRUCTINFO hostGpuInfoInfo[] = {
    {0, "hostName", offsetof(hostGpuInfo, hostName), FIELDTYPE_ELEM, kChars, nullptr},
    {1, "gDriver", offsetof(hostGpuInfo, gDriver), FIELDTYPE_ELEM, kChars, nullptr},
    {2, "gpuC", offsetof(hostGpuInfo, gpuC), FIELDTYPE_ELEM, kInt, nullptr},
    {3, "gMaxFactor", offsetof(hostGpuInfo, gMaxFactor), FIELDTYPE_ELEM, kFloat, nullptr},
    {4, "gpu_shared_avg_ut", offsetof(hostGpuInfo, gpu_shared_avg_ut), FIELDTYPE_ELEM, kFloat,
     nullptr},
    {5, "gpu_shared_avg_mut", offsetof(hostGpuInfo, gpu_shared_avg_mut), FIELDTYPE_ELEM, kFloat,
     nullptr},
    {6, "gpuAttrV", offsetof(hostGpuInfo, gpuAttrV), 2, nullptr, gpuAttrInfo},
    {7, "gpuLoadV", offsetof(hostGpuInfo, gpuLoadV), 2, nullptr, gpuLoadInfo},
    {8, "gpuTop", offsetof(hostGpuInfo, gpuTop), FIELDTYPE_PTR, nullptr, gpuTopHolderInfo},
    {9, "gNumkvs", offsetof(hostGpuInfo, gNumkvs), FIELDTYPE_ELEM, kInt, nullptr},
    {10, "gKvs", offsetof(hostGpuInfo, gKvs), 9, nullptr, gpuKvsPairInfo},
    {-1, nullptr, sizeof(hostGpuInfo), FIELDTYPE_END, nullptr, nullptr},
};

namespace {
const STRUCTINFO gpuInfoHolderInfo[] = {
    {0, "gpuInfo", offsetof(gpuInfoHolder, gpuInfo), FIELDTYPE_PTR, nullptr, hostGpuInfoInfo},
    {-1, nullptr, sizeof(gpuInfoHolder), FIELDTYPE_END, nullptr, nullptr},
};
}  // namespace

const STRUCTINFO hostGpuInfoReplyInfo[] = {
    {0, "nHost", offsetof(hostGpuInfoReply, nHost), FIELDTYPE_ELEM, kInt, nullptr},
    {1, "nIndex", offsetof(hostGpuInfoReply, nIndex), FIELDTYPE_ELEM, kInt, nullptr},
    {2, "gpuInfo", offsetof(hostGpuInfoReply, gpuInfo), 0, nullptr, gpuInfoHolderInfo},
    {-1, nullptr, sizeof(hostGpuInfoReply), FIELDTYPE_END, nullptr, nullptr},
};

namespace {

// ---- Library state ----

hostGpuInfoReply lastReply{};     // the last decoded reply
hostGpuInfo *expanded = nullptr;  // the current expanded array
int expandedCount = 0;

bool descriptorForm(const ZQVHeader *hdr) {
    return hdr != nullptr && (hdr->reserved0 & HXD_GPU_DESCRIPTOR_FORM) != 0;
}

void logFailed(const char *fn, const char *call, const char *what) {
    logMessage(LOG_ERR, "%s: %s() failed, %s.", fn, call, what);
}

// ---- Release ----

// The records are released field by field, which frees a shared object once
// per pointer: a decoded record in which the sender shared an object (the
// descriptor form allows it) is released whole by the engine and refused.
bool ownsEachObject(void *rec, const STRUCTINFO *root, const char *fn) {
    if (complexIsTree_(rec, root) == 1)
        return true;
    logMessage(LOG_ERR, "%s: %s", fn, "the record shares an object between two fields");
    freeComplex(rec, root);
    return false;
}

void freePairs(std::int32_t *count, gpuKvsPair **kvs) {
    if (*kvs != nullptr)
        for (int i = 0; i < *count; ++i) freeKvsPair(&(*kvs)[i]);
    std::free(*kvs);
    *kvs = nullptr;
    *count = 0;
}

// Releases a reply's records and pointer array.
void releaseReply(hostGpuInfoReply *reply) {
    if (reply->gpuInfo != nullptr)
        for (int i = 0; i < reply->nHost; ++i) freeHostGpuInfoPtr(&reply->gpuInfo[i]);
    std::free(reply->gpuInfo);
    reply->gpuInfo = nullptr;
    reply->nHost = 0;
    reply->nIndex = 0;
}

void releaseArray(hostGpuInfo *array, int count) {
    if (array == nullptr)
        return;
    for (int i = 0; i < count; ++i) freeHostGpuInfo(&array[i]);
    std::free(array);
}

// ---- Fixed wire form ----

bool_t xdrPair(XDR *xdrs, gpuKvsPair *pair, ZQVHeader *) {
    return xdr_dynString(xdrs, &pair->key) && xdr_dynString(xdrs, &pair->val);
}

bool_t xdrMask(XDR *xdrs, std::int32_t *mask, ZQVHeader *) {
    return xdr_int(xdrs, mask);
}

bool_t xdrGpuAttrFixed(XDR *xdrs, gpuAttr *a, ZQVHeader *hdr) {
    if (!xdr_int(xdrs, &a->gID) || !xdrFixedStr_(xdrs, a->gBrand, sizeof a->gBrand) ||
        !xdrFixedStr_(xdrs, a->gModel, sizeof a->gModel) ||
        !xdrFixedStr_(xdrs, a->gFactor, sizeof a->gFactor) || !xdr_float(xdrs, &a->gTotalMem) ||
        !xdrFixedStr_(xdrs, a->gBusId, sizeof a->gBusId) || !xdr_int(xdrs, &a->nvlinkMaskC))
        return FALSE;
    if (xdrs->x_op == XDR_DECODE) {
        a->nvlinkMasks = nullptr;
        if (!xdrCountOk_(xdrs, a->nvlinkMaskC, 8)) {
            a->nvlinkMaskC = 0;
            return FALSE;
        }
        if (a->nvlinkMaskC > 0) {
            a->nvlinkMasks = static_cast<std::int32_t *>(
                std::calloc(static_cast<size_t>(a->nvlinkMaskC), sizeof(std::int32_t)));
            if (a->nvlinkMasks == nullptr) {
                qwzerrno = QWZE_MALLOC;
                a->nvlinkMaskC = 0;
                return FALSE;
            }
        }
    } else if (a->nvlinkMaskC < 0 || (a->nvlinkMaskC > 0 && a->nvlinkMasks == nullptr)) {
        return FALSE;
    }
    for (int i = 0; i < a->nvlinkMaskC; ++i)
        if (!xdr_arrayElement(xdrs, &a->nvlinkMasks[i], hdr, xdrMask))
            return FALSE;
    return TRUE;
}

bool_t xdrGpuLoadFixed(XDR *xdrs, gpuLoad *l, ZQVHeader *) {
    enum_t status = l->gStatus;
    if (!xdr_int(xdrs, &l->gMode) || !xdr_float(xdrs, &l->gUsedMem) || !xdr_enum(xdrs, &status))
        return FALSE;
    l->gStatus = status;
    return xdrFixedStr_(xdrs, l->gError, sizeof l->gError) && xdr_int(xdrs, &l->gPstate) &&
           xdr_int(xdrs, &l->gTemp) && xdr_float(xdrs, &l->gEcc) && xdr_float(xdrs, &l->gUt) &&
           xdr_float(xdrs, &l->gMut) && xdr_float(xdrs, &l->gPower);
}

// Allocates count zeroed records for a decode; false with qwzerrno 23.
template <class T>
bool allocRecords(T **array, int count) {
    if (count < 0) {
        *array = nullptr;
        qwzerrno = QWZE_MALLOC;
        return false;
    }
    *array = static_cast<T *>(std::calloc(static_cast<size_t>(count), sizeof(T)));
    if (*array == nullptr) {
        qwzerrno = QWZE_MALLOC;
        return false;
    }
    return true;
}

bool_t xdrHostGpuFixed(XDR *xdrs, hostGpuInfo *rec, ZQVHeader *hdr) {
    if (!xdrFixedStr_(xdrs, rec->hostName, sizeof rec->hostName) ||
        !xdrFixedStr_(xdrs, rec->gDriver, sizeof rec->gDriver) || !xdr_int(xdrs, &rec->gpuC))
        return FALSE;
    int n = rec->gpuC;
    if (n == 0)
        return TRUE;
    bool decode = xdrs->x_op == XDR_DECODE;
    if (!xdr_float(xdrs, &rec->gMaxFactor) || !xdr_float(xdrs, &rec->gpu_shared_avg_ut) ||
        !xdr_float(xdrs, &rec->gpu_shared_avg_mut)) {
        // No records came: the release must not walk the count.
        if (decode)
            rec->gpuC = 0;
        return FALSE;
    }
    if (decode) {
        // An attribute record takes at least 28 bytes (an int, four empty
        // texts, a float and the mask count), a load record 40.
        rec->gpuAttrV = nullptr;
        rec->gpuLoadV = nullptr;
        if (!xdrCountOk_(xdrs, n, 68)) {
            rec->gpuC = 0;
            return FALSE;
        }
        if (!allocRecords(&rec->gpuAttrV, n)) {
            rec->gpuC = 0;
            return FALSE;
        }
    } else if (n < 0 || rec->gpuAttrV == nullptr || rec->gpuLoadV == nullptr) {
        return FALSE;
    }
    for (int i = 0; i < n; ++i)
        if (!xdrGpuAttrFixed(xdrs, &rec->gpuAttrV[i], hdr))
            return FALSE;
    if (decode && !allocRecords(&rec->gpuLoadV, n))
        return FALSE;
    for (int i = 0; i < n; ++i)
        if (!xdrGpuLoadFixed(xdrs, &rec->gpuLoadV[i], hdr))
            return FALSE;

    int present = rec->gpuTop != nullptr ? 1 : 0;
    if (!xdr_int(xdrs, &present))
        return FALSE;
    if (present == 1) {
        if (rec->gpuTop == nullptr || !xdr_xtree_t(xdrs, rec->gpuTop))
            return FALSE;
    } else if (present != 0) {
        return FALSE;
    }
    if (!base_xdr_kvs(xdrs, &rec->gNumkvs, &rec->gKvs, hdr)) {
        logMessage(LOG_ERR, "%s: %s() failed, %s.", "xdr_hostGpuInfo", "xdr_kvs", "gpuInfo->gKvs");
        return FALSE;
    }
    return TRUE;
}

// A new zeroed host record with an initialised empty topology node.
hostGpuInfo *newHostRecord() {
    auto *rec = static_cast<hostGpuInfo *>(std::calloc(1, sizeof(hostGpuInfo)));
    if (rec == nullptr)
        return nullptr;
    rec->gpuTop = static_cast<xtree_t *>(std::calloc(1, sizeof(xtree_t)));
    if (rec->gpuTop == nullptr) {
        std::free(rec);
        return nullptr;
    }
    xtreeInit_(rec->gpuTop);
    return rec;
}

bool_t xdrHostElem(XDR *xdrs, hostGpuInfo *rec, ZQVHeader *hdr) {
    return xdrHostGpuFixed(xdrs, rec, hdr);
}

bool_t xdrReplyFixed(XDR *xdrs, hostGpuInfoReply *reply, ZQVHeader *hdr) {
    if (!xdr_int(xdrs, &reply->nHost) || !xdr_int(xdrs, &reply->nIndex))
        return FALSE;
    int n = reply->nHost;
    if (xdrs->x_op == XDR_DECODE) {
        reply->gpuInfo = nullptr;
        if (!xdrCountOk_(xdrs, n, 4)) {
            reply->nHost = 0;
            return FALSE;
        }
        if (n > 0) {
            if (!allocRecords(&reply->gpuInfo, n)) {
                reply->nHost = 0;
                return FALSE;
            }
            for (int i = 0; i < n; ++i)
                if ((reply->gpuInfo[i] = newHostRecord()) == nullptr) {
                    qwzerrno = QWZE_MALLOC;
                    releaseReply(reply);
                    return FALSE;
                }
        }
    } else if (n < 0 || (n > 0 && reply->gpuInfo == nullptr)) {
        return FALSE;
    }
    for (int i = 0; i < n; ++i)
        if (reply->gpuInfo[i] == nullptr ||
            !xdr_arrayElement(xdrs, reply->gpuInfo[i], hdr, xdrHostElem)) {
            if (xdrs->x_op == XDR_DECODE)
                releaseReply(reply);
            return FALSE;
        }
    return TRUE;
}

// ---- Copies ----

char *dupText(const char *text) {
    return strdup(text != nullptr ? text : "");
}

// Copies count pairs; false (nothing kept) when memory runs out.
bool copyPairs(std::int32_t *dstCount, gpuKvsPair **dst, int count, const gpuKvsPair *src) {
    if (count < 1 || src == nullptr)
        return true;
    auto *out =
        static_cast<gpuKvsPair *>(std::calloc(static_cast<size_t>(count), sizeof(gpuKvsPair)));
    if (out == nullptr)
        return false;
    for (int i = 0; i < count; ++i) {
        out[i].key = dupText(src[i].key);
        out[i].val = dupText(src[i].val);
        if (out[i].key == nullptr || out[i].val == nullptr) {
            std::int32_t n = count;
            freePairs(&n, &out);
            return false;
        }
    }
    *dst = out;
    *dstCount = count;
    return true;
}

template <class T>
void copyField(T(&dst), const T(&src)) {
    std::memcpy(dst, src, sizeof dst);
}

void logCalloc(const char *fn) {
    logMessage(LOG_ERR, "%s: %s() failed. %M.", fn, "calloc");
}

// Copies one GPU; an allocation failure leaves the failed array empty and
// the rest of that GPU (its remaining attributes and its load) empty.
void copyGpu(gpuAttr *da, gpuLoad *dl, const gpuAttr *sa, const gpuLoad *sl) {
    const char *fn = "expandHostGpuInfo()";
    da->gID = sa->gID;
    copyField(da->gBrand, sa->gBrand);
    copyField(da->gModel, sa->gModel);
    copyField(da->gFactor, sa->gFactor);
    da->gTotalMem = sa->gTotalMem;
    copyField(da->gBusId, sa->gBusId);
    da->gvendor = sa->gvendor;
    copyField(da->driverVersion, sa->driverVersion);
    if (sa->nvlinkMaskC > 0 && sa->nvlinkMasks != nullptr) {
        da->nvlinkMasks = static_cast<std::int32_t *>(
            std::calloc(static_cast<size_t>(sa->nvlinkMaskC), sizeof(std::int32_t)));
        if (da->nvlinkMasks == nullptr) {
            logCalloc(fn);
            return;
        }
        std::memcpy(da->nvlinkMasks, sa->nvlinkMasks,
                    static_cast<size_t>(sa->nvlinkMaskC) * sizeof(std::int32_t));
        da->nvlinkMaskC = sa->nvlinkMaskC;
    }
    da->gFlag = sa->gFlag;
    if (!copyPairs(&da->gNumkvs, &da->gKvs, sa->gNumkvs, sa->gKvs)) {
        logCalloc(fn);
        return;
    }
    if (sa->migInfo != nullptr) {
        da->migInfo = static_cast<gpuMigInfo *>(std::calloc(1, sizeof(gpuMigInfo)));
        if (da->migInfo == nullptr) {
            logCalloc(fn);
            return;
        }
        if (!copyMigInfo(da->migInfo, sa->migInfo)) {
            freeMigInfoPtr(&da->migInfo);
            return;
        }
    }
    dl->gMode = sl->gMode;
    dl->gUsedMem = sl->gUsedMem;
    dl->gStatus = sl->gStatus;
    copyField(dl->gError, sl->gError);
    dl->gPstate = sl->gPstate;
    dl->gTemp = sl->gTemp;
    dl->gEcc = sl->gEcc;
    dl->gUt = sl->gUt;
    dl->gMut = sl->gMut;
    dl->gPower = sl->gPower;
    if (!copyPairs(&dl->gNumkvs, &dl->gKvs, sl->gNumkvs, sl->gKvs))
        logCalloc(fn);
}

template <class T>
bool copyArray(std::int32_t *dstCount, T **dst, int count, const T *src) {
    if (count <= 0 || src == nullptr)
        return true;
    *dst = static_cast<T *>(std::calloc(static_cast<size_t>(count), sizeof(T)));
    if (*dst == nullptr)
        return false;
    *dstCount = count;
    for (int i = 0; i < count; ++i) {
        (*dst)[i] = src[i];
        (*dst)[i].name = nullptr;
    }
    for (int i = 0; i < count; ++i)
        if (((*dst)[i].name = dupText(src[i].name)) == nullptr)
            return false;
    return true;
}

// ---- Host list and request, as the host-information query builds them ----

struct gpuRequest {
    decisionReq req{};
    std::vector<std::string> names;
    std::vector<char *> prefs;
    std::string resReq;
    const char *host = nullptr;
    int callOptions = HXD_OPT_TCP;
};

// Checks and expands the host list and fills the request.  0, or -1 with
// qwzerrno set.
int buildRequest(gpuRequest &g, const char *resReq, char **hostList, int listSize, int options) {
    if (hostQueryNames_(hostList, listSize, options, &g.names) < 0)
        return -1;
    bool listed = listSize != 0;
    for (auto &s : g.names) g.prefs.push_back(s.data());
    g.resReq = resReq != nullptr ? resReq : " ";
    g.req.ofWhat = listed ? DECISION_LISTED_HOSTS : DECISION_BY_RESREQ;
    g.req.options = options | HXD_GPU_REQ_OPTION;
    std::strcpy(g.req.hostName, " ");
    g.req.numHosts = 0;
    g.req.resReq = g.resReq.data();
    g.req.numPrefs = static_cast<std::int32_t>(g.prefs.size());
    g.req.preferredHosts = g.prefs.data();
    if (options & 0x40000) {
        if (!listed || g.names.size() != 2 || g.names[1] != g.names[0]) {
            qwzerrno = QWZE_BAD_ARGS;
            return -1;
        }
        g.req.options &= ~0x40000;
        g.host = g.names[0].c_str();
        g.callOptions = HXD_OPT_PRIMARY;
    }
    return 0;
}

int decisionSize(void *rec) {
    return xdrsize_decisionReq(static_cast<const decisionReq *>(rec));
}

}  // namespace

// ---- Public codecs ----

bool_t base_xdr_kvs(XDR *xdrs, std::int32_t *count, gpuKvsPair **kvs, ZQVHeader *hdr) {
    const char *fn = "xdr_kvs";
    if (xdrs == nullptr || count == nullptr || kvs == nullptr)
        return FALSE;
    switch (xdrs->x_op) {
        case XDR_FREE:
            freePairs(count, kvs);
            return TRUE;
        case XDR_ENCODE: {
            std::int32_t n = *count > 0 && *kvs != nullptr ? *count : 0;
            if (!xdr_int(xdrs, &n)) {
                logFailed(fn, "xdr_int", "numkvs");
                return FALSE;
            }
            for (int i = 0; i < n; ++i)
                if (!xdr_arrayElement(xdrs, &(*kvs)[i], hdr, xdrPair)) {
                    char what[32];
                    std::snprintf(what, sizeof what, "kvs[%d]", i);
                    logFailed(fn, "xdr_arrayElement", what);
                    return FALSE;
                }
            return TRUE;
        }
        case XDR_DECODE: {
            std::int32_t n = 0;
            if (!xdr_int(xdrs, &n)) {
                logFailed(fn, "xdr_int", "numkvs");
                return FALSE;
            }
            if (n < 1)
                return TRUE;
            // Each pair takes at least 12 bytes: its length and two lengths.
            if (!xdrCountOk_(xdrs, n, 12))
                return FALSE;
            auto *pairs =
                static_cast<gpuKvsPair *>(std::calloc(static_cast<size_t>(n), sizeof(gpuKvsPair)));
            if (pairs == nullptr) {
                logFailed(fn, "calloc", "kvs");
                return FALSE;
            }
            for (int i = 0; i < n; ++i)
                if (!xdr_arrayElement(xdrs, &pairs[i], hdr, xdrPair)) {
                    char what[32];
                    std::snprintf(what, sizeof what, "kvs[%d]", i);
                    logFailed(fn, "xdr_arrayElement", what);
                    std::int32_t all = n;
                    freePairs(&all, &pairs);
                    return FALSE;
                }
            freePairs(count, kvs);
            *count = n;
            *kvs = pairs;
            return TRUE;
        }
    }
    return FALSE;
}

bool_t xdr_hostGpuInfoComplex(XDR *xdrs, hostGpuInfo *rec, ZQVHeader *) {
    if (xdrs == nullptr || rec == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeHostGpuInfo(rec);
        return TRUE;
    }
    if (!xdr_complex(xdrs, rec, hostGpuInfoInfo))
        return FALSE;
    return xdrs->x_op != XDR_DECODE ||
           ownsEachObject(rec, hostGpuInfoInfo, "xdr_hostGpuInfoComplex");
}

int xdrsize_hostGpuInfoComplex(hostGpuInfo *rec) {
    return rec == nullptr ? 0 : xdrsize_complex(rec, hostGpuInfoInfo);
}

bool_t xdr_hostGpuInfoReplyComplex(XDR *xdrs, hostGpuInfoReply *reply, ZQVHeader *) {
    if (xdrs == nullptr || reply == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        releaseReply(reply);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE)
        reply->gpuInfo = nullptr;
    if (!xdr_complex(xdrs, reply, hostGpuInfoReplyInfo))
        return FALSE;
    if (xdrs->x_op == XDR_DECODE &&
        !ownsEachObject(reply, hostGpuInfoReplyInfo, "xdr_hostGpuInfoReplyComplex"))
        return FALSE;
    if (xdrs->x_op == XDR_DECODE && reply->nHost > 0 && reply->gpuInfo == nullptr) {
        reply->nHost = 0;
        return FALSE;
    }
    return TRUE;
}

int xdrsize_hostGpuInfoReplyComplex(hostGpuInfoReply *reply) {
    return reply == nullptr ? 0 : xdrsize_complex(reply, hostGpuInfoReplyInfo);
}

bool_t xdr_hostGpuInfo(XDR *xdrs, hostGpuInfo *rec, ZQVHeader *hdr) {
    if (xdrs == nullptr || rec == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeHostGpuInfo(rec);
        return TRUE;
    }
    if (descriptorForm(hdr))
        return xdr_hostGpuInfoComplex(xdrs, rec, hdr);
    return xdrHostGpuFixed(xdrs, rec, hdr);
}

bool_t xdr_hostGpuInfoReply(XDR *xdrs, hostGpuInfoReply *reply, ZQVHeader *hdr) {
    if (xdrs == nullptr || reply == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        releaseReply(reply);
        return TRUE;
    }
    if (descriptorForm(hdr))
        return xdr_hostGpuInfoReplyComplex(xdrs, reply, hdr);
    return xdrReplyFixed(xdrs, reply, hdr);
}

// ---- Release routines ----

void freeKvsPair(gpuKvsPair *pair) {
    if (pair == nullptr)
        return;
    std::free(pair->key);
    std::free(pair->val);
    pair->key = nullptr;
    pair->val = nullptr;
}

void freeGpuLoad(gpuLoad *load) {
    if (load != nullptr)
        freePairs(&load->gNumkvs, &load->gKvs);
}

void freeMigInfo(gpuMigInfo *info) {
    if (info == nullptr)
        return;
    for (int i = 0; info->giProfile != nullptr && i < info->nGiProfile; ++i)
        std::free(info->giProfile[i].name);
    for (int i = 0; info->gpuInst != nullptr && i < info->nGpuInst; ++i)
        std::free(info->gpuInst[i].name);
    for (int i = 0; info->comInst != nullptr && i < info->nComInst; ++i)
        std::free(info->comInst[i].name);
    std::free(info->giProfile);
    std::free(info->gpuInst);
    std::free(info->comInst);
    *info = gpuMigInfo{};
}

void freeMigInfoPtr(gpuMigInfo **info) {
    if (info == nullptr || *info == nullptr)
        return;
    freeMigInfo(*info);
    std::free(*info);
    *info = nullptr;
}

void freeGpuAttr(gpuAttr *attr) {
    if (attr == nullptr)
        return;
    std::free(attr->nvlinkMasks);
    attr->nvlinkMasks = nullptr;
    attr->nvlinkMaskC = 0;
    freePairs(&attr->gNumkvs, &attr->gKvs);
    freeMigInfoPtr(&attr->migInfo);
}

void freeHostGpuInfo(hostGpuInfo *rec) {
    if (rec == nullptr)
        return;
    for (int i = 0; i < rec->gpuC; ++i) {
        if (rec->gpuAttrV != nullptr)
            freeGpuAttr(&rec->gpuAttrV[i]);
        if (rec->gpuLoadV != nullptr)
            freeGpuLoad(&rec->gpuLoadV[i]);
    }
    std::free(rec->gpuAttrV);
    std::free(rec->gpuLoadV);
    rec->gpuAttrV = nullptr;
    rec->gpuLoadV = nullptr;
    rec->gpuC = 0;
    xtreeFree_(rec->gpuTop);
    rec->gpuTop = nullptr;
    freePairs(&rec->gNumkvs, &rec->gKvs);
}

void freeHostGpuInfoPtr(hostGpuInfo **rec) {
    if (rec == nullptr || *rec == nullptr)
        return;
    freeHostGpuInfo(*rec);
    std::free(*rec);
    *rec = nullptr;
}

// ---- Partitions ----

int copyMigInfo(gpuMigInfo *dst, const gpuMigInfo *src) {
    if (dst == nullptr || src == nullptr)
        return 0;
    *dst = gpuMigInfo{};
    if (!copyArray(&dst->nGiProfile, &dst->giProfile, src->nGiProfile, src->giProfile) ||
        !copyArray(&dst->nGpuInst, &dst->gpuInst, src->nGpuInst, src->gpuInst) ||
        !copyArray(&dst->nComInst, &dst->comInst, src->nComInst, src->comInst)) {
        logMessage(LOG_ERR, "%s: %s() failed. %M.", "copyMigInfo()", "calloc");
        freeMigInfo(dst);
        return 0;
    }
    return 1;
}

void dumpMigInfo(const gpuMigInfo *info, int level, const char *caller) {
    if (info == nullptr)
        return;
    const char *c = caller != nullptr ? caller : "dumpMigInfo()";
    const char *rule46 = "%s: +----------------------------------------------+\n";
    const char *rule52 = "%s: +----------------------------------------------------+\n";
    logMessage(level, rule46, c);
    logMessage(level, "%s: | GPU instance profiles:                       |\n", c);
    logMessage(level, "%s: |  name            profile_ID      size    mem |\n", c);
    for (int i = 0; info->giProfile != nullptr && i < info->nGiProfile; ++i) {
        const gpuGiProfile &p = info->giProfile[i];
        logMessage(level, "%s: |  %-16s %9d %9d %6.1f |\n", c, p.name != nullptr ? p.name : "",
                   p.id, p.sliceCount, static_cast<double>(p.mem) / 1024.0);
    }
    logMessage(level, rule46, c);
    logMessage(level, rule52, c);
    logMessage(level, "%s: | GPU instances:                                     |\n", c);
    logMessage(level, "%s: |  name            profile_ID      GI_ID  start:size |\n", c);
    for (int i = 0; info->gpuInst != nullptr && i < info->nGpuInst; ++i) {
        const gpuGpuInst &g = info->gpuInst[i];
        char span[15];
        std::snprintf(span, sizeof span, "%d:%d", g.start, g.size);
        logMessage(level, "%s: |  %-16s %9d %10d %11s |\n", c, g.name != nullptr ? g.name : "",
                   g.profileId, g.id, span);
    }
    logMessage(level, rule52, c);
    logMessage(level, rule46, c);
    logMessage(level, "%s: | Compute instances:                           |\n", c);
    logMessage(level, "%s: |  name                GI_ID    CI_ID    index |\n", c);
    for (int i = 0; info->comInst != nullptr && i < info->nComInst; ++i) {
        const gpuComInst &ci = info->comInst[i];
        logMessage(level, "%s: |  %-16s %8d %8d %8d |\n", c, ci.name != nullptr ? ci.name : "",
                   ci.giId, ci.id, ci.index);
    }
    logMessage(level, rule46, c);
}

// ---- Expansion and the query ----

hostGpuInfo *expandHostGpuInfo(hostGpuInfoReply *reply) {
    if (reply == nullptr || reply->nHost < 0 || (reply->nHost > 0 && reply->gpuInfo == nullptr)) {
        qwzerrno = QWZE_BAD_ARGS;
        return nullptr;
    }
    int n = reply->nHost;
    auto *out = static_cast<hostGpuInfo *>(
        std::calloc(n > 0 ? static_cast<size_t>(n) : 1, sizeof(hostGpuInfo)));
    if (out == nullptr) {
        qwzerrno = QWZE_MALLOC;
        return nullptr;
    }
    for (int h = 0; h < n; ++h) {
        hostGpuInfo *src = reply->gpuInfo[h];
        hostGpuInfo *dst = &out[h];
        if (src == nullptr)
            continue;
        copyField(dst->hostName, src->hostName);
        if (src->gpuC > 0 && src->gpuAttrV != nullptr && src->gpuLoadV != nullptr) {
            copyField(dst->gDriver, src->gDriver);
            dst->gMaxFactor = src->gMaxFactor;
            dst->gpu_shared_avg_ut = src->gpu_shared_avg_ut;
            dst->gpu_shared_avg_mut = src->gpu_shared_avg_mut;
            // Without both arrays the host keeps no GPUs.
            if (allocRecords(&dst->gpuAttrV, src->gpuC) &&
                allocRecords(&dst->gpuLoadV, src->gpuC)) {
                dst->gpuC = src->gpuC;
                for (int i = 0; i < src->gpuC; ++i)
                    copyGpu(&dst->gpuAttrV[i], &dst->gpuLoadV[i], &src->gpuAttrV[i],
                            &src->gpuLoadV[i]);
            } else {
                logCalloc("expandHostGpuInfo()");
                std::free(dst->gpuAttrV);
                dst->gpuAttrV = nullptr;
            }
        }
        // The host's own pairs are carried over as well.
        if (!copyPairs(&dst->gNumkvs, &dst->gKvs, src->gNumkvs, src->gKvs))
            logCalloc("expandHostGpuInfo()");
        if (src->gpuTop != nullptr) {
            if (src->gpuTop->levelType != XTREE_LEVEL_NONE)
                dst->gpuTop = xtreeCopy_(src->gpuTop);
            xtreeDestroy_(src->gpuTop);
        }
    }
    releaseArray(expanded, expandedCount);
    expanded = out;
    expandedCount = n;
    return out;
}

hostGpuInfo *qwz_gethostgpuinfo(const char *resReq, int *count, char **hostList, int listSize,
                                int options) {
    releaseReply(&lastReply);
    if (logClassMask & LC_TRACE)
        logMessage(LOG_DEBUG3, "%s: Entering this routine...", "qwz_gethostgpuinfo");
    gpuRequest g;
    if (buildRequest(g, resReq, hostList, listSize, options) < 0)
        return nullptr;
    if (callHxdVarXdrSize_(HXD_GPU_INFO, &g.req, reinterpret_cast<ZQVBodyFunc>(xdr_decisionReq),
                           decisionSize, &lastReply,
                           reinterpret_cast<ZQVBodyFunc>(xdr_hostGpuInfoReply), g.host,
                           g.callOptions, nullptr) < 0)
        return nullptr;
    if (count != nullptr)
        *count = lastReply.nHost;
    return expandHostGpuInfo(&lastReply);
}

void resetHostGpuState_() {
    releaseReply(&lastReply);
    releaseArray(expanded, expandedCount);
    expanded = nullptr;
    expandedCount = 0;
}
