// Small list messages and the key/value pair on the wire.
#include "batchlib/codec/list_xdr.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/codec/codec_conventions.h"
#include "batchlib/codec/job_id_xdr.h"
#include "batchlib/records/id_lists.h"

namespace {

// The array of a counted list.  Decode allocates count zero-filled elements
// (none for 0; a count that is negative or cannot fit the stream fails with
// the count 0).  Free releases the array when the count is not 0.
template <class T>
bool allocList(XDR *xdrs, int *count, T **array, unsigned minBytes) {
    if (xdrs->x_op != XDR_DECODE)
        return *count <= 0 || *array != nullptr;
    *array = nullptr;
    if (*count == 0)
        return true;
    bool noMem = false;
    *array = codecCallocArray_<T>(xdrs, *count, minBytes, &noMem);
    if (*array == nullptr) {
        *count = 0;
        return false;
    }
    return true;
}

template <class T>
void releaseList(int *count, T **array) {
    if (*count != 0) {
        std::free(*array);
        *array = nullptr;
        *count = 0;
    }
}

// A list of length-prefixed elements behind a count (and, when value is
// set, an int between the count and the elements).
template <class T>
bool_t codeElemList(XDR *xdrs, ZQVHeader *hdr, int *count, int *value, T **array,
                    bool_t (*proc)(XDR *, T *, ZQVHeader *), unsigned minBytes) {
    if (xdrs->x_op == XDR_FREE) {
        for (int i = 0; *array != nullptr && i < *count; i++) {
            proc(xdrs, &(*array)[i], hdr);
        }
        releaseList(count, array);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) {
        *array = nullptr;
        int n = 0;
        *count = 0;
        if (!xdr_int(xdrs, &n) || (value != nullptr && !xdr_int(xdrs, value)))
            return FALSE;
        *count = n;
    } else if (!xdr_int(xdrs, count) || (value != nullptr && !xdr_int(xdrs, value))) {
        return FALSE;
    }
    if (!allocList(xdrs, count, array, minBytes))
        return FALSE;
    for (int i = 0; i < *count; i++) {
        if (!xdr_arrayElement(xdrs, &(*array)[i], hdr, proc))
            return FALSE;
    }
    return TRUE;
}

// count required strings, no length prefix; the texts are released in free
// mode.
bool codeTexts(XDR *xdrs, int count, char **texts) {
    for (int i = 0; texts != nullptr && i < count; i++) {
        if (!xdr_dynString(xdrs, &texts[i]))
            return false;
    }
    return true;
}

void freeTexts(int *count, char ***texts) {
    if (*texts != nullptr) {
        for (int i = 0; i < *count; i++) {
            std::free((*texts)[i]);
        }
        std::free(*texts);
        *texts = nullptr;
    }
    *count = 0;
}

}  // namespace

bool_t xdr_timedEnt(XDR *xdrs, timedEnt *ent, ZQVHeader *) {
    if (xdrs == nullptr || ent == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_DECODE)
        ent->text1 = ent->text2 = ent->text3 = ent->text4 = nullptr;
    bool ok = xdr_dynString(xdrs, &ent->text1) && xdr_dynString(xdrs, &ent->text2) &&
              xdr_dynString(xdrs, &ent->text4) && xdr_dynString(xdrs, &ent->text3);
    if (xdrs->x_op == XDR_FREE) {
        // Release all four even when one was already gone.
        for (char **t : {&ent->text1, &ent->text2, &ent->text3, &ent->text4}) {
            std::free(*t);
            *t = nullptr;
        }
        return TRUE;
    }
    return ok && xdr_int(xdrs, &ent->value1) && xdr_int(xdrs, &ent->value2) &&
           xdr_int(xdrs, &ent->value3) && xdr_int(xdrs, &ent->value4) &&
           xdr_time_t(xdrs, &ent->time1) && xdr_time_t(xdrs, &ent->time2);
}

bool_t xdr_timedEntList(XDR *xdrs, timedEntList *list, ZQVHeader *hdr) {
    if (xdrs == nullptr || list == nullptr)
        return FALSE;
    // An entry holds its length word, four strings and six words.
    return codeElemList(xdrs, hdr, &list->numEntries, &list->value, &list->entries, xdr_timedEnt,
                        44);
}

bool_t xdr_jobStampEnt(XDR *xdrs, jobStampEnt *ent, ZQVHeader *hdr) {
    if (xdrs == nullptr || ent == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        for (char **t : {&ent->text1, &ent->text2, &ent->text3}) {
            std::free(*t);
            *t = nullptr;
        }
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding)
        ent->text1 = ent->text2 = ent->text3 = nullptr;
    if (!xdr_dynString(xdrs, &ent->text1) || !xdr_dynString(xdrs, &ent->text2) ||
        !xdr_dynString(xdrs, &ent->text3) || !xdr_int(xdrs, &ent->value1) ||
        !xdr_int(xdrs, &ent->value2) || !xdr_int(xdrs, &ent->value3) ||
        !xdr_time_t(xdrs, &ent->time1) || !xdr_time_t(xdrs, &ent->time2) ||
        !xdrJobId_(xdrs, &ent->jobId, hdr, JOBID_INDEX_FROM_8))
        return FALSE;
    return TRUE;
}

bool_t xdr_jobStampList(XDR *xdrs, jobStampList *list, ZQVHeader *hdr) {
    if (xdrs == nullptr || list == nullptr)
        return FALSE;
    return codeElemList(xdrs, hdr, &list->numEntries, &list->value, &list->entries, xdr_jobStampEnt,
                        44);
}

