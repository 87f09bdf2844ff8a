// Job-keyed message bodies: job IDs, external messages, short names, string
// and integer lists of a job, and lists of job records with string fields.
#include "batchlib/codec/job_keyed_lists_xdr.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "baselib/runtime/str_util.h"
#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/codec/codec_conventions.h"
#include "batchlib/codec/counted_lists.h"
#include "batchlib/codec/job_id_xdr.h"
#include "winlib/identity.h"

namespace {

// Size of the buffer a user name of an old peer is looked up into.
constexpr int KEYED_USER_NAME_LEN = 60;
// The first version whose peers send userName.
constexpr int KEYED_USER_NAME_VERSION = 9;
// options bit of jobExtMsgReq announcing the two trailing ints.
constexpr int EXT_MSG_HAS_VALUES = 0x200;
// reserved0 bit announcing the further int of jobExtMsgEnt.
constexpr std::uint16_t EXT_MSG_ENT_HAS_VALUE = 0x1;

// Takes the addresses of the pointers so that it can null them as well as free the texts. Null
// entries are fine, which lets the codecs call it on half-filled records and call it again later.
void releaseKeyedTexts(std::initializer_list<char **> texts) {
    for (char **t : texts) {
        std::free(*t);
        *t = nullptr;
    }
}

// A counted array of length-prefixed elements coded by proc.  Decode
// allocates the array (null for 0); a negative count, one the stream cannot
// hold, or a failing element releases every element through proc's free
// mode and the array, and leaves the count 0.  Free does the same release.
template <class T>
bool_t keyedElemList(XDR *xdrs, ZQVHeader *hdr, int *count, T **array,
                     bool_t (*proc)(XDR *, T *, ZQVHeader *), unsigned minBytes) {
    // Takes the number of elements to release as an argument, because a failed decode has touched
    // only the first few, while free mode must cover the whole count.
    auto release = [&](int n) {
        for (int i = 0; *array != nullptr && i < n; i++) xdr_freeWith_(proc, &(*array)[i], hdr);
        std::free(*array);
        *array = nullptr;
        *count = 0;
    };
    if (xdrs->x_op == XDR_FREE) {
        release(*count);
        return TRUE;
    }
    int n = *count;
    if (xdrs->x_op == XDR_DECODE) {
        *array = nullptr;
        *count = 0;
    }
    if (!xdr_int(xdrs, &n) || !codecArrayFor_(xdrs, n, minBytes, array, count))
        return FALSE;
    for (int i = 0; i < *count; i++) {
        if (!xdr_arrayElement(xdrs, &(*array)[i], hdr, proc)) {
            // The failing element is included, since it may already own some strings: a failure at
            // index 2 releases elements 0, 1 and 2. On encode the elements still belong to the
            // caller and are left alone.
            if (xdrs->x_op == XDR_DECODE)
                release(i + 1);
            return FALSE;
        }
    }
    return TRUE;
}

// userName of a peer that does not send it: a copy of the name of uid.
// false when the lookup fails (with *userName null) or on no memory.
bool keyedUserOfUid(int uid, char **userName) {
    char name[KEYED_USER_NAME_LEN] = {};
    *userName = nullptr;
    // A return other than 0 counts as a failed lookup and leaves *userName null, so the caller can
    // choose between failing and an empty name.
    if (getZQVUserByUid_(uid, name, sizeof name) != 0)
        return false;
    *userName = putstr_(name);
    return *userName != nullptr;
}

// The user name member of the external-message records: sent from version
// 9, looked up for older peers.
bool keyedUserName(XDR *xdrs, ZQVHeader *hdr, int userId, char **userName, bool emptyOnFailure) {
    if (codecVersion_(hdr) >= KEYED_USER_NAME_VERSION)
        return xdr_dynString(xdrs, userName) != FALSE;
    // Encoding for a peer below version 9 writes nothing and still succeeds. Decoding needs userId
    // to have been read already, because the name is looked up from it.
    if (xdrs->x_op != XDR_DECODE)
        return true;
    if (keyedUserOfUid(userId, userName))
        return true;
    // The request codec accepts an unknown user as an empty name, while the entry codec passes
    // false and fails.
    if (!emptyOnFailure)
        return false;
    *userName = putstr_("");
    return *userName != nullptr;
}

int keyedListStrCost(char *const *texts, int count) {
    int sum = 0;
    // The extra 4 bytes per string pay for the length word in front of each list element.
    for (int i = 0; texts != nullptr && i < count; i++) sum += codecStrCost_(texts[i]) + 4;
    return sum;
}

}  // namespace

