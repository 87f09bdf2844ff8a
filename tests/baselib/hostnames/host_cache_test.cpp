// Host-name cache: answers from the hosts file with the cache on and off,
// unification, negative caching, lifetimes and reverse lookups.
#include "baselib/hostnames/host_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "baselib/hostnames/host_cache_files.h"
#include "baselib/hostnames/host_cache_report.h"
#include "baselib/runtime/log_class.h"
#include "tests/baselib/hostnames/fake_resolver.h"
#include "tests/fakes/test_paths.h"

namespace {

const std::string cacheHostsDir = fixturePath("comm");

struct ModeCase {
    const char *name;
    const char *officialCacheOn;
    const char *officialCacheOff;
    const char *addr;
};

// The same hosts file answers differently with the cache on and off: with
// the cache on each range name is its own official name, with it off the
// line's first name is.
const ModeCase modeCases[] = {
    {"web2", "alpha", "alpha", "10.0.0.5"},
    {"al", "alpha", "alpha", "10.0.0.5"},
    {"ALPHA", "alpha", "alpha", "10.0.0.5"},
    {"node2", "node2", "node1", "10.0.0.7"},
    {"node3.dept.site", "node3", "node1", "10.0.0.7"},
    {"hostA.Dept.SITE", "hosta", "hosta", "10.0.0.9"},
    {"gamma.other.site", "gamma", "gamma", "10.0.0.8"},
    {"node4", "(null)", "(null)", "(null)"},
    {"badhost", "(null)", "(null)", "(null)"},
};

void checkModes(bool cacheOn) {
    for (const ModeCase &c : modeCases) {
        fake::install();
        hostCacheSettings s = fake::settings(cacheHostsDir.c_str(), cacheOn);
        ns_configure_(&s);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fake::official(c.name), cacheOn ? c.officialCacheOn : c.officialCacheOff);
        EXPECT_EQ(fake::firstAddr(c.name), c.addr);
        // Names of the hosts file never reach the resolver.
        EXPECT_EQ(fake::forwardCalls() > 0, std::string(c.addr) == "(null)");
    }
}

TEST(HostCacheOn, HostsFileNamesAndRanges) {
    checkModes(true);
}

TEST(HostCacheOff, HostsFileNamesAndRanges) {
    checkModes(false);
}

TEST(HostCacheOff, HostsFileHitIsNotStored) {
    fake::install();
    hostCacheSettings s = fake::settings(cacheHostsDir.c_str(), false);
    ns_configure_(&s);
    EXPECT_EQ(fake::official("node2"), "node1");
    EXPECT_TRUE(h_tabEmpty_(&hostLayer_().nameCache));
}

TEST(HostCacheOn, UnknownHostIsCachedNegativeForSixtySeconds) {
    fake::install();
    hostCacheSettings s = fake::settings(cacheHostsDir.c_str(), true);
    ns_configure_(&s);
    EXPECT_EQ(fake::official("ghost"), "(null)");
    EXPECT_EQ(ns_getLastError_(), EAI_NONAME);
    fake::clock() += 59;
    EXPECT_EQ(fake::official("ghost"), "(null)");
    EXPECT_EQ(ns_getLastError_(), EAI_NONAME);
    EXPECT_EQ(fake::forwardCalls(), 1);
    fake::clock() += 2;
    EXPECT_EQ(fake::official("ghost"), "(null)");
    EXPECT_EQ(fake::forwardCalls(), 2);
}

TEST(HostCacheOn, ResolverAnswerStaysUntilRefresh) {
    fake::install();
    fake::forward()["far"] = {"Far.Dept.Site", {"192.168.4.4"}};
    hostCacheSettings s = fake::settings(cacheHostsDir.c_str(), true);
    ns_configure_(&s);
    EXPECT_EQ(fake::official("far"), "far");
    fake::clock() += 200000;  // older than the positive lifetime
    EXPECT_EQ(fake::official("FAR"), "far");
    EXPECT_EQ(fake::forwardCalls(), 1);

    fake::forward()["far"] = {"far", {"192.168.4.5"}};
    addrinfo *ai = ns_refreshEntryByName_("far");
    ASSERT_NE(ai, nullptr);
    char text[64];
    EXPECT_STREQ(sockaddr_ntop(ai->ai_addr, text, sizeof text, 0), "192.168.4.5");
    ns_freeAddrinfo_(ai);
    EXPECT_EQ(fake::forwardCalls(), 2);
    EXPECT_EQ(fake::firstAddr("far"), "192.168.4.5");
    EXPECT_EQ(fake::forwardCalls(), 2);

    // A hosts-file entry is still answered from the cache on a refresh.
    ai = ns_refreshEntryByName_("web1");
    ASSERT_NE(ai, nullptr);
    EXPECT_STREQ(ai->ai_canonname, "alpha");
    ns_freeAddrinfo_(ai);
    EXPECT_EQ(fake::forwardCalls(), 2);
}

