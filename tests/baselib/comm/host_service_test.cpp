// Tests of the older host-name service: the slot cache with its lifetimes and
// DHCP mode, the hosts file and its hash cache, the host network filter, and
// the small services (ports from "host:port", peer texts, domain cutting).
#include "baselib/comm/host_service.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "baselib/conf/params.h"
#include "baselib/hostnames/resolver.h"
#include "winlib/qwz_errno.h"

namespace {

// ---- a resolver that knows a few names, counts its lookups, and a clock ----

std::map<std::string, std::vector<std::string>> knownHosts;
int forwardLookups = 0;
// Starts at an arbitrary time and moves only when a test adds to it, so lifetimes of a day are
// crossed without waiting.
std::time_t clockNow = 1000000;
std::string reverseName;  // the name the reverse lookup gives, "" for none
// The storage behind the fake reverse answer. There is one set of it, so each answer overwrites
// the one before.
in_addr reverseAddr;
hostent reverseEnt;
char *reverseAliases[1] = {nullptr};
char *reverseAddrs[2] = {nullptr, nullptr};

// Numeric texts go to the system resolver and are not counted, so forwardLookups shows only real
// name lookups. A name missing from knownHosts gives EAI_NONAME, after it has been counted.
int fakeGetaddrinfo(const char *node, const char *service, const addrinfo *hints, addrinfo **res) {
    if (hints != nullptr && (hints->ai_flags & AI_NUMERICHOST) != 0)
        return systemResolverOps().getaddrinfo(node, service, hints, res);
    ++forwardLookups;
    auto it = node != nullptr ? knownHosts.find(node) : knownHosts.end();
    if (it == knownHosts.end())
        return EAI_NONAME;
    addrinfo h{};
    h.ai_family = AF_INET;
    // With one socket type asked for, the system resolver gives one node per address instead of
    // one for each type.
    h.ai_socktype = SOCK_STREAM;
    h.ai_flags = AI_NUMERICHOST;
    addrinfo *head = nullptr;
    // tail points to the null link at the end of the list. Each conversion writes its node there
    // and tail then moves past it, so the addresses keep the order they have in knownHosts.
    addrinfo **tail = &head;
    for (const std::string &a : it->second) {
        if (systemResolverOps().getaddrinfo(a.c_str(), nullptr, &h, tail) != 0)
            break;
        while (*tail != nullptr) tail = &(*tail)->ai_next;
    }
    *res = head;
    return 0;
}

// Answers any IPv4 address with reverseName and echoes the asked address as the only one; the
// second element of reverseAddrs stays null and ends the list.
hostent *fakeGethostbyaddr(const void *addr, socklen_t len, int type) {
    if (reverseName.empty() || len != 4 || type != AF_INET)
        return nullptr;
    std::memcpy(&reverseAddr, addr, 4);
    reverseAddrs[0] = reinterpret_cast<char *>(&reverseAddr);
    // Points into reverseName itself, so changing that string also changes or invalidates an
    // answer given earlier.
    reverseEnt.h_name = reverseName.data();
    reverseEnt.h_aliases = reverseAliases;
    reverseEnt.h_addrtype = AF_INET;
    reverseEnt.h_length = 4;
    reverseEnt.h_addr_list = reverseAddrs;
    return &reverseEnt;
}

int fakeGethostname(char *name, std::size_t len) {
    std::snprintf(name, len, "%s", "myhost");
    return 0;
}

std::time_t fakeNow() {
    return clockNow;
}

in_addr addr(const char *text) {
    in_addr a;
    inet_pton(AF_INET, text, &a);
    return a;
}

// Takes the four raw bytes of an address in network order, as h_addr_list holds them, not a
// character string.
std::string text(const char *bytes) {
    char buf[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, bytes, buf, sizeof buf);
    return buf;
}

// A null list and a list that starts with null both give an empty vector, so comparing vectors
// also checks where the list ends.
std::vector<std::string> addrs(char *const *list) {
    std::vector<std::string> out;
    for (; list != nullptr && *list != nullptr; ++list) out.push_back(text(*list));
    return out;
}

// A configuration directory with zqv.conf and a hosts file; the fake
// resolver and clock stand in for the system.
class HostService : public ::testing::Test {
  protected:
    std::string dir;

