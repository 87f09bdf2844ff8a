// The optional-string decoders read a memory stream straight from its
// buffer; for every length of the buffer they give what they give through
// the stream operations: the same result, text and position.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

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

// The cursors of the one-pass decoders read a text, a text into a buffer and
// a run of words as the record-text decoder and the word reads do: the same
// result, text and position, at every length of the text (each way of
// copying a short text) and every cut of the stream.
TEST(WireCursorReads, TextsAndRunsReadAsTheDecodersRead) {
    PoolTextArena arena;
    for (std::size_t len : {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 64, 65, 300}) {
        const std::string text(len, 'x');
        std::string marked = text;
        for (std::size_t k = 0; k < marked.size(); k++) marked[k] = static_cast<char>('a' + k % 26);
        const Bytes bytes = Wire().str(marked).i(-7).i(9);
        for (std::size_t n = 0; n <= bytes.size(); n++) {
            for (bool inArena : {false, true}) {
                const std::string where = std::to_string(len) + "-byte text in " +
                                          std::to_string(n) + " bytes" +
                                          (inArena ? " in an arena" : "");
                std::optional<PoolRecordTexts> scope;
                if (inArena)
                    scope.emplace(&arena, true);
                MemTwin twin(bytes, n);
                const TextRead want =
                    readText(&twin.slow, [](XDR *x, char **t) { return xdrRecordText_(x, t); });
                std::int32_t words[2] = {0, 0};
                const bool wantWords =
                    want.ok && xdr_int(&twin.slow, &words[0]) && xdr_int(&twin.slow, &words[1]);
                auto check = [&](const char *how, bool ok, const char *got, XDR *x,
                                 const char *run) {
                    ASSERT_EQ(ok, want.ok) << how << ", " << where;
                    if (!ok)
                        return;
                    EXPECT_EQ(std::string(got), want.text) << how << ", " << where;
                    EXPECT_EQ(x->x_ops->x_getpostn(x), want.pos) << how << ", " << where;
                    ASSERT_EQ(run != nullptr, wantWords) << how << ", " << where;
                    if (run != nullptr) {
                        EXPECT_EQ(codecInt_(run, 0), words[0]) << how << ", " << where;
                        EXPECT_EQ(codecWord_(run, 1), 9u) << how << ", " << where;
                    }
                };
                {
                    MemTwin t(bytes, n);
                    codecWireCursor_ c(&t.fast);
                    char *got = nullptr;
                    const bool ok = c.text(&got);
                    if (ok)
                        c.commit(&t.fast);
                    check("wire cursor", ok, got, &t.fast, ok ? c.fixed(8) : nullptr);
                    poolFree(got);
                }
                {
                    MemTwin t(bytes, n);
                    char *got = nullptr;
                    bool ok;
                    const char *run = nullptr;
                    {
                        codecRunCursor_ c(&t.fast);
                        ok = c.text(&got);
                        if (ok) {
                            c.commit(&t.fast);
                            run = c.fixed(8);
                        }
                    }
                    check("run cursor", ok, got, &t.fast, run);
                    poolFree(got);
                }
                {
                    // Into a buffer of 65 bytes: a text of 65 or more is refused.
                    MemTwin t(bytes, n);
                    char cell[65];
                    codecWireCursor_ c(&t.fast);
                    const bool ok = c.store(cell, sizeof cell, UINT32_MAX);
                    if (len < sizeof cell) {
                        if (ok)
                            c.commit(&t.fast);
                        check("buffer", ok, cell, &t.fast, ok ? c.fixed(8) : nullptr);
                    } else {
                        EXPECT_FALSE(ok) << where;
                    }
                }
                scope.reset();
                poolResetRecordTexts(&arena);
            }
        }
    }
}

