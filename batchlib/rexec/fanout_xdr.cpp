// XDR of the task fan-out record and its versioned elements.
#include "batchlib/rexec/fanout_xdr.h"

#include <bit>
#include <cstdlib>
#include <cstring>

#include "baselib/runtime/log.h"
#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/codec/list_xdr.h"
#include "batchlib/records/id_lists.h"

namespace {

// Smallest encoded specification element (its length word and five ints)
// and pair (two empty strings): what the bytes left must hold per count.
constexpr std::uint32_t FANOUT_XDR_MIN_SPEC = 24;
// Both minimums are multiplied by counts read from the message in _xdr_fanoutInfo: two
// specifications and three pairs need at least 2 x 24 + 3 x 8 = 72 bytes still to come.
constexpr std::uint32_t FANOUT_XDR_MIN_PAIR = 8;

// Rounds up to the next multiple of 4, the XDR unit: 26 becomes 28, while 28 stays 28.
int fanoutXdrRound4(long n) {
    return static_cast<int>((n + 3) & ~3L);
}

// The CPU ids as little-endian 16-bit values in opaque data.
bool_t fanoutXdrCpuIds(XDR *xdrs, std::uint16_t *ids, int count) {
    // The count must be positive, as both callers check. Unsigned arithmetic holds the doubled
    // value even for the largest int count.
    const u_int bytes = static_cast<u_int>(count) * 2u;
    if constexpr (std::endian::native == std::endian::little) {
        return xdr_opaque(xdrs, reinterpret_cast<char *>(ids), bytes);
    } else {
        // On a big-endian host the ids are swapped in place before encoding, so the caller's array
        // is changed for the duration of the call.
        for (int i = 0; xdrs->x_op == XDR_ENCODE && i < count; ++i)
            ids[i] = static_cast<std::uint16_t>((ids[i] >> 8) | (ids[i] << 8));
        const bool_t ok = xdr_opaque(xdrs, reinterpret_cast<char *>(ids), bytes);
        // This swap runs in both directions: after an encode it restores the caller's ids, after a
        // decode it turns the wire order into host order. It runs before the result is returned,
        // so a failed encode also leaves the array as it was.
        for (int i = 0; i < count; ++i)
            ids[i] = static_cast<std::uint16_t>((ids[i] >> 8) | (ids[i] << 8));
        return ok;
    }
}

// The packed ID travels as two separate ints, so it goes through locals: unpacked before an
// encode, packed after a decode. Free mode does not get here by way of xdrVersionedElement, which
// returns before calling xdrProc.
bool_t fanoutXdrJobId(XDR *xdrs, void *elem, ZQVHeader *) {
    auto *jobId = static_cast<std::int64_t *>(elem);
    int number = 0;
    int index = 0;
    if (xdrs->x_op == XDR_ENCODE)
        unpackJobId64(*jobId, &number, &index);
    if (!xdr_int(xdrs, &number) || !xdr_int(xdrs, &index))
        return FALSE;
    // The ID is stored only after both ints arrived; a failed decode leaves the element untouched.
    if (xdrs->x_op == XDR_DECODE)
        packJobId64(jobId, number, index);
    return TRUE;
}

// Adapts the typed routine to the void pointer signature of the descriptor table; elem must really
// point to a fanoutInfo.
bool_t fanoutXdrInfoElem(XDR *xdrs, void *elem, ZQVHeader *hdr) {
    return _xdr_fanoutInfo(xdrs, static_cast<fanoutInfo *>(elem), hdr);
}

bool_t fanoutXdrSpecElem(XDR *xdrs, void *elem, ZQVHeader *hdr) {
    return _xdr_taskAffSpec(xdrs, static_cast<taskAffSpec *>(elem), hdr);
}

void fanoutFreeInfoElem(void *elem) {
    freeFanoutInfo(static_cast<fanoutInfo *>(elem));
}

// Treats the element as an array of one, which releases its CPU ids but not the element itself;
// that memory stays with the caller.
void fanoutFreeSpecElem(void *elem) {
    freeTaskAffSpecs(1, static_cast<taskAffSpec *>(elem));
}

// The two sums the fan-out sizes share.
long fanoutXdrListSizes(int numSpecs, const taskAffSpec *specs, int numPairs, const keyVal *pairs) {
    // Each specification costs 4 bytes more than its own size, for the length word that frames it
    // as an array element. Pairs are not framed. A null array adds nothing, whatever its count
    // says.
    long size = 0;
    for (int i = 0; specs != nullptr && i < numSpecs; ++i)
        size += xdrsize_taskAffSpec(&specs[i]) + 4;
    for (int i = 0; pairs != nullptr && i < numPairs; ++i) size += xdrsize_keyVal(&pairs[i]);
    return size;
}

}  // namespace

