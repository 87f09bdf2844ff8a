// Tests of the authentication data, key/value list and AFS token codecs.
#include "baselib/xdr/auth_xdr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/baselib/xdr/xdr_test_util.h"

namespace {

zqvAuth authOf(zqvAuthKind kind, int len, char *data) {
    zqvAuth a{};
    a.uid = 100;
    a.gid = 200;
    strcpy(a.username, "ab");
    a.kind = kind;
    a.len = len;
    a.data = data;
    a.options = 4;
    return a;
}

TEST(AuthXdr, KindWithoutDataSendsItsLengthAsAnElement) {
    zqvAuth a = authOf(ZQV_AUTH_NONE, 7, nullptr);
    ZQVHeader h = hdrOf(34);
    Bytes want = Wire().i(100).i(200).str("ab").i(5).i(8).i(7).i(5);
    EXPECT_EQ(encodeWith([&](XDR *x) { return xdr_zqvAuth(x, &a, &h); }), want);
    EXPECT_EQ(a.options, 5);  // bit 0 set in the caller's record
    EXPECT_GE(xdrsize_zqvAuth(&a), static_cast<int>(want.size()));
    EXPECT_EQ(xdrsize_zqvAuth(&a), 44);

    zqvAuth back{};
    ASSERT_TRUE(decodeAll(want, [&](XDR *x) { return xdr_zqvAuth(x, &back, &h); }));
    EXPECT_EQ(back.uid, 100);
    EXPECT_EQ(back.gid, 200);
    EXPECT_STREQ(back.username, "ab");
    EXPECT_EQ(back.kind, ZQV_AUTH_NONE);
    EXPECT_EQ(back.len, 7);
    EXPECT_EQ(back.data, nullptr);
    EXPECT_EQ(back.options, 5);
}

TEST(AuthXdr, PeerOlderThanVersion6HasNoOptions) {
    ZQVHeader h = hdrOf(5);
    zqvAuth back{};
    unsigned pos = 0;
    Bytes wire = Wire().i(1).i(2).str("u").i(1).i(8).i(0).i(99);
    ASSERT_TRUE(decodeAll(
        wire, [&](XDR *x) { return xdr_zqvAuth(x, &back, &h); }, &pos));
    EXPECT_EQ(back.options, -1);
    EXPECT_EQ(pos, wire.size() - 4);  // the last word is not read
}

TEST(AuthXdr, DataKindsSendTheLengthTwice) {
    char data[] = "0123456789";
    zqvAuth a = authOf(ZQV_AUTH_XIDENT, 10, data);
    ZQVHeader h = hdrOf(34);
    Bytes want = Wire().i(100).i(200).str("ab").i(3).i(10).str("0123456789").i(5);
    EXPECT_EQ(encodeWith([&](XDR *x) { return xdr_zqvAuth(x, &a, &h); }), want);
    EXPECT_EQ(xdrsize_zqvAuth(&a), 0 + 8 + 48);

    zqvAuth back{};
    ASSERT_TRUE(decodeAll(want, [&](XDR *x) { return xdr_zqvAuth(x, &back, &h); }));
    ASSERT_NE(back.data, nullptr);
    EXPECT_EQ(std::string(back.data, 10), "0123456789");
    EXPECT_TRUE(freeWith([&](XDR *x) { return xdr_zqvAuth(x, &back, &h); }));
    EXPECT_EQ(back.data, nullptr);
}

TEST(AuthXdr, BadInputIsRefused) {
    ZQVHeader h = hdrOf(34);
    struct Case {
        const char *what;
        Bytes wire;
    } cases[] = {
        {"data length beyond the buffer",
         Wire().i(1).i(2).str("u").i(3).i(0x7fffffff).i(4).raw("abcd").i(1)},
        {"negative data length", Wire().i(1).i(2).str("u").i(3).i(-4).i(4).raw("abcd").i(1)},
        {"block longer than the length", Wire().i(1).i(2).str("u").i(3).i(2).str("abcd").i(1)},
        {"user name over 40 bytes", Wire().i(1).i(2).str(std::string(41, 'n')).i(5).i(8).i(0).i(1)},
    };
    for (const Case &c : cases) {
        zqvAuth back{};
        EXPECT_FALSE(decodeAll(c.wire, [&](XDR *x) { return xdr_zqvAuth(x, &back, &h); }))
            << c.what;
        EXPECT_EQ(back.data, nullptr) << c.what;
    }
}

// ---- Key/value lists ----

TEST(PkvpsXdr, FlagsFollowWhatIsPresent) {
    PKVP entries[2] = {
        {0xff, const_cast<char *>("k1"), const_cast<char *>("v"), nullptr},
        {0, const_cast<char *>("k2"), const_cast<char *>("v2"), const_cast<char *>("e")},
    };
    PKVPs pairs{2, const_cast<char *>("t"), entries};
    ZQVHeader h = hdrOf(34);
    Bytes want =
        Wire().i(2).str("t").i(24).i(1).str("k1").str("v").i(32).i(3).str("k2").str("v2").str("e");
    EXPECT_EQ(encodeWith([&](XDR *x) { return xdr_PKVPs(x, &pairs, &h); }), want);
    EXPECT_EQ(entries[0].flags, 1);
    EXPECT_EQ(entries[1].flags, 3);
    EXPECT_EQ(xdrsize_PKVPs(&pairs), 8 + 4 + 32 + 32);

    PKVPs back{};
    ASSERT_TRUE(decodeAll(want, [&](XDR *x) { return xdr_PKVPs(x, &back, &h); }));
    ASSERT_EQ(back.count, 2);
    EXPECT_STREQ(back.text, "t");
    EXPECT_STREQ(back.entries[0].value, "v");
    EXPECT_EQ(back.entries[0].extra, nullptr);
    EXPECT_STREQ(back.entries[1].extra, "e");
    EXPECT_TRUE(freeWith([&](XDR *x) { return xdr_PKVPs(x, &back, &h); }));
    EXPECT_EQ(back.entries, nullptr);
    EXPECT_EQ(back.text, nullptr);
}

TEST(PkvpsXdr, CountBeyondTheBufferIsRefused) {
    PKVPs back{};
    ZQVHeader h = hdrOf(34);
    EXPECT_FALSE(decodeAll(Wire().i(100000000).str("t").i(24).i(1).str("k1").str("v"),
                           [&](XDR *x) { return xdr_PKVPs(x, &back, &h); }));
    EXPECT_EQ(back.count, 0);
    EXPECT_EQ(back.entries, nullptr);
    EXPECT_EQ(back.text, nullptr);
}

// ---- AFS tokens ----

// A token blob: ticket length, ticket, clear-token length, clear token, flag,
// cell name.
std::string tokenBlob(int ticketLen, int clearLen, const char *cell) {
    std::string b;
    auto word = [&](int v) { b.append(reinterpret_cast<const char *>(&v), 4); };
    word(ticketLen);
    b.append(ticketLen, 'T');
    word(clearLen);
    word(7);
    b.append("12345678");
    word(100);
    word(1000);
    word(2000);
    word(1);
    b.append(cell);
    b.push_back('\0');
    return b;
}

Wire tokenElement(int blobLen, int ticketLen, int clearLen, const char *cell) {
    Wire body = Wire()
                    .i(blobLen)
                    .i(ticketLen)
                    .i(clearLen)
                    .i(7)
                    .str("12345678")
                    .i(100)
                    .i(1000)
                    .i(2000)
                    .i(1)
                    .str(cell)
                    .i(2)
                    .str("xy");
    return Wire().i(static_cast<int>(body.get().size()) + 4).bytes(body);
}

TEST(AfsTokensXdr, TokenTravelsWithoutItsTicket) {
    std::string blob = tokenBlob(4, 24, "cell.org");
    afsToken tok{static_cast<int>(blob.size()), blob.data(), 2, const_cast<char *>("xy")};
    afstokens toks{1, &tok};
    ZQVHeader h = hdrOf(34);
    Bytes want = Wire().i(1).bytes(tokenElement(49, 4, 24, "cell.org"));
    ASSERT_EQ(blob.size(), 49u);
    EXPECT_EQ(encodeWith([&](XDR *x) { return xdr_afstokens(x, &toks, &h, nullptr); }), want);
    EXPECT_EQ(xdrsize_afstokens(&toks), 32 + 49 + 2);

    afstokens back{};
    ASSERT_TRUE(decodeAll(want, [&](XDR *x) { return xdr_afstokens(x, &back, &h, nullptr); }));
    ASSERT_EQ(back.count, 1);
    std::string expect = blob;
    expect.replace(4, 4, std::string(4, '\0'));  // the ticket bytes stay zero
    EXPECT_EQ(std::string(back.tokens[0].blob, back.tokens[0].blobLen), expect);
    EXPECT_EQ(std::string(back.tokens[0].block2, 2), "xy");
    freeAfsTokens(&back);
    EXPECT_EQ(back.count, 0);
    EXPECT_EQ(back.tokens, nullptr);
}

TEST(AfsTokensXdr, LayoutThatDoesNotFitFailsTheBlock) {
    ZQVHeader h = hdrOf(34);
    struct Case {
        const char *what;
        Bytes wire;
    } cases[] = {
        {"clear-token length not 24", Wire().i(1).bytes(tokenElement(49, 4, 25, "cell.org"))},
        {"ticket past the blob", Wire().i(1).bytes(tokenElement(49, 40, 24, "cell.org"))},
        {"negative ticket length", Wire().i(1).bytes(tokenElement(49, -8, 24, "cell.org"))},
        {"cell name past the blob", Wire().i(1).bytes(tokenElement(45, 4, 24, "cell.org"))},
        {"second good token after a bad one", Wire()
                                                  .i(2)
                                                  .bytes(tokenElement(49, 4, 24, "cell.org"))
                                                  .bytes(tokenElement(49, 4, 23, "c"))},
        {"blob over the cap", Wire().i(1).bytes(tokenElement(AFS_TOKEN_BLOB_MAX + 1, 4, 24, "c"))},
    };
    for (const Case &c : cases) {
        afstokens back{};
        EXPECT_FALSE(decodeAll(c.wire, [&](XDR *x) {
            return xdr_afstokens(x, &back, &h, nullptr);
        })) << c.what;
        EXPECT_EQ(back.tokens, nullptr) << c.what;
        EXPECT_EQ(back.count, 0) << c.what;
    }
    std::string blob = tokenBlob(4, 25, "c");
    afsToken tok{static_cast<int>(blob.size()), blob.data(), 0, nullptr};
    afstokens toks{1, &tok};
    bool ok = true;
    encodeWith([&](XDR *x) { return xdr_afstokens(x, &toks, &h, nullptr); }, &ok);
    EXPECT_FALSE(ok);
}

TEST(AfsTokensXdr, NoTokens) {
    afstokens none{0, nullptr};
    ZQVHeader h = hdrOf(34);
    EXPECT_EQ(encodeWith([&](XDR *x) { return xdr_afstokens(x, &none, &h, nullptr); }),
              Bytes(Wire().i(0)));
    afstokens back{5, reinterpret_cast<afsToken *>(0x10)};
    ASSERT_TRUE(
        decodeAll(Wire().i(0), [&](XDR *x) { return xdr_afstokens(x, &back, &h, nullptr); }));
    EXPECT_EQ(back.tokens, nullptr);
    EXPECT_EQ(xdrsize_afstokens(nullptr), 0);
}

}  // namespace
