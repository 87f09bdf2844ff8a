// Resource-limit items, resource sets, named sets and usage lists on the
// wire, with their release and size routines.
#include "batchlib/codec/limit_rsrc_xdr.h"

#include <cstdlib>
#include <cstring>

#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/codec/codec_conventions.h"
#include "batchlib/codec/counted_lists.h"
#include "batchlib/codec/msg_size.h"

namespace {

// The least an item takes in its set: the element's length word, the name's
// length word, the number, the type and a value word.
constexpr unsigned LIM_RSRC_ITEM_MIN_WIRE = 20;
// The least a named set takes in a list: the element's length word, the
// name's length word and the set's count.
constexpr unsigned LIM_RSRC_NAMED_MIN_WIRE = 12;

// The version from which a usage list carries its further integer.
constexpr int LIM_RSRC_EXTRA_VERSION = 24;

void limRsrcLogFailed(const char *routine, const char *step) {
    logMessage(LOG_ERR, "%s: %s() failed.", routine, step);
}

void limRsrcLogElemFailed(const char *routine, const char *step, const char *what) {
    logMessage(LOG_ERR, "%s: %s() failed, %s.", routine, step, what);
}

void limRsrcLogNull(const char *routine) {
    if ((logClassMask & LC_COMM) != 0)
        logMessage(LOG_DEBUG, "%s: Input entry is NULL.", routine);
}

// Releases the name and the set of a named set, clearing both.
void limRsrcFreeNamedSet(Limit_RL_RsrcUsageItem *item) {
    std::free(item->name);
    item->name = nullptr;
    if (item->resourceSet != nullptr) {
        free_Limit_RL_ResourceSet(item->resourceSet);
        std::free(item->resourceSet);
        item->resourceSet = nullptr;
    }
}

// Releases every named set of a list and the array, leaving the list empty.
template <class List>
void limRsrcFreeItems(List *list) {
    codecFreeElems_(&list->count, &list->item, xdr_Limit_RL_RsrcUsageItem, nullptr);
}

// The names a counted array's codec logs its failures with.
struct LimRsrcSteps {
    const char *routine;
    const char *countStep;
    const char *elemStep;
    const char *what;
};

// The count, then each element in its length-prefixed frame, of a set or a
// list.  Decode stores the count with its array; a failed decode releases
// the elements read and the array.
template <class T>
bool limRsrcCounted(XDR *xdrs, ZQVHeader *hdr, int *stored, T **array,
                    bool_t (*proc)(XDR *, T *, ZQVHeader *), unsigned minWire,
                    const LimRsrcSteps &steps) {
    const bool decoding = xdrs->x_op == XDR_DECODE;
    int count = *stored;
    if (decoding) {
        *stored = 0;
        *array = nullptr;
    }
    if (!xdr_int(xdrs, &count) || !codecCountOk_(xdrs, count, minWire)) {
        limRsrcLogFailed(steps.routine, steps.countStep);
        return false;
    }
    if (decoding && count > 0) {
        *array = static_cast<T *>(std::calloc(static_cast<std::size_t>(count), sizeof(T)));
        if (*array == nullptr) {
            zjqerrno = ZJQE_NO_MEM;
            limRsrcLogFailed(steps.routine, "calloc");
            return false;
        }
        *stored = count;
    }
    if (count > 0 && *array == nullptr) {
        limRsrcLogElemFailed(steps.routine, steps.elemStep, steps.what);
        return false;
    }
    for (int i = 0; i < count; i++) {
        if (!xdr_arrayElement(xdrs, &(*array)[i], hdr, proc)) {
            limRsrcLogElemFailed(steps.routine, steps.elemStep, steps.what);
            if (decoding)
                codecFreeElems_(stored, array, proc, hdr);
            return false;
        }
    }
    return true;
}

// The count and the named sets of either list form.  Decode zeroes the list
// first.
template <class List>
bool limRsrcUsageItems(XDR *xdrs, List *list, ZQVHeader *hdr, const char *routine) {
    if (xdrs->x_op == XDR_FREE) {
        limRsrcFreeItems(list);
        return true;
    }
    if (xdrs->x_op == XDR_DECODE)
        *list = List{};
    return limRsrcCounted(xdrs, hdr, &list->count, &list->item, xdr_Limit_RL_RsrcUsageItem,
                          LIM_RSRC_NAMED_MIN_WIRE,
                          {routine, "xdr_INT32", "xdr_arrayElement", "item"});
}

// Per named set its estimate and the element's length word, of either list
// form.
template <class List>
int limRsrcUsageSize(const List *list) {
    if (list == nullptr)
        return -1;
    int sum = 4;
    for (int i = 0; list->item != nullptr && i < list->count; i++)
        sum += xdrsize_Limit_RL_RsrcUsageItem(&list->item[i]) + 4;
    return (sum & ~3) + 8;
}

}  // namespace

