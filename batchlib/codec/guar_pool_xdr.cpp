// Guaranteed resource pool request, reply, entries and their estimates.
#include "batchlib/codec/guar_pool_xdr.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

#include "baselib/runtime/log.h"
#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/codec/codec_conventions.h"
#include "batchlib/codec/counted_lists.h"
#include "batchlib/codec/list_xdr.h"
#include "winlib/qwz_errno.h"

namespace {

// Least wire bytes: a consumer element (length word, name, five values), a
// resource element (length word, name, five values), a pool element (its
// fixed words and empty texts up to the second name list), a key/value pair
// and a named value.
constexpr unsigned GUAR_CONSUMER_MIN = 4 + 4 + 5 * 4;
constexpr unsigned GUAR_RSRC_MIN = 4 + 4 + 5 * 4;
// Comes to 72 bytes. It stops at the second name list because a pool from a peer below version 25
// ends there; a larger minimum could refuse such pools when their texts are empty.
constexpr unsigned GUAR_POOL_MIN = 4 + 5 * 4 + 4 + 6 * 4 + 4 + 4 + 2 * 4 + 4;
constexpr unsigned GUAR_KV_MIN = 8;
constexpr unsigned GUAR_NAMED_VALUE_MIN = 8;

// A decoder's array of count elements; null for none.  A count the stream
// cannot hold fails; no memory fails with qwzerrno 23.
template <class T>
bool guarArray(XDR *xdrs, int count, unsigned minBytes, T **array) {
    *array = nullptr;
    // Tested before allocating, so an impossible count costs no memory and leaves qwzerrno alone.
    // Callers can thus tell bad data from lack of memory.
    if (count < 0 || !codecCountOk_(xdrs, count, minBytes))
        return false;
    bool noMem = false;
    *array = codecCallocArray_<T>(xdrs, count, minBytes, &noMem);
    // The flag is needed because a null array alone is also the proper result for a count of 0.
    if (noMem)
        qwzerrno = QWZE_MALLOC;
    return !noMem;
}

// A text of the pool messages: a null text travels as "".
bool_t guarText(XDR *xdrs, char **text) {
    return xdr_nullableString(xdrs, text);
}

// The decoder's side of the rule: either bit is enough, so reserved1 of 0x4 gives 0x4 & 0x6, which
// is nonzero, and the figures are read.
bool guarUsageTravels(const ZQVHeader *hdr) {
    return codecVersion_(hdr) >= 34 && hdr != nullptr && (hdr->reserved1 & GUAR_POOL_HDR_USAGE);
}

// The encoder announces the usage (both bits) before sending it.
bool guarUsageToSend(ZQVHeader *hdr) {
    if (codecVersion_(hdr) < 34)
        return false;
    // The decoder goes by these bits, so the header that is sent has to carry them; otherwise the
    // reader would take the figures for the next field.
    if (hdr != nullptr)
        hdr->reserved1 |= GUAR_POOL_HDR_USAGE;
    return true;
}

// The usage or resource figures under the version-34 and flag rule.
template <class T>
bool guarUsagePart(XDR *xdrs, T *rec, ZQVHeader *hdr, bool_t (*proc)(XDR *, T *)) {
    // Free mode never gets here, since both callers handle it first. When the figures do not
    // travel, the call succeeds and leaves the record's figures as they were.
    bool travels = xdrs->x_op == XDR_ENCODE ? guarUsageToSend(hdr) : guarUsageTravels(hdr);
    return !travels || proc(xdrs, rec);
}

// A null array is accepted whatever the count says. Keys and values are freed before the array
// that points to them.
void guarFreePairs(int *count, keyVal **kvs) {
    for (int i = 0; *kvs != nullptr && i < *count; i++) {
        std::free((*kvs)[i].key);
        std::free((*kvs)[i].value);
    }
    codecFreeArray_(kvs);
    *count = 0;
}

void guarFreeConsumer(guarConsumer *con) {
    codecFreeText_(&con->name);
    guarFreePairs(&con->numkvs, &con->kvs);
}

// Both texts must be null or allocated on entry, which is why the decoder clears them before
// reading anything.
void guarFreeRsrcEnt(guarPoolRsrcEnt *ent) {
    codecFreeText_(&ent->name);
    codecFreeText_(&ent->rsrcInfo.owner);
}

// Shared by free mode, a failed pool decode and freeGuarPoolEntArray. Nested records are released
// before the arrays that hold them. The members end up empty because a failed pool is visited
// again when the enclosing reply is released.
void guarFreePoolMembers(guarPoolEnt *ent) {
    for (char **t : {&ent->poolName, &ent->poolText, &ent->poolText2, &ent->poolText3,
                     &ent->poolText4, &ent->summary.admins})
        codecFreeText_(t);
    for (int i = 0; ent->consumers != nullptr && i < ent->numConsumers; i++)
        guarFreeConsumer(&ent->consumers[i]);
    codecFreeArray_(&ent->consumers);
    ent->numConsumers = 0;
    codecFreeStrs_(&ent->numNames1, &ent->names1);
    codecFreeStrs_(&ent->numNames2, &ent->names2);
    for (int i = 0; ent->rsrcEnts != nullptr && i < ent->numRsrcEnts; i++)
        guarFreeRsrcEnt(&ent->rsrcEnts[i]);
    codecFreeArray_(&ent->rsrcEnts);
    ent->numRsrcEnts = 0;
    // One count serves two parallel arrays, so the names are released through a copy and the
    // stored count is cleared once both arrays are gone.
    int named = ent->numNamedValues;
    codecFreeStrs_(&named, &ent->namedValueNames);
    codecFreeArray_(&ent->namedValues);
    ent->numNamedValues = 0;
}

// A counted string list; a decode stores the count only with its array.
bool guarStrList(XDR *xdrs, int *count, char ***names) {
    // Works on a copy so that a failed decode does not leave the wire's count in the record
    // without an array behind it.
    int n = *count;
    if (!xdr_int(xdrs, &n))
        return false;
    if (xdrs->x_op == XDR_DECODE) {
        *count = 0;
        if (!guarArray(xdrs, n, CODEC_STR_MIN, names))
            return false;
        *count = n;
    } else if (n > 0 && *names == nullptr) {
        // An encoder with a count but no array stops here. The count is already on the stream by
        // then, so the message cannot be used further.
        return false;
    }
    for (int i = 0; i < n; i++)
        if (!guarText(xdrs, &(*names)[i]))
            return false;
    return true;
}

// A counted array of length-prefixed records; a decode stores the count
// only with its array.
template <class T>
bool guarElems(XDR *xdrs, ZQVHeader *hdr, int *count, T **array, unsigned minBytes,
               bool_t (*proc)(XDR *, T *, ZQVHeader *)) {
    // Carries the pools of a reply and the consumers and resource entries of a pool; proc codes
    // one element. If an element fails, the count and array stay in the record, and the caller's
    // cleanup uses them to release what was read.
    int n = *count;
    if (!xdr_int(xdrs, &n))
        return false;
    if (xdrs->x_op == XDR_DECODE) {
        *count = 0;
        if (!guarArray(xdrs, n, minBytes, array))
            return false;
        *count = n;
    } else if (n > 0 && *array == nullptr) {
        return false;
    }
    return codecElems_(xdrs, hdr, n, *array, proc);
}

// The named values: the count, then (name, int) pairs into two parallel
// arrays.
bool guarNamedValues(XDR *xdrs, guarPoolEnt *ent) {
    int n = ent->numNamedValues;
    if (!xdr_int(xdrs, &n))
        return false;
    if (xdrs->x_op == XDR_DECODE) {
        ent->numNamedValues = 0;
        if (!guarArray(xdrs, n, GUAR_NAMED_VALUE_MIN, &ent->namedValueNames))
            return false;
        // With no values both arrays stay null, which avoids depending on what calloc returns for
        // a size of zero.
        if (n > 0) {
            ent->namedValues =
                static_cast<int *>(std::calloc(static_cast<std::size_t>(n), sizeof(int)));
            if (ent->namedValues == nullptr) {
                // The stored count is still 0, so the names array is dropped here to keep the two
                // arrays together. No name has been read yet, so its slots hold no texts to free.
                codecFreeArray_(&ent->namedValueNames);
                qwzerrno = QWZE_MALLOC;
                return false;
            }
        }
        ent->numNamedValues = n;
    } else if (n > 0 && (ent->namedValueNames == nullptr || ent->namedValues == nullptr)) {
        return false;
    }
    // Name and value alternate on the wire although they are stored apart, so both arrays must
    // exist before the first pair.
    for (int i = 0; i < n; i++)
        if (!guarText(xdrs, &ent->namedValueNames[i]) || !xdr_int(xdrs, &ent->namedValues[i]))
            return false;
    return true;
}

// The chained calls fix the wire order, and the first failure stops them. Nothing is released
// here: xdr_guarPoolEnt prepares the record beforehand and cleans up after a failed decode.
bool guarPoolBody(XDR *xdrs, guarPoolEnt *ent, ZQVHeader *hdr) {
    bool decode = xdrs->x_op == XDR_DECODE;
    int v = codecVersion_(hdr);
    if (!guarText(xdrs, &ent->poolName) || !guarText(xdrs, &ent->poolText) ||
        !xdr_int(xdrs, &ent->poolType) || !guarText(xdrs, &ent->poolText2) ||
        !codecInts_(xdrs, 6, ent->poolValues) ||
        !guarElems(xdrs, hdr, &ent->numConsumers, &ent->consumers, GUAR_CONSUMER_MIN,
                   xdr_guarConsumer) ||
        !guarText(xdrs, &ent->poolText3) || !guarText(xdrs, &ent->poolText4) ||
        !guarStrList(xdrs, &ent->numNames1, &ent->names1) || !xdr_int(xdrs, &ent->poolValue6) ||
        !xdr_int(xdrs, &ent->poolValue7) || !guarStrList(xdrs, &ent->numNames2, &ent->names2))
        return false;
    // The decode of an older peer's pool is complete here; the later lists keep the empty state
    // that xdr_guarPoolEnt gave them.
    if (decode && v < 25)
        return true;
    if (!guarElems(xdrs, hdr, &ent->numRsrcEnts, &ent->rsrcEnts, GUAR_RSRC_MIN,
                   xdr_guarPoolRsrcEnt) ||
        !guarNamedValues(xdrs, ent) || !xdr_int(xdrs, &ent->poolValue8))
        return false;
    if (v < 34)
        return true;
    if (!decode) {
        // The bit is added without disturbing the others: 0x2, set for key/value lists, becomes
        // 0x3.
        if (hdr != nullptr)
            hdr->reserved0 = static_cast<std::uint16_t>(hdr->reserved0 | GUAR_POOL_HDR_SUMMARY);
    } else if (hdr == nullptr || (hdr->reserved0 & GUAR_POOL_HDR_SUMMARY) == 0) {
        return true;
    }
    return xdr_guarPoolSummary(xdrs, &ent->summary) != FALSE;
}

// The totals are summed in 64 bits and capped at the largest int: 3000000000 becomes 2147483647
// instead of wrapping to a negative size.
int guarClamp(long long v) {
    return static_cast<int>(std::min<long long>(v, 0x7fffffff));
}

}  // namespace

