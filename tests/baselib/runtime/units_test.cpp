// Size units and number readers.
#include "baselib/runtime/units.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "winlib/qwz_errno.h"

namespace {

// Every test starts with the configured unit unset, as a process does.
class UnitsFixture : public ::testing::Test {
  protected:
    void SetUp() override { limitUnit = -1; }
};

using ConfiguredUnit = UnitsFixture;
using UnitString = UnitsFixture;
using ResreqValues = UnitsFixture;

TEST_F(ConfiguredUnit, AcceptsLetterWithOptionalBAndSetsOnce) {
    ASSERT_EQ(limitUnit, -1);
    EXPECT_EQ(setConfiguredUnit("gb"), 0);
    EXPECT_EQ(limitUnit, UNIT_GB);
    EXPECT_EQ(setConfiguredUnit("K"), 0);  // already set: nothing changes
    EXPECT_EQ(limitUnit, UNIT_GB);
}

TEST_F(ConfiguredUnit, RefusesOtherTextsWithUnitZero) {
    qwzerrno = 0;
    EXPECT_EQ(setConfiguredUnit("GiB"), -1);
    EXPECT_EQ(qwzerrno, QWZE_BAD_ENV);
    EXPECT_EQ(limitUnit, 0);
    EXPECT_EQ(setConfiguredUnit("M"), 0);
    EXPECT_EQ(limitUnit, 0);
}

TEST_F(ConfiguredUnit, EmptyMeansBytes) {
    EXPECT_EQ(setConfiguredUnit(nullptr), 0);
    EXPECT_EQ(limitUnit, 0);
}

TEST_F(ConfiguredUnit, BadTexts) {
    for (const char *t : {"X", "KBB", "Kb ", "B"}) {
        limitUnit = -1;
        EXPECT_EQ(setConfiguredUnit(t), -1) << t;
        EXPECT_EQ(limitUnit, 0) << t;
    }
}

struct UnitCase {
    const char *text;
    int unit;
    long long expect;
};

TEST_F(UnitString, Int32RoundsUpAndRefuses) {
    const UnitCase cases[] = {
        {"1.5G", UNIT_MB, 1536},
        {"1.5GB", UNIT_MB, 1536},
        {"1.2K", UNIT_KB, 2},
        {"100", UNIT_KB, -1},          // no unit letter
        {"3000000000K", UNIT_KB, -1},  // above 2147483646
        {"2147483646K", UNIT_KB, 2147483646},
        {"1M", UNIT_KB, 1024},
        {"1K", UNIT_MB, 1},   // 1/1024 rounded up
        {"1k", UNIT_KB, -1},  // lower-case letter
        {"-1K", UNIT_KB, -1},
        {"K", UNIT_KB, -1},
        {"KB", UNIT_KB, -1},
        {"", UNIT_KB, -1},
        {"1.5XB", UNIT_KB, -1},
        {"1.5 G", UNIT_MB, -1},
        {"0G", UNIT_MB, 0},
        {"2T", UNIT_GB, 2048},
    };
    for (const UnitCase &c : cases) {
        EXPECT_EQ(convUnitString2Int32(c.text, c.unit), c.expect) << c.text;
    }
    EXPECT_EQ(convUnitString2Int32(nullptr, UNIT_KB), -1);
}

TEST_F(UnitString, Int64AndFallbackUnits) {
    EXPECT_EQ(convUnitString2Int("3000000000K", UNIT_KB), 3000000000LL);
    EXPECT_EQ(convUnitString2Int("8Z", UNIT_KB), -1);  // 2^63 does not fit
    EXPECT_EQ(convUnitString2Int("7Z", UNIT_KB), 7LL << 60);
    // Unset configured unit: whole-number readers use K, the double reader M.
    EXPECT_EQ(convUnitString2Int("1M", 0), 1024);
    EXPECT_DOUBLE_EQ(convUnitString2Double("1G", 0), 1024.0);
    EXPECT_DOUBLE_EQ(convUnitString2Double("100", 0), -1);
    EXPECT_DOUBLE_EQ(convUnitString2Double("512K", UNIT_MB), 0.5);
}

TEST_F(UnitString, ConfiguredUnitIsUsedForZeroOrLess) {
    setConfiguredUnit("G");
    EXPECT_EQ(convUnitString2Int32("2048M", 0), 2);
    EXPECT_EQ(convUnitString2Int32("2048M", -1), 2);
    EXPECT_DOUBLE_EQ(convUnitString2Double("512M", 0), 0.5);
}

TEST(UnitScale, Rescale64) {
    const struct {
        long long value;
        int from, to;
        long long expect;
    } cases[] = {
        {1536, UNIT_KB, UNIT_MB, 2},
        {1, UNIT_KB, UNIT_B, 1024},
        {0, UNIT_KB, UNIT_B, 0},
        {5, UNIT_MB, UNIT_MB, 5},
        {100, UNIT_KB, UNIT_GB, 0},  // stops once below 1024
        {3LL << 30, UNIT_KB, UNIT_TB, 3},
        {1LL << 54, UNIT_KB, UNIT_B, LLONG_MAX},
        {3LL << 53, UNIT_KB, UNIT_B, LLONG_MAX},  // would wrap negative
        {1LL << 52, UNIT_KB, UNIT_B, 1LL << 62},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(rescaleUnitValue64(c.value, c.from, c.to), c.expect)
            << c.value << " " << c.from << "->" << c.to;
    }
}

TEST(UnitScale, FloatAndDoubleForms) {
    EXPECT_FLOAT_EQ(rescaleUnitFloat(2.0f, UNIT_MB, UNIT_KB), 2048.0f);
    EXPECT_FLOAT_EQ(rescaleUnitFloat(512.0f, UNIT_KB, UNIT_MB), 0.5f);
    EXPECT_FLOAT_EQ(rescaleUnitFloat(-1.0f, UNIT_KB, UNIT_MB), 0.0f);
    EXPECT_DOUBLE_EQ(unitScale_(3.0, UNIT_GB, UNIT_MB), 3072.0);
    EXPECT_DOUBLE_EQ(unitScale_(-3.0, UNIT_MB, UNIT_GB), 0.0);
    EXPECT_DOUBLE_EQ(unitScale_(0.0, UNIT_MB, UNIT_GB), 0.0);
    // Two decimals; from 0 means K.
    EXPECT_FLOAT_EQ(convUnitValue(1000, 0, UNIT_MB), 0.98f);
    EXPECT_FLOAT_EQ(convUnitValue(1536, UNIT_KB, UNIT_MB), 1.5f);
    EXPECT_FLOAT_EQ(convUnitValue(2, UNIT_GB, UNIT_MB), 2048.0f);
    EXPECT_FLOAT_EQ(convUnitValue(-5, UNIT_KB, UNIT_MB), -5.0f);
}

TEST(UnitScale, ToBytesSaturatesAtInfinity) {
    const long long inf = 1LL << 40;
    EXPECT_EQ(convUnifiedUnit2Bytes(3, UNIT_MB, inf, "mem"), 3LL << 20);
    EXPECT_EQ(convUnifiedUnit2Bytes(3, 0, inf, "mem"), 3);
    EXPECT_EQ(convUnifiedUnit2Bytes(3, -1, inf, "mem"), 3);
    EXPECT_EQ(convUnifiedUnit2Bytes(inf, UNIT_KB, inf, "mem"), inf);
    EXPECT_EQ(convUnifiedUnit2Bytes(2, UNIT_TB, inf, "mem"), inf);
    EXPECT_EQ(convUnifiedUnit2Bytes(1, UNIT_TB, inf, "mem"), inf);  // exactly inf
}

TEST(UnitScale, ScaleDownAndNormalise) {
    EXPECT_EQ(scaleDownUnits(1536, 1), 2);
    EXPECT_EQ(scaleDownUnits(1LL << 30, 2), 1024);
    EXPECT_EQ(scaleDownUnits(100, 3), 0);
    EXPECT_EQ(scaleDownUnits(-100, 3), -100);

    std::int64_t v64;
    int u;
    normUnitInt64(1536, UNIT_KB, &v64, &u);
    EXPECT_EQ(v64, 2);
    EXPECT_EQ(u, UNIT_MB);
    normUnitInt64(1023, UNIT_KB, &v64, &u);
    EXPECT_EQ(v64, 1023);
    EXPECT_EQ(u, UNIT_KB);
    normUnitInt64(LLONG_MAX, UNIT_KB, &v64, &u);
    EXPECT_EQ(u, UNIT_ZB);  // never beyond Z

    int v;
    normUnitInt(3 << 20, UNIT_B, &v, &u);
    EXPECT_EQ(v, 3);
    EXPECT_EQ(u, UNIT_MB);

    float f;
    normUnitInt64ToFloat(1600, UNIT_KB, &f, &u);
    EXPECT_FLOAT_EQ(f, 1.5f);  // 1.5625 cut to one decimal
    EXPECT_EQ(u, UNIT_MB);
    normUnitFloatRaw(1600.0f, UNIT_KB, &f, &u);
    EXPECT_FLOAT_EQ(f, 1.5625f);
    normUnitIntToFloat(-2048, UNIT_KB, &f, &u);
    EXPECT_FLOAT_EQ(f, -2048.0f);
    EXPECT_EQ(u, UNIT_KB);
}

TEST(UnitScale, SizeText) {
    const struct {
        long long value;
        int unit;
        const char *expect;
    } cases[] = {
        {1536, UNIT_KB, "1.5 MB"}, {512, UNIT_B, "512 B"}, {1024, UNIT_B, "1 KB"},
        {3, UNIT_GB, "3 GB"},      {-7, UNIT_KB, "-7 KB"},
    };
    for (const auto &c : cases) {
        EXPECT_STREQ(sizeUnitText(c.value, c.unit), c.expect);
    }
}

TEST(NumberText, Predicates) {
    const struct {
        const char *text;
        int isInt, isInt64, isFloat, isDigit, isDecimal;
    } cases[] = {
        {"12", 1, 1, 1, 1, 1},
        {" 12", 1, 0, 1, 0, 0},
        {"-12", 1, 0, 1, 0, 0},
        {"12 ", 0, 0, 0, 0, 0},
        {"", 0, 0, 0, 0, 1},
        {"0x10", 0, 0, 1, 0, 0},  // strtod reads hexadecimal
        {"1.5", 0, 0, 1, 0, 1},
        {"1.5.2", 0, 0, 0, 0, 0},
        {"-2147483646", 1, 0, 1, 0, 0},
        {"-2147483647", 0, 0, 1, 0, 0},
        {"2147483647", 1, 1, 1, 1, 1},
        {"2147483648", 0, 1, 1, 1, 1},
        {"9223372036854775808", 0, 0, 1, 1, 1},
        {"1e39", 0, 0, 0, 0, 0},
        {"3.4e38", 0, 0, 1, 0, 0},
        {"abc", 0, 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(isIntStr(c.text), c.isInt) << c.text;
        EXPECT_EQ(isInt64Str(c.text), c.isInt64) << c.text;
        EXPECT_EQ(isFloatStr(c.text), c.isFloat) << c.text;
        EXPECT_EQ(isDigitStr(c.text), c.isDigit) << c.text;
        EXPECT_EQ(isDecimalStr(c.text), c.isDecimal) << c.text;
    }
    EXPECT_EQ(isIntStr(nullptr), 0);
    EXPECT_EQ(isFloatStr(nullptr), 0);
}

TEST(NumberText, InRangeReaders) {
    EXPECT_EQ(strToIntInRange("12", INT_MAX, -1), 12);
    EXPECT_EQ(strToIntInRange("0x10", INT_MAX, -1), INT_MAX);
    EXPECT_EQ(strToIntInRange("-1", INT_MAX, -1), INT_MAX);  // bounds are exclusive
    EXPECT_EQ(strToIntInRange("10", 10, 0), INT_MAX);
    EXPECT_EQ(strToIntInRange(nullptr, 10, 0), INT_MAX);

    EXPECT_EQ(strToInt64InRange("5000000000", LLONG_MAX, 0), 5000000000LL);
    EXPECT_EQ(strToInt64InRange("-5", LLONG_MAX, -10), LLONG_MAX);  // digits only
    EXPECT_EQ(strToInt64InRange("99999999999999999999", LLONG_MAX, 0), LLONG_MAX);

    EXPECT_FLOAT_EQ(strToFloatInRange("2.5", 10.0f, 0.0f), 2.5f);
    EXPECT_FLOAT_EQ(strToFloatInRange("20", 10.0f, 0.0f), 2147483648.0f);
    EXPECT_FLOAT_EQ(strToFloatInRange("x", 1e19f, 0.0f), 9223372036854775807.0f);

    EXPECT_FLOAT_EQ(strToNonNegFloat("1.25"), 1.25f);
    EXPECT_FLOAT_EQ(strToNonNegFloat("-1.25"), 0.0f);
    EXPECT_DOUBLE_EQ(strToNonNegDouble("x"), 0.0);

    EXPECT_EQ(strToInt64("12abc"), 12);
    EXPECT_EQ(strToInt64(""), 0);
    EXPECT_EQ(strToInt64("-9223372036854775807"), 0);
    EXPECT_EQ(strToInt64("99999999999999999999"), 0);
    EXPECT_EQ(strToInt64("-42"), -42);
}

// convCustomizedUnitString4Resreq and convertCusValInResreq rewrite values
// into the configured unit (M when unset).
TEST_F(ResreqValues, WordsAreConvertedIntoConfiguredUnit) {
    unsetenv("ZQV_ENABLE_TMP_UNIT");
    char *out = convCustomizedUnitString4Resreq(" 10GB 512 bad 1.5G", 0, 0, 0);
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(out, " 10240.00 512 bad 1536.00");
    free(out);

    out = convCustomizedUnitString4Resreq("1G", 0, 1, 0);
    EXPECT_STREQ(out, "1024.000000");
    free(out);
    EXPECT_EQ(convCustomizedUnitString4Resreq(nullptr, 0, 0, 0), nullptr);
}

TEST_F(ResreqValues, TemporarySpaceStaysInMUnlessEnabled) {
    setConfiguredUnit("G");
    unsetenv("ZQV_ENABLE_TMP_UNIT");
    char *out = convCustomizedUnitString4Resreq("2048M", 1, 0, 0);
    EXPECT_STREQ(out, "2048.00");
    free(out);
    setenv("ZQV_ENABLE_TMP_UNIT", "y", 1);
    out = convCustomizedUnitString4Resreq("2048M", 1, 0, 0);
    EXPECT_STREQ(out, "2.00");
    free(out);
    out = convCustomizedUnitString4Resreq("2048M", 0, 0, 0);
    EXPECT_STREQ(out, "2.00");
    free(out);
    unsetenv("ZQV_ENABLE_TMP_UNIT");
}

TEST_F(ResreqValues, RequirementRewrite) {
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"rusage[mem=1GB]", "rusage[mem=1024.00]"},
        {"select[maxmem>2G && swp>=1024K] rusage[tmp=1G]",
         "select[maxmem>2048.00 && swp>=1.00] rusage[tmp=1024.00]"},
        {"rusage[mem=(1G 2G)]", "rusage[mem=(1024.00 2048.00)]"},
        {"select[ncpus>10] rusage[mem=100]", "select[ncpus>10] rusage[mem=100]"},
        {"rusage[mymem=1G]", "rusage[mymem=1G]"},
        {"rusage[gmem=1G]", "rusage[gmem=1024.000000]"},
        {"gmodel=TeslaV100-16G", "gmodel=TeslaV100-16384.000000"},
        {"gmodel=TeslaV100 mem=1G", "gmodel=TeslaV100 mem=1024.00"},
    };
    for (const auto &c : cases) {
        char *text = strdup(c.in);
        convertCusValInResreq(&text);
        EXPECT_STREQ(text, c.out) << c.in;
        free(text);
    }
    char *empty = nullptr;
    convertCusValInResreq(&empty);
    EXPECT_EQ(empty, nullptr);
}

TEST_F(ResreqValues, LongRequirementGrowsTheBuffer) {
    // Many small values that each grow into "1024.00": the output must grow
    // past the first 512 bytes of room.
    std::string in, want;
    for (int i = 0; i < 200; i++) {
        in += "mem=1G ";
        want += "mem=1024.00 ";
    }
    char *text = strdup(in.c_str());
    convertCusValInResreq(&text);
    EXPECT_EQ(std::string(text), want);
    free(text);

    // A word too long for the keyword buffer is copied as it is.
    std::string longWord(600, 'a');
    longWord += " mem=1G";
    text = strdup(longWord.c_str());
    convertCusValInResreq(&text);
    EXPECT_EQ(std::string(text), std::string(600, 'a') + " mem=1024.00");
    free(text);
}

}  // namespace
