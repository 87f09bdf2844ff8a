// Portable signal numbers, local numbers and signal names.
#include "baselib/runtime/signals.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Portable numbers with no local counterpart, such as 5 or 10, all become local 11, while numbers
// outside the table come back unchanged.
TEST(SignalNumbers, PortableToLocal) {
    const struct {
        int portable, local;
    } cases[] = {
        {0, 0},
        {1, 4},
        {2, 6},
        {3, 9},
        {4, 5},
        {8, 3},
        {9, 7},
        {11, 10},
        {13, 8},
        {14, 2},
        {15, 11},
        {16, 16},
        {17, 17},
        {18, 15},
        {19, 14},
        {20, 18},
        {21, 19},
        {30, 12},
        {31, 13},
        // Without a local counterpart: delivered as TERM.
        {5, 11},
        {6, 11},
        {10, 11},
        {22, 11},
        {28, 11},
        {29, 11},
        // Outside the table: unchanged.
        {32, 32},
        {-3, -3},
        {100, 100},
    };
    for (const auto &c : cases) {
        // The portable number is added to the failure text, since the loop gives each row the same
        // source line.
        EXPECT_EQ(portableToSig(c.portable), c.local) << c.portable;
    }
}

TEST(SignalNumbers, LocalToPortable) {
    // Two kinds of miss are kept apart: inside the table a local number without a row, such as 1
    // or 31, gives 0, while 40 and -3 lie outside it and come back as they are.
    const struct {
        int local, portable;
    } cases[] = {
        {11, 15}, {4, 1},   {7, 9},  {10, 11},
        {12, 30}, {13, 31}, {0, 0},  {1, 0},  // no row maps local 1 back
        {40, 40}, {-3, -3}, {31, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(sigToPortable(c.local), c.portable) << c.local;
    }
}

// Many portable numbers share local 11, so the way back from 11 can give only one of them, 15. The
// condition therefore skips each p that lands on 11 unless p is 15 itself.
TEST(SignalNumbers, EveryMappedLocalNumberRoundTrips) {
    for (int p = 1; p < QWZ_NSIG_PORTABLE; p++) {
        int local = portableToSig(p);
        if (local != 11 || p == 15) {
            EXPECT_EQ(sigToPortable(local), p) << p;
        }
    }
}

// The SIG prefix is optional but may appear once only, and case counts. Digits are taken as a
// local number, so " 9" gives 9 and not 7, the local form of portable 9; 20 is accepted and 21
// refused.
TEST(SignalNames, NameToLocalNumber) {
    const struct {
        const char *name;
        int local;
    } cases[] = {
        {"SIGTERM", 11}, {"TERM", 11},  {"term", -1},   {"SIGKILL", 7},     {"USR1", 12},
        {"SIGSTOP", 16}, {"SIGIO", 11}, {"20", 20},     {"21", -1},         {"0", 0},
        {"SIG", 0},      {"", -1},      {"SIGFOO", -1}, {"SIGSIGTERM", -1}, {" 9", 9},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(sigNameToNum(c.name), c.local) << c.name;
    }
    EXPECT_EQ(sigNameToNum(nullptr), -1);
}

// The lookup goes by portable number and gives the name without its prefix. Number 29 is inside
// the table with an empty name, whereas 32 and -1 are outside and give UNKNOWN.
TEST(SignalNames, NumberToNameAndList) {
    EXPECT_STREQ(sigNumToName(15), "TERM");
    EXPECT_STREQ(sigNumToName(25), "VTALRM");
    EXPECT_STREQ(sigNumToName(29), "");
    EXPECT_STREQ(sigNumToName(32), "UNKNOWN");
    EXPECT_STREQ(sigNumToName(-1), "UNKNOWN");

    std::string list = sigNameList();
    // Searching backwards from position 0 can match only at the start, so this is a prefix check.
    EXPECT_EQ(list.rfind("SIGABRT SIGALRM ", 0), 0u);
    EXPECT_EQ(list.substr(list.size() - 8), "SIGTTOU ");
    EXPECT_NE(list.find(" SIGTERM SIGUSR1 SIGUSR2 SIGCHLD "), std::string::npos);
}

void handler(int) {}

TEST(SignalStubs, DoNothing) {
    EXPECT_EQ(setSigHandlerStub(2, handler), &handler);
    EXPECT_EQ(sigMaskStub(nullptr, nullptr), 0);
    int x;
    // Only the address of x is compared; its value is never read.
    EXPECT_EQ(returnSecondArgStub(nullptr, &x), &x);
}

}  // namespace
