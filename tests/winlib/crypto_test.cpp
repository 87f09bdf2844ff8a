// Digests, block ciphers, chaining modes and the CBC buffer framing.
#include "winlib/crypto.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> fromHex(const std::string &hex) {
    std::vector<unsigned char> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::string toHex(const unsigned char *p, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; i++) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

std::string md5Hex(const std::string &text, size_t chunk) {
    MD5_CTX ctx;
    MD5Init(&ctx);
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    for (size_t off = 0; off < text.size(); off += chunk)
        MD5Update(&ctx, p + off, static_cast<std::uint32_t>(std::min(chunk, text.size() - off)));
    MD5Update(&ctx, p, 0);
    unsigned char digest[16];
    MD5Final(digest, &ctx);
    return toHex(digest, 16);
}

struct FreeDeleter {
    void operator()(unsigned char *p) const { std::free(p); }
};
using Buffer = std::unique_ptr<unsigned char, FreeDeleter>;

}  // namespace

TEST(Md5, ReferenceSuiteWholeAndInPieces) {
    struct Case {
        std::string text, digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"1234567890123456789012345678901234567890"
         "1234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto &c : cases) {
        for (size_t chunk : {size_t(1), size_t(7), size_t(64), size_t(1000)})
            EXPECT_EQ(md5Hex(c.text, chunk), c.digest) << '"' << c.text << "\" chunk " << chunk;
    }
}

TEST(Md5, AgreesWithLibcryptoAcrossBlockBoundaries) {
    // Lengths around the 56- and 64-byte padding boundaries.
    std::string text;
    for (int n = 0; n <= 200; n++) {
        unsigned char ref[16];
        unsigned refLen = 0;
        EVP_Digest(text.data(), text.size(), ref, &refLen, EVP_md5(), nullptr);
        ASSERT_EQ(md5Hex(text, 13), toHex(ref, 16)) << "length " << n;
        text += static_cast<char>('A' + n % 57);
    }
}

TEST(Md5, FinalClearsTheContext) {
    MD5_CTX ctx;
    MD5Init(&ctx);
    MD5Update(&ctx, reinterpret_cast<const unsigned char *>("abc"), 3);
    unsigned char digest[16];
    MD5Final(digest, &ctx);
    MD5_CTX zero{};
    EXPECT_EQ(std::memcmp(&ctx, &zero, sizeof ctx), 0);
}

TEST(Des, KnownAnswersAndInverse) {
    struct Case {
        const char *key, *plain, *cipher;
    } cases[] = {
        {"0123456789abcdef", "4e6f772069732074", "3fa40e8a984d4815"},
        {"133457799bbcdff1", "0123456789abcdef", "85e813540f0ab405"},
        {"0101010101010101", "95f8a5e5dd31d900", "8000000000000000"},
        // Parity bits are ignored: this key differs from the first only in them.
        {"0022446688aaccee", "4e6f772069732074", "3fa40e8a984d4815"},
    };
    for (const auto &c : cases) {
        auto key = fromHex(c.key), plain = fromHex(c.plain);
        unsigned char block[8];
        desSetKey(key.data(), 1);
        desBlock(plain.data(), block);
        EXPECT_EQ(toHex(block, 8), c.cipher) << c.key;
        desSetKey(key.data(), 0);
        desBlock(block, block);  // in place
        EXPECT_EQ(toHex(block, 8), c.plain) << c.key;
    }
}

TEST(Aes, KeyLengthsOtherThan128AreRefused) {
    aesCtx ctx;
    unsigned char key[32] = {};
    for (int bits : {0, 64, 192, 256}) EXPECT_EQ(aesSetKey(&ctx, key, bits), -1) << bits;
    EXPECT_EQ(aesSetKey(&ctx, key, 128), 0);
    EXPECT_EQ(ctx.nr, 10);
}

TEST(Aes, BlockCipherKnownAnswer) {
    auto key = fromHex("000102030405060708090a0b0c0d0e0f");
    auto plain = fromHex("00112233445566778899aabbccddeeff");
    aesCtx ctx;
    ASSERT_EQ(aesSetKey(&ctx, key.data(), 128), 0);
    unsigned char out[16], back[16];
    aesEncryptBlock(&ctx, plain.data(), out);
    EXPECT_EQ(toHex(out, 16), "69c4e0d86a7b0430d8cdb78070b4c55a");
    aesDecryptBlock(&ctx, out, back);
    EXPECT_EQ(toHex(back, 16), toHex(plain.data(), 16));
}

