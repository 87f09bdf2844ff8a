// The CPUSET external scheduler options.
#include "batchlib/conf/extsched_cpuset.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/fakes/log_capture.h"

namespace {

using CpusetPtr = std::unique_ptr<cpusetExtSchedOpt, void (*)(cpusetExtSchedOpt *)>;

CpusetPtr newCpusetObj() {
    return CpusetPtr(createCpusetExtSchedOptObj(), freeCpusetExtSchedOptObj);
}

std::string textOf(const char *text) {
    return text != nullptr ? text : "<null>";
}

TEST(CpusetSyntaxCheck, ValidOptionsFillTheObject) {
    const struct {
        const char *options;
        int type;
        const char *name;
        const char *cpuList;
        const char *memList;
        int options_;
        int maxRadius;
        int maxCpuPerNode;
        int nodeEx;
        int resume;
        int given;
    } cases[] = {
        {"CPUSET[CPUSET_TYPE=static;CPUSET_NAME=myset]", 1, "myset", "", "", 0, -1, -1, -1, 0, 0x3},
        // A name alone makes the type static.
        {"CPUSET[CPUSET_NAME=myset]", 1, "myset", "", "", 0, -1, -1, -1, 0, 0x3},
        {"CPUSET[CPUSET_NAME= my set ;NODE_EX=y]", 1, " my set ", "", "", 0, -1, -1, 1, 0, 0x83},
        {"CPUSET[CPUSET_TYPE=dynamic;CPU_LIST=0-3,8,;MAX_RADIUS=2]", 2, "", "0-3,8", "", 0, 2, -1,
         -1, 0, 0x15},
        {"SGI_CPUSET[cpuset_type=DYNAMIC;MEM_LIST= 1 , 2-3 ,, ;node_ex=N]", 2, "", "", " 1 , 2-3",
         0, -1, -1, 0, 0, 0x181},
        {"CPUSET[CPUSET_OPTIONS= CPUSET_MEMORY_MANDATORY | cpuset_policy_kill ;NODE_EX=Y]", 0, "",
         "", "", 0x50, -1, -1, 1, 0, 0xa0},
        {"CPUSET[RESUME_OPTION=;MAX_CPU_PER_NODE=4;MAX_RADIUS=]", 0, "", "", "", 0, -1, 4, -1, 1,
         0x4c},
        {"CPUSET[RESUME_OPTION=orig_cpus]", 0, "", "", "", 0, -1, -1, -1, 2, 0x8},
        {"CPUSET[CPUSET_TYPE=]", 0, "", "", "", 0, -1, -1, -1, 0, 0x1},
        {"CPUSET[ ; ]", 0, "", "", "", 0, -1, -1, -1, 0, 0},
        {"", 0, "", "", "", 0, -1, -1, -1, 0, 0},
        // The older form outside any section: MAX_CPU_PER_NODE is only checked.
        {"CPU_LIST=1,2;MAX_CPU_PER_NODE=0;CPUSET_OPTIONS=CPUSET_CPU_EXCLUSIVE;x=1;y", 0, "", "1,2",
         "", 0x1, -1, -1, -1, 0, 0x30},
        {"SLURM[nodes=2];CPUSET[CPUSET_TYPE=dynamic];CPU_LIST=4", 2, "", "4", "", 0, -1, -1, -1, 0,
         0x11},
        // Not a section: XCPUSET[CPU_LIST is a keyword of the older form, ignored.
        {"XCPUSET[CPU_LIST=1]", 0, "", "", "", 0, -1, -1, -1, 0, 0},
    };
    for (const auto &c : cases) {
        CpusetPtr obj = newCpusetObj();
        ASSERT_EQ(cpusetSyntaxCheck(c.options, obj.get()), 0)
            << c.options << ": " << getCpusetErrMsg();
        EXPECT_EQ(obj->type, c.type) << c.options;
        EXPECT_EQ(textOf(obj->name), c.name) << c.options;
        EXPECT_EQ(textOf(obj->cpuList), c.cpuList) << c.options;
        EXPECT_EQ(textOf(obj->memList), c.memList) << c.options;
        EXPECT_EQ(obj->options, c.options_) << c.options;
        EXPECT_EQ(obj->maxRadius, c.maxRadius) << c.options;
        EXPECT_EQ(obj->maxCpuPerNode, c.maxCpuPerNode) << c.options;
        EXPECT_EQ(obj->nodeEx, c.nodeEx) << c.options;
        EXPECT_EQ(obj->resumeOption, c.resume) << c.options;
        EXPECT_EQ(obj->given, c.given) << c.options;
    }
}

TEST(CpusetSyntaxCheck, RefusalsAndTheirMessages) {
    const struct {
        const char *options;
        const char *message;
    } cases[] = {
        {"CPUSET[CPUSET_TYPE=static]",
         "cpusetSyntaxCheck(): CPUSET_NAME parameter must be defined, if CPUSET_TYPE=static."},
        {"CPUSET[CPUSET_TYPE=static;CPUSET_NAME=a;NODE_EX=y]",
         "cpusetSyntaxCheck(): CPUSET_TYPE=static cannot coexist with CPU_LIST, CPUSET_OPTIONS, "
         "MAX_RADIUS, RESUME_OPTION, NODE_EX, MEM_LIST, and MAX_CPU_PER_NODE."},
        {"CPUSET[CPUSET_TYPE=dynamic;CPUSET_NAME=a]",
         "cpusetSyntaxCheck(): CPUSET_NAME parameter cannot coexist with CPUSET_TYPE=dynamic."},
        {"CPUSET[CPUSET_TYPE=none;CPU_LIST=1]",
         "cpusetSyntaxCheck(): CPUSET_TYPE=none cannot coexist with other parameters."},
        {"CPUSET[CPUSET_NAME=a;MEM_LIST=1]",
         "cpusetSyntaxCheck(): CPUSET_NAME cannot coexist with CPU_LIST, CPUSET_OPTIONS, "
         "MAX_CPU_PER_NODE, MAX_RADIUS, MEM_LIST and RESUME_OPTION. "},
        {"CPUSET[MAX_CPU_PER_NODE=2;CPUSET_OPTIONS=CPUSET_MEMORY_MANDATORY]",
         "cpusetSyntaxCheck(): MAX_CPU_PER_NODE and CPUSET_MEMORY_MANDATORY cannot be used "
         "together."},
        {"CPUSET[NODE_EX=n;CPUSET_OPTIONS=CPUSET_MEMORY_MANDATORY]",
         "cpusetSyntaxCheck(): NODE_EX must be y|Y if CPUSET_MEMORY_MANDATORY is specified."},
        {"CPUSET[NODE_EX=y;MAX_CPU_PER_NODE=2]",
         "cpusetSyntaxCheck(): NODE_EX cannot coexist with MAX_CPU_PER_NODE."},
        {"CPUSET[CPUSET_OPTIONS=CPUSET_POLICY_KILL]",
         "cpusetSyntaxCheck(): CPUSET_POLICY_PAGE or CPUSET_POLICY_KILL require "
         "CPUSET_MEMORY_MANDATORY."},
        // The mandatory mark is the exact text, the option names any case.
        {"CPUSET[CPUSET_OPTIONS=cpuset_memory_mandatory|CPUSET_POLICY_PAGE]",
         "cpusetSyntaxCheck(): CPUSET_POLICY_PAGE or CPUSET_POLICY_KILL require "
         "CPUSET_MEMORY_MANDATORY."},
        {"CPUSET[CPU_LIST=a]", "checkCpuList(): The CPU ID must be a positive integer or 0"},
        {"CPUSET[CPU_LIST=1,2-x]",
         "checkCpuList(): The CPU ID after '-' must be a positive integer or 0"},
        {"CPU_LIST=99999999999", "checkCpuList(): The CPU ID must be a positive integer or 0"},
        {"CPUSET[MEM_LIST=-1]", "checkMemList(): The MEM NODE ID must be a positive integer or 0"},
        {"CPUSET[MEM_LIST=1-]",
         "checkMemList(): The MEM NODE ID after '-' must be a positive integer or 0"},
        {"CPUSET[CPUSET_OPTIONS=CPUSET_CPU_EXCLUSIVE||CPUSET_MEMORY_LOCAL]",
         "checkCpusetOptions(): empty option in front of '|'."},
        {"CPUSET[CPUSET_OPTIONS= FAST ]",
         "checkCpusetOptions(): FAST is not a valid CPUSET option"},
        {"CPUSET[CPUSET_TYPE= fast ]", "checkCpusetType(): unknown CPUSET_TYPE fast."},
        {"CPUSET[RESUME_OPTION=x]", "checkResumeOption(): unknown RESUME_OPTION x."},
        {"CPUSET[NODE_EX=maybe]", "checkNodeexOption(): unknown NODE_EX maybe."},
        {"CPUSET[MAX_CPU_PER_NODE=0]",
         "checkNewSyntax(): syntax error, the value of MAX_CPU_PER_NODE should be a positive "
         "integer."},
        {"CPUSET[MAX_RADIUS=-1]",
         "checkNewSyntax(): syntax error, the value of MAX_RADIUS should be a positive integer or "
         "0."},
        {"CPUSET[foo]",
         "checkNewSyntax(): syntax error, foo does not follow 'keyword = value' "
         "format."},
        {"CPUSET[bogus=1]", "checkNewSyntax(): syntax error, unknown keyword bogus."},
        {"CPUSET[CPUSET_TYPE=dynamic;CPUSET_TYPE=static]",
         "checkNewSyntax(): syntax error, CPUSET_TYPE has been previously defined."},
        {"CPUSET[CPU_LIST=1];CPU_LIST=2",
         "checkOldSyntax(): syntax error, CPU_LIST has been previously defined."},
        {"MAX_CPU_PER_NODE=x",
         "checkOldSyntax(): syntax error, the value of MAX_CPU_PER_NODE should be a positive "
         "integer or 0."},
        {"CPUSET[CPU_LIST=1",
         "cpusetSyntaxCheck(): syntax error, [] are not matched in cpuset external scheduling "
         "option."},
        {"CPUSET[]",
         "cpusetSyntaxCheck(): syntax error, [] are not matched in cpuset external scheduling "
         "option."},
    };
    for (const auto &c : cases) {
        CpusetPtr obj = newCpusetObj();
        EXPECT_EQ(cpusetSyntaxCheck(c.options, obj.get()), -1) << c.options;
        EXPECT_STREQ(getCpusetErrMsg(), c.message) << c.options;
    }
}

TEST(CpusetSyntaxCheck, SecondCheckReplacesTheStringsAndStateStartsAfresh) {
    CpusetPtr obj = newCpusetObj();
    ASSERT_EQ(cpusetSyntaxCheck("CPUSET[CPUSET_TYPE=dynamic;CPU_LIST=1;MEM_LIST=2]", obj.get()), 0);
    // The once-only marks of the first check do not carry over.
    ASSERT_EQ(cpusetSyntaxCheck("CPUSET[CPU_LIST=5,6]", obj.get()), 0) << getCpusetErrMsg();
    EXPECT_STREQ(obj->cpuList, "5,6");
    EXPECT_STREQ(obj->memList, "");
    EXPECT_EQ(obj->type, 0);
    EXPECT_EQ(getCpusetErrMsg()[0], '\0');
    LogCapture log;
    EXPECT_EQ(cpusetSyntaxCheck("CPUSET[CPU_LIST=1]", nullptr), -1);
    EXPECT_TRUE(LogCapture::saw(
        "cpusetSyntaxCheck(): cpusetExtSchedOpt object is NULL. Syntax check cannot proceed."));
}

TEST(CpusetObject, CreateDupAndDump) {
    CpusetPtr fresh = newCpusetObj();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->maxRadius, -1);
    EXPECT_EQ(fresh->maxCpuPerNode, -1);
    EXPECT_EQ(fresh->nodeEx, -1);
    EXPECT_EQ(fresh->name, nullptr);
    EXPECT_EQ(fresh->given, 0);

