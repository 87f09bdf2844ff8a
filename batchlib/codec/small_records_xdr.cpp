// Small string, integer and time records on the wire.
#include "batchlib/codec/small_records_xdr.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/codec/codec_conventions.h"
#include "batchlib/codec/counted_lists.h"
#include "winlib/qwz_errno.h"

namespace {

// A pair's least size: the length word of its string plus the integer, 8 bytes.
constexpr unsigned PAIR_BYTES = 4 + 4;
// A length word, then the entries' least bytes.
constexpr unsigned NAME_LIST_ENT_MIN = 4 + 4 + 4 + 4 + 4 + 4;
// 12 bytes: the element's length word, the type and the length word of the text.
constexpr unsigned TYPED_ENT_MIN = 4 + 4 + 4;

void freeStrListWithText(strListWithText *rec) {
    codecFreeStrs_(&rec->count, &rec->texts);
    codecFreeText_(&rec->trailer);
}

void freeNamedStrList(namedStrList *rec) {
    codecFreeText_(&rec->name);
    codecFreeStrs_(&rec->count, &rec->texts);
    rec->value = 0;
}

// count2 describes two arrays, so codecFreeStrs_ works on a copy and the member is cleared after
// both are gone.
void freeStrListAndPairs(strListAndPairs *rec) {
    codecFreeStrs_(&rec->count1, &rec->texts);
    int pairs = rec->count2;
    codecFreeStrs_(&pairs, &rec->pairStrs);
    codecFreeArray_(&rec->pairInts);
    rec->count2 = 0;
}

void freeNameListEnt(nameListEnt *ent) {
    codecFreeText_(&ent->name);
    codecFreeStrs_(&ent->count, &ent->texts);
    codecFreeText_(&ent->text);
}

void freeIntStrListRec(intStrListRec *rec) {
    codecFreeText_(&rec->text);
    codecFreeStrs_(&rec->count, &rec->texts);
    codecFreeText_(&rec->trailer);
}

void freeTwoStrListsRec(twoStrListsRec *rec) {
    codecFreeStrs_(&rec->countA, &rec->textsA);
    int b = rec->countB;
    codecFreeStrs_(&b, &rec->textsB);
    codecFreeArray_(&rec->valuesB);
    rec->countB = 0;
}

// A counted string list whose count was read: the array on decode (errno
// set on no memory), then the strings.
bool codeStrArray(XDR *xdrs, int n, char ***texts, int *count) {
    return codecArrayFor_(xdrs, n, CODEC_STR_MIN, texts, count) && codecStrings_(xdrs, n, *texts);
}

// A decode allocation that reports no memory through qwzerrno 23.
template <class T>
bool baseArrayFor(XDR *xdrs, int n, unsigned minBytes, T **array, int *count) {
    if (codecArrayFor_(xdrs, n, minBytes, array, count))
        return true;
    if (zjqerrno == ZJQE_NO_MEM)
        qwzerrno = QWZE_MALLOC;
    return false;
}

// The usual shape: free mode releases, decode starts from a zeroed record
// and releases what it took when code fails.
template <class T, class Code, class Release>
bool_t codeRecord(XDR *xdrs, T *rec, Code code, Release release) {
    // code runs for encode and decode alike and spells out the wire order. release serves free
    // mode and a failed decode, so it has to cope with a record in which just the first members
    // were read; the reset makes the others null or 0. That reset overwrites old pointers without
    // freeing them, and a failed encode leaves the record to its owner.
    if (xdrs == nullptr || rec == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        release(rec);
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding)
        *rec = T{};
    bool ok = code();
    if (!ok && decoding)
        release(rec);
    return ok ? TRUE : FALSE;
}

}  // namespace

bool_t xdr_intStrInt(XDR *xdrs, intStrInt *rec, ZQVHeader *) {
    return codeRecord(
        xdrs, rec,
        [&] {
            return xdr_int(xdrs, &rec->value1) && xdr_dynString(xdrs, &rec->text) &&
                   xdr_int(xdrs, &rec->value2);
        },
        [](intStrInt *r) { codecFreeText_(&r->text); });
}

