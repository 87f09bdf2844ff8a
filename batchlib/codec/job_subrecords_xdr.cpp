// Reserved-resource entries, per-host usage items, the virtual-machine
// record and network allocation entries on the wire.
#include "batchlib/codec/job_subrecords_xdr.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "baselib/xdr/auth_xdr.h"
#include "baselib/xdr/rusage_xdr.h"
#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/codec/codec_conventions.h"
#include "batchlib/codec/msg_size.h"

// Moves small job records between memory and an XDR stream, with one routine per record that
// encodes, decodes or frees according to x_op. A decode clears the pointers it will fill, then
// reads the fields in the order the encoder writes them, since nothing on the wire names a field.
// The header version or the peer's version decides which fields travel or how a name is spelled.
// Counted arrays are allocated once their count has been checked, and a failed decode of the
// virtual-machine record hands the record to freeTimedStrLists.
bool_t xdr_rsvResEnt(XDR *xdrs, rsvResEnt *ent, ZQVHeader *) {
    if (xdrs == nullptr || ent == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        std::free(ent->resName);
        ent->resName = nullptr;
        std::free(ent->amounts);
        ent->amounts = nullptr;
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding) {
        // The old amounts are released before the pointer is cleared, so on entry to a decode
        // amounts must be null or a heap block the record owns.
        std::free(ent->amounts);
        ent->amounts = nullptr;
        ent->resName = nullptr;
    } else {
        // A peer before version 26 knows the resource as "slot"; the target
        // is the encoding peer version (below 1: none set).
        const int target = peerProtocolVersion;
        // Writing a terminator at index 4 cuts "slots" to "slot" in the record's own buffer, so
        // the name must be writable. With target 25 the cut is made; with 26, or with 0 for no
        // target, the full name goes out.
        if (target >= 1 && target < 26 && ent->resName != nullptr &&
            std::strcmp(ent->resName, "slots") == 0)
            ent->resName[4] = '\0';
    }
    if (!xdr_dynString(xdrs, &ent->resName) || !xdrInt_(xdrs, &ent->numHosts) ||
        !xdrInt_(xdrs, &ent->shared))
        return FALSE;
    if (decoding) {
        const int n = ent->numHosts;
        // An amount takes 4 bytes on the wire, so a count of 1000 needs 4000 bytes. On refusal
        // numHosts goes back to 0, so it does not count entries of an array that was not
        // allocated.
        if (n < 0 || !codecCountOk_(xdrs, n, 4)) {
            ent->numHosts = 0;
            return FALSE;
        }
        bool noMem = false;
        ent->amounts = codecCallocArray_<float>(xdrs, n, 4, &noMem);
        // A count of 0 is valid and may leave amounts null; null means a failed allocation only
        // when the count is positive.
        if (n > 0 && ent->amounts == nullptr) {
            ent->numHosts = 0;
            return FALSE;
        }
    } else if (ent->numHosts > 0 && ent->amounts == nullptr) {
        return FALSE;
    }
    for (int i = 0; i < ent->numHosts; i++) {
        if (!xdr_float(xdrs, &ent->amounts[i]))
            return FALSE;
    }
    return TRUE;
}

// Sends each amount as a 32-bit word and again as a 64-bit pair at the end, announced by
// JRU_HDR_MEM64. For mem 3000000000 the word is 0 and the pair carries the full value, which
// replaces the word on decode.
bool_t xdr_jRusageItem(XDR *xdrs, jRusageItem *item, ZQVHeader *hdr) {
    if (xdrs == nullptr || item == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        std::free(item->hostName);
        item->hostName = nullptr;
        return xdr_PKVPs(xdrs, &item->params, hdr);
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding) {
        item->hostName = nullptr;
        item->params = PKVPs{};
    } else if (hdr != nullptr) {
        hdr->reserved0 = static_cast<std::uint16_t>(hdr->reserved0 | JRU_HDR_MEM64);
    }
    if (!xdr_dynString(xdrs, &item->hostName))
        return FALSE;
    // The 32-bit amounts; one that does not fit travels as 0 here.
    int mem = item->mem <= INT32_MAX ? static_cast<int>(item->mem) : 0;
    int swap = item->swap <= INT32_MAX ? static_cast<int>(item->swap) : 0;
    if (!xdrInt_(xdrs, &mem) || !xdrInt_(xdrs, &swap))
        return FALSE;
    if (decoding) {
        item->mem = mem;
        item->swap = swap;
    }
    // utime and stime travel split: the low halves here, the high halves after the params. Neither
    // time is complete until both calls have run.
    if (!xdr_rusage_time_low_half(xdrs, &item->utime, hdr) ||
        !xdr_rusage_time_low_half(xdrs, &item->stime, hdr))
        return FALSE;
    if (codecVersion_(hdr) >= 24 && !xdr_PKVPs(xdrs, &item->params, hdr))
        return FALSE;
    if (!xdr_rusage_time_high_half(xdrs, &item->utime, hdr) ||
        !xdr_rusage_time_high_half(xdrs, &item->stime, hdr))
        return FALSE;
    // A decoder without the header bit keeps the 32-bit values stored above. Reading the pairs
    // unannounced would consume bytes that belong to whatever follows the item.
    if (!decoding || (hdr != nullptr && (hdr->reserved0 & JRU_HDR_MEM64) != 0)) {
        if (!xdr_int64Pair(xdrs, &item->mem) || !xdr_int64Pair(xdrs, &item->swap))
            return FALSE;
    }
    return TRUE;
}

