// Request 19 on the wire: golden bytes, the older peer's form, refusals, and
// the exchange with the test daemon.
#include "baselib/cluster/hxd_conf_req.h"

#include <gtest/gtest.h>
#include <rpc/xdr.h>

#include <cstring>
#include <string>
#include <vector>

#include "baselib/cluster/hxd_call.h"
#include "tests/baselib/cluster/hxd_call_fixture.h"

namespace {

std::vector<unsigned char> encode(confEnvFetch &rec, ZQVHeader *hdr) {
    std::vector<unsigned char> buf(512);
    XDR xdrs;
    xdrmem_create(&xdrs, reinterpret_cast<char *>(buf.data()), buf.size(), XDR_ENCODE);
    EXPECT_TRUE(xdr_confEnvFetch(&xdrs, &rec, hdr));
    buf.resize(xdr_getpos(&xdrs));
    xdr_destroy(&xdrs);
    return buf;
}

bool decodeConfReq(std::vector<unsigned char> bytes, confEnvFetch &rec, ZQVHeader *hdr) {
    XDR xdrs;
    xdrmem_create(&xdrs, reinterpret_cast<char *>(bytes.data()), bytes.size(), XDR_DECODE);
    bool ok = xdr_confEnvFetch(&xdrs, &rec, hdr);
    xdr_destroy(&xdrs);
    return ok;
}

const std::vector<unsigned char> kRequest = {
    0, 0, 0, 8, 'z', 'q', 'v', '.', 'c', 'o', 'n', 'f',  // file name
    0, 0, 0, 0,                                          // no content
    0, 0, 0, 0,                                          // no further texts
};

const std::vector<unsigned char> kReply = {
    0, 0, 0, 8, 'z', 'q', 'v', '.', 'c', 'o', 'n', 'f',  // file name
    0, 0, 0, 3,                                          // content length
    0, 0, 0, 3, 'A', '=', '1', 0,                        // content
    0, 0, 0, 1,                                          // one further text
    0, 0, 0, 2, 'x', 'y', 0,   0,                        // the text
};

TEST(ConfEnvFetch, RequestEncodesAsWrittenByHand) {
    confEnvFetch rec{};
    std::strcpy(rec.fileName, "zqv.conf");
    EXPECT_EQ(encode(rec, nullptr), kRequest);
}

TEST(ConfEnvFetch, ReplyDecodesContentAndTexts) {
    confEnvFetch rec{};
    ASSERT_TRUE(decodeConfReq(kReply, rec, nullptr));
    EXPECT_STREQ(rec.fileName, "zqv.conf");
    EXPECT_STREQ(rec.content, "A=1");
    ASSERT_EQ(rec.numTexts, 1);
    EXPECT_STREQ(rec.texts[0], "xy");
    EXPECT_EQ(encode(rec, nullptr), kReply);
    freeConfEnvFetch(&rec);
}

TEST(ConfEnvFetch, OlderPeerEndsAfterTheContent) {
    ZQVHeader old{};
    old.version = 17;
    std::vector<unsigned char> bytes(kReply.begin(), kReply.begin() + 24);
    confEnvFetch rec{};
    ASSERT_TRUE(decodeConfReq(bytes, rec, &old));
    EXPECT_STREQ(rec.content, "A=1");
    EXPECT_EQ(rec.numTexts, -1);
    EXPECT_EQ(rec.texts, nullptr);
    freeConfEnvFetch(&rec);
}

TEST(ConfEnvFetch, EveryTruncationAndAHugeCountAreRefused) {
    for (size_t cut = 0; cut < kReply.size(); ++cut) {
        confEnvFetch rec{};
        std::vector<unsigned char> bytes(kReply.begin(), kReply.begin() + cut);
        EXPECT_FALSE(decodeConfReq(bytes, rec, nullptr)) << "cut at " << cut;
        EXPECT_EQ(rec.content, nullptr);
        EXPECT_EQ(rec.texts, nullptr);
    }
    std::vector<unsigned char> huge = kReply;
    huge[24] = 0x7f;  // count of further texts far beyond the bytes left
    confEnvFetch rec{};
    EXPECT_FALSE(decodeConfReq(huge, rec, nullptr));
    EXPECT_EQ(rec.texts, nullptr);
}

}  // namespace

// ---- Against the test daemon ----

class ConfFetchDaemon : public HxdTest {};

TEST_F(ConfFetchDaemon, TheFileAskedForComesBackWithItsTexts) {
    std::string asked;
    hxd->setHandler(HXD_GET_CONF_ENV, [&asked](const fakes::HxdSeen &req, std::string &body) {
        ZQVHeader hdr{};
        hdr.version = req.version;
        confEnvFetch in{};
        std::vector<unsigned char> bytes(req.body.begin(), req.body.end());
        if (!decodeConfReq(bytes, in, &hdr))
            return 6;
        asked = in.fileName;
        freeConfEnvFetch(&in);
        confEnvFetch out{};
        std::strcpy(out.fileName, asked.c_str());
        char content[] = "ZQV_LOG_MASK=LOG_INFO\n";
        char text[] = "extra";
        char *texts[] = {text};
        out.content = content;
        out.numTexts = 1;
        out.texts = texts;
        std::vector<unsigned char> wire = encode(out, &hdr);
        body.assign(wire.begin(), wire.end());
        return 1;
    });
    confEnvFetch request{};
    std::strcpy(request.fileName, "zqv.conf");
    confEnvFetch reply{};
    ASSERT_EQ(callHxd_(HXD_GET_CONF_ENV, &request, xdr_confEnvFetch, &reply, xdr_confEnvFetch,
                       nullptr, 0, nullptr),
              0)
        << qwzerrno;
    EXPECT_EQ(asked, "zqv.conf");
    ASSERT_NE(reply.content, nullptr);
    EXPECT_STREQ(reply.content, "ZQV_LOG_MASK=LOG_INFO\n");
    ASSERT_EQ(reply.numTexts, 1);
    EXPECT_STREQ(reply.texts[0], "extra");
    freeConfEnvFetch(&reply);
}
