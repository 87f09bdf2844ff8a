// Sample pool and service-class messages for the codec tests and the fuzz
// seeds: a pool whose members all hold something, and writers of the
// service-class reply and of the two process-storage replies, which have no
// encoder of their own.  The records point into the sample itself, so it is
// neither copied nor moved.
#pragma once

#include <rpc/xdr.h>

#include <string>

#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/codec/guar_pool_xdr.h"
#include "batchlib/codec/service_class_xdr.h"

// A pool whose members all hold something, with one consumer, one resource
// entry and one named value.
struct SamplePool {
    char p1[3] = "p1", t[2] = "t", t2[3] = "t2", t3[3] = "t3", empty[1] = "";
    char a[2] = "a", b[2] = "b", c[2] = "c", nv[3] = "nv", sc1[4] = "sc1", r[2] = "r", o[2] = "o";
    char key[11] = "allochosts", hosts[6] = "h1 h2", adm[4] = "adm";
    keyVal kv{key, hosts};
    guarConsumer con{sc1, {11, 12, 13, 14, 15}, 1, &kv, {31, 32, 33, 34, 35, 36, 37}};
    guarPoolRsrcEnt rsrc{r, {21, 22, 23, 24, 25}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, o}};
    char *names1[1] = {a};
    char *names2[2] = {b, c};
    char *nvNames[1] = {nv};
    int nvValues[1] = {9};
    guarPoolEnt pool{};

    SamplePool() {
        pool.poolName = p1;
        pool.poolText = t;
        pool.poolType = 3;
        pool.poolText2 = t2;
        for (int i = 0; i < 6; i++) pool.poolValues[i] = i + 1;
        pool.numConsumers = 1;
        pool.consumers = &con;
        pool.poolText3 = t3;
        pool.poolText4 = empty;
        pool.numNames1 = 1;
        pool.names1 = names1;
        pool.poolValue6 = 7;
        pool.poolValue7 = 8;
        pool.numNames2 = 2;
        pool.names2 = names2;
        pool.numRsrcEnts = 1;
        pool.rsrcEnts = &rsrc;
        pool.numNamedValues = 1;
        pool.namedValueNames = nvNames;
        pool.namedValues = nvValues;
        pool.poolValue8 = 10;
        pool.summary = {adm, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    }
    SamplePool(const SamplePool &) = delete;
};

namespace pool_samples {

inline bool_t putStr(XDR *x, const char *text) {
    char *p = const_cast<char *>(text);
    return xdr_string(x, &p, ~0u);
}

inline bool_t putInts(XDR *x, int count, int first) {
    for (int i = 0; i < count; i++) {
        int v = first + i;
        if (!xdr_int(x, &v))
            return FALSE;
    }
    return TRUE;
}

inline bool_t putFloat(XDR *x, float f) {
    return xdr_float(x, &f);
}

// The sample's pool reply, its consumer named "sc1".
inline bool_t putSamplePools(XDR *x, ZQVHeader *hdr) {
    SamplePool s;
    guarPoolInfoReply reply{1, &s.pool};
    return xdr_guarPoolInfoReply(x, &reply, hdr);
}

}  // namespace pool_samples

// The extension of a service-class reply: one class, sc1.
inline bool_t putSampleServiceClassExt(XDR *x, ZQVHeader *hdr) {
    using namespace pool_samples;
    char e[] = "e";
    serviceClassExtRec2 rec2{1, 2, e};
    int one = 1;
    return xdr_int(x, &one) && putStr(x, "sc1") && putStr(x, "x1") && putInts(x, 3, 10) &&
           putStr(x, "more") && xdr_arrayElement(x, &rec2, hdr, xdr_serviceClassExtRec2);
}

// A service-class reply for hdr's version: classes sc1 (one goal of type 3)
// and sc2 (two goals), from version 17 the extension for sc1, then the
// sample pool reply, which starts at *poolStart.  The pool encoder sets its
// flags in hdr; decode under the header as it is afterwards.
inline bool_t putSampleServiceClassReply(XDR *x, ZQVHeader *hdr, unsigned *poolStart) {
    using namespace pool_samples;
    serviceClassGoal goals[2] = {{3}, {3}};
    char sc1[] = "sc1", sc2[] = "sc2";
    serviceClassEnt ents[2] = {};
    ents[0] = {sc1, 1, goals, 0, nullptr, nullptr, nullptr, nullptr};
    ents[1] = {sc2, 2, goals, 0, nullptr, nullptr, nullptr, nullptr};
    int count = 2;
    if (!xdr_int(x, &count))
        return FALSE;
    for (serviceClassEnt &ent : ents)
        if (!xdr_arrayElement(x, &ent, hdr, xdr_serviceClassEnt))
            return FALSE;
    if (hdr->version >= 17 && !putSampleServiceClassExt(x, hdr))
        return FALSE;
    *poolStart = xdr_getpos(x);
    return putSamplePools(x, hdr);
}

// A four-text reply of two entries for the version.
inline bool_t putSampleFourTextReply(XDR *x, int version) {
    using namespace pool_samples;
    int count = 2;
    if (!xdr_int(x, &count))
        return FALSE;
    for (int i = 0; i < count; i++) {
        if (!putStr(x, i == 0 ? "a" : "bb") || !putStr(x, "t2") || !putInts(x, 8, 1))
            return FALSE;
        if (version >= 17 && !putStr(x, "t3"))
            return FALSE;
        if (version >= 19 && (!putInts(x, 1, 15) || !putStr(x, "t4") || !putInts(x, 6, 9)))
            return FALSE;
    }
    return TRUE;
}

// A pool reply for hdr's version: entries p1 (one sub-entry of type 3) and
// p2 (types 2 and 1), from version 17 extra records for p2 and an unknown
// name, then the sample pool reply (pool p1), which starts at *poolStart.
inline bool_t putSamplePoolEntReply(XDR *x, ZQVHeader *hdr, unsigned *poolStart) {
    using namespace pool_samples;
    const int version = hdr->version;
    int count = 2;
    if (!xdr_int(x, &count))
        return FALSE;
    const int types[2][2] = {{3, 0}, {2, 1}};
    for (int i = 0; i < count; i++) {
        const int numSubs = i + 1;
        if (!putStr(x, i == 0 ? "p1" : "p2") || !putFloat(x, 1.5f) || !putStr(x, "a") ||
            !putStr(x, "b") || !putStr(x, "c") || !putInts(x, 8, 0) || !putInts(x, 1, numSubs) ||
            !putFloat(x, 2.5f))
            return FALSE;
        for (int k = 0; k < numSubs; k++) {
            const int type = types[i][k];
            if (!putInts(x, 1, 7) || !putInts(x, 1, type) || !putStr(x, "s") || !putInts(x, 3, 2))
                return FALSE;
            if (version >= 15 && (type == 1 || type == 2) && !putInts(x, 1, 5))
                return FALSE;
        }
        if (version >= 19 && !putInts(x, 6, 8))
            return FALSE;
        if (version >= 24 && (!putStr(x, "t5") || !putInts(x, 1, 24)))
            return FALSE;
    }
    if (version >= 17 && (!putInts(x, 1, 2) || !putStr(x, "p2") || !putStr(x, "zz")))
        return FALSE;
    *poolStart = xdr_getpos(x);
    return putSamplePools(x, hdr);
}
