// Message header: checking modes, wire forms against hand-computed bytes,
// decode checks, truncated inputs, the message encoder, the header readers
// and the header-only senders.
#include "baselib/xdr/header.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/xdr/auth_xdr.h"
#include "baselib/xdr/xdr_blocks.h"
#include "tests/baselib/xdr/header_fixture.h"
#include "winlib/qwz_errno.h"

namespace {

using namespace hdrtest;

// {opcode 1, refcode 2, length 8, reserved1 0, reserved2 100} in each form.
const char G_PLAIN[] = "00 01 00 02 22 00 00 00 00 00 00 08 40 00 00 00";
// The last word is the strict checksum, worked from the other words: (0x00010002 ^ 8 ^ 0x64) |
// (0x22000000 ^ 0x40000000) = 0x0001006e | 0x62000000 = 0x6201006e. A change to any header field
// here means working it out again.
const char G_STRICT[] = "00 01 00 02 22 00 00 00 00 00 00 08 40 00 00 00 00 00 00 64 62 01 00 6e";
// The 72-byte form: reserved1 gets bits 31 and 30, the check block is 0..47.
std::string enhancedGolden() {
    // Bit 31 joins bit 30 in the flag word, so the top byte of the checksum becomes 0x22 ^ 0xc0 =
    // 0xe2 while the lower bytes stay as in G_STRICT. The check block bytes do not enter this sum.
    std::string s = "00 01 00 02 22 00 00 00 00 00 00 08 c0 00 00 00 00 00 00 64 e2 01 00 6e";
    for (int i = 0; i < ZQV_CHECK_BLOCK_LEN; ++i) {
        char b[4];
        // A space, two hex digits and the terminating zero fill the four bytes of b exactly; i
        // stays below 48, so two digits are enough.
        snprintf(b, sizeof b, " %02x", i);
        s += b;
    }
    return s;
}
// A header of an old peer: no flag bits at all.
const char G_OLD_PEER[] = "00 01 00 02 22 00 00 00 00 00 00 08 00 00 00 00";

ZQVHeader goldenHeader() {
    // Version and flag word stay 0 here although the golden bytes carry 34 and flag bits: those
    // are put in by the encoder, so the tests using this header also check that step.
    ZQVHeader h = makeHeader(1, 2, 8, 0, 100);
    for (int i = 0; i < ZQV_CHECK_BLOCK_LEN; ++i) h.checkBlock[i] = static_cast<unsigned char>(i);
    return h;
}

// Base of the tests below. Plain mode has to be in the environment before a test first asks for
// the mode, because the answers are cached; a test that needs another mode goes through inChild,
// which forgets the cache in the child and leaves this process alone.
class HeaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Tests in this process run in plain mode; other modes run in children.
        setMode(nullptr, nullptr);
        // Called without an argument this also sets the class mask back to 0, so classes switched
        // on by one test do not add log lines to the next.
        logToStderr();
        qwzerrno = 0;
    }
};

// ---- Checking modes ----

TEST_F(HeaderTest, ModeChosenBySettings) {
    // The rows show the precedence: ZQV_STRICT_CHECKING decides when it is set, so "n" with "y"
    // still gives 16 bytes, and ZQV_SECURE_COMM counts when the first is unset. Case does not
    // matter, but "yes" is not taken for "y" and leaves plain mode.
    struct Case {
        const char *strictChecking;
        const char *secureComm;
        const char *expected;  // size, batch strict, load-daemon strict, enhanced
    };
    const Case cases[] = {
        {nullptr, nullptr, "16 0 0 0"},
        {"y", nullptr, "24 1 1 0"},
        {"Y", "n", "24 1 1 0"},
        {nullptr, "Y", "24 1 1 0"},
        {"n", "y", "16 0 0 0"},
        {"yes", nullptr, "16 0 0 0"},
        {"enhanced", nullptr, "72 0 0 1"},
        {"Enhanced", "y", "72 0 0 1"},
    };
    for (const auto &c : cases) {
        // One child per row is needed: the first answer is saved for the life of a process, so a
        // second row in the same process could be given the mode of the first.
        const std::string got = inChild(c.strictChecking, c.secureComm, [] {
            char b[32];
            snprintf(b, sizeof b, "%d %d %d %d", getHdrSize_(), useStrictChecking_(),
                     useStrictCheckingZan_(), useEnhancedChecking_());
            return std::string(b);
        });
        EXPECT_EQ(got, c.expected) << (c.strictChecking ? c.strictChecking : "(unset)") << " / "
                                   << (c.secureComm ? c.secureComm : "(unset)");
    }
}

// The size follows the environment upwards only. "y" gives 24, "n" leaves it at 24, "ENHANCED"
// raises it to 72, and a last "n" leaves it at 72. A buffer sized from an earlier answer may
// therefore be too small after the mode changes.
TEST_F(HeaderTest, HeaderSizeNeverShrinks) {
    const std::string got = inChild("y", nullptr, [] {
        std::string out = std::to_string(getHdrSize_());
        setenv("ZQV_STRICT_CHECKING", "n", 1);
        out += " " + std::to_string(getHdrSize_());
        setenv("ZQV_STRICT_CHECKING", "ENHANCED", 1);
        out += " " + std::to_string(getHdrSize_());
        setenv("ZQV_STRICT_CHECKING", "n", 1);
        out += " " + std::to_string(getHdrSize_());
        return out;
    });
    EXPECT_EQ(got, "24 24 72 72");
}

// The seven digits of the result follow the calls in order: 1 1 for the first answers, 1 1 after
// the setting changed to "n" with the same classes, then 0 for the batch side, 1 for the
// load-daemon side and 0 for enhanced checking under the new classes.
TEST_F(HeaderTest, BatchStrictAnswerFollowsLogClassesLoadDaemonAnswerStays) {
    const std::string got = inChild("y", nullptr, [] {
        logToStderr(LC_COMM);
        std::string out;
        const std::string log = capturedLog([&] {
            out += std::to_string(useStrictChecking_());
            out += std::to_string(useStrictCheckingZan_());
            // Changing the setting alone must not alter the two answers that follow. It takes
            // effect for useStrictChecking_ when logClassMask differs from the mask its saved
            // answer belongs to.
            setenv("ZQV_STRICT_CHECKING", "n", 1);
            // Same classes: the saved answers stand.
            out += std::to_string(useStrictChecking_());
            out += std::to_string(useStrictCheckingZan_());
            // Other classes: the batch side evaluates again.
            logClassMask = LC_COMM | LC_XDR;
            out += std::to_string(useStrictChecking_());
            out += std::to_string(useStrictCheckingZan_());
            out += std::to_string(useEnhancedChecking_());
        });
        out += contains(log, "ZQV uses strict checking") ? " strict-logged" : " no-strict-line";
        out +=
            contains(log, "ZQV uses normal communication") ? " normal-logged" : " no-normal-line";
        out += contains(log, "ZQV uses non-enhanced communication") ? " nonenh-logged" : "";
        return out;
    });
    EXPECT_EQ(got, "1111010 strict-logged normal-logged nonenh-logged");
}

