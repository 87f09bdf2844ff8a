// Header checksums: the strict checksum word, and the enhanced check block
// computed while a request is encoded and checked after it is received.
#include "baselib/xdr/checksum.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "baselib/xdr/auth_xdr.h"
#include "tests/baselib/xdr/header_fixture.h"
#include "winlib/qwz_errno.h"

namespace {

using namespace hdrtest;

class CheckSumTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setMode(nullptr, nullptr);
        logToStderr();
    }
};

TEST_F(CheckSumTest, StrictCheckSumOfHandComputedHeaders) {
    struct Case {
        ZQVHeader hdr;
        std::uint32_t expected;
    };
    ZQVHeader neg = makeHeader(-1, 5, 0, 0x40000000, 0);
    neg.version = 34;
    ZQVHeader golden = makeHeader(1, 2, 8, 0x40000000, 100);
    golden.version = 34;
    ZQVHeader pkt = makeHeader(0, 0, 0, 0, -1);
    pkt.version = 34;
    pkt.pktnum = 1;
    pkt.reserved0 = 2;
    const Case cases[] = {
        {golden, 0x6201006eu},
        // word 0 all ones in its high half: the OR keeps it.
        {neg, 0xffff0005u},
        // reserved2 of -1 flips every bit of the first term.
        {pkt, 0xffffffffu},
    };
    for (const auto &c : cases) EXPECT_EQ(strictCheckSum_(&c.hdr), c.expected) << fields(c.hdr);
}

TEST_F(CheckSumTest, OutsideEnhancedModeNothingIsComputed) {
    std::vector<char> buf(64);
    XDR x;
    xdrmem_create(&x, buf.data(), 64, XDR_ENCODE);
    ZQVHeader h = makeHeader(3, 0, 8, 0xe0000001, 7);
    h.checkSum = 9;
    std::memset(h.checkBlock, 0x33, sizeof h.checkBlock);
    EXPECT_EQ(calculateCheckSum(&x, &h), 0);
    EXPECT_EQ(h.reserved1, 0x40000001u);
    EXPECT_EQ(h.reserved2, 7);
    EXPECT_EQ(h.checkSum, 9u);
    EXPECT_EQ(h.checkBlock[0], 0x33);
    EXPECT_EQ(h.checkBlock[47], 0x33);
    xdr_destroy(&x);
}

TEST_F(CheckSumTest, BadArguments) {
    ZQVHeader h = makeHeader(3, 0, 8, 0xe0000000, 7);
    int r = 0;
    std::string log = capturedLog([&] { r = calculateCheckSum(nullptr, &h); });
    EXPECT_EQ(r, -1);
    EXPECT_TRUE(contains(log, "calculateCheckSum(): The input parameters are invalid.")) << log;
    log = capturedLog([&] { r = validateCheckSum(nullptr, &h, 0, nullptr); });
    EXPECT_EQ(r, -2);
    EXPECT_TRUE(contains(log, "validateCheckSum(): The input parameters are invalid.")) << log;

    // A received length past the end of the buffer is not digested.
    char body[8] = {};
    XDR x;
    xdrmem_create(&x, body, sizeof body, XDR_DECODE);
    h.length = 9;
    EXPECT_EQ(validateCheckSum(&x, &h, 0, nullptr), -2);
    h.length = 8;
    EXPECT_EQ(validateCheckSum(&x, &h, 1, nullptr), -2);
    xdr_destroy(&x);
}

// An enhanced-mode request as the encoder lays it out: header, authentication
// data of the external program and a body.
struct Message {
    int rc = 0;
    std::vector<char> bytes;
    ZQVHeader hdr{};
};

bool_t threeInts(XDR *x, void *body, ZQVHeader *) {
    int *v = static_cast<int *>(body);
    return xdr_int(x, &v[0]) && xdr_int(x, &v[1]) && xdr_int(x, &v[2]);
}

