// The RMS external scheduler options.
#include "batchlib/conf/extsched_rms.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A check's parameter table with the RMS maxima (null: not set).
struct RmsTable {
    RmsTable(const char *rails, const char *ptile, const char *nodes)
        : rows{{"ZQV_ENABLE_EXTSCHEDULER", yes},
               {"ZJQ_RMS_MAXNUMRAILS", const_cast<char *>(rails)},
               {"ZJQ_RMS_MAXPTILE", const_cast<char *>(ptile)},
               {"ZJQ_RMS_MAXNUMNODES", const_cast<char *>(nodes)},
               {nullptr, nullptr}} {}
    char yes[2] = "y";
    confParamEnt rows[5];
};

TEST(ParseRmsOptions, ResultCodesAndParsedValues) {
    const std::string base63(63, 'b');
    const std::string base64(64, 'b');
    const std::string base63Option = "RMS[base=" + base63 + "]";
    const std::string base64Option = "RMS[base=" + base64 + "]";
    const struct {
        const char *options;
        const char *maxPtile;  // ZJQ_RMS_MAXPTILE, or null
        int rc;
        int scheme = 0, placement = 0, placementValue = 0, railsKind = 0, railsValue = 0;
    } cases[] = {
        {"RMS[RMS_SLOAD;ptile=4]", nullptr, 1, 1, 1, 4, 0, 0},
        {"RMS[RMS_SLOAD;RMS_SNODE]", nullptr, -14},
        {"RMS[rails=2;railmask=3]", nullptr, -3},
        {"RMS[ptile=2;nodes=4]", nullptr, -2},
        {"RMS[ptile=64]", nullptr, -5},
        {"RMS[ptile=64]", "128", 1, 0, 1, 64, 0, 0},
        {"RMS[ptile=64]", "-3", -5},
        {"RMS[ptile=32]", "", 1, 0, 1, 32, 0, 0},
        {"RMS[nodes=0x10]", nullptr, 1, 0, 2, 16, 0, 0},
        {"RMS[nodes=010 ]", nullptr, 1, 0, 2, 8, 0, 0},
        {"RMS[nodes=4x]", nullptr, -4},
        {"RMS[nodes=0]", nullptr, -4},
        {"RMS[nodes=1025]", nullptr, -4},
        {"RMS[nodes=99999999999999999999]", nullptr, -4},
        {"RMS[nodes]", nullptr, -8},
        {"RMS[nodes=]", nullptr, 1, 0, 2, 0, 0, 0},
        {"RMS[rails=33]", nullptr, -6},
        {"RMS[rails]", nullptr, -10},
        {"RMS[railmask=-1]", nullptr, 1, 0, 0, 0, 2, -1},
        {"RMS[railmask=0x7fffffff]", nullptr, 1, 0, 0, 0, 2, 2147483647},
        {"RMS[railmask=0xffffffff]", nullptr, -7},
        {"RMS[railmask]", nullptr, -11},
        {"RMS[ptile]", nullptr, -9},
        {"RMS[base]", nullptr, -12},
        {base64Option.c_str(), nullptr, -13},
        {"RMS[foo=1]", nullptr, -1},
        {"RMS[RMS_SLOAD ;ptile=2]", nullptr, -1},  // the keyword keeps its blank
        {"RMS[rails = 3; ;;ALPHASC_MCONT]", nullptr, 1, 3, 0, 0, 1, 3},
        {"RMS[]", nullptr, 1},
        {"RMS[", nullptr, -22},
        {"RMS[   ", nullptr, -22},
        {"RMS[ptile=2", nullptr, -22},
        // The older form counts only with a scheme keyword.
        {"foo=1;RMS_SLOAD", nullptr, 1, 1, 0, 0, 0, 0},
        {"ptile=4", nullptr, 0},
        {"ptile=abc", nullptr, 0},
        {"ptile=abc;RMS_SNODE", nullptr, -5},
        {"x RMS[RMS_SLOAD;RMS_SNODE]", nullptr, 0},
        {"SLURM[nodes=2];RMS[RMS_MCONT;nodes=3]", nullptr, 1, 3, 2, 3, 0, 0},
        {"", nullptr, 0},
    };
    for (const auto &c : cases) {
        RmsTable table(nullptr, c.maxPtile, nullptr);
        rmsExtSchedOpt opts{};
        EXPECT_EQ(parseRmsOptions(c.options, &opts, table.rows), c.rc) << c.options;
        if (c.rc != 1)
            continue;
        EXPECT_EQ(opts.scheme, c.scheme) << c.options;
        EXPECT_EQ(opts.placement, c.placement) << c.options;
        EXPECT_EQ(opts.placementValue, c.placementValue) << c.options;
        EXPECT_EQ(opts.railsKind, c.railsKind) << c.options;
        EXPECT_EQ(opts.railsValue, c.railsValue) << c.options;
    }

    RmsTable table(nullptr, nullptr, nullptr);
    rmsExtSchedOpt opts{};
    ASSERT_EQ(parseRmsOptions(base63Option.c_str(), &opts, table.rows), 1);
    EXPECT_EQ(opts.baseFlag, 1);
    EXPECT_EQ(std::string(opts.base), base63);
    rmsExtSchedOpt empty{};
    ASSERT_EQ(parseRmsOptions("RMS[base=]", &empty, table.rows), 1);
    EXPECT_EQ(empty.baseFlag, 1);
    EXPECT_STREQ(empty.base, "");
    EXPECT_EQ(parseRmsOptions("RMS[RMS_SLOAD]", &opts, nullptr), 0);
    EXPECT_EQ(parseRmsOptions(nullptr, &opts, table.rows), 0);
}

