// The advance-reservation requests and the reservation command record on
// the wire.
#include "batchlib/codec/rsv_request_xdr.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "baselib/xdr/auth_xdr.h"
#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/codec/codec_conventions.h"
#include "batchlib/codec/counted_lists.h"
#include "batchlib/codec/queue_elem_xdr.h"

namespace {

// Bit 0x1 of reserved0 announces the parameter list of an add request, bit
// 0x2 the options record of a remove request.
constexpr unsigned RSV_HDR_PARAMS = 0x1;
constexpr unsigned RSV_HDR_DEL_OPTIONS = 0x2;

// The least wire bytes of an event: its type and flag.
constexpr unsigned RSV_EVENT_MIN = 8;

// Shared by free mode and a failed decode. It leaves execCmd alone, since the request does not own
// it, and does not clear the plain integers; the decoder resets those itself.
void freeAddReqMembers(rsvAddReq *req) {
    codecFreeText_(&req->name);
    codecFreeStrs_(&req->numAskedHosts, &req->askedHosts);
    codecFreeText_(&req->resReq);
    codecFreeText_(&req->timeWindow);
    codecFreeText_(&req->desc);
    codecFreeText_(&req->rsvName);
    codecFreeText_(&req->rsvUnit);
    if (req->kvs != nullptr) {
        freePKVPs(req->kvs);
        std::free(req->kvs);
        req->kvs = nullptr;
    }
}

// The parameter list a decode stores when none travels: count 0, text "".
PKVPs *emptyParams() {
    auto *kvs = static_cast<PKVPs *>(std::calloc(1, sizeof(PKVPs)));
    if (kvs == nullptr)
        return nullptr;
    kvs->text = strdup("");
    if (kvs->text == nullptr) {
        std::free(kvs);
        return nullptr;
    }
    return kvs;
}

// The versioned tail of an add request: description and name, unit,
// parameters.
bool addReqTail(XDR *xdrs, rsvAddReq *req, ZQVHeader *hdr) {
    // Encoder and decoder must test the same version, as nothing on the wire says which texts
    // follow. At version 25 the description and name travel and a decode sets the unit to ""; at
    // 19 none of the three travels and a decode leaves the first two null.
    const bool decode = xdrs->x_op == XDR_DECODE;
    const int version = codecVersion_(hdr);
    if (version >= 20 &&
        (!xdr_var_string2(xdrs, &req->desc) || !xdr_var_string2(xdrs, &req->rsvName)))
        return false;
    if (version >= 30) {
        if (!xdr_var_string2(xdrs, &req->rsvUnit))
            return false;
    } else if (decode && (req->rsvUnit = strdup("")) == nullptr) {
        zjqerrno = ZJQE_NO_MEM;
        return false;
    }
    return rsvParamsXdr_(xdrs, &req->kvs, hdr);
}

}  // namespace

// Free mode is not handled here: whatever is not a decode takes the encoder's path, so callers
// deal with XDR_FREE first.
bool rsvParamsXdr_(XDR *xdrs, PKVPs **kvs, ZQVHeader *hdr) {
    const bool decode = xdrs->x_op == XDR_DECODE;
    if (!decode)
        codecMarkFlagField_(hdr, RSV_HDR_PARAMS);
    // Asked after the encoder's mark, so both directions decide by the same test. The mark changes
    // hdr while the body is being encoded, so at version 34 the header has to go out after this
    // call for the peer to see the bit.
    const bool travels = codecHasFlagField_(hdr, RSV_HDR_PARAMS);
    if (!decode)
        return !travels || (*kvs != nullptr && xdr_PKVPs(xdrs, *kvs, hdr));
    // *kvs must be null or a heap list on entry, since whatever it points to is freed.
    // xdr_rsvAddReq clears the record first, so there it is null.
    if (*kvs != nullptr) {
        freePKVPs(*kvs);
        std::free(*kvs);
    }
    *kvs = travels ? static_cast<PKVPs *>(std::calloc(1, sizeof(PKVPs))) : emptyParams();
    if (*kvs == nullptr) {
        zjqerrno = ZJQE_NO_MEM;
        return false;
    }
    return !travels || xdr_PKVPs(xdrs, *kvs, hdr);
}

// The descriptor drives coding, sizing and release alike, so a new member needs its row here. The
// row with index -1 ends the table and carries the record size.
const STRUCTINFO rsvDelOptionsInfo[] = {
    {0, "options", static_cast<int>(offsetof(rsvDelOptions, options)), FIELDTYPE_ELEM,
     &fieldTypeTable[FTI_INT], nullptr},
    {-1, nullptr, static_cast<int>(sizeof(rsvDelOptions)), FIELDTYPE_END, nullptr, nullptr},
};

