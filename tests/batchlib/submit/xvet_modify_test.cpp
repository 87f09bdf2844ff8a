// The modified-parameter file of the external check: its lines and their
// messages, the value tests, the file transfers, the command wrapper, and
// the file itself (removed after reading, refused when it is unsafe).
#include "batchlib/submit/xvet_modify.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "batchlib/records/id_lists.h"
#include "batchlib/submit/xvet_methods.h"
#include "tests/batchlib/submit/xvet_fixture.h"
#include "tests/fakes/log_capture.h"

namespace {

using xvettest::XvetTest;

// Frees what the lines put into a request that started empty.
void modReleaseRequest(submitJobReq &r, int mode) {
    for (const xvetParamEnt *row = xvetParamTable; row->name != nullptr; ++row) {
        const bool text = row->kind == 2 || row->kind == 6 || row->kind == 10 ||
                          (row->kind == 18 && row->bit != ZJQ_QLK_SUB_CLUSTERS);
        if (!text)
            continue;
        char **member = reinterpret_cast<char **>(reinterpret_cast<char *>(&r) + row->target);
        const bool wrapperOwned = (mode & XVET_MODIFY_OWNING) == 0 && member == &r.command;
        if (!wrapperOwned)
            std::free(*member);
        *member = nullptr;
    }
    if ((mode & XVET_MODIFY_OWNING) != 0 && r.newCommand != r.command)
        std::free(r.newCommand);
    for (int i = 0; r.askedClusters != nullptr && i < r.numAskedClusters; ++i)
        std::free(r.askedClusters[i]);
    std::free(r.askedClusters);
    for (int i = 0; r.xf != nullptr && i < r.nxf; ++i) {
        std::free(r.xf[i].subFn);
        std::free(r.xf[i].execFn);
    }
    std::free(r.xf);
    std::free(r.extsched);
    freeIdValueList(&r.submitExt);
    initSubmitJobReq(&r);
}

void modApplyText(submitJobReq &r, const std::string &text, int mode) {
    FILE *fp = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
    ASSERT_NE(fp, nullptr);
    xvetApplyModifyLines(fp, &r, mode);
    std::fclose(fp);
}

std::string modExt(const submitJobReq &r, unsigned id) {
    const char *v = findIdValue(r.submitExt, id);
    return v != nullptr ? v : "(none)";
}

struct ModLineCase {
    const char *name;
    std::string lines;
    int mode;
    std::function<void(submitJobReq &)> setup;
    std::function<void(const submitJobReq &)> check;
    std::string message;  // a warning that must be logged; "" for none
};

constexpr const char *kModBadQueue =
    "xvetModifyJobOption: Bad value(night) read from $ZJQ_SUB_MODIFY_FILE for parameter "
    "ZJQ_SUB_QUEUE, the setting will be ignored.";

const std::vector<ModLineCase> &modLineCases() {
    static const auto none = [](submitJobReq &) {};
    static const std::vector<ModLineCase> cases = {
        {"quoted queue", "ZJQ_SUB_QUEUE=\"night\"\n", 0, none,
         [](const submitJobReq &r) {
             EXPECT_STREQ(r.queue, "night");
             EXPECT_EQ(r.options, ZJQ_SUB_QUEUE);
         },
         ""},
        {"unquoted queue", "ZJQ_SUB_QUEUE=night\n", 0, none,
         [](const submitJobReq &r) {
             EXPECT_EQ(r.queue, nullptr);
             EXPECT_EQ(r.options, 0u);
         },
         kModBadQueue},
        {"queue reset", "ZJQ_SUB_QUEUE=SUB_RESET\n", 0,
         [](submitJobReq &r) { r.options = ZJQ_SUB_QUEUE; },
         [](const submitJobReq &r) {
             EXPECT_EQ(r.options, 0u);
             EXPECT_EQ(r.delOptions, ZJQ_SUB_QUEUE);
         },
         ""},
        {"empty queue", "ZJQ_SUB_QUEUE=  \n", 0, none,
         [](const submitJobReq &r) { EXPECT_EQ(r.options, 0u); },
         "xvetModifyJobOption: The value of parameter ZJQ_SUB_QUEUE is empty, the setting will be "
         "ignored."},
        {"submission queue in the switch mode", "ZJQ_SUB_QUEUE=\"night\"\n", 2, none,
         [](const submitJobReq &r) { EXPECT_EQ(r.queue, nullptr); },
         "xvetModifyJobOption: Bad parameter variable name(ZJQ_SUB_QUEUE) read from "
         "$ZJQ_SWITCH_MODIFY_FILE, the setting will be ignored."},
        {"switch queue outside the switch mode", "ZJQ_SWITCH_QUEUE=\"q2\"\n", 0, none,
         [](const submitJobReq &r) { EXPECT_EQ(r.queue, nullptr); },
         "xvetModifyJobOption: Bad parameter variable name(ZJQ_SWITCH_QUEUE) read from "
         "$ZJQ_SUB_MODIFY_FILE, the setting will be ignored."},
        {"switch queue", "ZJQ_SWITCH_QUEUE=\"q2\"\n", 2, none,
         [](const submitJobReq &r) { EXPECT_STREQ(r.queue, "q2"); }, ""},
        {"blanks, comments and a lower-case y",
         "  ZJQ_SUB_EXCLUSIVE = Y # set\nZJQ_SUB_NOTIFY_BEGIN=y\n", 0, none,
         [](const submitJobReq &r) { EXPECT_EQ(r.options, ZJQ_SUB_EXCLUSIVE); },
         "xvetModifyJobOption: Bad value(y) read from $ZJQ_SUB_MODIFY_FILE for parameter "
         "ZJQ_SUB_NOTIFY_BEGIN, the setting will be ignored. The value of this parameter can only "
         "be SUB_RESET or 'Y'."},
        {"unknown name", "ZJQ_SUB_NOSUCH=1\n", 0, none, [](const submitJobReq &) {},
         "xvetModifyJobOption: Bad parameter variable name(ZJQ_SUB_NOSUCH) read from "
         "$ZJQ_SUB_MODIFY_FILE, the setting will be ignored."},
        {"task count above the maximum", "ZJQ_SUB_NUM_PROCESSORS=8\n", 0,
         [](submitJobReq &r) { r.numProcessors = r.maxNumProcessors = 2; },
         [](const submitJobReq &r) {
             EXPECT_EQ(r.numProcessors, 8);
             EXPECT_EQ(r.maxNumProcessors, 8);
         },
         ""},
        {"task count reset", "ZJQ_SUB_MAX_NUM_TASKS=SUB_RESET\n", 0, none,
         [](const submitJobReq &r) { EXPECT_EQ(r.maxNumProcessors, 2147483646); }, ""},
        {"CPU limit with a leading zero", "ZJQ_SUB_RLIMIT_CPU=012\n", 0, none,
         [](const submitJobReq &r) { EXPECT_EQ(r.rLimits[0], -1); },
         "xvetModifyJobOption: Bad value(012) read from $ZJQ_SUB_MODIFY_FILE for parameter "
         "ZJQ_SUB_RLIMIT_CPU, the setting will be ignored. The value of this parameter can only "
         "be SUB_RESET or an integer."},
        {"negative CPU limit", "ZJQ_SUB_RLIMIT_CPU=-1\n", 0, none,
         [](const submitJobReq &r) { EXPECT_EQ(r.rLimits[0], -1); },
         "Bad value(-1) read from $ZJQ_SUB_MODIFY_FILE for parameter ZJQ_SUB_RLIMIT_CPU"},
        {"CPU limit with a unit", "ZJQ_SUB_RLIMIT_CPU=10M\n", 0, none,
         [](const submitJobReq &r) { EXPECT_EQ(r.rLimits[0], -1); },
         "Bad value(10M) read from $ZJQ_SUB_MODIFY_FILE for parameter ZJQ_SUB_RLIMIT_CPU"},
        {"CPU limit beyond 32 bits", "ZJQ_SUB_RLIMIT_CPU=4294967296\n", 0, none,
         [](const submitJobReq &r) {
             EXPECT_EQ(r.rLimits[0], -1);
             EXPECT_EQ(r.rLimits64[0], -1);
         },
         "Bad value(4294967296) read from $ZJQ_SUB_MODIFY_FILE for parameter ZJQ_SUB_RLIMIT_CPU"},
        {"limits", "ZJQ_SUB_RLIMIT_CPU=60\nZJQ_SUB_RLIMIT_RSS=4G!\nZJQ_SUB_RLIMIT_SWAP=3000G\n", 0,
         none,
         [](const submitJobReq &r) {
             EXPECT_EQ(r.rLimits[0], 60);
             EXPECT_EQ(r.rLimits[ZQV_RLIMIT_RSS], 4194304);
             EXPECT_EQ(modExt(r, IDV_HARD_MEM_LIMIT), "Y");
             EXPECT_EQ(r.rLimits[ZQV_RLIMIT_SWAP], -1);
             EXPECT_EQ(r.rLimits64[ZQV_RLIMIT_SWAP], 3145728000LL);
             EXPECT_EQ(r.options2, ZJQ_SUB2_CATEGORY_A);
         },
         ""},
        {"limit reset", "ZJQ_SUB_RLIMIT_RSS=SUB_RESET\n", 0, none,
         [](const submitJobReq &r) {
             EXPECT_EQ(r.rLimits[ZQV_RLIMIT_RSS], -2);
             EXPECT_EQ(r.rLimits64[ZQV_RLIMIT_RSS], -2);
             EXPECT_EQ(modExt(r, IDV_HARD_MEM_LIMIT), "N");
         },
         ""},
        {"runtime percentage out of range", "ZJQ_SUB3_RUNTIME_ESTIMATION_PERC=150\n", 0, none,
         [](const submitJobReq &r) {
             EXPECT_EQ(r.runtimeEstimation, -1);
             EXPECT_EQ(r.options3 & 0x8080u, 0u);
         },
         "xvetModifyJobOption: Value(150) read from $ZJQ_SUB_MODIFY_FILE for parameter "
         "ZJQ_SUB3_RUNTIME_ESTIMATION_PERC must be greater than 0 and less than or equal to 100. "
         "The setting will be ignored."},
        {"runtime percentage", "ZJQ_SUB3_RUNTIME_ESTIMATION_PERC=50\n", 0, none,
         [](const submitJobReq &r) {
             EXPECT_EQ(r.runtimeEstimation, 50 << 24);
             EXPECT_EQ(r.options3, 0x8080u);
             EXPECT_EQ(r.options2, ZJQ_SUB2_CATEGORY_A);
         },
         ""},
        {"percentage from the command line stays", "ZJQ_SUB3_APP=\"a\"\n", 0,
         [](submitJobReq &r) {
             r.options3 = 0x8080;
             r.runtimeEstimation = 30 << 24;
         },
         [](const submitJobReq &r) { EXPECT_EQ(r.runtimeEstimation, 30 << 24); }, ""},
        {"pending time limit", "ZJQ_SUB4_PEND_TIME_LIMIT=\"1:30\"\n", 0, none,
         [](const submitJobReq &r) {
             EXPECT_EQ(modExt(r, 1030), "5400");
             EXPECT_EQ(r.options4, ZJQ_SUB4_PEND_TIME_LIMIT);
         },
         ""},
        {"energy collection", "ZJQ_SUB4_COLLECT_ENERGY_USAGE=\"energy\"\n", 0, none,
         [](const submitJobReq &r) { EXPECT_EQ(modExt(r, 1028), "ENERGY"); }, ""},
        {"stage value", "ZJQ_SUB4_STAGE=\"s\"\n", 0, none,
         [](const submitJobReq &r) { EXPECT_EQ(r.options4, 0u); },
         "Bad value(\"s\") read from $ZJQ_SUB_MODIFY_FILE for parameter ZJQ_SUB4_STAGE"},
        {"stage reset", "ZJQ_SUB4_STAGE=SUB_RESET\n", 0, none,
         [](const submitJobReq &r) { EXPECT_EQ(r.delOptions4, ZJQ_SUB4_STAGE); }, ""},
        {"core isolation out of range", "ZJQ_SUB5_CORE_ISOLATION=7\n", 0, none,
         [](const submitJobReq &r) { EXPECT_EQ(modExt(r, 1047), "(none)"); },
         "xvetModifyJobOption: Bad value(7) read from $ZJQ_SUB_MODIFY_FILE for parameter "
         "ZJQ_SUB5_CORE_ISOLATION, the setting will be ignored. The value of this parameter can "
         "only be SUB_RESET or an integer. Valid integer values must be greater or equal to 0 and "
         "less than or equal to 6."},
        {"SMT 0 and core isolation 6", "ZJQ_SUB5_SMT=0\nZJQ_SUB5_CORE_ISOLATION=6\n", 0, none,
         [](const submitJobReq &r) {
             EXPECT_EQ(modExt(r, 1084), "0");
             EXPECT_EQ(modExt(r, 1047), "6");
             EXPECT_EQ(getSubExtOptions(r.submitExt), ZJQ_SUB5_SMT | ZJQ_SUB5_CORE_ISOLATION);
         },
         ""},
        {"compute-node memory 0", "ZJQ_SUB5_CN_MEM=0\n", 0, none,
         [](const submitJobReq &r) { EXPECT_EQ(modExt(r, 1048), "(none)"); },
         "parameter ZJQ_SUB5_CN_MEM, the setting will be ignored. The value of this parameter can "
         "only be SUB_RESET or an integer."},
        {"QXW set then reset", "ZJQ_SUB5_QXW=\"Y\"\n", 0,
         [](submitJobReq &r) { setSubExtOptions(&r.submitExt, ZJQ_SUB5_QXW_RESET); },
         [](const submitJobReq &r) {
             EXPECT_EQ(getSubExtOptions(r.submitExt), ZJQ_SUB5_QXW);
             EXPECT_EQ(modExt(r, 1049), "Y");
         },
         ""},
        {"QXW reset", "ZJQ_SUB5_QXW=Y\nZJQ_SUB5_QXW=SUB_RESET\n", 0, none,
         [](const submitJobReq &r) {
             EXPECT_EQ(getSubExtOptions(r.submitExt), ZJQ_SUB5_QXW_RESET);
             EXPECT_EQ(modExt(r, 1049), "(none)");
         },
         ""},
        {"job affinity", "ZJQ_SUB6_JOBAFF=\"same(\"x\")\"\n", 0, none,
         [](const submitJobReq &r) {
             EXPECT_EQ(modExt(r, 1104), "same(\"x\")");
             EXPECT_EQ(getSubExtBits(r.submitExt, SUB_EXT_BITS_ID), ZJQ_SUB6_JOBAFF);
         },
         ""},
        {"exit notification reset", "ZJQ_SUB6_NOTIFY_EXIT=SUB_RESET\n", 0, none,
         [](const submitJobReq &r) { EXPECT_EQ(getSubExtBits(r.submitExt, 1088), 0u); },
         "xvetModifyJobOption: Bad value(SUB_RESET) read from $ZJQ_SUB_MODIFY_FILE for parameter "
         "ZJQ_SUB6_NOTIFY_EXIT, the setting will be ignored. The value of this parameter can only "
         "be Y and please use ZJQ_SUB_NOTIFY_END to cancel it."},
        {"exit notification", "ZJQ_SUB6_NOTIFY_EXIT=Y\n", 0,
         [](submitJobReq &r) { r.options = ZJQ_SUB_NOTIFY_END; },
         [](const submitJobReq &r) {
             EXPECT_EQ(r.options, 0u);
             EXPECT_EQ(getSubExtBits(r.submitExt, 1088), ZJQ_SUB6_NOTIFY_EXIT);
         },
         ""},
        {"any end notification line cancels the exit notification", "ZJQ_SUB_NOTIFY_END=bad\n", 0,
         [](submitJobReq &r) { setSubExtBits(&r.submitExt, ZJQ_SUB6_NOTIFY_EXIT, 1088); },
         [](const submitJobReq &r) {
             EXPECT_EQ(getSubExtBits(r.submitExt, 1088), ZJQ_SUB6_NOTIFY_EXIT_RESET);
         },
         "ZJQ_SUB_NOTIFY_END, the setting will be ignored."},
        {"rerunnable N", "ZJQ_SUB_RERUNNABLE=N\n", 0,
         [](submitJobReq &r) { r.options = ZJQ_SUB_RERUNNABLE; },
         [](const submitJobReq &r) {
             EXPECT_EQ(r.options, 0u);
             EXPECT_EQ(r.options3, ZJQ_SUB3_NOT_RERUNNABLE);
         },
         ""},
        {"job group", "ZJQ_SUB2_JOB_GROUP=\"/g\"\n", 0,
         [](submitJobReq &r) { r.options3 = ZJQ_SUB3_DEFAULT_JOBGROUP; },
         [](const submitJobReq &r) {
             EXPECT_STREQ(r.jobGroup, "/g");
             EXPECT_EQ(r.options2, ZJQ_SUB2_JOB_GROUP);
             EXPECT_EQ(r.options3, 0u);
         },
         ""},
        {"external scheduler text", "ZJQ_SUB_EXTSCHED_PARAM=a=b\nZJQ_SUB_EXTSCHED_PARAM=\"x\"y\n",
         0, none,
         [](const submitJobReq &r) {
             EXPECT_STREQ(r.extsched, "a=b");
             EXPECT_EQ(r.options2, ZJQ_SUB_EXTSCHED_PARAM);
         },
         "Bad value(\"x\"y) read from $ZJQ_SUB_MODIFY_FILE for parameter ZJQ_SUB_EXTSCHED_PARAM"},
        {"clusters", "ZJQ_QLK_SUB_CLUSTERS=\"c1 c2\"\n", 0, none,
         [](const submitJobReq &r) {
             ASSERT_EQ(r.numAskedClusters, 2);
             EXPECT_STREQ(r.askedClusters[1], "c2");
             EXPECT_EQ(r.options4, ZJQ_QLK_SUB_CLUSTERS);
         },
         ""},
        {"environment option text has no bit", "ZQV_SUB4_SUB_ENV_VARS=\"all\"\n", 0, none,
         [](const submitJobReq &r) {
             EXPECT_STREQ(r.subEnvVars, "all");
             EXPECT_EQ(r.options4, 0u);
         },
         ""},
        {"multi-line command on a restart", "ZJQ_SUB_COMMAND_LINE=\"a\\\nb\"\n", 0,
         [](submitJobReq &r) { r.options = ZJQ_SUB_RESTART; },
         [](const submitJobReq &r) { EXPECT_EQ(r.command, nullptr); }, ""},
        {"single-line command of a modify request", "ZJQ_SUB_COMMAND_LINE=\"run \"x\"\"\n", 1,
         [](submitJobReq &r) { r.options = ZJQ_SUB_MODIFY; },
         [](const submitJobReq &r) {
             EXPECT_STREQ(r.command, "run \"x\"");
             EXPECT_STREQ(r.newCommand, "run \"x\"");
             EXPECT_NE(r.newCommand, r.command);
             EXPECT_EQ(r.options2, ZJQ_SUB2_MODIFY_CMD);
         },
         ""},
    };
    return cases;
}

class ModifyFile : public XvetTest {};

TEST_F(ModifyFile, LinesAndTheirMessagesAsATable) {
    for (const ModLineCase &c : modLineCases()) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        c.setup(req);
        modApplyText(req, c.lines, c.mode);
        c.check(req);
        if (c.message.empty()) {
            for (const auto &line : LogCapture::lines())
                EXPECT_NE(line.first, LOG_WARNING) << line.second;
        } else {
            EXPECT_TRUE(LogCapture::saw(c.message)) << c.message;
        }
        modReleaseRequest(req, c.mode);
    }
}

