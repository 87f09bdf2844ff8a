// Host-name cache files: range syntax and expansion, hosts file lines, the
// DNS cache file flush and the registered-hosts cache file.
#include "baselib/hostnames/host_cache_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "baselib/runtime/log_class.h"
#include "tests/baselib/hostnames/fake_resolver.h"
#include "tests/fakes/test_paths.h"

namespace {

// Each name is fed back to get the one after it: an empty text asks for the first name, and null
// ends the walk. The bound of 20 names stops a range that steps back into itself and would go
// round without end.
std::vector<std::string> expand(const char *expr) {
    std::vector<std::string> names;
    char cur[NS_MAX_NAME + 1] = "";
    while (nextAlphaNumericRange(cur, expr) != nullptr && names.size() < 20) names.push_back(cur);
    return names;
}

// A file that cannot be opened reads as an empty text, so a comparison with the expected content
// fails without an error of its own.
std::string readFile(const std::string &path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The check concerns form only: "node[]" is valid although it expands to no name, while
// "node[1-3,a]" is refused because digits and letters may not share one pair of brackets.
TEST(HostRangeSyntax, ValidAndInvalidExpressions) {
    struct Case {
        const char *text;
        int valid;
        const char *message;  // part of the logged reason, or null
    };
    const Case cases[] = {
        {"node[1-10]", 1, nullptr},
        {"node[1-4,7,10-12]", 1, nullptr},
        {"rack[a-c]", 1, nullptr},
        {"  node[1-3]  ", 1, nullptr},
        {"node[]", 1, nullptr},
        {"node[1-3,a]", 0, "Cannot mix digital and alphabetical indices"},
        {"node[a-5]", 0, "Cannot mix digital and alphabetical indices"},
        {"node[1a]", 0, "Cannot mix digital and alphabetical indices"},
        {"node[ab-c]", 0, "Alphabetical field can only be one letter"},
        {"node[1 2]", 0, "illegal range specification"},
        {"node[1!]", 0, "illegal range specification"},
        {"node[1-2-3]", 0, nullptr},
        {"[1-3]", 0, "does not contain a name"},
        {"node]1-3[", 0, "do not match"},
        {"node[1-3]x", 0, "do not match"},
        {"node", 0, "does not contain ["},
        {"", 0, nullptr},
    };
    // install() runs for each row and clears the captured log, so a reason logged for one row
    // cannot satisfy the check of a later one.
    for (const Case &c : cases) {
        fake::install();
        ns_setLogCallback_(fake::logCapture);
        ns_setDebugFlags_(static_cast<int>(LC_TRACE));
        EXPECT_EQ(checkRangeSyntax(c.text), c.valid) << c.text;
        // Rows without a message check the result alone. Besides the valid expressions these are
        // two refused ones, "node[1-2-3]" and the empty text.
        if (c.message != nullptr) {
            EXPECT_TRUE(fake::logged(c.message)) << c.text;
        }
    }
    EXPECT_EQ(checkRangeSyntax(nullptr), 0);
}

// A number gives 0, a single letter 1, and the other forms tried here -1. Blanks around a number
// do not matter. As "1-" gives -1, the function takes one end of a range and not the range with
// its dash.
TEST(HostRangeSyntax, FieldKinds) {
    EXPECT_EQ(chkRangeField(" 12 "), 0);
    EXPECT_EQ(chkRangeField("b"), 1);
    EXPECT_EQ(chkRangeField(""), -1);
    EXPECT_EQ(chkRangeField("1-"), -1);
    EXPECT_EQ(chkRangeField("bc"), -1);
}

// Names come in the order the fields are written, not sorted, so "node[7,1-3]" begins with node7.
// Leading zeros are lost: "node[01-03]" gives node1 to node3. An expression without brackets
// yields itself once.
TEST(HostRangeExpansion, Sequences) {
    struct Case {
        const char *expr;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"node[1-3,7]", {"node1", "node2", "node3", "node7"}},
        {"rack[a-c]", {"racka", "rackb", "rackc"}},
        {"node[7,1-3]", {"node7", "node1", "node2", "node3"}},
        {"node[01-03]", {"node1", "node2", "node3"}},
        {"n[97-99]", {"n97", "n98", "n99"}},
        {"node[]", {}},
        {"plain", {"plain"}},
        {"web[1-3]", {"web1", "web2", "web3"}},
    };
    fake::install();
    for (const Case &c : cases) EXPECT_EQ(expand(c.expr), c.names) << c.expr;
    // This name is not part of the range, so there is no place to go on from. The answer is null
    // and not a new start at node1.
    char cur[NS_MAX_NAME + 1] = "other1";
    EXPECT_EQ(nextAlphaNumericRange(cur, "node[1-3]"), nullptr);
}

// The number is compared by value, so node01 is in "node[1]", and for node12x the 12 decides while
// the x after it is ignored. Leading blanks of the host are skipped, but letter case counts. An
// invalid expression has no members, even where one of its fields would fit.
TEST(HostRangeExpansion, Membership) {
    struct Case {
        const char *host;
        const char *expr;
        int member;
    };
    const Case cases[] = {
        {"node12x", "node[1-20]", 1}, {"node01", "node[1]", 1},  {"node4", "node[1-3]", 0},
        {"node", "node[1-3]", 0},     {"rackb", "rack[a-c]", 1}, {"  node2", "node[1-3]", 1},
        {"node2", "node[1-3,a]", 0},  {"Node2", "node[1-3]", 0}, {"", "node[1-3]", 0},
    };
    fake::install();
    for (const Case &c : cases)
        EXPECT_EQ(matchHostRange_(c.host, c.expr), c.member) << c.host << " in " << c.expr;
}

TEST(HostCacheTexts, BoundedAppendAndTokens) {
    // Eight bytes hold seven characters and a terminator. "ab" and "cde" make five, so only two
    // characters of "xyz" still fit: the text is cut to "abcdexy" and -1 reports the cut. A
    // further append adds nothing and fails again.
    char buf[8] = "ab";
    EXPECT_EQ(strAppendBounded_(buf, sizeof buf, "cde"), 0);
    EXPECT_STREQ(buf, "abcde");
    EXPECT_EQ(strAppendBounded_(buf, sizeof buf, "xyz"), -1);
    EXPECT_STREQ(buf, "abcdexy");
    EXPECT_EQ(strAppendBounded_(buf, sizeof buf, "q"), -1);
    // Each call moves the cursor past the token it returns. Separators before a token are skipped,
    // and null comes once only separators are left.
    const char *cursor = "  one\ttwo ";
    EXPECT_STREQ(nextToken_(&cursor, " \t"), "one");
    EXPECT_STREQ(nextToken_(&cursor, " \t"), "two");
    EXPECT_EQ(nextToken_(&cursor, " \t"), nullptr);
}

TEST(HostCacheOn, HostsFileLinesAndComments) {
    fake::install();
    const std::string dir = fixturePath("comm");
    hostCacheSettings s = fake::settings(dir.c_str(), true);
    // With the cache on, configuring already loads the hosts file, so the checks below look
    // straight into nameCache without a lookup first.
    ns_configure_(&s);
    // The commented line and the line after a bad address word add nothing.
    EXPECT_EQ(h_getEnt_(&hostLayer_().nameCache, "badhost"), nullptr);
    EXPECT_EQ(h_getEnt_(&hostLayer_().nameCache, "commented"), nullptr);
    EXPECT_EQ(h_getEnt_(&hostLayer_().nameCache, "nodes"), nullptr);
    EXPECT_NE(h_getEnt_(&hostLayer_().nameCache, "node3"), nullptr);
    EXPECT_EQ(h_getEnt_(&hostLayer_().nameCache, "node4"), nullptr);
    char buf[64];
    sockaddr_storage a = fake::v4("10.0.0.8");
    EXPECT_EQ(getNiFromZQVHostFileBySockaddr(fake::sa(a), buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "gamma");
    // An address that no line holds gives -1, where a known one gives 0 and fills the buffer.
    a = fake::v4("10.9.9.9");
    EXPECT_EQ(getNiFromZQVHostFileBySockaddr(fake::sa(a), buf, sizeof buf), -1);
}

TEST(HostCacheOff, FileLookupPutsTheMatchingLineFirst) {
    fake::install();
    fake::TempDir dir;
    // The name svc is an alias on the first line and the first name on the second. The second line
    // must come first in the result, although it stands later in the file.
    dir.write("hosts", "10.1.0.1 front[1-2] svc\n10.1.0.2 svc backup\n");
    hostCacheSettings s = fake::settings(dir.path.c_str(), false);
    ns_configure_(&s);
    addrinfo *ai = getAiFromZQVHostFileByName("svc");
    ASSERT_NE(ai, nullptr);
    EXPECT_STREQ(ai->ai_canonname, "svc");
    ASSERT_NE(ai->ai_next, nullptr);
    // The other line's node carries that line's first name, and for a range this is its first
    // member, front1.
    EXPECT_STREQ(ai->ai_next->ai_canonname, "front1");
    // The list ends here: there is one node for each matching line, not one for each name on it.
    EXPECT_EQ(ai->ai_next->ai_next, nullptr);
    ns_freeAddrinfo_(ai);
}

// A range whose later field steps back into an earlier one (rack2 is
// followed by rack3 again) is loaded once, name by name, instead of forever.
TEST(HostCacheOn, RangeSteppingBackIsLoadedOnce) {
    fake::install();
    fake::TempDir dir;
    // The next name is worked out from the current one alone, so "rack[3-5,1-2]" runs 3, 4, 5, 1,
    // 2 and then meets 3 again, because 2 is followed by 3 inside the first field. In
    // "blade[1-5,3]" the 3 occurs twice. The last line shows that loading gets past both ranges.
    dir.write("hosts", "10.1.0.1 rack[3-5,1-2]\n10.1.0.2 blade[1-5,3]\n10.1.0.3 after\n");
    hostCacheSettings s = fake::settings(dir.path.c_str(), true);
    ns_configure_(&s);
    for (const char *name : {"rack1", "rack2", "rack3", "rack4", "rack5"})
        EXPECT_EQ(fake::firstAddr(name), "10.1.0.1") << name;
    for (const char *name : {"blade1", "blade3", "blade5"})
        EXPECT_EQ(fake::firstAddr(name), "10.1.0.2") << name;
    EXPECT_EQ(fake::firstAddr("after"), "10.1.0.3");
    // No call to the resolver means that each of these names was found in what the hosts file had
    // loaded.
    EXPECT_EQ(fake::forwardCalls(), 0);
}

// A DNS cache owner with the cache on and file use allowed.
void configureDnsCache(const fake::TempDir &dir) {
    hostCacheSettings s = fake::settings(dir.path.c_str(), true);
    s.dnsCache = 1;
    // File use is allowed before ns_configure_ runs, so that the permission is already in place
    // while the layer is set up.
    ns_setDnsCacheFileUse_(1);
    ns_configure_(&s);
}

TEST(HostCacheOn, DnsCacheFlushWritesResolverAnswersOnly) {
    fake::install();
    fake::TempDir dir;
    dir.write("hosts", "10.0.0.5 alpha\n");
    fake::forward()["far"] = {"far", {"192.168.4.4", "192.168.4.5"}};
    fake::forward()["far-alias"] = {"far", {"192.168.4.4"}};
    fake::forward()["lo"] = {"lo", {"127.0.0.1"}};
    configureDnsCache(dir);
    // This name comes from the hosts file, so there is no resolver answer to save. The flush then
    // succeeds without creating a file.
    fake::official("alpha");
    EXPECT_EQ(flushHostDNSNameCacheToFile(), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file(".hosts.dnscache")));

    fake::official("far");
    // The fake table holds "far-alias" and its search respects case, so this lookup succeeds only
    // if the layer lower-cases the name before asking the resolver.
    fake::official("Far-Alias");
    fake::official("lo");
    ASSERT_EQ(flushHostDNSNameCacheToFile(), 0);
    const std::string path = dir.file(".hosts.dnscache");
    EXPECT_EQ(readFile(path), "192.168.4.4\tfar\tfar-alias\n");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    // Only the hosts file and the cache file remain: no temporary is left.
    int files = 0;
    for (const auto &e : std::filesystem::directory_iterator(dir.path)) {
        (void)e;
        files++;
    }
    EXPECT_EQ(files, 2);

    // The next process loads the file as resolver answers.
    fake::install();
    // The fake tables are empty after install(), so an answer for far or its alias can now come
    // only from the file written above.
    configureDnsCache(dir);
    EXPECT_EQ(fake::official("far-alias"), "far");
    EXPECT_EQ(fake::firstAddr("far"), "192.168.4.4");
    EXPECT_EQ(fake::forwardCalls(), 0);
    // Its first names also answer reverse lookups without the resolver.
    char buf[64];
    sockaddr_storage a = fake::v4("192.168.4.4");
    EXPECT_STREQ(ns_getHostNameBySockaddr_(fake::sa(a), buf, sizeof buf), "far");
    EXPECT_EQ(fake::reverseCalls(), 0);
}

TEST(HostCacheOn, DnsCacheFlushInterval) {
    fake::install();
    fake::TempDir dir;
    fake::forward()["far"] = {"far", {"192.168.4.4"}};
    configureDnsCache(dir);
    fake::official("far");
    // No flush has happened yet, so the first check writes the file without waiting for the
    // interval.
    checkDNSCacheFlush("100");
    EXPECT_TRUE(std::filesystem::exists(dir.file(".hosts.dnscache")));
    // The file is removed so that its presence after a later check can only come from a new flush.
    std::filesystem::remove(dir.file(".hosts.dnscache"));
    // 50 seconds are less than the interval of 100, so nothing is written. The later step of 51
    // brings the time since the last flush to 101, and the file appears again.
    fake::clock() += 50;
    checkDNSCacheFlush("100");
    EXPECT_FALSE(std::filesystem::exists(dir.file(".hosts.dnscache")));
    fake::clock() += 51;
    checkDNSCacheFlush("100");
    EXPECT_TRUE(std::filesystem::exists(dir.file(".hosts.dnscache")));
    // With the cache off an allowed owner removes the file.
    hostLayer_().dnsCacheOff = 1;
    // The interval is null here, and the file is removed all the same.
    checkDNSCacheFlush(nullptr);
    EXPECT_FALSE(std::filesystem::exists(dir.file(".hosts.dnscache")));
}

TEST(HostCacheOn, DnsCacheFlushFailsInAMissingDirectory) {
    fake::install();
    fake::forward()["far"] = {"far", {"192.168.4.4"}};
    hostCacheSettings s = fake::settings("/nonexistent/hostcache-dir", true);
    s.dnsCache = 1;
    ns_setDnsCacheFileUse_(1);
    ns_configure_(&s);
    // A flush with nothing to save returns 0, so a resolver answer is needed first to make it
    // reach the directory that does not exist.
    fake::official("far");
    EXPECT_EQ(flushHostDNSNameCacheToFile(), -1);
}

// The result tells three things apart: 0 for a registration that was stored, 1 for a name and
// address already registered together, and -1 for a refusal. Names are compared without regard to
// case, so "Float1" and "float1" are the same entry.
TEST(HostCacheRegistered, Registrations) {
    fake::install();
    EXPECT_EQ(addRegHostsCacheEntry_("Float1", "10.5.0.1", nullptr), 0);
    EXPECT_EQ(addRegHostsCacheEntry_("float1", "10.5.0.1", nullptr), 1);
    // The address moves to the new name.
    EXPECT_EQ(addRegHostsCacheEntry_("float2", "10.5.0.1", nullptr), 0);
    EXPECT_EQ(existInRegHostsCahe("FLOAT1"), 0);
    EXPECT_EQ(existInRegHostsCahe("float2"), 1);
    // A tagged registration is not replaced without the same tag.
    EXPECT_EQ(addRegHostsCacheEntry_("float3", "10.5.0.3", "dyn"), 0);
    EXPECT_EQ(addRegHostsCacheEntry_("float3", "10.5.0.4", nullptr), -1);
    EXPECT_EQ(addRegHostsCacheEntry_("float3", "10.5.0.4", "other"), -1);
    EXPECT_EQ(addRegHostsCacheEntry_("float3", "10.5.0.4", "dyn"), 0);
    addrinfo *ai = getAddrFromRegHostsCacheFilebyName("float3");
    ASSERT_NE(ai, nullptr);
    char buf[64];
    EXPECT_STREQ(sockaddr_ntop(ai->ai_addr, buf, sizeof buf, 0), "10.5.0.4");
    ns_freeAddrinfo_(ai);
    sockaddr_storage a = fake::v4("10.5.0.1");
    EXPECT_EQ(getNiFromRegHostsCacheFileBySockaddr(fake::sa(a), buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "float2");
}

// A floating-hosts layer whose registered-hosts file lives in the shared
// directory and names alpha with another address than the hosts file.
struct FloatingSetup {
    fake::TempDir hostsDir;
    fake::TempDir shareDir;
    // Both files are in place, with their final mode and owner, before ns_configure_ runs. The
    // directories are members, so they last as long as the object and the lookups made in the
    // test.
    FloatingSetup(mode_t mode, uid_t owner) {
        fake::install();
        hostsDir.write("hosts", "10.0.0.5 alpha\n");
        // The comment and the line "lonely", which has no address, must not keep the alpha line
        // from being used.
        shareDir.write("reghostscache", "alpha 10.9.9.9\n# comment\nlonely\n", mode);
        // Giving a file to another user takes root rights on Linux, so the tests using this setup
        // have to run as root.
        EXPECT_EQ(chown(shareDir.file("reghostscache").c_str(), owner, 0), 0);
        hostCacheSettings s = fake::settings(hostsDir.path.c_str(), true);
        s.floatHosts = "y";
        s.shareDir = shareDir.path.c_str();
        ns_configure_(&s);
    }
};

TEST(HostCacheRegistered, TrustedFileOutranksTheHostsFile) {
    FloatingSetup f(0644, 0);
    EXPECT_EQ(fake::firstAddr("alpha"), "10.9.9.9");
    EXPECT_STREQ(getRegHostsCacheFilePath(), f.shareDir.file("reghostscache").c_str());
}

// Each case runs in a process of its own: the file's path and time are
// remembered process-wide.
void expectIgnored(mode_t mode, uid_t owner) {
    FloatingSetup f(mode, owner);
    EXPECT_EQ(fake::firstAddr("alpha"), "10.0.0.5");
    // The address alone would not be enough, because it would be the same if the shared file had
    // not been looked at. The logged line shows that it was found and turned down.
    EXPECT_TRUE(fake::logged("is not owned by root or the cluster administrator"));
}

TEST(HostCacheRegistered, FileWritableByOthersIsIgnored) {
    // The owner is root, so it is the write permission that rules the file out. The logged text is
    // the same as for a wrong owner.
    expectIgnored(0666, 0);
}

TEST(HostCacheRegistered, FileWritableByGroupIsIgnored) {
    // 0620 gives others no access at all, so the write bit of the group is enough to have the file
    // ignored.
    expectIgnored(0620, 0);
}

TEST(HostCacheRegistered, FileOfAnotherUserNeedsToBeTheAdministrator) {
    FloatingSetup f(0644, 4321);
    EXPECT_EQ(fake::firstAddr("alpha"), "10.0.0.5");
    EXPECT_TRUE(fake::logged("is not owned by root or the cluster administrator"));
    // Once that user is known as the administrator, a newer file is read.
    ns_setRegHostsCacheOwner_(4321);
    // The first entry is the access time, which UTIME_OMIT leaves alone, and the second is the
    // modification time. Only that time changes, not the content or the owner, so the file counts
    // as newer than when it was turned down.
    struct timespec times[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, f.shareDir.file("reghostscache").c_str(), times, 0), 0);
    EXPECT_EQ(fake::firstAddr("alpha"), "10.9.9.9");
    // Replaces 4321 again, so that a later test in the same process does not go on accepting files
    // of that user.
    ns_setRegHostsCacheOwner_(-1);
}

TEST(HostCacheRegistered, DumpWritesOneLinePerRegistration) {
    fake::install();
    fake::TempDir share;
    // There is no hosts directory, so the registration made below is the one entry expected in the
    // dump.
    hostCacheSettings s = fake::settings(nullptr, true);
    s.floatHosts = "y";
    s.shareDir = share.path.c_str();
    ns_configure_(&s);
    addRegHostsCacheEntry_("f1", "10.5.0.1", "t");
    ASSERT_EQ(dumpRegHostsCacheFile(), 0);
    // A line holds the name, the address and the tag with tabs between them, so the tag is kept in
    // the file too.
    EXPECT_EQ(readFile(share.file("reghostscache")), "f1\t10.5.0.1\tt\n");
}

}  // namespace