bool_t xdr_jobIdPair(XDR *xdrs, jobIdPair *rec, ZQVHeader *hdr) {
    if (xdrs == nullptr || rec == nullptr)
        return FALSE;
    // Needs no branch for free mode, since xdrJobId_ then returns success without touching the ID.
    return xdrJobId_(xdrs, &rec->jobId, hdr, JOBID_INDEX_ALWAYS);
}

bool_t xdr_jobIdList(XDR *xdrs, jobIdList *rec, ZQVHeader *hdr) {
    if (xdrs == nullptr || rec == nullptr)
        return FALSE;
    auto release = [rec] {
        std::free(rec->jobIds);
        rec->jobIds = nullptr;
        rec->count = 0;
    };
    if (xdrs->x_op == XDR_FREE) {
        release();
        return TRUE;
    }
    // On encode this is the count to write; on decode it is replaced by the count read from the
    // stream.
    int n = rec->count;
    if (xdrs->x_op == XDR_DECODE) {
        rec->jobIds = nullptr;
        rec->count = 0;
    }
    // Eight is the wire size of one ID, two four-byte ints. A list of three IDs therefore takes 4
    // + 24 = 28 bytes.
    if (!xdr_int(xdrs, &n) || !codecArrayFor_(xdrs, n, 8, &rec->jobIds, &rec->count))
        return FALSE;
    for (int i = 0; i < rec->count; i++) {
        // Both halves travel at every version here, so the list layout does not depend on the
        // header.
        if (!xdrJobId_(xdrs, &rec->jobIds[i], hdr, JOBID_INDEX_ALWAYS)) {
            if (xdrs->x_op == XDR_DECODE)
                release();
            return FALSE;
        }
    }
    return TRUE;
}

// The value and the name sit between the two halves of the job ID, so the halves are coded apart.
// If a decode fails midway, jobId keeps its old value, but value and name may already have
// changed.
bool_t xdr_jobShortNameReq(XDR *xdrs, jobShortNameReq *rec, ZQVHeader *hdr) {
    if (xdrs == nullptr || rec == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE)
        return TRUE;
    int number = 0;
    if (!xdrJobIdNumber_(xdrs, &rec->jobId, &number) || !xdr_u_short(xdrs, &rec->value))
        return FALSE;
    if (xdrs->x_op == XDR_DECODE) {
        if (!xdrDecodeFixedStr_(xdrs, rec->name, sizeof rec->name, JOB_SHORT_NAME_MAX))
            return FALSE;
    } else {
        // A name filling the whole field has no terminator to stop at.
        if (strnlen(rec->name, sizeof rec->name) > static_cast<std::size_t>(JOB_SHORT_NAME_MAX))
            return FALSE;
        // xdr_string needs the address of a pointer. The length test above has to come first,
        // because xdr_string looks for a terminator.
        char *name = rec->name;
        if (!xdr_string(xdrs, &name, JOB_SHORT_NAME_MAX))
            return FALSE;
    }
    return xdrJobIdIndex_(xdrs, &rec->jobId, number, hdr, JOBID_INDEX_SENT_FROM_8);
}