// Asks the mode first under a class that must keep the mode lines quiet, then under LC_COMM. The
// second useEnhancedChecking_ has to print its line although the same question was already
// answered once in this child.
TEST_F(HeaderTest, ModeLinesOnlyUnderCommClass) {
    const std::string got = inChild("enhanced", nullptr, [] {
        logToStderr(LC_XDR);
        const std::string log = capturedLog([] {
            useStrictChecking_();
            useEnhancedChecking_();
        });
        // Sets just the class mask; the log state and level mask from logToStderr above stay in
        // force.
        logClassMask = LC_COMM;
        const std::string log2 = capturedLog([] { useEnhancedChecking_(); });
        return std::to_string(log.empty()) + " " +
               std::to_string(contains(log2, "ZQV uses enhanced strict checking"));
    });
    EXPECT_EQ(got, "1 1");
}

TEST_F(HeaderTest, InitialiserByMode) {
    // Plain mode leaves reserved2, checkSum and checkBlock as they were.
    ZQVHeader h;
    // Fills the header with a pattern so that untouched fields can be told from cleared ones: four
    // bytes of 0x55 read as 1431655765 in reserved2 and as 55555555 in checkSum.
    std::memset(&h, 0x55, sizeof h);
    initZQVHeader(&h);
    EXPECT_EQ(fields(h),
              "op=0 ref=0 ver=34 pkt=0 r0=0 len=0 r1=00000000 r2=1431655765 sum=55555555");
    EXPECT_EQ(h.checkBlock[47], 0x55);

    const std::string got = inChild("enhanced", nullptr, [] {
        ZQVHeader e;
        std::memset(&e, 0x55, sizeof e);
        initZQVHeader(&e);
        bool zeros = true;
        for (unsigned char c : e.checkBlock) zeros = zeros && c == 0;
        // The parts run together without separators: 1 for reserved2 equal to the process id, 0
        // for the checkSum itself, 1 for a cleared check block and 34 for the version give
        // "10134". The process id is that of the child, since the header is initialised there.
        return std::to_string(e.reserved2 == getpid()) + std::to_string(e.checkSum) +
               std::to_string(zeros) + std::to_string(e.version);
    });
    EXPECT_EQ(got, "10134");
}

// ---- Wire forms ----