TEST(HostCacheOn, LifetimeSettings) {
    struct Case {
        const char *pttl;
        int expected;
    };
    const Case cases[] = {{"300", 300}, {"abc", 300}, {"-5", 300}, {nullptr, 86400}, {"0", 0}};
    fake::install();
    for (const Case &c : cases) {
        hostCacheSettings s = fake::settings(cacheHostsDir.c_str(), true);
        s.positiveTtl = c.pttl;
        ns_configure_(&s);
        EXPECT_EQ(hostLayer_().positiveTtl, c.expected) << (c.pttl ? c.pttl : "null");
    }
    // A positive lifetime of 0 disables caching of answers and misses alike.
    fake::forward()["far"] = {"far", {"192.168.4.4"}};
    fake::official("far");
    fake::official("far");
    fake::official("ghost");
    fake::official("ghost");
    EXPECT_EQ(fake::forwardCalls(), 4);
}

TEST(HostCacheNames, Unification) {
    struct Case {
        const char *name;
        const char *unified;
    };
    const Case cases[] = {
        {"hostA.Dept.SITE", "hosta"},
        {"node1.LAB.site", "node1"},
        {"node1.dept.other", "node1.dept.other"},
        {"hostdept.site", "host"},
        {"dept.site", "dept.site"},
        {"PLAIN", "plain"},
    };
    fake::install();
    ASSERT_EQ(ns_setStripDomainList_("dept.site:lab.site"), 1);
    for (const Case &c : cases) {
        char *u = unifyOfficialName(c.name);
        ASSERT_NE(u, nullptr);
        EXPECT_STREQ(u, c.unified) << c.name;
        std::free(u);
    }
}

TEST(HostCacheNames, StripListPacking) {
    fake::install();
    ASSERT_EQ(ns_setStripDomainList_("::site-a:::site-b::"), 1);
    unsigned char *p = ns_getStripDomain_();
    ASSERT_NE(p, nullptr);
    const unsigned char expected[] = "\6site-a\6site-b";
    EXPECT_EQ(std::memcmp(p, expected, sizeof expected), 0);
    std::free(p);

    // An entry too long for its length byte is left out; the others stay.
    std::string longEntry(128, 'x');
    ASSERT_EQ(ns_setStripDomainList_((longEntry + ":lab").c_str()), 1);
    p = ns_getStripDomain_();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::memcmp(p, "\3lab", 5), 0);
    std::free(p);
}

