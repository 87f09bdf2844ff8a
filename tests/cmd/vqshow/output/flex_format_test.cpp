// Tests of the custom-column format strings: tokens, widths, alignment,
// units, the separator clause, every refusal, a unit for each column and
// the scaling helpers; the resource-column parser with its wildcards over the
// field, dynamic-resource and GPU name tables, unit texts, growth past the
// caller's array, and the rows that append the units.
#include "cmd/vqshow/output/flex_format.h"

#include <json-c/json.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "baselib/cluster/host_gpu.h"
#include "baselib/conf/resources.h"
#include "baselib/conf/shared_file.h"
#include "cmd/vqshow/output/custom_columns.h"

namespace {

void formatNoKeys(int *) {}
int formatMemValue(const void *, const flexOutputColumn *, char *buf, int) {
    buf[0] = '\0';
    return 0;
}
int formatJobidValue(const void *, const flexOutputColumn *, char *buf, int) {
    buf[0] = '\0';
    return 0;
}
int swapValue(const void *, const flexOutputColumn *, char *buf, int) {
    buf[0] = '\0';
    return 0;
}

flexOutputField formatTestFields[] = {
    {0, formatNoKeys, formatJobidValue, nullptr, 7, {"jobid", "id"}},
    {1, formatNoKeys, formatJobidValue, nullptr, 7, {"user", "owner"}},
    {2, formatNoKeys, formatMemValue, nullptr, 10, {"mem"}},
    {3, formatNoKeys, swapValue, nullptr, 10, {"swap"}},
    {4, formatNoKeys, formatJobidValue, nullptr, 5, {"stat"}},
};

class FlexFormat : public testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(registerFlexFields(formatTestFields, 5), 0); }

    // Parses and returns stderr.
    std::string parse(const std::string &format, int noHeader = 0) {
        testing::internal::CaptureStderr();
        rc = parseFlexibleFormat(format.c_str(), noHeader, &set);
        cols = set.data();
        return testing::internal::GetCapturedStderr();
    }

    flexColumnSet set;
    const flexOutputColumn *cols = nullptr;
    int rc = 0;
};

