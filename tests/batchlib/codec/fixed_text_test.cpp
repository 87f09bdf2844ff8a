// Texts decoded into fixed-size character fields, through every kind of
// decoder that has one: a text that fits its field with the terminator is
// kept whole, a longer one fails the decode without touching the memory
// around the field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "baselib/xdr/xdr_blocks.h"
#include "baselib/xdr/xdr_engine.h"
#include "batchlib/codec/gpu_records_xdr.h"
#include "batchlib/codec/job_query_xdr.h"
#include "batchlib/codec/submit_reply_xdr.h"
#include "batchlib/codec/submit_xdr.h"
#include "tests/batchlib/codec/codec_fixture.h"

namespace {

using Decoded = std::optional<std::string>;

// A heap block of exactly size bytes around a decode into it, so that a
// write past the field is caught by the address sanitizer.
Decoded intoHeapField(std::size_t size, const Bytes &wire,
                      const std::function<bool_t(XDR *, char *)> &decode) {
    char *field = static_cast<char *>(std::malloc(size));
    std::memset(field, 'z', size);
    bool ok = decodeAll(wire, [&](XDR *x) { return decode(x, field); });
    Decoded got;
    if (ok)
        got = std::string(field, strnlen(field, size));
    else
        EXPECT_EQ(field[0], '\0') << "a refused text leaves the field empty";
    std::free(field);
    return got;
}

// msg with the string marker (length word and bytes) replaced by text.
Bytes withText(const Bytes &msg, const std::string &marker, const std::string &text) {
    Bytes from = Wire().str(marker);
    auto at = std::search(msg.begin(), msg.end(), from.begin(), from.end());
    EXPECT_NE(at, msg.end()) << "marker not found";
    Bytes out(msg.begin(), at);
    Bytes mid = Wire().str(text);
    out.insert(out.end(), mid.begin(), mid.end());
    out.insert(out.end(), at + static_cast<long>(from.size()), msg.end());
    return out;
}

const std::string kMarker = "@@marker@@";

// ---- The descriptor engine: a peer's field wider than ours ----

struct WideRec {
    char name[16];
    int after;
};
struct NarrowRec {
    char name[8];
    int after;
};
const STRUCTINFO wideInfo[] = {
    {0, "name", offsetof(WideRec, name), FIELDTYPE_ELEM, &fieldTypeTable[FTI_CHAR_ARRAY], nullptr},
    {1, "after", offsetof(WideRec, after), FIELDTYPE_ELEM, &fieldTypeTable[FTI_INT], nullptr},
    {-1, nullptr, sizeof(WideRec), FIELDTYPE_END, nullptr, nullptr},
};
const STRUCTINFO narrowInfo[] = {
    {0, "name", offsetof(NarrowRec, name), FIELDTYPE_ELEM, &fieldTypeTable[FTI_CHAR_ARRAY],
     nullptr},
    {1, "after", offsetof(NarrowRec, after), FIELDTYPE_ELEM, &fieldTypeTable[FTI_INT], nullptr},
    {-1, nullptr, sizeof(NarrowRec), FIELDTYPE_END, nullptr, nullptr},
};

// The wide peer sends its array up to its first NUL: texts of up to 16
// characters reach our 8-byte field.
Bytes wideMsg(const std::string &text) {
    WideRec rec{};
    std::memcpy(rec.name, text.data(), std::min(text.size(), sizeof rec.name));
    rec.after = 77;
    return encodeWith([&](XDR *x) { return xdr_complex(x, &rec, wideInfo); });
}

Decoded narrowDecode(const Bytes &wire) {
    NarrowRec rec{};
    if (!decodeAll(wire, [&](XDR *x) { return xdr_complex(x, &rec, narrowInfo); })) {
        EXPECT_EQ(rec.after, 0) << "a failed decode clears the record";
        return std::nullopt;
    }
    EXPECT_EQ(rec.after, 77) << "the text stays out of the next field";
    std::string got(rec.name, strnlen(rec.name, sizeof rec.name));
    freeComplex(&rec, narrowInfo);
    return got;
}

// ---- Codecs of whole messages, the field found by a marker text ----

Bytes submitMsg() {
    submitReq req{};
    req.fromHost = const_cast<char *>(kMarker.c_str());
    Bytes b = encodeRec(xdr_submitReq, &req, 34);
    EXPECT_FALSE(b.empty());
    return b;
}

Decoded submitFromHost(const Bytes &wire) {
    // The caller's storage of the documented size.
    char *host = static_cast<char *>(std::malloc(SUBREQ_HOST_LEN + 1));
    submitReq req{};
    req.fromHost = host;
    Decoded got;
    if (decodeRec(xdr_submitReq, &req, wire, 34, 0x8))
        got = std::string(req.fromHost);
    else
        EXPECT_EQ(req.fromHost, host);
    freeRec(xdr_submitReq, &req);
    EXPECT_EQ(req.fromHost, host);
    std::free(host);
    return got;
}

Bytes headMsg() {
    char *hosts[1] = {const_cast<char *>(kMarker.c_str())};
    jobInfoHead head{};
    head.numHosts = 1;
    head.hostNames = hosts;
    return encodeRec(xdr_jobInfoHead, &head, 34);
}

Decoded headHostName(const Bytes &wire) {
    jobInfoHead head{};
    Decoded got;
    if (decodeRec(xdr_jobInfoHead, &head, wire, 34))
        got = std::string(head.hostNames[0]);
    freeRec(xdr_jobInfoHead, &head);
    return got;
}

Bytes submitReplyMsg() {
    submitReplyRec rec{};
    rec.queue = const_cast<char *>(kMarker.c_str());
    return encodeRec(xdr_submitReplyRec, &rec, 34);
}

Decoded submitReplyQueue(const Bytes &wire) {
    submitReplyRec rec{};
    Decoded got;
    if (decodeRec(xdr_submitReplyRec, &rec, wire, 34))
        got = std::string(rec.queue);
    freeRec(xdr_submitReplyRec, &rec);
    return got;
}

struct FixedField {
    const char *decoder;
    std::size_t fieldSize;  // bytes of the field, terminator included
    std::function<Bytes(const std::string &)> wire;
    std::function<Decoded(const Bytes &)> decode;
};

TEST(FixedTextFields, KeptWholeWhenTheyFitAndRefusedOtherwise) {
    auto plain = [](const std::string &t) { return Bytes(Wire().str(t)); };
    const FixedField fields[] = {
        // The peer's wire limit is the field size: a text filling the field
        // has no room for the terminator.
        {"xdr_CHAR_ARRAY", 8, plain,
         [](const Bytes &w) {
             return intoHeapField(8, w, [](XDR *x, char *f) { return xdr_CHAR_ARRAY(x, f, 8); });
         }},
        {"xdr_complex char_array field", 8, wideMsg, narrowDecode},
        {"xdr_submitReplyRec queue", SUBREPLY_QUEUE_LEN + 1,
         [](const std::string &t) { return withText(submitReplyMsg(), kMarker, t); },
         submitReplyQueue},
        // Storage one byte above the wire limit: a text of the full limit is
        // kept with its terminator.
        {"xdr_stringBuf", 9, plain,
         [](const Bytes &w) {
             return intoHeapField(9, w, [](XDR *x, char *f) {
                 stringBuf sb{f, 8};
                 return xdr_stringBuf(x, &sb);
             });
         }},
        {"xdr_char20", 21, plain,
         [](const Bytes &w) {
             return intoHeapField(21, w, [](XDR *x, char *f) { return xdr_char20(x, f); });
         }},
        {"xdr_char1024", 1025, plain,
         [](const Bytes &w) {
             return intoHeapField(1025, w, [](XDR *x, char *f) { return xdr_char1024(x, f); });
         }},
        {"xdr_submitReq fromHost", SUBREQ_HOST_LEN + 1,
         [](const std::string &t) { return withText(submitMsg(), kMarker, t); }, submitFromHost},
        {"xdr_jobInfoHead hostNames", JQ_HOSTNAME_MAX + 1,
         [](const std::string &t) { return withText(headMsg(), kMarker, t); }, headHostName},
    };
    for (const FixedField &f : fields) {
        const std::size_t lengths[] = {f.fieldSize - 2, f.fieldSize - 1, f.fieldSize,
                                       f.fieldSize + 1};
        for (std::size_t len : lengths) {
            std::string text;
            for (std::size_t i = 0; i < len; i++) text += static_cast<char>('a' + i % 26);
            Decoded got = f.decode(f.wire(text));
            bool fits = len < f.fieldSize;
            EXPECT_EQ(got.has_value(), fits) << f.decoder << ": " << len << " characters";
            if (fits && got.has_value()) {
                EXPECT_TRUE(*got == text)
                    << f.decoder << ": " << len << " characters, " << got->size() << " kept";
            }
        }
    }
}

}  // namespace
