// Port-range texts and the message-broker settings.
#include "baselib/runtime/net_settings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

TEST(PortRange, Texts) {
    const struct {
        const char *text;
        int low, high;
    } cases[] = {
        {"2000-3000", 2000, 3000}, {"2000-70000", 2000, 0}, {"x-3000", 7, 7},     {"2000", 7, 7},
        {"2000-", 7, 7},           {"-3000", 7, 7},         {"20 00-3000", 7, 7},
    };
    for (const auto &c : cases) {
        std::uint16_t lo = 7, hi = 7;
        parsePortRange(c.text, &lo, &hi);
        EXPECT_EQ(lo, c.low) << c.text;
        EXPECT_EQ(hi, c.high) << c.text;
    }
    std::uint16_t lo = 7, hi = 7;
    std::string longText = "1-" + std::string(600, '0') + "5";
    parsePortRange(longText.c_str(), &lo, &hi);
    EXPECT_EQ(lo, 7);
    parsePortRange(nullptr, &lo, &hi);
}

TEST(Broker, HostListWins) {
    char list[] = "mq1 mq2";
    char def[] = "mqdef";
    char **hosts = nullptr;
    int n = 0, port = 0;
    ASSERT_EQ(get_broker_info(list, def, "999", &hosts, &n, &port), 0);
    ASSERT_EQ(n, 2);
    EXPECT_STREQ(hosts[1], "mq2");
    EXPECT_EQ(port, 1883);
    free(hosts);
    char blank[] = "   ";
    EXPECT_EQ(get_broker_info(blank, def, nullptr, &hosts, &n, &port), -1);
}

TEST(Broker, DefaultHostAndPort) {
    char def[] = "mqdef";
    char **hosts = nullptr;
    int n = 0, port = 0;
    ASSERT_EQ(get_broker_info(nullptr, def, "2000", &hosts, &n, &port), 0);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(hosts[0], def);  // not copied
    EXPECT_EQ(port, 2000);
    free(hosts);
    ASSERT_EQ(get_broker_info(nullptr, def, nullptr, &hosts, &n, &port), 0);
    EXPECT_EQ(port, 1883);
    free(hosts);
    for (const char *bad : {"80", "65536", "abc", ""}) {
        EXPECT_EQ(get_broker_info(nullptr, def, bad, &hosts, &n, &port), -1) << bad;
    }
    EXPECT_EQ(get_broker_info(nullptr, nullptr, nullptr, &hosts, &n, &port), -1);
}

}  // namespace
