// The PSET, X1 and CRAYLINUX external scheduler options.
#include "batchlib/conf/extsched_pset.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(PsetSyntaxCheck, ResultCodesAndRecord) {
    char maxPtile[] = "100";
    confParamEnt withMax[] = {{"ZJQ_PSET_MAXPTILE", maxPtile}, {nullptr, nullptr}};
    const struct {
        const char *options;
        const confParamEnt *table;
        int rc;
        int cells = 0, ptile = 0, flags = 0;
        const char *cellList = nullptr;  // null: none kept
    } cases[] = {
        {"PSET[CELLS=4]", nullptr, 1, 4, 0, 0, nullptr},
        {"PSET[CELLS=4;PTILE=2]", nullptr, -5},
        {"PSET[PTILE=2;CELLS=4]", nullptr, -5},
        {"PSET[CELLS=;PTILE=2]", nullptr, 1, -1, 2, 0, nullptr},
        {"PSET[CELLS=0]", nullptr, -6},
        {"PSET[CELLS=+3]", nullptr, -6},
        {"PSET[PTILE=65]", nullptr, -7},
        {"PSET[PTILE=64]", nullptr, 1, 0, 64, 0, nullptr},
        {"PSET[PTILE=100]", withMax, 1, 0, 100, 0, nullptr},
        {"PSET[PTILE=101]", withMax, -7},
        {"PSET[PTILE=]", nullptr, 1, 0, -1, 0, nullptr},
        {"PSET[CELL_LIST=0-3,8]", nullptr, 1, 0, 0, 0, "0-3,8"},
        {"PSET[ cell_list = 0x10 , 0x1-010 ,, ]", nullptr, 1, 0, 0, 0, "0x10 , 0x1-010 ,,"},
        {"PSET[CELL_LIST=128]", nullptr, -11},
        {"PSET[CELL_LIST=3-1]", nullptr, -10},
        // A reversed range does not stop the scan: a later fault replaces it.
        {"PSET[CELL_LIST=3-1,200]", nullptr, -11},
        {"PSET[CELL_LIST=1x]", nullptr, -10},
        {"PSET[CELL_LIST=]", nullptr, 1, 0, 0, PSET_CELL_LIST_EMPTY, nullptr},
        {"PSET[CELL_LIST=;CELL_LIST=1]", nullptr, -4},
        {"PSET[CELLS]", nullptr, -9},
        {"PSET[PTILE]", nullptr, -9},
        {"PSET[CELL_LIST]", nullptr, -9},
        {"PSET[FOO=1]", nullptr, -8},
        {"PSET[CELLS=2;CELLS=3]", nullptr, -4},
        {"PSET[CELLS=2", nullptr, -2},
        {"SLURM[nodes=1] PSET[CELLS=1]", nullptr, 0},
        {"SLURM[nodes=1] PSET[CELLS=0];PSET[CELLS=1]", nullptr, 1, 1, 0, 0, nullptr},
        {"x PSET[CELLS=1", nullptr, -100},
        {"PSET[]", nullptr, 1, 0, 0, 0, nullptr},
        {"", nullptr, 0},
    };
    for (const auto &c : cases) {
        psetExtSchedOpt record{0, 0, 0, strdup("earlier")};
        const int rc = psetSyntaxCheck(c.options, &record, c.table);
        EXPECT_EQ(rc, c.rc) << c.options;
        if (rc == 1) {
            EXPECT_EQ(record.cells, c.cells) << c.options;
            EXPECT_EQ(record.ptile, c.ptile) << c.options;
            EXPECT_EQ(record.flags, c.flags) << c.options;
            if (c.cellList == nullptr) {
                EXPECT_EQ(record.cellList, nullptr) << c.options;
            } else {
                EXPECT_STREQ(record.cellList, c.cellList) << c.options;
            }
        }
        std::free(record.cellList);
    }
    EXPECT_EQ(psetSyntaxCheck(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(psetSyntaxCheck("PSET[CELLS=1]", nullptr, nullptr), 1);
}

TEST(X1SyntaxCheck, ModesAndCodes) {
    const struct {
        const char *options;
        int rc;
        int mode = 0;
    } cases[] = {
        {"X1[MSP]", 1, X1_MODE_MSP},
        {"X1[ ssp ; ]", 1, X1_MODE_SSP},
        {"X1[]", 1, 0},
        {"X1[MSP;SSP]", -7},
        {"X1[MSP;MSP]", -4},
        {"X1[MSP=1]", -6},
        {"X1[VECTOR]", -5},
        {"X1[VECTOR=1]", -5},
        {"X1[MSP", -2},
        {"a X1[MSP", -100},
        {"a X1[MSP]", 0},
        {"", 0},
    };
    for (const auto &c : cases) {
        int mode = -9;
        EXPECT_EQ(x1SyntaxCheck(c.options, &mode, nullptr), c.rc) << c.options;
        if (c.rc == 1) {
            EXPECT_EQ(mode, c.mode) << c.options;
        }
    }
    EXPECT_EQ(x1SyntaxCheck(nullptr, nullptr, nullptr), 0);
}

TEST(CraylinuxSyntaxCheck, TextIsPassedThrough) {
    const struct {
        const char *options;
        int rc;
        const char *text = nullptr;
    } cases[] = {
        {"CRAYLINUX[anything at all;x=1]", 1, "anything at all;x=1"},
        {"CRAYLINUX[]", 1, ""},
        {"RMS[x]; CRAYLINUX[a b]", 1, "a b"},
        {"CRAYLINUX[a", -2, nullptr},
        {"x CRAYLINUX[a", -100, nullptr},
        {"x CRAYLINUX[a]", 0, nullptr},
        {"", 0, nullptr},
    };
    for (const auto &c : cases) {
        craylinuxExtSchedOpt record{strdup("earlier"), 7};
        EXPECT_EQ(craylinuxSyntaxCheck(c.options, &record, nullptr), c.rc) << c.options;
        if (c.rc == 1) {
            EXPECT_STREQ(record.text, c.text) << c.options;
            EXPECT_EQ(record.flags, 0);
        }
        std::free(record.text);
    }
}

TEST(PsetFamilyMessages, EveryCodeHasItsText) {
    const struct {
        const char *(*message)(int);
        int code;
        const char *text;
    } cases[] = {
        {psetErrMsg, -100, "External scheduler options syntax error"},
        {psetErrMsg, -11, "Syntax error, cell id in PSET CELL_LIST must be between 0 and 127"},
        {psetErrMsg, -10, "Syntax error, value of PSET CELL_LIST is not correct"},
        {psetErrMsg, -9, "Syntax error, incorrect PSET option format"},
        {psetErrMsg, -8, "Syntax error, unknown PSET option"},
        {psetErrMsg, -7, "Syntax error, value of PSET PTILE is not correct"},
        {psetErrMsg, -6, "Syntax error, value of PSET CELLS is not correct"},
        {psetErrMsg, -5,
         "Syntax error, you cannot specify both CELLS and PTILE in the PSET external scheduler "
         "option"},
        {psetErrMsg, -4, "Syntax error, you can specify only one PSET external scheduler option"},
        {psetErrMsg, -3, "Incorrect function parameters"},
        {psetErrMsg, -2,
         "Syntax error, square brackets are mismatched in the PSET external scheduler option"},
        {psetErrMsg, -1, "Failed to allocate memory"},
        {psetErrMsg, 1, ""},
        {x1ErrMsg, -100, "External scheduler options syntax error"},
        {x1ErrMsg, -7,
         "Syntax error, you cannot specify both MSP and SSP in the X1 external scheduler option"},
        {x1ErrMsg, -6, "Syntax error, incorrect X1 option format"},
        {x1ErrMsg, -5, "Syntax error, unknown X1 option"},
        {x1ErrMsg, -4, "Syntax error, you can specify only one X1 external scheduler option"},
        {x1ErrMsg, -3, "Incorrect function parameters"},
        {x1ErrMsg, -2,
         "Syntax error, square brackets are mismatched in the X1 external scheduler option"},
        {x1ErrMsg, -1, "Failed to allocate memory"},
        {x1ErrMsg, -8, ""},
        {craylinuxErrMsg, -100, "External scheduler options syntax error"},
        {craylinuxErrMsg, -6, "Syntax error, incorrect CRAYLINUX option format"},
        {craylinuxErrMsg, -5, "Syntax error, unknown CRAYLINUX option"},
        {craylinuxErrMsg, -4,
         "Syntax error, you can specify only one CRAYLINUX external scheduler option"},
        {craylinuxErrMsg, -3, "Incorrect function parameters"},
        {craylinuxErrMsg, -2,
         "Syntax error, square brackets are mismatched in the CRAYLINUX external scheduler "
         "option"},
        {craylinuxErrMsg, -1, "Failed to allocate memory"},
        {craylinuxErrMsg, -7, "Syntax error, Unknown Error <-7>"},
        {craylinuxErrMsg, 0, "Syntax error, Unknown Error <0>"},
    };
    for (const auto &c : cases) EXPECT_STREQ(c.message(c.code), c.text) << c.code;
}

}  // namespace
