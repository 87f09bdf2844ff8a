// Tests of the request digest and its framed option text.
#include "batchlib/submit/request_digest.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "baselib/xdr/auth_xdr.h"
#include "batchlib/codec/submit_xdr.h"
#include "winlib/crypto.h"

namespace {

std::string take(char *buf, int len) {
    std::string s = buf != nullptr ? std::string(buf, static_cast<std::size_t>(len)) : "";
    std::free(buf);
    return s;
}

TEST(RequestDigest, RequestTextIsTheMembersInOrderAndTheAskedHosts) {
    submitReq req{};
    char job[] = "J", queue[] = "Q", cmd[] = "C", lic[] = "L", app[] = "APP", ext[] = "EXT",
         h1[] = "h1", h2[] = "h2";
    char *hosts[] = {h1, h2};
    req.jobName = job;
    req.queue = queue;
    req.command = cmd;
    req.licenseProject = lic;
    req.app = app;       // behind licenseProject: not part of it
    req.extsched = ext;  // never part of it
    char *buf = nullptr;
    int len = 0;
    ASSERT_EQ(md5StrSubmitReq(&req, &buf, &len), 0);
    EXPECT_EQ(take(buf, len), "JQCL");
    req.numAskedHosts = 2;
    req.askedHosts = hosts;
    ASSERT_EQ(md5StrSubmitReq(&req, &buf, &len), 0);
    EXPECT_EQ(take(buf, len), "JQCLh1h2");
}

TEST(RequestDigest, AuthenticationTextCarriesDataOnlyForKindsTwoAndThree) {
    zqvAuth auth{};
    auth.uid = 501;
    auth.gid = 20;
    std::strcpy(auth.username, "ann");
    char data[] = "XYZ";
    auth.data = data;
    auth.len = 3;
    const struct {
        int kind;
        const char *text;
    } cases[] = {{0, "50120ann3"},
                 {1, "50120ann3"},
                 {2, "50120ann3XYZ"},
                 {3, "50120ann3XYZ"},
                 {4, "50120ann3"}};
    for (const auto &c : cases) {
        auth.kind = static_cast<zqvAuthKind>(c.kind);
        char *buf = nullptr;
        int len = 0;
        ASSERT_EQ(md5sfAuthData(&auth, &buf, &len), 0);
        EXPECT_EQ(take(buf, len), c.text) << c.kind;
    }
}

TEST(RequestDigest, DigestIsMd5OfTheFourPartsAndTheFrameHoldsIt) {
    zqvAuth auth{};
    auth.uid = 7;
    std::strcpy(auth.username, "u");
    char digest[33];
    ASSERT_EQ(genDigest("REQ", 3, &auth, 1700000000, digest), 0);
    unsigned char key[DIGEST_KEY_LEN];
    getRequestDigestKey(key);
    std::string input =
        std::string("REQ") + "70u0" + "1700000000" + std::string(reinterpret_cast<char *>(key), 16);
    MD5_CTX ctx;
    MD5Init(&ctx);
    MD5Update(&ctx, reinterpret_cast<const unsigned char *>(input.data()),
              static_cast<std::uint32_t>(input.size()));
    unsigned char md[16];
    MD5Final(md, &ctx);
    char hex[33];
    bytesToHex(md, 16, hex);
    EXPECT_STREQ(digest, hex);
    EXPECT_EQ(std::strlen(hex), 32u);

    char *framed = getNewExtsched("", digest, 1700000000);
    EXPECT_EQ(std::string(framed), std::string("0||32|") + digest + "|10|1700000000");
    std::free(framed);
    framed = getNewExtsched("abc", digest, 5);
    EXPECT_EQ(std::string(framed), std::string("3|abc|32|") + digest + "|1|5");
    std::free(framed);
    const unsigned char bytes[] = {0x00, 0xab, 0xff};
    bytesToHex(bytes, 3, hex);
    EXPECT_STREQ(hex, "00abff");
}

TEST(RequestDigest, KeyFileMustBeThereUsersAndPrivate) {
    char tmpl[] = "/tmp/digestkeyXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl, file = dir + "/key", link = dir + "/link";
    std::ofstream(file) << "00112233445566778899AABBCCDDEEFF\n";
    chmod(file.c_str(), 0600);
    unsigned char key[DIGEST_KEY_LEN] = {};
    ASSERT_EQ(loadRequestDigestKey(file.c_str(), key), 0);
    EXPECT_EQ(key[0], 0x00);
    EXPECT_EQ(key[10], 0xaa);
    EXPECT_EQ(key[15], 0xff);
    ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
    EXPECT_EQ(loadRequestDigestKey(link.c_str(), key), -1);
    chmod(file.c_str(), 0620);
    EXPECT_EQ(loadRequestDigestKey(file.c_str(), key), -1);
    for (const char *text :
         {"0011", "zz112233445566778899aabbccddeeff", "00112233445566778899aabbccddeeff extra"}) {
        std::ofstream(file) << text;
        chmod(file.c_str(), 0600);
        EXPECT_EQ(loadRequestDigestKey(file.c_str(), key), -1) << text;
    }
    EXPECT_EQ(loadRequestDigestKey((dir + "/none").c_str(), key), -1);
    // The setting falls back to the built-in key when its file is unusable.
    unsigned char builtIn[DIGEST_KEY_LEN], fallback[DIGEST_KEY_LEN];
    unsetenv(DIGEST_KEY_FILE_ENV);
    getRequestDigestKey(builtIn);
    setenv(DIGEST_KEY_FILE_ENV, (dir + "/none").c_str(), 1);
    getRequestDigestKey(fallback);
    unsetenv(DIGEST_KEY_FILE_ENV);
    EXPECT_EQ(std::memcmp(builtIn, fallback, DIGEST_KEY_LEN), 0);
    std::filesystem::remove_all(dir);
}

}  // namespace