Message encodeRequest(bool withAuth) {
    Message m;
    char data[] = "ticket-data";
    zqvAuth auth{};
    auth.uid = 1000;
    auth.gid = 100;
    std::strcpy(auth.username, "alice");
    auth.kind = ZQV_AUTH_XIDENT;
    auth.len = static_cast<std::int32_t>(std::strlen(data));
    auth.data = data;
    int body[3] = {11, 22, 33};
    initZQVHeader(&m.hdr);
    m.hdr.opcode = 20;
    m.bytes.assign(256, 0);
    XDR x;
    xdrmem_create(&x, m.bytes.data(), 256, XDR_ENCODE);
    m.rc = xdr_encodeMsg(&x, body, &m.hdr, threeInts, 0, withAuth ? &auth : nullptr);
    m.bytes.resize(xdr_getpos(&x));
    xdr_destroy(&x);
    return m;
}

// What a receiver does: decode the header from the front of the bytes, then
// check the body sum over the bytes with the header in front (withHeader 1)
// or over the body alone (withHeader 0).
int receive(const std::vector<char> &bytes, int withHeader, ZQVHeader *hdr = nullptr) {
    ZQVHeader local{};
    ZQVHeader *h = hdr ? hdr : &local;
    std::vector<char> buf(bytes);
    XDR x;
    xdrmem_create(&x, buf.data(), static_cast<u_int>(buf.size()), XDR_DECODE);
    if (!xdr_ZQVHeader(&x, h)) {
        xdr_destroy(&x);
        return 100;
    }
    xdr_destroy(&x);
    const size_t off = withHeader ? 0 : ZQV_HDR_SIZE_ENHANCED;
    XDR b;
    xdrmem_create(&b, buf.data() + off, static_cast<u_int>(buf.size() - off), XDR_DECODE);
    const int r = validateCheckSum(&b, h, withHeader, nullptr);
    xdr_destroy(&b);
    return r;
}

TEST_F(CheckSumTest, EnhancedRequestWithAuthenticationValidates) {
    const std::string got = inChild("enhanced", nullptr, [] {
        std::string out;
        Message m = encodeRequest(true);
        char b[64];
        snprintf(b, sizeof b, "rc=%d r1=%08x len=%u size=%zu", m.rc, m.hdr.reserved1, m.hdr.length,
                 m.bytes.size());
        out += b;
        ZQVHeader got{};
        out += " whole=" + std::to_string(receive(m.bytes, 1, &got));
        out += " body=" + std::to_string(receive(m.bytes, 0));
        // The received sum fields are those the sender computed.
        out += got.reserved2 == m.hdr.reserved2 && got.checkSum == m.hdr.checkSum &&
                       std::memcmp(got.checkBlock, m.hdr.checkBlock, 48) == 0
                   ? " same-fields"
                   : " fields-differ";
        // Digesting from the header instead of the body start.
        std::vector<char> buf(m.bytes);
        XDR x;
        xdrmem_create(&x, buf.data(), static_cast<u_int>(buf.size()), XDR_DECODE);
        out += " wrong-start=" + std::to_string(validateCheckSum(&x, &got, 0, nullptr));
        xdr_destroy(&x);
        return out;
    });
    // 72-byte header; authentication data of 48 bytes and a 12-byte body.
    EXPECT_EQ(got, "rc=1 r1=e0000000 len=60 size=132 whole=1 body=1 same-fields wrong-start=-1");
}

