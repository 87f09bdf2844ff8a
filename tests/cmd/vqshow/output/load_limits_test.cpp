// Tests of the load-threshold table and the resource-limit block of the
// long job display.
#include "cmd/vqshow/output/load_limits.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/conf/params.h"
#include "baselib/conf/shared_file.h"
#include "baselib/runtime/units.h"
#include "batchlib/client/job_query.h"

namespace {

// Checks the load-threshold table and the limit block by capturing what the printers write to
// stdout and comparing it with literal text, so a moved blank fails a test. Threshold arrays are
// indexed as the resource table is: eleven built-in indices first, site indices from 11 on. The
// cell formatter and the column helpers are also called directly, where padding, marks and
// wrapping are easier to pin down than in a whole table. Units and value bounds come from
// process-wide settings, which the fixture resets before each test that uses it.
constexpr float LIMIT_UNSET = 2147483648.0f;  // 2^31: outside the printable range
// Column titles as printed, beginning with the blanks that stand over the row labels. Expected
// texts are built as HEADER, a ten-character label, then the cells.
const std::string HEADER =
    "           r15s   r1m  r15m   ut      pg    io   ls    it    tmp    swp    mem\n";
// Cells of a row with no threshold set. The label and the newline are left out so that the same
// text serves both loadSched and loadStop.
const std::string UNSET_ROW =
    "   -     -     -     -       -     -    -     -     -      -      -  ";

// Runs fn with stdout redirected and returns what it wrote. GoogleTest allows one stdout capture
// at a time, so fn must not capture again. An EXPECT that fails inside fn reports to the same
// stdout, and its message then turns up in the returned text.
template <class Fn>
std::string limitsCapture(Fn fn) {
    testing::internal::CaptureStdout();
    fn();
    return testing::internal::GetCapturedStdout();
}

// A resource table naming the built-in indices and the given site indices.
struct resources {
    std::vector<resourceEntry> rows;
    qwzInfo info{};
    // Site names are added after the eleven built-in ones, so the first has index 11. The table
    // pointer is taken once the rows are complete: a later add() could move the vector's storage
    // and would leave nRes behind. A copy of this struct would still point at the rows of the one
    // it was copied from.
    explicit resources(std::initializer_list<const char *> site) {
        const char *builtin[] = {"r15s", "r1m", "r15m", "ut",  "pg", "io",
                                 "ls",   "it",  "tmp",  "swp", "mem"};
        for (const char *n : builtin) add(n);
        for (const char *n : site) add(n);
        info.nRes = static_cast<int>(rows.size());
        info.resTable = rows.data();
    }
    void add(const char *name) {
        resourceEntry e{};
        std::snprintf(e.name, sizeof e.name, "%s", name);
        rows.push_back(e);
    }
};

class LoadLimitsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        limitUnit = 0;
        jobQueryLoadThresholds = 0;
    }
    // The switch value is a heap string from strdup. Setting the pointer to null after the free
    // keeps the next free of the same row harmless.
    void TearDown() override {
        std::free(baseParams[BP_ZQV_ENABLE_TMP_UNIT].value);
        baseParams[BP_ZQV_ENABLE_TMP_UNIT].value = nullptr;
    }
};

TEST_F(LoadLimitsTest, AllUnsetThresholdsShowDashesAndNoSiteRows) {
    resources res{"lic"};
    // Twelve values: the eleven built-in indices and lic at index 11. With lic unset in both
    // arrays and a last argument of 0, the table ends after the built-in rows.
    std::vector<float> sched(12, LIMIT_UNSET), stop(12, LIMIT_UNSET);
    stop[0] = -LIMIT_UNSET;  // the lower bound is outside too
    EXPECT_EQ(
        limitsCapture([&] {
            EXPECT_EQ(
                printThresholds(sched.data(), stop.data(), nullptr, nullptr, 12, &res.info, 0), 0);
        }),
        HEADER + " loadSched" + UNSET_ROW + "\n loadStop " + UNSET_ROW + "\n");
}

