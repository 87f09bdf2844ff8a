// String-list, counter, name/float and named-set entries on the wire.
#include "batchlib/codec/entry_lists_xdr.h"

#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "baselib/runtime/block_pool.h"
#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/codec/codec_conventions.h"
#include "batchlib/codec/counted_lists.h"
#include "winlib/qwz_errno.h"

namespace {

// Least wire bytes of one element, its length word included.
constexpr unsigned STR_LIST_ENT_MIN = 4 + 3 * 4 + 3 * 4 + 5 * 4;
constexpr unsigned FIVE_STR_ENT_MIN = 4 + 5 * 4 + 3 * 4 + 4 + 2 * 4 + 4 + 6 * 4;
constexpr unsigned NAME_FLOATS_MIN = 4 + 4 + 4 + 4 * 4;
constexpr unsigned MEMBER_MIN = 4 + 4 + 4 + 4;
constexpr unsigned NAME_SET_ITEM_MAX = 64;

bool codeStrList(XDR *xdrs, int *count, char ***texts) {
    return codecCountedArray_(xdrs, count, texts, CODEC_STR_MIN) &&
           codecStrings_(xdrs, *count, *texts);
}

void freeStrListEnt(strListEnt *e) {
    for (char **t : {&e->text1, &e->text2, &e->text3}) codecFreeText_(t);
    codecFreeStrs_(&e->numList1, &e->list1);
    codecFreeStrs_(&e->numList2, &e->list2);
    codecFreeStrs_(&e->numList3, &e->list3);
    if (e->floatPairs != nullptr) {
        for (int i = 0; i < e->numFloatPairs; i++) std::free(e->floatPairs[i].name);
        codecFreeArray_(&e->floatPairs);
    }
    e->numFloatPairs = 0;
    if (e->strPairs != nullptr) {
        for (int i = 0; i < e->numStrPairs; i++) {
            std::free(e->strPairs[i].name);
            std::free(e->strPairs[i].value);
        }
        codecFreeArray_(&e->strPairs);
    }
    e->numStrPairs = 0;
}

void freeStrListEntList(strListEntList *rec) {
    codecFreeStrs_(&rec->numNames, &rec->names);
    codecFreeElems_(&rec->numEnts, &rec->ents, xdr_strListEnt, nullptr);
}

void freeListPtr(strListEntList **list) {
    if (*list != nullptr) {
        freeStrListEntList(*list);
        codecFreeArray_(list);
    }
}

void freeFiveStrCountEnt(fiveStrCountEnt *e) {
    for (char **t : {&e->text1, &e->text2, &e->text3, &e->text4, &e->text5}) codecFreeText_(t);
    codecFreeStrs_(&e->numList1, &e->list1);
    codecFreeStrs_(&e->numList2, &e->list2);
}

void freeMember(nameSetMember *m) {
    codecFreeText_(&m->name);
    codecFreeText_(&m->text);
    codecFreeStrs_(&m->numItems, &m->items);
}

std::int64_t widePair(int low, int high) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(static_cast<std::uint32_t>(high))
                                         << 32 |
                                     static_cast<std::uint32_t>(low));
}

int lowWord(std::int64_t v) {
    return static_cast<int>(static_cast<std::uint32_t>(v));
}

int highWord(std::int64_t v) {
    return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v) >> 32));
}

// A list of length-prefixed entries: the count, the entries; a failed
// decode releases the whole list.
template <class T>
bool_t codeEntList(XDR *xdrs, ZQVHeader *hdr, int *count, T **ents,
                   bool_t (*proc)(XDR *, T *, ZQVHeader *), unsigned minBytes) {
    if (xdrs->x_op == XDR_FREE) {
        if (*count > 0)
            codecFreeElems_(count, ents, proc, hdr);
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding) {
        *count = 0;
        *ents = nullptr;
    }
    bool ok = codecCountedArray_(xdrs, count, ents, minBytes) &&
              codecElems_(xdrs, hdr, *count, *ents, proc);
    if (!ok && decoding)
        codecFreeElems_(count, ents, proc, hdr);
    return ok ? TRUE : FALSE;
}

}  // namespace

bool_t xdr_strListEnt(XDR *xdrs, strListEnt *e, ZQVHeader *) {
    if (xdrs == nullptr || e == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeStrListEnt(e);
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding)
        *e = strListEnt{};
    bool ok =
        xdr_dynString(xdrs, &e->text1) && xdr_dynString(xdrs, &e->text2) &&
        xdr_dynString(xdrs, &e->text3) && xdr_int(xdrs, &e->value1) && xdr_int(xdrs, &e->value2) &&
        xdr_int(xdrs, &e->value3) && codeStrList(xdrs, &e->numList1, &e->list1) &&
        codeStrList(xdrs, &e->numList2, &e->list2) && codeStrList(xdrs, &e->numList3, &e->list3) &&
        codecCountedArray_(xdrs, &e->numFloatPairs, &e->floatPairs, 8);
    for (int i = 0; ok && i < e->numFloatPairs; i++)
        ok =
            xdr_dynString(xdrs, &e->floatPairs[i].name) && xdr_float(xdrs, &e->floatPairs[i].value);
    ok = ok && codecCountedArray_(xdrs, &e->numStrPairs, &e->strPairs, 8);
    for (int i = 0; ok && i < e->numStrPairs; i++)
        ok =
            xdr_dynString(xdrs, &e->strPairs[i].name) && xdr_dynString(xdrs, &e->strPairs[i].value);
    if (!ok && decoding)
        freeStrListEnt(e);
    return ok ? TRUE : FALSE;
}

