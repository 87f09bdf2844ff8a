// The direct reads of memory decode streams (words, positions, texts into
// fields and new texts) give what the stream operations give, for every
// length of the buffer: the same result, value and position.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

#include "baselib/runtime/block_pool.h"
#include "baselib/xdr/xdr_blocks.h"
#include "tests/baselib/xdr/mem_twin.h"
#include "tests/baselib/xdr/xdr_test_util.h"

namespace {

// What one routine made of one stream.
struct Outcome {
    bool ok;
    std::string value;
    u_int pos;
    bool operator==(const Outcome &o) const {
        // Where a failed read leaves the stream is not part of its result.
        return ok == o.ok && (!ok || (value == o.value && pos == o.pos));
    }
};

std::ostream &operator<<(std::ostream &os, const Outcome &o) {
    return os << (o.ok ? "ok " : "failed ") << '"' << o.value << "\" at " << o.pos;
}

using Reader = std::string (*)(XDR *, bool *);

std::string readU32(XDR *x, bool *ok) {
    u_int v = 0;
    *ok = xdrU32_(x, &v);
    return std::to_string(v);
}
std::string readInt(XDR *x, bool *ok) {
    int v = 0;
    *ok = xdrInt_(x, &v);
    return std::to_string(v);
}
std::string readTime(XDR *x, bool *ok) {
    time_t v = 0;
    *ok = xdr_time_t(x, &v);
    return std::to_string(v);
}
template <std::size_t FieldSize, std::uint32_t Max>
std::string readFixed(XDR *x, bool *ok) {
    char field[FieldSize];
    *ok = xdrDecodeFixedStr_(x, field, sizeof field, Max);
    return *ok ? field : "";
}
std::string readDyn(XDR *x, bool *ok) {
    char *text = nullptr;
    *ok = xdr_dynString(x, &text);
    std::string v = text != nullptr ? text : "(null)";
    poolFree(text);
    return v;
}
std::string readMax5(XDR *x, bool *ok) {
    char *text = nullptr;
    *ok = xdrStrMax_(x, &text, 5);
    std::string v = text != nullptr ? text : "(null)";
    poolFree(text);
    return v;
}

Outcome run(Reader r, XDR *x) {
    Outcome o{};
    o.value = r(x, &o.ok);
    o.pos = x->x_ops->x_getpostn(x);
    return o;
}

TEST(MemStreamReads, TextsAndWordsReadAsTheStreamOperationsReadThem) {
    const struct {
        const char *name;
        Reader read;
    } readers[] = {
        {"xdrU32_", readU32},
        {"xdrInt_", readInt},
        {"xdr_time_t", readTime},
        {"xdrDecodeFixedStr_ of 16", readFixed<16, 15>},
        {"xdrDecodeFixedStr_ of 6", readFixed<6, 100>},
        {"xdrDecodeFixedStr_ up to 4", readFixed<16, 4>},
        {"xdr_dynString", readDyn},
        {"xdrStrMax_ of 5", readMax5},
    };
    for (const char *text : {"", "a", "abc", "abcd", "abcde", "abcdef", "abcdefg", "abcdefgh",
                             "abcdefghijklmno", "abcdefghijklmnop", "abcdefghijklmnopq"}) {
        const Bytes bytes = Wire().str(text).i(-7);
        for (std::size_t n = 0; n <= bytes.size(); n++) {
            for (const auto &r : readers) {
                MemTwin twin(bytes, n);
                EXPECT_EQ(run(r.read, &twin.fast), run(r.read, &twin.slow))
                    << r.name << " of \"" << text << "\" in " << n << " bytes";
            }
        }
    }
    // A length word that claims more than any buffer holds.
    const Bytes huge = Wire().w(0xfffffff0u).raw("abcd");
    for (const auto &r : readers) {
        if (r.read == readDyn)
            continue;  // the twin has no bound to check the length against
        MemTwin twin(huge, huge.size());
        EXPECT_EQ(run(r.read, &twin.fast), run(r.read, &twin.slow)) << r.name;
    }
}

TEST(MemStreamReads, PositionsAreSetAndReadAsTheStreamOperationsDo) {
    const Bytes bytes = Wire().w(1).w(2).w(3);
    for (std::size_t n : {std::size_t{0}, std::size_t{5}, bytes.size()}) {
        for (u_int start : {0u, 4u}) {
            for (u_int to = 0; to <= n + 5; to++) {
                MemTwin twin(bytes, n);
                ASSERT_EQ(xdrSetPos_(&twin.fast, start) != 0, xdr_setpos(&twin.slow, start) != 0);
                ASSERT_EQ(xdrGetPos_(&twin.fast), xdr_getpos(&twin.slow));
                EXPECT_EQ(xdrSetPos_(&twin.fast, to) != 0, xdr_setpos(&twin.slow, to) != 0)
                    << n << " bytes, from " << start << " to " << to;
                EXPECT_EQ(xdrGetPos_(&twin.fast), twin.slowPos());
                EXPECT_EQ(xdrBytesLeft_(&twin.fast), twin.fast.x_handy);
                // The stream reads on from where it was set as the twin does.
                u_int a = 0, b = 0;
                EXPECT_EQ(xdrU32_(&twin.fast, &a) != 0, xdr_u_int(&twin.slow, &b) != 0);
                EXPECT_EQ(a, b);
            }
        }
    }
    // No bound is known for a stream that is not a memory stream.
    MemTwin twin(bytes, bytes.size());
    EXPECT_EQ(xdrBytesLeft_(&twin.slow), UINT32_MAX);
}

}  // namespace
