// CPU frequency values, blank trimming and the signed decimal test.
#include "batchlib/conf/value_texts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(ParseCpuFrequency, UnitsRangeAndRefusals) {
    const struct {
        const char *text;
        int result;
        int khz;
    } cases[] = {
        {"2.5", 0, 2500000},         // GHz when no unit is written
        {"800MHz", 0, 800000},       //
        {"100KHz", 0, 100},          //
        {" 3GHz ", 0, 3000000},      // white space around the text
        {"1.5 GHz", 0, 1500000},     // and between number and unit
        {"1KHz", 0, 1},              // the lowest value taken
        {"1000GHz", 0, 1000000000},  // the highest
        {"0.5KHz", -2, 0},           // below 1 kHz
        {"2000GHz", -2, 0},          // above 1000 GHz
        {"0GHz", -1, 0},             // zero
        {"GHz", -1, 0},              // shorter than 4: the text stays, no number
        {"fast", -1, 0},             // no number
        {"-2GHz", -1, 0},            // negative reads as no number
        {"2ghz", -1, 0},             // the unit is written with its case
        {"2.5GHzz", -1, 0},          // text after the unit
        {"", -1, 0},                 //
        {"1e400", -1, 0},            // out of the number range
        {"inf", -1, 0},              // not a finite number
        {"nan", -1, 0},              //
    };
    for (const auto &c : cases) {
        int khz = 12345;
        EXPECT_EQ(parseCpuFrequency(c.text, &khz), c.result) << c.text;
        EXPECT_EQ(khz, c.khz) << c.text;
    }
    int khz = 12345;
    EXPECT_EQ(parseCpuFrequency(nullptr, &khz), 0);
    EXPECT_EQ(khz, 0);
}

TEST(DupTrimBlanks, OnlyBlanksAreTrimmed) {
    const struct {
        const char *text;
        const char *trimmed;
    } cases[] = {
        {"  a b  ", "a b"}, {"abc", "abc"}, {"   ", ""}, {"", ""}, {"\ta\t", "\ta\t"}, {" x", "x"},
    };
    for (const auto &c : cases) {
        char *copy = dupTrimBlanks(c.text);
        ASSERT_NE(copy, nullptr) << c.text;
        EXPECT_EQ(std::string(copy), c.trimmed);
        EXPECT_NE(copy, c.text);
        std::free(copy);
    }
    EXPECT_EQ(dupTrimBlanks(nullptr), nullptr);
}

TEST(IsSignedDecimalText, SignsAndPoints) {
    const struct {
        const char *text;
        int result;
    } cases[] = {
        {"+", 1},   {"1.5", 1},    {"-.5", 1},   {"12+3", 1}, {"-1.5", 1},  {"42", 1},
        {".5", 1},  {"1-", 1},     {"1.2.3", 0}, {".5.", 0},  {"1a", 0},    {"+-1", 0},
        {"--1", 0}, {"+1.2.3", 0}, {" 1", 0},    {"", 0},     {nullptr, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isSignedDecimalText(c.text), c.result) << (c.text ? c.text : "null");
}

}  // namespace