TEST_F(ModifyFile, FileTransfersReplaceTheEntries) {
    LogCapture log;
    modApplyText(req,
                 "ZJQ_SUB_OTHER_FILES=4\n"
                 "ZJQ_SUB_OTHER_FILES_0=\"in.dat > /tmp/in.dat\"\n"
                 "ZJQ_SUB_OTHER_FILES_1=\"out.dat << out.dat\"\n"
                 "ZJQ_SUB_OTHER_FILES_2=\"u @> /u\"\n"
                 "ZJQ_SUB_OTHER_FILES_3=\"a >b\"\n"
                 "ZJQ_SUB_OTHER_FILES_4=\"x > y\"\n"
                 "ZJQ_SUB_OTHER_FILES_x=\"x > y\"\n",
                 0);
    compactXfRequests(&req);
    ASSERT_EQ(req.nxf, 3);
    EXPECT_STREQ(req.xf[0].subFn, "in.dat");
    EXPECT_STREQ(req.xf[0].execFn, "/tmp/in.dat");
    EXPECT_EQ(req.xf[0].options, 0x1u);
    EXPECT_STREQ(req.xf[1].execFn, "out.dat");
    EXPECT_EQ(req.xf[1].options, 0xAu);
    EXPECT_EQ(req.xf[2].options, 0x21u);
    EXPECT_EQ(req.options, ZJQ_SUB_OTHER_FILES);
    EXPECT_TRUE(
        LogCapture::saw("processXFRequest: unknown file transfer operator >b, this transfer "
                        "request will be ignored."));
    EXPECT_TRUE(
        LogCapture::saw("processXFRequest: Bad value(\"x > y\") read from "
                        "$ZJQ_SUB_MODIFY_FILE for parameter ZJQ_SUB_OTHER_FILES_4"));
    EXPECT_TRUE(
        LogCapture::saw("processXFRequest: Bad parameter variable "
                        "name(ZJQ_SUB_OTHER_FILES_x) read from $ZJQ_SUB_MODIFY_FILE"));

    // A count that does not fit 32 bits sizes nothing.
    LogCapture again;
    modApplyText(req, "ZJQ_SUB_OTHER_FILES=4294967296\n", 0);
    EXPECT_EQ(req.nxf, 3);
    EXPECT_TRUE(
        LogCapture::saw("Bad value(4294967296) read from $ZJQ_SUB_MODIFY_FILE for "
                        "parameter ZJQ_SUB_OTHER_FILES, the setting will be ignored. The "
                        "value of this parameter can only be SUB_RESET or an integer."));
    modApplyText(req, "ZJQ_SUB_OTHER_FILES=SUB_RESET\n", 0);
    EXPECT_EQ(req.nxf, 0);
    EXPECT_EQ(req.xf, nullptr);
    EXPECT_EQ(req.delOptions, ZJQ_SUB_OTHER_FILES);
    modReleaseRequest(req, 0);
}

