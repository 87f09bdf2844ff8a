// The packed job usage and the small request messages on the wire.
#include "batchlib/codec/job_usage_pack_xdr.h"

#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "baselib/runtime/block_pool.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/str_util.h"
#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/codec/codec_conventions.h"
#include "batchlib/codec/counted_lists.h"
#include "batchlib/codec/job_subrecords_xdr.h"
#include "batchlib/codec/job_usage_kv.h"
#include "batchlib/records/id_lists.h"

namespace {

// A length word and the least of an item.
constexpr unsigned ITEM_MIN = 4 + 4 + 8 + 8 + 4 + 4 + 4;

// A bounded text: encode sends at most max characters; decode allocates a
// block of max + 1 bytes, so the longest text keeps its terminator.
bool codeBoundedText(XDR *xdrs, char **text, unsigned max) {
    if (xdrs->x_op == XDR_FREE) {
        codecFreeText_(text);
        return true;
    }
    // A null text fails the encode; it is not sent as an empty string.
    if (xdrs->x_op == XDR_ENCODE)
        return *text != nullptr && xdr_string(xdrs, text, max);
    // The old text is released first, so *text must be null or owned on entry. xdr_jRusagePack and
    // xdr_jobTextReq clear both header texts before they decode.
    codecFreeText_(text);
    char *buf = static_cast<char *>(std::calloc(max + 1, 1));
    if (buf == nullptr)
        return false;
    // *text is set only after a complete read, so on failure the block is freed here and the
    // caller has nothing new to release.
    if (!xdrDecodeFixedStr_(xdrs, buf, max + 1, max)) {
        std::free(buf);
        return false;
    }
    *text = buf;
    return true;
}

// Steps 1 to 6 of the header: value2, value1, job number, value3, texts.
bool codeHeadStart(XDR *xdrs, jobUsageHead *head, int *number) {
    // The number is passed apart from head because the record keeps one 64-bit id while the wire
    // carries its two parts, the second one later through codeHeadIndex.
    return xdr_int(xdrs, &head->value2) && xdr_int(xdrs, &head->value1) && xdr_int(xdrs, number) &&
           xdr_int(xdrs, &head->value3) &&
           codeBoundedText(xdrs, &head->text1, JOB_USAGE_TEXT_MAX) &&
           codeBoundedText(xdrs, &head->text2, JOB_USAGE_TEXT_MAX);
}

// The array index from version 8 (0 from an older peer); decode joins it to
// the job number.
bool codeHeadIndex(XDR *xdrs, jobUsageHead *head, int number, int index, ZQVHeader *hdr) {
    if (codecVersion_(hdr) >= 8 && !xdr_int(xdrs, &index))
        return false;
    if (xdrs->x_op == XDR_DECODE)
        packJobId64(&head->jobId, number, index);
    return true;
}

// Decides which items an encoder sends: the host name must be present and differ from the text
// "NULL", and mem must not be negative. codePackItems asks twice, once to count and once to send,
// so the answer must depend on the item alone.
bool itemTravels(const jRusageItem &item) {
    return item.hostName != nullptr && std::strcmp(item.hostName, "NULL") != 0 && item.mem >= 0;
}

// Releases what the usage codec owns, then the key/value list, then the record, and accepts a null
// record.
void freeUsageRec(jRusage **ru) {
    if (*ru == nullptr)
        return;
    xdr_freeWith_(xdr_jRusage, *ru, nullptr);
    XDR xdrs{};
    xdrs.x_op = XDR_FREE;
    // A bare stream with just the operation set selects the free branch of xdr_jruKVP. This must
    // come before the record is released, because the list's pointer is stored in it.
    xdr_jruKVP(&xdrs, *ru, nullptr);
    codecFreeArray_(ru);
}

// Also takes a partly built usage: freeUsageRec skips a null record, so a decode that failed
// between its allocations can end here. The members go first, since the struct holds the pointers
// to them.
void freeUsage(jRusagePackUsage **usage) {
    if (*usage == nullptr)
        return;
    jRusagePackUsage *u = *usage;
    freeUsageRec(&u->curUsage);
    freeUsageRec(&u->maxUsage);
    codecFreeElems_(&u->numItems, &u->items, xdr_jRusageItem, nullptr);
    codecFreeArray_(usage);
}

// A decimal amount of a reserved key, held to the 32-bit member: a larger
// value is stored as INT_MAX, a negative or unreadable one as 0.
std::int32_t amountOf(const char *text) {
    // "3000000000" gives 2147483647, "-5" and "abc" give 0, and "12x" gives 12 because parsing
    // stops at the first character that is not a digit. Leading blanks are not skipped, so " 12"
    // counts as unreadable.
    long long v = 0;
    const char *end = text + std::strlen(text);
    auto [p, ec] = std::from_chars(text, end, v);
    // Past the 64-bit range from_chars stores no value, so the sign in the text decides between 0
    // and INT_MAX.
    if (ec == std::errc::result_out_of_range)
        return text[0] == '-' ? 0 : INT_MAX;
    if (ec != std::errc() || v < 0)
        return 0;
    return v > INT_MAX ? INT_MAX : static_cast<std::int32_t>(v);
}

// Moves the reserved maximum pairs of cur's list into max and drops them.
void takeMaxPairs(jRusage *cur, jRusage *max) {
    // The list is compacted in place: kept never passes i, so a pair is not overwritten before it
    // is read. From A, a reserved pair and B, the result is A and B in that order with a count of
    // 2.
    int kept = 0;
    for (int i = 0; cur->kvps != nullptr && i < cur->numKVP; i++) {
        keyVal &kv = cur->kvps[i];
        const bool isMem = kv.key != nullptr && std::strcmp(kv.key, MAX_JRU_MEM_KEY) == 0;
        const bool isSwap = kv.key != nullptr && std::strcmp(kv.key, MAX_JRU_SWAP_KEY) == 0;
        if (isMem || isSwap) {
            // A pair without a value counts as 0, and if a key occurs twice the later pair wins.
            const std::int32_t v = kv.value != nullptr ? amountOf(kv.value) : 0;
            (isMem ? max->mem : max->swap) = v;
            // The texts of a removed pair must be freed here, because the compacted list no longer
            // refers to them.
            std::free(kv.key);
            std::free(kv.value);
            continue;
        }
        cur->kvps[kept++] = kv;
    }
    cur->numKVP = kept;
}

bool codePackItems(XDR *xdrs, jRusagePackUsage *u, ZQVHeader *hdr) {
    // A decoder sees just the items that were sent, so its numItems can be smaller than the
    // sender's.
    if (xdrs->x_op == XDR_DECODE)
        return codecCountedArray_(xdrs, &u->numItems, &u->items, ITEM_MIN) &&
               codecElems_(xdrs, hdr, u->numItems, u->items, xdr_jRusageItem);
    int sent = 0;
    // The count precedes the items on the wire, so it is worked out first. With 3 items, one of
    // them at mem -1, sent is 2 and two items follow.
    for (int i = 0; u->items != nullptr && i < u->numItems; i++) sent += itemTravels(u->items[i]);
    if (!xdr_int(xdrs, &sent))
        return false;
    for (int i = 0; u->items != nullptr && i < u->numItems; i++) {
        if (itemTravels(u->items[i]) && !xdr_arrayElement(xdrs, &u->items[i], hdr, xdr_jRusageItem))
            return false;
    }
    return true;
}

// Does the encode and decode for xdr_jRusagePack and may return with the pack half filled; that
// caller cleans up. The header goes first, then the current usage, the maximum record member by
// member, and the blocks that depend on the version.
bool_t codePack(XDR *xdrs, jRusagePack *pack, ZQVHeader *hdr) {
    const int version = codecVersion_(hdr);
    const bool decoding = xdrs->x_op == XDR_DECODE;
    jobUsageHead *head = pack->head;
    int number = 0;
    int index = 0;
    unpackJobId64(head->jobId, &number, &index);
    if (!codeHeadStart(xdrs, head, &number) || !codeHeadIndex(xdrs, head, number, index, hdr))
        return FALSE;
    if (decoding) {
        // The blocks are attached to pack as soon as they exist, so after any later failure
        // xdr_jRusagePack can reach and free them.
        pack->usage = static_cast<jRusagePackUsage *>(poolCalloc(1, sizeof(jRusagePackUsage)));
        if (pack->usage != nullptr) {
            pack->usage->curUsage = static_cast<jRusage *>(poolCalloc(1, sizeof(jRusage)));
            pack->usage->maxUsage = static_cast<jRusage *>(poolCalloc(1, sizeof(jRusage)));
        }
        if (pack->usage == nullptr || pack->usage->curUsage == nullptr ||
            pack->usage->maxUsage == nullptr) {
            zjqerrno = ZJQE_NO_MEM;
            return FALSE;
        }
    }
    // A decode has just allocated these; an encoder must bring both the current and the maximum
    // record or the call fails.
    jRusagePackUsage *u = pack->usage;
    if (u == nullptr || u->curUsage == nullptr || u->maxUsage == nullptr)
        return FALSE;
    jRusage *max = u->maxUsage;
    // Only position tells the fields apart, so both directions share this one chain. The maximum
    // times send their low halves here and their high halves as the last fields of the message.
    bool ok = xdr_jRusage2(xdrs, u->curUsage, hdr) && xdr_int(xdrs, &max->mem) &&
              xdr_int(xdrs, &max->swap) && xdr_rusage_time_low_half(xdrs, &max->utime, hdr) &&
              xdr_rusage_time_low_half(xdrs, &max->stime, hdr) && xdr_int(xdrs, &max->npids) &&
              xdr_int(xdrs, &max->npgids) && (version < 13 || xdr_int(xdrs, &max->nthreads)) &&
              xdr_int(xdrs, &u->usageValue);
    // The items need version 24, the extension 30 and the pairs 34. Sender and receiver must work
    // with the same version, or the reader would take the bytes of one block for another's.
    if (ok && version >= 24)
        ok = codePackItems(xdrs, u, hdr);
    if (ok && version >= 30 && !xdr_arrayElement(xdrs, u->curUsage, hdr, xdr_jRusageExtension)) {
        logMessage(LOG_ERR, "%s: %s(%s) failed.", "xdr_jRusagePack", "xdr_arrayElement",
                   "xdr_jRusageExtension");
        ok = false;
    }
    // The maximum amounts are 32-bit, so an encoder never needs the reserved
    // pairs; a decoder takes them out of the list.
    if (ok && version >= 34) {
        // On decode this call already folds the current record's own reserved keys into curUsage.
        // takeMaxPairs then removes the maximum keys from what is left, so the two must run in
        // this order.
        if (!xdr_jruKVP(xdrs, u->curUsage, hdr)) {
            logMessage(LOG_ERR, "%s: %s(%s) failed.", "xdr_jRusagePack", "xdr_jruKVP",
                       "xdr_jruKVP");
            ok = false;
        } else if (decoding) {
            takeMaxPairs(u->curUsage, max);
        }
    }
    ok = ok && xdr_rusage_time_high_half(xdrs, &max->utime, hdr) &&
         xdr_rusage_time_high_half(xdrs, &max->stime, hdr);
    return ok ? TRUE : FALSE;
}

int textCost(const char *t) {
    return codecStrCost_(t);
}

}  // namespace