bool_t xdr_intList(XDR *xdrs, intList *list, ZQVHeader *) {
    if (xdrs == nullptr || list == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        releaseList(&list->numValues, &list->values);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) {
        list->values = nullptr;
        int n = 0;
        list->numValues = 0;
        if (!xdr_int(xdrs, &n))
            return FALSE;
        list->numValues = n;
    } else if (!xdr_int(xdrs, &list->numValues)) {
        return FALSE;
    }
    if (!allocList(xdrs, &list->numValues, &list->values, 4))
        return FALSE;
    for (int i = 0; i < list->numValues; i++) {
        if (!xdr_int(xdrs, &list->values[i])) {
            // A failed decode keeps no array; the caller's stays on encode.
            if (xdrs->x_op == XDR_DECODE)
                releaseList(&list->numValues, &list->values);
            return FALSE;
        }
    }
    return TRUE;
}

int xdrsize_intList(const intList *list) {
    return list != nullptr ? 8 * list->numValues + 4 : 0;
}

bool_t xdr_oneString(XDR *xdrs, char **text, ZQVHeader *) {
    if (xdrs == nullptr || text == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_DECODE)
        *text = nullptr;
    return xdr_dynString(xdrs, text);
}

bool_t xdr_namedTextList(XDR *xdrs, namedTextList *list, ZQVHeader *) {
    if (xdrs == nullptr || list == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        std::free(list->name);
        list->name = nullptr;
        for (int i = 0; list->texts != nullptr && i < list->numTexts; i++) {
            std::free(list->texts[i]);
        }
        releaseList(&list->numTexts, &list->texts);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) {
        *list = namedTextList{};
        int value = 0;
        int n = 0;
        if (!xdr_int(xdrs, &value) || !xdr_int(xdrs, &n))
            return FALSE;
        list->value = value;
        list->numTexts = n;
    } else if (!xdr_int(xdrs, &list->value) || !xdr_int(xdrs, &list->numTexts)) {
        return FALSE;
    }
    if (!xdr_dynString(xdrs, &list->name))
        return FALSE;
    if (!allocList(xdrs, &list->numTexts, &list->texts, 4))
        return FALSE;
    return codeTexts(xdrs, list->numTexts, list->texts) ? TRUE : FALSE;
}

bool_t xdr_textWithList(XDR *xdrs, textWithList *rec, ZQVHeader *hdr) {
    if (xdrs == nullptr || rec == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        std::free(rec->text);
        rec->text = nullptr;
        freeTexts(&rec->numTexts, &rec->texts);
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding)
        *rec = textWithList{};
    if (!xdr_dynString(xdrs, &rec->text))
        return FALSE;
    if (codecVersion_(hdr) < 20)
        return TRUE;
    int n = rec->numTexts;
    if (!xdr_int(xdrs, &n))
        return FALSE;
    if (decoding) {
        if (n > 0) {
            bool noMem = false;
            rec->texts = codecCallocArray_<char *>(xdrs, n, 4, &noMem);
            if (rec->texts == nullptr)
                return FALSE;
            rec->numTexts = n;
        }
    } else if (n > 0 && rec->texts == nullptr) {
        return FALSE;
    }
    return codeTexts(xdrs, rec->numTexts, rec->texts) ? TRUE : FALSE;
}

bool_t xdr_twoIntTwoTextRec(XDR *xdrs, twoIntTwoTextRec *rec, ZQVHeader *hdr) {
    if (xdrs == nullptr || rec == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        std::free(rec->text1);
        std::free(rec->text2);
        rec->text1 = rec->text2 = nullptr;
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding)
        *rec = twoIntTwoTextRec{};
    if (!xdr_int(xdrs, &rec->value1) || !xdr_int(xdrs, &rec->value2) ||
        !xdr_dynString(xdrs, &rec->text1))
        return FALSE;
    if (codecVersion_(hdr) >= 20)
        return xdr_dynString(xdrs, &rec->text2);
    if (decoding) {
        rec->text2 = static_cast<char *>(std::calloc(1, 1));
        return rec->text2 != nullptr;
    }
    return TRUE;
}

bool_t xdr_keyVal(XDR *xdrs, keyVal *pair, ZQVHeader *hdr) {
    if (xdrs == nullptr || pair == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        std::free(pair->key);
        std::free(pair->value);
        pair->key = pair->value = nullptr;
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) {
        *pair = keyVal{};
        if (!xdr_dynString(xdrs, &pair->key) || !xdr_dynString(xdrs, &pair->value)) {
            xdr_freeWith_(xdr_keyVal, pair, hdr);
            return FALSE;
        }
        return TRUE;
    }
    return xdr_dynString(xdrs, &pair->key) && xdr_dynString(xdrs, &pair->value);
}

int xdrsize_keyVal(const keyVal *pair) {
    if (pair == nullptr)
        return 0;
    return codecStrCost_(pair->key) + codecStrCost_(pair->value);
}

const STRUCTINFO keyValInfo[] = {
    {0, "key", static_cast<int>(offsetof(keyVal, key)), FIELDTYPE_ELEM, &fieldTypeTable[FTI_STRING],
     nullptr},
    {1, "val", static_cast<int>(offsetof(keyVal, value)), FIELDTYPE_ELEM,
     &fieldTypeTable[FTI_STRING], nullptr},
    {-1, nullptr, static_cast<int>(sizeof(keyVal)), FIELDTYPE_END, nullptr, nullptr},
};
