// Socket addresses: kinds, ports, comparisons, texts and IPv4-mapped forms.
#include "baselib/hostnames/sock_addr.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "tests/baselib/hostnames/fake_resolver.h"
#include "winlib/win_error.h"

namespace {

using fake::sa;
using fake::v4;
using fake::v6;

std::string ntop(const sockaddr_storage &s, int size, int withPort) {
    char buf[128];
    const char *r = sockaddr_ntop(sa(s), buf, size, withPort);
    return r != nullptr ? r : "(null)";
}

TEST(SockAddrText, Ntop) {
    struct Case {
        sockaddr_storage addr;
        int size;
        int withPort;
        const char *text;
    };
    const Case cases[] = {
        {v4("192.168.1.5", 0), 64, 1, "192.168.1.5"},
        {v4("192.168.1.5", 6878), 64, 1, "192.168.1.5:6878"},
        {v4("192.168.1.5", 6878), 64, 0, "192.168.1.5"},
        {v6("2001:db8::1", 6878), 64, 1, "2001:db8::1:6878"},
        {v6("2001:db8::1", 0), 64, 1, "2001:db8::1"},
        // Too small for the port suffix: the address alone.
        {v4("192.168.1.5", 6878), 14, 1, "192.168.1.5"},
        {v4("192.168.1.5", 6878), 17, 1, "192.168.1.5:6878"},
        // Too small for the address itself.
        {v4("192.168.1.5", 0), 11, 1, "(null)"},
        {v4("192.168.1.5", 0), 0, 1, "(null)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ntop(c.addr, c.size, c.withPort), c.text) << c.text << " size " << c.size;

    sockaddr_storage unix{};
    unix.ss_family = AF_UNIX;
    EXPECT_EQ(ntop(unix, 64, 1), "(null)");
    char buf[8];
    EXPECT_EQ(sockaddr_ntop(nullptr, buf, sizeof buf, 1), nullptr);
    EXPECT_EQ(sockaddr_ntop(sa(v4("1.2.3.4")), nullptr, 8, 1), nullptr);
}

TEST(SockAddrText, PtonFollowsTheDualStackSwitch) {
    sockaddr_storage s;
    setDualStack_(0);
    EXPECT_EQ(sockaddr_pton(&s, "10.1.2.3"), 0);
    EXPECT_EQ(s.ss_family, AF_INET);
    EXPECT_EQ(sockaddr_pton(&s, "fe80::1"), -1);
    EXPECT_EQ(sockaddr_pton(&s, "10.1.2"), -1);
    EXPECT_EQ(sockaddr_pton(nullptr, "10.1.2.3"), -1);
    EXPECT_EQ(sockaddr_pton(&s, nullptr), -1);
    setDualStack_(1);
    EXPECT_EQ(sockaddr_pton(&s, "fe80::1"), 0);
    EXPECT_EQ(s.ss_family, AF_INET6);
    setDualStack_(0);

    EXPECT_EQ(textToSockAddr_(AF_INET, "bad", &s), -1);
    EXPECT_EQ(errno, win::WSAEINVAL);
    EXPECT_EQ(isIPv4Text_("1.2.3.4"), 1);
    EXPECT_EQ(isIPv4Text_("::1"), 0);
    EXPECT_EQ(isIPv6Text_("::1"), 1);
    EXPECT_EQ(isIPv6Text_(nullptr), 0);
}

TEST(SockAddrKinds, LoopbackAndAny) {
    struct Case {
        sockaddr_storage addr;
        int kind;
        int is;
    };
    const Case cases[] = {
        {v4("127.0.0.1"), SOCKADDR_LOOPBACK, 1},
        {v4("127.0.0.2"), SOCKADDR_LOOPBACK, 0},
        {v6("::1"), SOCKADDR_LOOPBACK, 1},
        {v6("::ffff:127.0.0.1"), SOCKADDR_LOOPBACK, 1},
        {v6("::ffff:127.0.0.2"), SOCKADDR_LOOPBACK, 0},
        {v4("0.0.0.0"), SOCKADDR_ANY, 1},
        {v6("::"), SOCKADDR_ANY, 1},
        {v4("10.0.0.1"), SOCKADDR_ANY, 0},
        {v4("127.0.0.1"), 3, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isSockAddrType_(sa(c.addr), c.kind), c.is) << ntop(c.addr, 64, 0);

    sockaddr_storage s = v4("10.1.1.1", 80);
    ASSERT_EQ(setSockAddrType_(reinterpret_cast<sockaddr *>(&s), SOCKADDR_LOOPBACK), 0);
    EXPECT_EQ(ntop(s, 64, 1), "127.0.0.1:80");
    s = v6("2001:db8::5", 80);
    ASSERT_EQ(setSockAddrType_(reinterpret_cast<sockaddr *>(&s), SOCKADDR_ANY), 0);
    EXPECT_EQ(ntop(s, 64, 1), ":::80");
    EXPECT_EQ(setSockAddrType_(reinterpret_cast<sockaddr *>(&s), 5), -1);
}

TEST(SockAddrPorts, LengthsAndPorts) {
    sockaddr_storage a = v4("10.0.0.1", 80), b = v6("::1", 80), u{};
    u.ss_family = AF_UNIX;
    EXPECT_EQ(getSockAddrLen_(sa(a)), 16);
    EXPECT_EQ(getSockAddrLen_(sa(b)), 28);
    EXPECT_EQ(getSockAddrLen_(sa(u)), -1);
    EXPECT_EQ(getSockAddrPort_(sa(a)), htons(80));
    EXPECT_EQ(getSockAddrPort_(nullptr), -1);
    EXPECT_EQ(setSockAddrPort_(reinterpret_cast<sockaddr *>(&a), htons(81)), 0);
    EXPECT_EQ(ntop(a, 64, 1), "10.0.0.1:81");
    EXPECT_EQ(setSockAddrPort_(reinterpret_cast<sockaddr *>(&a), -1), -1);
    EXPECT_EQ(setSockAddrPort_(reinterpret_cast<sockaddr *>(&u), 1), -1);
    sockaddr_storage c = v4("10.0.0.2", 81);
    EXPECT_EQ(compareSockAddrPort_(sa(a), sa(c)), 0);
    EXPECT_EQ(compareSockAddrPort_(sa(a), sa(v4("10.0.0.1", 82))), 1);
    EXPECT_EQ(compareSockAddrPort_(sa(a), sa(b)), -1);
}

TEST(SockAddrCompare, OrderAndMapped) {
    struct Case {
        sockaddr_storage a;
        sockaddr_storage b;
        int plain;
        int mapped;
    };
    const Case cases[] = {
        {v4("10.0.0.1", 1), v4("10.0.0.1", 2), 0, 0},
        {v4("10.0.0.1"), v4("10.0.0.2"), -1, -1},
        // Bytes compare unsigned: 200 is above 10.
        {v4("200.0.0.1"), v4("10.0.0.1"), 1, 1},
        {v6("::ffff:10.0.0.1"), v4("10.0.0.1"), -1, 0},
        {v4("10.0.0.1"), v6("::ffff:10.0.0.1"), -1, 0},
        {v6("2001:db8::1"), v6("2001:db8::2"), -1, -1},
        {v6("2001:db8::2"), v6("2001:db8::1"), 1, 1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(compareSockAddr_(sa(c.a), sa(c.b)), c.plain) << ntop(c.a, 64, 0);
        EXPECT_EQ(compareSockAddrMapped_(sa(c.a), sa(c.b)), c.mapped) << ntop(c.a, 64, 0);
    }
    EXPECT_EQ(compareSockAddr_(nullptr, sa(cases[0].a)), -1);
}

TEST(SockAddrMapped, RoundTrip) {
    sockaddr_storage in = v4("10.1.2.3", 80);
    sockaddr_in6 out;
    ASSERT_EQ(toV4Mapped_(sa(in), &out), 0);
    sockaddr_storage mapped{};
    std::memcpy(&mapped, &out, sizeof out);
    EXPECT_EQ(ntop(mapped, 64, 1), "::ffff:10.1.2.3:80");
    EXPECT_EQ(mappedIPv4Part_(sa(mapped)), 0x0a010203u);
    const sockaddr *back = fromV4Mapped_(sa(mapped));
    ASSERT_NE(back, nullptr);
    char buf[64];
    EXPECT_STREQ(sockaddr_ntop(back, buf, sizeof buf, 1), "10.1.2.3:80");
    const sockaddr *st = toV4MappedStatic_(sa(in));
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(compareSockAddr_(st, sa(mapped)), 0);
    EXPECT_EQ(toV4Mapped_(sa(mapped), &out), -1);
    EXPECT_EQ(toV4MappedStatic_(sa(mapped)), nullptr);
    EXPECT_EQ(fromV4Mapped_(sa(in)), nullptr);
    EXPECT_EQ(mappedIPv4Part_(sa(in)), 0u);
}

TEST(SockAddrClasses, GlobalIPv6) {
    struct Case {
        const char *text;
        int global;
    };
    const Case cases[] = {
        {"fe80::1", 0},    {"fec0::1", 0},         {"ff02::1", 0},     {"::1", 0}, {"::", 0},
        {"::10.0.0.1", 0}, {"::ffff:10.0.0.1", 0}, {"2001:db8::1", 1}, {"::2", 0}, {"::0.0.1.0", 1},
    };
    for (const Case &c : cases) EXPECT_EQ(isGlobalIPv6_(sa(v6(c.text))), c.global) << c.text;
    EXPECT_EQ(isGlobalIPv6_(sa(v4("8.8.8.8"))), 0);
    EXPECT_EQ(isGlobalIPv6_(nullptr), 0);
}

TEST(SockAddrAvailability, IPv6NeedsDualStack) {
    fake::install();
    setDualStack_(0);
    EXPECT_EQ(isIPv6Available_(), 0);
    EXPECT_EQ(fake::forwardCalls(), 0);
    int v4ok = isIPv4Available_();
    EXPECT_TRUE(v4ok == 1 || v4ok == 0);
    EXPECT_EQ(isIPv4Available_(), v4ok);
}

TEST(SockAddrLookup, FamilyFollowsDualStack) {
    static int askedFamily;
    static const ResolverOps ops = {
        [](const char *, const char *service, const addrinfo *hints, addrinfo **res) {
            askedFamily = hints->ai_family;
            *res = nullptr;
            return service != nullptr && std::string(service) == "80" ? 0 : EAI_SERVICE;
        },
        fake::freeaddrinfo,
        fake::getnameinfo,
        fake::gethostbyaddr,
        fake::gethostname,
        fake::now};
    setResolverOps(&ops);
    addrinfo *out = nullptr;
    setDualStack_(0);
    EXPECT_EQ(getAddrinfo_("h", 80, 0, AF_UNSPEC, SOCK_STREAM, &out), 0);
    EXPECT_EQ(askedFamily, AF_INET);
    setDualStack_(1);
    EXPECT_EQ(getAddrinfo_("h", -1, 0, AF_UNSPEC, SOCK_STREAM, &out), EAI_SERVICE);
    EXPECT_EQ(askedFamily, AF_UNSPEC);
    setDualStack_(0);
    setResolverOps(nullptr);
}

}  // namespace
