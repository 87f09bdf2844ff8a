// Tests of the hh:mm:ss texts of whole and fractional seconds.
#include "cmd/vqshow/output/hms_format.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(HmsFormatTest, WholeSeconds) {
    struct Case {
        long seconds;
        const char *expected;
    } cases[] = {
        {0, "00:00:00"},       {59, "00:00:59"},    {3725, "01:02:05"},
        {400000, "111:06:40"}, {86399, "23:59:59"},
    };
    for (const Case &c : cases) {
        char text[32] = "unchanged";
        formatHMS(text, c.seconds, 1);
        EXPECT_STREQ(text, c.expected) << c.seconds;
    }
    char text[32] = "unchanged";
    formatHMS(text, 3725, 0);
    EXPECT_STREQ(text, "unchanged");
}

TEST(HmsFormatTest, FractionalSecondsRoundUpFromATenthAndCarry) {
    struct Case {
        double seconds;
        const char *expected;
    } cases[] = {
        {12.05, "00:00:12"},   // below a tenth: dropped
        {12.1, "00:00:13"},    // a tenth or more: one more second
        {59.5, "00:01:00"},    // the extra second carries into the minutes
        {3599.5, "01:00:00"},  // and on into the hours
        {125.0, "00:02:05"},
    };
    for (const Case &c : cases) {
        char text[32] = "";
        formatHMSFloat(text, c.seconds, 1);
        EXPECT_STREQ(text, c.expected) << c.seconds;
    }
    char text[32] = "unchanged";
    formatHMSFloat(text, 59.5, 0);
    EXPECT_STREQ(text, "unchanged");
}

}  // namespace
