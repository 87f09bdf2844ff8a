// List replies of larger entry records on the wire, their sizes and
// releases.
#include "batchlib/codec/list_entries_xdr.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/codec/codec_conventions.h"
#include "batchlib/codec/job_id_xdr.h"
#include "batchlib/codec/list_xdr.h"
#include "batchlib/records/id_lists.h"
#include "winlib/qwz_errno.h"

namespace {

// Least wire bytes of one element of each list, used to refuse a peer count
// that the bytes left cannot hold before anything is allocated.  Elements
// that travel length-prefixed include their length word.
constexpr unsigned TEXT_MIN = 4;
// Adds up to 104 bytes: the length word, twelve texts at a bare length word each, four values, the
// type, three longs, the times and the two counts. A field added to xdr_jobRefEnt for newer
// versions only must stay out of this sum, or short entries from older peers would be refused.
constexpr unsigned JOBREF_MIN = 4 + 12 * 4 + 4 * 4 + 4 + 3 * 4 + 3 * 4 + 4 + 4;
// The second string list's count travels from version 25 only.
constexpr unsigned MULTISTR_MIN = 4 + 4 + 7 * 4 + 2 * 4 + 4;
// 36 bytes: the length word, three empty texts, the times, the type and the counts of the two
// lists.
constexpr unsigned ENTRY_MIN = 4 + 3 * 4 + 2 * 4 + 4 + 4 + 4;
// 40 bytes: the length word, five integers and four empty texts.
constexpr unsigned SUBENTRY_MIN = 4 + 5 * 4 + 4 * 4;
// Job ids follow one another without a length word, so nothing is added for one here.
constexpr unsigned JOBID_BYTES = 8;
constexpr unsigned NESTED_MIN = 4 + 4 + 4;
// Sub-entries are coded inline by xdr_nestedEnt, so there is no length word in this sum: two texts
// and the text count.
constexpr unsigned NESTED_SUB_MIN = 4 + 4 + 4;
constexpr unsigned NAMEDKV_MIN = 4 + 2 * 4 + 9 * 4;
constexpr unsigned PAIR_MIN = 4 + 4 + 4;

// Clearing the pointer makes a second release of the same record harmless; the failure paths below
// rely on that.
void freeText(char **t) {
    std::free(*t);
    *t = nullptr;
}

// The array length is deduced from the argument, so a text added to a record's array is released
// without a change here.
template <std::size_t N>
void freeTextArray(char *(&t)[N]) {
    for (char *&p : t) freeText(&p);
}

// A counted text list: each text, then the array; count 0.
void freeTextList(int *count, char ***texts) {
    // Texts not yet decoded are null in the zero-filled array, so the full count can be walked
    // after a decode that stopped halfway.
    if (*texts != nullptr) {
        for (int i = 0; i < *count; i++) std::free((*texts)[i]);
        std::free(*texts);
        *texts = nullptr;
    }
    *count = 0;
}

// An entry's sub-entries: their texts, then the array; count 0.
void freeSubEnts(entryListEnt *ent) {
    // The texts must go before the array that holds their pointers. Works on a half-decoded list
    // too, since sub-entries not reached are still zero.
    if (ent->subEnts != nullptr) {
        for (int i = 0; i < ent->numSubEnts; i++) freeStrQuadEntry(&ent->subEnts[i]);
        std::free(ent->subEnts);
        ent->subEnts = nullptr;
    }
    ent->numSubEnts = 0;
}

// Decode side of a counted array: reads the count, refuses a negative one
// or one the stream cannot hold, allocates count zero-filled elements (none
// for 0) and only then stores the count, so a release after a failure sees
// a consistent record.  *noMem tells an allocation failure apart.
template <class T>
bool decodeCountedArray(XDR *xdrs, int *count, T **array, unsigned minBytes, bool *noMem) {
    *noMem = false;
    *count = 0;
    *array = nullptr;
    int n = 0;
    // The count goes into a local first; a failed read or a negative number leaves the caller's
    // count 0 and its array null.
    if (!xdr_int(xdrs, &n) || n < 0)
        return false;
    if (n == 0)
        return true;
    *array = codecCallocArray_<T>(xdrs, n, minBytes, noMem);
    // Null means either that the bytes left cannot hold n elements or that the allocation failed;
    // *noMem is how the caller tells which. With a minimum of 4 bytes, a count of 10 needs at
    // least 40 bytes left.
    if (*array == nullptr)
        return false;
    *count = n;
    return true;
}

// Encode side: the count, failing for elements promised but missing.
template <class T>
bool encodeCount(XDR *xdrs, int *count, T *array) {
    // The count is written before the array is checked, so a failure here leaves it in the stream
    // and the whole message has to be given up.
    return xdr_int(xdrs, count) && (*count <= 0 || array != nullptr);
}

// A counted list of required strings.
bool codeTextList(XDR *xdrs, int *count, char ***texts) {
    // Free mode must not get here: whatever is not a decode takes the encode branch. The callers
    // handle XDR_FREE first.
    if (xdrs->x_op == XDR_DECODE) {
        bool noMem = false;
        if (!decodeCountedArray(xdrs, count, texts, TEXT_MIN, &noMem))
            return false;
    } else if (!encodeCount(xdrs, count, *texts)) {
        return false;
    }
    // A failure partway releases nothing. The count already covers the whole array and unread
    // slots are null, so the caller can hand the list to freeTextList.
    for (int i = 0; i < *count; i++) {
        if (!xdr_dynString(xdrs, &(*texts)[i]))
            return false;
    }
    return true;
}

// A counted list of length-prefixed elements coded by proc.
template <class T>
bool codeElemArray(XDR *xdrs, ZQVHeader *hdr, int *count, T **array,
                   bool_t (*proc)(XDR *, T *, ZQVHeader *), unsigned minBytes, bool *noMem) {
    *noMem = false;
    // As in codeTextList, a failed decode leaves array and count in place, and the caller must
    // release them. *noMem is set only by the decode branch.
    if (xdrs->x_op == XDR_DECODE) {
        if (!decodeCountedArray(xdrs, count, array, minBytes, noMem))
            return false;
    } else if (!encodeCount(xdrs, count, *array)) {
        return false;
    }
    for (int i = 0; i < *count; i++) {
        if (!xdr_arrayElement(xdrs, &(*array)[i], hdr, proc))
            return false;
    }
    return true;
}

template <std::size_t N>
bool codeTexts(XDR *xdrs, char *(&t)[N]) {
    for (char *&p : t) {
        if (!xdr_dynString(xdrs, &p))
            return false;
    }
    return true;
}

// A long as one XDR word; the rpc library's own routine reads the word
// without its sign on 64-bit hosts.  Encoding a value beyond 32 bits fails.
bool codeLongWord(XDR *xdrs, long *value) {
    // Narrowing and comparing finds values that do not fit: with a 64-bit long, 5000000000 narrows
    // to 705032704, differs, and the encode fails. A decode overwrites the word, but the old value
    // is still read here, so the record must be initialised beforehand.
    int word = static_cast<int>(*value);
    if (xdrs->x_op == XDR_ENCODE && word != *value)
        return false;
    if (!xdr_int(xdrs, &word))
        return false;
    // Assigning from a signed int extends the sign, so a sent -1 arrives as -1 and not as
    // 4294967295.
    if (xdrs->x_op == XDR_DECODE)
        *value = word;
    return true;
}

// Optional texts, "" for none.
bool codeOptTexts(XDR *xdrs, std::initializer_list<char **> texts) {
    // The order of the list is the order on the wire; callers use it to send texts in an order
    // other than that of the record's members.
    for (char **p : texts) {
        if (!xdr_VAR_stringA(xdrs, p))
            return false;
    }
    return true;
}

// Integers in the order given, stopping at the first failure.
bool codeIntsOf(XDR *xdrs, std::initializer_list<int *> values) {
    for (int *p : values) {
        if (!xdr_int(xdrs, p))
            return false;
    }
    return true;
}

// Sends the array without a count, so its declared length is part of the wire format; resizing the
// member changes the message.
template <std::size_t N>
bool codeInts(XDR *xdrs, int (&v)[N]) {
    for (int &x : v) {
        if (!xdr_int(xdrs, &x))
            return false;
    }
    return true;
}

// Like codeInts, the array's length is fixed by the format and is not sent.
template <std::size_t N>
bool codeTimes(XDR *xdrs, time_t (&v)[N]) {
    for (time_t &x : v) {
        if (!xdr_time_t(xdrs, &x))
            return false;
    }
    return true;
}

// Adds the string cost of each slot, null ones included, so the sum needs no test at the caller.
template <std::size_t N>
int textCosts(char *const (&t)[N]) {
    int sum = 0;
    for (const char *p : t) sum += codecStrCost_(p);
    return sum;
}

// Releases the members only; the sub-entry itself lies in its parent's array.
void freeNestedSubEnt(nestedSubEnt *sub) {
    freeText(&sub->text1);
    freeText(&sub->text2);
    freeTextList(&sub->numTexts, &sub->texts);
}

// Serves complete entries and half-decoded ones alike: sub-entries not reached are zero-filled and
// release to nothing. Running it twice on an entry is harmless, which xdr_nestedEntList depends
// on.
void freeNestedEnt(nestedEnt *ent) {
    freeText(&ent->name);
    if (ent->subEntries != nullptr) {
        for (int i = 0; i < ent->numSubEntries; i++) freeNestedSubEnt(&ent->subEntries[i]);
        std::free(ent->subEntries);
        ent->subEntries = nullptr;
    }
    ent->numSubEntries = 0;
}

void freeNamedKeyValEnt(namedKeyValEnt *ent) {
    freeText(&ent->name);
    freeText(&ent->text);
    if (ent->kvs != nullptr) {
        // Pairs are released through their own codec in free mode, so this code need not know what
        // a pair owns.
        for (int i = 0; i < ent->numkvs; i++) xdr_freeWith_(xdr_keyVal, &ent->kvs[i], nullptr);
        std::free(ent->kvs);
        ent->kvs = nullptr;
    }
    ent->numkvs = 0;
}

// The reply side shared by the job-reference and multi-text replies: the
// count and the length-prefixed entries.  Free mode releases each entry's
// members; the array stays with the caller.
template <class T>
bool codeReplyEntries(XDR *xdrs, ZQVHeader *hdr, int *count, T **entries,
                      bool_t (*proc)(XDR *, T *, ZQVHeader *), unsigned minBytes) {
    if (xdrs->x_op == XDR_FREE) {
        // The header must be given in free mode as well: xdr_jobRefEnt and xdr_multiStrEnt return
        // FALSE on a null header before they look at the mode, and the result is ignored here, so
        // the entries would keep their texts.
        for (int i = 0; *entries != nullptr && i < *count; i++) proc(xdrs, &(*entries)[i], hdr);
        return true;
    }
    // The reason of a failure is dropped; callers see just false. A failed decode is not released
    // here: array and full count stay in the reply, and freeJobRefReply or freeMultiStrReply can
    // take them.
    bool noMem = false;
    return codeElemArray(xdrs, hdr, count, entries, proc, minBytes, &noMem);
}

}  // namespace

