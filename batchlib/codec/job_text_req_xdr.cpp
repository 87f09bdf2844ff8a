// Job requests and text records on the wire.
#include "batchlib/codec/job_text_req_xdr.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/codec/codec_conventions.h"
#include "batchlib/codec/counted_lists.h"
#include "batchlib/records/id_lists.h"

namespace {

// Names of this length or more travel in the long list.
constexpr std::size_t LONG_NAME = 63;
// Bounds a short name in both directions. The encoder puts names of up to 62 characters in the
// short list, so they fit below this limit.
constexpr unsigned SHORT_NAME_MAX = 64;

// Codes the ints in list order and stops at the first failure, so the order inside the braces at a
// call is the wire order. It need not be numeric: xdr_textIntRec puts value7 before value6.
bool codeInts(XDR *xdrs, std::initializer_list<int *> values) {
    for (int *v : values) {
        if (!xdr_int(xdrs, v))
            return false;
    }
    return true;
}

// A bounded text in a buffer of max + 1 bytes: encode sends at most max
// characters, decode empties the buffer first and refuses a longer text.
bool codeBounded(XDR *xdrs, char *buf, unsigned max) {
    // A null buffer is refused in both directions, because a decode writes into this storage and
    // allocates nothing.
    if (buf == nullptr)
        return false;
    if (xdrs->x_op == XDR_DECODE)
        return xdrDecodeFixedStr_(xdrs, buf, max + 1, max);
    // xdr_string takes the address of a pointer, hence the local copy. With max as its bound it
    // fails on a longer text rather than cutting it.
    char *p = buf;
    return xdr_string(xdrs, &p, max);
}

// The vector holds bare pointers, so the texts must be freed before clear drops them. It must not
// run on names already handed to a record, which is why decodeNameList clears its vectors at that
// point.
void freeNames(std::vector<char *> &names) {
    for (char *n : names) std::free(n);
    names.clear();
}

// Reads the short names, then the long ones with their positions, and merges both into one array
// in the sender's order. Until the merge the texts belong to the two vectors, and the fail lambda
// releases them on an early exit.
bool_t decodeNameList(XDR *xdrs, jobNameListReq *req, ZQVHeader *hdr) {
    const int version = codecVersion_(hdr);
    int number = 0;
    int numShort = 0;
    if (!xdr_int(xdrs, &number) || !xdr_int(xdrs, &req->value1) || !xdr_int(xdrs, &numShort))
        return FALSE;
    if (numShort < 0 || !codecCountOk_(xdrs, numShort, 4))
        return FALSE;
    std::vector<char *> shorts;
    std::vector<char *> longs;
    std::vector<int> positions;
    auto fail = [&] {
        freeNames(shorts);
        freeNames(longs);
        return FALSE;
    };
    for (int i = 0; i < numShort; i++) {
        char *buf = static_cast<char *>(std::calloc(SHORT_NAME_MAX + 1, 1));
        if (buf == nullptr)
            return fail();
        // Stored before the read, so that fail also releases this buffer when the read is refused.
        shorts.push_back(buf);
        if (!xdrDecodeFixedStr_(xdrs, buf, SHORT_NAME_MAX + 1, SHORT_NAME_MAX))
            return fail();
    }
    int index = 0;
    // Before version 8 no array index travels; index stays 0 and the job id is packed from the
    // number and that 0.
    if (version >= 8 && !xdr_int(xdrs, &index))
        return fail();
    packJobId64(&req->jobId, number, index);
    int numLong = 0;
    if (version >= 22) {
        // A long entry needs at least 8 bytes, 4 for its position and 4 for its text, against the
        // 4 used for a short name.
        if (!xdr_int(xdrs, &numLong) || numLong < 0 || !codecCountOk_(xdrs, numLong, 8))
            return fail();
        for (int i = 0; i < numLong; i++) {
            int pos = 0;
            char *name = nullptr;
            if (!xdr_int(xdrs, &pos) || !xdr_dynString(xdrs, &name))
                return fail();
            // Handed to the vector before the position is checked, so a bad position does not lose
            // the text.
            longs.push_back(name);
            // The fill below walks the positions in order: they must rise
            // and fall inside the list.
            if (pos < 0 || pos >= numShort + numLong || (i > 0 && pos <= positions.back()))
                return fail();
            positions.push_back(pos);
        }
    }
    const int total = numShort + numLong;
    char **names = nullptr;
    if (total > 0) {
        names = static_cast<char **>(std::calloc(static_cast<std::size_t>(total), sizeof(char *)));
        if (names == nullptr)
            return fail();
    }
    // With shorts a and b and a long L at position 1, total is 3: slot 0 takes a, slot 1 takes L
    // and slot 2 takes b. Because the positions rise and stay below total, each long name gets its
    // slot and exactly numShort slots remain, which keeps nextShort in range.
    std::size_t nextShort = 0;
    std::size_t nextLong = 0;
    for (int i = 0; i < total; i++) {
        if (nextLong < positions.size() && positions[nextLong] == i)
            names[i] = longs[nextLong++];
        else
            names[i] = shorts[nextShort++];
    }
    req->numNames = total;
    req->names = names;
    // The names now belong to the record.
    shorts.clear();
    longs.clear();
    // Set before the version test, so a record from a peer below version 26 holds -1 and not
    // leftover memory.
    req->value2 = -1;
    if (version >= 26 && !xdr_int(xdrs, &req->value2))
        return FALSE;
    if (version >= 29)
        return xdr_dynString(xdrs, &req->text);
    // Before version 29 no text travels. An allocated empty string lets the caller free text the
    // same way for any peer.
    req->text = strdup("");
    return req->text != nullptr ? TRUE : FALSE;
}

// Writes the names in two passes over one array: first those under 63 characters, then the longer
// ones, each with its index. That index is what lets decodeNameList restore the order.
bool_t encodeNameList(XDR *xdrs, jobNameListReq *req, ZQVHeader *hdr) {
    const int version = codecVersion_(hdr);
    if (req->numNames > 0 && req->names == nullptr)
        return FALSE;
    std::vector<int> positions;
    for (int i = 0; i < req->numNames; i++) {
        if (req->names[i] == nullptr)
            return FALSE;
        if (std::strlen(req->names[i]) >= LONG_NAME)
            positions.push_back(i);
    }
    int number = 0;
    int index = 0;
    unpackJobId64(req->jobId, &number, &index);
    // The long names are found beforehand because this count goes out ahead of the names. Five
    // names, one of them 80 characters long, give a numShort of 4.
    int numShort = req->numNames - static_cast<int>(positions.size());
    if (!xdr_int(xdrs, &number) || !xdr_int(xdrs, &req->value1) || !xdr_int(xdrs, &numShort))
        return FALSE;
    std::size_t nextLong = 0;
    for (int i = 0; i < req->numNames; i++) {
        // positions is in rising order, so comparing i with its next entry is enough to tell a
        // long name from a short one.
        if (nextLong < positions.size() && positions[nextLong] == i) {
            nextLong++;
            continue;
        }
        if (!xdr_string(xdrs, &req->names[i], SHORT_NAME_MAX))
            return FALSE;
    }
    if (version >= 8 && !xdr_int(xdrs, &index))
        return FALSE;
    if (version >= 22) {
        int numLong = static_cast<int>(positions.size());
        if (!xdr_int(xdrs, &numLong))
            return FALSE;
        for (int pos : positions) {
            if (!xdr_int(xdrs, &pos) || !xdr_dynString(xdrs, &req->names[pos]))
                return FALSE;
        }
    }
    if (version >= 26 && !xdr_int(xdrs, &req->value2))
        return FALSE;
    return version < 29 || xdr_dynString(xdrs, &req->text);
}

}  // namespace