bool_t xdr_strListEntList(XDR *xdrs, strListEntList *rec, ZQVHeader *hdr) {
    if (xdrs == nullptr || rec == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeStrListEntList(rec);
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding)
        *rec = strListEntList{};
    bool ok = codeStrList(xdrs, &rec->numNames, &rec->names) &&
              codecCountedArray_(xdrs, &rec->numEnts, &rec->ents, STR_LIST_ENT_MIN) &&
              codecElems_(xdrs, hdr, rec->numEnts, rec->ents, xdr_strListEnt);
    if (!ok && decoding)
        freeStrListEntList(rec);
    return ok ? TRUE : FALSE;
}

bool_t xdr_strListEntListPair(XDR *xdrs, strListEntListPair *rec, ZQVHeader *hdr) {
    if (xdrs == nullptr || rec == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeListPtr(&rec->first);
        freeListPtr(&rec->second);
        return TRUE;
    }
    if (xdrs->x_op == XDR_ENCODE)
        return rec->first != nullptr && rec->second != nullptr &&
               xdr_strListEntList(xdrs, rec->first, hdr) &&
               xdr_strListEntList(xdrs, rec->second, hdr);
    *rec = strListEntListPair{};
    for (strListEntList **list : {&rec->first, &rec->second}) {
        *list = static_cast<strListEntList *>(poolCalloc(1, sizeof(strListEntList)));
        if (*list == nullptr || !xdr_strListEntList(xdrs, *list, hdr)) {
            freeListPtr(&rec->first);
            freeListPtr(&rec->second);
            return FALSE;
        }
    }
    return TRUE;
}

bool_t xdr_fiveStrCountEnt(XDR *xdrs, fiveStrCountEnt *e, ZQVHeader *) {
    if (xdrs == nullptr || e == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeFiveStrCountEnt(e);
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding)
        *e = fiveStrCountEnt{};
    else
        e->flags |= 0x1;
    bool ok = xdr_dynString(xdrs, &e->text1) && xdr_dynString(xdrs, &e->text2) &&
              xdr_dynString(xdrs, &e->text3) && xdr_dynString(xdrs, &e->text4) &&
              xdr_dynString(xdrs, &e->text5) && xdr_int(xdrs, &e->counter1) &&
              xdr_int(xdrs, &e->counter2) && xdr_int(xdrs, &e->value1) &&
              codeStrList(xdrs, &e->numList1, &e->list1) && xdr_int(xdrs, &e->value2) &&
              xdr_int(xdrs, &e->flags) && codeStrList(xdrs, &e->numList2, &e->list2);
    for (int *v : {&e->value3, &e->value4, &e->value5, &e->value6, &e->value7, &e->value8})
        ok = ok && xdr_int(xdrs, v);
    // The wide pairs: always sent, read only when the sender marked them.
    if (ok && (!decoding || (e->flags & 0x1) != 0)) {
        std::int64_t a = widePair(e->counter1, e->counter2);
        std::int64_t b = widePair(e->counter2, e->value1);
        ok = xdr_int64Pair(xdrs, &a) && xdr_int64Pair(xdrs, &b);
        if (ok && decoding) {
            e->counter1 = lowWord(a);
            e->counter2 = lowWord(b);
            e->value1 = highWord(b);
        }
    }
    if (!ok && decoding)
        freeFiveStrCountEnt(e);
    return ok ? TRUE : FALSE;
}

bool_t xdr_nameFloatsEnt(XDR *xdrs, nameFloatsEnt *e, ZQVHeader *) {
    if (xdrs == nullptr || e == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        codecFreeText_(&e->name);
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding)
        *e = nameFloatsEnt{};
    bool ok = xdr_dynString(xdrs, &e->name) && xdr_int(xdrs, &e->value) &&
              xdr_float(xdrs, &e->float1) && xdr_float(xdrs, &e->float2) &&
              xdr_float(xdrs, &e->float3) && xdr_float(xdrs, &e->float4);
    if (!ok && decoding)
        codecFreeText_(&e->name);
    return ok ? TRUE : FALSE;
}

bool_t xdr_fiveStrCountList(XDR *xdrs, fiveStrCountList *list, ZQVHeader *hdr) {
    if (xdrs == nullptr || list == nullptr)
        return FALSE;
    return codeEntList(xdrs, hdr, &list->count, &list->ents, xdr_fiveStrCountEnt, FIVE_STR_ENT_MIN);
}

bool_t xdr_nameFloatsList(XDR *xdrs, nameFloatsList *list, ZQVHeader *hdr) {
    if (xdrs == nullptr || list == nullptr)
        return FALSE;
    return codeEntList(xdrs, hdr, &list->count, &list->ents, xdr_nameFloatsEnt, NAME_FLOATS_MIN);
}

