// Tests of the job query request codecs: golden bytes, old peers, the
// long-string list and damaged input.
#include "batchlib/codec/job_query_xdr.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/batchlib/codec/codec_fixture.h"

namespace {

// A request as the builder makes it: every text set, "" when not given.
struct QueryReqFixture {
    jobQueryReq req{};
    QueryReqFixture() {
        req.userName = dupText("alice");
        for (char **s : {&req.jobName, &req.queue, &req.hosts, &req.application,
                         &req.jobDescription, &req.projectName, &req.jobGroup, &req.serviceClass,
                         &req.licenseProject, &req.clusterName, &req.rsvId})
            *s = dupText("");
        req.options2 = JQ_OPT2_ALWAYS;
    }
    ~QueryReqFixture() { freeRec(xdr_jobQueryReq, &req); }
};

// The wire of the fixture request up to and including application.
Wire queryPrefix(int options = 0, int number = 0, int index = 0) {
    Wire w;
    w.str("alice").i(number).i(options).str("").str("").str("").i(index).str("");
    return w;
}

TEST(JobQueryReq, Version34CarriesSixListEntriesAfterApplication) {
    QueryReqFixture f;
    bool ok = false;
    Bytes got = encodeRec(xdr_jobQueryReq, &f.req, 34, &ok);
    ASSERT_TRUE(ok);
    Wire want = queryPrefix();
    want.i(6);
    for (int kind : {24, 25, 26, 27, 28, 36}) want.i(kind).str("");
    want.str("").i(0x4000).i(0);
    EXPECT_EQ(got, Bytes(want));
}

TEST(JobQueryReq, ExtensionValuesTravelAfterTheDescriptionAndComeBack) {
    QueryReqFixture f;
    f.req.jobId = (static_cast<std::int64_t>(7) << 32) | 1234;
    free(f.req.jobDescription);
    f.req.jobDescription = dupText("nightly run");
    addIdValuePair(&f.req.extValues, 1005, "x");
    addIdValuePair(&f.req.extValues, 1090, "Y");
    bool ok = false;
    Bytes got = encodeRec(xdr_jobQueryReq, &f.req, 34, &ok);
    ASSERT_TRUE(ok);
    Wire want;
    want.str("alice").i(1234).i(0).str("").str("").str("").i(7).str("");
    want.i(8).i(24).str("nightly run").i(1005).str("x").i(1090).str("Y");
    for (int kind : {25, 26, 27, 28, 36}) want.i(kind).str("");
    want.str("").i(0x4000).i(0);
    EXPECT_EQ(got, Bytes(want));

    jobQueryReq back{};
    ASSERT_TRUE(decodeRec(xdr_jobQueryReq, &back, got, 34));
    EXPECT_EQ(back.jobId, f.req.jobId);
    EXPECT_STREQ(back.jobDescription, "nightly run");
    ASSERT_NE(back.extValues, nullptr);
    EXPECT_EQ(back.extValues->count, 2);
    EXPECT_STREQ(findIdValue(back.extValues, 1005), "x");
    EXPECT_STREQ(findIdValue(back.extValues, 1090), "Y");
    EXPECT_EQ(back.options2, 0x4000);
    freeRec(xdr_jobQueryReq, &back);
}

TEST(JobQueryReq, DecoderKeepsOnlyKnownExtensionIds) {
    Wire w = queryPrefix();
    w.i(3).i(1004).str("dropped").i(1005).str("kept").i(26).str("/grp");
    w.str("c1").i(0x4000).i(2);
    jobQueryReq back{};
    ASSERT_TRUE(decodeRec(xdr_jobQueryReq, &back, w, 34));
    ASSERT_NE(back.extValues, nullptr);
    EXPECT_EQ(back.extValues->count, 1);
    EXPECT_STREQ(findIdValue(back.extValues, 1005), "kept");
    EXPECT_EQ(findIdValue(back.extValues, 1004), nullptr);
    EXPECT_STREQ(back.jobGroup, "/grp");
    // Texts the peer left out of the list decode as empty, never null.
    EXPECT_STREQ(back.projectName, "");
    EXPECT_STREQ(back.clusterName, "c1");
    EXPECT_EQ(back.reasonLevel, 2);
    freeRec(xdr_jobQueryReq, &back);
}

TEST(JobQueryReq, OlderPeersSendFewerFields) {
    struct Case {
        int version;
        Wire wire;
    };
    Wire v7, v22;
    v7.str("alice").i(12).i(3).str("q").str("h").str("j");
    v22.str("alice").i(12).i(3).str("q").str("h").str("j").i(5).str("app");
    for (const Case &c : {Case{7, v7}, Case{22, v22}}) {
        SCOPED_TRACE(c.version);
        jobQueryReq back{};
        back.options2 = 99;  // kept from the caller for a peer below 34
        unsigned pos = 0;
        ASSERT_TRUE(decodeRec(xdr_jobQueryReq, &back, c.wire, c.version, 0, &pos));
        EXPECT_EQ(pos, Bytes(c.wire).size());
        EXPECT_EQ(back.jobId, c.version >= 8 ? ((static_cast<std::int64_t>(5) << 32) | 12) : 12);
        EXPECT_EQ(back.extValues, nullptr);
        for (char *s : {back.jobDescription, back.projectName, back.jobGroup, back.serviceClass,
                        back.licenseProject}) {
            ASSERT_NE(s, nullptr);
            EXPECT_STREQ(s, "");
        }
        EXPECT_STREQ(back.application, c.version >= 17 ? "app" : "");
        EXPECT_EQ(back.options2, 99);
        EXPECT_EQ(back.reasonLevel, 0);
        freeRec(xdr_jobQueryReq, &back);
    }
}

TEST(JobQueryReq, EncodeFailsForMissingTextOrFullList) {
    {
        QueryReqFixture f;
        free(f.req.serviceClass);
        f.req.serviceClass = nullptr;
        bool ok = true;
        encodeRec(xdr_jobQueryReq, &f.req, 34, &ok);
        EXPECT_FALSE(ok);
    }
    {
        QueryReqFixture f;
        for (unsigned id = 1003; id < 1003 + 35; id++) addIdValuePair(&f.req.extValues, id, "v");
        bool ok = true;
        encodeRec(xdr_jobQueryReq, &f.req, 34, &ok);
        EXPECT_FALSE(ok);  // 6 + 35 entries exceed the list's 40
    }
}

TEST(JobInfoQueryReq, WireFormsByVersion) {
    jobInfoQueryReq req{};
    req.queryText = dupText("q");
    bool ok = false;
    Bytes v34 = encodeRec(xdr_jobInfoQueryReq, &req, 34, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(v34, Bytes(Wire().i(0).str("q").i(0)));

    // A version-25 peer ends after the query text.
    jobInfoQueryReq back{};
    back.extValues = reinterpret_cast<idValueList *>(0x1);  // cleared by the decoder
    unsigned pos = 0;
    Bytes v25 = Wire().i(0).str("q").i(77);
    ASSERT_TRUE(decodeRec(xdr_jobInfoQueryReq, &back, v25, 25, 0, &pos));
    EXPECT_EQ(pos, 12u);  // the trailing word is not read
    EXPECT_EQ(back.extValues, nullptr);
    freeRec(xdr_jobInfoQueryReq, &back);
    freeRec(xdr_jobInfoQueryReq, &req);
}

TEST(JobInfoQueryReq, RoundTripWithKeysAndValues) {
    jobInfoQueryReq req{};
    int keys[] = {0, 7, 8};
    req.numFields = 3;
    req.fields = keys;
    req.queryText = dupText("user=alice");
    addIdValuePair(&req.extValues, 2001, "any id");
    bool ok = false;
    Bytes got = encodeRec(xdr_jobInfoQueryReq, &req, 34, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(got, Bytes(Wire().i(3).i(0).i(7).i(8).str("user=alice").i(1).i(2001).str("any id")));
    EXPECT_GE(xdrsize_jobInfoQueryReq(&req), static_cast<int>(got.size()));

    jobInfoQueryReq back{};
    ASSERT_TRUE(decodeRec(xdr_jobInfoQueryReq, &back, got, 34));
    ASSERT_EQ(back.numFields, 3);
    EXPECT_EQ(back.fields[2], 8);
    EXPECT_STREQ(findIdValue(back.extValues, 2001), "any id");
    freeRec(xdr_jobInfoQueryReq, &back);
    req.fields = nullptr;
    req.numFields = 0;
    freeRec(xdr_jobInfoQueryReq, &req);
}

TEST(JobInfoQueryReq, ShortOrHugeKeyListFailsAndFreesTheKeys) {
    for (int claimed : {5, 0x7fffffff, -1}) {
        SCOPED_TRACE(claimed);
        jobInfoQueryReq back{};
        Bytes wire = Wire().i(claimed).i(1).i(2).i(3);
        EXPECT_FALSE(decodeRec(xdr_jobInfoQueryReq, &back, wire, 34));
        EXPECT_EQ(back.fields, nullptr);
        EXPECT_EQ(back.numFields, 0);
    }
}

}  // namespace
