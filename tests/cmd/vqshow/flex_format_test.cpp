// Tests of the custom-column format strings: tokens, widths, alignment,
// units, the separator clause, every refusal, the column unit lookup and
// the scaling helpers.
#include "cmd/vqshow/output/flex_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

void noKeys(int *) {}
int memValue(const void *, char *buf, int) {
    buf[0] = '\0';
    return 0;
}
int jobidValue(const void *, char *buf, int) {
    buf[0] = '\0';
    return 0;
}
int swapValue(const void *, char *buf, int) {
    buf[0] = '\0';
    return 0;
}

flexOutputField testFields[] = {
    {0, noKeys, jobidValue, nullptr, 7, {"jobid", "id"}},
    {1, noKeys, jobidValue, nullptr, 7, {"user", "owner"}},
    {2, noKeys, memValue, nullptr, 10, {"mem"}},
    {3, noKeys, swapValue, nullptr, 10, {"swap"}},
    {4, noKeys, jobidValue, nullptr, 5, {"stat"}},
};

class FlexFormat : public testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(registerFlexFields(testFields, 5), 0); }

    // Parses and returns stderr.
    std::string parse(const std::string &format, int noHeader = 0) {
        testing::internal::CaptureStderr();
        rc = parseFlexibleFormat(format.c_str(), noHeader, cols);
        return testing::internal::GetCapturedStderr();
    }

    flexOutputColumn cols[FLEX_MAX_COLUMNS] = {};
    int rc = 0;
};

TEST_F(FlexFormat, TokensSetWidthAlignmentUnitNameAndHeader) {
    struct Case {
        const char *format;
        int width;
        int alignment;
        const char *unit;
        const char *name;
        const char *header;
    };
    const Case cases[] = {
        {"jobid", 0, FLEX_ALIGN_LEFT, "0", "jobid", "JOBID"},
        {"jobid:", 7, FLEX_ALIGN_LEFT, "0", "jobid", "JOBID"},
        {"jobid:-", 7, FLEX_ALIGN_RIGHT, "0", "jobid", "JOBID"},
        {"jobid:-10", 10, FLEX_ALIGN_RIGHT, "0", "jobid", "JOBID"},
        {"jobid:4096", 4096, FLEX_ALIGN_LEFT, "0", "jobid", "JOBID"},
        {"JobID:-8", 8, FLEX_ALIGN_RIGHT, "0", "JobID", "JOBID"},
        {"ID:3", 3, FLEX_ALIGN_LEFT, "0", "ID", "JOBID"},  // alias: header of slot 0
        {"mem:12:G", 12, FLEX_ALIGN_LEFT, "3", "mem", "MEM"},
        {"mem::KB", 10, FLEX_ALIGN_LEFT, "1", "mem", "MEM"},
        {"mem:-:S", 10, FLEX_ALIGN_RIGHT, "8", "mem", "MEM"},
        {"mem:10:", 10, FLEX_ALIGN_LEFT, "0", "mem", "MEM"},
        {"MEM:-5:ZB", 5, FLEX_ALIGN_RIGHT, "7", "MEM", "MEM"},
        {"swap:1:K", 1, FLEX_ALIGN_LEFT, "1", "swap", "SWAP"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(parse(c.format), "");
        ASSERT_EQ(rc, 1);
        EXPECT_EQ(cols[0].width, c.width);
        EXPECT_EQ(cols[0].alignment, c.alignment);
        EXPECT_STREQ(cols[0].unit, c.unit);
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
    EXPECT_EQ(parseFlexibleFormat(nullptr, 0, cols), -1);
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
    EXPECT_EQ(cols[rc - 1].field, &testFields[0]);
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

TEST_F(FlexFormat, ColumnUnitFollowsTheLatestParseAndTheDefault) {
    EXPECT_EQ(parse("mem:12:G jobid mem:5:K"), "");
    EXPECT_EQ(getColumnUnit(memValue, nullptr), 3);   // the first mem column wins
    EXPECT_EQ(getColumnUnit(memValue, "M"), 3);       // a written unit beats the default
    EXPECT_EQ(getColumnUnit(swapValue, nullptr), 0);  // no column of that field

    EXPECT_EQ(parse("mem::T"), "");
    EXPECT_EQ(getColumnUnit(memValue, nullptr), 4);

    EXPECT_EQ(parse("mem swap"), "");
    EXPECT_EQ(getColumnUnit(memValue, "kb"), -1);  // a bad default is not kept
    EXPECT_EQ(getColumnUnit(memValue, "MB"), 2);
    EXPECT_EQ(getColumnUnit(swapValue, "G"), 2);  // computed once per process
    EXPECT_EQ(getColumnUnit(memValue, nullptr), 0);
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

}  // namespace
