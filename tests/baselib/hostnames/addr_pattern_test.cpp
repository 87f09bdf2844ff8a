// Tests of address patterns: word reading, validation, parsing, prefix
// matching, preferring addresses in lists and host entries, family order.
#include "baselib/hostnames/addr_pattern.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/un.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/hostnames/resolver.h"
#include "baselib/hostnames/sock_addr.h"

namespace {

// ---- an address list built by hand, freed by hand ----

addrinfo *makeElement(const char *text, const char *canon = nullptr) {
    // Zeroed memory leaves ai_next null, so a new element is a complete list of one. Element,
    // address and name are separate blocks, which is why these lists go to freeList and not to
    // freeaddrinfo.
    auto *ai = static_cast<addrinfo *>(std::calloc(1, sizeof(addrinfo)));
    // sockaddr_storage has room for each of the families below, so one allocation serves them all.
    auto *ss = static_cast<sockaddr_storage *>(std::calloc(1, sizeof(sockaddr_storage)));
    // The text picks the family: the word "unix", anything with a colon as IPv6, the rest as IPv4.
    // The unix element carries no path and serves only as an element of some other family.
    if (std::strcmp(text, "unix") == 0) {
        ss->ss_family = AF_UNIX;
        ai->ai_addrlen = sizeof(sockaddr_un);
    } else if (std::strchr(text, ':') != nullptr) {
        auto *s6 = reinterpret_cast<sockaddr_in6 *>(ss);
        s6->sin6_family = AF_INET6;
        // The result is not looked at, so callers must pass well-formed addresses.
        inet_pton(AF_INET6, text, &s6->sin6_addr);
        ai->ai_addrlen = sizeof(sockaddr_in6);
    } else {
        auto *s4 = reinterpret_cast<sockaddr_in *>(ss);
        s4->sin_family = AF_INET;
        inet_pton(AF_INET, text, &s4->sin_addr);
        ai->ai_addrlen = sizeof(sockaddr_in);
    }
    // The family is stored in the element and in the address, and the two must agree, since code
    // may go by either.
    ai->ai_family = ss->ss_family;
    ai->ai_addr = reinterpret_cast<sockaddr *>(ss);
    // Copied so that freeList can free it, whatever the caller passed.
    ai->ai_canonname = canon != nullptr ? strdup(canon) : nullptr;
    return ai;
}

addrinfo *makeList(const std::vector<const char *> &texts) {
    addrinfo *head = nullptr;
    // Points to the link to be filled next, first the head and then the last ai_next, so the first
    // element needs no special case. An empty vector gives a null list.
    addrinfo **tail = &head;
    for (const char *t : texts) {
        *tail = makeElement(t);
        tail = &(*tail)->ai_next;
    }
    return head;
}

void freeList(addrinfo *ai) {
    while (ai != nullptr) {
        // Read before the element is freed, as the link is part of it.
        addrinfo *next = ai->ai_next;
        std::free(ai->ai_addr);
        std::free(ai->ai_canonname);
        std::free(ai);
        ai = next;
    }
}

// Turns an element back into the text makeElement takes, so that lists can be compared as words.
std::string text(const addrinfo *ai) {
    if (ai->ai_family == AF_UNIX)
        return "unix";
    char buf[INET6_ADDRSTRLEN] = "";
    if (ai->ai_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in *>(ai->ai_addr)->sin_addr, buf,
                  sizeof buf);
    else
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6 *>(ai->ai_addr)->sin6_addr, buf,
                  sizeof buf);
    return buf;
}

// Keeps the list order, which is what most of the tests below are about; a null list gives an
// empty vector.
std::vector<std::string> texts(const addrinfo *ai) {
    std::vector<std::string> out;
    for (; ai != nullptr; ai = ai->ai_next) out.push_back(text(ai));
    return out;
}

// ---- a host entry built from address texts ----

struct Hostent {
    // Owns the address bytes; ptrs points into this vector, so it must not grow once the pointers
    // are taken.
    std::vector<in_addr> addrs;
    std::vector<char *> ptrs;
    char name[8] = "h";
    char *aliases[1] = {nullptr};
    // Points into the other members, so a copied Hostent would still refer to the memory of its
    // source. The tests build each one in place.
    hostent ent{};