bool_t xdr_intTwoTimes(XDR *xdrs, intTwoTimes *rec, ZQVHeader *) {
    if (xdrs == nullptr || rec == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE)
        return TRUE;
    // The caller's times stay as they were; the wire gets the capped value.
    time_t t1 = rec->time1;
    time_t t2 = rec->time2;
    // A failed decode can leave value replaced while both times are untouched, because the times
    // are stored after all three reads.
    if (!xdr_int(xdrs, &rec->value) || !xdr_time_t(xdrs, &t1) || !xdr_time_t(xdrs, &t2))
        return FALSE;
    if (xdrs->x_op == XDR_DECODE) {
        rec->time1 = t1;
        rec->time2 = t2;
    }
    return TRUE;
}

bool_t xdr_strListWithText(XDR *xdrs, strListWithText *rec, ZQVHeader *) {
    return codeRecord(
        xdrs, rec,
        [&] {
            // n is a copy; count itself is passed along with the array, and on decode it is still
            // 0 from the reset while the wire's count is being read.
            int n = rec->count;
            return xdr_int(xdrs, &n) && codeStrArray(xdrs, n, &rec->texts, &rec->count) &&
                   xdr_VAR_stringA(xdrs, &rec->trailer);
        },
        freeStrListWithText);
}

bool_t xdr_flaggedStrList(XDR *xdrs, flaggedStrList *rec, ZQVHeader *) {
    return codeRecord(
        xdrs, rec,
        [&] {
            if (!xdr_int(xdrs, &rec->flags))
                return false;
            // Bit 0x2 decides whether a list follows. Flags 0x1 travel as a single word; flags 0x3
            // are followed by the count and the strings. Without the bit a decode leaves the list
            // empty from the reset.
            if ((rec->flags & 0x2) == 0)
                return true;
            int n = rec->count;
            return xdr_int(xdrs, &n) && codeStrArray(xdrs, n, &rec->texts, &rec->count);
        },
        [](flaggedStrList *r) { codecFreeStrs_(&r->count, &r->texts); });
}

bool_t xdr_namedStrList(XDR *xdrs, namedStrList *rec, ZQVHeader *) {
    return codeRecord(
        xdrs, rec,
        [&] {
            // The count arrives before the name but the array is made after it, so n holds it over
            // the name.
            int n = rec->count;
            return xdr_int(xdrs, &rec->value) && xdr_int(xdrs, &n) &&
                   xdr_dynString(xdrs, &rec->name) &&
                   codeStrArray(xdrs, n, &rec->texts, &rec->count);
        },
        freeNamedStrList);
}

bool_t xdr_strListAndPairs(XDR *xdrs, strListAndPairs *rec, ZQVHeader *) {
    return codeRecord(
        xdrs, rec,
        [&] {
            int n1 = rec->count1;
            int n2 = rec->count2;
            if (!xdr_int(xdrs, &n1) || !xdr_int(xdrs, &n2) ||
                !codeStrArray(xdrs, n1, &rec->texts, &rec->count1))
                return false;
            // The first array reports its count into a throwaway and count2 goes with the second,
            // so the member is handed over once pairStrs is in place. Both use the size of a whole
            // pair, as one string and one integer travel together.
            int stored = 0;
            if (!codecArrayFor_(xdrs, n2, PAIR_BYTES, &rec->pairStrs, &stored) ||
                !codecArrayFor_(xdrs, n2, PAIR_BYTES, &rec->pairInts, &rec->count2))
                return false;
            // Pairs are interleaved: two of them travel as string 0, integer 0, string 1, integer
            // 1. xdr_twoStrListsRec sends its B strings before the integers, so the two layouts
            // are not interchangeable.
            for (int i = 0; i < n2; i++) {
                if (!xdr_dynString(xdrs, &rec->pairStrs[i]) || !xdr_int(xdrs, &rec->pairInts[i]))
                    return false;
            }
            return true;
        },
        freeStrListAndPairs);
}

bool_t xdr_nameListEnt(XDR *xdrs, nameListEnt *ent, ZQVHeader *) {
    return codeRecord(
        xdrs, ent,
        [&] {
            int n = ent->count;
            if (!xdr_dynString(xdrs, &ent->name) || !xdr_int(xdrs, &n))
                return false;
            // A decode gives every entry an array, an empty one for count 0.
            if (xdrs->x_op == XDR_DECODE && n == 0) {
                // One null slot, so texts is not null even without strings; count stays 0 from the
                // reset, and codecStrings_ below is called with 0 strings.
                ent->texts = static_cast<char **>(std::calloc(1, sizeof(char *)));
                if (ent->texts == nullptr) {
                    zjqerrno = ZJQE_NO_MEM;
                    return false;
                }
            } else if (!codecArrayFor_(xdrs, n, CODEC_STR_MIN, &ent->texts, &ent->count)) {
                return false;
            }
            return codecStrings_(xdrs, n, ent->texts) && xdr_int(xdrs, &ent->value1) &&
                   xdr_int(xdrs, &ent->value2) && xdr_dynString(xdrs, &ent->text);
        },
        freeNameListEnt);
}