bool_t xdr_guarPoolInfoReq(XDR *xdrs, guarPoolInfoReq *req, ZQVHeader *hdr) {
    if (xdrs == nullptr || req == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        codecFreeStrs_(&req->numPools, &req->poolNames);
        codecFreeText_(&req->queryText);
        return TRUE;
    }
    if (xdrs->x_op == XDR_ENCODE) {
        // Checked before the count is written, so a request without its names array puts nothing
        // on the stream.
        if (req->numPools > 0 && req->poolNames == nullptr)
            return FALSE;
        if (!xdr_int(xdrs, &req->numPools))
            return FALSE;
        for (int i = 0; i < req->numPools; i++)
            if (!guarText(xdrs, &req->poolNames[i]))
                return FALSE;
        return guarText(xdrs, &req->queryText);
    }
    // Cleared so that the cleanup after a failure frees only what this decode allocated. Texts the
    // record held before are not released, so a used request needs free mode first.
    req->poolNames = nullptr;
    req->queryText = nullptr;
    int n = 0;
    if (!xdr_int(xdrs, &n) || !guarArray(xdrs, n, CODEC_STR_MIN, &req->poolNames)) {
        req->numPools = 0;
        return FALSE;
    }
    // Stored before the names are read, so a failure part way lets the release below reach the
    // names already decoded.
    req->numPools = n;
    bool ok = codecStrings_(xdrs, n, req->poolNames);
    // From a peer at version 25 the query text is not read and stays null.
    if (ok && codecVersion_(hdr) >= 26)
        ok = xdr_dynString(xdrs, &req->queryText);
    if (!ok)
        xdr_freeWith_(xdr_guarPoolInfoReq, req, hdr);
    return ok;
}

