// Batch parameter query against the test master daemon: the request it
// sends, the record it returns, reply codes, damaged replies and busy
// retries.
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "baselib/xdr/auth_xdr.h"
#include "batchlib/client/batch_param_query.h"
#include "batchlib/codec/info_req_xdr.h"
#include "tests/fakes/fake_params.h"
#include "tests/fakes/qhb_test_fixture.h"
#include "tests/fakes/test_paths.h"

namespace {

// The pairs of a fixture of KEY=VALUE lines.
fakes::ParamPairs pairsFromFixture(const std::string &name) {
    fakes::ParamPairs rows;
    std::ifstream in(fixturePath(name));
    for (std::string line; std::getline(in, line);) {
        // Splits at the first '=', so a value may itself hold one. Lines without '=' are skipped.
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            rows.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    }
    return rows;
}

// The body of a version-34 parameter reply carrying the fixture's pairs.
std::string replyBody(const std::string &fixture) {
    std::string body =
        fakes::encodeBatchParams(pairsFromFixture(fixture), ZQV_HDR_VERSION, 9999999);
    // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
    EXPECT_FALSE(body.empty());
    return body;
}

}  // namespace

// Adds nothing to QhbTest but a suite name; qhb, the scripted master, comes from there.
class BatchParamQueryTest : public QhbTest {};

TEST_F(BatchParamQueryTest, ReturnsTheDecodedRecord) {
    const std::string body = replyBody("params/reply_pairs.txt");
    // Both replies are queued before the first call and used up in order. Code 16 comes with a
    // full body, and the client has to return that record while leaving the 16 in zjqerrno.
    qhb->script(fakes::QHB_BATCH_PARAMS, {fakes::replyWith(0, body), fakes::replyWith(16, body)});
    for (int code : {0, 16}) {
        SCOPED_TRACE(code);
        batchParamRec *p = zjq_getparams(nullptr, nullptr, 0);
        ASSERT_NE(p, nullptr) << zjqerrno;
        EXPECT_EQ(zjqerrno, code);
        EXPECT_STREQ(p->DEFAULT_QUEUE, "normal");
        // The same number that replyBody passes to the encoder.
        EXPECT_EQ(p->MAX_JOBID, 9999999);
        EXPECT_EQ(p->JOB_CWD_TTL, -2147483647);
        ASSERT_EQ(p->validSmtCount, 3);
        EXPECT_EQ(p->validSmtList[0], 1);
        EXPECT_EQ(p->validSmtList[1], 2);
        EXPECT_EQ(p->validSmtList[2], 4);
        EXPECT_EQ(p->EXTEND_JOB_EXCEPTION_NOTIFY, 2);
        EXPECT_EQ(p->NO_PREEMPT_FINISH_TIME_PERCENT, -1);
        EXPECT_EQ(p->TRACK_ELIGIBLE_PENDINFO, 1);
        EXPECT_STREQ(p->GROUP_PEND_JOBS_BY, "username&queue");
        EXPECT_EQ(p->JOB_INFO_MEMORY_CACHE_SIZE, 1073741824);
        EXPECT_EQ(p->MAX_PEND_SLOTS, INT_MAX);
    }
    // The request: no names, an empty resource requirement, option word as
    // given, the plain identity in front.
    const std::vector<fakes::QhbSeen> seen = qhb->requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].authOk);
    XDR xdrs;
    // xdrmem_create wants a writable buffer, so the recorded body is copied. The copy has to
    // outlive the stream.
    std::string raw = seen[0].body;
    xdrmem_create(&xdrs, raw.data(), static_cast<unsigned>(raw.size()), XDR_DECODE);
    // Zeroed records let the decoders allocate their own strings, which the two free calls at the
    // end of the test release.
    zqvAuth auth{};
    infoReq req{};
    // The decoders take the header by non-const pointer, so they get a copy of the recorded one.
    ZQVHeader h = seen[0].hdr;
    ASSERT_TRUE(xdr_zqvAuth(&xdrs, &auth, &h));
    ASSERT_TRUE(xdr_infoReq(&xdrs, &req, &h));
    // Nothing may be left over behind the identity and the request.
    EXPECT_EQ(xdr_getpos(&xdrs), raw.size());
    xdr_destroy(&xdrs);
    EXPECT_EQ(req.options, 0);
    EXPECT_EQ(req.numNames, 0);
    EXPECT_STREQ(req.resReq, "");
    freeInfoReq(&req);
    xdr_freeWith_(xdr_zqvAuth, &auth, nullptr);
}

