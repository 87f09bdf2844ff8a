// Log classes, level names and level masks.
#include "baselib/runtime/log_class.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "baselib/hostnames/host_cache.h"
#include "baselib/runtime/log.h"

namespace {

// Turns the flag array into the indexes that are set, in rising order and each with a space after
// it, such as "4 55 ". Comparing this string checks the whole array at once, so a flag set by
// mistake shows up as well as a missing one.
std::string onFlags() {
    std::string on;
    for (int i = 0; i < LOG_CLASS_FLAGS_SIZE; ++i)
        if (logClassFlags[i] != 0)
            on += std::to_string(i) + " ";
    return on;
}

TEST(SetLogClassMaskTest, ClassListsAndTimingLevels) {
    // A class name can set a mask bit, a flag byte or both. LC_COMM sets bit 0x8 and flag 4, while
    // LC2_LIVECONF has no bit and sets flag 55 alone. Some classes share a bit: LC_TPQ and
    // LC_MEMORY both give 0x4000 but keep separate flags, 16 and 17.
    struct Case {
        const char *classes;
        const char *timing;
        std::uint32_t mask;
        const char *flags;
        int timeLevel;
    };
    // Names are split at spaces and tabs and must match whole and in the same case, so "lc_comm"
    // and "LC_COMMX" set nothing. Unknown names are skipped without spoiling the others. A timing
    // text that is not a plain number, such as "1a" or "-1", gives level 0.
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
        // Every row of the class table: both spellings switch one flag byte.
        {"LC_SCHED LC2_SCHED", nullptr, 0x1, "1 ", 0},
        {"LC_EXEC LC2_EXEC", nullptr, 0x2, "2 ", 0},
        {"LC_TRACE LC2_TRACE", nullptr, 0x4, "3 ", 0},
        {"LC_COMM LC2_COMM", nullptr, 0x8, "4 ", 0},
        {"LC_XDR LC2_XDR", nullptr, 0x10, "5 ", 0},
        {"LC_CHKPNT LC2_CHKPNT", nullptr, 0x20, "6 ", 0},
        {"LC_FILE LC2_FILE", nullptr, 0x80, "9 ", 0},
        {"LC_AFS LC2_AFS", nullptr, 0x100, "10 ", 0},
        {"LC_AUTH LC2_AUTH", nullptr, 0x200, "11 ", 0},
        {"LC_HANG LC2_HANG", nullptr, 0x400, "12 ", 0},
        {"LC_MULTI LC2_MULTI", nullptr, 0x800, "13 ", 0},
        {"LC_SIGNAL LC2_SIGNAL", nullptr, 0x1000, "14 ", 0},
        {"LC_DCE LC2_DCE", nullptr, 0x2000, "15 ", 0},
        {"LC_TPQ LC2_TPQ", nullptr, 0x4000, "16 ", 0},
        {"LC_MEMORY LC2_MEMORY", nullptr, 0x4000, "17 ", 0},
        {"LC_SYS LC2_SYS", nullptr, 0x8000, "18 ", 0},
        {"LC_JLIMIT LC2_JLIMIT", nullptr, 0x10000, "19 ", 0},
        {"LC_FAIR LC2_FAIR", nullptr, 0x20000, "20 ", 0},
        {"LC_PREEMPT LC2_PREEMPT", nullptr, 0x40000, "21 ", 0},
        {"LC_PEND LC2_PEND", nullptr, 0x80000, "22 ", 0},
        {"LC_QCRIERD LC2_QCRIERD", nullptr, 0x100000, "23 ", 0},
        {"LC_LOADINDX LC2_LOADINDX", nullptr, 0x200000, "24 ", 0},
        {"LC_RESOURCE LC2_RESOURCE", nullptr, 0x200000, "25 ", 0},
        {"LC_JGRP LC2_JGRP", nullptr, 0x400000, "26 ", 0},
        {"LC_JARRAY LC2_JARRAY", nullptr, 0x800000, "27 ", 0},
        {"LC_MPI LC2_MPI", nullptr, 0x1000000, "28 ", 0},
        {"LC_XHXD LC2_XHXD", nullptr, 0x2000000, "29 ", 0},
        {"LC_M_LOG LC2_M_LOG", nullptr, 0x4000000, "30 ", 0},
        {"LC_PERFM LC2_PERFM", nullptr, 0x8000000, "31 ", 0},
        {"LC_DLOG LC2_DLOG", nullptr, 0x10000000, "32 ", 0},
        {"LC_HPC LC2_HPC", nullptr, 0x20000000, "33 ", 0},
        {"LC_SEATKEEP LC2_SEATKEEP", nullptr, 0x40000000, "34 ", 0},
        {"LC_XDRVERSION LC2_XDRVERSION", nullptr, 0x80000000, "35 ", 0},
        {"LC_ADVRSV LC2_ADVRSV", nullptr, 0x10000000, "37 ", 0},
        {"LC_RESREQ LC2_RESREQ", nullptr, 0x4000000, "38 ", 0},
        {"LC2_USER1", nullptr, 0, "39 ", 0},
        {"LC2_USER2", nullptr, 0, "40 ", 0},
        {"LC2_SCHMOD_DEFAULT", nullptr, 0, "41 ", 0},
        {"LC2_SCHMOD_FCFS", nullptr, 0, "42 ", 0},
        {"LC2_SCHMOD_FAIRSHARE", nullptr, 0, "43 ", 0},
        {"LC2_SCHMOD_LIMIT", nullptr, 0, "44 ", 0},
        {"LC2_SCHMOD_PARALLEL", nullptr, 0, "45 ", 0},
        {"LC2_SCHMOD_RESERVE", nullptr, 0, "46 ", 0},
        {"LC2_SCHMOD_QLK", nullptr, 0, "47 ", 0},
        {"LC2_SCHMOD_PREEMPTION", nullptr, 0, "48 ", 0},
        {"LC2_SCHMOD_ADVRSV", nullptr, 0, "49 ", 0},
        {"LC2_SCHMOD_PS", nullptr, 0, "50 ", 0},
        {"LC2_SCHMOD_APS", nullptr, 0, "51 ", 0},
        {"LC2_SCHMOD_CPUSET", nullptr, 0, "52 ", 0},
        {"LC2_GUARANTEE", nullptr, 0, "53 ", 0},
        {"LC2_INTERNAL_TEST", nullptr, 0, "54 ", 0},
        {"LC2_LIVECONF", nullptr, 0, "55 ", 0},
        {"LC2_PERFTIME", nullptr, 0, "56 ", 0},
        {"LC2_QLK_RESOURCE", nullptr, 0, "57 ", 0},
        {"LC2_KRB", nullptr, 0, "59 ", 0},
        {"LC2_VYQ", nullptr, 0, "60 ", 0},
        {"LC2_CGROUP", nullptr, 0, "61 ", 0},
        {"LC2_TOPOLOGY", nullptr, 0, "62 ", 0},
        {"LC2_AFFINITY", nullptr, 0, "63 ", 0},
        {"LC2_ZQV_VLX", nullptr, 0, "64 ", 0},
        {"LC2_G_FAIR", nullptr, 0, "65 ", 0},
        {"LC2_HOST_POWER", nullptr, 0, "66 ", 0},
        {"LC2_FANOUT", nullptr, 0, "67 ", 0},
        {"LC2_VQSPAWN", nullptr, 0, "68 ", 0},
        {"LC2_EAS", nullptr, 0, "69 ", 0},
        {"LC2_DAS", nullptr, 0, "70 ", 0},
        {"LC2_EST", nullptr, 0, "71 ", 0},
        {"LC2_JOBINFO_CACHE", nullptr, 0, "72 ", 0},
        {"LC2_RC", nullptr, 0, "73 ", 0},
        {"LC2_DOCKER LC2_CONTAINER", nullptr, 0, "74 ", 0},
        {"LC2_QHX", nullptr, 0, "75 ", 0},
        {"LC2_JDL", nullptr, 0, "76 ", 0},
        {"LC2_GPU", nullptr, 0, "77 ", 0},
        {"LC2_PLAN", nullptr, 0, "78 ", 0},
        {"LC2_K8S", nullptr, 0, "79 ", 0},
        {"LC2_DOCKER_JOB_EXEC_TRACE", nullptr, 0, "80 ", 0},
        {"LC2_HATTR", nullptr, 0, "81 ", 0},
        {"LC2_GL", nullptr, 0, "82 ", 0},
        {"LC2_ASKEDPTR_CACHE", nullptr, 0, "83 ", 0},
    };
    for (const auto &c : cases) {
        // A previous setting is replaced, never merged.
        setLogClassMask("LC_SCHED LC2_USER1", "7");
        // The result is 0 in every case, including unknown names and a bad timing text, so a
        // caller can't detect a misspelt class from it.
        EXPECT_EQ(setLogClassMask(c.classes, c.timing), 0);
        // The name is replaced when null, because streaming a null char pointer into the failure
        // text is not allowed.
        EXPECT_EQ(logClassMask, c.mask) << (c.classes ? c.classes : "null");
        EXPECT_EQ(getLogClassMask(), c.mask);
        EXPECT_EQ(onFlags(), c.flags) << (c.classes ? c.classes : "null");
        EXPECT_EQ(timeLevel, c.timeLevel);
        // This accessor returns the mask as an int. For 0x80000000 that is a negative number, so
        // the expected value is cast the same way before comparing.
        EXPECT_EQ(ns_getDebugFlags_(), static_cast<int>(c.mask));
    }
    setLogClassMask("LC_COMM", nullptr);
    // A set flag holds the character '1' and not the number 1. onFlags() accepts any non-zero
    // byte, so this is checked separately.
    EXPECT_EQ(logClassFlags[4], '1');
}