    explicit Hostent(const std::vector<const char *> &list) {
        for (const char *t : list) {
            in_addr a;
            inet_pton(AF_INET, t, &a);
            addrs.push_back(a);
        }
        // A second loop is needed because push_back may move the addresses while the vector is
        // still being filled.
        for (in_addr &a : addrs) ptrs.push_back(reinterpret_cast<char *>(&a));
        // The null pointer ends the list, as users of a hostent expect; with no addresses it is
        // the only entry.
        ptrs.push_back(nullptr);
        ent.h_name = name;
        ent.h_aliases = aliases;
        ent.h_addrtype = AF_INET;
        ent.h_length = 4;
        // Taken after the last push_back, since ptrs may move as well.
        ent.h_addr_list = ptrs.data();
    }
    // Needs at least one address, because the first slot of an empty entry is the null pointer.
    std::string first() const {
        char buf[INET_ADDRSTRLEN];
        return inet_ntop(AF_INET, ent.h_addr_list[0], buf, sizeof buf);
    }
};

// The value is in network byte order, as in sin_addr, so the two can be compared directly.
in_addr_t inAddrOf(const char *t) {
    return inet_addr(t);
}

// Each call copies one word into the buffer and returns the start of the rest, or null if that was
// the last word.
TEST(AddrPatternWords, ReadsBlankSeparatedWordsWithinTheBuffer) {
    char buf[ADDR_PATTERN_WORD];
    const char *rest = nextPatternWord_("a b", buf, sizeof buf);
    EXPECT_STREQ(buf, "a");
    ASSERT_NE(rest, nullptr);
    EXPECT_STREQ(rest, "b");
    // Null comes together with a valid last word, so a caller has to use the buffer before it
    // stops.
    EXPECT_EQ(nextPatternWord_(rest, buf, sizeof buf), nullptr);
    EXPECT_STREQ(buf, "b");

    // Two blanks: the word between them is empty.
    rest = nextPatternWord_("a  b", buf, sizeof buf);
    rest = nextPatternWord_(rest, buf, sizeof buf);
    EXPECT_STREQ(buf, "");
    EXPECT_STREQ(rest, "b");

    // 65 characters and the terminator just fit the buffer; 66 are one too many.
    std::string w65(65, 'x');
    std::string w66(66, 'y');
    // Named strings, because the returned rest is read after the call, when the text of a
    // temporary would be gone.
    const std::string t65 = w65 + " z";
    const std::string t66 = w66 + " z";
    nextPatternWord_(t65.c_str(), buf, sizeof buf);
    EXPECT_EQ(std::string(buf), w65);
    rest = nextPatternWord_(t66.c_str(), buf, sizeof buf);
    EXPECT_STREQ(buf, "");  // too long before a blank: empty
    // The word is lost, but the walk can go on with the one after it.
    EXPECT_STREQ(rest, "z");
    EXPECT_EQ(nextPatternWord_(w66.c_str(), buf, sizeof buf), nullptr);
    EXPECT_EQ(std::string(buf), std::string(65, 'y'));  // the last word is cut
}

// Lengths run from 0 to 32. Leading zeros are fine, and a number of twenty digits is refused
// instead of wrapping round to a small one.
TEST(AddrPatternWords, SplitsPrefixLengths) {
    struct Case {
        const char *word;
        int rc;
        int prefix;
        const char *addrPart;
    } cases[] = {
        {"10.1.2.3/16", 0, 16, "10.1.2.3"}, {"10.1.2.3/0", 0, 0, "10.1.2.3"},
        {"10.1.2.3/32", 0, 32, "10.1.2.3"}, {"10.1.2.3/0032", 0, 32, "10.1.2.3"},
        {"10.0.0.0/", 0, 0, "10.0.0.0"},  // empty counts as 0
        {"10.1.2.3/33", -1, 0, nullptr},    {"10.1.2.3/x", -1, 0, nullptr},
        {"10.1.2.3/-1", -1, 0, nullptr},    {"10.1.2.3/99999999999999999999", -1, 0, nullptr},
        {"10.1.2.3", -1, 0, nullptr},
    };
    for (const Case &c : cases) {
        std::string w = c.word;
        // Starts outside the valid range, so that an expected 0 can only come from the call.
        unsigned char prefix = 99;
        EXPECT_EQ(splitPrefixLength_(w.data(), &prefix), c.rc) << c.word;
        if (c.rc == 0) {
            EXPECT_EQ(prefix, c.prefix) << c.word;
            EXPECT_STREQ(w.c_str(), c.addrPart) << c.word;
        }
    }
    EXPECT_EQ(isAllDigits_(""), 1);
    EXPECT_EQ(isAllDigits_("0123456789"), 1);
    EXPECT_EQ(isAllDigits_("12a"), 0);
    // Answers 0 for yes and -1 for no, unlike isAllDigits_ with its 1 and 0.
    EXPECT_EQ(hasFourDottedParts_("10.1.2.3"), 0);
    EXPECT_EQ(hasFourDottedParts_("10.1.2"), -1);
    EXPECT_EQ(hasFourDottedParts_("10..1.2"), -1);
}