bool_t xdr_intStrEnt(XDR *xdrs, intStrEnt *ent, ZQVHeader *) {
    if (xdrs == nullptr || ent == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        std::free(ent->networkId);
        ent->networkId = nullptr;
        return TRUE;
    }
    // Cleared before the first read, so if windows fails to decode the record does not keep a
    // stale pointer for a later free.
    if (xdrs->x_op == XDR_DECODE)
        ent->networkId = nullptr;
    return xdrInt_(xdrs, &ent->windows) && xdr_dynString(xdrs, &ent->networkId);
}

void freeTimedStrLists(timedStrLists *rec) {
    if (rec == nullptr)
        return;
    // A null array is skipped whatever its count, and free accepts null texts, so a half-decoded
    // record can be released here too.
    for (int i = 0; rec->vmHosts != nullptr && i < rec->numVmHosts; i++) {
        std::free(rec->vmHosts[i]);
    }
    std::free(rec->vmHosts);
    for (int i = 0; rec->hostList2 != nullptr && i < rec->numHostList2; i++) {
        std::free(rec->hostList2[i]);
    }
    std::free(rec->hostList2);
    std::free(rec->provisionReq);
    std::free(rec);
}

namespace {

// A counted name list: decode allocates it; on a failing name the count
// becomes the names read so far.
bool codeNames(XDR *xdrs, int *count, char ***names) {
    if (*count <= 0)
        return true;
    if (xdrs->x_op == XDR_DECODE) {
        bool noMem = false;
        *names = codecCallocArray_<char *>(xdrs, *count, 4, &noMem);
        if (*names == nullptr) {
            *count = 0;
            return false;
        }
    } else if (*names == nullptr) {
        return false;
    }
    for (int i = 0; i < *count; i++) {
        // A decode that fails at i = 2 leaves a count of 2, for names 0 and 1, so a release walks
        // just the names that arrived.
        if (!xdr_dynString(xdrs, &(*names)[i])) {
            if (xdrs->x_op == XDR_DECODE)
                *count = i;
            return false;
        }
    }
    return true;
}

}  // namespace

bool_t xdr_timedStrLists(XDR *xdrs, timedStrLists *rec, ZQVHeader *hdr) {
    if (xdrs == nullptr || rec == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeTimedStrLists(rec);
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding) {
        rec->numVmHosts = 0;
        rec->vmHosts = nullptr;
        rec->numHostList2 = 0;
        rec->hostList2 = nullptr;
        // Before version 25 a decode reads no bytes for this record and reports success with both
        // lists empty.
        if (codecVersion_(hdr) < 25)
            return TRUE;
        rec->provisionReq = nullptr;
    }
    // The counts go through locals, so during a decode the record's own counts stay 0 until the
    // matching array is about to be read. The wire holds both counts, then provisionReq, then the
    // two name lists.
    int numVm = rec->numVmHosts;
    int num2 = rec->numHostList2;
    bool ok = xdrInt_(xdrs, &rec->flags) && xdr_time_t(xdrs, &rec->eventTime) &&
              xdr_time_t(xdrs, &rec->imageSaveTime) && xdrInt_(xdrs, &numVm) &&
              xdrInt_(xdrs, &num2);
    if (ok && decoding) {
        // The counts are kept only once their names arrive.
        ok = numVm >= 0 && num2 >= 0;
    }
    ok = ok && xdr_dynString(xdrs, &rec->provisionReq);
    if (ok && decoding)
        rec->numVmHosts = numVm;
    ok = ok && codeNames(xdrs, &rec->numVmHosts, &rec->vmHosts);
    if (ok && decoding)
        rec->numHostList2 = num2;
    ok = ok && codeNames(xdrs, &rec->numHostList2, &rec->hostList2);
    // Only a decode frees the record; after a failed encode it still belongs to the caller.
    if (!ok && decoding) {
        freeTimedStrLists(rec);
        return FALSE;
    }
    return ok ? TRUE : FALSE;
}

// Uses the same null-array guard as freeTimedStrLists, so a record with a count but no array can
// still be sized.
int xdrsize_timedStrLists(const timedStrLists *rec) {
    if (rec == nullptr)
        return 0;
    int size = 88 + codecStrCost_(rec->provisionReq) + 4;
    for (int i = 0; rec->vmHosts != nullptr && i < rec->numVmHosts; i++) {
        size += codecStrCost_(rec->vmHosts[i]);
    }
    size += 4;
    for (int i = 0; rec->hostList2 != nullptr && i < rec->numHostList2; i++) {
        size += codecStrCost_(rec->hostList2[i]);
    }
    return size;
}
