// The key/value extension of a job's usage record through the descriptor
// engine, with the reserved memory and swap keys.
#include "batchlib/codec/job_usage_kv.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "batchlib/codec/complex_repeat.h"
#include "batchlib/codec/job_decode_reader.h"

namespace {

const STRUCTINFO jruKVPEntInfo[] = {
    {0, "key", static_cast<int>(offsetof(keyVal, key)), FIELDTYPE_ELEM, &fieldTypeTable[FTI_STRING],
     nullptr},
    {1, "value", static_cast<int>(offsetof(keyVal, value)), FIELDTYPE_ELEM,
     &fieldTypeTable[FTI_STRING], nullptr},
    {-1, nullptr, static_cast<int>(sizeof(keyVal)), FIELDTYPE_END, nullptr, nullptr},
};

// The decimal value of a reserved pair, saturated to the 32-bit member.
std::int32_t foldAmount(const char *text, std::int32_t current) {
    if (text == nullptr)
        return current;
    errno = 0;
    char *end = nullptr;
    long long v = std::strtoll(text, &end, 10);
    if (end == text || errno == ERANGE)
        return current;
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

// True when an amount does not fit a 32-bit word; the usage members are
// 32-bit today, so only a wider member ever needs the reserved pairs.
template <class T>
bool above32(T v) {
    if constexpr (sizeof(T) > 4)
        return v > INT32_MAX;
    else
        return false;
}

// The bound reader's kept list (mostly the same empty list job after job:
// see complex_repeat.h), or null.
complexRepeat *usageKvRepeat() {
    jobDecodeReader *rd = codecReader_();
    return rd != nullptr ? &rd->usageKvRepeat : nullptr;
}

// xdr_complex on the list, through the bound reader's kept list if any.
bool_t codeKeptList(XDR *xdrs, jruKVPList *list) {
    complexRepeat *keep = usageKvRepeat();
    return keep != nullptr ? xdr_complexRepeat_(xdrs, list, jruKVPInfo, keep)
                           : xdr_complex(xdrs, list, jruKVPInfo);
}

}  // namespace

const STRUCTINFO jruKVPInfo[] = {
    {0, "numKVP", static_cast<int>(offsetof(jruKVPList, numKVP)), FIELDTYPE_ELEM,
     &fieldTypeTable[FTI_INT], nullptr},
    {1, "array", static_cast<int>(offsetof(jruKVPList, array)), 0, nullptr, jruKVPEntInfo},
    {-1, nullptr, static_cast<int>(sizeof(jruKVPList)), FIELDTYPE_END, nullptr, nullptr},
};

bool_t xdr_jruKVPList(XDR *xdrs, jruKVPList *list, ZQVHeader *) {
    if (xdrs == nullptr || list == nullptr)
        return FALSE;
    return xdr_complex(xdrs, list, jruKVPInfo);
}

int xdrsize_jruKVPList(jruKVPList *list) {
    if (list == nullptr)
        return 0;
    int size = xdrsize_complex(list, jruKVPInfo);
    return size < 0 ? 0 : size;
}

int xdrsize_jruKVP(jruKVPList *list) {
    return xdrsize_jruKVPList(list) + 512;
}

bool_t xdr_jruKVP(XDR *xdrs, jRusage *usage, jruKVPList *list, ZQVHeader *hdr) {
    if (xdrs == nullptr || usage == nullptr || list == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE)
        return codeKeptList(xdrs, list);

    if (xdrs->x_op == XDR_ENCODE) {
        // The reserved pairs travel in a temporary list that borrows the
        // caller's pairs, so the caller's list is never changed.
        std::vector<keyVal> pairs;
        if (list->numKVP > 0 && list->array != nullptr)
            pairs.assign(list->array, list->array + list->numKVP);
        std::string mem = std::to_string(static_cast<long long>(usage->mem));
        std::string swap = std::to_string(static_cast<long long>(usage->swap));
        if (above32(usage->mem))
            pairs.push_back({const_cast<char *>(JRU_MEM_KEY), mem.data()});
        if (above32(usage->swap))
            pairs.push_back({const_cast<char *>(JRU_SWAP_KEY), swap.data()});
        jruKVPList out{static_cast<int>(pairs.size()), pairs.empty() ? nullptr : pairs.data()};
        return xdr_jruKVPList(xdrs, &out, hdr);
    }

    jruKVPList in{};
    if (!codeKeptList(xdrs, &in))
        return FALSE;
    int kept = 0;
    for (int i = 0; i < in.numKVP; i++) {
        keyVal &p = in.array[i];
        const bool isMem = p.key != nullptr && std::strcmp(p.key, JRU_MEM_KEY) == 0;
        const bool isSwap = p.key != nullptr && std::strcmp(p.key, JRU_SWAP_KEY) == 0;
        if (isMem || isSwap) {
            if (isMem)
                usage->mem = foldAmount(p.value, usage->mem);
            else
                usage->swap = foldAmount(p.value, usage->swap);
            std::free(p.key);
            std::free(p.value);
            continue;
        }
        in.array[kept++] = p;
    }
    in.numKVP = kept;
    if (kept == 0) {
        std::free(in.array);
        in.array = nullptr;
    }
    *list = in;
    return TRUE;
}

bool_t xdr_jruKVP(XDR *xdrs, jRusage *usage, ZQVHeader *hdr) {
    if (usage == nullptr)
        return FALSE;
    jruKVPList list{usage->numKVP, usage->kvps};
    const bool_t ok = xdr_jruKVP(xdrs, usage, &list, hdr);
    usage->numKVP = list.numKVP;
    usage->kvps = list.array;
    return ok;
}

bool jruKVPTakeKeptEmpty_(XDR *xdrs, jRusage *usage) {
    const complexRepeat *keep = usageKvRepeat();
    static const jruKVPList empty{};
    if (keep == nullptr || keep->value.size() != sizeof empty ||
        std::memcmp(keep->value.data(), &empty, sizeof empty) != 0 ||
        !complexTakeKeptBytes_(xdrs, keep))
        return false;
    usage->numKVP = 0;
    usage->kvps = nullptr;
    return true;
}
