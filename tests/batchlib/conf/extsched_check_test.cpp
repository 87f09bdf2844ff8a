// The front end of the external scheduler option checks.
#include "batchlib/conf/extsched_check.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/batchlib/conf/extsched_fixture.h"

namespace {

struct FrontChecked {
    int rc;
    std::string message;
    std::string text;  // the string after the check
};

FrontChecked frontCheck(const std::string &options) {
    std::vector<char> buf(options.begin(), options.end());
    buf.push_back('\0');
    const int rc = extSyntaxChk(buf.data());
    return {rc, getExtSyntaxErrMsg(), buf.data()};
}

const char *const frontNotEnabled =
    "     extSyntaxChk: ZQV_ENABLE_EXTSCHEDULER not enabled in zqv.conf.";

TEST_F(ExtSchedTest, SwitchOnChecksEveryIntegrationAndKeepsTheFirstFailure) {
    const struct {
        const char *options;
        int rc;
        const char *message;
    } cases[] = {
        {"SLURM[nodes=2-4;mincpus=2;mem=1024;contiguous=yes]", 1, ""},
        {"", 1, ""},
        {"RMS[RMS_SLOAD;RMS_SNODE]", 0,
         " rmsSyntaxCheck: Cannot have more than one RMS scheme option in -extsched/-ext. "},
        {"PSET[CELLS=4;PTILE=2]", 0,
         "Syntax error, you cannot specify both CELLS and PTILE in the PSET external scheduler "
         "option"},
        {"CPUSET[CPUSET_TYPE=static]", 0,
         "cpusetSyntaxCheck(): CPUSET_NAME parameter must be defined, if CPUSET_TYPE=static."},
        {"SLURM[nodes=4-2]", 0, "Syntax error, incorrect SLURM option for NODES"},
        {"X1[MSP;SSP]", 0,
         "Syntax error, you cannot specify both MSP and SSP in the X1 external scheduler option"},
        {"CRAYLINUX[]", 1, ""},
        // A section after "] " does not start a section; after ';' it does.
        {"SLURM[nodes=2] PSET[CELLS=0]", 1, ""},
        {"SLURM[nodes=2];PSET[CELLS=0]", 0, "Syntax error, value of PSET CELLS is not correct"},
        // Two failing checkers: the first in the fixed order speaks.
        {"RMS[RMS_SLOAD;RMS_SNODE];CPUSET[CPU_LIST=a]", 0,
         "checkCpuList(): The CPU ID must be a positive integer or 0"},
        {"PSET[CELLS=0];RMS[foo=1]", 0,
         "rmsSyntaxCheck: Illegal external scheduling option enclosed in RMS[]."},
        {"SLURM[gpus=1];PSET[CELLS]", 0, "Syntax error, incorrect PSET option format"},
        {"X1[VECTOR];SLURM[gpus=1]", 0, "Syntax error, unknown SLURM option"},
        {"CRAYLINUX[x];X1[VECTOR]", 0, "Syntax error, unknown X1 option"},
        // Quotes are removed before the checkers run.
        {"\"SLURM[nodes=4-2]\"", 0, "Syntax error, incorrect SLURM option for NODES"},
        {"SLURM[nodes=[2]", 0,
         "chkBrackets: \"[\" and \"]\" are not properly matched in \"SLURM[nodes=[2]\"."},
        {"RMS[ptile=64]", 0, "rmsSyntaxCheck: invalid value for ptile."},
        {"PSET[PTILE=65]", 0, "Syntax error, value of PSET PTILE is not correct"},
    };
    for (const auto &c : cases) {
        const FrontChecked r = frontCheck(c.options);
        EXPECT_EQ(r.rc, c.rc) << c.options;
        EXPECT_EQ(r.message, c.message) << c.options;
    }
}

TEST_F(ExtSchedTest, MaximaComeFromTheConfiguration) {
    writeConf(
        "ZQV_ENABLE_EXTSCHEDULER=y\nZJQ_RMS_MAXPTILE=128\nZJQ_PSET_MAXPTILE=100\n"
        "ZJQ_RMS_MAXNUMNODES=8\nZJQ_RMS_MAXNUMRAILS=0\n");
    const struct {
        const char *options;
        int rc;
    } cases[] = {
        {"RMS[ptile=64]", 1},
        {"RMS[ptile=129]", 0},
        {"PSET[PTILE=100]", 1},
        {"PSET[PTILE=101]", 0},
        {"RMS[nodes=8]", 1},
        {"RMS[nodes=9]", 0},
        // 0 or less falls back to the default of 32 rails.
        {"RMS[rails=32]", 1},
        {"RMS[rails=33]", 0},
    };
    for (const auto &c : cases) EXPECT_EQ(frontCheck(c.options).rc, c.rc) << c.options;
}

TEST_F(ExtSchedTest, SwitchIsReadAfreshAtEachCheck) {
    const struct {
        const char *conf;  // null: no zqv.conf
        const char *env;   // ZQV_ENABLE_EXTSCHEDULER in the environment, or null
        int rc;
        const char *message;
    } cases[] = {
        {"", nullptr, 0, frontNotEnabled},
        {"ZQV_ENABLE_EXTSCHEDULER=n\n", nullptr, 0, frontNotEnabled},
        {"ZQV_ENABLE_EXTSCHEDULER=yess\n", nullptr, 0, frontNotEnabled},
        {"ZQV_ENABLE_EXTSCHEDULER=YES\n", nullptr, 1, ""},
        {"ZQV_ENABLE_EXTSCHEDULER=Y\n", nullptr, 1, ""},
        {"ZQV_ENABLE_EXTSCHEDULER=y\n", "n", 0, frontNotEnabled},
        {"ZQV_ENABLE_EXTSCHEDULER=n\n", "y", 1, ""},
        {nullptr, nullptr, 0, "extSyntaxChk: Unable to open file zqv.conf."},
        {"ZQV_ENABLE_EXTSCHEDULER=y\n", nullptr, 1, ""},
    };
    for (const auto &c : cases) {
        if (c.conf != nullptr)
            writeConf(c.conf);
        else
            removeConf();
        if (c.env != nullptr)
            setenv("ZQV_ENABLE_EXTSCHEDULER", c.env, 1);
        else
            unsetenv("ZQV_ENABLE_EXTSCHEDULER");
        for (const char *options : {"", "SLURM[nodes=2]"}) {
            const FrontChecked r = frontCheck(options);
            EXPECT_EQ(r.rc, c.rc) << (c.conf ? c.conf : "no file") << " " << options;
            EXPECT_EQ(r.message, c.message) << (c.conf ? c.conf : "no file") << " " << options;
        }
    }
    unsetenv("ZQV_ENABLE_EXTSCHEDULER");
}

TEST_F(ExtSchedTest, LengthLimitAndMessageBound) {
    EXPECT_EQ(frontCheck(std::string(EXTSCHED_OPTION_MAX, 'a')).rc, 1);
    removeConf();  // the length is checked before the configuration is read
    const FrontChecked tooLong = frontCheck(std::string(EXTSCHED_OPTION_MAX + 1, 'a'));
    EXPECT_EQ(tooLong.rc, 0);
    EXPECT_EQ(tooLong.message, "extSyntaxChk: extsched option is too long.");

    writeConf("ZQV_ENABLE_EXTSCHEDULER=y\n");
    const std::string unbalanced = "[" + std::string(600, 'x');
    const FrontChecked cut = frontCheck(unbalanced);
    EXPECT_EQ(cut.rc, 0);
    const std::string full =
        "chkBrackets: \"[\" and \"]\" are not properly matched in \"" + unbalanced + "\".";
    EXPECT_EQ(cut.message, full.substr(0, 511));
}

TEST_F(ExtSchedTest, QuotesAreRemovedInPlace) {
    EXPECT_EQ(frontCheck("\"SLURM[nodes=2]\"").text, "SLURM[nodes=2]");
    // A closing quote followed by other text stays, with that text.
    const FrontChecked r = frontCheck("\"SLURM[nodes=2]\" x");
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.text, "SLURM[nodes=2]\" x");
}

