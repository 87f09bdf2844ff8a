// Tests of the job requests and text records: golden words, version gates,
// the short and long name lists with positions checked, texts bounded by
// their buffers, and the size routine.
#include "batchlib/codec/job_text_req_xdr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "tests/batchlib/codec/codec_fixture.h"

namespace {

textIntRec makeTextInt() {
    textIntRec r{};
    r.text1 = dupText("a");
    r.text3 = dupText("ccc");
    r.text7 = dupText("g");
    int *v[] = {&r.value1,  &r.value2,  &r.value3,  &r.value4,  &r.value5,  &r.value6,
                &r.value7,  &r.value8,  &r.value9,  &r.value10, &r.value11, &r.value12,
                &r.value13, &r.value14, &r.value15, &r.value16, &r.value17, &r.value18};
    for (int i = 0; i < 18; i++) *v[i] = i + 1;
    return r;
}

TEST(JobTextReqWire, TextIntRecOrderAndGate) {
    textIntRec r = makeTextInt();
    Wire want;
    want.str("a").str("").i(1).i(2).i(3).i(4).i(5).i(7).i(6).i(8).i(9).i(10).i(11).i(12);
    want.str("ccc").i(13).str("").i(14).str("").i(15).i(16).str("").i(17).i(18);
    bool ok = false;
    EXPECT_EQ(encodeRec(xdr_textIntRec, &r, 26, &ok), Bytes(want));
    EXPECT_TRUE(ok);
    Bytes v27 = encodeRec(xdr_textIntRec, &r, 27, &ok);
    EXPECT_EQ(v27, Bytes(Wire(want).str("g")));
    EXPECT_GE(xdrsize_textIntRec(&r), static_cast<int>(v27.size()));

    textIntRec back{};
    back.text7 = nullptr;
    ASSERT_TRUE(decodeRec(xdr_textIntRec, &back, want, 26));
    EXPECT_EQ(back.text7, nullptr);
    EXPECT_EQ(back.value6, 6);
    EXPECT_EQ(back.value7, 7);
    EXPECT_STREQ(back.text2, "");
    freeRec(xdr_textIntRec, &back);
    freeRec(xdr_textIntRec, &r);

    textIntRec empty{};
    EXPECT_EQ(xdrsize_textIntRec(&empty), 128);
    EXPECT_EQ(xdrsize_textIntRec(nullptr), 0);
    EXPECT_FALSE(encodeWith([&](XDR *x) { return xdr_textIntRec(x, &empty, nullptr); }).size());
}

// Decodes a name list and releases what the caller owns afterwards.
void releaseNames(jobNameListReq *req) {
    for (int i = 0; req->names != nullptr && i < req->numNames; i++) std::free(req->names[i]);
    std::free(req->names);
    std::free(req->text);
    *req = jobNameListReq{};
}

TEST(JobTextReqNames, ShortAndLongNames) {
    const std::string n3(3, 'a'), n70(70, 'b'), n5(5, 'c');
    char *names[] = {dupText(n3.c_str()), dupText(n70.c_str()), dupText(n5.c_str())};
    jobNameListReq req{jobIdOf(12, 3), 4, 3, names, 9, dupText("t")};
    Bytes want = Wire().i(12).i(4).i(2).str(n3).str(n5).i(3).i(1).i(1).str(n70).i(9).str("t");
    bool ok = false;
    EXPECT_EQ(encodeRec(xdr_jobNameListReq, &req, 34, &ok), want);
    EXPECT_TRUE(ok);
    jobNameListReq back{};
    ASSERT_TRUE(decodeRec(xdr_jobNameListReq, &back, want, 34));
    ASSERT_EQ(back.numNames, 3);
    EXPECT_EQ(back.names[0], n3);
    EXPECT_EQ(back.names[1], n70);
    EXPECT_EQ(back.names[2], n5);
    EXPECT_EQ(back.jobId, jobIdOf(12, 3));
    releaseNames(&back);

    // 62 characters is a short name, 63 a long one.
    const std::string n62(62, 'x'), n63(63, 'y');
    char *edge[] = {dupText(n62.c_str()), dupText(n63.c_str())};
    jobNameListReq e{jobIdOf(1, 0), 0, 2, edge, 0, dupText("")};
    EXPECT_EQ(encodeRec(xdr_jobNameListReq, &e, 34, &ok),
              Bytes(Wire().i(1).i(0).i(1).str(n62).i(0).i(1).i(1).str(n63).i(0).str("")));

    // A version-21 peer sends short names only; older defaults fill in.
    Bytes old = Wire().i(5).i(1).i(2).str("p").str("q").i(0);
    ASSERT_TRUE(decodeRec(xdr_jobNameListReq, &back, old, 21));
    ASSERT_EQ(back.numNames, 2);
    EXPECT_STREQ(back.names[1], "q");
    EXPECT_EQ(back.value2, -1);
    EXPECT_STREQ(back.text, "");
    releaseNames(&back);
    for (char *n : names) std::free(n);
    for (char *n : edge) std::free(n);
    std::free(req.text);
    std::free(e.text);
}

// Positions out of order, repeated or past the list once made the fill read
// past the short names; they are refused and what was read is released.
TEST(JobTextReqNames, BadPositionsAreRefused) {
    const std::string longA(70, 'a'), longB(70, 'b');
    struct Case {
        const char *name;
        int first, second;
    } cases[] = {
        {"descending", 2, 1}, {"repeated", 1, 1}, {"past the list", 1, 3}, {"negative", -1, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bytes w = Wire()
                      .i(1)
                      .i(0)
                      .i(1)
                      .str("s")
                      .i(0)
                      .i(2)
                      .i(c.first)
                      .str(longA)
                      .i(c.second)
                      .str(longB)
                      .i(0)
                      .str("");
        jobNameListReq req{};
        EXPECT_FALSE(decodeRec(xdr_jobNameListReq, &req, w, 34));
        EXPECT_EQ(req.names, nullptr);
        EXPECT_EQ(req.numNames, 0);
    }
    // Short and long counts the bytes cannot hold.
    for (int n : {-1, 100000}) {
        jobNameListReq req{};
        EXPECT_FALSE(decodeRec(xdr_jobNameListReq, &req, Wire().i(1).i(0).i(n).i(0), 34));
        EXPECT_FALSE(decodeRec(xdr_jobNameListReq, &req, Wire().i(1).i(0).i(0).i(0).i(n).i(0), 34));
        EXPECT_EQ(req.names, nullptr);
    }
}

TEST(JobTextReqWire, ChangeRequestGates) {
    jobChangeReq req{};
    req.jobId = jobIdOf(345, 2);
    req.jobText = dupText("345[2]");
    req.value1 = 1;
    req.value2 = 2;
    req.value3 = 3;
    req.value4 = 4;
    std::int64_t ids[] = {jobIdOf(7, 8)};
    req.numJobIds = 1;
    req.jobIds = ids;
    for (int version : {5, 24, 33, 34}) {
        SCOPED_TRACE(version);
        bool ok = false;
        Bytes w = encodeRec(xdr_jobChangeReq, &req, version, &ok);
        ASSERT_TRUE(ok);
        jobChangeReq back{};
        back.value2 = 77;
        back.value4 = 77;
        unsigned pos = 0;
        ASSERT_TRUE(decodeRec(xdr_jobChangeReq, &back, w, version, 0, &pos));
        EXPECT_EQ(pos, w.size());
        if (version == 5) {
            EXPECT_STREQ(back.jobText, "345");
            EXPECT_EQ(back.value2, 77);
            EXPECT_EQ(back.jobId, jobIdOf(345, 0));
        } else {
            EXPECT_STREQ(back.jobText, "345[2]");
            EXPECT_EQ(back.jobId, jobIdOf(345, 2));
        }
        EXPECT_EQ(back.value4, version >= 25 ? 4 : 0);
        if (version < 34) {
            EXPECT_EQ(back.numJobIds, 0);
            EXPECT_EQ(back.jobIds, nullptr);
        } else {
            ASSERT_EQ(back.numJobIds, 1);
            EXPECT_EQ(back.jobIds[0], jobIdOf(7, 8));
        }
        freeRec(xdr_jobChangeReq, &back);
        std::free(back.jobIds);
    }
    std::free(req.jobText);
}

TEST(JobTextReqWire, TextListAndBoundedTexts) {
    char a[] = "a", b[] = "b", c[] = "c";
    char *texts[] = {a, b};
    textListRec r{1, 2, b, 2, texts, a, c, 3, 4};
    bool ok = false;
    Bytes v4 = encodeRec(xdr_textListRec, &r, 4, &ok);
    EXPECT_EQ(v4, Bytes(Wire().i(1).i(2).i(2).str("a").str("b").str("c").str("a").str("b")));
    EXPECT_EQ(encodeRec(xdr_textListRec, &r, 5, &ok), Bytes(Wire().bytes(v4).i(3).i(4)));
    textListRec back{};
    back.value3 = 30;
    back.value4 = 40;
    ASSERT_TRUE(decodeRec(xdr_textListRec, &back, v4, 4));
    EXPECT_EQ(back.value3, 30);
    EXPECT_EQ(back.value4, 40);
    EXPECT_STREQ(back.texts[1], "b");
    freeRec(xdr_textListRec, &back);
    EXPECT_EQ(back.texts, nullptr);

    // A 512-character text fits its buffer with the terminator; 513 fails.
    char b1[65], b2[61], b3[513], b4[513], b5[61], b6[513], b7[513];
    fixedTextRec f{b1, b2, 0, b3, b4, b5, 0, b6, b7};
    for (const auto &[len, fits] : {std::pair{512, true}, std::pair{513, false}}) {
        SCOPED_TRACE(len);
        Bytes w = Wire()
                      .i(9)
                      .i(8)
                      .str("x")
                      .str("y")
                      .str(std::string(len, 'z'))
                      .str("")
                      .str("")
                      .str("")
                      .str("w");
        EXPECT_EQ(decodeRec(xdr_fixedTextRec, &f, w, 34), fits);
        if (fits) {
            EXPECT_EQ(std::strlen(b3), 512u);
            EXPECT_STREQ(b5, "w");
            EXPECT_EQ(f.time1, 9);
        } else {
            EXPECT_STREQ(b3, "");
        }
    }

    shortTextRec s{};
    ASSERT_TRUE(decodeRec(xdr_shortTextRec, &s,
                          Wire().i(1).i(2).i(3).i(4).str("t3").str("t1").str("t2"), 34));
    EXPECT_STREQ(s.text1, "t1");
    EXPECT_STREQ(s.text3, "t3");
    EXPECT_EQ(s.value4, 4);
    EXPECT_FALSE(
        decodeRec(xdr_shortTextRec, &s, Wire().i(1).i(2).i(3).i(4).str(std::string(65, 'q')), 34));
}

}  // namespace