// Unlike the other codecs here, this one refuses a null header, in free mode as well.
bool_t xdr_textIntRec(XDR *xdrs, textIntRec *r, ZQVHeader *hdr) {
    if (xdrs == nullptr || r == nullptr || hdr == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        for (char **t :
             {&r->text1, &r->text2, &r->text3, &r->text4, &r->text5, &r->text6, &r->text7})
            codecFreeText_(t);
        return TRUE;
    }
    // text7 does not travel below version 27, so without this a decode from such a peer would
    // leave a stale pointer in the record.
    if (xdrs->x_op == XDR_DECODE)
        r->text7 = nullptr;
    bool ok = xdr_VAR_stringA(xdrs, &r->text1) && xdr_VAR_stringA(xdrs, &r->text2) &&
              codeInts(xdrs, {&r->value1, &r->value2, &r->value3, &r->value4, &r->value5,
                              &r->value7, &r->value6, &r->value8, &r->value9, &r->value10,
                              &r->value11, &r->value12}) &&
              xdr_VAR_stringA(xdrs, &r->text3) && xdr_int(xdrs, &r->value13) &&
              xdr_VAR_stringA(xdrs, &r->text4) && xdr_int(xdrs, &r->value14) &&
              xdr_VAR_stringA(xdrs, &r->text5) && xdr_int(xdrs, &r->value15) &&
              xdr_int(xdrs, &r->value16) && xdr_VAR_stringA(xdrs, &r->text6) &&
              xdr_int(xdrs, &r->value17) && xdr_int(xdrs, &r->value18);
    if (ok && codecVersion_(hdr) >= 27)
        ok = xdr_VAR_stringA(xdrs, &r->text7);
    return ok ? TRUE : FALSE;
}