void free_Limit_RsrcInfo(Limit_RsrcInfo *item) {
    if (item == nullptr)
        return;
    std::free(item->name);
    item->name = nullptr;
    if (item->type == LIMIT_RSRC_STRING) {
        std::free(item->value.sval);
        item->value.sval = nullptr;
    }
}

void free_Limit_RL_ResourceSet(Limit_RL_ResourceSet *set) {
    if (set == nullptr)
        return;
    for (int i = 0; set->resourceV != nullptr && i < set->count; i++)
        free_Limit_RsrcInfo(&set->resourceV[i]);
    std::free(set->resourceV);
    set->resourceV = nullptr;
    set->count = 0;
}

bool_t xdr_Limit_RsrcInfo(XDR *xdrs, Limit_RsrcInfo *item, ZQVHeader *) {
    static const char routine[] = "xdr_Limit_RsrcInfo";
    if (xdrs == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        free_Limit_RsrcInfo(item);
        return TRUE;
    }
    if (item == nullptr)
        return FALSE;
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding)
        *item = Limit_RsrcInfo{};
    // An unknown type fails without a message (step null).
    auto fail = [&](const char *step) {
        if (step != nullptr)
            limRsrcLogFailed(routine, step);
        if (decoding)
            free_Limit_RsrcInfo(item);
        return FALSE;
    };
    if (!xdr_dynString(xdrs, &item->name) || !xdr_int(xdrs, &item->number) ||
        !xdr_enum(xdrs, reinterpret_cast<enum_t *>(&item->type)))
        return fail("xdr_STRING");
    switch (item->type) {
        case LIMIT_RSRC_BOOLEAN:
            return xdr_bool(xdrs, &item->value.bval) ? TRUE : fail("xdr_BOOL");
        case LIMIT_RSRC_FLOAT:
            return xdr_float(xdrs, &item->value.fval) ? TRUE : fail("xdr_FLOAT32");
        case LIMIT_RSRC_STRING:
            return xdr_dynString(xdrs, &item->value.sval) ? TRUE : fail("xdr_STRING");
        default:
            return fail(nullptr);
    }
}

bool_t xdr_Limit_RL_ResourceSet(XDR *xdrs, Limit_RL_ResourceSet *set, ZQVHeader *hdr) {
    static const char routine[] = "xdr_Limit_RL_ResourceSet";
    if (xdrs == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        free_Limit_RL_ResourceSet(set);
        return TRUE;
    }
    if (set == nullptr)
        return FALSE;
    return limRsrcCounted(xdrs, hdr, &set->count, &set->resourceV, xdr_Limit_RsrcInfo,
                          LIM_RSRC_ITEM_MIN_WIRE,
                          {routine, "xdr_int", "xdr_CoreArrayElement", "resourceV"})
               ? TRUE
               : FALSE;
}

