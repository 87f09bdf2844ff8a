// The analytics HTTPS client against the local HTTPS test service: the
// answers it keeps, the scroll body, the certificate check with the user's
// trusted authorities, and the debug trace.
#include "cmd/vqshow/output/analytics_http.h"

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "batchlib/events/event_service.h"
#include "tests/cmd/vqshow/output/display_test_util.h"
#include "tests/fakes/http_service.h"

using fakes::HttpService;

// Points postJsonRequest at a local HTTPS service and checks both what the caller gets back and
// what the service recorded. The URL and body reach the client through the globals vtgRequestUrl
// and vtgRequestBody, which borrow the storage of strings local to each test, so the tests set
// them before a call and clear them before those strings die. Trust comes from the process
// environment, SSL_CERT_FILE and SSL_CERT_DIR, which the tests change between calls.
TEST(PostJsonRequest, AnswersOnlyForStatus200) {
    HttpService service(HttpService::Scheme::Https);
    ASSERT_TRUE(service.listening());
    service.setRoute("/energy", {200, {}, "{\"energy\":5}"});
    service.setRoute("/broken", {500, {}, "oops"});
    setenv("SSL_CERT_FILE", HttpService::caBundlePath().c_str(), 1);
    std::string body = "{\"query\":{\"match\":1}}";
    vtgRequestBody = body.data();

    std::string url = service.baseUrl() + "/energy";
    vtgRequestUrl = url.data();
    // Starting at -1 shows that the call itself writes the length: 12 for the reply text, without
    // its terminating null, and 0 for the 500 answer further down.
    long len = -1;
    char *reply = postJsonRequest(&len, nullptr);
    ASSERT_NE(reply, nullptr);
    EXPECT_STREQ(reply, "{\"energy\":5}");
    EXPECT_EQ(len, 12);
    // The caller owns the reply and releases it with free.
    std::free(reply);
    auto reqs = service.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].header("Content-Type"), "application/json");
    EXPECT_EQ(reqs[0].body, body);

    // With a scroll id the body carries it after the second '{'.
    reply = postJsonRequest(&len, "S1");
    std::free(reply);
    ASSERT_EQ(service.requests().size(), 2u);
    EXPECT_EQ(service.requests()[1].body, "{\"query\":{\n\t\t\"scroll_id\":\t\"S1\",\"match\":1}}");

    std::string broken = service.baseUrl() + "/broken";
    vtgRequestUrl = broken.data();
    EXPECT_EQ(postJsonRequest(&len, nullptr), nullptr);
    EXPECT_EQ(len, 0);

    // Without the service's authority the certificate is refused.
    unsetenv("SSL_CERT_FILE");
    vtgRequestUrl = url.data();
    EXPECT_EQ(postJsonRequest(&len, nullptr), nullptr);
    // Two requests to /energy and one to /broken make three; the refused connection adds none, so
    // the body was not delivered.
    EXPECT_EQ(service.requests().size(), 3u);

    vtgRequestUrl = nullptr;
    EXPECT_EQ(postJsonRequest(&len, nullptr), nullptr);
    vtgRequestBody = nullptr;
}

TEST(PostJsonRequest, DebugPrintsRequestAndResponse) {
    HttpService service(HttpService::Scheme::Https);
    service.setRoute("/io", {200, {}, "R"});
    setenv("SSL_CERT_FILE", HttpService::caBundlePath().c_str(), 1);
    std::string body = "{}", url = service.baseUrl() + "/io";
    vtgRequestBody = body.data();
    vtgRequestUrl = url.data();
    setDisplay(&DisplayOptions::debugVtgFlag, 1);
    long len = 0;
    // Capture starts after the setup, so the exact comparison covers just what the call prints.
    testing::internal::CaptureStderr();
    char *reply = postJsonRequest(&len, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Request:\n" + url + "\n{}\nResponse:\nR\n");
    std::free(reply);
    // The display options are shared by the whole process; a flag left on would add trace output
    // to later calls.
    setDisplay(&DisplayOptions::debugVtgFlag, 0);
    vtgRequestBody = vtgRequestUrl = nullptr;
}

// A hashed directory (as OpenSSL looks certificates up) holding the test
// authority; removed with the object.
struct HashedCaDir {
    // Stays empty when no directory could be made, which the destructor and the test both check.
    std::string path;
    HashedCaDir() {
        // mkdtemp overwrites the six X's in place, so this must be a writable array.
        char tmpl[] = "/tmp/cadirXXXXXX";
        if (mkdtemp(tmpl) == nullptr)
            return;
        // Set before the certificate is read, so the early return below still leaves a directory
        // the destructor removes.
        path = tmpl;
        FILE *f = std::fopen(HttpService::caBundlePath().c_str(), "r");
        X509 *ca = f ? PEM_read_X509(f, nullptr, nullptr, nullptr) : nullptr;
        if (f)
            std::fclose(f);
        if (ca == nullptr)
            return;
        char name[32];
        // The lookup name is the subject hash as eight hex digits plus a sequence number: a hash
        // of 0x1a2b gives "00001a2b.0".
        std::snprintf(name, sizeof name, "%08lx.0", X509_subject_name_hash(ca));
        X509_free(ca);
        std::filesystem::copy_file(HttpService::caBundlePath(), path + "/" + name);
    }
    ~HashedCaDir() {
        if (!path.empty())
            std::filesystem::remove_all(path);
    }
};

// The service is trusted only through the user's own certificate settings;
// a setting that names no authority of the service leaves the check on.
TEST(PostJsonRequest, TrustFollowsTheUsersCertificateSettings) {
    HttpService service(HttpService::Scheme::Https);
    // Without a listening service the untrusted cases would pass merely because nothing answered.
    ASSERT_TRUE(service.listening());
    service.setRoute("/energy", {200, {}, "{}"});
    HashedCaDir caDir;
    ASSERT_FALSE(caDir.path.empty());
    // Named strings, because the case table keeps their c_str() pointers through the loop.
    const std::string ca = HttpService::caBundlePath();
    const std::string missing = caDir.path + "/none.pem";
    struct Case {
        const char *name;
        const char *file;  // SSL_CERT_FILE, null: unset
        const char *dir;   // SSL_CERT_DIR, null: unset
        bool trusted;
    } cases[] = {
        {"neither set", nullptr, nullptr, false},
        {"bundle file", ca.c_str(), nullptr, true},
        {"hashed directory", nullptr, caDir.path.c_str(), true},
        {"empty values", "", "", false},
        {"bundle that cannot be read", missing.c_str(), nullptr, false},
    };
    std::string body = "{}", url = service.baseUrl() + "/energy";
    vtgRequestBody = body.data();
    vtgRequestUrl = url.data();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both variables are set or removed for each case, so no setting carries over from the
        // case before.
        for (const auto &[name, value] :
             {std::pair{"SSL_CERT_FILE", c.file}, {"SSL_CERT_DIR", c.dir}}) {
            if (value != nullptr)
                setenv(name, value, 1);
            else
                unsetenv(name);
        }
        // The service's record grows across cases, so each one is measured from its own starting
        // count.
        const std::size_t before = service.requests().size();
        long len = -1;
        char *reply = postJsonRequest(&len, nullptr);
        EXPECT_EQ(reply != nullptr, c.trusted);
        EXPECT_EQ(service.requests().size(), before + (c.trusted ? 1 : 0));
        std::free(reply);
    }
    unsetenv("SSL_CERT_FILE");
    unsetenv("SSL_CERT_DIR");
    vtgRequestBody = vtgRequestUrl = nullptr;
}
