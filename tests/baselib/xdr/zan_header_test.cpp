// Load-daemon side of the message header: initialiser, message encoder and
// the header-only and whole-message senders.
#include "baselib/xdr/zan_header.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "baselib/xdr/auth_xdr.h"
#include "baselib/xdr/checksum.h"
#include "tests/baselib/xdr/header_fixture.h"
#include "winlib/qwz_errno.h"

namespace {

using namespace hdrtest;

// Encodes message headers and bodies through the ZAN functions and compares the resulting bytes
// with literal hex dumps. In these dumps a plain header takes 16 bytes, a strict one 24 and an
// enhanced one 72, with the body behind it. SetUp clears the mode and the error code; tests of
// another mode run their lambda through inChild and compare the string it returns. The small
// functions before the first test serve as message bodies, and encodeZan turns one encoder run
// into a comparable string.
class ZanHeaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setMode(nullptr, nullptr);
        logToStderr();
        qwzerrno = 0;
    }
};

bool_t oneInt(XDR *x, void *body, ZQVHeader *) {
    return xdr_int(x, static_cast<int *>(body));
}

// Starts at -1 so that a probe which did not run cannot pass for version 34. The body callback
// reports nothing but success, so the value travels through this global.
int zanSeenVersion = -1;
bool_t zanVersionProbe(XDR *x, void *body, ZQVHeader *hdr) {
    zanSeenVersion = hdr->version;
    return xdr_int(x, static_cast<int *>(body));
}

// Writes no byte before failing, so a changed byte in the buffer can come from the encoder alone.
bool_t failing(XDR *, void *, ZQVHeader *) {
    return FALSE;
}

// Runs the encoder over a 256-byte buffer prefilled with 0xaa; the result
// and the bytes up to the end position (the first 16 on failure).
std::string encodeZan(ZQVHeader *h, void *body, ZQVBodyFunc fn, unsigned options, zqvAuth *auth) {
    std::vector<char> buf(256, static_cast<char>(0xaa));
    XDR x;
    xdrmem_create(&x, buf.data(), 256, XDR_ENCODE);
    const int r = xdr_encodeMsg_ZAN(&x, body, h, fn, options, auth);
    // The position has to be read before xdr_destroy. On success it is the end of the body, so
    // header and body are both dumped.
    const u_int n = r ? xdr_getpos(&x) : 16;
    xdr_destroy(&x);
    return std::to_string(r) + " " + hex(reinterpret_cast<unsigned char *>(buf.data()), n);
}

TEST_F(ZanHeaderTest, InitialiserLeavesOpcodeToCaller) {
    ZQVHeader h;
    // With 0x55 in each byte, a field the initialiser skips reads as 0x55555555, which is
    // 1431655765 in decimal.
    std::memset(&h, 0x55, sizeof h);
    h.opcode = 9;
    initZANHeader(&h);
    // reserved2 and the checksum keep the fill here; they lie beyond the 16-byte plain header.
    EXPECT_EQ(fields(h),
              "op=9 ref=0 ver=34 pkt=0 r0=0 len=0 r1=00000000 r2=1431655765 sum=55555555");

    // In enhanced mode the same call also clears reserved2, the checksum and the check block.
    const std::string got = inChild("enhanced", nullptr, [] {
        ZQVHeader e;
        std::memset(&e, 0x55, sizeof e);
        e.opcode = 9;
        initZANHeader(&e);
        bool zeros = true;
        for (unsigned char c : e.checkBlock) zeros = zeros && c == 0;
        return fields(e) + (zeros ? " zero-block" : " block");
    });
    EXPECT_EQ(got, "op=9 ref=0 ver=34 pkt=0 r0=0 len=0 r1=00000000 r2=0 sum=00000000 zero-block");
}

TEST_F(ZanHeaderTest, EncoderInPlainMode) {
    int five = 5;
    ZQVHeader h{};
    initZANHeader(&h);
    h.opcode = 7;
    // Version 34 is 0x22, the length 4 counts the body alone, and the 40 is bit 30 of reserved1.
    EXPECT_EQ(encodeZan(&h, &five, oneInt, 0, nullptr),
              "1 00 07 00 00 22 00 00 00 00 00 00 04 40 00 00 00 00 00 00 05");

    // The body always sees version 34.
    h.version = 20;
    // Neither the 20 in the header nor the keep-version option reaches the body. The returned
    // string is not needed here.
    encodeZan(&h, &five, zanVersionProbe, ZQV_MSG_KEEP_VERSION, nullptr);
    EXPECT_EQ(zanSeenVersion, 34);

    // Kept length; old-way header without flag bits.
    h = ZQVHeader{};
    h.opcode = 7;
    // 300 is 0x12c and is kept although the body is 4 bytes long. The version byte still comes out
    // as 34 without a call to the initialiser.
    h.length = 300;
    EXPECT_EQ(encodeZan(&h, &five, oneInt, ZQV_MSG_KEEP_LENGTH | ZQV_MSG_OLD_HEADER, nullptr),
              "1 00 07 00 00 22 00 00 00 00 00 01 2c 00 00 00 00 00 00 00 05");

    // A failing body leaves the header space as it was.
    h = ZQVHeader{};
    // The header may go in only after the body has succeeded, or some of the 0xaa bytes would be
    // gone.
    EXPECT_EQ(encodeZan(&h, &five, failing, 0, nullptr),
              "0 aa aa aa aa aa aa aa aa aa aa aa aa aa aa aa aa");
}