bool_t xdr_Limit_RL_RsrcUsageItem(XDR *xdrs, Limit_RL_RsrcUsageItem *item, ZQVHeader *hdr) {
    if (xdrs == nullptr || item == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        limRsrcFreeNamedSet(item);
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding) {
        *item = Limit_RL_RsrcUsageItem{};
        item->resourceSet =
            static_cast<Limit_RL_ResourceSet *>(std::calloc(1, sizeof(Limit_RL_ResourceSet)));
        if (item->resourceSet == nullptr) {
            zjqerrno = ZJQE_NO_MEM;
            return FALSE;
        }
    }
    if (xdr_dynString(xdrs, &item->name) && xdr_Limit_RL_ResourceSet(xdrs, item->resourceSet, hdr))
        return TRUE;
    if (decoding)
        limRsrcFreeNamedSet(item);
    return FALSE;
}

bool_t xdr_Limit_RL_RsrcUsage(XDR *xdrs, Limit_RL_RsrcUsage *list, ZQVHeader *hdr) {
    static const char routine[] = "xdr_Limit_RL_RsrcUsage";
    if (xdrs == nullptr || list == nullptr)
        return FALSE;
    if (!limRsrcUsageItems(xdrs, list, hdr, routine))
        return FALSE;
    if (xdrs->x_op == XDR_FREE)
        return TRUE;
    const bool decoding = xdrs->x_op == XDR_DECODE;
    // The decoder follows the message; the encoder follows the peer the
    // reply answers, which only the daemon side ever sets.
    const int version = decoding ? codecVersion_(hdr) : replyPeerHeader.version;
    if (version < LIM_RSRC_EXTRA_VERSION)
        return TRUE;
    if (!xdr_int(xdrs, &list->extra)) {
        limRsrcLogFailed(routine, "xdr_INT32");
        if (decoding)
            limRsrcFreeItems(list);
        return FALSE;
    }
    return TRUE;
}

bool_t xdr_Limit_RL_RsrcUsage_GB(XDR *xdrs, Limit_RL_RsrcUsage_GB *list, ZQVHeader *hdr) {
    if (xdrs == nullptr || list == nullptr)
        return FALSE;
    return limRsrcUsageItems(xdrs, list, hdr, "xdr_Limit_RL_RsrcUsage_GB") ? TRUE : FALSE;
}

int xdrsize_Core_RsrcInfo(const Limit_RsrcInfo *item) {
    if (item == nullptr) {
        limRsrcLogNull("xdrsize_Core_RsrcInfo");
        return 0;
    }
    const int name = codecStrCost_(item->name);
    switch (item->type) {
        case LIMIT_RSRC_BOOLEAN:
        case LIMIT_RSRC_FLOAT:
            return (name + 16) & ~3;
        case LIMIT_RSRC_STRING:
            if (item->value.sval == nullptr)
                return ((name + 16) & ~3) + 4;
            return (name & ~3) + 20 +
                   static_cast<int>((std::strlen(item->value.sval) + 1) & ~std::size_t{3});
        default:
            return (name + 12) & ~3;
    }
}

int xdrsize_Limit_RL_ResourceSet(const Limit_RL_ResourceSet *set) {
    if (set == nullptr) {
        limRsrcLogNull("xdrsize_Limit_RL_ResourceSet");
        return 0;
    }
    int sum = 4;
    for (int i = 0; set->resourceV != nullptr && i < set->count; i++)
        sum += xdrsize_Core_RsrcInfo(&set->resourceV[i]) + 4;
    return (sum & ~3) + 4;
}

int xdrsize_Limit_RL_RsrcUsageItem(const Limit_RL_RsrcUsageItem *item) {
    if (item == nullptr)
        return -1;
    return ((codecStrCost_(item->name) + xdrsize_Limit_RL_ResourceSet(item->resourceSet)) & ~3) +
           12;
}

int xdrsize_Limit_RL_RsrcUsage(const Limit_RL_RsrcUsage *list) {
    return limRsrcUsageSize(list);
}

int xdrsize_Limit_RL_RsrcUsage(const Limit_RL_RsrcUsage_GB *list) {
    return limRsrcUsageSize(list);
}