TEST_F(LoadLimitsTest, BuiltinCellFormats) {
    // One value per built-in index. 1.25 is exact in binary, so printing one decimal rounds the
    // tie to even and gives 1.2, while ut keeps two decimals and shows 0.25.
    const float values[11] = {0.5f, 1.25f, 12.0f,  0.25f,  4.0f,   10.0f,
                              3.0f, 2.0f,  100.0f, 512.0f, 2048.0f};
    // The unit says how the memory values are read. At unit 2, 2048 MB becomes 2G, while 512 is
    // below 1024 and stays 512M; at unit 1 the same numbers give 2M and 512K. The upper-case "Y"
    // counts as switched on too, which shows in the tmp cell as 100K.
    const struct {
        int unit;
        const char *tmpUnit;
        std::string row;
    } cases[] = {
        {0, nullptr, "  0.5   1.2  12.0  0.25     4.0    10    3     2   100M   512M  2048M "},
        // With MB limits, swp and mem are scaled; tmp only with its own switch.
        {2, nullptr, "  0.5   1.2  12.0  0.25     4.0    10    3     2   100M   512M     2G "},
        {2, "y", "  0.5   1.2  12.0  0.25     4.0    10    3     2   100M   512M     2G "},
        {1, "Y", "  0.5   1.2  12.0  0.25     4.0    10    3     2   100K   512K     2M "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row);
        limitUnit = c.unit;
        // Each round replaces the string of the round before, so that one is freed first; TearDown
        // frees the last.
        std::free(baseParams[BP_ZQV_ENABLE_TMP_UNIT].value);
        baseParams[BP_ZQV_ENABLE_TMP_UNIT].value = c.tmpUnit ? strdup(c.tmpUnit) : nullptr;
        // A null stop array leaves out the loadStop row, so a single row is expected.
        EXPECT_EQ(limitsCapture(
                      [&] { printThresholds(values, nullptr, nullptr, nullptr, 11, nullptr, 0); }),
                  HEADER + " loadSched" + c.row + "\n");
    }
}

TEST_F(LoadLimitsTest, LargeValueFlagWidensMemoryIndicesOnly) {
    float values[11];
    // 3e9 lies above the 2^31 bound and is exact as a float, so the widened cell can be compared
    // digit for digit.
    for (float &v : values) v = 3e9f;
    // Cells lie LOAD_CELL_SIZE apart, each a terminated string of its own, hence the index times
    // the size in the checks below.
    char cells[11 * LOAD_CELL_SIZE];
    formatLoadValues(values, cells, nullptr, 11, nullptr);
    EXPECT_STREQ(cells + 8 * LOAD_CELL_SIZE, "    -  ");
    jobQueryLoadThresholds = 1;
    formatLoadValues(values, cells, nullptr, 11, nullptr);
    EXPECT_STREQ(cells + 0 * LOAD_CELL_SIZE, "   -  ") << "r15s keeps the 2^31 bound";
    EXPECT_STREQ(cells + 8 * LOAD_CELL_SIZE, "3000000000M ");
    EXPECT_STREQ(cells + 10 * LOAD_CELL_SIZE, "3000000000M ");
}

TEST_F(LoadLimitsTest, MarkedCellsCarryTheirStarBeforeTheNumber) {
    resources res{"tlu", "llu", "lic"};
    float values[14] = {1.5f, 2, 3, 0.5f, 4, 5, 3, 7, 8, 9, 10, 42, 7, 2.5f};
    // Bit i marks index i, so one int covers 32 indices. Marked here are 0, 3, 6, 11 (tlu) and 13
    // (lic); llu at 12 stays unmarked to show its wide cell without a star.
    const int marks[1] = {0x1 | 0x8 | 0x40 | (1 << 11) | (1 << 13)};
    std::vector<char> cells(14 * LOAD_CELL_SIZE);
    formatLoadValues(values, cells.data(), marks, 14, &res.info);
    auto cell = [&](int i) { return std::string(cells.data() + i * LOAD_CELL_SIZE); };
    EXPECT_EQ(cell(0), " *1.5 ");
    EXPECT_EQ(cell(1), "  2.0 ") << "unmarked";
    EXPECT_EQ(cell(3), "*0.50 ");
    EXPECT_EQ(cell(6), "  *3 ");
    // The star takes one of the padding blanks, so a marked cell is as wide as an unmarked one.
    // Site cells such as the next ones end without the trailing blank that the built-in cells
    // have.
    EXPECT_EQ(cell(11), "    *42");
    EXPECT_EQ(cell(12), "           7") << "llu unmarked";
    EXPECT_EQ(cell(13), "   *2.5");
}