TEST(RemoveQuotes, EnclosingQuotesOnly) {
    const struct {
        const char *text;
        const char *after;
    } cases[] = {
        {"\"abc\"", "abc"},
        {"  \"abc\"  ", "abc"},
        {"x\"abc\"", "x\"abc\""},
        {"\"abc", "abc"},
        {"\"abc\" d", "abc\" d"},
        {"\"a\"b\"", "a\"b"},
        {"\"\"", ""},
        {"", ""},
        {"abc", "abc"},
        {" \"a\" \t", "a"},
    };
    for (const auto &c : cases) {
        std::string text = c.text;
        removeQuotes(text.data());
        EXPECT_EQ(std::string(text.c_str()), c.after) << c.text;
    }
    removeQuotes(nullptr);
}

TEST(ChkBrackets, PairsAndMessage) {
    const struct {
        const char *text;
        char open, close;
        int rc;
    } cases[] = {
        {"", '[', ']', 1},    {"a[b]c[d]", '[', ']', 1}, {"[[]]", '[', ']', 1}, {"][", '[', ']', 0},
        {"[[]", '[', ']', 0}, {"(a))", '(', ')', 0},     {"(a)", '(', ')', 1},
    };
    for (const auto &c : cases) EXPECT_EQ(chkBrackets(c.text, c.open, c.close), c.rc) << c.text;
    EXPECT_EQ(chkBrackets(nullptr, '[', ']'), 1);
    EXPECT_EQ(chkBrackets("a]", '[', ']'), 0);
    EXPECT_STREQ(getExtSyntaxErrMsg(),
                 "chkBrackets: \"[\" and \"]\" are not properly matched in \"a]\".");
}