    CpusetPtr copy = newCpusetObj();
    ASSERT_EQ(dupCpusetExtSchedOptObj(copy.get(), fresh.get()), 0);
    EXPECT_STREQ(copy->name, "");  // null strings become empty ones
    EXPECT_EQ(copy->maxRadius, -1);
    EXPECT_EQ(dupCpusetExtSchedOptObj(nullptr, fresh.get()), -1);

    CpusetPtr obj = newCpusetObj();
    ASSERT_EQ(cpusetSyntaxCheck("CPUSET[CPUSET_TYPE=dynamic;CPU_LIST=0-3;CPUSET_OPTIONS="
                                "CPUSET_CPU_EXCLUSIVE|CPUSET_MEMORY_LOCAL;NODE_EX=n]",
                                obj.get()),
              0);
    LogCapture log;
    dumpCpusetExtSchedOptObj(obj.get());
    std::vector<std::string> lines;
    for (const auto &line : LogCapture::lines()) lines.push_back(line.second);
    const std::vector<std::string> want = {
        "The CPUSET external scheduling options are:",
        "CPUSET_TYPE=dynamic",
        "CPUSET_NAME is not specified",
        "MAXRADIUS is not specified",
        "RESUME_OPTION is not specified",
        "CPULIST=0-3",
        "MEMLIST is not specified",
        "CPUSET_OPTIONS=CPUSET_CPU_EXCLUSIVE|CPUSET_MEMORY_LOCAL",
        "MAX_CPU_PER_NODE is not specified",
        "NODE_EX=n",
    };
    ASSERT_EQ(lines.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_NE(lines[i].find(want[i]), std::string::npos) << lines[i];
    dumpCpusetExtSchedOptObj(nullptr);
    EXPECT_TRUE(LogCapture::saw("NULL cpuset ext sched opt"));
    freeCpusetExtSchedOptObj(nullptr);
}

TEST(CheckCpusetBooleanRsrc, ExactResourceName) {
    char bigmem[] = "bigmem";
    char cpuset[] = "cpuset";
    char upper[] = "CPUSET";
    const struct {
        std::vector<char *> resources;
        bool offered;
    } cases[] = {
        {{bigmem, cpuset}, true},
        {{bigmem, upper}, false},
        {{}, false},
    };
    for (const auto &c : cases) {
        hostInfo host{};
        std::vector<char *> list = c.resources;
        host.resCount = static_cast<int>(list.size());
        host.resList = list.empty() ? nullptr : list.data();
        EXPECT_EQ(checkCpusetBooleanRsrc(&host), c.offered);
    }
    LogCapture log;
    EXPECT_FALSE(checkCpusetBooleanRsrc(nullptr));
    EXPECT_TRUE(LogCapture::saw("checkCpusetBooleanRsrc: function called with NULL pointer"));
}

}  // namespace