TEST_F(BatchParamQueryTest, NamesAndOptionsTravel) {
    char a[] = "alpha", b[] = "beta", x[] = "extra";
    char *names[] = {a, b, x};
    // The count of 2 leaves out the third name. Bit 0x80 makes the call send one more entry of the
    // array, so three names arrive; bit 0x2 adds none.
    int count = 2;
    qhb->script(fakes::QHB_BATCH_PARAMS,
                {fakes::replyWith(0, replyBody("params/reply_pairs.txt")),
                 fakes::replyWith(0, replyBody("params/reply_pairs.txt"))});
    ASSERT_NE(zjq_getparams(names, &count, 0x80 | 0x2), nullptr) << zjqerrno;
    // Without names, the option-bit names are empty texts.
    ASSERT_NE(zjq_getparams(nullptr, nullptr, 0x180), nullptr) << zjqerrno;
    const std::vector<fakes::QhbSeen> seen = qhb->requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].authOk, true);
    struct Expect {
        int options;
        std::vector<std::string> names;
    };
    // 0x180 is 0x100 and 0x80 together, two bits that each add a name, hence two empty texts when
    // no array is given.
    const Expect expect[] = {{0x82, {"alpha", "beta", "extra"}}, {0x180, {"", ""}}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        std::string raw = seen[i].body;
        XDR xdrs;
        xdrmem_create(&xdrs, raw.data(), static_cast<unsigned>(raw.size()), XDR_DECODE);
        zqvAuth auth{};
        infoReq req{};
        ZQVHeader h = seen[i].hdr;
        ASSERT_TRUE(xdr_zqvAuth(&xdrs, &auth, &h));
        ASSERT_TRUE(xdr_infoReq(&xdrs, &req, &h));
        xdr_destroy(&xdrs);
        EXPECT_EQ(req.options, expect[i].options);
        for (size_t n = 0; n < expect[i].names.size(); ++n)
            EXPECT_STREQ(req.names[n], expect[i].names[n].c_str());
        if (i == 0) {
            EXPECT_NE(auth.options & 0x10, 0);  // marked not interactive
        }
        freeInfoReq(&req);
        xdr_freeWith_(xdr_zqvAuth, &auth, nullptr);
    }
}

TEST_F(BatchParamQueryTest, FailuresGiveNoRecord) {
    const std::string body = replyBody("params/reply_pairs.txt");
    struct Case {
        const char *what;
        fakes::QhbAction action;
        int err;
    };
    // Cutting 6 bytes off the end breaks the reply late, while 40 bytes end inside the fixed part.
    // Both have to give the same error and no partly filled record.
    const Case cases[] = {
        {"refused", fakes::replyWith(1), 1},
        {"truncated list", fakes::replyWith(0, body.substr(0, body.size() - 6)), ZJQE_XDR},
        {"fixed part only half there", fakes::replyWith(0, body.substr(0, 40)), ZJQE_XDR},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        qhb->script(fakes::QHB_BATCH_PARAMS, {c.action});
        // Cleared so that a code left from the case before cannot satisfy the check.
        zjqerrno = 0;
        EXPECT_EQ(zjq_getparams(nullptr, nullptr, 0), nullptr);
        EXPECT_EQ(zjqerrno, c.err);
    }
    // A count without names is refused before anything is sent.
    int count = 2;
    // The cases above already sent requests, so the count is compared with its value here and not
    // with zero.
    const int before = qhb->count(fakes::QHB_BATCH_PARAMS);
    EXPECT_EQ(zjq_getparams(nullptr, &count, 0), nullptr);
    EXPECT_EQ(zjqerrno, ZJQE_BAD_ARG);
    EXPECT_EQ(qhb->count(fakes::QHB_BATCH_PARAMS), before);
}

TEST_F(BatchParamQueryTest, BusyRepliesAreRetried) {
    // Two busy replies and then an answer, so a single call of the client makes three requests.
    qhb->script(fakes::QHB_BATCH_PARAMS,
                {fakes::replyWith(QHB_BUSY_QUERY), fakes::replyWith(QHB_BUSY_QUERY),
                 fakes::replyWith(0, replyBody("params/reply_pairs.txt"))});
    // Stderr is captured and dropped, so that output written there during the retries stays out of
    // the test log.
    testing::internal::CaptureStderr();
    batchParamRec *p = zjq_getparams(nullptr, nullptr, 0);
    testing::internal::GetCapturedStderr();
    ASSERT_NE(p, nullptr) << zjqerrno;
    EXPECT_EQ(zjqerrno, 0);
    EXPECT_EQ(p->TRACK_ELIGIBLE_PENDINFO, 1);
    EXPECT_EQ(qhb->count(fakes::QHB_BATCH_PARAMS), 3);
    // The pause grows with the retries: 1 after the first busy reply, 2 after the second.
    EXPECT_EQ(qhbtest::pauses(), (std::vector<int>{1, 2}));
}