TEST(GetExtSchedOptions, FindsTheFirstSectionWhereOneMayStart) {
    const struct {
        const char *options;
        const char *name;
        const char *text;  // null: no section
    } cases[] = {
        {"SLURM[nodes=2];PSET[CELLS=1]", "PSET", "CELLS=1"},
        {"SLURM[nodes=2]; PSET[CELLS=1]", "PSET", "CELLS=1"},
        {"SLURM[nodes=2] PSET[CELLS=1]", "PSET", nullptr},
        {"  X1[MSP]", "X1", "MSP"},
        {"X1[]", "X1", ""},
        {"a X1[b];X1[c]", "X1", nullptr},  // only the first occurrence counts
        {"X1[MSP", "X1", nullptr},
        {"X1", "X1", nullptr},
        {"", "X1", nullptr},
        {"X1[MSP]", "", nullptr},
    };
    for (const auto &c : cases) {
        const char *got = getExtSchedOptions(c.options, c.name);
        if (c.text == nullptr) {
            EXPECT_EQ(got, nullptr) << c.options;
        } else {
            EXPECT_STREQ(got, c.text) << c.options;
        }
    }
    const std::string longSection = "CRAYLINUX[" + std::string(700, 'z') + "]";
    EXPECT_EQ(std::string(getExtSchedOptions(longSection.c_str(), "CRAYLINUX")),
              std::string(511, 'z'));
    EXPECT_EQ(getExtSchedOptions(nullptr, "X1"), nullptr);
}

// An argument vector the handler may edit: the strings live in the object.
struct HandlerArgs {
    explicit HandlerArgs(const std::vector<std::string> &words) : strings(words) {
        for (std::string &s : strings) ptrs.push_back(s.data());
        ptrs.push_back(nullptr);
        argc = static_cast<int>(strings.size());
    }
    std::vector<std::string> left() const {
        std::vector<std::string> out;
        for (int i = 0; i < argc; ++i) out.emplace_back(ptrs[static_cast<std::size_t>(i)]);
        return out;
    }
    std::vector<std::string> strings;
    std::vector<char *> ptrs;
    int argc;
};

