// The AFFINITY column of Host rows and CPU lists.
#include "batchlib/conf/host_affinity.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/fakes/log_capture.h"
#include "winlib/qwz_errno.h"

namespace {

// Tests the AFFINITY column parser and the CPU list validator it shares its rules with, by running
// tables of inputs through parseAffinityColumn and validateCpulist. The parser's outcome is seen
// in three places: the returned text, the captured log and qwzerrno. The validator's outcome is
// its return code plus, when pointers are passed, a count and an allocated array. Returned text
// and arrays belong to the test, which releases them with std::free.
const char kFormat[] = "CPU_LIST format is incorrect in AFFINITY column";
const char kRange[] = "The CPU list must be between 0 and 65535. Ignored.";
const char kMultiple[] = "Multiple specifiers are not valid for AFFINITY. Ignored.";
const char kKeyword[] = "Incorrect keyword";

// A refused value gives an empty string, the same text as N, so the log and qwzerrno are what tell
// them apart. Blanks around numbers inside the quotes are dropped, "0-3, 8" becoming "0-3,8", but
// a blank in place of a comma is a format error. An unknown word outranks the count of words: "Y
// bogus" draws the keyword message, not the one for multiple specifiers.
TEST(AffinityColumn, Values) {
    const struct {
        const char *value;
        const char *kept;
        const char *message;  // null: nothing logged
    } cases[] = {
        {"Y", "all", nullptr},
        {"y", "all", nullptr},
        {"n", "", nullptr},
        {"  N  ", "", nullptr},
        {"", "", nullptr},
        {"CPU_LIST=\"0-3,8\"", "0-3,8", nullptr},
        {"CPU_LIST=\"0-3, 8\"", "0-3,8", nullptr},
        {"CPU_LIST=\" 0-3 , 8 \"", "0-3,8", nullptr},
        {"CPU_LIST=\"0-3,\" \"8\"", "", kFormat},
        {"CPU_LIST=\"\"", "", nullptr},
        {"CPU_LIST=\"0-3 8\"", "", kFormat},
        {"CPU_LIST=\"0-3,8", "", kFormat},
        {"CPU_LIST=\"0-3, 8", "", kFormat},
        {"CPU_LIST=\"", "", kFormat},
        {"CPU_LIST=\"70000\"", "", kRange},
        {"CPU_LIST=\"5-2\"", "", kFormat},
        {"CPU_LIST=\"1,,2\"", "", kFormat},
        {"Y N", "", kMultiple},
        {"Y Y", "", kMultiple},
        {"n N", "", kMultiple},
        {"CPU_LIST=\"1\" Y", "", kMultiple},
        {"N CPU_LIST=\"1, 2\"", "", kMultiple},
        {"CPU_LIST=\"1\" CPU_LIST=\"2\"", "", kMultiple},
        {"cpu_list=\"1\"", "", kKeyword},
        {"yes", "", kKeyword},
        {"Y bogus", "", kKeyword},
    };
    for (const auto &c : cases) {
        LogCapture log;
        // qwzerrno keeps its value between cases, and an accepted value is expected to leave it at
        // 0.
        qwzerrno = 0;
        char *kept = parseAffinityColumn(c.value, "zjq.hosts", 12, "Host");
        ASSERT_NE(kept, nullptr) << c.value;
        EXPECT_STREQ(kept, c.kept) << c.value;
        std::free(kept);
        if (c.message == nullptr) {
            EXPECT_TRUE(LogCapture::lines().empty()) << c.value;
            EXPECT_EQ(qwzerrno, 0) << c.value;
        } else {
            // Stops here on a wrong count, because the next line indexes the first entry.
            ASSERT_EQ(LogCapture::lines().size(), 1u) << c.value;
            EXPECT_EQ(LogCapture::lines()[0].first, LOG_ERR) << c.value;
            EXPECT_TRUE(LogCapture::saw(c.message)) << c.value;
            EXPECT_EQ(qwzerrno, QWZE_CONF_SYNTAX) << c.value;
        }
    }
}

// The value is quoted exactly as given, so "Y  N" keeps both blanks. A format error words its line
// differently from the others, putting the column name after the text instead of before it.
TEST(AffinityColumn, MessagesNameTheFileSectionLineAndValue) {
    const struct {
        const char *value;
        const char *line;
    } cases[] = {
        {"CPU_LIST=\"70000\"",
         "File zjq.hosts section Host at line 7: error in AFFINITY column <CPU_LIST=\"70000\">. "
         "The CPU list must be between 0 and 65535. Ignored."},
        {"CPU_LIST=\"0-3 8\"",
         "File zjq.hosts section Host at line 7: CPU_LIST format is incorrect in AFFINITY column "
         "<CPU_LIST=\"0-3 8\">. Ignored."},
        {"Y  N",
         "File zjq.hosts section Host at line 7: error in AFFINITY column <Y  N>. Multiple "
         "specifiers are not valid for AFFINITY. Ignored."},
        {"Y cpu_list=\"1\"",
         "File zjq.hosts section Host at line 7: error in AFFINITY column <Y cpu_list=\"1\">. "
         "Incorrect keyword <cpu_list=\"1\"> for AFFINITY. Ignored."},
    };
    for (const auto &c : cases) {
        LogCapture log;
        std::free(parseAffinityColumn(c.value, "zjq.hosts", 7, "Host"));
        ASSERT_EQ(LogCapture::lines().size(), 1u) << c.value;
        EXPECT_EQ(LogCapture::lines()[0].second, c.line);
    }
}

// Null in gives null out without a message, while an empty string gives an empty string.
TEST(AffinityColumn, NullValueGivesNull) {
    LogCapture log;
    EXPECT_EQ(parseAffinityColumn(nullptr, "zjq.hosts", 1, "Host"), nullptr);
    EXPECT_TRUE(LogCapture::lines().empty());
}

// 0 is accepted, -2 is a number above 65535 and -1 is bad syntax. A reversed range counts as
// syntax even when its numbers are too large: "70000-5" gives -1, but "1-65536" gives -2. The
// order must also be judged right for numbers that overflow 64 bits, such as
// 99999999999999999999-70000.
TEST(CpuList, Validation) {
    const struct {
        const char *text;
        int result;
    } cases[] = {
        {"", 0},
        {"0", 0},
        {"0-65535", 0},
        {"3-3", 0},
        {"0-3,8,10-12", 0},
        {"007", 0},
        {"65535", 0},
        {"65536", -2},
        {"1,65536", -2},
        {"99999999999999999999999", -2},
        {"1-65536", -2},
        {"1,,2", -1},
        {",1", -1},
        {"-1", -1},
        {"1-", -1},
        {"1-2-3", -1},
        {"1,2,", -1},
        {"1--2", -1},
        {"1-,2", -1},
        {"1,-2", -1},
        {"5-2", -1},
        {"70000-5", -1},
        {"99999999999999999999-70000", -1},
        {"1 2", -1},
        {"1;2", -1},
        {"a", -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(validateCpulist(c.text, nullptr, nullptr), c.result) << c.text;
    // Null is refused, although the empty list is accepted.
    EXPECT_EQ(validateCpulist(nullptr, nullptr, nullptr), -1);
}

// The array follows the order of the list and keeps duplicates: "8,0-3,8" gives the six entries 8,
// 0, 1, 2, 3, 8.
TEST(CpuList, ExpandsIntoTheArray) {
    const struct {
        const char *text;
        std::vector<int> cpus;
    } cases[] = {
        {"", {}},
        {"5", {5}},
        {"8,0-3,8", {8, 0, 1, 2, 3, 8}},
        {"65534-65535", {65534, 65535}},
    };
    for (const auto &c : cases) {
        // Starting at -1 shows that an empty list really writes a count of 0.
        int count = -1;
        std::uint16_t *cpus = nullptr;
        ASSERT_EQ(validateCpulist(c.text, &count, &cpus), 0) << c.text;
        ASSERT_EQ(count, static_cast<int>(c.cpus.size())) << c.text;
        EXPECT_EQ(std::vector<int>(cpus, cpus + count), c.cpus) << c.text;
        std::free(cpus);
    }
    // Past the first room of 16 the array grows and keeps every number.
    int count = 0;
    std::uint16_t *cpus = nullptr;
    ASSERT_EQ(validateCpulist("0-99,200", &count, &cpus), 0);
    ASSERT_EQ(count, 101);
    for (int i = 0; i < 100; i++) EXPECT_EQ(cpus[i], i);
    EXPECT_EQ(cpus[100], 200);
    std::free(cpus);
}

// The lists begin with valid entries and fail later. "0-20," has 21 numbers, more than the first
// room of 16, before its trailing comma refuses it. The outs may be written only once the whole
// list is accepted.
TEST(CpuList, RefusedListLeavesTheOutsAlone) {
    for (const char *text : {"0-3,5-2", "0-3,70000", "0-20,"}) {
        int count = -7;
        // The pointer starts at a stack variable, so a callee that freed or replaced it on failure
        // would be noticed.
        std::uint16_t sentinel = 0;
        std::uint16_t *cpus = &sentinel;
        EXPECT_NE(validateCpulist(text, &count, &cpus), 0) << text;
        EXPECT_EQ(count, -7) << text;
        EXPECT_EQ(cpus, &sentinel) << text;
    }
}

}  // namespace