bool_t xdr_nameListEntList(XDR *xdrs, nameListEntList *rec, ZQVHeader *hdr) {
    return codeRecord(
        xdrs, rec,
        [&] {
            // The count and the array are in place before the first entry is read, so a failure
            // inside an entry releases the whole array, with xdr_nameListEnt as the routine for
            // its entries.
            return xdr_int(xdrs, &rec->value) &&
                   codecCountedArray_(xdrs, &rec->count, &rec->ents, NAME_LIST_ENT_MIN) &&
                   codecElems_(xdrs, hdr, rec->count, rec->ents, xdr_nameListEnt);
        },
        [&](nameListEntList *r) { codecFreeElems_(&r->count, &r->ents, xdr_nameListEnt, hdr); });
}

bool_t xdr_typedStrEnt(XDR *xdrs, typedStrEnt *ent, ZQVHeader *hdr) {
    // Checked ahead of the mode, so a free call without a header returns FALSE and releases
    // nothing.
    if (hdr == nullptr)
        return FALSE;
    return codeRecord(
        xdrs, ent, [&] { return xdr_int(xdrs, &ent->type) && xdr_dynString(xdrs, &ent->text); },
        [](typedStrEnt *e) { codecFreeText_(&e->text); });
}

bool_t xdr_typedStrList(XDR *xdrs, typedStrList *rec, ZQVHeader *hdr) {
    // The header is needed in free mode as well, where it is passed on for xdr_typedStrEnt, which
    // refuses a null one.
    if (hdr == nullptr)
        return FALSE;
    return codeRecord(
        xdrs, rec,
        [&] {
            return xdr_dynString(xdrs, &rec->text) &&
                   codecCountedArray_(xdrs, &rec->count, &rec->ents, TYPED_ENT_MIN) &&
                   codecElems_(xdrs, hdr, rec->count, rec->ents, xdr_typedStrEnt);
        },
        [&](typedStrList *r) {
            codecFreeText_(&r->text);
            codecFreeElems_(&r->count, &r->ents, xdr_typedStrEnt, hdr);
        });
}

bool_t xdr_intStrListRec(XDR *xdrs, intStrListRec *rec, ZQVHeader *) {
    return codeRecord(
        xdrs, rec,
        [&] {
            int n = rec->count;
            // The list sits between the two texts: value, text, count, strings, trailer. An array
            // that gets no memory also shows in qwzerrno, through baseArrayFor.
            return xdr_int(xdrs, &rec->value) && xdr_dynString(xdrs, &rec->text) &&
                   xdr_int(xdrs, &n) &&
                   baseArrayFor(xdrs, n, CODEC_STR_MIN, &rec->texts, &rec->count) &&
                   codecStrings_(xdrs, n, rec->texts) && xdr_dynString(xdrs, &rec->trailer);
        },
        freeIntStrListRec);
}

bool_t xdr_twoStrListsRec(XDR *xdrs, twoStrListsRec *rec, ZQVHeader *) {
    return codeRecord(
        xdrs, rec,
        [&] {
            int a = rec->countA;
            int b = rec->countB;
            // Takes the count of valuesB; countB goes with textsB, after valuesB has been set up.
            // With a = 1 and b = 2 the wire holds both counts, the A string, two B strings, then
            // two integers.
            int stored = 0;
            // Each B entry carries a string and an int.
            return xdr_int(xdrs, &a) && xdr_int(xdrs, &b) &&
                   baseArrayFor(xdrs, a, CODEC_STR_MIN, &rec->textsA, &rec->countA) &&
                   baseArrayFor(xdrs, b, PAIR_BYTES, &rec->valuesB, &stored) &&
                   baseArrayFor(xdrs, b, PAIR_BYTES, &rec->textsB, &rec->countB) &&
                   codecStrings_(xdrs, a, rec->textsA) && codecStrings_(xdrs, b, rec->textsB) &&
                   codecInts_(xdrs, b, rec->valuesB);
        },
        freeTwoStrListsRec);
}