TEST_F(LoadLimitsTest, OversizedMarkedValueStaysInsideItsCell) {
    // A marked value is printed without a range check; the largest float in
    // the widest marked form needs more than a cell holds.
    resources res{"llu"};
    float values[12];
    for (float &v : values) v = 3.4e38f;
    // -1 has every bit set, so all twelve cells take the marked form.
    const int marks[1] = {-1};
    std::vector<char> cells(12 * LOAD_CELL_SIZE);  // exactly sized: ASan sees any overrun
    formatLoadValues(values, cells.data(), marks, 12, &res.info);
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        const char *c = cells.data() + i * LOAD_CELL_SIZE;
        // A length below the cell size means the terminator also fits, so the text was cut instead
        // of running into the next cell.
        EXPECT_LT(std::strlen(c), static_cast<std::size_t>(LOAD_CELL_SIZE));
        EXPECT_NE(std::strchr(c, '*'), nullptr);
    }
    // The float nearest to 3.4e38 is slightly smaller and prints as 3399..., not 3400.... The star
    // comes first, so cutting the text costs trailing digits and not the mark.
    EXPECT_EQ(std::string(cells.data() + 11 * LOAD_CELL_SIZE).substr(0, 5), "*3399");
}

TEST_F(LoadLimitsTest, SiteIndexShownWhenEitherThresholdIsSet) {
    resources res{"lic", "foo"};
    std::vector<float> sched(13, LIMIT_UNSET), stop(13, LIMIT_UNSET);
    // Setting one of lic's two thresholds is enough to bring in its column, where the loadSched
    // cell shows a dash. foo is unset in both arrays and appears when the last argument is 1.
    stop[11] = 3;
    const std::string builtin =
        HEADER + " loadSched" + UNSET_ROW + "\n loadStop " + UNSET_ROW + "\n";
    EXPECT_EQ(limitsCapture([&] {
                  printThresholds(sched.data(), stop.data(), nullptr, nullptr, 13, &res.info, 0);
              }),
              builtin + "\n              lic \n loadSched     -  \n loadStop     3.0 \n");
    EXPECT_EQ(limitsCapture([&] {
                  printThresholds(sched.data(), stop.data(), nullptr, nullptr, 13, &res.info, 1);
              }),
              builtin +
                  "\n              lic     foo \n loadSched     -       -  \n loadStop     3.0 "
                  "     -  \n");
}

TEST_F(LoadLimitsTest, SiteColumnsWrapAtEightyColumns) {
    resources res{"s1", "s2", "s3", "s4", "s5", "s6", "s7", "s8", "s9", "s10"};
    // The result is the index after the last column that fits. Ten label characters and eight
    // columns of 8 make 74; a ninth would make 82, so the columns from 11 end at 19. A null shown
    // array counts every column.
    EXPECT_EQ(loadColumnsEnd(&res.info, 11, 21, nullptr), 19) << "8 of width 8 fit, a ninth not";
    EXPECT_EQ(loadColumnsEnd(&res.info, 19, 21, nullptr), 21);
    std::vector<char> shown(21, 0);
    // Two shown columns need 10 + 16 = 26 characters, so the search runs on to the end of the
    // table.
    shown[12] = shown[20] = 1;
    EXPECT_EQ(loadColumnsEnd(&res.info, 11, 21, shown.data()), 21) << "hidden ones take no room";

    // Every site index is set, so none is hidden and the table has to break after s8. Each group
    // of columns starts with a blank line and its own title row.
    std::vector<float> sched(21, 1.0f);
    const std::string out = limitsCapture(
        [&] { printThresholds(sched.data(), sched.data(), nullptr, nullptr, 21, &res.info, 0); });
    const std::string firstRow =
        "\n               s1      s2      s3      s4      s5      s6      s7      s8 \n";
    const std::string secondRow = "\n               s9     s10 \n";
    EXPECT_NE(out.find(firstRow), std::string::npos) << out;
    EXPECT_NE(out.find(secondRow), std::string::npos) << out;
}