bool_t xdr_jRusagePack(XDR *xdrs, jRusagePack *pack, ZQVHeader *hdr) {
    // head must be set in free mode as well: its two texts are released, but head itself stays
    // with the caller.
    if (xdrs == nullptr || pack == nullptr || pack->head == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        codecFreeText_(&pack->head->text1);
        codecFreeText_(&pack->head->text2);
        freeUsage(&pack->usage);
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    // Cleared so that the clean-up after a failure frees just what this decode allocated, not
    // pointers left in the record.
    if (decoding) {
        pack->head->text1 = pack->head->text2 = nullptr;
        pack->usage = nullptr;
    }
    if (codePack(xdrs, pack, hdr))
        return TRUE;
    // After a failed encode nothing is released, because the texts and the usage are the caller's.
    if (decoding) {
        codecFreeText_(&pack->head->text1);
        codecFreeText_(&pack->head->text2);
        freeUsage(&pack->usage);
    }
    return FALSE;
}

bool_t xdr_jobTextReq(XDR *xdrs, jobTextReq *req, ZQVHeader *hdr) {
    if (xdrs == nullptr || req == nullptr || req->head == nullptr)
        return FALSE;
    jobUsageHead *head = req->head;
    if (xdrs->x_op == XDR_FREE) {
        codecFreeText_(&head->text1);
        codecFreeText_(&head->text2);
        codecFreeText_(&req->text);
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding)
        head->text1 = head->text2 = req->text = nullptr;
    int number = 0;
    int index = 0;
    unpackJobId64(head->jobId, &number, &index);
    // text lies between the two header texts and the array index, which is why the header is coded
    // by two helpers. Merging them would change the wire order.
    bool ok = codeHeadStart(xdrs, head, &number) && xdr_dynString(xdrs, &req->text) &&
              codeHeadIndex(xdrs, head, number, index, hdr);
    // The routine's own free mode does the clean-up, which works because the three texts were
    // cleared before the first read.
    if (!ok && decoding)
        xdr_freeWith_(xdr_jobTextReq, req, hdr);
    return ok ? TRUE : FALSE;
}

bool_t xdr_twoTextTwoIntRec(XDR *xdrs, twoTextTwoIntRec *rec, ZQVHeader *) {
    if (xdrs == nullptr || rec == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_DECODE)
        rec->text1 = rec->text2 = nullptr;
    // Free mode runs through the same chain: the string calls handle the texts, and the ints are
    // skipped because they own nothing.
    bool ok =
        xdr_dynString(xdrs, &rec->text1) && xdr_dynString(xdrs, &rec->text2) &&
        (xdrs->x_op == XDR_FREE || (xdr_int(xdrs, &rec->value1) && xdr_int(xdrs, &rec->value2)));
    if (!ok && xdrs->x_op == XDR_DECODE) {
        codecFreeText_(&rec->text1);
        codecFreeText_(&rec->text2);
    }
    return ok ? TRUE : FALSE;
}

bool_t xdr_intTextRec(XDR *xdrs, intTextRec *rec, ZQVHeader *) {
    if (xdrs == nullptr || rec == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        codecFreeText_(&rec->text);
        return TRUE;
    }
    // Cleared before value is read, so a failure there leaves no stale pointer in text.
    if (xdrs->x_op == XDR_DECODE)
        rec->text = nullptr;
    return xdr_int(xdrs, &rec->value) && xdr_dynString(xdrs, &rec->text);
}

bool_t xdr_intNameTextRec(XDR *xdrs, intNameTextRec *rec, ZQVHeader *hdr) {
    // Room for the longest name and its terminator, reused by every decode.
    static char nameBuf[INT_NAME_TEXT_MAX + 1];
    if (xdrs == nullptr || rec == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        codecFreeText_(&rec->text);
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (!xdr_int(xdrs, &rec->value))
        return FALSE;
    if (decoding) {
        // name points at the shared buffer, so it holds until the next decode and must not be
        // freed; free mode releases text alone.
        rec->name = nameBuf;
        rec->text = nullptr;
        if (!xdrDecodeFixedStr_(xdrs, nameBuf, sizeof nameBuf, INT_NAME_TEXT_MAX))
            return FALSE;
    } else if (rec->name == nullptr || !xdr_string(xdrs, &rec->name, INT_NAME_TEXT_MAX)) {
        return FALSE;
    }
    if (codecVersion_(hdr) >= 13)
        return xdr_dynString(xdrs, &rec->text);
    // Below version 13 no text travels. A decode stores an allocated empty string, so free mode
    // can treat text the same way for any peer.
    if (decoding) {
        rec->text = strdup("");
        return rec->text != nullptr ? TRUE : FALSE;
    }
    return TRUE;
}

bool_t xdr_intTextListRec(XDR *xdrs, intTextListRec *rec, ZQVHeader *) {
    if (xdrs == nullptr || rec == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        codecFreeStrs_(&rec->numTexts, &rec->texts);
        codecFreeText_(&rec->text);
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    // With the count at 0 and the pointers null, the clean-up below is valid even when value is
    // the read that fails.
    if (decoding) {
        rec->texts = nullptr;
        rec->text = nullptr;
        rec->numTexts = 0;
    }
    bool ok = xdr_int(xdrs, &rec->value) &&
              codecCountedArray_(xdrs, &rec->numTexts, &rec->texts, CODEC_STR_MIN) &&
              codecStrings_(xdrs, rec->numTexts, rec->texts) && xdr_dynString(xdrs, &rec->text);
    if (!ok && decoding) {
        codecFreeStrs_(&rec->numTexts, &rec->texts);
        codecFreeText_(&rec->text);
    }
    return ok ? TRUE : FALSE;
}

int xdrsize_jobTextReq(const jobTextReq *req) {
    if (req == nullptr || req->head == nullptr)
        return 0;
    // The 20 is five ints of 4 bytes: value2, value1, the job number, value3 and the index. The
    // index is counted for peers below version 8 too.
    return 20 + textCost(req->head->text1) + textCost(req->head->text2) + textCost(req->text);
}

int xdrsize_twoTextTwoIntRec(const twoTextTwoIntRec *rec) {
    if (rec == nullptr)
        return 0;
    return 8 + textCost(rec->text1) + textCost(rec->text2);
}

int xdrsize_intTextRec(const intTextRec *rec) {
    if (rec == nullptr)
        return 0;
    return 4 + textCost(rec->text);
}

int xdrsize_intTextListRec(const intTextListRec *rec) {
    if (rec == nullptr)
        return 0;
    // The 8 covers two ints, value and the count of texts.
    return 8 + codecStrCosts_(rec->numTexts, rec->texts, 0) + textCost(rec->text);
}

int xdrsize_intTextListMsg(const intTextListRec *rec) {
    if (rec == nullptr)
        return 0;
    // Differs from xdrsize_intTextListRec in the fixed part alone, 32 in place of 8, so a change
    // to the text sums belongs in both.
    return 32 + codecStrCosts_(rec->numTexts, rec->texts, 0) + textCost(rec->text);
}
