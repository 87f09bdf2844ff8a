// Smaller XDR records of the load-information protocol and the size
// estimates of its request buffers.
#include "baselib/cluster/record_xdr.h"

#include <cstdlib>
#include <cstring>

#include "winlib/qwz_errno.h"

// ---- Helpers ----

bool_t xdrFixedStr_(XDR *xdrs, char *field, int fieldSize) {
    if (xdrs == nullptr || field == nullptr || fieldSize < 1)
        return FALSE;
    switch (xdrs->x_op) {
        case XDR_ENCODE: {
            u_int n = static_cast<u_int>(strnlen(field, static_cast<size_t>(fieldSize)));
            return xdr_u_int(xdrs, &n) && (n == 0 || xdr_opaque(xdrs, field, n));
        }
        case XDR_DECODE:
            return xdrDecodeFixedStr_(xdrs, field, static_cast<std::size_t>(fieldSize));
        case XDR_FREE:
            return TRUE;
    }
    return FALSE;
}

bool_t xdrCountOk_(XDR *xdrs, int count, unsigned minWireBytes) {
    if (count < 0)
        return FALSE;
    return xdrCountFits_(xdrs, static_cast<std::uint32_t>(count), minWireBytes);
}

namespace {

void freeStrings(char **strings, int count) {
    if (strings == nullptr)
        return;
    for (int i = 0; i < count; ++i) std::free(strings[i]);
    std::free(strings);
}

// A zero-filled array of count elements; count 0 gives null (no failure).
template <class T>
bool allocArray(T **out, int count) {
    *out = nullptr;
    if (count == 0)
        return true;
    *out = static_cast<T *>(std::calloc(static_cast<size_t>(count), sizeof(T)));
    if (*out == nullptr) {
        qwzerrno = QWZE_MALLOC;
        return false;
    }
    return true;
}

bool_t intArray(XDR *xdrs, int *values, int count) {
    for (int i = 0; i < count; ++i)
        if (!xdr_int(xdrs, &values[i]))
            return FALSE;
    return TRUE;
}

// Reads count into *count (checked against minWireBytes per element) or
// writes it.
bool_t countField(XDR *xdrs, int *count, unsigned minWireBytes) {
    if (!xdr_int(xdrs, count))
        return FALSE;
    if (xdrs->x_op == XDR_DECODE && !xdrCountOk_(xdrs, *count, minWireBytes))
        return FALSE;
    return xdrs->x_op != XDR_ENCODE || *count >= 0;
}

}  // namespace

// ---- Integer-list reply ----

namespace {

void freeIntList(intListReply *reply, int decoded) {
    if (reply->entries != nullptr) {
        for (int i = 0; i < decoded; ++i) std::free(reply->entries[i].values);
        std::free(reply->entries);
    }
    reply->entries = nullptr;
    reply->count = 0;
}

}  // namespace

bool_t xdr_intListEntries(XDR *xdrs, intListReply *reply, ZQVHeader *hdr) {
    (void)hdr;
    if (xdrs == nullptr || reply == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeIntList(reply, reply->entries != nullptr ? reply->count : 0);
        return TRUE;
    }
    if (xdrs->x_op == XDR_ENCODE) {
        if (reply->count < 0 || (reply->count > 0 && reply->entries == nullptr))
            return FALSE;
        if (!xdr_int(xdrs, &reply->count))
            return FALSE;
        for (int i = 0; i < reply->count; ++i) {
            intListEnt &e = reply->entries[i];
            if (e.valueCount < 0 || (e.valueCount > 0 && e.values == nullptr))
                return FALSE;
            if (!xdr_int(xdrs, &e.tag1) || !xdr_int(xdrs, &e.tag2) ||
                !xdr_int(xdrs, &e.valueCount) || !intArray(xdrs, e.values, e.valueCount))
                return FALSE;
        }
        return TRUE;
    }
    reply->entries = nullptr;
    int count = 0;
    if (!xdr_int(xdrs, &count) || !xdrCountOk_(xdrs, count, 12)) {
        reply->count = 0;
        return FALSE;
    }
    if (!allocArray(&reply->entries, count)) {
        reply->count = 0;
        return FALSE;
    }
    reply->count = count;
    for (int i = 0; i < count; ++i) {
        intListEnt &e = reply->entries[i];
        if (!xdr_int(xdrs, &e.tag1) || !xdr_int(xdrs, &e.tag2) || !xdr_int(xdrs, &e.valueCount) ||
            !xdrCountOk_(xdrs, e.valueCount, 4)) {
            freeIntList(reply, i);
            return FALSE;
        }
        if (!allocArray(&e.values, e.valueCount) || !intArray(xdrs, e.values, e.valueCount)) {
            freeIntList(reply, i + 1);
            return FALSE;
        }
    }
    return TRUE;
}