TEST(ParseLogMaskTest, SettingsAndMessages) {
    struct Case {
        const char *setting;
        // A level's mask holds its own bit and those of all lower levels. LOG_WARNING is level 4,
        // so bits 0 to 4 are set, which makes 31.
        std::uint32_t mask;
        // Null where no message is expected. A missing setting quietly gives the LOG_WARNING mask,
        // while an unknown name gives the same mask with a message. LOG_TRACE is replaced by
        // LOG_DEBUG, also with a message.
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
    // The message names a different file and setting depending on this variable, so a value
    // inherited from the shell would break the comparison.
    unsetenv("ZQV_ENABLE_ZAN");
    for (const auto &c : cases) {
        // Starts as a non-null text to show that a good setting clears the pointer and does not
        // just leave it alone.
        const char *message = "stale";
        EXPECT_EQ(parseLogMask(&message, c.setting), c.mask) << (c.setting ? c.setting : "null");
        if (c.message == nullptr)
            EXPECT_EQ(message, nullptr);
        else
            EXPECT_STREQ(message, c.message);
    }
}

TEST(ParseLogMaskTest, MessageNamesTheMainFileWithoutZan) {
    // With the value "N" the same complaint refers to zqv.conf and ZQV_LOG_MASK. The fallback mask
    // is still 31.
    setenv("ZQV_ENABLE_ZAN", "N", 1);
    const char *message = nullptr;
    EXPECT_EQ(parseLogMask(&message, "LOG_NONE"), 31u);
    EXPECT_STREQ(message,
                 "Invalid log mask LOG_NONE defined in the zqv.conf file, system will default to "
                 "LOG_WARNING. To change the log mask, modify the ZQV_LOG_MASK setting in the "
                 "zqv.conf file.");
    // The environment belongs to the whole process, so the variable must not remain for later
    // tests.
    unsetenv("ZQV_ENABLE_ZAN");
}

TEST(LogLevelNamesTest, ByNameAndByNumber) {
    const std::pair<int, const char *> byNumber[] = {
        {0, "LOG_EMERG"}, {1, "LOG_ALERT"},   {2, "LOG_CRIT"}, {3, "LOG_ERR"}, {4, "LOG_WARNING"},
        {7, "LOG_DEBUG"}, {10, "LOG_DEBUG3"}, {11, nullptr},   {-1, nullptr},
    };
    // Each valid number is turned into a name and back again. Levels run from 0 to 10, and a
    // number just outside on either side has no name.
    for (const auto &[level, name] : byNumber) {
        if (name == nullptr) {
            EXPECT_EQ(logLevelName(level), nullptr) << level;
            continue;
        }
        EXPECT_STREQ(logLevelName(level), name);
        // Starts at a number that is no level, so a lookup that succeeds without storing a result
        // is caught.
        int found = -1;
        EXPECT_EQ(logLevelByName(name, &found), 0);
        EXPECT_EQ(found, level);
        EXPECT_EQ(isLogLevelName(name), 1);
    }
    int found = 99;
    EXPECT_EQ(logLevelByName("LOG_TRACE", &found), -1);
    EXPECT_EQ(logLevelByName(nullptr, &found), -1);
    EXPECT_EQ(logLevelByName("log_err", &found), -1);
    // A failed lookup leaves the output as it was, so a caller can set a default beforehand.
    // LOG_TRACE fails here although parseLogMask gives it a special meaning.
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
    // Level n counts as on when bits 0 to n are all set. Level 4 needs 31, so 15 fails for want of
    // bit 4. Level 10 needs 2047, and 1023 is one bit short.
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
