// Remote-cluster information replies, their extension record and sizes.
#include "batchlib/codec/remote_cluster_info_xdr.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/codec/codec_conventions.h"
#include "batchlib/codec/list_xdr.h"

namespace {

// The least an entry takes on the wire: its length word, the name's length
// word and the first count.
constexpr unsigned RMB_MIN_ENTRY_WIRE = 12;
// A pair: its length word, the name's length word and the value.
constexpr unsigned RMB_MIN_PAIR_WIRE = 12;

// The entries of the last decoded reply.
rmbCluInfoEnt *rmbStEnts = nullptr;
int rmbStCount = 0;

void releaseRmbKept() {
    for (int i = 0; rmbStEnts != nullptr && i < rmbStCount; i++) freeRmbCluInfoEnt(&rmbStEnts[i]);
    std::free(rmbStEnts);
    rmbStEnts = nullptr;
    rmbStCount = 0;
}

bool_t codeStrIntPair(XDR *xdrs, strIntPair *pair) {
    if (xdrs == nullptr || pair == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE)
        return xdr_dynString(xdrs, &pair->name);
    if (xdrs->x_op == XDR_DECODE)
        pair->name = nullptr;
    return xdr_dynString(xdrs, &pair->name) && xdr_int(xdrs, &pair->value);
}

void releaseStrIntPairs(int *count, strIntPair **pairs) {
    for (int i = 0; *pairs != nullptr && i < *count; i++) {
        std::free((*pairs)[i].name);
    }
    std::free(*pairs);
    *pairs = nullptr;
    *count = 0;
}

// One counted pair list; a decode allocates the array (none for 0).
bool strIntPairList(XDR *xdrs, int *count, strIntPair **pairs, ZQVHeader *hdr,
                    bool_t (*elem)(XDR *, strIntPair *, ZQVHeader *)) {
    int n = *count;
    if (!xdr_int(xdrs, &n))
        return false;
    if (xdrs->x_op == XDR_DECODE) {
        if (n < 0 || !codecCountOk_(xdrs, n, RMB_MIN_PAIR_WIRE))
            return false;
        bool noMem = false;
        *pairs = codecCallocArray_<strIntPair>(xdrs, n, RMB_MIN_PAIR_WIRE, &noMem);
        if (noMem)
            return false;
        *count = n;
    } else if (n > 0 && *pairs == nullptr) {
        return false;
    }
    for (int i = 0; i < n; i++)
        if (!xdr_arrayElement(xdrs, &(*pairs)[i], hdr, elem))
            return false;
    return true;
}

// What the encoder writes: exact string lengths, every length word.
int rmbExactSubEnt(const rmbCluInfoSubEnt &s) {
    int size = codecStrExact_(s.text1) + codecStrExact_(s.text2) + 4;
    for (int k = 0; s.kvs != nullptr && k < s.numKvs; k++)
        size += 4 + codecStrExact_(s.kvs[k].key) + codecStrExact_(s.kvs[k].value);
    return size;
}

long long rmbExactReply(const rmbCluInfoReply &reply) {
    long long size = 4;
    for (int i = 0; reply.clusters != nullptr && i < reply.numClusters; i++) {
        const rmbCluInfoEnt &e = reply.clusters[i];
        size += 4 + codecStrExact_(e.name) + 8;
        for (int j = 0; e.first != nullptr && j < e.numFirst; j++)
            size += 4 + codecStrExact_(e.first[j].text1) + codecStrExact_(e.first[j].text2) + 8;
        for (int j = 0; e.second != nullptr && j < e.numSecond; j++)
            size += 4 + rmbExactSubEnt(e.second[j]);
    }
    return size;
}

long long rmbExactPairs(int count, const strIntPair *pairs) {
    long long size = 4;
    for (int i = 0; pairs != nullptr && i < count; i++)
        size += 4 + codecStrExact_(pairs[i].name != nullptr ? pairs[i].name : "") + 4;
    return size;
}

int rmbPairCost(int count, const strIntPair *pairs) {
    int size = 0;
    for (int i = 0; pairs != nullptr && i < count; i++) {
        const char *name = pairs[i].name != nullptr ? pairs[i].name : "";
        size += static_cast<int>((std::strlen(name) + 1) & ~static_cast<std::size_t>(3)) + 12;
    }
    return size;
}

int rmbClampInt(long long v) {
    return static_cast<int>(std::min<long long>(v, 0x7fffffff));
}

}  // namespace