bool_t xdr_jobNameListReq(XDR *xdrs, jobNameListReq *req, ZQVHeader *hdr) {
    if (xdrs == nullptr || req == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE)
        return TRUE;
    if (xdrs->x_op == XDR_ENCODE)
        return encodeNameList(xdrs, req, hdr);
    // Cleared before decodeNameList starts, so a failure on the first fields leaves an empty
    // record.
    req->numNames = 0;
    req->names = nullptr;
    req->text = nullptr;
    return decodeNameList(xdrs, req, hdr);
}

bool_t xdr_fixedTextRec(XDR *xdrs, fixedTextRec *r, ZQVHeader *) {
    if (xdrs == nullptr || r == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE)
        return TRUE;
    if (xdrs->x_op == XDR_DECODE) {
        // Emptied up front, so a decode that stops early leaves the texts it did not reach as
        // empty strings. Null buffers are passed over here and refused by codeBounded when their
        // turn comes.
        for (char *t : {r->text1, r->text2, r->text3, r->text4, r->text5, r->text6, r->text7})
            if (t != nullptr)
                t[0] = '\0';
    }
    // The wire order differs from the member order: text7 comes before text6, and text5 is last. A
    // decode may write a bound plus its terminator, so raising a bound means larger buffers at the
    // callers.
    return xdr_time_t(xdrs, &r->time1) && xdr_int(xdrs, &r->value1) &&
           codeBounded(xdrs, r->text1, 64) && codeBounded(xdrs, r->text2, 60) &&
           codeBounded(xdrs, r->text3, 512) && codeBounded(xdrs, r->text4, 512) &&
           codeBounded(xdrs, r->text7, 512) && codeBounded(xdrs, r->text6, 512) &&
           codeBounded(xdrs, r->text5, 60);
}

bool_t xdr_shortTextRec(XDR *xdrs, shortTextRec *r, ZQVHeader *) {
    // One set of buffers serves the whole process, so a text that must outlive the next decode has
    // to be copied, and decodes must not run at the same time. Free mode has nothing to release
    // for the same reason.
    static char buf1[64 + 1];
    static char buf2[60 + 1];
    static char buf3[64 + 1];
    if (xdrs == nullptr || r == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE)
        return TRUE;
    if (xdrs->x_op == XDR_DECODE) {
        buf1[0] = buf2[0] = buf3[0] = '\0';
        r->text1 = buf1;
        r->text2 = buf2;
        r->text3 = buf3;
    }
    return codeInts(xdrs, {&r->value1, &r->value2, &r->value3, &r->value4}) &&
           codeBounded(xdrs, r->text3, 64) && codeBounded(xdrs, r->text1, 64) &&
           codeBounded(xdrs, r->text2, 60);
}