bool_t xdr_guarPoolInfoReply(XDR *xdrs, guarPoolInfoReply *reply, ZQVHeader *hdr) {
    if (xdrs == nullptr || reply == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeGuarPoolEntArray(reply->pools, reply->numPools);
        reply->pools = nullptr;
        reply->numPools = 0;
        return TRUE;
    }
    // If even the count cannot be read, numPools still has its old value; the null array then
    // keeps the release from walking that many pools.
    if (xdrs->x_op == XDR_DECODE)
        reply->pools = nullptr;
    if (!guarElems(xdrs, hdr, &reply->numPools, &reply->pools, GUAR_POOL_MIN, xdr_guarPoolEnt)) {
        // Only a decode is undone; after a failed encode the caller's pools stay as they are.
        if (xdrs->x_op == XDR_DECODE)
            xdr_freeWith_(xdr_guarPoolInfoReply, reply, hdr);
        return FALSE;
    }
    return TRUE;
}

bool_t xdr_guarPoolEnt(XDR *xdrs, guarPoolEnt *ent, ZQVHeader *hdr) {
    if (xdrs == nullptr || ent == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        guarFreePoolMembers(ent);
        return TRUE;
    }
    // A decode frees poolName and poolText, so the record must arrive zeroed or filled by an
    // earlier decode, not uninitialised. The same holds for the summary's admins text, which is
    // not reset here but is freed if the decode fails.
    if (xdrs->x_op == XDR_DECODE) {
        // A reused record's names go first; the other members are filled
        // afresh.
        codecFreeText_(&ent->poolName);
        codecFreeText_(&ent->poolText);
        // These pointers are overwritten without a release; a record that still owns such members
        // has to go through free mode before it is reused.
        ent->poolText2 = ent->poolText3 = ent->poolText4 = nullptr;
        ent->numConsumers = ent->numNames1 = ent->numNames2 = 0;
        ent->numRsrcEnts = ent->numNamedValues = 0;
        ent->consumers = nullptr;
        ent->names1 = ent->names2 = ent->namedValueNames = nullptr;
        ent->rsrcEnts = nullptr;
        ent->namedValues = nullptr;
    }
    if (!guarPoolBody(xdrs, ent, hdr)) {
        if (xdrs->x_op == XDR_DECODE)
            guarFreePoolMembers(ent);
        return FALSE;
    }
    return TRUE;
}