TEST(Aes, ModesMatchPublishedVectorsAndInvert) {
    const std::string key = "2b7e151628aed2a6abf7158809cf4f3c";
    const std::string iv = "000102030405060708090a0b0c0d0e0f";
    const std::string plain = "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51";
    struct Case {
        int mode;
        std::string cipher;
    } cases[] = {
        {AES_MODE_ECB, "3ad77bb40d7a3660a89ecaf32466ef97f5d3d58503b9699de785895a96fdbaaf"},
        {AES_MODE_CBC, "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"},
        {AES_MODE_OFB, "3b3fd92eb72dad20333449f8e83cfb4a7789508d16918f03f53c52dac54ed825"},
    };
    auto k = fromHex(key), v = fromHex(iv), p = fromHex(plain);
    for (const auto &c : cases) {
        aesCtx ctx;
        ASSERT_EQ(aesSetKeyMode(&ctx, k.data(), 128, c.mode, v.data()), 0);
        unsigned char out[32];
        aesEncrypt(&ctx, p.data(), out);
        aesEncrypt(&ctx, p.data() + 16, out + 16);
        EXPECT_EQ(toHex(out, 32), c.cipher) << "mode " << c.mode;

        ASSERT_EQ(aesSetKeyMode(&ctx, k.data(), 128, c.mode, v.data()), 0);
        unsigned char back[32];
        std::memcpy(back, out, 32);
        aesDecrypt(&ctx, back, back);  // in place, as callers may
        aesDecrypt(&ctx, back + 16, back + 16);
        EXPECT_EQ(toHex(back, 32), plain) << "mode " << c.mode;
    }
}

TEST(AesCbcBuffer, FramingSizesAndRoundTrip) {
    const unsigned char key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    struct Case {
        std::uint32_t len, framed;
    } cases[] = {{0, 32}, {1, 32}, {15, 32}, {16, 48}, {17, 48}, {32, 64}, {100, 128}};
    for (const auto &c : cases) {
        std::vector<unsigned char> data(c.len);
        for (std::uint32_t i = 0; i < c.len; i++) data[i] = static_cast<unsigned char>(i * 7 + 3);
        unsigned char *enc = nullptr;
        std::uint32_t encLen = 0;
        ASSERT_EQ(aes_cbc_encrypt(data.data(), c.len, &enc, &encLen, key), 0);
        Buffer encHold(enc);
        EXPECT_EQ(encLen, c.framed) << c.len;

        // The same frame decrypted independently: vector first, PKCS#7 padding.
        EVP_CIPHER_CTX *ev = EVP_CIPHER_CTX_new();
        EVP_DecryptInit_ex(ev, EVP_aes_128_cbc(), nullptr, key, enc);
        EVP_CIPHER_CTX_set_padding(ev, 0);
        std::vector<unsigned char> raw(encLen);
        int n = 0;
        EVP_DecryptUpdate(ev, raw.data(), &n, enc + 16, static_cast<int>(encLen - 16));
        EVP_CIPHER_CTX_free(ev);
        ASSERT_EQ(n, static_cast<int>(encLen - 16));
        unsigned pad = raw[n - 1];
        EXPECT_EQ(pad, 16 - c.len % 16) << c.len;
        for (unsigned i = 1; i <= pad; i++) EXPECT_EQ(raw[n - i], pad);
        EXPECT_TRUE(std::equal(data.begin(), data.end(), raw.begin()));

        unsigned char *dec = nullptr;
        int decLen = -1;
        ASSERT_EQ(aes_cbc_decrypt(enc, static_cast<int>(encLen), &dec, &decLen, key), 0);
        Buffer decHold(dec);
        EXPECT_EQ(decLen, static_cast<int>(c.len));
        EXPECT_TRUE(std::equal(data.begin(), data.end(), dec));
        EXPECT_EQ(dec[c.len], 0) << "terminated";
    }
}