// Decode frees the old texts instead of just overwriting them, so the three pointers must be null
// or heap-owned before the first decode into a record. xdr_jobExtMsgEnt behaves differently and
// overwrites its pointers.
bool_t xdr_jobExtMsgReq(XDR *xdrs, jobExtMsgReq *rec, ZQVHeader *hdr) {
    if (xdrs == nullptr || rec == nullptr)
        return FALSE;
    if (xdrs->x_op != XDR_ENCODE) {
        // The same record may receive several messages.
        releaseKeyedTexts({&rec->text1, &rec->desc, &rec->userName});
        if (xdrs->x_op == XDR_FREE)
            return TRUE;
        // These stay -1 when the message does not announce the two values.
        rec->value1 = rec->value2 = -1;
    }
    int number = 0;
    // The order is the wire format. The user name also has to follow userId, because for older
    // peers it is looked up from the ID just read.
    bool ok = xdrJobIdNumber_(xdrs, &rec->jobId, &number) && xdr_int(xdrs, &rec->options) &&
              xdr_dynString(xdrs, &rec->text1) && xdr_int(xdrs, &rec->msgIdx) &&
              xdr_dynString(xdrs, &rec->desc) && xdr_int(xdrs, &rec->userId) &&
              xdr_int(xdrs, &rec->dataSize) && xdr_time_t(xdrs, &rec->postTime) &&
              xdrJobIdIndex_(xdrs, &rec->jobId, number, hdr, JOBID_INDEX_SENT_FROM_8) &&
              keyedUserName(xdrs, hdr, rec->userId, &rec->userName, true);
    // On decode the options come from the message itself, so the sender decides whether the two
    // ints follow, whatever the version. Options 0x201 have the bit set, and options 0x1 do not.
    if (ok && (rec->options & EXT_MSG_HAS_VALUES) != 0)
        ok = xdr_int(xdrs, &rec->value1) && xdr_int(xdrs, &rec->value2);
    if (!ok && xdrs->x_op == XDR_DECODE)
        releaseKeyedTexts({&rec->text1, &rec->desc, &rec->userName});
    return ok ? TRUE : FALSE;
}

// Decode overwrites the two text pointers without freeing them, so a record that already holds a
// message must go through free mode before it is used again.
bool_t xdr_jobExtMsgEnt(XDR *xdrs, jobExtMsgEnt *rec, ZQVHeader *hdr) {
    if (xdrs == nullptr || rec == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        releaseKeyedTexts({&rec->desc, &rec->userName});
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE)
        rec->desc = rec->userName = nullptr;
    // Carries the number across the fields in between until xdrJobIdIndex_ can store the complete
    // ID.
    int number = 0;
    bool ok = xdrJobIdNumber_(xdrs, &rec->jobId, &number) && xdr_int(xdrs, &rec->msgIdx) &&
              xdr_dynString(xdrs, &rec->desc) && xdr_int(xdrs, &rec->userId) &&
              xdr_int(xdrs, &rec->dataSize) && xdr_time_t(xdrs, &rec->postTime) &&
              xdr_int(xdrs, &rec->dataStatus) &&
              xdrJobIdIndex_(xdrs, &rec->jobId, number, hdr, JOBID_INDEX_SENT_FROM_8) &&
              keyedUserName(xdrs, hdr, rec->userId, &rec->userName, false);
    // The encoder announces the further int, so it always travels.
    if (ok && xdrs->x_op == XDR_ENCODE && hdr != nullptr)
        hdr->reserved0 = static_cast<std::uint16_t>(hdr->reserved0 | EXT_MSG_ENT_HAS_VALUE);
    // Without a header the int travels in both directions. With one, decode relies on the bit
    // already being in hdr->reserved0. An encoder sets that bit in the caller's header, where it
    // remains after the call.
    if (ok && (hdr == nullptr || (hdr->reserved0 & EXT_MSG_ENT_HAS_VALUE) != 0))
        ok = xdr_int(xdrs, &rec->value1);
    if (!ok && xdrs->x_op == XDR_DECODE)
        releaseKeyedTexts({&rec->desc, &rec->userName});
    return ok ? TRUE : FALSE;
}