TEST(LoadColumnFormat, WidthByName) {
    // A short name gets width 7, a longer one its own length (12 for verylongname), and llu a
    // fixed 13 in either case of letters. An empty or null name must still give a usable format.
    EXPECT_STREQ(loadColumnFormat("lic"), "%7s ");
    EXPECT_STREQ(loadColumnFormat("llu"), "%13s ");
    EXPECT_STREQ(loadColumnFormat("LLU"), "%13s ");
    EXPECT_STREQ(loadColumnFormat("verylongname"), "%12s ");
    EXPECT_STREQ(loadColumnFormat(""), "%s ");
    EXPECT_STREQ(loadColumnFormat(nullptr), "%s ");
}

TEST_F(LoadLimitsTest, FewerIndicesThanBuiltinPrintUnsetCells) {
    // A record without thresholds still gets the built-in table.
    EXPECT_EQ(
        limitsCapture([&] { printThresholds(nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0); }),
        HEADER + " loadSched" + UNSET_ROW + "\n");
}

// Job limits with nothing set: -1 means unset in both the 32-bit and the 64-bit array. Tests fill
// in single entries by index, such as 0 for CPU and 9 for run time.
struct limits {
    std::int32_t r32[12];
    std::int64_t r64[12];
    limits() {
        for (int i = 0; i < 12; ++i) r32[i] = -1, r64[i] = -1;
    }
};

TEST_F(LoadLimitsTest, CpuAndRunLimitsInMinutes) {
    limits l;
    // Seconds are divided by the CPU factor and then by 60: 600 / 2.0 / 60 = 5.0 minutes and 3600
    // / 2.0 / 60 = 30.0.
    l.r32[0] = 600;
    l.r32[9] = 3600;
    EXPECT_EQ(
        limitsCapture([&] { prtLimitsBlock(l.r32, l.r64, "hostA", 2.0f, nullptr, nullptr, 0); }),
        " CPULIMIT                \n 5.0 min of hostA\n RUNLIMIT                \n 30.0 min "
        "of hostA\n");
    // Any one of these option bits drops the host from the run limit, while the CPU limit keeps
    // it.
    for (int option : {0x1, 0x8, 0x80}) {
        SCOPED_TRACE(option);
        EXPECT_EQ(limitsCapture([&] {
                      prtLimitsBlock(l.r32, l.r64, "hostA", 2.0f, nullptr, nullptr, option);
                  }),
                  " CPULIMIT                \n 5.0 min of hostA\n RUNLIMIT                \n 30.0 "
                  "min\n");
    }
    // Without a CPU factor the titles stand alone.
    EXPECT_EQ(
        limitsCapture([&] { prtLimitsBlock(l.r32, l.r64, "hostA", 0.0f, nullptr, nullptr, 0); }),
        " CPULIMIT                \n\n RUNLIMIT                \n\n");
    EXPECT_EQ(limitsCapture([&] { prtLimitInMinutes(90, "", 1.0f); }), " 1.5 min");
    const std::string longHost(200, 'h');
    // A host name of 200 characters does not lengthen the text without bound: the whole output is
    // cut at 80 characters.
    EXPECT_EQ(limitsCapture([&] { prtLimitInMinutes(60, longHost.c_str(), 1.0f); }).size(), 80u);
}