bool_t xdr_textListRec(XDR *xdrs, textListRec *r, ZQVHeader *hdr) {
    if (xdrs == nullptr || r == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        for (char **t : {&r->text1, &r->text2, &r->text3}) codecFreeText_(t);
        codecFreeStrs_(&r->numTexts, &r->texts);
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding) {
        r->text1 = r->text2 = r->text3 = nullptr;
        r->texts = nullptr;
        r->numTexts = 0;
    }
    // During a decode the count arrives in n, and numTexts stays 0 until codecArrayFor_ handles
    // the array. The three single texts lie between the counts and the list.
    int n = r->numTexts;
    if (!xdr_int(xdrs, &r->value1) || !xdr_int(xdrs, &n) || !xdr_int(xdrs, &r->value2) ||
        !codecArrayFor_(xdrs, n, CODEC_STR_MIN, &r->texts, &r->numTexts) ||
        !xdr_dynString(xdrs, &r->text1) || !xdr_dynString(xdrs, &r->text2) ||
        !xdr_dynString(xdrs, &r->text3) || !codecStrings_(xdrs, n, r->texts))
        return FALSE;
    // From a peer below version 5, value3 and value4 do not arrive and keep what the record held.
    if (codecVersion_(hdr) < 5)
        return TRUE;
    return xdr_int(xdrs, &r->value3) && xdr_int(xdrs, &r->value4);
}

bool_t xdr_jobChangeReq(XDR *xdrs, jobChangeReq *req, ZQVHeader *hdr) {
    if (xdrs == nullptr || req == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        xdr_freeWith_(xdr_submitReq, &req->submitReq, hdr);
        codecFreeText_(&req->jobText);
        return TRUE;
    }
    const int version = codecVersion_(hdr);
    const bool decoding = xdrs->x_op == XDR_DECODE;
    int number = 0;
    int index = 0;
    // A decode releases the old jobText, so the record must come in with that pointer null or
    // owned. From version 34 the same holds for jobIds further down.
    if (decoding)
        codecFreeText_(&req->jobText);
    else
        unpackJobId64(req->jobId, &number, &index);
    if (!xdr_int(xdrs, &number) || !xdr_int(xdrs, &req->value1) ||
        !xdr_arrayElement(xdrs, &req->submitReq, hdr, xdr_submitReq))
        return FALSE;
    if (version >= 6 && !xdr_dynString(xdrs, &req->jobText))
        return FALSE;
    if (version >= 8 && (!xdr_int(xdrs, &req->value2) || !xdr_int(xdrs, &index)))
        return FALSE;
    // The id is packed only now because its index arrives after the text. Below version 6 no text
    // travels, so it is built from the id, whose index is then 0 because the index needs version
    // 8.
    if (decoding) {
        packJobId64(&req->jobId, number, index);
        if (version < 6) {
            req->jobText = strdup(jobIdToStr(req->jobId));
            if (req->jobText == nullptr)
                return FALSE;
        }
    }
    if (version >= 17 && !xdr_int(xdrs, &req->value3))
        return FALSE;
    if (version >= 25) {
        if (!xdr_int(xdrs, &req->value4))
            return FALSE;
    } else if (decoding) {
        req->value4 = 0;
    }
    if (version < 34) {
        if (decoding) {
            req->numJobIds = 0;
            req->jobIds = nullptr;
        }
        return TRUE;
    }
    int n = req->numJobIds;
    if (!xdr_int(xdrs, &n))
        return FALSE;
    if (decoding) {
        codecFreeArray_(&req->jobIds);
        // An id is two ints on the wire, so 8 bytes for each entry bound the count.
        if (!codecArrayFor_(xdrs, n, 8, &req->jobIds, &req->numJobIds))
            return FALSE;
    } else if (n > 0 && req->jobIds == nullptr) {
        return FALSE;
    }
    for (int i = 0; i < n; i++) {
        int num = 0;
        int idx = 0;
        // On decode these unpacked values are placeholders: both reads overwrite them before the
        // pair is packed into the array.
        unpackJobId64(req->jobIds[i], &num, &idx);
        if (!xdr_int(xdrs, &num) || !xdr_int(xdrs, &idx))
            return FALSE;
        if (decoding)
            packJobId64(&req->jobIds[i], num, idx);
    }
    return TRUE;
}

int xdrsize_textIntRec(const textIntRec *r) {
    if (r == nullptr)
        return 0;
    // Eighteen ints of 4 bytes make 72. text7 is added whatever the version, so the estimate can
    // exceed what a peer below 27 is sent.
    int sum = 72;
    for (const char *t : {r->text1, r->text2, r->text3, r->text4, r->text5, r->text6, r->text7})
        sum += codecStrCost_(t);
    return sum;
}
