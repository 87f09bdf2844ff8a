// Remote-cluster entries, external-scheduler job records, requeue exit
// values, named lists, the one-int record and size routines.
#include "batchlib/codec/batch_structs_xdr.h"

#include <cstdlib>
#include <cstring>

#include "baselib/runtime/log.h"
#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/codec/codec_conventions.h"
#include "batchlib/codec/job_id_xdr.h"
#include "batchlib/codec/list_xdr.h"
#include "winlib/qwz_errno.h"

namespace {

void freeText(char **text) {
    std::free(*text);
    *text = nullptr;
}

// S(t) and T(t) of the size routines.
int sizeS(const char *t) {
    return codecStrExact_(t);
}
int sizeT(const char *t) {
    return codecStrCost_(t);
}
int alignA(int x) {
    return (x & ~3) + 4;
}

}  // namespace

bool_t xdr_requeueExitValue(XDR *xdrs, requeueExitValue *ent, ZQVHeader *) {
    if (xdrs == nullptr || ent == nullptr)
        return FALSE;
    if (!xdr_int(xdrs, &ent->value1) || !xdr_int(xdrs, &ent->value2) ||
        !xdr_int(xdrs, &ent->value3)) {
        logMessage(LOG_ERR, "%s: %s() failed.", "xdr_requeueExitValue", "xdr_int");
        return FALSE;
    }
    return TRUE;
}

bool_t xdr_rmbCluInfoFirstEnt(XDR *xdrs, rmbCluInfoFirstEnt *ent, ZQVHeader *) {
    if (xdrs == nullptr || ent == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeText(&ent->text1);
        freeText(&ent->text2);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE)
        ent->text1 = ent->text2 = nullptr;
    return xdr_dynString(xdrs, &ent->text1) && xdr_dynString(xdrs, &ent->text2) &&
           xdr_int(xdrs, &ent->value1) && xdr_int(xdrs, &ent->value2);
}

namespace {

void releaseSubEntPairs(rmbCluInfoSubEnt *ent, int count) {
    for (int i = 0; ent->kvs != nullptr && i < count; i++)
        xdr_freeWith_(xdr_keyVal, &ent->kvs[i], nullptr);
    std::free(ent->kvs);
    ent->kvs = nullptr;
    ent->numKvs = 0;
}

}  // namespace

bool_t xdr_rmbCluInfoSubEnt(XDR *xdrs, rmbCluInfoSubEnt *ent, ZQVHeader *hdr) {
    if (xdrs == nullptr || ent == nullptr)
        return FALSE;
    bool decode = xdrs->x_op == XDR_DECODE;
    if (xdrs->x_op == XDR_FREE) {
        freeText(&ent->text1);
        freeText(&ent->text2);
        releaseSubEntPairs(ent, ent->numKvs);
        return TRUE;
    }
    if (decode) {
        ent->text1 = ent->text2 = nullptr;
        ent->kvs = nullptr;
    }
    if (!xdr_dynString(xdrs, &ent->text1) || !xdr_dynString(xdrs, &ent->text2))
        return FALSE;
    if (codecVersion_(hdr) < 27) {
        if (decode)
            ent->numKvs = 0;
        return TRUE;
    }
    if (!decode && ent->numKvs > 0 && ent->kvs == nullptr)
        return FALSE;
    if (!xdr_int(xdrs, &ent->numKvs))
        return FALSE;
    if (decode) {
        bool noMem = false;
        ent->kvs = codecCallocArray_<keyVal>(xdrs, ent->numKvs, 12, &noMem);
        if (ent->numKvs < 0 || (ent->numKvs > 0 && ent->kvs == nullptr)) {
            ent->numKvs = 0;
            return FALSE;
        }
    }
    for (int i = 0; i < ent->numKvs; i++) {
        if (!xdr_arrayElement(xdrs, &ent->kvs[i], hdr, xdr_keyVal)) {
            // The pairs go; the two texts stay for the caller's free.
            if (decode)
                releaseSubEntPairs(ent, i + 1);
            return FALSE;
        }
    }
    return TRUE;
}

int xdrsize_rmbCluInfoSubEnt(const rmbCluInfoSubEnt *ent) {
    if (ent == nullptr)
        return 0;
    int size = sizeT(ent->text1) + sizeT(ent->text2) + 4;
    for (int i = 0; ent->kvs != nullptr && i < ent->numKvs; i++)
        size += xdrsize_keyVal(&ent->kvs[i]) + 4;
    return size;
}