TEST_F(LoadLimitsTest, LimitTableColumnsAndCells) {
    const struct {
        int unit;
        int options;
        std::string expected;
    } cases[] = {
        {0, 0,
         "\n FILELIMIT DATALIMIT CORELIMIT MEMLIMIT SWAPLIMIT PROCESSLIMIT OPENFILELIMIT\n   "
         "5000 K  5000000 K       0 K    3072 K     512 K      10           64      \n"},
        {0, 0x2,
         "\n FILELIMIT DATALIMIT CORELIMIT MEMLIMIT SWAPLIMIT PROCESSLIMIT OPENFILELIMIT\n   "
         "5000 K  5000000 K       0 K    3072 K!     512 K      10           64      \n"},
        // MB limits: sizes scaled (file size stays in KB).
        {2, 0x2,
         "\n FILELIMIT DATALIMIT CORELIMIT MEMLIMIT SWAPLIMIT PROCESSLIMIT OPENFILELIMIT\n   "
         "5000 K     4.7 T       0 M       3 G!     512 M      10           64      \n"},
    };
    limits l;
    l.r32[1] = 5000;
    l.r32[2] = -1;
    // The data limit is set in the 64-bit array alone and the others in the 32-bit array alone, so
    // the display has to look at both. In MB units 5000000 / 1024 / 1024 is 4.768, printed as 4.7
    // T: the decimals are cut, not rounded. Option 0x2 puts the "!" behind the memory limit.
    l.r64[2] = 5000000;
    l.r32[3] = 0;  // a stack limit of 0 is not shown
    l.r32[4] = 0;  // a core limit of 0 is
    l.r32[5] = 3072;
    l.r32[8] = 512;
    l.r32[10] = 10;
    l.r32[6] = 64;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        limitUnit = c.unit;
        EXPECT_EQ(limitsCapture([&] {
                      prtLimitsBlock(l.r32, l.r64, nullptr, 1.0f, nullptr, nullptr, c.options);
                  }),
                  c.expected);
    }
    // With no limit set even the blank line and the titles are left out.
    limits none;
    EXPECT_EQ(limitsCapture(
                  [&] { prtLimitsBlock(none.r32, none.r64, nullptr, 1.0f, nullptr, nullptr, 0); }),
              "");
}

TEST_F(LoadLimitsTest, TaskAndHostLimits) {
    limits l;
    // The third number decides whether the limit shows: INT_MAX there means unset and prints
    // nothing, though the first two are set. When the first two are both 1 the last is printed
    // alone; otherwise all three are. Of the host pair, the second number is printed.
    const int oneOneEight[3] = {1, 1, 8};
    const int twoFourEight[3] = {2, 4, 8};
    const int unsetMax[3] = {2, 4, INT_MAX};
    const int hostPair[2] = {0, 3};
    EXPECT_EQ(
        limitsCapture([&] { prtLimitsBlock(l.r32, l.r64, nullptr, 1, oneOneEight, nullptr, 0); }),
        " TASKLIMIT               \n 8\n");
    EXPECT_EQ(
        limitsCapture([&] { prtLimitsBlock(l.r32, l.r64, nullptr, 1, twoFourEight, hostPair, 0); }),
        " TASKLIMIT               \n 2 4 8\n\n HOSTLIMIT_PER_JOB       \n 3\n");
    EXPECT_EQ(
        limitsCapture([&] { prtLimitsBlock(l.r32, l.r64, nullptr, 1, unsetMax, nullptr, 0); }), "");
}

TEST(LimitSideLines, PamJobSizesAndMemLimitType) {
    const struct {
        int option;
        int flags;
        const char *expected;
    } pam[] = {
        {-1, 0, ""},
        {0, 0, "\n LINUX-PAM: disable\n"},
        {1, 0x1, "\n LINUX-PAM: enable\n"},
        {1, 0x6, "\n LINUX-PAM: enable (limits session)\n"},
        {1, 0x2, "\n LINUX-PAM: enable (limits)\n"},
        {1, 0x4, "\n LINUX-PAM: enable (session)\n"},
        {1, 0, "\n LINUX-PAM: enable\n"},
    };
    // Option -1 prints nothing and 0 prints disable whatever follows. When enabled, bits 0x2 and
    // 0x4 add the words in brackets, and 0x1 alone adds none.
    for (const auto &c : pam) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(limitsCapture([&] { prtPamSetting(c.option, c.flags); }), c.expected);
    }
    const int sizes[3] = {2, 4, 8};
    EXPECT_EQ(limitsCapture([&] { prtJobSizeList(3, sizes, 4); }),
              " JOB_SIZE_LIST\n 2 4 8\n Default size is 4\n\n");
    // An empty list prints nothing, even though a default size is passed.
    EXPECT_EQ(limitsCapture([&] { prtJobSizeList(0, sizes, 4); }), "");
    // Bits are tested one by one, so 0x1 and 0x4 together give two words. INT_MAX means unset here
    // and is not read as a set of bits.
    EXPECT_EQ(limitsCapture([&] { prtMemLimitType(0x1 | 0x4); }),
              "\nMEMLIMIT_TYPE: \nJOB PROCESS \n");
    EXPECT_EQ(limitsCapture([&] { prtMemLimitType(INT_MAX); }), "");
}

}  // namespace