// On the wire the strings and the ints form two separate runs, not pairs: with count 2 the order
// is both texts, both values, then the trailing text.
bool_t xdr_jobStrIntListReq(XDR *xdrs, jobStrIntListReq *rec, ZQVHeader *hdr) {
    if (xdrs == nullptr || rec == nullptr)
        return FALSE;
    auto release = [rec] {
        codecFreeStrs_(&rec->count, &rec->texts);
        std::free(rec->values);
        rec->values = nullptr;
        releaseKeyedTexts({&rec->text});
    };
    if (xdrs->x_op == XDR_FREE) {
        release();
        return TRUE;
    }
    const bool decode = xdrs->x_op == XDR_DECODE;
    int n = rec->count;
    // The pointers are cleared before the first read, so the early return below leaves an empty
    // record and has nothing to release.
    if (decode) {
        rec->texts = nullptr;
        rec->values = nullptr;
        rec->text = nullptr;
        rec->count = 0;
    }
    if (!xdrJobId_(xdrs, &rec->jobId, hdr, JOBID_INDEX_ALWAYS) || !xdr_int(xdrs, &rec->value1) ||
        !xdr_int(xdrs, &n))
        return FALSE;
    // A string and an int take at least eight bytes.
    if (decode) {
        // Holds the count of the first array while rec->count waits for the second one. If the
        // second allocation fails, the string array can still be released with its own count.
        int stored = 0;
        if (!codecArrayFor_(xdrs, n, 8, &rec->texts, &stored) ||
            !codecArrayFor_(xdrs, n, 8, &rec->values, &rec->count)) {
            codecFreeStrs_(&stored, &rec->texts);
            return FALSE;
        }
    } else if (n > 0 && (rec->texts == nullptr || rec->values == nullptr)) {
        // By this point the ID, value1 and the count, 16 bytes in all, are already on the stream.
        return FALSE;
    }
    bool ok = true;
    // Stops at the first failure, and ok then also skips the values and the trailing text.
    for (int i = 0; ok && i < n; i++) ok = xdr_dynString(xdrs, &rec->texts[i]) != FALSE;
    for (int i = 0; ok && i < n; i++) ok = xdr_int(xdrs, &rec->values[i]) != FALSE;
    ok = ok && xdr_dynString(xdrs, &rec->text);
    // Limited to decode, because on encode the strings and arrays belong to the caller.
    if (!ok && decode)
        release();
    return ok ? TRUE : FALSE;
}

bool_t xdr_fourStrRec(XDR *xdrs, fourStrRec *rec, ZQVHeader *) {
    if (xdrs == nullptr || rec == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        releaseKeyedTexts({&rec->text1, &rec->text2, &rec->text3, &rec->text4});
        return TRUE;
    }
    // All four are cleared before the first read, so a failure at any string can release the whole
    // set.
    if (xdrs->x_op == XDR_DECODE)
        rec->text1 = rec->text2 = rec->text3 = rec->text4 = nullptr;
    const bool ok = xdr_VAR_stringA(xdrs, &rec->text1) && xdr_int(xdrs, &rec->value1) &&
                    xdr_VAR_stringA(xdrs, &rec->text2) && xdr_VAR_stringA(xdrs, &rec->text3) &&
                    xdr_VAR_stringA(xdrs, &rec->text4);
    if (!ok && xdrs->x_op == XDR_DECODE)
        releaseKeyedTexts({&rec->text1, &rec->text2, &rec->text3, &rec->text4});
    return ok ? TRUE : FALSE;
}

// Codes only the string itself. The length word in front of it comes from xdr_arrayElement, and
// keyedElemList also uses this function in free mode to release an element.
bool_t xdr_strElement(XDR *xdrs, char **text, ZQVHeader *) {
    if (xdrs == nullptr || text == nullptr)
        return FALSE;
    return xdr_VAR_stringA(xdrs, text);
}