TEST_F(HeaderTest, EncodesHandComputedBytesAndDecodesBack) {
    using Codec = bool_t (*)(XDR *, ZQVHeader *);
    // Encoder and decoder are separate members so that a row can pair two different codecs, which
    // shows that what the batch side writes the load-daemon side can read. Both run under the same
    // mode.
    struct Case {
        const char *name;
        const char *mode;
        Codec encode;
        Codec decode;
        std::string expected;
    };
    const Case cases[] = {
        {"plain", nullptr, xdr_ZQVHeader, xdr_ZQVHeader, G_PLAIN},
        {"plain load-daemon", nullptr, xdr_ZANHeader, xdr_ZANHeader, G_PLAIN},
        {"strict", "y", xdr_ZQVHeader, xdr_ZQVHeader, G_STRICT},
        {"strict load-daemon", "y", xdr_ZANHeader, xdr_ZANHeader, G_STRICT},
        {"enhanced", "enhanced", xdr_ZQVHeader, xdr_ZQVHeader, enhancedGolden()},
        {"enhanced read by load-daemon codec", "enhanced", xdr_ZQVHeader, xdr_ZANHeader,
         enhancedGolden()},
        // The old-way codecs add no flag bits and know no 72-byte form.
        {"old way plain", nullptr, xdr_ZQVHeader_oldWay, xdr_ZQVHeader_oldWay,
         "00 01 00 02 22 00 00 00 00 00 00 08 00 00 00 00"},
        {"old way strict", "y", xdr_ZQVHeader_oldWay, xdr_ZANHeader_oldWay,
         "00 01 00 02 22 00 00 00 00 00 00 08 00 00 00 00 00 00 00 64 22 01 00 6e"},
        {"old way under enhanced", "enhanced", xdr_ZANHeader_oldWay, xdr_ZANHeader_oldWay,
         "00 01 00 02 22 00 00 00 00 00 00 08 00 00 00 00"},
    };
    for (const auto &c : cases) {
        const std::string got = inChild(c.mode, nullptr, [&] {
            // Encoding also updates h: version, flag bits and, in the longer forms, checkSum are
            // stored back into it. That is why the decoded header can be compared with h
            // afterwards and not with a fresh goldenHeader().
            ZQVHeader h = goldenHeader();
            const std::string bytes = encodeHex(c.encode, &h);
            ZQVHeader back{};
            if (!decodeBytes(c.decode, unhex(bytes), &back))
                return bytes + " | decode failed";
            // A 16-byte form carries neither reserved2 nor checkSum.
            const size_t n = unhex(bytes).size();
            // Without this the comparison below would fail for the short form, where back still
            // has zeros in these two fields while h has reserved2 100.
            if (n == 16) {
                back.reserved2 = h.reserved2;
                back.checkSum = h.checkSum;
            }
            const bool same = fields(back) == fields(h) &&
                              (n != 72 || std::memcmp(back.checkBlock, h.checkBlock, 48) == 0);
            // A mismatch is appended to the bytes, so one string comparison in the parent covers
            // both the wire form and the way back, and the failure text names the fields that
            // differ.
            return bytes + (same ? "" : " | fields differ: " + fields(back));
        });
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

// Checks the packing of the shared words. Opcode -1 must become ff ff without its sign spilling
// into refcode 5. In the decoded input the word 21 07 01 02 splits into version 0x21 = 33, pktnum
// 7 and reserved0 0x0102 = 258, and the low flag bit survives next to bit 30.
TEST_F(HeaderTest, NegativeOpcodeAndSecondWordSplit) {
    ZQVHeader h = makeHeader(-1, 5, 0, 0, 0);
    EXPECT_EQ(encodeHex(xdr_ZQVHeader, &h), "ff ff 00 05 22 00 00 00 00 00 00 00 40 00 00 00");

    ZQVHeader d{};
    ASSERT_TRUE(
        decodeBytes(xdr_ZQVHeader, unhex("ff ff 00 05 21 07 01 02 00 00 00 09 40 00 00 01"), &d));
    EXPECT_EQ(fields(d), "op=-1 ref=5 ver=33 pkt=7 r0=258 len=9 r1=40000001 r2=0 sum=00000000");
}

TEST_F(HeaderTest, FreeStreamTouchesNothing) {
    using Codec = bool_t (*)(XDR *, ZQVHeader *);
    for (Codec codec : {xdr_ZQVHeader, xdr_ZANHeader, xdr_ZQVHeader_oldWay, xdr_ZANHeader_oldWay}) {
        ZQVHeader h = goldenHeader();
        // A zeroed stream has no operations table, so a codec that tried to read or write through
        // it would crash. The codecs have to return TRUE for XDR_FREE without using the stream and
        // without setting version or flag bits in h.
        XDR x{};
        x.x_op = XDR_FREE;
        EXPECT_TRUE(codec(&x, &h));
        EXPECT_EQ(fields(h), fields(goldenHeader()));
    }
}

// Each row damages or mismatches a header and states whether the codec accepts it and what it
// logs. The two codecs differ for an old peer under enhanced mode: the batch one refuses a header
// without flag bits, the load-daemon one takes it silently.
TEST_F(HeaderTest, DecodeRefusals) {
    using Codec = bool_t (*)(XDR *, ZQVHeader *);
    std::string damagedEnh = enhancedGolden();
    // Each byte takes three characters in the text, so offset 60 is byte 20, the first byte of
    // checkSum. Offset 33 below is byte 11, the low byte of the length, and offset 3 is byte 1,
    // the low byte of the opcode.
    damagedEnh.replace(60, 2, "e3");  // one bit of checkSum
    std::string lengthChanged = G_STRICT;
    // With length 9 the low byte of the sum would be 0x02 ^ 0x09 ^ 0x64 = 0x6f, but the wire still
    // says 0x6e, so the decoder must refuse it.
    lengthChanged.replace(33, 2, "09");  // length 8 -> 9
    std::string opcodeChanged = G_STRICT;
    opcodeChanged.replace(3, 2, "03");
    struct Case {
        const char *name;
        const char *mode;
        Codec codec;
        std::string bytes;
        bool ok;
        const char *logged;  // expected log text, or "" for none
    };
    const Case cases[] = {
        {"old peer under enhanced, batch codec", "enhanced", xdr_ZQVHeader, G_OLD_PEER, false,
         "xdr_ZQVHeader: Decode failed. This occurs when ZQV_STRICT_CHECKING=enhanced is not "
         "supported for old command or library."},
        {"old peer under enhanced, load-daemon codec", "enhanced", xdr_ZANHeader, G_OLD_PEER, true,
         ""},
        {"72 bytes in plain mode", nullptr, xdr_ZQVHeader, enhancedGolden(), true, ""},
        {"72 bytes damaged, batch codec", nullptr, xdr_ZQVHeader, damagedEnh, false,
         "xdr_ZQVHeader: Checksum validation failed. This occurs when ZQV_STRICT_CHECKING is not "
         "enabled properly or the data packet had been modified."},
        {"72 bytes damaged, load-daemon codec", "y", xdr_ZANHeader, damagedEnh, false,
         "xdr_ZANHeader: Decode failed. Checksum validation failed. This occurs when "
         "ZQV_STRICT_CHECKING is not enabled properly or the data packet had been modified."},
        {"24 bytes, length changed", "y", xdr_ZQVHeader, lengthChanged, false,
         "xdr_ZQVHeader: Decode failed. Checksum validation failed. This occurs when "
         "ZQV_STRICT_CHECKING is not enabled properly or any listen port is scanned by an "
         "unexpected program (for example, a security scanner)."},
        {"24 bytes, opcode changed", "y", xdr_ZANHeader, opcodeChanged, false,
         "xdr_ZANHeader: Decode failed. Checksum validation failed."},
        {"24 bytes damaged, old way", "y", xdr_ZQVHeader_oldWay, lengthChanged, false,
         "xdr_ZQVHeader_oldWay: Decode failed. Checksum validation failed."},
        {"24 bytes damaged, load-daemon old way", "y", xdr_ZANHeader_oldWay, lengthChanged, false,
         "xdr_ZANHeader_oldWay: Decode failed. Checksum validation failed."},
    };
    for (const auto &c : cases) {
        const std::string got = inChild(c.mode, nullptr, [&] {
            // The class mask is 0 here, so the rows also show that refusals are logged without any
            // log class being switched on.
            logToStderr();
            bool ok = false;
            const std::string log = capturedLog([&] {
                ZQVHeader h{};
                ok = decodeBytes(c.codec, unhex(c.bytes), &h);
            });
            // The parent splits this text at the first '|', so the verdict in front must not
            // contain one; a '|' within the log would do no harm.
            return std::string(ok ? "ok" : "fail") + "|" + log;
        });
        EXPECT_EQ(got.substr(0, got.find('|')), c.ok ? "ok" : "fail") << c.name;
        // An empty expected text is a check too: the log must then be empty, so a row that decodes
        // properly may not print a warning.
        if (*c.logged)
            EXPECT_TRUE(contains(got, c.logged)) << c.name << ": " << got;
        else
            EXPECT_EQ(got.substr(got.find('|') + 1), "") << c.name;
    }
}

TEST_F(HeaderTest, VersionLoggedUnderItsClass) {
    // The three codecs word the line differently; the load-daemon one names the operation, which
    // is opcode 1 in G_PLAIN. All three lines have to appear under this class, and the batch codec
    // must be silent again once the mask is 0.
    logToStderr(LC_XDRVERSION);
    ZQVHeader h{};
    const Bytes in = unhex(G_PLAIN);
    const std::string log = capturedLog([&] {
        decodeBytes(xdr_ZQVHeader, in, &h);
        decodeBytes(xdr_ZANHeader, in, &h);
        decodeBytes(xdr_ZQVHeader_oldWay, in, &h);
    });
    EXPECT_TRUE(contains(log, "xdr_ZQVHeader: XDR Version is 34")) << log;
    EXPECT_TRUE(contains(log, "XDR Version of the operation(1) is 34")) << log;
    EXPECT_TRUE(contains(log, "xdr_ZQVHeader_oldWay: XDR Version is 34")) << log;

    logToStderr(0);
    EXPECT_EQ(capturedLog([&] { decodeBytes(xdr_ZQVHeader, in, &h); }), "");
}

TEST_F(HeaderTest, PreDecodeAnnouncesLongForm) {
    // Bits 31 and 30 must both be set for the answer 1; either one alone gives 0, and the other
    // bits of the flag word do not matter.
    struct Case {
        const char *flagWord;
        int expected;
    };
    const Case cases[] = {
        {"c0 00 00 00", 1}, {"e0 00 00 01", 1}, {"80 00 00 00", 0},
        {"40 00 00 00", 0}, {"00 00 00 00", 0},
    };
    for (const auto &c : cases) {
        Bytes in = unhex(std::string("00 01 00 02 22 00 00 00 00 00 00 08 ") + c.flagWord);
        ZQVHeader h{};
        XDR x;
        // The stream holds just the first 16 bytes, so the answer must come from them alone, even
        // when it announces 72.
        xdrmem_create(&x, reinterpret_cast<char *>(in.data()), 16, XDR_DECODE);
        EXPECT_EQ(xdr_PreDecodeHeader(&x, &h), c.expected) << c.flagWord;
        // The pre-decoder leaves the stream behind the 16 bytes and does not rewind it. A caller
        // that wants to decode the whole header from the same stream has to set the position back
        // first.
        EXPECT_EQ(xdr_getpos(&x), 16u);
        EXPECT_EQ(h.length, 8u);
        xdr_destroy(&x);
    }

    char buf[16];
    XDR enc;
    // Pre-decoding makes sense on a decoding stream alone; an encoding one gets -1, which callers
    // must keep apart from the answers 0 and 1.
    xdrmem_create(&enc, buf, sizeof buf, XDR_ENCODE);
    ZQVHeader h{};
    int r = 0;
    const std::string log = capturedLog([&] { r = xdr_PreDecodeHeader(&enc, &h); });
    EXPECT_EQ(r, -1);
    EXPECT_TRUE(contains(log, "xdr_PreDecodeHeader: The input parameters are invalid.")) << log;
    xdr_destroy(&enc);

    // The size is that of the largest form even in plain mode, where 16 bytes are written, so it
    // serves as an upper bound and not as the length on the wire. A null header gives 0.
    EXPECT_EQ(xdrsize_ZQVHeader(&h), 72);
    EXPECT_EQ(xdrsize_ZQVHeader(nullptr), 0);
}

// ---- Truncated inputs ----

// Every decoder, given every proper prefix of its golden input, fails without
// reading past the prefix (the buffers are exactly as long as the prefix).
TEST_F(HeaderTest, EveryTruncationFails) {
    using Decoder = std::function<bool(const Bytes &)>;
    // Wraps a header codec as a Decoder. The pointer c is captured by value because the returned
    // function runs long after this call has ended.
    auto codec = [](bool_t (*c)(XDR *, ZQVHeader *)) {
        return Decoder([c](const Bytes &in) {
            ZQVHeader h{};
            return decodeBytes(c, in, &h);
        });
    };
    auto preDecode = Decoder([](const Bytes &in) {
        ZQVHeader h{};
        // Success means the answer 1, since the golden prefix announces the long form. Comparing
        // with 1 also keeps -1, which is true as a bool, from counting as accepted.
        return decodeBytes(
            [](XDR *x, ZQVHeader *hd) -> bool_t { return xdr_PreDecodeHeader(x, hd) == 1; }, in,
            &h);
    });
    // Builds a Decoder around one of the two header readers. It calls them directly and not
    // through readHeader further down, because that one captures standard error and the loop below
    // already does so; gtest allows one such capture at a time.
    auto reader = [](bool oldWay) {
        return Decoder([oldWay](const Bytes &in) {
            // The connection holds the whole header but closes after the prefix.
            FakeConn conn;
            conn.in = in;
            char buf[ZQV_HDR_SIZE_ENHANCED];
            XDR x;
            xdrmem_create(&x, buf, sizeof buf, XDR_DECODE);
            ZQVHeader h{};
            // Cleared for each prefix; otherwise the value left by the previous one would satisfy
            // the check below even if the reader had set nothing.
            qwzerrno = 0;
            const int r = oldWay ? readDecodeHdrWith_oldWay(handleOf(&conn), buf, fakeRead, &x, &h)
                                 : readDecodeHdrWith_(handleOf(&conn), buf, fakeRead, &x, &h);
            xdr_destroy(&x);
            if (r != 0 && r != -2)
                return true;  // a wrong failure counts as not failing cleanly
            // For a prefix the result is false, which is what the test wants, just when the reader
            // returned -2 and set QWZE_MSG_SYS. Success or any other error code shows up as
            // "accepted".
            return r == 0 || qwzerrno != QWZE_MSG_SYS;
        });
    };
    auto bodyReader = Decoder([](const Bytes &in) {
        FakeConn conn;
        conn.in = in;
        // The header promises 8 bytes of body, the size of buf and of the two integers, so a
        // shorter connection has to end in a read error and not in a decoding error.
        ZQVHeader h = makeHeader(1, 0, 8, 0, 0);
        char buf[8];
        XDR x;
        xdrmem_create(&x, buf, sizeof buf, XDR_DECODE);
        int a[2] = {0, 0};
        qwzerrno = 0;
        const int r = readDecodeMsg_(
            handleOf(&conn), buf, &h, fakeRead, &x, a,
            [](XDR *xs, void *b, ZQVHeader *) -> bool_t {
                int *v = static_cast<int *>(b);
                return xdr_int(xs, &v[0]) && xdr_int(xs, &v[1]);
            },
            nullptr);
        xdr_destroy(&x);
        return r == 0 || (r == -2 && qwzerrno != QWZE_MSG_SYS);
    });
    auto ext = Decoder([](const Bytes &in) {
        std::vector<char> buf(in.begin(), in.end());
        XDR x;
        xdrmem_create(&x, buf.data(), static_cast<u_int>(buf.size()), XDR_DECODE);
        ZQVMsgExt e{};
        const bool ok = xdr_msgExt(&x, &e, nullptr);
        xdr_destroy(&x);
        return ok;
    });

    struct Fixture {
        const char *name;
        const char *mode;
        std::string bytes;
        Decoder decode;
    };
    // The mode of a row belongs to its bytes: 24-byte input needs "y", while the 72-byte form is
    // also tried in plain and strict mode, because there the flag word announces the length. For
    // the pre-decoder, 16 * 3 - 1 = 47 characters are 16 bytes without the trailing space.
    const std::vector<Fixture> fixtures = {
        {"batch codec, 16", nullptr, G_PLAIN, codec(xdr_ZQVHeader)},
        {"load-daemon codec, 16", nullptr, G_PLAIN, codec(xdr_ZANHeader)},
        {"batch codec, 24", "y", G_STRICT, codec(xdr_ZQVHeader)},
        {"load-daemon codec, 24", "y", G_STRICT, codec(xdr_ZANHeader)},
        {"batch codec, 72", "enhanced", enhancedGolden(), codec(xdr_ZQVHeader)},
        {"load-daemon codec, 72 in plain mode", nullptr, enhancedGolden(), codec(xdr_ZANHeader)},
        {"old way, 16", nullptr, G_PLAIN, codec(xdr_ZQVHeader_oldWay)},
        {"old way, 24", "y", G_STRICT, codec(xdr_ZANHeader_oldWay)},
        {"pre-decode", nullptr, enhancedGolden().substr(0, 16 * 3 - 1), preDecode},
        {"reader, 16", nullptr, G_PLAIN, reader(false)},
        {"reader, 72 in plain mode", nullptr, enhancedGolden(), reader(false)},
        {"reader, 24", "y", G_STRICT, reader(false)},
        {"reader, 72 in strict mode", "y", enhancedGolden(), reader(false)},
        {"old-way reader, 24", "y", G_STRICT, reader(true)},
        {"body reader", nullptr, "00 00 00 07 00 00 00 09", bodyReader},
        {"extension", nullptr, "00 00 00 10 00 00 00 01 00 00 00 02 00 00 00 03", ext},
    };
    for (const auto &f : fixtures) {
        const std::string got = inChild(f.mode, nullptr, [&] {
            logToStderr();
            const Bytes whole = unhex(f.bytes);
            std::string out;
            // The many refused prefixes would each print their log lines; they are captured and
            // dropped. The matching GetCapturedStderr has to run before the child returns its
            // text.
            testing::internal::CaptureStderr();
            if (!f.decode(whole))
                out += "whole input refused; ";
            // Runs from the empty input to one byte short of the whole, so for the 72-byte form 72
            // prefixes are tried. All failures are collected and reported together.
            for (size_t cut = 0; cut < whole.size(); ++cut)
                if (f.decode(Bytes(whole.begin(), whole.begin() + static_cast<long>(cut))))
                    out += "accepted " + std::to_string(cut) + " bytes; ";
            testing::internal::GetCapturedStderr();
            return out;
        });
        EXPECT_EQ(got, "") << f.name;
    }
}

// ---- Message encoder ----

bool_t twoInts(XDR *x, void *body, ZQVHeader *) {
    // Stands in for a message body of 8 bytes and works in both directions, so the encoder tests
    // and the body reader share it.
    int *v = static_cast<int *>(body);
    return xdr_int(x, &v[0]) && xdr_int(x, &v[1]);
}

bool_t failingBody(XDR *x, void *body, ZQVHeader *) {
    int *v = static_cast<int *>(body);
    // Writes one integer before it fails, so the encoder meets a failure with part of the body
    // already in the buffer.
    return xdr_int(x, &v[0]) && FALSE;
}

// Records the version the body routine sees.
int seenVersion = -1;
bool_t versionProbe(XDR *x, void *body, ZQVHeader *hdr) {
    // The version is noted while the body is being encoded; looking at the header after the call
    // would not show what the body routine was given.
    seenVersion = hdr->version;
    return xdr_int(x, static_cast<int *>(body));
}

// What one call of the encoder left behind: its result, the stream position, and the buffer as hex
// text. After a failure the text shows the front of the buffer, not a message.
struct Encoded {
    int result;
    u_int pos;
    std::string bytes;
};

Encoded encodeMsg(ZQVHeader *h, void *body, ZQVBodyFunc fn, unsigned options, zqvAuth *auth,
                  ZQVMsgExt *ext = nullptr, int cap = 256) {
    // The 0xaa filling marks bytes that were not written, which is how the failure tests see that
    // the header space stayed untouched.
    std::vector<char> buf(static_cast<size_t>(cap), static_cast<char>(0xaa));
    XDR x;
    xdrmem_create(&x, buf.data(), static_cast<u_int>(cap), XDR_ENCODE);
    Encoded e;
    e.result = xdr_encodeMsgExt(&x, body, h, ext, fn, options, auth);
    e.pos = xdr_getpos(&x);
    // On success the message ends at the stream position. On failure that position says nothing
    // useful, so up to 24 bytes are shown: the 16-byte plain header and the first 8 behind it.
    const size_t n = e.result ? e.pos : std::min<size_t>(24, buf.size());
    e.bytes = hex(reinterpret_cast<unsigned char *>(buf.data()), n);
    xdr_destroy(&x);
    return e;
}

TEST_F(HeaderTest, MessageEncoderLaysHeaderThenParts) {
    int body[2] = {7, 9};
    ZQVHeader h = makeHeader(3, 0, 0, 0, 0);
    // The caller's length 0 is replaced by the size of what follows the header: two integers make
    // 8, and with the 16-byte plain header the stream ends at 24.
    Encoded e = encodeMsg(&h, body, twoInts, 0, nullptr);
    EXPECT_EQ(e.result, 1);
    EXPECT_EQ(e.pos, 24u);
    EXPECT_EQ(e.bytes, "00 03 00 00 22 00 00 00 00 00 00 08 40 00 00 00 00 00 00 07 00 00 00 09");

    // Extension between the (absent) authentication data and the body.
    ZQVMsgExt ext{{1, 2, 3}};
    // Made afresh for each message because encoding stores length, version and flag bits in the
    // header. The extension takes 16 bytes, its leading word 0x10 counting itself and the three
    // values; with the 8 body bytes the length is 24 = 0x18.
    h = makeHeader(3, 0, 0, 0, 0);
    e = encodeMsg(&h, body, twoInts, 0, nullptr, &ext);
    EXPECT_EQ(e.bytes,
              "00 03 00 00 22 00 00 00 00 00 00 18 40 00 00 00 "
              "00 00 00 10 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 07 00 00 00 09");

    // Authentication data of kind 5 goes right after the header.
    zqvAuth auth{};
    auth.uid = 1;
    auth.gid = 2;
    std::strcpy(auth.username, "ab");
    auth.kind = ZQV_AUTH_NONE;
    auth.len = 0;
    h = makeHeader(3, 0, 0, 0, 0);
    // With neither body nor routine the message is header and authentication data. Two ids, the
    // name with its length and two bytes of padding, and the kind make 4 + 4 + 8 + 4 = 20; the
    // last three words add 12, which gives the length 32 = 0x20.
    e = encodeMsg(&h, nullptr, nullptr, 0, &auth);
    EXPECT_EQ(e.result, 1);
    EXPECT_EQ(e.bytes,
              "00 03 00 00 22 00 00 00 00 00 00 20 40 00 00 00 "
              "00 00 00 01 00 00 00 02 00 00 00 02 61 62 00 00 00 00 00 05 "
              "00 00 00 08 00 00 00 00 00 00 00 01");
}

TEST_F(HeaderTest, MessageEncoderOptions) {
    int body[2] = {7, 9};

    // Keep length.
    ZQVHeader h = makeHeader(3, 0, 77, 0, 0);
    // With this option the length is the caller's business: 77 = 0x4d goes out although the body
    // has 8 bytes. In the text, offset 24 is byte 8, where the length word starts, and 11
    // characters cover its four bytes.
    Encoded e = encodeMsg(&h, body, twoInts, ZQV_MSG_KEEP_LENGTH, nullptr);
    EXPECT_EQ(h.length, 77u);
    EXPECT_EQ(e.bytes.substr(24, 11), "00 00 00 4d");

    // Nothing to send: length 0.
    h = makeHeader(3, 0, 77, 0, 0);
    e = encodeMsg(&h, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(e.result, 1);
    // The stale 77 has to be overwritten even though there is nothing behind the header.
    EXPECT_EQ(h.length, 0u);
    EXPECT_EQ(e.pos, 16u);

    // The body sees the caller's version only when asked; the header says 34.
    int one = 1;
    h = makeHeader(3, 0, 0, 0, 0);
    h.version = 20;
    // The option changes what the body routine sees and not what is sent: the probe reads 20,
    // while byte 4 of the message, at text offset 12, is 0x22 = 34.
    e = encodeMsg(&h, &one, versionProbe, ZQV_MSG_KEEP_VERSION, nullptr);
    EXPECT_EQ(seenVersion, 20);
    EXPECT_EQ(e.bytes.substr(12, 2), "22");
    // Put back to 20 so that the second call starts from the same caller's version; without the
    // option the probe must then see 34.
    h.version = 20;
    encodeMsg(&h, &one, versionProbe, 0, nullptr);
    EXPECT_EQ(seenVersion, 34);

    // Old-way header: no flag bits.
    h = makeHeader(3, 0, 0, 0, 0);
    e = encodeMsg(&h, body, twoInts, ZQV_MSG_OLD_HEADER, nullptr);
    EXPECT_EQ(e.bytes, "00 03 00 00 22 00 00 00 00 00 00 08 00 00 00 00 00 00 00 07 00 00 00 09");
}

// The header depends on the body length and is written after the body. A failure on the way must
// therefore leave the first 16 bytes as they were, so that no valid header stands in front of an
// incomplete message.
TEST_F(HeaderTest, MessageEncoderFailuresWriteNoHeader) {
    int body[2] = {7, 9};
    const std::string untouched = "aa aa aa aa aa aa aa aa aa aa aa aa aa aa aa aa";

    ZQVHeader h = makeHeader(3, 0, 0, 0, 0);
    Encoded e = encodeMsg(&h, body, failingBody, 0, nullptr);
    EXPECT_EQ(e.result, 0);
    EXPECT_EQ(e.bytes.substr(0, untouched.size()), untouched);

    // A buffer too small for the body.
    h = makeHeader(3, 0, 0, 0, 0);
    // Of the 20 bytes the header takes 16, so the first integer fits and the second does not.
    e = encodeMsg(&h, body, twoInts, 0, nullptr, nullptr, 20);
    EXPECT_EQ(e.result, 0);

    // A body without its routine.
    h = makeHeader(3, 0, 0, 0, 0);
    // A body pointer without a routine to encode it is an error and not an empty message; compare
    // the case above where both are null and the call succeeds with length 0.
    e = encodeMsg(&h, body, nullptr, 0, nullptr);
    EXPECT_EQ(e.result, 0);
    EXPECT_EQ(e.bytes.substr(0, untouched.size()), untouched);
}

// Shows how mode and options choose the header. Bit 29 of the flag word appears in enhanced mode
// when authentication data is sent, giving e0000000 and not c0000000. The old-way option leaves
// the flag word 0 and, having no 72-byte form, falls back to 16 bytes under enhanced mode.
TEST_F(HeaderTest, MessageEncoderByMode) {
    struct Case {
        const char *name;
        const char *mode;
        unsigned options;
        bool withAuth;
        const char *expected;  // header size, flag word
    };
    const Case cases[] = {
        {"strict", "y", 0, false, "24 40000000"},
        {"strict old way", "y", ZQV_MSG_OLD_HEADER, false, "24 00000000"},
        {"enhanced without authentication", "enhanced", 0, false, "72 c0000000"},
        {"enhanced with authentication", "ENHANCED", 0, true, "72 e0000000"},
        {"enhanced old way", "enhanced", ZQV_MSG_OLD_HEADER, true, "16 00000000"},
    };
    for (const auto &c : cases) {
        const std::string got = inChild(c.mode, nullptr, [&] {
            int body[2] = {7, 9};
            zqvAuth auth{};
            std::strcpy(auth.username, "u");
            auth.kind = ZQV_AUTH_NONE;
            ZQVHeader h{};
            initZQVHeader(&h);
            h.opcode = 3;
            std::vector<char> buf(256);
            XDR x;
            xdrmem_create(&x, buf.data(), 256, XDR_ENCODE);
            const int r =
                xdr_encodeMsg(&x, body, &h, twoInts, c.options, c.withAuth ? &auth : nullptr);
            const u_int end = xdr_getpos(&x);
            xdr_destroy(&x);
            char b[64];
            // The stream ends behind the body and h.length counts all that follows the header, so
            // the difference is the size of the header itself.
            snprintf(b, sizeof b, "%u %08x", end - h.length, h.reserved1);
            return r == 1 ? std::string(b) : std::string("encode failed");
        });
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

// ---- Readers ----

struct ReadResult {
    int rc;
    int err;
    size_t consumed;
    ZQVHeader hdr;
    std::string log;
};

// Feeds the hex text to one of the readers through a fake connection that closes after limit
// bytes. The raw bytes land in buf and x decodes from the same memory, so the two have to be
// passed as a pair, and buf must hold the 72-byte form whatever the mode.
ReadResult readHeader(const std::string &wire, size_t limit = SIZE_MAX, bool oldWay = false) {
    FakeConn conn;
    conn.in = unhex(wire);
    conn.limit = limit;
    char buf[ZQV_HDR_SIZE_ENHANCED] = {};
    XDR x;
    xdrmem_create(&x, buf, sizeof buf, XDR_DECODE);
    // Zeroed first, so that a test can tell from hdr whether a failed read stored anything in it.
    ReadResult r{};
    qwzerrno = 0;
    r.log = capturedLog([&] {
        r.rc = oldWay ? readDecodeHdrWith_oldWay(handleOf(&conn), buf, fakeRead, &x, &r.hdr)
                      : readDecodeHdrWith_(handleOf(&conn), buf, fakeRead, &x, &r.hdr);
    });
    r.err = qwzerrno;
    r.consumed = conn.pos;
    xdr_destroy(&x);
    return r;
}

TEST_F(HeaderTest, ReaderTakesTheFormTheHeaderAnnounces) {
    logToStderr(LC_COMM);
    const std::string body = " de ad be ef";

    // Plain mode: a 72-byte header is read whole because its first 16 bytes say so.
    ReadResult r = readHeader(enhancedGolden() + body);
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.consumed, 72u);
    EXPECT_EQ(fields(r.hdr), fields([] {
                  ZQVHeader g = goldenHeader();
                  // What the wire adds to the golden header: bits 31 and 30, the checksum for
                  // those bits and version 34.
                  g.reserved1 = 0xc0000000;
                  g.checkSum = 0xe201006e;
                  g.version = 34;
                  return g;
              }()));
    EXPECT_EQ(r.hdr.checkBlock[47], 47);

    // Bit 31 without bit 30: complete after 16 bytes.
    r = readHeader("00 01 00 02 22 00 00 00 00 00 00 08 80 00 00 00" + body);
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.consumed, 16u);
    EXPECT_EQ(r.hdr.reserved1, 0x80000000u);

    // The old-way reader never goes past 16 bytes here.
    r = readHeader(enhancedGolden(), SIZE_MAX, true);
    // In plain mode the old way does not look at the flag word, so the other 56 bytes of the long
    // form are still on the connection after a successful read.
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.consumed, 16u);
}

// Separates the two kinds of failure. A connection that ends too early gives -2 with QWZE_MSG_SYS;
// a header that arrived whole but does not decode gives -1 with QWZE_BAD_XDR.
TEST_F(HeaderTest, ReaderFailures) {
    logToStderr(LC_COMM);

    // Ten bytes, then the connection closes.
    ReadResult r = readHeader(G_PLAIN, 10);
    EXPECT_EQ(r.rc, -2);
    EXPECT_EQ(r.err, QWZE_MSG_SYS);
    EXPECT_TRUE(contains(r.log, "readDecodeHdr__: read only 10 bytes")) << r.log;
    EXPECT_EQ(r.hdr.length, 0u);

    // The long form announced, the rest cut short.
    r = readHeader(enhancedGolden(), 40);
    EXPECT_EQ(r.rc, -2);
    EXPECT_EQ(r.err, QWZE_MSG_SYS);
    EXPECT_TRUE(contains(r.log, "readDecodeHdr__: read only 24 bytes for extra header")) << r.log;

    // A damaged long form.
    std::string damaged = enhancedGolden();
    damaged.replace(33, 2, "09");
    r = readHeader(damaged);
    EXPECT_EQ(r.rc, -1);
    EXPECT_EQ(r.err, QWZE_BAD_XDR);

    // The debug lines need the communication class.
    logToStderr(0);
    r = readHeader(G_PLAIN, 10);
    EXPECT_EQ(r.rc, -2);
    EXPECT_EQ(r.log, "");

    r = readHeader(G_PLAIN, 5, true);
    EXPECT_EQ(r.rc, -2);
    EXPECT_EQ(r.err, QWZE_MSG_SYS);
}

TEST_F(HeaderTest, ReaderPassesTheSecondHandle) {
    FakeConn conn;
    conn.in = unhex(G_PLAIN);
    char buf[ZQV_HDR_SIZE_ENHANCED];
    XDR x;
    xdrmem_create(&x, buf, sizeof buf, XDR_DECODE);
    ZQVHeader h{};
    // The first handle is not a connection at all: only the second may be used.
    EXPECT_EQ(readDecodeHdr__(12345, &conn, buf, fakeRead, &x, &h), 0);
    EXPECT_EQ(h.length, 8u);
    xdr_destroy(&x);

    conn.pos = 0;
    // The stream is built again because the first read has already used it up, just as pos is set
    // back for the connection.
    xdrmem_create(&x, buf, sizeof buf, XDR_DECODE);
    EXPECT_EQ(readDecodeHdrPtr_(&conn, buf, fakeRead, &x, &h), 0);
    xdr_destroy(&x);
    EXPECT_EQ(conn.pos, 16u);
}

TEST_F(HeaderTest, ReaderByMode) {
    std::string damaged = G_STRICT;
    damaged.replace(33, 2, "09");
    struct Case {
        const char *name;
        const char *mode;
        std::string wire;
        const char *expected;  // rc, qwzerrno, bytes consumed
    };
    // The 01 02 behind two of the headers must stay on the connection, which the consumed counts
    // 24 and 72 prove. A damaged header is still taken off whole before it is refused. Under
    // enhanced mode the reader accepts the old peer's 16 bytes, although xdr_ZQVHeader refuses the
    // same bytes in that mode.
    const Case cases[] = {
        {"strict", "y", G_STRICT + std::string(" 01 02"), "0 0 24"},
        {"strict, damaged", "y", damaged, "-1 1 24"},
        // A 72-byte header met in strict mode is taken off the connection whole.
        {"strict, long form", "y", enhancedGolden() + " 01 02", "0 0 72"},
        {"enhanced, old peer", "enhanced", G_OLD_PEER, "0 0 16"},
        {"enhanced", "enhanced", enhancedGolden(), "0 0 72"},
    };
    for (const auto &c : cases) {
        const std::string got = inChild(c.mode, nullptr, [&] {
            // Inside the child, after the mode was set; the parent's class mask would otherwise be
            // inherited through fork.
            logToStderr();
            ReadResult r = readHeader(c.wire);
            char b[64];
            snprintf(b, sizeof b, "%d %d %zu", r.rc, r.err, r.consumed);
            return std::string(b);
        });
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST_F(HeaderTest, BodyReader) {
    // Authentication data (kind 5) and a body of two integers.
    const std::string wire =
        "00 00 00 01 00 00 00 02 00 00 00 02 61 62 00 00 00 00 00 05 "
        "00 00 00 08 00 00 00 00 00 00 00 01 00 00 00 07 00 00 00 09";
    FakeConn conn;
    conn.in = unhex(wire);
    // The length covers all that follows the header: 32 bytes of authentication data and 8 of body
    // make 40, well within the buffer of 64.
    ZQVHeader h = makeHeader(3, 0, static_cast<std::uint32_t>(conn.in.size()), 0, 0);
    h.version = 34;
    std::vector<char> buf(64);
    XDR x;
    xdrmem_create(&x, buf.data(), 64, XDR_DECODE);
    int body[2] = {0, 0};
    zqvAuth auth{};
    EXPECT_EQ(readDecodeMsg_(handleOf(&conn), buf.data(), &h, fakeRead, &x, body, twoInts, &auth),
              0);
    EXPECT_EQ(body[0], 7);
    EXPECT_EQ(body[1], 9);
    EXPECT_STREQ(auth.username, "ab");
    EXPECT_EQ(auth.options, 1);
    xdr_destroy(&x);
    // What decoding attached to auth is released on its own, after the stream is gone; destroying
    // x does not do it.
    xdr_freeWith_(xdr_zqvAuth, &auth, &h);

    // A length larger than the buffer is refused before anything is read.
    conn.pos = 0;
    conn.reads = 0;
    // One more than the 64 bytes of the stream. The reader has to compare the length with the
    // buffer before it calls the read function, as reading first would write past the end of buf;
    // the count of 0 reads checks that order.
    h.length = 65;
    xdrmem_create(&x, buf.data(), 64, XDR_DECODE);
    qwzerrno = 0;
    EXPECT_EQ(readDecodeMsg_(handleOf(&conn), buf.data(), &h, fakeRead, &x, body, twoInts, nullptr),
              -1);
    EXPECT_EQ(qwzerrno, QWZE_BAD_XDR);
    EXPECT_EQ(conn.reads, 0);
    xdr_destroy(&x);

    // A body that does not decode.
    conn.pos = 0;
    // Enough bytes arrive this time, and the body routine itself says no. That is reported as bad
    // data, -1, and not as a read error.
    h.length = 8;
    xdrmem_create(&x, buf.data(), 64, XDR_DECODE);
    EXPECT_EQ(readDecodeMsg_(
                  handleOf(&conn), buf.data(), &h, fakeRead, &x, body,
                  [](XDR *, void *, ZQVHeader *) -> bool_t { return FALSE; }, nullptr),
              -1);
    EXPECT_EQ(qwzerrno, QWZE_BAD_XDR);
    xdr_destroy(&x);
}

// ---- Header-only messages ----

TEST_F(HeaderTest, HeaderOnlySenders) {
    FakeConn conn;
    // The length 99 is there to be overwritten: a header-only message has no body, so the sender
    // sets the length to 0 in the caller's header as well as on the wire.
    ZQVHeader h = makeHeader(1, 2, 99, 0, 100);
    EXPECT_EQ(sendHdrOnly_(handleOf(&conn), &h, fakeWrite), 0);
    EXPECT_EQ(h.length, 0u);
    EXPECT_EQ(hex(conn.out), "00 01 00 02 22 00 00 00 00 00 00 00 40 00 00 00");

    conn.out.clear();
    // The connection takes 10 of the 16 bytes. A short write counts as a system error, and the
    // rest is not sent later, so the peer is left with part of a header.
    conn.writeLimit = 10;
    qwzerrno = 0;
    EXPECT_EQ(sendHdrOnly_(handleOf(&conn), &h, fakeWrite), -2);
    EXPECT_EQ(qwzerrno, QWZE_MSG_SYS);
    conn.out.clear();
    EXPECT_EQ(sendHdrOnly_oldWay(handleOf(&conn), &h, fakeWrite), -2);
    EXPECT_EQ(qwzerrno, QWZE_MSG_SYS);

    conn.out.clear();
    conn.writeLimit = -1;
    // Starts the flag word from 0, so that the zero word expected below does not depend on bits
    // left by the sends above.
    h.reserved1 = 0;
    EXPECT_EQ(sendHdrOnly_oldWay(handleOf(&conn), &h, fakeWrite), 0);
    EXPECT_EQ(hex(conn.out), "00 01 00 02 22 00 00 00 00 00 00 00 00 00 00 00");

    unsigned char dest[ZQV_HDR_SIZE_ENHANCED];
    std::memset(dest, 0xaa, sizeof dest);
    h = makeHeader(1, 2, 8, 0, 100);
    // No size is passed, so the caller must provide room for the form the mode calls for; dest has
    // the full 72 bytes. Unlike the senders this keeps the length 8. The 17th byte, still aa,
    // shows that plain mode writes 16 and stops.
    EXPECT_EQ(encodeHdrToBuf_(reinterpret_cast<char *>(dest), &h), 1);
    EXPECT_EQ(hex(dest, 17), std::string(G_PLAIN) + " aa");
    h = makeHeader(1, 2, 8, 0, 100);
    EXPECT_EQ(encodeHdrToBuf_oldWay(reinterpret_cast<char *>(dest), &h), 1);
    EXPECT_EQ(hex(dest, 16), G_OLD_PEER);

    const std::string strict = inChild("y", nullptr, [] {
        FakeConn c;
        ZQVHeader s = makeHeader(1, 2, 5, 0, 100);
        unsigned char d[ZQV_HDR_SIZE_ENHANCED];
        const int a = sendHdrOnly_(handleOf(&c), &s, fakeWrite);
        // The send has set the length to 0, so it is given again. The checksum must be worked out
        // anew each time: its low byte is 0x02 ^ 0x00 ^ 0x64 = 0x66 for the message sent and 0x02
        // ^ 0x08 ^ 0x64 = 0x6e for this one.
        s.length = 8;
        const int b = encodeHdrToBuf_(reinterpret_cast<char *>(d), &s);
        return std::to_string(a) + " " + hex(c.out) + " | " + std::to_string(b) + " " + hex(d, 24);
    });
    EXPECT_EQ(strict,
              "0 00 01 00 02 22 00 00 00 00 00 00 00 40 00 00 00 00 00 00 64 62 01 00 66 | 1 " +
                  std::string(G_STRICT));
}

}  // namespace