// ---- Host-load entry ----

int hostLoadStatusWords(int nIdx) {
    return nIdx / 32 + 2;
}

bool_t xdr_hostLoadEnt(XDR *xdrs, hostLoadEnt *ent, ZQVHeader *hdr, int nIdx) {
    (void)hdr;
    if (xdrs == nullptr || ent == nullptr || nIdx < 0)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        std::free(ent->status);
        std::free(ent->li);
        ent->status = nullptr;
        ent->li = nullptr;
        return TRUE;
    }
    int words = hostLoadStatusWords(nIdx);
    bool ownStatus = false, ownLi = false;
    if (xdrs->x_op == XDR_DECODE) {
        if (!xdrCountOk_(xdrs, words + nIdx, 4))
            return FALSE;
        if (ent->status == nullptr) {
            if (!allocArray(&ent->status, words + 1))
                return FALSE;
            ownStatus = true;
        }
        if (ent->li == nullptr && nIdx > 0) {
            if (!allocArray(&ent->li, nIdx)) {
                if (ownStatus) {
                    std::free(ent->status);
                    ent->status = nullptr;
                }
                return FALSE;
            }
            ownLi = true;
        }
    } else if (ent->status == nullptr || (nIdx > 0 && ent->li == nullptr)) {
        return FALSE;
    }
    bool ok =
        xdrFixedStr_(xdrs, ent->hostName, HOST_NAME_FIELD) && intArray(xdrs, ent->status, words);
    for (int i = 0; ok && i < nIdx; ++i) ok = xdr_float(xdrs, &ent->li[i]);
    if (!ok && xdrs->x_op == XDR_DECODE) {
        if (ownStatus) {
            std::free(ent->status);
            ent->status = nullptr;
        }
        if (ownLi) {
            std::free(ent->li);
            ent->li = nullptr;
        }
    }
    return ok ? TRUE : FALSE;
}

// ---- Placement entry and load vectors ----

bool_t xdr_placeEnt(XDR *xdrs, placeEnt *ent, ZQVHeader *hdr) {
    (void)hdr;
    if (xdrs == nullptr || ent == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE)
        return TRUE;
    return xdrFixedStr_(xdrs, ent->hostName, HOST_NAME_FIELD) && xdr_int(xdrs, &ent->numTask);
}

bool_t xdr_loadVectors(XDR *xdrs, loadVectors *lv, ZQVHeader *hdr) {
    (void)hdr;
    if (xdrs == nullptr || lv == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE)
        return TRUE;
    if (!xdr_int(xdrs, &lv->int1) || !xdr_int(xdrs, &lv->int2))
        return FALSE;
    for (float &f : lv->vector1)
        if (!xdr_float(xdrs, &f))
            return FALSE;
    for (float &f : lv->vector2)
        if (!xdr_float(xdrs, &f))
            return FALSE;
    return TRUE;
}

// ---- Counted lists ----

namespace {

// count texts through the string routine; decode fills a zero-filled array,
// so a failure leaves the entries read so far for the caller to release.
bool_t dynStrings(XDR *xdrs, char **strings, int count) {
    for (int i = 0; i < count; ++i)
        if (!xdr_dynString(xdrs, &strings[i]))
            return FALSE;
    return TRUE;
}

bool_t encodeCheck(char **strings, int count) {
    if (count < 0 || (count > 0 && strings == nullptr))
        return FALSE;
    for (int i = 0; i < count; ++i)
        if (strings[i] == nullptr)
            return FALSE;
    return TRUE;
}

}  // namespace

bool_t xdr_taggedStrList(XDR *xdrs, taggedStrList *list, ZQVHeader *hdr) {
    (void)hdr;
    if (xdrs == nullptr || list == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeStrings(list->strings, list->count);
        list->strings = nullptr;
        list->count = 0;
        return TRUE;
    }
    if (xdrs->x_op == XDR_ENCODE) {
        return encodeCheck(list->strings, list->count) && xdr_int(xdrs, &list->count) &&
               xdr_int(xdrs, &list->tag) && dynStrings(xdrs, list->strings, list->count);
    }
    list->strings = nullptr;
    int count = 0;
    if (!xdr_int(xdrs, &count) || !xdr_int(xdrs, &list->tag) || !xdrCountOk_(xdrs, count, 4) ||
        !allocArray(&list->strings, count)) {
        list->count = 0;
        return FALSE;
    }
    list->count = count;
    if (!dynStrings(xdrs, list->strings, count)) {
        freeStrings(list->strings, count);
        list->strings = nullptr;
        list->count = 0;
        return FALSE;
    }
    return TRUE;
}