// Adds no element framing, so a trailing field is four bytes shorter on the wire than the same
// string as a list element.
bool_t xdr_strField(XDR *xdrs, char **text, ZQVHeader *) {
    if (xdrs == nullptr || text == nullptr)
        return FALSE;
    return xdr_VAR_stringA(xdrs, text);
}

bool_t xdr_jobStrListRec(XDR *xdrs, jobStrListRec *rec, ZQVHeader *hdr) {
    if (xdrs == nullptr || rec == nullptr)
        return FALSE;
    auto release = [&] {
        // Release may be needed in the middle of a decode, so it builds a stream of its own in
        // free mode to reuse the nested free paths. Only x_op is set, since those paths transfer
        // no data.
        XDR fx{};
        fx.x_op = XDR_FREE;
        xdr_fourStrRec(&fx, &rec->strs, hdr);
        keyedElemList(&fx, hdr, &rec->count, &rec->texts, xdr_strElement, 8);
        releaseKeyedTexts({&rec->text});
    };
    if (xdrs->x_op == XDR_FREE) {
        release();
        return TRUE;
    }
    // Everything the release touches is cleared first, because it also runs when the job ID or
    // value1 fails, before the nested parts have been decoded.
    if (xdrs->x_op == XDR_DECODE) {
        rec->strs = fourStrRec{};
        rec->texts = nullptr;
        rec->text = nullptr;
        rec->count = 0;
    }
    // If keyedElemList fails it has already emptied its list, so the release that follows finds a
    // null array and count 0.
    const bool ok = xdrJobId_(xdrs, &rec->jobId, hdr, JOBID_INDEX_ALWAYS) &&
                    xdr_int(xdrs, &rec->value1) && xdr_fourStrRec(xdrs, &rec->strs, hdr) &&
                    keyedElemList(xdrs, hdr, &rec->count, &rec->texts, xdr_strElement, 8) &&
                    xdr_strField(xdrs, &rec->text, hdr);
    if (!ok && xdrs->x_op == XDR_DECODE)
        release();
    return ok ? TRUE : FALSE;
}

bool_t xdr_jobStrListList(XDR *xdrs, jobStrListList *rec, ZQVHeader *hdr) {
    if (xdrs == nullptr || rec == nullptr)
        return FALSE;
    // A record holds its length word, the job ID, five ints and five strings.
    return keyedElemList(xdrs, hdr, &rec->count, &rec->records, xdr_jobStrListRec, 44);
}

// Does not release its text after a failed decode; xdr_jobThreePairs does that for all of its
// pairs.
bool_t xdr_intStrPair(XDR *xdrs, intStrPair *rec, ZQVHeader *) {
    if (xdrs == nullptr || rec == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        releaseKeyedTexts({&rec->text});
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE)
        rec->text = nullptr;
    return xdr_int(xdrs, &rec->value) && xdr_VAR_stringA(xdrs, &rec->text);
}

// No count is written because the number of pairs is fixed by the array in the record. All three
// texts are nulled before decoding, so a failure at the first pair can still release the other
// two.
bool_t xdr_jobThreePairs(XDR *xdrs, jobThreePairs *rec, ZQVHeader *hdr) {
    if (xdrs == nullptr || rec == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        for (intStrPair &p : rec->pairs) xdr_intStrPair(xdrs, &p, hdr);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE)
        for (intStrPair &p : rec->pairs) p.text = nullptr;
    bool ok = xdrJobId_(xdrs, &rec->jobId, hdr, JOBID_INDEX_ALWAYS);
    // Once ok is false the remaining pairs are skipped, and nothing more is read or written.
    for (intStrPair &p : rec->pairs) ok = ok && xdr_arrayElement(xdrs, &p, hdr, xdr_intStrPair);
    if (!ok && xdrs->x_op == XDR_DECODE)
        for (intStrPair &p : rec->pairs) releaseKeyedTexts({&p.text});
    return ok ? TRUE : FALSE;
}