bool_t xdr_rmbCluInfoEnt(XDR *xdrs, rmbCluInfoEnt *ent, ZQVHeader *hdr) {
    if (xdrs == nullptr || ent == nullptr)
        return FALSE;
    bool decode = xdrs->x_op == XDR_DECODE;
    if (xdrs->x_op == XDR_FREE) {
        freeText(&ent->name);
        for (int i = 0; ent->first != nullptr && i < ent->numFirst; i++)
            xdr_rmbCluInfoFirstEnt(xdrs, &ent->first[i], hdr);
        if (codecVersion_(hdr) >= 17)
            for (int i = 0; ent->second != nullptr && i < ent->numSecond; i++)
                xdr_rmbCluInfoSubEnt(xdrs, &ent->second[i], hdr);
        return TRUE;
    }
    if (decode) {
        ent->name = nullptr;
        ent->first = nullptr;
        ent->second = nullptr;
    }
    if (!xdr_dynString(xdrs, &ent->name) || !xdr_int(xdrs, &ent->numFirst))
        return FALSE;
    bool noMem = false;
    if (decode) {
        ent->first = codecCallocArray_<rmbCluInfoFirstEnt>(xdrs, ent->numFirst, 20, &noMem);
        if (ent->first == nullptr && ent->numFirst != 0) {
            ent->numFirst = 0;
            return FALSE;
        }
    }
    for (int i = 0; i < ent->numFirst; i++)
        if (!xdr_arrayElement(xdrs, &ent->first[i], hdr, xdr_rmbCluInfoFirstEnt)) {
            if (decode)
                ent->numFirst = i + 1;  // the failed entry's texts are null or freed
            return FALSE;
        }
    if (codecVersion_(hdr) < 17) {
        if (decode) {
            ent->numSecond = 0;
            ent->second = nullptr;
        }
        return TRUE;
    }
    if (!xdr_int(xdrs, &ent->numSecond))
        return FALSE;
    if (decode) {
        ent->second = codecCallocArray_<rmbCluInfoSubEnt>(xdrs, ent->numSecond, 12, &noMem);
        if (ent->second == nullptr && ent->numSecond != 0) {
            if (noMem)
                logMessage(LOG_ERR, "%s: %s() failed.", "xdr_rmbCluInfoEnt", "calloc");
            ent->numSecond = 0;
            return FALSE;
        }
    }
    for (int i = 0; i < ent->numSecond; i++)
        if (!xdr_arrayElement(xdrs, &ent->second[i], hdr, xdr_rmbCluInfoSubEnt)) {
            if (decode) {
                // The failed sub-entry keeps its texts for this release.
                for (int j = 0; j <= i; j++)
                    xdr_freeWith_(xdr_rmbCluInfoSubEnt, &ent->second[j], hdr);
                std::free(ent->second);
                ent->second = nullptr;
                ent->numSecond = 0;
            }
            return FALSE;
        }
    return TRUE;
}

void freeRmbCluInfoEnt(rmbCluInfoEnt *ent) {
    if (ent == nullptr)
        return;
    ZQVHeader hdr{};
    hdr.version = ZQV_HDR_VERSION;
    xdr_freeWith_(xdr_rmbCluInfoEnt, ent, &hdr);
    std::free(ent->first);
    std::free(ent->second);
    ent->first = nullptr;
    ent->second = nullptr;
    ent->numFirst = ent->numSecond = 0;
}

bool_t xdr_jobExtschInfo(XDR *xdrs, jobExtschInfo *info, ZQVHeader *hdr) {
    if (xdrs == nullptr || info == nullptr || hdr == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        xdr_jRusage(xdrs, &info->runRusage, hdr);
        xdr_jruKVP(xdrs, &info->runRusage, &info->kvs, hdr);
        return TRUE;
    }
    bool decode = xdrs->x_op == XDR_DECODE;
    if (decode)
        std::memset(info, 0, sizeof *info);
    if (!xdrJobId_(xdrs, &info->jobId) || !xdr_int(xdrs, &info->value1) ||
        !xdr_time_t(xdrs, &info->time1) || !xdr_jRusage(xdrs, &info->runRusage, hdr))
        return FALSE;
    if (!decode || hdr->version >= 13) {
        if (!xdr_int(xdrs, &info->value2))
            return FALSE;
    }
    if (hdr->version >= 34 && !xdr_jruKVP(xdrs, &info->runRusage, &info->kvs, hdr)) {
        logMessage(LOG_ERR, "%s: %s() failed.", "xdr_jobExtschInfo", "xdr_jruKVP");
        return FALSE;
    }
    return TRUE;
}

