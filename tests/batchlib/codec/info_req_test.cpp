// Information request: wire order of the counted and option-bit names, the
// older-peer resource requirement, damaged input and release.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batchlib/codec/info_req_xdr.h"
#include "tests/batchlib/codec/codec_fixture.h"

namespace {

struct ReqCase {
    const char *what;
    int options;
    std::vector<std::string> names;  // counted names, then the option-bit names
    int numNames;
};

// A request whose names are heap copies of c.names.
infoReq makeReq(const ReqCase &c) {
    infoReq r{};
    r.options = c.options;
    r.numNames = c.numNames;
    r.names = static_cast<char **>(std::calloc(c.names.size() + 2, sizeof(char *)));
    for (size_t i = 0; i < c.names.size(); ++i) r.names[i] = strdup(c.names[i].c_str());
    r.resReq = strdup("select[mem>1]");
    return r;
}

Bytes wireOf(const ReqCase &c, bool withResReq = true) {
    Wire w;
    w.i(c.options).i(c.numNames);
    for (const std::string &n : c.names) w.str(n);
    if (withResReq)
        w.str("select[mem>1]");
    return w;
}

const ReqCase kCases[] = {
    {"plain names", 0x1, {"hostA", "hostB"}, 2},
    {"no names, bit 0x80", 0x80, {"extra80"}, 0},
    {"both bits", 0x180 | 0x4, {"n1", "x80", "x100"}, 1},
    {"bit 0x100 alone", 0x100, {"n1", "n2", "x100"}, 2},
};

}  // namespace

TEST(InfoReqTest, WireOrderAndSlots) {
    for (const ReqCase &c : kCases) {
        SCOPED_TRACE(c.what);
        infoReq req = makeReq(c);
        bool ok = false;
        EXPECT_EQ(encodeRec(xdr_infoReq, &req, 34, &ok), wireOf(c));
        EXPECT_TRUE(ok);
        freeInfoReq(&req);

        infoReq back{};
        ASSERT_TRUE(decodeRec(xdr_infoReq, &back, wireOf(c), 34));
        EXPECT_EQ(back.options, c.options);
        EXPECT_EQ(back.numNames, c.numNames);
        for (size_t i = 0; i < c.names.size(); ++i) EXPECT_STREQ(back.names[i], c.names[i].c_str());
        // The slots after the names read are still empty.
        if (c.names.size() < static_cast<size_t>(c.numNames) + 2) {
            EXPECT_EQ(back.names[c.names.size()], nullptr);
        }
        EXPECT_STREQ(back.resReq, "select[mem>1]");
        freeInfoReq(&back);
        freeInfoReq(&back);  // a second release finds nothing
        EXPECT_EQ(back.names, nullptr);
    }
}

TEST(InfoReqTest, OlderPeerSendsNoResourceRequirement) {
    const ReqCase &c = kCases[2];
    const Bytes wire = wireOf(c, false);
    infoReq back{};
    unsigned pos = 0;
    ASSERT_TRUE(decodeRec(xdr_infoReq, &back, wire, 3, 0, &pos));
    EXPECT_EQ(pos, wire.size());
    EXPECT_STREQ(back.resReq, "");
    // The free pass releases the stored "" too; the array stays with us.
    freeRec(xdr_infoReq, &back);
    EXPECT_EQ(back.resReq, nullptr);
    EXPECT_EQ(back.names[0], nullptr);
    std::free(back.names);
}

TEST(InfoReqTest, EncodeRefusesMissingTexts) {
    infoReq req = makeReq(kCases[0]);
    std::free(req.resReq);
    req.resReq = nullptr;
    bool ok = true;
    encodeRec(xdr_infoReq, &req, 34, &ok);
    EXPECT_FALSE(ok);
    freeInfoReq(&req);

    // Bit 0x80 announces a name that the array does not hold.
    infoReq noExtra = makeReq({"", 0x80, {"a"}, 1});
    encodeRec(xdr_infoReq, &noExtra, 34, &ok);
    EXPECT_FALSE(ok);
    freeInfoReq(&noExtra);
}

TEST(InfoReqTest, DamagedInputFailsAndLeavesNothingBehind) {
    const Bytes wire = wireOf(kCases[2]);
    for (size_t n = 0; n < wire.size(); ++n) {
        SCOPED_TRACE(n);
        infoReq back{};
        EXPECT_FALSE(decodeWith(wire, n, [&](XDR *x) {
            ZQVHeader h = hdrOf(34);
            return xdr_infoReq(x, &back, &h);
        }));
        freeInfoReq(&back);
    }
    // Counts the bytes cannot hold are refused before anything is allocated.
    for (int count : {-1, 5, 0x7fffffff}) {
        SCOPED_TRACE(count);
        infoReq back{};
        EXPECT_FALSE(decodeRec(xdr_infoReq, &back, Wire().i(0).i(count).str("a").str("b"), 34));
        EXPECT_EQ(back.names, nullptr);
        freeInfoReq(&back);
    }
}
