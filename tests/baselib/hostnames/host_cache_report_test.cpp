// Host-name cache maintenance and reports: the cache text, log records,
// address updates, names with ports, deletions and address-list copies.
#include "baselib/hostnames/host_cache_report.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "baselib/hostnames/host_cache_files.h"
#include "tests/baselib/hostnames/fake_resolver.h"
#include "tests/fakes/test_paths.h"

namespace {

const std::string hostsDir = fixturePath("comm");

void configureFixture() {
    fake::install();
    hostCacheSettings s = fake::settings(hostsDir.c_str(), true);
    ns_configure_(&s);
}

std::string cacheText(const char *name, int *length) {
    char *text = nullptr;
    *length = ns_getHostCacheStr(name, &text);
    std::string out = text != nullptr ? text : "";
    std::free(text);
    return out;
}

TEST(HostCacheReport, AllHostsText) {
    configureFixture();
    int length = 0;
    std::string text = cacheText("ALL_HOSTS", &length);
    ASSERT_EQ(text.rfind("KEY HOSTNAME OFFICIALNAME IP\n", 0), 0u) << text;
    EXPECT_EQ(length, static_cast<int>(text.size()));
    EXPECT_NE(text.find("\nweb2 web2 alpha 10.0.0.5\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nnode3 node3 node3 10.0.0.7\n"), std::string::npos) << text;
    // Two full names that share one short name give two lines.
    EXPECT_NE(text.find("\ngamma gamma gamma 10.0.0.8\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\ngamma gamma.other.site gamma 10.0.0.8\n"), std::string::npos) << text;
}

TEST(HostCacheReport, OneHostTextUsesTheShortKey) {
    configureFixture();
    int length = 0;
    EXPECT_EQ(cacheText("node1.dept.site", &length),
              "KEY HOSTNAME OFFICIALNAME IP\nnode1 node1 node1 10.0.0.7\n");
    EXPECT_EQ(cacheText("node9", &length), "");
    EXPECT_EQ(length, -1);
    EXPECT_TRUE(fake::logged("Cannot find <node9> in hosts cache inside ZQV daemons."));
    char *text = nullptr;
    EXPECT_EQ(ns_getHostCacheStr("", &text), -1);
    EXPECT_EQ(ns_getHostCacheStr("node1", nullptr), -1);
}

TEST(HostCacheReport, LargeCacheTextGrows) {
    fake::install();
    fake::TempDir dir;
    dir.write("hosts", "10.2.0.1 n[1-500]\n");
    hostCacheSettings s = fake::settings(dir.path.c_str(), true);
    ns_configure_(&s);
    int length = 0;
    std::string text = cacheText("ALL_HOSTS", &length);
    EXPECT_EQ(length, static_cast<int>(text.size()));
    EXPECT_NE(text.find("\nn500 n500 n500 10.2.0.1\n"), std::string::npos);
    EXPECT_NE(text.find("\nn1 n1 n1 10.2.0.1\n"), std::string::npos);
}

TEST(HostCacheReport, LogRecords) {
    fake::install();
    ns_setLogCallback_(fake::logCapture);
    EXPECT_EQ(ns_logHostCache("ALL_HOSTS", ""), -1);
    EXPECT_TRUE(fake::logged("HTAB_NUM_ELEMENTS = 0. There is no entry in host cache."));

    configureFixture();
    fake::logLines().clear();
    ASSERT_EQ(ns_logHostCache("gamma.other.site", ""), 0);
    // One record for the key, although it holds two entries.
    ASSERT_EQ(fake::logLines().size(), 2u);
    EXPECT_EQ(fake::logLines()[0], "3 Host cache information for host gamma:");
    EXPECT_EQ(fake::logLines()[1].rfind("3 Key:gamma Host name:gamma IP:10.0.0.8 Update time:", 0),
              0u);
    EXPECT_EQ(ns_logHostCache("nowhere", ""), -1);
    EXPECT_EQ(ns_logHostCache("", ""), -1);

    fake::TempDir dir;
    ASSERT_EQ(ns_logHostCache("ALL_HOSTS", dir.file("cache.log").c_str()), 0);
    std::ifstream in(dir.file("cache.log"));
    std::stringstream ss;
    ss << in.rdbuf();
    std::string file = ss.str();
    EXPECT_EQ(file.find("Host cache information for all hosts:\n"),
              file.rfind("Host cache information for all hosts:\n"));
    EXPECT_NE(file.find("Key:web2 Host name:alpha IP:10.0.0.5 Update time:"), std::string::npos);
}

TEST(HostCacheReport, AddressUpdate) {
    configureFixture();
    sockaddr_storage same = fake::v4("10.0.0.7", 99);
    EXPECT_EQ(ns_updAddrInfoByName("node2", fake::sa(same)), 0);
    sockaddr_storage moved = fake::v4("10.7.7.7", 99);
    EXPECT_EQ(ns_updAddrInfoByName("node2.dept.site", fake::sa(moved)), 1);
    addrinfo *ai = ns_getAddrinfoByName_("node2");
    ASSERT_NE(ai, nullptr);
    char buf[64];
    EXPECT_STREQ(sockaddr_ntop(ai->ai_addr, buf, sizeof buf, 1), "10.7.7.7");
    EXPECT_STREQ(ai->ai_canonname, "node2");
    EXPECT_EQ(ai->ai_next, nullptr);
    ns_freeAddrinfo_(ai);
    EXPECT_EQ(ns_updAddrInfoByName("ghost", fake::sa(moved)), -1);
    EXPECT_EQ(ns_updAddrInfoByName(nullptr, fake::sa(moved)), -1);
}

TEST(HostCacheReport, NameWithPort) {
    configureFixture();
    struct Case {
        int port;
        const char *name;
    };
    const Case cases[] = {{6878, "node1"}, {7000, "node1:7000"}};
    for (const Case &c : cases) {
        sockaddr_storage a = fake::v4("10.0.0.7", c.port);
        addrinfo *ai = ns_gethostbyport_(fake::sa(a), nullptr, htons(6878));
        ASSERT_NE(ai, nullptr);
        EXPECT_STREQ(ai->ai_canonname, c.name);
        ns_freeAddrinfo_(ai);
    }
    sockaddr_storage a = fake::v4("10.0.0.7", 6878);
    std::uint16_t recordPort = 7001;
    addrinfo *ai = ns_gethostbyport_(fake::sa(a), &recordPort, htons(6878));
    ASSERT_NE(ai, nullptr);
    EXPECT_STREQ(ai->ai_canonname, "node1:7001");
    ns_freeAddrinfo_(ai);
    a = fake::v4("192.168.99.1", 1);
    EXPECT_EQ(ns_gethostbyport_(fake::sa(a), nullptr, htons(6878)), nullptr);
}

TEST(HostCacheReport, SetAndDelete) {
    configureFixture();
    sockaddr_storage a = fake::v4("10.3.3.3");
    addrinfo entry{};
    entry.ai_family = AF_INET;
    entry.ai_addrlen = sizeof(sockaddr_in);
    entry.ai_addr = reinterpret_cast<sockaddr *>(&a);
    char canon[] = "Set.Dept.Site";
    entry.ai_canonname = canon;
    addrinfo *ai = ns_setHostEntry_(&entry);
    ASSERT_NE(ai, nullptr);
    EXPECT_STREQ(ai->ai_canonname, "set");
    ns_freeAddrinfo_(ai);
    EXPECT_EQ(fake::firstAddr("set"), "10.3.3.3");
    EXPECT_EQ(fake::forwardCalls(), 0);

    ns_deleteEntryByName_("set");
    EXPECT_EQ(fake::firstAddr("set"), "(null)");
    EXPECT_EQ(fake::forwardCalls(), 1);
    ns_deleteEntryByName_("never-there");
}

TEST(HostCacheReport, StatusRefreshInDhcpEnvironment) {
    fake::install();
    static int calls;
    calls = 0;
    ns_setStatusCallback_([](const char *host, int) {
        calls++;
        return host == nullptr ? 0 : 4;
    });
    hostCacheSettings s = fake::settings(hostsDir.c_str(), true);
    s.dhcpEnv = "y";
    s.positiveTtl = "100";
    ns_configure_(&s);
    fake::clock() += 101;
    calls = 0;
    ns_updateCache();
    EXPECT_GT(calls, 1);
    hEnt *e = h_getEnt_(&hostLayer_().nameCache, "node1");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(static_cast<cacheEnt *>(e->data)->array[0]->status, 4);
    ns_setStatusCallback_(nullptr);
}

TEST(HostCacheServices, CopiesAndTexts) {
    fake::install();
    int failed = 1;
    EXPECT_EQ(dupAddrinfo(nullptr, &failed), nullptr);
    EXPECT_EQ(failed, 0);

    sockaddr_storage a = fake::v4("10.4.4.4", 80), b = fake::v4("10.4.4.5", 81);
    addrinfo second{};
    second.ai_family = AF_INET;
    second.ai_addrlen = sizeof(sockaddr_in);
    second.ai_addr = reinterpret_cast<sockaddr *>(&b);
    addrinfo first = second;
    first.ai_addr = reinterpret_cast<sockaddr *>(&a);
    char canon[] = "four";
    first.ai_canonname = canon;
    first.ai_next = &second;
    addrinfo *copy = dupAddrinfo(&first, &failed);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(failed, 0);
    EXPECT_STREQ(copy->ai_canonname, "four");
    EXPECT_NE(copy->ai_addr, first.ai_addr);
    ASSERT_NE(copy->ai_next, nullptr);
    EXPECT_EQ(compareSockAddr_(copy->ai_next->ai_addr, second.ai_addr), 0);
    EXPECT_EQ(copy->ai_next->ai_canonname, nullptr);
    EXPECT_EQ(copy->ai_next->ai_next, nullptr);
    ns_freeAddrinfo_(copy);

    std::size_t size = 4;
    char *text = static_cast<char *>(std::calloc(1, size));
    text = stringCat(text, "abc", 3, &size);
    text = stringCat(text, "defghij", 4, &size);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "abcdefg");
    EXPECT_GE(size, 8u);
    EXPECT_EQ(stringCat(text, nullptr, 1, &size), nullptr);  // frees the text
    EXPECT_EQ(stringCat(nullptr, "x", 1, &size), nullptr);