// ---- Entry records ----

bool_t xdr_jobRefEnt(XDR *xdrs, jobRefEnt *ent, ZQVHeader *hdr) {
    // The header is required in every mode, free mode included.
    if (xdrs == nullptr || ent == nullptr || hdr == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeJobRefEnt(ent);
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding)
        *ent = jobRefEnt{};
    char **t = ent->text;
    // Working copies of the counts. While decoding, the record's own counts stay 0 until their
    // arrays exist, so a failure in between leaves a record that freeJobRefEnt can walk.
    int numJobIds = ent->numJobIds;
    int numStrs = ent->numStrs;
    // This chain is the wire order, which differs from the grouping in the record: texts, values
    // and longs are interleaved. Reordering it breaks every peer.
    bool ok = codeOptTexts(xdrs, {&t[0], &t[1]}) &&
              codeIntsOf(xdrs, {&ent->values[0], &ent->values[1], &ent->type}) &&
              codeOptTexts(xdrs, {&t[2], &t[3], &t[4]}) && codeLongWord(xdrs, &ent->longs[0]) &&
              xdr_int(xdrs, &ent->values[2]) && codeLongWord(xdrs, &ent->longs[1]) &&
              codeOptTexts(xdrs, {&t[5], &t[6], &t[7], &t[8], &t[9], &t[10], &t[11]}) &&
              xdr_int(xdrs, &numJobIds) && xdr_int(xdrs, &numStrs) &&
              codeLongWord(xdrs, &ent->longs[2]) && codeTimes(xdrs, ent->times) &&
              xdr_int(xdrs, &ent->values[3]);
    // Texts decoded so far stay in the record; releasing them is left to the caller, through
    // freeJobRefEnt.
    if (!ok)
        return FALSE;
    // The two counts travel together before the arrays they size.
    if (decoding) {
        // The string count is tested here although its array comes later, so a negative one fails
        // before the job ids are allocated and read.
        if (numStrs < 0 ||
            !codecArrayFor_(xdrs, numJobIds, JOBID_BYTES, &ent->jobIds, &ent->numJobIds))
            return FALSE;
    } else if (numJobIds > 0 && ent->jobIds == nullptr) {
        return FALSE;
    }
    for (int i = 0; i < numJobIds; i++) {
        if (!xdrJobId_(xdrs, &ent->jobIds[i], hdr, JOBID_INDEX_ALWAYS))
            return FALSE;
    }
    // The string array is allocated only after the job ids are consumed, so its count is checked
    // against the bytes that really remain for strings.
    if (decoding) {
        if (!codecArrayFor_(xdrs, numStrs, TEXT_MIN, &ent->strs, &ent->numStrs))
            return FALSE;
    } else if (numStrs > 0 && ent->strs == nullptr) {
        return FALSE;
    }
    // All slots are counted before the first string is read; after a failure the unread ones are
    // null and release to nothing.
    for (int i = 0; i < numStrs; i++) {
        if (!xdr_dynString(xdrs, &ent->strs[i]))
            return FALSE;
    }
    return TRUE;
}

