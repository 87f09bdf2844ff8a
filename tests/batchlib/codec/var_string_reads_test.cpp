// The optional-string decoders read a memory stream straight from its
// buffer; for every length of the buffer they give what they give through
// the stream operations: the same result, text and position.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "baselib/runtime/block_pool.h"
#include "batchlib/codec/codec_conventions.h"
#include "tests/baselib/xdr/mem_twin.h"
#include "tests/baselib/xdr/xdr_test_util.h"

namespace {

struct TextRead {
    bool ok;
    std::string text;
    u_int pos;
};

template <class Decode>
TextRead readText(XDR *x, Decode decode) {
    char *text = nullptr;
    TextRead r{decode(x, &text) != 0, "", 0};
    r.text = text != nullptr ? text : "(null)";
    r.pos = x->x_ops->x_getpostn(x);
    poolFree(text);
    return r;
}

TEST(VarStringReads, MemoryStreamsReadAsTheStreamOperationsRead) {
    ZQVHeader hdr{};
    const struct {
        const char *name;
        bool_t (*decode)(XDR *, char **, ZQVHeader *);
        bool inArena;  // decoded inside a record-text scope, as a listing does
    } decoders[] = {
        {"xdr_var_string2", [](XDR *x, char **t, ZQVHeader *) { return xdr_var_string2(x, t); },
         false},
        {"xdr_VAR_stringA", [](XDR *x, char **t, ZQVHeader *) { return xdr_VAR_stringA(x, t); },
         false},
        {"xdr_var_stringOrEmpty", xdr_var_stringOrEmpty, false},
        {"xdrRecordText_", [](XDR *x, char **t, ZQVHeader *) { return xdrRecordText_(x, t); },
         false},
        {"xdrRecordText_ in an arena",
         [](XDR *x, char **t, ZQVHeader *) { return xdrRecordText_(x, t); }, true},
    };
    PoolTextArena arena;
    for (const char *text : {"", "a", "abc", "abcd", "abcde", "abcdefghi"}) {
        const Bytes bytes = Wire().str(text).i(-7);
        for (std::size_t n = 0; n <= bytes.size(); n++) {
            for (const auto &d : decoders) {
                MemTwin twin(bytes, n);
                auto call = [&](XDR *x, char **t) { return d.decode(x, t, &hdr); };
                std::optional<PoolRecordTexts> scope;
                if (d.inArena)
                    scope.emplace(&arena, true);
                const TextRead fast = readText(&twin.fast, call);
                const TextRead slow = readText(&twin.slow, call);
                scope.reset();
                poolResetRecordTexts(&arena);
                const std::string where =
                    std::string(d.name) + " of \"" + text + "\" in " + std::to_string(n) + " bytes";
                ASSERT_EQ(fast.ok, slow.ok) << where;
                if (!fast.ok)
                    continue;
                EXPECT_EQ(fast.text, slow.text) << where;
                EXPECT_EQ(fast.pos, slow.pos) << where;
            }
        }
    }
}

}  // namespace
