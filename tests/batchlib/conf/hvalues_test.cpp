// Horizontal section values: KEY = value lines into a keyword table.
#include "batchlib/conf/hvalues.h"

#include <gtest/gtest.h>

#include <string>

#include "baselib/conf/cluster_host.h"
#include "baselib/conf/section.h"
#include "baselib/runtime/log_class.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/conf_driver.h"
#include "tests/fakes/log_capture.h"

namespace {

// A Queue-like table of a few keywords.
struct QueueKeys {
    sectKey keys[7] = {{"QUEUE_NAME", nullptr, -1},  {"PRIORITY", nullptr, -1},
                       {"DESCRIPTION", nullptr, -1}, {"NICE", nullptr, -1},
                       {"RES_REQ", nullptr, -1},     {"HOSTS", nullptr, -1},
                       {nullptr, nullptr, -1}};
    ~QueueKeys() { freeKeyValues(keys); }
    const char *value(const char *name) {
        const int i = findKeyIndex(keys, name);
        return i >= 0 ? keys[i].value : nullptr;
    }
};

struct ReadResult {
    int rc;
    int error;
};

ReadResult readSection(const std::string &text, QueueKeys &keys, int required = 0) {
    ConfText file(text);
    char *line = file.firstSectionLine();
    zjqerrno = 0;
    const int rc = readHvalues_conf(keys.keys, line, file.conf(), &file.lineNum, required, "Queue");
    return {rc, zjqerrno};
}

std::string section(const std::string &body) {
    return "Begin Queue\n" + body + "End Queue\n";
}

TEST(ReadHvaluesConf, StoresEachSettingForm) {
    const struct {
        const char *name;
        const char *body;
        const char *key;
        const char *expect;
    } cases[] = {
        {"no blanks around =", "PRIORITY=30\n", "PRIORITY", "30"},
        {"blanks around =", "PRIORITY = 30\n", "PRIORITY", "30"},
        {"keyword case ignored", "priority = 30\n", "PRIORITY", "30"},
        {"parenthesised text", "DESCRIPTION = (a night queue)\n", "DESCRIPTION", "a night queue"},
        {"text after the last ) lost", "DESCRIPTION = (a (b) c) tail\n", "DESCRIPTION", "a (b) c"},
        {"unclosed parenthesis", "DESCRIPTION = (open text\n", "DESCRIPTION", "open text"},
        {"second line wins", "PRIORITY = 30\nPRIORITY = 40\n", "PRIORITY", "40"},
        {"a dash is the empty value", "NICE = -\n", "NICE", ""},
    };
    for (const auto &c : cases) {
        QueueKeys keys;
        const ReadResult r = readSection(section(c.body), keys);
        EXPECT_EQ(r.rc, 0) << c.name;
        EXPECT_EQ(r.error, 0) << c.name;
        ASSERT_NE(keys.value(c.key), nullptr) << c.name;
        EXPECT_STREQ(keys.value(c.key), c.expect) << c.name;
    }
}

TEST(ReadHvaluesConf, BadLinesCostOnlyThemselves) {
    const struct {
        const char *name;
        const char *line;
        const char *message;
    } cases[] = {
        {"no =", "PRIORITY 30\n",
         "readHvalues_conf: %s(2): missing '=' after keyword PRIORITY, section Queue ignoring the "
         "line"},
        {"nothing after =", "PRIORITY =\n",
         "readHvalues_conf: %s(2): null value after keyword PRIORITY, section Queue ignoring the "
         "line"},
        {"unknown keyword", "COLOUR = red\n",
         "readHvalues_conf: %s(2): bad keyword COLOUR in section Queue, ignoring the line"},
    };
    for (const auto &c : cases) {
        LogCapture log;
        QueueKeys keys;
        ConfText file(section(std::string(c.line) + "NICE = 5\n"));
        char *line = file.firstSectionLine();
        zjqerrno = 0;
        EXPECT_EQ(readHvalues_conf(keys.keys, line, file.conf(), &file.lineNum, 0, "Queue"), 0)
            << c.name;
        EXPECT_EQ(zjqerrno, ZJQE_ERROR_98) << c.name;
        EXPECT_EQ(keys.value("PRIORITY"), nullptr) << c.name;
        EXPECT_STREQ(keys.value("NICE"), "5") << c.name;
        char expected[512];
        std::snprintf(expected, sizeof expected, c.message, file.path().c_str());
        EXPECT_TRUE(LogCapture::saw(expected)) << c.name;
    }
}

TEST(ReadHvaluesConf, LongRunsAreCutUnlessLastOrExempt) {
    const std::string longWord(5000, 'x');
    const struct {
        const char *name;
        std::string body;
        const char *key;
        std::string expect;
        bool reported;
    } cases[] = {
        {"long first word then a second", "DESCRIPTION = " + longWord + " tail\n", "DESCRIPTION",
         std::string(4095, 'x'), true},
        {"a single long word", "DESCRIPTION = " + longWord + "\n", "DESCRIPTION", longWord, false},
        {"an exempt keyword", "RES_REQ = " + longWord + " tail\n", "RES_REQ", longWord + " tail",
         false},
        {"a run of 4094 kept", "DESCRIPTION = " + std::string(4094, 'y') + " tail\n", "DESCRIPTION",
         std::string(4094, 'y') + " tail", false},
    };
    for (const auto &c : cases) {
        LogCapture log;
        QueueKeys keys;
        const ReadResult r = readSection(section(c.body), keys);
        EXPECT_EQ(r.rc, 0) << c.name;
        ASSERT_NE(keys.value(c.key), nullptr) << c.name;
        EXPECT_EQ(std::string(keys.value(c.key)), c.expect) << c.name;
        EXPECT_EQ(LogCapture::saw("the seriate characters of DESCRIPTION is too long, the number "
                                  "of seriate characters must be less than or equal to 4094"),
                  c.reported)
            << c.name;
        EXPECT_EQ(r.error, c.reported ? ZJQE_ERROR_98 : 0) << c.name;
    }
}

TEST(ReadHvaluesConf, ExemptionIsAskedOnlyForBlankEndedRuns) {
    const struct {
        const char *body;
        bool asked;
    } cases[] = {
        {"RES_REQ = a b\n", true},
        {"RES_REQ = single\n", false},
    };
    for (const auto &c : cases) {
        LogCapture log;
        const std::uint32_t saved = logClassMask;
        logClassMask = LC_TRACE;
        QueueKeys keys;
        readSection(section(c.body), keys);
        logClassMask = saved;
        EXPECT_EQ(
            LogCapture::saw("ingoreCheckSpecKeyValueLen: ignore check <RES_REQ> value's size"),
            c.asked)
            << c.body;
    }
}

TEST(ReadHvaluesConf, EndOfFileAndRequiredKeys) {
    {
        LogCapture log;
        QueueKeys keys;
        const ReadResult r = readSection("Begin Queue\nPRIORITY = 30\n", keys);
        EXPECT_EQ(r.rc, -1);
        EXPECT_TRUE(LogCapture::saw("Premature EOF in section Queue"));
        EXPECT_STREQ(keys.value("PRIORITY"), "30");
    }
    {
        LogCapture log;
        QueueKeys keys;
        const ReadResult r = readSection(section("PRIORITY = 30\n"), keys, 1);
        EXPECT_EQ(r.rc, -1);
        EXPECT_TRUE(
            LogCapture::saw("required keyword QUEUE_NAME is missing in section Queue, "
                            "ignoring the section"));
        EXPECT_EQ(keys.value("PRIORITY"), nullptr);
    }
    {
        QueueKeys keys;
        ConfText file(section("PRIORITY = 30\n"));
        EXPECT_EQ(readHvalues_conf(keys.keys, nullptr, file.conf(), &file.lineNum, 0, "Queue"), -1);
    }
}

TEST(ReadHvaluesConf, ManyLinesDoNotGrowTheStack) {
    std::string body;
    for (int i = 0; i < 20000; i++) body += "PRIORITY = " + std::to_string(i) + "\n";
    QueueKeys keys;
    EXPECT_EQ(readSection(section(body), keys).rc, 0);
    EXPECT_STREQ(keys.value("PRIORITY"), "19999");
}

TEST(IngoreCheckSpecKeyValueLen, ExemptKeywordsComparedWithCase) {
    const struct {
        const char *key;
        int exempt;
    } cases[] = {{"RES_REQ", 1},     {"RES_SELECT", 1}, {"NETWORK_REQ", 1},
                 {"RESUME_COND", 1}, {"STOP_COND", 1},  {"DEFAULT_RESREQ_ORDER", 1},
                 {"QHX_REQ", 1},     {"res_req", 0},    {"DESCRIPTION", 0},
                 {nullptr, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(ingoreCheckSpecKeyValueLen(c.key), c.exempt) << (c.key ? c.key : "null");
}

TEST(ReportObsoleteParam, LogsAndWarns) {
    LogCapture log;
    zjqerrno = 0;
    reportObsoleteParam("do_Param", "zjq.params", 12, "OLD_KEY");
    EXPECT_EQ(zjqerrno, ZJQE_ERROR_98);
    EXPECT_TRUE(
        LogCapture::saw("do_Param: File zjq.params in section Parameters ending at line "
                        "12: OLD_KEY is obsolete. This parameter will be ignored."));
}

}  // namespace
