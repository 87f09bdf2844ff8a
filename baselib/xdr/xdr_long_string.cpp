// The long-string side list and the string fields that use it.
#include "baselib/xdr/xdr_long_string.h"

#include <cstdlib>
#include <cstring>

#include "baselib/runtime/block_pool.h"
#include "baselib/runtime/str_util.h"
#include "baselib/xdr/xdr_blocks.h"

// Carries strings that are too long for their field by sending an empty string in place and the
// real text in a list of kind and text entries. Encoding copies the text into the list, and
// decoding finds it again by its kind. xdr_strExt leaves coding the list to its caller, while the
// 256 and 512 routines keep a list of their own, code it right after the field when the header
// version allows, and release it before returning.
bool_t addLongStr_(longStrList *list, int kind, const char *text) {
    if (list == nullptr || list->count < 0 || list->count >= MAX_LONG_STRS)
        return FALSE;
    char *copy = putstr_(text);
    if (copy == nullptr)
        return FALSE;
    list->entries[list->count].kind = kind;
    list->entries[list->count].text = copy;
    list->count++;
    return TRUE;
}

bool_t xdr_longStrList(XDR *xdrs, longStrList *list) {
    if (xdrs == nullptr || list == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeLongStrList(list);
        return TRUE;
    }
    // Decoding goes into a local first, so a count outside 0 to 40 never reaches the list.
    int count = list->count;
    if (!xdrInt_(xdrs, &count) || count < 0 || count > MAX_LONG_STRS)
        return FALSE;
    // The least an entry can take is 4 bytes of kind and 4 of length, so a count of 40 needs at
    // least 320 bytes left in the stream.
    if (xdrs->x_op == XDR_DECODE) {
        // Each entry takes at least its kind and a length word.
        if (!xdrCountFits_(xdrs, static_cast<std::uint32_t>(count), 8))
            return FALSE;
        list->count = 0;
    }
    for (int i = 0; i < count; i++) {
        longStrEntry &e = list->entries[i];
        // The list comes from the stack with only its count set, so the pointer holds garbage
        // until it is cleared here.
        if (xdrs->x_op == XDR_DECODE)
            e.text = nullptr;
        if (!xdrInt_(xdrs, &e.kind) || !xdr_dynString(xdrs, &e.text))
            return FALSE;
        // Counted only once complete, so a failure at the third entry leaves count at 2 and the
        // release touches just those two.
        if (xdrs->x_op == XDR_DECODE)
            list->count = i + 1;
    }
    return TRUE;
}

void freeLongStrList(longStrList *list) {
    if (list == nullptr)
        return;
    int count = list->count < 0 ? 0 : (list->count > MAX_LONG_STRS ? MAX_LONG_STRS : list->count);
    for (int i = 0; i < count; i++) {
        poolFree(list->entries[i].text);
        list->entries[i].text = nullptr;
    }
}

namespace {

bool_t encodeEmpty(XDR *xdrs, std::uint32_t max) {
    char empty[1] = {'\0'};
    char *p = empty;
    return xdr_string(xdrs, &p, max);
}

}  // namespace

bool_t xdr_strExt(XDR *xdrs, char **text, longStrList *list, int kind, int limit) {
    if (xdrs == nullptr || text == nullptr || limit < 0)
        return FALSE;
    if (xdrs->x_op != XDR_ENCODE) {
        if (xdrs->x_op == XDR_DECODE) {
            free(*text);
            *text = nullptr;
        }
        return xdrStrMax_(xdrs, text, static_cast<std::uint32_t>(limit));
    }
    if (*text == nullptr)
        return encodeEmpty(xdrs, limit);
    // The limit itself is already too long: with 256, a text of 255 characters stays in place and
    // one of 256 goes to the list.
    if (strlen(*text) < static_cast<size_t>(limit))
        return xdr_string(xdrs, text, limit);
    return encodeEmpty(xdrs, limit) && addLongStr_(list, kind, *text);
}

bool_t xdr_strExt256(XDR *xdrs, char **text, longStrList *list, int kind) {
    return xdr_strExt(xdrs, text, list, kind, 256);
}

bool_t xdr_longStr256(XDR *xdrs, stringBuf *sb, ZQVHeader *hdr) {
    if (xdrs == nullptr || sb == nullptr || sb->buf == nullptr || sb->maxLen < 0)
        return FALSE;
    // The buffer belongs to the caller, so there is nothing to release.
    if (xdrs->x_op == XDR_FREE)
        return TRUE;
    longStrList list;
    list.count = 0;
    bool_t ok;
    if (xdrs->x_op == XDR_ENCODE) {
        if (strlen(sb->buf) >= 256)
            ok = encodeEmpty(xdrs, 256) && addLongStr_(&list, LONGSTR_KIND_PATH256, sb->buf);
        else
            ok = xdr_stringBuf(xdrs, sb);
    } else {
        ok = xdr_stringBuf(xdrs, sb);
    }
    // Both sides must decide this from the same version, because the list adds at least its count
    // word to the stream even when it is empty.
    if (ok && xdrHdrVersion_(hdr) >= 17) {
        ok = xdr_longStrList(xdrs, &list);
        // Encoding adds at most one entry, so only the first is looked at. With maxLen 300 the
        // copy is given 301 bytes, the extra one for the terminator.
        if (ok && xdrs->x_op == XDR_DECODE && list.count > 0 &&
            list.entries[0].kind == LONGSTR_KIND_PATH256)
            // Cut to what the caller's buffer holds.
            copyBounded_(sb->buf, list.entries[0].text, static_cast<size_t>(sb->maxLen) + 1);
    }
    freeLongStrList(&list);
    return ok;
}

bool_t xdr_longStr512(XDR *xdrs, char **text, ZQVHeader *hdr) {
    if (xdrs == nullptr || text == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        free(*text);
        *text = nullptr;
        return TRUE;
    }
    longStrList list;
    list.count = 0;
    bool_t ok;
    if (xdrs->x_op == XDR_ENCODE) {
        // A null text and an empty one look the same on the wire.
        if (*text == nullptr)
            ok = encodeEmpty(xdrs, 512);
        else if (strlen(*text) >= 512)
            ok = encodeEmpty(xdrs, 512) && addLongStr_(&list, LONGSTR_KIND_STR512, *text);
        else
            ok = xdr_string(xdrs, text, 512);
    } else {
        // A new text: the size of a text the caller holds is not known here.
        free(*text);
        *text = nullptr;
        ok = xdrStrMax_(xdrs, text, 512);
    }
    if (ok && xdrHdrVersion_(hdr) >= 34) {
        ok = xdr_longStrList(xdrs, &list);
        if (ok && xdrs->x_op == XDR_DECODE) {
            // Each matching entry replaces the text before it, so the last one wins.
            for (int i = 0; i < list.count; i++) {
                if (list.entries[i].kind != LONGSTR_KIND_STR512)
                    continue;
                free(*text);
                *text = list.entries[i].text;
                // Ownership has moved to the caller; without this the release below would free the
                // text just handed over.
                list.entries[i].text = nullptr;
            }
        }
    }
    freeLongStrList(&list);
    return ok;
}