TEST_F(ZanHeaderTest, EncoderByMode) {
    struct Case {
        const char *name;
        const char *mode;
        unsigned options;
        bool withAuth;
        std::string expected;
    };
    std::string zeros48;
    // The check block fills the header up to 72 bytes: 16 plain, 4 for reserved2, 4 for the
    // checksum and these 48.
    for (int i = 0; i < 48; ++i) zeros48 += " 00";
    // In the strict row the checksum 62 07 00 04 combines 0x40 from the flag bits, 0x22 from the
    // version, opcode 7 and length 4; without the flag bits it is 22 07 00 04. In the enhanced
    // old-way row the length 0x24 is 36, made of 32 bytes of authentication data and the 4-byte
    // body.
    const Case cases[] = {
        // No authentication data: reserved2 0 from the initialiser, bits 31
        // and 30, a zero check block and the strict checksum over them.
        {"enhanced without authentication", "enhanced", 0, false,
         "1 00 07 00 00 22 00 00 00 00 00 00 04 c0 00 00 00 00 00 00 00 e2 07 00 04" + zeros48 +
             " 00 00 00 05"},
        // Old way, not strict: 16 bytes although the process header size is 72.
        {"enhanced old way", "enhanced", ZQV_MSG_OLD_HEADER, true,
         "1 00 07 00 00 22 00 00 00 00 00 00 24 00 00 00 00 00 00 03 e8 00 00 00 64 00 00 00 01 "
         "75 00 00 00 00 00 00 05 00 00 00 08 00 00 00 00 00 00 00 01 00 00 00 05"},
        {"strict", "y", 0, false,
         "1 00 07 00 00 22 00 00 00 00 00 00 04 40 00 00 00 00 00 00 00 62 07 00 04 00 00 00 05"},
        {"strict old way", "y", ZQV_MSG_OLD_HEADER, false,
         "1 00 07 00 00 22 00 00 00 00 00 00 04 00 00 00 00 00 00 00 00 22 07 00 04 00 00 00 05"},
    };
    for (const auto &c : cases) {
        const std::string got = inChild(c.mode, nullptr, [&] {
            int five = 5;
            zqvAuth auth{};
            auth.uid = 1000;
            auth.gid = 100;
            std::strcpy(auth.username, "u");
            auth.kind = ZQV_AUTH_NONE;
            getHdrSize_();
            ZQVHeader h{};
            initZANHeader(&h);
            h.opcode = 7;
            return encodeZan(&h, &five, oneInt, c.options, c.withAuth ? &auth : nullptr);
        });
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST_F(ZanHeaderTest, EnhancedRequestWithAuthenticationCarriesBodySum) {
    const std::string got = inChild("enhanced", nullptr, [] {
        int five = 5;
        zqvAuth auth{};
        std::strcpy(auth.username, "u");
        auth.kind = ZQV_AUTH_NONE;
        ZQVHeader h{};
        initZANHeader(&h);
        h.opcode = 7;
        std::vector<char> buf(256);
        XDR x;
        xdrmem_create(&x, buf.data(), 256, XDR_ENCODE);
        const int r = xdr_encodeMsg_ZAN(&x, &five, &h, oneInt, 0, &auth);
        // Taken before the stream is destroyed; the receiving side then gets exactly these bytes
        // and not the whole 256.
        const u_int end = xdr_getpos(&x);
        xdr_destroy(&x);

        // The receiver decodes the header and checks the body sum.
        ZQVHeader got{};
        xdrmem_create(&x, buf.data(), end, XDR_DECODE);
        const bool decoded = xdr_ZANHeader(&x, &got);
        xdr_destroy(&x);
        // A second stream starts at byte 0 again, because decoding the header moved the first one
        // on.
        xdrmem_create(&x, buf.data(), end, XDR_DECODE);
        const int valid = validateCheckSum(&x, &got, 1, nullptr);
        xdr_destroy(&x);
        char b[64];
        snprintf(b, sizeof b, "%d %08x %d %d", r, got.reserved1, decoded, valid);
        return std::string(b);
    });
    // 0xe0000000 is bits 31, 30 and 29. The enhanced message without authentication data has
    // 0xc0000000, so bit 29 is what the authentication data adds.
    EXPECT_EQ(got, "1 e0000000 1 1");
}

TEST_F(ZanHeaderTest, HeaderOnlySenders) {
    FakeConn conn;
    ZQVHeader h{};
    initZANHeader(&h);
    h.opcode = 5;
    // A leftover length. The sender has to clear it, or the header would announce 44 body bytes
    // that do not follow.
    h.length = 44;
    EXPECT_EQ(sendHdrOnly_ZAN(handleOf(&conn), &h, fakeWrite), 0);
    EXPECT_EQ(h.length, 0u);
    EXPECT_EQ(hex(conn.out), "00 05 00 00 22 00 00 00 00 00 00 00 40 00 00 00");

    conn.out.clear();
    // One byte less than the 16-byte header, which makes the write a short one.
    conn.writeLimit = 15;
    EXPECT_EQ(sendHdrOnly_ZAN(handleOf(&conn), &h, fakeWrite), -2);
    EXPECT_EQ(qwzerrno, QWZE_MSG_SYS);

    unsigned char dest[ZQV_HDR_SIZE_ENHANCED];
    // Byte 17 of the dump shows that encoding stops after 16 bytes although the array is larger.
    std::memset(dest, 0xaa, sizeof dest);
    // Unlike the sender above, encodeHdrToBuf_ZAN keeps the caller's length.
    h.length = 3;
    EXPECT_EQ(encodeHdrToBuf_ZAN(reinterpret_cast<char *>(dest), &h), 1);
    EXPECT_EQ(hex(dest, 17), "00 05 00 00 22 00 00 00 00 00 00 03 40 00 00 00 aa");
    // The short write above left a code here, which must not be taken for the one the null buffer
    // gives.
    qwzerrno = 0;
    EXPECT_EQ(encodeHdrToBuf_ZAN(nullptr, &h), 0);
    EXPECT_EQ(qwzerrno, QWZE_BAD_XDR);

    const std::string strict = inChild("y", nullptr, [] {
        FakeConn c;
        ZQVHeader s{};
        initZANHeader(&s);
        s.opcode = 5;
        // 100 is 0x64 and shows up twice in the 24 bytes: in reserved2 itself and in the low byte
        // of the checksum 62 05 00 64.
        s.reserved2 = 100;
        const int r = sendHdrOnly_ZAN(handleOf(&c), &s, fakeWrite);
        return std::to_string(r) + " " + hex(c.out);
    });
    EXPECT_EQ(strict, "0 00 05 00 00 22 00 00 00 00 00 00 00 40 00 00 00 00 00 00 64 62 05 00 64");
}

TEST_F(ZanHeaderTest, EncodeAndSend) {
    int five = 5;
    FakeConn conn;
    // The caller's buffer must hold header and body together, here 16 + 4 bytes.
    char buf[64];
    ZQVHeader h{};
    initZANHeader(&h);
    h.opcode = 7;
    EXPECT_EQ(encodeSendMsg_ZAN(handleOf(&conn), buf, sizeof buf, &h, &five, fakeWrite, oneInt, 0),
              0);
    EXPECT_EQ(hex(conn.out), "00 07 00 00 22 00 00 00 00 00 00 04 40 00 00 00 00 00 00 05");

    // Header only, old way with the caller's length.
    conn.out.clear();
    h = ZQVHeader{};
    h.opcode = 7;
    h.length = 2;
    // A null body function sends the header alone; the kept length 2 goes out although no body
    // follows.
    EXPECT_EQ(encodeSendMsg_ZAN(handleOf(&conn), buf, sizeof buf, &h, nullptr, fakeWrite, nullptr,
                                ZQV_MSG_OLD_HEADER | ZQV_MSG_KEEP_LENGTH),
              0);
    EXPECT_EQ(hex(conn.out), "00 07 00 00 22 00 00 00 00 00 00 02 00 00 00 00");

    struct Case {
        const char *name;
        int bufSize;
        ZQVBodyFunc fn;
        int writeLimit;
        int rc;
        int err;
    };
    // The message needs 16 + 4 = 20 bytes. A buffer of 18 holds the header but not the body, 8 not
    // even the header, and a write limit of 19 stops one byte early.
    const Case cases[] = {
        {"buffer too small for the body", 18, oneInt, -1, -1, QWZE_BAD_XDR},
        {"buffer too small for the header", 8, oneInt, -1, -1, QWZE_BAD_XDR},
        {"body fails", 64, failing, -1, -1, QWZE_BAD_XDR},
        {"short write", 64, oneInt, 19, -2, QWZE_MSG_SYS},
    };
    for (const auto &c : cases) {
        FakeConn k;
        k.writeLimit = c.writeLimit;
        ZQVHeader hh{};
        initZANHeader(&hh);
        qwzerrno = 0;
        EXPECT_EQ(encodeSendMsg_ZAN(handleOf(&k), buf, c.bufSize, &hh, &five, fakeWrite, c.fn, 0),
                  c.rc)
            << c.name;
        EXPECT_EQ(qwzerrno, c.err) << c.name;
        // Encoding failures return before the first write, so the peer sees nothing. After -2 part
        // of the message may already be out, so that case makes no claim.
        if (c.rc == -1) {
            EXPECT_TRUE(k.out.empty()) << c.name;
        }
    }
}

}  // namespace