void freeJobExtschInfoReply(jobExtschInfoReply *reply) {
    if (reply == nullptr)
        return;
    for (int i = 0; reply->records != nullptr && i < reply->count; i++) {
        jobExtschInfo *rec = reply->records[i];
        if (rec == nullptr)
            continue;
        std::free(rec->runRusage.pidInfo);
        std::free(rec->runRusage.pgid);
        ZQVHeader hdr{};
        hdr.version = ZQV_HDR_VERSION;
        XDR fx{};
        fx.x_op = XDR_FREE;
        xdr_jruKVP(&fx, &rec->runRusage, &rec->kvs, &hdr);
        std::free(rec);
    }
    std::free(reply->records);
    reply->records = nullptr;
    reply->count = 0;
}

bool_t xdr_namedListEnt(XDR *xdrs, namedListEnt *ent, ZQVHeader *) {
    if (xdrs == nullptr || ent == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        for (int i = 0; ent->texts != nullptr && i < ent->count; i++) freeText(&ent->texts[i]);
        freeText(&ent->text);
        freeText(&ent->name);
        return TRUE;
    }
    bool decode = xdrs->x_op == XDR_DECODE;
    if (decode) {
        ent->name = ent->text = nullptr;
        ent->texts = nullptr;
    }
    if (!xdr_dynString(xdrs, &ent->name) || !xdr_int(xdrs, &ent->count))
        return FALSE;
    if (decode && ent->count > 0) {
        bool noMem = false;
        ent->texts = codecCallocArray_<char *>(xdrs, ent->count, 4, &noMem);
        if (ent->texts == nullptr) {
            ent->count = 0;
            return FALSE;
        }
    }
    bool ok = true;
    for (int i = 0; ok && i < ent->count; i++) ok = xdr_dynString(xdrs, &ent->texts[i]);
    ok = ok && xdr_dynString(xdrs, &ent->text);
    for (int i = 0; ok && i < 5; i++) ok = xdr_int(xdrs, &ent->values[i]);
    if (!ok && decode) {
        for (int i = 0; ent->texts != nullptr && i < ent->count; i++) freeText(&ent->texts[i]);
        std::free(ent->texts);
        ent->texts = nullptr;
        ent->count = 0;
        freeText(&ent->text);
    }
    return ok ? TRUE : FALSE;
}

bool_t xdr_namedList(XDR *xdrs, namedList *list, ZQVHeader *hdr) {
    if (xdrs == nullptr || list == nullptr)
        return FALSE;
    bool decode = xdrs->x_op == XDR_DECODE;
    if (decode)
        list->entries = nullptr;
    if (!xdr_int(xdrs, &list->length))
        return FALSE;
    if (decode && list->length > 0) {
        bool noMem = false;
        list->entries = codecCallocArray_<namedListEnt>(xdrs, list->length, 36, &noMem);
        if (list->entries == nullptr) {
            list->length = 0;
            return FALSE;
        }
    }
    for (int i = 0; list->entries != nullptr && i < list->length; i++) {
        if (!xdr_arrayElement(xdrs, &list->entries[i], hdr, xdr_namedListEnt)) {
            if (decode) {
                for (int j = 0; j <= i; j++)
                    xdr_freeWith_(xdr_namedListEnt, &list->entries[j], hdr);
                for (int j = 0; j <= i; j++) std::free(list->entries[j].texts);
                std::free(list->entries);
                list->entries = nullptr;
                list->length = 0;
            }
            return FALSE;
        }
    }
    return TRUE;
}