bool_t xdr_multiStrEnt(XDR *xdrs, multiStrEnt *ent, ZQVHeader *hdr) {
    if (xdrs == nullptr || ent == nullptr || hdr == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeMultiStrEnt(ent);
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding)
        *ent = multiStrEnt{};
    // Wire order, not member order: text3 and text2 travel before value1 and text1. The && chain
    // stops at the first failure, leaving later fields zero in a decode.
    bool ok =
        xdr_int(xdrs, &ent->type) && codeOptTexts(xdrs, {&ent->text3, &ent->text2}) &&
        xdr_int(xdrs, &ent->value1) &&
        codeOptTexts(xdrs, {&ent->text1, &ent->text4, &ent->text5, &ent->text6, &ent->text7}) &&
        xdr_int(xdrs, &ent->value2) && codeTextList(xdrs, &ent->numStrs1, &ent->strs1);
    // An older peer has no second list: count 0, no array.  The encoder
    // always sends it; the element's length word lets an older peer skip it.
    if (ok && (!decoding || codecVersion_(hdr) >= 25))
        ok = codeTextList(xdrs, &ent->numStrs2, &ent->strs2);
    // Both lists are released, but the seven texts stay in the entry until freeMultiStrEnt runs.
    if (!ok && decoding) {
        freeTextList(&ent->numStrs2, &ent->strs2);
        freeTextList(&ent->numStrs1, &ent->strs1);
    }
    return ok ? TRUE : FALSE;
}