namespace {

TEST(HostCacheOn, DnsCacheFlushDoesNotFollowAPlantedSwapFile) {
    fake::install();
    fake::TempDir dir;
    fake::TempDir elsewhere;
    // The known text acts as a probe: a write through the link made below would replace it.
    elsewhere.write("victim", "keep me\n");
    const std::string cachePath = dir.file(".hosts.dnscache");
    // Where a predictable temporary name would have been written.
    std::filesystem::create_symlink(elsewhere.file("victim"),
                                    cachePath + ".swap." + std::to_string(getpid()));
    fake::forward()["far"] = {"far", {"192.168.4.4"}};
    configureDnsCache(dir);
    fake::official("far");
    ASSERT_EQ(flushHostDNSNameCacheToFile(), 0);
    // The unchanged text shows that the flush did not write through the link, while the next check
    // shows that the cache file was still completed.
    EXPECT_EQ(readFile(elsewhere.file("victim")), "keep me\n");
    EXPECT_EQ(readFile(cachePath), "192.168.4.4\tfar\n");
    EXPECT_FALSE(std::filesystem::is_symlink(cachePath));
}

TEST(HostCacheOn, ResetDropsResolverAnswersAndReloadsTheHostsFile) {
    fake::install();
    fake::TempDir dir;
    dir.write("hosts", "10.0.0.5 alpha\n");
    // The file is written by hand in the form the flush produces: the address, a tab and the
    // official name.
    dir.write(".hosts.dnscache", "192.168.4.4\tfar\n");
    // Only near is in the resolver's table, so far could be answered from the cache file alone.
    // The "(null)" expected for it at the end therefore shows that the file was not read again.
    fake::forward()["near"] = {"near", {"192.168.4.6"}};
    configureDnsCache(dir);
    EXPECT_EQ(fake::official("near"), "near");
    EXPECT_EQ(fake::forwardCalls(), 1);
    ns_resetCache_();
    EXPECT_EQ(fake::official("alpha"), "alpha");
    EXPECT_EQ(fake::official("near"), "near");
    // The count rises from 1 to 2 because near had to be asked again after the reset. Looking up
    // alpha added nothing, as it came back with the hosts file.
    EXPECT_EQ(fake::forwardCalls(), 2);
    // The DNS cache file is not read again after a reset.
    EXPECT_EQ(fake::official("far"), "(null)");
}

}  // namespace