TEST_F(FlexFormat, TokensSetWidthAlignmentUnitNameAndHeader) {
    struct Case {
        const char *format;
        int width;
        int alignment;
        int unit;
        const char *name;
        const char *header;
    };
    const Case cases[] = {
        {"jobid", 0, FLEX_ALIGN_LEFT, 0, "jobid", "JOBID"},
        {"jobid:", 7, FLEX_ALIGN_LEFT, 0, "jobid", "JOBID"},
        {"jobid:-", 7, FLEX_ALIGN_RIGHT, 0, "jobid", "JOBID"},
        {"jobid:-10", 10, FLEX_ALIGN_RIGHT, 0, "jobid", "JOBID"},
        {"jobid:4096", 4096, FLEX_ALIGN_LEFT, 0, "jobid", "JOBID"},
        {"JobID:-8", 8, FLEX_ALIGN_RIGHT, 0, "JobID", "JOBID"},
        {"ID:3", 3, FLEX_ALIGN_LEFT, 0, "ID", "JOBID"},  // alias: header of slot 0
        {"mem:12:G", 12, FLEX_ALIGN_LEFT, 3, "mem", "MEM"},
        {"mem::KB", 10, FLEX_ALIGN_LEFT, 1, "mem", "MEM"},
        {"mem:-:S", 10, FLEX_ALIGN_RIGHT, 8, "mem", "MEM"},
        {"mem:10:", 10, FLEX_ALIGN_LEFT, 0, "mem", "MEM"},
        {"MEM:-5:ZB", 5, FLEX_ALIGN_RIGHT, 7, "MEM", "MEM"},
        {"swap:1:K", 1, FLEX_ALIGN_LEFT, 1, "swap", "SWAP"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(parse(c.format), "");
        ASSERT_EQ(rc, 1);
        EXPECT_EQ(cols[0].width, c.width);
        EXPECT_EQ(cols[0].alignment, c.alignment);
        EXPECT_EQ(cols[0].unit, c.unit);
        EXPECT_STREQ(cols[0].unitText, "");
        EXPECT_STREQ(cols[0].name, c.name);
        EXPECT_STREQ(cols[0].header, c.header);
        EXPECT_EQ(cols[0].fill, '-');
        EXPECT_EQ(cols[0].separator, ' ');
    }
}

std::string widthMsg(const char *name) {
    return std::string("The specified width of the <") + name +
           "> field in the format string is incorrect. The width must be an integer between 1 "
           "and 4096.\n";
}
std::string unitMsg(const char *name) {
    return std::string("The specified unit of the <") + name +
           "> field in the format string is incorrect. You can use the following units: KB (or "
           "K), MB (or M), GB (or G), TB (or T), PB (or P), EB (or E), ZB (or Z), S.\n";
}
std::string noUnitMsg(const char *name) {
    return std::string("The <") + name + "> field does not support to specify a unit.\n";
}

TEST_F(FlexFormat, RefusedFormatsPrintTheirMessage) {
    const std::string lengthMsg =
        "The length of format string must be an integer between 1 and 2048.\n";
    const std::string invalidDelim = "The delimiter in the format string is invalid.\n";
    struct Case {
        std::string format;
        std::string message;
    };
    const Case cases[] = {
        {"", lengthMsg},
        {std::string(2049, 'x'), lengthMsg},
        {" \t\n\r\v\f ",
         "You cannot specify just the space in the format string. Specify at least one field to "
         "display.\n"},
        {"foo", "<foo> in the format string is not a valid field name.\n"},
        {"jobid Foo:3", "<Foo> in the format string is not a valid field name.\n"},
        {"jobid\nstat", "<jobid\nstat> in the format string is not a valid field name.\n"},
        {"jobid:0", widthMsg("jobid")},
        {"jobid:4097", widthMsg("jobid")},
        {"jobid:99999999999999999999", widthMsg("jobid")},
        {"jobid:1x", widthMsg("jobid")},
        {"mem:KB", widthMsg("mem")},
        {"mem:-KB", widthMsg("mem")},
        {"mem:0:K", widthMsg("mem")},
        {"mem:10:kb", unitMsg("mem")},
        {"mem::SB", unitMsg("mem")},
        {"mem::KBB", unitMsg("mem")},
        {"mem::B", unitMsg("mem")},
        {"jobid:10:KB", noUnitMsg("jobid")},
        {"jobid::", noUnitMsg("jobid")},
        {"Stat:5:K", noUnitMsg("Stat")},
        {"delimiter='^'",
         "You cannot specify just the delimiter in the format string. Specify at least one "
         "field to display.\n"},
        {"jobid delimiter=^", invalidDelim},
        {"jobid delimiter='^\"", invalidDelim},
        {"jobid delimiter='^'x", invalidDelim},
        {"jobiddelimiter='^'", invalidDelim},
        {"jobid delimiter='", invalidDelim},
        {"jobid delimiter", invalidDelim},
        {"jobid delimiter='^' delimiter=','",
         "You cannot specify the delimiter more than once in the format string.\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(parse(c.format), c.message);
        EXPECT_EQ(rc, -1);
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(parseFlexibleFormat(nullptr, 0, &set), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), lengthMsg);
    testing::internal::CaptureStderr();
    EXPECT_EQ(parseFlexibleFormat("jobid", 0, nullptr), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(FlexFormat, SeparatorClauseAnywhereSetsEveryColumnsSeparator) {
    struct Case {
        const char *format;
        char separator;
    };
    const Case cases[] = {
        {"delimiter='^' jobid stat", '^'},
        {"jobid delimiter='^' stat", '^'},
        {"jobid stat delimiter=\"|\"", '|'},
        {"jobid\tdelimiter=' '\tstat", ' '},
        {"jobid stat", ' '},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(parse(c.format), "");
        ASSERT_EQ(rc, 2);
        EXPECT_STREQ(cols[0].name, "jobid");
        EXPECT_STREQ(cols[1].name, "stat");
        EXPECT_EQ(cols[0].separator, c.separator);
        EXPECT_EQ(cols[1].separator, c.separator);
    }
}

TEST_F(FlexFormat, ManyColumnsRepeatsAndNoHeader) {
    EXPECT_EQ(parse("  jobid \t\t stat   jobid ", 1), "");
    ASSERT_EQ(rc, 3);
    EXPECT_STREQ(cols[2].name, "jobid");
    for (int i = 0; i < 3; ++i) EXPECT_STREQ(cols[i].header, "");

    // The longest format of two-character tokens gives 683 columns.
    std::string many;
    while (many.size() + 3 <= 2048) many += "id ";
    EXPECT_EQ(parse(many), "");
    EXPECT_EQ(rc, static_cast<int>(many.size() / 3));
    EXPECT_EQ(cols[rc - 1].field, &formatTestFields[0]);
}

TEST(FlexUnits, UnitTextsAndTheirIndex) {
    struct Case {
        const char *text;
        int index;  // -1: refused
    };
    const Case cases[] = {{"K", 1},  {"KB", 1},   {"M", 2},  {"GB", 3}, {"T", 4},   {"PB", 5},
                          {"E", 6},  {"Z", 7},    {"ZB", 7}, {"S", 8},  {"SB", -1}, {"kb", -1},
                          {"B", -1}, {"KBB", -1}, {"", -1},  {" ", -1}, {"X", -1},  {"KX", -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        int index = -5;
        EXPECT_EQ(getUnitIndex(c.text, &index), c.index < 0 ? -1 : 0);
        if (c.index >= 0) {
            EXPECT_EQ(index, c.index);
        }
    }
    EXPECT_EQ(getUnitIndex(nullptr, nullptr), -1);
}

TEST_F(FlexFormat, EveryColumnKeepsTheUnitWrittenForIt) {
    EXPECT_EQ(parse("mem:12:G jobid mem:5:K mem swap::T"), "");
    ASSERT_EQ(rc, 5);
    const int units[] = {3, 0, 1, 0, 4};
    for (int i = 0; i < rc; ++i) {
        EXPECT_EQ(cols[i].unit, units[i]) << i;
        EXPECT_EQ(cols[i].field, i == 1   ? &formatTestFields[0]
                                 : i == 4 ? &formatTestFields[3]
                                          : &formatTestFields[2]);
    }
    // A new parse replaces the set.
    EXPECT_EQ(parse("mem::T"), "");
    ASSERT_EQ(rc, 1);
    EXPECT_EQ(set.count(), 1);
    EXPECT_EQ(cols[0].unit, 4);
}

TEST(FlexScaling, SizesAndDurations) {
    struct Case {
        int (*scale)(double, int, double *, int *);
        double value;
        int index;
        double outValue;
        int outIndex;
    };
    const Case cases[] = {
        {scaleSizeValue, 512, 1, 512, 1},
        {scaleSizeValue, 1024, 1, 1, 2},
        {scaleSizeValue, 1536, 1, 1.5, 2},
        {scaleSizeValue, 1024.0 * 1024 * 1024 * 3.25, 0, 3.3, 3},
        {scaleSizeValue, 5.0 * 1024 * 1024, 6, 5120, 7},  // stops at Z
        {scaleSizeValue, 2048, 7, 2048, 7},
        {scaleSizeValue, 1.05, 1, 1.1, 1},
        {scaleSizeValue, -3, 2, -3, 2},
        {scaleDurationValue, 59, 0, 59, 0},
        {scaleDurationValue, 90, 0, 1.5, 1},
        {scaleDurationValue, 7200, 0, 2, 2},
        {scaleDurationValue, 36.0 * 3600, 0, 1.5, 3},
        {scaleDurationValue, 30, 2, 1.3, 3},
        {scaleDurationValue, 23, 2, 23, 2},
        {scaleDurationValue, -1, 0, -1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        double v = 0;
        int i = -1;
        EXPECT_EQ(c.scale(c.value, c.index, &v, &i), 0);
        EXPECT_DOUBLE_EQ(v, c.outValue);
        EXPECT_EQ(i, c.outIndex);
    }
}

// The tenths are rounded as the C library's round() rounds, halves away from
// zero, also where value * 10 lies a hair below a half or is too large to
// have a fraction.  The top unit index keeps the value from being divided.
TEST(FlexScaling, TenthsRoundAsTheLibraryRounds) {
    const double values[] = {0,
                             -0.0,
                             0.05,
                             0.15,
                             0.25,
                             1.45,
                             2.675,
                             0.04999999999999999,
                             0.049999999999999996,
                             std::nextafter(0.05, 0.0),
                             999.95,
                             1023.95,
                             450359962737049.55,
                             450359962737049.6,
                             1e16,
                             1e300,
                             std::numeric_limits<double>::infinity()};
    for (double value : values) {
        SCOPED_TRACE(value);
        double v = -1;
        int i = -1;
        ASSERT_EQ(scaleSizeValue(value, 7, &v, &i), 0);
        EXPECT_EQ(i, 7);
        const double expect = std::round(value * 10.0) / 10.0;
        EXPECT_EQ(std::memcmp(&v, &expect, sizeof v), 0) << v << " != " << expect;
    }
}

}  // namespace

namespace rsc {

// The value of a column is its index, or "-" for column 1.
int indexValue(const void *o, const flexOutputColumn *, char *b, int s) {
    const int index = static_cast<const flexUnitObject *>(o)->columnIndex;
    return std::snprintf(b, static_cast<size_t>(s), "%s",
                         index == 1 ? "-" : std::to_string(index).c_str());
}

flexOutputField rscFields[] = {
    {0, formatNoKeys, indexValue, nullptr, 7, {"jobid", "jid"}},
    {1, formatNoKeys, indexValue, nullptr, 6, {"status"}},
    {2, formatNoKeys, indexValue, nullptr, 6, {"mem"}},
    {3, formatNoKeys, indexValue, nullptr, 8, {"#dynamic_resource"}},
    {4, formatNoKeys, indexValue, nullptr, 9, {"#gpu_resource"}},
};

class RscFormat : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(registerFlexFields(rscFields, 5), 0);
        initDynRscNames(4);
        ASSERT_EQ(addDynRscName("gpu_matrixlic"), 0);
        ASSERT_EQ(addDynRscName("scratch"), 0);
        initGpuRscNames(200);
        hostGpuInfo host{};
        host.gpuC = 2;
        addGpuRscNames(&host, 1);
        resources[0] = resourceEntry{"scratch", "", RES_STRING, 0, 0, 0};
        info.nRes = 1;
        info.resTable = resources;
    }
    void TearDown() override {
        if (columns != own)
            std::free(columns);
    }
    std::string parse(const char *format, int keepCase = 0) {
        capacity = FLEX_MAX_COLUMNS;
        columns = own;
        testing::internal::CaptureStderr();
        rc = parseRscFormat(format, 0, &capacity, &columns, &info, keepCase);
        return testing::internal::GetCapturedStderr();
    }
    std::set<std::string> names() const {
        std::set<std::string> out;
        for (int i = 0; i < rc; ++i) out.insert(columns[i].name);
        return out;
    }

    resourceEntry resources[1] = {};
    qwzInfo info{};
    flexOutputColumn own[FLEX_MAX_COLUMNS] = {};
    flexOutputColumn *columns = own;
    int capacity = 0;
    int rc = 0;
};

TEST_F(RscFormat, WildcardsGiveOneColumnPerKindAndEveryResourceMatch) {
    EXPECT_EQ(parse("j*"), "");
    ASSERT_EQ(rc, 1);  // jobid and its alias jid are one column
    EXPECT_EQ(columns[0].field, &rscFields[0]);

    EXPECT_EQ(parse("gpu_matri*"), "");
    ASSERT_EQ(rc, 2);
    EXPECT_EQ(names(), (std::set<std::string>{"gpu_matrixlic", "gpu_matrix"}));
    for (int i = 0; i < rc; ++i) {
        EXPECT_STREQ(columns[i].header, columns[i].name);
        EXPECT_EQ(columns[i].field,
                  std::strcmp(columns[i].name, "gpu_matrix") == 0 ? &rscFields[4] : &rscFields[3]);
    }
    EXPECT_EQ(parse("#*"),
              "There are no output fields that match the specified output field string.\n");
    EXPECT_EQ(rc, -1);
}

TEST_F(RscFormat, OptionsAndPlainNames) {
    struct Case {
        const char *format;
        int width;
        int alignment;
        const char *unitText;
        const char *header;
    };
    const Case cases[] = {
        {"jobid", 0, FLEX_ALIGN_LEFT, "", "jobid"},
        {"JID:KB", 0, FLEX_ALIGN_LEFT, "KB", "jobid"},
        {"jobid:-10:Kb", 10, FLEX_ALIGN_RIGHT, "Kb", "jobid"},
        {"jobid:-", 7, FLEX_ALIGN_RIGHT, "", "jobid"},
        {"jobid::GB", 7, FLEX_ALIGN_LEFT, "GB", "jobid"},
        {"scratch:4", 4, FLEX_ALIGN_LEFT, "", "scratch"},
        {"gpu_mode1:S", 0, FLEX_ALIGN_LEFT, "S", "gpu_mode1"},
        {"mem:S", 0, FLEX_ALIGN_LEFT, "S", "mem"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(parse(c.format), "");
        ASSERT_EQ(rc, 1);
        EXPECT_EQ(capacity, 1);
        EXPECT_EQ(columns[0].width, c.width);
        EXPECT_EQ(columns[0].alignment, c.alignment);
        EXPECT_STREQ(columns[0].unitText, c.unitText);
        EXPECT_EQ(columns[0].unit, 0);
        EXPECT_STREQ(columns[0].header, c.header);
    }
}

TEST_F(RscFormat, RefusedTokensPrintTheirMessage) {
    struct Case {
        const char *format;
        std::string message;
    };
    const Case cases[] = {
        {"#dynamic_resource",
         "<#dynamic_resource> in the format string is not a valid field name.\n"},
        {"nosuch", "<nosuch> in the format string is not a valid field name.\n"},
        {"j*b*", "The <j*b*> field cannot contain more than one wildcard (*) character.\n"},
        {"jobid:KB:",
         "Error in <jobid>: The specified width in the format string must be an integer between 1 "
         "and 4096.\n"},
        {"jobid:1x",
         "Error in <jobid>: The specified width in the format string must be an integer between 1 "
         "and 4096.\n"},
        {"jobid:4097",
         "Error in <jobid>: The specified width in the format string must be an integer between 1 "
         "and 4096.\n"},
        {"jobid:10:",
         "Error in <jobid>: The unit string must be between 1 and 3 characters wide.\n"},
        {"jobid:-:",
         "Error in <jobid>: The unit string must be between 1 and 3 characters wide.\n"},
        {"jobid:10:1B",
         "Error in <jobid>:  The first character in the unit string must be a letter.\n"},
        {"jobid:10:K-",
         "Error in <jobid>:  The second and third characters in the unit string must be "
         "alphanumeric.\n"},
        {"jobid:KBBB",
         "Error in <jobid>: The unit string must be between 1 and 3 characters wide.\n"},
        {"status:5:S",
         "Error in <status>: This built-in resource cannot use the specified unit \"S\".\n"},
        {"mem:D", "Error in <mem>: This built-in resource cannot use the specified unit \"D\".\n"},
        {"scratch:S",
         "Error in <scratch>: This field cannot use the specified unit \"S\" because it is not a "
         "numeric type.\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(parse(c.format), c.message);
        EXPECT_EQ(rc, -1);
        EXPECT_EQ(columns, own);  // the caller's reference is kept
        EXPECT_EQ(capacity, FLEX_MAX_COLUMNS);
    }
    EXPECT_EQ(parse("JobID", 1), "<JobID> in the format string is not a valid field name.\n");
}

TEST_F(RscFormat, ColumnsOutgrowingTheCallersArrayMoveToTheFrameworksOwn) {
    hostGpuInfo host{};
    host.gpuC = 80;  // 6 + 14 * 80 GPU names
    addGpuRscNames(&host, 1);
    EXPECT_EQ(parse("gpu_* jobid"), "");
    ASSERT_EQ(rc, 6 + 14 * 80 + 1 + 1);  // with the dynamic resource gpu_matrixlic
    EXPECT_NE(columns, own);
    EXPECT_EQ(capacity, rc);
    EXPECT_STREQ(columns[rc - 1].name, "jobid");
    std::free(columns);

    // A refusal after the move releases the moved columns and keeps the
    // caller's array.
    EXPECT_EQ(parse("gpu_* nosuch"), "<nosuch> in the format string is not a valid field name.\n");
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(columns, own);

    // A small array of the caller's is copied, never reallocated.
    flexOutputColumn small[4] = {};
    flexOutputColumn *cols = small;
    int room = 4;
    testing::internal::CaptureStderr();
    const int n = parseRscFormat("gpu_mode*", 0, &room, &cols, &info, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(n, 160);  // gpu_mode and gpu_model of 80 GPUs
    EXPECT_NE(cols, small);
    EXPECT_EQ(room, 160);
    std::free(cols);
}

TEST_F(RscFormat, UnitRowsAppendTheUnitAndJsonBlanksTheFill) {
    EXPECT_EQ(parse("jobid:4:KB mem::G gpu_mode1:6:S"), "");
    ASSERT_EQ(rc, 3);
    flexUnitObject obj{nullptr, -1};
    testing::internal::CaptureStdout();
    display_flexibleOutput_ForUnit(&obj, columns, rc);
    display_flexibleOutput_ForUnit(&obj, columns, rc);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "jobi mem    gpu_mo\n"
              "0KB  -      2     \n"
              "0KB  -      2     \n");
    json_object *record = display_JSON_Records_ForUnit(&obj, columns, rc);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(json_object_to_json_string_ext(record, JSON_C_TO_STRING_PLAIN),
                 "{\"jobid\":\"0KB\",\"mem\":\"\",\"gpu_mode1\":\"2\"}");
    json_object_put(record);
}

}  // namespace rsc
