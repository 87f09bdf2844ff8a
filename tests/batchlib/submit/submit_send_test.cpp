// Tests of the exchange of one submission: the request buffer's size, the
// digest's framed text around the exchange, and the reply.
#include "batchlib/submit/submit_send.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "baselib/xdr/auth_xdr.h"
#include "baselib/xdr/header.h"
#include "batchlib/transport/init.h"
#include "tests/batchlib/submit/submit_wire_fixture.h"
#include "tests/fakes/qhb_test_fixture.h"

namespace {

bool_t wireBody(XDR *xdrs, void *body, ZQVHeader *hdr) {
    return xdr_submitReq(xdrs, static_cast<submitReq *>(body), hdr);
}

// Encodes the request into a buffer of exactly the size the exchange gives it.
bool encodesInItsBuffer(submitReq *wire, zqvAuth *auth) {
    const int size = xdrsize_submitReq(wire) + xdrsize_submitReqExtra(wire) + xdrsize_zqvAuth(auth);
    std::vector<char> buf(static_cast<std::size_t>(size));
    XDR xdrs;
    xdrmem_create(&xdrs, buf.data(), static_cast<unsigned>(size), XDR_ENCODE);
    ZQVHeader hdr{};
    initZQVHeader(&hdr);
    hdr.opcode = QHB_SUBMIT_JOB;
    const int ok = xdr_encodeMsg(&xdrs, wire, &hdr, wireBody, 0, auth);
    xdr_destroy(&xdrs);
    return ok != 0;
}

TEST(SubmitBuffer, EveryTextLengthFitsTheRequestBuffer) {
    zqvAuth auth{};
    std::strcpy(auth.username, "ann");
    // Each remainder modulo 4 for short, medium and long-list texts, every
    // text at once at the worst remainder, and mixtures of them.
    const std::vector<std::vector<std::size_t>> tables = {
        {0},
        {1},
        {2},
        {3},
        {4},
        {5},
        {6},
        {7},
        {57},
        {58},
        {59},
        {60},
        {61},
        {62},
        {253},
        {254},
        {255},
        {256},
        {257},
        {258},
        {259},
        {1021},
        {1022},
        {1023},
        {1024},
        {1, 2, 3, 4},
        {2, 6, 10, 14},
        {255, 1, 254, 2},
    };
    for (const auto &lengths : tables) {
        SCOPED_TRACE(::testing::PrintToString(lengths));
        WireFixture f(lengths);
        EXPECT_TRUE(encodesInItsBuffer(&f.wire, &auth));
    }
}

class SubmitSend : public QhbTest {
  protected:
    void SetUp() override {
        QhbTest::SetUp();
        std::strcpy(auth.username, "ann");
        wire.wire.extsched = own;
        commIntegrityCheck = 1;
    }
    void TearDown() override {
        commIntegrityCheck = 0;
        std::free(reply.errorText);
        QhbTest::TearDown();
    }

    WireFixture wire{{3}};
    char own[8] = "own";
    zqvAuth auth{};
    submitJobReply reply{};
};

TEST_F(SubmitSend, RequestKeepsItsOwnExternalSchedulerTextOnEveryWayOut) {
    qhb->script(fakes::QHB_SUBMIT,
                {fakes::replyWith(0, fakes::submitReplyBody(77, "normal", "ok", 0)),
                 fakes::dropConnection(), fakes::replyWith(229)});
    setenv("ZJQ_NTRIES", "1", 1);
    EXPECT_EQ(send_batch(&wire.wire, nullptr, &reply, &auth), 77);
    EXPECT_EQ(wire.wire.extsched, own);
    EXPECT_STREQ(reply.queue, "normal");
    EXPECT_STREQ(reply.errorText, "ok");
    std::free(reply.errorText);
    reply.errorText = nullptr;
    EXPECT_EQ(send_batch(&wire.wire, nullptr, &reply, &auth), -1);
    EXPECT_EQ(wire.wire.extsched, own);
    EXPECT_EQ(send_batch(&wire.wire, nullptr, &reply, &auth), -1);
    EXPECT_EQ(zjqerrno, 229);
    EXPECT_EQ(wire.wire.extsched, own);
    unsetenv("ZJQ_NTRIES");
    const std::vector<fakes::QhbSeen> seen = qhb->requests();
    ASSERT_FALSE(seen.empty());
    fakes::SubmitSeen first(seen[0]);
    ASSERT_TRUE(first.ok);
    EXPECT_EQ(first.extschedSent.rfind("3|own|32|", 0), 0u);
    EXPECT_TRUE(first.digestMatch);
    EXPECT_EQ(first.ownExtsched, "own");
}

TEST_F(SubmitSend, RequestThatDoesNotEncodeFailsBeforeTheExchange) {
    // A host specification longer than its wire form holds cannot be encoded.
    std::string longSpec(80, 's');
    wire.wire.hostSpec = longSpec.data();
    EXPECT_EQ(send_batch(&wire.wire, nullptr, &reply, &auth), -1);
    EXPECT_EQ(zjqerrno, 61);
    EXPECT_EQ(wire.wire.extsched, own);
    EXPECT_EQ(qhb->count(fakes::QHB_SUBMIT), 0);
}

TEST_F(SubmitSend, RefusalFillsTheReplyFromItsBodyOrWithEmptyValues) {
    // A refusal without a body still leaves a reply the driver can print:
    // job ID 0, item 0, an empty queue and an empty allocated text.
    const struct {
        const char *name;
        fakes::QhbAction answer;
        int code;
        const char *text;
        int item;
        const char *queue;
    } cases[] = {
        {"with a body", fakes::replyWith(229, fakes::submitReplyBody(0, "", "q", 30)), 229, "q", 30,
         ""},
        {"without a body", fakes::replyWith(746), 746, "", 0, ""},
    };
    setenv("ZJQ_NTRIES", "1", 1);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        qhb->script(fakes::QHB_SUBMIT, {c.answer});
        std::free(reply.errorText);
        reply = submitJobReply{nullptr, 5, nullptr, 99};
        EXPECT_EQ(send_batch(&wire.wire, nullptr, &reply, &auth), -1);
        EXPECT_EQ(zjqerrno, c.code);
        EXPECT_EQ(reply.jobId, 0);
        ASSERT_NE(reply.errorText, nullptr);
        EXPECT_STREQ(reply.errorText, c.text);
        EXPECT_EQ(reply.errorItem, c.item);
        ASSERT_NE(reply.queue, nullptr);
        EXPECT_STREQ(reply.queue, c.queue);
    }
    unsetenv("ZJQ_NTRIES");
}

}  // namespace