bool_t xdr_rmbCluInfoReply(XDR *xdrs, rmbCluInfoReply *reply, ZQVHeader *hdr) {
    if (xdrs == nullptr || reply == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        for (int i = 0; reply->clusters != nullptr && i < reply->numClusters; i++)
            xdr_rmbCluInfoEnt(xdrs, &reply->clusters[i], hdr);
        return TRUE;
    }
    int count = reply->numClusters;
    if (xdrs->x_op == XDR_DECODE) {
        releaseRmbKept();
        reply->numClusters = 0;
        reply->clusters = nullptr;
        if (!xdr_int(xdrs, &count) || count < 0 || !codecCountOk_(xdrs, count, RMB_MIN_ENTRY_WIRE))
            return FALSE;
        if (count > 0) {
            bool noMem = false;
            rmbStEnts = codecCallocArray_<rmbCluInfoEnt>(xdrs, count, RMB_MIN_ENTRY_WIRE, &noMem);
            if (rmbStEnts == nullptr)
                return FALSE;
            rmbStCount = count;
        }
        reply->clusters = rmbStEnts;
        reply->numClusters = count;
    } else {
        if (count > 0 && reply->clusters == nullptr)
            return FALSE;
        if (!xdr_int(xdrs, &count))
            return FALSE;
    }
    for (int i = 0; i < count; i++)
        if (!xdr_arrayElement(xdrs, &reply->clusters[i], hdr, xdr_rmbCluInfoEnt))
            return FALSE;
    return TRUE;
}

bool_t xdr_rmbCluInfoReplyExt(XDR *xdrs, rmbCluInfoReplyExt *reply, ZQVHeader *hdr) {
    if (xdrs == nullptr || reply == nullptr)
        return FALSE;
    if (!xdr_rmbCluInfoReply(xdrs, &reply->reply, hdr))
        return FALSE;
    if (codecVersion_(hdr) < 11)
        return TRUE;
    return xdr_rmbCluInfoExt(xdrs, &reply->ext, hdr);
}

bool_t xdr_rmbCluInfoExt(XDR *xdrs, rmbCluInfoExt *ext, ZQVHeader *hdr) {
    if (xdrs == nullptr || ext == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        releaseStrIntPairs(&ext->numPairs1, &ext->pairs1);
        releaseStrIntPairs(&ext->numPairs2, &ext->pairs2);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) {
        ext->numPairs1 = ext->numPairs2 = 0;
        ext->pairs1 = ext->pairs2 = nullptr;
    }
    return xdr_int(xdrs, &ext->extValue) &&
           strIntPairList(xdrs, &ext->numPairs1, &ext->pairs1, hdr, xdr_strIntPairA) &&
           strIntPairList(xdrs, &ext->numPairs2, &ext->pairs2, hdr, xdr_strIntPairB);
}

bool_t xdr_strIntPairA(XDR *xdrs, strIntPair *pair, ZQVHeader *) {
    return codeStrIntPair(xdrs, pair);
}

bool_t xdr_strIntPairB(XDR *xdrs, strIntPair *pair, ZQVHeader *) {
    return codeStrIntPair(xdrs, pair);
}

// The fixed figures per entry and per first sub-entry fall short for long
// names, so the estimate is also never below the encoded length.
int xdrsize_rmbCluInfoReply(const rmbCluInfoReply *reply) {
    if (reply == nullptr)
        return 0;
    long long size = 16 + 100LL * std::max(reply->numClusters, 0);
    for (int i = 0; reply->clusters != nullptr && i < reply->numClusters; i++) {
        const rmbCluInfoEnt &e = reply->clusters[i];
        size += 144LL * std::max(e.numFirst, 0);
        for (int j = 0; e.second != nullptr && j < e.numSecond; j++)
            size += xdrsize_rmbCluInfoSubEnt(&e.second[j]) + 4;
    }
    size += 100;
    return rmbClampInt(std::max(size, rmbExactReply(*reply)));
}

// The per-pair figure leaves out the pair's length word for some name
// lengths, so the estimate is also never below the encoded length.
int xdrsize_rmbCluInfoExt(const rmbCluInfoExt *ext) {
    if (ext == nullptr)
        return 0;
    int size =
        8 + rmbPairCost(ext->numPairs1, ext->pairs1) + 4 + rmbPairCost(ext->numPairs2, ext->pairs2);
    size = (size & ~3) + 4;
    long long exact =
        4 + rmbExactPairs(ext->numPairs1, ext->pairs1) + rmbExactPairs(ext->numPairs2, ext->pairs2);
    return rmbClampInt(std::max<long long>(size, exact));
}

int xdrsize_rmbCluInfoReplyExt(const rmbCluInfoReplyExt *reply) {
    if (reply == nullptr)
        return 0;
    return xdrsize_rmbCluInfoReply(&reply->reply) + xdrsize_rmbCluInfoExt(&reply->ext);
}