TEST_F(ModifyFile, MultiLineCommandBecomesAHereDocument) {
    modApplyText(req, "ZJQ_SUB_COMMAND_LINE=\"echo a\\\ndate\"\n", 0);
    const std::string expected =
        "(cat <<_USER_\\SCRIPT_\necho a\ndate\n"
        "\n_USER_SCRIPT_\n) > $ZJQ_CHKFILENAME.shell\nchmod u+x $ZJQ_CHKFILENAME.shell\n"
        "$ZJQ_JOBFILENAME.shell\nsaveExit=$?\n/bin/rm -f $ZJQ_JOBFILENAME.shell\n"
        "(exit $saveExit)\n";
    // The line reader joins a backslash-newline with a blank: a command
    // from the file is one line and is copied unchanged.
    EXPECT_STREQ(req.command, "echo a date");
    EXPECT_STREQ(wrapMultiLineCommand("one line"), "one line");
    EXPECT_EQ(std::string(wrapMultiLineCommand("echo a\ndate")), expected);
    EXPECT_EQ(wrapMultiLineCommand(nullptr), nullptr);
    modReleaseRequest(req, 0);
}

TEST(ModifyValueTests, FormsAsATable) {
    const struct {
        const char *text;
        int blank, plain;
        const char *quoted, *outer;
    } cases[] = {
        {"", 1, 0, nullptr, nullptr},          {" \t\n", 1, 0, nullptr, nullptr},
        {"0", 0, 1, nullptr, nullptr},         {"  12 ", 0, 1, nullptr, nullptr},
        {"012", 0, 0, nullptr, nullptr},       {"+3", 0, 0, nullptr, nullptr},
        {"\"night\"", 0, 0, "night", "night"}, {"  \"\"  ", 0, 0, "", nullptr},
        {"\"a\"b\"", 0, 0, nullptr, "a\"b"},   {"\"a\" x", 0, 0, nullptr, nullptr},
        {"\"", 0, 0, nullptr, nullptr},        {"\"\"\"", 0, 0, nullptr, "\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isBlankValue(c.text), c.blank);
        EXPECT_EQ(isPlainUnsignedInt(c.text), c.plain);
        const char *q = getQuotedValue(c.text);
        EXPECT_STREQ(q, c.quoted);
        const char *o = getOuterQuotedValue(c.text);
        EXPECT_STREQ(o, c.outer);
    }
    EXPECT_EQ(matchValueWord(" SUB_RESET\t", "SUB_RESET"), 1);
    EXPECT_EQ(matchValueWord("y", "Y"), 0);
    EXPECT_EQ(matchValueWord("YY", "Y"), 0);
    EXPECT_EQ(subOption4ToExtId(0x10000000), 1036);
    EXPECT_EQ(subOption4ToExtId(0x40000000), -1);
    EXPECT_EQ(subExtOptionResetBit(ZJQ_SUB5_NNODES), 0u);
    EXPECT_EQ(subExtBitsResetBit(ZJQ_SUB6_RC_ACCOUNT), 0u);
}

TEST(ModifyTable, EveryNameFindsItsFirstRow) {
    int rows = 0;
    for (const xvetParamEnt *row = xvetParamTable; row->name != nullptr; ++row, ++rows) {
        const xvetParamEnt *found = findXvetParam(row->name);
        ASSERT_NE(found, nullptr) << row->name;
        EXPECT_LE(found, row);
        EXPECT_STREQ(found->name, row->name);
    }
    EXPECT_EQ(findXvetParam("zjq_sub_queue"), nullptr);
    EXPECT_EQ(findXvetParam(nullptr), nullptr);
}

// The file of this process is read, applied and removed; a second read
// finds nothing.  An unsafe file is left unapplied with a warning.
TEST_F(ModifyFile, TheDeltaFileIsAppliedOnceAndOnlyWhenSafe) {
    const std::string path = xvetDeltaFilePath(0);
    xvettest::writeFile(path, "ZJQ_SUB_QUEUE=\"night\"\n");
    xvetModifyJobOption(&req, 1);
    EXPECT_STREQ(req.queue, "night");
    EXPECT_FALSE(std::filesystem::exists(path));
    modReleaseRequest(req, 1);
    xvetModifyJobOption(&req, 1);
    EXPECT_EQ(req.queue, nullptr);

    const std::string planted = server + "/planted";
    xvettest::writeFile(planted, "ZJQ_SUB_QUEUE=\"evil\"\n");
    const struct {
        const char *name;
        std::function<bool()> plant;
    } unsafe[] = {
        {"symbolic link", [&] { return symlink(planted.c_str(), path.c_str()) == 0; }},
        {"group-writable",
         [&] {
             xvettest::writeFile(path, "ZJQ_SUB_QUEUE=\"evil\"\n", 0620);
             return true;
         }},
        {"writable by others",
         [&] {
             xvettest::writeFile(path, "ZJQ_SUB_QUEUE=\"evil\"\n", 0602);
             return true;
         }},
        {"another user's",
         [&] {
             xvettest::writeFile(path, "ZJQ_SUB_QUEUE=\"evil\"\n");
             return geteuid() == 0 && chown(path.c_str(), 1, 1) == 0;
         }},
        {"a folder", [&] { return std::filesystem::create_directory(path); }},
    };
    for (const auto &u : unsafe) {
        SCOPED_TRACE(u.name);
        std::filesystem::remove_all(path);
        if (!u.plant())
            continue;
        LogCapture log;
        xvetModifyJobOption(&req, 1);
        EXPECT_EQ(req.queue, nullptr);
        EXPECT_EQ(req.options, 0u);
        EXPECT_TRUE(LogCapture::saw("the changes in it will not be applied")) << u.name;
    }
    std::filesystem::remove_all(path);
}

}  // namespace