TEST_F(ExtSchedTest, ExtOptHandleMergesScriptOptions) {
    const struct {
        const char *name;
        std::vector<std::string> args;
        bool commandLineValue;
        int rc;
        std::vector<std::string> left;
        const char *value;  // null: none taken
        const char *stderrText;
    } cases[] = {
        {"glued value", {"cmd", "-extschedFOO", "file"}, false, 0, {"cmd", "file"}, "FOO", ""},
        {"short word glued",
         {"cmd", "-extSLURM[nodes=2]", "file"},
         false,
         0,
         {"cmd", "file"},
         "SLURM[nodes=2]",
         ""},
        {"separate value",
         {"cmd", "-a", "-ext", "SLURM[nodes=2]", "-b", "file"},
         false,
         0,
         {"cmd", "-a", "-b", "file"},
         "SLURM[nodes=2]",
         ""},
        {"value is the last argument",
         {"cmd", "-extsched", "X1[MSP]"},
         false,
         0,
         {"cmd"},
         "X1[MSP]",
         ""},
        {"option as the last argument is not one",
         {"cmd", "file", "-extFOO"},
         false,
         0,
         {"cmd", "file", "-extFOO"},
         nullptr,
         ""},
        {"missing value",
         {"cmd", "-ext", "-x", "file"},
         false,
         -1,
         {"cmd", "-ext", "-x", "file"},
         nullptr,
         ". -extsched/-ext: Missing external scheduling definition. Job not submitted..\n"},
        {"twice in one call",
         {"cmd", "-extA", "-extschedB", "file"},
         false,
         -1,
         {"cmd", "-extschedB", "file"},
         nullptr,
         ". The -extsched/-ext option was used more than once. Job not submitted.\n"},
        {"syntax error",
         {"cmd", "-ext", "SLURM[gpus=1]", "file"},
         false,
         -1,
         {"cmd", "-ext", "SLURM[gpus=1]", "file"},
         nullptr,
         "Syntax error, unknown SLURM option\nExtsched option syntax error"},
        {"command line wins",
         {"cmd", "-ext", "X1[MSP]", "file"},
         true,
         0,
         {"cmd", "-ext", "X1[MSP]", "file"},
         "CMDLINE",
         "\"-extsched\" options are defined both in command line and script file. \"-extsched\" "
         "options in the script file will be ignored.\n"},
        {"command line, no script option",
         {"cmd", "file"},
         true,
         0,
         {"cmd", "file"},
         "CMDLINE",
         ""},
    };
    for (const auto &c : cases) {
        HandlerArgs args(c.args);
        char cmdline[] = "CMDLINE";
        char *value = c.commandLineValue ? cmdline : nullptr;
        testing::internal::CaptureStderr();
        const int rc = extOptHandle(&args.argc, args.ptrs.data(), &value, nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.stderrText) << c.name;
        EXPECT_EQ(rc, c.rc) << c.name;
        EXPECT_EQ(args.left(), c.left) << c.name;
        EXPECT_EQ(args.ptrs[static_cast<std::size_t>(args.argc)], nullptr) << c.name;
        if (rc == 0) {
            if (c.value == nullptr) {
                EXPECT_EQ(value, nullptr) << c.name;
            } else {
                EXPECT_STREQ(value, c.value) << c.name;
            }
        }
    }
}

TEST_F(ExtSchedTest, ExtOptHandleTakesOneValuePerCall) {
    // A long-lived process handles one job after another.
    for (const char *option : {"-extschedX1[MSP]", "-extX1[SSP]"}) {
        HandlerArgs args({"cmd", option, "file"});
        char *value = nullptr;
        testing::internal::CaptureStderr();
        EXPECT_EQ(extOptHandle(&args.argc, args.ptrs.data(), &value, nullptr), 0) << option;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << option;
        ASSERT_NE(value, nullptr) << option;
        // The value points into the argument's own string.
        EXPECT_EQ(value, args.strings[1].data() + (option[4] == 's' ? 9 : 4)) << option;
        EXPECT_EQ(args.argc, 2);
    }
}

}  // namespace