TEST(HostCacheNames, EqualHostName) {
    struct Case {
        const char *a;
        const char *b;
        int equal;
    };
    const Case cases[] = {
        {"hosta", "HOSTA", 1},
        {"host", "host.", 1},
        {"", "a", 0},
        {"hostA", "HOSTA.dept.site", 1},
        {"hostA.x", "hostA.y", 0},
        {"hostA", "hostAB", 0},
        {nullptr, "a", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(equalHostName_(c.a, c.b), c.equal)
            << (c.a ? c.a : "null") << " / " << (c.b ? c.b : "null");
}

TEST(HostCacheOn, SameHostThroughOfficialNames) {
    fake::install();
    hostCacheSettings s = fake::settings(cacheHostsDir.c_str(), true);
    ns_configure_(&s);
    EXPECT_EQ(isSameHost_("web3", "al"), 1);
    EXPECT_EQ(isSameHost_("web3", "node1"), 0);
    EXPECT_EQ(isSameHost_("ghost", "ghost2"), 0);
}

TEST(HostCacheLocal, VirtualHostNameIsReturnedUnchanged) {
    fake::install();
    setenv("VIRTUAL_HOSTNAME", "Virtual.Dept.Site", 1);
    EXPECT_STREQ(qwz_getmyhostname2(), "Virtual.Dept.Site");
    unsetenv("VIRTUAL_HOSTNAME");
    ns_setMyHostName_(1, "override");
    EXPECT_STREQ(qwz_getmyhostname2(), "override");
}

TEST(HostCacheLocal, LocalNameResolvedOnce) {
    fake::install();
    unsetenv("VIRTUAL_HOSTNAME");
    fake::forward()["myhost"] = {"MyHost.dept.site", {"10.0.0.99"}};
    hostCacheSettings s = fake::settings(cacheHostsDir.c_str(), true);
    ns_configure_(&s);
    EXPECT_STREQ(qwz_getmyhostname2(), "myhost");
    EXPECT_STREQ(qwz_getmyhostname2(), "myhost");
    EXPECT_EQ(fake::forwardCalls(), 1);
}

TEST(HostCacheNames, NoLookupModeCopiesTheName) {
    fake::install();
    ns_setNoLookup_();
    char buf[4];
    EXPECT_STREQ(ns_getHostNameByName_("alpha", buf, sizeof buf), "alp");
    EXPECT_EQ(fake::forwardCalls(), 0);
    EXPECT_EQ(ns_getHostNameByName_("", buf, sizeof buf), nullptr);
    EXPECT_EQ(ns_getHostNameByName_("alpha", buf, 0), nullptr);
}

TEST(HostCacheOn, ReverseLookups) {
    fake::install();
    fake::reverse()["192.168.7.7"] = "Seven.Dept.Site";
    fake::forward()["seven"] = {"seven", {"192.168.7.7"}};
    hostCacheSettings s = fake::settings(cacheHostsDir.c_str(), true);
    ns_configure_(&s);
    char buf[256];
    struct Case {
        const char *addr;
        const char *name;
    };
    const Case cases[] = {{"10.0.0.7", "node1"}, {"10.0.0.5", "alpha"}, {"192.168.7.7", "seven"}};
    for (const Case &c : cases) {
        sockaddr_storage a = fake::v4(c.addr, 6878);
        EXPECT_STREQ(ns_getHostNameBySockaddr_(fake::sa(a), buf, sizeof buf), c.name) << c.addr;
    }
    // The resolver answer is kept: a second lookup does not ask again.
    int calls = fake::reverseCalls();
    sockaddr_storage a = fake::v4("192.168.7.7");
    EXPECT_STREQ(ns_getHostNameBySockaddr_(fake::sa(a), buf, sizeof buf), "seven");
    EXPECT_EQ(fake::reverseCalls(), calls);
    // A mapped IPv6 address reaches the IPv4 entry.
    sockaddr_storage m = fake::v6("::ffff:10.0.0.7");
    EXPECT_STREQ(ns_getHostNameBySockaddr_(fake::sa(m), buf, sizeof buf), "node1");

    // The name of one address of a host already looked up keeps the host's
    // whole answer: every address, in the resolver's order.
    fake::forward()["multi"] = {"multi", {"192.168.1.1", "192.168.2.2"}};
    fake::reverse()["192.168.2.2"] = "multi";
    EXPECT_EQ(fake::firstAddr("multi"), "192.168.1.1");
    sockaddr_storage second = fake::v4("192.168.2.2");
    EXPECT_STREQ(ns_getHostNameBySockaddr_(fake::sa(second), buf, sizeof buf), "multi");
    addrinfo *all = ns_getAddrinfoByName_("multi");
    ASSERT_NE(all, nullptr);
    ASSERT_NE(all->ai_next, nullptr);
    char text[64];
    EXPECT_STREQ(sockaddr_ntop(all->ai_next->ai_addr, text, sizeof text, 0), "192.168.2.2");
    EXPECT_EQ(all->ai_next->ai_next, nullptr);
    ns_freeAddrinfo_(all);
    EXPECT_EQ(fake::firstAddr("multi"), "192.168.1.1");
}

// A lifetime of 0 keeps no address entry: for answers with the positive
// one, for misses with the negative one.
TEST(HostCacheOn, ReverseLookupWithZeroLifetimesKeepsNoAddressEntry) {
    struct Case {
        const char *positiveTtl, *negativeTtl;
        const char *addr;
        const char *name;  // null: no answer
    };
    const Case cases[] = {
        {"0", "60", "192.168.7.7", "seven"},
        {"300", "0", "192.168.9.9", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.addr);
        fake::install();
        fake::reverse()["192.168.7.7"] = "Seven.Dept.Site";
        fake::forward()["seven"] = {"seven", {"192.168.7.7"}};
        hostCacheSettings s = fake::settings(cacheHostsDir.c_str(), true);
        s.positiveTtl = c.positiveTtl;
        s.negativeTtl = c.negativeTtl;
        ns_configure_(&s);
        char buf[256];
        sockaddr_storage a = fake::v4(c.addr);
        const char *got = ns_getHostNameBySockaddr_(fake::sa(a), buf, sizeof buf);
        EXPECT_STREQ(got, c.name);
        EXPECT_EQ(hostLayer_().addrCache.count, 0);
        const int calls = fake::reverseCalls();
        ns_getHostNameBySockaddr_(fake::sa(a), buf, sizeof buf);
        EXPECT_EQ(fake::reverseCalls(), calls + 1);
    }
}

// In a DHCP environment an entry without status bits is asked again every
// time; when the resolver then fails, the stored name still answers.
TEST(HostCacheOn, DhcpEntryIsAskedAgainAndFallsBackToItsName) {
    fake::install();
    ns_setStatusCallback_(nullptr);
    fake::reverse()["192.168.7.7"] = "Seven.Dept.Site";
    fake::forward()["seven"] = {"seven", {"192.168.7.7"}};
    hostCacheSettings s = fake::settings(cacheHostsDir.c_str(), true);
    s.dhcpEnv = "y";
    ns_configure_(&s);
    char buf[256];
    sockaddr_storage a = fake::v4("192.168.7.7");
    EXPECT_STREQ(ns_getHostNameBySockaddr_(fake::sa(a), buf, sizeof buf), "seven");
    const int calls = fake::reverseCalls();
    fake::reverse().erase("192.168.7.7");
    EXPECT_STREQ(ns_getHostNameBySockaddr_(fake::sa(a), buf, sizeof buf), "seven");
    EXPECT_EQ(fake::reverseCalls(), calls + 1);
}

TEST(HostCacheOn, FailedReverseLookupStoresOnlyTheAddressEntry) {
    fake::install();
    hostCacheSettings s = fake::settings(nullptr, true);
    ns_configure_(&s);
    char buf[256];
    sockaddr_storage a = fake::v4("192.168.9.9");
    EXPECT_EQ(ns_getHostNameBySockaddr_(fake::sa(a), buf, sizeof buf), nullptr);
    EXPECT_EQ(ns_getHostNameBySockaddr_(fake::sa(a), buf, sizeof buf), nullptr);
    EXPECT_EQ(fake::reverseCalls(), 1);
    EXPECT_TRUE(h_tabEmpty_(&hostLayer_().nameCache));
    EXPECT_EQ(hostLayer_().addrCache.count, 1);
}

// The lookup without cache reads the hosts file as the cache-off lookup
// does (a line's first name is official) and asks the resolver each time.
TEST(HostCacheOn, NoCacheLookupReadsTheFileOrAsksTheResolverEveryTime) {
    fake::install();
    fake::forward()["far"] = {"Far.Dept.Site", {"192.168.4.4"}};
    hostCacheSettings s = fake::settings(cacheHostsDir.c_str(), true);
    ns_configure_(&s);
    char buf[64];
    struct Case {
        const char *name;
        const char *official;  // null: not found
    } cases[] = {{"node2", "node1"},
                 {"hostA.Dept.SITE", "hosta"},
                 {"far", "far"},
                 {"far", "far"},
                 {"ghost", nullptr}};
    for (const Case &c : cases)
        EXPECT_STREQ(ns_getHostNameByNameNoCache_(c.name, buf, sizeof buf), c.official) << c.name;
    EXPECT_EQ(fake::forwardCalls(), 3);
    char small[3];
    EXPECT_STREQ(ns_getHostNameByNameNoCache_("gamma", small, sizeof small), "ga");
    // The cached lookup still answers each range name as its own host.
    EXPECT_EQ(fake::official("node2"), "node2");
    EXPECT_EQ(ns_isKnownHost_("node3"), 1);
    EXPECT_EQ(ns_isKnownHost_("ghost"), 0);
}

// The address keys of the address cache: an IPv4 address as the unsigned
// number its four bytes make in memory, an IPv6 address byte by byte (the
// last four of a mapped one), nothing for another family.
TEST(HostCacheNames, AddressKeys) {
    struct Case {
        sockaddr_storage addr;
        const char *key;
    } cases[] = {
        {fake::v4("10.0.0.1"), ""},
        {fake::v6("::ffff:10.0.0.1"), "_ADDR_=10 0 0 1"},
        {fake::v6("2001:db8::1"), "_ADDR_=32 1 13 184 0 0 0 0 0 0 0 0 0 0 0 1"},
    };
    std::uint32_t word;
    std::memcpy(&word, "\x0a\x00\x00\x01", 4);
    const std::string v4Key = "_ADDR_=" + std::to_string(word);
    cases[0].key = v4Key.c_str();
    for (const Case &c : cases) EXPECT_STREQ(addrCacheKey_(fake::sa(c.addr)), c.key) << c.key;
    sockaddr_storage other{};
    other.ss_family = AF_UNIX;
    EXPECT_STREQ(addrCacheKey_(fake::sa(other)), "");
}

TEST(HostCacheOn, LoopbackAddressIsTheLocalHost) {
    fake::install();
    setenv("VIRTUAL_HOSTNAME", "me", 1);
    char buf[64];
    sockaddr_storage a = fake::v4("127.0.0.1");
    EXPECT_STREQ(ns_getHostNameBySockaddr_(fake::sa(a), buf, sizeof buf), "me");
    unsetenv("VIRTUAL_HOSTNAME");
    EXPECT_EQ(fake::reverseCalls(), 0);
}

TEST(HostCacheOn, TraceLinesGoToTheCallback) {
    fake::install();
    hostCacheSettings s = fake::settings(cacheHostsDir.c_str(), true);
    s.logClassMask = static_cast<int>(LC_TRACE | LC_COMM);
    ns_configure_(&s);
    fake::official("ghost");
    EXPECT_TRUE(fake::logged("7 ns_getAddrinfoByNameEx_: entering...for ghost"));
    EXPECT_TRUE(fake::logged("failed to get address for host ghost"));
    ns_setLogCallback_(nullptr);
    fake::logLines().clear();
    fake::official("ghost2");
    EXPECT_TRUE(fake::logLines().empty());
}

}  // namespace

namespace {

TEST(HostCacheOn, HostNetFilterPrefersItsNetwork) {
    struct Case {
        const char *filter;
        const char *first;
        const char *configError;
    };
    const Case cases[] = {
        {"192.168.0.0/16", "192.168.5.5", nullptr},
        {nullptr, "10.1.0.1", nullptr},
        {"10.1/16", "10.1.0.1", "ZAN_PREFERRED_IP_MASK is malformed/not valid"},
    };
    for (const Case &c : cases) {
        fake::install();
        fake::TempDir dir;
        dir.write("hosts", "10.1.0.1 multi\n192.168.5.5 multi\n");
        hostCacheSettings s = fake::settings(dir.path.c_str(), true);
        s.hostNetFilter = c.filter;
        ns_configure_(&s);
        SCOPED_TRACE(c.filter != nullptr ? c.filter : "no filter");
        EXPECT_EQ(fake::firstAddr("multi"), c.first);
        EXPECT_EQ(fake::official("multi"), "multi");
        const char *err = ns_getConfigError_();
        EXPECT_EQ(err != nullptr ? std::string(err) : "", c.configError ? c.configError : "");
    }
}

}  // namespace

namespace {

TEST(HostCacheLock, RecursiveAndSharedByThreads) {
    fake::install();
    hostCacheSettings s = fake::settings(cacheHostsDir.c_str(), true);
    ns_configure_(&s);
    ns_lock_();
    ns_lock_();  // the holder may enter again
    std::atomic<bool> done{false};
    std::thread other([&] {
        EXPECT_EQ(fake::official("web1"), "alpha");
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(done.load());                    // waits while this thread holds the lock
    EXPECT_EQ(fake::official("node1"), "node1");  // nested lookups under the lock
    ns_unlock_();
    ns_unlock_();
    other.join();
    EXPECT_TRUE(done.load());

    std::vector<std::thread> workers;
    for (int t = 0; t < 4; t++)
        workers.emplace_back([] {
            for (int i = 0; i < 200; i++) {
                EXPECT_EQ(fake::official(i % 2 ? "web2" : "node3"), i % 2 ? "alpha" : "node3");
            }
        });
    for (std::thread &w : workers) w.join();
}

}  // namespace