bool_t xdr_guarConsumer(XDR *xdrs, guarConsumer *con, ZQVHeader *hdr) {
    if (xdrs == nullptr || con == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        guarFreeConsumer(con);
        return TRUE;
    }
    bool decode = xdrs->x_op == XDR_DECODE;
    if (decode) {
        con->name = nullptr;
        con->kvs = nullptr;
        con->numkvs = 0;
    }
    // Shared exit for each failure below. On encode it only reports the failure, so the caller
    // keeps its name and pairs.
    auto fail = [&] {
        if (decode)
            guarFreeConsumer(con);
        return FALSE;
    };
    if (!guarText(xdrs, &con->name) || !codecInts_(xdrs, 5, con->consumerValues))
        return fail();
    // This bit is tested alike in both directions and is not raised here, unlike the usage bits,
    // so it must be settled before the first consumer is coded.
    if (hdr != nullptr && (hdr->reserved0 & GUAR_POOL_HDR_KVS) != 0) {
        int n = con->numkvs;
        // The wire's count is checked before any allocation: at 8 bytes a pair, 100 pairs need at
        // least 800 bytes. An encoder's own count is not tested this way.
        if (!xdr_int(xdrs, &n) || (decode && (n < 0 || !codecCountOk_(xdrs, n, GUAR_KV_MIN)))) {
            logMessage(LOG_ERR, "%s: %s() failed, %s.", "xdr_guarConsumer", "xdr_int", "numkvs");
            return fail();
        }
        if (decode && n > 0) {
            bool noMem = false;
            con->kvs = codecCallocArray_<keyVal>(xdrs, n, GUAR_KV_MIN, &noMem);
            // The count is stored only with its array, so fail() never walks pairs that were not
            // allocated. A failed allocation sets only the error number here and is turned into a
            // failure by the next test.
            if (con->kvs != nullptr)
                con->numkvs = n;
            else
                qwzerrno = QWZE_MALLOC;
        }
        // Serves both directions: a decode that got no memory, and an encode whose record has a
        // count but no pairs.
        if (n > 0 && con->kvs == nullptr) {
            logMessage(LOG_ERR, "%s: %s() failed, %s.", "xdr_guarConsumer", "xdr_kvs", "kvs/NULL");
            return fail();
        }
        for (int i = 0; i < n; i++) {
            if (!xdr_keyVal(xdrs, &con->kvs[i], hdr)) {
                logMessage(LOG_ERR, "%s: %s() failed, %s.", "xdr_guarConsumer", "xdr_kvs", "kvs");
                return fail();
            }
        }
    }
    // The usage comes after the pairs, so a wrong decision about the pairs would shift its figures
    // as well.
    if (!guarUsagePart(xdrs, &con->usage, hdr, xdr_guarConsumerUsage))
        return fail();
    return TRUE;
}

