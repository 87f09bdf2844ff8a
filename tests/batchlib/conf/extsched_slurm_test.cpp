// The SLURM external scheduler options.
#include "batchlib/conf/extsched_slurm.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "batchlib/conf/extsched_section.h"

namespace {

std::string slurmText(const char *text) {
    return text != nullptr ? text : "<null>";
}

TEST(SlurmSyntaxCheck, ResultCodes) {
    const struct {
        const char *options;
        int rc;
    } cases[] = {
        {"SLURM[nodes=2-4;mincpus=2;mem=1024;contiguous=yes]", 1},
        {"SLURM[nodes=4-2]", -53},
        {"SLURM[nodes=2;nodes=3]", -52},
        {"SLURM[nodes=;nodes=3]", -52},
        {"SLURM[nodes=a]", -53},
        {"SLURM[nodes=99999999999]", -53},
        {"SLURM[nodelist=hostA,node[1,3-5],hostB]", 1},
        {"SLURM[nodelist=n[1-2],m[3]]", 1},
        // A group still open where the list ends is not refused: the fault
        // is the next piece's.
        {"SLURM[nodelist=n[1,2;mem=x]]", -55},
        {"SLURM[nodelist=1node]", -58},
        {"SLURM[nodelist=n[1[2]]]", -58},
        {"SLURM[nodelist=n[1]x]", -58},
        {"SLURM[nodelist=n[3-1]]", -58},
        {"SLURM[nodelist=host.domain]", -58},
        {"SLURM[nodelist=a;nodelist=b]", -52},
        {"SLURM[exclude=_h1, h-2 ,,]", 1},
        {"SLURM[exclude=2h]", -59},
        {"SLURM[constraint=bigmem|fast&ssd]", 1},
        {"SLURM[constraint=a||b]", -57},
        {"SLURM[constraint=a|]", 1},
        {"SLURM[constraint=|a]", -57},
        {"SLURM[constraint=a;constraint=b]", -57},
        {"SLURM[mem]", -6},
        {"SLURM[gpus=1]", -51},
        {"SLURM[mincpus=-1]", -54},
        {"SLURM[mincpus=1;mincpus=2]", -52},
        {"SLURM[tmp=x]", -56},
        {"SLURM[mem=1.5]", -55},
        {"SLURM[contiguous=maybe]", -60},
        {"SLURM[contiguous=NO;contiguous=yes]", -52},
        {"SLURM[ ; ;MinCpus = 3 ]", 1},
        {"SLURM[nodes=2", -4},
        {"SLURM[nodes=[2]", -4},
        // Where a section may start.
        {"SLURM[nodes=2] PSET[CELLS=1]", 1},
        {"x;SLURM[nodes=4-2]", -53},
        {"xSLURM[nodes=4-2]", 0},
        {"xSLURM[a] SLURM[nodes=4-2]", 0},
        {"xSLURM[a];SLURM[nodes=4-2]", -53},
        {"SLURM [nodes=4-2]", 0},
        {"", 0},
    };
    for (const auto &c : cases) EXPECT_EQ(slurmSyntaxCheck(c.options, nullptr), c.rc) << c.options;
    EXPECT_EQ(slurmSyntaxCheck(nullptr, nullptr), 0);
}

TEST(SlurmSyntaxCheck, RecordIsFilledAndRefilled) {
    auto *record = static_cast<slurmExtSchedOpt *>(std::calloc(1, sizeof(slurmExtSchedOpt)));
    ASSERT_EQ(slurmSyntaxCheck("SLURM[nodes=2-4;mincpus=2;mem=1024;contiguous=yes;"
                               "nodelist=hostA,node[1,3-5];constraint=a&b]",
                               record),
              1);
    EXPECT_EQ(record->minNodes, 2);
    EXPECT_EQ(record->maxNodes, 4);
    EXPECT_EQ(record->mincpus, 2);
    EXPECT_EQ(record->mem, 1024);
    EXPECT_EQ(record->tmp, 0);
    EXPECT_EQ(record->contiguous, 1);
    EXPECT_EQ(slurmText(record->nodelist), "hostA,node[1,3-5]");
    EXPECT_EQ(slurmText(record->constraint), "a&b");
    EXPECT_EQ(slurmText(record->exclude), "<null>");

    // A second parse into the same record replaces what it held.
    ASSERT_EQ(slurmSyntaxCheck("SLURM[nodes=;tmp=;nodelist=;exclude=;contiguous=]", record), 1);
    EXPECT_EQ(record->minNodes, -1);
    EXPECT_EQ(record->maxNodes, -1);
    EXPECT_EQ(record->tmp, -1);
    EXPECT_EQ(record->mincpus, 0);
    EXPECT_EQ(record->contiguous, -1);
    EXPECT_EQ(slurmText(record->nodelist), EXTSCH_OPTION_DISABLE);
    EXPECT_EQ(slurmText(record->exclude), EXTSCH_OPTION_DISABLE);
    EXPECT_EQ(slurmText(record->constraint), "<null>");

    // A failed parse leaves the record as it was.
    EXPECT_EQ(slurmSyntaxCheck("SLURM[nodes=3;gpus=1]", record), -51);
    EXPECT_EQ(record->minNodes, -1);
    freeSlurmExtSchedOpt(record);
    freeSlurmExtSchedOpt(nullptr);
}

TEST(SlurmErrMsg, EveryCodeHasItsText) {
    const struct {
        int code;
        const char *text;
    } cases[] = {
        {-1, "External scheduler options syntax error"},
        {-2, "Failed to allocate memory"},
        {-3, "Incorrect function parameters"},
        {-4, "Syntax error, square brackets are mismatched"},
        {-5, "Syntax error, same external scheduler option keyword is specified more than once"},
        {-6, "Syntax error, external scheduler option does not follow \"keyword=value\" format"},
        {-51, "Syntax error, unknown SLURM option"},
        {-52, "Syntax error, duplicated SLURM options specified"},
        {-53, "Syntax error, incorrect SLURM option for NODES"},
        {-54, "Syntax error, incorrect SLURM option for MINCPUS"},
        {-55, "Syntax error, incorrect SLURM option for MEM"},
        {-56, "Syntax error, incorrect SLURM option for TMP"},
        {-57, "Syntax error, incorrect SLURM option for CONSTRAINT"},
        {-58, "Syntax error, incorrect SLURM option for NODELIST"},
        {-59, "Syntax error, incorrect SLURM option for EXCLUDE"},
        {-60, "Syntax error, incorrect SLURM option for CONTIGUOUS"},
        {1, ""},
        {-7, ""},
    };
    for (const auto &c : cases) EXPECT_STREQ(slurmErrMsg(c.code), c.text) << c.code;
}

}  // namespace
