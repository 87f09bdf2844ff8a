// Tests of the accounting archive request against the test master daemon.
#include "batchlib/events/accounting_archive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "baselib/xdr/auth_xdr.h"
#include "baselib/xdr/xdr_blocks.h"
#include "tests/fakes/qhb_test_fixture.h"

class AccountingArchiveTest : public QhbTest {};

TEST_F(AccountingArchiveTest, SendsHeaderAndAuthenticationOnly) {
    qhb->script(QHB_ARCHIVE_ACCT, {fakes::replyWith(0)});
    zjqerrno = 99;
    EXPECT_EQ(zjq_archiveAcct(), 0);
    EXPECT_EQ(zjqerrno, 0);
    const std::vector<fakes::QhbSeen> seen = qhb->requests();
    ASSERT_EQ(seen.size(), 1u);
    const fakes::QhbSeen &req = seen[0];
    ASSERT_TRUE(req.authOk);

    // The body is one authentication record and nothing after it.
    std::string body = req.body;
    XDR in;
    xdrmem_create(&in, body.data(), static_cast<unsigned>(body.size()), XDR_DECODE);
    zqvAuth auth{};
    ZQVHeader hdr = req.hdr;
    ASSERT_TRUE(xdr_zqvAuth(&in, &auth, &hdr));
    EXPECT_EQ(xdr_getpos(&in), body.size());
    xdr_destroy(&in);
    xdr_freeWith_(xdr_zqvAuth, &auth, nullptr);

    // The plain header as written by hand: code 50, reference 0, version 34,
    // packet 0, the length of the authentication record, the flag word of a
    // current encoder.
    const std::size_t len = body.size();
    const unsigned char golden[16] = {0x00,
                                      0x32,
                                      0x00,
                                      0x00,
                                      0x22,
                                      0x00,
                                      0x00,
                                      0x00,
                                      static_cast<unsigned char>(len >> 24),
                                      static_cast<unsigned char>(len >> 16),
                                      static_cast<unsigned char>(len >> 8),
                                      static_cast<unsigned char>(len),
                                      0x40,
                                      0x00,
                                      0x00,
                                      0x00};
    ASSERT_EQ(req.head.size(), 16u);
    EXPECT_EQ(req.head, std::string(reinterpret_cast<const char *>(golden), sizeof golden));
}

TEST_F(AccountingArchiveTest, ReplyCodeIsTheResult) {
    struct {
        int code;
        int rc;
    } cases[] = {{0, 0}, {7, -1}, {-3, -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        qhb->script(QHB_ARCHIVE_ACCT, {fakes::replyWith(c.code)});
        EXPECT_EQ(zjq_archiveAcct(), c.rc);
        EXPECT_EQ(zjqerrno, c.code);
    }
}

TEST_F(AccountingArchiveTest, UnreachableMasterFails) {
    qhb->script(QHB_ARCHIVE_ACCT, {fakes::dropConnection()});
    zjqerrno = 0;
    EXPECT_EQ(zjq_archiveAcct(), -1);
    EXPECT_NE(zjqerrno, 0);
}