// The null free routine makes free mode a successful no-op, since a 64-bit ID owns no memory.
const xdrVersionedElemDesc jobIdVersionedElem = {FANOUT_ELEM_MIN_VERSION, sizeof(std::int64_t),
                                                 nullptr, fanoutXdrJobId};
const xdrVersionedElemDesc fanoutInfoVersionedElem = {FANOUT_ELEM_MIN_VERSION, sizeof(fanoutInfo),
                                                      fanoutFreeInfoElem, fanoutXdrInfoElem};
const xdrVersionedElemDesc taskAffSpecVersionedElem = {FANOUT_ELEM_MIN_VERSION, sizeof(taskAffSpec),
                                                       fanoutFreeSpecElem, fanoutXdrSpecElem};

bool_t _xdr_taskAffSpec(XDR *xdrs, taskAffSpec *spec, ZQVHeader *) {
    if (xdrs == nullptr || spec == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeTaskAffSpecs(1, spec);
        return TRUE;
    }
    // Encoding writes the count as it stands, even a negative one, and then stops unless it is
    // positive. A positive count with a null array fails, but only after the five ints have gone
    // into the stream.
    if (xdrs->x_op == XDR_ENCODE) {
        if (!xdr_int(xdrs, &spec->memPolicy) || !xdr_int(xdrs, &spec->memNode) ||
            !xdr_int(xdrs, &spec->threadFactor1) || !xdr_int(xdrs, &spec->threadFactor2) ||
            !xdr_int(xdrs, &spec->numCpuIds))
            return FALSE;
        if (spec->numCpuIds <= 0)
            return TRUE;
        return spec->cpuIds != nullptr && fanoutXdrCpuIds(xdrs, spec->cpuIds, spec->numCpuIds);
    }
    // Decoding fills a local copy that reaches *spec only at the end, so a failure cannot leave a
    // half-read element. Success overwrites spec->cpuIds without releasing it, so the element must
    // own no ids beforehand.
    taskAffSpec got{};
    if (!xdr_int(xdrs, &got.memPolicy) || !xdr_int(xdrs, &got.memNode) ||
        !xdr_int(xdrs, &got.threadFactor1) || !xdr_int(xdrs, &got.threadFactor2) ||
        !xdr_int(xdrs, &got.numCpuIds))
        return FALSE;
    if (got.numCpuIds > 0) {
        // Checked before the allocation, so that a count the remaining data cannot back, at 2
        // bytes per id, is refused without reserving memory for it.
        if (!xdrCountFits_(xdrs, static_cast<std::uint32_t>(got.numCpuIds), 2))
            return FALSE;
        got.cpuIds = static_cast<std::uint16_t *>(
            std::calloc(static_cast<std::size_t>(got.numCpuIds), sizeof(std::uint16_t)));
        if (got.cpuIds == nullptr) {
            logMessage(LOG_ERR, "%s: %s() failed.", "_xdr_taskAffSpec", "calloc");
            return FALSE;
        }
        if (!fanoutXdrCpuIds(xdrs, got.cpuIds, got.numCpuIds)) {
            std::free(got.cpuIds);
            return FALSE;
        }
    }
    *spec = got;
    return TRUE;
}