TEST(ParseRmsOptions, ConfiguredMaxima) {
    const struct {
        const char *rails, *ptile, *nodes;
        const char *options;
        int rc;
    } cases[] = {
        {"4", nullptr, nullptr, "RMS[rails=4]", 1},
        {"4", nullptr, nullptr, "RMS[rails=5]", -6},
        {"0", nullptr, nullptr, "RMS[rails=32]", 1},
        {nullptr, nullptr, "2", "RMS[nodes=3]", -4},
        {nullptr, nullptr, "2000", "RMS[nodes=2000]", 1},
    };
    for (const auto &c : cases) {
        RmsTable table(c.rails, c.ptile, c.nodes);
        rmsExtSchedOpt opts{};
        EXPECT_EQ(parseRmsOptions(c.options, &opts, table.rows), c.rc) << c.options;
    }
}

TEST(RmsSyntaxCheck, MessagesOfTheCodes) {
    const struct {
        std::string options;
        int rc;
        const char *message;
    } cases[] = {
        {"RMS[ptile=2", -22,
         "rmsSyntaxCheck: syntax error, square brackets are mis-matched in the RMS external "
         "scheduler section."},
        {"RMS[RMS_SLOAD;RMS_SNODE]", -14,
         " rmsSyntaxCheck: Cannot have more than one RMS scheme option in -extsched/-ext. "},
        {"RMS[base=" + std::string(64, 'x') + "]", -13,
         "rmsSyntaxCheck: RMS base value is too long."},
        {"RMS[base]", -12, "rmsSyntaxCheck: invalid syntax of base."},
        {"RMS[railmask]", -11, "rmsSyntaxCheck: invalid syntax of railmask."},
        {"RMS[rails]", -10, "rmsSyntaxCheck: invalid syntax of rails."},
        {"RMS[ptile]", -9, "rmsSyntaxCheck: invalid syntax of ptile."},
        {"RMS[nodes]", -8, "rmsSyntaxCheck: invalid syntax of nodes."},
        {"RMS[railmask=x]", -7, "rmsSyntaxCheck: invalid value for railmask."},
        {"RMS[rails=0]", -6, "rmsSyntaxCheck: invalid value for rails."},
        {"RMS[ptile=0]", -5, "rmsSyntaxCheck: invalid value for ptile."},
        {"RMS[nodes=0]", -4, "rmsSyntaxCheck: invalid value for nodes."},
        {"RMS[rails=1;railmask=1]", -3,
         "rmsSyntaxCheck: Railmask and rails are exclusive to each other in -extsched/-ext."},
        {"RMS[ptile=1;nodes=1]", -2,
         "rmsSyntaxCheck: Cannot use both nodes and ptile options in -extsched/-ext."},
        {"RMS[x]", -1, "rmsSyntaxCheck: Illegal external scheduling option enclosed in RMS[]."},
        {"RMS[RMS_SLOAD]", 1, ""},
        {"", 0, ""},
    };
    for (const auto &c : cases) {
        RmsTable table(nullptr, nullptr, nullptr);
        EXPECT_EQ(rmsSyntaxCheck(c.options.c_str(), table.rows), c.rc) << c.options;
        EXPECT_STREQ(getRmsErrMsg(), c.message) << c.options;
    }
}

}  // namespace