// The check is all or nothing: one bad word fails the whole text. A null text passes, an empty one
// does not, and a trailing blank fails because an empty word follows it.
TEST(AddrPatternList, ValidatesEveryWord) {
    struct Case {
        const char *text;
        int rc;
    } cases[] = {
        {nullptr, 0},
        {"10.0.0.0/8", 0},
        {"10.0.0.0/8 192.168.0.0/16", 0},
        {"", -1},
        {"10.1.2.3/33", -1},
        {"10.1.2.3/x", -1},
        {"10.1.2.3", -1},                    // no prefix
        {"10.1/16", -1},                     // the dotted parser accepts it; three parts fail
        {"255.255.255.255/32", -1},          // the parser's invalid value
        {"10.0.0.0/8  192.168.0.0/16", -1},  // an empty word between two blanks
        {"10.0.0.0/8 ", -1},
        {"10.0.0.0/8 bogus/8", -1},
        {"2001:db8::/32", -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(checkAddrPatternList_(c.text), c.rc) << (c.text ? c.text : "(null)");
}

// Parsing is more lenient than the check above. It skips bad words and returns 0 even if none is
// left, but an empty word ends it, so patterns after a double blank are not read.
TEST(AddrPatternList, ParsesValidIPv4WordsUntilAnEmptyOne) {
    struct Case {
        const char *text;
        std::vector<std::pair<const char *, int>> patterns;
    } cases[] = {
        {"10.0.0.0/8 bad/8 192.168.0.0/16", {{"10.0.0.0", 8}, {"192.168.0.0", 16}}},
        {"10.0.0.0/8  192.168.0.0/16", {{"10.0.0.0", 8}}},
        {"10.1/16", {{"10.0.0.1", 16}}},  // as the dotted parser reads it
        {"10.1.2.3/40 1.2.3.4", {}},
        {"", {}},
    };
    for (const Case &c : cases) {
        addrPatternList *list = nullptr;
        ASSERT_EQ(parseAddrPatternList_(c.text, &list), 0) << c.text;
        // A text without usable patterns still gives a list, with count 0, which has to be freed.
        ASSERT_NE(list, nullptr);
        // Fatal, because the loop below uses the count to index the expected patterns.
        ASSERT_EQ(list->count, static_cast<int>(c.patterns.size())) << c.text;
        for (int i = 0; i < list->count; ++i) {
            const auto *sin = reinterpret_cast<const sockaddr_in *>(&list->patterns[i].addr);
            EXPECT_EQ(sin->sin_family, AF_INET);
            EXPECT_EQ(sin->sin_addr.s_addr, inAddrOf(c.patterns[i].first)) << c.text;
            EXPECT_EQ(list->patterns[i].prefixLen, c.patterns[i].second) << c.text;
        }
        EXPECT_EQ(freeAddrPatternList_(list), 0);
    }

    // A marker that is never followed: it shows that a null text succeeds without touching the
    // output.
    addrPatternList *untouched = reinterpret_cast<addrPatternList *>(0x1);
    EXPECT_EQ(parseAddrPatternList_(nullptr, &untouched), 0);
    EXPECT_EQ(untouched, reinterpret_cast<addrPatternList *>(0x1));
    EXPECT_EQ(parseAddrPatternList_("10.0.0.0/8", nullptr), -1);
    EXPECT_EQ(freeAddrPatternList_(nullptr), -1);

    // The single-word parser does report failure: the length is required, and the part before the
    // slash must give an address.
    addrPattern p;
    EXPECT_EQ(parseAddrPattern_("10.1.2.3/24", &p), 0);
    EXPECT_EQ(p.prefixLen, 24);
    EXPECT_EQ(parseAddrPattern_("10.1.2.3", &p), -1);
    EXPECT_EQ(parseAddrPattern_("nothere/24", &p), -1);
}

// Only the first n bits count, from the highest bit of the first byte on. With n = 0 any two
// addresses match.
TEST(AddrPatternMatch, ComparesLeadingBits) {
    struct Case {
        const char *a;
        const char *b;
        int n;
        int expected;
    } v4cases[] = {
        {"10.1.2.3", "10.1.99.99", 16, 1}, {"10.1.2.3", "10.2.0.0", 16, 0},
        {"10.1.2.3", "200.1.1.1", 0, 1},   {"10.1.2.3", "10.1.2.3", 32, 1},
        {"10.1.2.3", "10.1.2.4", 32, 0},   {"10.1.2.3", "10.1.2.4", 31, 0},
        {"10.1.2.4", "10.1.2.5", 31, 1},   {"128.0.0.0", "0.0.0.0", 1, 0},
    };
    // The 31-bit cases differ in where the change falls: 3 and 4 are 011 and 100 in their last
    // bits, so they already differ before the last one, while 4 and 5 are 100 and 101 and differ
    // only there.
    for (const Case &c : v4cases)
        EXPECT_EQ(ipv4PrefixMatch_(inAddrOf(c.a), inAddrOf(c.b), c.n), c.expected)
            << c.a << " " << c.b << "/" << c.n;

    // 28 bits are three whole bytes and half of the fourth. In db8 and dbf that half is b for
    // both, so they match; in dc0 it is c.
    Case v6cases[] = {
        {"2001:db8::1", "2001:db8:ffff::", 32, 1}, {"2001:db8::1", "2001:db9::", 32, 0},
        {"2001:db8::1", "2001:db8::1", 128, 1},    {"2001:db8::1", "2001:db8::2", 128, 0},
        {"2001:db8::1", "2001:dbf::", 28, 1},  // partial byte: high nibble only
        {"2001:db8::1", "2001:dc0::", 28, 0},      {"::", "ffff::", 0, 1},
    };
    for (const Case &c : v6cases) {
        in6_addr a, b;
        inet_pton(AF_INET6, c.a, &a);
        inet_pton(AF_INET6, c.b, &b);
        EXPECT_EQ(ipv6PrefixMatch_(&a, &b, c.n), c.expected) << c.a << " " << c.b << "/" << c.n;
    }

    // The first two elements share 10.1, so 16 bits match. The third is IPv6 and fails even with 0
    // bits, so the family is compared as well.
    addrinfo *x = makeList({"10.1.2.3", "10.1.9.9", "fe80::1"});
    EXPECT_EQ(addrinfoPrefixMatch_(x, x->ai_next, 16), 1);
    EXPECT_EQ(addrinfoPrefixMatch_(x, x->ai_next->ai_next, 0), 0);  // families differ
    freeList(x);
}

TEST(AddrPatternPrefer, MovesTheFirstMatchingElementFirst) {
    struct Case {
        const char *patterns;
        std::vector<const char *> list;
        // 1 means that a matching element is now at the head, also when it was there before; 0
        // means that nothing matched.
        int rc;
        const char *head;
    } cases[] = {
        {"10.1.0.0/16", {"192.168.1.5", "10.1.200.3"}, 1, "10.1.200.3"},
        {"10.1.0.0/16", {"10.1.200.3", "192.168.1.5"}, 1, "10.1.200.3"},
        // Elements are tried in list order, not patterns.
        {"192.168.0.0/16 10.0.0.0/8", {"10.2.0.1", "192.168.3.4"}, 1, "10.2.0.1"},
        {"10.0.0.0/0", {"172.16.0.1", "8.8.8.8"}, 1, "172.16.0.1"},
        {"10.1.2.3/32", {"10.1.2.4", "10.1.2.3"}, 1, "10.1.2.3"},
        {"2001:db8::/32", {"10.0.0.1", "2001:db8::5"}, 1, "2001:db8::5"},
        {"2001:db8::/32", {"10.0.0.1", "2002::1"}, 0, "10.0.0.1"},
        // Invalid words are skipped.
        {"10.1.2.3/33 10.1.2.3/x 10.1.2.3 nothere/8 10.0.0.0/8",
         {"1.1.1.1", "10.9.9.9"},
         1,
         "10.9.9.9"},
        // The empty word between two blanks ends the walk.
        {"1.0.0.0/8  192.168.0.0/16", {"8.8.8.8", "192.168.0.1"}, 0, "8.8.8.8"},
        {"10.0.0.0/8", {"8.8.8.8", "9.9.9.9"}, 0, "8.8.8.8"},
    };
    for (const Case &c : cases) {
        addrinfo *list = makeList(c.list);
        // Takes the address of the list pointer, since another element may become the head.
        EXPECT_EQ(preferAddrinfoByText_(&list, c.patterns), c.rc) << c.patterns;
        // Checked in the failing cases too, where the old head must stay.
        EXPECT_EQ(text(list), c.head) << c.patterns;
        // Moving an element must neither lose nor repeat one.
        EXPECT_EQ(texts(list).size(), c.list.size());
        freeList(list);
    }
    addrinfo *none = nullptr;
    EXPECT_EQ(preferAddrinfoByText_(&none, "10.0.0.0/8"), 0);
}

// With a parsed list the codes are finer: 1 for a match, 0 for none among several elements, 2 for
// a lone element that does not match, and 3 when there are no patterns at all.
TEST(AddrPatternPrefer, ParsedListsAnswerWithTheirOwnCodes) {
    addrPatternList *pl = nullptr;
    ASSERT_EQ(parseAddrPatternList_("10.1.0.0/16", &pl), 0);
    struct Case {
        std::vector<const char *> list;
        int rc;
        const char *head;
    } cases[] = {
        {{"192.168.1.5", "10.1.200.3"}, 1, "10.1.200.3"},
        {{"192.168.1.5"}, 2, "192.168.1.5"},
        {{"192.168.1.5", "8.8.8.8"}, 0, "192.168.1.5"},
        {{"fe80::1"}, 2, "fe80::1"},  // IPv4 patterns never match IPv6 elements
    };
    for (const Case &c : cases) {
        addrinfo *list = makeList(c.list);
        EXPECT_EQ(preferAddrinfo_(&list, pl), c.rc) << c.head;
        EXPECT_EQ(text(list), c.head);
        // Runs on a list that still has elements, so the 3 comes from the missing patterns alone.
        EXPECT_EQ(preferAddrinfo_(&list, nullptr), 3);
        freeList(list);
    }
    addrinfo *none = nullptr;
    // An empty list gives 0 and not 2, even with patterns at hand.
    EXPECT_EQ(preferAddrinfo_(&none, pl), 0);
    freeAddrPatternList_(pl);
}

// The text form and the parsed form must give the same code and the same first address for each
// case.
TEST(AddrPatternPrefer, HostEntriesSwapTheMatchingAddressFirst) {
    addrPatternList *pl = nullptr;
    ASSERT_EQ(parseAddrPatternList_("10.1.0.0/16", &pl), 0);
    struct Case {
        std::vector<const char *> addrs;
        int rc;
        const char *first;
    } cases[] = {
        {{"192.168.1.5", "172.16.0.1", "10.1.200.3"}, 1, "10.1.200.3"},
        {{"192.168.1.5"}, 2, "192.168.1.5"},
        {{"192.168.1.5", "8.8.8.8"}, 0, "192.168.1.5"},
    };
    for (const Case &c : cases) {
        // Each call gets its own entry, because a match reorders the addresses.
        Hostent byText(c.addrs);
        // The first pattern matches none of the addresses, so a match shows that the later pattern
        // is tried too.
        EXPECT_EQ(preferHostentAddrByText_(&byText.ent, "1.0.0.0/8 10.1.0.0/16"), c.rc);
        EXPECT_EQ(byText.first(), c.first);
        Hostent byList(c.addrs);
        EXPECT_EQ(preferHostentAddr_(&byList.ent, pl), c.rc);
        EXPECT_EQ(byList.first(), c.first);
    }
    // The swap keeps every address.
    Hostent three({"192.168.1.5", "172.16.0.1", "10.1.200.3"});
    // Positions 0 and 2 change places, so the old first address ends up last. Moving the match to
    // the front and shifting the others would leave it at position 1.
    preferHostentAddr_(&three.ent, pl);
    char buf[INET_ADDRSTRLEN];
    EXPECT_STREQ(inet_ntop(AF_INET, three.ent.h_addr_list[2], buf, sizeof buf), "192.168.1.5");

    Hostent empty({});
    EXPECT_EQ(preferHostentAddrByText_(&empty.ent, "10.0.0.0/8"), 0);
    // The entry is empty here as well, yet the result is 3 and not 0: missing patterns are noticed
    // first.
    EXPECT_EQ(preferHostentAddrByText_(&empty.ent, nullptr), 3);
    EXPECT_EQ(preferHostentAddr_(&empty.ent, nullptr), 3);
    freeAddrPatternList_(pl);
}

TEST(AddrPatternOrder, PutsThePreferredFamilyFirstAndMovesTheCanonicalName) {
    // This host uses IPv4; without dual stack IPv6 counts as unusable, so
    // IPv4 comes first whatever the switch says.
    ASSERT_EQ(isIPv4Available_(), 1);
    ASSERT_EQ(isIPv6Available_(), 0);
    for (int preferIPv6 : {0, 1}) {
        // The families are mixed on purpose, and the old head, which carries the canonical name,
        // is of a family that must move back.
        addrinfo *a = makeElement("fe80::a", "alpha.example");
        a->ai_next = makeElement("10.0.0.2");
        a->ai_next->ai_next = makeElement("unix");
        a->ai_next->ai_next->ai_next = makeElement("fe80::c");
        a->ai_next->ai_next->ai_next->ai_next = makeElement("10.0.0.5", "other");
        // The variable a keeps pointing to the old first element, so that its name can still be
        // checked after list has a new head.
        addrinfo *list = a;
        orderByPreferredFamily_(&list, preferIPv6);
        EXPECT_EQ(texts(list),
                  (std::vector<std::string>{"10.0.0.2", "10.0.0.5", "fe80::a", "fe80::c", "unix"}));
        // Users look for the canonical name in the first element, so the new head, which had none,
        // must get the one of the old head.
        ASSERT_NE(list->ai_canonname, nullptr);
        EXPECT_STREQ(list->ai_canonname, "alpha.example");
        // The two names must be separate copies, because freeList frees the name of each element.
        EXPECT_STREQ(a->ai_canonname, "alpha.example");  // the holder keeps its own
        freeList(list);
    }
    addrinfo *none = nullptr;
    orderByPreferredFamily_(&none, 0);
    EXPECT_EQ(none, nullptr);
}

TEST(AddrPatternOrder, MovesAnElementToTheFront) {
    addrinfo *list = makeList({"1.1.1.1", "2.2.2.2", "3.3.3.3"});
    moveAddrinfoToFront_(list->ai_next->ai_next, &list);
    // Unlike the swap in host entries, the other elements keep their order behind the one that was
    // moved.
    EXPECT_EQ(texts(list), (std::vector<std::string>{"3.3.3.3", "1.1.1.1", "2.2.2.2"}));
    // It stays outside the list and so is freed on its own.
    addrinfo *stranger = makeElement("9.9.9.9");
    moveAddrinfoToFront_(stranger, &list);  // not in the list: nothing
    EXPECT_EQ(texts(list).size(), 3u);
    freeList(stranger);
    freeList(list);
}

// ---- lookups through a fake resolver ----

int fakeGetaddrinfo(const char *node, const char *service, const addrinfo *hints, addrinfo **res) {
    if (node != nullptr && std::strcmp(node, "multi") == 0) {
        // Two addresses, as the system would list them.
        addrinfo h{};
        h.ai_family = AF_INET;
        // Numeric lookups need no name service, and the system allocates the elements, so the
        // system's freeaddrinfo can release them.
        h.ai_flags = AI_NUMERICHOST;
        // With one socket type the system gives one element per address; without it there could be
        // several, and setting ai_next below would drop the rest.
        h.ai_socktype = SOCK_STREAM;
        addrinfo *first = nullptr;
        addrinfo *second = nullptr;
        systemResolverOps().getaddrinfo("192.168.1.5", nullptr, &h, &first);
        systemResolverOps().getaddrinfo("10.1.200.3", nullptr, &h, &second);
        first->ai_next = second;
        *res = first;
        return 0;
    }
    // A failure that may pass, as opposed to the unknown name at the end.
    if (node != nullptr && std::strcmp(node, "stuck") == 0)
        return EAI_AGAIN;
    // Address texts still work as usual; any other name is unknown. The hints may be null, so they
    // are checked first.
    if (hints != nullptr && (hints->ai_flags & AI_NUMERICHOST) != 0)
        return systemResolverOps().getaddrinfo(node, service, hints, res);
    return EAI_NONAME;
}

class AddrPatternLookup : public ::testing::Test {
  protected:
    void SetUp() override {
        // Starts from the system's functions and replaces only one, so freeaddrinfo still fits the
        // elements that the fake passes on.
        ResolverOps ops = systemResolverOps();
        ops.getaddrinfo = fakeGetaddrinfo;
        setResolverOps(&ops);
    }
    // Ends the use of the fake, so that tests run later do not look names up through it.
    void TearDown() override { setResolverOps(nullptr); }
};

TEST_F(AddrPatternLookup, HostNetFilterPutsThePreferredAddressFirst) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *res = nullptr;
    ASSERT_EQ(getAddrinfoText_("multi", nullptr, &hints, &res, "10.1.0.0/16", 0), 0);
    EXPECT_EQ(texts(res), (std::vector<std::string>{"10.1.200.3", "192.168.1.5"}));
    // These elements come from the system's resolver, so they are released through the resolver
    // and not with freeList.
    resolverOps().freeaddrinfo(res);

    addrPatternList *pl = nullptr;
    ASSERT_EQ(parseAddrPatternList_("10.1.0.0/16", &pl), 0);
    ASSERT_EQ(getAddrinfoList_("multi", nullptr, &hints, &res, pl, 0), 0);
    EXPECT_EQ(text(res), "10.1.200.3");
    resolverOps().freeaddrinfo(res);

    // The resolver's own error code comes back unchanged, with or without a filter in play.
    EXPECT_EQ(getAddrinfoText_("nowhere", nullptr, &hints, &res, "10.1.0.0/16", 0), EAI_NONAME);

    // The entry is not freed here, and it is read before the next lookup is made.
    hostent *h = getHostByNameText_("multi", "10.1.0.0/16");
    ASSERT_NE(h, nullptr);
    char buf[INET_ADDRSTRLEN];
    EXPECT_STREQ(inet_ntop(AF_INET, h->h_addr_list[0], buf, sizeof buf), "10.1.200.3");
    h = getHostByNameList_("multi", pl);
    ASSERT_NE(h, nullptr);
    EXPECT_STREQ(inet_ntop(AF_INET, h->h_addr_list[0], buf, sizeof buf), "10.1.200.3");
    EXPECT_EQ(getHostByNameText_("nowhere", "10.1.0.0/16"), nullptr);
    freeAddrPatternList_(pl);
}

TEST_F(AddrPatternLookup, CopiesHostEntriesIntoTheCallersBuffer) {
    hostent rec{};
    hostent *out = nullptr;
    // Neither 0 nor one of the expected codes, so the check below proves that success writes 0.
    int err = -5;
    std::vector<char> buf(512);
    ASSERT_EQ(getHostByNameCopyText_("multi", &rec, buf.data(), static_cast<int>(buf.size()), &out,
                                     &err, "10.1.0.0/16"),
              0);
    // As with gethostbyname_r, the output pointer refers to the caller's own record on success.
    EXPECT_EQ(out, &rec);
    EXPECT_EQ(err, 0);
    // The fake gives no canonical name, so the name asked for is used.
    EXPECT_STREQ(rec.h_name, "multi");
    char t[INET_ADDRSTRLEN];
    EXPECT_STREQ(inet_ntop(AF_INET, rec.h_addr_list[0], t, sizeof t), "10.1.200.3");
    // The filter changes only the order; the other address is still there, followed by the null
    // that ends the list.
    EXPECT_STREQ(inet_ntop(AF_INET, rec.h_addr_list[1], t, sizeof t), "192.168.1.5");
    EXPECT_EQ(rec.h_addr_list[2], nullptr);
    // Everything points into the caller's buffer.
    for (char *p : {rec.h_name, reinterpret_cast<char *>(rec.h_aliases),
                    reinterpret_cast<char *>(rec.h_addr_list), rec.h_addr_list[0]}) {
        // With the pointers inside the buffer, the record is valid for as long as the caller keeps
        // the buffer, whatever later lookups do.
        EXPECT_GE(p, buf.data());
        EXPECT_LT(p, buf.data() + buf.size());
    }

    struct Case {
        const char *name;
        hostent *record;
        int size;
        // An unknown name gives 11001, a failure that may pass 11002, and a missing name, missing
        // record or too small buffer 11003.
        int error;
    } failures[] = {
        {"nowhere", &rec, 512, 11001}, {"stuck", &rec, 512, 11002},
        {nullptr, &rec, 512, 11003},   {"multi", nullptr, 512, 11003},
        {"multi", &rec, 0, 11003},     {"multi", &rec, 8, 11003},  // too small
    };
    for (const Case &c : failures) {
        // Reset each time, so that the code of the case before cannot pass for this one.
        err = 0;
        EXPECT_EQ(getHostByNameCopy_(c.name, c.record, buf.data(), c.size, &out, &err), -1);
        EXPECT_EQ(err, c.error) << (c.name ? c.name : "(null)") << " size " << c.size;
    }
}

TEST(AddrPatternCopy, NeverWritesPastTheBuffer) {
    Hostent src({"10.0.0.1", "10.0.0.2"});
    // Adds an alias, so that the copy also has to place an alias list and its text, not just the
    // name and the addresses.
    char alias0[] = "first-alias";
    char *aliases[] = {alias0, nullptr};
    src.ent.h_aliases = aliases;
    // Every size short of what the copy needs fails; an exact heap block lets
    // the address sanitizer catch a write past its end.
    int needed = -1;
    // Goes up byte by byte and stops at the first size that works, which makes every smaller size
    // a failing case.
    for (int size = 1; size < 256 && needed < 0; ++size) {
        char *buf = static_cast<char *>(std::malloc(static_cast<std::size_t>(size)));
        hostent rec{};
        // On success the copy is compared at once, since the record points into buf, which is
        // freed at the end of the round.
        if (copyHostent_(&rec, buf, size, &src.ent) == 0) {
            needed = size;
            EXPECT_STREQ(rec.h_name, "h");
            EXPECT_STREQ(rec.h_aliases[0], "first-alias");
            EXPECT_EQ(rec.h_aliases[1], nullptr);
            EXPECT_EQ(std::memcmp(rec.h_addr_list[1], src.ent.h_addr_list[1], 4), 0);
        }
        std::free(buf);
    }
    // Fails if no size below 256 was enough, as the checks inside the loop would then never have
    // run.
    EXPECT_GT(needed, 0);

    char area[8];
    int remaining = 8;
    // Returns the next free position and lowers the remaining count by the text and its
    // terminator: "abc" takes 4 of the 8 bytes.
    char *next = copyIntoBuffer_(area, "abc", &remaining);
    EXPECT_EQ(next, area + 4);
    EXPECT_EQ(remaining, 4);
    // A text that does not fit gives null and leaves the count alone, so a shorter one can still
    // be tried.
    EXPECT_EQ(copyIntoBuffer_(next, "abcd", &remaining), nullptr);  // needs 5
    EXPECT_EQ(remaining, 4);
    // Four bytes fit exactly into the last four. The returned pointer is then the end of the area,
    // and nothing may be written there.
    EXPECT_EQ(copyIntoBuffer_(next, "abc", &remaining), area + 8);
    EXPECT_EQ(remaining, 0);
}

}  // namespace
