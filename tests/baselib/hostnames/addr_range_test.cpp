// Tests of address-range pattern validation and matching.
#include "baselib/hostnames/addr_range.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cstring>
#include <string>

namespace {

// One pattern list and the exact int that validateAddrRange must return for it. The list stays a
// raw pointer so that a null list can be a row of its own, apart from the empty one.
struct ListCase {
    const char *list;
    int expected;
};

TEST(AddrRangeValidate, AcceptsAndRefusesPatterns) {
    const ListCase cases[] = {
        {nullptr, 1},
        {"", 1},
        {" \t\n", 1},
        {"10.1.*.*", 1},
        {"192.168.0-10.1-*", 1},
        {"fe80::0-ff", 1},
        {"::ffff:10.*.*.*", 1},
        {"::FFFF:10.*.*.*", 1},
        {"*", 1},
        {"*-20", 1},
        {"abcd", 1},
        {"10.1.*.*\t192.168.0-10.*\nfe80::1", 1},
        {"1:2:3:4:5:6:7::", 1},    // seven fields and "::" after them
        {"::1:2:3:4:5:6:7:8", 1},  // "::" at the start allows eight
        {"10.1.2.3.4", 0},         // too many fields
        {"10.1.300.1", 0},         // out of range
        {"1::2::3", 0},            // two "::"
        {"10.1.5-2.1", 0},         // low above high
        {"1:2:3:4:5:6:7:8:9", 0},
        {"1:2:3:4:5:6:7:8::", 0},  // eight fields and "::" not at the start
        {"10.1.2.3 10.1.5-2.1", 0},
        {"10.*x.1.1", 0},
        {"10.1.2.3-*x", 0},
        {"fffff", 0},
        {"1-2-3", 0},
        {"::", 0},  // yields no field
        {"::ffff:10.300.1.1", 0},
        {"10.99999999999999999999.1.1", 0},
    };
    for (const ListCase &c : cases)
        EXPECT_EQ(validateAddrRange(c.list), c.expected) << (c.list ? c.list : "(null)");
}

// The kind sets both the base and the upper bound: a decimal field ends at 255 and a hexadecimal
// one at ffff, so "256" fails as decimal and "10000" as hexadecimal. A star may stand for either
// end of a range but takes no further characters. An empty field passes while a null one does not,
// and an unknown kind such as 3 is refused even for "1".
TEST(AddrRangeField, ChecksEachFormAndBound) {
    struct Case {
        const char *field;
        int kind;
        int expected;
    } cases[] = {
        {"*", ADDR_FIELD_DEC, 1},
        {"255", ADDR_FIELD_DEC, 1},
        {"256", ADDR_FIELD_DEC, 0},
        {"0-255", ADDR_FIELD_DEC, 1},
        {"5-*", ADDR_FIELD_DEC, 1},
        {"*-5", ADDR_FIELD_DEC, 1},
        {"5-5", ADDR_FIELD_DEC, 1},
        {"5-2", ADDR_FIELD_DEC, 0},
        {"*x", ADDR_FIELD_DEC, 0},
        {"5-**", ADDR_FIELD_DEC, 0},
        {"ff", ADDR_FIELD_DEC, 0},
        {"ffff", ADDR_FIELD_HEX, 1},
        {"FF-fff", ADDR_FIELD_HEX, 1},
        {"10000", ADDR_FIELD_HEX, 0},
        {"g", ADDR_FIELD_HEX, 0},
        {"", ADDR_FIELD_DEC, 1},
        {"1", 3, 0},
        {nullptr, ADDR_FIELD_DEC, 0},
        {"99999999999999999999999", ADDR_FIELD_DEC, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(checkRangeField_(c.field, c.kind), c.expected)
            << (c.field ? c.field : "(null)") << " kind " << c.kind;
}

// Values are compared as numbers, not as text: in hexadecimal "100" is 256 and lies above ff,
// which is 255, while "FF" equals the upper end whatever its case. Both ends of a range have to be
// readable, so "1-y" refuses the value 1 although the low end alone would fit.
TEST(AddrRangeField, ComparesValuesInTheKindsBase) {
    struct Case {
        const char *pattern;
        const char *value;
        int kind;
        int expected;
    } cases[] = {
        {"0-ff", "1", ADDR_FIELD_HEX, 1},
        {"0-ff", "100", ADDR_FIELD_HEX, 0},
        {"0-ff", "FF", ADDR_FIELD_HEX, 1},
        {"*", "77", ADDR_FIELD_DEC, 1},
        {"5-*", "4", ADDR_FIELD_DEC, 0},
        {"5-*", "200", ADDR_FIELD_DEC, 1},
        {"*-5", "5", ADDR_FIELD_DEC, 1},
        {"10", "10", ADDR_FIELD_DEC, 1},
        {"10", "11", ADDR_FIELD_DEC, 0},
        {"1", "x", ADDR_FIELD_DEC, 0},
        {"x-2", "1", ADDR_FIELD_DEC, 0},
        {"1-y", "1", ADDR_FIELD_DEC, 0},
        {"1", "1", 3, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(compareAddrValues(c.pattern, c.value, c.kind), c.expected)
            << c.pattern << " vs " << c.value;
}

// The number of zero groups put in is eight less the groups already written: "1:2::7:8" writes
// four, so four zeros go between 2 and 7. A text without "::" comes back as it is, even when it
// has fewer than eight groups.
TEST(AddrRangeText, ExpandsDoubleColonToEightGroups) {
    struct Case {
        const char *in;
        const char *out;
    } cases[] = {
        {"fe80::1", "fe80:0:0:0:0:0:0:1"},
        {"::1", "0:0:0:0:0:0:0:1"},
        {"1::", "1:0:0:0:0:0:0:0"},
        {"::", "0:0:0:0:0:0:0:0"},
        {"1:2::7:8", "1:2:0:0:0:0:7:8"},
        {"fe80::1:0", "fe80:0:0:0:0:0:1:0"},
        {"1:2:3", "1:2:3"},
        {"1:2:3:4:5:6:7:8::", "1:2:3:4:5:6:7:8"},
    };
    for (const Case &c : cases) {
        // The function writes into its argument, so each row is first copied into a string whose
        // data() is writable and null-terminated.
        std::string text = c.in;
        EXPECT_STREQ(expandIPv6Text_(text.data()), c.out) << c.in;
    }
    EXPECT_EQ(expandIPv6Text_(nullptr), nullptr);

    // The text is cut at its "::".
    char text[] = "fe80::1";
    // The returned text is ignored here, since only the change left in the argument counts. A
    // caller that needs its text afterwards has to keep a copy.
    expandIPv6Text_(text);
    EXPECT_STREQ(text, "fe80");

    // A text longer than the buffer is cut, not copied past it.
    std::string longText(5000, 'a');
    // Replacing two characters by two keeps the length at 5000 and puts a "::" near the start, so
    // the long text takes the expanding path. The expected 2047 characters and their terminator
    // make 2048 bytes.
    longText.replace(10, 2, "::");
    EXPECT_EQ(std::strlen(expandIPv6Text_(longText.data())), 2047u);
}

TEST(AddrRangeText, ClassifiesMappedV4AndV6Texts) {
    char upper[] = "::FFFF:10.1.2.3";
    EXPECT_EQ(isV4MappedText_(upper), 1);
    EXPECT_STREQ(upper, "::ffff:10.1.2.3");  // lower-cased in place

    // At most one of the three flags is set in each row: a mapped text counts as neither IPv4 nor
    // IPv6, and a lone "*" is none of the three, so a caller has to handle the star by itself.
    struct Case {
        const char *text;
        int mapped, v4, v6;
    } cases[] = {
        {"::ffff:10.1.2.3", 1, 0, 0},
        {"::ffff:::ffff:1.2.3.4", 0, 1, 0},  // doubly mapped is not mapped
        {"::ffff:abcd", 0, 0, 1},
        {"10.1.2.3", 0, 1, 0},
        {"fe80::1", 0, 0, 1},
        {"*", 0, 0, 0},
    };
    for (const Case &c : cases) {
        // Only isV4MappedText_ gets the copy, because it lower-cases in place. The two calls after
        // it read the literal, so they must leave their argument unchanged.
        std::string t = c.text;
        EXPECT_EQ(isV4MappedText_(t.data()), c.mapped) << c.text;
        EXPECT_EQ(isIPv4RangeText_(c.text), c.v4) << c.text;
        EXPECT_EQ(isIPv6RangeText_(c.text), c.v6) << c.text;
    }
}

// One fitting pattern is enough: "10.* fe80::1" applies to AF_INET6 through its second pattern. A
// star applies to both IP families but not to AF_UNIX, and a mapped pattern applies to AF_INET
// only. Empty and null lists give 0 here, although validateAddrRange accepts both.
TEST(AddrRangeText, TellsWhichFamiliesAListCanApplyTo) {
    struct Case {
        const char *list;
        int family;
        int expected;
    } cases[] = {
        {"10.1.*.*", AF_INET, 1},   {"fe80::1", AF_INET, 0},     {"*", AF_INET, 1},
        {"*", AF_INET6, 1},         {"10.*", AF_INET6, 0},       {"10.* fe80::1", AF_INET6, 1},
        {"", AF_INET, 0},           {nullptr, AF_INET, 0},       {"*", AF_UNIX, 0},
        {"::ffff:1.*", AF_INET, 1}, {"::ffff:1.*", AF_INET6, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(hasFamilyRange_(c.list, c.family), c.expected)
            << (c.list ? c.list : "(null)") << " family " << c.family;
}

TEST(AddrRangeMatch, MatchesAddressesAgainstLists) {
    struct Case {
        // A lone field takes its base from the address: against "10::1" the pattern "16" is
        // hexadecimal, 22 in decimal, and the first group is 16, so they differ.
        const char *list;
        const char *addr;
        int expected;
    } cases[] = {
        {"10.1.*.* 192.168.0-10.*", "192.168.7.20", 1},
        {"10.1.*.* 192.168.0-10.*", "192.168.11.1", 0},
        {"10.1.*.* 192.168.0-10.*", "10.1.250.3", 1},
        {"*", "10.0.0.1", 1},
        {"*", "fe80::1", 1},
        {"fe80::0-ff", "fe80::1", 1},
        {"fe80::0-ff", "fe80::1:0", 0},  // the seventh group is 1
        {"fe80::0-ff", "10.0.0.1", 0},   // IPv6 pattern, IPv4 address
        {"10.*.*.*", "fe80::1", 0},      // IPv4 pattern, IPv6 address
        {"10.1", "10.1.2.3", 1},         // leading fields only
        {"10.1.2.3", "10.1", 1},         // the address runs out first
        {"10.1.*.*", "::ffff:10.1.9.9", 1},
        {"::ffff:10.*.*.*", "10.2.3.4", 1},
        {"fe80", "fe80::1", 1},   // a hexadecimal field applies to IPv6
        {"fe80", "10.1.1.1", 0},  // ... only
        {"10", "10.9.9.9", 1},    // a decimal field applies to both kinds
        {"10", "10::1", 1},       // read in the address's base
        {"16", "10::1", 0},
        {"10.1.5-2.1 10.1.*.*", "10.1.3.1", 1},  // no validation while matching
        {"10.1.*.*", "abc", 0},
        {"10.1.*.*", "", 0},
        {"10.1.*.*", nullptr, 0},
        {"", "10.1.2.3", 0},
        {"   ", "10.1.2.3", 0},
        {nullptr, "10.1.2.3", 1},
        {nullptr, nullptr, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(matchAddrRange(c.list, c.addr), c.expected)
            << (c.list ? c.list : "(null)") << " / " << (c.addr ? c.addr : "(null)");
}

TEST(AddrRangeMatch, ReadsOnlyTheFirst2047CharactersOfAList) {
    // The blanks fill all the 2047 characters that are read, so the pattern begins just past the
    // end and the list counts as blank, which matches nothing.
    std::string list(2047, ' ');
    list += "10.*.*.*";
    EXPECT_EQ(matchAddrRange(list.c_str(), "10.1.2.3"), 0);
    // Here 2030 blanks and the 8 characters of the pattern make 2038, which is within the bound,
    // so the pattern is read whole.
    list = std::string(2030, ' ') + "10.*.*.*";
    EXPECT_EQ(matchAddrRange(list.c_str(), "10.1.2.3"), 1);
    // The same bound holds for the validation: a bad pattern past it is not read.
    std::string bad(2047, ' ');
    // This pattern is refused when it stands alone, so a result of 1 shows that only the blanks
    // before it were read.
    bad += "10.1.300.1";
    EXPECT_EQ(validateAddrRange(bad.c_str()), 1);
}

}  // namespace
