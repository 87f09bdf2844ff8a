// The Parameters section reader: the section frame and the keyword kinds.
#include <gtest/gtest.h>

#include <string>

#include "baselib/runtime/log.h"
#include "batchlib/codec/batch_param_xdr.h"
#include "batchlib/conf/param_record.h"
#include "batchlib/conf/param_section.h"
#include "tests/fakes/param_file.h"

namespace {

TEST(DoParamFrame, RefusesASectionItCannotRead) {
    const struct {
        const char *name;
        const char *text;
        int level;
        const char *message;  // after "do_Param: File <file> at line "
    } cases[] = {
        {"no line after Begin", "Begin Parameters\n", LOG_ERR, "1, premature EOF"},
        {"End line first", "Begin Parameters\nEnd Parameters\n", LOG_WARNING,
         "2: Empty parameters section"},
        {"vertical form", "Begin Parameters\nMAX_PEND_JOBS 10\nEnd Parameters\n", LOG_ERR,
         "2: Vertical parameters section is not implemented yet; use horizontal format; "
         "ignoring section"},
        {"no End line", "Begin Parameters\nMAX_PEND_JOBS = 10\n", LOG_ERR,
         "2: Incorrect section; ignored"},
    };
    for (const auto &c : cases) {
        const ParamRead r = readParamFile(c.text);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.error, 98) << c.name;
        EXPECT_TRUE(r.logged(c.level, "do_Param: File " + r.file + " at line " + c.message))
            << c.name;
        EXPECT_EQ(r.rec->MAX_PEND_JOBS, 2147483647) << c.name;
    }
}

TEST(DoParamFrame, NullArgumentsEndSilently) {
    batchParamRec rec;
    initBatchParamRec(&rec);
    int line = 0;
    EXPECT_FALSE(doParamInto(&rec, nullptr, "f", &line));
    EXPECT_FALSE(do_Param(nullptr, "f", &line));
    freeBatchParamRec(&rec);
}

}  // namespace