bool_t xdr_guarPoolRsrcEnt(XDR *xdrs, guarPoolRsrcEnt *ent, ZQVHeader *hdr) {
    if (xdrs == nullptr || ent == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        guarFreeRsrcEnt(ent);
        return TRUE;
    }
    bool decode = xdrs->x_op == XDR_DECODE;
    if (decode) {
        ent->name = nullptr;
        // When the figures do not travel, the owner stays null and the later release has nothing
        // to free there.
        ent->rsrcInfo.owner = nullptr;
    }
    if (!guarText(xdrs, &ent->name) || !codecInts_(xdrs, 5, ent->rsrcValues) ||
        !guarUsagePart(xdrs, &ent->rsrcInfo, hdr, xdr_guarPoolRsrcInfo)) {
        if (decode)
            guarFreeRsrcEnt(ent);
        return FALSE;
    }
    return TRUE;
}

int xdrsize_guarPoolInfoReq(const guarPoolInfoReq *req) {
    if (req == nullptr)
        return 0;
    int size = 4 + codecStrCosts_(req->numPools, req->poolNames, 4);
    // A null query text is sized as an empty one, which is how the encoder sends it.
    return size + codecStrCost_(req->queryText != nullptr ? req->queryText : "") + 4;
}

int xdrsize_guarPoolInfoReply(const guarPoolInfoReply *reply) {
    if (reply == nullptr)
        return 0;
    // Starts with 4 for the count; each pool adds 4 for its length word. The sum is kept wide
    // because many pools together can exceed an int.
    long long size = 4;
    for (int i = 0; reply->pools != nullptr && i < reply->numPools; i++)
        size += xdrsize_guarPoolEnt(&reply->pools[i]) + 4;
    return guarClamp(size);
}

int xdrsize_guarPoolEnt(const guarPoolEnt *ent) {
    if (ent == nullptr)
        return 0;
    // The 32 covers poolType, the six pool values and the consumer count: 4 + 24 + 4. Optional
    // parts are added below without looking at the version or flags, since no header is at hand
    // and the result is an upper bound.
    long long size = codecStrCost_(ent->poolName) + codecStrCost_(ent->poolText2) +
                     codecStrCost_(ent->poolText) + 32;
    for (int i = 0; ent->consumers != nullptr && i < ent->numConsumers; i++)
        size += xdrsize_guarConsumer(&ent->consumers[i]) + 4;
    size += codecStrCost_(ent->poolText3) + codecStrCost_(ent->poolText4) + 4;
    size += codecStrCosts_(ent->numNames1, ent->names1, 4) + 12;
    size += codecStrCosts_(ent->numNames2, ent->names2, 4) + 4;
    for (int i = 0; ent->rsrcEnts != nullptr && i < ent->numRsrcEnts; i++)
        size += xdrsize_guarPoolRsrcEnt(&ent->rsrcEnts[i]) + 4;
    size += 4 + codecStrCosts_(ent->numNamedValues, ent->namedValueNames, 4);
    // The size routine works on a copy, so the const pool is not exposed to changes. The copy
    // shares the admins text and must not be released.
    guarPoolSummary summary = ent->summary;
    size += xdrsize_guarPoolSummary(&summary) + 4;
    return guarClamp(size);
}

int xdrsize_guarConsumer(const guarConsumer *con) {
    if (con == nullptr)
        return 0;
    // The 24 is the five values at 20 bytes plus 4 for the pair count, included even when the
    // pairs do not travel.
    long long size = codecStrCost_(con->name) + 24;
    for (int i = 0; con->kvs != nullptr && i < con->numkvs; i++)
        size += xdrsize_keyVal(&con->kvs[i]);
    guarConsumerUsage usage = con->usage;
    size += xdrsize_guarConsumerUsage(&usage);
    // Clears the low two bits and adds 4, so the result is a multiple of 4 above the sum: 50 gives
    // 52, and 48 also gives 52.
    return guarClamp((size & ~3LL) + 4);
}

int xdrsize_guarPoolRsrcEnt(const guarPoolRsrcEnt *ent) {
    if (ent == nullptr)
        return 0;
    guarPoolRsrcInfo info = ent->rsrcInfo;
    return codecStrCost_(ent->name) + 20 + static_cast<int>(xdrsize_guarPoolRsrcInfo(&info));
}

// The pointer is passed by value, so the caller's copy is stale afterwards; the reply's free mode
// clears it for that reason. numPools must not exceed the number of allocated pools.
void freeGuarPoolEntArray(guarPoolEnt *pools, int numPools) {
    if (pools == nullptr)
        return;
    for (int i = 0; i < numPools; i++) guarFreePoolMembers(&pools[i]);
    std::free(pools);
}
