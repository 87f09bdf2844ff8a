// The parameter file of the external check: the golden file, its rows, its
// creation and the text helpers of its command rows.
#include "batchlib/submit/xvet_param_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "baselib/hostnames/host_cache.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/submit/pack_mode.h"
#include "batchlib/submit/submit_options.h"
#include "batchlib/submit/xvet_methods.h"
#include "batchlib/submit/xvet_modify.h"
#include "tests/batchlib/submit/xvet_fixture.h"
#include "winlib/identity.h"

namespace {

using xvettest::readFile;
using xvettest::XvetTest;

class ParamFile : public XvetTest {
  protected:
    // The rows of the request as written in the mode.
    std::string rows(int mode = 0, bool singleQuote = false) {
        char *buf = nullptr;
        std::size_t len = 0;
        FILE *fp = open_memstream(&buf, &len);
        EXPECT_EQ(writeXvetParamRows(fp, &req, mode, singleQuote), 0);
        std::fclose(fp);
        std::string out(buf, len);
        std::free(buf);
        return out;
    }

    // The request of the golden file.
    void golden() {
        req.options = ZJQ_SUB_JOB_NAME | ZJQ_SUB_QUEUE | ZJQ_SUB_PROJECT_NAME;
        req.jobName = jobName;
        req.queue = night;
        req.projectName = p1;
        req.rLimits[ZQV_RLIMIT_CPU] = 3600;
        req.numProcessors = req.maxNumProcessors = 4;
    }