bool_t xdr_twoIntStrRec(XDR *xdrs, twoIntStrRec *rec, ZQVHeader *) {
    return codeRecord(
        xdrs, rec,
        [&] {
            return xdr_int(xdrs, &rec->value1) && xdr_int(xdrs, &rec->value2) &&
                   xdr_VAR_stringA(xdrs, &rec->text);
        },
        [](twoIntStrRec *r) { codecFreeText_(&r->text); });
}

bool_t xdr_optStrRec(XDR *xdrs, optStrRec *rec, ZQVHeader *) {
    if (xdrs == nullptr || rec == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        // The bit says whether there is a text to release: one set without 0x1 is neither sent nor
        // freed here.
        if ((rec->flags & 0x1) != 0)
            codecFreeText_(&rec->text);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE)
        *rec = optStrRec{};
    if (!xdr_int(xdrs, &rec->flags))
        return FALSE;
    return (rec->flags & 0x1) == 0 || xdr_dynString(xdrs, &rec->text);
}

bool_t xdr_fourIntRec(XDR *xdrs, fourIntRec *rec, ZQVHeader *hdr) {
    // The header is required though no field depends on it, and that holds in free mode too, which
    // has nothing to release.
    if (xdrs == nullptr || rec == nullptr || hdr == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE)
        return TRUE;
    return xdr_int(xdrs, &rec->value1) && xdr_int(xdrs, &rec->value2) &&
           xdr_int(xdrs, &rec->value3) && xdr_int(xdrs, &rec->value4);
}

// ---- The job resize request ----

namespace {

// The whole 64-bit job ID in memory, as two words on the wire, low then high:
// the wire form of the engine's long, so a peer that reads a long keeps the
// job number.
bool_t codecJobId64(XDR *xdrs, void *value) {
    return xdr_int64Pair(xdrs, static_cast<std::int64_t *>(value));
}

cJSON *jsonJobId64(const void *value) {
    // The JSON number is made from a double, which is exact for integers up to 2 to the 53rd: job
    // ID 9007199254740993 would show as 9007199254740992. The wire form keeps all 64 bits.
    return cJSON_CreateNumber(static_cast<double>(*static_cast<const std::int64_t *>(value)));
}

// The jobId row points here instead of into fieldTypeTable. Both functions read the member as
// std::int64_t, so it has to be 64 bits wide.
const fieldTypeInfo kJobId64Type = {"long", 8, codecJobId64, 8, nullptr, jsonJobId64};

}  // namespace

// Coding and sizing both work from this table, so a member without a row would neither travel nor
// be counted.
const STRUCTINFO resizeJobReqInfo[] = {
    {0, "jobId", static_cast<int>(offsetof(resizeJobReq, jobId)), FIELDTYPE_ELEM, &kJobId64Type,
     nullptr},
    {1, "options", static_cast<int>(offsetof(resizeJobReq, options)), FIELDTYPE_ELEM,
     &fieldTypeTable[FTI_INT], nullptr},
    {2, "min", static_cast<int>(offsetof(resizeJobReq, min)), FIELDTYPE_ELEM,
     &fieldTypeTable[FTI_INT], nullptr},
    {3, "max", static_cast<int>(offsetof(resizeJobReq, max)), FIELDTYPE_ELEM,
     &fieldTypeTable[FTI_INT], nullptr},
    {4, "notifyCmd", static_cast<int>(offsetof(resizeJobReq, notifyCmd)), FIELDTYPE_ELEM,
     &fieldTypeTable[FTI_STRING], nullptr},
    {-1, nullptr, static_cast<int>(sizeof(resizeJobReq)), FIELDTYPE_END, nullptr, nullptr},
};

bool_t xdr_resizeJobReq(XDR *xdrs, resizeJobReq *rec, ZQVHeader *) {
    if (xdrs == nullptr || rec == nullptr)
        return FALSE;
    // Free mode goes through the descriptor as well, and the record is not reset here before a
    // decode, as codeRecord would do.
    return xdr_complex(xdrs, rec, resizeJobReqInfo);
}