bool_t xdr_entryListSubEnt(XDR *xdrs, entryListSubEnt *ent, ZQVHeader *hdr) {
    if (xdrs == nullptr || ent == nullptr || hdr == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeStrQuadEntry(ent);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE)
        *ent = entryListSubEnt{};
    // type2 sits between the third and the fourth text. A failed decode keeps the texts already
    // read; xdr_entryListEnt releases them with its sub-entry array.
    return codeIntsOf(xdrs, {&ent->value1, &ent->value2, &ent->value3, &ent->type1}) &&
           codeOptTexts(xdrs, {&ent->text1, &ent->text2, &ent->text3}) &&
           xdr_int(xdrs, &ent->type2) && xdr_VAR_stringA(xdrs, &ent->text4);
}

bool_t xdr_entryListEnt(XDR *xdrs, entryListEnt *ent, ZQVHeader *hdr) {
    if (xdrs == nullptr || ent == nullptr || hdr == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeEntryListEnt(ent);
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding)
        *ent = entryListEnt{};
    bool noMem = false;
    // The sub-entries come last and the chain stops at the first failure, so after an earlier
    // error numSubEnts is still 0 and freeSubEnts has nothing to walk.
    bool ok = codeOptTexts(xdrs, {&ent->text[0], &ent->text[1], &ent->text[2]}) &&
              codeTimes(xdrs, ent->times) && xdr_int(xdrs, &ent->type) &&
              codeTextList(xdrs, &ent->numStrs, &ent->strs) &&
              codeElemArray(xdrs, hdr, &ent->numSubEnts, &ent->subEnts, xdr_entryListSubEnt,
                            SUBENTRY_MIN, &noMem);
    // The lists go; the three texts stay for the caller's release.
    if (!ok && decoding) {
        freeTextList(&ent->numStrs, &ent->strs);
        freeSubEnts(ent);
    }
    return ok ? TRUE : FALSE;
}

