// The alternative submission request codec: members it leaves out, option
// gated members, the 512-byte commands and the limit conversion.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "batchlib/codec/submit_xdr.h"
#include "tests/batchlib/codec/codec_fixture.h"

namespace {

struct AltReq {
    submitReq r{};
    // Both commands are longer than 512 bytes, and all 600 characters are expected back.
    std::string pre = std::string(600, 'p');
    std::string post = std::string(600, 'o');
    AltReq() {
        r.queue = dupText("normal");
        r.resReq = dupText("");
        r.jobName = dupText("job");
        r.command = dupText("cmd");
        r.preExecCmd = dupText(pre.c_str());
        r.postExecCmd = dupText(post.c_str());
        // Of these 70 characters the decode returns the first 59.
        r.projectName = dupText(std::string(70, 'j').c_str());
        r.jobGroup = dupText("/grp");
        r.sla = dupText("gold");
        r.options2 = 0x40000;
        r.options3 = 0x10;  // post-execution command only
        // Neither this nor the estimate below is -1, so the -1 read back for both shows that the
        // values were not carried over.
        r.migThreshold = 5;
        r.runtimeEstimation = 9;
        for (int i = 0; i < 12; i++) r.rLimits64[i] = -1;
        // This is 2 to the power 32, which the 64-bit limits keep and the 32-bit ones cannot hold.
        r.rLimits64[9] = 4294967296LL;
        r.rLimits64[0] = 100;
    }
    ~AltReq() { clearSubmitReq(&r); }
};

TEST(SubmitReqAlt, RoundTripDropsAndGatesMembers) {
    AltReq a;
    bool ok = false;
    Bytes b = encodeRec(xdr_submitReqAlt, &a.r, 34, &ok);
    ASSERT_TRUE(ok);
    // Encoding writes to the caller's own request: it fills rLimits from rLimits64, where 100 fits
    // and stays 100.
    EXPECT_EQ(a.r.rLimits[9], -1);  // too large for 32 bits
    EXPECT_EQ(a.r.rLimits[0], 100);
    submitReq d{};
    unsigned pos = 0;
    ASSERT_TRUE(decodeRec(xdr_submitReqAlt, &d, b, 34, 0, &pos));
    EXPECT_EQ(pos, b.size());
    EXPECT_STREQ(d.jobGroup, "");
    EXPECT_STREQ(d.sla, "");
    EXPECT_EQ(d.options2 & 0x40000, 0);
    EXPECT_EQ(std::string(d.preExecCmd), a.pre);
    EXPECT_EQ(std::string(d.postExecCmd), a.post);
    EXPECT_EQ(d.migThreshold, -1);
    EXPECT_EQ(d.runtimeEstimation, -1);
    EXPECT_STREQ(d.app, "");
    EXPECT_EQ(std::string(d.projectName), std::string(59, 'j'));
    EXPECT_EQ(d.rLimits64[9], 4294967296LL);
    EXPECT_EQ(d.rLimits64[0], 100);
    EXPECT_EQ(d.numExcludeUsrGroups, 0);
    freeRec(xdr_submitReqAlt, &d);

    // Every even length short of the whole must fail. The release after each failure must cope
    // with a partly filled request, whose preExecCmd is already null.
    for (size_t n = 0; n < b.size(); n += 2) {
        submitReq t{};
        EXPECT_FALSE(decodeWith(b, n, [&](XDR *x) {
            ZQVHeader h = hdrOf(34);
            return xdr_submitReqAlt(x, &t, &h);
        })) << n;
        EXPECT_EQ(t.preExecCmd, nullptr) << n;
        freeRec(xdr_submitReqAlt, &t);
    }
}

}  // namespace