bool_t xdr_rsvAddReq(XDR *xdrs, rsvAddReq *req, ZQVHeader *hdr) {
    if (xdrs == nullptr || req == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeAddReqMembers(req);
        return TRUE;
    }
    const bool decode = xdrs->x_op == XDR_DECODE;
    // The count goes through a local. On decode the member stays 0 until codecArrayFor_ gets it
    // together with the array, so a failure before that leaves no count without an array.
    int numHosts = req->numAskedHosts;
    if (decode) {
        // execCmd does not travel, so its pointer is carried over the reset. The other pointers
        // are overwritten without a release; a caller that reuses a record frees it first.
        rsvExecCmd *kept = req->execCmd;
        *req = rsvAddReq{};
        req->execCmd = kept;
    }
    bool ok =
        xdr_int(xdrs, &req->options) && xdr_var_string2(xdrs, &req->name) &&
        xdr_int(xdrs, &req->procRange.min) && xdr_int(xdrs, &req->procRange.max) &&
        xdr_int(xdrs, &numHosts) &&
        codecArrayFor_(xdrs, numHosts, CODEC_STR_MIN, &req->askedHosts, &req->numAskedHosts) &&
        codecStrings_(xdrs, numHosts, req->askedHosts) && xdr_var_string2(xdrs, &req->resReq) &&
        xdr_var_string2(xdrs, &req->timeWindow) && addReqTail(xdrs, req, hdr);
    // The second reset also clears the integers already read, so a failed decode leaves an empty
    // request that still has the caller's execCmd.
    if (!ok && decode) {
        freeAddReqMembers(req);
        rsvExecCmd *kept = req->execCmd;
        *req = rsvAddReq{};
        req->execCmd = kept;
    }
    return ok ? TRUE : FALSE;
}

void freeRsvOptions(rsvDelOptions *options) {
    if (options == nullptr)
        return;
    freeComplex(options, rsvDelOptionsInfo);
    std::free(options);
}

bool_t xdr_rsvDelReq(XDR *xdrs, rsvDelReq *req, ZQVHeader *hdr) {
    if (xdrs == nullptr || req == nullptr)
        return FALSE;
    auto release = [req] {
        codecFreeText_(&req->rsvId);
        freeRsvOptions(req->options);
        req->options = nullptr;
    };
    if (xdrs->x_op == XDR_FREE) {
        release();
        return TRUE;
    }
    const bool decode = xdrs->x_op == XDR_DECODE;
    if (decode)
        *req = rsvDelReq{};
    if (!xdr_dynString(xdrs, &req->rsvId))
        return FALSE;
    if (!decode)
        codecMarkFlagField_(hdr, RSV_HDR_DEL_OPTIONS);
    if (!codecHasFlagField_(hdr, RSV_HDR_DEL_OPTIONS))
        return TRUE;
    if (decode) {
        req->options = static_cast<rsvDelOptions *>(std::calloc(1, sizeof(rsvDelOptions)));
        if (req->options == nullptr)
            zjqerrno = ZJQE_NO_MEM;
    }
    // One test for three failures: an encoder without a record, a decode that got no memory, and a
    // failed read or write. The release is for decode alone, as an encoder's record belongs to the
    // caller.
    if (req->options == nullptr || !xdr_complex(xdrs, req->options, rsvDelOptionsInfo)) {
        if (decode)
            release();
        return FALSE;
    }
    return TRUE;
}

bool_t xdr_rsvModReq(XDR *xdrs, rsvModReq *req, ZQVHeader *hdr) {
    if (xdrs == nullptr || req == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        xdr_rsvModPart(xdrs, req, hdr);
        return xdr_rsvAddReq(xdrs, &req->addReq, hdr);
    }
    const bool decode = xdrs->x_op == XDR_DECODE;
    // Just the two texts are cleared. xdr_rsvAddReq resets addReq itself and has to find the
    // caller's execCmd there, which zeroing the whole request would lose.
    if (decode) {
        req->rsvId = nullptr;
        req->modText = nullptr;
    }
    if (!xdr_arrayElement(xdrs, req, hdr, xdr_rsvModPart) ||
        !xdr_arrayElement(xdrs, &req->addReq, hdr, xdr_rsvAddReq)) {
        // The add request releases itself when its own decode fails.
        if (decode)
            xdr_freeWith_(xdr_rsvModPart, req, hdr);
        return FALSE;
    }
    return TRUE;
}