// The header is not used: sub-entries are written inline, with no length word and no version test.
// A field added to a sub-entry would therefore shift everything after it for a peer that does not
// know it.
bool_t xdr_nestedEnt(XDR *xdrs, nestedEnt *ent, ZQVHeader *) {
    if (xdrs == nullptr || ent == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeNestedEnt(ent);
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    bool ok = true;
    if (decoding) {
        *ent = nestedEnt{};
        bool noMem = false;
        ok =
            xdr_dynString(xdrs, &ent->name) &&
            decodeCountedArray(xdrs, &ent->numSubEntries, &ent->subEntries, NESTED_SUB_MIN, &noMem);
        // Sets qwzerrno only when the allocation of the sub-entry array fails; a bad count or a
        // short stream leaves it as it was.
        if (noMem)
            qwzerrno = QWZE_MALLOC;
    } else {
        ok = xdr_dynString(xdrs, &ent->name) &&
             encodeCount(xdrs, &ent->numSubEntries, ent->subEntries);
    }
    // The test of ok also guards the encoder: when encodeCount refuses a positive count with a
    // null array, the count is still positive and the loop would index through null.
    for (int i = 0; ok && i < ent->numSubEntries; i++) {
        nestedSubEnt *sub = &ent->subEntries[i];
        ok = xdr_dynString(xdrs, &sub->text1) && xdr_dynString(xdrs, &sub->text2) &&
             codeTextList(xdrs, &sub->numTexts, &sub->texts);
    }
    // A failed decode keeps nothing: the list only counts complete entries.
    if (!ok && decoding)
        freeNestedEnt(ent);
    return ok ? TRUE : FALSE;
}

bool_t xdr_namedKeyValEnt(XDR *xdrs, namedKeyValEnt *ent, ZQVHeader *hdr) {
    if (xdrs == nullptr || ent == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeNamedKeyValEnt(ent);
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding)
        *ent = namedKeyValEnt{};
    bool ok = xdr_dynString(xdrs, &ent->name) && xdr_dynString(xdrs, &ent->text) &&
              codeInts(xdrs, ent->values);
    bool noMem = false;
    ok = ok && codeElemArray(xdrs, hdr, &ent->numkvs, &ent->kvs, xdr_keyVal, PAIR_MIN, &noMem);
    // The version decides for the encoder as well as the decoder, so both ends must use the same
    // header version. A decode from an older peer leaves extValues at the zeros set above.
    if (ok && codecVersion_(hdr) >= 30)
        ok = codeInts(xdrs, ent->extValues);
    // Releases both texts and the pairs, so a failed entry owns nothing.
    if (!ok && decoding)
        freeNamedKeyValEnt(ent);
    return ok ? TRUE : FALSE;
}

// ---- List replies ----

bool_t xdr_jobRefListReply(XDR *xdrs, jobRefListReply *reply, ZQVHeader *hdr) {
    if (xdrs == nullptr || reply == nullptr)
        return FALSE;
    // On failure the entries stay in the reply with their full count; freeJobRefReply releases
    // them together with the array.
    if (!codeReplyEntries(xdrs, hdr, &reply->numEntries, &reply->entries, xdr_jobRefEnt,
                          JOBREF_MIN))
        return FALSE;
    if (xdrs->x_op == XDR_FREE)
        return TRUE;
    // The tail value follows the entries outside any length-prefixed frame, so an older reader
    // could not skip it; the encoder therefore leaves it out below version 26, as the decoder does
    // not look for it.
    if (codecVersion_(hdr) >= 26)
        return xdr_int(xdrs, &reply->tailValue);
    // From an older peer the field reads -1, which keeps it apart from a 0 that was really sent.
    if (xdrs->x_op == XDR_DECODE)
        reply->tailValue = -1;
    return TRUE;
}

bool_t xdr_multiStrListReply(XDR *xdrs, multiStrListReply *reply, ZQVHeader *hdr) {
    if (xdrs == nullptr || reply == nullptr)
        return FALSE;
    return codeReplyEntries(xdrs, hdr, &reply->numEntries, &reply->entries, xdr_multiStrEnt,
                            MULTISTR_MIN)
               ? TRUE
               : FALSE;
}

bool_t xdr_entryListReply(XDR *xdrs, entryListReply *reply, ZQVHeader *hdr) {
    if (xdrs == nullptr || reply == nullptr)
        return FALSE;
    // Releases the members of entries and the texts, but leaves both arrays and both counts to the
    // caller. freeEntryListReply can still run afterwards, as the released pointers are null.
    if (xdrs->x_op == XDR_FREE) {
        for (int i = 0; reply->entries != nullptr && i < reply->numEntries; i++)
            freeEntryListEnt(&reply->entries[i]);
        for (int i = 0; reply->texts != nullptr && i < reply->numTexts; i++)
            freeText(&reply->texts[i]);
        return TRUE;
    }
    if (xdrs->x_op == XDR_ENCODE) {
        bool noMem = false;
        return codeElemArray(xdrs, hdr, &reply->numEntries, &reply->entries, xdr_entryListEnt,
                             ENTRY_MIN, &noMem) &&
               encodeCount(xdrs, &reply->numTexts, reply->texts) && [&] {
                   // The loop sits in a lambda so that it runs as the last term of the chain,
                   // after encodeCount has ruled out a null array with a positive count.
                   for (int i = 0; i < reply->numTexts; i++) {
                       if (!xdr_dynString(xdrs, &reply->texts[i]))
                           return false;
                   }
                   return true;
               }();
    }
    // Cleared before any read, because the failure path hands the reply to freeEntryListReply
    // whatever step failed.
    reply->numEntries = reply->numTexts = 0;
    reply->entries = nullptr;
    reply->texts = nullptr;
    bool noMem = false;
    bool ok = codeElemArray(xdrs, hdr, &reply->numEntries, &reply->entries, xdr_entryListEnt,
                            ENTRY_MIN, &noMem);
    int n = 0;
    ok = ok && xdr_int(xdrs, &n);
    // A text count of 0 or less carries no texts.
    if (ok && n > 0) {
        // The count is stored only once the array exists; until then numTexts is 0 and the release
        // below does not touch texts.
        reply->texts = codecCallocArray_<char *>(xdrs, n, TEXT_MIN, &noMem);
        ok = reply->texts != nullptr;
        if (ok)
            reply->numTexts = n;
    }
    for (int i = 0; ok && i < reply->numTexts; i++) ok = xdr_dynString(xdrs, &reply->texts[i]);
    // Unlike the two replies above, a failed decode releases everything here, arrays included. The
    // counts cover the full arrays, and elements not reached are zero-filled.
    if (!ok) {
        freeEntryListReply(reply);
        return FALSE;
    }
    return TRUE;
}

bool_t xdr_nestedEntList(XDR *xdrs, nestedEntList *list, ZQVHeader *hdr) {
    if (xdrs == nullptr || list == nullptr)
        return FALSE;
    // Free mode takes the array as well, unlike xdr_entryListReply, so the caller must not free it
    // again.
    if (xdrs->x_op == XDR_FREE) {
        for (int i = 0; list->entries != nullptr && i < list->numEntries; i++)
            freeNestedEnt(&list->entries[i]);
        // The array goes even when no entry was completed.
        std::free(list->entries);
        list->entries = nullptr;
        list->numEntries = 0;
        return TRUE;
    }
    if (xdrs->x_op == XDR_ENCODE) {
        // The extra value travels between the count and the entries, which is why codeElemArray,
        // with its count directly before the elements, cannot be used for this list.
        if (!encodeCount(xdrs, &list->numEntries, list->entries) || !xdr_int(xdrs, &list->value))
            return FALSE;
        for (int i = 0; i < list->numEntries; i++) {
            if (!xdr_arrayElement(xdrs, &list->entries[i], hdr, xdr_nestedEnt))
                return FALSE;
        }
        return TRUE;
    }
    list->numEntries = 0;
    list->entries = nullptr;
    int n = 0;
    if (!xdr_int(xdrs, &n) || !xdr_int(xdrs, &list->value))
        return FALSE;
    // A count of 0 or less is an empty list and succeeds, whereas decodeCountedArray refuses a
    // negative one.
    if (n <= 0)
        return TRUE;
    bool noMem = false;
    list->entries = codecCallocArray_<nestedEnt>(xdrs, n, NESTED_MIN, &noMem);
    // Nothing has been taken yet, so there is nothing to release; qwzerrno separates lack of
    // memory from a count the stream cannot hold.
    if (list->entries == nullptr) {
        if (noMem)
            qwzerrno = QWZE_MALLOC;
        return FALSE;
    }
    for (int i = 0; i < n; i++) {
        // Only completed entries are counted; a failed one is released here,
        // also when it decoded but ran past its length word.
        if (!xdr_arrayElement(xdrs, &list->entries[i], hdr, xdr_nestedEnt)) {
            // If the third of five entries fails, numEntries is 2: this call releases the third,
            // and the first two stay in the list with the array until the caller runs free mode.
            // xdr_nestedEnt may already have released the entry, which makes this call a no-op.
            freeNestedEnt(&list->entries[i]);
            return FALSE;
        }
        // Counted after success only, so that numEntries tells the caller how many entries are
        // usable after a failure.
        list->numEntries = i + 1;
    }
    return TRUE;
}

bool_t xdr_namedKeyValList(XDR *xdrs, namedKeyValList *list, ZQVHeader *hdr) {
    if (xdrs == nullptr || list == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        for (int i = 0; list->entries != nullptr && i < list->numEntries; i++)
            freeNamedKeyValEnt(&list->entries[i]);
        std::free(list->entries);
        list->entries = nullptr;
        list->numEntries = 0;
        return TRUE;
    }
    bool noMem = false;
    if (xdrs->x_op == XDR_ENCODE)
        return codeElemArray(xdrs, hdr, &list->numEntries, &list->entries, xdr_namedKeyValEnt,
                             NAMEDKV_MIN, &noMem);
    *list = namedKeyValList{};
    if (!codeElemArray(xdrs, hdr, &list->numEntries, &list->entries, xdr_namedKeyValEnt,
                       NAMEDKV_MIN, &noMem)) {
        // Runs this same routine in free mode, which releases entries and array and sets the count
        // to 0. The list was zeroed before the read, so this also holds when the count itself
        // failed.
        xdr_freeWith_(xdr_namedKeyValList, list, hdr);
        return FALSE;
    }
    return TRUE;
}

// ---- Sizes ----

int xdrsize_jobRefEnt(const jobRefEnt *ent) {
    if (ent == nullptr)
        return 0;
    // Apart from the texts, JOBREF_MIN counts 52 bytes of numbers, times and counts (104 less the
    // length word and twelve text words); the 64 here leaves 12 to spare.
    int sum = textCosts(ent->text) + 40 + 24;
    // 8 bytes per job id, the same as JOBID_BYTES: three ids add 24.
    if (ent->jobIds != nullptr && ent->numJobIds > 0)
        sum += 8 * ent->numJobIds;
    for (int i = 0; ent->strs != nullptr && i < ent->numStrs; i++)
        sum += codecStrCost_(ent->strs[i]) + 4;
    return sum;
}

int xdrsize_multiStrEnt(const multiStrEnt *ent) {
    if (ent == nullptr)
        return 0;
    // Exactly the five plain words: the type, two values and the counts of both string lists. The
    // second list is included whatever the peer's version, as the encoder always sends it.
    int sum = 16 + 4;
    for (const char *t :
         {ent->text1, ent->text2, ent->text3, ent->text4, ent->text5, ent->text6, ent->text7})
        sum += codecStrCost_(t);
    for (int i = 0; ent->strs1 != nullptr && i < ent->numStrs1; i++)
        sum += codecStrCost_(ent->strs1[i]) + 4;
    for (int i = 0; ent->strs2 != nullptr && i < ent->numStrs2; i++)
        sum += codecStrCost_(ent->strs2[i]) + 4;
    return sum;
}

int xdrsize_entryListEnt(const entryListEnt *ent) {
    if (ent == nullptr)
        return 0;
    // The times, the type and the two counts take 20 bytes by ENTRY_MIN; 32 leaves 12 to spare.
    int sum = textCosts(ent->text) + 32;
    for (int i = 0; ent->strs != nullptr && i < ent->numStrs; i++)
        sum += codecStrCost_(ent->strs[i]) + 4;
    // The 4 added per sub-entry is the length word of its frame.
    for (int i = 0; ent->subEnts != nullptr && i < ent->numSubEnts; i++)
        sum += xdrsize_threeStrEnt(&ent->subEnts[i]) + 4;
    return sum;
}

int xdrsize_namedKeyValEnt(const namedKeyValEnt *ent) {
    if (ent == nullptr)
        return 0;
    int sum = codecStrCost_(ent->name) + codecStrCost_(ent->text) + 36;
    for (int i = 0; ent->kvs != nullptr && i < ent->numkvs; i++)
        sum += xdrsize_keyVal(&ent->kvs[i]) + 4;
    // No header is passed in, so the estimate cannot follow the version; it is the same for a peer
    // that gets no extValues.
    return sum + 20;
}

int xdrsize_jobRefListReply(const jobRefListReply *reply) {
    if (reply == nullptr)
        return 0;
    int sum = 4;
    for (int i = 0; reply->entries != nullptr && i < reply->numEntries; i++)
        sum += xdrsize_jobRefEnt(&reply->entries[i]) + 4;
    // The last word is for the tail value, counted even when the peer's version leaves it out.
    return sum + 4;
}

int xdrsize_multiStrListReply(const multiStrListReply *reply) {
    if (reply == nullptr)
        return 0;
    int sum = 4;
    for (int i = 0; reply->entries != nullptr && i < reply->numEntries; i++)
        sum += xdrsize_multiStrEnt(&reply->entries[i]) + 4;
    return sum;
}

int xdrsize_entryListReply(const entryListReply *reply) {
    if (reply == nullptr)
        return 0;
    int sum = 4;
    for (int i = 0; reply->entries != nullptr && i < reply->numEntries; i++)
        sum += xdrsize_entryListEnt(&reply->entries[i]) + 4;
    // The count of the texts, which follows the entries on the wire.
    sum += 4;
    for (int i = 0; reply->texts != nullptr && i < reply->numTexts; i++)
        sum += codecStrCost_(reply->texts[i]) + 4;
    return sum;
}

int xdrsize_namedKeyValList(const namedKeyValList *list) {
    if (list == nullptr)
        return 0;
    int sum = 4;
    for (int i = 0; list->entries != nullptr && i < list->numEntries; i++)
        sum += xdrsize_namedKeyValEnt(&list->entries[i]) + 4;
    return sum;
}

// ---- Releases ----

void freeStrQuadEntry(threeStrEnt *ent) {
    // Releases the four texts but not the record, which lies inside an entry's array.
    if (ent == nullptr)
        return;
    freeText(&ent->text1);
    freeText(&ent->text2);
    freeText(&ent->text3);
    freeText(&ent->text4);
}

void freeEntryListEnt(entryListEnt *ent) {
    if (ent == nullptr)
        return;
    // Also run on entries whose decode failed after their lists were released; the lists are then
    // null and only the texts are left to free.
    freeTextArray(ent->text);
    freeTextList(&ent->numStrs, &ent->strs);
    freeSubEnts(ent);
}

void freeEntryListReply(entryListReply *reply) {
    if (reply == nullptr)
        return;
    if (reply->entries != nullptr) {
        // Each entry's members must go before the array, as the array holds the only pointers to
        // them. The reply itself stays with the caller.
        for (int i = 0; i < reply->numEntries; i++) freeEntryListEnt(&reply->entries[i]);
        std::free(reply->entries);
        reply->entries = nullptr;
    }
    reply->numEntries = 0;
    freeTextList(&reply->numTexts, &reply->texts);
}

void freeJobRefEnt(jobRefEnt *ent) {
    if (ent == nullptr)
        return;
    freeTextArray(ent->text);
    // Job ids are freed as one block, with no release per element; an id that came to own memory
    // would need a loop here.
    std::free(ent->jobIds);
    ent->jobIds = nullptr;
    ent->numJobIds = 0;
    freeTextList(&ent->numStrs, &ent->strs);
}

void freeJobRefReply(jobRefListReply *reply) {
    if (reply == nullptr)
        return;
    if (reply->entries != nullptr) {
        for (int i = 0; i < reply->numEntries; i++) freeJobRefEnt(&reply->entries[i]);
        std::free(reply->entries);
        reply->entries = nullptr;
    }
    // Zeroed even when the array was null, so count and array agree afterwards. The tail value is
    // left alone.
    reply->numEntries = 0;
}

void freeMultiStrEnt(multiStrEnt *ent) {
    if (ent == nullptr)
        return;
    for (char **t : {&ent->text1, &ent->text2, &ent->text3, &ent->text4, &ent->text5, &ent->text6,
                     &ent->text7})
        freeText(t);
    // Takes either list in any state xdr_multiStrEnt leaves behind: complete, half read or already
    // released.
    freeTextList(&ent->numStrs1, &ent->strs1);
    freeTextList(&ent->numStrs2, &ent->strs2);
}

void freeMultiStrReply(multiStrListReply *reply) {
    if (reply == nullptr)
        return;
    if (reply->entries != nullptr) {
        // Entries not reached by a failed decode are zero-filled, so the full count can be walked.
        for (int i = 0; i < reply->numEntries; i++) freeMultiStrEnt(&reply->entries[i]);
        std::free(reply->entries);
        reply->entries = nullptr;
    }
    reply->numEntries = 0;
}