    EXPECT_EQ(charInSet_('b', "abc"), 1);
    EXPECT_EQ(charInSet_('z', "abc"), 0);
}

TEST(HostCacheServices, ThreadSlotsArePerThread) {
    fake::install();
    ns_setLastError_(7);
    int other = -1;
    std::thread t([&] {
        other = ns_getLastError_();
        ns_setLastError_(9);
    });
    t.join();
    EXPECT_EQ(other, 0);
    EXPECT_EQ(ns_getLastError_(), 7);
}

TEST(HostCacheServices, OldNameAfterRemapping) {
    fake::install();
    hostCacheSettings s = fake::settings(nullptr, true);
    ns_configure_(&s);
    initializeHostCache();
    sockaddr_storage a = fake::v4("10.6.6.6");
    putNameInAddrCache(fake::sa(a), "first", NS_SRC_RESOLVER);
    putNameInAddrCache(fake::sa(a), "second", NS_SRC_RESOLVER);
    char buf[32] = "";
    EXPECT_EQ(getOldNameByAddr_(fake::sa(a), buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "first");
    sockaddr_storage u{};
    u.ss_family = AF_UNIX;
    EXPECT_EQ(getOldNameByAddr_(fake::sa(u), buf, sizeof buf), -1);
}

}  // namespace