// Texts in a row read at once (all empty) or one by one: the same result,
// texts and position as three text() reads at every cut, inside and outside
// an arena and with the arena's chunk too full for the row; in the arena's
// chunk, each text where a read of its own would have put it.
TEST(WireCursorReads, ARowOfTextsReadsAsEachTextAlone) {
    const std::vector<std::vector<std::string>> rows = {
        {"", "", ""}, {"a", "", ""}, {"", "host5", ""}, {"", "", "123456789"}};
    constexpr std::size_t step = 8 + block_pool_detail::kTextGap;
    PoolTextArena arena;
    for (const auto &row : rows) {
        const Bytes bytes = Wire().str(row[0]).str(row[1]).str(row[2]).i(7);
        for (std::size_t n = 0; n <= bytes.size(); n++) {
            for (int where : {0, 1, 2}) {  // no arena, room in its chunk, no room
                const std::string at = "\"" + row[0] + "\" \"" + row[1] + "\" \"" + row[2] +
                                       "\" in " + std::to_string(n) + " bytes, arena " +
                                       std::to_string(where);
                struct Read {
                    bool ok = false;
                    std::vector<std::string> texts;
                    std::vector<char *> cells;
                    u_int pos = 0;
                };
                auto read = [&](bool atOnce) {
                    Read r;
                    std::optional<PoolRecordTexts> scope;
                    if (where != 0) {
                        scope.emplace(&arena, true);
                        poolRecordText(1);
                        while (where == 2 &&
                               static_cast<std::size_t>(arena.end - arena.next) >= 3 * step)
                            poolRecordText(1);
                    }
                    MemTwin t(bytes, n);
                    char *cells[3] = {nullptr, nullptr, nullptr};
                    {
                        codecRunCursor_ c(&t.fast);
                        r.ok = atOnce ? c.texts(&cells[0], &cells[1], &cells[2])
                                      : c.text(&cells[0]) && c.text(&cells[1]) && c.text(&cells[2]);
                        if (r.ok)
                            c.commit(&t.fast);
                    }
                    r.pos = t.fast.x_ops->x_getpostn(&t.fast);
                    for (char *cell : cells) {
                        r.texts.push_back(cell != nullptr ? cell : "(null)");
                        r.cells.push_back(cell);
                    }
                    if (where == 0)
                        for (char *cell : cells) poolFree(cell);
                    scope.reset();
                    poolResetRecordTexts(&arena);
                    return r;
                };
                const Read once = read(true);
                const Read each = read(false);
                ASSERT_EQ(once.ok, each.ok) << at;
                EXPECT_EQ(once.pos, each.pos) << at;
                if (!once.ok)
                    continue;
                EXPECT_EQ(once.texts, each.texts) << at;
                if (where == 1) {
                    EXPECT_EQ(once.cells, each.cells) << at;
                }
            }
        }
    }
}

// A run cursor takes its texts from the arena's free bytes, starts a new
// chunk when they run out and gives back what it did not use: texts taken
// after it do not overlap its own.
TEST(WireCursorReads, TheRunCursorSharesTheArena) {
    Wire w;
    const std::string big(5000, 'b');
    for (int i = 0; i < 8; i++) w.str(big + std::to_string(i));
    const Bytes bytes = w;
    PoolTextArena arena;
    PoolRecordTexts scope(&arena, true);
    char *first = poolRecordText(3);
    std::memcpy(first, "ab", 3);
    MemTwin t(bytes, bytes.size());
    std::vector<char *> texts;
    {
        codecRunCursor_ c(&t.fast);
        for (int i = 0; i < 8; i++) {
            char *text = nullptr;
            ASSERT_TRUE(c.text(&text)) << i;
            texts.push_back(text);
        }
        c.commit(&t.fast);
    }
    char *after = poolRecordText(16);
    std::memcpy(after, "after the cursor", 16);
    EXPECT_STREQ(first, "ab");
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(texts[i], big + std::to_string(i)) << i;
        EXPECT_TRUE(block_pool_detail::inTexts(arena, texts[i])) << i;
        EXPECT_TRUE(after + 16 <= texts[i] || after >= texts[i] + big.size() + 2) << i;
    }
    EXPECT_EQ(std::string(after, 16), "after the cursor");
    EXPECT_NE(arena.chunk->older, nullptr);  // 40 KB of texts took a second chunk
}

}  // namespace
