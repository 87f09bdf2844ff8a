// Allocation failures while the Parameters section is read: a failed copy of
// a text value ends the read (null with 97), a quiet text keyword goes on
// without its value, and nothing leaks, whichever allocation fails.
#include <gtest/gtest.h>

#include <string>

#include "batchlib/codec/batch_param_xdr.h"
#include "batchlib/conf/file_readers.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/conf_driver.h"
#include "tests/fakes/log_capture.h"
#include "tests/faults/alloc_countdown.h"
#include "tests/faults/faults_common.h"

namespace {

TEST(ParamReadSweep, FailedCopiesEndTheReadAndLeakNothing) {
    ConfText file(
        "Begin Parameters\nDEFAULT_QUEUE = normal\nMAX_PEND_JOBS = 10\n"
        "SYSTEM_MAPPING_ACCOUNT = guest\nENABLE_EVENT_STREAM = maybe\n"
        "PREEMPTABLE_RESOURCES = (mem swp)\nEnd Parameters\n",
        "zjq.params");
    const paramsFileConf *result = nullptr;
    bool queueCopyFailed = false;
    bool accountLost = false;
    const long allocations = faults::sweepAllocations(
        [&] {
            LogCapture capture;
            faults::clearErrors();
            result = zjq_readparam(file.conf());
            if (LogCapture::saw("do_Param: malloc(7) failed, ")) {
                queueCopyFailed = true;
                EXPECT_EQ(result, nullptr);
            }
        },
        [&](long n, bool injected) {
            if (!injected) {
                ASSERT_NE(result, nullptr);
                EXPECT_STREQ(result->param->DEFAULT_QUEUE, "normal");
                EXPECT_STREQ(result->param->SYSTEM_MAPPING_ACCOUNT, "guest");
                EXPECT_EQ(zjqerrno, ZJQE_ERROR_98);  // the refused flag
            } else if (result == nullptr) {
                EXPECT_EQ(zjqerrno, ZJQE_ERROR_97) << "allocation " << n;
            } else {
                // Only the quiet copy may be lost without ending the read.
                accountLost = accountLost || result->param->SYSTEM_MAPPING_ACCOUNT == nullptr;
                EXPECT_STREQ(result->param->DEFAULT_QUEUE, "normal") << "allocation " << n;
                EXPECT_STREQ(result->param->PREEMPTABLE_RESOURCES, "mem swp") << "allocation " << n;
            }
        });
    EXPECT_GT(allocations, 0);
    EXPECT_TRUE(queueCopyFailed);
    EXPECT_TRUE(accountLost);
    EXPECT_TRUE(faults::noLeaksSoFar());
}

}  // namespace