TEST(AesCbcBuffer, VectorsDifferBetweenCalls) {
    const unsigned char key[16] = {};
    const unsigned char data[16] = {};
    unsigned char *a = nullptr, *b = nullptr;
    std::uint32_t la = 0, lb = 0;
    ASSERT_EQ(aes_cbc_encrypt(data, 16, &a, &la, key), 0);
    ASSERT_EQ(aes_cbc_encrypt(data, 16, &b, &lb, key), 0);
    Buffer ha(a), hb(b);
    EXPECT_NE(std::memcmp(a, b, 16), 0);
}

TEST(AesCbcBuffer, BadLengthsAndDamagedPaddingAreRefused) {
    const unsigned char key[16] = {9};
    unsigned char *enc = nullptr;
    std::uint32_t encLen = 0;
    const unsigned char data[20] = {};
    ASSERT_EQ(aes_cbc_encrypt(data, 20, &enc, &encLen, key), 0);
    ASSERT_EQ(encLen, 48u);
    Buffer hold(enc);

    unsigned char *out = reinterpret_cast<unsigned char *>(1);
    int outLen = 77;
    for (int len : {-16, 0, 15, 40, 47})
        EXPECT_EQ(aes_cbc_decrypt(enc, len, &out, &outLen, key), -2) << len;

    // Plaintext blocks built to carry chosen last bytes, encrypted by libcrypto
    // without padding.  Only the last byte is the padding count: 0 and 17 are
    // refused, while a count that the other padding bytes contradict is taken.
    struct Case {
        const char *what;
        unsigned char tail[4];
        int rc;
        int plainLen;  // on success
    } cases[] = {
        {"zero count", {0, 0, 0, 0}, -2, 0},
        {"count above 16", {17, 17, 17, 17}, -2, 0},
        {"other padding bytes not looked at", {9, 4, 4, 4}, 0, 12},
    };
    for (const auto &c : cases) {
        unsigned char plain[16] = {};
        std::memcpy(plain + 12, c.tail, 4);
        unsigned char frame[32] = {};  // zero vector, then the block
        EVP_CIPHER_CTX *ev = EVP_CIPHER_CTX_new();
        EVP_EncryptInit_ex(ev, EVP_aes_128_cbc(), nullptr, key, frame);
        EVP_CIPHER_CTX_set_padding(ev, 0);
        int n = 0;
        EVP_EncryptUpdate(ev, frame + 16, &n, plain, 16);
        EVP_CIPHER_CTX_free(ev);
        unsigned char *got = reinterpret_cast<unsigned char *>(1);
        int gotLen = 77;
        EXPECT_EQ(aes_cbc_decrypt(frame, 32, &got, &gotLen, key), c.rc) << c.what;
        if (c.rc != 0) {
            EXPECT_EQ(got, reinterpret_cast<unsigned char *>(1)) << c.what;
            EXPECT_EQ(gotLen, 77) << c.what;
            continue;
        }
        Buffer held(got);
        EXPECT_EQ(gotLen, c.plainLen) << c.what;
        EXPECT_EQ(std::memcmp(got, plain, c.plainLen), 0) << c.what;
        EXPECT_EQ(got[c.plainLen], 0) << c.what;
    }
    EXPECT_EQ(out, reinterpret_cast<unsigned char *>(1));
    EXPECT_EQ(outLen, 77);
}

TEST(AesCbcBuffer, VectorOnlyDecryptsToEmptyText) {
    const unsigned char key[16] = {};
    const unsigned char frame[16] = {1, 2, 3};
    unsigned char *out = nullptr;
    int outLen = -1;
    ASSERT_EQ(aes_cbc_decrypt(frame, 16, &out, &outLen, key), 0);
    Buffer hold(out);
    EXPECT_EQ(outLen, 0);
    EXPECT_EQ(out[0], 0);
}

TEST(RandomBytes, FillsTheCountAskedFor) {
    EXPECT_EQ(randomBytes(nullptr, 0), 0);
    unsigned char buf[64] = {};
    unsigned char zero[64] = {};
    EXPECT_EQ(randomBytes(buf, 6), 6);
    EXPECT_EQ(std::memcmp(buf + 6, zero, 58), 0) << "wrote past the count";
    EXPECT_EQ(randomBytes(buf, 64), 64);
    EXPECT_NE(std::memcmp(buf, zero, 64), 0);
}