bool_t _xdr_fanoutInfo(XDR *xdrs, fanoutInfo *info, ZQVHeader *hdr) {
    if (xdrs == nullptr || info == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeFanoutInfo(info);
        return TRUE;
    }
    // Past the free branch, anything but a decode is treated as an encode. A decode clears *info
    // without releasing what it held, so pass an empty record; an encode first checks that counts
    // and arrays agree.
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding)
        *info = fanoutInfo{};
    else if (info->numTaskAffSpecs < 0 || info->numKeyVals < 0 ||
             (info->numTaskAffSpecs > 0 && info->taskAffSpecs == nullptr) ||
             (info->numKeyVals > 0 && info->keyVals == nullptr))
        return FALSE;
    // The counts are read into locals, and info receives each one only once its array exists. At
    // any early return the record therefore describes just what freeFanoutInfo can release.
    int numSpecs = info->numTaskAffSpecs;
    int numPairs = info->numKeyVals;
    if (!xdr_int(xdrs, &numSpecs) || !xdr_int(xdrs, &info->number) || !xdr_int(xdrs, &numPairs))
        return FALSE;
    if (decoding) {
        // The products are formed in 64 bits, because a large count times 24 would wrap in 32 bits
        // and could pass the comparison. Both lists are checked together, before either is
        // allocated.
        if (numSpecs < 0 || numPairs < 0 ||
            static_cast<std::uint64_t>(numSpecs) * FANOUT_XDR_MIN_SPEC +
                    static_cast<std::uint64_t>(numPairs) * FANOUT_XDR_MIN_PAIR >
                xdrBytesLeft_(xdrs))
            return FALSE;
        if (numSpecs > 0) {
            info->taskAffSpecs = static_cast<taskAffSpec *>(
                std::calloc(static_cast<std::size_t>(numSpecs), sizeof(taskAffSpec)));
            if (info->taskAffSpecs == nullptr) {
                logMessage(LOG_ERR, "%s: %s() failed.", "_xdr_fanoutInfo", "calloc");
                return FALSE;
            }
            info->numTaskAffSpecs = numSpecs;
        }
        if (numPairs > 0) {
            info->keyVals = static_cast<keyVal *>(
                std::calloc(static_cast<std::size_t>(numPairs), sizeof(keyVal)));
            if (info->keyVals == nullptr) {
                logMessage(LOG_ERR, "%s: %s() failed.", "_xdr_fanoutInfo", "calloc");
                // The specification array may already be allocated here, so the whole record is
                // released, not just the pairs.
                freeFanoutInfo(info);
                return FALSE;
            }
            info->numKeyVals = numPairs;
        }
    }
    // The arrays were zero-filled, so when element i fails in a decode, the entries after it hold
    // null pointers and zero counts and the whole record can be released. A failed encode releases
    // nothing: the record is still the caller's.
    for (int i = 0; i < numSpecs; ++i)
        if (!xdr_arrayElement(xdrs, &info->taskAffSpecs[i], hdr, _xdr_taskAffSpec)) {
            logMessage(LOG_ERR, "%s: %s(%s) failed.", "_xdr_fanoutInfo", "xdr_arrayElement",
                       "taskAffSpec");
            if (decoding)
                freeFanoutInfo(info);
            return FALSE;
        }
    for (int i = 0; i < numPairs; ++i)
        if (!xdr_keyVal(xdrs, &info->keyVals[i], hdr)) {
            logMessage(LOG_ERR, "%s: %s() failed.", "_xdr_fanoutInfo", "xdr_keyVal");
            if (decoding)
                freeFanoutInfo(info);
            return FALSE;
        }
    return TRUE;
}

bool_t xdrVersionedElement(XDR *xdrs, void *elem, ZQVHeader *hdr,
                           const xdrVersionedElemDesc *desc) {
    if (xdrs == nullptr || elem == nullptr || desc == nullptr)
        return FALSE;
    // Free mode is handled before the version test, so an element is released whatever version the
    // header has.
    if (xdrs->x_op == XDR_FREE) {
        if (desc->freeProc != nullptr)
            desc->freeProc(elem);
        return TRUE;
    }
    // With a minimum of 27, a header of version 26 yields a zeroed element and consumes no bytes,
    // while 27 reads it. A null header counts as new enough. Encoding is not subject to this test.
    if (xdrs->x_op == XDR_DECODE && hdr != nullptr && hdr->version < desc->minVersion) {
        // All zero means null pointers and zero counts, which the free routines accept later.
        // Anything the element owned before is overwritten, not released.
        std::memset(elem, 0, desc->size);
        return TRUE;
    }
    return desc->xdrProc(xdrs, elem, hdr);
}

int xdrsize_taskAffSpec(const taskAffSpec *spec) {
    if (spec == nullptr)
        return 0;
    const long ids = spec->numCpuIds > 0 ? spec->numCpuIds : 0;
    // Three CPU ids give 20 + 6 = 26, rounded to 28, matching the padding that xdr_opaque adds.
    return fanoutXdrRound4(20 + 2 * ids);
}

int xdrsize_fanoutInfo(const fanoutInfo *info) {
    if (info == nullptr)
        return 0;
    // With one specification of three CPU ids and no pairs this is 12 + (28 + 4) = 44.
    return fanoutXdrRound4(12 + fanoutXdrListSizes(info->numTaskAffSpecs, info->taskAffSpecs,
                                                   info->numKeyVals, info->keyVals));
}

int xdrsize_fanoutHostSpec(const fanoutHostSpec *spec) {
    if (spec == nullptr)
        return 0;
    return fanoutXdrRound4(xdrsize_string(spec->hostName) + 8 +
                           fanoutXdrListSizes(spec->numTaskAffSpecs, spec->taskAffSpecs,
                                              spec->numKeyVals, spec->keyVals));
}

int xdrsize_jobIdElement(const std::int64_t *jobId) {
    return jobId != nullptr ? 8 : 0;
}