bool_t xdr_rsvExecCmd(XDR *xdrs, rsvExecCmd **cmd, ZQVHeader *) {
    if (xdrs == nullptr || cmd == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE)
        return freeRsvExecCmd(cmd) == 0 ? TRUE : FALSE;
    const bool decode = xdrs->x_op == XDR_DECODE;
    int n = 0;
    // A record without an event array is sent as count 0, whatever numEvents says, and its command
    // is not sent either.
    if (!decode && *cmd != nullptr && (*cmd)->events != nullptr)
        n = (*cmd)->numEvents;
    if (decode)
        *cmd = nullptr;
    if (n < 0 || !xdr_int(xdrs, &n))
        return FALSE;
    if (n == 0)
        return TRUE;
    rsvExecCmd *rec = *cmd;
    if (decode) {
        if (!codecCountOk_(xdrs, n, RSV_EVENT_MIN))
            return FALSE;
        rec = static_cast<rsvExecCmd *>(std::calloc(1, sizeof(rsvExecCmd)));
        bool noMem = false;
        if (rec != nullptr)
            rec->events = codecCallocArray_<rsvExecEvent>(xdrs, n, RSV_EVENT_MIN, &noMem);
        // If rec exists here its events are null, so rec is all there is to free; *cmd is still
        // null because it is assigned once both allocations stand.
        if (rec == nullptr || rec->events == nullptr) {
            std::free(rec);
            zjqerrno = ZJQE_NO_MEM;
            return FALSE;
        }
        // Set before the first event is read: on a later failure freeRsvExecCmd gets the full
        // count, and events not yet reached are still zero, with no shift.
        rec->numEvents = n;
        *cmd = rec;
    }
    bool ok = xdr_dynString(xdrs, &rec->command);
    for (int i = 0; ok && i < n; i++) {
        rsvExecEvent &ev = rec->events[i];
        // On encode the locals carry the record's values, on decode they receive the wire's. Type
        // 3 with flag 0 passes the test below, type 3 with flag 1 fails it.
        int type = ev.type;
        int hasShift = ev.hasShift;
        // A shift belongs to a pre or a post event only; checked before the
        // flag is stored, so the release never meets a bad shifted event.
        ok = xdr_int(xdrs, &type) && xdr_int(xdrs, &hasShift) &&
             (hasShift == 0 || type == 1 || type == 2);
        if (!ok)
            break;
        if (decode) {
            ev.type = type;
            ev.hasShift = hasShift;
        }
        if (hasShift == 0)
            continue;
        if (decode && (ev.shift = static_cast<int *>(std::calloc(1, sizeof(int)))) == nullptr) {
            zjqerrno = ZJQE_NO_MEM;
            ok = false;
            break;
        }
        // An encoder whose event has the flag but no shift fails here instead of reading through
        // null.
        ok = ev.shift != nullptr && xdr_int(xdrs, ev.shift);
    }
    if (!ok && decode)
        freeRsvExecCmd(cmd);
    return ok ? TRUE : FALSE;
}

// ---- Sizes ----

int xdrsize_rsvAddReq(const rsvAddReq *req) {
    if (req == nullptr)
        return 0;
    // 16 covers four integers: options, minimum, maximum and host count. The tail's texts are
    // counted whatever the version, so the bound also holds for an older peer that gets fewer of
    // them.
    int size = 16 + codecStrCost_(req->name) +
               codecStrCosts_(req->numAskedHosts, req->askedHosts, 0) + codecStrCost_(req->resReq) +
               codecStrCost_(req->timeWindow) + codecStrCost_(req->desc) +
               codecStrCost_(req->rsvName) + codecStrCost_(req->rsvUnit);
    return size + xdrsize_PKVPs(req->kvs);
}

int xdrsize_rsvDelReq(const rsvDelReq *req) {
    if (req == nullptr)
        return 0;
    int size = codecStrCost_(req->rsvId);
    if (req->options != nullptr)
        size += xdrsize_complex(req->options, rsvDelOptionsInfo);
    return size;
}

int xdrsize_rsvModReq(const rsvModReq *req) {
    if (req == nullptr)
        return 0;
    // A null text gets a fixed allowance instead of a computed cost: 140 for modText, 12 for
    // rsvId.
    return xdrsize_rsvAddReq(&req->addReq) +
           (req->modText != nullptr ? codecStrCost_(req->modText) + 128 : 140) +
           (req->rsvId != nullptr ? codecStrCost_(req->rsvId) : 12);
}

int xdrsize_rsvExecCmd(const rsvExecCmd *cmd) {
    // A missing record still travels as its count.
    if (cmd == nullptr)
        return 4;
    // 8 is an event's type and flag, 4 the event count. Three events of which one is shifted give
    // the command's cost plus 24, 4 and 4.
    int size = codecStrCost_(cmd->command) + 8 * cmd->numEvents + 4;
    for (int i = 0; cmd->events != nullptr && i < cmd->numEvents; i++) {
        const rsvExecEvent &ev = cmd->events[i];
        if (ev.hasShift && (ev.type == 1 || ev.type == 2))
            size += 4;
    }
    return size;
}
