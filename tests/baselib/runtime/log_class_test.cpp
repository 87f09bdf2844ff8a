// Log classes, level names and level masks.
#include "baselib/runtime/log_class.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "baselib/hostnames/host_cache.h"
#include "baselib/runtime/log.h"

namespace {

std::string onFlags() {
    std::string on;
    for (int i = 0; i < LOG_CLASS_FLAGS_SIZE; ++i)
        if (logClassFlags[i] != 0)
            on += std::to_string(i) + " ";
    return on;
}

TEST(SetLogClassMaskTest, ClassListsAndTimingLevels) {
    struct Case {
        const char *classes;
        const char *timing;
        std::uint32_t mask;
        const char *flags;
        int timeLevel;
    };
    const Case cases[] = {
        {"LC_COMM LC2_LIVECONF NOT_A_CLASS", "2", 0x8, "4 55 ", 2},
        {"LC_TPQ LC_MEMORY", nullptr, 0x4000, "16 17 ", 0},
        {"LC_LOADINDX LC2_RESOURCE", nullptr, 0x200000, "24 25 ", 0},
        {"LC_DLOG LC_ADVRSV", nullptr, 0x10000000, "32 37 ", 0},
        {"LC_M_LOG LC_RESREQ", nullptr, 0x4000000, "30 38 ", 0},
        {"LC2_DOCKER", nullptr, 0, "74 ", 0},
        {"LC2_CONTAINER", nullptr, 0, "74 ", 0},
        {"  LC_TRACE\tLC2_KRB  ", "10", 0x4, "3 59 ", 10},
        {"LC_XDRVERSION", nullptr, 0x80000000, "35 ", 0},
        {"lc_comm LC_COMMX", "1a", 0, "", 0},
        {nullptr, "-1", 0, "", 0},
        {"", "", 0, "", 0},
    };
    for (const auto &c : cases) {
        // A previous setting is replaced, never merged.
        setLogClassMask("LC_SCHED LC2_USER1", "7");
        EXPECT_EQ(setLogClassMask(c.classes, c.timing), 0);
        EXPECT_EQ(logClassMask, c.mask) << (c.classes ? c.classes : "null");
        EXPECT_EQ(getLogClassMask(), c.mask);
        EXPECT_EQ(onFlags(), c.flags) << (c.classes ? c.classes : "null");
        EXPECT_EQ(timeLevel, c.timeLevel);
        EXPECT_EQ(ns_getDebugFlags_(), static_cast<int>(c.mask));
    }
    setLogClassMask("LC_COMM", nullptr);
    EXPECT_EQ(logClassFlags[4], '1');
}

TEST(ParseLogMaskTest, SettingsAndMessages) {
    struct Case {
        const char *setting;
        std::uint32_t mask;
        const char *message;
    };
    const Case cases[] = {
        {"LOG_EMERG", 1, nullptr},
        {"LOG_ALERT", 3, nullptr},
        {"LOG_CRIT", 7, nullptr},
        {"LOG_ERR", 15, nullptr},
        {"LOG_WARNING", 31, nullptr},
        {"LOG_NOTICE", 63, nullptr},
        {"LOG_INFO", 127, nullptr},
        {"LOG_DEBUG", 255, nullptr},
        {"LOG_DEBUG1", 511, nullptr},
        {"LOG_DEBUG2", 1023, nullptr},
        {"LOG_DEBUG3", 2047, nullptr},
        {nullptr, 31, nullptr},
        {"LOG_TRACE", 255,
         "Hxd not supported the log mask setting of LOG_TRACE. The log mask has now been "
         "automatically set to LOG_DEBUG."},
        {"log_info", 31,
         "Invalid log mask log_info defined in the zan.conf file, system will default to "
         "LOG_WARNING. To change the log mask, modify the ZAN_LOG_MASK setting in the zan.conf "
         "file."},
    };
    unsetenv("ZQV_ENABLE_ZAN");
    for (const auto &c : cases) {
        const char *message = "stale";
        EXPECT_EQ(parseLogMask(&message, c.setting), c.mask) << (c.setting ? c.setting : "null");
        if (c.message == nullptr)
            EXPECT_EQ(message, nullptr);
        else
            EXPECT_STREQ(message, c.message);
    }
}

TEST(ParseLogMaskTest, MessageNamesTheMainFileWithoutZan) {
    setenv("ZQV_ENABLE_ZAN", "N", 1);
    const char *message = nullptr;
    EXPECT_EQ(parseLogMask(&message, "LOG_NONE"), 31u);
    EXPECT_STREQ(message,
                 "Invalid log mask LOG_NONE defined in the zqv.conf file, system will default to "
                 "LOG_WARNING. To change the log mask, modify the ZQV_LOG_MASK setting in the "
                 "zqv.conf file.");
    unsetenv("ZQV_ENABLE_ZAN");
}

TEST(LogLevelNamesTest, ByNameAndByNumber) {
    const std::pair<int, const char *> byNumber[] = {
        {0, "LOG_EMERG"}, {1, "LOG_ALERT"},   {2, "LOG_CRIT"}, {3, "LOG_ERR"}, {4, "LOG_WARNING"},
        {7, "LOG_DEBUG"}, {10, "LOG_DEBUG3"}, {11, nullptr},   {-1, nullptr},
    };
    for (const auto &[level, name] : byNumber) {
        if (name == nullptr) {
            EXPECT_EQ(logLevelName(level), nullptr) << level;
            continue;
        }
        EXPECT_STREQ(logLevelName(level), name);
        int found = -1;
        EXPECT_EQ(logLevelByName(name, &found), 0);
        EXPECT_EQ(found, level);
        EXPECT_EQ(isLogLevelName(name), 1);
    }
    int found = 99;
    EXPECT_EQ(logLevelByName("LOG_TRACE", &found), -1);
    EXPECT_EQ(logLevelByName(nullptr, &found), -1);
    EXPECT_EQ(logLevelByName("log_err", &found), -1);
    EXPECT_EQ(found, 99);
    EXPECT_EQ(isLogLevelName(nullptr), 0);
    EXPECT_EQ(isLogLevelName("LOG_TRACE"), 0);
}

TEST(LogMaskTest, LevelOnCoversAllLevelsUpToIt) {
    struct Case {
        std::uint32_t mask;
        int level;
        int on;
    };
    const Case cases[] = {
        {31, 4, 1},    {15, 4, 0},    {31, 0, 1},
        {2047, 10, 1}, {1023, 10, 0}, {0x10, 4, 0},  // level 4 alone is not every level up to 4
        {0, 0, 0},
    };
    for (const auto &c : cases) {
        setLogMask(c.mask);
        EXPECT_EQ(getLogMask(), c.mask);
        EXPECT_EQ(isLogLevelOn(c.level), c.on) << c.mask << " " << c.level;
    }
}

}  // namespace