    char jobName[8] = "a\"b$c";
    char night[8] = "night";
    char p1[4] = "p1";
};

TEST_F(ParamFile, GoldenFileByteForByteWithItsNameAndMode) {
    golden();
    for (bool single : {false, true}) {
        SCOPED_TRACE(single ? "single quotes" : "double quotes");
        std::string path;
        ASSERT_EQ(writeXvetParamFile(&req, 0, single, &path), 0);
        const std::string project =
            single ? "ZJQ_SUB_PROJECT_NAME='p1'\n" : "ZJQ_SUB_PROJECT_NAME=\"p1\"\n";
        EXPECT_EQ(readFile(path),
                  "ZJQ_SUB_JOB_NAME=\"a\\\"b$c\"\n"
                  "ZJQ_SUB_QUEUE=\"night\"\n" +
                      project +
                      "ZJQ_SUB_RLIMIT_CPU=3600\n"
                      "ZJQ_SUB_NUM_PROCESSORS=4\n"
                      "ZJQ_SUB_MAX_NUM_PROCESSORS=4\n"
                      "ZJQ_SUB_NUM_TASKS=4\n"
                      "ZJQ_SUB_MAX_NUM_TASKS=4\n");
        const char *host = qwz_getmyhostname2();
        const std::string form = xvettest::tmpDir() + "/\\.zjqsubparm\\." +
                                 std::to_string(getpid()) + "\\.[0-9]+\\.[0-9]+\\." +
                                 std::to_string(nt::getuid()) +
                                 (host != nullptr ? "\\." + std::string(host) : "");
        EXPECT_TRUE(std::regex_match(path, std::regex(form))) << path;
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        unlink(path.c_str());
    }
}

// The name is predictable: a file or a link planted under it is never
// opened, and what it leads to stays as it was.
TEST_F(ParamFile, CreationRefusesAnExistingFileOrLink) {
    const std::string target = server + "/target";
    xvettest::writeFile(target, "keep");
    const std::string planted = server + "/planted";
    ASSERT_EQ(symlink(target.c_str(), planted.c_str()), 0);
    for (const std::string &path : {planted, target}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(createXvetParamFile(path.c_str()), nullptr);
    }
    EXPECT_EQ(readFile(target), "keep");
    const std::string fresh = server + "/fresh";
    FILE *fp = createXvetParamFile(fresh.c_str());
    ASSERT_NE(fp, nullptr);
    std::fclose(fp);
    struct stat st;
    ASSERT_EQ(stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(ParamFile, AFolderThatCannotTakeTheFileFailsWithError54) {
    golden();
    // A temporary directory that is a file: the parameter file cannot be made.
    const std::string saved = xvettest::tmpDir();
    std::string path;
    zjqerrno = 0;
    ::testing::internal::CaptureStderr();
    {
        // The fixture's folder is the library's; a file in its place makes
        // every new name fail.
        std::filesystem::rename(saved, saved + ".moved");
        xvettest::writeFile(saved, "");
        EXPECT_EQ(writeXvetParamFile(&req, 0, false, &path), -1);
        std::filesystem::remove(saved);
        std::filesystem::rename(saved + ".moved", saved);
    }
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(zjqerrno, 54);
}

TEST_F(ParamFile, AFailedWriteStopsTheRows) {
    golden();
    FILE *full = std::fopen("/dev/full", "w");
    if (full == nullptr)
        GTEST_SKIP() << "no /dev/full";
    std::setvbuf(full, nullptr, _IONBF, 0);
    EXPECT_EQ(writeXvetParamRows(full, &req, 0, false), -1);
    std::fclose(full);
}

struct ParamRowCase {
    const char *name;
    std::function<void(submitJobReq &)> setup;
    int mode;
    std::string expected;
};

TEST_F(ParamFile, RowsOfTheRequestAsATable) {
    static char q[] = "q";
    static char a[] = "a.dat", ta[] = "/tmp/a.dat";
    static char h1[] = "hA", h2[] = "hB";
    static char *hosts[] = {h1, h2};
    static char empty[] = "";
    static char *noHost[] = {empty};
    static xfRequest xf[] = {{a, ta, XF_OP_SUB2EXEC}, {a, ta, XF_OP_URL | XF_OP_EXEC2SUB_APPEND}};
    const std::vector<ParamRowCase> cases = {
        {"empty request", [](submitJobReq &) {}, 0, ""},
        {"queue reset", [](submitJobReq &r) { r.delOptions = ZJQ_SUB_QUEUE; }, 0,
         "ZJQ_SUB_QUEUE=SUB_RESET\n"},
        {"queue set and reset",
         [](submitJobReq &r) {
             r.options = r.delOptions = ZJQ_SUB_QUEUE;
             r.queue = q;
         },
         0, "ZJQ_SUB_QUEUE=\"q\"\n"},
        {"queue bit without a queue", [](submitJobReq &r) { r.options = ZJQ_SUB_QUEUE; }, 0, ""},
        {"flags and the not-rerunnable text",
         [](submitJobReq &r) {
             r.options = ZJQ_SUB_EXCLUSIVE | ZJQ_SUB_RERUNNABLE;
             r.options3 = ZJQ_SUB3_NOT_RERUNNABLE;
         },
         0, "ZJQ_SUB_EXCLUSIVE=Y\nZJQ_SUB_RERUNNABLE=Y\nZJQ_SUB_RERUNNABLE=N\n"},
        {"numbers",
         [](submitJobReq &r) {
             r.options = ZJQ_SUB_CHKPNT_PERIOD;
             r.chkpntPeriod = (std::int64_t{1} << 32) + 5;
             r.options2 = ZJQ_SUB2_JOB_PRIORITY;
             r.userPriority = -3;
         },
         0, "ZJQ_SUB_CHKPNT_PERIOD=5\nZJQ_SUB2_JOB_PRIORITY=-3\n"},
        {"processors reset", [](submitJobReq &r) { r.numProcessors = 2147483647; }, 0,
         "ZJQ_SUB_NUM_PROCESSORS=SUB_RESET\nZJQ_SUB_NUM_TASKS=SUB_RESET\n"},
        {"processors of the check's reset", [](submitJobReq &r) { r.numProcessors = 2147483646; },
         0, ""},
        {"64-bit hard RSS limit",
         [](submitJobReq &r) {
             r.rLimits64[ZQV_RLIMIT_RSS] = 3000000000LL;
             setHardMemLimit(&r.submitExt);
         },
         0, "ZJQ_SUB_RLIMIT_RSS=3000000000!\n"},
        {"limit reset in both widths", [](submitJobReq &r) { r.rLimits[1] = r.rLimits64[1] = -2; },
         0, "ZJQ_SUB_RLIMIT_FSIZE=SUB_RESET\nZJQ_SUB_RLIMIT_FSIZE=SUB_RESET\n"},
        {"times",
         [](submitJobReq &r) {
             r.beginTime = -2;
             r.termTime = 1700000000;
         },
         0, "ZJQ_SUB_BEGIN_TIME=SUB_RESET\nZJQ_SUB_TERM_TIME=1700000000\n"},
        {"switch mode",
         [](submitJobReq &r) {
             r.queue = q;
             r.rLimits[0] = 60;
             addIdValuePair(&r.submitExt, 1003, "12[1-3:1]");
         },
         2, "ZJQ_SWITCH_QUEUE=\"q\"\nZJQ_SWITCH=Y\nZJQ_SWITCH_JOB=\"12[1-3:1]\"\n"},
        {"QXW y",
         [](submitJobReq &r) {
             setSubExtOptions(&r.submitExt, ZJQ_SUB5_QXW);
             addIdValuePair(&r.submitExt, 1049, "y");
         },
         0, "ZJQ_SUB5_QXW=Y\n"},
        {"QXW yes",
         [](submitJobReq &r) {
             setSubExtOptions(&r.submitExt, ZJQ_SUB5_QXW);
             addIdValuePair(&r.submitExt, 1049, "yes");
         },
         0, ""},
        {"QXW with a blank in front",
         [](submitJobReq &r) {
             setSubExtOptions(&r.submitExt, ZJQ_SUB5_QXW);
             addIdValuePair(&r.submitExt, 1049, " Y");
         },
         0, ""},
        {"extension resets",
         [](submitJobReq &r) {
             setSubExtOptions(&r.submitExt, ZJQ_SUB5_STEP_CGROUP_RESET);
             setSubExtBits(&r.submitExt, ZJQ_SUB6_NOTIFY_EXIT_RESET, SUB_EXT_BITS_ID);
         },
         0, "ZJQ_SUB5_STEP_CGROUP=SUB_RESET\nZJQ_SUB6_NOTIFY_EXIT=SUB_RESET\n"},
        {"bare and quoted extension values",
         [](submitJobReq &r) {
             setSubExtOptions(&r.submitExt,
                              ZJQ_SUB5_CORE_ISOLATION | ZJQ_SUB5_ALLOC_FLAGS | ZJQ_SUB5_NNODES);
             addIdValuePair(&r.submitExt, 1047, "3\"x");
             addIdValuePair(&r.submitExt, 1051, "f \"g\"");
             addIdValuePair(&r.submitExt, 1054, "");
         },
         0,
         "ZJQ_SUB5_CORE_ISOLATION=3\\\"x\nZJQ_SUB5_ALLOC_FLAGS=\"f "
         "\\\"g\\\"\"\nZJQ_SUB5_NNODES=\n"},
        {"stage",
         [](submitJobReq &r) {
             r.options4 = ZJQ_SUB4_STAGE;
             addIdValuePair(&r.submitExt, 1063, "s1");
         },
         0, "ZJQ_SUB4_STAGE=\"s1\"\n"},
        {"hosts",
         [](submitJobReq &r) {
             r.options = ZJQ_SUB_HOSTS;
             r.numAskedHosts = 2;
             r.askedHosts = hosts;
         },
         0, "ZJQ_SUB_HOSTS=\"hA hB\"\n"},
        {"empty host list set and reset",
         [](submitJobReq &r) {
             r.options = r.delOptions = ZJQ_SUB_HOSTS;
             r.numAskedHosts = 1;
             r.askedHosts = noHost;
         },
         0, ""},
        {"cluster reset", [](submitJobReq &r) { r.delOptions4 = ZJQ_QLK_SUB_CLUSTERS; }, 0,
         "ZJQ_QLK_SUB_CLUSTERS=SUB_RESET\n"},
        {"file transfers",
         [](submitJobReq &r) {
             r.options = ZJQ_SUB_OTHER_FILES;
             r.nxf = 2;
             r.xf = xf;
         },
         0,
         "ZJQ_SUB_OTHER_FILES=2\nZJQ_SUB_OTHER_FILES_0=\"a.dat > /tmp/a.dat\"\n"
         "ZJQ_SUB_OTHER_FILES_1=\"a.dat @<< /tmp/a.dat\"\n"},
        {"file transfers reset wins",
         [](submitJobReq &r) {
             r.options = r.delOptions = ZJQ_SUB_OTHER_FILES;
             r.nxf = 2;
             r.xf = xf;
         },
         0, "ZJQ_SUB_OTHER_FILES=SUB_RESET\n"},
        {"external scheduler text unescaped",
         [](submitJobReq &r) {
             static char text[] = "a\"b";
             r.options2 = ZJQ_SUB_EXTSCHED_PARAM;
             r.extsched = text;
         },
         0, "ZJQ_SUB_EXTSCHED_PARAM=\"a\"b\"\n"},
    };
    for (const ParamRowCase &c : cases) {
        SCOPED_TRACE(c.name);
        freeIdValueList(&req.submitExt);
        initSubmitJobReq(&req);
        c.setup(req);
        EXPECT_EQ(rows(c.mode), c.expected);
    }
}

TEST_F(ParamFile, MemoryUsageRowsRoundUp) {
    const struct {
        const char *resReq;
        const char *rows;
    } cases[] = {
        {"rusage[mem=1.2]", "ZJQ_SUB_MEM_USAGE=2\n"},
        {"rusage[mem=0]", ""},
        {"rusage[mem=100:swp=50.5]", "ZJQ_SUB_MEM_USAGE=100\nZJQ_SUB_SWP_USAGE=51\n"},
        {"rusage[mem=100|mem=300]", ""},  // refused by the check: no rows
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.resReq);
        std::string text = c.resReq;
        req.resReq = text.data();
        EXPECT_EQ(rows(), c.rows);
        EXPECT_EQ(text, c.resReq);
    }
    req.resReq = nullptr;
}

// The GPU row rebuilds the requirement from the extension values that the
// modification file (or the option parser) stored.
TEST_F(ParamFile, GpuRequirementRebuiltFromTheExtensionValues) {
    req.options4 = ZJQ_SUB4_GPU_REQ;
    const std::string defaults = rows();
    EXPECT_EQ(defaults.rfind("ZJQ_SUB4_GPU_REQ=\"num=1", 0), 0u) << defaults;
    const std::string text = "num=2/host:mode=EXCLUSIVE_PROCESS:mps=per_socket";
    std::string file = "ZJQ_SUB4_GPU_REQ=\"" + text + "\"\n";
    FILE *fp = fmemopen(file.data(), file.size(), "r");
    xvetApplyModifyLines(fp, &req, 0);
    std::fclose(fp);
    EXPECT_EQ(rows(), "ZJQ_SUB4_GPU_REQ=\"num=2/host:mode=exclusive_process:mps=per_socket\"\n");
}

TEST_F(ParamFile, AdditionalTextsAndTheirVariables) {
    char *savedMethods = subAdditionalMethods;
    static char methods[] = "m1(a) m2";
    subAdditionalMethods = methods;
    EXPECT_EQ(rows(), "ZJQ_SUB_ADDITIONAL=\"m1(a) m2\"\n");
    EXPECT_STREQ(std::getenv("ZJQ_SUB_ADDITIONAL"), "m1(a) m2");
    subAdditionalMethods = savedMethods;

    packMode = 1;
    addIdValuePair(&req.submitExt, 1004, "p(1)");
    EXPECT_EQ(rows(), "ZJQ_SUB_ADDITIONAL=\"p(1)\"\n");
    EXPECT_STREQ(std::getenv("ZJQ_SUB_ADDITIONAL"), "p(1)");
    packMode = 0;
}

TEST_F(ParamFile, CommandRowsWhenConfigured) {
    const std::string envDir = server + "/env";
    std::filesystem::create_directories(envDir);
    xvettest::writeFile(envDir + "/zqv.conf", "ZJQ_SUB_COMMANDNAME=n\n");
    setenv("ZQV_ENVDIR", envDir.c_str(), 1);
    static char wrapped[] =
        "(cat <<_USER_\\SCRIPT_\n# note\necho a\ndate\n\n_USER_SCRIPT_\n) > "
        "$ZJQ_CHKFILENAME.shell\n";
    static char plain[] = "my$prog \"x\" `y`";
    static char scriptOnlyComments[] = "(cat <<_USER_\\SCRIPT_\n# c\n\n_USER_SCRIPT_\n) > x\n";
    const struct {
        char *command;
        std::string expected;
    } cases[] = {
        {wrapped, "ZJQ_SUB_COMMANDNAME=\"echo\"\nZJQ_SUB_COMMAND_LINE=\"# note;echo a;date  \"\n"},
        {plain,
         "ZJQ_SUB_COMMANDNAME=\"my\\$prog\"\n"
         "ZJQ_SUB_COMMAND_LINE=\"my\\$prog \\\"x\\\" \\`y\\`\"\n"},
        {scriptOnlyComments, "ZJQ_SUB_COMMANDNAME=\"\"\nZJQ_SUB_COMMAND_LINE=\"# c  \"\n"},
        {nullptr, "ZJQ_SUB_COMMANDNAME=\"\"\nZJQ_SUB_COMMAND_LINE=\"\"\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        req.command = c.command;
        EXPECT_EQ(rows(), c.expected);
        EXPECT_EQ(rows(2), "ZJQ_SWITCH=Y\n");
    }
    unsetenv("ZQV_ENVDIR");
}

TEST(ParamFileText, FlattenEscapeAndRound) {
    const struct {
        const char *command;
        const char *flat;
    } scripts[] = {
        {"(cat <<_USER_\\SCRIPT_\necho a\ndate\n\n_USER_SCRIPT_\n) > f\n", "echo a;date  "},
        {"plain command", "plain command"},
        {"x SCRIPT_\nrest\nmore", "rest\nmore"},
        {"SCRIPT_\n\n\nb\nSCRIPT_\n", " ;b "},
    };
    for (const auto &s : scripts) EXPECT_STREQ(flattenJobScript(s.command), s.flat) << s.command;

    EXPECT_EQ(addBackSlashs(nullptr), nullptr);
    const char *empty = "";
    EXPECT_EQ(addBackSlashs(empty), empty);
    EXPECT_STREQ(addBackSlashs("a\"b`c\\d$e'f"), "a\\\"b\\`c\\\\d\\$e'f");

    const struct {
        float value;
        int rounded;
    } values[] = {{1.2f, 2}, {2.0f, 2}, {0.0f, 0}, {-3.5f, 0}, {0.01f, 1}, {1e20f, 2147483647}};
    for (const auto &v : values) EXPECT_EQ(ceilPositive(v.value), v.rounded) << v.value;
}

}  // namespace