bool_t xdr_namedListReply(XDR *xdrs, namedListReply *reply, ZQVHeader *hdr) {
    if (xdrs == nullptr || reply == nullptr)
        return FALSE;
    bool decode = xdrs->x_op == XDR_DECODE;
    if (xdrs->x_op == XDR_FREE) {
        if (reply->list != nullptr)
            xdr_namedList(xdrs, reply->list, hdr);
        return TRUE;
    }
    if (decode)
        reply->list = nullptr;
    if (!xdr_int(xdrs, &reply->value) || !xdr_int(xdrs, &reply->count))
        return FALSE;
    if (reply->count <= 0)
        return TRUE;
    if (decode) {
        reply->list = static_cast<namedList *>(std::calloc(1, sizeof(namedList)));
        if (reply->list == nullptr) {
            qwzerrno = 23;
            return FALSE;
        }
    }
    if (reply->list == nullptr || !xdr_namedList(xdrs, reply->list, hdr)) {
        if (decode) {
            std::free(reply->list);
            reply->list = nullptr;
        }
        return FALSE;
    }
    return TRUE;
}

void freeNamedListReply(namedListReply *reply) {
    if (reply == nullptr || reply->list == nullptr)
        return;
    namedList *list = reply->list;
    for (int i = 0; list->entries != nullptr && i < list->length; i++) {
        xdr_freeWith_(xdr_namedListEnt, &list->entries[i], nullptr);
        std::free(list->entries[i].texts);
    }
    std::free(list->entries);
    std::free(list);
    reply->list = nullptr;
    reply->count = 0;
}

bool_t xdr_intRec(XDR *xdrs, int *value) {
    if (xdrs == nullptr || value == nullptr)
        return FALSE;
    return xdr_int(xdrs, value);
}

int xdrsize_nameStrListItem(const nameStrListItem *item) {
    return alignA(32 + sizeS(item != nullptr ? item->name : nullptr));
}

int xdrsize_nameStrListEnt(const nameStrListEnt *ent) {
    if (ent == nullptr)
        return alignA(48 + 4);
    int sum = 48 + sizeS(ent->name);
    for (int i = 0; ent->subItems != nullptr && i < ent->numSubItems; i++)
        sum += xdrsize_nameStrListItem(&ent->subItems[i]) + 4;
    return alignA(sum);
}

int xdrsize_nestedNameList(const twoStrNamedLists *rec) {
    if (rec == nullptr)
        return 0;
    int sum = 32 + sizeS(rec->text1) + sizeS(rec->text2);
    for (int i = 0; rec->lists != nullptr && i < rec->numLists; i++) {
        const namedStrIntList &l = rec->lists[i];
        int ent = 24 + sizeS(l.name);
        for (int j = 0; l.pairs != nullptr && j < l.numPairs; j++)
            ent += 16 + sizeS(l.pairs[j].name);
        sum += ent + 4;
    }
    return alignA(sum);
}

int xdrsize_submitReqStrList(const allocHostInfo *hosts) {
    if (hosts == nullptr)
        return 8;
    int sum = 8;
    for (int i = 0; hosts->allocHosts != nullptr && i < hosts->count; i++)
        sum += 12 + sizeS(hosts->allocHosts[i]);
    return sum;
}

int xdrsize_rsvPolicyInfoEnt(const rsvPolicyInfoEnt *ent) {
    int sum = 0;
    for (int i = 0; i < 4; i++) sum += sizeT(ent != nullptr ? ent->text[i] : nullptr);
    return sum;
}

int xdrsize_threeStrEnt(const threeStrEnt *ent) {
    if (ent == nullptr)
        return 20 + 4 * sizeT(nullptr);
    return 20 + sizeT(ent->text1) + sizeT(ent->text2) + sizeT(ent->text3) + sizeT(ent->text4);
}

int xdrsize_namedListEnt(const namedListEnt *ent) {
    if (ent == nullptr)
        return 0;
    int sum = sizeT(ent->name) + 4;
    for (int i = 0; ent->texts != nullptr && i < ent->count; i++) sum += sizeT(ent->texts[i]) + 4;
    return sum + sizeT(ent->text) + 24;
}

int xdrsize_namedList(const namedList *list) {
    if (list == nullptr)
        return 0;
    int sum = 12;
    for (int i = 0; list->entries != nullptr && i < list->length; i++)
        sum += xdrsize_namedListEnt(&list->entries[i]) + 4;
    return sum;
}

int xdrsize_namedListReply(const namedListReply *reply) {
    if (reply == nullptr)
        return 0;
    return 12 + xdrsize_namedList(reply->list);
}

int xdrsize_intRec(const int *value) {
    return value != nullptr ? 4 : 0;
}
