// The header reader recognises the 72-byte form by one rule in every
// checking mode: the first 16 bytes announce it with bits 31 and 30 of the
// flag word together.  A peer whose older codec carries bit 31 alone in a
// 16 or 24-byte header is read at the size it sent, and the body that
// follows stays where it is.
#include <gtest/gtest.h>

#include <string>

#include "tests/baselib/xdr/header_fixture.h"

namespace {

using namespace hdrtest;

// Opcode 1, refcode 2, version 34, length 4, reserved2 100; the flag word
// and the strict checksum as given.  Checksums computed by hand:
// (0x00010002 ^ 4 ^ 0x64) | (0x22000000 ^ flags).
const char FIRST_WORDS[] = "00 01 00 02 22 00 00 00 00 00 00 04 ";
const char BODY[] = " de ad be ef";
const std::string CHECK_BLOCK_ZEROS = [] {
    std::string s;
    for (int i = 0; i < ZQV_CHECK_BLOCK_LEN; ++i) s += " 00";
    return s;
}();

struct FormCase {
    const char *name;
    const char *mode;  // ZQV_STRICT_CHECKING of the reading process
    std::string wire;  // header and the 4 body bytes behind it
    const char *expected;
};

TEST(HeaderForm, ReaderTakesTheSizeTheFlagWordAnnounces) {
    const std::string plainBit31 = std::string(FIRST_WORDS) + "80 00 00 00";
    const std::string strictBit31 =
        std::string(FIRST_WORDS) + "80 00 00 00 00 00 00 64 a2 01 00 62";
    const std::string longForm =
        std::string(FIRST_WORDS) + "c0 00 00 00 00 00 00 64 e2 01 00 62" + CHECK_BLOCK_ZEROS;
    const FormCase cases[] = {
        // An older peer's 24-byte header with bit 31 alone: 24 bytes, the
        // body untouched behind it (it was taken for the long form and the
        // body read as its check block).
        {"strict, bit 31 alone", "y", strictBit31 + BODY,
         "rc=0 consumed=24 op=1 ref=2 ver=34 pkt=0 r0=0 len=4 r1=80000000 r2=100 sum=a2010062 "
         "next=de ad be ef"},
        {"strict, long form", "y", longForm + BODY,
         "rc=0 consumed=72 op=1 ref=2 ver=34 pkt=0 r0=0 len=4 r1=c0000000 r2=100 sum=e2010062 "
         "next=de ad be ef"},
        {"plain, bit 31 alone", nullptr, plainBit31 + BODY,
         "rc=0 consumed=16 op=1 ref=2 ver=34 pkt=0 r0=0 len=4 r1=80000000 r2=0 sum=00000000 "
         "next=de ad be ef"},
        {"plain, long form", nullptr, longForm + BODY,
         "rc=0 consumed=72 op=1 ref=2 ver=34 pkt=0 r0=0 len=4 r1=c0000000 r2=100 sum=e2010062 "
         "next=de ad be ef"},
    };
    for (const FormCase &c : cases) {
        const std::string got = inChild(c.mode, nullptr, [&] {
            FakeConn conn;
            conn.in = unhex(c.wire);
            char buf[ZQV_HDR_SIZE_ENHANCED] = {};
            XDR x;
            xdrmem_create(&x, buf, sizeof buf, XDR_DECODE);
            ZQVHeader h{};
            const int rc = readDecodeHdrWith_(handleOf(&conn), buf, fakeRead, &x, &h);
            xdr_destroy(&x);
            const size_t consumed = conn.pos;
            char next[4] = {};
            const int n = fakeRead(handleOf(&conn), next, 4);
            return "rc=" + std::to_string(rc) + " consumed=" + std::to_string(consumed) + " " +
                   (rc == 0 ? fields(h) : std::string("no header")) +
                   " next=" + hex(reinterpret_cast<unsigned char *>(next), static_cast<size_t>(n));
        });
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

// The pre-decoder and the reader agree on every flag word: whatever the
// pre-decoder announces as the long form is what the reader takes as one.
TEST(HeaderForm, PreDecoderAndStrictReaderShareTheRule) {
    const struct {
        const char *flags;
        int preDecode;      // xdr_PreDecodeHeader on the first 16 bytes
        size_t strictRead;  // bytes the strict reader takes
    } cases[] = {
        {"00 00 00 00", 0, 24}, {"40 00 00 00", 0, 24}, {"80 00 00 00", 0, 24},
        {"a0 00 00 00", 0, 24}, {"c0 00 00 00", 1, 72}, {"e0 00 00 00", 1, 72},
    };
    for (const auto &c : cases) {
        const std::string got = inChild("y", nullptr, [&] {
            // First 16 bytes, then enough bytes behind them for any form.
            Bytes first = unhex(std::string(FIRST_WORDS) + c.flags);
            XDR x;
            ZQVHeader h{};
            xdrmem_create(&x, reinterpret_cast<char *>(first.data()), 16, XDR_DECODE);
            const int pre = xdr_PreDecodeHeader(&x, &h);
            xdr_destroy(&x);
            FakeConn conn;
            conn.in = first;
            conn.in.resize(200, 0);
            char buf[ZQV_HDR_SIZE_ENHANCED] = {};
            xdrmem_create(&x, buf, sizeof buf, XDR_DECODE);
            logToStderr();
            capturedLog([&] { readDecodeHdrWith_(handleOf(&conn), buf, fakeRead, &x, &h); });
            xdr_destroy(&x);
            return std::to_string(pre) + " " + std::to_string(conn.pos);
        });
        EXPECT_EQ(got, std::to_string(c.preDecode) + " " + std::to_string(c.strictRead)) << c.flags;
    }
}

}  // namespace