    void SetUp() override {
        // mkdtemp writes the chosen name into its argument, so this must be a writable array and
        // not a pointer to a literal.
        char tmpl[] = "/tmp/hostsvcXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        // Starting from a copy of the system functions leaves those not replaced below working as
        // usual.
        ResolverOps ops = systemResolverOps();
        ops.getaddrinfo = fakeGetaddrinfo;
        ops.gethostbyaddr = fakeGethostbyaddr;
        ops.gethostname = fakeGethostname;
        ops.now = fakeNow;
        setResolverOps(&ops);
        // Tests below set these variables, and a process keeps them after the test that set them.
        unsetenv("DISABLE_HNAME_SERVER");
        unsetenv("VIRTUAL_HOSTNAME");
    }

    void TearDown() override {
        setResolverOps(nullptr);
        std::filesystem::remove_all(dir);
    }

    // Writes the files and loads the base environment.
    void start(const std::string &hosts, const std::string &extraConf = "") {
        // The temporary streams close at the end of their statements, so both files are complete
        // on disk before initenv_ reads the configuration.
        std::ofstream(dir + "/zqv.conf")
            << "ZQV_CONFDIR=" << dir << "\nZQV_SERVERDIR=" << dir << "\nZQV_ENABLE_ZAN=n\n"
            << extraConf;
        std::ofstream(dir + "/hosts") << hosts;
        setenv("ZQV_ENVDIR", dir.c_str(), 1);
        ASSERT_EQ(initenv_(nullptr, nullptr), 0);
    }
};

// The id is added to the port for 0 to 3, so "h:6881" with id 2 gives 6883. In "h:1:2" the number
// after the first colon counts: 1 plus id 1 gives 2. Missing, non-numeric and overflowing ports
// give -1.
TEST(HostServiceText, TakesPortsFromHostAndPortTexts) {
    struct Case {
        const char *text;
        int id;
        int expected;
    } cases[] = {
        {"h:6881", 2, 6883}, {"h:6881", 0, 6881}, {"h:6881", 1, 6882},
        {"h:6881", 3, 6884}, {"h:6881", 7, 6881},  // an invalid id adds nothing
        {"h6881", 0, -1},    {"h:", 0, -1},       {"h:abc", 0, -1},
        {nullptr, 0, -1},    {"h:1:2", 1, 2},     {"h:99999999999999999999", 0, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Getportbyhost_(c.text, c.id), c.expected) << (c.text ? c.text : "(null)");
    std::string longPort = "h:" + std::string(500, '7');
    EXPECT_EQ(Getportbyhost_(longPort.c_str(), 0), -1);
}

TEST(HostServiceText, CutsDomainsAndFormatsPeers) {
    struct Case {
        const char *in;
        const char *out;
    } cases[] = {{"alpha.example.com", "alpha"}, {"alpha", "alpha"}, {".x", ""}, {"", ""}};
    for (const Case &c : cases) {
        // cutDomain_ shortens the text in place, so it needs a writable copy. The std::string
        // keeps its old size, which is why the comparison goes through c_str.
        std::string s = c.in;
        cutDomain_(s.data());
        EXPECT_STREQ(s.c_str(), c.out) << c.in;
    }
    cutDomain_(nullptr);

    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_port = htons(6881);
    sin.sin_addr = addr("10.1.2.3");
    EXPECT_STREQ(sockAddrText_(&sin), "10.1.2.3:6881");
    // The longest text an IPv4 peer can give: 15 characters of address, a colon and 5 digits.
    sin.sin_addr = addr("255.255.255.255");
    sin.sin_port = htons(65535);
    EXPECT_STREQ(sockAddrText_(&sin), "255.255.255.255:65535");
    EXPECT_STREQ(sockAddrText_(nullptr), "");
}

TEST_F(HostService, HostsFileLinesBecomeOneHashEntryPerHost) {
    start(
        "10.0.0.5 alpha al web[1-3]\r\n"
        "10.0.0.6 alpha\n"
        "# a comment\n"
        "10.0.0.5 alpha\n"
        "10.0.0.7 beta al # al is taken\n"
        "not-an-address gamma\n");
    mkHashCache();
    hashCacheEnt *alpha = gethashCacheEnt("alpha");
    ASSERT_NE(alpha, nullptr);
    // The pointers are compared, not the contents: aliases, range names and other letter cases
    // must all lead to the one entry of the host.
    for (const char *name : {"al", "web1", "web2", "web3", "ALPHA"})
        EXPECT_EQ(gethashCacheEnt(name), alpha) << name;
    EXPECT_EQ(addrs(alpha->h_addr_list), (std::vector<std::string>{"10.0.0.5", "10.0.0.6"}));
    EXPECT_EQ(gethashCacheEnt("web4"), nullptr);
    EXPECT_EQ(gethashCacheEnt("gamma"), nullptr);
    hashCacheEnt *beta = gethashCacheEnt("beta");
    ASSERT_NE(beta, nullptr);
    EXPECT_EQ(beta->h_aliases[0], nullptr);  // the duplicate alias stays with alpha

    // Lookups answer from the file without asking the resolver.
    hostNSCacheEnt *slot = Gethostbyname_("WEB2");
    ASSERT_NE(slot, nullptr);
    EXPECT_STREQ(slot->h_name, "alpha");
    EXPECT_EQ(addrs(slot->h_addr_list)[0], "10.0.0.5");
    EXPECT_EQ(isValidHost_("web3"), 1);
    EXPECT_STREQ(getHostOfficialByName_("al"), "alpha");
    EXPECT_EQ(forwardLookups, 0);

    in_addr six = addr("10.0.0.6");
    // This address stands on the second line of alpha. With reverseName empty the fake reverse
    // lookup has no answer, so the name can only come from the file.
    hostent *byAddr = my_gethostbyaddr(&six);
    ASSERT_NE(byAddr, nullptr);
    EXPECT_STREQ(byAddr->h_name, "alpha");
}

// An alias range whose later field steps back into an earlier one is
// expanded once, name by name, instead of forever.
TEST_F(HostService, AliasRangeSteppingBackIsExpandedOnce) {
    // The first range goes on at 1 after reaching 5, and the second names 3 again after 1 to 5 has
    // covered it. Each name must still be found under its own host.
    start("10.0.0.5 alpha rack[3-5,1-2]\n10.0.0.6 beta blade[1-5,3]\n");
    mkHashCache();
    hashCacheEnt *alpha = gethashCacheEnt("alpha");
    ASSERT_NE(alpha, nullptr);
    for (const char *name : {"rack1", "rack2", "rack3", "rack4", "rack5"})
        EXPECT_EQ(gethashCacheEnt(name), alpha) << name;
    hashCacheEnt *beta = gethashCacheEnt("beta");
    ASSERT_NE(beta, nullptr);
    for (const char *name : {"blade1", "blade3", "blade5"})
        EXPECT_EQ(gethashCacheEnt(name), beta) << name;
}

TEST_F(HostService, ResolverAnswersAreKeptForTheirLifetime) {
    start("");
    knownHosts = {{"far", {"10.9.9.9"}}};
    hostNSCacheEnt *slot = Gethostbyname_("far");
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(addrs(slot->h_addr_list), (std::vector<std::string>{"10.9.9.9"}));
    EXPECT_EQ(forwardLookups, 1);

    // An entry exactly 86400 seconds old is still valid; the limit is passed only one second
    // later.
    clockNow += 86400;
    EXPECT_EQ(Gethostbyname_("far"), slot);
    EXPECT_EQ(forwardLookups, 1);
    clockNow += 1;  // older than a day: reloaded
    knownHosts["far"] = {"10.9.9.10"};
    // The reload fills the same slot, so a pointer obtained earlier stays usable but shows the new
    // address.
    EXPECT_EQ(Gethostbyname_("far"), slot);
    EXPECT_EQ(forwardLookups, 2);
    EXPECT_EQ(addrs(slot->h_addr_list), (std::vector<std::string>{"10.9.9.10"}));

    // A failed reload keeps the old entry.
    knownHosts.clear();
    EXPECT_EQ(refreshHostAddr_("far"), slot->h_addr_list[0]);
    EXPECT_EQ(forwardLookups, 3);

    qwzerrno = 0;
    EXPECT_EQ(Gethostbyname_("nowhere"), nullptr);
    EXPECT_EQ(qwzerrno, QWZE_BAD_HOST);

    setenv("DISABLE_HNAME_SERVER", "1", 1);
    knownHosts = {{"near", {"10.8.8.8"}}};
    EXPECT_EQ(Gethostbyname_("near"), nullptr);
    // The failed lookup of "nowhere" was the fourth. "near" adds none although the fake resolver
    // knows it, because the variable stops the call before the resolver.
    EXPECT_EQ(forwardLookups, 4);
}

TEST_F(HostService, NamesOf128CharactersAreRefusedWithoutALookup) {
    start("");
    std::string name(128, 'n');
    // The resolver knows both names, so the refusal of the first can only come from its length.
    // Dropping one character gives 127, the longest name accepted.
    knownHosts = {{name, {"10.1.1.1"}}, {name.substr(1), {"10.1.1.2"}}};
    qwzerrno = 0;
    EXPECT_EQ(Gethostbyname_(name.c_str()), nullptr);
    EXPECT_EQ(qwzerrno, QWZE_BAD_HOST);
    EXPECT_EQ(forwardLookups, 0);
    EXPECT_NE(Gethostbyname_(name.substr(1).c_str()), nullptr);
    EXPECT_EQ(forwardLookups, 1);
}

TEST_F(HostService, TheEntryAfterTheLastSlotReplacesTheLeastRecentlyReturned) {
    start("");
    // Running up to and including the cache size makes one name more than there are slots. The
    // index is spread over two address bytes: 300 becomes 10.0.1.44.
    for (int i = 0; i <= HOST_NS_CACHE_SIZE; ++i)
        knownHosts["h" + std::to_string(i)] = {"10.0." + std::to_string(i / 256) + "." +
                                               std::to_string(i % 256)};
    for (int i = 0; i < HOST_NS_CACHE_SIZE; ++i) {
        // Each slot gets its own time of return, so exactly one is the least recently used.
        ++clockNow;
        ASSERT_NE(Gethostbyname_(("h" + std::to_string(i)).c_str()), nullptr);
    }
    ++clockNow;
    ASSERT_NE(Gethostbyname_("h0"), nullptr);  // h0 is now the most recent
    int before = forwardLookups;
    ++clockNow;
    // This is the one extra name, which holds for a cache of 6000 slots. Since h0 was just
    // returned again, h1 is now the oldest.
    hostNSCacheEnt *last = Gethostbyname_("h6000");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(forwardLookups, before + 1);
    ++clockNow;
    EXPECT_NE(Gethostbyname_("h0"), nullptr);
    EXPECT_EQ(forwardLookups, before + 1);  // still cached
    // h2 has to be asked for before h1: loading h1 again needs a slot, and h2 would be the oldest
    // and lose its own.
    EXPECT_NE(Gethostbyname_("h2"), nullptr);
    EXPECT_EQ(forwardLookups, before + 1);
    EXPECT_NE(Gethostbyname_("h1"), nullptr);
    EXPECT_EQ(forwardLookups, before + 2);  // h1 was replaced
}

TEST_F(HostService, ReservedSlotsAreFilledBySetHostEntry) {
    start("");
    // With HNS_NO_LOAD an unknown host gets a slot without a lookup. Its null h_name marks it as
    // not filled yet, so callers must check before using the name.
    hostNSCacheEnt *reserved = getHostNSEntByName("ghost", HNS_NO_LOAD);
    ASSERT_NE(reserved, nullptr);
    EXPECT_EQ(reserved->h_name, nullptr);
    EXPECT_EQ(forwardLookups, 0);

    in_addr a = addr("10.0.0.77");
    char *list[] = {reinterpret_cast<char *>(&a), nullptr};
    char *noAliases[] = {nullptr};
    char name[] = "Ghost";
    hostent e{name, noAliases, AF_INET, 4, list};
    hostNSCacheEnt *slot = setHostEntry_(&e);
    ASSERT_NE(slot, nullptr);
    // The name is stored in lower case, which lets "Ghost" fill the slot reserved as "ghost".
    EXPECT_STREQ(slot->h_name, "ghost");
    EXPECT_EQ(Gethostbyname_("ghost"), slot);
    EXPECT_EQ(addrs(slot->h_addr_list), (std::vector<std::string>{"10.0.0.77"}));
    EXPECT_EQ(forwardLookups, 0);

    // Without addresses the host becomes a DHCP client entry.
    char *none[] = {nullptr};
    hostent dhcp{name, noAliases, AF_INET, 4, none};
    EXPECT_EQ(setHostEntry_(&dhcp), slot);
    EXPECT_EQ(slot->h_addr_list[0], nullptr);
    // The slot still exists, but a host without an address counts as not found here.
    EXPECT_EQ(Gethostbyname_("ghost"), nullptr);
    EXPECT_EQ(getHostFirstAddr_("ghost"), nullptr);
}

// The status the hook reports for every host alike; a test changes it between calls to describe
// the next host.
int hookStatus = 0;
int hookCalls = 0;
int statusHook(const char *, int, int) {
    ++hookCalls;
    return hookStatus;
}

TEST_F(HostService, DhcpModeHonoursLifetimesOnlyWhenAsked) {
    start("", "ZQV_DHCP_ENV=y\n");
    setHostNSStatusHook_(statusHook);
    knownHosts = {{"far", {"10.9.9.9"}}, {"kept", {"10.9.9.8"}}};
    ASSERT_NE(getHostNSEntByName("far", 0), nullptr);
    EXPECT_EQ(isHostNSDhcp_(), 1);
    EXPECT_EQ(forwardLookups, 1);
    clockNow += 10;
    // Status 0: the short lifetime, 0 in DHCP mode; reloaded only with option 2.
    ASSERT_NE(getHostNSEntByName("far", 0), nullptr);
    EXPECT_EQ(forwardLookups, 1);
    ASSERT_NE(getHostNSEntByName("far", HNS_HONOUR_TTL), nullptr);
    EXPECT_EQ(forwardLookups, 2);

    // Has to be set before "kept" is first loaded. The count then reaches 3 with two loads of
    // "far" and one of "kept", so ten seconds do not expire the long lifetime.
    hookStatus = 0x1;  // bit 0: the long lifetime
    ASSERT_NE(getHostNSEntByName("kept", 0), nullptr);
    clockNow += 10;
    ASSERT_NE(getHostNSEntByName("kept", HNS_HONOUR_TTL), nullptr);
    EXPECT_EQ(forwardLookups, 3);

    // An unknown host that the hook calls a DHCP client gets an entry
    // without address; with bit 3 also set it gets none.
    hookStatus = 0x2;
    hostNSCacheEnt *laptop = getHostNSEntByName("Laptop", 0);
    ASSERT_NE(laptop, nullptr);
    EXPECT_STREQ(laptop->h_name, "laptop");
    EXPECT_EQ(laptop->h_addr_list[0], nullptr);
    EXPECT_EQ(laptop->status, 0x2);
    EXPECT_EQ(Gethostbyname_("laptop"), nullptr);  // no address
    hookStatus = 0xA;
    EXPECT_EQ(getHostNSEntByName("desk", 0), nullptr);

    // The status words are refreshed at most once a day.
    hookStatus = 0x9;
    // A day has to pass before the first refresh takes 0x9 from the hook. The second comes only
    // ten seconds later, so 0x1 is not picked up.
    clockNow += 86400;
    refreshHostNSStatus_();
    EXPECT_EQ(laptop->status, 0x9);
    hookStatus = 0x1;
    clockNow += 10;
    refreshHostNSStatus_();
    EXPECT_EQ(laptop->status, 0x9);
}

TEST_F(HostService, PeerNamesCarryThePortUnlessItIsTheDefault) {
    start("10.0.0.5 alpha\n");
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_addr = addr("10.0.0.5");
    sin.sin_port = htons(6881);
    // The default port is given in network byte order, like sin_port.
    hostNSCacheEnt *slot = getHostPortNameByAddr_(&sin, nullptr, htons(6881));
    ASSERT_NE(slot, nullptr);
    EXPECT_STREQ(slot->h_name, "alpha");
    sin.sin_port = htons(7000);
    ASSERT_NE(getHostPortNameByAddr_(&sin, nullptr, htons(6881)), nullptr);
    // The port is written into the name of the slot itself, so the pointer from the first call
    // shows the new text. A caller that needs the old name must copy it before the next call.
    EXPECT_STREQ(slot->h_name, "alpha:7000");
    servent svc{};
    svc.s_port = htons(6881);
    ASSERT_NE(getHostPortNameByAddr_(&sin, &svc, htons(6881)), nullptr);
    EXPECT_STREQ(slot->h_name, "alpha");  // the service entry's port counts
    svc.s_port = htons(6882);
    ASSERT_NE(getHostPortNameByAddr_(&sin, &svc, htons(6881)), nullptr);
    EXPECT_STREQ(slot->h_name, "alpha:6882");

    // A host part longer than 127 characters is cut.
    std::string longName(200, 'q');
    in_addr a = addr("10.0.0.77");
    char *list[] = {reinterpret_cast<char *>(&a), nullptr};
    char *noAliases[] = {nullptr};
    hostent e{longName.data(), noAliases, AF_INET, 4, list};
    ASSERT_NE(setHostEntry_(&e), nullptr);
    sin.sin_addr = a;
    sin.sin_port = htons(1234);
    hostNSCacheEnt *longSlot = getHostPortNameByAddr_(&sin, nullptr, 0);
    ASSERT_NE(longSlot, nullptr);
    // Only the host part is cut; the port is kept whole, so the name is 132 characters long.
    EXPECT_EQ(std::string(longSlot->h_name), std::string(127, 'q') + ":1234");

    sin.sin_addr = addr("10.0.0.99");
    EXPECT_EQ(getHostPortNameByAddr_(&sin, nullptr, 0), nullptr);
}

TEST_F(HostService, ReverseAnswersGainTheAskedAddress) {
    start("10.0.0.5 gamma\n");
    reverseName = "gamma";
    in_addr asked = addr("10.0.0.99");
    const char *name = getHostOfficialByAddr_(&asked);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "gamma");
    hostNSCacheEnt *slot = getHostEntryByAddr_(&asked);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(addrs(slot->h_addr_list), (std::vector<std::string>{"10.0.0.5", "10.0.0.99"}));

    // No reverse answer and a forward name that does not resolve: none.
    reverseName = "lost";
    in_addr other = addr("10.0.0.98");
    EXPECT_EQ(getHostOfficialByAddr_(&other), nullptr);
    reverseName.clear();
    setenv("DISABLE_HNAME_SERVER", "1", 1);
    EXPECT_EQ(refreshHostName_(&other), nullptr);
}

TEST_F(HostService, FilterWordsGiveAddressesTheirPreference) {
    start("172.16.0.1 beta\n10.1.0.9 beta\n192.168.1.9 beta\n");
    EXPECT_EQ(matchAddrWithZqvHostNetFilter("172.16.0.1"), 0);  // no words: all 0
    // The preference is the index of the argument, with 0 the best. One argument may hold several
    // patterns separated by blanks, so 10.1.*.* and fe80::* both give 1; an address that matches
    // none gives -1.
    const char *words[] = {"192.168.*.*", "10.1.*.* fe80::*"};
    ASSERT_EQ(setHostNSNetFilter_(2, words), 0);
    struct Case {
        const char *addr;
        int expected;
    } cases[] = {
        {"192.168.1.9", 0}, {"10.1.0.9", 1}, {"fe80::1", 1},
        {"172.16.0.1", -1}, {"", -1},        {nullptr, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(matchAddrWithZqvHostNetFilter(c.addr), c.expected)
            << (c.addr ? c.addr : "(null)");

    // The hash cache keeps only preferred addresses, best first.
    hostent *h = my_gethostbyname("beta");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(addrs(h->h_addr_list), (std::vector<std::string>{"192.168.1.9", "10.1.0.9"}));

    // The resolver's answer is cut to its best address.
    knownHosts = {{"multi", {"10.1.0.1", "192.168.5.5", "8.8.8.8"}}, {"odd", {"8.8.8.8"}}};
    // The preferences are 1, 0 and -1, so only the second address is left.
    h = filteredGetHostByName("multi");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(addrs(h->h_addr_list), (std::vector<std::string>{"192.168.5.5"}));
    // The resolver does answer, but no address passes the filter, and that counts as not found.
    EXPECT_EQ(filteredGetHostByName("odd"), nullptr);
}

TEST_F(HostService, HostsFileScanPicksTheBestLineWithoutTheHashCache) {
    start("172.16.0.1 beta\n10.1.0.9 beta b[1-2]\n192.168.1.9 beta\n",
          "ZQV_HOST_CACHE_DISABLE=y\n");
    const char *words[] = {"192.168.*.*", "10.1.*.*"};
    ASSERT_EQ(setHostNSNetFilter_(2, words), 0);
    hostent *h = my_gethostbyname("beta");
    ASSERT_NE(h, nullptr);
    // The best line is the last, so the scan cannot stop at the first match. It gives that line's
    // address alone, where the hash cache would join those of several lines.
    EXPECT_EQ(addrs(h->h_addr_list), (std::vector<std::string>{"192.168.1.9"}));
    EXPECT_EQ(gethashCacheEnt("beta"), nullptr);
    h = my_gethostbyname("b2");  // a name of a range
    ASSERT_NE(h, nullptr);
    EXPECT_STREQ(h->h_name, "beta");
    // Only the second line carries the range, so its address is given although beta has a better
    // one on another line.
    EXPECT_EQ(addrs(h->h_addr_list), (std::vector<std::string>{"10.1.0.9"}));
    EXPECT_EQ(my_gethostbyname("b3"), nullptr);
}

TEST_F(HostService, HostsFileScanReadsWindowsLineEndsAndLongLines) {
    // The name sought stands behind more than 6000 characters, so the whole line must be searched,
    // and the line after it must still be read from its start.
    std::string longLine = "10.3.0.1 " + std::string(6000, 'x') + " longtail\n";
    start("10.2.0.1 crlf\r\n" + longLine + "10.4.0.1 after\n", "ZQV_HOST_CACHE_DISABLE=y\n");
    struct Case {
        const char *name;
        const char *addr;
    } cases[] = {{"crlf", "10.2.0.1"}, {"longtail", "10.3.0.1"}, {"after", "10.4.0.1"}};
    for (const Case &c : cases) {
        hostent *h = my_gethostbyname(c.name);
        ASSERT_NE(h, nullptr) << c.name;
        EXPECT_EQ(addrs(h->h_addr_list), std::vector<std::string>{c.addr}) << c.name;
    }
    // Part of a long name is not a match, wherever the line may be split while reading.
    EXPECT_EQ(my_gethostbyname("xxxx"), nullptr);
}

TEST_F(HostService, LocalNameComesFromTheVirtualNameOrTheLookup) {
    start("10.0.0.3 myhost.example\n");
    // The fake host name is "myhost", while the file has only the dotted name; the official name
    // from the file is what is returned.
    EXPECT_STREQ(getMyOfficialHostName_(), "myhost.example");
    setenv("VIRTUAL_HOSTNAME", "virt:7000", 1);
    // The virtual name takes precedence and is returned as it stands, port included.
    EXPECT_STREQ(getMyOfficialHostName_(), "virt:7000");
    char *u = unifyHostNSOfficialName_("Alpha");
    ASSERT_NE(u, nullptr);
    EXPECT_STREQ(u, "alpha");
    // The unified name belongs to the caller, who releases it with free.
    std::free(u);
}

}  // namespace
