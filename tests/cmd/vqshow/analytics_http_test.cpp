// The analytics HTTPS client against the local HTTPS test service: the
// answers it keeps, the scroll body, the certificate check and the debug
// trace.
#include "cmd/vqshow/output/analytics_http.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <string>

#include "batchlib/events/event_service.h"
#include "tests/cmd/vqshow/display_test_util.h"
#include "tests/fakes/http_service.h"

using fakes::HttpService;

TEST(PostJsonRequest, AnswersOnlyForStatus200) {
    HttpService service(HttpService::Scheme::Https);
    ASSERT_TRUE(service.listening());
    service.setRoute("/energy", {200, {}, "{\"energy\":5}"});
    service.setRoute("/broken", {500, {}, "oops"});
    setenv("ZQV_TEST_CA_BUNDLE", HttpService::caBundlePath().c_str(), 1);
    std::string body = "{\"query\":{\"match\":1}}";
    vtgRequestBody = body.data();

    std::string url = service.baseUrl() + "/energy";
    vtgRequestUrl = url.data();
    long len = -1;
    char *reply = postJsonRequest(&len, nullptr);
    ASSERT_NE(reply, nullptr);
    EXPECT_STREQ(reply, "{\"energy\":5}");
    EXPECT_EQ(len, 12);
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

    // Without the test authority the certificate is refused.
    unsetenv("ZQV_TEST_CA_BUNDLE");
    vtgRequestUrl = url.data();
    EXPECT_EQ(postJsonRequest(&len, nullptr), nullptr);
    EXPECT_EQ(service.requests().size(), 3u);

    vtgRequestUrl = nullptr;
    EXPECT_EQ(postJsonRequest(&len, nullptr), nullptr);
    vtgRequestBody = nullptr;
}

TEST(PostJsonRequest, DebugPrintsRequestAndResponse) {
    HttpService service(HttpService::Scheme::Https);
    service.setRoute("/io", {200, {}, "R"});
    setenv("ZQV_TEST_CA_BUNDLE", HttpService::caBundlePath().c_str(), 1);
    std::string body = "{}", url = service.baseUrl() + "/io";
    vtgRequestBody = body.data();
    vtgRequestUrl = url.data();
    setDisplay(&DisplayOptions::debugVtgFlag, 1);
    long len = 0;
    testing::internal::CaptureStderr();
    char *reply = postJsonRequest(&len, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Request:\n" + url + "\n{}\nResponse:\nR\n");
    std::free(reply);
    setDisplay(&DisplayOptions::debugVtgFlag, 0);
    vtgRequestBody = vtgRequestUrl = nullptr;
}