// The minimum of 48 bytes is 4 for the record's length word, 8 for the job ID and three times 12,
// each pair having a length word, an int and an empty string.
bool_t xdr_jobThreePairsList(XDR *xdrs, jobThreePairsList *rec, ZQVHeader *hdr) {
    if (xdrs == nullptr || rec == nullptr)
        return FALSE;
    // A record holds its length word, the job ID and three framed pairs.
    return keyedElemList(xdrs, hdr, &rec->count, &rec->records, xdr_jobThreePairs, 48);
}

int xdrsize_jobIdList(const jobIdList *rec) {
    if (rec == nullptr)
        return 0;
    // Exact for a list xdr_jobIdList can write: three IDs give 28.
    return 8 * rec->count + 4;
}

int xdrsize_jobStrIntListReq(const jobStrIntListReq *rec) {
    if (rec == nullptr)
        return 0;
    // The leading 16 covers the job ID, value1 and the count, and each value adds 4.
    int size = 16 + (keyedListStrCost(rec->texts, rec->count) & ~3) + 4 * rec->count;
    // The mask rounds down, so a text of five characters adds 4 although its padded bytes take 8.
    // The 16 added at the end makes up for that and for the text's length word.
    if (rec->text != nullptr)
        size += static_cast<int>((std::strlen(rec->text) + 1) & ~static_cast<std::size_t>(3));
    return size + 16;
}

int xdrsize_fourStrRec(const fourStrRec *rec) {
    if (rec == nullptr)
        return 0;
    return codecStrCost_(rec->text1) + codecStrCost_(rec->text2) + codecStrCost_(rec->text3) +
           codecStrCost_(rec->text4) + 12;
}

int xdrsize_strField(const char *text) {
    return codecStrCost_(text);
}

int xdrsize_strField2(const char *text) {
    return codecStrCost_(text);
}

int xdrsize_jobStrListRec(const jobStrListRec *rec) {
    if (rec == nullptr)
        return 0;
    // The 16 stands for the job ID, value1 and the count. The record's own length word is left to
    // xdrsize_jobStrListList.
    return xdrsize_fourStrRec(&rec->strs) + codecStrCost_(rec->text) + 16 +
           keyedListStrCost(rec->texts, rec->count);
}

int xdrsize_jobStrListList(const jobStrListList *rec) {
    if (rec == nullptr)
        return 0;
    // Starts with the count word, then adds 4 per record for its length word. A null array gives
    // 4.
    int size = 4;
    for (int i = 0; rec->records != nullptr && i < rec->count; i++)
        size += xdrsize_jobStrListRec(&rec->records[i]) + 4;
    return size;
}

int xdrsize_intStrPair(const intStrPair *rec) {
    if (rec == nullptr)
        return 0;
    if (rec->text == nullptr)
        return 12;
    // The rounding goes down, and the 12 leaves 4 bytes beyond the int and the length word to
    // absorb it. Five characters give 12 + 4 = 16, just what the pair needs on the wire.
    return 12 + static_cast<int>((std::strlen(rec->text) + 1) & ~static_cast<std::size_t>(3));
}

int xdrsize_jobThreePairs(const jobThreePairs *rec) {
    if (rec == nullptr)
        return 0;
    // Eight bytes for the ID, then each pair with its length word. Three null texts give 8 + 3 *
    // 16 = 56, against 44 bytes on the wire.
    int size = 8;
    for (const intStrPair &p : rec->pairs) size += xdrsize_intStrPair(&p) + 4;
    return size;
}

int xdrsize_jobThreePairsList(const jobThreePairsList *rec) {
    if (rec == nullptr)
        return 0;
    // Two records whose texts are all null give 4 + 2 * 60 = 124.
    int size = 4;
    for (int i = 0; rec->records != nullptr && i < rec->count; i++)
        size += xdrsize_jobThreePairs(&rec->records[i]) + 4;
    return size;
}