bool_t xdr_nameSetMember(XDR *xdrs, nameSetMember *m, ZQVHeader *) {
    if (xdrs == nullptr || m == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeMember(m);
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding)
        *m = nameSetMember{};
    int n = m->numItems;
    bool ok = xdr_dynString(xdrs, &m->name) && xdr_dynString(xdrs, &m->text) && xdr_int(xdrs, &n);
    if (ok && decoding) {
        ok = codecArrayFor_(xdrs, n, CODEC_STR_MIN, &m->items, &m->numItems);
        if (!ok && zjqerrno == ZJQE_NO_MEM)
            qwzerrno = QWZE_MALLOC;
    } else if (ok) {
        ok = n <= 0 || m->items != nullptr;
    }
    // The string array releases its own strings when one fails.
    if (ok && n > 0 && !xdr_strArray(xdrs, m->items, NAME_SET_ITEM_MAX, n)) {
        ok = false;
        if (decoding) {
            codecFreeArray_(&m->items);
            m->numItems = 0;
        }
    }
    if (!ok && decoding)
        freeMember(m);
    return ok ? TRUE : FALSE;
}

bool_t xdr_nameSetEnt(XDR *xdrs, nameSetEnt *e, ZQVHeader *hdr) {
    if (xdrs == nullptr || e == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        codecFreeText_(&e->name);
        codecFreeElems_(&e->numMembers, &e->members, xdr_nameSetMember, hdr);
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding)
        *e = nameSetEnt{};
    int n = e->numMembers;
    if (!xdr_dynString(xdrs, &e->name) || !xdr_int(xdrs, &n))
        return FALSE;
    if (decoding) {
        int stored = 0;
        if (!codecArrayFor_(xdrs, n, MEMBER_MIN, &e->members, &stored)) {
            if (zjqerrno == ZJQE_NO_MEM)
                qwzerrno = QWZE_MALLOC;
            return FALSE;
        }
    } else if (n > 0 && e->members == nullptr) {
        return FALSE;
    }
    for (int i = 0; i < n; i++) {
        if (!xdr_arrayElement(xdrs, &e->members[i], hdr, xdr_nameSetMember)) {
            // A member that decoded but overran its length word goes too.
            if (decoding)
                freeMember(&e->members[i]);
            return FALSE;
        }
        if (decoding)
            e->numMembers = i + 1;
    }
    return TRUE;
}

int xdrsize_strListEnt(const strListEnt *e) {
    if (e == nullptr)
        return 0;
    int sum = codecStrCost_(e->text1) + codecStrCost_(e->text2) + codecStrCost_(e->text3) + 32 +
              codecStrCosts_(e->numList1, e->list1, 0) + codecStrCosts_(e->numList2, e->list2, 0) +
              codecStrCosts_(e->numList3, e->list3, 0);
    for (int i = 0; e->floatPairs != nullptr && i < e->numFloatPairs; i++)
        sum += codecStrCost_(e->floatPairs[i].name) + 4;
    for (int i = 0; e->strPairs != nullptr && i < e->numStrPairs; i++)
        sum += codecStrCost_(e->strPairs[i].name) + codecStrCost_(e->strPairs[i].value);
    return sum;
}

int xdrsize_strListEntList(const strListEntList *rec) {
    if (rec == nullptr)
        return 0;
    int sum = 4 + codecStrCosts_(rec->numNames, rec->names, 0) + 4;
    for (int i = 0; rec->ents != nullptr && i < rec->numEnts; i++)
        sum += xdrsize_strListEnt(&rec->ents[i]) + 4;
    return sum;
}

int xdrsize_strListEntListPair(const strListEntListPair *rec) {
    if (rec == nullptr)
        return 0;
    return xdrsize_strListEntList(rec->first) + xdrsize_strListEntList(rec->second);
}

int xdrsize_fiveStrCountEnt(const fiveStrCountEnt *e) {
    if (e == nullptr)
        return 8;
    int sum = 112 + 8;
    for (const char *t : {e->text1, e->text2, e->text3, e->text4, e->text5})
        sum += codecStrCost_(t);
    return sum + codecStrCosts_(e->numList1, e->list1, 0) +
           codecStrCosts_(e->numList2, e->list2, 0);
}

int xdrsize_nameFloatsEnt(const nameFloatsEnt *e) {
    if (e == nullptr)
        return 0;
    return codecStrCost_(e->name) + 20;
}

int xdrsize_fiveStrCountList(const fiveStrCountList *list) {
    if (list == nullptr)
        return 0;
    int sum = 4;
    for (int i = 0; list->ents != nullptr && i < list->count; i++)
        sum += xdrsize_fiveStrCountEnt(&list->ents[i]) + 4;
    return sum;
}

int xdrsize_nameFloatsList(const nameFloatsList *list) {
    if (list == nullptr)
        return 0;
    int sum = 4;
    for (int i = 0; list->ents != nullptr && i < list->count; i++)
        sum += xdrsize_nameFloatsEnt(&list->ents[i]) + 4;
    return sum;
}