TEST_F(CheckSumTest, DamageIsDetected) {
    const std::string got = inChild("enhanced", nullptr, [] {
        logToStderr();
        std::string out;
        const Message m = encodeRequest(true);
        // Any one flipped body byte: the digest word or the decrypted digest differs,
        // or the padding no longer holds.
        for (size_t i = ZQV_HDR_SIZE_ENHANCED; i < m.bytes.size(); ++i) {
            std::vector<char> bad(m.bytes);
            bad[i] ^= 0x01;
            const int r = receive(bad, 1);
            if (r != -1 && r != -2)
                out += "byte " + std::to_string(i) + " gave " + std::to_string(r) + "; ";
        }
        std::vector<char> bad(m.bytes);
        bad.back() ^= 0x20;  // last byte of the body
        out += "body=" + std::to_string(receive(bad, 1));
        // A changed vector garbles the decrypted digest.
        bad = m.bytes;
        bad[24] ^= 0x01;
        out += " vector=" + std::to_string(receive(bad, 1));
        // A changed byte before the padding block makes the padding invalid.
        bad = m.bytes;
        bad[24 + 31] ^= static_cast<char>(0x80);
        const std::string log =
            capturedLog([&] { out += " padding=" + std::to_string(receive(bad, 1)); });
        out +=
            contains(log, "validateCheckSum(): aes_cbc_decrypt() failed.") ? " logged" : " silent";
        // A changed digest word: the header's strict checksum refuses it first,
        // so check the body sum directly.
        std::vector<char> buf(m.bytes);
        ZQVHeader h = m.hdr;
        h.reserved2 ^= 1;
        XDR x;
        xdrmem_create(&x, buf.data(), static_cast<u_int>(buf.size()), XDR_DECODE);
        out += " word=" + std::to_string(validateCheckSum(&x, &h, 1, nullptr));
        xdr_destroy(&x);
        return out;
    });
    EXPECT_EQ(got.substr(0, 5), "body=") << got;
    EXPECT_TRUE(got == "body=-1 vector=-1 padding=-2 logged word=-1" ||
                got == "body=-2 vector=-1 padding=-2 logged word=-1")
        << got;
}

TEST_F(CheckSumTest, MessagesWithoutBodySum) {
    const std::string got = inChild("enhanced", nullptr, [] {
        // A request (or reply) without authentication data: 72 bytes, bits 31
        // and 30 only, nothing to check.
        Message m = encodeRequest(false);
        char b[32];
        snprintf(b, sizeof b, "r1=%08x ", m.hdr.reserved1);
        return b + std::to_string(receive(m.bytes, 1));
    });
    EXPECT_EQ(got, "r1=c0000000 0");

    // Outside enhanced mode a header has no body sum either.
    char body[4] = {};
    XDR x;
    xdrmem_create(&x, body, sizeof body, XDR_DECODE);
    ZQVHeader h = makeHeader(3, 0, 4, 0xc0000000, 0);
    EXPECT_EQ(validateCheckSum(&x, &h, 0, nullptr), 0);
    h.reserved1 = 0x20000000;
    EXPECT_EQ(validateCheckSum(&x, &h, 0, nullptr), 0);
    xdr_destroy(&x);
}

TEST_F(CheckSumTest, EmptyBodyAndFreshVectors) {
    const std::string got = inChild("enhanced", nullptr, [] {
        std::string out;
        // Header space only: the empty body is digested.
        char buf[ZQV_HDR_SIZE_ENHANCED] = {};
        XDR x;
        xdrmem_create(&x, buf, sizeof buf, XDR_ENCODE);
        ZQVHeader h{};
        initZQVHeader(&h);
        out += std::to_string(calculateCheckSum(&x, &h));
        // Writing the header fills checkSum with the value the key was built from.
        xdr_setpos(&x, 0);
        xdr_ZQVHeader(&x, &h);
        xdr_destroy(&x);
        bool zeros = true;
        for (unsigned char c : h.checkBlock) zeros = zeros && c == 0;
        out += zeros ? " zero-block" : " block";
        XDR d;
        xdrmem_create(&d, buf, 0, XDR_DECODE);
        out += " " + std::to_string(validateCheckSum(&d, &h, 0, nullptr));
        xdr_destroy(&d);

        // The same request twice: different vectors, both valid.
        Message a = encodeRequest(true);
        Message b = encodeRequest(true);
        out += std::memcmp(a.hdr.checkBlock, b.hdr.checkBlock, 48) != 0 ? " differ" : " same";
        out += " " + std::to_string(receive(a.bytes, 1)) + std::to_string(receive(b.bytes, 1));
        return out;
    });
    EXPECT_EQ(got, "1 block 1 differ 11");
}

}  // namespace