int xdrsize_resizeJobReq(resizeJobReq *rec) {
    return rec != nullptr ? xdrsize_complex(rec, resizeJobReqInfo) : 0;
}

// ---- Sizes ----

int xdrsize_strListWithText(const strListWithText *rec) {
    if (rec == nullptr)
        return 0;
    int sum = 24 + xdrsize_string(rec->trailer);
    for (int i = 0; rec->texts != nullptr && i < rec->count; i++)
        sum += xdrsize_string(rec->texts[i]);
    // Clears the low two bits and adds 4, giving the next multiple of 4 above the sum: 29 becomes
    // 32, and so does 28. The result is therefore larger than the sum even when that was already
    // aligned.
    return (sum & ~3) + 4;
}

int xdrsize_flaggedStrList(const flaggedStrList *rec) {
    if (rec == nullptr)
        return 0;
    if ((rec->flags & 0x2) == 0)
        return 20;
    int sum = 16;
    for (int i = 0; rec->texts != nullptr && i < rec->count; i++)
        sum += xdrsize_string(rec->texts[i]);
    return (sum & ~3) + 4;
}

int xdrsize_namedStrList(const namedStrList *rec) {
    if (rec == nullptr)
        return 0;
    int sum = 24 + xdrsize_string(rec->name);
    for (int i = 0; rec->texts != nullptr && i < rec->count; i++)
        sum += xdrsize_string(rec->texts[i]);
    return (sum & ~3) + 4;
}

int xdrsize_strListAndPairs(const strListAndPairs *rec) {
    if (rec == nullptr)
        return 0;
    // The last argument adds bytes per string: 0 for the plain list, 4 for a pair, whose integer
    // travels with its string.
    return 40 + codecStrCosts_(rec->count1, rec->texts, 0) +
           codecStrCosts_(rec->count2, rec->pairStrs, 4);
}

int xdrsize_nameListEntList(const nameListEntList *rec) {
    if (rec == nullptr)
        return 0;
    int ents = 0;
    for (int i = 0; rec->ents != nullptr && i < rec->count; i++) {
        const nameListEnt &e = rec->ents[i];
        ents += xdrsize_string(e.name) + xdrsize_string(e.text) + 4;
        for (int j = 0; e.texts != nullptr && j < e.count; j++) ents += xdrsize_string(e.texts[j]);
    }
    // 40 per entry, the inner sum rounded down to a multiple of 4, and 20 more. Two entries whose
    // inner sum is 50 give 80 + 48 + 20 = 148. A negative count adds nothing.
    return 40 * (rec->count > 0 ? rec->count : 0) + (ents & ~3) + 20;
}

int xdrsize_typedStrEnt(const typedStrEnt *ent) {
    return codecStrCost_(ent != nullptr ? ent->text : nullptr) + 12;
}

int xdrsize_typedStrList(const typedStrList *rec) {
    if (rec == nullptr)
        return 0;
    int sum = codecStrCost_(rec->text) + 8;
    // Adds 4 per entry for the length word it is wrapped in; a null entry array leaves the text
    // and the fixed part.
    for (int i = 0; rec->ents != nullptr && i < rec->count; i++)
        sum += xdrsize_typedStrEnt(&rec->ents[i]) + 4;
    return (sum & ~3) + 4;
}

int xdrsize_twoIntStrRec(const twoIntStrRec *rec) {
    if (rec == nullptr)
        return 0;
    return codecStrCost_(rec->text) + 8;
}

int xdrsize_optStrRec(const optStrRec *rec) {
    // A null record costs 4, the same as one without the text, which sends just its flags word.
    if (rec == nullptr || (rec->flags & 0x1) == 0)
        return 4;
    return codecStrCost_(rec->text) + 4;
}

int xdrsize_threeStrRec(const threeStrRec *rec) {
    // A null record is not sized as 0 here but like a record with three null texts;
    // xdrsize_twoStrRec does the same for two.
    if (rec == nullptr)
        return 3 * codecStrCost_(nullptr) + 40;
    return codecStrCost_(rec->text1) + codecStrCost_(rec->text2) + codecStrCost_(rec->text3) + 40;
}

int xdrsize_twoStrRec(const twoStrRec *rec) {
    if (rec == nullptr)
        return 2 * codecStrCost_(nullptr) + 32;
    return codecStrCost_(rec->text1) + codecStrCost_(rec->text2) + 32;
}