bool_t xdr_codedStrPairList(XDR *xdrs, codedStrPairList *list, ZQVHeader *hdr) {
    (void)hdr;
    if (xdrs == nullptr || list == nullptr)
        return FALSE;
    auto release = [list]() {
        freeStrings(list->names, list->count);
        freeStrings(list->values, list->count);
        std::free(list->name);
        list->names = nullptr;
        list->values = nullptr;
        list->name = nullptr;
        list->count = 0;
    };
    if (xdrs->x_op == XDR_FREE) {
        release();
        return TRUE;
    }
    if (xdrs->x_op == XDR_ENCODE) {
        if (list->name == nullptr || !encodeCheck(list->names, list->count) ||
            !encodeCheck(list->values, list->count))
            return FALSE;
        if (!xdr_enum(xdrs, reinterpret_cast<enum_t *>(&list->code1)) ||
            !xdr_enum(xdrs, reinterpret_cast<enum_t *>(&list->code2)) ||
            !xdr_dynString(xdrs, &list->name) || !xdr_int(xdrs, &list->count))
            return FALSE;
        for (int i = 0; i < list->count; ++i)
            if (!xdr_dynString(xdrs, &list->names[i]) || !xdr_dynString(xdrs, &list->values[i]))
                return FALSE;
        return TRUE;
    }
    list->name = nullptr;
    list->names = nullptr;
    list->values = nullptr;
    list->count = 0;
    int count = 0;
    if (!xdr_enum(xdrs, reinterpret_cast<enum_t *>(&list->code1)) ||
        !xdr_enum(xdrs, reinterpret_cast<enum_t *>(&list->code2)) ||
        !xdr_dynString(xdrs, &list->name) || !xdr_int(xdrs, &count) ||
        !xdrCountOk_(xdrs, count, 8)) {
        release();
        return FALSE;
    }
    if (!allocArray(&list->names, count) || !allocArray(&list->values, count)) {
        release();
        return FALSE;
    }
    list->count = count;
    for (int i = 0; i < count; ++i) {
        if (!xdr_dynString(xdrs, &list->names[i]) || !xdr_dynString(xdrs, &list->values[i])) {
            release();
            return FALSE;
        }
    }
    return TRUE;
}

bool_t xdr_intPairList(XDR *xdrs, intPairList *list, ZQVHeader *hdr) {
    (void)hdr;
    if (xdrs == nullptr || list == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        std::free(list->values);
        list->values = nullptr;
        list->count = 0;
        return TRUE;
    }
    if (xdrs->x_op == XDR_ENCODE) {
        if (list->count < 0 || (list->count > 0 && list->values == nullptr))
            return FALSE;
        return xdr_int(xdrs, &list->first) && xdr_int(xdrs, &list->second) &&
               xdr_int(xdrs, &list->count) && intArray(xdrs, list->values, list->count);
    }
    list->values = nullptr;
    int count = 0;
    if (!xdr_int(xdrs, &list->first) || !xdr_int(xdrs, &list->second) ||
        !countField(xdrs, &count, 4) || !allocArray(&list->values, count)) {
        list->count = 0;
        return FALSE;
    }
    list->count = count;
    if (!intArray(xdrs, list->values, count)) {
        std::free(list->values);
        list->values = nullptr;
        list->count = 0;
        return FALSE;
    }
    return TRUE;
}

// ---- Size estimates ----

int xdrsize_paddedStr(const char *text) {
    if (text == nullptr)
        return 8;
    return static_cast<int>(((std::strlen(text) + 1) & ~static_cast<size_t>(3)) + 8);
}

int xdrsize_loadAdjReq(const char *resReq, int numEntries) {
    int size = xdrsize_string(resReq) + 4;
    if (numEntries > 0)
        size += 68 * numEntries;
    return size;
}

int xdrsize_strList(char *const *strings, int count) {
    int size = 8;
    for (int i = 0; strings != nullptr && i < count; ++i) size += xdrsize_paddedStr(strings[i]);
    return size;
}

int xdrsize_keyValue(const char *key, const char *value) {
    return xdrsize_paddedStr(key) + xdrsize_paddedStr(value);
}

int xdrsize_keyValueArray(char *const *keys, char *const *values, int count) {
    if (keys == nullptr || values == nullptr || count <= 0)
        return 0;
    int size = 4;
    for (int i = 0; i < count; ++i) size += xdrsize_string(keys[i]) + xdrsize_string(values[i]);
    return size;
}

int xdrsize_itemEstimate(int items) {
    return 284 + 8 * items;
}

int xdrsize_textsEstimate(const char *text1, const char *text2, int a, int b) {
    return 310 + 4 * a + 8 * b + xdrsize_paddedStr(text1) + xdrsize_paddedStr(text2);
}

int xdrsize_int32() {
    return 4;
}
