// Base64 encoding and decoding.
#include "baselib/runtime/base64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

const unsigned char *bytes(const char *s) {
    return reinterpret_cast<const unsigned char *>(s);
}

TEST(Base64Encode, Groups) {
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"abc", "YWJj"},      {"ab", "YWI="},           {"a", "YQ=="},
        {"abcd", "YWJjZA=="}, {"\xff\xfe\xfd", "//79"}, {"hello world", "aGVsbG8gd29ybGQ="},
    };
    for (const auto &c : cases) {
        char buf[64];
        int n = base64Encode(bytes(c.in), static_cast<int>(strlen(c.in)), buf, sizeof buf);
        EXPECT_EQ(n, static_cast<int>(strlen(c.out)) + 1) << c.in;
        EXPECT_STREQ(buf, c.out);
    }
}

TEST(Base64Encode, EmptyInputAndRoom) {
    char buf[16] = "xxxxxxx";
    EXPECT_EQ(base64Encode(bytes(""), 0, buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "");
    // Each group needs its 4 characters plus two bytes of room.
    EXPECT_EQ(base64Encode(bytes("abc"), 3, buf, 5), -1);
    EXPECT_EQ(base64Encode(bytes("abc"), 3, buf, 6), 5);
    EXPECT_EQ(base64Encode(bytes("abcd"), 4, buf, 9), -1);
    EXPECT_EQ(base64Encode(bytes("abcd"), 4, buf, 10), 9);
}

TEST(Base64Decode, ValidTexts) {
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"YWJj", "abc"}, {"YW Jj", "abc"}, {"YWI=", "ab"},
        {"YQ==", "a"},   {"YQ= =", "a"},   {"YQ==\n", "a"},
        {"", ""},        {" \t\r\n", ""},  {"aGVsbG8gd29ybGQ=", "hello world"},
    };
    for (const auto &c : cases) {
        unsigned char buf[64] = {};
        int n = base64Decode(c.in, buf, sizeof buf);
        ASSERT_EQ(n, static_cast<int>(strlen(c.out))) << c.in;
        EXPECT_EQ(std::string(reinterpret_cast<char *>(buf), n), c.out);
        EXPECT_EQ(base64Decode(c.in, nullptr, 0), n) << c.in;  // counting only
    }
}

TEST(Base64Decode, InvalidTexts) {
    const char *cases[] = {
        "YQ=",     // one padding character after two
        "Y===",    // padding after one character
        "=",       // padding after none
        "YWJ",     // partial group without padding
        "YW*j",    // outside the alphabet
        "YQ==YQ",  // data after the padding
        "YWI=x",
        "YWJj=",  // padding after a whole group
    };
    for (const char *c : cases) {
        unsigned char buf[16];
        EXPECT_EQ(base64Decode(c, buf, sizeof buf), -1) << c;
    }
    EXPECT_EQ(base64Decode(nullptr, nullptr, 0), -1);
}

TEST(Base64Decode, LeftoverBitsAreCheckedOnlyWithBuffer) {
    unsigned char buf[4];
    EXPECT_EQ(base64Decode("YR==", buf, sizeof buf), -1);
    EXPECT_EQ(base64Decode("YR==", nullptr, 0), 1);
    EXPECT_EQ(base64Decode("YWJ=", buf, sizeof buf), -1);  // 'J' leaves bits set
}

TEST(Base64Decode, BufferRoom) {
    unsigned char buf[4];
    EXPECT_EQ(base64Decode("YQ==", buf, 1), -1);  // the second character needs two bytes
    EXPECT_EQ(base64Decode("YQ==", buf, 2), 1);
    EXPECT_EQ(base64Decode("YWJj", buf, 2), -1);
    EXPECT_EQ(base64Decode("YWJj", buf, 3), 3);
}

TEST(Base64, RoundTripOfEveryByteValue) {
    unsigned char in[256];
    for (int i = 0; i < 256; i++) in[i] = static_cast<unsigned char>(i);
    for (int len = 0; len <= 256; len += 37) {
        char text[400];
        ASSERT_GT(base64Encode(in, len, text, sizeof text), 0);
        unsigned char out[256];
        ASSERT_EQ(base64Decode(text, out, sizeof out), len);
        EXPECT_EQ(memcmp(in, out, len), 0);
    }
}

}  // namespace
